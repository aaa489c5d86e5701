/*
 * Routes metabase reads either to the inherited local implementation or to the application server,
 * deciding again on each call. The overrides share one shape: ask forwards(), run the base method
 * when it says no, otherwise pack the arguments into a QVariantMap, hand them to request() and
 * rebuild the typed result from the QVariant that comes back. The short map keys and the signature
 * strings form the contract with the answering side, so neither can be changed here alone. Since
 * failures mostly reach callers as empty results, the shared counter metabaseReadFailures is what
 * tells a failed read from an empty one.
 */
#include "objecthelperproxy.h"
#include "objecthelper_p.h"

#include "systemutils.h"

namespace {

using namespace ObjectHelperPrivate;

// An invalid or null answer converts to an empty map, so the caller gets a FieldInfo built from no
// entries instead of an error.
FieldInfo fieldInfoFrom(const QVariant &answer)
{
    return FieldInfo(answer.toMap());
}

} // namespace

ObjectHelperProxy::ObjectHelperProxy(const QString &_metaSchema, QObject *parent) : ObjectHelper(_metaSchema, parent)
{
}

// The pointer is tested first, so a process that has no systemUtils yet runs locally. request()
// uses systemUtils without a test of its own, so it may be called only after this has returned
// true.
bool ObjectHelperProxy::forwards() const
{
    return systemUtils && systemUtils->isAppServerExist();
}

// The one way out to the server for the overrides. The signature has the form Qt's SLOT() macro
// yields: a leading 1, then the slot name with its normalized argument types, as in
// "1getObject(QVariantMap)". It is matched as text, so a misspelt name is not caught when
// compiling.
QVariant ObjectHelperProxy::request(const char *signature, const QVariantMap &params)
{
    const QVariant answer = systemUtils->makeAppServerRequest(this, QLatin1String(signature), params);
    // The server answers every request with a value: records as a list or a
    // map, empty when there are none, a value it did not find as null. A
    // request that failed (refused, the server gone, the wait over) leaves
    // the answer invalid: a read that failed, whose empty result the readers
    // that keep what they read leave out, as after a failed statement.
    if (!answer.isValid())
        ++metabaseReadFailures;
    return answer;
}

void ObjectHelperProxy::prepareCache()
{
    // The base method is called by its qualified name, here and in the other overrides. An
    // unqualified call would be dispatched back to this class and recurse without end while
    // forwards() is false.
    if (!forwards()) {
        ObjectHelper::prepareCache();
        return;
    }
    // The server hands over its cache as one map in a single request, and the local preparation is
    // skipped altogether. If the request failed, setCache receives an empty map.
    setCache(request("1getCache()").toMap());
}

// The slot asked for has the name without the FromDb ending, as for the other methods here that
// carry that ending. The two object infos travel under separate keys, "oi" for the owner and "coi"
// for the children sought, and a failed answer turns into an empty list.
QList<ObjectHelper::ObjectInfo> ObjectHelperProxy::findObjectChildsFromDb(const ObjectInfo &objectInfo,
                                                                          const ObjectInfo &childObjectInfo,
                                                                          bool forceExecQuery, QString connectionName)
{
    if (!forwards())
        return ObjectHelper::findObjectChildsFromDb(objectInfo, childObjectInfo, forceExecQuery, connectionName);
    QVariantMap params;
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("coi"), childObjectInfo.toMap(false));
    params.insert(QStringLiteral("f"), forceExecQuery);
    params.insert(QStringLiteral("cn"), connectionName);
    return ObjectInfo::objectInfosFromVariantList(request("1findObjectChilds(QVariantMap)", params).toList());
}

