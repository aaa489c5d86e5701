// The value records of the object helper and their map forms. Every writer
// puts every key in, every reader reads every key, so a missing key resets
// the member to its empty value. Ids travel as unsigned 64-bit numbers and
// are read back with a numeric conversion, which also accepts the
// floating-point numbers and numeric texts that JSON round trips give.

#include "objecthelper.h"
#include "objecthelper_p.h"

#include "systemutils.h"
#include "userdataunitproperties.h"
#include "zvconstants.h"

namespace {

using namespace ObjectHelperPrivate;

// A map key written as a decimal id; anything else reads as 0.
DBSerial readIdKey(const QString &key)
{
    // A failed conversion leaves ok false, so "12" gives 12 while "abc" or an empty key gives 0.
    // The map readers insert under this result, so several unreadable keys of one map end in a
    // single entry under 0, the last one read replacing those before it.
    bool ok = false;
    const DBSerial id = key.toULongLong(&ok);
    return ok ? id : 0;
}

// Finds the definition object through the properties map. The pointer is handed out without
// ownership. Null stands for three cases alike: another purpose, a user data unit without the
// property, and a property whose pointer holds nothing.
UserDataUnitProperties *userDataUnitObject(const ObjectHelper::ObjectInfo &objectInfo)
{
    if (objectInfo.objectPurpose != QLatin1String(zv::userDataUnitPurpose))
        return nullptr;
    const auto it = objectInfo.properties.constFind(QLatin1String(zv::userDataUnitPropertiesKey));
    if (it == objectInfo.properties.constEnd())
        return nullptr;
    // value() gives a default-constructed pointer when the property holds a type that cannot be
    // converted, so a foreign value is not read as a definition.
    return it.value().value<UserDataUnitPropertiesPointer>().data();
}

} // namespace

// ---- ObjectInfo ------------------------------------------------------------------

ObjectHelper::ObjectInfo::ObjectInfo(const QString &_objectPurpose, DBSerial _objectId, DBSerial _moduleId,
                                     const QVariantMap &_properties)
    : objectPurpose(_objectPurpose), objectId(_objectId), moduleId(_moduleId), properties(_properties)
{
}

// Leaves both ids at the defaults the class gives them, for objects that are told apart by their
// properties and not by an id.
ObjectHelper::ObjectInfo::ObjectInfo(const QString &_objectPurpose, const QVariantMap &_properties)
    : objectPurpose(_objectPurpose), properties(_properties)
{
}

// fromMap assigns all four members, so nothing of their default values is left after it, whatever
// the map holds.
ObjectHelper::ObjectInfo::ObjectInfo(const QVariantMap &map)
{
    fromMap(map);
}

// Looks at the purpose alone: "dict_table" with id 0 is not empty, while "*" with id 5 is.
// isPresent in the private header is the exact opposite of this test, so the two have to change
// together.
bool ObjectHelper::ObjectInfo::isEmpty() const
{
    return objectPurpose.isEmpty() || objectPurpose == QLatin1String("*");
}

// Id 0 is the mark of an object without a stored id. As fromMap turns a missing or unreadable id
// into 0, a record read from such a map counts as new too.
bool ObjectHelper::ObjectInfo::isNew() const
{
    return objectId == 0;
}

// The module id takes no part: two records with the same purpose and id 5 are equal even when one
// has module 1 and the other module 2. Of the properties only those checked by compareProperties
// count, so equal records may still differ in the rest of their map.
bool ObjectHelper::ObjectInfo::operator==(const ObjectInfo &other) const
{
    // The plain comparisons come first, so the look-ups in the property maps run only for records
    // whose purpose and id already match.
    return objectPurpose == other.objectPurpose && objectId == other.objectId && compareProperties(other);
}

bool ObjectHelper::ObjectInfo::operator!=(const ObjectInfo &other) const
{
    return !(*this == other);
}

