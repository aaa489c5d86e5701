// Object descriptions read from the meta schema of the demo database: every
// demo table with its fields, groups and links, single fields, the code and
// uuid pseudo-fields and groups answered from the table's description,
// types, filters and their meta-query condition, the plain field lists,
// link tables and fields of part tables, primary tables, the history table,
// and the members of a complex field (added to the demo by the fixture).

#include "metabasetestenv.h"

#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "userdataunitproperties.h"
#include "tablelock.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// Additions to the live metabase of the demo: a complex type (a short name,
// a link to a store and an integer) used by a field of the organisations, a
// calculated field of the goods, a field whose default is an option, and a
// table of orders that shows a footer, filters of tables and fields.
const char *fixtureSql = R"sql(
INSERT INTO s_content_meta.t_type (id, module_id, base_type_id, alias, name_short, name_full, description, format) VALUES
    (1201, 2, 28, 'Адрес', 'complex_address', 'Адрес', 'Адрес организации', '');
INSERT INTO s_content_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, format) VALUES
    (1202, 2, 26, 1004, 'СкладАдреса', 'link', 'Склад адреса', 'fmt-link');
INSERT INTO s_content_meta.t_complex_type (module_id, parent_type_id, type_id, type_order) VALUES
    (2, 1201, 15, 3), (2, 1201, 11, 1), (2, 1201, 1202, 2);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_order) VALUES
    (2013, 2, 1002, 1201, 1, 'Адрес', 'address', 'Адрес', 3);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          calc_field, save_calc_value, formula, view_format, view_order) VALUES
    (2025, 2, 1003, 17, 1, 'Стоимость', 'cost', 'Стоимость', true, false, '  (Цена * 2) ', 'Не выбран#', 5),
    (2026, 2, 1003, 17, 1, 'Наценка', 'margin', 'Наценка', false, false, 'Цена', 'руб.', 6);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          default_value, default_value_option_id, view_order) VALUES
    (2032, 2, 1004, 11, 1, 'Валюта', 'currency', 'Валюта', 'USD', 5003, 2);
UPDATE s_content_meta.t_table SET show_basement = true WHERE id = 1006;
INSERT INTO s_content_meta.t_table_filter (module_id, table_id, value_option_id, value_query, resettable, use_in_data_units) VALUES
    (2, 1004, 5003, 'ignored', false, true);
INSERT INTO s_content_meta.t_table_filter (module_id, table_id, value_query, value_query_comment, resettable, use_in_data_units) VALUES
    (2, 1003, 'Номенклатура.ПризнакГруппы = FALSE', 'Только элементы', true, false);
INSERT INTO s_content_meta.t_table_field_filter (module_id, table_field_id, expression_table_field_id, value_table_field_id,
                                                 value_option_id, value_query, value_query_comment, operator, is_default, type_id) VALUES
    (2, 2063, NULL, NULL, NULL, 'Количество > 0', '', NULL, false, 15),
    (2, 2072, 2024, 2054, 5003, 'ignored', '', '<>', true, NULL),
    (2, 2012, NULL, NULL, NULL, NULL, NULL, '=', true, NULL);
UPDATE s_content_meta.t_type SET view_format = 'денежный' WHERE id = 17;
UPDATE s_content_meta.t_table_field SET unique_field = true, properties = 'uniqueFieldGroups:orgkey' WHERE id IN (2012, 2013);
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                                    parent_table_id, parent_table_field_id, parent_link_table_field_id) VALUES
    (1013, 2, 1, 'Подчиненная', 'dict_sub', 'Подчиненная', NULL, 1003, 2021, 2022);
)sql";

// Sorting removes the view order from the comparison, so a test that uses this checks which fields
// are there and not how they are arranged.
QStringList sortedAliases(const QList<FieldInfo> &fields)
{
    QStringList aliases = FieldInfo::getFieldInfoListMetaAliases(fields);
    aliases.sort();
    return aliases;
}

// Finds a field by the id kept in its properties. When there is none it returns an empty
// FieldInfo, so a missing field shows up as a failed comparison and not as a crash. A field
// without the property counts as id 0.
FieldInfo memberById(const QList<FieldInfo> &fields, DBSerial id)
{
    for (const FieldInfo &field : fields) {
        if (field.properties.value(QStringLiteral("id")).toULongLong() == id)
            return field;
    }
    return FieldInfo();
}

} // namespace

// The slots run in the order of declaration and share the database and the helper's caches, so
// their order matters. The complex-field test deletes the members of the address type, and the
// later test of unique combinations still gets them from the cache; a clearCache between the two
// would break it. The tests with locked tables come last, and one of them empties that cache.
class DbDescriptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void demoTableIsDescribed_data();
    void demoTableIsDescribed();
    void fieldDescriptionsCarryTypesLinksAndGroups();
    void calculatedFieldsAndDefaults();
    void fieldsCodeUuidAndGroupsComeFromTheTable();
    void descriptionsAreCachedUnderTheirLookupText();
    void typesAreDescribed();
    void objectsWithoutReaderAreEmpty();
    void complexFieldMembersAreReadOnceInOrder();

    void filtersOfTablesAndFields();
    void plainFieldListsAndCaptions();
    void linkTableAndLinkFieldOfAPartTable();
    void primaryTableOfAnUntouchableCopy();
    void historyTable();
    void serverEntries();
    void tableWithoutEntityNameAndWithParents();
    void uniqueCombinationsOfDemoTables();
    void storedDescriptionsReachTheCacheTable();
    void aTableWhoseFieldsWereNotReadIsNotKept();
    void complexMembersNotReadAreAskedAgain();
    void linkAnswersNotReadAreAskedAgain_data();
    void linkAnswersNotReadAreAskedAgain();

private:
    void whileLocked(const QString &table, const std::function<void()> &body);

    // The tests also use it directly, to change the metadata behind the helper's back and to look
    // into the stored cache table.
    zvtest::TestDatabase m_db{QStringLiteral("zvfields")};
};

void DbDescriptionsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals();
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    // The demo must be open first: the fixture alters its tables and adds fields to them by id. It
    // runs before the caches are prepared below, so the tests see the demo together with these
    // additions.
    QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();

    // The object data helper fills the option cache at start-up; the
    // option named by a field default is enough here.
    ObjectHelper::OptionCache currency;
    // The id 5003 is the one the fixture uses for the default of the currency field and for two
    // filters. The tests expect the name set below, written between @ signs, wherever the option
    // is used as a value.
    currency.objectInfo = ObjectInfo(QStringLiteral("option"), 5003);
    currency.id = 5003;
    currency.name = QStringLiteral("ВалютаУчета");
    currency.value = QStringLiteral("RUB");
    objectHelper->addOption(currency);
}

