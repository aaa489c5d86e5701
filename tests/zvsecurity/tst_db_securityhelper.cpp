// The security helper on the demo database: the rights of the two demo
// users, the role editor's registers over the applied rows, access
// decisions per object and action, and the guarded writes of
// the object data helper with rows of a part table checked through the
// record that owns them.
#include "securityhelper.h"
#include "securitytestenv.h"

#include "dbsession.h"
#include "objectdatahelper.h"
#include "projectsettings.h"
#include "translator.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

// Reads the loaded state the decisions work on.
class SecurityHelperTestAccess
{
public:
    static QList<SecurityHelper::InfoObjectAccess> entries(const SecurityHelper &helper, const QString &entity)
    {
        return helper.objectsAccess.value(entity);
    }
};

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;
const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
const ObjectInfo orders(QStringLiteral("function_table"), 1006);
const ObjectInfo orderLines(QStringLiteral("part_table"), 1007);
const ObjectInfo deliveries(QStringLiteral("dict_table"), 1091);

void setUser(quint64 id)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
}

} // namespace

using zvsecuritytest::fieldsWith;
using zvsecuritytest::purposeOf;

class DbSecurityHelperTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QString count(const QString &sql) { return m_db.query(sql).value(0); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvsecuritytest::initGlobals();
        QString error;
        QVERIFY2(zvsecuritytest::openDemoDatabase(m_db, &error), qPrintable(error));
        // The demo's order 1 is committed; here it is not, so that the
        // storekeeper's writes of it are judged by his record rights alone
        // (the commit rights: tst_db_writtenrights).
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.func_orders SET committed = false WHERE id = 1"), &error),
                 qPrintable(error));
        // The features' values and rights switches, as the start-up loads them.
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->loadFunctionalFeatures();
        securityHelper = new SecurityHelper();
        securityHelper->init();
    }

    void rightsOfTheDemoUsers()
    {
        setUser(adminId);
        QCOMPARE(securityHelper->getUserRoles(), QList<quint64>{1});
        QVERIFY(securityHelper->isCurrentUserSuperUser());

        setUser(storekeeperId);
        QCOMPARE(securityHelper->getUserRolesString(), QStringLiteral("2"));
        QVERIFY(!securityHelper->isCurrentUserSuperUser());
        QStringList goodsActions;
        for (const auto &entry : SecurityHelperTestAccess::entries(*securityHelper, QStringLiteral("dict_goods"))) {
            QCOMPARE(entry.fieldsName, QStringLiteral("table"));
            goodsActions.append(entry.action);
        }
        goodsActions.sort();
        QCOMPARE(goodsActions, (QStringList{"SELECT", "VIEW"}));
        // The orders of one organization: the same filter limits what the
        // storekeeper reads, adds and changes.
        int filtered = 0;
        for (const auto &entry : SecurityHelperTestAccess::entries(*securityHelper, QStringLiteral("func_orders"))) {
            if (entry.action == QLatin1String("SELECT") || entry.action == QLatin1String("INSERT")
                || entry.action == QLatin1String("UPDATE")) {
                QVERIFY(entry.filter.contains(QStringLiteral("Организация = 1")));
                ++filtered;
            } else {
                QVERIFY(entry.filter.isEmpty());
            }
        }
        QCOMPARE(filtered, 3);

        setUser(99);
        QVERIFY(securityHelper->getUserRoles().isEmpty());
        QVERIFY(securityHelper->getUserRolesString().isEmpty());
        QVERIFY(!securityHelper->isAccessCurrentUser(goods, QStringLiteral("SELECT")));
    }

    // The role editor's registers are the applied rows: the actions of a
    // kind of object, a role's rights with their filters, and a row written
    // into s_service.access_objects seen by both the editor's reading and
    // the user's loaded rights.
    void roleEditorRegistersReadTheAppliedRows()
    {
        setUser(adminId);
        QStringList dictActions;
        for (const SecurityHelper::ActionInfo &action : securityHelper->getActionsForTypeEntity(QStringLiteral("Справочники")))
            dictActions.append(action.abbreviation);
        QCOMPARE(dictActions, (QStringList{"SELECT", "INSERT", "UPDATE", "DELETE", "VIEW", "ADD", "EDIT", "REMOVE"}));
        QCOMPARE(securityHelper->getActionsForTypeEntity(QStringLiteral("Процедуры")).size(), 1);
        QVERIFY(securityHelper->getActionsForTypeEntity(QStringLiteral("нет такого")).isEmpty());

        const auto rightsOf = [](quint64 role, const QString &entity) {
            QMap<QString, QString> rights; // abbreviation -> "access/filter name"
            const QList<SecurityHelper::ObjectAccessInfo *> list = securityHelper->getObjectsAccessFullInfo(role);
            for (const SecurityHelper::ObjectAccessInfo *info : list) {
                if (info->nameEntity != entity)
                    continue;
                for (const SecurityHelper::ActionInfo &action : info->actions)
                    rights.insert(action.abbreviation,
                                  QStringLiteral("%1/%2").arg(action.access ? 1 : 0).arg(action.filterName));
            }
            qDeleteAll(list);
            return rights;
        };
        const QMap<QString, QString> goodsRights = rightsOf(2, QStringLiteral("dict_goods"));
        QCOMPARE(goodsRights.value(QStringLiteral("SELECT")), QStringLiteral("1/"));
        QCOMPARE(goodsRights.value(QStringLiteral("VIEW")), QStringLiteral("1/"));
        QCOMPARE(goodsRights.value(QStringLiteral("INSERT")), QStringLiteral("0/"));
        QCOMPARE(rightsOf(2, QStringLiteral("func_orders")).value(QStringLiteral("SELECT")),
                 QStringLiteral("1/Заказы одной организации"));
        QCOMPARE(rightsOf(2, QStringLiteral("ПересчетОстатков")).value(QStringLiteral("VIEW")), QStringLiteral("1/"));

        m_db.query(QStringLiteral("INSERT INTO s_content.reg_access_objects (object_name, role_id, action_id, access) "
                                  "SELECT 'dict_goods', 2, id, true FROM s_service.access_actions WHERE abbreviation = 'INSERT'"));
        QCOMPARE(rightsOf(2, QStringLiteral("dict_goods")).value(QStringLiteral("INSERT")), QStringLiteral("1/"));
        setUser(storekeeperId);
        QStringList goodsActions;
        for (const auto &entry : SecurityHelperTestAccess::entries(*securityHelper, QStringLiteral("dict_goods")))
            goodsActions.append(entry.action);
        QVERIFY2(goodsActions.contains(QStringLiteral("INSERT")), qPrintable(goodsActions.join(QLatin1Char(','))));
        m_db.query(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = 'dict_goods' "
                                  "AND id_action = (SELECT id FROM s_service.access_actions WHERE abbreviation = 'INSERT')"));
        setUser(storekeeperId);
    }

    void decisionsPerObjectAndAction_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<quint64>("objectId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("storekeeper reads goods") << storekeeperId << "dict_table" << 1003ull << "SELECT" << true;
        QTest::newRow("storekeeper may not add goods") << storekeeperId << "dict_table" << 1003ull << "INSERT" << false;
        QTest::newRow("storekeeper may not delete goods") << storekeeperId << "dict_table" << 1003ull << "DELETE" << false;
        QTest::newRow("actions compare case-sensitively") << storekeeperId << "dict_table" << 1003ull << "select" << false;
        QTest::newRow("a filtered right allows the table") << storekeeperId << "function_table" << 1006ull << "SELECT" << true;
        QTest::newRow("storekeeper may not delete orders") << storekeeperId << "function_table" << 1006ull << "DELETE" << false;
        QTest::newRow("part table asks its owner") << storekeeperId << "part_table" << 1007ull << "UPDATE" << true;
        QTest::newRow("procedure by its name") << storekeeperId << "procedure" << 3001ull << "VIEW" << true;
        QTest::newRow("report not to be edited") << storekeeperId << "report" << 3101ull << "EDIT" << false;
        QTest::newRow("organisations are read only") << storekeeperId << "dict_table" << 1002ull << "UPDATE" << false;
        // Stores are governed by the feature ИспользоватьСклады, which is
        // decided by rights: the storekeeper holds only "VIEW" on it.
        QTest::newRow("feature allows viewing stores") << storekeeperId << "dict_table" << 1004ull << "VIEW" << true;
        QTest::newRow("feature comes before the table's own right")
            << storekeeperId << "dict_table" << 1004ull << "SELECT" << false;
        QTest::newRow("admin deletes goods") << adminId << "dict_table" << 1003ull << "DELETE" << true;
        QTest::newRow("admin runs anything") << adminId << "report" << 3101ull << "EDIT" << true;
    }

    void decisionsPerObjectAndAction()
    {
        QFETCH(quint64, user);
        QFETCH(QString, purpose);
        QFETCH(quint64, objectId);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        setUser(user);
        QCOMPARE(securityHelper->isAccessCurrentUser(ObjectInfo(purpose, objectId), action), allowed);
    }

    void guardedWritesOfTheStorekeeper()
    {
        setUser(storekeeperId);
        const QString goodsPurpose = purposeOf(goods);
        const QString ordersPurpose = purposeOf(orders);
        const QString linesPurpose = purposeOf(orderLines);
        QVERIFY(!goodsPurpose.isEmpty() && !ordersPurpose.isEmpty() && !linesPurpose.isEmpty());

        // Refused: nothing is written and the out id stays as it was.
        quint64 newId = 77;
        const ObjectOperationResult refused = objectDataHelper->insertObject(
            goodsPurpose, newId, fieldsWith(goods, {{"Наименование", "Сахар"}}), false);
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.errorMessage, QStringLiteral("У Вас нет прав на выполнение данной операции!"));
        QCOMPARE(newId, 77ull);
        QCOMPARE(count("SELECT count(*) FROM s_content.dict_goods"), QStringLiteral("3"));
        QCOMPARE(objectDataHelper->updateObject(goodsPurpose, 2, fieldsWith(goods, {{"Наименование", "x"}}), false).result,
                 QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->deleteObject(goodsPurpose, 3, false).result, QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->deleteObjects(ordersPurpose, {1}, false).result, QStringLiteral("FAIL"));
        QCOMPARE(count("SELECT name FROM s_content.dict_goods WHERE id = 2"), QStringLiteral("Чай чёрный"));
        QCOMPARE(count("SELECT count(*) FROM s_content.func_orders"), QStringLiteral("1"));

        // Allowed: an order and the rows of an order he may update.
        QCOMPARE(objectDataHelper->updateObject(ordersPurpose, 1, fieldsWith(orders, {{"Номер", "З-0002"}}), false).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(count("SELECT number FROM s_content.func_orders WHERE id = 1"), QStringLiteral("З-0002"));
        const QString firstLine = count("SELECT min(id) FROM s_content.part_order_lines");
        QCOMPARE(objectDataHelper->updateObject(linesPurpose, firstLine.toULongLong(),
                                                fieldsWith(orderLines, {{"Количество", 11}}), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(count("SELECT quantity FROM s_content.part_order_lines WHERE id = " + firstLine), QStringLiteral("11"));

        quint64 lineId = 0;
        QCOMPARE(objectDataHelper->insertObject(linesPurpose, lineId,
                                                fieldsWith(orderLines, {{"Ссылка", 1}, {"Номенклатура", 2},
                                                                        {"ПорядковыйНомер", 3}, {"Количество", 4}}),
                                                false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QVERIFY(lineId != 0);
        QCOMPARE(count("SELECT count(*) FROM s_content.part_order_lines"), QStringLiteral("3"));

        // A privileged write makes no check.
        QCOMPARE(objectDataHelper->updateObject(goodsPurpose, 2, fieldsWith(goods, {{"Наименование", "Чай"}}), true).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(count("SELECT name FROM s_content.dict_goods WHERE id = 2"), QStringLiteral("Чай"));
    }

    void partRowsFollowTheirOwner()
    {
        // Without the right to update orders, rows of an order can be
        // neither changed, added nor deleted.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects o USING s_service.access_actions a "
                                            "WHERE o.id_action = a.id AND o.nameentity = 'func_orders' "
                                            "AND a.abbreviation IN ('UPDATE', 'INSERT')"),
                             &error),
                 qPrintable(error));
        setUser(storekeeperId);
        const QString linesPurpose = purposeOf(orderLines);
        const QString lastLine = count("SELECT max(id) FROM s_content.part_order_lines");
        QCOMPARE(objectDataHelper->updateObject(linesPurpose, lastLine.toULongLong(),
                                                fieldsWith(orderLines, {{"Количество", 5}}), false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->deleteObject(linesPurpose, lastLine.toULongLong(), false).result,
                 QStringLiteral("FAIL"));
        quint64 newId = 0;
        QCOMPARE(objectDataHelper->insertObject(linesPurpose, newId,
                                                fieldsWith(orderLines, {{"Ссылка", 1}, {"Количество", 1}}), false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(count("SELECT count(*) FROM s_content.part_order_lines"), QStringLiteral("3"));
        // A row whose owner cannot be read is refused as well.
        QCOMPARE(objectDataHelper->deleteObject(linesPurpose, 999999, false).result, QStringLiteral("FAIL"));

        setUser(adminId);
        QCOMPARE(objectDataHelper->deleteObject(linesPurpose, lastLine.toULongLong(), false).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(count("SELECT count(*) FROM s_content.part_order_lines"), QStringLiteral("2"));
    }

    void recordFiltersAndFieldConditions()
    {
        // The storekeeper may update the first organisation only, never set
        // its tax number to 0000, and insert organisations whose tax number
        // is 7700; the values reach the filters as bound values.
        const ObjectInfo organisations(QStringLiteral("dict_table"), 1002);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_service.access_filters (id, metaquery, name_full) VALUES "
                                 "(12, 'ВЫБРАТЬ о.УУИД ИЗ Организации о ГДЕ о.Код = 1', 'first'), "
                                 "(13, 'NATIVE SELECT 1 WHERE CAST(#ИНН AS text) = ''7700''', 'inn');"
                                 "INSERT INTO s_service.access_filters_fields (link, fields_name, condition_to_field) VALUES "
                                 "(12, 'ИНН', 'NATIVE SELECT 1 WHERE CAST(#ИНН AS text) <> ''0000''');"
                                 "INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access) "
                                 "SELECT 2, a.id, CASE a.abbreviation WHEN 'UPDATE' THEN 12 ELSE 13 END, 'dict_organizations', true "
                                 "FROM s_service.access_actions a WHERE a.abbreviation IN ('UPDATE', 'INSERT')"),
                             &error),
                 qPrintable(error));
        setUser(storekeeperId);
        QStringList entries;
        for (const auto &entry : SecurityHelperTestAccess::entries(*securityHelper, QStringLiteral("dict_organizations")))
            entries.append(entry.action + QLatin1Char('/') + entry.fieldsName);
        entries.sort();
        QCOMPARE(entries, (QStringList{"INSERT/table", "SELECT/table", "UPDATE/table", "UPDATE/ИНН", "VIEW/table"}));
        QVERIFY(securityHelper->CheckAccessObject(organisations, 1, QStringLiteral("UPDATE")));
        QVERIFY(!securityHelper->CheckAccessObject(organisations, 2, QStringLiteral("UPDATE")));
        QVERIFY(!securityHelper->CheckAccessObject(organisations, 1, QStringLiteral("DELETE")));

        QVERIFY(securityHelper->CheckAccessObject(organisations, 1, QStringLiteral("UPDATE"),
                                                  fieldsWith(organisations, {{"ИНН", "7701000009"}})));
        QVERIFY(!securityHelper->CheckAccessObject(organisations, 1, QStringLiteral("UPDATE"),
                                                   fieldsWith(organisations, {{"ИНН", "0000"}})));
        // A field that keeps its stored value is not checked.
        QVERIFY(securityHelper->CheckAccessObject(organisations, 1, QStringLiteral("UPDATE"),
                                                  fieldsWith(organisations, {{"Наименование", "x"}, {"ИНН", "7701000001"}})));

        QVERIFY(securityHelper->CheckAccessNewObject(organisations, fieldsWith(organisations, {{"ИНН", "7700"}})));
        QVERIFY(!securityHelper->CheckAccessNewObject(organisations, fieldsWith(organisations, {{"ИНН", "7701"}})));
        QVERIFY(!securityHelper->CheckAccessNewObject(
            organisations, fieldsWith(organisations, {{"ИНН", "7701' OR '1' = '1"}})));
    }

    // The translator takes the rights from the helper's read as its own read
    // gives them: the super role, every entity's actions and filters (a
    // filter with a field condition, above, comes once), for each user; no
    // statement is sent, and rights forgotten are not handed over.
    void translatorTakesTheRightsAsItReadsThem()
    {
        QVERIFY(objectTranslator);
        for (const quint64 id : {adminId, storekeeperId, quint64(99)}) {
            setUser(id);
            objectTranslator->setAccessOn();
            const QVariant own = objectTranslator->getAccessOnVariant();
            objectTranslator->setAccessFromRows(0, false, {});
            QVERIFY(objectTranslator->getAccessOnVariant() != own);
            const quint64 sent = zvdb::statementsSent();
            QVERIFY(securityHelper->shareAccessWithTranslator(objectTranslator));
            QCOMPARE(zvdb::statementsSent(), sent);
            QCOMPARE(objectTranslator->getAccessOnVariant(), own);
            const QVariantMap shared = own.toMap().first().toMap();
            QCOMPARE(shared.value(QStringLiteral("fullAccess")).toBool(), id == adminId);
            QCOMPARE(shared.value(QStringLiteral("objectsAccess")).toMap().contains(QStringLiteral("dict_organizations")),
                     id == storekeeperId);
        }
        securityHelper->forgetAccessInfo();
        QVERIFY(!securityHelper->shareAccessWithTranslator(objectTranslator));
        setUser(storekeeperId);
        objectTranslator->setAccessOn();
    }

    // The storekeeper keeps his own settings, table settings, saved filters
    // and favourites: their record filter ("... ГДЕ н.Пользователь =
    // #currentUserId") is asked about the new record itself, so his first
    // record of each passes and one made out for another user does not.
    void ownNewRecordsPassTheirRecordFilter_data()
    {
        QTest::addColumn<quint64>("table");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<quint64>("owner");
        QTest::addColumn<bool>("allowed");
        const struct
        {
            const char *name;
            quint64 id;
            const char *purpose;
        } tables[] = {{"settings", 106, "dict_table"},
                      {"table settings", 105, "register_table"},
                      {"saved filters", 107, "dict_table"},
                      {"favourites", 38001, "dict_table"}};
        for (const auto &t : tables) {
            QTest::newRow(qPrintable(QStringLiteral("%1, his own").arg(QLatin1String(t.name))))
                << t.id << t.purpose << storekeeperId << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, the administrator's").arg(QLatin1String(t.name))))
                << t.id << t.purpose << adminId << false;
        }
    }

    void ownNewRecordsPassTheirRecordFilter()
    {
        QFETCH(quint64, table);
        QFETCH(QString, purpose);
        QFETCH(quint64, owner);
        QFETCH(bool, allowed);
        setUser(storekeeperId);
        const ObjectInfo object(purpose, table);
        const QList<FieldInfo> fields = fieldsWith(object, {{"Пользователь", QVariant::fromValue(owner)}});
        QVERIFY2(!fields.isEmpty(), "no field Пользователь");
        QCOMPARE(securityHelper->CheckAccessNewObject(object, fields), allowed);
    }

    // Whether a user may add any row to a table whatever its values (a row
    // written with another record's statement is not asked about first):
    // only with an INSERT right that has no record filter, or as the
    // administrator; never a part table's rows, judged by their owner.
    void insertAllowedWhateverTheRow_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<quint64>("objectId");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator, goods") << adminId << "dict_table" << 1003ull << true;
        QTest::newRow("administrator, order lines") << adminId << "part_table" << 1007ull << true;
        QTest::newRow("storekeeper, deliveries (no filter)") << storekeeperId << "dict_table" << 1091ull << true;
        QTest::newRow("storekeeper, user log (the platform's)") << storekeeperId << "dict_table" << 1808ull << false;
        QTest::newRow("storekeeper, goods (no INSERT)") << storekeeperId << "dict_table" << 1003ull << false;
        QTest::newRow("storekeeper, his settings (filtered)") << storekeeperId << "dict_table" << 106ull << false;
        QTest::newRow("storekeeper, organisations (filtered)") << storekeeperId << "dict_table" << 1002ull << false;
        QTest::newRow("storekeeper, order lines (owner's right)") << storekeeperId << "part_table" << 1007ull << false;
    }

    void insertAllowedWhateverTheRow()
    {
        QFETCH(quint64, user);
        QFETCH(QString, purpose);
        QFETCH(quint64, objectId);
        QFETCH(bool, allowed);
        setUser(user);
        const QString dataPurpose = purposeOf(ObjectInfo(purpose, objectId));
        QVERIFY(!dataPurpose.isEmpty());
        QCOMPARE(SecurityHelper::insertAllowed(dataPurpose), allowed);
        QCOMPARE(objectDataHelper->insertAllowedFunction(dataPurpose), allowed);
        setUser(storekeeperId);
    }

    // The start-up writes the login record before it refreshes the rights of
    // the user who logged in: a decision made then loads that user's rights
    // first instead of deciding on the previous user's (or on none).
    void decisionsFollowTheCurrentUser()
    {
        const QList<FieldInfo> entry = fieldsWith(deliveries, {{"Наименование", QStringLiteral("П-0099")}});
        QVERIFY(!entry.isEmpty());
        setUser(99);
        UserInfo user = globalProjectSettings.getUser();
        user.id = storekeeperId;
        globalProjectSettings.setUser(user);
        QVERIFY(securityHelper->CheckAccessNewObject(deliveries, entry));
        QVERIFY(securityHelper->isAccessCurrentUser(goods, QStringLiteral("SELECT")));
        QVERIFY(!securityHelper->isCurrentUserSuperUser());
        user.id = 99;
        globalProjectSettings.setUser(user);
        QVERIFY(!securityHelper->CheckAccessNewObject(deliveries, entry));
        QVERIFY(!securityHelper->isAccessCurrentUser(goods, QStringLiteral("SELECT")));
        user.id = adminId;
        globalProjectSettings.setUser(user);
        QVERIFY(securityHelper->isAccessCurrentUser(goods, QStringLiteral("INSERT")));
        QVERIFY(securityHelper->isCurrentUserSuperUser());
    }

    // A login drops the rights loaded before it; its first guarded write
    // loads those of the user logging in, and asking for them after that
    // reads nothing more. The next login, of the same user, reads them
    // afresh: a role given between the two is his at the second.
    void loginReadsTheRightsOnce()
    {
        const QList<FieldInfo> entry = fieldsWith(deliveries, {{"Наименование", QStringLiteral("П-0099")}});
        setUser(adminId);
        QVERIFY(securityHelper->isCurrentUserSuperUser());
        const auto login = [&](quint64 id) {
            securityHelper->forgetAccessInfo();
            QVERIFY(!securityHelper->isCurrentUserSuperUser());
            QVERIFY(securityHelper->getUserRoles().isEmpty());
            UserInfo user = globalProjectSettings.getUser();
            user.id = id;
            globalProjectSettings.setUser(user);
            QVERIFY(securityHelper->CheckAccessNewObject(deliveries, entry));
            const quint64 sent = zvdb::statementsSent();
            securityHelper->ensureAccessInfo();
            QCOMPARE(zvdb::statementsSent(), sent);
        };
        login(storekeeperId);
        QCOMPARE(securityHelper->getUserRoles(), QList<quint64>{2});
        QVERIFY(!securityHelper->isCurrentUserSuperUser());

        // Without a guarded write (no login record) the rights are read by
        // the ask itself.
        securityHelper->forgetAccessInfo();
        const quint64 sent = zvdb::statementsSent();
        securityHelper->ensureAccessInfo();
        QVERIFY(zvdb::statementsSent() > sent);
        QCOMPARE(securityHelper->getUserRoles(), QList<quint64>{2});

        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_service.access_roles_user_rel (id_user, id_role) "
                                            "VALUES (2, 1)"),
                             &error),
                 qPrintable(error));
        login(storekeeperId);
        QCOMPARE(securityHelper->getUserRoles(), (QList<quint64>{1, 2}));
        QVERIFY(securityHelper->isCurrentUserSuperUser());
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2 AND "
                                            "id_role = 1"),
                             &error),
                 qPrintable(error));
        login(storekeeperId);
        QVERIFY(!securityHelper->isCurrentUserSuperUser());
        setUser(storekeeperId);
    }

    void severalRecordsAreAllOrNothing()
    {
        // One refused record refuses the whole call.
        setUser(storekeeperId);
        const ObjectInfo organisations(QStringLiteral("dict_table"), 1002);
        const QString purpose = purposeOf(organisations);
        QList<quint64> ids{42};
        const QList<QList<FieldInfo>> rows{
            fieldsWith(organisations, {{"Наименование", "Первая"}, {"ИНН", "7700"}}),
            fieldsWith(organisations, {{"Наименование", "Вторая"}, {"ИНН", "7701"}})};
        QCOMPARE(objectDataHelper->insertObjects(purpose, ids, rows, false).result, QStringLiteral("FAIL"));
        QCOMPARE(ids, QList<quint64>{42});
        QCOMPARE(count("SELECT count(*) FROM s_content.dict_organizations"), QStringLiteral("2"));

        // Deleting is allowed for the first organisation only.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_service.access_objects (id_role, id_action, id_filter, "
                                            "nameentity, access) SELECT 2, a.id, 12, 'dict_organizations', true "
                                            "FROM s_service.access_actions a WHERE a.abbreviation = 'DELETE'"),
                             &error),
                 qPrintable(error));
        setUser(storekeeperId);
        QVERIFY(securityHelper->CheckAccessObject(organisations, 1, QStringLiteral("DELETE")));
        QCOMPARE(objectDataHelper->deleteObjects(purpose, {1, 2}, false).result, QStringLiteral("FAIL"));
        QCOMPARE(count("SELECT count(*) FROM s_content.dict_organizations"), QStringLiteral("2"));
    }

    void superUserPassesStatusChecks()
    {
        setUser(adminId);
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatus(12345).result, QStringLiteral("SUCCESS"));
        QCOMPARE(objectDataHelper->isAccessCurrentUserForStatusTransition(12345).result, QStringLiteral("SUCCESS"));
    }
};

QTEST_GUILESS_MAIN(DbSecurityHelperTest)
#include "tst_db_securityhelper.moc"