// Compares two things only, the UUID property and the definition object; a difference in another
// property goes unnoticed here.
bool ObjectHelper::ObjectInfo::compareProperties(const ObjectInfo &other) const
{
    // A missing UUID reads as an invalid value on both sides, so two records without one pass this
    // test, while a record with a UUID differs from one that has none. For records that are not
    // user data units both pointers below are null, and the UUID alone decides.
    if (properties.value(QLatin1String(zv::objectUuidProperty)) != other.properties.value(QLatin1String(zv::objectUuidProperty)))
        return false;
    // User data units are the same only when they share one definition
    // object; equal contents in two objects do not count.
    return userDataUnitObject(*this) == userDataUnitObject(other);
}

// The short keys are written in both forms; withLongKeys adds second copies of the purpose and the
// id. The module id and the properties have no long key. Code that changes a map of the long form
// has to change the long keys, since fromMap prefers them.
QVariantMap ObjectHelper::ObjectInfo::toMap(bool withLongKeys) const
{
    QVariantMap map;
    map.insert(QStringLiteral("op"), objectPurpose);
    map.insert(QStringLiteral("oid"), idVariant(objectId));
    map.insert(QStringLiteral("mid"), idVariant(moduleId));
    map.insert(QStringLiteral("p"), properties);
    if (withLongKeys) {
        map.insert(QStringLiteral("objectPurpose"), objectPurpose);
        map.insert(QStringLiteral("objectId"), idVariant(objectId));
    }
    return map;
}

// Reads both forms of toMap. The long or short key is chosen separately for the purpose and for
// the id, so a map with "objectPurpose" and "oid" reads well.
void ObjectHelper::ObjectInfo::fromMap(const QVariantMap &map)
{
    // The presence of the key decides, not its content: an empty "objectPurpose" wins over a
    // filled "op", and the record then comes out empty.
    const QString purposeKey = map.contains(QStringLiteral("objectPurpose")) ? QStringLiteral("objectPurpose")
                                                                             : QStringLiteral("op");
    const QString idKey = map.contains(QStringLiteral("objectId")) ? QStringLiteral("objectId") : QStringLiteral("oid");
    objectPurpose = map.value(purposeKey).toString();
    // toId turns a value that is no number into 0, so a damaged id makes a new object and not an
    // error the caller could see.
    objectId = toId(map.value(idKey));
    moduleId = toId(map.value(QStringLiteral("mid")));
    properties = map.value(QStringLiteral("p")).toMap();
}

// Gives "dict_table.42" for purpose "dict_table" and id 42. Module id and properties are left out,
// so user data units with the same id share this text; getPropertiesHash tells them apart by the
// contents of their definitions.
QString ObjectHelper::ObjectInfo::getHash() const
{
    return objectPurpose + QLatin1Char('.') + QString::number(objectId);
}

// Hashes the contents of the definition and not its address. Two definition objects with equal
// contents can therefore have the same hash although operator== calls their records different.
QString ObjectHelper::ObjectInfo::getPropertiesHash() const
{
    UserDataUnitProperties *definition = userDataUnitObject(*this);
    // An empty text means that there is nothing to hash: no user data unit, no definition object,
    // or no systemUtils yet. Callers cannot tell these cases apart from the result.
    if (!definition || !systemUtils)
        return QString();
    return systemUtils->getCryptographicHash(systemUtils->variantMapToJson(definition->toMap(), true), QString());
}

// Gives the type alias followed by the id in brackets, such as "Goods (42)" for the alias "Goods".
// The alias comes from the global helper over the default connection, so the call may do more than
// format a text.
QString ObjectHelper::ObjectInfo::getReadableString() const
{
    if (isEmpty() || !objectHelper)
        return QString();
    // The look-up gets a fresh record with only the purpose and the id; the module id and the
    // properties of this one do not reach the helper.
    const QString typeAlias =
        objectHelper->fillObjectTypeAlias(ObjectInfo(objectPurpose, objectId), false, DBUtils::defaultConnectionName);
    return QStringLiteral("%1 (%2)").arg(typeAlias).arg(objectId);
}

