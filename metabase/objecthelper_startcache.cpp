// The object helper's start from the stored form of what prepareCache
// builds (objecthelper_cachestore.h): the codec of the prepared cache and
// prepareCacheFromStore.

#include "objecthelper.h"
#include "objecthelper_cachestore.h"
#include "objecthelper_p.h"

#include "log.h"

namespace ObjectHelperPrivate {

namespace {

// The metabase tables prepareCache reads; a change to any row of them
// makes a stored form stale.
const QStringList &preparedTables()
{
    // Built on the first call and then shared. A table that prepareCache reads but that is absent
    // here could change without making the stored form stale.
    static const QStringList tables{
        QStringLiteral("t_table"),        QStringLiteral("t_table_type"),          QStringLiteral("t_procedure"),
        QStringLiteral("t_type"),         QStringLiteral("t_base_type"),           QStringLiteral("t_field_type"),
        QStringLiteral("t_subscription"), QStringLiteral("t_subscription_event_type"),
        QStringLiteral("t_subscription_table")};
    return tables;
}

// prepareCacheFromStore fetches and saves under this one key, so a saved form is found again at
// the next start.
const QString storeKey = QStringLiteral("objectHelper");

} // namespace

// The stored form carries no field names: the order of the calls is the format, and each list is
// preceded by its length. A field added, dropped or moved here needs the same change in
// decodePreparedCache. The flags complete and subscriptionsRead are not written.
void encodePreparedCache(metacachestore::Writer &writer, const PreparedCache &prepared)
{
    writer.number(quint64(prepared.objects.size()));
    for (const PreparedObject &object : prepared.objects) {
        writer.text(object.purpose);
        writer.number(object.id);
        writer.text(object.caption);
        writer.text(object.alias);
        writer.text(object.image);
        writer.flag(object.withTypeAlias);
        writer.text(object.typeAlias);
    }
    writer.number(quint64(prepared.types.size()));
    for (const ObjectHelper::TypeCache &type : prepared.types) {
        writer.number(type.id);
        writer.text(type.uuid);
        writer.text(type.alias);
        writer.text(type.nameFull);
        writer.text(type.nameShort);
        writer.number(type.tableId);
        writer.text(type.tableAlias);
        writer.text(type.tableNameEntity);
        writer.text(type.dbType);
        writer.text(type.dataConversionRule);
        writer.text(type.editType);
    }
    writer.number(quint64(prepared.fieldTypes.size()));
    for (const ObjectHelper::FieldTypeCache &fieldType : prepared.fieldTypes) {
        writer.number(fieldType.id);
        writer.text(fieldType.uuid);
        writer.text(fieldType.alias);
        writer.text(fieldType.nameFull);
        writer.text(fieldType.description);
    }
    writer.number(quint64(prepared.subscriptions.size()));
    for (const ObjectHelper::SubscriptionCache &subscription : prepared.subscriptions) {
        writer.number(subscription.id);
        writer.text(subscription.uuid);
        writer.text(subscription.alias);
        writer.number(subscription.eventId);
        writer.text(subscription.eventName);
        writer.text(subscription.scriptName);
        writer.text(subscription.scriptText);
        // A list inside a list, so it has its own length. A subscription with two subscribers
        // takes 14 values: its seven fields, the number 2, and three values for each subscriber.
        writer.number(quint64(subscription.subscribers.size()));
        for (const ObjectHelper::ObjectInfo &subscriber : subscription.subscribers) {
            writer.text(subscriber.objectPurpose);
            writer.number(subscriber.objectId);
            writer.number(subscriber.moduleId);
        }
    }
}

// Reads the values in the order encodePreparedCache wrote them, straight into prepared. On false,
// prepared is left partly filled and must be thrown away.
bool decodePreparedCache(metacachestore::Reader &reader, PreparedCache &prepared)
{
    const int objects = reader.count();
    prepared.objects.resize(objects);
    for (PreparedObject &object : prepared.objects) {
        object.purpose = reader.text();
        object.id = reader.number();
        object.caption = reader.text();
        object.alias = reader.text();
        object.image = reader.text();
        object.withTypeAlias = reader.flag();
        object.typeAlias = reader.text();
        // Tested once per element, after its fields: a damaged list ends at the first element that
        // could not be read, before the next one is begun.
        if (!reader.ok())
            return false;
    }
    const int types = reader.count();
    prepared.types.resize(types);
    for (ObjectHelper::TypeCache &type : prepared.types) {
        type.id = reader.number();
        type.uuid = reader.text();
        type.alias = reader.text();
        type.nameFull = reader.text();
        type.nameShort = reader.text();
        type.tableId = reader.number();
        type.tableAlias = reader.text();
        type.tableNameEntity = reader.text();
        type.dbType = reader.text();
        type.dataConversionRule = reader.text();
        type.editType = reader.text();
        if (!reader.ok())
            return false;
    }
    const int fieldTypes = reader.count();
    prepared.fieldTypes.resize(fieldTypes);
    for (ObjectHelper::FieldTypeCache &fieldType : prepared.fieldTypes) {
        fieldType.id = reader.number();
        fieldType.uuid = reader.text();
        fieldType.alias = reader.text();
        fieldType.nameFull = reader.text();
        fieldType.description = reader.text();
        if (!reader.ok())
            return false;
    }
    const int subscriptions = reader.count();
    prepared.subscriptions.resize(subscriptions);
    // Set by hand, as the stored form does not hold it. It is true of a decoded cache because
    // prepareCacheFromStore saves only a complete one.
    prepared.subscriptionsRead = true;
    for (ObjectHelper::SubscriptionCache &subscription : prepared.subscriptions) {
        subscription.id = reader.number();
        subscription.uuid = reader.text();
        subscription.alias = reader.text();
        subscription.eventId = reader.number();
        subscription.eventName = reader.text();
        subscription.scriptName = reader.text();
        subscription.scriptText = reader.text();
        const int subscribers = reader.count();
        // Subscribers are appended one at a time, so the state of the reader belongs in the loop
        // condition. Without it a failed read would go on appending meaningless entries up to the
        // count.
        for (int i = 0; i < subscribers && reader.ok(); ++i) {
            const QString purpose = reader.text();
            const DBSerial id = reader.number();
            const DBSerial moduleId = reader.number();
            subscription.subscribers.append(ObjectHelper::ObjectInfo(purpose, id, moduleId));
        }
        if (!reader.ok())
            return false;
    }
    // Values left over mean that the form was written with another layout, so it is refused even
    // though every read succeeded.
    return reader.atEnd();
}

} // namespace ObjectHelperPrivate

