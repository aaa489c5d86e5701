// The object helper itself: construction, the per-object cache with its
// lock and item rule, the purpose classifications, the object units read
// from the data storages, the cache building from the meta schema and the
// persistent form of the per-object cache.

#include "objecthelper.h"
#include "outsidexml.h"
#include "objecthelper_p.h"

#include "log.h"
#include "objecthelperscripthelpermodule.h"
#include "objectproperty.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

// Answers what the metabase knows about an object from caches in memory, which are filled by
// statements on the default connection, by a map from another helper or by stored entries. The
// object units read from XML say which statement serves a purpose; makeObjectCache and
// makeObjectChildsCache run these for whole purposes at once. The per-object entries live in
// objectCaches behind the mutex, and objectCachesGeneration rises when entries may be added,
// replaced or dropped. A failed read raises metabaseReadFailures, so that its empty result is not
// kept as an answer. Entries are written to the persistent cache only after
// loadObjectCacheFromCache has run.
ObjectHelper *objectHelper = nullptr;

namespace {

using namespace ObjectHelperPrivate;

// Runs a statement on a connection and hands its rows to read one at a
// time, refreshing the application after each; the query is cleared
// afterwards.
// False when the statement failed.
bool readEachRow(QSqlQuery &query, const QString &statement, const QString &connectionName,
                 const std::function<void(const QSqlQuery &)> &read)
{
    // The result is kept in a variable because the query still has to be cleared before the
    // outcome can be returned.
    const bool ran = dbUtils->execQuery(statement, query, true, connectionName);
    if (ran) {
        while (query.next()) {
            // The callback sees the query standing on the current row and must take its values
            // now, as the next step moves the query on.
            read(query);
            refreshApplication();
        }
    }
    // Clearing happens after a failed statement too, so one query object can serve several calls
    // in a row, as it does in readPreparedCache.
    dbUtils->clearQuery(query, connectionName);
    return ran;
}

// The per-object cache travels as a hash, but a JSON round trip turns it
// into a map.
QVariantHash toVariantHash(const QVariant &value)
{
    // A value that is still a hash is handed back as it is, without the copy entry by entry below.
    if (value.userType() == QMetaType::QVariantHash)
        return value.toHash();
    QVariantHash hash;
    // A value that is neither a hash nor convertible to a map gives an empty map here, so the
    // caller gets an empty hash and no error.
    const QVariantMap map = value.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

} // namespace

// Declared here only: the registration below is what callers by name and
// scripts rely on.
Q_DECLARE_METATYPE(ObjectHelper::ObjectCache)
Q_DECLARE_METATYPE(ObjectHelper::ObjectCache *)
Q_DECLARE_METATYPE(ObjectHelper::ObjectChildCache)
Q_DECLARE_METATYPE(ObjectHelper::TypeCache)
Q_DECLARE_METATYPE(ObjectHelper::FieldTypeCache)
Q_DECLARE_METATYPE(ObjectHelper::SubsystemChildObjectInfo)
Q_DECLARE_METATYPE(ObjectHelper::SubscriptionCache)
Q_DECLARE_METATYPE(ObjectHelper::OptionCache)
Q_DECLARE_METATYPE(ObjectHelper::FunctionalFeatureCache)
Q_DECLARE_METATYPE(ObjectHelper::FunctionalFeatureChildObjectInfo)
Q_DECLARE_METATYPE(ObjectHelper::ObjectChildUnit)
Q_DECLARE_METATYPE(ObjectHelper::ObjectUnit)
Q_DECLARE_METATYPE(ObjectHelper::MetaBaseSchema)
Q_DECLARE_METATYPE(ObjectHelper::MetaBaseTableForSort)

namespace {

// The helper's record types by the names its slots and signals spell them,
// so a queued call, a call by name and a script can pass them.
void registerRecordTypes()
{
    // A static local is initialised once, even when several threads arrive together, so the
    // registrations run for the first helper and later constructors pass straight through.
    static const bool registered = [] {
        qRegisterMetaType<ObjectHelper::ObjectInfo>("ObjectHelper::ObjectInfo");
        qRegisterMetaType<QList<ObjectHelper::ObjectInfo>>("QList<ObjectHelper::ObjectInfo>");
        qRegisterMetaType<ObjectHelper::ObjectCache>("ObjectHelper::ObjectCache");
        qRegisterMetaType<ObjectHelper::ObjectCache *>("ObjectHelper::ObjectCache*");
        qRegisterMetaType<QList<ObjectHelper::ObjectChildCache>>("QList<ObjectHelper::ObjectChildCache>");
        qRegisterMetaType<ObjectHelper::TypeCache>("ObjectHelper::TypeCache");
        // The names have no blank after the comma because Qt compares normalised signatures:
        // "QMap<DBSerial, X>" in a slot is looked up as "QMap<DBSerial,X>". A name registered with
        // the blank would not be found by a queued call.
        qRegisterMetaType<QMap<DBSerial, ObjectHelper::TypeCache>>("QMap<DBSerial,ObjectHelper::TypeCache>");
        qRegisterMetaType<QMap<DBSerial, ObjectHelper::FieldTypeCache>>(
            "QMap<DBSerial,ObjectHelper::FieldTypeCache>");
        qRegisterMetaType<QList<ObjectHelper::SubsystemChildObjectInfo>>(
            "QList<ObjectHelper::SubsystemChildObjectInfo>");
        qRegisterMetaType<QList<ObjectHelper::SubscriptionCache>>("QList<ObjectHelper::SubscriptionCache>");
        qRegisterMetaType<ObjectHelper::OptionCache>("ObjectHelper::OptionCache");
        qRegisterMetaType<QList<ObjectHelper::OptionCache>>("QList<ObjectHelper::OptionCache>");
        qRegisterMetaType<ObjectHelper::FunctionalFeatureCache>("ObjectHelper::FunctionalFeatureCache");
        qRegisterMetaType<QList<ObjectHelper::FunctionalFeatureCache>>(
            "QList<ObjectHelper::FunctionalFeatureCache>");
        qRegisterMetaType<QList<ObjectHelper::FunctionalFeatureChildObjectInfo>>(
            "QList<ObjectHelper::FunctionalFeatureChildObjectInfo>");
        qRegisterMetaType<ObjectHelper::ObjectChildUnit>("ObjectHelper::ObjectChildUnit");
        qRegisterMetaType<ObjectHelper::ObjectUnit>("ObjectHelper::ObjectUnit");
        qRegisterMetaType<ObjectHelper::MetaBaseSchema>("ObjectHelper::MetaBaseSchema");
        qRegisterMetaType<QList<ObjectHelper::MetaBaseTableForSort>>("QList<ObjectHelper::MetaBaseTableForSort>");
        qRegisterMetaType<ObjectPropertyPointer>("ObjectPropertyPointer");
        qRegisterMetaType<ObjectPropertyList>("ObjectPropertyList");
        qRegisterMetaType<QHash<DBSerial, QString>>("QHash<DBSerial,QString>");
        qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
        qRegisterMetaType<QList<FieldInfo>>("QList<FieldInfo>");
        qRegisterMetaType<QList<DBSerial>>("QList<DBSerial>");
        qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
        qRegisterMetaType<DBSerial>("DBSerial");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace

// Sets up no data: the units come with init(), the caches with prepareCache(), setCache() or
// loadObjectCacheFromCache(). The record types are registered here so that calls by name can pass
// them from the first moment.
ObjectHelper::ObjectHelper(const QString &_metaSchema, QObject *parent) : QObject(parent), metaSchema(_metaSchema)
{
    setObjectName(QLatin1String(zv::objectHelperObjectName));
    registerRecordTypes();
}

ObjectHelper::~ObjectHelper()
{
    // The set of unread subscribers is kept outside the object and is addressed by its pointer, so
    // an empty set is handed over before that pointer goes out of use.
    ObjectHelperPrivate::keepUnreadSubscribers(this, QSet<DBSerial>());
}

// ---- set-up and the current schema -------------------------------------------------

void ObjectHelper::init()
{
    // Loading appends to objectUnits, so a second init() would add the same units once more;
    // findObjectUnit would still return the earlier ones.
    loadObjectUnitsFromFile(QLatin1String(zv::platformObjectUnits));
    addModulesToScriptHelper();
}

void ObjectHelper::addModulesToScriptHelper()
{
    // The module lives as long as the process; the script helper never
    // deletes what it is given.
    auto *module = new ObjectHelperScriptHelperModule(nullptr);
    if (scriptHelper)
        scriptHelper->registerModule(QLatin1String(zv::objectHelperModuleName), module);
}

QString ObjectHelper::getCurrentMetaSchema()
{
    return metaSchema;
}

// Only the name changes. Entries already cached from the former schema stay until they are
// cleared, while statements built from now on use the new one.
void ObjectHelper::setCurrentMetaSchema(QString _metaSchema)
{
    metaSchema = _metaSchema;
}

QString ObjectHelper::getCurrentPackage()
{
    return package;
}

void ObjectHelper::setCurrentPackage(QString _package)
{
    package = _package;
}

// Fills the placeholders by plain text replacement on its own copy of the statement. With the
// schema "meta", "@metaschema@.t_table" becomes "meta.t_table". The value is put in as it stands,
// so it must be a name that SQL accepts unquoted at that place.
QString ObjectHelper::setTemplatesToQuery(QString queryStr)
{
    queryStr.replace(QLatin1String("@metaschema@"), getCurrentMetaSchema());
    queryStr.replace(QLatin1String("@package@"), getCurrentPackage());
    // The bold marks are written as placeholders because the units are XML, where a literal tag
    // inside a query would be read as a child element.
    queryStr.replace(QLatin1String("@bs@"), QLatin1String("<b>"));
    queryStr.replace(QLatin1String("@be@"), QLatin1String("</b>"));
    return queryStr;
}

// Groups the stored entries: saving and loading both pass this value, so after a change of the
// constant the entries stored under the former value are no longer asked for.
QString ObjectHelper::getObjectCacheVersion()
{
    return QLatin1String(zv::objectCacheVersion);
}

// ---- purpose classifications -----------------------------------------------------------

bool ObjectHelper::checkObjectIsItem(const ObjectInfo &objectInfo)
{
    return itemPurposes().contains(objectInfo.objectPurpose);
}

bool ObjectHelper::checkObjectForFavorites(const ObjectInfo &objectInfo)
{
    // Tables and items of dictionaries, functions and registers qualify; part tables, fields,
    // procedures and reports do not.
    static const QStringList purposes{QStringLiteral("dict_table"),     QStringLiteral("dict_item"),
                                      QStringLiteral("function_table"), QStringLiteral("function_item"),
                                      QStringLiteral("register_table"), QStringLiteral("register_item")};
    return purposes.contains(objectInfo.objectPurpose);
}

// Reduces the kinds of tables and items to the dictionary ones, for callers that only need to tell
// a table from an item. The id and the other fields are kept, and a purpose in neither list passes
// through unchanged.
ObjectHelper::ObjectInfo ObjectHelper::getSimpleObjectInfo(const ObjectInfo &objectInfo)
{
    ObjectInfo result = objectInfo;
    if (itemPurposes().contains(objectInfo.objectPurpose))
        result.objectPurpose = QStringLiteral("dict_item");
    else if (tablePurposes().contains(objectInfo.objectPurpose))
        result.objectPurpose = QStringLiteral("dict_table");
    return result;
}

// Translates the type alias stored in the metabase into a purpose. The comparison is exact, and an
// unknown alias gives an empty string, which readPreparedCache takes as the sign to skip the row.
QString ObjectHelper::getObjectPurpose(QString objectTypeAlias)
{
    static const QHash<QString, QString> purposes{
        {QStringLiteral("Справочник"), QStringLiteral("dict_table")},
        {QStringLiteral("ФункциональнаяЗадача"), QStringLiteral("function_table")},
        {QStringLiteral("РегистрСведений"), QStringLiteral("register_table")},
        {QStringLiteral("ТабличнаяЧасть"), QStringLiteral("part_table")},
        {QStringLiteral("ВиртуальнаяТабличнаяЧасть"), QStringLiteral("virtual_part_table")}};
    return purposes.value(objectTypeAlias);
}

// Derives a purpose from an alias and, for fields, from the alias of the parent. The order of the
// tests decides: table-like aliases win under whatever parent, then the parent decides, and
// "procedure" and "report" come last. So "dimension" under "register" gives
// "register_dimension_field", under "dict" it gives "table_field", and "procedure" under "part"
// gives "part_table_field".
QString ObjectHelper::getObjectPurposeByAlias(QString purposeAlias, QString parentPurposeAlias)
{
    if (purposeAlias == QLatin1String("subsystem"))
        return QStringLiteral("subsystem");
    if (purposeAlias == QLatin1String("dict"))
        return QStringLiteral("dict_table");
    if (purposeAlias == QLatin1String("function"))
        return QStringLiteral("function_table");
    if (purposeAlias == QLatin1String("register"))
        return QStringLiteral("register_table");
    if (purposeAlias == QLatin1String("part"))
        return QStringLiteral("part_table");
    if (purposeAlias == QLatin1String("virtual_part"))
        return QStringLiteral("virtual_part_table");
    if (parentPurposeAlias == QLatin1String("dict") || parentPurposeAlias == QLatin1String("function")
        || parentPurposeAlias == QLatin1String("virtual_part"))
        return QStringLiteral("table_field");
    // A register tells its fields apart by their own alias, unlike the other parents. An alias
    // other than "dimension" or "value" falls through to the tests below.
    if (parentPurposeAlias == QLatin1String("register") && purposeAlias == QLatin1String("dimension"))
        return QStringLiteral("register_dimension_field");
    if (parentPurposeAlias == QLatin1String("register") && purposeAlias == QLatin1String("value"))
        return QStringLiteral("register_value_field");
    if (parentPurposeAlias == QLatin1String("part"))
        return QStringLiteral("part_table_field");
    if (purposeAlias == QLatin1String("procedure"))
        return QStringLiteral("procedure");
    if (purposeAlias == QLatin1String("report"))
        return QStringLiteral("report");
    // Reached for an alias no test knows; callers get an empty purpose and no message.
    return QString();
}

// ---- the per-object cache -----------------------------------------------------------------

// All items of one purpose share one entry, and an item parent counts as no
// parent: the rows of a table are never described one by one.
QString ObjectHelper::objectCacheKey(QString objectAlias, const ObjectInfo &objectInfo,
                                     const ObjectInfo &parentObjectInfo)
{
    // The inner call gets an info built from the purpose alone. The test for a non-zero id is what
    // ends the recursion: an item with id 42 comes back in with no id and goes on to the parent
    // test.
    if (checkObjectIsItem(objectInfo) && objectInfo.objectId != 0)
        return objectCacheKey(objectAlias, ObjectInfo(objectInfo.objectPurpose), parentObjectInfo);
    // Both rules may apply to one call: an item under an item parent first loses its id and then
    // its parent, so it ends at the key of its bare purpose.
    if (checkObjectIsItem(parentObjectInfo))
        return objectCacheKey(objectAlias, objectInfo, ObjectInfo());
    return ObjectCache::getCacheKey(objectAlias, objectInfo, parentObjectInfo);
}

// A pure lookup by the key the given entry computes for itself. Unlike the overloads taking object
// infos, it makes no entry and returns null when there is none, and it does not apply the item
// rule.
ObjectHelper::ObjectCache *ObjectHelper::getObjectCache(const ObjectCache &objectCache)
{
    QMutexLocker locker(&mutex);
    const auto it = objectCaches.find(objectCache.getCacheKey());
    // The pointer leads into the hash itself, and the lock ends with this return; the pointer must
    // not be used after the entry has been removed or the hash replaced.
    return it == objectCaches.end() ? nullptr : &it.value();
}

// The short form for objects addressed without an alias; the empty alias is part of the key, so it
// finds other entries than a call with one.
ObjectHelper::ObjectCache *ObjectHelper::getObjectCache(const ObjectInfo &objectInfo,
                                                        const ObjectInfo &parentObjectInfo)
{
    return getObjectCache(QString(), objectInfo, parentObjectInfo);
}

// Finds the entry or makes it, so the result is not null. It follows the same item rule as
// objectCacheKey, but reduces the infos themselves, because a new entry has to record the reduced
// ones.
ObjectHelper::ObjectCache *ObjectHelper::getObjectCache(QString objectAlias, const ObjectInfo &objectInfo,
                                                        const ObjectInfo &parentObjectInfo)
{
    if (checkObjectIsItem(objectInfo) && objectInfo.objectId != 0)
        return getObjectCache(objectAlias, ObjectInfo(objectInfo.objectPurpose), parentObjectInfo);
    if (checkObjectIsItem(parentObjectInfo))
        return getObjectCache(objectAlias, objectInfo, ObjectInfo());
    const QString key = ObjectCache::getCacheKey(objectAlias, objectInfo, parentObjectInfo);
    QMutexLocker locker(&mutex);
    auto it = objectCaches.find(key);
    if (it == objectCaches.end()) {
        ObjectCache entry;
        // The entry carries the same three parts its key was built from. saveObjectCacheToCashe
        // and loadObjectCacheFromCache compute the key from the entry again, so an entry without
        // them would be stored under a different key.
        entry.objectAlias = objectAlias;
        entry.objectInfo = objectInfo;
        entry.parentObjectInfo = parentObjectInfo;
        it = objectCaches.insert(key, entry);
        // Raised only when an entry is added; finding an existing one leaves the generation as it
        // was.
        ++objectCachesGeneration;
    }
    return &it.value();
}

// The short form without an alias. It hands on the held lock as well, so unlockObjectCache() is
// due after this call too.
ObjectHelper::ObjectCache *ObjectHelper::getObjectCacheForSet(const ObjectInfo &objectInfo,
                                                              const ObjectInfo &parentObjectInfo)
{
    return getObjectCacheForSet(QString(), objectInfo, parentObjectInfo);
}

// Returns the entry with the mutex still locked, so that the caller can write to it undisturbed.
// Each call must be paired with unlockObjectCache() on the same thread, on early returns too, or
// other threads wait for the cache without end.
ObjectHelper::ObjectCache *ObjectHelper::getObjectCacheForSet(QString objectAlias, const ObjectInfo &objectInfo,
                                                              const ObjectInfo &parentObjectInfo)
{
    // The key is computed before locking, which keeps the time under the lock short.
    const QString key = objectCacheKey(objectAlias, objectInfo, parentObjectInfo);
    mutex.lock();
    // The entry may be made here.
    ++objectCachesGeneration;
    // The index operator makes a default entry when the key is missing, so the pointer is not
    // null. It must not be used once the lock has been given back.
    return &objectCaches[key];
}

// The second half of getObjectCacheForSet(). It may be called only by the thread that holds the
// lock from there, since unlocking a mutex one does not hold is undefined.
void ObjectHelper::unlockObjectCache()
{
    mutex.unlock();
}

// Changes one entry through a function and, once the persistent cache is in use, stores the
// result. The lock is taken and released inside, so callers need no unlockObjectCache(). An entry
// that does not exist yet is made first, so fn can fill it from empty.
void ObjectHelper::updateObjectCache(const QString &objectAlias, const ObjectInfo &objectInfo,
                                     const ObjectInfo &parentObjectInfo, const std::function<void(ObjectCache &)> &fn)
{
    // An item with an id is redirected to the shared entry of its purpose, so a change made for
    // one row of a table is seen for all of them.
    if (checkObjectIsItem(objectInfo) && objectInfo.objectId != 0) {
        updateObjectCache(objectAlias, ObjectInfo(objectInfo.objectPurpose), parentObjectInfo, fn);
        return;
    }
    if (checkObjectIsItem(parentObjectInfo)) {
        updateObjectCache(objectAlias, objectInfo, ObjectInfo(), fn);
        return;
    }
    const QString key = ObjectCache::getCacheKey(objectAlias, objectInfo, parentObjectInfo);
    ObjectCache copy;
    {
        QMutexLocker locker(&mutex);
        auto it = objectCaches.find(key);
        if (it == objectCaches.end()) {
            ObjectCache entry;
            entry.objectAlias = objectAlias;
            entry.objectInfo = objectInfo;
            entry.parentObjectInfo = parentObjectInfo;
            it = objectCaches.insert(key, entry);
            ++objectCachesGeneration;
        }
        // Runs with the mutex held, so it should be brief, and the reference it receives must not
        // be kept beyond the call.
        fn(it.value());
        // A copy for the persistent cache only where it stores one (the
        // copy of a whole entry was most of a derived text's write).
        if (cacheLoaded && dbUtils)
            copy = it.value();
        else
            return;
    }
    // The copy is written after the lock has ended, so a slow database does not hold up other
    // threads that read the cache.
    saveObjectCacheToCashe(copy);
}

// Gives an entry by value, which stays usable whatever happens to the cache afterwards. A missing
// entry gives a default one and is not added, so the generation does not change.
ObjectHelper::ObjectCache ObjectHelper::objectCacheCopy(const QString &objectAlias, const ObjectInfo &objectInfo,
                                                        const ObjectInfo &parentObjectInfo)
{
    const QString key = objectCacheKey(objectAlias, objectInfo, parentObjectInfo);
    QMutexLocker locker(&mutex);
    return objectCaches.value(key);
}

// Empties the per-object entries and what prepareCache() or setCache() fills, along with the
// options, features and complex fields. The texts and child lists kept per purpose are not
// touched; clearObjectsCaches() drops those.
void ObjectHelper::clearCache()
{
    ObjectHelperPrivate::forgetCommitRegisters();
    {
        // The block ends the lock before the other containers are cleared; the mutex guards
        // objectCaches alone.
        QMutexLocker locker(&mutex);
        objectCaches.clear();
        ++objectCachesGeneration;
    }
    options.clear();
    functionalFeatures.clear();
    typeCaches.clear();
    typeCachesByAlias.clear();
    fieldTypeCaches.clear();
    fieldTypeCachesByAlias.clear();
    subscriptionCaches.clear();
    // The noted ids belong to the subscriptions just dropped, so they go with them; otherwise
    // getCache() would still list them.
    ObjectHelperPrivate::keepUnreadSubscribers(this, QSet<DBSerial>());
    complexFieldsCaches.clear();
}

// Drops the entries of single objects. Despite the nearly equal name, clearObjectsCaches() empties
// other containers: the texts and child lists per purpose.
void ObjectHelper::clearObjectCaches()
{
    QMutexLocker locker(&mutex);
    objectCaches.clear();
    ++objectCachesGeneration;
}

// After this the next walk of addObjectToCache() runs the statements again, because
// makeObjectCache and makeObjectChildsCache skip a purpose that already has an entry.
void ObjectHelper::clearObjectsCaches()
{
    captionCaches.clear();
    descriptionCaches.clear();
    aliasCaches.clear();
    imageSuffixCaches.clear();
    // The child lists and their indexes are cleared together, so that no index outlives the list
    // it belongs to.
    objectsChildsCaches.clear();
    objectsChildsIndexes.clear();
}

void ObjectHelper::clearOptions()
{
    options.clear();
}

void ObjectHelper::clearFunctionalFeatures()
{
    functionalFeatures.clear();
}

// ---- object units ------------------------------------------------------------------------

namespace {

// Only the exact text "true" sets a flag. "True", "1" and a missing attribute, which reads as
// empty text, all count as false.
bool flagText(const QString &text)
{
    return text == QLatin1String("true");
}

// Empty pieces are dropped but blanks are kept: "a,,b" gives "a" and "b", while "a, b" gives "a"
// and " b". An empty attribute gives an empty list, not a list with one empty purpose.
QStringList splitList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Reads one child purpose with its queries. Tags that are not known are passed over, and a tag
// given twice keeps its last text.
ObjectHelper::ObjectChildUnit readChildUnit(const QDomElement &element)
{
    ObjectHelper::ObjectChildUnit child(element.attribute(QStringLiteral("purpose")));
    child.setHiddenInLiteMode(flagText(element.attribute(QStringLiteral("hiddenInLiteMode"))));
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("selectQuery")) {
            child.selectQuery = e.text();
        } else if (tag == QLatin1String("selectQueryForCache")) {
            child.selectQueryForCache = e.text();
        } else if (tag == QLatin1String("addQuery")) {
            child.addQuery = e.text();
        } else if (tag == QLatin1String("pasteQuery")) {
            child.pasteQuery = e.text();
            // The list stands as an attribute on the query's own tag, so without a "pasteQuery"
            // element there are no friend purposes either.
            child.friendPurposes = splitList(e.attribute(QStringLiteral("friendPurposes")));
        } else if (tag == QLatin1String("pasteDataQuery")) {
            child.pasteDataQuery = e.text();
            child.objectsForRefresh = splitList(e.attribute(QStringLiteral("objectsForRefresh")));
        }
    }
    return child;
}

// Reads one unit by looking each child tag up in two tables that lead from the tag to the member
// it fills. A further plain text or flag needs only a line in its table; tags that carry
// attributes or lists have their own branch below.
ObjectHelper::ObjectUnit readUnit(const QDomElement &element)
{
    ObjectHelper::ObjectUnit unit(element.attribute(QStringLiteral("purpose")));
    const QHash<QString, QString ObjectHelper::ObjectUnit::*> texts{
        {QStringLiteral("image"), &ObjectHelper::ObjectUnit::image},
        {QStringLiteral("caption"), &ObjectHelper::ObjectUnit::caption},
        {QStringLiteral("captionQuery"), &ObjectHelper::ObjectUnit::captionQuery},
        {QStringLiteral("captionQueryForCache"), &ObjectHelper::ObjectUnit::captionQueryForCache},
        {QStringLiteral("descriptionQuery"), &ObjectHelper::ObjectUnit::descriptionQuery},
        {QStringLiteral("descriptionQueryForCache"), &ObjectHelper::ObjectUnit::descriptionQueryForCache},
        {QStringLiteral("aliasQuery"), &ObjectHelper::ObjectUnit::aliasQuery},
        {QStringLiteral("aliasQueryForCache"), &ObjectHelper::ObjectUnit::aliasQueryForCache},
        {QStringLiteral("typeAlias"), &ObjectHelper::ObjectUnit::typeAlias},
        {QStringLiteral("typeAliasQuery"), &ObjectHelper::ObjectUnit::typeAliasQuery},
        {QStringLiteral("uuidQuery"), &ObjectHelper::ObjectUnit::uuidQuery},
        {QStringLiteral("imageSuffixQuery"), &ObjectHelper::ObjectUnit::imageSuffixQuery},
        {QStringLiteral("imageSuffixQueryForCache"), &ObjectHelper::ObjectUnit::imageSuffixQueryForCache},
        {QStringLiteral("menuImageQuery"), &ObjectHelper::ObjectUnit::menuImageQuery},
        {QStringLiteral("deleteQuery"), &ObjectHelper::ObjectUnit::deleteQuery}};
    const QHash<QString, bool ObjectHelper::ObjectUnit::*> flags{
        {QStringLiteral("haveEntity"), &ObjectHelper::ObjectUnit::haveEntity},
        {QStringLiteral("forSubsystem"), &ObjectHelper::ObjectUnit::forSubsystem},
        {QStringLiteral("forFunctionalFeature"), &ObjectHelper::ObjectUnit::forFunctionalFeature}};

    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (texts.contains(tag)) {
            // The table yields a pointer to a member, and ".*" applies it to this unit: for the
            // tag "caption" the line sets unit.caption.
            unit.*texts.value(tag) = e.text();
        } else if (flags.contains(tag)) {
            unit.*flags.value(tag) = flagText(e.text());
        } else if (tag == QLatin1String("imageQuery")) {
            // The image query also serves the menu until a later
            // "menuImageQuery" says otherwise.
            unit.imageQuery = e.text();
            // The order in the file matters: a "menuImageQuery" standing before "imageQuery" is
            // overwritten here, one standing after it replaces this value.
            unit.menuImageQuery = e.text();
        } else if (tag == QLatin1String("deleteCondition")) {
            unit.deleteConditions.insert(e.attribute(QStringLiteral("caption")), e.text());
        } else if (tag == QLatin1String("jumpQuery")) {
            // Jumps, templates, scripts and child units are appended, so they keep the order they
            // have in the file.
            unit.jumps.append(ObjectHelper::ObjectUnitJump(e.text(), e.attribute(QStringLiteral("caption")),
                                                           e.attribute(QStringLiteral("group")),
                                                           e.attribute(QStringLiteral("needJumpCheckQuery")),
                                                           e.attribute(QStringLiteral("icon"))));
        } else if (tag == QLatin1String("template")) {
            ObjectHelper::ObjectUnitTemplate unitTemplate;
            unitTemplate.caption = e.attribute(QStringLiteral("caption"));
            unitTemplate.file = e.attribute(QStringLiteral("file"));
            unitTemplate.group = e.attribute(QStringLiteral("group"));
            unitTemplate.purpose = e.attribute(QStringLiteral("purpose"));
            unitTemplate.component = flagText(e.attribute(QStringLiteral("component")));
            // The attribute is called "default", which is a reserved word in C++, so the member
            // has another name. Without the attribute the template is not the default one.
            unitTemplate.isDefault = flagText(e.attribute(QStringLiteral("default")));
            unit.templates.append(unitTemplate);
        } else if (tag == QLatin1String("script")) {
            ObjectHelper::ObjectUnitScript unitScript;
            unitScript.caption = e.attribute(QStringLiteral("caption"));
            unitScript.folder = e.attribute(QStringLiteral("folder"));
            unitScript.templateName = e.attribute(QStringLiteral("template"));
            unitScript.purpose = e.attribute(QStringLiteral("purpose"));
            unitScript.isDefault = flagText(e.attribute(QStringLiteral("default")));
            unit.scripts.append(unitScript);
        } else if (tag == QLatin1String("ObjectChildUnit")) {
            unit.childUnits.append(readChildUnit(e));
        }
    }
    return unit;
}

} // namespace

// Adds the units of one model file to objectUnits. The file is sought in data storage 1 first and
// in storage 0 otherwise; the two are not merged. If it cannot be opened or parsed, the failure is
// logged and the units loaded before stay as they are.
void ObjectHelper::loadObjectUnitsFromFile(QString objectUnitsModel)
{
    if (!systemUtils)
        return;
    const QString fileName = QStringLiteral("%1/%2.xml");
    int storage = 1;
    // Both places are filled in one pass, so a "%1" inside the directory name is not replaced
    // again. The model "units" in the directory "/data" gives "/data/units.xml".
    QString path = fileName.arg(systemUtils->getModelsDir(1), objectUnitsModel);
    if (!systemUtils->findFile(path)) {
        storage = 0;
        // The path in storage 0 is not looked up first; if nothing is there, opening it fails
        // below and the message names this path.
        path = fileName.arg(systemUtils->getModelsDir(0), objectUnitsModel);
    }
    ZV_LOG(Log::Messages) << "ObjectHelper::Loading object units from data storage"
                          << systemUtils->getDataStorageName(storage) << "from path" << path;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectHelper::Can't open file" << path;
        return;
    }
    QDomDocument document;
    OutsideXml::Error error;
    if (!OutsideXml::readDocument(&document, file.readAll(), false, &error)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectHelper::Can't parse file" << path << "error" << error.message << "at"
                                   << error.line << "column" << error.column;
        file.close();
        return;
    }
    // Only direct children of the root element named "ObjectUnit" are read; other elements between
    // them are stepped over.
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("ObjectUnit")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("ObjectUnit")))
        objectUnits.append(readUnit(e));
    file.close();
}