// Keeps order, duplicates and empty records, and uses the short form, so the list holds one map
// per record at the same position.
QVariantList ObjectHelper::ObjectInfo::objectInfosToVariantList(const QList<ObjectInfo> &objectInfos)
{
    QVariantList list;
    list.reserve(objectInfos.size());
    for (const ObjectInfo &objectInfo : objectInfos)
        list.append(objectInfo.toMap(false));
    return list;
}

// An element that is no map converts to an empty map and becomes an empty record. It is kept, so
// positions and size stay those of the list.
QList<ObjectHelper::ObjectInfo> ObjectHelper::ObjectInfo::objectInfosFromVariantList(const QVariantList &list)
{
    QList<ObjectInfo> objectInfos;
    objectInfos.reserve(list.size());
    for (const QVariant &value : list)
        objectInfos.append(ObjectInfo(value.toMap()));
    return objectInfos;
}

// ---- ObjectCache ---------------------------------------------------------------

ObjectHelper::ObjectCache::ObjectCache(const QVariantMap &map)
{
    fromMap(map);
}

// The three object records are nested maps under their own keys, so their "op" and "oid" do not
// collide with each other or with the keys here. A key changed here must be changed in fromMap as
// well, or the member comes back empty without any error.
QVariantMap ObjectHelper::ObjectCache::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("oa"), objectAlias);
    map.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    map.insert(QStringLiteral("poi"), parentObjectInfo.toMap(false));
    map.insert(QStringLiteral("roi"), resultObjectInfo.toMap(false));
    map.insert(QStringLiteral("c"), caption);
    map.insert(QStringLiteral("d"), description);
    map.insert(QStringLiteral("a"), alias);
    map.insert(QStringLiteral("ta"), typeAlias);
    map.insert(QStringLiteral("u"), uuid);
    map.insert(QStringLiteral("tn"), tableName);
    map.insert(QStringLiteral("fn"), fieldName);
    map.insert(QStringLiteral("is"), imageSuffix);
    map.insert(QStringLiteral("i"), image);
    map.insert(QStringLiteral("mi"), menuImage);
    map.insert(QStringLiteral("f"), fieldInfo.toMap());
    return map;
}

void ObjectHelper::ObjectCache::fromMap(const QVariantMap &map)
{
    objectAlias = map.value(QStringLiteral("oa")).toString();
    // A missing nested map arrives as an empty one, and fromMap then resets the nested record, so
    // nothing of an earlier content survives when a used entry is read anew.
    objectInfo.fromMap(map.value(QStringLiteral("oi")).toMap());
    parentObjectInfo.fromMap(map.value(QStringLiteral("poi")).toMap());
    resultObjectInfo.fromMap(map.value(QStringLiteral("roi")).toMap());
    caption = map.value(QStringLiteral("c")).toString();
    description = map.value(QStringLiteral("d")).toString();
    alias = map.value(QStringLiteral("a")).toString();
    typeAlias = map.value(QStringLiteral("ta")).toString();
    uuid = map.value(QStringLiteral("u")).toString();
    tableName = map.value(QStringLiteral("tn")).toString();
    fieldName = map.value(QStringLiteral("fn")).toString();
    imageSuffix = map.value(QStringLiteral("is")).toString();
    // Both images stay variants, so whatever type was stored comes back as it is; a missing key
    // gives an invalid value and not an empty text.
    image = map.value(QStringLiteral("i"));
    menuImage = map.value(QStringLiteral("mi"));
    fieldInfo = FieldInfo(map.value(QStringLiteral("f")).toMap());
}

// The key depends on the object alias and on the purposes and ids of the object and its parent.
// Changing one of them in an entry that already sits in a hash leaves it under its old key;
// captions, images and the other members can change freely.
QString ObjectHelper::ObjectCache::getCacheKey() const
{
    return getCacheKey(objectAlias, objectInfo, parentObjectInfo);
}

QString ObjectHelper::ObjectCache::getCacheKey(const ObjectCache &objectCache)
{
    return objectCache.getCacheKey();
}