// Sends the statement text itself and rebuilds the id to text hash from the answer. Ids are text
// on the way because variant maps have string keys, so they have to be parsed back: "42" becomes
// 42.
QHash<DBSerial, QString> ObjectHelperProxy::fillObjectCacheFromDb(QString queryStr)
{
    if (!forwards())
        return ObjectHelper::fillObjectCacheFromDb(queryStr);
    QVariantMap params;
    params.insert(QStringLiteral("q"), queryStr);
    // A request that failed gives no answer at all: its empty hash is no
    // unit's rows (the walk keeps nothing and reads the unit again).
    const QVariant answer = request("1fillObjectCache(QVariantMap)", params);
    // The hash may come back as a map after the JSON transport.
    const QVariantMap texts = answer.toMap();
    QHash<DBSerial, QString> result;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        // A key that is not an unsigned decimal number is stored under id 0. Two such keys would
        // share that entry, and the one inserted later would replace the earlier one.
        bool ok = false;
        const DBSerial id = it.key().toULongLong(&ok);
        result.insert(ok ? id : 0, it.value().toString());
    }
    // No entries here means either an empty answer or one that did not convert to a map. Trying
    // the hash form covers the second case with the same key rule; if that is empty too, the
    // result stays empty.
    if (texts.isEmpty()) {
        const QVariantHash hash = answer.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
            bool ok = false;
            const DBSerial id = it.key().toULongLong(&ok);
            result.insert(ok ? id : 0, it.value().toString());
        }
    }
    return result;
}

// The statement goes out under "q", as in fillObjectCacheFromDb, but the rows come back as a list
// of records, so no keys need parsing.
QList<ObjectHelper::ObjectChildCache> ObjectHelperProxy::fillObjectChildsCacheFromDb(QString queryStr)
{
    if (!forwards())
        return ObjectHelper::fillObjectChildsCacheFromDb(queryStr);
    QVariantMap params;
    params.insert(QStringLiteral("q"), queryStr);
    return ObjectChildCache::objectChildsCacheFromVariantList(
        request("1fillObjectChildsCache(QVariantMap)", params).toList());
}

// Returns the answer unconverted, so that the caller can still tell null from invalid. Converting
// it to a string or a map at this point would erase that difference.
QVariant ObjectHelperProxy::fillObjectPropertyFromDb(const ObjectInfo &objectInfo, QString queryStr,
                                                     QString connectionName)
{
    if (!forwards())
        return ObjectHelper::fillObjectPropertyFromDb(objectInfo, queryStr, connectionName);
    QVariantMap params;
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("q"), queryStr);
    params.insert(QStringLiteral("cn"), connectionName);
    // The server answers a value it did not find as null, which is valid;
    // a request that failed leaves the answer invalid, and a derived text
    // built on it is not kept.
    return request("1fillObjectProperty(QVariantMap)", params);
}

// The id passes through idVariant before it is sent, as in the three reads below that also send a
// bare id under "id".
QList<ObjectHelper::ObjectInfo> ObjectHelperProxy::getCommitRegisters(DBSerial tableId)
{
    if (!forwards())
        return ObjectHelper::getCommitRegisters(tableId);
    QVariantMap params;
    params.insert(QStringLiteral("id"), idVariant(tableId));
    return ObjectInfo::objectInfosFromVariantList(request("1getCommitRegisters(QVariantMap)", params).toList());
}

// Each forwarded call is one request to the server, so walking many subsystems with it costs as
// many round trips.
QList<ObjectHelper::SubsystemChildObjectInfo> ObjectHelperProxy::getSubsystemChilds(DBSerial subsystemId)
{
    if (!forwards())
        return ObjectHelper::getSubsystemChilds(subsystemId);
    QVariantMap params;
    params.insert(QStringLiteral("id"), idVariant(subsystemId));
    return SubsystemChildObjectInfo::subsystemChildObjectInfosFromVariantList(
        request("1getSubsystemChilds(QVariantMap)", params).toList());
}

