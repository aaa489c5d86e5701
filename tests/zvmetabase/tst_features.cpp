// The functional-feature cache: lookups by name and id act on the first of
// two records of one name, unknown features are off and use no access
// rights, and the list forms of the governed objects read back equal.

#include "metabasetestenv.h"

#include "log.h"
#include "objecthelper.h"

#include <QtTest>

using FeatureCache = ObjectHelper::FunctionalFeatureCache;
using FeatureChild = ObjectHelper::FunctionalFeatureChildObjectInfo;

namespace {

// The id is stored twice, in objectInfo and in the record, and both have to be the same for
// lookups by either one.
FeatureCache feature(DBSerial id, const QString &name, bool value, bool useAccessRights)
{
    FeatureCache record;
    record.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("functional_feature"), id);
    record.id = id;
    record.name = name;
    record.value = value;
    record.useAccessRights = useAccessRights;
    return record;
}

} // namespace

class FeaturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstRecordOfANameAnswersAndIsSwitched();
    void unknownFeatureIsOffWithoutAccessRights();
    void switchingAnUnknownFeatureChangesNothingButIsLogged();
    void governedObjectListsReadBackEqual();
};

void FeaturesTest::initTestCase()
{
    // The test of switching an unknown feature reads the log, so the ObjectsData category is
    // switched on beside the default one.
    zvmetabasetest::initGlobals(Log::Default | Log::ObjectsData);
}

void FeaturesTest::init()
{
    // init runs before each test function. The tests change values, so the three records are made
    // afresh each time.
    objectHelper->clearFunctionalFeatures();
    // Records 10 and 11 share a name but differ in both flags, so a lookup that lands on the
    // second one gives a visibly different answer.
    objectHelper->addFunctionalFeature(feature(10, QStringLiteral("Stores"), true, true));
    objectHelper->addFunctionalFeature(feature(11, QStringLiteral("Stores"), false, false));
    objectHelper->addFunctionalFeature(feature(12, QStringLiteral("Prices"), false, false));
    // Takes away what was logged up to here, so that a test counts only the lines of its own
    // calls.
    zvmetabasetest::takeLogLines();
}

void FeaturesTest::firstRecordOfANameAnswersAndIsSwitched()
{
    // Both records of the shared name are kept; adding 11 does not replace 10.
    QCOMPARE(objectHelper->getFunctionalFeatureIds(), (QList<DBSerial>{10, 11, 12}));
    QVERIFY(objectHelper->getFunctionalFeatureValue(QStringLiteral("Stores")));
    QCOMPARE(objectHelper->getFunctionalFeatureCache(QStringLiteral("Stores")).id, DBSerial(10));
    QVERIFY(!objectHelper->getFunctionalFeatureValue(DBSerial(11)));
    QCOMPARE(objectHelper->getFunctionalFeatureName(DBSerial(12)), QStringLiteral("Prices"));
    QVERIFY(objectHelper->isFunctionalFeatureUseAccessRights(DBSerial(10)));

    // 11 is off from the start, so only 10 can show which record was switched: it goes from true
    // to false.
    objectHelper->setFunctionalFeatureValue(QStringLiteral("Stores"), false);
    QVERIFY(!objectHelper->getFunctionalFeatureValue(DBSerial(10)));
    objectHelper->setFunctionalFeatureValue(QStringLiteral("Prices"), true);
    QVERIFY(objectHelper->getFunctionalFeatureValue(QStringLiteral("Prices")));
    QCOMPARE(objectHelper->getFunctionalFeatures().size(), 3);
}

void FeaturesTest::unknownFeatureIsOffWithoutAccessRights()
{
    QVERIFY(!objectHelper->getFunctionalFeatureValue(DBSerial(99)));
    QVERIFY(!objectHelper->isFunctionalFeatureUseAccessRights(DBSerial(99)));
    // Names are compared with case: "Stores" is known, "stores" is as unknown as the id 99.
    QVERIFY(!objectHelper->getFunctionalFeatureValue(QStringLiteral("stores")));
    QVERIFY(!objectHelper->haveFunctionalFeature(QStringLiteral("stores")));
    QVERIFY(objectHelper->getFunctionalFeatureName(DBSerial(99)).isEmpty());
    QVERIFY(objectHelper->getFunctionalFeatureCache(QStringLiteral("Nothing")).isEmpty());
}

void FeaturesTest::switchingAnUnknownFeatureChangesNothingButIsLogged()
{
    // Setting a value never creates a record; the call leaves the three records and one log line
    // that holds the name.
    objectHelper->setFunctionalFeatureValue(QStringLiteral("Nothing"), true);
    QVERIFY(!objectHelper->haveFunctionalFeature(QStringLiteral("Nothing")));
    QCOMPARE(objectHelper->getFunctionalFeatures().size(), 3);
    const QStringList lines = zvmetabasetest::takeLogLines();
    QCOMPARE(lines.filter(QStringLiteral("ObjectHelper::Set functional feature")).filter(QStringLiteral("Nothing")).size(),
             1);
}

void FeaturesTest::governedObjectListsReadBackEqual()
{
    QList<FeatureChild> children;
    FeatureChild subsystem;
    subsystem.id = 1;
    subsystem.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("subsystem"), 4003, 2);
    FeatureChild table;
    table.id = 2;
    table.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 1004, 2);
    children << subsystem << table;

    // The lists go to variants and back. Ids, objects and their order must survive the trip, hence
    // the comparison by position.
    const QList<FeatureChild> back = FeatureChild::functionalFeatureChildObjectInfosFromVariantList(
        FeatureChild::functionalFeatureChildObjectInfosToVariantList(children));
    QCOMPARE(back.size(), 2);
    for (int i = 0; i < back.size(); ++i) {
        QCOMPARE(back.at(i).id, children.at(i).id);
        QVERIFY(back.at(i).objectInfo == children.at(i).objectInfo);
        // Compared on its own, so that a lost module id shows even where == pays no heed to it.
        QCOMPARE(back.at(i).objectInfo.moduleId, children.at(i).objectInfo.moduleId);
    }
}

QTEST_GUILESS_MAIN(FeaturesTest)
#include "tst_features.moc"