void DbDescriptionsTest::cleanupTestCase()
{
    // The guard is for a run in which initTestCase ended before the helpers were created.
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

// The fields may be listed in any order because the test sorts them; the groups are compared in
// the order given.
void DbDescriptionsTest::demoTableIsDescribed_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<DBSerial>("id");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("typeAlias");
    QTest::addColumn<QString>("editType");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("footer");

    QTest::newRow("dictionary") << "dict_table" << DBSerial(1001) << "Пользователи" << "dict_users"
                                << "СсылкаНаПользователи" << "dict"
                                << QStringList{"АктивенПо", "АктивенС", "Администратор", "Логин", "Наименование",
                                               "Пароль", "Соль"}
                                << QStringList() << false;
    // Адрес is the complex field added by the fixture. It counts as one field here; its members
    // are not listed beside it.
    QTest::newRow("dictionary with a complex field")
        << "dict_table" << DBSerial(1002) << "Организации" << "dict_organizations" << "СсылкаНаОрганизации"
        << "dict" << QStringList{"Адрес", "ИНН", "Наименование"} << QStringList() << false;
    // Стоимость and Наценка come from the fixture. The calculated one is listed like the others.
    QTest::newRow("hierarchical dictionary")
        << "dict_table" << DBSerial(1003) << "Номенклатура" << "dict_goods" << "СсылкаНаНоменклатура" << "dict"
        << QStringList{"Наименование", "Наценка", "ИдентификаторРодительскойЗаписи", "Стоимость", "Цена", "ПризнакГруппы"}
        << QStringList{"Основное"} << false;
    // The one row with a footer: the fixture switches show_basement on for this table.
    QTest::newRow("function table") << "function_table" << DBSerial(1006) << "Заказы" << "func_orders"
                                    << "СсылкаНаЗаказы" << "function"
                                    << QStringList{"Дата", "Номер", "Организация", "Зафиксирован"} << QStringList()
                                    << true;
    // The type alias is empty here and for the register, while the dictionaries and the orders
    // have one starting with СсылкаНа.
    QTest::newRow("part table") << "part_table" << DBSerial(1007) << "СтрокиЗаказа" << "part_order_lines" << ""
                                << "part"
                                << QStringList{"Количество", "Номенклатура", "ПорядковыйНомер", "Ссылка", "Цена"}
                                << QStringList() << false;
    QTest::newRow("register") << "register_table" << DBSerial(1008) << "ОстаткиТоваров" << "reg_stock" << ""
                              << "register" << QStringList{"Количество", "Номенклатура", "Регистратор", "Склад"}
                              << QStringList() << false;
    QTest::newRow("untouchable history dictionary")
        << "dict_table" << DBSerial(1) << "ИсторияИзменений" << "dict_change_history" << "СсылкаНаИсторияИзменений"
        << "dict"
        << QStringList{"ВремяДействия", "ИзмененныеДанные", "КодЗаписи", "Операция", "Пользователь", "Псевдоним",
                       "УУИДЗаписи"}
        << QStringList() << false;
}

void DbDescriptionsTest::demoTableIsDescribed()
{
    QFETCH(QString, purpose);
    QFETCH(DBSerial, id);
    QFETCH(QString, alias);
    QFETCH(QString, tableName);
    QFETCH(QString, typeAlias);
    QFETCH(QString, editType);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, groups);
    QFETCH(bool, footer);
    fields.sort();

    const ObjectInfo table(purpose, id);
    // The last argument switches the cache off, so the description is read from the metabase and
    // does not depend on what earlier tests have asked for.
    const FieldInfo description = objectHelper->getObject(QString(), table, ObjectInfo(), false);
    QCOMPARE(description.fieldName, tableName);
    QCOMPARE(description.fieldMetaAlias, alias);
    QCOMPARE(description.tableMetaAlias, alias);
    QCOMPARE(description.tableSchema, QStringLiteral("s_content"));
    QCOMPARE(description.tableName, tableName);
    QCOMPARE(description.tablePurpose, purpose);
    QCOMPARE(description.fieldType.editType, editType);
    QCOMPARE(description.fieldType.typeAlias, typeAlias);
    QCOMPARE(sortedAliases(description.childFields), fields);
    QStringList groupNames;
    for (const FieldInfo &group : description.childFieldGroups)
        groupNames.append(group.fieldName);
    QCOMPARE(groupNames, groups);
    // The footer is judged only by whether a basement formula exists; its text is not compared.
    QCOMPARE(!description.basementFormula.isEmpty(), footer);
    // None of these tables has a parent table, and then the key is missing altogether instead of
    // holding 0. A table with parents is checked in a test of its own.
    QVERIFY(!description.properties.contains(QStringLiteral("pti")));
    // The fields repeat the alias and purpose of their table, so a field taken out of the
    // description still tells where it belongs.
    for (const FieldInfo &field : description.childFields) {
        QCOMPARE(field.tableMetaAlias, alias);
        QCOMPARE(field.tablePurpose, purpose);
        QCOMPARE(field.properties.value(QStringLiteral("ig")).toBool(), false);
    }
}

// Checks the details that the table-driven test leaves out, on a dictionary, a register and a part
// table. Fields are picked by their metabase id, so a change of the view order does not disturb
// the test.
void DbDescriptionsTest::fieldDescriptionsCarryTypesLinksAndGroups()
{
    const FieldInfo goods = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 1003),
                                                    ObjectInfo());
    // The parent field of the goods refers to the goods themselves, so the linked table in its
    // properties is the same 1003 that is being described.
    const FieldInfo parent = memberById(goods.childFields, 2022);
    QCOMPARE(parent.fieldName, QStringLiteral("parent"));
    QCOMPARE(parent.fieldType.editType, QStringLiteral("link"));
    QCOMPARE(parent.fieldType.typeAlias, QStringLiteral("СсылкаНаНоменклатура"));
    QCOMPARE(parent.fieldType.fieldKind, QStringLiteral("field"));
    QCOMPARE(parent.currentType, QStringLiteral("СсылкаНаНоменклатура"));
    QCOMPARE(parent.properties.value(QStringLiteral("ltid")).toULongLong(), DBSerial(1003));
    QCOMPARE(parent.properties.value(QStringLiteral("ltma")).toString(), QStringLiteral("Номенклатура"));
    // A marker and not the alias of a real field: it stands where the linked table's view field is
    // meant.
    QCOMPARE(parent.properties.value(QStringLiteral("lfma")).toString(), QStringLiteral("@tableView@"));
    QCOMPARE(parent.properties.value(QStringLiteral("pr")).toString(), QStringLiteral("table_field"));

    const FieldInfo name = memberById(goods.childFields, 2021);
    QVERIFY(name.viewField);
    QVERIFY(name.forTextSearch);
    QVERIFY(name.necessaryField);
    // A field refers to its group by an alias generated from the group's name. The group carries
    // the same generated alias, as checked below, and that is how the two are matched.
    QCOMPARE(name.fieldGroupMetaAlias, FieldInfo::generateFieldGroupMetaAlias(QStringLiteral("Основное")));
    // A field with a plain type has no linked table, and the key is absent then.
    QVERIFY(!name.properties.contains(QStringLiteral("ltid")));
    // A field outside any group still gets a group alias, generated from an empty name.
    QVERIFY(memberById(goods.childFields, 2024).fieldGroupMetaAlias
            == FieldInfo::generateFieldGroupMetaAlias(QString()));

    // value(0) gives an empty FieldInfo when there are no groups, so the checks below would fail
    // instead of reading past the end.
    const FieldInfo group = goods.childFieldGroups.value(0);
    QCOMPARE(group.fieldMetaAlias, FieldInfo::generateFieldGroupMetaAlias(QStringLiteral("Основное")));
    QCOMPARE(group.fieldType.editType, QStringLiteral("group"));
    QCOMPARE(group.properties.value(QStringLiteral("pr")).toString(), QStringLiteral("table_field_group"));
    QCOMPARE(group.properties.value(QStringLiteral("ig")).toBool(), true);
    QCOMPARE(group.properties.value(QStringLiteral("id")).toULongLong(), DBSerial(2501));

    // A register's fields say whether they are dimensions or values.
    const FieldInfo stock = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("register_table"), 1008),
                                                    ObjectInfo());
    // Field 2071, the store, is a dimension, and 2073, the quantity, is a value. The difference
    // shows in the pr property and, for the dimension, in the purpose held by its type.
    QCOMPARE(memberById(stock.childFields, 2071).properties.value(QStringLiteral("pr")).toString(),
             QStringLiteral("register_dimension_field"));
    QCOMPARE(memberById(stock.childFields, 2073).properties.value(QStringLiteral("pr")).toString(),
             QStringLiteral("register_value_field"));
    QCOMPARE(memberById(stock.childFields, 2071).fieldType.fieldPurpose, QStringLiteral("dimension"));

    const FieldInfo lines = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("part_table"), 1007),
                                                    ObjectInfo());
    // A part table names itself as its linked table: the id in the property is its own.
    QCOMPARE(lines.properties.value(QStringLiteral("ltid")).toString(), QStringLiteral("1007"));
    // The field that ties a line to its order is of kind "system", unlike the parent field of the
    // goods, which is of kind "field" although it is a link too.
    QCOMPARE(memberById(lines.childFields, 2061).fieldType.fieldKind, QStringLiteral("system"));
    QCOMPARE(memberById(lines.childFields, 2061).properties.value(QStringLiteral("pr")).toString(),
             QStringLiteral("part_table_field"));
}

