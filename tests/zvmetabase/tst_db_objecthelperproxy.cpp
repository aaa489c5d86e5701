// The object helper with an application server. The test plays both sides
// on the loopback interface: a stand-in for the application controller sends
// each request as the form field "or" over HTTP, and a small HTTP server runs
// it on an object helper of its own that reads the demo database locally
// (as the server process would: while it answers, the stand-in says there
// is no application server), answering with the compressed "raw" form.

#include "metabasetestenv.h"

#include "dbutils.h"
#include "log.h"
#include "loopbackappserver.h"
#include "objecthelper.h"
#include "objecthelper_structures.h"
#include "objecthelperproxy.h"
#include "systemutils.h"
#include "tablelock.h"

#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

using zvtest::AppControllerStandIn;
using zvtest::LoopbackAppServer;

namespace {

// The expected key lists in requestsCarryExactlyTheirKeys() are written in ascending order, so
// sorting here makes the comparison one of key sets: a request with "oi" and "cn" gives {"cn",
// "oi"}, whatever order the sender filled them in.
QStringList sortedKeys(const QVariantMap &map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

} // namespace

// Three object helpers are at work: the global objectHelper, which is the proxy under test,
// m_serverSide, which answers for the server, and m_local, which supplies the values to compare
// with. Whether the proxy forwards is switched by m_controller.enabled, and what it sent is read
// back from m_server->requests. Qt Test runs the slots in the order of their declaration and the
// helpers' caches live across them, so a test that depends on an empty or a full cache has to
// bring it into that state itself.
class DbObjectHelperProxyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void withoutServerEveryAccessPointRunsLocally();
    void cacheComesFromTheServerInOneRequest();
    void forwardedLookupsAnswerAsTheServerDoes();
    void requestsCarryExactlyTheirKeys();
    void answerKeysThatAreNoIdsFallOnZero();
    void invocationByNameReachesTheOverride();
    void failedRequestsGiveEmptyResults();
    void requestsNotAnsweredAreFailedReads();
    void subscriptionTablesTheServerCouldNotReadAreAskedAgain();
    void otherThreadsReadLocally();
    void aFailedRequestIsNotKept();

private:
    // Takes the newest recorded request, so a test has to know that there is one: last() on an
    // empty list is undefined. The callers check the count or make a forwarded call first.
    QVariantMap lastParams() const { return m_server->requests.last().value("p").toMap(); }
    // The name comes with the leading "1" that Qt's SLOT() macro puts before a signature, which is
    // why the expected texts read "1getCache()" and the like.
    QString lastMethod() const { return m_server->requests.last().value("m").toString(); }

    zvtest::TestDatabase m_db{QStringLiteral("zvmetabaseproxy")};
    // Owned by the test without a QObject parent and deleted in cleanupTestCase(). The null start
    // values matter when initTestCase() stops early: deleting a null pointer does nothing.
    ObjectHelper *m_serverSide = nullptr;
    ObjectHelper *m_local = nullptr;
    LoopbackAppServer *m_server = nullptr;
    AppControllerStandIn m_controller;
};

void DbObjectHelperProxyTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    // With a plain object helper behind the global pointer nothing would be forwarded, so the type
    // is checked before any test relies on it.
    QVERIFY(qobject_cast<ObjectHelperProxy *>(objectHelper));
    // The server's object helper and a plain local one to compare with.
    m_serverSide = new ObjectHelper(QStringLiteral("s_content_meta"));
    m_serverSide->loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    // The server's cache is built once here, since cacheComesFromTheServerInOneRequest() compares
    // the proxy's cache with it. The plain local helper gets its object units but no prepared
    // cache.
    m_serverSide->prepareCache();
    m_local = new ObjectHelper(QStringLiteral("s_content_meta"));
    m_local->loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    m_server = new LoopbackAppServer(m_serverSide, &m_controller);
    QVERIFY(m_server->listen());
    // The address is handed over after listen() has succeeded, and the controller is connected
    // last, when it has a server to name.
    m_controller.serverUrl = m_server->url();
    m_controller.connectToSystemUtils();
}

