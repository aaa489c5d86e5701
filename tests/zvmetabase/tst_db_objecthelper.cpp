// The object helper against the demo project's database: the caches built
// from the meta schema, lookups by alias, uuid and id, parents, children and
// the menu structure, derived attributes, the persistent cache read back by
// a second helper, scripts, and the empty answers of lookups that find
// nothing.

#include "metabasetestenv.h"

#include "dbsession.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelper_structures.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <algorithm>

#include <QMutexLocker>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;


namespace {

const QString dictTable = QStringLiteral("dict_table");

// The stored per-object entries, key to nothing, read with psql.
QStringList storedKeys(zvtest::TestDatabase &db)
{
    // The column table_name holds the entry's key, not the name of a table. A key joins alias,
    // purpose, id, parent purpose and parent id with dots: the lookup of "Склады" among the
    // dictionaries is stored as "Склады.dict_table.0.dict_tables.0", the attributes of table 1005
    // as ".dict_table.1005..0". Nothing removes duplicates here, so a key stored in two rows comes
    // back twice, which entriesAreStoredOnlyAfterTheLoad counts on.
    return db.query(QStringLiteral("SELECT table_name FROM s_service.object_cache WHERE class_version = "
                                   "'QT.object.1.0' ORDER BY table_name"));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the tests share one database
// and the global objectHelper. Order matters therefore: cachesAreBuiltFromTheMetaSchema runs first
// to see the caches as the start-up left them, and entriesAreStoredOnlyAfterTheLoad needs that no
// earlier test has looked up "АктивныеПользователи" on the global helper, which would already have
// stored the key it expects to be absent. Tests of start-up and storing make helpers of their own
// beside the global one.
class DbObjectHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void cachesAreBuiltFromTheMetaSchema();
    void lookupsFindTheDemoObjects_data();
    void lookupsFindTheDemoObjects();
    void aliasLookupAsksTheDatabaseOnce();
    void derivedAttributesOfDemoObjects_data();
    void derivedAttributesOfDemoObjects();
    void aliasOfAKindNamedByItsParent();
    void parentOfEveryPurpose_data();
    void parentOfEveryPurpose();
    void childrenFromCacheEqualChildrenFromDatabase();
    void childrenOfManyParentsAtOnce();
    void menuStructureOfSubsystems();
    void typeLookupsAnswerFromTheTypeCache();
    void lookupsThatFindNothingAnswerEmpty();
    void entriesAreStoredOnlyAfterTheLoad();
    void secondStartReadsTheCacheTable();
    void namesNotDerivedYetAreDerivedAfterASecondStart();
    void cacheWriteRunsWithTheMutexFree();
    void anAttributeReadByAFailedStatementIsNotKept();
    void scriptReadsObjectsThroughTheModule();
    void scriptReachesOptionsFeaturesAndDescriptions();

private:
    QString uuidOf(const QString &table, DBSerial id);

    // The one database behind the whole class. A test that changes its metadata, such as the alias
    // of table 1004 or the menu row 990001, has to put it back, since later tests look up the same
    // objects.
    zvtest::TestDatabase m_db{QStringLiteral("zvmetabase")};
};

void DbObjectHelperTest::initTestCase()
{
    // When this slot fails or is skipped, Qt Test runs none of the test functions, so they may
    // take an open connection and filled caches for granted.
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    // The start-up of the desktop program.
    objectHelper->prepareCache();
    // The order counts: an entry read from the cache table replaces the one prepareCache built for
    // the same object. The load also switches storing on, so from here on the entries that lookups
    // on the global helper fill are written to s_service.object_cache, where
    // secondStartReadsTheCacheTable expects them.
    objectHelper->loadObjectCacheFromCache();
    // Starting from "root" this fills the caption and child caches unit by unit.
    // clearObjectsCaches empties the child links again, and the same call brings them back, as
    // childrenOfManyParentsAtOnce does.
    objectHelper->addObjectToCache(ObjectInfo(QStringLiteral("root")));
    QVERIFY(objectHelper->isCacheLoaded());
}

void DbObjectHelperTest::cleanupTestCase()
{
    // Qt Test calls this slot even when initTestCase stopped early, so dbUtils may still be null
    // here.
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

// A caption, description or type alias whose statement failed (another
// session holding the metabase table past the lock timeout) is the call's
// fall-back answer only: neither the running program nor a later start
// keeps the unit's own caption ("Поле", "Справочник") as the object's.
void DbObjectHelperTest::anAttributeReadByAFailedStatementIsNotKept()
{
    // A helper of its own, given the units and the stored entries but not the caches of
    // prepareCache. Because it has done the load, it also writes what it derives to the cache
    // table, which the second helper at the end reads.
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    helper.loadObjectCacheFromCache();
    const ObjectInfo field(QStringLiteral("table_field"), 2023);
    const ObjectInfo table(dictTable, 1003);
    // With reload true the four texts are asked for again, with false the helper may answer from
    // what it keeps. The order is caption and description of the field, then of the table, so
    // first() is the field's caption.
    const auto texts = [&](ObjectHelper &from, bool reload) {
        return QStringList{from.fillObjectCaption(field, reload), from.fillObjectDescription(field, reload),
                           from.fillObjectCaption(table, reload), from.fillObjectDescription(table, reload)};
    };
    // The reload before the lock gives the baseline and leaves the right texts in memory and in
    // the cache table. They are what a kept fall-back answer would overwrite.
    const QStringList fresh = texts(helper, true);
    QCOMPARE(fresh.first(), QStringLiteral("Цена"));

    // The lock needs a second session: PostgreSQL locks do not conflict within one session, so a
    // lock taken on the default connection would not stop the helper's own statements.
    const QString holder = QStringLiteral("holder");
    QString error;
    QVERIFY2(zvmetabasetest::openConnection(m_db.name(), holder, &error), qPrintable(error));
    // A failing QVERIFY returns from the slot at once, and this guard then still ends the holder's
    // transaction, closes its connection and resets the timeout of the default one. Without it the
    // tables would stay locked for the tests that follow. On the normal path it runs after the
    // explicit release below.
    const auto released = qScopeGuard([&] {
        dbUtils->rollbackTransaction(holder);
        dbUtils->closeDB(holder);
        dbUtils->execQuery(QStringLiteral("RESET lock_timeout"));
    });
    QVERIFY(dbUtils->startTransaction(holder));
    // ACCESS EXCLUSIVE is the mode that conflicts even with a plain SELECT, and it is held until
    // the transaction ends. Both tables are needed: t_table_field for the texts of field 2023,
    // t_table for those of table 1003.
    QVERIFY(dbUtils->execQuery(
        QStringLiteral("LOCK TABLE s_content_meta.t_table_field, s_content_meta.t_table IN ACCESS EXCLUSIVE MODE"),
        nullptr, true, holder));
    // Set on the default connection, where the helper's statements run. A statement that waits
    // longer than one second for the lock now fails instead of waiting for a transaction that this
    // same thread has yet to end. The setting lasts for the session, hence the RESET.
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET lock_timeout = '1s'")));
    // Proves that the lock really made statements fail. If the texts came back unchanged here, the
    // two comparisons below would say nothing about fall-back answers.
    QVERIFY(texts(helper, true) != fresh);

    QVERIFY(dbUtils->rollbackTransaction(holder));
    QVERIFY(dbUtils->execQuery(QStringLiteral("RESET lock_timeout")));
    // Asked without reload, so a fall-back text kept in memory during the lock would show here.
    QCOMPARE(texts(helper, false), fresh);
    // Stands for a later start of the program: it loads the same cache table, so a fall-back text
    // written there during the lock would come back in its answers.
    ObjectHelper second(QStringLiteral("s_content_meta"));
    second.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    second.loadObjectCacheFromCache();
    QCOMPARE(texts(second, false), fresh);
}

// Reads the uuid straight from the meta schema, past the helper, so that it can serve as the
// expected value. The table name goes into the statement as it is. A missing row gives an empty
// string, because value(0) of an empty list is a default one; lookupsFindTheDemoObjects rejects
// empty texts for that reason.
QString DbObjectHelperTest::uuidOf(const QString &table, DBSerial id)
{
    const QStringList rows =
        m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.%1 WHERE id = %2").arg(table).arg(id));
    return rows.value(0);
}

void DbObjectHelperTest::cachesAreBuiltFromTheMetaSchema()
{
    // Tables and procedures: caption, alias, image, type alias.
    const ObjectHelper::ObjectCache goods =
        objectHelper->objectCacheCopy(QString(), ObjectInfo(dictTable, 1003), ObjectInfo());
    // The entry was asked for with an empty alias and an empty parent, which is the key of an
    // object's own attributes. Entries made by alias lookups have other keys and do not answer
    // here.
    QCOMPARE(goods.caption, QStringLiteral("Номенклатура"));
    QCOMPARE(goods.alias, QStringLiteral("Номенклатура"));
    QCOMPARE(goods.typeAlias, QStringLiteral("Справочник"));
    const ObjectHelper::ObjectCache procedure =
        objectHelper->objectCacheCopy(QString(), ObjectInfo(QStringLiteral("procedure"), 3001), ObjectInfo());
    QCOMPARE(procedure.alias, QStringLiteral("ПересчетОстатков"));
    QCOMPARE(procedure.image.toString(), QStringLiteral("menu/play"));

    // Types with and without a table, field types, and the one subscription
    // run by the application with its subscriber.
    QCOMPARE(objectHelper->getTypeTableId(1103), DBSerial(1003));
    QCOMPARE(objectHelper->getTypeCache(1103).tableAlias, QStringLiteral("Номенклатура"));
    QCOMPARE(objectHelper->getTypeEditType(1103), QStringLiteral("link"));
    // Type 10 has no table, told by table id 0 and an empty table alias; type 1103 above leads to
    // table 1003.
    QCOMPARE(objectHelper->getTypeCache(10).tableId, DBSerial(0));
    QVERIFY(objectHelper->getTypeCache(10).tableAlias.isEmpty());
    QCOMPARE(objectHelper->getFieldTypeAlias(4), QStringLiteral("hidden"));
    // Checked before value(), which would give a default-made entry for a missing key and so a
    // less telling failure below.
    QVERIFY(objectHelper->subscriptionCaches.contains(3201));
    const ObjectHelper::SubscriptionCache subscription = objectHelper->subscriptionCaches.value(3201);
    QCOMPARE(subscription.alias, QStringLiteral("checkOrderNumber"));
    QCOMPARE(subscription.subscribers, (QList<ObjectInfo>{ObjectInfo(QStringLiteral("function_table"), 1006)}));

    // The unit walk: per-unit captions and the child links of every kind.
    QCOMPARE(objectHelper->captionCaches.value(dictTable).value(1004), QStringLiteral("Склады"));
    // The keys join the purpose of the parent and the purpose of the child with a dot, one entry
    // per pair of kinds.
    QVERIFY(objectHelper->objectsChildsCaches.contains(QStringLiteral("dict_tables.dict_table")));
    QVERIFY(objectHelper->objectsChildsCaches.contains(QStringLiteral("table_fields.table_field")));
}

void DbObjectHelperTest::lookupsFindTheDemoObjects_data()
{
    // The column "how" picks the call in lookupsFindTheDemoObjects: "full" uses the text alone,
    // "alias" adds the wanted kind and the parent, and "uuid" does the same with a uuid. An empty
    // "expected" means that the lookup has to find nothing. Rows are made after initTestCase, so
    // uuidOf can query the database here.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ObjectInfo>("objectInfo");
    QTest::addColumn<ObjectInfo>("parent");
    QTest::addColumn<ObjectInfo>("expected");

    const ObjectInfo none;
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    const ObjectInfo goods(dictTable, 1003);
    QTest::newRow("full alias of a dictionary")
        << "full" << "Справочник.Номенклатура" << none << none << ObjectInfo(dictTable, 1003);
    QTest::newRow("bare alias") << "full" << "Пользователи" << none << none << ObjectInfo(dictTable, 1001);
    QTest::newRow("full alias of a function table")
        << "full" << "ФункциональнаяЗадача.Заказы" << none << none << ObjectInfo("function_table", 1006);
    // Three parts: the type alias of the owner, the owner's alias and the part's own alias. The
    // answer is the part table 1007, not its owner 1006.
    QTest::newRow("part table by owner and alias")
        << "full" << "ФункциональнаяЗадача.Заказы.СтрокиЗаказа" << none << none << ObjectInfo("part_table", 1007);
    QTest::newRow("register") << "full" << "РегистрСведений.ОстаткиТоваров" << none << none
                              << ObjectInfo("register_table", 1008);
    // The wanted kind does not limit the search to dictionaries: the answer carries the purpose
    // the table really has, register_table, and callers must take the purpose from the answer
    // rather than from their request. The part table asked by uuid further down behaves the same
    // way.
    QTest::newRow("register asked as a dictionary")
        << "alias" << "ОстаткиТоваров" << ObjectInfo(dictTable) << dicts << ObjectInfo("register_table", 1008);
    QTest::newRow("prefixed alias") << "alias" << "Справочник.Склады" << ObjectInfo(dictTable) << dicts
                                    << ObjectInfo(dictTable, 1004);
    QTest::newRow("field of a table") << "alias" << "Цена" << ObjectInfo("table_field") << goods
                                      << ObjectInfo("table_field", 2023);
    QTest::newRow("field group") << "alias" << "Основное" << ObjectInfo("table_field_group") << goods
                                 << ObjectInfo("table_field_group", 2501);
    // No field row stands behind this kind: the id in the answer, 1003, is that of the parent
    // table.
    QTest::newRow("code pseudo-field") << "alias" << "Код" << ObjectInfo("table_field_code") << goods
                                       << ObjectInfo("table_field_code", 1003);
    QTest::newRow("procedure") << "alias" << "ПересчетОстатков" << ObjectInfo("procedure") << none
                               << ObjectInfo("procedure", 3001);
    QTest::newRow("linked type") << "alias" << "СсылкаНаСклады" << ObjectInfo("linked_type") << none
                                 << ObjectInfo("linked_type", 1104);
    // For a kind without a query the alias "x" is not looked up anywhere and the object that was
    // passed comes back with its id 5. The same kind asked by uuid, in the last row, answers
    // empty.
    QTest::newRow("xsd item without a query") << "alias" << "x" << ObjectInfo("xsd_item", 5) << none
                                              << ObjectInfo("xsd_item", 5);

    QTest::newRow("table by uuid") << "uuid" << uuidOf("t_table", 1003) << ObjectInfo(dictTable) << dicts
                                   << ObjectInfo(dictTable, 1003);
    QTest::newRow("part table by uuid") << "uuid" << uuidOf("t_table", 1007) << ObjectInfo(dictTable) << dicts
                                        << ObjectInfo("part_table", 1007);
    QTest::newRow("procedure by uuid") << "uuid" << uuidOf("t_procedure", 3001) << ObjectInfo("procedure") << none
                                       << ObjectInfo("procedure", 3001);
    QTest::newRow("field by uuid") << "uuid" << uuidOf("t_table_field", 2023) << ObjectInfo("table_field") << goods
                                   << ObjectInfo("table_field", 2023);
    QTest::newRow("type by uuid") << "uuid" << uuidOf("t_type", 1104) << ObjectInfo("linked_type") << none
                                  << ObjectInfo("linked_type", 1104);
    // The text "any" is no uuid, yet the answer is found: it is made from the parent's id alone.
    // The text must still not be empty, as the test refuses empty ones.
    QTest::newRow("uuid pseudo-field by uuid") << "uuid" << "any" << ObjectInfo("table_field_uuid") << goods
                                               << ObjectInfo("table_field_uuid", 1003);
    // The uuid exists in t_table_field_group, but this kind is not found by uuid, only by alias as
    // in the row above with the same group 2501.
    QTest::newRow("field group by uuid") << "uuid" << uuidOf("t_table_field_group", 2501)
                                         << ObjectInfo("table_field_group") << goods << none;
    QTest::newRow("xsd item by uuid") << "uuid" << "y" << ObjectInfo("xsd_item", 5) << none << none;
}

void DbObjectHelperTest::lookupsFindTheDemoObjects()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(ObjectInfo, objectInfo);
    QFETCH(ObjectInfo, parent);
    QFETCH(ObjectInfo, expected);
    // Catches a uuid that uuidOf could not read; otherwise the rows that expect nothing would pass
    // with an empty text.
    QVERIFY(!text.isEmpty());
    ObjectInfo found;
    if (how == QLatin1String("full"))
        found = objectHelper->getObjectByAlias(text);
    else if (how == QLatin1String("alias"))
        found = objectHelper->getObjectByAlias(text, objectInfo, parent);
    else
        found = objectHelper->getObjectByUuid(text, objectInfo, parent);
    QCOMPARE(found.objectPurpose, expected.objectPurpose);
    QCOMPARE(found.objectId, expected.objectId);
    // Checked by itself because comparing two ObjectInfo values takes no account of the module, as
    // the menu and children tests show. Objects found by alias or uuid carry module 0, whereas
    // those from children lists carry their real one.
    QCOMPARE(found.moduleId, DBSerial(0));

    // The map forms that an application server answers give the same.
    QVariantMap request{{"oi", objectInfo.toMap(false)}, {"poi", parent.toMap(false)}};
    // The keys are "oi" for the wanted kind, "poi" for the parent, "ou" for the uuid and "oa" for
    // the alias. Rows marked "full" enter neither branch and check only the direct call.
    if (how == QLatin1String("uuid")) {
        request.insert("ou", text);
        QCOMPARE(ObjectInfo(objectHelper->getObjectByUuid(request).toMap()), found);
    } else if (how == QLatin1String("alias")) {
        request.insert("oa", text);
        QCOMPARE(ObjectInfo(objectHelper->getObjectByAlias(request).toMap()), found);
    }
}

void DbObjectHelperTest::aliasLookupAsksTheDatabaseOnce()
{
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    // The first call leaves an entry for this alias, kind and parent, which the calls below must
    // find again.
    QCOMPARE(objectHelper->getObjectByAlias(QStringLiteral("Организации"), ObjectInfo(dictTable), dicts),
             ObjectInfo(dictTable, 1002));
    // The prefixed form strips the type alias and shares the entry.
    QCOMPARE(objectHelper->getObjectByAlias(QStringLiteral("Справочник.Организации"), ObjectInfo(dictTable), dicts),
             ObjectInfo(dictTable, 1002));
    // At the Queries level each statement leaves a log line with "Exec query", so counting such
    // lines counts statements. The first takeLogLines throws away what was logged before, and each
    // later one returns only the lines added since the previous call.
    const int level = logLevel;
    logLevel = Log::Queries;
    zvmetabasetest::takeLogLines();
    // The form without kind and parent works them out from "Справочник" and so reaches the very
    // entry made above; zero statements prove it.
    QCOMPARE(objectHelper->getObjectByAlias(QStringLiteral("Справочник.Организации")), ObjectInfo(dictTable, 1002));
    QVERIFY(zvmetabasetest::takeLogLines().filter(QStringLiteral("Exec query")).isEmpty());

    // What is not found is not cached: every call asks again.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(objectHelper->getObjectByAlias(QStringLiteral("НетТакого"), ObjectInfo(dictTable), dicts).isEmpty());
        QCOMPARE(zvmetabasetest::takeLogLines().filter(QStringLiteral("Exec query")).size(), 1);
    }
    logLevel = level;
}