void DbDescriptionsTest::calculatedFieldsAndDefaults()
{
    const FieldInfo goods = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 1003),
                                                    ObjectInfo());
    const FieldInfo cost = memberById(goods.childFields, 2025);
    // The fixture stores the formula with spaces at both ends; they are trimmed, and the brackets
    // inside are kept.
    QCOMPARE(cost.formula, QStringLiteral("(Цена * 2)"));
    QVERIFY(cost.calcField);
    // A calculated field cannot be edited, although the fixture sets nothing but the calculated
    // switch and the formula.
    QVERIFY(!cost.editable);
    QCOMPARE(cost.properties.value(QStringLiteral("cf")).toBool(), true);
    QCOMPARE(cost.properties.value(QStringLiteral("scv")).toBool(), false);
    // The field's own format in the fixture is "Не выбран#", which counts as no choice, so the
    // format of its type 17 is used. The margin below has the same type but a format of its own,
    // and that one wins.
    QCOMPARE(cost.properties.value(QStringLiteral("vf")).toString(), QStringLiteral("денежный"));

    // A formula without the calculated switch is dropped.
    const FieldInfo margin = memberById(goods.childFields, 2026);
    QVERIFY(margin.formula.isEmpty());
    QVERIFY(!margin.calcField);
    QVERIFY(margin.editable);
    // For a field that is not calculated the key is missing, not false.
    QVERIFY(!margin.properties.contains(QStringLiteral("cf")));
    QCOMPARE(margin.properties.value(QStringLiteral("vf")).toString(), QStringLiteral("руб."));

    // A default taken from an option refers to the option's current value.
    const FieldInfo stores = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 1004),
                                                     ObjectInfo());
    const FieldInfo currency = memberById(stores.childFields, 2032);
    // Neither the stored default USD nor the option's value RUB appears: the field holds the
    // option's name between @ signs, to be resolved later.
    QCOMPARE(currency.currentValue.toString(), QStringLiteral("@ВалютаУчета@"));
    QCOMPARE(currency.currentView, QStringLiteral("@ВалютаУчета@"));
}

// Objects that belong to a table are answered from the description of that table, which is passed
// as the third argument. Fields and groups are found by id; the code and uuid pseudo-fields have
// no id and are built from the table's data.
void DbDescriptionsTest::fieldsCodeUuidAndGroupsComeFromTheTable()
{
    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    QCOMPARE(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("table_field"), 2023), goods).fieldName,
             QStringLiteral("price"));
    // 2011 is not a field of the goods, so the answer is empty.
    QVERIFY(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("table_field"), 2011), goods).isEmpty());
    QCOMPARE(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("table_field_group"), 2501), goods).fieldName,
             QStringLiteral("Основное"));
    // A record is described by its table.
    QCOMPARE(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_item"), 3), goods).fieldMetaAlias,
             QStringLiteral("Номенклатура"));

    const FieldInfo code =
        objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("table_field_code")), goods);
    QCOMPARE(code.fieldName, QStringLiteral("id"));
    QCOMPARE(code.fieldMetaAlias, QStringLiteral("Код"));
    QCOMPARE(code.description, QStringLiteral("Код"));
    // The comment of a pseudo-field carries the purpose of the owning table. Its tablePurpose
    // holds the text passed as the first argument instead: empty here, and "x" for the uuid below.
    QCOMPARE(code.comment, QStringLiteral("dict_table"));
    QCOMPARE(code.tablePurpose, QString());
    QCOMPARE(code.tableName, QStringLiteral("dict_goods"));
    QCOMPARE(code.fieldType.editType, QStringLiteral("integer"));

    // The purpose with the part_ prefix is understood as well, and the non-empty first argument
    // shows where that text ends up.
    const FieldInfo uuid = objectHelper->getObject(QStringLiteral("x"), ObjectInfo(QStringLiteral("part_table_field_uuid")),
                                                   ObjectInfo(QStringLiteral("part_table"), 1007));
    QCOMPARE(uuid.fieldName, QStringLiteral("uuid"));
    QCOMPARE(uuid.fieldMetaAlias, QStringLiteral("УУИД"));
    QCOMPARE(uuid.tablePurpose, QStringLiteral("x"));
    QCOMPARE(uuid.fieldType.editType, QStringLiteral("string"));

    // Without a described table there is nothing to build the pseudo-field from, so it is empty
    // and not a half-filled code field.
    QVERIFY(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("table_field_code")),
                                    ObjectInfo(QStringLiteral("dict_table"), 999999))
                .isEmpty());
}

// The cache key is made of the lookup text, the object and its parent object. The test first shows
// that an uncached read leaves no entry, then that two texts make two entries, and last that an
// entry outlives a change of the metadata.
void DbDescriptionsTest::descriptionsAreCachedUnderTheirLookupText()
{
    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    // Earlier tests have read the goods through the cache; without clearing it the check for an
    // absent entry would find theirs.
    objectHelper->clearObjectCaches();
    objectHelper->getObject(QString(), goods, ObjectInfo(), false);
    QVERIFY(objectHelper->objectCacheCopy(QString(), goods, ObjectInfo()).fieldInfo.isEmpty());

    const FieldInfo plain = objectHelper->getObject(QString(), goods, ObjectInfo());
    // The lookup text also changes the result: the first field group is named after it. An entry
    // shared by both texts would therefore give one of the callers the wrong group name.
    const FieldInfo forFilters = objectHelper->getObject(QStringLiteral("Фильтр"), goods, ObjectInfo());
    QCOMPARE(plain.childFieldGroups.value(0).fieldName, QStringLiteral("Основное"));
    QCOMPARE(forFilters.childFieldGroups.value(0).fieldName, QStringLiteral("Фильтр"));
    QCOMPARE(objectHelper->objectCacheCopy(QString(), goods, ObjectInfo()).fieldInfo.fieldMetaAlias,
             QStringLiteral("Номенклатура"));
    QCOMPARE(objectHelper->objectCacheCopy(QStringLiteral("Фильтр"), goods, ObjectInfo())
                 .fieldInfo.childFieldGroups.value(0)
                 .fieldName,
             QStringLiteral("Фильтр"));

    // The cached description answers even after the metadata changed.
    QString error;
    // Changed by plain SQL, so the helper is not told and has no reason to drop its entry.
    QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table SET name_full = 'Товары' WHERE id = 1003"), &error),
             qPrintable(error));
    QCOMPARE(objectHelper->getObject(QString(), goods, ObjectInfo()).comment, QStringLiteral("Номенклатура"));
    // Reading without the cache sees the new name at once, which proves that the update arrived
    // and that the old name above came from the cache.
    QCOMPARE(objectHelper->getObject(QString(), goods, ObjectInfo(), false).comment, QStringLiteral("Товары"));
    // The name is put back because the tests that follow use the same database.
    QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table SET name_full = 'Номенклатура' WHERE id = 1003"),
                         &error),
             qPrintable(error));
}