// Searches in load order and returns the first match, so a unit loaded later cannot replace an
// earlier one of the same purpose. Without a match the result is a default unit, which
// addObjectToCache() recognises with isEmpty().
ObjectHelper::ObjectUnit ObjectHelper::findObjectUnit(DataHelper::TaskPurpose unitPurpose)
{
    for (const ObjectUnit &unit : qAsConst(objectUnits)) {
        if (unit.purpose == unitPurpose)
            return unit;
    }
    return ObjectUnit();
}

ObjectHelper::ObjectUnit ObjectHelper::findObjectUnit(const ObjectInfo &objectInfo)
{
    return findObjectUnit(objectInfo.objectPurpose);
}

// The key needs both purposes because different units may list the same child with different
// queries. A child "table_field" of "dict_table" gives "dict_table.table_field".
QString ObjectHelper::objectsChildsCacheKey(const ObjectUnit &objectUnit, const ObjectChildUnit &child)
{
    return QStringLiteral("%1.%2").arg(objectUnit.purpose, child.purpose);
}

// ---- cache building ------------------------------------------------------------------------

// The entry of a table or procedure under the empty parent; a new entry
// names its object, so that a later derivation that fills more of it finds
// it under the same key when it stores it.
ObjectHelper::ObjectCache &ObjectHelper::preparedEntry(const ObjectInfo &objectInfo)
{
    // Takes no lock itself: the caller must hold the mutex for the search and for as long as it
    // uses the returned reference, as applyPreparedCache() does.
    const QString key = ObjectCache::getCacheKey(QString(), objectInfo, ObjectInfo());
    auto it = objectCaches.find(key);
    if (it == objectCaches.end()) {
        ObjectCache entry;
        entry.objectInfo = objectInfo;
        it = objectCaches.insert(key, entry);
        ++objectCachesGeneration;
    }
    return it.value();
}