void DbObjectHelperTest::derivedAttributesOfDemoObjects_data()
{
    // Each row gives the expected answer of one fill method per column. An object without an alias
    // or uuid of its own gets the texts of its unit instead, while a missing table name or image
    // suffix stays empty.
    QTest::addColumn<ObjectInfo>("objectInfo");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("typeAlias");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("imageSuffix");
    QTest::newRow("dictionary") << ObjectInfo(dictTable, 1002) << "Организации" << "Организации" << "Справочник"
                                << uuidOf("t_table", 1002) << "dict_organizations" << "";
    // The only row with an image suffix: "_tree" marks the dictionary as hierarchical, and the
    // plain dictionary above has none.
    QTest::newRow("hierarchical dictionary") << ObjectInfo(dictTable, 1003) << "Номенклатура" << "Номенклатура"
                                             << "Справочник" << uuidOf("t_table", 1003) << "dict_goods" << "_tree";
    QTest::newRow("register") << ObjectInfo("register_table", 1008) << "ОстаткиТоваров" << "Остатки товаров"
                              << "РегистрСведений" << uuidOf("t_table", 1008) << "reg_stock" << "";
    // For a field the table name is that of the table it belongs to: field 2063 gives
    // "part_order_lines", the database name of part table 1007.
    QTest::newRow("part table field") << ObjectInfo("part_table_field", 2063) << "Номенклатура" << "Номенклатура"
                                      << "ПолеТабличнойЧасти" << uuidOf("t_table_field", 2063) << "part_order_lines"
                                      << "";
    QTest::newRow("field") << ObjectInfo("table_field", 2045) << "ВремяПоследнегоОбновления"
                           << "Время последнего обновления" << "ПолеТаблицы" << uuidOf("t_table_field", 2045)
                           << "dict_active_users" << "";
    QTest::newRow("field group") << ObjectInfo("table_field_group", 2501) << "Основное" << "Основное"
                                 << "ГруппаПолей" << uuidOf("t_table_field_group", 2501) << "" << "";
    // The code pseudo-field carries its table's id and has only its unit's texts.
    QTest::newRow("code pseudo-field") << ObjectInfo("table_field_code", 1003) << "Поле Код" << "Поле Код"
                                       << "ПолеКод" << "Поле Код" << "" << "";
    QTest::newRow("procedure") << ObjectInfo("procedure", 3001) << "ПересчетОстатков" << "Пересчет остатков"
                               << "Процедура" << uuidOf("t_procedure", 3001) << "" << "";
    // Items share one entry per purpose and take the unit's texts.
    QTest::newRow("dictionary item") << ObjectInfo("dict_item", 5) << "Элемент справочника"
                                     << "Элемент справочника" << "ЭлементСправочника" << "Элемент справочника" << ""
                                     << "";
}

