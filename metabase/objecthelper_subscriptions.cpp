// Subscriptions that the application runs on data events, the data events
// of records, and the commit registers of a table.

#include "objecthelper.h"
#include "objecthelper_p.h"

#include "log.h"
#include "systemutils.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QTextCodec>

namespace {

// Turns the bytes of a literal into text with the application's codec, or as UTF-8 while there are
// no system utilities or no codec is set.
QString text(const char *utf8)
{
    if (systemUtils && systemUtils->getCodec())
        return systemUtils->getCodec()->toUnicode(utf8);
    return QString::fromUtf8(utf8);
}

} // namespace

// The form for callers that pass a map: a missing or non-numeric "id" becomes 0. The cast to
// DBSerial picks the other overload.
QVariant ObjectHelper::getSubscriptionChilds(QVariantMap queryMap)
{
    return ObjectInfo::objectInfosToVariantList(
        getSubscriptionChilds(DBSerial(queryMap.value(QStringLiteral("id")).toULongLong())));
}

namespace {

QMutex &unreadSubscribersMutex()
{
    static QMutex mutex;
    return mutex;
}

// By object helper: the subscriptions whose tables are still to be read.
QHash<const void *, QSet<DBSerial>> &unreadSubscribers()
{
    // The helper's address serves as a key only and is never followed. Each access holds
    // unreadSubscribersMutex.
    static QHash<const void *, QSet<DBSerial>> ids;
    return ids;
}

} // namespace

// Replaces the whole set of the helper. An empty set removes the entry, so only helpers with
// something left to read have one.
void ObjectHelperPrivate::keepUnreadSubscribers(const ObjectHelper *helper, const QSet<DBSerial> &ids)
{
    QMutexLocker locker(&unreadSubscribersMutex());
    if (ids.isEmpty())
        unreadSubscribers().remove(helper);
    else
        unreadSubscribers().insert(helper, ids);
}

QSet<DBSerial> ObjectHelperPrivate::unreadSubscribersOf(const ObjectHelper *helper)
{
    QMutexLocker locker(&unreadSubscribersMutex());
    return unreadSubscribers().value(helper);
}

// Works in two passes: the first reads the missing tables of this event's subscriptions, the
// second picks those that apply to the object. Subscriptions of other events stay unread until
// their own event is asked for.
QList<ObjectHelper::SubscriptionCache> ObjectHelper::getSubscriptionsOfSubscriber(const ObjectInfo &objectInfo,
                                                                                  QString eventName)
{
    QList<SubscriptionCache> result;
    const bool noParticularObject = objectInfo.objectPurpose.isEmpty()
        || objectInfo.objectPurpose == QLatin1String("*");
    QSet<DBSerial> unread;
    {
        // Copied so that the lock is free during the reads below. They may take long, and the
        // mutex is not recursive: a call to keepUnreadSubscribers under it would hang.
        QMutexLocker locker(&unreadSubscribersMutex());
        unread = unreadSubscribers().value(this);
    }
    for (auto it = subscriptionCaches.begin(); it != subscriptionCaches.end(); ++it) {
        if (it.value().eventName != eventName || !unread.contains(it.key()))
            continue;
        // The tables of a subscription the metadata read could not read:
        // asked now. Still unknown, the subscription applies nowhere (taken
        // as none, it would apply where no object is given, and its own
        // tables would never see it again).
        // Through the virtual read, so that a client of an application
        // server asks the server.
        const quint64 failures = metabaseReadFailures;
        const QList<ObjectInfo> subscribers = getSubscriptionChilds(it.key());
        // An empty list alone does not tell a failure from a subscription without tables, so the
        // counter is compared. From 4 to 5 the read failed; still 4, the empty list is the answer.
        if (metabaseReadFailures != failures) {
            ZV_LOG(Log::ErrorMessages) << "ObjectHelper::The tables of the subscription" << it.value().alias
                                       << "were not read: it is not run this time";
            // The id stays in both sets: the second pass leaves the subscription out, and the next
            // call for this event asks again.
            continue;
        }
        it.value().subscribers = subscribers;
        unread.remove(it.key());
        QMutexLocker locker(&unreadSubscribersMutex());
        // Looked up anew instead of writing the local copy back, which would undo what another
        // thread removed meanwhile. If the entry is already gone, the operator makes an empty one,
        // which is removed at once.
        QSet<DBSerial> &kept = unreadSubscribers()[this];
        kept.remove(it.key());
        if (kept.isEmpty())
            unreadSubscribers().remove(this);
    }
    for (const SubscriptionCache &subscription : qAsConst(subscriptionCaches)) {
        // By now unread holds, for this event, just the subscriptions whose read failed. The test
        // goes by id where the first pass went by key, so the two must be equal.
        if (subscription.eventName != eventName || unread.contains(subscription.id))
            continue;
        // A subscription without tables applies only to a call without a particular object, that
        // is with an empty purpose or "*".
        if (subscription.subscribers.isEmpty()) {
            if (noParticularObject)
                result.append(subscription);
            continue;
        }
        for (const ObjectInfo &subscriber : subscription.subscribers) {
            if (subscriber.objectPurpose == objectInfo.objectPurpose && subscriber.objectId == objectInfo.objectId
                && subscriber.compareProperties(objectInfo)) {
                result.append(subscription);
                // One match is enough; going on could add the subscription twice and so run it
                // twice.
                break;
            }
        }
    }
    return result;
}

