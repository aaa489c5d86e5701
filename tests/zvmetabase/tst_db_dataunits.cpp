// Data units of the demo tables: their members and query templates, and
// the templates run on the real content tables (insert, read back, update,
// delete one and many), with values that hold quotes and semicolons kept as
// data. Also the fields of a data unit made for a virtual part table, a
// table whose fields are all calculated, the registry's reuse of a unit and
// the metadata table behind a user data unit.

#include "metabasetestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "userdataunitproperties.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// A virtual part table of the orders (its "link" field points at the
// orders, it is linked through the order lines' goods field) whose fields
// mark no view field, and a dictionary whose only field is calculated.
const char *fixtureSql = R"sql(
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, link_field_id) VALUES
    (1011, 2, 5, 'ТоварыЗаказа', 'vpart_order_goods', 'Товары заказа', 'vpart_order_goods', 2063),
    (1012, 2, 1, 'Вычисления', 'dict_calc', 'Вычисления', 'dict_calc', NULL);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          view_field, calc_field, formula, view_order) VALUES
    (2101, 2, 1011, 1106, 3, 'Ссылка', 'link', 'Заказ', false, false, NULL, 0),
    (2102, 2, 1011, 11, 1, 'Товар', 'goods_name', 'Товар', false, true, 'Цена', 1),
    (2103, 2, 1011, 11, 1, 'ТоварЗаказа', 'goods_view', 'Товар заказа', false, true, 'Номенклатура', 2),
    (2104, 2, 1011, 15, 1, 'Количество', 'quantity', 'Количество', false, false, NULL, 3),
    (2111, 2, 1012, 17, 1, 'Сумма', 'total', 'Сумма', false, true, '(1 + 1)', 1);
INSERT INTO s_content_meta.t_table_field_group (id, module_id, table_id, alias, name_full, view_order) VALUES
    (2511, 2, 1011, 'Строки', 'Строки', 1);
-- A virtual part table with its link field alone, and groups on both sides.
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, link_field_id) VALUES
    (1014, 2, 5, 'ТолькоСсылка', 'vpart_link_only', 'Только ссылка', 'vpart_link_only', 2063);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (2121, 2, 1014, 1106, 3, 'Ссылка', 'link', 'Заказ', true, 0);
INSERT INTO s_content_meta.t_table_field_group (id, module_id, table_id, alias, name_full, view_order) VALUES
    (2521, 2, 1014, 'Виртуальная', 'Виртуальная', 1),
    (2522, 2, 1007, 'Строка', 'Строка', 1);
)sql";

// Stands in for the meta-query translator, which is not part of this
// library: the table is named by its type alias and alias, the columns by
// their meta aliases, exactly as the metabase names them, and each becomes
// the database name the data unit holds. Bind placeholders are kept.
QString toSql(QString text, const DataHelper::DataUnit &unit)
{
    // The qualified table name goes first, as one piece. If a field carried the table's alias, the
    // loop below would change it inside the pair and this replacement would no longer find its
    // text. For the stores, Справочник.Склады becomes s_content.dict_stores.
    text.replace(unit.tableTypeMetaAlias + QLatin1Char('.') + unit.tableMetaAlias,
                 unit.schemaName + QLatin1Char('.') + unit.tableName);
    // The row id is not among the unit's fields, yet the templates name it in WHERE and returning,
    // so its alias is added to the list by hand. Without this pair "returning Код" would reach the
    // database untranslated.
    QList<QPair<QString, QString>> names{{unit.tableIdMetaAlias, unit.tableId}};
    for (const FieldInfo &field : unit.fields)
        names.append({field.fieldMetaAlias, field.fieldName});
    for (const auto &name : names) {
        // Whole words only: Товар must not match inside ТоварЗаказа. The colon in the lookbehind
        // leaves bind placeholders alone, and the Unicode option makes \w cover Cyrillic letters;
        // without it the neighbours of a Cyrillic alias would not count as word characters. The
        // alias is escaped so that it is matched literally.
        const QRegularExpression word(QStringLiteral("(?<![\\w:])%1(?!\\w)").arg(QRegularExpression::escape(name.first)),
                                      QRegularExpression::UseUnicodePropertiesOption);
        text.replace(word, name.second);
    }
    return text;
}

