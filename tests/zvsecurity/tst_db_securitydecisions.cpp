// The decisions of the security helper that the record writes do not walk:
// records of a table and rows of a part table asked as items, user data
// units, functional features decided by their value, the fields' accessible
// marks, inserts made from data fields, a product's menu subsystem, and the
// log lines of a refused write.
#include "securityhelper.h"
#include "securitytestenv.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "projectsettings.h"
#include "userdataunitproperties.h"
#include "tablelock.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;
const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
const ObjectInfo stores(QStringLiteral("dict_table"), 1004);
const ObjectInfo orders(QStringLiteral("function_table"), 1006);
const ObjectInfo orderLines(QStringLiteral("part_table"), 1007);
const ObjectInfo suppliers(QStringLiteral("dict_table"), 1051);
const ObjectInfo supplierContacts(QStringLiteral("part_table"), 1052);
const ObjectInfo deliveries(QStringLiteral("dict_table"), 1091);
const ObjectInfo organisations(QStringLiteral("dict_table"), 1002);
const ObjectInfo userLog(QStringLiteral("dict_table"), 1808);
// Spell checking: a feature decided by its value, off in the demo.
const quint64 spellCheckFeature = 5411;

void setUser(quint64 id)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
}

ObjectInfo userDataUnit(UserDataUnitProperties *properties)
{
    return ObjectInfo(QStringLiteral("user_data_unit"), 0, 0,
                      QVariantMap{{QStringLiteral("userDataUnitProperties"),
                                   QVariant::fromValue(UserDataUnitPropertiesPointer(properties))}});
}

FieldInfo fieldOfObject(const QString &name, const QString &purpose, quint64 id)
{
    FieldInfo field;
    field.fieldName = name;
    if (!purpose.isEmpty()) {
        field.properties.insert(QStringLiteral("pr"), purpose);
        field.properties.insert(QStringLiteral("id"), QVariant::fromValue(id));
    }
    return field;
}

ObjectDataUnit::DataItem::DataField dataField(const QVariant &value)
{
    ObjectDataUnit::DataItem::DataField field;
    field.fromMap(QVariantMap{{QStringLiteral("vl"), value}});
    return field;
}

} // namespace

using zvsecuritytest::fieldsWith;
using zvsecuritytest::purposeOf;

class DbSecurityDecisionsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QString one(const QString &sql) { return m_db.query(sql).value(0); }

    void runSql(const QString &sql)
    {
        QString error;
        QVERIFY2(m_db.runSql(sql, &error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvsecuritytest::initGlobals();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        // An order of the second organisation, outside the storekeeper's
        // filter; the storekeeper may change suppliers but neither add nor
        // delete them; the order of the first organisation is not committed
        // here, so that its records are judged by the record rights alone.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "UPDATE s_content.func_orders SET committed = false WHERE id = 1;"
                                 "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                 "VALUES (2, 'З-0002', DATE '2026-01-16', 2, false);"
                                 "DELETE FROM s_service.access_objects o USING s_service.access_actions a "
                                 "WHERE o.id_action = a.id AND o.id_role = 2 AND o.nameentity = 'dict_suppliers' "
                                 "AND a.abbreviation IN ('INSERT', 'DELETE');"
                                 // A second menu at the root of the subsystems.
                                 "INSERT INTO s_meta.t_subsystem (id, module_id, name_short, name_full, view_order) "
                                 "VALUES (4090, 2, 'Второе', 'Второе меню', 90);"
                                 // Spell checking governs the suppliers and the deliveries; a
                                 // second feature decided by its value, on, governs the
                                 // deliveries too.
                                 "INSERT INTO s_meta.t_functional_feature (id, module_id, name_short, name_full, "
                                 "description, use_access_rights, default_value) VALUES "
                                 "(5412, 2, 'ВестиПоставки', 'Вести поставки', '', false, true);"
                                 "INSERT INTO s_meta.t_functional_feature_structure (module_id, functional_feature_id, "
                                 "table_id, view_order) VALUES (2, 5411, 1051, 1), (2, 5411, 1091, 2), "
                                 "(2, 5412, 1091, 1);"
                                 "SELECT s_content_meta.f_copy_metadata()"),
                             &error),
                 qPrintable(error));
        // Opened once the metabase holds the rows above.
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->loadFunctionalFeatures();
        securityHelper = new SecurityHelper();
        securityHelper->init();
        setUser(storekeeperId);
    }

    // A record of a table is decided by its table: adding one by the
    // table's INSERT right, anything else by the record filters of the
    // user's right on that record. A row of a part table is decided by the
    // owner's table, where adding a row is changing the owner.
    void itemsAreDecidedByTheirTable_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<quint64>("itemId");
        QTest::addColumn<QString>("parentPurpose");
        QTest::addColumn<quint64>("parentId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a new goods record (no INSERT on goods)")
            << "dict_item" << 0ull << "dict_table" << 1003ull << "INSERT" << false;
        QTest::newRow("a new delivery") << "dict_item" << 0ull << "dict_table" << 1091ull << "INSERT" << true;
        QTest::newRow("a new order (a filtered INSERT allows the table)")
            << "dict_item" << 0ull << "function_table" << 1006ull << "INSERT" << true;
        QTest::newRow("an order inside his filter") << "dict_item" << 1ull << "function_table" << 1006ull << "UPDATE"
                                                    << true;
        QTest::newRow("an order outside his filter")
            << "dict_item" << 2ull << "function_table" << 1006ull << "UPDATE" << false;
        QTest::newRow("a goods record he may not delete")
            << "dict_item" << 2ull << "dict_table" << 1003ull << "DELETE" << false;
        QTest::newRow("a new supplier (UPDATE only)") << "dict_item" << 0ull << "dict_table" << 1051ull << "INSERT"
                                                      << false;
        QTest::newRow("a new contact of a supplier: INSERT is UPDATE of the owner")
            << "part_item" << 0ull << "part_table" << 1052ull << "INSERT" << true;
        QTest::newRow("a contact he may not delete") << "part_item" << 1ull << "part_table" << 1052ull << "DELETE"
                                                     << false;
        QTest::newRow("a new order line") << "part_item" << 0ull << "part_table" << 1007ull << "INSERT" << true;
    }

    void itemsAreDecidedByTheirTable()
    {
        QFETCH(QString, purpose);
        QFETCH(quint64, itemId);
        QFETCH(QString, parentPurpose);
        QFETCH(quint64, parentId);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        setUser(storekeeperId);
        // The suppliers' feature on: their rows are decided by rights here.
        objectHelper->setFunctionalFeatureValue(QStringLiteral("RunSpellCheck"), true);
        const bool answer = securityHelper->isAccessCurrentUser(ObjectInfo(purpose, itemId),
                                                                ObjectInfo(parentPurpose, parentId), action);
        objectHelper->setFunctionalFeatureValue(QStringLiteral("RunSpellCheck"), false);
        QCOMPARE(answer, allowed);
    }

    // A user data unit whose definition names a table type and a table is
    // decided by that table's rights; one that names only a table alias, by
    // the dictionary of that alias; one without a definition is refused.
    void userDataUnitsAreDecidedByTheirTable()
    {
        setUser(storekeeperId);
        UserDataUnitProperties overGoods;
        overGoods.properties.insert(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник"));
        overGoods.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Номенклатура"));
        QVERIFY(securityHelper->isAccessCurrentUser(userDataUnit(&overGoods), QStringLiteral("SELECT")));
        QVERIFY(!securityHelper->isAccessCurrentUser(userDataUnit(&overGoods), QStringLiteral("INSERT")));

        UserDataUnitProperties aliasOnly;
        aliasOnly.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Поставки"));
        QVERIFY(securityHelper->isAccessCurrentUser(userDataUnit(&aliasOnly), QStringLiteral("INSERT")));
        QVERIFY(!securityHelper->isAccessCurrentUser(userDataUnit(&aliasOnly), QStringLiteral("DELETE")));

        QVERIFY(!securityHelper->isAccessCurrentUser(userDataUnit(nullptr), QStringLiteral("SELECT")));
        ObjectInfo gone;
        {
            UserDataUnitProperties deleted;
            deleted.properties = overGoods.properties;
            gone = userDataUnit(&deleted);
        }
        QVERIFY(!securityHelper->isAccessCurrentUser(gone, QStringLiteral("SELECT")));
    }

    // A feature decided by its value switches its objects off for every
    // user, the administrator too, until it is on; an object listed by a
    // second feature that is on stays on.
    void featuresDecidedByTheirValue()
    {
        objectHelper->setFunctionalFeatureValue(QStringLiteral("RunSpellCheck"), false);
        QVERIFY(!objectHelper->isFunctionalFeatureUseAccessRights(spellCheckFeature));
        QVERIFY(!objectHelper->getFunctionalFeatureValue(spellCheckFeature));
        for (const quint64 user : {adminId, storekeeperId}) {
            setUser(user);
            QVERIFY(!securityHelper->isAccessCurrentUser(suppliers, QStringLiteral("SELECT")));
            QVERIFY(!securityHelper->isObjectEnabledByFunctionalFeatures(suppliers, QStringLiteral("SELECT")));
            QVERIFY(securityHelper->isObjectDisabledByFunctionalFeatures(suppliers, QStringLiteral("SELECT")));
            QVERIFY(securityHelper->isObjectEnabledByFunctionalFeatures(deliveries, QStringLiteral("SELECT")));
            QVERIFY(securityHelper->isAccessCurrentUser(deliveries, QStringLiteral("SELECT")));
        }
        setUser(storekeeperId);
        const QStringList lines = zvsecuritytest::takeLogLines();
        QVERIFY(lines.filter(QStringLiteral("result: FAIL (disabled by functional features)")).size() > 0);

        objectHelper->setFunctionalFeatureValue(QStringLiteral("RunSpellCheck"), true);
        QVERIFY(securityHelper->isAccessCurrentUser(suppliers, QStringLiteral("SELECT")));
        QVERIFY(!securityHelper->isAccessCurrentUser(suppliers, QStringLiteral("DELETE")));
        objectHelper->setFunctionalFeatureValue(QStringLiteral("RunSpellCheck"), false);
    }

    // Each field is marked accessible as the features of its own object
    // decide for "VIEW"; nothing else decides, and no field is removed.
    void fieldsAreMarkedByTheirFeatures()
    {
        const auto marks = [](QList<FieldInfo> fields) {
            objectDataHelper->checkAccessibleFields(fields);
            QStringList result;
            for (const FieldInfo &field : fields)
                result.append(field.fieldName + (field.isAccessible() ? QStringLiteral("+") : QStringLiteral("-")));
            return result;
        };
        const QList<FieldInfo> fields{fieldOfObject(QStringLiteral("supplier"), QStringLiteral("dict_table"), 1051),
                                      fieldOfObject(QStringLiteral("plain"), QString(), 0),
                                      fieldOfObject(QStringLiteral("store"), QStringLiteral("dict_table"), 1004),
                                      fieldOfObject(QStringLiteral("goods"), QStringLiteral("dict_table"), 1003)};
        setUser(storekeeperId);
        // The stores' feature is decided by rights: he holds "VIEW" on it.
        QCOMPARE(marks(fields), (QStringList{"supplier-", "plain+", "store+", "goods+"}));
        runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND "
                              "nameentity = 'ИспользоватьСклады'"));
        setUser(storekeeperId);
        QCOMPARE(marks(fields), (QStringList{"supplier-", "plain+", "store-", "goods+"}));
        // The administrator holds every right, so the stores' feature is on
        // for him; the spell checking is off for him as for everyone.
        setUser(adminId);
        QCOMPARE(marks(fields), (QStringList{"supplier-", "plain+", "store+", "goods+"}));
        setUser(storekeeperId);
    }

    // Rows given as data fields are each judged with their own values put
    // into the field list (by the field's index); one refused row refuses
    // the call and nothing is stored.
    void insertsFromDataFieldsAreJudgedRowByRow()
    {
        runSql(QStringLiteral(
            "INSERT INTO s_service.access_filters (id, metaquery, name_full) VALUES "
            "(21, 'NATIVE SELECT 1 WHERE CAST(#ИНН AS text) LIKE ''77%''', 'inn');"
            "INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access) "
            "SELECT 2, a.id, 21, 'dict_organizations', true FROM s_service.access_actions a "
            "WHERE a.abbreviation = 'INSERT'"));
        setUser(storekeeperId);
        const QString purpose = purposeOf(organisations);
        QVERIFY(!purpose.isEmpty());
        const QList<FieldInfo> fields = fieldsWith(organisations, {{"Наименование", QString()}, {"ИНН", QString()}});
        QCOMPARE(fields.size(), 2);
        const QHash<QString, uint> indexes{{QStringLiteral("Наименование"), 0}, {QStringLiteral("ИНН"), 1}};
        const auto row = [](const QString &name, const QString &inn) {
            return QHash<uint, ObjectDataUnit::DataItem::DataField>{{0, dataField(name)}, {1, dataField(inn)}};
        };
        const auto stored = [this](const QString &inns) {
            return one(QStringLiteral("SELECT string_agg(name || '/' || inn, ',' ORDER BY inn) FROM "
                                      "s_content.dict_organizations WHERE inn IN (%1)")
                           .arg(inns));
        };

        QList<quint64> ids{42};
        QCOMPARE(objectDataHelper
                     ->insertObjectsWithDataFields(purpose, ids, {row("Первая", "7711"), row("Вторая", "9911")},
                                                   indexes, fields, false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(ids, QList<quint64>{42});
        QCOMPARE(stored(QStringLiteral("'7711', '9911'")), QString());

        ids.clear();
        QCOMPARE(objectDataHelper
                     ->insertObjectsWithDataFields(purpose, ids, {row("Первая", "7711"), row("Вторая", "7712")},
                                                   indexes, fields, false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(stored(QStringLiteral("'7711', '7712'")), QStringLiteral("Первая/7711,Вторая/7712"));

        // Without indexes every field takes the row's data field 0.
        ids.clear();
        QCOMPARE(objectDataHelper->insertObjectsWithDataFields(purpose, ids, {row("9921", "7721")}, {}, fields, false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->insertObjectsWithDataFields(purpose, ids, {row("7731", "9931")}, {}, fields, false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(QStringLiteral("'7721', '9921', '7731', '9931'")), QStringLiteral("7731/7731"));
    }

    // The menu subsystem of a product: the first row of "ПодсистемыМеню"
    // for the product (or none) and the user's roles (or none), as a
    // subsystem under the root of the menu.
    void menuSubsystemOfAProduct()
    {
        setUser(storekeeperId);
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("demo")), quint64(4001));

        runSql(QStringLiteral("UPDATE s_content.dict_menu_subsystems SET product = 'Другой';"
                              "INSERT INTO s_content.dict_menu_subsystems (subsystem_alias, product, role_id) VALUES "
                              "('Подсистемы.Второе', NULL, 2), ('Подсистемы.Склад', 'Третий', NULL)"));
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("demo")), quint64(4090));
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("Другой")), quint64(4001));
        // The administrator's role is not the row's: no row is his.
        setUser(adminId);
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("demo")), quint64(0));
        // A row naming a subsystem that is not at the root gives none.
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("Третий")), quint64(0));
        // A user without roles is not narrowed by role.
        setUser(99);
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("demo")), quint64(4090));
        setUser(storekeeperId);
    }

    // A refused write logs its entry line and its refusal, also when it is
    // refused before its rights are asked (a table only the platform
    // writes).
    void refusedWritesLogEntryAndRefusal()
    {
        setUser(storekeeperId);
        const QString logPurpose = purposeOf(userLog);
        const QString goodsPurpose = purposeOf(goods);
        QVERIFY(!logPurpose.isEmpty() && !goodsPurpose.isEmpty());
        zvsecuritytest::takeLogLines();
        quint64 id = 0;
        QCOMPARE(objectDataHelper->insertObject(logPurpose, id, fieldsWith(userLog, {}), false).result,
                 QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->deleteObjects(goodsPurpose, {2}, false).result, QStringLiteral("FAIL"));
        const QStringList lines = zvsecuritytest::takeLogLines();
        // An item is quoted when it is text.
        const auto logged = [&lines](const QString &text, const QString &purpose) {
            for (const QString &line : lines)
                if (line.contains(text) && line.contains(QLatin1Char('"') + purpose + QLatin1Char('"')))
                    return true;
            return false;
        };
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(logged(QStringLiteral("SecurityHelper::insertObject "), logPurpose), qPrintable(all));
        QVERIFY2(logged(QStringLiteral("SecurityHelper::deleteObjects "), goodsPurpose), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("SecurityHelper::Check insertObject: FAIL")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("SecurityHelper::Check deleteObjects: FAIL")), qPrintable(all));
    }

    // The objects the features switch off are read by one statement when
    // the rights are read; when it fails (here another session holds the
    // feature structure locked past the statement timeout) the user gets no
    // rights at all until they are read whole, rather than every object of a
    // switched-off feature on.
    void featuresNotReadGiveNoRights()
    {
        setUser(storekeeperId);
        objectHelper->setFunctionalFeatureValue(QStringLiteral("RunSpellCheck"), false);
        QVERIFY(!securityHelper->isAccessCurrentUser(suppliers, QStringLiteral("SELECT")));
        {
            zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content_meta.t_functional_feature_structure"));
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            QSqlQuery timeout(dbUtils->getDb(DBUtils::defaultConnectionName));
            QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '200ms'"), timeout));
            dbUtils->clearQuery(timeout);
            securityHelper->refreshAccessInfo();
            QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = 0"), timeout));
            dbUtils->clearQuery(timeout);
        }
        QVERIFY(!securityHelper->isAccessCurrentUser(suppliers, QStringLiteral("SELECT")));
        QVERIFY(!securityHelper->isAccessCurrentUser(deliveries, QStringLiteral("SELECT")));

        securityHelper->refreshAccessInfo();
        QVERIFY(!securityHelper->isAccessCurrentUser(suppliers, QStringLiteral("SELECT")));
        QVERIFY(securityHelper->isAccessCurrentUser(deliveries, QStringLiteral("SELECT")));
    }
};

QTEST_GUILESS_MAIN(DbSecurityDecisionsTest)
#include "tst_db_securitydecisions.moc"