void DbObjectHelperProxyTest::cleanupTestCase()
{
    // Forwarding is switched off before the server goes. The server was given pointers to
    // m_serverSide and to the controller, so it is deleted ahead of the helper; the controller is
    // a member and outlives both.
    m_controller.enabled = false;
    delete m_server;
    delete m_serverSide;
    delete m_local;
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

// Qt Test calls this before each test function, so a test may leave the server refusing, the
// controller off or a canned answer set. The object helpers' caches are not reset here. An invalid
// QVariant stands for "no canned answer"; an empty list would be an answer of its own, as
// requestsNotAnsweredAreFailedReads() uses it.
void DbObjectHelperProxyTest::init()
{
    m_controller.enabled = true;
    m_server->refuse = false;
    m_server->cannedAnswer = QVariant();
    m_server->requests.clear();
}

void DbObjectHelperProxyTest::withoutServerEveryAccessPointRunsLocally()
{
    // init() has just switched the controller on, so this has to come first in the test: any call
    // made before it could be forwarded and would show up in the final check of the requests.
    m_controller.enabled = false;
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    QCOMPARE(objectHelper->getObjectByAliasFromDb("Склады", ObjectInfo("dict_table"), dicts),
             m_local->getObjectByAliasFromDb("Склады", ObjectInfo("dict_table"), dicts));
    QCOMPARE(objectHelper->getObjectParentFromDb(ObjectInfo("table_field", 2023)), goods);
    QCOMPARE(objectHelper->fillObjectPropertyFromDb(goods, "SELECT name_full FROM s_content_meta.t_table WHERE id = :id"),
             QVariant(QStringLiteral("Номенклатура")));
    QCOMPARE(objectHelper->getSubscriptionChilds(3201), m_local->getSubscriptionChilds(3201));
    // Without an ORDER BY the order of the rows is not fixed, so the two results are compared by
    // size. The forwarded variant in the next but one test orders by id and compares the contents.
    QCOMPARE(objectHelper->fillObjectChildsCacheFromDb("SELECT id, table_id, module_id FROM @metaschema@.t_table_field")
                 .size(),
             m_local->fillObjectChildsCacheFromDb("SELECT id, table_id, module_id FROM @metaschema@.t_table_field").size());
    objectHelper->prepareCache();
    QCOMPARE(objectHelper->getTypeId("СсылкаНаСклады"), DBSerial(1104));
    // The values above would be equal with forwarding too; the empty request list is what proves
    // that the reads were local.
    QVERIFY(m_server->requests.isEmpty());
}

void DbObjectHelperProxyTest::cacheComesFromTheServerInOneRequest()
{
    objectHelper->clearCache();
    // Both helpers live in this process and see the same controller. It is off while the server's
    // helper makes a lookup of its own, which puts the answer into the server's cache before the
    // proxy fetches that cache.
    m_controller.enabled = false;
    m_serverSide->getObjectByAlias("Склады", ObjectInfo("dict_table"), ObjectInfo("dict_tables"));
    m_controller.enabled = true;
    objectHelper->prepareCache();
    // One request has to bring types, field types, subscriptions and objects together. A separate
    // request for one of them would raise the count.
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(lastMethod(), QStringLiteral("1getCache()"));
    QVERIFY(lastParams().isEmpty());
    QCOMPARE(objectHelper->getTypeCaches().keys(), m_serverSide->getTypeCaches().keys());
    QCOMPARE(objectHelper->getTypeCache(1103).toMap(), m_serverSide->getTypeCache(1103).toMap());
    QCOMPARE(objectHelper->getFieldTypeCaches().size(), m_serverSide->getFieldTypeCaches().size());
    QCOMPARE(objectHelper->subscriptionCaches.value(3201).toMap(), m_serverSide->subscriptionCaches.value(3201).toMap());
    QCOMPARE(objectHelper->objectCaches.keys().size(), m_serverSide->objectCaches.keys().size());
    // The lookup the server had made is answered without a further request.
    QCOMPARE(objectHelper->getObjectByAlias("Склады", ObjectInfo("dict_table"), ObjectInfo("dict_tables")),
             ObjectInfo("dict_table", 1004));
    // Still the one request of prepareCache(): the alias lookup was answered with table 1004 from
    // the cache that came with it.
    QCOMPARE(m_server->requests.size(), 1);
}

void DbObjectHelperProxyTest::forwardedLookupsAnswerAsTheServerDoes()
{
    const ObjectInfo dicts(QStringLiteral("dict_tables"));
    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    // A lookup found in the cache sends nothing, as the previous test shows. An answer kept from
    // there would leave the request list empty and fail the check in the loop below.
    objectHelper->clearObjectCaches();
    struct Case
    {
        const char *signature;
        // The helper is a parameter so that one lambda runs first on the proxy and then on
        // m_local. Results are turned into a QVariant, which gives the differently typed answers
        // one common comparison.
        std::function<QVariant(ObjectHelper *)> call;
    };
    const QList<Case> cases{
        {"1getObjectByAlias(QVariantMap)",
         [&](ObjectHelper *h) { return h->getObjectByAlias("ОстаткиТоваров", ObjectInfo("dict_table"), dicts).toMap(true); }},
        {"1getObjectByUuid(QVariantMap)",
         [&](ObjectHelper *h) {
             // The uuid is read straight from the test database, past both helpers, so the lookup
             // does not depend on the code it checks.
             const QString uuid = m_db.query("SELECT uuid FROM s_content_meta.t_table_field WHERE id = 2063").value(0);
             return h->getObjectByUuid(uuid, ObjectInfo("part_table_field"), ObjectInfo("part_table", 1007)).toMap(true);
         }},
        {"1getObjectParent(QVariantMap)",
         [&](ObjectHelper *h) { return h->getObjectParent(ObjectInfo("part_table", 1007)).toMap(true); }},
        {"1findObjectChilds(QVariantMap)",
         [&](ObjectHelper *h) {
             return ObjectInfo::objectInfosToVariantList(
                 h->findObjectChilds(ObjectInfo("table_fields", 1003), ObjectInfo("table_field"), true));
         }},
        {"1fillObjectProperty(QVariantMap)",
         [&](ObjectHelper *h) { return QVariant(h->fillObjectCaption(goods, true)); }},
        {"1getSubsystemChilds(QVariantMap)",
         [&](ObjectHelper *h) {
             return ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList(
                 h->getSubsystemChilds(4003));
         }},
        // The whole menu through the server: a request per subsystem.
        {"1getSubsystemChilds(QVariantMap)",
         [&](ObjectHelper *h) {
             const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> tree = readSubsystemTree(h, 4001);
             // The tree is a hash from subsystem id to children, and a QVariantMap needs text
             // keys, so id 4001 becomes "4001". The whole map is then compared, which covers every
             // level of the menu and not just its top.
             QVariantMap map;
             for (auto it = tree.constBegin(); it != tree.constEnd(); ++it)
                 map.insert(QString::number(it.key()),
                            ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList(it.value()));
             return QVariant(map);
         }},
        {"1fillObjectCache(QVariantMap)",
         [&](ObjectHelper *h) {
             const QHash<DBSerial, QString> texts =
                 h->fillObjectCacheFromDb("SELECT id, alias FROM @metaschema@.t_table WHERE id > 1000");
             QVariantMap map;
             for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
                 map.insert(QString::number(it.key()), it.value());
             return QVariant(map);
         }},
        {"1fillObjectChildsCache(QVariantMap)",
         [&](ObjectHelper *h) {
             return ObjectHelper::ObjectChildCache::objectChildsCacheToVariantList(h->fillObjectChildsCacheFromDb(
                 "SELECT id, table_id, module_id FROM @metaschema@.t_table_field ORDER BY id"));
         }},
        {"1getSubscriptionChilds(QVariantMap)",
         [&](ObjectHelper *h) { return ObjectInfo::objectInfosToVariantList(h->getSubscriptionChilds(3201)); }},
    };
    for (const Case &c : cases) {
        // Cleared per case, so that the last request inspected below belongs to this case and not
        // to the one before.
        m_server->requests.clear();
        m_controller.enabled = true;
        const QVariant forwarded = c.call(objectHelper);
        // The comparison value is read with the controller off. The request list therefore still
        // ends with the forwarded call when it is examined after both runs.
        m_controller.enabled = false;
        const QVariant local = c.call(m_local);
        // Comes before the two uses of last(), which need at least one entry, and names the case
        // that was not forwarded.
        QVERIFY2(!m_server->requests.isEmpty(), c.signature);
        QCOMPARE(m_server->requests.last().value("m").toString(), QString::fromLatin1(c.signature));
        QCOMPARE(m_server->requests.last().value("on").toString(), QStringLiteral("ObjectHelper"));
        // For the subscription's children the method and the target object are checked but not the
        // answer. QLatin1String compares the text; comparing the two char pointers would compare
        // addresses.
        if (QLatin1String(c.signature) != QLatin1String("1getSubscriptionChilds(QVariantMap)"))
            QCOMPARE(forwarded, local);
    }
}

void DbObjectHelperProxyTest::requestsCarryExactlyTheirKeys()
{
    const ObjectInfo table(QStringLiteral("dict_table"), 1003);
    struct Case
    {
        const char *signature;
        // Written in ascending order, because it is compared with the output of sortedKeys().
        QStringList keys;
        // The result is thrown away. Queries such as "SELECT 1" and aliases such as "x" serve to
        // trigger a request; what comes back has no part in the check.
        std::function<void()> call;
    };
    const QList<Case> cases{
        {"1findObjectChilds(QVariantMap)", {"cn", "coi", "f", "oi"},
         [&] { objectHelper->findObjectChildsFromDb(table, ObjectInfo("table_fields"), false, "c"); }},
        {"1fillObjectCache(QVariantMap)", {"q"}, [&] { objectHelper->fillObjectCacheFromDb("SELECT 1, 'a'"); }},
        {"1fillObjectChildsCache(QVariantMap)", {"q"}, [&] { objectHelper->fillObjectChildsCacheFromDb("SELECT 1"); }},
        {"1fillObjectProperty(QVariantMap)", {"cn", "oi", "q"},
         [&] { objectHelper->fillObjectPropertyFromDb(table, "SELECT 1"); }},
        {"1getCommitRegisters(QVariantMap)", {"id"}, [&] { objectHelper->getCommitRegisters(1006); }},
        {"1getSubsystemChilds(QVariantMap)", {"id"}, [&] { objectHelper->getSubsystemChilds(4001); }},
        {"1getSubscriptionChilds(QVariantMap)", {"id"}, [&] { objectHelper->getSubscriptionChilds(3201); }},
        {"1getFunctionalFeatureChilds(QVariantMap)", {"id"}, [&] { objectHelper->getFunctionalFeatureChilds(1); }},
        {"1getObject(QVariantMap)", {"a", "oa", "oi", "poi"},
         [&] { objectHelper->getObjectFromDb("", table, ObjectInfo(), true); }},
        {"1getObjectByAlias(QVariantMap)", {"oa", "oi", "poi"},
         [&] { objectHelper->getObjectByAliasFromDb("x", table, ObjectInfo()); }},
        {"1getObjectByUuid(QVariantMap)", {"oi", "ou", "poi"},
         [&] { objectHelper->getObjectByUuidFromDb("x", table, ObjectInfo()); }},
        {"1getObjectParent(QVariantMap)", {"cn", "oi"}, [&] { objectHelper->getObjectParentFromDb(table); }},
        {"1getComplexFields(QVariantMap)", {"ii"}, [&] { objectHelper->getComplexFields(FieldInfo("f", 1, "", "")); }},
        {"1getLinkTable(QVariantMap)", {"loi", "oi"}, [&] { objectHelper->getLinkTableFromDb(table, table); }},
        {"1getLinkField(QVariantMap)", {"loi", "oi"}, [&] { objectHelper->getLinkFieldFromDb(table, table); }},
        {"1getPrimaryTableInfo(QVariantMap)", {"fi"}, [&] { objectHelper->getPrimaryTableInfo(FieldInfo()); }},
        {"1getProjectSetting(QVariantMap)", {"cn", "s"}, [&] { objectHelper->getProjectSetting("x", "c"); }},
        {"1getTableFields(QVariantMap)", {"p", "toi"}, [&] { objectHelper->getTableFields(table); }},
        {"1getTableFieldGroups(QVariantMap)", {"p", "toi"}, [&] { objectHelper->getTableFieldGroups(table); }},
    };
    for (const Case &c : cases) {
        m_server->requests.clear();
        c.call();
        // Exactly one request per call: a second lookup on the way, or an answer found without
        // asking, fails here before the keys are looked at.
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(lastMethod(), QString::fromLatin1(c.signature));
        // Whole lists are compared, so a key too many fails as well as a missing one. For
        // getObjectParentFromDb() the map must hold "cn" and "oi" and nothing else.
        QCOMPARE(sortedKeys(lastParams()), c.keys);
    }
    // Identities travel in their short form.
    objectHelper->getObjectParentFromDb(table);
    QCOMPARE(sortedKeys(lastParams().value("oi").toMap()), (QStringList{"mid", "oid", "op", "p"}));
}

void DbObjectHelperProxyTest::answerKeysThatAreNoIdsFallOnZero()
{
    // The canned answer replaces whatever the query would give. Key "7" becomes id 7, while "abc"
    // and "def" are no numbers and both become 0, so three entries end as two. Which of "x" and
    // "y" stays under 0 is left open: the test asks just for the key.
    m_server->cannedAnswer = QVariantMap{{"7", "A"}, {"abc", "x"}, {"def", "y"}};
    const QHash<DBSerial, QString> texts = objectHelper->fillObjectCacheFromDb("SELECT 7, 'A'");
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.value(7), QStringLiteral("A"));
    QVERIFY(texts.contains(0));
}