// Works in two halves: readPreparedCache() collects everything from the database, then
// applyPreparedCache() puts it into the caches. The mutex is therefore not held while statements
// run.
void ObjectHelper::prepareCache()
{
    ZV_LOG(Log::Messages) << "ObjectHelper::Prepare cache";
    if (!dbUtils)
        return;
    applyPreparedCache(readPreparedCache());
}

// Reads tables, procedures, types, field types and subscriptions into a record of its own and
// changes none of the caches. dbUtils must be set, which prepareCache() checks before the call. A
// failed statement clears the "complete" mark and the remaining ones still run, so the result may
// hold some parts and lack others.
PreparedCache ObjectHelper::readPreparedCache()
{
    PreparedCache prepared;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));

    const QString tablesQuery = QStringLiteral(
        "SELECT t_table.id AS table_id,t_table.name_full AS table_caption, t_table.alias AS table_alias, "
        "t_table.image AS table_image, t_table_type.alias AS table_type_alias FROM %1.t_table t_table JOIN "
        "%1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id)");
    if (dbUtils->execQuery(tablesQuery.arg(metaSchema), query, true, connectionName)) {
        // The columns are looked up by name once, before the rows, which spares a search by name
        // for each value.
        const QSqlRecord record = query.record();
        const int idColumn = record.indexOf(QStringLiteral("table_id"));
        const int captionColumn = record.indexOf(QStringLiteral("table_caption"));
        const int aliasColumn = record.indexOf(QStringLiteral("table_alias"));
        const int imageColumn = record.indexOf(QStringLiteral("table_image"));
        const int typeColumn = record.indexOf(QStringLiteral("table_type_alias"));
        while (query.next()) {
            const QString purpose = getObjectPurpose(query.value(typeColumn).toString());
            // A table whose type has no purpose here is left out altogether, so it gets no
            // prepared entry.
            if (purpose.isEmpty())
                continue;
            PreparedObject table;
            table.purpose = purpose;
            table.id = toId(query.value(idColumn));
            table.caption = query.value(captionColumn).toString();
            table.alias = query.value(aliasColumn).toString();
            table.image = query.value(imageColumn).toString();
            // Marks that the type alias was read. Procedures leave it unset, and
            // applyPreparedCache() then keeps the type alias an entry already has.
            table.withTypeAlias = true;
            table.typeAlias = query.value(typeColumn).toString();
            prepared.objects.append(table);
            refreshApplication();
        }
    } else {
        prepared.complete = false;
    }
    dbUtils->clearQuery(query, connectionName);

    const QString proceduresQuery = QStringLiteral(
        "SELECT t_procedure.id AS procedure_id,t_procedure.name_full AS procedure_caption, t_procedure.name_short AS "
        "procedure_alias, t_procedure.image AS procedure_image FROM %1.t_procedure t_procedure");
    // The "&=" evaluates its right side in any case, so the procedures are read even after the
    // tables failed; with "&&" they would be skipped.
    prepared.complete &= readEachRow(query, proceduresQuery.arg(metaSchema), connectionName, [&prepared](const QSqlQuery &row) {
        PreparedObject procedure;
        procedure.purpose = QStringLiteral("procedure");
        // The values are taken by position, so the order of the columns in the statement above and
        // these numbers must be changed together. The same holds for the readers below.
        procedure.id = toId(row.value(0));
        procedure.caption = row.value(1).toString();
        procedure.alias = row.value(2).toString();
        procedure.image = row.value(3).toString();
        prepared.objects.append(procedure);
    });

    // The table is joined with LEFT JOIN, so a type that refers to no table keeps its row and has
    // empty table texts. The base type is an inner join: a type without one does not appear.
    const QString typesQuery = QStringLiteral(
        "SELECT t_type.id AS type_id, t_type.uuid AS type_uuid, t_type.alias AS type_alias, t_type.name_full AS "
        "type_name_full, t_type.name_short AS type_name_short, t_type.table_id AS type_table_id, t_table.alias AS "
        "type_table_alias, t_table.name_entity AS type_table_name_entity, t_type.db_type AS db_type_name, "
        "t_type.data_conversion_rule AS type_data_conversion_rule, t_base_type.name_short AS base_type FROM "
        "%1.t_type t_type JOIN %1.t_base_type t_base_type ON (t_base_type.id = t_type.base_type_id) LEFT JOIN "
        "%1.t_table t_table ON t_table.id = t_type.table_id");
    prepared.complete &= readEachRow(query, typesQuery.arg(metaSchema), connectionName, [&prepared](const QSqlQuery &row) {
        TypeCache type;
        type.id = toId(row.value(0));
        type.uuid = row.value(1).toString();
        type.alias = row.value(2).toString();
        type.nameFull = row.value(3).toString();
        type.nameShort = row.value(4).toString();
        type.tableId = toId(row.value(5));
        type.tableAlias = row.value(6).toString();
        type.tableNameEntity = row.value(7).toString();
        type.dbType = row.value(8).toString();
        // Blanks around the rule are cut off, so a rule made of blanks alone becomes empty.
        type.dataConversionRule = row.value(9).toString().trimmed();
        // The edit type is the short name of the base type, the last column of the statement.
        type.editType = row.value(10).toString();
        prepared.types.append(type);
    });

    const QString fieldTypesQuery = QStringLiteral(
        "SELECT t_field_type.id AS field_type_id, t_field_type.uuid AS field_type_uuid, t_field_type.name_short AS "
        "field_type_alias, t_field_type.name_full AS field_type_name_full, t_field_type.description AS "
        "field_type_description FROM %1.t_field_type t_field_type");
    prepared.complete &= readEachRow(query, fieldTypesQuery.arg(metaSchema), connectionName, [&prepared](const QSqlQuery &row) {
        FieldTypeCache fieldType;
        fieldType.id = toId(row.value(0));
        fieldType.uuid = row.value(1).toString();
        fieldType.alias = row.value(2).toString();
        fieldType.nameFull = row.value(3).toString();
        fieldType.description = row.value(4).toString();
        prepared.fieldTypes.append(fieldType);
    });

    // Subscriptions with create_trigger set, or with NULL there, are not read, since the condition
    // asks for FALSE.
    const QString subscriptionsQuery = QStringLiteral(
        "SELECT t_subscription.id AS subscription_id, t_subscription.uuid AS subscription_uuid, "
        "t_subscription.name_short AS subscription_alias, t_subscription.subscription_event_type_id AS "
        "subscription_event_id, t_subscription_event_type.name_short AS subscription_event_name, "
        "t_subscription.script_name AS subscription_script_name, t_subscription.script_text AS "
        "subscription_script_text FROM %1.t_subscription t_subscription JOIN %1.t_subscription_event_type "
        "t_subscription_event_type ON (t_subscription_event_type.id = t_subscription.subscription_event_type_id) "
        "WHERE t_subscription.create_trigger = FALSE");
    if (dbUtils->execQuery(subscriptionsQuery.arg(metaSchema), query, true, connectionName)) {
        // The subscribers are read by a statement of their own while these
        // rows are still open, so the rows are taken first.
        while (query.next()) {
            SubscriptionCache subscription;
            subscription.id = toId(query.value(0));
            subscription.uuid = query.value(1).toString();
            // Names lose outer blanks and have inner runs reduced to one, while the script text
            // below is taken unchanged, as its line breaks and indents are part of the script.
            subscription.alias = query.value(2).toString().simplified();
            subscription.eventId = toId(query.value(3));
            subscription.eventName = query.value(4).toString().simplified();
            subscription.scriptName = query.value(5).toString().simplified();
            subscription.scriptText = query.value(6).toString();
            prepared.subscriptions.append(subscription);
        }
        dbUtils->clearQuery(query, connectionName);
        // Set even when there were no rows: a successful empty answer makes applyPreparedCache()
        // drop the old subscriptions, while a failed statement leaves them in place.
        prepared.subscriptionsRead = true;
        // The loop takes references, so the subscribers land in the entries of the list itself.
        for (SubscriptionCache &subscription : prepared.subscriptions) {
            bool read = true;
            subscription.subscribers = readSubscriptionChilds(subscription.id, &read);
            prepared.complete &= read;
            // The subscription stays in the list without its subscribers and its id is noted, so
            // that "has none" and "could not be read" remain distinguishable. getCache() passes
            // the noted ids on.
            if (!read)
                prepared.unreadSubscribers.insert(subscription.id);
            refreshApplication();
        }
    } else {
        prepared.complete = false;
        dbUtils->clearQuery(query, connectionName);
    }
    return prepared;
}