// With an empty alias, purpose "dict_table", id 5 and no parent the key is ".dict_table.5..0":
// empty parts keep their dots and a missing parent id is written as 0. The module id is not part
// of the key, so objects that differ only in it share one entry.
QString ObjectHelper::ObjectCache::getCacheKey(const QString &objectAlias, const ObjectInfo &objectInfo,
                                               const ObjectInfo &parentObjectInfo)
{
    // "alias.purpose.id.parent purpose.parent id", joined by appends (every
    // lookup and every prepared entry makes one).
    const QString id = QString::number(objectInfo.objectId);
    const QString parentId = QString::number(parentObjectInfo.objectId);
    QString key;
    // The 4 counts the dots. For ".dict_table.5..0" the sum is 0 + 10 + 1 + 0 + 1 + 4 = 16, the
    // exact length, so the appends need no second allocation. A further part in the key needs its
    // size added here.
    key.reserve(objectAlias.size() + objectInfo.objectPurpose.size() + id.size() + parentObjectInfo.objectPurpose.size()
                + parentId.size() + 4);
    key += objectAlias;
    key += QLatin1Char('.');
    key += objectInfo.objectPurpose;
    key += QLatin1Char('.');
    key += id;
    key += QLatin1Char('.');
    key += parentObjectInfo.objectPurpose;
    key += QLatin1Char('.');
    key += parentId;
    return key;
}

// A user data unit counts as empty whatever else the entry holds, even with an alias and an id.
// For the other purposes the alias and both ids must be unset; the purpose itself does not matter,
// so "dict_table" with id 0 and no alias is empty.
bool ObjectHelper::ObjectCache::isEmpty() const
{
    if (objectInfo.objectPurpose == QLatin1String(zv::userDataUnitPurpose))
        return true;
    return objectAlias.isEmpty() && objectInfo.objectId == 0 && parentObjectInfo.objectId == 0;
}

// The keys are copied as they stand and not made again with getCacheKey, so an entry comes back
// under the key it was filed with.
QVariantHash ObjectHelper::ObjectCache::objectCachesToVariantHash(const QHash<QString, ObjectCache> &objectCaches)
{
    QVariantHash hash;
    for (auto it = objectCaches.constBegin(); it != objectCaches.constEnd(); ++it)
        hash.insert(it.key(), it.value().toMap());
    return hash;
}

// The key is not checked against the record read from the value. A value that is no map gives an
// entry with empty members under its key.
QHash<QString, ObjectHelper::ObjectCache> ObjectHelper::ObjectCache::objectCachesFromVariantHash(
    const QVariantHash &hash)
{
    QHash<QString, ObjectCache> objectCaches;
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
        objectCaches.insert(it.key(), ObjectCache(it.value().toMap()));
    return objectCaches;
}

// ---- ObjectChildCache ----------------------------------------------------------

ObjectHelper::ObjectChildCache::ObjectChildCache(const QVariantMap &map)
{
    fromMap(map);
}

// "mid" is the module id here, as in ObjectInfo; in SubsystemChildObjectInfo the same key holds
// the menu image, so maps of different records must not be mixed.
QVariantMap ObjectHelper::ObjectChildCache::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("pid"), idVariant(parentId));
    map.insert(QStringLiteral("mid"), idVariant(moduleId));
    return map;
}

void ObjectHelper::ObjectChildCache::fromMap(const QVariantMap &map)
{
    id = toId(map.value(QStringLiteral("id")));
    parentId = toId(map.value(QStringLiteral("pid")));
    moduleId = toId(map.value(QStringLiteral("mid")));
}

QVariantList ObjectHelper::ObjectChildCache::objectChildsCacheToVariantList(const QList<ObjectChildCache> &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const ObjectChildCache &child : list)
        result.append(child.toMap());
    return result;
}

// Elements that are no maps become children with all ids 0 and stay in the list.
QList<ObjectHelper::ObjectChildCache> ObjectHelper::ObjectChildCache::objectChildsCacheFromVariantList(
    const QVariantList &list)
{
    QList<ObjectChildCache> result;
    result.reserve(list.size());
    for (const QVariant &value : list)
        result.append(ObjectChildCache(value.toMap()));
    return result;
}