QueryBindValueList binds(const QVariantMap &values)
{
    // The map hands its entries over sorted by key, not in the order of the statement. That does
    // no harm here because the templates bind by name. Keys are written without the colon that the
    // placeholders carry.
    QueryBindValueList list;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        list.append(QueryBindValue(it.key(), it.value()));
    return list;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and feeds a test from the slot with
// the same name plus _data. The tests share one database and the global helpers: the template test
// deletes the row it inserted, while the delete-many test leaves its third store behind.
class DbDataUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void templatesOfDemoTables_data();
    void templatesOfDemoTables();
    void templatesRunOnTheContentTables_data();
    void templatesRunOnTheContentTables();
    void deleteManyRemovesTheListedRows();

    void registeredUnitIsReusedAndRebuiltOnRequest();
    void allCalculatedFieldsGiveEmptyLists();
    void virtualPartTableSuppliesTheFields();
    void virtualPartTableWithItsLinkAloneFallsBack();
    void linkFieldOfAPartTableComesFromItsDataUnit();
    void fieldsOfAUnitByKindAndAlias();
    void metadataTableBehindAUserDataUnit();

private:
    // The linked object is optional; left out, it is an empty ObjectInfo and the unit describes
    // the table alone.
    DataHelper::DataUnit unitOf(const ObjectInfo &table, const ObjectInfo &linked = ObjectInfo());
    QVariant runScalar(const QString &sql, const QVariantMap &values);

    // Used directly only while the database is opened and the fixture is run. The tests themselves
    // send their statements through dbUtils.
    zvtest::TestDatabase m_db{QStringLiteral("zvfields")};
};

void DbDataUnitsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals();
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    // The fixture refers to rows of the demo (module 2, field 2063, table 1007), so the demo
    // database has to be open first. The text holds Cyrillic letters as UTF-8 bytes, hence
    // fromUtf8.
    QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
    // The caches are emptied and prepared after the fixture has run, so that nothing remembered
    // from before it can answer for the tables it adds.
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
}