// The map sorts by key, so a walk through it starts at event_after_copy and ends at
// event_edit_commit, whatever the order below.
QMap<QString, QString> ObjectHelper::getSubscriptionEvents()
{
    return QMap<QString, QString>{
        {QStringLiteral("event_before_insert"), text("ПередСозданиемНового")},
        {QStringLiteral("event_after_insert"), text("ПослеСозданияНового")},
        {QStringLiteral("event_before_update"), text("ПередОбновлением")},
        {QStringLiteral("event_after_update"), text("ПослеОбновления")},
        {QStringLiteral("event_before_save"), text("ПередСохранением")},
        {QStringLiteral("event_after_save"), text("ПослеСохранения")},
        {QStringLiteral("event_before_delete"), text("ПередУдалением")},
        {QStringLiteral("event_after_delete"), text("ПослеУдаления")},
        {QStringLiteral("event_before_copy"), text("ПередКопированием")},
        {QStringLiteral("event_after_copy"), text("ПослеКопирования")},
        {QStringLiteral("event_commit"), text("Фиксация")},
        {QStringLiteral("event_cancel_commit"), text("ОтменаФиксации")},
        {QStringLiteral("event_edit_commit"), text("ИзменениеЗафиксированного")}};
}

namespace {

QMutex &commitRegistersMutex()
{
    static QMutex mutex;
    return mutex;
}

// By object helper and table id.
QHash<QPair<const void *, DBSerial>, QList<ObjectHelper::ObjectInfo>> &commitRegisters()
{
    static QHash<QPair<const void *, DBSerial>, QList<ObjectHelper::ObjectInfo>> registers;
    return registers;
}

} // namespace

// Drops the lists of every helper, not of one; the next call for a table reads the database again.
void ObjectHelperPrivate::forgetCommitRegisters()
{
    QMutexLocker locker(&commitRegistersMutex());
    commitRegisters().clear();
}

QList<ObjectHelper::ObjectInfo> ObjectHelper::getCommitRegisters(DBSerial tableId)
{
    QList<ObjectInfo> result;
    if (!dbUtils)
        return result;
    // Asked for every record written to a table with the commit field: read
    // once per table until the metadata caches are made anew.
    {
        QMutexLocker locker(&commitRegistersMutex());
        const auto kept = commitRegisters().constFind(qMakePair(static_cast<const void *>(this), tableId));
        // An empty list counts as kept too, so a table without registers costs one statement and
        // not one per record.
        if (kept != commitRegisters().constEnd())
            return kept.value();
    }
    const QString connectionName = DBUtils::defaultConnectionName;
    const QString statement = QStringLiteral(
        "SELECT t_table_table.table_id AS object_id, t_table_type.name_short AS object_purpose, "
        "t_table_table.module_id AS module_id FROM %1.t_table_table t_table_table JOIN %1.t_table t_table ON "
        "(t_table.id = t_table_table.table_id) JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
        "t_table.table_type_id) WHERE t_table_table.parent_table_id=:parent_table_id ORDER BY "
        "t_table_table.view_order::integer");
    // No lock is held from here to the insert. Two threads may read the same table at once; the
    // later one then simply replaces the list.
    QSqlQuery query(dbUtils->getDb(connectionName));
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("parent_table_id"), QVariant::fromValue(tableId))};
    const bool read = dbUtils->execQueryWithValues(statement.arg(getCurrentMetaSchema()), binds, query, true, connectionName);
    if (read) {
        while (query.next()) {
            // Columns are taken by position, so the order in the SELECT matters. A NULL module_id
            // becomes 0.
            result.append(ObjectInfo(getObjectPurposeByAlias(query.value(1).toString()),
                                     query.value(0).toULongLong(), query.value(2).toULongLong()));
            if (systemUtils)
                systemUtils->refreshApplication();
        }
    }
    dbUtils->clearQuery(query, connectionName);
    // A failed read returns an empty list but is not kept; kept, it would pass for "no registers"
    // until forgetCommitRegisters.
    if (read) {
        QMutexLocker locker(&commitRegistersMutex());
        commitRegisters().insert(qMakePair(static_cast<const void *>(this), tableId), result);
    }
    return result;
}

QVariant ObjectHelper::getCommitRegisters(QVariantMap queryMap)
{
    return ObjectInfo::objectInfosToVariantList(
        getCommitRegisters(DBSerial(queryMap.value(QStringLiteral("id")).toULongLong())));
}

// Gives one alias per register, in the order of getCommitRegisters. Only the registers are kept
// between calls; the aliases are filled anew each time.
QStringList ObjectHelper::getCommitRegisterAliases(DBSerial tableId)
{
    QStringList aliases;
    const QList<ObjectInfo> registers = getCommitRegisters(tableId);
    for (const ObjectInfo &registerInfo : registers)
        aliases.append(fillObjectAlias(registerInfo, ObjectInfo(), false, DBUtils::defaultConnectionName));
    return aliases;
}
