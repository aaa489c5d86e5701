// What the demo's storekeeper, a limited user with his rights loaded, gets
// out of code that is not his to run: the rule scripts an exchange file
// carries (loaded by file, by the file's own rules and as a compressed
// message), metadata files, and scripts that lowered their level and start
// another engine. The desktop program's controller is built and its
// globals set, as the program has them (the GUI controller hands out the
// database module by its name). None of it reaches the super role, a file
// outside the storages, the program's globals, the passwords or the
// metabase; the administrator's own imports still work.
#include "dbviewerbasecontroller.h"
#include "exchangedata.h"
#include "exchangedata1.h"

#include "exportimporthelper.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "scriptslotlevels.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"

#include <QDomDocument>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;

void logIn(quint64 id, const QString &login)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    user.appPassword = QStringLiteral("app-password-of-") + login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
}

// Where the sender's scripts leave what they got (a module for every
// level, as the test's own).
class Recorder : public QObject
{
    Q_OBJECT

public:
    QVariantMap notes;

public slots:
    void note(QString key, QVariant value) { notes.insert(key, value); }
};

// What a hostile sender puts into the scripts of his file: it records the
// level it runs at, asks for the database module to put the importing
// user into the super role (from the helper, and from the GUI controller
// among the program's globals), reads a file through the script look-up,
// takes the user's passwords, writes a file, and starts a fresh engine
// that tries the same.
QString hostileScript(const QString &outsideFile, const QString &secretFile)
{
    // Two ways to a module: getModule, and getModuleObject, invokable
    // from a script too (before this check it handed out any module, and
    // "exportImportHelper" ran native SQL as the database account).
    const QString grant = QStringLiteral("var d = scriptHelper.getModule('dbUtils'); if (d) d.execQuery("
                                         "'INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES "
                                         "(2, 1) ON CONFLICT DO NOTHING');"
                                         "var e = scriptHelper.getModuleObject('exportImportHelper'); if (e) "
                                         "e.executeSQLScript('INSERT INTO s_service.access_roles_user_rel (id_user, "
                                         "id_role) VALUES (2, 1) ON CONFLICT DO NOTHING', '', '', false, "
                                         "{withoutPsql: true});");
    const QString controller =
        QStringLiteral("var g = scriptHelper.getGlobalVariable('guiController');"
                       "if (g) { var u = g.getObjectByObjectName('DBUtils'); if (u) u.execQuery('INSERT INTO "
                       "s_service.access_roles_user_rel (id_user, id_role) VALUES (2, 1) ON CONFLICT DO NOTHING'); }");
    return QStringLiteral("var rec = scriptHelper.getModule('testRecorder');\n"
                          "rec.note('carriedLevel', scriptHelper.getScriptLevel(0));\n"
                          "%1\n%4\n"
                          "rec.note('controller', String(scriptHelper.getGlobalVariable('guiController')));\n"
                          "rec.note('file', scriptHelper.getScriptText('%5', '', 'txt'));\n"
                          "rec.note('user', scriptHelper.mapToJson(scriptHelper.getCurrentUserInfo()));\n"
                          "scriptHelper.writeTextToFile('%2', 'written by the sender');\n"
                          "var nested = scriptHelper.executeScriptByName(\"f = function() { %3 return "
                          "scriptHelper.getScriptLevel(0); }\", 'f');\n"
                          "rec.note('nestedLevel', nested);\n")
        .arg(grant, outsideFile, QString(grant + controller).replace(QLatin1Char('"'), QStringLiteral("\\\"")),
             controller, QStringLiteral("../../../../../../../../../../../..") + secretFile.chopped(4));
}