void DbObjectHelperTest::derivedAttributesOfDemoObjects()
{
    QFETCH(ObjectInfo, objectInfo);
    QFETCH(QString, alias);
    QFETCH(QString, caption);
    QFETCH(QString, typeAlias);
    QFETCH(QString, uuid);
    QFETCH(QString, tableName);
    QFETCH(QString, imageSuffix);
    // The first pass may answer from the entries already kept, the second asks again. Both must
    // give the same, so a cached value that differs from the derived one fails in one of the
    // passes.
    for (bool reload : {false, true}) {
        QCOMPARE(objectHelper->fillObjectAlias(objectInfo, ObjectInfo(), reload), alias);
        QCOMPARE(objectHelper->fillObjectCaption(objectInfo, reload), caption);
        QCOMPARE(objectHelper->fillObjectTypeAlias(objectInfo, reload), typeAlias);
        QCOMPARE(objectHelper->fillObjectUuid(objectInfo, reload), uuid);
        QCOMPARE(objectHelper->fillObjectTableName(objectInfo, reload), tableName);
        QCOMPARE(objectHelper->fillObjectImageSuffix(objectInfo, reload), imageSuffix);
    }
    // Looks at the entry itself after the reload pass, to see that the derived caption was kept
    // there and not merely returned.
    QCOMPARE(objectHelper->getObjectCache(objectInfo)->caption.trimmed(), caption);
}

void DbObjectHelperTest::aliasOfAKindNamedByItsParent()
{
    // A kind whose unit has no alias query is named by its parent's query,
    // run for the parent, unless the aliases its own cache query read for
    // all its objects hold the object.
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    // Both units are made by hand, so the case does not depend on the units file. The helper has
    // not loaded the cache table either, so the invented kinds leave no rows there. @metaschema@
    // is replaced by the schema given to the constructor, and :id gets the id of the parent.
    ObjectHelper::ObjectUnit parentUnit(QStringLiteral("zv_named_parent"));
    parentUnit.aliasQuery =
        QStringLiteral("SELECT t_table.alias FROM @metaschema@.t_table t_table WHERE t_table.id=:id");
    helper.objectUnits << parentUnit << ObjectHelper::ObjectUnit(QStringLiteral("zv_unnamed_kind"));
    // aliasCaches goes from purpose to id to alias. Only id 5 is put in, which lets ids 6 and 7
    // show what happens to an object that is not held there.
    helper.aliasCaches[QStringLiteral("zv_unnamed_kind")].insert(5, QStringLiteral("ИзОбщегоЗапроса"));
    const ObjectInfo parent(QStringLiteral("zv_named_parent"), 1002);

    QCOMPARE(helper.fillObjectAlias(ObjectInfo("zv_unnamed_kind", 5), parent), QStringLiteral("ИзОбщегоЗапроса"));
    // Reload passes over the alias held for id 5 and runs the parent's query with 1002, the id of
    // the parent and not of the object, which gives "Организации". Id 6 in the next line arrives
    // there without reload, since no alias is held for it.
    QCOMPARE(helper.fillObjectAlias(ObjectInfo("zv_unnamed_kind", 5), parent, true), QStringLiteral("Организации"));
    QCOMPARE(helper.fillObjectAlias(ObjectInfo("zv_unnamed_kind", 6), parent), QStringLiteral("Организации"));
    // A parent without an id is not asked: the alias falls back to the caption.
    QCOMPARE(helper.fillObjectAlias(ObjectInfo("zv_unnamed_kind", 7), ObjectInfo(QStringLiteral("zv_named_parent"))),
             QString());
}

