// Rules of the field model that need no database: the purposes of fields,
// pseudo-fields and records by table kind, field captions by the display
// settings, the column combinations of unique groups with complex
// components, and the naming rule of history tables.

#include "metabasetestenv.h"

#include "objecthelper.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

class DescriptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void purposesByTableKind_data();
    void purposesByTableKind();
    void columnPurposeByAlias_data();
    void columnPurposeByAlias();
    void captions_data();
    void captions();
    void uniqueCombinations_data();
    void uniqueCombinations();
    void historyTableNaming_data();
    void historyTableNaming();
    void fieldOfAnotherTypeIsItsOwnMember();
};

void DescriptionsTest::initTestCase()
{
    // The tests below call objectHelper directly, so the globals must exist before the first of
    // them. No database is opened.
    zvmetabasetest::initGlobals();
}

void DescriptionsTest::purposesByTableKind_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fieldPurpose");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("item");

    QTest::newRow("dictionary") << "dict_table" << "dimension" << "table_field" << "dict_item";
    QTest::newRow("function table") << "function_table" << "" << "table_field" << "function_item";
    // Only the exact word "dimension" makes a dimension field of a register. An empty purpose,
    // "value" and, as the comparison minds case, "Dimension" all end as register_value_field.
    QTest::newRow("register dimension") << "register_table" << "dimension" << "register_dimension_field"
                                        << "register_item";
    QTest::newRow("register value") << "register_table" << "value" << "register_value_field" << "register_item";
    QTest::newRow("register without purpose") << "register_table" << "" << "register_value_field" << "register_item";
    QTest::newRow("register, capital letter") << "register_table" << "Dimension" << "register_value_field"
                                              << "register_item";
    QTest::newRow("part table") << "part_table" << "" << "part_table_field" << "part_item";
    QTest::newRow("virtual part table") << "virtual_part_table" << "" << "virtual_part_table_field"
                                        << "virtual_part_item";
    // A purpose that is no table gives empty strings for both the field and the item, not a
    // default such as table_field.
    QTest::newRow("no table") << "procedure" << "" << "" << "";
}

void DescriptionsTest::purposesByTableKind()
{
    QFETCH(QString, table);
    QFETCH(QString, fieldPurpose);
    QFETCH(QString, field);
    QFETCH(QString, item);
    // The id 12 belongs to the table. The field object built from it has the purpose only and the
    // id 0, since it stands for a kind of field and not for a stored one.
    const ObjectInfo tableInfo(table, 12);
    QCOMPARE(objectHelper->getTableFieldPurpose(tableInfo, fieldPurpose), field);
    const ObjectInfo fieldInfo = objectHelper->getTableField(tableInfo, fieldPurpose);
    QCOMPARE(fieldInfo.objectPurpose, field);
    QCOMPARE(fieldInfo.objectId, DBSerial(0));
    QCOMPARE(objectHelper->getTableItemPurpose(tableInfo), item);
    QCOMPARE(objectHelper->getTableItem(tableInfo).objectPurpose, item);
}

void DescriptionsTest::columnPurposeByAlias_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("purpose");

    // The aliases for code and uuid have purposes of their own. Just part_table has a family of
    // its own here: the virtual part table and the register fall back to table_field, other than
    // in getTableFieldPurpose, which gives them separate purposes.
    QTest::newRow("code of a part table") << "Код" << "part_table" << "part_table_field_code";
    QTest::newRow("uuid of a part table") << "УУИД" << "part_table" << "part_table_field_uuid";
    QTest::newRow("field of a part table") << "Цена" << "part_table" << "part_table_field";
    QTest::newRow("code of a dictionary") << "Код" << "dict_table" << "table_field_code";
    QTest::newRow("code of a virtual part table") << "Код" << "virtual_part_table" << "table_field_code";
    QTest::newRow("field of a register") << "Склад" << "register_table" << "table_field";
}

void DescriptionsTest::columnPurposeByAlias()
{
    QFETCH(QString, alias);
    QFETCH(QString, table);
    QFETCH(QString, purpose);
    QCOMPARE(objectHelper->getFieldPurpose(alias, ObjectInfo(table, 1)), purpose);
}