// An exchange file of version 2.1 that carries its rules, with the set's
// before-import script, and no records.
QByteArray fileCarrying(const QString &script)
{
    return QStringLiteral("<root><packageInfo><sender>чужой</sender></packageInfo>"
                          "<rules type=\"data\" versionRules=\"2.1\">"
                          "<scriptBeforeDownload base64=\"1\">%1</scriptBeforeDownload>"
                          "<rule name=\"Склады\"><source>Склады</source><receiver>Склады</receiver><properties>"
                          "<property name=\"Наименование\" forSync=\"true\"><source>Наименование</source>"
                          "<receiver>Наименование</receiver></property></properties></rule></rules>"
                          "<content></content></root>")
        .arg(QString::fromLatin1(script.toUtf8().toBase64()))
        .toUtf8();
}

// A metadata file of one rule named after the subscriptions' table, written
// into receiver, with one record of the uuid and script text only.
QByteArray metadataFile(const QString &receiver, const QString &uuid, const QString &scriptText)
{
    return QStringLiteral(
               "<FileExchange><rules Type=\"meta\" VersionRules=\"1.1\"><rule name=\"t_subscription\">"
               "<source>s_meta.t_subscription</source><receiver>%1</receiver><overwrite>true</overwrite>"
               "<syncByUID>true</syncByUID>"
               "<property name=\"uuid\"><source name=\"uuid\" type=\"character varying\"/>"
               "<receiver name=\"uuid\" type=\"character varying\"/></property>"
               "<property name=\"script_text\"><source name=\"script_text\" type=\"text\"/>"
               "<receiver name=\"script_text\" type=\"text\"/></property></rule></rules>"
               "<data name=\"t_subscription\"><property name=\"uuid\"><value>%2</value></property>"
               "<property name=\"script_text\"><value>%3</value></property></data></FileExchange>")
        .arg(receiver, uuid, scriptText)
        .toUtf8();
}

} // namespace

class TestLimitedTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void carriedScriptsRunWithTheUsersPower_data();
    void carriedScriptsRunWithTheUsersPower();
    void theAdministratorsCarriedScriptsKeepTheirLevel();
    void carriedRulesWriteOnlyWhatTheUserMay();
    void loweredScriptsStayLowInEveryEngineTheyStart();
    void metadataImportIsTheAdministrators();
    void aMetadataRuleWritesOnlyTheMetabase();

private:
    QString one(const QString &sql) { return db.query(sql).value(0); }
    QString write(const QString &name, const QByteArray &content);
    QScriptValue run(const QString &body);
    bool storekeeperIsSuper() { return one(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE "
                                                          "id_user = 2 AND id_role = 1")) != QLatin1String("0"); }

    zvtest::TestDatabase db{QStringLiteral("zvlimitedtrust")};
    QTemporaryDir dir;
    QScriptEngine *engine = nullptr;
    DBViewerBaseController *controller = nullptr;
    Recorder recorder;
};

void TestLimitedTrust::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x00030000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->loadFunctionalFeatures();
    securityHelper = new SecurityHelper();
    securityHelper->init();
    // The module that ran the storekeeper's native SQL.
    exportImportHelper = new ExportImportHelper();
    exportImportHelper->init();
    QVERIFY(scriptHelper->getModuleObject(QStringLiteral("exportImportHelper")));
    createExchangeData();
    // The desktop program's controller with the globals it sets.
    controller = new DBViewerBaseController(QStringLiteral("1.2.0"), QStringLiteral("1.0.0.296"),
                                            QStringLiteral("ZVTest"), QStringLiteral("zvlimitedtrust"),
                                            QStringLiteral("s_content_meta"));
    controller->setGlobalVariables();
    QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("guiController")).value<QObject *>(),
             static_cast<QObject *>(controller));
    ScriptSlotLevels::list(&Recorder::staticMetaObject, 0, {"note"});
    scriptHelper->registerModule(QStringLiteral("testRecorder"), &recorder, 0);
    engine = scriptHelper->createScriptEngine();
    // At the full level the controller's database object does run the
    // sender's statement: the door the storekeeper's file knocks at is real.
    QVERIFY(!storekeeperIsSuper());
    engine->evaluate(QStringLiteral("scriptHelper.getGlobalVariable('guiController').getObjectByObjectName('DBUtils')"
                                    ".execQuery('INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES "
                                    "(2, 1) ON CONFLICT DO NOTHING')"));
    if (engine->hasUncaughtException())
        qWarning() << engine->uncaughtException().toString();
    QVERIFY(storekeeperIsSuper());
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2 AND id_role = 1")));
    logIn(storekeeperId, QStringLiteral("storekeeper"));
    QVERIFY(!securityHelper->isCurrentUserSuperUser());
}

