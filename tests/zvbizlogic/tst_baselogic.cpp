// The parts of the base logic that need no database: the required-field
// check, the identity properties an operation carries, child items, the
// failure path of a logic, and the names of script files.
#include "basebusinesslogic.h"
#include "objectbasetemplate.h"
#include "systemutils.h"

#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// necessary and valid are set independently, so a row can hold an optional field that is invalid
// as well as a required one that is filled.
FieldInfo field(const QString &metaAlias, const QString &comment, bool necessary, bool valid)
{
    FieldInfo info;
    info.fieldMetaAlias = metaAlias;
    info.comment = comment;
    info.necessaryField = necessary;
    info.setValid(valid);
    return info;
}

// A logic that only records what reaches operationFinished.
class RecordingLogic : public BaseBusinessLogic
{
public:
    RecordingLogic() : BaseBusinessLogic(ObjectInfo(), ObjectInfo(), QString()) {}
    // Notes the call before handing it to the base, so the entry is there whatever the base does
    // next; operation PUT with result FAIL is kept as "PUT:FAIL".
    void operationFinished(const QString &operation, const ObjectOperationResult &result,
                           const ObjectPropertyList &properties) override
    {
        finished << operation + QLatin1Char(':') + result.result;
        BaseBusinessLogic::operationFinished(operation, result, properties);
    }
    QStringList finished;
};

} // namespace