// Puts the collected records into the caches. Objects, types and field types are added to what is
// there or overwrite it, so one that has vanished from the metabase stays until clearCache().
// Subscriptions are replaced as a whole, provided their statement succeeded.
void ObjectHelper::applyPreparedCache(const PreparedCache &prepared)
{
    ObjectHelperPrivate::forgetCommitRegisters();
    {
        // One lock covers the whole loop, so other threads that use the mutex see either none or
        // all of the prepared objects.
        QMutexLocker locker(&mutex);
        for (const PreparedObject &object : prepared.objects) {
            ObjectCache &entry = preparedEntry(ObjectInfo(object.purpose, object.id));
            // Only these fields are overwritten; whatever else an existing entry has gathered is
            // kept.
            entry.caption = object.caption;
            entry.alias = object.alias;
            entry.image = QVariant(object.image);
            if (object.withTypeAlias)
                entry.typeAlias = object.typeAlias;
        }
    }
    for (const TypeCache &type : prepared.types) {
        typeCaches.insert(type.id, type);
        // The second map holds just the id, so the record itself is stored once and is reached
        // from an alias in two steps.
        typeCachesByAlias.insert(type.alias, type.id);
    }
    for (const FieldTypeCache &fieldType : prepared.fieldTypes) {
        fieldTypeCaches.insert(fieldType.id, fieldType);
        fieldTypeCachesByAlias.insert(fieldType.alias, fieldType.id);
    }
    if (prepared.subscriptionsRead) {
        // Old subscriptions and the old notes about unread ones are dropped together, because the
        // notes must match the list that follows.
        subscriptionCaches.clear();
        ObjectHelperPrivate::keepUnreadSubscribers(this, prepared.unreadSubscribers);
    }
    for (const SubscriptionCache &subscription : prepared.subscriptions)
        subscriptionCaches.insert(subscription.id, subscription);
}