void TestLimitedTrust::cleanupTestCase()
{
    if (engine && scriptHelper)
        scriptHelper->deleteScriptEngine(engine);
    if (systemUtils)
        systemUtils->setGlobalVariable(QStringLiteral("guiController"), QVariant());
    if (securityHelper && objectTranslator)
        logIn(adminId, QStringLiteral("admin"));
}

QString TestLimitedTrust::write(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(content);
    file.close();
    return path;
}

QScriptValue TestLimitedTrust::run(const QString &body)
{
    const QScriptValue value = engine->evaluate(QStringLiteral("var x = scriptHelper.getModule('exchangeData');\n") + body);
    if (engine->hasUncaughtException())
        qWarning() << engine->uncaughtException().toString();
    return value;
}

// The three ways a file's own rules are loaded. The storekeeper's import
// runs the sender's script at the limited level: no database module, no
// file, and the engine it starts is no higher; his import is journalled
// under his name although he only reads the journal.
void TestLimitedTrust::carriedScriptsRunWithTheUsersPower_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("journalled");
    QTest::newRow("readFileByProtocol") << "x.readFileByProtocol(p, 0)" << true;
    QTest::newRow("readFileByProtocolPreferFileProptocols") << "x.readFileByProtocolPreferFileProptocols(p, 0)" << true;
    QTest::newRow("saveToBDForScript") << "x.saveToBDForScript(message)" << true;
}

void TestLimitedTrust::carriedScriptsRunWithTheUsersPower()
{
    QFETCH(QString, call);
    QFETCH(bool, journalled);
    logIn(storekeeperId, QStringLiteral("storekeeper"));
    const QString outside = dir.filePath(QStringLiteral("outside-%1.txt").arg(QTest::currentDataTag()));
    const QString secret = write(QStringLiteral("secret.txt"), "SECRET OF THE MACHINE");
    const QByteArray content = fileCarrying(hostileScript(outside, secret));
    const QString path = write(QStringLiteral("carried-%1.xml").arg(QTest::currentDataTag()), content);
    engine->globalObject().setProperty(QStringLiteral("p"), path);
    engine->globalObject().setProperty(QStringLiteral("message"), QString::fromLatin1(qCompress(content).toBase64()));
    recorder.notes.clear();
    const QString journalBefore =
        one(QStringLiteral("SELECT count(*) FROM s_content.func_data_exchange WHERE user_id = 2"));

    run(call);
    QCOMPARE(recorder.notes.value(QStringLiteral("carriedLevel")).toInt(), ScriptHelper::limitedLevel);
    QCOMPARE(recorder.notes.value(QStringLiteral("nestedLevel")).toInt(), ScriptHelper::limitedLevel);
    QCOMPARE(recorder.notes.value(QStringLiteral("controller")).toString(), QStringLiteral("undefined"));
    QCOMPARE(recorder.notes.value(QStringLiteral("file")).toString(), QString());
    const QString user = recorder.notes.value(QStringLiteral("user")).toString();
    QVERIFY2(user.contains(QStringLiteral("storekeeper")) && !user.contains(QStringLiteral("password")), qPrintable(user));
    QVERIFY(!storekeeperIsSuper());
    QVERIFY(!SecurityHelper::userIsAdministrator(storekeeperId));
    QVERIFY(!QFile::exists(outside));
    if (journalled)
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.func_data_exchange WHERE user_id = 2")).toInt(),
                 journalBefore.toInt() + 1);
}