void DbDescriptionsTest::typesAreDescribed()
{
    const FieldInfo text = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("common_type"), 11), ObjectInfo());
    QCOMPARE(text.fieldName, QStringLiteral("t_short_name"));
    QCOMPARE(text.fieldMetaAlias, QStringLiteral("КраткоеНаименование"));
    QCOMPARE(text.fieldType.editType, QStringLiteral("string"));
    // A common type belongs to no table, so both the table name and the linked table are empty.
    QVERIFY(text.tableName.isEmpty());
    QVERIFY(!text.properties.contains(QStringLiteral("ltid")));

    const FieldInfo link = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("linked_type"), 1103), ObjectInfo());
    QCOMPARE(link.fieldType.editType, QStringLiteral("link"));
    QCOMPARE(link.fieldType.tableType, QStringLiteral("dict"));
    // For a linked type the table fields describe the table that the link points to.
    QCOMPARE(link.tableName, QStringLiteral("dict_goods"));
    QCOMPARE(link.tableMetaAlias, QStringLiteral("Номенклатура"));
    QCOMPARE(link.properties.value(QStringLiteral("ltid")).toULongLong(), DBSerial(1003));
    QCOMPARE(link.properties.value(QStringLiteral("ltma")).toString(), QStringLiteral("Номенклатура"));

    // An unknown type id gives an empty description.
    QVERIFY(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("common_type"), 987654), ObjectInfo()).isEmpty());
}

void DbDescriptionsTest::objectsWithoutReaderAreEmpty()
{
    // Procedures and subsystems have no description of this kind. The answer is empty, the same as
    // for a table id that does not exist.
    QVERIFY(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("procedure"), 3001), ObjectInfo()).isEmpty());
    QVERIFY(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("subsystem"), 4001), ObjectInfo()).isEmpty());
    QVERIFY(objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 999999), ObjectInfo()).isEmpty());

    // A user data unit without a definition behind it: the empty answer has no table alias either.
    const FieldInfo bare = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("user_data_unit")), ObjectInfo());
    QVERIFY(bare.isEmpty());
    QVERIFY(bare.tableMetaAlias.isEmpty());

    UserDataUnitProperties definition;
    definition.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Склады"));
    // The definition is held by pointer, so it has to stay alive for as long as the object is
    // used.
    const ObjectInfo unit(QStringLiteral("user_data_unit"),
                          QVariantMap{{QStringLiteral("userDataUnitProperties"),
                                       QVariant::fromValue(UserDataUnitPropertiesPointer(&definition))}});
    const FieldInfo described = objectHelper->getObject(QString(), unit, ObjectInfo());
    // isEmpty() is true although the table alias is filled in, so an empty description may still
    // carry that alias.
    QVERIFY(described.isEmpty());
    QCOMPARE(described.tableMetaAlias, QStringLiteral("Склады"));
}

void DbDescriptionsTest::complexFieldMembersAreReadOnceInOrder()
{
    const FieldInfo organisations = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 1002),
                                                            ObjectInfo(), false);
    const FieldInfo address = memberById(organisations.childFields, 2013);
    QCOMPARE(address.fieldType.editType, QStringLiteral("complex"));
    const QList<FieldInfo> &members = address.complexFields;
    QCOMPARE(members.size(), 3);
    // A member is named after the field with its position added. The fixture inserts the members
    // with type_order 3, 1, 2, so the names and types below also prove that they are sorted by
    // type_order and not by insertion.
    QCOMPARE(members.at(0).fieldName, QStringLiteral("address_1"));
    QCOMPARE(members.at(1).fieldName, QStringLiteral("address_2"));
    QCOMPARE(members.at(2).fieldName, QStringLiteral("address_3"));
    for (const FieldInfo &member : members) {
        // The members share the alias and the table of their field; only the database name and the
        // type tell them apart.
        QCOMPARE(member.fieldMetaAlias, QStringLiteral("Адрес"));
        QCOMPARE(member.tableName, QStringLiteral("dict_organizations"));
        QCOMPARE(member.fieldType.fieldKind, QStringLiteral("field"));
    }
    QCOMPARE(members.at(0).fieldType.editType, QStringLiteral("string"));
    // The comment of a member is the full name of its type, not that of the complex field.
    QCOMPARE(members.at(0).comment, QStringLiteral("Краткое наименование"));
    QCOMPARE(members.at(1).fieldType.editType, QStringLiteral("link"));
    QCOMPARE(members.at(1).fieldType.typeAlias, QStringLiteral("СкладАдреса"));
    QCOMPARE(members.at(1).properties.value(QStringLiteral("ltid")).toULongLong(), DBSerial(1004));
    QCOMPARE(members.at(1).properties.value(QStringLiteral("ltma")).toString(), QStringLiteral("Склады"));
    // The value is the format given to the linked type in the fixture.
    QCOMPARE(members.at(1).properties.value(QStringLiteral("ve")).toString(), QStringLiteral("fmt-link"));
    QCOMPARE(members.at(2).fieldType.editType, QStringLiteral("integer"));

    // The member for a type alias, and the field itself for a type that is not one of them.
    QCOMPARE(objectHelper->getFieldInfoByType(address, QStringLiteral("СкладАдреса")).fieldName,
             QStringLiteral("address_2"));
    // An alias that is not among the members gives the complex field itself, so the caller gets a
    // usable field and not an empty one.
    QCOMPARE(objectHelper->getFieldInfoByType(address, QStringLiteral("Нет")).fieldName, QStringLiteral("address"));

    // Answers come from the complex-field cache once read, empty ones too.
    QString error;
    // The rows are not put back. From here on the three members exist only in the complex-field
    // cache, and the later test of unique combinations relies on that.
    QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_complex_type WHERE parent_type_id = 1201"), &error),
             qPrintable(error));
    QCOMPARE(objectHelper->getComplexFields(address).size(), 3);
    // A field name that was never asked for makes a key that is not in the cache, so this call has
    // to read, and it finds nothing.
    FieldInfo missing = address;
    missing.fieldName = QStringLiteral("no_such_field");
    missing.properties.remove(QStringLiteral("u"));
    QVERIFY(objectHelper->getComplexFields(missing).isEmpty());
    // The key is built from the field name, the table name and a last part, which is "f" for a
    // field without a copy mark. Finding the key here shows that the empty answer was kept.
    QVERIFY(objectHelper->complexFieldsCaches.contains(QStringLiteral("no_such_field_dict_organizations_f")));
    // A field of an untouchable copy is kept apart under its mark.
    FieldInfo copy = address;
    copy.properties.insert(QStringLiteral("u"), QStringLiteral("copy1"));
    // Empty although the cache holds three members for the same field and table: with the mark as
    // the last part of its key the copy does not see them, and the rows are deleted by now.
    QVERIFY(objectHelper->getComplexFields(copy).isEmpty());
    QVERIFY(objectHelper->complexFieldsCaches.contains(QStringLiteral("address_dict_organizations_copy1")));
}