void DbObjectHelperProxyTest::invocationByNameReachesTheOverride()
{
    // Through the object helper's own meta-object, with the shorter entry.
    const QMetaObject &base = ObjectHelper::staticMetaObject;
    // indexOfMethod() matches the normalized signature text and returns -1 if there is none, hence
    // the check before the index is used. The entry without the connection name is chosen on
    // purpose: the default argument must still be filled in, which the last line of the test sees
    // in "cn".
    const int index = base.indexOfMethod("getObjectParentFromDb(ObjectHelper::ObjectInfo)");
    QVERIFY(index >= 0);
    ObjectInfo parent;
    // The method is found in the base class's meta-object but called on the proxy, so the request
    // recorded below shows that the virtual override ran. The direct connection is needed for the
    // return value: a queued call cannot deliver one.
    QVERIFY(base.method(index).invoke(objectHelper, Qt::DirectConnection, Q_RETURN_ARG(ObjectHelper::ObjectInfo, parent),
                                      Q_ARG(ObjectHelper::ObjectInfo, ObjectInfo("table_field", 2023))));
    QCOMPARE(parent, ObjectInfo("dict_table", 1003));
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(lastMethod(), QStringLiteral("1getObjectParent(QVariantMap)"));
    QCOMPARE(lastParams().value("cn").toString(), DBUtils::defaultConnectionName);
}