void DbDataUnitsTest::cleanupTestCase()
{
    // Qt Test calls this slot even when initTestCase failed or was skipped, so the helper may not
    // have been created yet.
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

// Asking for the data unit registers it as a side effect and gives back only its key; the second
// call looks the unit up under that key. The caller gets a copy, so changing it does not alter the
// registered unit.
DataHelper::DataUnit DbDataUnitsTest::unitOf(const ObjectInfo &table, const ObjectInfo &linked)
{
    const QString purpose = objectHelper->getDataUnit(table, linked);
    return dataHelper->findDataUnit(purpose);
}

// Runs one statement and gives the first column of its first row. An invalid QVariant means that
// the statement failed or gave no row; the callers use isValid() to tell whether a row was hit.
QVariant DbDataUnitsTest::runScalar(const QString &sql, const QVariantMap &values)
{
    QSqlQuery query(dbUtils->getDb());
    QVariant result;
    if (dbUtils->execQuery(sql, binds(values), query, true) && query.first())
        result = query.value(0);
    // Reached on success and on failure alike, after the value has been copied out, so no open
    // result stays on the shared connection.
    dbUtils->clearQuery(query);
    return result;
}

// The expected statements are written in meta aliases, as the data unit holds them, not in
// database names. Each row streams its values in the order in which the columns are added here.
void DbDataUnitsTest::templatesOfDemoTables_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<DBSerial>("id");
    QTest::addColumn<QString>("insertQuery");
    QTest::addColumn<QString>("updateQuery");
    QTest::addColumn<QString>("deleteQuery");
    QTest::addColumn<QString>("view");

    QTest::newRow("dictionary")
        << "dict_table" << DBSerial(1002)
        << "INSERT INTO Справочник.Организации(Наименование,ИНН) VALUES (:name,:inn) returning Код"
        << "UPDATE Справочник.Организации SET Наименование=:name,ИНН=:inn WHERE Код=:id"
        << "DELETE FROM Справочник.Организации WHERE Код=:id" << "name";
    // The parent reference and the group switch take part in the templates like ordinary fields.
    // Their meta aliases are much longer than the placeholders, which come from the database names
    // parent and is_group.
    QTest::newRow("hierarchical dictionary")
        << "dict_table" << DBSerial(1003)
        << "INSERT INTO Справочник.Номенклатура(Наименование,ИдентификаторРодительскойЗаписи,Цена,ПризнакГруппы) VALUES "
           "(:name,:parent,:price,:is_group) returning Код"
        << "UPDATE Справочник.Номенклатура SET Наименование=:name,ИдентификаторРодительскойЗаписи=:parent,Цена=:price,ПризнакГруппы=:is_group "
           "WHERE Код=:id"
        << "DELETE FROM Справочник.Номенклатура WHERE Код=:id" << "name";
    // The system field that links a line to its order and the line number come first in the lists
    // and are written like the rest. The view is goods, the third field.
    QTest::newRow("part table")
        << "part_table" << DBSerial(1007)
        << "INSERT INTO ТабличнаяЧасть.СтрокиЗаказа(Ссылка,ПорядковыйНомер,Номенклатура,Количество,Цена) VALUES "
           "(:link,:serialNumber,:goods,:quantity,:price) returning Код"
        << "UPDATE ТабличнаяЧасть.СтрокиЗаказа SET Ссылка=:link,ПорядковыйНомер=:serialNumber,Номенклатура=:goods,"
           "Количество=:quantity,Цена=:price WHERE Код=:id"
        << "DELETE FROM ТабличнаяЧасть.СтрокиЗаказа WHERE Код=:id" << "goods";
    // The view is goods although store stands before it, so it is not simply the first field of
    // the table.
    QTest::newRow("register")
        << "register_table" << DBSerial(1008)
        << "INSERT INTO РегистрСведений.ОстаткиТоваров(Склад,Номенклатура,Количество,Регистратор) VALUES "
           "(:store,:goods,:quantity,:registrar) returning Код"
        << "UPDATE РегистрСведений.ОстаткиТоваров SET Склад=:store,Номенклатура=:goods,Количество=:quantity,"
           "Регистратор=:registrar WHERE Код=:id"
        << "DELETE FROM РегистрСведений.ОстаткиТоваров WHERE Код=:id" << "goods";
}

void DbDataUnitsTest::templatesOfDemoTables()
{
    QFETCH(QString, purpose);
    QFETCH(DBSerial, id);
    QFETCH(QString, insertQuery);
    QFETCH(QString, updateQuery);
    QFETCH(QString, deleteQuery);
    QFETCH(QString, view);

    const ObjectInfo table(purpose, id);
    const QString key = objectHelper->getDataUnit(table);
    // For the first row the key is dataFor_dict_table_id_1002. The linked object would add a
    // second part to it, as the virtual part table test shows.
    QCOMPARE(key, QStringLiteral("dataFor_%1_id_%2").arg(purpose).arg(id));
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(key);
    QCOMPARE(unit.dataPurpose, key);
    QCOMPARE(unit.objectPurpose, purpose);
    QCOMPARE(unit.objectId, id);
    QCOMPARE(unit.schemaName, QStringLiteral("s_content"));
    QCOMPARE(unit.tablePrefix, unit.tableName);
    QCOMPARE(unit.helpSection, unit.tableName);
    // Both %1 are filled by the same argument, so the table name is repeated as its own SQL alias:
    // "s_content.X X" for a table X.
    QCOMPARE(unit.selectQuery, QStringLiteral("s_content.%1 %1").arg(unit.tableName));
    QCOMPARE(unit.selectQueryMeta, unit.selectQuery);
    QCOMPARE(unit.titleForEntity, QStringLiteral("Таблица"));
    QCOMPARE(unit.action, QStringLiteral("objects"));
    QCOMPARE(unit.tableId, QStringLiteral("id"));
    QCOMPARE(unit.tableIdMetaAlias, QStringLiteral("Код"));
    QCOMPARE(unit.tableView, view);
    QCOMPARE(unit.insertQuery, insertQuery);
    QCOMPARE(unit.updateQuery, updateQuery);
    QCOMPARE(unit.deleteQuery, deleteQuery);
    // @objectIds@ is a plain text marker and not a bind placeholder; the list of ids has to be put
    // in its place before the statement can run.
    QCOMPARE(unit.deleteManyQuery,
             QStringLiteral("DELETE FROM %1.%2 WHERE Код IN (@objectIds@)").arg(unit.tableTypeMetaAlias, unit.tableMetaAlias));
    // The last two arguments are the texts %1 and %2 themselves, so the expected template keeps
    // two open places, one for the columns and one for the placeholders. The four arguments are
    // given in one arg call because it fills in a single pass; chained calls would fill the places
    // that were just put back.
    QCOMPARE(unit.insertQueryTemplate, QStringLiteral("INSERT INTO %1.%2(%3) VALUES (%4) returning Код")
                                           .arg(unit.tableTypeMetaAlias, unit.tableMetaAlias, QStringLiteral("%1"),
                                                QStringLiteral("%2")));
    QCOMPARE(unit.updateQueryTemplate,
             QStringLiteral("UPDATE %1.%2 SET %3 WHERE Код=:id").arg(unit.tableTypeMetaAlias, unit.tableMetaAlias,
                                                                   QStringLiteral("%1")));
    // Equal sizes hold because none of these four tables has a calculated field here. A calculated
    // field stays in fields but is left out of queryFields, as the test of the all-calculated
    // table shows.
    QCOMPARE(unit.queryFields.size(), unit.fields.size());
}