using namespace ObjectHelperPrivate;

// Leaves the helper with a prepared cache on each path; the result tells only where it came from.
// True means the stored form was used, false that the metabase was read.
bool ObjectHelper::prepareCacheFromStore()
{
    if (!metacachestore::available()) {
        prepareCache();
        return false;
    }
    // Fetched before the tables are read, and the order matters: should a row change in between,
    // the new form is saved under the earlier fingerprint and is taken for stale later, not for
    // current.
    const metacachestore::Stored stored =
        metacachestore::fetch(storeKey, metaSchema, preparedTables(), QStringList(), metaSchema.toUtf8());
    const QByteArray &fingerprint = stored.fingerprint;
    {
        // Lives in a block of its own, so what a failed decoding left in it is gone before the
        // metabase is read.
        PreparedCache prepared;
        if (metacachestore::decodeStored(stored, metacachestore::Kind::ObjectHelper, "ObjectHelper",
                                         [&prepared](metacachestore::Reader &reader) {
                                             return decodePreparedCache(reader, prepared);
                                         })) {
            ZV_LOG(Log::Messages) << "ObjectHelper::Prepare cache from its stored form";
            // Reached only after the whole form was decoded; the helper never gets a part of it.
            applyPreparedCache(prepared);
            return true;
        }
    }
    ZV_LOG(Log::Messages) << "ObjectHelper::Prepare cache";
    const PreparedCache prepared = readPreparedCache();
    // A read a statement of which failed serves this start (whose boxes
    // told the failure), never a later one.
    if (!prepared.complete)
        ZV_LOG(Log::ErrorMessages) << "ObjectHelper::The metabase was not read whole: its cache is not stored";
    // Without a fingerprint a later start would have nothing to compare the form with, so nothing
    // is saved.
    if (!fingerprint.isEmpty() && prepared.complete) {
        metacachestore::Writer writer;
        encodePreparedCache(writer, prepared);
        // The kind given here has to be the one decodeStored is given above.
        metacachestore::save(storeKey, metacachestore::frame(metacachestore::Kind::ObjectHelper, fingerprint,
                                                             writer.finish()));
    }
    // Applied even when the read was incomplete or nothing was saved: this start needs a cache in
    // any case.
    applyPreparedCache(prepared);
    return false;
}