void DescriptionsTest::captions_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("caption");

    QTest::newRow("plain") << QVariantMap() << "Цена" << "Цена товара";
    QTest::newRow("aliases") << QVariantMap{{"showAliases", true}} << "Цена" << "Цена";
    QTest::newRow("names and aliases") << QVariantMap{{"showNamesAndAliases", true}} << "Цена" << "Цена товара (Цена)";
    // showNamesAndAliases puts the second text in brackets and showAliases decides which text
    // leads. With both set, the alias "Цена" comes first and the name "Цена товара" follows in
    // brackets.
    QTest::newRow("aliases first") << QVariantMap{{"showAliases", true}, {"showNamesAndAliases", "true"}} << "Цена"
                                   << "Цена (Цена товара)";
    // The settings are read as variants, so true, the text "true" and the number 1 all switch them
    // on. An empty alias still gets its pair of brackets.
    QTest::newRow("empty alias") << QVariantMap{{"showNamesAndAliases", 1}} << "" << "Цена товара ()";
    QTest::newRow("switched off") << QVariantMap{{"showAliases", false}} << "Цена" << "Цена товара";
}

void DescriptionsTest::captions()
{
    QFETCH(QVariantMap, params);
    QFETCH(QString, alias);
    QFETCH(QString, caption);
    QCOMPARE(objectHelper->fillTableFieldComment(QStringLiteral("Цена товара"), alias, params), caption);
}

void DescriptionsTest::uniqueCombinations_data()
{
    QTest::addColumn<QList<QStringList>>("input");
    QTest::addColumn<QList<QStringList>>("expected");

    QTest::newRow("empty") << QList<QStringList>() << QList<QStringList>();
    // By character code "C" would come before "a" and "b"; the expected order shows that case is
    // ignored while the spelling is kept.
    QTest::newRow("plain names are sorted without case")
        << QList<QStringList>{{"b", "C", "a"}} << QList<QStringList>{{"a", "b", "C"}};
    // The text after # names the complex field a component belongs to. Each result takes one
    // component of X and one of Y, 2 x 2 = 4, together with the plain column a, and the marks are
    // gone from the names.
    QTest::newRow("two groups make every choice")
        << QList<QStringList>{{"x1#X", "a", "x2#X", "y1#Y", "y2#Y"}}
        << QList<QStringList>{{"a", "x1", "y1"}, {"a", "x1", "y2"}, {"a", "x2", "y1"}, {"a", "x2", "y2"}};
    // Sorting works inside a combination only. The input lists stay in sequence, and {"p#G",
    // "q#G"} becomes two combinations in place, because a combination holds one component of G.
    QTest::newRow("several combinations keep their order")
        << QList<QStringList>{{"k"}, {"p#G", "q#G"}} << QList<QStringList>{{"k"}, {"p"}, {"q"}};
}

void DescriptionsTest::uniqueCombinations()
{
    QFETCH(QList<QStringList>, input);
    QFETCH(QList<QStringList>, expected);
    QCOMPARE(objectHelper->getUniqueFieldCombinations(input), expected);
}

void DescriptionsTest::historyTableNaming_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<bool>("history");

    // Both names have to agree: the alias must end in "История" and the database name in
    // "history", each with exactly this case. The rows below break one condition at a time, the
    // last one both.
    QTest::newRow("history table") << "ЗаказыИстория" << "func_orders_history" << true;
    QTest::newRow("capital H") << "ЗаказыИстория" << "func_orders_History" << false;
    QTest::newRow("small first letter") << "Заказыистория" << "func_orders_history" << false;
    QTest::newRow("word in the middle") << "ИсторияЗаказов" << "func_orders_history" << false;
    QTest::newRow("plain table") << "Заказы" << "func_orders" << false;
}

void DescriptionsTest::historyTableNaming()
{
    QFETCH(QString, alias);
    QFETCH(QString, dbName);
    QFETCH(bool, history);
    QCOMPARE(objectHelper->checkTableIsForWriteHistory(alias, dbName), history);
}

void DescriptionsTest::fieldOfAnotherTypeIsItsOwnMember()
{
    FieldInfo price(QStringLiteral("price"), QVariant(), QString(), QString());
    price.fieldType = FieldType(QStringLiteral("rub"));
    // The field's type is "rub" and another type name is asked for. The caller gets the field
    // itself back and not an empty FieldInfo, so the name is still usable.
    QCOMPARE(objectHelper->getFieldInfoByType(price, QStringLiteral("ДенежнаяСумма")).fieldName, QStringLiteral("price"));
}

// GUILESS gives the test a QCoreApplication, so it runs without a display.
QTEST_GUILESS_MAIN(DescriptionsTest)
#include "tst_descriptions.moc"
