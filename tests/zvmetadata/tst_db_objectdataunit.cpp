// Object data units of the demo dictionaries: refresh with count and select
// text, paging by position and by keyset in both directions against what
// positional reads give, the row number of a record under a sort order, a
// new record prepared and inserted, link formulas and the footer value.
#include "metadatatestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "recordingexecutor.h"
#include "userdataunitproperties.h"

#include <QSet>
#include <QtTest>

#include <memory>

namespace {
// 250 more organisations (ids 3..252) whose names sort in reverse id order,
// a calculated field of the orders that follows the organisation link, a
// footer function on the goods' price, and a date-time field of the goods
// (the database keeps its microseconds, the program reads milliseconds).
const char *fixtureSql = R"sql(
INSERT INTO s_content.dict_organizations (id, name, inn)
    SELECT n, 'Орг ' || lpad((1000 - n)::text, 4, '0'), (7702000000 + n)::text FROM generate_series(3, 252) n;
SELECT setval('s_content.dict_organizations_id_seq', 252);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          calc_field, save_calc_value, formula, view_order) VALUES
    (2055, 2, 1006, 11, 1, 'ИННОрганизации', 'org_inn', 'ИНН организации', true, false, 'Организация.ИНН', 5);
ALTER TABLE s_content.dict_goods ADD COLUMN stamp timestamp with time zone;
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          calc_field, save_calc_value, formula, view_order) VALUES
    (2099, 2, 1003, 21, 1, 'Отметка', 'stamp', 'Отметка', false, false, '', 9);
)sql";

ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

// The process's executor replaced for a scope by one that notes, per
// statement, its meta query and the rows it handed to the reader (-1: a
// statement run without a reader, a count).
struct RecordingScope
{
    zvtest::RecordingExecutor recorder;
};
using RecordingExecutor = zvtest::RecordingExecutor;

QList<DBSerial> idsOf(ObjectDataUnit &unit, int from, int to)
{
    QList<DBSerial> ids;
    for (int i = from; i <= to; ++i)
        ids.append(unit.dataItems.value(quint32(i)).id);
    return ids;
}
} // namespace

class DbObjectDataUnitTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    std::unique_ptr<ObjectDataUnit> organizations()
    {
        return std::make_unique<ObjectDataUnit>(dictionary(QStringLiteral("Организации")));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvmetadatatest::initGlobals();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
        QVERIFY2(zvmetadatatest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
        QVERIFY2(zvmetadatatest::openDemoDatabaseOpened(&error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void refreshCountsAndBuildsTheSelect()
    {
        auto unit = organizations();
        QVERIFY(!unit->getObjectInfo().objectPurpose.isEmpty());
        unit->refresh(QStringList{QString(), QStringLiteral("Организации.Код < :top")},
                      QueryBindValueList{QueryBindValue(QStringLiteral("top"), 100)});
        QVERIFY(unit->isRefreshed());
        QCOMPARE(unit->getDataItemsCount(), 99);
        QCOMPARE(unit->getWhereConditions().size(), 1);
        QCOMPARE(unit->lastWhereConditions.size(), 2);
        QCOMPARE(unit->getSortOrders(), QStringList{QStringLiteral("Организации.Код ASC")});
        const QString select = unit->getMetaQueryStr(false);
        QVERIFY2(select.endsWith(QStringLiteral("\nFROM Справочник.Организации AS Организации")), qPrintable(select));
        QVERIFY(select.contains(QStringLiteral("Организации.Код AS Код")));
        QVERIFY(unit->getMetaQueryStr(true).endsWith(QStringLiteral("\nORDER BY Организации.Код ASC")));
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), QStringLiteral("ООО «Ромашка»"));
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Код"), 1).toULongLong(), 2ULL);

        unit->refresh(false);
        QCOMPARE(unit->getDataItemsCount(), -1);
    }

    // The select text is the one of the fields the refresh gave the unit,
    // however late it is first read: fields set afterwards do not change it,
    // a text set by the caller is kept, and the next refresh makes it anew.
    void selectTextIsTheRefreshedFields()
    {
        auto unit = organizations();
        unit->refresh(false);
        const QList<FieldInfo> all = unit->getObjectFields(true);
        QVERIFY(all.size() > 1);
        unit->setObjectFields(all.mid(0, 1));
        const QString select = unit->getMetaQueryStr(false);
        for (const FieldInfo &field : all)
            QVERIFY2(select.contains(QStringLiteral(" AS %1").arg(field.fieldMetaAlias)), qPrintable(select));

        auto own = organizations();
        own->refresh(false);
        own->metaQueryStr = QStringLiteral("SELECT Организации.Код AS Код\nFROM Справочник.Организации AS Организации");
        QCOMPARE(own->getMetaQueryStr(false), own->metaQueryStr);
        own->refresh(false);
        QVERIFY(own->getMetaQueryStr(false).contains(QStringLiteral(" AS Наименование")));
    }

    void pagesByPositionAndByKeyset()
    {
        auto unit = organizations();
        unit->refresh();
        QCOMPARE(unit->getDataItemsCount(), 252);
        // Row n has id n + 1 under the default order by id.
        QCOMPARE(unit->getObjectDataItem(7).id, DBSerial(8));
        QCOMPARE(unit->getPreparedDataItemsCount(), 200);
        unit->prepareDataItems(230, 10);
        QCOMPARE(unit->getPreparedDataItemsCount(), 252);
        QVERIFY(unit->needUseWhereInsteadOfOffset);
        QCOMPARE(idsOf(*unit, 248, 251), (QList<DBSerial>{249, 250, 251, 252}));

        // Backward: the page before rows already in memory.
        auto back = organizations();
        back->refresh();
        QCOMPARE(back->getObjectDataItem(210).id, DBSerial(211));
        QVERIFY(!back->dataItems.contains(199));
        back->prepareDataItems(150, 20);
        QVERIFY(back->needUseWhereInsteadOfOffset);
        QCOMPARE(idsOf(*back, 100, 102), (QList<DBSerial>{101, 102, 103}));
        QCOMPARE(back->dataItems.value(199).id, DBSerial(200));
        QCOMPARE(back->getObjectItemNumbers().value(150), quint32(149));
        QCOMPARE(back->getObjectFieldValue(QStringLiteral("Наименование"), 149).toString(), QStringLiteral("Орг 0850"));
    }

    void findsTheRowOfARecordUnderItsOrder()
    {
        auto unit = organizations();
        unit->refresh(QStringList(), QStringList{QStringLiteral("Организации.Наименование ASC")});
        unit->prepareDataItems(0, 10);
        QCOMPARE(unit->getPreparedDataItemsCount(), 100);
        // The rank of a record under the names' order, as the database sorts them.
        const auto rank = [this](int id) {
            return m_db
                .query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE name < "
                                      "(SELECT name FROM s_content.dict_organizations WHERE id = %1)")
                           .arg(id))
                .value(0)
                .toInt();
        };
        QCOMPARE(unit->getObjectDataItem(rank(252)).id, DBSerial(252));
        QCOMPARE(unit->findDataItem(252, true), rank(252));
        // Names run backwards to the ids, so id 3 sorts after every other
        // organisation and is not in memory.
        QCOMPARE(rank(3), 251);
        QCOMPARE(unit->findDataItem(3, true), -1);
        QCOMPARE(unit->findDataItem(3), 251);
        QCOMPARE(unit->findDataItem(1), rank(1));
        QCOMPARE(unit->findDataItem(150), rank(150));
        QCOMPARE(unit->findDataItem(9999), -1);
    }

    // Records whose sort key is NULL, or equal to another's (the record
    // code decides), are found at the row the unit reads them at, in either
    // direction and wherever the order puts the NULLs.
    void findsRecordsWithNullSortKeys_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("ascending") << QStringLiteral("Организации.ИНН ASC");
        QTest::newRow("descending") << QStringLiteral("Организации.ИНН DESC");
        QTest::newRow("ascending, nulls first") << QStringLiteral("Организации.ИНН ASC NULLS FIRST");
        QTest::newRow("descending, nulls last") << QStringLiteral("Организации.ИНН DESC NULLS LAST");
        QTest::newRow("equal names") << QStringLiteral("Организации.Наименование DESC");
    }

    void findsRecordsWithNullSortKeys()
    {
        QFETCH(QString, order);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = NULL WHERE id IN (5, 77, 140);"
                                            "UPDATE s_content.dict_organizations SET name = 'Орг 0500' "
                                            "WHERE id IN (20, 21, 200);"),
                             &error),
                 qPrintable(error));
        const auto restore = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = (7702000000 + id)::text, "
                                       "name = 'Орг ' || lpad((1000 - id)::text, 4, '0') "
                                       "WHERE id IN (5, 77, 140, 20, 21, 200);"));
        });
        auto whole = organizations();
        whole->refresh(QStringList(), QStringList{order});
        QCOMPARE(whole->getDataItemsCount(), 252);
        whole->prepareDataItems(0, 252);
        QCOMPARE(whole->getPreparedDataItemsCount(), 252);
        auto unit = organizations();
        unit->refresh(QStringList(), QStringList{order});
        QCOMPARE(unit->getPreparedDataItemsCount(), 0);
        for (const DBSerial id : {5, 77, 140, 20, 21, 200, 3, 100, 252}) {
            const int row = whole->findDataItem(id, true);
            QVERIFY(row >= 0);
            QCOMPARE(unit->findDataItem(id), row);
        }
    }

    // The data unit a reload drops is the one refresh finds: of a record or
    // a table by the object, of any other unit under the parent "*" the
    // object's own (a purpose that merely ends like one, "xsd_item", is no
    // record of a table).
    void reloadDropsTheDataUnitRefreshFinds()
    {
        ObjectDataUnit other(ObjectHelper::ObjectInfo(QStringLiteral("xsd_item"), 7),
                             ObjectHelper::ObjectInfo(QStringLiteral("*")));
        other.reloadDataUnit();
        QCOMPARE(other.getDataPurpose(), QStringLiteral("xsd_item"));
        auto table = organizations();
        table->refresh(false);
        const QString purpose = table->getDataPurpose();
        QVERIFY(!purpose.isEmpty());
        table->reloadDataUnit();
        QCOMPARE(table->getDataPurpose(), purpose);
        QVERIFY(!dataHelper->getDataUnit(purpose));
    }

    void newRecordIsPreparedAndInserted()
    {
        auto unit = organizations();
        unit->refresh();
        const ObjectDataUnit::DataItem fresh = unit->makeEmptyDataItem();
        QCOMPARE(fresh.id, DBSerial(0));
        QVERIFY(fresh.emptyItem);
        QCOMPARE(fresh.getObjectDataUnit(), unit.get());

        const int row = unit->getDataItemsCount();
        unit->setObjectDataItem(fresh, row, true);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("ООО «Новая'; DROP TABLE x; --»"), row);
        unit->setObjectFieldValue(QStringLiteral("ИНН"), QStringLiteral("7703000001"), row);
        const QString insert = unit->getInsertQuery(false);
        QVERIFY2(insert.startsWith(QStringLiteral("INSERT INTO Справочник.Организации(")), qPrintable(insert));
        QueryBindValueList binds;
        for (const FieldInfo &field : unit->getObjectFieldsWithValues(row)) {
            if (!field.fieldName.isEmpty() && field.fieldMetaAlias != QStringLiteral("УУИД"))
                binds.append(QueryBindValue(field.fieldName, field.currentValue));
        }
        const QueryExecutor::QueryResult inserted =
            queryExecutor->execQuery(insert, QueryExecutor::QueryParams(4), false, binds);
        QVERIFY2(inserted.result, qPrintable(inserted.errorDetailStr));
        const DBSerial id = inserted.getRecordValue(0).toULongLong();
        QCOMPARE(id, DBSerial(253));
        QCOMPARE(m_db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE id = 253")),
                 QStringList{QStringLiteral("ООО «Новая'; DROP TABLE x; --»")});
        unit->setObjectFieldValue(QStringLiteral("Код"), id, row);
        QCOMPARE(unit->findDataItem(id, true), row);
    }

    void userDataUnitRowsFromItsProperties()
    {
        UserDataUnitProperties definition;
        definition.properties = {
            {QStringLiteral("tableName"), QStringLiteral("dict_goods")},
            {QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник")},
            {QStringLiteral("tableMetaAlias"), QStringLiteral("Н")},
            {QStringLiteral("metaQueryStr"),
             QStringLiteral("SELECT Н.Наименование AS Наименование, Н.Цена AS Цена, Н.Код AS Код, Н.УУИД AS УУИД "
                            "FROM Номенклатура Н")},
            {QStringLiteral("countMetaQueryStr"), QStringLiteral("SELECT COUNT(*) AS Количество FROM Номенклатура Н")},
            {QStringLiteral("whereConditions"), QStringLiteral("Н.Цена > :minPrice")},
            {QStringLiteral("bindValues"), QVariantMap{{QStringLiteral("minPrice"), 100}, {QString(), 1}}},
            {QStringLiteral("sortOrders"), QStringList{QStringLiteral("Н.Наименование ASC NULLS LAST"), QString()}}};
        FieldInfo name(QStringLiteral("name"));
        name.fieldMetaAlias = QStringLiteral("Наименование");
        name.viewOrder = 1;
        FieldInfo price(QStringLiteral("price"));
        price.fieldMetaAlias = QStringLiteral("Цена");
        price.viewOrder = 2;
        definition.fields = {name, price};
        ObjectDataUnit unit(ObjectHelper::ObjectInfo(
            QStringLiteral("user_data_unit"),
            QVariantMap{{QStringLiteral("userDataUnitProperties"),
                         QVariant::fromValue(UserDataUnitPropertiesPointer(&definition))}}));
        unit.refresh();
        QCOMPARE(unit.getWhereConditions(), QStringList{QStringLiteral("Н.Цена > :minPrice")});
        QCOMPARE(unit.bindValues.size(), 1);
        QCOMPARE(unit.getDataItemsCount(), 2);
        QCOMPARE(unit.getObjectFieldMetaAliases(), (QStringList{"Наименование", "Цена"}));
        QCOMPARE(unit.getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), QStringLiteral("Кофе молотый"));
        QCOMPARE(unit.getObjectFieldValue(QStringLiteral("Цена"), 1).toDouble(), 120.5);

        // Without a count text the unit counts nothing.
        definition.properties.remove(QStringLiteral("countMetaQueryStr"));
        unit.refresh();
        QCOMPARE(unit.getDataItemsCount(), 0);
    }

    // The caller's conditions are each one term: an OR in one does not reach
    // past the conditions the unit adds itself, neither in the rows nor in
    // their count.
    void callerOrStaysInsideTheUnitsOwnConditions()
    {
        UserDataUnitProperties definition;
        definition.properties = {
            {QStringLiteral("tableName"), QStringLiteral("dict_goods")},
            {QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник")},
            {QStringLiteral("tableMetaAlias"), QStringLiteral("Н")},
            {QStringLiteral("metaQueryStr"),
             QStringLiteral("SELECT Н.Наименование AS Наименование, Н.Цена AS Цена, Н.Код AS Код, Н.УУИД AS УУИД "
                            "FROM Номенклатура Н")},
            {QStringLiteral("countMetaQueryStr"), QStringLiteral("SELECT COUNT(*) AS Количество FROM Номенклатура Н")},
            {QStringLiteral("whereConditions"), QStringLiteral("Н.Цена > :minPrice")},
            {QStringLiteral("bindValues"), QVariantMap{{QStringLiteral("minPrice"), 100}}},
            {QStringLiteral("sortOrders"), QStringList{QStringLiteral("Н.Наименование ASC NULLS LAST")}}};
        FieldInfo name(QStringLiteral("name"));
        name.fieldMetaAlias = QStringLiteral("Наименование");
        name.viewOrder = 1;
        definition.fields = {name};
        ObjectDataUnit unit(ObjectHelper::ObjectInfo(
            QStringLiteral("user_data_unit"),
            QVariantMap{{QStringLiteral("userDataUnitProperties"),
                         QVariant::fromValue(UserDataUnitPropertiesPointer(&definition))}}));
        unit.refresh(QStringList{QStringLiteral("Н.Код > 0 OR Н.Цена > 100")});
        QCOMPARE(unit.getDataItemsCount(), 2);
        QCOMPARE(unit.getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), QStringLiteral("Кофе молотый"));
        // A condition ending in a line comment keeps the terms after it.
        unit.refresh(QStringList{QStringLiteral("Н.Код > 0 -- любые")});
        QCOMPARE(unit.getDataItemsCount(), 2);

        // A dictionary read page by page: the key condition of each page
        // holds under the caller's OR as well.
        auto orgs = organizations();
        orgs->refresh(QStringList{QStringLiteral("Организации.Код = 1 OR Организации.Код IN (2, 3)")},
                      QStringList(), QStringList(), QStringList(), false);
        QList<DBSerial> read;
        for (int i = 0; i < 10; ++i) {
            const DBSerial id = orgs->getObjectDataItem(i, 1).id;
            if (id == 0)
                break;
            read.append(id);
        }
        QCOMPARE(read, (QList<DBSerial>{1, 2, 3}));
    }

    void metabaseRecordIsReadWithLinkViews()
    {
        // A metabase data unit over the meta schema's tables, with a link
        // to the modules that brings the module's alias as display text.
        FieldInfo alias(QStringLiteral("alias"));
        alias.fieldMetaAlias = QStringLiteral("Псевдоним");
        alias.tableName = QStringLiteral("t");
        alias.viewOrder = 1;
        FieldInfo module(QStringLiteral("module_id"));
        module.fieldMetaAlias = QStringLiteral("Модуль");
        module.forSelect = false;
        module.fieldQuery.valueQuery = QStringLiteral("t.module_id");
        module.fieldType.editType = QStringLiteral("link");
        module.properties = {{QStringLiteral("ltp"), QStringLiteral("test_modules")},
                             {QStringLiteral("lfma"), QStringLiteral("alias")}};
        module.viewOrder = 2;
        FieldInfo uuid(QStringLiteral("uuid"));
        uuid.fieldMetaAlias = QStringLiteral("УУИД");
        uuid.tableName = QStringLiteral("t");
        uuid.viewOrder = 3;
        DataHelper::DataUnit tables(QStringLiteral("test_meta_tables"));
        tables.selectQuery = QStringLiteral("@metaschema@.t_table t");
        tables.tableName = QStringLiteral("t");
        tables.tableId = QStringLiteral("id");
        tables.tableMetaAlias = QStringLiteral("Т");
        tables.tableTypeMetaAlias = QStringLiteral("Т");
        tables.fields = {alias, module, uuid};
        dataHelper->addDataUnit(tables);
        DataHelper::DataUnit modules(QStringLiteral("test_modules"));
        modules.schemaName = QStringLiteral("s_content_meta");
        modules.tableName = QStringLiteral("t_module");
        dataHelper->addDataUnit(modules);

        ObjectDataUnit unit(ObjectHelper::ObjectInfo(QStringLiteral("test_meta_tables"), 1002), ObjectHelper::ObjectInfo(),
                            ObjectHelper::ObjectInfo(), true);
        unit.refresh();
        QCOMPARE(unit.getDataItemsCount(), 1);
        const ObjectDataUnit::DataItem row = unit.getObjectDataItem(0);
        QCOMPARE(row.id, DBSerial(1002));
        QVERIFY(!row.emptyItem);
        QCOMPARE(row.getDataField(QStringLiteral("Псевдоним")).value.toString(), QStringLiteral("Организации"));
        const QStringList expected = m_db.query(QStringLiteral(
            "SELECT m.id, m.alias, t.uuid FROM s_content_meta.t_table t JOIN s_content_meta.t_module m ON m.id = t.module_id "
            "WHERE t.id = 1002")).value(0).split(QLatin1Char('|'));
        QCOMPARE(row.getDataField(QStringLiteral("Модуль")).value.toString(), expected.value(0));
        QCOMPARE(row.getDataField(QStringLiteral("Модуль")).view, expected.value(1));
        QCOMPARE(row.uuid, expected.value(2));

        // A record that is not there still leaves its row, without cells.
        ObjectDataUnit missing(ObjectHelper::ObjectInfo(QStringLiteral("test_meta_tables"), 999999), ObjectHelper::ObjectInfo(),
                               ObjectHelper::ObjectInfo(), true);
        missing.refresh();
        QCOMPARE(missing.getPreparedDataItemsCount(), 1);
        QCOMPARE(missing.dataItems.value(0).id, DBSerial(999999));
        QVERIFY(missing.dataItems.value(0).dataFields.isEmpty());
        QVERIFY(!missing.dataItems.value(0).emptyItem);
    }

    void linkFormulasAndFooter()
    {
        const ObjectHelper::ObjectInfo ordersInfo =
            objectHelper->getObjectByAlias(QStringLiteral("Заказы"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        ObjectDataUnit orders(ordersInfo);
        orders.refresh();
        QCOMPARE(orders.getDataItemsCount(), 1);
        QCOMPARE(orders.getObjectFieldValue(QStringLiteral("ИННОрганизации"), 0).toString(), QStringLiteral("7701000001"));
        QVERIFY(!orders.refreshItemCalcFields(5));

        // The order now points at the second organisation.
        orders.setObjectFieldValue(QStringLiteral("Организация"), 2, 0);
        orders.setObjectFieldType(QStringLiteral("Организация"), QStringLiteral("СсылкаНаОрганизации"), 0);
        QVERIFY(orders.refreshItemCalcFields(0));
        QCOMPARE(orders.getObjectFieldValue(QStringLiteral("ИННОрганизации"), 0).toString(), QStringLiteral("7701000002"));

        ObjectDataUnit goods(dictionary(QStringLiteral("Номенклатура")));
        goods.refresh(QStringList{QStringLiteral("Номенклатура.ПризнакГруппы = FALSE")});
        FieldInfo price = goods.getObjectField(QStringLiteral("Цена"));
        price.basementFormula = QStringLiteral("SUM");
        QCOMPARE(goods.fillBasementValue(price).toDouble(), 570.5);
    }

    // A link formula over a cleared link (a pasted line with the cell
    // empty, a script writing NULL or 0) has no value: the calculated field
    // is left empty, not holding the value of the record linked before,
    // which a field saving its calculated value would store.
    void aLinkFormulaOverNoRecordHasNoValue_data()
    {
        QTest::addColumn<QVariant>("link");
        QTest::newRow("link cleared") << QVariant();
        QTest::newRow("link 0") << QVariant(DBSerial(0));
    }

    void aLinkFormulaOverNoRecordHasNoValue()
    {
        QFETCH(QVariant, link);
        const ObjectHelper::ObjectInfo ordersInfo =
            objectHelper->getObjectByAlias(QStringLiteral("Заказы"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        ObjectDataUnit orders(ordersInfo);
        orders.refresh();
        QCOMPARE(orders.getObjectFieldValue(QStringLiteral("ИННОрганизации"), 0).toString(), QStringLiteral("7701000001"));
        orders.setObjectFieldValue(QStringLiteral("Организация"), link, 0);
        QVERIFY(orders.refreshItemCalcFields(0));
        QVERIFY2(orders.getObjectFieldValue(QStringLiteral("ИННОрганизации"), 0).isNull(),
                 qPrintable(orders.getObjectFieldValue(QStringLiteral("ИННОрганизации"), 0).toString()));
        QVERIFY(orders.getObjectFieldView(QStringLiteral("ИННОрганизации"), 0).isEmpty());
    }

    // Every row once, in the order the database gives, when the sort key has
    // ties and NULLs, read forward and backward window by window: the unit
    // ends its key with "Код" and compares NULLs as the order places them.
    // A date-time key keeps microseconds the rows in memory do not hold
    // (five records within each millisecond).
    void pagingFindsEachRowOnce_data()
    {
        QTest::addColumn<QString>("sortOrder");
        QTest::addColumn<QString>("sqlOrder");
        QTest::addColumn<bool>("backward");
        const QList<QPair<QString, QString>> orders{
            {"Номенклатура.Наименование ASC", "name ASC, id ASC"},
            {"Номенклатура.Наименование DESC", "name DESC, id DESC"},
            {"Номенклатура.Наименование", "name ASC, id ASC"},
            {"Номенклатура.Цена ASC", "price ASC, id ASC"},
            {"Номенклатура.Цена DESC", "price DESC, id DESC"},
            {"Номенклатура.Цена ASC NULLS FIRST", "price ASC NULLS FIRST, id ASC"},
            {"Номенклатура.Цена DESC NULLS LAST", "price DESC NULLS LAST, id DESC"},
            {"Номенклатура.Отметка ASC", "stamp ASC, id ASC"},
            {"Номенклатура.Отметка DESC", "stamp DESC, id DESC"}};
        for (const auto &order : orders) {
            QTest::newRow(qPrintable(order.first + QStringLiteral(", forward"))) << order.first << order.second << false;
            QTest::newRow(qPrintable(order.first + QStringLiteral(", backward"))) << order.first << order.second << true;
        }
    }

    void pagingFindsEachRowOnce()
    {
        QFETCH(QString, sortOrder);
        QFETCH(QString, sqlOrder);
        QFETCH(bool, backward);
        // 3000 goods more, once (this test runs last, the others count the
        // goods): names repeat every 37 rows, every ninth price is NULL.
        static bool filled = false;
        if (!filled) {
            QVERIFY(m_db.runSql(QStringLiteral(
                "SET session_replication_role = replica;"
                "INSERT INTO s_content.dict_goods (name, price, is_group) SELECT 'Товар ' || (n % 37), "
                "CASE WHEN n % 9 = 0 THEN NULL ELSE n % 23 END, false FROM generate_series(1, 3000) n;"
                "UPDATE s_content.dict_goods SET stamp = timestamptz '2026-03-01 10:00:00+00' + (id / 5) * interval '1 millisecond' + (id % 5) * interval '1 microsecond'")));
            filled = true;
        }
        QList<DBSerial> expected;
        for (const QString &id : m_db.query(QStringLiteral("SELECT id FROM s_content.dict_goods ORDER BY ") + sqlOrder))
            expected.append(id.toULongLong());
        QCOMPARE(expected.size(), 3003);

        ObjectDataUnit unit(dictionary(QStringLiteral("Номенклатура")));
        unit.refresh(QStringList(), QStringList{sortOrder});
        QCOMPARE(unit.getDataItemsCount(), expected.size());
        QVector<DBSerial> read(expected.size());
        for (int k = 0; k < expected.size(); ++k) {
            const int i = backward ? expected.size() - 1 - k : k;
            read[i] = unit.getObjectDataItem(i, 100).id;
        }
        QCOMPARE(QSet<DBSerial>(read.cbegin(), read.cend()).size(), expected.size());
        QCOMPARE(read.toList(), expected);
        // The windows after the first were read by keyset, not by position.
        QVERIFY(unit.needUseWhereInsteadOfOffset);

        // A record not in memory is found at the row it is read at.
        ObjectDataUnit fresh(dictionary(QStringLiteral("Номенклатура")));
        fresh.refresh(QStringList(), QStringList{sortOrder});
        for (const int row : {0, 1, 2, 3, 777, 1501, 3002})
            QCOMPARE(fresh.findDataItem(expected.at(row)), row);
    }

    // A unit refreshed without a count (a form binding its source before
    // the list's own refresh) reads the page asked for, never the whole
    // table: a full page leaves the count to one COUNT with the unit's
    // conditions when it is asked for, a short one ends the rows. Walking
    // on, finding a record and the end of the rows give what a counted unit
    // gives.
    void uncountedUnitReadsPages_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("counted");
        QTest::newRow("whole table") << QString() << 3003 << true;
        QTest::newRow("rows ending on a window's end") << QStringLiteral("Номенклатура.Код <= 200") << 200 << true;
        QTest::newRow("fewer rows than a page") << QStringLiteral("Номенклатура.Код <= 30") << 30 << false;
    }

    void uncountedUnitReadsPages()
    {
        QFETCH(QString, condition);
        QFETCH(int, rows);
        QFETCH(bool, counted);
        const QStringList where = condition.isEmpty() ? QStringList() : QStringList{condition};
        ObjectDataUnit reference(dictionary(QStringLiteral("Номенклатура")));
        reference.refresh(where);
        QCOMPARE(reference.getDataItemsCount(), rows);
        QList<DBSerial> ids;
        for (int i = 0; i < rows; ++i)
            ids << reference.getObjectDataItem(i, 100).id;
        const DBSerial far = ids.last();
        const int farRow = reference.findDataItem(far);
        QCOMPARE(farRow, rows - 1);

        RecordingScope scope;
        RecordingExecutor &recorder = scope.recorder;
        ObjectDataUnit unit(dictionary(QStringLiteral("Номенклатура")));
        unit.refresh(where, QStringList(), QStringList(), QStringList(), false);
        QCOMPARE(recorder.counts(), 0);
        QVERIFY(unit.isDataItemsCountOpen());
        const int before = recorder.statements.size();
        QCOMPARE(DBSerial(unit.getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong()), ids.first());
        QCOMPARE(recorder.statements.size(), before + 1);
        const RecordingExecutor::Statement page = recorder.statements.last();
        QCOMPARE(page.rows, qMin(rows, 100));
        QVERIFY2(page.text.contains(QLatin1String("FETCH NEXT #countForMeta ROWS ONLY")), qPrintable(page.text));

        QCOMPARE(unit.getDataItemsCount(), rows);
        QCOMPARE(recorder.counts(), counted ? 1 : 0);
        QCOMPARE(unit.getDataItemsCount(), rows);
        QCOMPARE(recorder.counts(), counted ? 1 : 0);

        // A record beyond the page is found where the counted unit has it.
        QCOMPARE(unit.findDataItem(far), farRow);

        // Every row once, as the counted unit reads them; the end stays the end.
        for (int i = 0; i < rows; ++i)
            QCOMPARE(unit.getObjectDataItem(i, 100).id, ids.at(i));
        QVERIFY(unit.getObjectDataItem(rows, 100).emptyItem);
        QCOMPARE(unit.getDataItemsCount(), rows);
        QCOMPARE(recorder.rowsRead(), rows);
        for (const RecordingExecutor::Statement &statement : qAsConst(recorder.statements))
            QVERIFY2(statement.rows <= 6400, qPrintable(statement.text));

        // A walk that never asks the count finds the end of the rows.
        ObjectDataUnit walker(dictionary(QStringLiteral("Номенклатура")));
        walker.refresh(where, QStringList(), QStringList(), QStringList(), false);
        int walked = 0;
        while (walked <= rows && !walker.getObjectDataItem(walked, 100).emptyItem)
            ++walked;
        QCOMPARE(walked, rows);
        QCOMPARE(walker.getDataItemsCount(), rows);
    }

    // A reader going down the rows gets windows that double from the third
    // page in a row (up to 6400 rows); a jump reads one page again. The
    // cells read hold what the answer's value and view columns hold.
    void sequentialReaderGetsGrowingWindows()
    {
        ObjectDataUnit unit(dictionary(QStringLiteral("Номенклатура")));
        unit.refresh();
        QCOMPARE(unit.getDataItemsCount(), 3003);
        const auto readTo = [&unit](int from, int to) {
            for (int i = from; i < to; ++i)
                QVERIFY(unit.getObjectDataItem(i, 100).id != 0);
        };
        readTo(0, 200);
        QCOMPARE(unit.getPreparedDataItemsCount(), 200);
        readTo(200, 201);
        QCOMPARE(unit.getPreparedDataItemsCount(), 400);
        readTo(201, 401);
        QCOMPARE(unit.getPreparedDataItemsCount(), 800);
        unit.getObjectDataItem(2500, 100);
        QCOMPARE(unit.getPreparedDataItemsCount(), 900);
        readTo(800, 801);
        QCOMPARE(unit.getPreparedDataItemsCount(), 1000);

        const QStringList rows = m_db.query(
            QStringLiteral("SELECT coalesce(name, '') || '|' || coalesce(price::text, '') || '|' || id FROM "
                           "s_content.dict_goods ORDER BY id LIMIT 900"));
        QCOMPARE(rows.size(), 900);
        for (int i = 0; i < 800; ++i) {
            const QStringList parts = rows.at(i).split(QLatin1Char('|'));
            QCOMPARE(unit.getObjectFieldView(QStringLiteral("Наименование"), i), parts.at(0));
            QCOMPARE(unit.getObjectFieldValue(QStringLiteral("Наименование"), i).toString(), parts.at(0));
            const QVariant price = unit.getObjectFieldValue(QStringLiteral("Цена"), i);
            QCOMPARE(unit.getObjectFieldView(QStringLiteral("Цена"), i), price.toString());
            QCOMPARE(price.isNull() ? QString() : QString::number(price.toDouble()),
                     parts.at(1).isEmpty() ? QString() : QString::number(parts.at(1).toDouble()));
            QVariant value;
            QString view;
            unit.getObjectFieldValueAndView(QStringLiteral("Цена"), i, value, view);
            QCOMPARE(view, price.toString());
            QCOMPARE(value, price);
            unit.getObjectFieldValueAndView(QStringLiteral("Код"), i, value, view);
            QCOMPARE(view, parts.at(2));
            QCOMPARE(value.toULongLong(), parts.at(2).toULongLong());
        }
    }

    // A link's view (the linked record's name) repeats over the rows of a
    // window; the rows keep each distinct name once and share it, the
    // views the same as read.
    void repeatedLinkViewsAreShared()
    {
        // 400 goods of the catalogue under its three groups in turn.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, "
                                            "deletion_mark, serial_number, price) SELECT 5000 + n, 'Товар ' || n, "
                                            "3 + n % 3, false, false, n, n + 0.5 FROM generate_series(1, 400) n"),
                             &error),
                 qPrintable(error));
        ObjectDataUnit unit(dictionary(QStringLiteral("КаталогТоваров")));
        unit.refresh();
        QVERIFY(unit.getDataItemsCount() >= 400);
        for (int i = 0; i < 400; ++i)
            QVERIFY(unit.getObjectDataItem(i, 100).id != 0);
        // The rows stay in memory; the table is left as the other tests know it.
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id > 5000"), &error),
                 qPrintable(error));
        // The views of their own (not the value's text), kept alive so that
        // their storage is told apart by address.
        QList<QString> ownViews;
        QSet<const QChar *> storages;
        for (const FieldInfo &field : qAsConst(unit.fieldInfos)) {
            const quint32 position = unit.getDataFieldsIndex().value(field.fieldMetaAlias);
            for (int i = 0; i < 400; ++i) {
                const ObjectDataUnit::DataItem::DataField cell = unit.dataItems.find(quint32(i))->dataFields.value(position);
                QCOMPARE(cell.view, unit.getObjectFieldView(field.fieldMetaAlias, i));
                if (cell.view.isEmpty() || cell.view == cell.value.toString())
                    continue;
                ownViews.append(cell.view);
                storages.insert(cell.view.constData());
            }
        }
        // Three group names over three or four windows: a handful of strings
        // for some 400 views.
        QVERIFY2(ownViews.size() >= 390, qPrintable(QString::number(ownViews.size())));
        QVERIFY2(storages.size() * 10 < ownViews.size(),
                 qPrintable(QStringLiteral("%1 strings for %2 views").arg(storages.size()).arg(ownViews.size())));
    }
};

QTEST_GUILESS_MAIN(DbObjectDataUnitTest)
#include "tst_db_objectdataunit.moc"