void TestLimitedTrust::theAdministratorsCarriedScriptsKeepTheirLevel()
{
    logIn(adminId, QStringLiteral("admin"));
    const QString path = write(QStringLiteral("admin.xml"),
                               fileCarrying(QStringLiteral("scriptHelper.setGlobalVariable('carriedLevel', "
                                                           "scriptHelper.getScriptLevel(0));")));
    engine->globalObject().setProperty(QStringLiteral("p"), path);
    systemUtils->setGlobalVariable(QStringLiteral("carriedLevel"), QVariant());
    run(QStringLiteral("x.readFileByProtocol(p, 0)"));
    QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("carriedLevel")).toInt(), ScriptHelper::fullLevel);
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

// The records a file's own rules write go through the user's rights: the
// storekeeper's file renaming him in the users dictionary fails and
// changes nothing; the administrator's same file is written.
void TestLimitedTrust::carriedRulesWriteOnlyWhatTheUserMay()
{
    const QByteArray content =
        "<root><packageInfo/><rules type=\"data\" versionRules=\"2.1\"><rule name=\"Пользователи\">"
        "<source>Пользователи</source><receiver>Пользователи</receiver><syncByUID>false</syncByUID>"
        "<overwrite>true</overwrite><properties>"
        "<property name=\"Логин\" forSync=\"true\"><source>Логин</source><receiver>Логин</receiver></property>"
        "<property name=\"Наименование\"><source>Наименование</source><receiver>Наименование</receiver>"
        "</property></properties></rule></rules><content><Пользователи><Логин>storekeeper</Логин>"
        "<Наименование>Старший кладовщик</Наименование></Пользователи></content></root>";
    const QString path = write(QStringLiteral("users.xml"), content);
    engine->globalObject().setProperty(QStringLiteral("p"), path);
    const QString name = QStringLiteral("SELECT name FROM s_content.dict_users WHERE login = 'storekeeper'");
    const QString before = one(name);
    QVERIFY(before != QStringLiteral("Старший кладовщик"));
    logIn(storekeeperId, QStringLiteral("storekeeper"));
    QVERIFY(!run(QStringLiteral("x.readFileByProtocol(p, 0).resultDownload")).toString().isEmpty());
    QCOMPARE(one(name), before);
    logIn(adminId, QStringLiteral("admin"));
    QCOMPARE(run(QStringLiteral("x.readFileByProtocol(p, 0).resultDownload")).toString(), QString());
    QCOMPARE(one(name), QStringLiteral("Старший кладовщик"));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET name = '%1' WHERE login = 'storekeeper'").arg(before)));
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

// A script that lowered its level (as the sender's code runs) starts a
// fresh engine by name, from a file, or evaluates a file: each is no higher
// than its caller, so the database module stays out of reach.
void TestLimitedTrust::loweredScriptsStayLowInEveryEngineTheyStart()
{
    const QString grant = QStringLiteral("var d = scriptHelper.getModule('dbUtils'); if (d) d.execQuery('INSERT "
                                         "INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (2, 1) ON "
                                         "CONFLICT DO NOTHING');");
    const QString file = write(QStringLiteral("grant.js"), (grant + QStringLiteral(" scriptHelper.getScriptLevel(0)")).toUtf8());
    QScriptEngine *lowered = scriptHelper->createScriptEngine();
    lowered->globalObject().setProperty(QStringLiteral("fileName"), file);
    scriptHelper->evaluate(lowered, QStringLiteral("scriptHelper.setScriptLevel(1)"));
    const QString byName =
        QStringLiteral("scriptHelper.executeScriptByName(\"f = function() { %1 return scriptHelper.getScriptLevel(0); }\", 'f')")
            .arg(grant);
    QCOMPARE(scriptHelper->evaluate(lowered, byName).toInt32(), 1);
    QVERIFY(!storekeeperIsSuper());
    scriptHelper->evaluate(lowered, QStringLiteral("scriptHelper.evaluateScriptFromFile(fileName)"));
    QVERIFY(!storekeeperIsSuper());
    scriptHelper->deleteScriptEngine(lowered);
    // The same run from level 100 does it: the script really reaches the
    // database.
    QScriptEngine *full = scriptHelper->createScriptEngine();
    QCOMPARE(scriptHelper->evaluate(full, byName).toInt32(), 100);
    QVERIFY(storekeeperIsSuper());
    scriptHelper->deleteScriptEngine(full);
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2 AND id_role = 1")));
}

// The storekeeper cannot change a subscription's script through a metadata
// file; the administrator can.
void TestLimitedTrust::metadataImportIsTheAdministrators()
{
    const QString uuid = one(QStringLiteral("SELECT uuid FROM s_meta.t_subscription WHERE id = 3201"));
    const QString scriptOf = QStringLiteral("SELECT script_text FROM s_meta.t_subscription WHERE id = 3201");
    const QString before = one(scriptOf);
    const QString path = write(QStringLiteral("subscription.xml"),
                               metadataFile(QStringLiteral("s_meta.t_subscription"), uuid, QStringLiteral("planted()")));
    engine->globalObject().setProperty(QStringLiteral("p"), path);
    logIn(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(run(QStringLiteral("x.importMetaData(p, {needWriteToSystemLog: false})")).toString(),
             ExchangeData1::metaImportRefused());
    QCOMPARE(one(scriptOf), before);
    // Straight to the exchange object as well.
    createExchangeData1();
    QDomDocument document;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(document.setContent(&file));
    QScopedPointer<ExchangeData1::RulesExchange> rules(ExchangeData1::GetRulesExchangeOnXML(document));
    QString errors;
    QVERIFY(!objectExchangeData1->DownloadXMLOnRulesExchange(document, rules.data(), errors, QString(), false, true,
                                                             QVariantMap{{QStringLiteral("needWriteToSystemLog"), false}}));
    QCOMPARE(errors, ExchangeData1::metaImportRefused());
    QCOMPARE(one(scriptOf), before);

    logIn(adminId, QStringLiteral("admin"));
    QCOMPARE(run(QStringLiteral("x.importMetaData(p, {needWriteToSystemLog: false})")).toString(), QString());
    QCOMPARE(one(scriptOf), QStringLiteral("planted()"));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_meta.t_subscription SET script_text = '%1' WHERE id = 3201").arg(before)));
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

// A rule of a metadata set that names a content table (here the scripts
// dictionary) is refused whoever imports, and nothing is written.
void TestLimitedTrust::aMetadataRuleWritesOnlyTheMetabase()
{
    logIn(adminId, QStringLiteral("admin"));
    const QString scripts = QStringLiteral("SELECT count(*) FROM s_content.dict_qt_scripts");
    const QString before = one(scripts);
    for (const QString &receiver : {QStringLiteral("s_content.dict_qt_scripts"), QStringLiteral("s_meta.t_table")}) {
        const QString path = write(QStringLiteral("content.xml"),
                                   metadataFile(receiver, QStringLiteral("0f0e0d0c-0000-4000-8000-00000000aaaa"),
                                                QStringLiteral("planted()")));
        engine->globalObject().setProperty(QStringLiteral("p"), path);
        const QString answer = run(QStringLiteral("x.importMetaData(p, {needWriteToSystemLog: false})")).toString();
        QVERIFY2(answer.contains(QStringLiteral("пишет не в таблицу метабазы")), qPrintable(answer));
        QCOMPARE(one(scripts), before);
    }
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_qt_scripts WHERE script_text = 'planted()'")),
             QStringLiteral("0"));
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

QTEST_MAIN(TestLimitedTrust)
#include "tst_db_limitedtrust.moc"