void DbObjectHelperProxyTest::failedRequestsGiveEmptyResults()
{
    // The data asked for exists in part, such as field 2023 with its parent table 1003, so an
    // empty result here also shows that the proxy does not fall back to a local read.
    m_server->refuse = true;
    const ObjectInfo table(QStringLiteral("dict_table"), 1003);
    QVERIFY(objectHelper->findObjectChildsFromDb(ObjectInfo("dict_tables"), ObjectInfo("dict_table"), true, "").isEmpty());
    QVERIFY(objectHelper->fillObjectCacheFromDb("SELECT 1, 'a'").isEmpty());
    QVERIFY(objectHelper->fillObjectChildsCacheFromDb("SELECT 1, 2, 3").isEmpty());
    QVERIFY(!objectHelper->fillObjectPropertyFromDb(table, "SELECT 1").isValid());
    QVERIFY(objectHelper->getCommitRegisters(1006).isEmpty());
    QVERIFY(objectHelper->getSubsystemChilds(4001).isEmpty());
    QVERIFY(objectHelper->getSubscriptionChilds(3201).isEmpty());
    QVERIFY(objectHelper->getFunctionalFeatureChilds(1).isEmpty());
    QVERIFY(objectHelper->getObjectFromDb("", table, ObjectInfo(), true).isEmpty());
    QVERIFY(objectHelper->getObjectByAliasFromDb("Склады", ObjectInfo("dict_table"), ObjectInfo()).isEmpty());
    QVERIFY(objectHelper->getObjectByUuidFromDb("u", ObjectInfo("dict_table"), ObjectInfo()).isEmpty());
    QVERIFY(objectHelper->getObjectParentFromDb(ObjectInfo("table_field", 2023)).isEmpty());
    QVERIFY(objectHelper->getComplexFields(FieldInfo()).isEmpty());
    QVERIFY(objectHelper->getLinkTableFromDb(table, table).isEmpty());
    QVERIFY(objectHelper->getLinkFieldFromDb(table, table).isEmpty());
    QVERIFY(objectHelper->getPrimaryTableInfo(FieldInfo()).isEmpty());
    QVERIFY(!objectHelper->getProjectSetting("x", "").isValid());
    QVERIFY(objectHelper->getTableFields(table).isEmpty());
    QVERIFY(objectHelper->getTableFieldGroups(table).isEmpty());
    // A refused getCache() leaves the caches empty too, although an earlier test had filled them
    // from the server.
    objectHelper->prepareCache();
    QVERIFY(objectHelper->getTypeCaches().isEmpty());
    QVERIFY(objectHelper->objectCaches.isEmpty());
    QVERIFY(objectHelper->subscriptionCaches.isEmpty());
    // The nineteen calls above and prepareCache() make 20. A retry, or a call that returned empty
    // without asking, would change the total.
    QCOMPARE(m_server->requests.size(), 20);
}