QList<ObjectHelper::ObjectInfo> ObjectHelperProxy::getSubscriptionChilds(DBSerial subscriptionId)
{
    if (!forwards())
        return ObjectHelper::getSubscriptionChilds(subscriptionId);
    QVariantMap params;
    params.insert(QStringLiteral("id"), idVariant(subscriptionId));
    return ObjectInfo::objectInfosFromVariantList(request("1getSubscriptionChilds(QVariantMap)", params).toList());
}

// The records have their own type and their own list converter. The converter has to match the
// slot named in the request, since the QVariant between them carries no compile-time type.
QList<ObjectHelper::FunctionalFeatureChildObjectInfo> ObjectHelperProxy::getFunctionalFeatureChilds(
    DBSerial functionalFeatureId)
{
    if (!forwards())
        return ObjectHelper::getFunctionalFeatureChilds(functionalFeatureId);
    QVariantMap params;
    params.insert(QStringLiteral("id"), idVariant(functionalFeatureId));
    return FunctionalFeatureChildObjectInfo::functionalFeatureChildObjectInfosFromVariantList(
        request("1getFunctionalFeatureChilds(QVariantMap)", params).toList());
}

// addToCache is only passed along under "a". The forwarding branch itself stores nothing on this
// side, whatever the flag says.
FieldInfo ObjectHelperProxy::getObjectFromDb(QString objectAlias, const ObjectInfo &objectInfo,
                                             const ObjectInfo &parentObjectInfo, bool addToCache)
{
    if (!forwards())
        return ObjectHelper::getObjectFromDb(objectAlias, objectInfo, parentObjectInfo, addToCache);
    QVariantMap params;
    params.insert(QStringLiteral("oa"), objectAlias);
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("poi"), parentObjectInfo.toMap(false));
    params.insert(QStringLiteral("a"), addToCache);
    return fieldInfoFrom(request("1getObject(QVariantMap)", params));
}

// The alias travels under "oa" and the uuid of the next method under "ou". The two requests are
// otherwise alike, so both the key and the slot name must be changed when one is copied from the
// other.
ObjectHelper::ObjectInfo ObjectHelperProxy::getObjectByAliasFromDb(QString objectAlias, const ObjectInfo &objectInfo,
                                                                   const ObjectInfo &parentObjectInfo)
{
    if (!forwards())
        return ObjectHelper::getObjectByAliasFromDb(objectAlias, objectInfo, parentObjectInfo);
    QVariantMap params;
    params.insert(QStringLiteral("oa"), objectAlias);
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("poi"), parentObjectInfo.toMap(false));
    return ObjectInfo(request("1getObjectByAlias(QVariantMap)", params).toMap());
}

ObjectHelper::ObjectInfo ObjectHelperProxy::getObjectByUuidFromDb(QString objectUuid, const ObjectInfo &objectInfo,
                                                                  const ObjectInfo &parentObjectInfo)
{
    if (!forwards())
        return ObjectHelper::getObjectByUuidFromDb(objectUuid, objectInfo, parentObjectInfo);
    QVariantMap params;
    params.insert(QStringLiteral("ou"), objectUuid);
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("poi"), parentObjectInfo.toMap(false));
    return ObjectInfo(request("1getObjectByUuid(QVariantMap)", params).toMap());
}

// Only the object and the connection name are sent. A failed request gives an ObjectInfo made from
// an empty map.
ObjectHelper::ObjectInfo ObjectHelperProxy::getObjectParentFromDb(const ObjectInfo &objectInfo,
                                                                  QString connectionName)
{
    if (!forwards())
        return ObjectHelper::getObjectParentFromDb(objectInfo, connectionName);
    QVariantMap params;
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("cn"), connectionName);
    return ObjectInfo(request("1getObjectParent(QVariantMap)", params).toMap());
}