void DbDescriptionsTest::filtersOfTablesAndFields()
{
    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    const QList<FieldInfo> goodsFilters = objectHelper->getTableFilters(goods);
    QCOMPARE(goodsFilters.size(), 1);
    const FieldInfo tableFilter = goodsFilters.first();
    // A table filter belongs to no field, so it goes under a fixed field name.
    QCOMPARE(tableFilter.fieldName, QStringLiteral("customFilterFieldName"));
    // The condition is put into brackets, which lets it be joined with others without changing its
    // meaning.
    QCOMPARE(tableFilter.currentValue.toString(), QStringLiteral("(Номенклатура.ПризнакГруппы = FALSE)"));
    QCOMPARE(tableFilter.properties.value(QStringLiteral("e")).toBool(), true);
    // Follows use_in_data_units, which the fixture sets to false here and to true for the filter
    // of the stores below.
    QCOMPARE(tableFilter.properties.value(QStringLiteral("us")).toBool(), false);
    // The comment of the filter's query is buried in the filter map: the first entry of the list
    // under "c", there under "ev".
    const QVariantMap filterMap = tableFilter.properties.value(QStringLiteral("f")).toMap();
    QCOMPARE(filterMap.value(QStringLiteral("c")).toList().value(0).toMap().value(QStringLiteral("ev")).toString(),
             QStringLiteral("Только элементы"));
    QCOMPARE(objectHelper->getTableFiltersForMetaSQL(goods), QStringLiteral("(Номенклатура.ПризнакГруппы = FALSE)"));

    // The order lines' goods field has a default filter on the goods' group
    // switch (and an ordinary one of its own); the part table gathers the
    // default one from its part-table fields.
    const ObjectInfo goodsField(QStringLiteral("part_table_field"), 2063);
    // The second argument chooses between the default filters (true) and the ordinary ones (left
    // out). The field has one of each, so a size of 1 also shows that the two are not mixed.
    const QList<FieldInfo> defaults = objectHelper->getTableFieldFilters(goodsField, true);
    QCOMPARE(defaults.size(), 1);
    const FieldInfo fieldFilter = defaults.first();
    // The filter sits on the goods field of the order lines, but its expression is a field of the
    // goods table, so the answer describes that field. Its condition names it only by the marker
    // @filterfield@.
    QCOMPARE(fieldFilter.fieldMetaAlias, QStringLiteral("ПризнакГруппы"));
    QCOMPARE(fieldFilter.tableMetaAlias, QStringLiteral("Номенклатура"));
    QCOMPARE(fieldFilter.currentValue.toString(), QStringLiteral("(@filterfield@ = FALSE)"));
    QVERIFY(fieldFilter.properties.contains(QStringLiteral("f")));
    // This filter has no type, and then the key holds 0. The ordinary filter below has type 15.
    QCOMPARE(fieldFilter.properties.value(QStringLiteral("ftid")).toULongLong(), DBSerial(0));

    const ObjectInfo lines(QStringLiteral("part_table"), 1007);
    // One and not two: the ordinary filter of the goods field is not gathered.
    QCOMPARE(objectHelper->getTableFilters(lines).size(), 1);
    const QString condition = objectHelper->getTableFiltersForMetaSQL(lines);
    // The filter's own value holds just the marker, so finding the field's alias in the condition
    // shows that the field was brought in. The exact wording is left open.
    QVERIFY2(condition.startsWith(QLatin1Char('(')) && condition.contains(QStringLiteral("ПризнакГруппы")),
             qPrintable(condition));

    // The own field when no expression field is named; the field of another
    // table when a value field is named (the option is then not used); an
    // option as a table filter's value; a filter without any source.
    const QList<FieldInfo> ordinary = objectHelper->getTableFieldFilters(goodsField);
    QCOMPARE(ordinary.size(), 1);
    QCOMPARE(ordinary.first().fieldName, QStringLiteral("goods"));
    QCOMPARE(ordinary.first().currentValue.toString(), QStringLiteral("(Количество > 0)"));
    QCOMPARE(ordinary.first().properties.value(QStringLiteral("ftid")).toULongLong(), DBSerial(15));
    // The fixture leaves the comment of this query empty, so a fixed caption takes its place.
    QCOMPARE(ordinary.first().properties.value(QStringLiteral("f")).toMap().value(QStringLiteral("c")).toList().value(0)
                 .toMap().value(QStringLiteral("ev")).toString(),
             QStringLiteral("Из запроса"));

    // The register's fields are found under its table fields.
    const QList<FieldInfo> stockFilters = objectHelper->getTableFilters(ObjectInfo(QStringLiteral("register_table"), 1008));
    QCOMPARE(stockFilters.size(), 1);
    // The fixture gives this filter a value field, an option and a query at once. The value field
    // wins: it is written as table and field between # signs, with the operator from the row.
    QCOMPARE(stockFilters.first().currentValue.toString(), QStringLiteral("(@filterfield@ <> #Заказы.Зафиксирован#)"));
    QVERIFY(stockFilters.first().properties.contains(QStringLiteral("f")));

    const QList<FieldInfo> storeFilters = objectHelper->getTableFilters(ObjectInfo(QStringLiteral("dict_table"), 1004));
    QCOMPARE(storeFilters.size(), 1);
    // The option wins over the query text, which is "ignored" in the fixture.
    QCOMPARE(storeFilters.first().currentValue.toString(), QStringLiteral("(@ВалютаУчета@)"));
    QCOMPARE(storeFilters.first().properties.value(QStringLiteral("us")).toBool(), true);

    const QList<FieldInfo> empty =
        objectHelper->getTableFieldFilters(ObjectInfo(QStringLiteral("table_field"), 2012), true);
    // The row is still returned, described by the field it sits on, but without the "f" map, since
    // it has neither a value field, an option nor a query.
    QCOMPARE(empty.size(), 1);
    QCOMPARE(empty.first().fieldName, QStringLiteral("inn"));
    QVERIFY(!empty.first().properties.contains(QStringLiteral("f")));
    QVERIFY(empty.first().properties.contains(QStringLiteral("ftid")));
    // Such a filter adds nothing to the condition of its table.
    QVERIFY(objectHelper->getTableFiltersForMetaSQL(ObjectInfo(QStringLiteral("dict_table"), 1002)).isEmpty());

    QVERIFY(objectHelper->getTableFilters(ObjectInfo(QStringLiteral("dict_table"), 1001)).isEmpty());
    QVERIFY(objectHelper->getTableFiltersForMetaSQL(ObjectInfo(QStringLiteral("dict_table"), 1001)).isEmpty());
}