// ---- TypeCache -------------------------------------------------------------------

ObjectHelper::TypeCache::TypeCache(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap ObjectHelper::TypeCache::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("u"), uuid);
    map.insert(QStringLiteral("a"), alias);
    map.insert(QStringLiteral("nf"), nameFull);
    map.insert(QStringLiteral("ns"), nameShort);
    map.insert(QStringLiteral("tid"), idVariant(tableId));
    map.insert(QStringLiteral("ta"), tableAlias);
    map.insert(QStringLiteral("tne"), tableNameEntity);
    map.insert(QStringLiteral("dt"), dbType);
    map.insert(QStringLiteral("dcr"), dataConversionRule);
    map.insert(QStringLiteral("et"), editType);
    return map;
}

void ObjectHelper::TypeCache::fromMap(const QVariantMap &map)
{
    id = toId(map.value(QStringLiteral("id")));
    uuid = map.value(QStringLiteral("u")).toString();
    alias = map.value(QStringLiteral("a")).toString();
    nameFull = map.value(QStringLiteral("nf")).toString();
    nameShort = map.value(QStringLiteral("ns")).toString();
    tableId = toId(map.value(QStringLiteral("tid")));
    tableAlias = map.value(QStringLiteral("ta")).toString();
    tableNameEntity = map.value(QStringLiteral("tne")).toString();
    dbType = map.value(QStringLiteral("dt")).toString();
    dataConversionRule = map.value(QStringLiteral("dcr")).toString();
    editType = map.value(QStringLiteral("et")).toString();
}

// Map keys must be texts, so the ids are written in decimal. The text order puts "10" before "9";
// reading back into a map keyed by numbers restores 9 before 10.
QVariantMap ObjectHelper::TypeCache::typeCachesToVariantMap(const QMap<DBSerial, TypeCache> &typeCaches)
{
    QVariantMap map;
    for (auto it = typeCaches.constBegin(); it != typeCaches.constEnd(); ++it)
        map.insert(QString::number(it.key()), it.value().toMap());
    return map;
}

// The map key decides where the record goes; the "id" inside the record is read on its own and not
// compared with it.
QMap<DBSerial, ObjectHelper::TypeCache> ObjectHelper::TypeCache::typeCachesFromVariantMap(const QVariantMap &map)
{
    QMap<DBSerial, TypeCache> typeCaches;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        typeCaches.insert(readIdKey(it.key()), TypeCache(it.value().toMap()));
    return typeCaches;
}

// Writes the index from alias to type id only. The records themselves travel through
// typeCachesToVariantMap, so both maps have to be carried over for look-ups by alias to end at a
// record.
QVariantMap ObjectHelper::TypeCache::typeCachesByAliasToVariantMap(const QMap<QString, DBSerial> &typeCachesByAlias)
{
    QVariantMap map;
    for (auto it = typeCachesByAlias.constBegin(); it != typeCachesByAlias.constEnd(); ++it)
        map.insert(it.key(), idVariant(it.value()));
    return map;
}

// An alias whose id cannot be read stays in the index with id 0; it is not dropped.
QMap<QString, DBSerial> ObjectHelper::TypeCache::typeCachesByAliasFromVariantMap(const QVariantMap &map)
{
    QMap<QString, DBSerial> result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result.insert(it.key(), toId(it.value()));
    return result;
}

// ---- FieldTypeCache ----------------------------------------------------------------

ObjectHelper::FieldTypeCache::FieldTypeCache(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap ObjectHelper::FieldTypeCache::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("u"), uuid);
    map.insert(QStringLiteral("a"), alias);
    map.insert(QStringLiteral("nf"), nameFull);
    map.insert(QStringLiteral("d"), description);
    return map;
}

