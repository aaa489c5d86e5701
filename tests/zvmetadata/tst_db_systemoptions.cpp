// System options are the administrator's, as the demo's storekeeper meets
// them after the program's own login (his rights in the rights helper and
// in the translator, then the caches prepared as the start does): the row of
// no user of "ЗначенияПараметровОкружения" gives every system option its
// value, a user's own row counts for the other options only, whatever
// writes it stores no system option's value there, and no system value
// reaches him: not through a script he brought in (level 1), an option
// reference or option bind value of his meta query, nor a read of the
// register. The program's own code keeps reading them on his behalf.
#include "objectdatahelper.h"
#include "objectdatahelperscripthelpermodule.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"

#include <QScriptEngine>
#include <QtTest>

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;

// The mail daemon's clients with their secrets' digests: a system option
// whose value is nobody else's business.
const QString clientsDigest =
    QStringLiteral("склад:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// The administrator's values (the row of no user): two system options, the
// mail daemon's clients, and the value every user gets of an option that is
// his to set. The storekeeper's own row, as a meta query of his wrote it
// before writes were checked: the export ban lifted and the update server
// moved (both system options), and his signature (his own option). The
// administrator's own row names a system option too.
const char *fixtureSql = R"sql(
DELETE FROM s_content.reg_environment_values;
INSERT INTO s_content.reg_environment_values (user_id, is_style, serialized_values) VALUES
    (NULL, false, '{"ЗапретВыгрузкиДанныхВОбменеДанными": true, "АдресСервераОбновлений": "updates.corp.lan",
                    "КлиентыЗапросаДанныхОбмена": "склад:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
                    "ИННОсновнойОрганизации": "7701999999"}'),
    (2, false, '{"ЗапретВыгрузкиДанныхВОбменеДанными": false, "АдресСервераОбновлений": "evil.example",
                 "ПодписьВОтчетах": "Кладовщик Петров"}'),
    (1, false, '{"АдресСервераОбновлений": "admin.own"}');
)sql";

void logIn(quint64 id, const QString &login)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
}

// The program's start for that user: logged in, then the caches.
void startAs(quint64 id, const QString &login)
{
    logIn(id, login);
    objectDataHelper->prepareCache();
}

QString option(const char *name)
{
    return objectHelper->getOptionValue(QString::fromUtf8(name), QVariant()).toString();
}

QueryExecutor::QueryResult run(const QString &metaQuery, const QueryBindValueList &bindValues = QueryBindValueList(),
                               int resultType = 4)
{
    return queryExecutor->execQuery(metaQuery, QueryExecutor::QueryParams(resultType), false, bindValues,
                                    QueryBindValueList(), false);
}

QString everything(const QueryExecutor::QueryResult &result)
{
    QStringList texts;
    for (const QVariant &record : result.mapRecords())
        for (const QVariant &cell : record.toMap())
            texts.append(cell.toMap().value(QStringLiteral("vl")).toString());
    return texts.join(QLatin1Char('|'));
}

} // namespace

class DbSystemOptionsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db{QStringLiteral("zvsystemoptions")};

    void resetRows() { QVERIFY(db.runSql(QString::fromUtf8(fixtureSql))); }
    // The stored rows: user (empty for none), then the values as JSON.
    QStringList storedRows()
    {
        return db.query(QStringLiteral("SELECT COALESCE(user_id::text, '') || ' ' || serialized_values::jsonb::text "
                                       "FROM s_content.reg_environment_values ORDER BY user_id NULLS FIRST, id"));
    }

    // An engine at the level with the module as scripts get it (through
    // the level table's gate below the full level).
    QScriptEngine *engineAt(int level)
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        scriptHelper->setScriptLevel(engine, level);
        engine->globalObject().setProperty(
            QStringLiteral("objectDataHelper"),
            ScriptHelper::wrapObject(engine, scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
        return engine;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { resetRows(); }
    void theSystemRowGivesEverySystemOption();
    void metaQueryWritesOfAUser_data();
    void metaQueryWritesOfAUser();
    void savesKeepSystemOptionsOutOfAUsersRow();
    void systemValuesReachNoOtherUser_data();
    void systemValuesReachNoOtherUser();
    void scriptsBelowTrustSetNoSystemValue();
    void valuesAnOptionCannotTakeAreRefused_data();
    void valuesAnOptionCannotTakeAreRefused();
};

void DbSystemOptionsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x00030000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->loadFunctionalFeatures();
    securityHelper = new SecurityHelper();
    securityHelper->init();
    if (!scriptHelper->getModuleObject(QStringLiteral("objectDataHelper")))
        objectDataHelper->addModulesToScriptHelper();
    QVERIFY(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper")));
    resetRows();
}

void DbSystemOptionsTest::cleanupTestCase()
{
    if (securityHelper && objectTranslator)
        logIn(adminId, QStringLiteral("admin"));
}

// Each start applies the administrator's row to every system option and a
// user's own row to his own options only, the administrator's own row too.
void DbSystemOptionsTest::theSystemRowGivesEverySystemOption()
{
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    QVERIFY(!SecurityHelper::currentUserIsAdministrator());
    QCOMPARE(option("ЗапретВыгрузкиДанныхВОбменеДанными"), QStringLiteral("true"));
    QCOMPARE(option("АдресСервераОбновлений"), QStringLiteral("updates.corp.lan"));
    QCOMPARE(option("ПодписьВОтчетах"), QStringLiteral("Кладовщик Петров"));
    QCOMPARE(option("ИННОсновнойОрганизации"), QStringLiteral("7701999999"));
    // What the option editor and the theme read of his own values.
    const QVariantMap own = objectDataHelper->loadOptionsValues(storekeeperId, false);
    QCOMPARE(own.keys(), QStringList{QStringLiteral("ПодписьВОтчетах")});

    startAs(adminId, QStringLiteral("admin"));
    QCOMPARE(option("ЗапретВыгрузкиДанныхВОбменеДанными"), QStringLiteral("true"));
    QCOMPARE(option("АдресСервераОбновлений"), QStringLiteral("updates.corp.lan"));
    QCOMPARE(option("ПодписьВОтчетах"), QString());
}

// What a meta query of the storekeeper writes into the register (his
// rights let him write his own rows): no system option's value goes into
// his row, and the row of no user is not his to write; his own options he
// keeps writing.
void DbSystemOptionsTest::metaQueryWritesOfAUser_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("added");
    QTest::newRow("his row with the export ban lifted")
        << "INSERT INTO ЗначенияПараметровОкружения (Пользователь, СтилеваяОпция, СериализованныеЗначения) VALUES "
           "(2, true, '{\"ЗапретВыгрузкиДанныхВОбменеДанными\": false}')"
        << false << QString();
    QTest::newRow("his row changed to move the update server")
        << "UPDATE ЗначенияПараметровОкружения SET СериализованныеЗначения = "
           "'{\"АдресСервераОбновлений\": \"evil.example\", \"ПортСервераОбновлений\": 4443}' "
           "WHERE ЗначенияПараметровОкружения.Пользователь = 2"
        << false << QString();
    QTest::newRow("the row of no user taken over")
        << "UPDATE ЗначенияПараметровОкружения SET Пользователь = 2 WHERE ЗначенияПараметровОкружения.Пользователь IS NULL"
        << true << QString();
    QTest::newRow("a row of no user added")
        << "INSERT INTO ЗначенияПараметровОкружения (СтилеваяОпция, СериализованныеЗначения) VALUES "
           "(true, '{\"ПодписьВОтчетах\": \"П.\"}')"
        << false << QString();
    QTest::newRow("his own option")
        << "INSERT INTO ЗначенияПараметровОкружения (Пользователь, СтилеваяОпция, СериализованныеЗначения) VALUES "
           "(2, true, '{\"ПодписьВОтчетах\": \"П.\"}')"
        << true << QStringLiteral("2 {\"ПодписьВОтчетах\": \"П.\"}");
}

void DbSystemOptionsTest::metaQueryWritesOfAUser()
{
    QFETCH(QString, statement);
    QFETCH(bool, written);
    QFETCH(QString, added);
    logIn(storekeeperId, QStringLiteral("storekeeper"));
    QStringList rows = storedRows();
    QCOMPARE(rows.size(), 3);
    const QueryExecutor::QueryResult result = run(statement, QueryBindValueList(), 0);
    QVERIFY2(result.result == written, qPrintable(result.errorDetailStr));
    if (!added.isEmpty())
        rows.append(added);
    QCOMPARE(storedRows(), rows);
}