// These getters list fields and groups without building the whole table description. Some values
// differ from that description: the field names its group by the plain name, and the caption can
// be switched by options.
void DbDescriptionsTest::plainFieldListsAndCaptions()
{
    const ObjectInfo stock(QStringLiteral("register_table"), 1008);
    // Takes away the lines logged so far, so that the check below sees only those of the next two
    // calls.
    zvmetabasetest::takeLogLines();
    const QList<FieldInfo> fields = objectHelper->getTableFields(stock);
    objectHelper->getTableFieldGroups(stock);
    // The statements are filled once: no warning of a text filled twice.
    QCOMPARE(zvmetabasetest::takeLogLines().filter(QStringLiteral("QString::arg")), QStringList());
    QCOMPARE(sortedAliases(fields), (QStringList{"Количество", "Номенклатура", "Регистратор", "Склад"}));
    for (const FieldInfo &field : fields) {
        const DBSerial id = field.properties.value(QStringLiteral("id")).toULongLong();
        // The two dimensions are 2071 and 2072; the other fields of the register, the registrar
        // included, count as values.
        const QString expected = id == 2071 || id == 2072 ? QStringLiteral("register_dimension_field")
                                                          : QStringLiteral("register_value_field");
        QCOMPARE(field.properties.value(QStringLiteral("pr")).toString(), expected);
        // Without a group the id is 0 and the alias is empty, whereas the full description gives
        // an alias generated from the empty name.
        QCOMPARE(field.properties.value(QStringLiteral("gid")).toULongLong(), DBSerial(0));
        QVERIFY(field.fieldGroupMetaAlias.isEmpty());
    }
    QVERIFY(objectHelper->getTableFieldGroups(stock).isEmpty());

    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    const FieldInfo price = memberById(objectHelper->getTableFields(goods), 2023);
    QCOMPARE(price.comment, QStringLiteral("Цена"));
    QCOMPARE(price.fieldGroupMetaAlias, QStringLiteral("Основное"));
    QCOMPARE(price.properties.value(QStringLiteral("gid")).toULongLong(), DBSerial(2501));
    QCOMPARE(price.fieldType.editType, QStringLiteral("rub"));
    // With showAliases the caption is the meta alias in place of the full name; with both asked
    // for, the alias follows the full name in brackets, as checked for field 2005 below.
    QCOMPARE(memberById(objectHelper->getTableFields(goods, {{QStringLiteral("showAliases"), true}}), 2022).comment,
             QStringLiteral("ИдентификаторРодительскойЗаписи"));
    const QVariantMap both{{QStringLiteral("showNamesAndAliases"), true}};
    QCOMPARE(memberById(objectHelper->getTableFields(ObjectInfo(QStringLiteral("dict_table"), 1001), both), 2005).comment,
             QStringLiteral("Соль пароля (Соль)"));

    const QList<FieldInfo> groups = objectHelper->getTableFieldGroups(goods);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().fieldName, QStringLiteral("Основное"));
    QCOMPARE(groups.first().properties.value(QStringLiteral("ig")).toBool(), true);
    QCOMPARE(groups.first().properties.value(QStringLiteral("pr")).toString(), QStringLiteral("table_field_group"));
    // In this list a group has the edit type "string"; in the table's full description it is
    // "group".
    QCOMPARE(groups.first().fieldType.editType, QStringLiteral("string"));
}

void DbDescriptionsTest::linkTableAndLinkFieldOfAPartTable()
{
    const ObjectInfo orders(QStringLiteral("function_table"), 1006);
    const ObjectInfo lines(QStringLiteral("part_table"), 1007);
    // A real part table is its own link table, so the answer has the purpose and id of the lines.
    const ObjectInfo linkTable = objectHelper->getLinkTable(orders, lines);
    QCOMPARE(linkTable.objectPurpose, QStringLiteral("part_table"));
    QCOMPARE(linkTable.objectId, DBSerial(1007));
    // The answer carries no module id, so code that needs the module must not take it from here.
    QCOMPARE(linkTable.moduleId, DBSerial(0));
    const FieldInfo linkField = objectHelper->getLinkField(orders, lines);
    QCOMPARE(linkField.fieldName, QStringLiteral("link"));
    QCOMPARE(linkField.fieldMetaAlias, QStringLiteral("Ссылка"));
    QCOMPARE(linkField.tableName, QStringLiteral("part_order_lines"));

    // A dictionary is no part table: the answer is the object itself and
    // the fixed link field, both kept in the per-object cache.
    const ObjectInfo stores(QStringLiteral("dict_table"), 1004);
    // Comparing the answer with the part that was passed in is how the missing link shows here.
    QVERIFY(objectHelper->getLinkTable(orders, stores) == stores);
    const FieldInfo fallback = objectHelper->getLinkField(orders, stores);
    QCOMPARE(fallback.fieldName, QStringLiteral("link"));
    // The fallback field has the literal text tableName as its table name. It is a placeholder,
    // not a table that can be queried.
    QCOMPARE(fallback.tableName, QStringLiteral("tableName"));
    // Both answers share the cache of the descriptions and are told apart by the lookup text:
    // Ссылка for the field and СвязаннаяТаблица for the table.
    QCOMPARE(objectHelper->objectCacheCopy(QStringLiteral("Ссылка"), orders, stores).fieldInfo.fieldName,
             QStringLiteral("link"));
    QVERIFY(objectHelper->objectCacheCopy(QStringLiteral("СвязаннаяТаблица"), orders, stores).resultObjectInfo == stores);

    // An owner that is not the part table's owner is not linked either.
    QVERIFY(objectHelper->getLinkTable(ObjectInfo(QStringLiteral("dict_table"), 1002), lines) == lines);
}

// A field marked with "u" is traced back to the ordinary table of the same database name, and the
// answer is the description of that table with its fields.
void DbDescriptionsTest::primaryTableOfAnUntouchableCopy()
{
    FieldInfo copy(QStringLiteral("copy"), QVariant(), QString(), QString());
    copy.tableName = QStringLiteral("dict_goods");
    copy.properties.insert(QStringLiteral("u"), QStringLiteral("copy1"));
    const FieldInfo primary = objectHelper->getPrimaryTableInfo(copy);
    QCOMPARE(primary.fieldMetaAlias, QStringLiteral("Номенклатура"));
    QCOMPARE(primary.tableName, QStringLiteral("dict_goods"));
    QVERIFY(!primary.childFields.isEmpty());

    FieldInfo unknown = copy;
    // When no table has the name, the field that was passed in comes back, recognised here by its
    // name "copy".
    unknown.tableName = QStringLiteral("no_such_table");
    QCOMPARE(objectHelper->getPrimaryTableInfo(unknown).fieldName, QStringLiteral("copy"));
    // The history dictionary is untouchable itself, so it is no primary table.
    FieldInfo history = copy;
    history.tableName = QStringLiteral("dict_change_history");
    QCOMPARE(objectHelper->getPrimaryTableInfo(history).fieldName, QStringLiteral("copy"));
}

void DbDescriptionsTest::historyTable()
{
    QCOMPARE(objectHelper->getHistoryTableAlias(), QStringLiteral("ИсторияИзменений"));
    const ObjectInfo history = objectHelper->getHistoryTableObjectInfo();
    QCOMPARE(history.objectPurpose, QStringLiteral("dict_table"));
    QCOMPARE(history.objectId, DBSerial(1));
    const QList<FieldInfo> fields = objectHelper->getHistoryTableFields();
    QCOMPARE(fields.size(), 7);
    // The field list comes as one text with its items joined by a comma, a space and a line break;
    // the same separator has to be used to split it. The seven fields come first, then the code
    // and the uuid, which makes nine items with the last two at 7 and 8.
    const QStringList items = objectHelper->getHistoryTableFieldsQuery().split(QStringLiteral(", \n"));
    QCOMPARE(items.size(), 9);
    QCOMPARE(items.at(7), QStringLiteral("ИсторияИзменений.Код AS Код"));
    QCOMPARE(items.at(8), QStringLiteral("ИсторияИзменений.УУИД AS УУИД"));
    QVERIFY(items.contains(QStringLiteral("ИсторияИзменений.Операция AS Операция")));
}