void DbDataUnitsTest::templatesRunOnTheContentTables_data()
{
    // The text would end a quoted literal and start statements of its own if it were pasted into
    // the SQL. As a bound value it must come back letter for letter, and the goods are counted at
    // the end of the test.
    const QString awkward = QStringLiteral("O'Reilly; DROP TABLE s_content.dict_goods; -- \"q\"");
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<DBSerial>("id");
    QTest::addColumn<QVariantMap>("inserted");
    QTest::addColumn<QVariantMap>("updated");
    QTest::addColumn<QString>("column");

    // The updated name is the inserted one with a further quote and digit, so the second read
    // cannot pass on the value left by the insert.
    QTest::newRow("dictionary") << "dict_table" << DBSerial(1002)
                                << QVariantMap{{"name", awkward}, {"inn", "7701'0003"}}
                                << QVariantMap{{"name", awkward + QStringLiteral("'2")}, {"inn", "7701;0004"}}
                                << "name";
    QTest::newRow("hierarchical dictionary")
        << "dict_table" << DBSerial(1003)
        << QVariantMap{{"name", awkward}, {"parent", 1}, {"price", 10.5}, {"is_group", false}}
        << QVariantMap{{"name", QStringLiteral("Чай; зелёный '1'")}, {"parent", 1}, {"price", 11}, {"is_group", false}}
        << "name";
    // Goods, quantity and price all change in the update, but only the column named last,
    // quantity, is read back: 4 after the insert and 7 after the update.
    QTest::newRow("part table")
        << "part_table" << DBSerial(1007)
        << QVariantMap{{"link", 1}, {"serialNumber", 3}, {"goods", 2}, {"quantity", 4}, {"price", 120.5}}
        << QVariantMap{{"link", 1}, {"serialNumber", 3}, {"goods", 3}, {"quantity", 7}, {"price", 450}}
        << "quantity";
    QTest::newRow("register") << "register_table" << DBSerial(1008)
                              << QVariantMap{{"store", 1}, {"goods", 1}, {"quantity", 5}, {"registrar", 1}}
                              << QVariantMap{{"store", 1}, {"goods", 1}, {"quantity", 9}, {"registrar", 1}}
                              << "quantity";
}