void ObjectHelper::FieldTypeCache::fromMap(const QVariantMap &map)
{
    id = toId(map.value(QStringLiteral("id")));
    uuid = map.value(QStringLiteral("u")).toString();
    alias = map.value(QStringLiteral("a")).toString();
    nameFull = map.value(QStringLiteral("nf")).toString();
    description = map.value(QStringLiteral("d")).toString();
}

// Same form as the type caches: decimal id as the key, the map of the record as the value.
QVariantMap ObjectHelper::FieldTypeCache::fieldTypeCachesToVariantMap(
    const QMap<DBSerial, FieldTypeCache> &fieldTypeCaches)
{
    QVariantMap map;
    for (auto it = fieldTypeCaches.constBegin(); it != fieldTypeCaches.constEnd(); ++it)
        map.insert(QString::number(it.key()), it.value().toMap());
    return map;
}

QMap<DBSerial, ObjectHelper::FieldTypeCache> ObjectHelper::FieldTypeCache::fieldTypeCachesFromVariantMap(
    const QVariantMap &map)
{
    QMap<DBSerial, FieldTypeCache> result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result.insert(readIdKey(it.key()), FieldTypeCache(it.value().toMap()));
    return result;
}

QVariantMap ObjectHelper::FieldTypeCache::fieldTypeCachesByAliasToVariantMap(
    const QMap<QString, DBSerial> &fieldTypeCachesByAlias)
{
    // Both indexes have the same shape, alias to id, so the code of TypeCache serves here too; a
    // change to its format changes the stored form of field types as well.
    return TypeCache::typeCachesByAliasToVariantMap(fieldTypeCachesByAlias);
}

QMap<QString, DBSerial> ObjectHelper::FieldTypeCache::fieldTypeCachesByAliasFromVariantMap(const QVariantMap &map)
{
    return TypeCache::typeCachesByAliasFromVariantMap(map);
}

// ---- SubsystemChildObjectInfo -----------------------------------------------------

// The default entry carries empty texts as its images (valid values), the
// one read from a map starts from invalid ones.
ObjectHelper::SubsystemChildObjectInfo::SubsystemChildObjectInfo()
    : image(QStringLiteral("")), menuImage(QStringLiteral(""))
{
}

ObjectHelper::SubsystemChildObjectInfo::SubsystemChildObjectInfo(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap ObjectHelper::SubsystemChildObjectInfo::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    map.insert(QStringLiteral("c"), caption);
    map.insert(QStringLiteral("mc"), menuCaption);
    map.insert(QStringLiteral("d"), description);
    map.insert(QStringLiteral("md"), menuDescription);
    map.insert(QStringLiteral("i"), image);
    // The menu image goes under "mid", which is the module id in other records. fromMap reads the
    // same key, so the two must stay in step.
    map.insert(QStringLiteral("mid"), menuImage);
    map.insert(QStringLiteral("p"), params);
    map.insert(QStringLiteral("e"), execChildLogic);
    return map;
}

void ObjectHelper::SubsystemChildObjectInfo::fromMap(const QVariantMap &map)
{
    id = toId(map.value(QStringLiteral("id")));
    objectInfo.fromMap(map.value(QStringLiteral("oi")).toMap());
    caption = map.value(QStringLiteral("c")).toString();
    menuCaption = map.value(QStringLiteral("mc")).toString();
    description = map.value(QStringLiteral("d")).toString();
    menuDescription = map.value(QStringLiteral("md")).toString();
    // A default entry written by toMap comes back with valid empty texts, as the keys are present;
    // only a map without these keys gives invalid images.
    image = map.value(QStringLiteral("i"));
    menuImage = map.value(QStringLiteral("mid"));
    params = map.value(QStringLiteral("p")).toMap();
    // A missing key reads as false, so an entry has the logic switched on only when its map says
    // so.
    execChildLogic = map.value(QStringLiteral("e")).toBool();
}

QVariantList ObjectHelper::SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList(
    const QList<SubsystemChildObjectInfo> &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const SubsystemChildObjectInfo &entry : list)
        result.append(entry.toMap());
    return result;
}

