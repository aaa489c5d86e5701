// Building the caches from a meta schema that the test changes: what the
// cache building reads and skips, what a second building replaces, the
// per-unit cache queries, and the derivations that mark an empty answer,
// reload, or answer from the object's own properties.

#include "metabasetestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "userdataunitproperties.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

// All tests share one database, and Qt Test runs them in the order of their declaration, so rows
// that one test adds or changes are seen by the later ones. Each test makes its own ObjectHelper,
// which keeps its caches apart from those of the other tests and of the global objectHelper.
class DbCacheBuildingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void subscriptionsAndTypesAreReadAsStored();
    void menuEntryOfAnUnknownTableKindHasNoPurpose();
    void secondBuildingReplacesWhatIsStillThere();
    void unitCacheQueriesRunOncePerUnit();
    void emptyAnswersAreMarkedAndNotAskedAgain();
    void objectsThatCarryTheirOwnAnswers();

private:
    int queriesDuring(const std::function<void()> &work);
    bool sql(const QString &text);

    // A member, so that the database object lasts for all tests and not just for initTestCase.
    zvtest::TestDatabase m_db{QStringLiteral("zvmetabasecache")};
};

void DbCacheBuildingTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
}

void DbCacheBuildingTest::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase has stopped early, and then dbUtils may not have
    // been created.
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

// Counts the queries that work causes, by the lines logged for them. The global log level is
// switched for that time and then put back, and the captured lines are emptied before and after,
// so a caller must take lines it still needs beforehand. A QCOMPARE that fails inside work returns
// from the lambda only: the level is still restored, and the test function runs on.
int DbCacheBuildingTest::queriesDuring(const std::function<void()> &work)
{
    const int level = logLevel;
    logLevel = Log::Queries;
    zvmetabasetest::takeLogLines();
    work();
    logLevel = level;
    return zvmetabasetest::takeLogLines().filter(QStringLiteral("DBUtils::Exec query")).size();
}