// For callers that do not need to know whether the read succeeded: an empty list may mean no
// subscribers or a failure. A failed statement is still counted in metabaseReadFailures.
QList<ObjectHelper::ObjectInfo> ObjectHelper::getSubscriptionChilds(DBSerial subscriptionId)
{
    return readSubscriptionChilds(subscriptionId, nullptr);
}

// Reads the tables of one subscription in their view order. The flag, which may be null, ends true
// only when the statement ran; an empty list with a true flag means there are no subscribers.
QList<ObjectHelper::ObjectInfo> ObjectHelper::readSubscriptionChilds(DBSerial subscriptionId, bool *read)
{
    QList<ObjectInfo> result;
    // Starts from whether there is a database at all, so the early return below already reports
    // false without one. That case does not raise metabaseReadFailures.
    if (read)
        *read = dbUtils != nullptr;
    if (!dbUtils)
        return result;
    const QString connectionName = DBUtils::defaultConnectionName;
    // The cast compares view_order as a number, so 2 comes before 10 even if the column holds
    // text. The id is bound as a value; only the schema name is put into the text.
    const QString text = QStringLiteral(
        "SELECT t_subscription_table.table_id AS object_id, t_table_type.name_short AS object_purpose, "
        "t_subscription_table.module_id AS module_id FROM %1.t_subscription_table t_subscription_table JOIN "
        "%1.t_table t_table ON (t_table.id = t_subscription_table.table_id) JOIN %1.t_table_type t_table_type ON "
        "(t_table_type.id = t_table.table_type_id) WHERE t_subscription_table.subscription_id=:subscription_id "
        "ORDER BY t_subscription_table.view_order::integer");
    QSqlQuery query(dbUtils->getDb(connectionName));
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("subscription_id"), QVariant::fromValue(subscriptionId))};
    if (dbUtils->execQuery(text.arg(metaSchema), binds, query, true, connectionName)) {
        // No parent alias is given, so the purpose comes from the type's own short name: "dict"
        // gives "dict_table". The third column becomes the module of the object.
        while (query.next())
            result.append(ObjectInfo(getObjectPurposeByAlias(query.value(1).toString()), toId(query.value(0)),
                                     toId(query.value(2))));
    } else {
        ++metabaseReadFailures;
        if (read)
            *read = false;
    }
    dbUtils->clearQuery(query, connectionName);
    return result;
}