// The objects of the functional features read through a server that did
// not answer are not read: taken as none, every feature would be on and the
// rights that a feature switches off would be given. A server that answers
// "none" is still taken at its word.
void DbObjectHelperProxyTest::requestsNotAnsweredAreFailedReads()
{
    const QList<DBSerial> features{5101, 5411};
    m_server->refuse = true;
    // Starts as true so that the check after the call proves that the function set it to false.
    bool read = true;
    QVERIFY(readFunctionalFeatureChilds(objectHelper, features, &read).value(5101).isEmpty());
    QVERIFY2(!read, "the features' objects of a refused request were taken as read");

    m_server->refuse = false;
    m_controller.enabled = false;
    // The expected count comes from the plain helper with the controller off, so it is independent
    // of the server.
    const int governed = m_local->getFunctionalFeatureChilds(5101).size();
    m_controller.enabled = true;
    // With a count of zero the comparison below could not tell an answered request from a failed
    // one.
    QVERIFY(governed > 0);
    // The flag is still false from the refused request, so finding it true afterwards shows that a
    // successful read sets it, and does not merely leave it alone.
    QCOMPARE(readFunctionalFeatureChilds(objectHelper, features, &read).value(5101).size(), governed);
    QVERIFY(read);

    // Answered, with nothing in it.
    m_server->cannedAnswer = QVariantList();
    QVERIFY(readFunctionalFeatureChilds(objectHelper, features, &read).value(5101).isEmpty());
    QVERIFY(read);
}