// Takes one row through its whole life: insert, read, update, read, delete, read. The id returned
// by the insert is what the later steps work on, so they do not depend on which rows the demo
// holds.
void DbDataUnitsTest::templatesRunOnTheContentTables()
{
    QFETCH(QString, purpose);
    QFETCH(DBSerial, id);
    QFETCH(QVariantMap, inserted);
    QFETCH(QVariantMap, updated);
    QFETCH(QString, column);

    const DataHelper::DataUnit unit = unitOf(ObjectInfo(purpose, id));
    const QString table = unit.schemaName + QLatin1Char('.') + unit.tableName;
    // Written in database names already, so it is run without toSql. The column name comes from
    // the test data and is pasted in; the id is bound.
    const QString readBack = QStringLiteral("SELECT %1 FROM %2 WHERE id = :id").arg(column, table);

    const QVariant newId = runScalar(toSql(unit.insertQuery, unit), inserted);
    QVERIFY2(newId.isValid(), qPrintable(toSql(unit.insertQuery, unit)));
    // Compared as text because the driver may return another numeric type than the int or double
    // held in the map.
    QCOMPARE(runScalar(readBack, {{"id", newId}}).toString(), inserted.value(column).toString());

    QVariantMap updateValues = updated;
    updateValues.insert(QStringLiteral("id"), newId);
    // UPDATE alone gives no row, and runScalar could not tell a hit from a miss. With the
    // returning clause added, a WHERE that matches nothing yields an invalid value and the check
    // fails.
    QVERIFY(runScalar(toSql(unit.updateQuery + QStringLiteral(" returning Код"), unit), updateValues).isValid());
    QCOMPARE(runScalar(readBack, {{"id", newId}}).toString(), updated.value(column).toString());

    QVERIFY(runScalar(toSql(unit.deleteQuery + QStringLiteral(" returning Код"), unit), {{"id", newId}}).isValid());
    // The same statement gave a value before the delete, so an invalid answer now means that the
    // row is gone.
    QVERIFY(!runScalar(readBack, {{"id", newId}}).isValid());
    // Nothing else was touched by the values.
    QVERIFY(runScalar(QStringLiteral("SELECT count(*) FROM s_content.dict_goods"), {}).toInt() >= 3);
}

// Inserts three stores and deletes the first two by one statement. The final comparison names the
// two demo stores exactly, so the test needs that table as the demo made it and changes it for
// good: C stays.
void DbDataUnitsTest::deleteManyRemovesTheListedRows()
{
    const DataHelper::DataUnit unit = unitOf(ObjectInfo(QStringLiteral("dict_table"), 1004));
    QCOMPARE(unit.insertQuery,
             QStringLiteral("INSERT INTO Справочник.Склады(Наименование) VALUES (:name) returning Код"));
    const QString insert = toSql(unit.insertQuery, unit);
    QList<DBSerial> ids;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        ids.append(runScalar(insert, {{"name", name}}).toULongLong());
    // A copy is filled in, so the template in the unit keeps its marker.
    QString text = unit.deleteManyQuery;
    // The data layer puts the ids in; they are numbers it made itself.
    text.replace(QStringLiteral("@objectIds@"), dbUtils->idListToStringList(ids.mid(0, 2)).join(QLatin1Char(',')));
    QSqlQuery query(dbUtils->getDb());
    QVERIFY(dbUtils->execQuery(toSql(text, unit), query, true));
    dbUtils->clearQuery(query);
    // Ordering by id gives a fixed text: the demo rows first, then what is left of the new ones.
    // It shows both that A and B went and that C and the older rows stayed.
    QCOMPARE(runScalar(QStringLiteral("SELECT string_agg(name, ',' ORDER BY id) FROM s_content.dict_stores"), {})
                 .toString(),
             QStringLiteral("Основной склад,Склад №2,C"));
}

void DbDataUnitsTest::registeredUnitIsReusedAndRebuiltOnRequest()
{
    const ObjectInfo stores(QStringLiteral("dict_table"), 1004);
    const QString key = objectHelper->getDataUnit(stores);
    // This overload hands out a pointer into the registry, so the changed title marks the
    // registered unit itself. If the mark is still there after the next request, the unit was
    // reused; if it is gone, the unit was built anew.
    dataHelper->getDataUnit(key)->titleForEntity = QStringLiteral("changed");
    QCOMPARE(objectHelper->getDataUnit(stores), key);
    QCOMPARE(dataHelper->findDataUnit(key).titleForEntity, QStringLiteral("changed"));

    // createDataUnit builds the unit again even though one is registered under the key, which
    // wipes the mark set above.
    QCOMPARE(objectHelper->createDataUnit(stores), key);
    QCOMPARE(dataHelper->findDataUnit(key).titleForEntity, QStringLiteral("Таблица"));
    int registered = 0;
    // Counts the units under the key: a rebuild has to replace the old entry, not add a second
    // one. qAsConst keeps the loop from detaching the shared container.
    for (const DataHelper::DataUnit &unit : qAsConst(dataHelper->dataUnits))
        registered += unit.dataPurpose == key ? 1 : 0;
    QCOMPARE(registered, 1);

    // Objects that name no table, or a table that does not exist, give no unit.
    QVERIFY(objectHelper->getDataUnit(ObjectInfo(QStringLiteral("dict_table"), 999999)).isEmpty());
    QVERIFY(objectHelper->getDataUnit(ObjectInfo(QStringLiteral("procedure"), 3001)).isEmpty());
    // The failed request must not leave an empty unit registered under the key it would have used.
    QVERIFY(dataHelper->findDataUnit(QStringLiteral("dataFor_dict_table_id_999999")).isEmpty());
}