QHash<DBSerial, QString> ObjectHelper::fillObjectCache(QString queryStr)
{
    return fillObjectCacheFromDb(queryStr);
}

// Runs a statement whose first column is an id and whose second is a text. If an id occurs twice,
// the later row wins. The result does not tell a failure from an empty answer; callers compare
// metabaseReadFailures before and after, as makeObjectCache() does.
QHash<DBSerial, QString> ObjectHelper::fillObjectCacheFromDb(QString queryStr)
{
    QHash<DBSerial, QString> result;
    if (!dbUtils)
        return result;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    if (!readEachRow(query, setTemplatesToQuery(queryStr), connectionName, [&result](const QSqlQuery &row) {
            result.insert(toId(row.value(0)), row.value(1).toString());
        }))
        ++metabaseReadFailures;
    return result;
}

// The form for callers that pass and receive variants: the statement stands under "q". Keys of a
// variant hash are strings, so the id 15 is returned as "15".
QVariant ObjectHelper::fillObjectCache(QVariantMap queryMap)
{
    const QHash<DBSerial, QString> texts = fillObjectCache(queryMap.value(QStringLiteral("q")).toString());
    QVariantHash hash;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        hash.insert(QString::number(it.key()), it.value());
    return hash;
}

QList<ObjectHelper::ObjectChildCache> ObjectHelper::fillObjectChildsCache(QString queryStr)
{
    return fillObjectChildsCacheFromDb(queryStr);
}