// The server's cache building could not read the tables of a subscription
// (another session holding them past the statement timeout): a client that
// takes the whole cache from it asks for them, through the server, when the
// subscription's event comes, instead of holding it for one that names no
// table (its table's check would never run there, and it would run where no
// object is given).
void DbObjectHelperProxyTest::subscriptionTablesTheServerCouldNotReadAreAskedAgain()
{
    m_controller.enabled = false;
    m_serverSide->prepareCache();
    // A copy, not a reference: the server's cache is rebuilt twice below, and the copy keeps the
    // id, the event name and the tables as they were when the read succeeded.
    const ObjectHelper::SubscriptionCache known = m_serverSide->subscriptionCaches.value(3201);
    QVERIFY(!known.subscribers.isEmpty());
    const ObjectInfo table = known.subscribers.first();
    {
        // The lock lives until the end of this block. It has to be gone before the proxy asks for
        // the tables, since the server then reads the same table again and must succeed.
        zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content_meta.t_subscription_table"));
        QVERIFY2(lock.held(), qPrintable(lock.error()));
        QSqlQuery session(dbUtils->getDb(DBUtils::defaultConnectionName));
        // A PostgreSQL setting of this session, on the connection that the server's helper reads
        // through. It makes the read of the locked table give up after 200 ms; otherwise
        // prepareCache() would wait for a lock that this same thread holds until the block ends.
        QVERIFY(session.exec(QStringLiteral("SET statement_timeout = '200ms'")));
        m_serverSide->prepareCache();
        // Zero switches the timeout off again. The connection is shared with the reads that
        // follow, which would otherwise be cut short at 200 ms as well.
        QVERIFY(session.exec(QStringLiteral("SET statement_timeout = 0")));
    }
    // Confirms the starting point: the proxy is about to take over a cache in which subscription
    // 3201 has no tables because the read failed.
    QVERIFY(m_serverSide->subscriptionCaches.value(3201).subscribers.isEmpty());
    m_controller.enabled = true;
    objectHelper->prepareCache();
    // Asks as an event would: which subscriptions of this event name apply to the object? Other
    // subscriptions may be among them, so the one in question is picked out by its id.
    const auto applies = [&known](const ObjectInfo &object) {
        for (const ObjectHelper::SubscriptionCache &subscription :
             objectHelper->getSubscriptionsOfSubscriber(object, known.eventName))
            if (subscription.id == known.id)
                return true;
        return false;
    };
    // Both directions are needed. A list taken as truly empty would make the subscription apply to
    // no object in particular and miss its own table; asked for again, it applies to the table and
    // not to the empty object.
    QVERIFY2(!applies(ObjectInfo()), "a subscription whose tables the server did not read applied where no object is given");
    QVERIFY(applies(table));
    m_controller.enabled = false;
    // Rebuilds the server's cache with the lock gone, so that later tests do not inherit the
    // subscription without tables. The controller stays off for this; init() switches it on again.
    m_serverSide->prepareCache();
}

