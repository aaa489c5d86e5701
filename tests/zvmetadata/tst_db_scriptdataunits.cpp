// The data units scripts get from the "objectDataHelper" module, as the
// demo's storekeeper with his rights on in the translator. The program has
// made its units first, as the login does: a privileged one of a unique
// purpose on the users (the user's name, read by his login), and the plain
// units its lists share. A script below the trusted level gets units of its
// own, read with his rights, whichever way it asks; a trusted script shares
// the lists' plain units and never the program's units of a purpose. The
// user log's rows carry every field whatever a script or a list did to the
// log's units.
#include "tst_objectdatafixture.h"

#include "objectdatahelperscripthelpermodule.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "translator.h"
#include "usersettings.h"

#include <QScriptEngine>
#include <QtTest>

namespace {

// Known digests (the demo keeps none without its password setting), and an
// order of the organisation the storekeeper may not see.
const char *extraSql = R"sql(
UPDATE s_content.dict_users SET password_hash = 'digest-of-' || login, salt = 'salt-of-' || login;
INSERT INTO s_content.func_orders (id, number, order_date, organization, committed)
    VALUES (2, 'З-0002', DATE '2026-02-01', 2, false);
SELECT setval('s_content.func_orders_id_seq', 2);
)sql";

const QString users = QStringLiteral("Пользователи");
const QString userLog = QStringLiteral("ЖурналДействийПользователей");

// Where a script leaves a unit it got, for the test to compare.
class Catcher : public QObject
{
    Q_OBJECT

public:
    QPointer<QObject> caught;
    QPointer<QObject> handed;

public slots:
    void take(QObject *object) { caught = object; }
    QObject *hand() { return handed; }
};

} // namespace

class DbScriptDataUnitsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    Catcher m_catcher;
    // The program's units, made as the login and a list make them.
    QPointer<ObjectDataUnit> m_userName;
    QPointer<ObjectDataUnit> m_storesList;

    QScriptEngine *newEngine(int level)
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QScriptValue global = engine->globalObject();
        global.setProperty(QStringLiteral("objectDataHelper"),
                           engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
        global.setProperty(QStringLiteral("catcher"), engine->newQObject(&m_catcher));
        scriptHelper->setScriptLevel(engine, level);
        return engine;
    }

    // Runs a script in a fresh engine of the level; an uncaught exception
    // fails the calling test.
    QScriptValue run(int level, const QString &script)
    {
        QScriptEngine *engine = newEngine(level);
        const QScriptValue value = engine->evaluate(script);
        const bool thrown = engine->hasUncaughtException();
        const QString text = value.toString();
        const QVariant variant = value.toVariant();
        scriptHelper->deleteScriptEngine(engine);
        if (thrown) {
            qWarning() << "script exception" << text;
            return QScriptValue(QStringLiteral("<exception>"));
        }
        return variant.isValid() ? QScriptValue(text) : QScriptValue();
    }

    QString one(const QString &sql) { return m_db.query(sql).value(0); }

    static QString state(ObjectDataUnit *unit)
    {
        if (!unit)
            return QStringLiteral("gone");
        QStringList rows;
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            rows.append(unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString());
        return QStringList{unit->isPrivilegeMode() ? QStringLiteral("privileged") : QStringLiteral("plain"),
                           unit->whereConditions.join(QLatin1Char('&')), unit->fieldMetaAliases.join(QLatin1Char(',')),
                           rows.join(QLatin1Char(','))}
            .join(QLatin1Char('|'));
    }

    void makeProgramUnits()
    {
        // As the desktop program shows whoever logged in: a unit of its own
        // on the users, privileged, his row by his login, two fields.
        m_userName = objectDataHelper->getContentDataUnit(objectdatatest::dictionary(users), ObjectHelper::ObjectInfo(),
                                                          ObjectHelper::ObjectInfo(QStringLiteral("ForUserAppName")));
        QVERIFY(m_userName);
        m_userName->setPrivilegeMode(true);
        m_userName->refresh(QStringList{QStringLiteral("Пользователи.Логин = :userAppName")},
                            QueryBindValueList{QueryBindValue(QStringLiteral("userAppName"), QStringLiteral("storekeeper"))},
                            QStringList(), QStringList(),
                            QStringList{QStringLiteral("Наименование"), QStringLiteral("Визитка")}, true);
        QCOMPARE(m_userName->getDataItemsCount(), 1);
        // A list of the stores: the shared plain unit, with its condition.
        m_storesList = objectDataHelper->getContentDataUnit(objectdatatest::dictionary(QStringLiteral("Склады")),
                                                            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(m_storesList);
        m_storesList->refresh(QStringList{QStringLiteral("Склады.Код = 1")}, QStringList(), QStringList(), QStringList(),
                              true);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error, QString::fromUtf8(extraSql)), qPrintable(error));
        objectdatatest::setCurrentUser(2, QStringLiteral("storekeeper"));
        objectTranslator->setAccessOn();
        makeProgramUnits();
    }

    void cleanupTestCase()
    {
        if (objectTranslator) {
            objectdatatest::setCurrentUser(1, QStringLiteral("admin"));
            objectTranslator->setAccessOn();
        }
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Every way a script names a unit, at each level below trust: what it
    // gets is a unit of its own (never the program's), not privileged, read
    // with the storekeeper's rights (no digest, no order of the other
    // organisation through a condition of its own), and the program's units
    // keep their privilege, conditions, fields and rows.
    void belowTrustAScriptGetsUnitsOfItsOwn_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("obtain");
        const QStringList ways{
            QStringLiteral("objectDataHelper.getContentDataUnitByAlias('Пользователи', 'dict_table', 'dict_tables', "
                           "'ForUserAppName')"),
            QStringLiteral("objectDataHelper.getContentDataUnit(objectDataHelper.getObjectInfoByAlias('Пользователи'), "
                           "{}, {objectPurpose: 'ForUserAppName'})"),
            QStringLiteral("objectDataHelper.getContentDataUnitByAlias('Пользователи')"),
            QStringLiteral("objectDataHelper.getContentDataUnitByAlias('Склады')"),
            QStringLiteral("objectDataHelper.getContentDataUnit(objectDataHelper.getObjectInfoByAlias('Склады'), {}, {})"),
        };
        const QStringList names{"users, the login's purpose, by alias", "users, the login's purpose, by object",
                                "users, plain", "stores, a list's", "stores, a list's, by object"};
        for (int level : {1, 2}) {
            for (int i = 0; i < ways.size(); ++i)
                QTest::addRow("level %d: %s", level, qPrintable(names.at(i))) << level << ways.at(i);
        }
    }

    void belowTrustAScriptGetsUnitsOfItsOwn()
    {
        QFETCH(int, level);
        QFETCH(QString, obtain);
        const QString userNameBefore = state(m_userName);
        const QString storesBefore = state(m_storesList);
        QVERIFY2(userNameBefore.startsWith(QLatin1String("privileged|")), qPrintable(userNameBefore));

        m_catcher.caught.clear();
        const QString read = run(level, QStringLiteral(R"js(
            var u = %1;
            catcher.take(u);
            var got = [objectDataHelper.isContentDataUnitPrivilegeMode(u)];
            var fields = ["Наименование", "Логин", "Пароль", "Соль"];
            objectDataHelper.refreshContentDataUnit(u, [], [], [], fields);
            got.push(JSON.stringify(objectDataHelper.getContentDataUnitDataItems(u)));
            objectDataHelper.refreshContentDataUnit(u,
                ["Код IN (ВЫБРАТЬ з.Организация ИЗ Заказы з ГДЕ з.Номер = 'З-0002')"], [], [], []);
            got.push(Object.keys(objectDataHelper.getContentDataUnitDataItems(u) || {}).length);
            objectDataHelper.setContentDataUnitPrivilegeMode(u, true);
            got.push(objectDataHelper.isContentDataUnitPrivilegeMode(u));
            got.join(" ")
        )js").arg(obtain)).toString();
        QVERIFY2(m_catcher.caught, qPrintable(read));
        QVERIFY2(!read.contains(QLatin1String("digest-of")) && !read.contains(QLatin1String("salt-of")),
                 qPrintable(read));
        QVERIFY2(read.startsWith(QLatin1String("false ")) && read.endsWith(QLatin1String(" 0 false")), qPrintable(read));
        QVERIFY(m_catcher.caught != m_userName.data());
        QVERIFY(m_catcher.caught != m_storesList.data());
        QCOMPARE(state(m_userName), userNameBefore);
        QCOMPARE(state(m_storesList), storesBefore);
    }

    // The module's other ways to a unit (the fields of a table, the items of
    // a set, the walk of position inheritance) read units of the script's
    // own too: the program's list of the table keeps its condition and rows.
    void belowTrustTheModulesOwnReadsLeaveTheLists()
    {
        const QString storesBefore = state(m_storesList);
        ObjectDataUnit *mapping = objectDataHelper->getContentDataUnitOnMetaAlias(
            QStringLiteral("Справочник.СоответствиеАрхивныхИНовыхПозиций"), true);
        QVERIFY(mapping);
        mapping->refresh(QStringList{QStringLiteral("Код = 0")}, QStringList(), QStringList(), QStringList(), true);
        const QString mappingBefore = state(mapping);
        const QString answers = run(1, QStringLiteral(R"js(
            var fields = objectDataHelper.getTableFields("Склады");
            var items = objectDataHelper.getObjectItemsDataItems({oi: objectDataHelper.getObjectInfoByAlias("Склады"),
                oilist: [{id: "1", s: 1, dfmap: {"Наименование": {vl: "изменён"}}}]});
            [fields.length > 0, Object.keys(items).length,
             objectDataHelper.checkPositionInheritanceCyrcle(1, 'A', 2, 'T')].join(" ")
        )js")).toString();
        QCOMPARE(answers, QStringLiteral("true 1 false"));
        QCOMPARE(state(m_storesList), storesBefore);
        QCOMPARE(state(mapping), mappingBefore);
    }

    // No script below trust holds a unit of the program, whichever way it
    // comes (a module's slot handing one on), nor a unit of its own level
    // that something made privileged; its own units it holds.
    void belowTrustNoUnitOfTheProgramIsHeld()
    {
        m_catcher.handed = m_userName.data();
        QCOMPARE(run(1, QStringLiteral("String(catcher.hand())")).toString(), QStringLiteral("null"));
        m_catcher.handed = m_storesList.data();
        QCOMPARE(run(2, QStringLiteral("String(catcher.hand())")).toString(), QStringLiteral("null"));
        QVERIFY(run(100, QStringLiteral("String(catcher.hand())")).toString() != QLatin1String("null"));

        m_catcher.caught.clear();
        run(1, QStringLiteral("catcher.take(objectDataHelper.getContentDataUnitByAlias('Склады'))"));
        QPointer<ObjectDataUnit> own = qobject_cast<ObjectDataUnit *>(m_catcher.caught.data());
        QVERIFY(own);
        m_catcher.handed = own.data();
        QCOMPARE(run(1, QStringLiteral("objectDataHelper.getContentDataUnitTableView(catcher.hand()) !== undefined")).toString(),
                 QStringLiteral("true"));
        own->setPrivilegeMode(true);
        QCOMPARE(run(1, QStringLiteral("String(objectDataHelper.getContentDataUnitByAlias('Склады'))")).toString(),
                 QStringLiteral("undefined"));
        own->setPrivilegeMode(false);
        m_catcher.handed.clear();
    }

    // A script below trust releases what it owns: a unit of its own level's
    // namespace (given back as often as it was obtained) and a query it
    // kept under an alias. What is not its own stays whole, however it is
    // named: the program's privileged unit handed to it raw (as a host's
    // slip would), a unit of another level, the program's query kept in
    // privilege mode under an alias (which it neither runs nor clears).
    void belowTrustAScriptReleasesOnlyWhatItOwns()
    {
        const QString storesText = QStringLiteral("SELECT count(*) AS n FROM Склады с");
        queryExecutor->execMetaQueryForReuse(QStringLiteral("programsOwn"),
                                             QStringLiteral("SELECT count(*) AS n FROM Пользователи п"), true, {});
        QVERIFY(queryExecutor->havePreparedMetaQuery(QStringLiteral("programsOwn")));
        const int userNameUses = m_userName->usageCount;

        QScriptEngine *engine = newEngine(1);
        engine->globalObject().setProperty(QStringLiteral("programUnit"), engine->newQObject(m_userName.data()));
        m_catcher.caught.clear();
        const QString answers =
            engine->evaluate(QStringLiteral(R"js(
            var got = [];
            var u = objectDataHelper.getContentDataUnitByAlias('Организации');
            objectDataHelper.getContentDataUnitByAlias('Организации');
            catcher.take(u);
            objectDataHelper.deleteContentDataUnit(u);
            got.push(objectDataHelper.getContentDataUnitTableView(u) !== undefined);
            objectDataHelper.deleteContentDataUnit(u);
            objectDataHelper.deleteContentDataUnit(programUnit);
            objectDataHelper.execMetaQueryForReuse('mine', '%1');
            got.push(Array.isArray(objectDataHelper.execPreparedMetaQuery('mine')));
            objectDataHelper.clearPreparedMetaQuery('mine');
            got.push(String(objectDataHelper.execPreparedMetaQuery('mine')));
            got.push(String(objectDataHelper.execPreparedMetaQuery('programsOwn')));
            objectDataHelper.clearPreparedMetaQuery('programsOwn');
            got.join(" ")
        )js").arg(storesText)).toString();
        QVERIFY2(!engine->hasUncaughtException(), qPrintable(answers));
        scriptHelper->deleteScriptEngine(engine);
        // Its own unit went after its second use was given back.
        QCOMPARE(answers, QStringLiteral("true true undefined undefined"));
        QVERIFY(!m_catcher.caught);
        QVERIFY(m_userName);
        QCOMPARE(m_userName->usageCount, userNameUses);
        QVERIFY(queryExecutor->havePreparedMetaQuery(QStringLiteral("programsOwn")));

        // A unit of level 1 is not level 2's to give back.
        m_catcher.caught.clear();
        run(1, QStringLiteral("catcher.take(objectDataHelper.getContentDataUnitByAlias('Организации'))"));
        QPointer<ObjectDataUnit> levelOne = qobject_cast<ObjectDataUnit *>(m_catcher.caught.data());
        QVERIFY(levelOne);
        m_catcher.handed = levelOne.data();
        QCOMPARE(run(2, QStringLiteral("objectDataHelper.deleteContentDataUnit(catcher.hand()); 'done'")).toString(),
                 QStringLiteral("done"));
        QVERIFY(levelOne);
        QCOMPARE(run(1, QStringLiteral("objectDataHelper.deleteContentDataUnit(catcher.hand()); 'done'")).toString(),
                 QStringLiteral("done"));
        QVERIFY(!levelOne);
        m_catcher.handed.clear();
        queryExecutor->clearPreparedMetaQuery(QStringLiteral("programsOwn"));
    }

    // A trusted script shares the lists' plain units (a unit it leaves
    // refreshed may serve a form), never the program's unit of a purpose.
    void aTrustedScriptSharesTheListsOnly()
    {
        m_catcher.caught.clear();
        run(100, QStringLiteral("catcher.take(objectDataHelper.getContentDataUnitByAlias('Склады'))"));
        QCOMPARE(m_catcher.caught.data(), static_cast<QObject *>(m_storesList.data()));
        const QString userNameBefore = state(m_userName);
        m_catcher.caught.clear();
        const QString read = run(100, QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias('Пользователи', 'dict_table', 'dict_tables',
                                                               'ForUserAppName');
            catcher.take(u);
            objectDataHelper.refreshContentDataUnit(u, [], [], [], ["Логин", "Пароль"]);
            objectDataHelper.isContentDataUnitPrivilegeMode(u) + " "
                + JSON.stringify(objectDataHelper.getContentDataUnitDataItems(u))
        )js")).toString();
        QVERIFY(m_catcher.caught);
        QVERIFY(m_catcher.caught != m_userName.data());
        QVERIFY2(read.startsWith(QLatin1String("false ")) && !read.contains(QLatin1String("digest-of")),
                 qPrintable(read));
        QCOMPARE(state(m_userName), userNameBefore);
    }

    // The log's rows are the platform's: whatever narrowed the log's units
    // (a script re-reading the log with one field, a list of the log with
    // some fields or types), the next rows carry the time, the host, the OS
    // user, the user and the record, written alone and with a record's
    // insert.
    void userLogRowsStayWhole_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("narrow");
        const QString plain = QStringLiteral(
            "var u = objectDataHelper.getContentDataUnitByAlias('ЖурналДействийПользователей');"
            "objectDataHelper.refreshContentDataUnit(u, [], [], [], ['Действие']);");
        QTest::newRow("a limited script, the log's unit") << 1 << plain;
        QTest::newRow("a trusted script, the log's unit") << 100 << plain;
        QTest::newRow("a trusted script, a unit of its own purpose")
            << 100
            << QStringLiteral("var u = objectDataHelper.getContentDataUnitByAlias('ЖурналДействийПользователей', "
                              "'dict_table', 'dict_tables', 'ForUserLogRows');"
                              "objectDataHelper.refreshContentDataUnit(u, [], [], [], ['Действие']);");
        QTest::newRow("the log writer's unit, one field") << -1 << QStringLiteral("fields");
        QTest::newRow("the log writer's unit, one type") << -1 << QStringLiteral("types");
    }

    void userLogRowsStayWhole()
    {
        QFETCH(int, level);
        QFETCH(QString, narrow);
        HostInfo host = globalProjectSettings.getHost();
        host.hostName = QStringLiteral("host-of-the-test");
        host.userName = QStringLiteral("os-user-of-the-test");
        globalProjectSettings.setHost(host);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log")));
        // The plain unit a list of the log shows, read whole.
        ObjectDataUnit *list = objectDataHelper->getContentDataUnit(objectdatatest::dictionary(userLog),
                                                                    ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(list);
        list->refresh(false);
        globalUserSettings.writeToUserLog(QStringLiteral("Перед"), QStringLiteral("Склады"), QStringLiteral("u-0"),
                                          QStringLiteral("Склад"));
        if (level >= 0) {
            QCOMPARE(run(level, narrow + QStringLiteral("'done'")).toString(), QStringLiteral("done"));
        } else {
            QPointer<ObjectDataUnit> writer = globalUserSettings.getUserSettingsObjectDataUnit(userLog);
            QVERIFY(writer);
            if (narrow == QLatin1String("fields"))
                writer->refresh(QStringList(), QStringList(), QStringList(), QStringList{QStringLiteral("Действие")}, false);
            else
                writer->refresh(QStringList(), QStringList(), QStringList{QStringLiteral("Строка")}, QStringList(), false);
        }
        globalUserSettings.writeToUserLog(QStringLiteral("Открытие"), QStringLiteral("Склады"), QStringLiteral("u-1"),
                                          QStringLiteral("Склад 1"));
        // A row that goes with a record's insert.
        ObjectDataUnit *organisations = objectDataHelper->getContentDataUnit(
            objectdatatest::dictionary(QStringLiteral("Организации")), ObjectHelper::ObjectInfo(),
            ObjectHelper::ObjectInfo());
        QVERIFY(organisations);
        if (!organisations->isRefreshed())
            organisations->refresh(false);
        QList<FieldInfo> fields;
        for (FieldInfo field : organisations->getObjectFields(false)) {
            if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                field.currentValue = QStringLiteral("ООО «Журнал»");
            else if (field.fieldMetaAlias == QStringLiteral("ИНН"))
                field.currentValue = QStringLiteral("7799000001");
            else
                continue;
            fields.append(field);
        }
        ObjectDataHelper::CompanionRow row;
        QVERIFY(globalUserSettings.prepareUserLogRow(QStringLiteral("Добавление"), QStringLiteral("Организации"),
                                                     QStringLiteral("ООО «Журнал»"), row));
        QVERIFY(row.isValid());
        quint64 id = 0;
        QVERIFY(dbUtils->startTransaction());
        {
            ObjectDataHelper::CompanionScope scope(&row);
            // The record written as program code would (he may not add one).
            QCOMPARE(objectDataHelper->insertObject(organisations->getDataPurpose(), id, fields, true).result,
                     QStringLiteral("SUCCESS"));
        }
        QVERIFY(dbUtils->commitTransaction());
        QVERIFY(row.written);
        objectDataHelper->deleteObjectDataUnit(organisations, false, true);
        const QStringList rows = m_db.query(QStringLiteral(
            "SELECT action || '|' || (action_time IS NOT NULL) || '|' || COALESCE(host_name, '') || '|' || "
            "COALESCE(os_user, '') || '|' || COALESCE(user_id::text, '') || '|' || COALESCE(object_alias, '') || '|' "
            "|| (COALESCE(object_uuid, '') <> '') || '|' || COALESCE(object_view, '') FROM s_content.dict_user_log "
            "ORDER BY id"));
        const QString whole = QStringLiteral("|true|host-of-the-test|os-user-of-the-test|2|%1|true|");
        QCOMPARE(rows, (QStringList{QStringLiteral("Перед") + whole.arg(QStringLiteral("Склады")) + QStringLiteral("Склад"),
                                    QStringLiteral("Открытие") + whole.arg(QStringLiteral("Склады")) + QStringLiteral("Склад 1"),
                                    QStringLiteral("Добавление") + whole.arg(QStringLiteral("Организации"))
                                        + QStringLiteral("ООО «Журнал»")}));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE id = %1").arg(id)));
    }
};

QTEST_MAIN(DbScriptDataUnitsTest)
#include "tst_db_scriptdataunits.moc"
