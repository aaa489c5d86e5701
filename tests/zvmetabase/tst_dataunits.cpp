// Data units that need no database: purpose keys of tables, copies and
// unique units, and user data units with their members, their key that
// follows their definition, and their end with the definition object.

#include "metabasetestenv.h"

#include "datahelper.h"
#include "log.h"
#include "objecthelper.h"
#include "userdataunitproperties.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;


namespace {

// Wraps a definition in an object of purpose user_data_unit without giving an id. The object
// carries a pointer and no copy, so later changes of the definition show through the same object,
// and the definition has to live as long as its answers are wanted.
ObjectInfo userUnit(UserDataUnitProperties *definition)
{
    return ObjectInfo(QStringLiteral("user_data_unit"),
                      QVariantMap{{QStringLiteral("userDataUnitProperties"),
                                   QVariant::fromValue(UserDataUnitPropertiesPointer(definition))}});
}

// Leaves idField as the constructor sets it; a test that needs an id field sets the flag itself.
FieldInfo field(const QString &name, const QString &alias, int viewOrder, bool calc = false)
{
    FieldInfo result(name, QVariant(), QString(), QString());
    result.fieldMetaAlias = alias;
    result.viewOrder = viewOrder;
    result.calcField = calc;
    return result;
}

} // namespace

// The tests work on the global objectHelper and dataHelper, which nothing here clears in between,
// so units registered by one test are still there in the next. Each test therefore uses a
// definition of its own and looks units up by the key it was given.
class DataUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void purposeKeys_data();
    void purposeKeys();
    void userDataUnitMembers();
    void userDataUnitKeyFollowsItsDefinition();
    void goneDefinitionGivesNoUnit();
    void objectOtherThanAUserDataUnitIsItsOwnTable();
};

void DataUnitsTest::initTestCase()
{
    // userDataUnitMembers counts lines that the object helper logs, so the level chosen here has
    // to let those lines through.
    zvmetabasetest::initGlobals(Log::Default | Log::ObjectsData);
}

void DataUnitsTest::purposeKeys_data()
{
    QTest::addColumn<ObjectInfo>("linked");
    QTest::addColumn<ObjectInfo>("unique");
    QTest::addColumn<QString>("key");

    QTest::newRow("alone") << ObjectInfo() << ObjectInfo() << "dataFor_dict_table_id_5";
    // The star object has id 3 here, and still neither its purpose nor its id reaches the key.
    QTest::newRow("star adds nothing") << ObjectInfo(QStringLiteral("*"), 3) << ObjectInfo(QStringLiteral("*"))
                                       << "dataFor_dict_table_id_5";
    QTest::newRow("copy") << ObjectInfo(QStringLiteral("virtual_part_table"), 41) << ObjectInfo()
                          << "dataFor_dict_table_id_5_copyFor_virtual_part_table_id_41";
    // With both objects given, the copy part comes before the unique part. Keys are compared as
    // whole strings, so a change of this order changes the key.
    QTest::newRow("copy and unique") << ObjectInfo(QStringLiteral("part_table"), 40)
                                     << ObjectInfo(QStringLiteral("subsystem"), 7)
                                     << "dataFor_dict_table_id_5_copyFor_part_table_id_40_uniqueFor_subsystem_id_7";
}

// The table is dict_table 5 in each row, which gives the common start dataFor_dict_table_id_5; the
// row's two objects decide what is appended.
void DataUnitsTest::purposeKeys()
{
    QFETCH(ObjectInfo, linked);
    QFETCH(ObjectInfo, unique);
    QFETCH(QString, key);
    QCOMPARE(objectHelper->generateDataUnitPurpose(ObjectInfo(QStringLiteral("dict_table"), 5), linked, unique), key);
}