void DbObjectHelperTest::parentOfEveryPurpose_data()
{
    QTest::addColumn<ObjectInfo>("objectInfo");
    QTest::addColumn<ObjectInfo>("parent");
    // The code and uuid of a part table have no rows of their own: the parent is the same id 1007
    // under the purpose part_table.
    QTest::newRow("part table code") << ObjectInfo("part_table_field_code", 1007) << ObjectInfo("part_table", 1007);
    QTest::newRow("part table uuid") << ObjectInfo("part_table_field_uuid", 1007) << ObjectInfo("part_table", 1007);
    // Dictionaries, function tables and registers have a folder as their parent, a purpose without
    // an id. A part table instead has the table that owns it, here 1006.
    QTest::newRow("dictionary") << ObjectInfo(dictTable, 1003) << ObjectInfo("dict_tables");
    QTest::newRow("function table") << ObjectInfo("function_table", 1006) << ObjectInfo("function_tables");
    QTest::newRow("register") << ObjectInfo("register_table", 1008) << ObjectInfo("register_tables");
    QTest::newRow("part table") << ObjectInfo("part_table", 1007) << ObjectInfo("function_table", 1006);
    QTest::newRow("virtual part table without a link") << ObjectInfo("virtual_part_table", 1004) << ObjectInfo();
    QTest::newRow("field") << ObjectInfo("table_field", 2023) << ObjectInfo(dictTable, 1003);
    QTest::newRow("part table field") << ObjectInfo("part_table_field", 2063) << ObjectInfo("part_table", 1007);
    // Field 2001 lies in dictionary 1001, and the answer names that table by its real purpose
    // although the field was asked for as one of a virtual part table.
    QTest::newRow("virtual part table field") << ObjectInfo("virtual_part_table_field", 2001)
                                              << ObjectInfo(dictTable, 1001);
    QTest::newRow("register dimension") << ObjectInfo("register_dimension_field", 2071)
                                        << ObjectInfo("register_table", 1008);
    QTest::newRow("register value") << ObjectInfo("register_value_field", 2073) << ObjectInfo("register_table", 1008);
    QTest::newRow("field group") << ObjectInfo("table_field_group", 2501) << ObjectInfo();
    // Unlike the code of a part table in the first row, the code of a dictionary has no parent to
    // give; field groups and procedures answer empty too.
    QTest::newRow("dictionary code") << ObjectInfo("table_field_code", 1003) << ObjectInfo();
    QTest::newRow("procedure") << ObjectInfo("procedure", 3001) << ObjectInfo();
}

void DbObjectHelperTest::parentOfEveryPurpose()
{
    QFETCH(ObjectInfo, objectInfo);
    QFETCH(ObjectInfo, parent);
    const ObjectInfo found = objectHelper->getObjectParent(objectInfo);
    QCOMPARE(found.objectPurpose, parent.objectPurpose);
    QCOMPARE(found.objectId, parent.objectId);
    // The map form takes the connection name under "cn" beside the object under "oi" and must give
    // the same parent.
    QCOMPARE(ObjectInfo(objectHelper->getObjectParent(QVariantMap{{"oi", objectInfo.toMap(false)},
                                                                  {"cn", DBUtils::defaultConnectionName}})
                            .toMap()),
             found);
}

void DbObjectHelperTest::childrenFromCacheEqualChildrenFromDatabase()
{
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    // The first call may use the child cache, while the true in the second one forces a read from
    // the database. Comparing the lists as a whole also compares their order.
    const QList<ObjectInfo> cached = objectHelper->findObjectChilds(dicts, ObjectInfo(dictTable));
    const QList<ObjectInfo> read = objectHelper->findObjectChilds(dicts, ObjectInfo(dictTable), true);
    QCOMPARE(cached, read);
    // Counted without the helper, so that a filter missing from both ways of reading would still
    // be noticed.
    const int dictionaries = m_db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_table WHERE "
                                                       "table_type_id = 1")).value(0).toInt();
    QCOMPARE(cached.size(), dictionaries);
    // indexOf finds the entry although the value searched for names no module: equality looks at
    // purpose and id only. The module is therefore checked by itself, and it shows that children
    // come with the module of their row.
    const int users = cached.indexOf(ObjectInfo(dictTable, 1001));
    QVERIFY(users >= 0);
    QCOMPARE(cached.at(users).moduleId, DBSerial(2));

    // A table's fields begin with its code and uuid.
    const QList<ObjectInfo> fields = objectHelper->getObjectChilds(ObjectInfo(dictTable, 1003));
    // The code and uuid entries carry no id here. Together with the four real fields, beginning
    // with 2021, they make the six entries checked below; the script test sees only those four,
    // since it asks for the kind table_field alone. The outer parentheses keep the commas inside
    // the braces from splitting the macro's arguments.
    QCOMPARE(fields.mid(0, 3), (QList<ObjectInfo>{ObjectInfo("table_field_code"), ObjectInfo("table_field_uuid"),
                                                   ObjectInfo("table_field", 2021)}));
    QCOMPARE(fields.size(), 6);

    // A child kind without a query is the object itself under another purpose.
    QCOMPARE(objectHelper->findObjectChilds(ObjectInfo(dictTable, 1003, 2), ObjectInfo("table_fields")),
             (QList<ObjectInfo>{ObjectInfo("table_fields", 1003, 2)}));
    // Parents and child kinds are paired by position. Two parents with one kind do not pair up and
    // give an empty list. In the next call the first pair gives every dictionary and the second a
    // single table_fields object, hence dictionaries + 1 in one flat list.
    QVERIFY(objectHelper->findObjectsChilds({dicts, dicts}, {ObjectInfo(dictTable)}).isEmpty());
    QCOMPARE(objectHelper->findObjectsChilds({dicts, ObjectInfo(dictTable, 1003)},
                                            {ObjectInfo(dictTable), ObjectInfo("table_fields")})
                 .size(),
             dictionaries + 1);
    QCOMPARE(ObjectInfo::objectInfosFromVariantList(
                 objectHelper->findObjectChilds(QVariantMap{{"oi", dicts.toMap(false)},
                                                            {"coi", ObjectInfo(dictTable).toMap(false)},
                                                            {"cn", DBUtils::defaultConnectionName}})
                     .toList()),
             cached);
}