// The field info goes under "ii" here but under "fi" in getPrimaryTableInfo. The keys are not
// uniform between requests and must stay as the receiving slot reads them.
QList<FieldInfo> ObjectHelperProxy::getComplexFields(const FieldInfo &fieldInfo)
{
    if (!forwards())
        return ObjectHelper::getComplexFields(fieldInfo);
    QVariantMap params;
    params.insert(QStringLiteral("ii"), fieldInfo.toMap());
    return FieldInfo::fieldInfosFromVariantList(request("1getComplexFields(QVariantMap)", params).toList());
}

// The roles of the two objects are told apart by key alone, "oi" for the object and "loi" for the
// linked one. getLinkFieldFromDb sends the same pair to another slot and reads a FieldInfo back.
ObjectHelper::ObjectInfo ObjectHelperProxy::getLinkTableFromDb(const ObjectInfo &objectInfo,
                                                               const ObjectInfo &linkedObjectInfo)
{
    if (!forwards())
        return ObjectHelper::getLinkTableFromDb(objectInfo, linkedObjectInfo);
    QVariantMap params;
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("loi"), linkedObjectInfo.toMap(false));
    return ObjectInfo(request("1getLinkTable(QVariantMap)", params).toMap());
}

FieldInfo ObjectHelperProxy::getLinkFieldFromDb(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo)
{
    if (!forwards())
        return ObjectHelper::getLinkFieldFromDb(objectInfo, linkedObjectInfo);
    QVariantMap params;
    params.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    params.insert(QStringLiteral("loi"), linkedObjectInfo.toMap(false));
    return fieldInfoFrom(request("1getLinkField(QVariantMap)", params));
}

FieldInfo ObjectHelperProxy::getPrimaryTableInfo(const FieldInfo &untouchableTableInfo)
{
    if (!forwards())
        return ObjectHelper::getPrimaryTableInfo(untouchableTableInfo);
    QVariantMap params;
    params.insert(QStringLiteral("fi"), untouchableTableInfo.toMap());
    return fieldInfoFrom(request("1getPrimaryTableInfo(QVariantMap)", params));
}

// Like fillObjectPropertyFromDb, this hands the raw answer on, so a setting that was not found
// (null) stays distinct from a failed request (invalid).
QVariant ObjectHelperProxy::getProjectSetting(QString settingName, QString connectionName)
{
    if (!forwards())
        return ObjectHelper::getProjectSetting(settingName, connectionName);
    QVariantMap params;
    params.insert(QStringLiteral("s"), settingName);
    params.insert(QStringLiteral("cn"), connectionName);
    return request("1getProjectSetting(QVariantMap)", params);
}

// The caller's params are nested whole under "p" instead of being merged into the request, so none
// of their keys can collide with "toi".
QList<FieldInfo> ObjectHelperProxy::getTableFields(const ObjectInfo &tableObjectInfo, QVariantMap params)
{
    if (!forwards())
        return ObjectHelper::getTableFields(tableObjectInfo, params);
    QVariantMap requestMap;
    requestMap.insert(QStringLiteral("toi"), tableObjectInfo.toMap(false));
    requestMap.insert(QStringLiteral("p"), params);
    return FieldInfo::fieldInfosFromVariantList(request("1getTableFields(QVariantMap)", requestMap).toList());
}

QList<FieldInfo> ObjectHelperProxy::getTableFieldGroups(const ObjectInfo &tableObjectInfo, QVariantMap params)
{
    if (!forwards())
        return ObjectHelper::getTableFieldGroups(tableObjectInfo, params);
    QVariantMap requestMap;
    requestMap.insert(QStringLiteral("toi"), tableObjectInfo.toMap(false));
    requestMap.insert(QStringLiteral("p"), params);
    return FieldInfo::fieldInfosFromVariantList(request("1getTableFieldGroups(QVariantMap)", requestMap).toList());
}

// The proxy is created whether or not a server is in use, because forwards() decides on each call.
// With no parent, no QObject owner deletes it.
void createObjectHelper(const QString &metaSchema)
{
    objectHelper = new ObjectHelperProxy(metaSchema, nullptr);
}