// Calls the overloads that take a request as a map and answer with a QVariant. The results are
// turned back into objects to compare them with what the direct calls give.
void DbDescriptionsTest::serverEntries()
{
    const ObjectInfo stores(QStringLiteral("dict_table"), 1004);
    objectHelper->clearObjectCaches();
    // The three keys carry the lookup text, the object and the parent object, in the order in
    // which the direct call takes them.
    const QVariantMap request{{QStringLiteral("oa"), QString()},
                              {QStringLiteral("oi"), stores.toMap(false)},
                              {QStringLiteral("poi"), ObjectInfo().toMap(false)}};
    const FieldInfo answered(objectHelper->getObject(request).toMap());
    QCOMPARE(answered.fieldMetaAlias, QStringLiteral("Склады"));
    // Without the key "a" in the request the answer is not put into the cache; the second request
    // sets it and the entry appears.
    QVERIFY(objectHelper->objectCacheCopy(QString(), stores, ObjectInfo()).fieldInfo.isEmpty());

    QVariantMap cached = request;
    cached.insert(QStringLiteral("a"), true);
    objectHelper->getObject(cached);
    QCOMPARE(objectHelper->objectCacheCopy(QString(), stores, ObjectInfo()).fieldInfo.fieldMetaAlias,
             QStringLiteral("Склады"));

    // A request that names no table gives an empty list.
    QVERIFY(objectHelper->getTableFields(QVariantMap()).toList().isEmpty());
    const QVariantList fields =
        objectHelper->getTableFields(QVariantMap{{QStringLiteral("toi"), stores.toMap(false)}}).toList();
    // The name of the store and the currency field added by the fixture.
    QCOMPARE(fields.size(), 2);
    const QVariantList registers =
        objectHelper->getCommitRegisters(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<DBSerial>(1006)}}).toList();
    // The order table 1006 writes to one register, the stock 1008; the answer is a list of objects
    // in map form.
    QCOMPARE(registers.size(), 1);
    QCOMPARE(ObjectInfo(registers.first().toMap()).objectId, DBSerial(1008));
}

void DbDescriptionsTest::tableWithoutEntityNameAndWithParents()
{
    const FieldInfo sub = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 1013), ObjectInfo());
    // The fixture leaves name_entity NULL, so a name is made from the word table and the id. The
    // table name is not affected, because it comes from name_short.
    QCOMPARE(sub.fieldName, QStringLiteral("table_1013"));
    QCOMPARE(sub.tableName, QStringLiteral("dict_sub"));
    QVERIFY(sub.childFields.isEmpty());
    QVERIFY(sub.childFieldGroups.isEmpty());
    // The three ids are those the fixture gives: parent table 1003, its field 2021 and the link
    // field 2022.
    QCOMPARE(sub.properties.value(QStringLiteral("pti")).toULongLong(), DBSerial(1003));
    QCOMPARE(sub.properties.value(QStringLiteral("ptfi")).toULongLong(), DBSerial(2021));
    QCOMPARE(sub.properties.value(QStringLiteral("ptдfi")).toULongLong(), DBSerial(2022));
    QCOMPARE(sub.properties.value(QStringLiteral("ltid")).toString(), QString());
    QVERIFY(sub.fieldType.typeAlias.isEmpty());
}

// The unique groups named in the fields' properties, with the members of a
// complex field tagged by the field, become the column lists of the
// constraints.
void DbDescriptionsTest::uniqueCombinationsOfDemoTables()
{
    // Builds the input for the helper: one list of columns for each group name found in the "ps"
    // text, such as uniqueFieldGroups:orgkey. The map sorts the groups by name, so the result does
    // not depend on the order of the fields.
    auto combinations = [](const FieldInfo &table) {
        QMap<QString, QStringList> groups;
        for (const FieldInfo &field : table.childFields) {
            const QString group =
                FieldInfo::getPropertyValue(field.properties.value(QStringLiteral("ps")).toString(),
                                            QStringLiteral("uniqueFieldGroups"))
                    .toString();
            // Fields that name no group take no part in a constraint.
            if (group.isEmpty())
                continue;
            if (field.complexFields.isEmpty()) {
                groups[group].append(field.fieldName);
                continue;
            }
            // Each member is written with its field after a # sign, for example address_1#address,
            // so that the helper can tell that the three belong to one field.
            for (const FieldInfo &member : field.complexFields)
                groups[group].append(member.fieldName + QLatin1Char('#') + field.fieldName);
        }
        return groups.values();
    };
    const FieldInfo stock = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("register_table"), 1008),
                                                    ObjectInfo());
    // The columns of a combination are sorted by name: goods comes before store.
    QCOMPARE(objectHelper->getUniqueFieldCombinations(combinations(stock)),
             (QList<QStringList>{{QStringLiteral("goods"), QStringLiteral("store")}}));

    // This lookup text is used nowhere else here, so the table is described afresh. The members of
    // the address still come from the complex-field cache, since their rows have been deleted by
    // now.
    const FieldInfo organisations = objectHelper->getObject(QStringLiteral("уникальность"),
                                                            ObjectInfo(QStringLiteral("dict_table"), 1002), ObjectInfo());
    // The group holds inn and three members of one field. The members are alternatives, so they
    // are not put into one combination: each gives a pair of its own with inn.
    QCOMPARE(objectHelper->getUniqueFieldCombinations(combinations(organisations)),
             (QList<QStringList>{{QStringLiteral("address_1"), QStringLiteral("inn")},
                                 {QStringLiteral("address_2"), QStringLiteral("inn")},
                                 {QStringLiteral("address_3"), QStringLiteral("inn")}}));
}

void DbDescriptionsTest::storedDescriptionsReachTheCacheTable()
{
    // Once the stored entries are loaded, each description read is written
    // through to the cache table (outside the lock of the per-object cache).
    objectHelper->loadObjectCacheFromCache();
    // The entries just loaded would answer from memory, and nothing would be written; clearing
    // them forces a read.
    objectHelper->clearObjectCaches();
    const ObjectInfo orders(QStringLiteral("function_table"), 1006);
    const ObjectInfo lines(QStringLiteral("part_table"), 1007);
    QVERIFY(!objectHelper->getObject(QString(), orders, ObjectInfo()).isEmpty());
    objectHelper->getLinkTable(orders, lines);
    const QStringList keys = m_db.query(QStringLiteral(
        "SELECT table_name FROM s_service.object_cache WHERE class_version = 'QT.object.1.0' ORDER BY table_name"));
    // A stored key is the lookup text, the purpose and id of the object and those of the parent,
    // joined by dots. With an empty text and no parent, .function_table.1006..0 is left.
    QVERIFY2(keys.contains(QStringLiteral(".function_table.1006..0")), qPrintable(keys.join(QLatin1Char(' '))));
    QVERIFY2(keys.contains(QStringLiteral("СвязаннаяТаблица.function_table.1006.part_table.1007")),
             qPrintable(keys.join(QLatin1Char(' '))));
}