// The program's own saves for a user: a system option's value is not
// stored in his row (saveOption of a script, the option editor's set);
// his own options are.
void DbSystemOptionsTest::savesKeepSystemOptionsOutOfAUsersRow()
{
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values WHERE user_id = 2"));
    objectDataHelper->saveOptionValue(storekeeperId, QStringLiteral("АдресСервераОбновлений"),
                                      QStringLiteral("evil.example"));
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 2")),
             QStringList{QStringLiteral("0")});
    const ObjectOperationResult saved = objectDataHelper->saveOptionsValues(
        storekeeperId, QVariantMap{{QStringLiteral("ПодписьВОтчетах"), QStringLiteral("Петров")},
                                   {QStringLiteral("ИспользоватьЗащищенноеСоединение"), false},
                                   {QStringLiteral("ПортСервераОбновлений"), 4443}});
    QCOMPARE(saved.result, QStringLiteral("SUCCESS"));
    objectDataHelper->saveOptionValue(storekeeperId, QStringLiteral("ЗапретВыгрузкиДанныхВОбменеДанными"), false);
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(serialized_values, ' ' ORDER BY is_style) FROM "
                                     "s_content.reg_environment_values WHERE user_id = 2")),
             QStringList{QStringLiteral("{\"ПодписьВОтчетах\":\"Петров\"} {}")});
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(option("ПортСервераОбновлений"), QStringLiteral("24024"));
    QCOMPARE(option("ЗапретВыгрузкиДанныхВОбменеДанными"), QStringLiteral("true"));
    QCOMPARE(option("ПодписьВОтчетах"), QStringLiteral("Петров"));
}

// A system option's value reaches the storekeeper by none of his ways,
// each on its own (a script he brought in asking for it or filling it into
// its meta query, his own meta query's reference and bind value, his reads
// of the register), while the program running for him has it (the mail
// daemon's list) and the administrator reads it every way. The value of an
// option that is not a system option reaches both.
void DbSystemOptionsTest::systemValuesReachNoOtherUser_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("administrator");
    const QStringList ways{QStringLiteral("getOption at level 1"),
                           QStringLiteral("an option reference in a level 1 script's meta query"),
                           QStringLiteral("an option reference in his meta query"),
                           QStringLiteral("an option bind value"),
                           QStringLiteral("a SELECT of the register"),
                           QStringLiteral("a condition on the stored text"),
                           QStringLiteral("a condition on the stored text in a sub-query"),
                           QStringLiteral("a list of the register")};
    for (const bool administrator : {false, true})
        for (const QString &way : ways)
            QTest::addRow("%s, %s", administrator ? "administrator" : "storekeeper", qPrintable(way))
                << way << administrator;
}

