// Subscriptions of the demo database found by object and event, the
// thirteen data events of records, and the commit registers of a table.

#include "metabasetestenv.h"

#include "dbutils.h"
#include "objecthelper.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// Beside the demo's "checkOrderNumber" (before save, on the orders): one
// without tables, one naming the orders twice, one that becomes a trigger
// and is not run by the application, one on the goods.
const char *fixtureSql = R"sql(
INSERT INTO s_content_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, script_name, script_text, create_trigger) VALUES
    (3202, 2, 5, ' appWide ', 'appWide', 'app();', false),
    (3203, 2, 5, 'twice', 'twice', 'twice();', false),
    (3204, 2, 6, 'trigger', 'trigger', 'trigger();', true),
    (3205, 2, 5, 'goods', 'goods', 'goods();', false);
INSERT INTO s_content_meta.t_subscription_table (module_id, subscription_id, table_id, view_order) VALUES
    (2, 3203, 1006, 2), (2, 3203, 1006, 1), (2, 3204, 1006, 0), (2, 3205, 1003, 0);
)sql";

// Only the ids are compared, in the order the helper returns them, so QCOMPARE on the two lists
// also catches a wrong order and a subscription given twice.
QList<DBSerial> idsOf(const QList<ObjectHelper::SubscriptionCache> &subscriptions)
{
    QList<DBSerial> ids;
    for (const ObjectHelper::SubscriptionCache &subscription : subscriptions)
        ids.append(subscription.id);
    return ids;
}

} // namespace


class DbSubscriptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void subscriptionsOfAnObjectAndEvent_data();
    void subscriptionsOfAnObjectAndEvent();
    void cachedSubscriptionsCarryTheirScript();
    void subscribersInTheirOrder();
    void dataEventsAreTheThirteenOfRecords();
    void commitRegistersOfATable();

private:
    // A member, so that the one database lasts for the whole run of the class. The rows are
    // written once in initTestCase and the test functions only look things up, so none of them has
    // to restore anything for the next.
    zvtest::TestDatabase m_db{QStringLiteral("zvfields")};
};

void DbSubscriptionsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals();
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
    // The rows above went in by plain SQL, past the helper. The caches are emptied and filled
    // after the insert; filled earlier, they would lack 3202 to 3205 and the lookups below would
    // miss them.
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
}