void DbObjectHelperTest::childrenOfManyParentsAtOnce()
{
    QList<ObjectInfo> tables = objectHelper->findObjectChilds(ObjectInfo("dict_tables"), ObjectInfo(dictTable));
    tables.append(objectHelper->findObjectChilds(ObjectInfo("function_tables"), ObjectInfo("function_table")));
    tables.append(objectHelper->findObjectChilds(ObjectInfo("register_tables"), ObjectInfo("register_table")));
    // Makes sure that the demo data gives enough parents for the comparison below to mean
    // something.
    QVERIFY(tables.size() > 10);
    // Each kind for every table, one parent twice, a parent whose unit has
    // no such child, one of a purpose with no unit, and 600 ids that have
    // no children (two statements' worth of ids).
    struct Kind
    {
        // The purpose the parents are given and the purpose of the children looked for. A folder
        // object carries the id of its table, so ObjectInfo("table_fields", 1003) stands for the
        // fields of table 1003.
        const char *folder;
        const char *child;
    };
    const Kind kinds[] = {{"part_tables", "part_table"},
                          {"virtual_part_tables", "virtual_part_table"},
                          {"table_fields", "table_field"}};
    // The loop empties the child caches of the global helper, which later tests use as well. The
    // guard fills them again on each way out, including a comparison that fails halfway.
    const auto restore = qScopeGuard([] { objectHelper->addObjectToCache(ObjectInfo(QStringLiteral("root"))); });
    for (const Kind &kind : kinds) {
        const QString folder = QString::fromLatin1(kind.folder);
        const ObjectInfo child(QString::fromLatin1(kind.child));
        QList<ObjectInfo> parents;
        for (const ObjectInfo &table : qAsConst(tables))
            parents << ObjectInfo(folder, table.objectId, table.moduleId);
        // The repeated first parent lands at index tables.size(), where its list is compared with
        // the first one below: a repeated parent must get its full answer in its own place, not be
        // merged away. The other two have to give empty lists that keep their places too.
        parents << parents.first() << ObjectInfo(dictTable, 1003) << ObjectInfo("no_such_purpose", 1003);
        for (DBSerial id = 900000; id < 900600; ++id)
            parents << ObjectInfo(folder, id);
        QList<QList<ObjectInfo>> expected;
        int found = 0;
        for (const ObjectInfo &parent : qAsConst(parents)) {
            // One call per parent, each forced to the database, gives the reference that both ways
            // of the combined call are measured against, position by position.
            expected << objectHelper->findObjectChilds(parent, child, true);
            found += expected.last().size();
        }
        // Without a single child found, equal lists of empty lists would pass as well. For
        // table_fields the first parent in particular must have children, so that the repeated
        // parent is compared on a list with content.
        QVERIFY2(found > 0, kind.folder);
        QVERIFY(!expected.first().isEmpty() || folder != QLatin1String("table_fields"));
        QCOMPARE(expected.at(tables.size()), expected.first());

        // From the children cache filled at the start: no statement.
        objectHelper->addObjectToCache(ObjectInfo(QStringLiteral("root")));
        // Only the difference of the counter counts, as it has been rising since before this test.
        quint64 before = zvdb::statementsSent();
        QCOMPARE(objectHelper->findObjectChildsOfMany(parents, child), expected);
        QCOMPARE(zvdb::statementsSent() - before, quint64(0));

        // Without it: the cache query narrowed to the parents, 500 ids a
        // statement, and the part read is not kept as the cache.
        objectHelper->clearObjectsCaches();
        before = zvdb::statementsSent();
        QCOMPARE(objectHelper->findObjectChildsOfMany(parents, child), expected);
        // The parents hold 600 ids without children and those of the tables. With 12 tables, for
        // example, that makes 612 ids, sent as 500 and 112. The count of two holds while the
        // distinct ids stay between 501 and 1000.
        QCOMPARE(zvdb::statementsSent() - before, quint64(2));
        before = zvdb::statementsSent();
        QCOMPARE(objectHelper->findObjectChilds(parents.first(), child), expected.first());
        // One statement shows that the narrowed read has not been taken for the full child cache.
        // If it had been, this call would send none, and a parent outside the list would later
        // seem to have no children.
        QCOMPARE(zvdb::statementsSent() - before, quint64(1));
    }

    // A child kind without a query is each parent under another purpose.
    QCOMPARE(objectHelper->findObjectChildsOfMany({ObjectInfo(dictTable, 1003, 2), ObjectInfo(dictTable, 1001, 2)},
                                                  ObjectInfo("table_fields")),
             (QList<QList<ObjectInfo>>{{ObjectInfo("table_fields", 1003, 2)}, {ObjectInfo("table_fields", 1001, 2)}}));
    // No parents give an empty outer list, whereas a parent without children gives an empty inner
    // list at its position.
    QVERIFY(objectHelper->findObjectChildsOfMany({}, ObjectInfo("table_fields")).isEmpty());
}

// The expected statement joins four branches with the same columns: child subsystems, tables,
// procedures and reports. Only the table branch reads its purpose from a row,
// t_table_type.name_short; the others name it as a constant. The closing ORDER BY view_order sorts
// the union as a whole, so kinds are mixed in menu order. The text is compared as logged, with
// :subsystem_id still in it, so even a change of spacing or column order in the helper's query
// fails here.
void DbObjectHelperTest::menuStructureOfSubsystems()
{
    // The menu of one subsystem is read by the one statement the menus are
    // known by (it shows in the query log and on the application server).
    const QString menuStatement = QStringLiteral(
        "SELECT subsystem_subsystem.id AS id, subsystem_subsystem.childsubsystem_id AS object_id, 'subsystem' AS object_purpose, subsystem_subsystem.caption AS caption, subsystem_subsystem.menu_caption AS menu_caption, subsystem_subsystem.description AS description, subsystem_subsystem.menu_description AS menu_description, subsystem_subsystem.image AS image, subsystem_subsystem.menu_image AS menu_image, subsystem_subsystem.params AS params, subsystem_subsystem.exec_child_logic AS exec_child_logic, subsystem_subsystem.view_order AS view_order, subsystem_subsystem.module_id AS module_id FROM %1.t_subsystem_structure subsystem_subsystem WHERE subsystem_subsystem.subsystem_id=:subsystem_id AND subsystem_subsystem.childsubsystem_id IS NOT NULL "
        "UNION SELECT subsystem_table.id AS id, subsystem_table.table_id AS object_id, t_table_type.name_short AS object_purpose, subsystem_table.caption AS caption, subsystem_table.menu_caption AS menu_caption, subsystem_table.description AS description, subsystem_table.menu_description AS menu_description, subsystem_table.image AS image, subsystem_table.menu_image AS menu_image, subsystem_table.params AS params, subsystem_table.exec_child_logic AS exec_child_logic, subsystem_table.view_order AS view_order, subsystem_table.module_id AS module_id FROM %1.t_subsystem_structure subsystem_table JOIN %1.t_table t_table ON (t_table.id = subsystem_table.table_id) JOIN %1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) WHERE subsystem_table.subsystem_id=:subsystem_id AND subsystem_table.table_id IS NOT NULL "
        "UNION SELECT subsystem_procedure.id AS id, subsystem_procedure.procedure_id AS object_id, 'procedure' AS object_purpose, subsystem_procedure.caption AS caption, subsystem_procedure.menu_caption AS menu_caption, subsystem_procedure.description AS description, subsystem_procedure.menu_description AS menu_description, subsystem_procedure.image AS image, subsystem_procedure.menu_image AS menu_image, subsystem_procedure.params AS params, subsystem_procedure.exec_child_logic AS exec_child_logic, subsystem_procedure.view_order AS view_order, subsystem_procedure.module_id AS module_id FROM %1.t_subsystem_structure subsystem_procedure WHERE subsystem_procedure.subsystem_id=:subsystem_id AND subsystem_procedure.procedure_id IS NOT NULL "
        "UNION SELECT subsystem_report.id AS id, subsystem_report.report_id AS object_id, 'report' AS object_purpose, subsystem_report.caption AS caption, subsystem_report.menu_caption AS menu_caption, subsystem_report.description AS description, subsystem_report.menu_description AS menu_description, subsystem_report.image AS image, subsystem_report.menu_image AS menu_image, subsystem_report.params AS params, subsystem_report.exec_child_logic AS exec_child_logic, subsystem_report.view_order AS view_order, subsystem_report.module_id AS module_id FROM %1.t_subsystem_structure subsystem_report WHERE subsystem_report.subsystem_id=:subsystem_id AND subsystem_report.report_id IS NOT NULL ORDER BY view_order")
        .replace(QLatin1String("%1"), objectHelper->getCurrentMetaSchema());
    const int level = logLevel;
    logLevel = Log::Queries;
    zvmetabasetest::takeLogLines();
    const QList<ObjectHelper::SubsystemChildObjectInfo> stock = objectHelper->getSubsystemChilds(4003);
    const QStringList statements = zvmetabasetest::takeLogLines().filter(QStringLiteral("Exec query"));
    // Set back before the checks, since a failing one leaves the slot at once and the level is
    // global.
    logLevel = level;
    QCOMPARE(statements.size(), 1);
    QVERIFY2(statements.first().contains(menuStatement), qPrintable(statements.first()));
    QCOMPARE(stock.size(), 8); // "Поставки", the wide goods report and "Справка об остатках" after the five below
    QCOMPARE(stock.at(0).objectInfo, ObjectInfo("function_table", 1006));
    QCOMPARE(stock.at(0).menuCaption, QStringLiteral("Заказы покупателей"));
    // The comparison in the lines above does not cover the module, so the one read from the menu
    // row is checked here.
    QCOMPARE(stock.at(0).objectInfo.moduleId, DBSerial(2));
    QCOMPARE(stock.at(1).objectInfo, ObjectInfo("register_table", 1008));
    QCOMPARE(stock.at(2).objectInfo, ObjectInfo("procedure", 3001));
    QCOMPARE(stock.at(3).objectInfo, ObjectInfo("report", 3101));
    QVERIFY(stock.at(3).params.isEmpty());
    QCOMPARE(stock.at(4).objectInfo, ObjectInfo("procedure", 3501));

    const QList<ObjectHelper::SubsystemChildObjectInfo> main = objectHelper->getSubsystemChilds(4001);
    QCOMPARE(main.size(), 4);
    QCOMPARE(main.at(0).objectInfo, ObjectInfo("subsystem", 4002));
    QCOMPARE(main.at(1).caption, QStringLiteral("Склад"));
    QCOMPARE(main.at(2).caption, QStringLiteral("Администрирование"));
    QCOMPARE(main.at(3).caption, QStringLiteral("Сервис"));
    // The id comes as a double, as numbers do once they have passed through JSON, and must still
    // be taken as 4001.
    const QVariantList answered = objectHelper->getSubsystemChilds(QVariantMap{{"id", 4001.0}}).toList();
    QCOMPARE(ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosFromVariantList(answered).size(), 4);

    // The whole menu in one read: each subsystem's list as getSubsystemChilds
    // gives it, every element with all it carries, and nothing else.
    const auto sameLists = [](const QList<ObjectHelper::SubsystemChildObjectInfo> &a,
                              const QList<ObjectHelper::SubsystemChildObjectInfo> &b) {
        // Compared through their map form, since ObjectInfo's own equality would let a differing
        // module pass.
        return ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList(a)
               == ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList(b);
    };
    const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> tree = readSubsystemTree(objectHelper, 4001);
    QCOMPARE(tree.size(), 5);
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it)
        QVERIFY2(sameLists(it.value(), objectHelper->getSubsystemChilds(it.key())), qPrintable(QString::number(it.key())));
    QVERIFY(sameLists(tree.value(4001), main));
    // The root itself is a key of the result, and a subsystem that has no subsystems below it
    // gives that one key. An unknown root gives no key at all rather than a key with an empty
    // list.
    QCOMPARE(readSubsystemTree(objectHelper, 4003).keys(), QList<DBSerial>{4003});
    QVERIFY(readSubsystemTree(objectHelper, 999999).isEmpty());

    // A section that lists the root again ends the walk where it started.
    QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_subsystem_structure (id, subsystem_id, "
                                       "childsubsystem_id, caption, view_order) VALUES (990001, 4003, 4001, 'Назад', 9999)")));
    // Removes the loop however the slot ends; otherwise the extra menu row would stay in the
    // shared database.
    auto removeLoop = qScopeGuard([this] {
        m_db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_subsystem_structure WHERE id = 990001"));
    });
    const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> looped = readSubsystemTree(objectHelper, 4001);
    // Still five subsystems: the link back to 4001 is not followed a second time. It is
    // nevertheless listed as an element of 4003, which grows from eight entries to nine.
    QCOMPARE(looped.size(), 5);
    QCOMPARE(looped.value(4003).size(), 9);
    QVERIFY(std::any_of(looped.value(4003).cbegin(), looped.value(4003).cend(),
                        [](const ObjectHelper::SubsystemChildObjectInfo &element) {
                            return element.objectInfo == ObjectInfo("subsystem", 4001);
                        }));
    QVERIFY(sameLists(looped.value(4001), main));
}