// Reads id, parent id and module id from the first three columns, in that order. The rows go into
// a list, so their order is kept and an object with several parents appears once for each row.
QList<ObjectHelper::ObjectChildCache> ObjectHelper::fillObjectChildsCacheFromDb(QString queryStr)
{
    QList<ObjectChildCache> result;
    if (!dbUtils)
        return result;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    if (!readEachRow(query, setTemplatesToQuery(queryStr), connectionName, [&result](const QSqlQuery &row) {
            ObjectChildCache child;
            child.id = toId(row.value(0));
            child.parentId = toId(row.value(1));
            child.moduleId = toId(row.value(2));
            result.append(child);
        }))
        ++metabaseReadFailures;
    return result;
}

QVariant ObjectHelper::fillObjectChildsCache(QVariantMap queryMap)
{
    return ObjectChildCache::objectChildsCacheToVariantList(
        fillObjectChildsCache(queryMap.value(QStringLiteral("q")).toString()));
}

// Reads the captions, descriptions, aliases and image suffixes of all objects of a purpose, with
// one statement for each kind. This replaces a statement per object later on.
void ObjectHelper::makeObjectCache(const ObjectUnit &objectUnit)
{
    // Each cache is paired with the query that fills it, so the four kinds share one loop and the
    // same rules for skipping and failing.
    const QList<QPair<QHash<QString, QHash<DBSerial, QString>> *, QString>> pairs{
        {&captionCaches, objectUnit.captionQueryForCache},
        {&descriptionCaches, objectUnit.descriptionQueryForCache},
        {&aliasCaches, objectUnit.aliasQueryForCache},
        {&imageSuffixCaches, objectUnit.imageSuffixQueryForCache}};
    for (const auto &pair : pairs) {
        // Tested for each kind separately: a purpose whose captions are cached but whose aliases
        // failed last time reads just the aliases now. A kind without a query gets no entry.
        if (pair.first->contains(objectUnit.purpose) || pair.second.isEmpty())
            continue;
        // A failed statement's empty rows are not the unit's: the entry is
        // left out, so the next walk reads it again.
        const quint64 failures = metabaseReadFailures;
        const QHash<DBSerial, QString> texts = fillObjectCache(pair.second);
        // An unchanged count means the statement did not fail. A successful answer without rows is
        // stored as an empty hash, so it is not asked for again.
        if (metabaseReadFailures == failures)
            pair.first->insert(objectUnit.purpose, texts);
    }
}

void ObjectHelper::makeObjectChildsCache(const ObjectUnit &objectUnit, const ObjectChildUnit &child)
{
    // The entry is kept per pair of unit and child, under the same rules as the texts: present or
    // without a query means nothing to do, and a failed read leaves no entry.
    const QString key = objectsChildsCacheKey(objectUnit, child);
    if (objectsChildsCaches.contains(key) || child.selectQueryForCache.isEmpty())
        return;
    const quint64 failures = metabaseReadFailures;
    const QList<ObjectChildCache> children = fillObjectChildsCache(child.selectQueryForCache);
    if (metabaseReadFailures == failures)
        objectsChildsCaches.insert(key, children);
}

// Fills the caches for the purpose of the object and for everything below it in the units. Only
// the purpose matters here, the id is not used. Each call starts a walk with an empty path.
void ObjectHelper::addObjectToCache(const ObjectInfo &objectInfo)
{
    QStringList path;
    addObjectToCache(objectInfo, path);
}