void DataUnitsTest::userDataUnitMembers()
{
    UserDataUnitProperties definition;
    definition.properties = {{"tableName", "my_rows"},
                             {"tableTypeMetaAlias", "Справочник"},
                             {"tableMetaAlias", "Склады"},
                             {"userDataSourceTitle", "Мои строки"}};
    // The fields are listed below with view orders 3, 2, 1 and the groups with 2, 1. The unit must
    // return them sorted by view order, so the order of the lists here is deliberately not the
    // expected one.
    FieldInfo id = field(QStringLiteral("row_id"), QStringLiteral("Номер"), 2);
    id.idField = true;
    definition.fields = {field(QStringLiteral("sum"), QStringLiteral("Сумма"), 3, true), id,
                         field(QStringLiteral("title"), QStringLiteral("Заголовок"), 1)};
    definition.fieldGroups = {field(QStringLiteral("g2"), QStringLiteral("Г2"), 2),
                              field(QStringLiteral("g1"), QStringLiteral("Г1"), 1)};
    // Drops what was logged before, so the counts at the end of the test cover this one creation.
    zvmetabasetest::takeLogLines();

    const ObjectInfo unitObject = userUnit(&definition);
    const QString key = objectHelper->getDataUnit(unitObject);
    // The object has no id, hence id_0. The hash after it is what tells user data units apart.
    QVERIFY(key.startsWith(QStringLiteral("dataFor_user_data_unit_id_0_hash_")));
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(key);
    QCOMPARE(unit.tableName, QStringLiteral("my_rows"));
    QVERIFY(unit.schemaName.isEmpty());
    QVERIFY(unit.tablePrefix.isEmpty());
    QCOMPARE(unit.tableTypeMetaAlias, QStringLiteral("Справочник"));
    QCOMPARE(unit.tableMetaAlias, QStringLiteral("Склады"));
    QCOMPARE(unit.titleForEntity, QStringLiteral("Мои строки"));
    QCOMPARE(unit.titleForOneCaption, QStringLiteral("Мои строки"));
    QCOMPARE(unit.action, QStringLiteral("objects"));
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(unit.fields), (QStringList{"Заголовок", "Номер", "Сумма"}));
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(unit.fieldGroups), (QStringList{"Г1", "Г2"}));
    // The sum field was made with calcField set, so it is in the unit's fields but not among those
    // that are queried.
    QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(unit.queryFields), (QStringList{"Заголовок", "Номер"}));
    // Comes from the field flagged idField, not from the first field in view order, which would be
    // title.
    QCOMPARE(unit.tableId, QStringLiteral("row_id"));
    QCOMPARE(unit.tableIdMetaAlias, QStringLiteral("Номер"));
    // The definition has no field of this name; the unit gets it all the same.
    QCOMPARE(unit.tableView, QStringLiteral("name_full"));
    QVERIFY(unit.insertQuery.isEmpty());
    QVERIFY(unit.updateQuery.isEmpty());
    QVERIFY(unit.deleteQuery.isEmpty());
    QVERIFY(unit.selectQuery.isEmpty());
    // The statement is built from the meta aliases, not from my_rows and row_id, and @objectIds@
    // stays in it as a placeholder.
    QCOMPARE(unit.deleteManyQuery, QStringLiteral("DELETE FROM Справочник.Склады WHERE Номер IN (@objectIds@)"));

    const QStringList lines = zvmetabasetest::takeLogLines();
    QCOMPARE(lines.filter(QStringLiteral("ObjectHelper::Create user data unit")).size(), 1);
    // One line for each of the groups g1 and g2.
    QCOMPARE(lines.filter(QStringLiteral("ObjectHelper::User data unit field group")).size(), 2);
}

// The key is derived from the content of the definition: unchanged content gives the same key
// again, and an added field gives a new one. The unit under the old key is not touched, so a
// holder of that key goes on seeing the old definition.
void DataUnitsTest::userDataUnitKeyFollowsItsDefinition()
{
    UserDataUnitProperties definition;
    definition.fields = {field(QStringLiteral("a"), QStringLiteral("А"), 1)};
    const ObjectInfo unitObject = userUnit(&definition);
    const QString first = objectHelper->getDataUnit(unitObject);
    QCOMPARE(objectHelper->getDataUnit(unitObject), first);
    // Reading a missing key adds nothing, so the key stays.
    QVERIFY(dataHelper->findDataUnit(first).tableName.isEmpty());
    // A lookup through operator[] on a non-const map would insert the missing key, change the
    // content and with it the hash.
    QVERIFY(!definition.properties.contains(QStringLiteral("tableName")));
    QCOMPARE(objectHelper->getDataUnit(unitObject), first);

    definition.fields.append(field(QStringLiteral("b"), QStringLiteral("Б"), 2));
    const QString second = objectHelper->getDataUnit(unitObject);
    QVERIFY(second != first);
    QCOMPARE(dataHelper->findDataUnit(second).fields.size(), 2);
    // The unit of the first key was built with field a alone and keeps that one field, while the
    // second has a and b.
    QCOMPARE(dataHelper->findDataUnit(first).fields.size(), 1);
}

void DataUnitsTest::goneDefinitionGivesNoUnit()
{
    ObjectInfo unitObject;
    {
        UserDataUnitProperties definition;
        // The definition ends with this block, but unitObject lives on with the pointer to it. The
        // calls below must notice that and answer without reading the definition.
        unitObject = userUnit(&definition);
    }
    QVERIFY(objectHelper->createDataUnit(unitObject).isEmpty());
    // The same empty key results when the object never had the userDataUnitProperties property.
    QVERIFY(objectHelper->createDataUnit(ObjectInfo(QStringLiteral("user_data_unit"))).isEmpty());
    // With no definition to read a table from, the object itself comes back.
    QVERIFY(objectHelper->getObjectInfoOfUserDataUnitObjectInfo(unitObject) == unitObject);
}

void DataUnitsTest::objectOtherThanAUserDataUnitIsItsOwnTable()
{
    const ObjectInfo table(QStringLiteral("dict_table"), 7, 2, {{QStringLiteral("uuid"), QStringLiteral("u")}});
    const ObjectInfo back = objectHelper->getObjectInfoOfUserDataUnitObjectInfo(table);
    QVERIFY(back == table);
    // Compared separately, so the test does not depend on whether the equality above looks at the
    // module id.
    QCOMPARE(back.moduleId, DBSerial(2));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(DataUnitsTest)
#include "tst_dataunits.moc"