// Qt Test runs each private slot as a test, calling initTestCase once before the others; a slot
// ending in _data only supplies the rows for the test of the same name.
class BaseLogicTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // scriptNames dereferences the global systemUtils, so it has to exist before the tests
        // run; an instance already there is kept.
        if (!systemUtils)
            new SystemUtils();
    }

    void requiredFields_data()
    {
        QTest::addColumn<QList<FieldInfo>>("fields");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("messageType");
        QTest::addColumn<QStringList>("aliases");
        QTest::newRow("none") << QList<FieldInfo>() << "SUCCESS" << QString() << 3 << QStringList();
        // Neither field counts as missing: the first is required but valid, the second invalid but
        // not required. Only both conditions together make a failure.
        QTest::newRow("valid or not required")
            << QList<FieldInfo>{field("a", "А", true, true), field("b", "Б", false, false)} << "SUCCESS" << QString()
            << 3 << QStringList();
        // The message is built from the field's comment, while the alias list takes
        // fieldMetaAlias; the next row tells the two apart by using different texts for them.
        QTest::newRow("one missing") << QList<FieldInfo>{field("Наименование", "Наименование", true, false)}
                                     << "FAIL" << QStringLiteral("Не заполнены обязательные поля:\n Наименование") << 2
                                     << QStringList{"Наименование"};
        // The valid field between the two is passed over, and b stays ahead of a, which shows that
        // nothing is sorted. The separator stands only between names, with none after the last.
        QTest::newRow("two missing, in field order")
            << QList<FieldInfo>{field("b", "Б", true, false), field("c", "В", true, true), field("a", "А", true, false)}
            << "FAIL" << QStringLiteral("Не заполнены обязательные поля:\n Б,\n А") << 2 << QStringList{"b", "a"};
    }

    void requiredFields()
    {
        QFETCH(QList<FieldInfo>, fields);
        const ObjectOperationResult result = BaseBusinessLogic::checkNecessaryFields(fields);
        QTEST(result.result, "result");
        QTEST(result.errorMessage, "message");
        QTEST(result.messageType, "messageType");
        QFETCH(QStringList, aliases);
        // With no such property the value is an invalid QVariant, which converts to an empty list,
        // so the success rows pass whether the property is absent or empty.
        QCOMPARE(result.properties.value(QStringLiteral("invalidNecessaryFieldMetaAliases")).toStringList(), aliases);
    }

    // The four identity properties are appended in their order to a list
    // without them; ones already there are changed in place, where they are.
    void identityProperties()
    {
        const ObjectInfo record(QStringLiteral("dict_item"), 7);
        const ObjectInfo table(QStringLiteral("dict_table"), 3);
        // Starting from an empty list, all four are added, and objectId takes its value from the
        // record (7), not from the parent table (3).
        const ObjectPropertyList added =
            BaseBusinessLogic::addObjectInfosToProperties(ObjectPropertyList(), record, table, ObjectInfo());
        QStringList names;
        for (const ObjectPropertyPointer &property : added)
            names << property->name;
        QCOMPARE(names, (QStringList{"objectInfo", "objectId", "parentObjectInfo", "uniqueObjectInfo"}));
        QCOMPARE(BaseBusinessLogic::propertyValue(added, QStringLiteral("objectId")).toULongLong(), quint64(7));

        const ObjectPropertyPointer mark = BaseBusinessLogic::privateValue(QStringLiteral("mark"), 1);
        const ObjectPropertyPointer id = BaseBusinessLogic::privateValue(QStringLiteral("objectId"), 0);
        // objectId already stands at index 1, behind an unrelated property, so only the other
        // three have to be appended: 2 + 3 = 5 entries, with objectInfo first among the new ones
        // at index 2.
        const ObjectPropertyList given{mark, id};
        const ObjectPropertyList changed =
            BaseBusinessLogic::addObjectInfosToProperties(given, ObjectInfo(QStringLiteral("dict_item"), 9), table,
                                                          ObjectInfo());
        QCOMPARE(changed.size(), 5);
        // Comparing shared pointers checks identity, not content: the list still holds the
        // caller's own property object. Its value therefore changes from 0 to 9 for every holder
        // of that pointer, as the next check reads through id.
        QCOMPARE(changed.at(1), id);
        QCOMPARE(qSharedPointerObjectCast<ObjectQVariantProperty>(id)->value.toULongLong(), quint64(9));
        QCOMPARE(changed.at(2)->name, QStringLiteral("objectInfo"));
    }

    void childItemsCompareByNameAndType()
    {
        const BaseBusinessLogic::ChildItem empty;
        QVERIFY(!empty.objectTemplate && empty.enabled && empty.childName.isEmpty());
        ObjectBaseTemplate one;
        ObjectBaseTemplate two;
        const BaseBusinessLogic::ChildItem first(&one, "f", "field", true);
        const BaseBusinessLogic::ChildItem second(&two, "f", "field", false);
        // Equal although the templates and the enabled flags differ. The check after it keeps the
        // first item's template, name and flag and changes only the type, which is enough to make
        // the items unequal.
        QVERIFY(first == second);
        QVERIFY(!(first == BaseBusinessLogic::ChildItem(first.objectTemplate, "f", "system", true)));
    }

    // A failure reaches an override of operationFinished; an operation the
    // base does not know records nothing.
    void failuresReachTheFinishedOverride()
    {
        RecordingLogic logic;
        // The failure is expected to arrive through the virtual operationFinished, giving one
        // entry. executeOperation with PUT must add none, so the exact list comparison below would
        // catch a second entry as well as a missing one.
        logic.operationFail(QStringLiteral("PUT"), BaseBusinessLogic::failResult(), ObjectPropertyList());
        logic.executeOperation(QStringLiteral("PUT"), ObjectPropertyList());
        QCOMPARE(logic.finished, QStringList{"PUT:FAIL"});
        QCOMPARE(logic.lastOperation, QStringLiteral("PUT"));
    }

    void scriptNames()
    {
        // The order of the extensions is part of the expectation: for types 0 and 1 "script" comes
        // before "js", while -1 leaves "js" alone.
        QCOMPARE(BaseBusinessLogic::generateExtensionsByStorageType(0), (QStringList{"script", "js"}));
        QCOMPARE(BaseBusinessLogic::generateExtensionsByStorageType(1), (QStringList{"script", "js"}));
        QCOMPARE(BaseBusinessLogic::generateExtensionsByStorageType(-1), QStringList{"js"});
        QCOMPARE(BaseBusinessLogic::generateRelativePathByStorageType(0), QStringLiteral("business"));
        QCOMPARE(BaseBusinessLogic::generateRelativePathByStorageType(1), QStringLiteral("subscriptions"));
        QCOMPARE(BaseBusinessLogic::generateRelativePathByStorageType(2), QString());
        // Type 1 yields an empty script name even for a table info with a non-zero id.
        QCOMPARE(BaseBusinessLogic::generateScriptNameByStorageType(1, ObjectInfo(QStringLiteral("dict_table"), 1)),
                 QString());
        // Another storage type has no folder: two slashes after "qtscripts".
        const QString file = BaseBusinessLogic::generateScriptFileName(3, QStringLiteral("T"), QString(),
                                                                      QString(), QStringLiteral("js"));
        QCOMPARE(file, systemUtils->getDataDir(0) + QStringLiteral("/qtscripts//T.js"));
        // Folder, name, suffix and extension are joined in that order, and the suffix brings its
        // own dot: "business", "T", ".A" and "script" give business/T.A.script. The expected root
        // is data directory 1 here but 0 in the case above, which differs in both storage type and
        // extension.
        QCOMPARE(BaseBusinessLogic::generateScriptFileName(0, QStringLiteral("T"), QStringLiteral("business"),
                                                           QStringLiteral(".A"), QStringLiteral("script")),
                 systemUtils->getDataDir(1) + QStringLiteral("/qtscripts/business/T.A.script"));
    }
};

// Creates a QCoreApplication rather than a GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(BaseLogicTest)
#include "tst_baselogic.moc"