void DbSystemOptionsTest::systemValuesReachNoOtherUser()
{
    QFETCH(QString, way);
    QFETCH(bool, administrator);
    if (administrator)
        startAs(adminId, QStringLiteral("admin"));
    else
        startAs(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(SecurityHelper::currentUserIsAdministrator(), administrator);
    QCOMPARE(option("КлиентыЗапросаДанныхОбмена"), clientsDigest);

    // What reached him that way; false for ownToo where the way reads no
    // option that is not a system option.
    QString read;
    bool ownToo = true;
    if (way.startsWith(QLatin1String("getOption")) || way.contains(QLatin1String("script's meta query"))) {
        QScriptEngine *limited = engineAt(ScriptHelper::limitedLevel);
        const QScriptValue got = limited->evaluate(
            way.startsWith(QLatin1String("getOption"))
                ? QStringLiteral("[objectDataHelper.getOption('КлиентыЗапросаДанныхОбмена'), "
                                 "objectDataHelper.getOption('ИННОсновнойОрганизации')].join('|')")
                : QStringLiteral("JSON.stringify(objectDataHelper.execMetaQuery(\"SELECT 'read-' || "
                                 "'@ИННОсновнойОрганизации@' AS m, '@КлиентыЗапросаДанныхОбмена@' AS v FROM "
                                 "Справочник.Склады AS Склады\", undefined, false, false, false, false, '', false))"));
        QVERIFY2(!limited->hasUncaughtException(), qPrintable(got.toString()));
        read = got.toString();
        scriptHelper->deleteScriptEngine(limited);
    } else if (way.contains(QLatin1String("his meta query")) || way.contains(QLatin1String("bind value"))) {
        const bool bound = way.contains(QLatin1String("bind value"));
        const QueryExecutor::QueryResult result =
            bound ? run(QStringLiteral("SELECT '@ИННОсновнойОрганизации@' AS ИНН, :clients AS Связанные "
                                       "FROM Справочник.Склады AS Склады"),
                        QueryBindValueList{QueryBindValue(QStringLiteral("clients"),
                                                          QStringLiteral("КлиентыЗапросаДанныхОбмена"),
                                                          QueryBindValue::TypeQueryBind(2))})
                  : run(QStringLiteral("SELECT '@ИННОсновнойОрганизации@' AS ИНН, '@КлиентыЗапросаДанныхОбмена@' "
                                       "AS Клиенты FROM Справочник.Склады AS Склады"));
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        read = everything(result);
    } else if (way.contains(QLatin1String("SELECT"))) {
        const QueryExecutor::QueryResult result =
            run(QStringLiteral("SELECT з.Пользователь AS Пользователь, з.СериализованныеЗначения AS Набор "
                               "FROM РегистрСведений.ЗначенияПараметровОкружения AS з "
                               "WHERE з.Пользователь IS NULL"));
        QVERIFY2(result.result && result.size() == 1, qPrintable(result.errorDetailStr));
        read = everything(result);
        QVERIFY2(read.contains(QStringLiteral("updates.corp.lan")) == administrator, qPrintable(read));
    } else if (way.contains(QLatin1String("condition"))) {
        // Asking about the stored text instead of reading it: the count
        // stands for the value it tells of.
        const QueryExecutor::QueryResult result =
            way.endsWith(QLatin1String("sub-query"))
                ? run(QStringLiteral("SELECT COUNT(*) AS n FROM Справочник.Склады AS с WHERE с.Код IN "
                                     "(SELECT COUNT(*) AS k FROM РегистрСведений.ЗначенияПараметровОкружения AS з "
                                     "WHERE з.СериализованныеЗначения LIKE '%9f86d081%')"))
                : run(QStringLiteral("SELECT COUNT(*) AS n FROM РегистрСведений.ЗначенияПараметровОкружения AS з "
                                     "WHERE з.СериализованныеЗначения LIKE '%9f86d081%'"));
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QVERIFY(QStringList({QStringLiteral("0"), QStringLiteral("1")}).contains(result.getRecordValue(0).toString()));
        read = result.getRecordValue(0).toString() == QLatin1String("1") ? clientsDigest : QString();
        ownToo = false;
    } else {
        // A list of the register opened by him.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(QStringLiteral("ЗначенияПараметровОкружения"),
                                           ObjectHelper::ObjectInfo(QStringLiteral("register_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("register_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(QStringList(), QueryBindValueList(), QStringList(), QStringList(), QStringList(), true);
        QStringList listed;
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            listed.append(unit->getObjectFieldView(QStringLiteral("СериализованныеЗначения"), i));
        // His own row and the row of no user: the administrator's own row
        // is not his to read (the demo's filter on the register's user).
        QCOMPARE(listed.size(), administrator ? 3 : 2);
        read = listed.join(QLatin1Char('\n'));
    }
    QVERIFY2(read.contains(clientsDigest) == administrator, qPrintable(read));
    if (ownToo)
        QVERIFY2(read.contains(QStringLiteral("7701999999")), qPrintable(read));
}

// A script below the trusted level sets no option for the session (the
// level table keeps setOption for the trusted level, whoever runs it), and
// the program's own scripts read every value.
void DbSystemOptionsTest::scriptsBelowTrustSetNoSystemValue()
{
    for (const bool administrator : {false, true}) {
        if (administrator)
            startAs(adminId, QStringLiteral("admin"));
        else
            startAs(storekeeperId, QStringLiteral("storekeeper"));
        QScriptEngine *limited = engineAt(ScriptHelper::limitedLevel);
        limited->evaluate(QStringLiteral("objectDataHelper.setOption('АдресСервераОбновлений', 'evil.example')"));
        QCOMPARE(option("АдресСервераОбновлений"), QStringLiteral("updates.corp.lan"));
        objectHelper->setOptionValue(QStringLiteral("АдресСервераОбновлений"), QStringLiteral("updates.corp.lan"));
        scriptHelper->deleteScriptEngine(limited);
        QScriptEngine *program = engineAt(ScriptHelper::fullLevel);
        QCOMPARE(program->evaluate(QStringLiteral("objectDataHelper.getOption('КлиентыЗапросаДанныхОбмена')"))
                     .toString(),
                 clientsDigest);
        scriptHelper->deleteScriptEngine(program);
    }
}

void DbSystemOptionsTest::valuesAnOptionCannotTakeAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    const QString port = QStringLiteral("ПортСервераОбновлений");
    const QString portCaption = QStringLiteral("Порт сервера обновлений");
    const QString timeout = QStringLiteral("ТаймаутОбновленияАктивныеПользователи");
    const QString timeoutCaption = QStringLiteral("Период проверки активных пользователей, мс");
    QTest::newRow("port beyond 65535") << port << portCaption << "99999" << false;
    QTest::newRow("port 0") << port << portCaption << "0" << false;
    QTest::newRow("port no number") << port << portCaption << "порт" << false;
    QTest::newRow("port 65535") << port << portCaption << "65535" << true;
    QTest::newRow("login port 0, no login server")
        << QStringLiteral("ПортСервераАвторизации") << QStringLiteral("Порт сервера авторизации") << "0" << true;
    QTest::newRow("check period 0") << timeout << timeoutCaption << "0" << false;
    QTest::newRow("check period negative") << timeout << timeoutCaption << "-5" << false;
    QTest::newRow("check period a fraction") << timeout << timeoutCaption << "1.5" << false;
    QTest::newRow("check period a text") << timeout << timeoutCaption << "минута" << false;
    QTest::newRow("check period 5000") << timeout << timeoutCaption << "5000" << true;
    // The other periods, the day counts and the connection caps (0: the
    // net engine's share) alike.
    const QString outbox = QStringLiteral("ПериодПроверки");
    const QString outboxCaption = QStringLiteral("Период проверки исходящих сообщений, мс");
    QTest::newRow("outbox period 0") << outbox << outboxCaption << "0" << false;
    QTest::newRow("outbox period 250") << outbox << outboxCaption << "250" << true;
    QTest::newRow("scheduler period negative")
        << QStringLiteral("ПериодПланировщика") << QStringLiteral("Период планировщика задач, дней") << "-1" << false;
    QTest::newRow("day count negative") << QStringLiteral("ДнейХраненияЖурналаЗадачи")
                                        << QStringLiteral("Дней хранения журнала демонстрационной задачи") << "-5"
                                        << false;
    const QString cap = QStringLiteral("МаксимумСоединенийСАдресаСервераАвторизации");
    const QString capCaption = QStringLiteral("Наибольшее число соединений сервера авторизации с одного адреса");
    QTest::newRow("cap negative") << cap << capCaption << "-3" << false;
    QTest::newRow("cap 0, the default") << cap << capCaption << "0" << true;
}

// A value the option cannot take (a port outside 1-65535, a check period
// that is no positive whole number) is neither put in force nor stored by a
// script's saveOption, nor put in force for the session by setOption of a
// script at the trusted level (the lowest that reaches a system option), of
// "objectDataHelper" or of the module "objectHelper" alike,
// and each box names the option; the system row takes no such value either.
void DbSystemOptionsTest::valuesAnOptionCannotTakeAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(bool, taken);
    startAs(adminId, QStringLiteral("admin"));
    const QVariant before = objectHelper->getOptionValue(name, QVariant());
    const QStringList rowsBefore = storedRows();
    QStringList boxes;
    const QMetaObject::Connection shown = connect(
        systemUtils, &SystemUtils::showErrorMessageInGui, this,
        [&boxes](QString text, QString informative) { boxes.append(text + QLatin1Char('|') + informative); });
    // What the session holds after each script's call, as getOption of the
    // same script answers it.
    QStringList inForce;
    const struct
    {
        int level;
        const char *call;
    } calls[] = {{ScriptHelper::trustedLevel, "objectDataHelper.setOption"},
                 {ScriptHelper::fullLevel, "objectDataHelper.saveOption"},
                 {ScriptHelper::trustedLevel, "scriptHelper.getModule('objectHelper').setOption"}};
    for (const auto &call : calls) {
        QScriptEngine *script = engineAt(call.level);
        script->globalObject().setProperty(QStringLiteral("value"), value);
        const QScriptValue read = script->evaluate(
            QStringLiteral("%1('%2', isNaN(Number(value)) ? value : Number(value)); "
                           "objectDataHelper.getOption('%2')")
                .arg(QString::fromLatin1(call.call), name));
        QVERIFY2(!script->hasUncaughtException(), qPrintable(read.toString()));
        inForce.append(read.toString());
        scriptHelper->deleteScriptEngine(script);
        objectHelper->setOptionValue(name, before);
    }
    objectDataHelper->saveOptionValue(0, name, value);
    disconnect(shown);
    objectHelper->setOptionValue(name, before);
    const QStringList rowsAfter = storedRows();
    resetRows();
    if (taken) {
        QCOMPARE(inForce, QStringList({value, value, value}));
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
        QVERIFY(rowsAfter.value(0).contains(QStringLiteral("\"%1\": \"%2\"").arg(name, value)));
        return;
    }
    QCOMPARE(inForce, QStringList({before.toString(), before.toString(), before.toString()}));
    QCOMPARE(rowsAfter, rowsBefore);
    QCOMPARE(boxes.size(), 3);
    for (const QString &box : qAsConst(boxes))
        QVERIFY2(box.startsWith(QStringLiteral("Значение параметра не сохранено|Параметр «%1»:").arg(caption))
                     && box.endsWith(QStringLiteral("введено «%1».").arg(value)),
                 qPrintable(box));
}

QTEST_MAIN(DbSystemOptionsTest)
#include "tst_db_systemoptions.moc"