// Keeps the order of the list; an element that is no map becomes an entry with empty texts, id 0
// and invalid images.
QList<ObjectHelper::SubsystemChildObjectInfo> ObjectHelper::SubsystemChildObjectInfo::
    subsystemChildObjectInfosFromVariantList(const QVariantList &list)
{
    QList<SubsystemChildObjectInfo> result;
    result.reserve(list.size());
    for (const QVariant &value : list)
        result.append(SubsystemChildObjectInfo(value.toMap()));
    return result;
}

// ---- SubscriptionCache -----------------------------------------------------------

ObjectHelper::SubscriptionCache::SubscriptionCache(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap ObjectHelper::SubscriptionCache::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("u"), uuid);
    map.insert(QStringLiteral("a"), alias);
    map.insert(QStringLiteral("eid"), idVariant(eventId));
    map.insert(QStringLiteral("en"), eventName);
    map.insert(QStringLiteral("sn"), scriptName);
    map.insert(QStringLiteral("st"), scriptText);
    // The subscribers are nested as a list of short-form object maps, in their order in the
    // record.
    map.insert(QStringLiteral("soi"), ObjectInfo::objectInfosToVariantList(subscribers));
    return map;
}

void ObjectHelper::SubscriptionCache::fromMap(const QVariantMap &map)
{
    id = toId(map.value(QStringLiteral("id")));
    uuid = map.value(QStringLiteral("u")).toString();
    alias = map.value(QStringLiteral("a")).toString();
    eventId = toId(map.value(QStringLiteral("eid")));
    eventName = map.value(QStringLiteral("en")).toString();
    scriptName = map.value(QStringLiteral("sn")).toString();
    scriptText = map.value(QStringLiteral("st")).toString();
    // The whole list is replaced. Without "soi" it ends up empty, so reading into a used record
    // does not leave old subscribers behind.
    subscribers = ObjectInfo::objectInfosFromVariantList(map.value(QStringLiteral("soi")).toList());
}

QVariantMap ObjectHelper::SubscriptionCache::subscriptionCachesToVariantMap(
    const QMap<DBSerial, SubscriptionCache> &subscriptionCaches)
{
    QVariantMap map;
    for (auto it = subscriptionCaches.constBegin(); it != subscriptionCaches.constEnd(); ++it)
        map.insert(QString::number(it.key()), it.value().toMap());
    return map;
}

// As with the types, the map key gives the place of the record, and keys that are no numbers meet
// under 0.
QMap<DBSerial, ObjectHelper::SubscriptionCache> ObjectHelper::SubscriptionCache::subscriptionCachesFromVariantMap(
    const QVariantMap &map)
{
    QMap<DBSerial, SubscriptionCache> result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result.insert(readIdKey(it.key()), SubscriptionCache(it.value().toMap()));
    return result;
}

// ---- OptionCache and FunctionalFeatureCache -----------------------------------------

QVariantMap ObjectHelper::OptionCache::toMap() const
{
    // The keys here are full names, unlike the short ones of the records above. The object record
    // of the option is not written, so the map alone does not show to which object an option
    // belongs.
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("typeId"), idVariant(typeId));
    map.insert(QStringLiteral("typeInfo"), typeInfo.toMap());
    map.insert(QStringLiteral("isConst"), isConst);
    map.insert(QStringLiteral("isSystem"), isSystem);
    map.insert(QStringLiteral("isStyle"), isStyle);
    map.insert(QStringLiteral("isHiddenForUser"), isHiddenForUser);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("comment"), comment);
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("value"), value);
    return map;
}

// Either part is enough to make the option count: with id 7 and no object, or with an object and
// id 0, it is not empty.
bool ObjectHelper::OptionCache::isEmpty() const
{
    return objectInfo.isEmpty() && id == 0;
}

QVariantMap ObjectHelper::FunctionalFeatureCache::toMap() const
{
    // As for options, the object record is left out, although isEmpty takes it into account.
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("typeInfo"), typeInfo.toMap());
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("comment"), comment);
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("useAccessRights"), useAccessRights);
    map.insert(QStringLiteral("value"), value);
    return map;
}