void DbObjectHelperTest::typeLookupsAnswerFromTheTypeCache()
{
    // The lookups below go through the types in several directions: by type alias, by table id, by
    // table alias, by database name and by uuid. Type 1104 belongs to the table "Склады" and type
    // 1103 to table 1003.
    QCOMPARE(objectHelper->getTypeId(QStringLiteral("СсылкаНаСклады")), DBSerial(1104));
    QCOMPARE(objectHelper->getTypeIdByTableId(1003), DBSerial(1103));
    QCOMPARE(objectHelper->getTypeAliasByTableAlias(QStringLiteral("Склады")), QStringLiteral("СсылкаНаСклады"));
    QCOMPARE(objectHelper->getTypeAliasByNameEntity(QStringLiteral("dict_goods")), QStringLiteral("СсылкаНаНоменклатура"));
    QCOMPARE(objectHelper->getTypeIdByUuid(uuidOf("t_type", 1106)), DBSerial(1106));
    QCOMPARE(objectHelper->getTypeNameByAlias(QStringLiteral("СсылкаНаЗаказы")), QStringLiteral("Ссылка на заказ"));
    QCOMPARE(objectHelper->getTypeTableAliasByAlias(QStringLiteral("СсылкаНаЗаказы")), QStringLiteral("Заказы"));
    // In this answer editType holds the alias of the type, not the kind of editor: getTypeEditType
    // gives "link" for type 1103.
    QCOMPARE(objectHelper->getTypeByTableAlias(QStringLiteral("Организации")).editType,
             QStringLiteral("СсылкаНаОрганизации"));
    // A table that no type refers to, and one that does not exist.
    QVERIFY(objectHelper->getTypeByTableAlias(QStringLiteral("ОстаткиТоваров")).editType.isEmpty());
    // An empty editType is how the answer says that no type was found; there is no error to test
    // for.
    QVERIFY(objectHelper->getTypeByTableAlias(QStringLiteral("НетТакой")).editType.isEmpty());
    QCOMPARE(objectHelper->getTypes().value(QStringLiteral("СсылкаНаСклады")), QStringLiteral("Ссылка на склад"));
    // A type without a table names the dictionary with id 0: the unit's caption.
    QCOMPARE(objectHelper->getTypeTableAliasByAlias(objectHelper->getTypeAlias(10)), QStringLiteral("Справочник"));
    // An unknown alias gives an empty text, unlike the known type without a table just above,
    // which falls back to the caption of the dictionary unit.
    QCOMPARE(objectHelper->getTypeTableAliasByAlias(QStringLiteral("НетТакого")), QString());
}

void DbObjectHelperTest::lookupsThatFindNothingAnswerEmpty()
{
    // Listens from before the first lookup, so that the count checked further down covers all of
    // these misses: finding nothing must not put an error message before the user.
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    QVERIFY(objectHelper->getObjectByAlias(QStringLiteral("Справочник.НетТакого")).isEmpty());
    QVERIFY(objectHelper->getObjectByUuid(QStringLiteral("00000000-0000-0000-0000-000000000000"), ObjectInfo(dictTable),
                                          dicts)
                .isEmpty());
    // The field "Цена" exists, but in table 1003. Asked for under table 1 it is not found, so the
    // parent really narrows the search.
    QVERIFY(objectHelper->getObjectByAlias(QStringLiteral("Цена"), ObjectInfo("table_field"), ObjectInfo(dictTable, 1))
                .isEmpty());
    QVERIFY(objectHelper->getObjectByAlias(QStringLiteral("Склады"), ObjectInfo("no_such_purpose"), dicts).isEmpty());
    QVERIFY(objectHelper->getObjectParent(ObjectInfo("table_field", 999999)).isEmpty());
    QVERIFY(objectHelper->findObjectChilds(ObjectInfo("no_such_purpose"), ObjectInfo(dictTable)).isEmpty());
    QVERIFY(objectHelper->findObjectChilds(dicts, ObjectInfo("no_such_child")).isEmpty());
    QVERIFY(objectHelper->getSubsystemChilds(999999).isEmpty());
    QVERIFY(objectHelper->findObjectUnit(QStringLiteral("no_such_purpose")).isEmpty());
    QVERIFY(objectHelper->findObjectUnit(QString()).isEmpty());
    QCOMPARE(objectHelper->getTypeId(QStringLiteral("НетТакого")), DBSerial(0));
    QCOMPARE(objectHelper->getTypeAlias(0), QString());
    QCOMPARE(objectHelper->getTypeCache(999999).id, DBSerial(0));
    // An unknown id of a known kind still gets the caption of its unit, so a non-empty caption is
    // no proof that the object exists. With an unknown purpose there is no unit to fall back on
    // and the text is empty.
    QCOMPARE(objectHelper->fillObjectCaption(ObjectInfo(dictTable, 999999)), QStringLiteral("Справочник"));
    QCOMPARE(objectHelper->fillObjectCaption(ObjectInfo("no_such_purpose", 3)), QString());
    QCOMPARE(objectHelper->fillObjectAlias(ObjectInfo("no_such_purpose", 3)), QString());
    QCOMPARE(objectHelper->fillCaption(QStringLiteral("no_such_purpose")), QString());
    QVERIFY(!objectHelper->fillObjectImageData(ObjectInfo("no_such_purpose", 3)).isValid());
    QCOMPARE(shown.count(), 0);

    // The database name of a table or field that is not there is no name:
    // it is asked for again at every call (the table may be made later), a
    // statement a call, and nothing is kept.
    const int level = logLevel;
    logLevel = Log::Queries;
    zvmetabasetest::takeLogLines();
    // Each round asks for one table name and one field name, two statements. The second round must
    // again count two; a miss that was kept would bring it down.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(objectHelper->fillObjectTableName(ObjectInfo(dictTable, 999998)), QString());
        QCOMPARE(objectHelper->fillObjectFieldName(ObjectInfo("table_field", 999998)), QString());
        QCOMPARE(zvmetabasetest::takeLogLines().filter(QStringLiteral("Exec query")).size(), 2);
    }
    logLevel = level;
    // isNull rather than isEmpty: a null name means that it has not been derived yet, while an
    // empty one would count as an answer. Comparing with QString() cannot tell the two apart.
    QVERIFY(objectHelper->objectCacheCopy(QString(), ObjectInfo(dictTable, 999998), ObjectInfo()).tableName.isNull());
}