// Runs body while another session holds table locked and the helper's
// statements give up after a short statement timeout.
void DbDescriptionsTest::whileLocked(const QString &table, const std::function<void()> &body)
{
    zvtest::TableLock lock(m_db.name(), table);
    // A failed check leaves only this helper, not the test that called it. The body is not run
    // then, so the caller has to notice that from its own values.
    QVERIFY2(lock.held(), qPrintable(lock.error()));
    // The timeout is a setting of the session, so it must be set on the connection the helper uses
    // for its own reads.
    QSqlQuery timeout(dbUtils->getDb(DBUtils::defaultConnectionName));
    // Without it a read of the locked table would wait for the lock, which is held until this
    // function ends, and the test would hang.
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '200ms'"), timeout));
    dbUtils->clearQuery(timeout);
    body();
    // Zero switches the limit off. The setting would otherwise stay on the connection and could
    // cut short the reads of later tests. The lock itself is still held here.
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = 0"), timeout));
    dbUtils->clearQuery(timeout);
}

// The fields of a table are read by a statement of their own; when it
// fails (here the field groups it joins are locked) the description is not
// kept, neither in memory nor in the cache table that the next start loads,
// as a table without fields.
void DbDescriptionsTest::aTableWhoseFieldsWereNotReadIsNotKept()
{
    // Loading the stored entries is what makes later reads write through to the cache table.
    // Without it the count of 0 below would prove nothing.
    objectHelper->loadObjectCacheFromCache();
    objectHelper->clearObjectCaches();
    QString error;
    // An entry stored by an earlier read would be counted as well, so the one for the stores is
    // removed first.
    QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_service.object_cache WHERE table_name = '.dict_table.1004..0'"),
                         &error),
             qPrintable(error));
    const ObjectInfo stores(QStringLiteral("dict_table"), 1004);
    FieldInfo read;
    // Locking just the field groups lets the table itself be read while the statement for its
    // fields fails. The lambda may capture by reference because it is run before whileLocked
    // returns.
    whileLocked(QStringLiteral("s_content_meta.t_table_field_group"),
                [&read, &stores] { read = objectHelper->getObject(QString(), stores, ObjectInfo()); });
    // Two answers are acceptable: an empty description, or one with its fields. A table that looks
    // complete but has no fields is not.
    QVERIFY2(read.isEmpty() || !read.childFields.isEmpty(), "a description without its fields was answered");
    QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_service.object_cache WHERE table_name = "
                                       "'.dict_table.1004..0'")),
             QStringList{QStringLiteral("0")});
    // The lock is gone, and the same call now gives the fields. Had the failed answer been kept in
    // memory, it would be returned here.
    const FieldInfo again = objectHelper->getObject(QString(), stores, ObjectInfo());
    QCOMPARE(memberById(again.childFields, 2031).fieldName, QStringLiteral("name"));
}

// The members of a complex field that could not be read are asked again.
void DbDescriptionsTest::complexMembersNotReadAreAskedAgain()
{
    objectHelper->clearCache();
    objectHelper->prepareCache();
    const FieldInfo deliveries =
        objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("dict_table"), 1091), ObjectInfo(), false);
    const FieldInfo counterpart = memberById(deliveries.childFields, 2962);
    QCOMPARE(counterpart.complexFields.size(), 2);
    // Describing the table has already filled the cache with the two members. They are dropped so
    // that the call under the lock really has to read.
    objectHelper->clearCache();
    objectHelper->prepareCache();
    // Starts with one element, so that a size of 0 afterwards proves that the body ran and the
    // helper answered with an empty list.
    QList<FieldInfo> read{FieldInfo()};
    whileLocked(QStringLiteral("s_content_meta.t_complex_type"),
                [&read, &counterpart] { read = objectHelper->getComplexFields(counterpart); });
    QCOMPARE(read.size(), 0);
    // An empty answer from a failed read must not be kept, unlike the empty answer of a read that
    // succeeded, which the test of complex fields finds in the cache.
    QCOMPARE(objectHelper->getComplexFields(counterpart).size(), 2);
}

// The link table and the link field of a part are read by statements of
// their own; when one fails (the table types locked past the statement
// timeout) its answer is not kept as that of a table without a link (the
// part itself, the fixed field with placeholder names), neither in memory
// nor in the cache table the next start loads: a copy of a record took its
// lines by that field.
void DbDescriptionsTest::linkAnswersNotReadAreAskedAgain_data()
{
    QTest::addColumn<QString>("ownerPurpose");
    QTest::addColumn<int>("ownerId");
    QTest::addColumn<QString>("partPurpose");
    QTest::addColumn<int>("partId");
    QTest::addColumn<int>("linkTableId");
    QTest::addColumn<QString>("linkFieldTable");
    // An ordinary part is its own link table, so 1007 appears twice. The virtual part 1093 in the
    // next row is linked through another table, 1092, and its link field is one of that table.
    QTest::newRow("a part of an order") << "function_table" << 1006 << "part_table" << 1007 << 1007 << "part_order_lines";
    QTest::newRow("a virtual part of goods") << "dict_table" << 1003 << "virtual_part_table" << 1093 << 1092
                                             << "part_delivery_lines";
}

void DbDescriptionsTest::linkAnswersNotReadAreAskedAgain()
{
    QFETCH(QString, ownerPurpose);
    QFETCH(int, ownerId);
    QFETCH(QString, partPurpose);
    QFETCH(int, partId);
    QFETCH(int, linkTableId);
    QFETCH(QString, linkFieldTable);
    const ObjectInfo owner(ownerPurpose, DBSerial(ownerId));
    const ObjectInfo part(partPurpose, DBSerial(partId));
    objectHelper->loadObjectCacheFromCache();
    objectHelper->clearObjectCaches();
    QString error;
    // Removes the stored links under both lookup texts, whatever objects they belong to, so the
    // counts below start from zero.
    QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_service.object_cache WHERE table_name LIKE 'Ссылка.%' OR "
                                        "table_name LIKE 'СвязаннаяТаблица.%'"),
                         &error),
             qPrintable(error));
    // The answers are thrown away: what matters is that neither of them is kept. Both calls run
    // under one lock, so both reads fail.
    whileLocked(QStringLiteral("s_content_meta.t_table_type"), [&owner, &part] {
        objectHelper->getLinkTable(owner, part);
        objectHelper->getLinkField(owner, part);
    });
    const QString stored = QStringLiteral("SELECT count(*) FROM s_service.object_cache WHERE table_name = '%1'");
    // The part of the stored key after the lookup text; for the first row it is
    // .function_table.1006.part_table.1007.
    const QString key = QStringLiteral(".%1.%2.%3.%4").arg(ownerPurpose).arg(ownerId).arg(partPurpose).arg(partId);
    // Nothing of the failed reads reached the cache table.
    QCOMPARE(m_db.query(stored.arg(QStringLiteral("СвязаннаяТаблица") + key)), QStringList{QStringLiteral("0")});
    QCOMPARE(m_db.query(stored.arg(QStringLiteral("Ссылка") + key)), QStringList{QStringLiteral("0")});
    // Read again now that the tables are free, and kept.
    QCOMPARE(objectHelper->getLinkTable(owner, part).objectId, DBSerial(linkTableId));
    QCOMPARE(objectHelper->getLinkField(owner, part).tableName, linkFieldTable);
    // The counterpart of the zero above: a read that succeeded is stored, so the zero was not
    // caused by writing being switched off.
    QCOMPARE(m_db.query(stored.arg(QStringLiteral("Ссылка") + key)), QStringList{QStringLiteral("1")});
}

QTEST_GUILESS_MAIN(DbDescriptionsTest)
#include "tst_db_descriptions.moc"