void DbObjectHelperProxyTest::otherThreadsReadLocally()
{
    ObjectInfo found;
    // The lambda writes into a local variable of the test. It is read after wait() has returned,
    // so the two threads do not touch it at the same time.
    QThread *thread = QThread::create([&found]() {
        found = objectHelper->getObjectParentFromDb(ObjectInfo("table_field", 2023), DBUtils::defaultConnectionName);
    });
    thread->start();
    QVERIFY(thread->wait(60000));
    delete thread;
    QCOMPARE(found, ObjectInfo("dict_table", 1003));
    // init() left the controller on, and the same call from the main thread is forwarded in
    // invocationByNameReachesTheOverride(). Here the thread alone makes the difference.
    QVERIFY(m_server->requests.isEmpty());
}

// A request that failed (the server refused it or did not answer) is a
// failed read: the caller gets the empty result, but neither the walk of the
// object units nor a derived text keeps it as the answer, so the next walk
// and the next lookup ask again. Kept, the table was called by its unit's
// caption ("Справочник") and every kind listed no children until the
// program ended. An answer that is merely empty is kept as before.
void DbObjectHelperProxyTest::aFailedRequestIsNotKept()
{
    const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
    const ObjectInfo root(QStringLiteral("root"));
    // Both kinds of cache are emptied, as captions or child lists kept from earlier tests would
    // make the checks below fail, or let the calls be answered without a request.
    objectHelper->clearObjectCaches();
    objectHelper->clearObjectsCaches();
    m_server->refuse = true;
    objectHelper->fillObjectCaption(goods, true);
    objectHelper->addObjectToCache(root);
    // Without this the empty caches below could simply mean that nobody had asked.
    QVERIFY(!m_server->requests.isEmpty());
    QVERIFY2(!objectHelper->captionCaches.contains(QStringLiteral("dict_table")),
             "the failed request's empty rows were kept as the unit's captions");
    QVERIFY2(objectHelper->objectsChildsCaches.isEmpty(), "the failed requests' empty lists were kept as children");

    m_server->refuse = false;
    // No cache is cleared between the refused and the answered round. That the right caption comes
    // now is the proof that the failure left nothing behind.
    QCOMPARE(objectHelper->fillObjectCaption(goods, false), QStringLiteral("Номенклатура"));
    objectHelper->addObjectToCache(root);
    QVERIFY(!objectHelper->captionCaches.value(QStringLiteral("dict_table")).isEmpty());
    QVERIFY(!objectHelper->objectsChildsCaches.isEmpty());

    // Empty answers of requests that went through are answers.
    const quint64 failures = objectHelper->metabaseReadFailures;
    // "WHERE false" makes a valid query that returns no row, so the result is as empty as that of
    // a refused request. Only the failure counter can tell the two apart.
    QVERIFY(objectHelper->fillObjectCacheFromDb(QStringLiteral("SELECT 1, 'a' WHERE false")).isEmpty());
    QVERIFY(objectHelper->fillObjectChildsCacheFromDb(QStringLiteral("SELECT 1, 2, 3 WHERE false")).isEmpty());
    objectHelper->fillObjectPropertyFromDb(goods, QStringLiteral("SELECT 1 WHERE false"));
    // Compared with the value taken just before and not with zero, because the refused requests
    // earlier in the run may already have been counted.
    QCOMPARE(objectHelper->metabaseReadFailures, failures);
}

// Runs the test on a QCoreApplication, so no display is needed while the event loop that Qt's
// network classes rely on is available. The .moc include below is required because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DbObjectHelperProxyTest)
#include "tst_db_objecthelperproxy.moc"