void DbObjectHelperTest::entriesAreStoredOnlyAfterTheLoad()
{
    ObjectHelper helper(QStringLiteral("s_content_meta"));
    helper.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    const QString key = QStringLiteral("АктивныеПользователи.dict_table.0.dict_tables.0");
    // Fills the entry in the memory of a helper that has not loaded the cache table. Until the
    // load nothing is written, so the key is absent in the next check.
    QCOMPARE(helper.getObjectByAlias(QStringLiteral("АктивныеПользователи"), ObjectInfo(dictTable), dicts),
             ObjectInfo(dictTable, 1005));
    QVERIFY(!storedKeys(m_db).contains(key));

    // Turns storing on for later entries. It does not write out those that were already in memory,
    // as the next two checks show.
    helper.loadObjectCacheFromCache();
    QVERIFY(helper.isCacheLoaded());
    // The entry is there in memory, so nothing is stored...
    helper.getObjectByAlias(QStringLiteral("АктивныеПользователи"), ObjectInfo(dictTable), dicts);
    QVERIFY(!storedKeys(m_db).contains(key));
    // ...until a lookup fills an entry.
    QCOMPARE(helper.fillObjectDescription(ObjectInfo(dictTable, 1005), true), QStringLiteral("Активные пользователи"));
    // The key has an empty alias, purpose and id, then an empty parent purpose and parent id 0.
    // The description was asked for with reload, so the entry was derived anew and thereby stored.
    QVERIFY(storedKeys(m_db).contains(QStringLiteral(".dict_table.1005..0")));

    // Entries of user data units and empty entries are never stored.
    helper.saveObjectCacheToCashe(ObjectHelper::ObjectCache());
    // Were it stored, its key would be "u.user_data_unit.7..0", and that of the empty entry
    // "..0..0". Both are looked for after both calls have been made.
    ObjectHelper::ObjectCache userUnit;
    userUnit.objectAlias = QStringLiteral("u");
    userUnit.objectInfo = ObjectInfo(QStringLiteral("user_data_unit"), 7);
    helper.saveObjectCacheToCashe(userUnit);
    const QStringList keys = storedKeys(m_db);
    QVERIFY(!keys.contains(QStringLiteral("..0..0")));
    QVERIFY(!keys.contains(QStringLiteral("u.user_data_unit.7..0")));
    // One row per key, however often it is stored.
    QCOMPARE(keys.count(QStringLiteral(".dict_table.1005..0")), 1);
}

void DbObjectHelperTest::secondStartReadsTheCacheTable()
{
    // Answers the running helper gives and stores (all lookups have run on it).
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    // The same questions are put to each helper: lookups by alias and uuid as well as attributes
    // of several kinds of objects, joined in a fixed order so that one comparison covers them all.
    // getHash gives purpose and id, such as "dict_table.1004".
    auto answers = [&](ObjectHelper &helper) {
        QStringList result;
        result << helper.getObjectByAlias(QStringLiteral("Склады"), ObjectInfo(dictTable), dicts).getHash()
               << helper.getObjectByAlias(QStringLiteral("Цена"), ObjectInfo("table_field"), ObjectInfo(dictTable, 1003))
                      .getHash()
               << helper.getObjectByUuid(uuidOf("t_table", 1003), ObjectInfo(dictTable), dicts).getHash()
               << helper.fillObjectCaption(ObjectInfo("register_table", 1008))
               << helper.fillObjectDescription(ObjectInfo("procedure", 3001))
               << helper.fillObjectUuid(ObjectInfo(dictTable, 1002))
               << helper.fillObjectTableName(ObjectInfo("table_field", 2023))
               << helper.fillObjectFieldName(ObjectInfo("table_field", 2023))
               << helper.fillObjectTypeAlias(ObjectInfo("part_table", 1007))
               << helper.fillObjectImageSuffix(ObjectInfo(dictTable, 1003));
        return result;
    };
    // Has to come before the rename: it makes sure that the running helper has each answer and has
    // stored it while the old alias was still true.
    const QStringList fresh = answers(*objectHelper);
    QVERIFY(storedKeys(m_db).contains(QStringLiteral("Склады.dict_table.0.dict_tables.0")));

    // Rename behind the program's back: a second start that reads the cache
    // table still answers what was stored, a start without it does not.
    QString error;
    QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table SET alias = 'СкладыНовые' WHERE id = 1004"),
                         &error),
             qPrintable(error));
    // Goes through the same start-up as initTestCase, but with a database in which the alias
    // "Склады" no longer exists. Only the cache table can still give it, so equal answers prove
    // that it was read.
    ObjectHelper second(QStringLiteral("s_content_meta"));
    second.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    second.prepareCache();
    second.loadObjectCacheFromCache();
    second.addObjectToCache(ObjectInfo(QStringLiteral("root")));
    QCOMPARE(answers(second), fresh);

    // Without loadObjectCacheFromCache this helper asks the database and finds no table under the
    // old alias, which confirms that the rename took effect.
    ObjectHelper unloaded(QStringLiteral("s_content_meta"));
    unloaded.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    QVERIFY(unloaded.getObjectByAlias(QStringLiteral("Склады"), ObjectInfo(dictTable), dicts).isEmpty());
    QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table SET alias = 'Склады' WHERE id = 1004"), &error),
             qPrintable(error));

    // A stored entry replaces the one the cache building made, as a whole.
    const ObjectHelper::ObjectCache stored =
        second.objectCacheCopy(QString(), ObjectInfo(dictTable, 1002), ObjectInfo());
    // Since the entry is replaced whole, what is read back must hold the caption as well as the
    // uuid that fillObjectUuid added later; nothing would be filled in from the entry that
    // prepareCache made.
    QCOMPARE(stored.uuid, uuidOf("t_table", 1002));
    QCOMPARE(stored.caption, QStringLiteral("Организации"));
}

