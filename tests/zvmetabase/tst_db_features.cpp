// The objects a functional feature of the demo database governs, read from
// the meta schema in their view order with their purposes.

#include "metabasetestenv.h"

#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelper_structures.h"

#include <QSet>
#include <QtTest>

using FeatureChild = ObjectHelper::FunctionalFeatureChildObjectInfo;

// The slots share one database that initTestCase opens and extends. The tests after it only read
// through objectHelper, so they can run alone or in another order.
class DbFeaturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void governedObjectsInViewOrder();
    void serverEntryGivesTheListForm();
    void everyFeatureInOneRead();

private:
    // Holds the database for the lifetime of the test object. The rows added in initTestCase stay
    // in it, and the counts and lists below rely on them.
    zvtest::TestDatabase m_db{QStringLiteral("zvfields")};
};

void DbFeaturesTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals();
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    // Beside the demo's subsystem (1) and stores table (2): a report, a
    // procedure and a value field of the register.
    QVERIFY2(m_db.runSql(QStringLiteral(
                             "INSERT INTO s_content_meta.t_functional_feature_structure (module_id, "
                             "functional_feature_id, report_id, procedure_id, table_field_id, view_order) VALUES "
                             "(2, 5101, 3101, NULL, NULL, 4), (2, 5101, NULL, 3001, NULL, 3), "
                             "(2, 5101, NULL, NULL, 2073, 0)"),
                         &error),
             qPrintable(error));
}

void DbFeaturesTest::cleanupTestCase()
{
    // Qt Test calls this slot even when initTestCase stopped early, so dbUtils can still be null
    // here.
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

void DbFeaturesTest::governedObjectsInViewOrder()
{
    // The log level is raised only around the one call. It goes back before the first check,
    // because a failing QCOMPARE returns at once and would leave the other tests logging queries.
    const int level = logLevel;
    logLevel = Log::Queries;
    // Throws away what was logged so far, so the count below sees only the statements of the call
    // under test.
    zvmetabasetest::takeLogLines();
    const QList<FeatureChild> children = objectHelper->getFunctionalFeatureChilds(DBSerial(5101));
    logLevel = level;
    // One feature is read with the statement of its own: five selects, each
    // bound to the one feature id, joined by UNION and ordered by view order.
    const QStringList statements = zvmetabasetest::takeLogLines().filter(QStringLiteral("DBUtils::Exec query"));
    QCOMPARE(statements.size(), 1);
    const QString statement = statements.first();
    // Alias and column both follow the kind: table_field gives
    // functional_feature_table_field.table_field_id. The IS NOT NULL test picks the rows of that
    // kind, as a structure row fills the column of the object it names.
    for (const char *kind : {"subsystem", "table", "table_field", "procedure", "report"}) {
        const QString where = QStringLiteral("WHERE functional_feature_%1.functional_feature_id=:functional_feature_id "
                                             "AND functional_feature_%1.%2_id IS NOT NULL")
                                  .arg(QLatin1String(kind), QLatin1String(kind));
        QVERIFY2(statement.contains(where), qPrintable(where));
    }
    // The subsystem's module comes from the structure row itself: WHERE follows the table
    // directly, with no join between.
    QVERIFY(statement.contains(QStringLiteral("functional_feature_subsystem.module_id AS module_id FROM "
                                              "s_content_meta.t_functional_feature_structure functional_feature_subsystem "
                                              "WHERE")));
    QCOMPARE(statement.count(QStringLiteral(" UNION ")), 4);
    // Standing after the last select of the union, ORDER BY sorts the joined result and not one
    // kind alone.
    QVERIFY(statement.contains(QStringLiteral("IS NOT NULL ORDER BY view_order")));
    QVERIFY(!statement.contains(QStringLiteral("feature_ids")));
    QStringList objects;
    for (const FeatureChild &child : children) {
        QVERIFY(child.id != 0);
        QCOMPARE(child.objectInfo.moduleId, DBSerial(2));
        objects.append(QStringLiteral("%1 %2").arg(child.objectInfo.objectPurpose).arg(child.objectInfo.objectId));
    }
    // The field has view order 0 and comes first though it was inserted last; the report has 4 and
    // was inserted first. So the list proves sorting, not insertion order.
    QCOMPARE(objects, (QStringList{"register_value_field 2073", "subsystem 4003", "dict_table 1004",
                                   "procedure 3001", "report 3101"}));
    QVERIFY(objectHelper->getFunctionalFeatureChilds(DBSerial(999)).isEmpty());
}

void DbFeaturesTest::serverEntryGivesTheListForm()
{
    const QVariantList forms =
        objectHelper->getFunctionalFeatureChilds(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<DBSerial>(5101)}})
            .toList();
    const QList<FeatureChild> back = FeatureChild::functionalFeatureChildObjectInfosFromVariantList(forms);
    const QList<FeatureChild> direct = objectHelper->getFunctionalFeatureChilds(DBSerial(5101));
    // Equal sizes are checked first, since the loop reads direct with the indexes of back.
    QCOMPARE(back.size(), direct.size());
    for (int i = 0; i < back.size(); ++i) {
        QCOMPARE(back.at(i).id, direct.at(i).id);
        QVERIFY(back.at(i).objectInfo == direct.at(i).objectInfo);
    }
    QVERIFY(objectHelper->getFunctionalFeatureChilds(QVariantMap()).toList().isEmpty());
}

// All features at once give each feature's own list (in its order), an
// empty one for a feature that governs nothing, and each id once however
// often it is asked for.
void DbFeaturesTest::everyFeatureInOneRead()
{
    // Writes each child as one string of id, purpose, object and module, so a single list
    // comparison covers both content and order.
    const auto listed = [](const QList<FeatureChild> &children) {
        QStringList objects;
        for (const FeatureChild &child : children)
            objects.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(child.id)
                               .arg(child.objectInfo.objectPurpose)
                               .arg(child.objectInfo.objectId)
                               .arg(child.objectInfo.moduleId));
        return objects;
    };
    QList<DBSerial> ids = objectHelper->getFunctionalFeatureIds();
    if (ids.isEmpty())
        ids = {5101, 5411};
    // Adds an id without objects and a repeated one: 5101, 5411 becomes 5101, 5411, 999, 5101,
    // which is four entries but three keys in the result.
    ids << 999 << ids.first();
    const QHash<DBSerial, QList<FeatureChild>> all = readFunctionalFeatureChilds(objectHelper, ids);
    QCOMPARE(all.size(), QSet<DBSerial>(ids.cbegin(), ids.cend()).size());
    for (DBSerial id : ids)
        QCOMPARE(listed(all.value(id)), listed(objectHelper->getFunctionalFeatureChilds(id)));
    QCOMPARE(all.value(5101).size(), 5);
    // QHash::value also returns an empty list for a missing key, so contains is needed to prove
    // that 999 has an entry.
    QVERIFY(all.contains(999) && all.value(999).isEmpty());
    QVERIFY(readFunctionalFeatureChilds(objectHelper, {}).isEmpty());
}

QTEST_GUILESS_MAIN(DbFeaturesTest)
#include "tst_db_features.moc"