// Turns a failed statement into a warning with the database's reason and false, so that the
// QVERIFY around the call stops the test with the cause in its output.
bool DbCacheBuildingTest::sql(const QString &text)
{
    QString error;
    if (!m_db.runSql(text, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void DbCacheBuildingTest::subscriptionsAndTypesAreReadAsStored()
{
    // The rows differ in create_trigger, and the building must skip 3302, where it is true. The
    // irregular spaces of 3301 show which columns are tidied: alias and script name are trimmed
    // and inner runs of spaces become one, while the script text keeps its spaces and its line
    // break.
    QVERIFY(sql("INSERT INTO s_content_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, "
                "name_full, script_name, script_text, create_trigger) VALUES "
                "(3301, 2, 5, '  spaced   alias  ', 'n', ' run  it ', '  keep\n  this  ', false), "
                "(3302, 2, 5, 'byTrigger', 'n', 's', 't', true)"));
    QVERIFY(sql("UPDATE s_content_meta.t_type SET data_conversion_rule = '  rule  ' WHERE id = 1104"));
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.prepareCache();
    // Nothing stored yet: the load counts 0, keeps what was built and is done.
    const int entries = helper.objectCaches.size();
    // Empties the capture, so the single line expected below can come from this load alone.
    zvmetabasetest::takeLogLines();
    helper.loadObjectCacheFromCache();
    QCOMPARE(zvmetabasetest::takeLogLines().filter(QStringLiteral("ObjectHelper::Load objects from cache 0")).size(), 1);
    // A load that finds 0 stored objects still counts as loaded.
    QVERIFY(helper.isCacheLoaded());
    QCOMPARE(helper.objectCaches.size(), entries);
    QVERIFY(!helper.subscriptionCaches.contains(3302));
    const ObjectHelper::SubscriptionCache spaced = helper.subscriptionCaches.value(3301);
    QCOMPARE(spaced.alias, QStringLiteral("spaced alias"));
    QCOMPARE(spaced.scriptName, QStringLiteral("run it"));
    QCOMPARE(spaced.scriptText, QStringLiteral("  keep\n  this  "));
    QVERIFY(spaced.subscribers.isEmpty());
    QCOMPARE(helper.getTypeCache(1104).dataConversionRule, QStringLiteral("rule"));
    // The alias index and the type map agree.
    for (auto it = helper.typeCachesByAlias.constBegin(); it != helper.typeCachesByAlias.constEnd(); ++it)
        QCOMPARE(helper.typeCaches.value(it.value()).alias, it.key());
}

void DbCacheBuildingTest::menuEntryOfAnUnknownTableKindHasNoPurpose()
{
    // The three rows build on each other: kind 9, then table 1901 of that kind, then the menu
    // entry that names the table. The view order 99999 puts the entry last, which the checks on
    // last() rely on.
    QVERIFY(sql("INSERT INTO s_content_meta.t_table_type (id, name_short, alias, name_full) VALUES "
                "(9, 'other', 'Другое', 'Другое')"));
    QVERIFY(sql("INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, "
                "name_entity) VALUES (1901, 2, 9, 'Прочее', 'other_table', 'Прочее', 'other_table')"));
    QVERIFY(sql("INSERT INTO s_content_meta.t_subsystem_structure (module_id, subsystem_id, table_id, caption, "
                "menu_caption, view_order) VALUES (2, 4002, 1901, 'Прочее', 'Прочее', 99999)"));
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    const QList<ObjectHelper::SubsystemChildObjectInfo> entries = helper.getSubsystemChilds(4002);
    // The demo's seven dictionaries of "Справочники", then this one.
    QCOMPARE(entries.size(), 8);
    // The entry is still listed and keeps its id; only the purpose, which depends on the kind of
    // table, stays empty.
    QCOMPARE(entries.last().objectInfo.objectPurpose, QString());
    QCOMPARE(entries.last().objectInfo.objectId, DBSerial(1901));
    // The cache building skips a table of that kind.
    helper.prepareCache();
    QVERIFY(!helper.objectCaches.contains(QStringLiteral("..1901..0")));
    // Searches for the id in any cache key, so an entry stored under another purpose or in another
    // form of key would be found too.
    QCOMPARE(helper.objectCaches.keys().filter(QStringLiteral(".1901.")).size(), 0);
}

void DbCacheBuildingTest::secondBuildingReplacesWhatIsStillThere()
{
    QVERIFY(sql("INSERT INTO s_content_meta.t_procedure (id, module_id, name_short, name_full) VALUES "
                "(3901, 2, 'Временная', 'Временная процедура')"));
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    helper.prepareCache();
    // Besides checking the text, this puts the description into the cache entry, where the check
    // after the second building looks for it.
    QCOMPARE(helper.fillObjectDescription(ObjectInfo("dict_table", 1002)), QStringLiteral("Организации"));

    QVERIFY(sql("UPDATE s_content_meta.t_table SET name_full = 'Контрагенты' WHERE id = 1002"));
    QVERIFY(sql("DELETE FROM s_content_meta.t_procedure WHERE id = 3901"));
    // Builds over the filled caches without clearing them. The caption of 1002 is read again and
    // becomes the new name, whereas the description derived above stays as it was.
    helper.prepareCache();
    QCOMPARE(helper.fillObjectCaption(ObjectInfo("dict_table", 1002)), QStringLiteral("Контрагенты"));
    // What the building does not read stays, and so do deleted objects.
    QCOMPARE(helper.objectCacheCopy(QString(), ObjectInfo("dict_table", 1002), ObjectInfo()).description,
             QStringLiteral("Организации"));
    // The row is gone from the table, so this caption can only come from the first building.
    QCOMPARE(helper.fillObjectCaption(ObjectInfo("procedure", 3901)), QStringLiteral("Временная процедура"));
    // Puts the name back for the tests that follow on the same database.
    QVERIFY(sql("UPDATE s_content_meta.t_table SET name_full = 'Организации' WHERE id = 1002"));
}

void DbCacheBuildingTest::unitCacheQueriesRunOncePerUnit()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    ObjectHelper::ObjectUnit unit(QStringLiteral("sample"));
    // Id 1 occurs twice and the later row wins: three rows give two entries, 1 with 'later' and 2
    // with 'two'.
    unit.captionQueryForCache = QStringLiteral("SELECT 1, 'first' UNION ALL SELECT 1, 'later' UNION ALL SELECT 2, 'two'");
    unit.descriptionQueryForCache = QStringLiteral("SELECT 1, 'x' WHERE false");
    // The two queries of the child unit give different answers on purpose. The first would give
    // the single child 5; the second gives the rows of table 1003 as child id, parent id and
    // module id. The four children found below, starting with 2021, show that the second one was
    // used.
    unit.childUnits.append(ObjectHelper::ObjectChildUnit(
        QStringLiteral("sample_child"), QStringLiteral("SELECT 5, 0"),
        QStringLiteral("SELECT id, table_id, module_id FROM @metaschema@.t_table_field WHERE table_id = 1003 ORDER BY id")));
    helper.objectUnits.append(unit);

    // Three queries: caption, description and child links. The unit sets no alias query, so none
    // runs and aliasCaches gets no entry.
    QCOMPARE(queriesDuring([&] { helper.addObjectToCache(ObjectInfo("sample")); }), 3);
    QCOMPARE(helper.captionCaches.value("sample").value(1), QStringLiteral("later"));
    QCOMPARE(helper.captionCaches.value("sample").size(), 2);
    // A query without rows leaves an empty entry, which counts as done.
    QVERIFY(helper.descriptionCaches.contains("sample"));
    QVERIFY(helper.descriptionCaches.value("sample").isEmpty());
    QVERIFY(!helper.aliasCaches.contains("sample"));
    QCOMPARE(helper.objectsChildsCaches.value("sample.sample_child").size(), 4);
    // The description query gave no rows, yet it is not run again, because the check is for the
    // entry and not for its content.
    QCOMPARE(queriesDuring([&] { helper.addObjectToCache(ObjectInfo("sample")); }), 0);

    // The children of an object come from the cached links of its id.
    const QList<ObjectInfo> children =
        helper.findObjectChilds(ObjectInfo("sample", 1003), ObjectInfo("sample_child"));
    QCOMPARE(children.size(), 4);
    QCOMPARE(children.first(), ObjectInfo("sample_child", 2021));
    // The cached links all have parent 1003, so parent 1 has no children.
    QVERIFY(helper.findObjectChilds(ObjectInfo("sample", 1), ObjectInfo("sample_child")).isEmpty());

    // The map form that an application server answers.
    QCOMPARE(helper.fillObjectCache(QVariantMap{{"q", "SELECT 7, 'A'"}}).toHash(), (QVariantHash{{"7", "A"}}));

    // Cleared per-unit caches are built again.
    helper.clearObjectsCaches();
    // All three queries run again, including the one for descriptions, so the empty entry was
    // cleared too.
    QCOMPARE(queriesDuring([&] { helper.addObjectToCache(ObjectInfo("sample")); }), 3);
}

// An empty answer is stored as a single space. That tells "asked and found empty" from "not asked
// yet", and callers still get an empty string. The rest of the test checks which source wins: the
// object's own entry, the cache of its unit, or the query.
void DbCacheBuildingTest::emptyAnswersAreMarkedAndNotAskedAgain()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    ObjectHelper::ObjectUnit unit(QStringLiteral("blank"));
    // With id 4 the condition holds and the query gives one row of three spaces, which counts as
    // an empty answer.
    unit.captionQuery = QStringLiteral("SELECT '   ' WHERE :id > 0");
    helper.objectUnits.append(unit);
    const ObjectInfo object(QStringLiteral("blank"), 4);
    int queries = queriesDuring([&] { QCOMPARE(helper.fillObjectCaption(object), QString()); });
    QCOMPARE(queries, 1);
    QCOMPARE(helper.objectCacheCopy(QString(), object, ObjectInfo()).caption, QStringLiteral(" "));
    queries = queriesDuring([&] { QCOMPARE(helper.fillObjectCaption(object), QString()); });
    QCOMPARE(queries, 0);
    // The second argument asks for a reload, which passes over the stored mark and runs the query
    // again.
    queries = queriesDuring([&] { helper.fillObjectCaption(object, true); });
    QCOMPARE(queries, 1);

    // Reload asks again even when the per-unit cache has the object.
    helper.captionCaches.insert(QStringLiteral("blank"), {{4, QStringLiteral("cached")}});
    // The mark in the object's own entry is looked at before the per-unit cache, so 'cached' is
    // not seen yet.
    QCOMPARE(helper.fillObjectCaption(ObjectInfo("blank", 4), false), QString());
    // Clears the entries of single objects, and with them the mark, but leaves captionCaches
    // alone, so the next call finds 'cached' there. The similarly named clearObjectsCaches is the
    // one that empties the per-unit caches.
    helper.clearObjectCaches();
    QCOMPARE(helper.fillObjectCaption(ObjectInfo("blank", 4)), QStringLiteral("cached"));
    queries = queriesDuring([&] { QCOMPARE(helper.fillObjectCaption(object, true), QString()); });
    QCOMPARE(queries, 1);

    // A field group has no table name; nothing is stored for it.
    QCOMPARE(helper.fillObjectTableName(ObjectInfo("table_field_group", 2501)), QString());
    // isNull is stricter than a comparison with an empty string: it also shows that no mark of a
    // single space was stored.
    QVERIFY(helper.objectCacheCopy(QString(), ObjectInfo("table_field_group", 2501), ObjectInfo()).tableName.isNull());
}

void DbCacheBuildingTest::objectsThatCarryTheirOwnAnswers()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));

    UserDataUnitProperties definition;
    definition.properties.insert(QStringLiteral("tableMetaAlias"), QStringLiteral("Склады"));
    definition.properties.insert(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Выборка"));
    // The object points at the local definition, so each change of the properties below takes
    // effect without making a new object.
    const ObjectInfo userUnit(QStringLiteral("user_data_unit"), 0, 0,
                              {{"userDataUnitProperties", QVariant::fromValue(UserDataUnitPropertiesPointer(&definition))}});
    int queries = queriesDuring([&] {
        // The definition has no title yet, so the caption is empty, and no query is tried in its
        // place.
        QCOMPARE(helper.fillObjectCaption(userUnit), QString());
        QCOMPARE(helper.fillObjectDescription(userUnit), QString());
        QCOMPARE(helper.fillObjectAlias(userUnit), QStringLiteral("Склады"));
        QCOMPARE(helper.fillObjectTypeAlias(userUnit), QStringLiteral("Выборка"));
        // The second object is the user data unit that the field belongs to here, and its table
        // alias takes the place of the field's own alias.
        QCOMPARE(helper.fillObjectAlias(ObjectInfo("table_field", 2031), userUnit), QStringLiteral("Склады"));
    });
    QCOMPARE(queries, 0);
    QVERIFY(!definition.properties.contains(QStringLiteral("userDataSourceTitle")));
    definition.properties.insert(QStringLiteral("userDataSourceTitle"), QStringLiteral("Мои склады"));
    // The earlier empty caption was not kept as a mark; otherwise the new title would not show
    // without a reload.
    QCOMPARE(helper.fillObjectCaption(userUnit), QStringLiteral("Мои склады"));

    // An empty table alias of the definition: the normal derivation.
    definition.properties.insert(QStringLiteral("tableMetaAlias"), QString());
    // The same call as before now gives the alias of field 2031 itself, since an empty table alias
    // counts as none.
    QCOMPARE(helper.fillObjectAlias(ObjectInfo("table_field", 2031), userUnit), QStringLiteral("Наименование"));

    // Objects of data units read from the storage files.
    DataHelper::DataUnit unit(QStringLiteral("log"));
    // Registers the unit in the global dataHelper, and this decides the alias: "log" is found
    // there and answers with its own name, whereas "nolog", with the same fmd property, is not
    // found and gives an empty string.
    dataHelper->addDataUnit(unit);
    const ObjectInfo fromFiles(QStringLiteral("log"), 0, 0, {{"fmd", true}});
    QCOMPARE(helper.fillObjectTypeAlias(fromFiles), QStringLiteral("Метаданные"));
    QCOMPARE(helper.fillObjectAlias(fromFiles), QStringLiteral("log"));
    QCOMPARE(helper.fillObjectAlias(ObjectInfo(QStringLiteral("nolog"), 0, 0, {{"fmd", true}})), QString());

    // Without a uuid query the uuid is the alias.
    QCOMPARE(helper.fillObjectUuid(ObjectInfo("dict_item", 8)), QStringLiteral("Элемент справочника"));
    // The type alias follows from the register table given as the second object, not from the
    // dictionary item.
    QCOMPARE(helper.fillObjectTableTypeAlias(ObjectInfo("dict_item", 3), ObjectInfo("register_table", 1008)),
             QStringLiteral("РегистрСведений"));
}

QTEST_GUILESS_MAIN(DbCacheBuildingTest)
#include "tst_db_cachebuilding.moc"