void DbObjectHelperTest::namesNotDerivedYetAreDerivedAfterASecondStart()
{
    // An entry stored for another attribute before its table's name was
    // asked for: the name is still to be derived when a second start reads
    // the entry back, not taken for an empty name for good.
    const ObjectInfo activeUsers(dictTable, 1005);
    QString error;
    // An earlier test has stored this entry already. Deleting it makes the helper in the block
    // below write a new one that holds only what it has derived itself.
    QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_service.object_cache WHERE table_name = '.dict_table.1005..0'"),
                         &error),
             qPrintable(error));
    {
        // The block ends this helper before the second one is made, as one run of the program ends
        // before the next.
        ObjectHelper first(QStringLiteral("s_content_meta"));
        first.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
        first.loadObjectCacheFromCache();
        QCOMPARE(first.fillObjectDescription(activeUsers), QStringLiteral("Активные пользователи"));
        QVERIFY(first.objectCacheCopy(QString(), activeUsers, ObjectInfo()).tableName.isNull());
    }
    QVERIFY(storedKeys(m_db).contains(QStringLiteral(".dict_table.1005..0")));
    ObjectHelper second(QStringLiteral("s_content_meta"));
    second.loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    second.loadObjectCacheFromCache();
    const ObjectHelper::ObjectCache loaded = second.objectCacheCopy(QString(), activeUsers, ObjectInfo());
    QCOMPARE(loaded.description, QStringLiteral("Активные пользователи"));
    // The difference between null and empty must survive storing and loading. An empty string
    // coming back would pass for a derived name, and the last line of this test would get it
    // instead of asking the database.
    QVERIFY(loaded.tableName.isNull());
    QVERIFY(loaded.fieldName.isNull());
    // The null name read back makes the helper ask the database after all.
    QCOMPARE(second.fillObjectTableName(activeUsers), QStringLiteral("dict_active_users"));
}

void DbObjectHelperTest::cacheWriteRunsWithTheMutexFree()
{
    // The cache store lets the interface process events; a handler that
    // looks an object up there must not find the mutex held.
    QStringList seen;
    bool mutexFree = true;
    // The handler runs directly inside the signal's emission, in the middle of the cache store and
    // on the same thread.
    QMetaObject::Connection connection = connect(
        systemUtils, &SystemUtils::refreshWaitDialogInGui, this, [&](qlonglong, bool *, bool) {
            // tryLock and not lock: if the store still held the mutex, waiting here would hang,
            // because the code that should release it could not go on until this handler returns.
            // The failure is noted instead and checked after the call.
            if (!objectHelper->mutex.tryLock()) {
                mutexFree = false;
                return;
            }
            // Released before the lookup, which is the real point of the handler: a lookup made
            // during the store has to work and answer as usual.
            objectHelper->mutex.unlock();
            seen << objectHelper->getObjectByAlias(QStringLiteral("Справочник.Склады")).getHash();
        });
    // Reload makes the helper derive the caption anew and store the entry, which is what sets off
    // the signal.
    QCOMPARE(objectHelper->fillObjectCaption(ObjectInfo(dictTable, 1001), true), QStringLiteral("Пользователи"));
    // The handler refers to local variables of this slot, so it must not outlive it: the signal
    // may be emitted again in later tests.
    disconnect(connection);
    QVERIFY(mutexFree);
    // Shows that the handler was called at all; otherwise a free mutex would prove nothing.
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first(), QStringLiteral("dict_table.1004"));
}

void DbObjectHelperTest::scriptReadsObjectsThroughTheModule()
{
    // Several items check how arguments are taken. The id 4294967297, which is 2^32 + 1, comes
    // back as 1. A bare number in fillObjectAlias(1003) means a dictionary, while a bare string in
    // fillObjectTypeAlias gives an empty text. Where both objectPurpose and op are set,
    // objectPurpose wins, so the parent is dict_tables. getTableObjectInfo answers with its second
    // argument for a part item, giving 1004, but with the object itself for a register, giving
    // 1008.
    const QString script = QStringLiteral(
        "function run() {"
        "  var helper = scriptHelper.getModule('objectHelper');"
        "  var stores = helper.getObjectByAlias('Справочник.Склады');"
        "  var byAlias = helper.getObjectInfoByAlias('Склады');"
        "  var register = helper.getObjectInfoByAlias('ОстаткиТоваров', 'register_table', 'register_tables');"
        "  var fields = helper.findObjectChildObjectInfos('table_field', 'table_fields', 'Номенклатура');"
        "  var parent = helper.getParentObjectInfo({op: 'table_field', oid: 2023});"
        "  return [stores.objectPurpose, stores.oid, helper.getObjectCaption(stores), helper.getObjectAlias(stores),"
        "          helper.fillObjectTypeAlias(stores), byAlias.oid, register.oid, fields.length, fields[0].oid,"
        "          parent.objectPurpose + '.' + parent.objectId, helper.getObjectInfo('dict_table', 4294967297).oid,"
        "          helper.fillObjectAlias(1003), helper.getTypeEditTypeById('1103'),"
        "          helper.getTableObjectInfo({op: 'part_item', oid: 1}, stores).oid,"
        "          helper.getObjectImage({op: 'dict_table', oid: 1003}),"
        "          helper.getObjectByAlias('НетТакого').op === '', helper.getCurrentMetaSchema(),"
        "          helper.getParentObjectInfo({objectPurpose: 'dict_table', op: 'procedure'}).op,"
        "          helper.fillObjectTypeAlias('dict_table') === '', helper.getTableObjectInfo(register, stores).oid"
        "         ].join('|');"
        "}");
    // The script joins its answers with "|", so a mismatch is found by counting positions: the
    // eighth and ninth, 4 and 2021, are the number of fields and the first field's id.
    const QString result = scriptHelper->executeScript(QStringLiteral("run"), script, QVariantMap()).toString();
    QCOMPARE(result, QStringLiteral("dict_table|1004|Склады|Склады|Справочник|1004|1008|4|2021|dict_table.1003|1|"
                                    "Номенклатура|link|1004|tree/dict_tree|true|s_content_meta|dict_tables|true|1008"));
}

void DbObjectHelperTest::scriptReachesOptionsFeaturesAndDescriptions()
{
    // The options differ so that order and filter can both be seen. The hidden one is added second
    // but listed first: its comment "А" sorts before "Б", whereas by name "Видимая" would lead.
    // The value 5 is there to be overwritten by the script with 7.
    ObjectHelper::OptionCache visible;
    visible.name = QStringLiteral("Видимая");
    visible.comment = QStringLiteral("Б");
    visible.value = 5;
    ObjectHelper::OptionCache hidden;
    hidden.name = QStringLiteral("Скрытая");
    hidden.comment = QStringLiteral("А");
    hidden.isHiddenForUser = true;
    hidden.value = QStringLiteral("x");
    objectHelper->addOption(visible);
    objectHelper->addOption(hidden);
    ObjectHelper::FunctionalFeatureCache feature;
    feature.name = QStringLiteral("ИспользоватьСклады");
    objectHelper->addFunctionalFeature(feature);

    // getOptions(false) gives both options and getOptions(true) leaves out the hidden one. A
    // missing option is undefined in the script, not null or an empty text, and the feature set to
    // 1 reads back as true. The two link field calls are compared as JSON because two script
    // objects are equal only when they are the same object.
    const QString script = QStringLiteral(
        "function run() {"
        "  var helper = scriptHelper.getModule('objectHelper');"
        "  helper.setOption('Видимая', 7);"
        "  helper.setFunctionalFeature('ИспользоватьСклады', 1);"
        "  var all = helper.getOptions(false), mine = helper.getOptions(true);"
        "  var lines = {op: 'part_table', oid: 1007}, orders = {op: 'function_table', oid: 1006};"
        "  var stores = helper.getObjectFieldInfo({op: 'dict_table', oid: 1004}, {});"
        "  return [helper.getOption('Видимая'), typeof helper.getOption('НетТакой'), helper.getFunctionalFeature("
        "          'ИспользоватьСклады'), all.length, all[0].name, mine.length, mine[0].name,"
        "          typeof stores.fn, JSON.stringify(helper.getLinkField(lines, orders)) =="
        "          JSON.stringify(helper.getLinkFieldByObjectInfos(lines, orders))].join('|');"
        "}");
    const QString result = scriptHelper->executeScript(QStringLiteral("run"), script, QVariantMap()).toString();
    QCOMPARE(result, QStringLiteral("7|undefined|true|2|Скрытая|1|Видимая|string|true"));
    // Options and features live in the global helper, so they are taken out again once the script
    // is done.
    objectHelper->clearOptions();
    objectHelper->clearFunctionalFeatures();
}

// Makes a main() with a QCoreApplication, so the test runs without a display. The class with
// Q_OBJECT is defined in this source file, which is why the moc output has to be included after
// it.
QTEST_GUILESS_MAIN(DbObjectHelperTest)
#include "tst_db_objecthelper.moc"