bool ObjectHelper::FunctionalFeatureCache::isEmpty() const
{
    return objectInfo.isEmpty() && id == 0;
}

ObjectHelper::FunctionalFeatureChildObjectInfo::FunctionalFeatureChildObjectInfo(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap ObjectHelper::FunctionalFeatureChildObjectInfo::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("id"), idVariant(id));
    map.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    return map;
}

// Only the id and the object travel; a missing "oi" resets the object to an empty record.
void ObjectHelper::FunctionalFeatureChildObjectInfo::fromMap(const QVariantMap &map)
{
    id = toId(map.value(QStringLiteral("id")));
    objectInfo.fromMap(map.value(QStringLiteral("oi")).toMap());
}

QVariantList ObjectHelper::FunctionalFeatureChildObjectInfo::functionalFeatureChildObjectInfosToVariantList(
    const QList<FunctionalFeatureChildObjectInfo> &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const FunctionalFeatureChildObjectInfo &entry : list)
        result.append(entry.toMap());
    return result;
}

// One entry per element, in the same order; an element that is no map gives id 0 and an empty
// object.
QList<ObjectHelper::FunctionalFeatureChildObjectInfo> ObjectHelper::FunctionalFeatureChildObjectInfo::
    functionalFeatureChildObjectInfosFromVariantList(const QVariantList &list)
{
    QList<FunctionalFeatureChildObjectInfo> result;
    result.reserve(list.size());
    for (const QVariant &value : list)
        result.append(FunctionalFeatureChildObjectInfo(value.toMap()));
    return result;
}

// ---- object units -------------------------------------------------------------------

ObjectHelper::ObjectChildUnit::ObjectChildUnit(const QString &_purpose, const QString &_selectQuery,
                                               const QString &_selectQueryForCache, const QString &_addQuery,
                                               const QString &_pasteQuery, const QStringList &_friendPurposes,
                                               const QString &_pasteDataQuery,
                                               const QStringList &_objectsForRefresh, bool _hiddenInLiteMode)
    : purpose(_purpose), selectQuery(_selectQuery), selectQueryForCache(_selectQueryForCache), addQuery(_addQuery),
      pasteQuery(_pasteQuery), friendPurposes(_friendPurposes), pasteDataQuery(_pasteDataQuery),
      objectsForRefresh(_objectsForRefresh), hiddenInLiteMode(_hiddenInLiteMode)
{
}

void ObjectHelper::ObjectChildUnit::setHiddenInLiteMode(bool flag)
{
    hiddenInLiteMode = flag;
}

// All five parameters are texts, so the compiler does not notice two swapped arguments: the query
// that checks the jump comes after caption and group, not next to the jump query.
ObjectHelper::ObjectUnitJump::ObjectUnitJump(const QString &_jumpQuery, const QString &_caption, const QString &_group,
                                             const QString &_needJumpCheckQuery, const QString &_icon)
    : jumpQuery(_jumpQuery), caption(_caption), group(_group), needJumpCheckQuery(_needJumpCheckQuery), icon(_icon)
{
}

ObjectHelper::ObjectUnit::ObjectUnit(const QString &_purpose) : purpose(_purpose)
{
}

// Only an empty purpose makes a unit empty; unlike in ObjectInfo, "*" does not.
bool ObjectHelper::ObjectUnit::isEmpty() const
{
    return purpose.isEmpty();
}

// Joins the base image of the unit with a suffix found for the given object: "table" and "_x" give
// "table_x". Without the global helper the suffix is empty and the base image is returned alone.
// reload and the connection name are handed on to the helper unchanged.
QString ObjectHelper::ObjectUnit::getImage(const ObjectInfo &objectInfo, bool reload,
                                           const QString &connectionName) const
{
    // Through the global helper, so that an application-server proxy applies.
    const QString suffix = objectHelper ? objectHelper->fillObjectImageSuffix(objectInfo, reload, connectionName)
                                        : QString();
    return image + suffix;
}