void DbSubscriptionsTest::cleanupTestCase()
{
    // Qt Test calls the cleanup also when initTestCase ended early, and dbUtils may still be null
    // then.
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

void DbSubscriptionsTest::subscriptionsOfAnObjectAndEvent_data()
{
    QTest::addColumn<ObjectInfo>("object");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QList<DBSerial>>("expected");

    const ObjectInfo orders(QStringLiteral("function_table"), 1006);
    // 3203 is linked to table 1006 by two rows and still comes once. 3202, which names no table,
    // is not mixed in with the subscriptions of a particular object.
    QTest::newRow("orders before save") << orders << "event_before_save" << QList<DBSerial>{3201, 3203};
    // The links carry module 2 and the object module 77; purpose and id alone decide.
    QTest::newRow("module id is not compared")
        << ObjectInfo(QStringLiteral("function_table"), 1006, 77) << "event_before_save" << QList<DBSerial>{3201, 3203};
    // 3204 is linked to the orders but has create_trigger set, which keeps it out of the answer.
    QTest::newRow("trigger subscriptions are not run here") << orders << "event_after_save" << QList<DBSerial>();
    QTest::newRow("goods") << ObjectInfo(QStringLiteral("dict_table"), 1003) << "event_before_save"
                           << QList<DBSerial>{3205};
    // An object without purpose and id, like the purpose "*" in the next row, asks for the
    // subscriptions that have no table at all. It is no wildcard: 3201, 3203 and 3205 stay out.
    QTest::newRow("no particular object") << ObjectInfo() << "event_before_save" << QList<DBSerial>{3202};
    QTest::newRow("any object") << ObjectInfo(QStringLiteral("*")) << "event_before_save" << QList<DBSerial>{3202};
    // The id 1006 is known under function_table only, so the purpose has to agree as well as the
    // id.
    QTest::newRow("table of another purpose") << ObjectInfo(QStringLiteral("dict_table"), 1006) << "event_before_save"
                                              << QList<DBSerial>();
    // The same object as in the first row; the added uuid alone turns two matches into none.
    QTest::newRow("object with a uuid matches no read subscriber")
        << ObjectInfo(QStringLiteral("function_table"), 1006, 0, {{QStringLiteral("uuid"), QStringLiteral("u-1")}})
        << "event_before_save" << QList<DBSerial>();
    QTest::newRow("unknown event") << orders << "event_nothing" << QList<DBSerial>();
}

void DbSubscriptionsTest::subscriptionsOfAnObjectAndEvent()
{
    QFETCH(ObjectInfo, object);
    QFETCH(QString, event);
    QFETCH(QList<DBSerial>, expected);
    QCOMPARE(idsOf(objectHelper->getSubscriptionsOfSubscriber(object, event)), expected);
}

void DbSubscriptionsTest::cachedSubscriptionsCarryTheirScript()
{
    const QList<ObjectHelper::SubscriptionCache> found =
        objectHelper->getSubscriptionsOfSubscriber(ObjectInfo(), QStringLiteral("event_before_save"));
    QCOMPARE(found.size(), 1);
    // name_short is stored as ' appWide ' with a space on either side, while the cached alias has
    // none.
    QCOMPARE(found.first().alias, QStringLiteral("appWide"));
    QCOMPARE(found.first().scriptText, QStringLiteral("app();"));
    QCOMPARE(found.first().eventId, DBSerial(5));
    QVERIFY(found.first().subscribers.isEmpty());
}

void DbSubscriptionsTest::subscribersInTheirOrder()
{
    const QList<ObjectInfo> subscribers = objectHelper->getSubscriptionChilds(DBSerial(3203));
    // Both link rows of 3203 are listed here, although they name the same table. The lookup by
    // object above gives the subscription only once.
    QCOMPARE(subscribers.size(), 2);
    for (const ObjectInfo &subscriber : subscribers) {
        QCOMPARE(subscriber.objectPurpose, QStringLiteral("function_table"));
        QCOMPARE(subscriber.objectId, DBSerial(1006));
        QCOMPARE(subscriber.moduleId, DBSerial(2));
    }
    // The overload for variants takes the id from a map and returns a list of maps, with the
    // purpose under the key "op". A map without an id gives an empty list.
    const QVariantList forms =
        objectHelper->getSubscriptionChilds(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<DBSerial>(3201)}})
            .toList();
    QCOMPARE(forms.size(), 1);
    QCOMPARE(forms.first().toMap().value(QStringLiteral("op")).toString(), QStringLiteral("function_table"));
    QVERIFY(objectHelper->getSubscriptionChilds(QVariantMap()).toList().isEmpty());
}

void DbSubscriptionsTest::dataEventsAreTheThirteenOfRecords()
{
    const QMap<QString, QString> events = objectHelper->getSubscriptionEvents();
    // The exact size makes an event added to or lost from the map fail here, also when none of the
    // names checked below is concerned.
    QCOMPARE(events.size(), 13);
    QCOMPARE(events.value(QStringLiteral("event_before_insert")), QStringLiteral("ПередСозданиемНового"));
    QCOMPARE(events.value(QStringLiteral("event_after_save")), QStringLiteral("ПослеСохранения"));
    QCOMPARE(events.value(QStringLiteral("event_cancel_commit")), QStringLiteral("ОтменаФиксации"));
    QCOMPARE(events.value(QStringLiteral("event_edit_commit")), QStringLiteral("ИзменениеЗафиксированного"));
    QVERIFY(!events.contains(QStringLiteral("event_after_app_init")));
}

void DbSubscriptionsTest::commitRegistersOfATable()
{
    const QList<ObjectInfo> registers = objectHelper->getCommitRegisters(DBSerial(1006));
    QCOMPARE(registers.size(), 1);
    QCOMPARE(registers.first().objectPurpose, QStringLiteral("register_table"));
    QCOMPARE(registers.first().objectId, DBSerial(1008));
    // The aliases are those of the registers found by the id lookup above. The goods, 1003, have
    // no commit register and give an empty list.
    QCOMPARE(objectHelper->getCommitRegisterAliases(DBSerial(1006)), QStringList{QStringLiteral("ОстаткиТоваров")});
    QVERIFY(objectHelper->getCommitRegisterAliases(DBSerial(1003)).isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp, so the output of moc has to be included here,
// after the class.
QTEST_GUILESS_MAIN(DbSubscriptionsTest)
#include "tst_db_subscriptions.moc"
