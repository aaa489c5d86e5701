#pragma once

// Small helpers shared by the source files of the object helper.

#include "objecthelper.h"
#include "systemutils.h"
#include "userdataunitproperties.h"

#include <QSet>
#include <QStringList>
#include <QVector>

namespace metacachestore {
class Reader;
class Writer;
}

namespace ObjectHelperPrivate {

// One table or procedure entry of the per-object cache as prepareCache
// makes it.
struct PreparedObject
{
    QString purpose;
    DBSerial id = 0;
    QString caption;
    QString alias;
    QString image;
    // Procedures leave the type alias of an entry as it is.
    bool withTypeAlias = false;
    QString typeAlias;
};

// What prepareCache reads from the metabase, before it goes into the
// caches; the stored start-up form holds exactly this.
struct PreparedCache
{
    QVector<PreparedObject> objects;
    QVector<ObjectHelper::TypeCache> types;
    QVector<ObjectHelper::FieldTypeCache> fieldTypes;
    QVector<ObjectHelper::SubscriptionCache> subscriptions;
    // The subscriptions above are all there are (they were read): they
    // replace the cached ones, so that a subscription taken out of the
    // metadata stops running. A failed read leaves the cached ones.
    bool subscriptionsRead = false;
    // Every statement of the read answered: a cache one of whose statements
    // failed (a lock timeout, a lost session) is a part of the metabase,
    // never stored for a later start. Not part of the stored form.
    bool complete = true;
    // The subscriptions above whose tables could not be read: asked again
    // when their event comes. Not part of the stored form (a cache with one
    // is not complete).
    QSet<DBSerial> unreadSubscribers;
};

void encodePreparedCache(metacachestore::Writer &writer, const PreparedCache &prepared);
// False when the payload does not hold a whole prepared cache.
bool decodePreparedCache(metacachestore::Reader &reader, PreparedCache &prepared);

inline const QStringList &itemPurposes()
{
    static const QStringList purposes{QStringLiteral("dict_item"),         QStringLiteral("function_item"),
                                      QStringLiteral("register_item"),     QStringLiteral("part_item"),
                                      QStringLiteral("virtual_part_item"), QStringLiteral("xsd_item")};
    return purposes;
}

inline const QStringList &tablePurposes()
{
    static const QStringList purposes{QStringLiteral("dict_table"), QStringLiteral("function_table"),
                                      QStringLiteral("register_table"), QStringLiteral("part_table"),
                                      QStringLiteral("virtual_part_table")};
    return purposes;
}

inline void refreshApplication()
{
    if (systemUtils)
        systemUtils->refreshApplication();
}

// The id in a value, 0 when the value holds none.
inline DBSerial toId(const QVariant &value)
{
    bool ok = false;
    const DBSerial id = value.toULongLong(&ok);
    return ok ? id : 0;
}

// The id in a value, 0 for a null value.
inline DBSerial idOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toULongLong();
}

inline QVariant idVariant(DBSerial id)
{
    return QVariant::fromValue<DBSerial>(id);
}

inline bool isPresent(const ObjectHelper::ObjectInfo &objectInfo)
{
    return !objectInfo.objectPurpose.isEmpty() && objectInfo.objectPurpose != QLatin1String("*");
}

// The definition object of a user data unit, when it is still alive.
inline UserDataUnitProperties *userDataUnitDefinition(const ObjectHelper::ObjectInfo &objectInfo)
{
    if (objectInfo.objectPurpose != QLatin1String("user_data_unit"))
        return nullptr;
    const QVariant property = objectInfo.properties.value(QStringLiteral("userDataUnitProperties"));
    if (!property.canConvert<UserDataUnitPropertiesPointer>())
        return nullptr;
    return property.value<UserDataUnitPropertiesPointer>().data();
}

// The commit registers of the tables as last read from the metabase (one
// look-up per record written otherwise); forgotten whenever the caches
// are made anew or cleared.
void forgetCommitRegisters();
// The subscriptions of helper whose tables are still to be read (the read of
// the metadata could not read them); replaces what was kept for helper.
void keepUnreadSubscribers(const ObjectHelper *helper, const QSet<DBSerial> &ids);
QSet<DBSerial> unreadSubscribersOf(const ObjectHelper *helper);

// The message a metabase schema assembly adds when one of its statements
// failed; an update given a message list that holds it makes no statement.
QString schemaNotReadWholeMessage();

} // namespace ObjectHelperPrivate