// The table's one field is calculated, so there is nothing to write. The field is still listed in
// the unit, while the column and placeholder lists of the templates are filled with empty texts,
// which is why two spaces follow SET.
void DbDataUnitsTest::allCalculatedFieldsGiveEmptyLists()
{
    const DataHelper::DataUnit unit = unitOf(ObjectInfo(QStringLiteral("dict_table"), 1012));
    QCOMPARE(unit.fields.size(), 1);
    QVERIFY(unit.queryFields.isEmpty());
    QCOMPARE(unit.insertQuery, QStringLiteral("INSERT INTO Справочник.Вычисления() VALUES () returning Код"));
    QCOMPARE(unit.updateQuery, QStringLiteral("UPDATE Справочник.Вычисления SET  WHERE Код=:id"));
    // The field is not marked as a view field, so the view falls back to the fixed pair name_full
    // and Наименование, although the table has no such field.
    QCOMPARE(unit.tableView, QStringLiteral("name_full"));
    QCOMPARE(unit.tableViewMetaAlias, QStringLiteral("Наименование"));
}

void DbDataUnitsTest::virtualPartTableSuppliesTheFields()
{
    const ObjectInfo lines(QStringLiteral("part_table"), 1007);
    const ObjectInfo goods(QStringLiteral("virtual_part_table"), 1011);
    const QString key = objectHelper->getDataUnit(lines, goods);
    QCOMPARE(key, QStringLiteral("dataFor_part_table_id_1007_copyFor_virtual_part_table_id_1011"));
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(key);
    // The virtual table has four fields; its link field is left out and the rest keep their view
    // order 1, 2, 3.
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(unit.fields),
             (QStringList{"Товар", "ТоварЗаказа", "Количество"}));
    // The fields come from the virtual table but must name the real one, because the statements
    // are run on the order lines.
    for (const FieldInfo &field : unit.fields)
        QCOMPARE(field.tableMetaAlias, QStringLiteral("СтрокиЗаказа"));
    // The order lines show their goods; the virtual field computed from them
    // becomes the view.
    QCOMPARE(unit.tableView, QStringLiteral("goods_view"));
    QCOMPARE(unit.tableViewMetaAlias, QStringLiteral("ТоварЗаказа"));
    // Both tables have one field group in the fixture, yet the unit holds a single one. When the
    // virtual table supplies no fields, as in the next test, the groups of both are listed.
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(unit.fieldGroups).size(), 1);
    // Товар and ТоварЗаказа are calculated, so quantity is the only column left to write.
    QCOMPARE(unit.insertQuery,
             QStringLiteral("INSERT INTO ТабличнаяЧасть.СтрокиЗаказа(Количество) VALUES (:quantity) returning Код"));

    // A linked object of another kind changes nothing but the key.
    const DataHelper::DataUnit plain = unitOf(lines, ObjectInfo(QStringLiteral("dict_table"), 1004));
    QCOMPARE(plain.fields.size(), unitOf(lines).fields.size());
    QCOMPARE(objectHelper->getLinkTable(ObjectInfo(QStringLiteral("function_table"), 1006), goods).objectId,
             DBSerial(1007));
}