// The walk keeps the purposes of the current path: a unit that lists
// itself, directly or through its descendants, would otherwise make it
// endless.
void ObjectHelper::addObjectToCache(const ObjectInfo &objectInfo, QStringList &path)
{
    const ObjectUnit unit = findObjectUnit(objectInfo.objectPurpose);
    // A child purpose without a unit of its own ends the branch; its child list has already been
    // read by the caller's loop.
    if (unit.isEmpty())
        return;
    // Looks at the current path, not at everything visited. In A > B > A the second A is refused,
    // but if B and C under A both list D, then D is walked twice, and the second time the entries
    // already present are not read again.
    if (path.contains(unit.purpose)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectHelper::Cycle in the object units at" << unit.purpose << "path"
                                   << path.join(QLatin1String(" > "));
        return;
    }
    path.append(unit.purpose);
    makeObjectCache(unit);
    for (const ObjectChildUnit &child : unit.childUnits) {
        makeObjectChildsCache(unit, child);
        // The child is passed by its purpose alone, because the statements cover whole purposes.
        addObjectToCache(ObjectInfo(child.purpose), path);
    }
    // Takes off what was appended above, so that the next sibling starts from the parent's path.
    // The early returns come before the append and leave the path as it was.
    path.removeLast();
    if (systemUtils)
        systemUtils->refreshWaitDialog(-1, true);
}

// ---- persistent form of the per-object cache -------------------------------------------------

void ObjectHelper::saveObjectCacheToCashe(const ObjectCache &objectCache)
{
    // Until the stored entries have been loaded nothing is written. Empty entries are not worth a
    // write either, and without a database there is nowhere to put them.
    if (!cacheLoaded || objectCache.isEmpty() || !dbUtils)
        return;
    // The key comes from the entry's own alias and infos, so an entry must name its object before
    // it is saved.
    dbUtils->saveCacheValue(getObjectCacheVersion(), objectCache.getCacheKey(), objectCache.toMap());
}

// Brings the stored entries into memory and turns on saving. An entry already held under the same
// key is replaced by the stored one, so this belongs before the work that derives new values.
void ObjectHelper::loadObjectCacheFromCache()
{
    const QVariantList values = dbUtils ? dbUtils->getCacheValues(getObjectCacheVersion()) : QVariantList();
    ZV_LOG(Log::Messages) << "ObjectHelper::Load objects from cache" << values.size();
    for (const QVariant &value : values) {
        const ObjectCache entry(value.toMap());
        {
            // Locked for each entry and not for the whole loop, so that refreshApplication() below
            // runs with the mutex free.
            QMutexLocker locker(&mutex);
            objectCaches.insert(entry.getCacheKey(), entry);
            ++objectCachesGeneration;
        }
        refreshApplication();
    }
    // Set even when nothing was stored or there is no database. It comes last, so an update made
    // while the entries are still being loaded is not written back.
    cacheLoaded = true;
}

namespace {
// The key of the whole-cache map that lists the subscriptions whose tables
// the sender could not read.
constexpr char unreadSubscribersKey[] = "scu";
} // namespace

// Packs types, field types, subscriptions and the per-object entries into one map, which
// setCache() of another helper can take over. Options, features and the texts per purpose are not
// included.
QVariant ObjectHelper::getCache()
{
    QVariantMap cacheMap;
    cacheMap.insert(QLatin1String(zv::cacheMapTypes), TypeCache::typeCachesToVariantMap(typeCaches));
    cacheMap.insert(QLatin1String(zv::cacheMapTypesByAlias), TypeCache::typeCachesByAliasToVariantMap(typeCachesByAlias));
    cacheMap.insert(QLatin1String(zv::cacheMapFieldTypes), FieldTypeCache::fieldTypeCachesToVariantMap(fieldTypeCaches));
    cacheMap.insert(QLatin1String(zv::cacheMapFieldTypesByAlias),
                    FieldTypeCache::fieldTypeCachesByAliasToVariantMap(fieldTypeCachesByAlias));
    cacheMap.insert(QLatin1String(zv::cacheMapSubscriptions),
                    SubscriptionCache::subscriptionCachesToVariantMap(subscriptionCaches));
    // The subscriptions whose tables are still to be read, only when there
    // are any (a key of its own, which a reader without it ignores).
    const QSet<DBSerial> unread = ObjectHelperPrivate::unreadSubscribersOf(this);
    if (!unread.isEmpty()) {
        QStringList ids;
        for (DBSerial id : unread)
            ids.append(QString::number(id));
        // A set has no fixed order, so sorting makes equal sets give equal lists. The order is
        // that of text, with "10" before "9", which does not matter to setCache().
        ids.sort();
        cacheMap.insert(QLatin1String(unreadSubscribersKey), ids);
    }
    // Taken this late because only the per-object entries need the lock; it holds until the map is
    // returned.
    QMutexLocker locker(&mutex);
    cacheMap.insert(QLatin1String(zv::cacheMapObjects), ObjectCache::objectCachesToVariantHash(objectCaches));
    return cacheMap;
}

// The counterpart of getCache(): it replaces the caches and does not merge. A key missing from the
// map reads as an empty map, so the cache it stands for ends up empty.
void ObjectHelper::setCache(QVariantMap cacheMap)
{
    ObjectHelperPrivate::forgetCommitRegisters();
    typeCaches = TypeCache::typeCachesFromVariantMap(cacheMap.value(QLatin1String(zv::cacheMapTypes)).toMap());
    typeCachesByAlias =
        TypeCache::typeCachesByAliasFromVariantMap(cacheMap.value(QLatin1String(zv::cacheMapTypesByAlias)).toMap());
    fieldTypeCaches =
        FieldTypeCache::fieldTypeCachesFromVariantMap(cacheMap.value(QLatin1String(zv::cacheMapFieldTypes)).toMap());
    fieldTypeCachesByAlias = FieldTypeCache::fieldTypeCachesByAliasFromVariantMap(
        cacheMap.value(QLatin1String(zv::cacheMapFieldTypesByAlias)).toMap());
    // Must come before the unread ids are read, as these are checked against the new
    // subscriptions.
    subscriptionCaches = SubscriptionCache::subscriptionCachesFromVariantMap(
        cacheMap.value(QLatin1String(zv::cacheMapSubscriptions)).toMap());
    QSet<DBSerial> unread;
    for (const QString &id : cacheMap.value(QLatin1String(unreadSubscribersKey)).toStringList()) {
        bool ok = false;
        const DBSerial value = id.toULongLong(&ok);
        // Ids that are not numbers or that name no subscription in the map are dropped. With only
        // subscription 5 present, "5", "x" and "9" leave the set with 5.
        if (ok && subscriptionCaches.contains(value))
            unread.insert(value);
    }
    ObjectHelperPrivate::keepUnreadSubscribers(this, unread);
    // The entries are unpacked before the lock is taken, so other threads wait only for the
    // assignment. The value may be a hash or, after a JSON round trip, a map.
    const QHash<QString, ObjectCache> entries =
        ObjectCache::objectCachesFromVariantHash(toVariantHash(cacheMap.value(QLatin1String(zv::cacheMapObjects))));
    QMutexLocker locker(&mutex);
    objectCaches = entries;
    // The whole hash has been exchanged, so pointers handed out earlier no longer belong to it;
    // the new generation shows that to whoever compares it.
    ++objectCachesGeneration;
}