// The virtual table's only field is its link, which is dropped, so no field is left and the order
// lines supply their own. The link is even marked as a view field, but the view is still goods.
void DbDataUnitsTest::virtualPartTableWithItsLinkAloneFallsBack()
{
    const ObjectInfo lines(QStringLiteral("part_table"), 1007);
    const DataHelper::DataUnit unit = unitOf(lines, ObjectInfo(QStringLiteral("virtual_part_table"), 1014));
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(unit.fields),
             FieldInfo::getFieldInfoListMetaAliases(unitOf(lines).fields));
    QStringList groups;
    for (const FieldInfo &group : unit.fieldGroups)
        groups.append(group.fieldName);
    // The virtual table's group comes before the one of the order lines.
    QCOMPARE(groups, (QStringList{"Виртуальная", "Строка"}));
    QCOMPARE(unit.tableView, QStringLiteral("goods"));
}

void DbDataUnitsTest::linkFieldOfAPartTableComesFromItsDataUnit()
{
    // The virtual table's link_field_id is 2063, a field of the order lines. The answer is
    // therefore a field of that real table, and not the field called link that the virtual table
    // has itself.
    const FieldInfo link = objectHelper->getLinkField(ObjectInfo(QStringLiteral("function_table"), 1006),
                                                      ObjectInfo(QStringLiteral("virtual_part_table"), 1011));
    // Linked through the order lines' goods field.
    QCOMPARE(link.fieldName, QStringLiteral("goods"));
    QCOMPARE(link.tableName, QStringLiteral("part_order_lines"));
}

void DbDataUnitsTest::fieldsOfAUnitByKindAndAlias()
{
    const QString key = objectHelper->getDataUnit(ObjectInfo(QStringLiteral("part_table"), 1007));
    // An ObjectInfo whose purpose is the key stands for the registered unit, and the field getters
    // read from that unit.
    const ObjectInfo unitObject(key);
    QCOMPARE(objectHelper->getObjectFields(unitObject).size(), 5);
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(objectHelper->getObjectFields(unitObject, {"system"})),
             QStringList{"Ссылка"});
    // The aliases only select: the request names Цена first, but the answer keeps the order of the
    // unit's fields.
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(
                 objectHelper->getObjectFields(unitObject, {"field", "readonlyfield"}, {"Цена", "ПорядковыйНомер"})),
             (QStringList{"ПорядковыйНомер", "Цена"}));
    // A purpose under which no unit is registered gives empty lists.
    QVERIFY(objectHelper->getObjectFields(ObjectInfo(QStringLiteral("no_unit"))).isEmpty());
    QVERIFY(objectHelper->getObjectFieldGroups(ObjectInfo(QStringLiteral("no_unit"))).isEmpty());
    QCOMPARE(objectHelper->getObjectFieldGroups(ObjectInfo(objectHelper->getDataUnit(
                                                    ObjectInfo(QStringLiteral("dict_table"), 1003))))
                 .size(),
             1);
}

void DbDataUnitsTest::metadataTableBehindAUserDataUnit()
{
    UserDataUnitProperties definition;
    definition.properties.insert(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник"));
    definition.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Склады"));
    // The object carries a pointer to the local definition. The later inserts are therefore seen
    // through the same object, and the definition has to outlive it.
    const ObjectInfo unit(QStringLiteral("user_data_unit"),
                          QVariantMap{{QStringLiteral("userDataUnitProperties"),
                                       QVariant::fromValue(UserDataUnitPropertiesPointer(&definition))}});
    const ObjectInfo table = objectHelper->getObjectInfoOfUserDataUnitObjectInfo(unit);
    QCOMPARE(table.objectPurpose, QStringLiteral("dict_table"));
    QCOMPARE(table.objectId, DBSerial(1004));

    // When no table matches, the object that was asked about is given back unchanged, so a caller
    // can detect this by comparing the two.
    definition.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("НетТакой"));
    QVERIFY(objectHelper->getObjectInfoOfUserDataUnitObjectInfo(unit) == unit);
    // Now the table alias is a known one and the type alias is not: both parts have to match.
    definition.properties.insert(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Нечто"));
    definition.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Склады"));
    QVERIFY(objectHelper->getObjectInfoOfUserDataUnitObjectInfo(unit) == unit);
}

// The guiless main makes a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(DbDataUnitsTest)
#include "tst_db_dataunits.moc"
