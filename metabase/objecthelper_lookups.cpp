// Lookups of objects by alias, uuid, parent and children, the menu
// structure of a subsystem, the type lookups and the derived attributes of
// an object (alias, caption, description, type alias, uuid, images, table
// and field names). Each derivation looks at special objects first, then
// at the object's cache entry, then at the per-unit caches, and only then
// runs the query of the object's unit. Entries are written through
// updateObjectCache, which stores them after the mutex is released.

#include "objecthelper.h"

#include <QMutexLocker>
#include "objecthelper_p.h"
#include "objecthelper_structures.h"

#include "dbsession.h"
#include "log.h"
#include "systemutils.h"
#include "userdataunitproperties.h"
#include "zvconstants.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <unordered_map>

namespace {

using namespace ObjectHelperPrivate;

// Purposes of the code and uuid pseudo fields. They have no row of their own to look up:
// getObjectByAliasFromDb and getObjectByUuidFromDb answer them at once with the asked purpose and
// the parent's id, so the parent has to be passed in with its id.
const QStringList &pseudoFieldPurposes()
{
    // Built at the first call and then shared, so the references handed out stay valid for the
    // life of the program.
    static const QStringList purposes{QStringLiteral("table_field_code"), QStringLiteral("table_field_uuid"),
                                      QStringLiteral("part_table_field_code"), QStringLiteral("part_table_field_uuid")};
    return purposes;
}

// Marks a derived attribute that came out empty, so that it is not derived
// again; callers get it trimmed.
const QString emptyMarker = QStringLiteral(" ");

// A derived text: the one read, else its fall-back, else the marker.
QString textOrFallback(const QString &text, const QString &fallback)
{
    // Tested without trimming, so a text made of blanks alone would count as present; the query
    // path hands over simplified texts, where blanks alone have already become an empty text.
    if (!text.isEmpty())
        return text;
    // The marker is a single blank, so isEmpty() is false for it. A caption that comes out empty
    // is stored as " ", and at the next call deriveText finds it, skips the query and hands out ""
    // after trimming. Storing "" instead would run the query at every call.
    return fallback.isEmpty() ? emptyMarker : fallback;
}

// The name is given without the colon that the placeholder has in the statement: "id" is bound to
// ":id".
QueryBindValue bind(const QString &name, const QVariant &value)
{
    return QueryBindValue(name, value, QueryBindValue::Default);
}

} // namespace

// ---- running one query -----------------------------------------------------------------------

QVariant ObjectHelper::fillObjectProperty(const ObjectInfo &objectInfo, QString queryStr, QString connectionName)
{
    return fillObjectPropertyFromDb(objectInfo, queryStr, connectionName);
}

// The same call with its arguments packed in a map: "oi" holds the object info as a nested map,
// "q" the statement and "cn" the connection name. A missing key gives an empty value.
QVariant ObjectHelper::fillObjectProperty(QVariantMap queryMap)
{
    return fillObjectProperty(ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                              queryMap.value(QStringLiteral("q")).toString(),
                              queryMap.value(QStringLiteral("cn")).toString());
}

// Runs a statement and returns the first column of its first row. An invalid variant comes back
// both when the statement fails and when it finds no row; the two are told apart by
// metabaseReadFailures, which grows only for the failure. deriveText relies on that difference to
// decide whether a value may be stored.
QVariant ObjectHelper::fillObjectPropertyFromDb(const ObjectInfo &objectInfo, QString queryStr, QString connectionName)
{
    QVariant result;
    if (!dbUtils)
        return result;
    QSqlQuery query(dbUtils->getDb(connectionName));
    // The id is the one value bound here, so a query of a unit that goes this way may use ":id"
    // and no other placeholder.
    const QueryBindValueList binds{bind(QStringLiteral("id"), QVariant::fromValue(objectInfo.objectId))};
    // The count is raised rather than reported, because the callers between here and deriveText
    // hand on plain texts and have no way to pass an error up.
    if (!dbUtils->execQuery(queryStr, binds, query, true, connectionName))
        ++metabaseReadFailures;
    else if (query.next())
        result = query.value(0);
    // Reached after success, after a failure and after an empty answer alike. The value was copied
    // into result before, so clearing the query does not touch it.
    dbUtils->clearQuery(query, connectionName);
    return result;
}

// ---- derived attributes ------------------------------------------------------------------------

bool ObjectHelper::userDataUnitProperties(const ObjectInfo &objectInfo, QVariantMap &properties) const
{
    // The checks go from the purpose to the key to the pointer, and each failure returns false
    // with the caller's map left as it was. Callers therefore read the map only after a true
    // answer.
    if (objectInfo.objectPurpose != QLatin1String(zv::userDataUnitPurpose))
        return false;
    const auto it = objectInfo.properties.constFind(QLatin1String(zv::userDataUnitPropertiesKey));
    if (it == objectInfo.properties.constEnd())
        return false;
    // The properties are held behind a shared pointer inside a variant. A variant of another type
    // converts to a null pointer, which the next test turns into "no properties" instead of a
    // dereference.
    const UserDataUnitPropertiesPointer pointer = it.value().value<UserDataUnitPropertiesPointer>();
    if (pointer.isNull())
        return false;
    properties = pointer->properties;
    return true;
}

// The common path of the text attributes. The member pointer names the field of ObjectCache, and
// derive computes the text when the field is empty or reload is set. The field is stored as
// derived, marker included, while the caller gets it trimmed. Fields are told apart by the member
// alone: they share the entry of the object and parent pair, so deriving a caption leaves a stored
// description as it is.
template <typename Derive>
QString ObjectHelper::deriveText(QString ObjectCache::*member, const ObjectInfo &objectInfo,
                                 const ObjectInfo &parentObjectInfo, bool reload, const Derive &derive)
{
    // Only the text is taken from the entry: a copy of the whole entry (its
    // object infos and field info) was most of a cached look-up's time.
    QString stored;
    // The lock covers the look-up and the copy of one string and ends with this block. It must be
    // gone before derive runs, since a derivation calls other fill functions that lock the same
    // mutex, as the description does when it falls back to the caption.
    if (!reload) {
        const QString key = objectCacheKey(QString(), objectInfo, parentObjectInfo);
        QMutexLocker locker(&mutex);
        const auto entry = objectCaches.constFind(key);
        if (entry != objectCaches.constEnd())
            stored = entry.value().*member;
    }
    // Emptiness is tested on the raw text: "" means not derived yet, while " " means derived and
    // found empty, and is returned as "" without a query.
    if (!stored.isEmpty() && !reload)
        return stored.trimmed();
    // Fall-backs derive other attributes, so everything runs before the
    // entry is taken for writing. A value one statement of which failed is
    // this call's answer only: kept, the fall-back (the unit's own caption,
    // "Справочник" for a table) would stand for the object's text here and,
    // stored, at every later start.
    const quint64 failures = metabaseReadFailures;
    // The counter is compared before and after, so a failure inside a nested derivation counts
    // too. If the description query finds nothing and the caption query it falls back to fails,
    // the count goes for example from 4 to 5, and the description is returned but not stored.
    const QString value = derive();
    if (metabaseReadFailures != failures)
        return value.trimmed();
    // The member and the text are captured by value, so the change does not depend on this frame.
    // It sets the one field and leaves the rest of the entry alone.
    updateObjectCache(QString(), objectInfo, parentObjectInfo, [member, value](ObjectCache &entry) {
        entry.*member = value;
    });
    return value.trimmed();
}

// Gets one text of an object from the cache of its unit or, failing that, from the unit's query. A
// null purposeCache means that the attribute has no such cache. The empty answer has several
// causes (no query, id 0, no row, failed statement), and the callers answer each of them with
// their fall-back.
QString ObjectHelper::runUnitTextQuery(const ObjectInfo &objectInfo, const QString &queryText,
                                       QHash<QString, QHash<DBSerial, QString>> *purposeCache,
                                       const QString &unitPurpose, bool reload, const QString &connectionName)
{
    // Id 0 stands for a kind rather than for an object, so there is no row to ask for and the
    // unit's own texts apply.
    if (queryText.isEmpty() || objectInfo.objectId == 0)
        return QString();
    // Presence is tested with contains(), not by the text being non-empty: an object whose text
    // was read as empty is answered here with "" and costs no statement. With reload the cache is
    // passed over and the database asked.
    if (purposeCache && !reload) {
        const auto unitTexts = purposeCache->constFind(unitPurpose);
        if (unitTexts != purposeCache->constEnd() && unitTexts->contains(objectInfo.objectId))
            return unitTexts->value(objectInfo.objectId);
    }
    // Line breaks and runs of blanks inside the text are folded into single blanks, so a caption
    // typed over two lines comes out as one line.
    return fillObjectProperty(objectInfo, queryText, connectionName).toString().simplified();
}

// The caption of the kind itself, without a look at an object or the database.
QString ObjectHelper::fillCaption(DataHelper::TaskPurpose purpose)
{
    return findObjectUnit(purpose).caption;
}

// The caption is the text other attributes fall back on: the description and the alias call this
// when their own query gives nothing. Its own last resort is the unit's caption, so an object
// without a caption is shown under the name of its kind.
QString ObjectHelper::fillObjectCaption(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    QVariantMap userProperties;
    // Returned even when empty, and without the object cache: the title comes from the properties
    // that travel with the object info, which may differ between two infos of the same id.
    if (userDataUnitProperties(objectInfo, userProperties))
        return userProperties.value(QStringLiteral("userDataSourceTitle")).toString();
    // Cached under an empty parent. cachedObjectTexts and objectTextIndex read the keys of exactly
    // this shape, so a parent passed here would hide the caption from both.
    return deriveText(&ObjectCache::caption, objectInfo, ObjectInfo(), reload, [&]() {
        const ObjectUnit unit = findObjectUnit(objectInfo);
        return textOrFallback(runUnitTextQuery(objectInfo, setTemplatesToQuery(unit.captionQuery), &captionCaches,
                                               unit.purpose, reload, connectionName),
                              unit.caption);
    });
}

QString ObjectHelper::fillObjectDescription(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    QVariantMap userProperties;
    if (userDataUnitProperties(objectInfo, userProperties))
        return userProperties.value(QStringLiteral("userDataSourceTitle")).toString();
    // Derived like the caption, except that the fall-back is the object's caption rather than a
    // text of the unit. As the caption itself falls back to the unit's caption, the order is own
    // description, own caption, caption of the kind, marker.
    return deriveText(&ObjectCache::description, objectInfo, ObjectInfo(), reload, [&]() {
        const ObjectUnit unit = findObjectUnit(objectInfo);
        QString value = runUnitTextQuery(objectInfo, setTemplatesToQuery(unit.descriptionQuery), &descriptionCaches,
                                         unit.purpose, reload, connectionName);
        // The nested call has its own cache entry field and its own failure check. It runs while
        // no lock is held, and reload is passed on so that a forced description is not built on an
        // old caption.
        if (value.isEmpty())
            value = fillObjectCaption(objectInfo, reload, connectionName);
        return value.isEmpty() ? emptyMarker : value;
    });
}

QString ObjectHelper::fillObjectAlias(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo, bool reload,
                                      QString connectionName)
{
    // A unit read from files is named by the data purpose of its unit in dataHelper. Nothing is
    // cached on this way, and without dataHelper the alias is empty.
    if (objectInfo.properties.value(QLatin1String(zv::dataUnitFromFilesProperty)).toBool())
        return dataHelper ? dataHelper->findDataUnit(objectInfo.objectPurpose).dataPurpose : QString();
    QVariantMap userProperties;
    if (userDataUnitProperties(objectInfo, userProperties)) {
        const QString alias = userProperties.value(QStringLiteral("tableMetaAlias")).toString();
        if (!alias.isEmpty())
            return alias;
    }
    userProperties.clear();
    // The parent's user properties are asked after the object's own, so an object that belongs to
    // a user data unit takes the alias of that unit. An empty alias in either place does not end
    // the search; the normal derivation follows.
    if (userDataUnitProperties(parentObjectInfo, userProperties)) {
        const QString alias = userProperties.value(QStringLiteral("tableMetaAlias")).toString();
        if (!alias.isEmpty())
            return alias;
    }
    // Here the parent is part of the cache key, unlike for the caption: a kind without an alias
    // query is named through its parent, so the same object can have one alias for each parent it
    // is asked with.
    return deriveText(&ObjectCache::alias, objectInfo, parentObjectInfo, reload, [&]() {
        const ObjectUnit unit = findObjectUnit(objectInfo);
        QString value;
        // The choice depends on whether the unit has a query at all, not on its answer. An own
        // query that finds no row does not lead to the parent's query but to the caption below.
        if (!unit.aliasQuery.isEmpty()) {
            value = runUnitTextQuery(objectInfo, setTemplatesToQuery(unit.aliasQuery), &aliasCaches, unit.purpose,
                                     reload, connectionName);
        } else {
            // A kind without an alias query of its own is named by its
            // parent's query, run for the parent; the aliases its unit's
            // cache query read for all its objects answer first.
            const ObjectUnit parentUnit = findObjectUnit(parentObjectInfo);
            const QString parentQuery = setTemplatesToQuery(parentUnit.aliasQuery);
            // Both parts are needed: without a parent id the parent's query has no row to name.
            // The value then stays empty and the caption takes over.
            if (!parentQuery.isEmpty() && parentObjectInfo.objectId != 0) {
                bool cached = false;
                if (!reload) {
                    const auto unitTexts = aliasCaches.constFind(unit.purpose);
                    // The presence is kept apart from the text, so an alias read as empty still
                    // counts as answered and does not send the parent's query.
                    cached = unitTexts != aliasCaches.constEnd() && unitTexts->contains(objectInfo.objectId);
                    if (cached)
                        value = unitTexts->value(objectInfo.objectId);
                }
                // The parent's object info is passed, so ":id" in the statement is the parent's id
                // and not that of the object being named.
                if (!cached)
                    value = fillObjectProperty(parentObjectInfo, parentQuery, connectionName).toString().simplified();
            }
        }
        // The last resort before the marker: an object without an alias is known by its caption,
        // which may contain blanks or the name of its kind. Code that needs a strict identifier
        // cannot count on getting one here.
        if (value.isEmpty())
            value = fillObjectCaption(objectInfo, reload, connectionName);
        return value.isEmpty() ? emptyMarker : value;
    });
}

// Answers all three texts under a single lock or none of them. True requires each stored text to
// be non-empty in its raw form, so the marker counts as known and comes out as "". On false the
// three output strings keep their old values, and the caller derives the texts one by one.
bool ObjectHelper::cachedObjectTexts(const ObjectInfo &objectInfo, QString &caption, QString &description,
                                     QString &typeAlias)
{
    // An object with properties (a user's data unit, a unit from files)
    // takes the calls' own ways.
    if (!objectInfo.properties.isEmpty())
        return false;
    // No parent in the key, the form under which the caption, the description and the type alias
    // are stored.
    const QString key = objectCacheKey(QString(), objectInfo, ObjectInfo());
    QMutexLocker locker(&mutex);
    const auto entry = objectCaches.constFind(key);
    if (entry == objectCaches.constEnd() || entry.value().caption.isEmpty() || entry.value().description.isEmpty()
        || entry.value().typeAlias.isEmpty())
        return false;
    caption = entry.value().caption.trimmed();
    description = entry.value().description.trimmed();
    typeAlias = entry.value().typeAlias.trimmed();
    return true;
}

// Gives the cache entries of one purpose as a list sorted by id, rebuilt when the cache has
// changed. The list holds pointers into objectCaches, so the caller must hold the mutex for the
// call and for as long as it uses the result, as objectTextsOfMany does.
const ObjectHelper::ObjectTextIndex &ObjectHelper::objectTextIndex(const QString &purpose)
{
    ObjectTextIndex &index = objectTextIndexes[purpose];
    // The address of the first entry is compared as well as the generation and the size, because
    // the kept pointers are worthless once the entries live elsewhere. Code that changes
    // objectCaches has to change at least one of the three, or the index would keep pointing at
    // old entries.
    const ObjectCache *first = objectCaches.isEmpty() ? nullptr : &objectCaches.constBegin().value();
    if (index.generation == objectCachesGeneration && index.size == objectCaches.size() && index.first == first)
        return index;
    // The three marks are taken before the scan and under the same lock, so they describe exactly
    // the state the pointers are collected from.
    index.generation = objectCachesGeneration;
    index.size = objectCaches.size();
    index.first = first;
    index.entries.clear();
    // The keys ".<purpose>.<id>..0".
    QString prefix;
    prefix.reserve(purpose.size() + 2);
    prefix += QLatin1Char('.');
    prefix += purpose;
    prefix += QLatin1Char('.');
    // The end of a key made with no alias in front and no parent behind. For the purpose
    // "dict_table" the key ".dict_table.42..0" has the prefix ".dict_table.", the digits "42" and
    // this suffix.
    const QLatin1String suffix("..0");
    for (auto it = objectCaches.constBegin(); it != objectCaches.constEnd(); ++it) {
        const QString &key = it.key();
        // The length is tested first: a key no longer than prefix and suffix together has no room
        // for an id, and the two could otherwise overlap in it.
        if (key.size() <= prefix.size() + suffix.size() || !key.startsWith(prefix) || !key.endsWith(suffix))
            continue;
        // The id is read digit by digit in place, without cutting a string out of each key of the
        // cache. Any other character between prefix and suffix, such as a dot or a minus sign,
        // ends the loop and the key is left out; the half-built number is then dropped.
        DBSerial id = 0;
        bool digits = true;
        for (int i = prefix.size(); i < key.size() - suffix.size() && digits; ++i) {
            const ushort c = key.at(i).unicode();
            digits = c >= '0' && c <= '9';
            id = id * 10 + (c - '0');
        }
        if (digits)
            index.entries.emplace_back(id, &it.value());
    }
    // The binary search in objectTextsOfMany needs this order; the cache is walked in the order of
    // its keys' container, which is not the numeric order of the ids.
    std::sort(index.entries.begin(), index.entries.end(),
              [](const std::pair<DBSerial, const ObjectCache *> &a, const std::pair<DBSerial, const ObjectCache *> &b) {
                  return a.first < b.first;
              });
    return index;
}

// Caption, description and type alias of many objects of one kind, in the order of ids: result[i]
// belongs to ids[i], and an id met twice is answered at both places. The cached texts are
// collected under one lock; the rest is derived after it, with statements for single objects where
// the caches of the unit cannot tell.
QVector<ObjectHelper::ObjectTexts> ObjectHelper::objectTextsOfMany(const QString &purpose,
                                                                   const QVector<DBSerial> &ids,
                                                                   QString connectionName)
{
    QVector<ObjectTexts> result(ids.size());
    if (ids.isEmpty())
        return result;
    if (checkObjectIsItem(ObjectInfo(purpose))) {
        // The objects of an item kind share one entry, filled by the first
        // one derived: object by object, as the calls go.
        for (int i = 0; i < ids.size(); ++i) {
            const ObjectInfo object(purpose, ids.at(i), 0);
            ObjectTexts &texts = result[i];
            // Asked again for every object, because the first one derived fills the entry that the
            // following ones find here.
            if (!cachedObjectTexts(object, texts.caption, texts.description, texts.typeAlias)) {
                texts.caption = fillObjectCaption(object, false, connectionName);
                texts.description = fillObjectDescription(object, false, connectionName);
                texts.typeAlias = fillObjectTypeAlias(object, false, connectionName);
            }
        }
        return result;
    }
    // The objects with a text not cached, and which of the three are.
    struct MissingTexts
    {
        // Position in ids and result, not an object id, so that repeated ids stay apart.
        int at;
        // True means that the text was in the cache and is already in the result; the second pass
        // skips it.
        bool caption, description, typeAlias;
    };
    QVector<MissingTexts> missing;
    {
        // The entries by id: the ids asked come mostly in their order, so
        // the searches stay near each other.
        QMutexLocker locker(&mutex);
        // A reference to an index full of pointers into the cache. It is used inside this block
        // only: the derivations further down lock the same mutex and write to the cache, which may
        // make the index stale.
        const std::vector<std::pair<DBSerial, const ObjectCache *>> &entries = objectTextIndex(purpose).entries;
        for (int i = 0; i < ids.size(); ++i) {
            const DBSerial id = ids.at(i);
            const auto entry = std::lower_bound(entries.begin(), entries.end(), id,
                                                [](const std::pair<DBSerial, const ObjectCache *> &e, DBSerial value) {
                                                    return e.first < value;
                                                });
            if (entry == entries.end() || entry->first != id) {
                // No entry at all, so all three texts are to be derived. An entry with some of the
                // texts goes through the finer test below.
                missing << MissingTexts{i, false, false, false};
                continue;
            }
            // A text not cached stays empty and is derived below; the
            // cached ones are given trimmed, as the calls give them.
            ObjectTexts &texts = result[i];
            const ObjectCache &cached = *entry->second;
            // The raw texts are tested, so a text stored as the marker is not listed as missing,
            // though it appears in the result as "".
            if (cached.caption.isEmpty() || cached.description.isEmpty() || cached.typeAlias.isEmpty())
                missing << MissingTexts{i, !cached.caption.isEmpty(), !cached.description.isEmpty(),
                                        !cached.typeAlias.isEmpty()};
            if (!cached.caption.isEmpty())
                texts.caption = cached.caption.trimmed();
            if (!cached.description.isEmpty())
                texts.description = cached.description.trimmed();
            if (!cached.typeAlias.isEmpty())
                texts.typeAlias = cached.typeAlias.trimmed();
        }
    }
    if (missing.isEmpty())
        return result;

    // The texts not cached yet, as the three calls derive them: the unit
    // and its queries once for all the objects.
    const ObjectUnit unit = findObjectUnit(purpose);
    // Prepared once, since the templates do not depend on the object. An empty query text is
    // meaningful: it says that the kind has no such query and that the unit's own text applies.
    const QString captionQuery = setTemplatesToQuery(unit.captionQuery);
    const QString descriptionQuery = setTemplatesToQuery(unit.descriptionQuery);
    const QString typeAliasQuery = setTemplatesToQuery(unit.typeAliasQuery);
    // Gives a pointer into the per-unit cache, or null when the unit has no texts there. The
    // caches are used in place, so they must not be changed while the loop below still holds these
    // pointers.
    const auto unitTextsOf = [&unit](const QHash<QString, QHash<DBSerial, QString>> &caches) {
        const auto found = caches.constFind(unit.purpose);
        return found == caches.constEnd() ? nullptr : &found.value();
    };
    const QHash<DBSerial, QString> *captions = unitTextsOf(captionCaches);
    const QHash<DBSerial, QString> *descriptions = unitTextsOf(descriptionCaches);
    // A text its unit's query gives for the object: "" without a query or
    // an id, the text the cache query read, or false when only a statement
    // for the object would tell.
    const auto unitText = [](const QString &query, const QHash<DBSerial, QString> *texts, DBSerial id,
                             QString &value) {
        value.clear();
        // True with an empty value: the answer is known without a statement, as runUnitTextQuery
        // returns an empty text in the same two cases.
        if (query.isEmpty() || id == 0)
            return true;
        if (!texts)
            return false;
        const auto found = texts->constFind(id);
        // Not in the cache does not mean empty: the object may be newer than the cache, so its own
        // statement has to decide.
        if (found == texts->constEnd())
            return false;
        value = found.value();
        return true;
    };
    // The order of the three parts matters: texts.caption has to be set, from the cache or by the
    // first part, before the description can fall back on it.
    for (const MissingTexts &cached : qAsConst(missing)) {
        const int i = cached.at;
        const DBSerial id = ids.at(i);
        const ObjectInfo object(purpose, id, 0);
        ObjectTexts &texts = result[i];
        bool setCaption = false, setDescription = false, setTypeAlias = false;
        QString caption, description, typeAlias;
        if (!cached.caption) {
            if (unitText(captionQuery, captions, id, caption)) {
                // The same fall-back as in fillObjectCaption. With the text "" and the unit
                // caption "Table", the entry and the result both get "Table"; if both are empty,
                // the entry gets the marker and the result "".
                caption = textOrFallback(caption, unit.caption);
                setCaption = true;
                texts.caption = caption.trimmed();
            } else {
                // The single call stores its text itself, or does not store it if its statement
                // failed. setCaption stays false, so the write at the end does not touch that
                // decision.
                texts.caption = fillObjectCaption(object, false, connectionName);
            }
        }
        if (!cached.description) {
            if (unitText(descriptionQuery, descriptions, id, description)) {
                // The caption, as fillObjectCaption gives it.
                description = textOrFallback(description, texts.caption);
                setDescription = true;
                texts.description = description.trimmed();
            } else {
                texts.description = fillObjectDescription(object, false, connectionName);
            }
        }
        if (!cached.typeAlias) {
            // Type aliases have no per-unit cache here, so only the case that needs no statement
            // is settled in place; an object with a type alias query goes to fillObjectTypeAlias.
            if (typeAliasQuery.isEmpty() || id == 0) {
                // The fall-back is the unit's caption, which is what fillCaption gives for the
                // same purpose.
                typeAlias = textOrFallback(unit.typeAlias, unit.caption);
                setTypeAlias = true;
                texts.typeAlias = typeAlias.trimmed();
            } else {
                texts.typeAlias = fillObjectTypeAlias(object, false, connectionName);
            }
        }
        // Up to three texts go into the entry with one update instead of three. Only the flagged
        // fields are assigned; the others may have been stored a moment ago by the single calls
        // above and would be overwritten with empty strings.
        if (setCaption || setDescription || setTypeAlias)
            updateObjectCache(QString(), object, ObjectInfo(), [&](ObjectCache &entry) {
                if (setCaption)
                    entry.caption = caption;
                if (setDescription)
                    entry.description = description;
                if (setTypeAlias)
                    entry.typeAlias = typeAlias;
            });
    }
    return result;
}

QString ObjectHelper::fillObjectTypeAlias(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    // A fixed name for units read from files, given before any cache or query is used.
    if (objectInfo.properties.value(QLatin1String(zv::dataUnitFromFilesProperty)).toBool())
        return QStringLiteral("Метаданные");
    QVariantMap userProperties;
    // The user's type alias counts only when it is not empty; otherwise the unit decides as for
    // any other object.
    if (userDataUnitProperties(objectInfo, userProperties)) {
        const QString typeAlias = userProperties.value(QStringLiteral("tableTypeMetaAlias")).toString();
        if (!typeAlias.isEmpty())
            return typeAlias;
    }
    return deriveText(&ObjectCache::typeAlias, objectInfo, ObjectInfo(), reload, [&]() {
        const ObjectUnit unit = findObjectUnit(objectInfo);
        const QString queryText = setTemplatesToQuery(unit.typeAliasQuery);
        QString value;
        // Without a query, or for a kind asked with id 0, the unit's own type alias is the answer.
        // When a query is run and gives nothing, the unit's type alias is not tried; the caption
        // of the kind comes next.
        if (queryText.isEmpty() || objectInfo.objectId == 0)
            value = unit.typeAlias;
        else
            value = fillObjectProperty(objectInfo, queryText, connectionName).toString().simplified();
        // fillCaption and not fillObjectCaption: a type alias names the kind, so the caption of
        // the single object would be wrong here.
        if (value.isEmpty())
            value = fillCaption(objectInfo.objectPurpose);
        return value.isEmpty() ? emptyMarker : value;
    });
}

QString ObjectHelper::fillObjectTableTypeAlias(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                               bool reload, QString connectionName)
{
    // An item of a dictionary is presented under the type of the table it belongs to, so the
    // parent is asked instead. The parent has to be given for such an object.
    if (getSimpleObjectInfo(objectInfo).objectPurpose == QLatin1String("dict_item"))
        return fillObjectTypeAlias(parentObjectInfo, reload, connectionName);
    return fillObjectTypeAlias(objectInfo, reload, connectionName);
}

// An object without a uuid is identified by its alias, and through it by its caption. The result
// is thus a uuid only for kinds whose query gives one.
QString ObjectHelper::fillObjectUuid(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    return deriveText(&ObjectCache::uuid, objectInfo, ObjectInfo(), reload, [&]() {
        const ObjectUnit unit = findObjectUnit(objectInfo);
        // A null cache: uuids are not read ahead for a whole unit, so each object not yet in the
        // object cache costs a statement.
        QString value = runUnitTextQuery(objectInfo, setTemplatesToQuery(unit.uuidQuery), nullptr, unit.purpose,
                                         reload, connectionName);
        if (value.isEmpty())
            value = fillObjectAlias(objectInfo, ObjectInfo(), reload, connectionName);
        return value.isEmpty() ? emptyMarker : value;
    });
}

QString ObjectHelper::fillObjectImageSuffix(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    // An empty string returned by the lambda is stored as it is. deriveText takes it for "not
    // derived", which is how the question gets asked again.
    return deriveText(&ObjectCache::imageSuffix, objectInfo, ObjectInfo(), reload, [&]() {
        const ObjectUnit unit = findObjectUnit(objectInfo);
        const QString queryText = setTemplatesToQuery(unit.imageSuffixQuery);
        // Only an object that cannot be asked gets the marker; an empty
        // answer is asked for again next time.
        if (queryText.isEmpty() || objectInfo.objectId == 0)
            return emptyMarker;
        return runUnitTextQuery(objectInfo, queryText, &imageSuffixCaches, unit.purpose, reload, connectionName);
    });
}

// Images are variants, so this goes its own way beside deriveText. A stored value counts when it
// is not null; an object without an image has nothing to tell that it was asked before and runs
// its query again at each call.
QVariant ObjectHelper::fillObjectImageData(const ObjectInfo &objectInfo, bool forMenu, bool reload,
                                           QString connectionName)
{
    // The menu image and the normal image are two fields of one entry, and the same flag picks the
    // query below, so the two cannot get mixed up.
    QVariant ObjectCache::*member = forMenu ? &ObjectCache::menuImage : &ObjectCache::image;
    const QVariant stored = objectCacheCopy(QString(), objectInfo, ObjectInfo()).*member;
    if (!stored.isNull() && !reload)
        return stored;
    const ObjectUnit unit = findObjectUnit(objectInfo);
    const QString queryText = setTemplatesToQuery(forMenu ? unit.menuImageQuery : unit.imageQuery);
    // Starts with the stored value, so that a kind without an image query falls into the "nothing
    // changed" exit below instead of writing a null.
    QVariant value = stored;
    if (!queryText.isEmpty())
        value = fillObjectProperty(objectInfo, queryText, connectionName);
    // An object without an image (most of them) would otherwise have its
    // unchanged entry written to the stored cache at every call: a menu
    // bar's worth of writes at each login.
    if (value.isNull() == stored.isNull() && value == stored)
        return value;
    // Reached only when the value differs from the stored one, either in being null or in its
    // content.
    updateObjectCache(QString(), objectInfo, ObjectInfo(), [member, value](ObjectCache &entry) {
        entry.*member = value;
    });
    return value;
}

// Physical name of the table behind a table or a field. Here null and empty differ: null means
// that no name has been read, and empty is an answer that is kept. That is why isNull() is tested
// and no marker is used.
QString ObjectHelper::fillObjectTableName(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    const QString stored = objectCacheCopy(QString(), objectInfo, ObjectInfo()).tableName;
    if (!stored.isNull() && !reload)
        return stored.trimmed();
    QString value;
    // All table kinds live in t_table, so one statement by id serves each of them.
    if (tablePurposes().contains(objectInfo.objectPurpose)) {
        const QString text =
            QStringLiteral("SELECT t_table.name_short AS table_name FROM %1.t_table t_table WHERE t_table.id=:id");
        value = fillObjectProperty(objectInfo, text.arg(metaSchema), connectionName).toString();
    } else if (objectInfo.objectPurpose == QLatin1String("table_field")
               || objectInfo.objectPurpose == QLatin1String("part_table_field")) {
        const QString text = QStringLiteral("SELECT t_table_field.table_id AS table_id FROM %1.t_table_field "
                                            "t_table_field WHERE t_table_field.id=:id");
        // For a field this takes two steps: the id of its table, then the name of that table
        // through this same function, which keeps the table's name in the table's own entry.
        // Further fields of the table then need the first step only.
        const DBSerial tableId = toId(fillObjectProperty(objectInfo, text.arg(metaSchema), connectionName));
        // The table is asked as a "dict_table" whatever its real kind is. The statement filters by
        // id alone, so the name is right, but the cache entry is the one of that purpose and id.
        value = fillObjectTableName(ObjectInfo(QStringLiteral("dict_table"), tableId), false,
                                    DBUtils::defaultConnectionName);
    } else {
        // Any other kind has no table name; what the entry holds, normally nothing, is returned
        // without a query or a write.
        return stored.trimmed();
    }
    // A table that is not there (yet) gives a null name, which is derived
    // again at the next call; an empty name read from its row stays. A null
    // name over a null one changes nothing and is not written again.
    if (!(value.isNull() && stored.isNull()))
        updateObjectCache(QString(), objectInfo, ObjectInfo(),
                          [value](ObjectCache &entry) { entry.tableName = value; });
    return value.trimmed();
}

QString ObjectHelper::fillObjectFieldName(const ObjectInfo &objectInfo, bool reload, QString connectionName)
{
    // Null means "not read yet", as in fillObjectTableName, so an empty name that came from a row
    // is not asked for again.
    const QString stored = objectCacheCopy(QString(), objectInfo, ObjectInfo()).fieldName;
    if (!stored.isNull() && !reload)
        return stored.trimmed();
    // Only the two kinds that live in t_table_field can be asked; the pseudo fields for code and
    // uuid get the stored value, normally an empty name.
    if (objectInfo.objectPurpose != QLatin1String("table_field")
        && objectInfo.objectPurpose != QLatin1String("part_table_field"))
        return stored.trimmed();
    const QString text = QStringLiteral(
        "SELECT t_table_field.name_short AS field_name FROM %1.t_table_field t_table_field WHERE t_table_field.id=:id");
    const QString value = fillObjectProperty(objectInfo, text.arg(metaSchema), connectionName).toString();
    // As the table name: a field not there is asked for again.
    if (!(value.isNull() && stored.isNull()))
        updateObjectCache(QString(), objectInfo, ObjectInfo(),
                          [value](ObjectCache &entry) { entry.fieldName = value; });
    return value.trimmed();
}

QString ObjectHelper::getObjectTypeAlias(DataHelper::TaskPurpose objectPurpose)
{
    // Asked with id 0, so no type alias query runs: the answer is the unit's type alias or, if
    // that is empty, its caption. This is the word that stands in front of the dot in a full
    // alias.
    return fillObjectTypeAlias(ObjectInfo(objectPurpose), false, DBUtils::defaultConnectionName);
}

// ---- lookups by alias and uuid ---------------------------------------------------------------

ObjectHelper::ObjectInfo ObjectHelper::getObjectByAlias(QString _objectAlias)
{
    // Splits a full alias into type, table and part table. With T as the type alias of
    // "dict_table", "T.Goods" gives the dict_table "Goods", and "T.Goods.Prices" gives the
    // part_table "Prices". Empty parts are dropped, so a doubled dot does not shift the positions.
    const QStringList parts = _objectAlias.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    QString purpose = QStringLiteral("dict_table");
    QString parentPurpose = QStringLiteral("dict_tables");
    // The default is the whole text as the alias of a dictionary table. It stands for a text with
    // a single part and for one whose first word is none of the known type aliases.
    QString alias = _objectAlias;
    if (parts.size() >= 2) {
        const QString first = parts.first();
        if (first == getObjectTypeAlias(QStringLiteral("dict_table"))) {
            if (parts.size() == 2) {
                alias = parts.at(1);
            } else {
                purpose = QStringLiteral("part_table");
                parentPurpose = QStringLiteral("part_tables");
                // The part table is looked up by the last of the three names. The owner's name in
                // the middle is not used, so the alias of a part table has to identify it without
                // its owner.
                alias = parts.at(2);
            }
        } else if (first == getObjectTypeAlias(QStringLiteral("function_table"))) {
            if (parts.size() == 2) {
                purpose = QStringLiteral("function_table");
                parentPurpose = QStringLiteral("function_tables");
                alias = parts.at(1);
            } else {
                purpose = QStringLiteral("part_table");
                parentPurpose = QStringLiteral("part_tables");
                alias = parts.at(2);
            }
        } else if (first == getObjectTypeAlias(QStringLiteral("register_table"))) {
            // Register tables have no branch for part tables: from the third part on the text is
            // ignored.
            purpose = QStringLiteral("register_table");
            parentPurpose = QStringLiteral("register_tables");
            alias = parts.at(1);
        }
    }
    // The parent is passed as a bare collection purpose without an id. It is part of the cache
    // key, so a caller that uses another parent for the same alias gets a separate entry.
    return getObjectByAlias(alias, ObjectInfo(purpose), ObjectInfo(parentPurpose));
}

ObjectHelper::ObjectInfo ObjectHelper::getObjectByAlias(QString _objectAlias, const ObjectInfo &objectInfo,
                                                        const ObjectInfo &parentObjectInfo)
{
    // The type prefix is cut off before the cache is asked, so "T.Goods" and "Goods" share one
    // entry and the statement compares the bare alias. An alias without the prefix passes
    // unchanged.
    const QString prefix = fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName) + QLatin1Char('.');
    QString alias = _objectAlias;
    if (alias.startsWith(prefix))
        alias.remove(0, prefix.size());
    ObjectInfo result = objectCacheCopy(alias, objectInfo, parentObjectInfo).resultObjectInfo;
    if (!result.isEmpty())
        return result;
    result = getObjectByAliasFromDb(alias, objectInfo, parentObjectInfo);
    // Only a hit is stored. A miss costs a statement each time, and in return an object created
    // later is found without clearing the cache.
    if (!result.isEmpty())
        updateObjectCache(alias, objectInfo, parentObjectInfo,
                          [result](ObjectCache &entry) { entry.resultObjectInfo = result; });
    return result;
}

// The map form of the call: "oa" is the alias, "oi" the object and "poi" its parent. The result
// goes back as a map as well.
QVariant ObjectHelper::getObjectByAlias(QVariantMap queryMap)
{
    return getObjectByAlias(queryMap.value(QStringLiteral("oa")).toString(),
                            ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                            ObjectInfo(queryMap.value(QStringLiteral("poi")).toMap()))
        .toMap(false);
}

namespace {

// Runs a lookup statement and reads its first row: the id, and the purpose
// of the table type when the statement has that column.
ObjectHelper::ObjectInfo readLookup(ObjectHelper *helper, const QString &text, const QueryBindValueList &binds,
                                    const QString &requestedPurpose)
{
    ObjectHelper::ObjectInfo result;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    if (dbUtils->execQuery(text, binds, query, true, connectionName) && query.next()) {
        // The first column must be the id and the second, if there is one, the short name of the
        // table type. The statements of both lookups keep to that order.
        result.objectId = toId(query.value(0));
        QString purpose;
        // The purpose found may differ from the one asked. A lookup for "dict_table" whose row
        // belongs to another table type returns the purpose of that type. The '' that some
        // statements select, or a statement with one column, leaves the requested purpose in
        // place.
        if (query.record().count() > 1)
            purpose = helper->getObjectPurposeByAlias(query.value(1).toString());
        result.objectPurpose = purpose.isEmpty() ? requestedPurpose : purpose;
    }
    // Run after a failure too; in that case, and without a row, the result is still the empty
    // object info that callers read as "not found".
    dbUtils->clearQuery(query, connectionName);
    return result;
}

} // namespace

// Chooses the statement by the purpose asked. Some kinds are answered without the database; a kind
// that is not listed gives an empty object info, which getObjectByAlias does not store.
ObjectHelper::ObjectInfo ObjectHelper::getObjectByAliasFromDb(QString objectAlias, const ObjectInfo &objectInfo,
                                                              const ObjectInfo &parentObjectInfo)
{
    const QString purpose = objectInfo.objectPurpose;
    // Comes back with the id it was asked with; the alias is not looked at.
    if (purpose == QLatin1String("xsd_item"))
        return ObjectInfo(purpose, objectInfo.objectId);
    // The pseudo field takes the id of its table, so no statement is needed. This stands before
    // the test of dbUtils and works without a connection too.
    if (pseudoFieldPurposes().contains(purpose))
        return ObjectInfo(purpose, parentObjectInfo.objectId);
    if (!dbUtils)
        return ObjectInfo();

    QString text;
    QueryBindValueList binds{bind(QStringLiteral("objectAlias"), objectAlias)};
    // One statement for all table kinds: it does not filter by the kind but reads it, and
    // readLookup takes the purpose from there.
    if (tablePurposes().contains(purpose)) {
        text = QStringLiteral("SELECT t_table.id AS objectId, t_table_type.name_short AS objectPurpose FROM "
                              "%1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
                              "t_table.table_type_id) WHERE t_table.alias=:objectAlias");
    } else if (purpose == QLatin1String("procedure")) {
        // Procedures are compared by their short name, unlike the other kinds, which are compared
        // by an alias column.
        text = QStringLiteral("SELECT t_procedure.id AS objectId,'' AS objectPurpose FROM %1.t_procedure "
                              "t_procedure WHERE t_procedure.name_short=:objectAlias");
    } else if (purpose == QLatin1String("table_field") || purpose == QLatin1String("part_table_field")) {
        // A field alias is looked for within one table, as several tables may have a field of the
        // same alias. The parent's id must therefore be set; the parent's purpose plays no part.
        text = QStringLiteral("SELECT t_table_field.id AS objectId,'' AS objectPurpose FROM %1.t_table_field "
                              "t_table_field JOIN %1.t_table t_table ON (t_table.id = t_table_field.table_id) WHERE "
                              "t_table_field.alias=:objectAlias AND t_table.id=:parentObjectId");
        binds.append(bind(QStringLiteral("parentObjectId"), QVariant::fromValue(parentObjectInfo.objectId)));
    } else if (purpose == QLatin1String("table_field_group")) {
        text = QStringLiteral("SELECT t_table_field_group.id AS objectId,'' AS objectPurpose FROM "
                              "%1.t_table_field_group t_table_field_group JOIN %1.t_table t_table ON (t_table.id = "
                              "t_table_field_group.table_id) WHERE t_table_field_group.alias=:objectAlias AND "
                              "t_table.id=:parentObjectId");
        binds.append(bind(QStringLiteral("parentObjectId"), QVariant::fromValue(parentObjectInfo.objectId)));
    } else if (purpose == QLatin1String("common_type") || purpose == QLatin1String("linked_type")) {
        text = QStringLiteral("SELECT t_type.id AS objectId,'' AS objectPurpose FROM %1.t_type t_type WHERE "
                              "t_type.alias=:objectAlias");
    } else {
        return ObjectInfo();
    }
    // The schema replaces every "%1" of the statement at once. The alias is bound and not
    // inserted, so its characters cannot change the statement.
    return readLookup(this, text.arg(metaSchema), binds, purpose);
}

ObjectHelper::ObjectInfo ObjectHelper::getObjectByUuid(QString _objectUuid, const ObjectInfo &objectInfo,
                                                       const ObjectInfo &parentObjectInfo)
{
    // The uuid takes the place of the alias in the cache key. The entries share one cache with
    // those of getObjectByAlias but are told apart by that text.
    ObjectInfo result = objectCacheCopy(_objectUuid, objectInfo, parentObjectInfo).resultObjectInfo;
    if (!result.isEmpty())
        return result;
    result = getObjectByUuidFromDb(_objectUuid, objectInfo, parentObjectInfo);
    if (!result.isEmpty())
        updateObjectCache(_objectUuid, objectInfo, parentObjectInfo,
                          [result](ObjectCache &entry) { entry.resultObjectInfo = result; });
    return result;
}

QVariant ObjectHelper::getObjectByUuid(QVariantMap queryMap)
{
    return getObjectByUuid(queryMap.value(QStringLiteral("ou")).toString(),
                           ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                           ObjectInfo(queryMap.value(QStringLiteral("poi")).toMap()))
        .toMap(false);
}

// The counterpart of getObjectByAliasFromDb with the uuid column in the condition. It covers fewer
// kinds: field groups are not among them and give an empty object info.
ObjectHelper::ObjectInfo ObjectHelper::getObjectByUuidFromDb(QString objectUuid, const ObjectInfo &objectInfo,
                                                             const ObjectInfo &parentObjectInfo)
{
    const QString purpose = objectInfo.objectPurpose;
    if (pseudoFieldPurposes().contains(purpose))
        return ObjectInfo(purpose, parentObjectInfo.objectId);
    if (!dbUtils)
        return ObjectInfo();

    QString text;
    QueryBindValueList binds{bind(QStringLiteral("objectUuid"), objectUuid)};
    if (tablePurposes().contains(purpose)) {
        text = QStringLiteral("SELECT t_table.id AS objectId, t_table_type.name_short AS objectPurpose FROM "
                              "%1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
                              "t_table.table_type_id) WHERE t_table.uuid=:objectUuid");
    } else if (purpose == QLatin1String("procedure")) {
        // One column only, so readLookup keeps the purpose that was asked for.
        text = QStringLiteral(
            "SELECT t_procedure.id AS objectId FROM %1.t_procedure t_procedure WHERE t_procedure.uuid=:objectUuid");
    } else if (purpose == QLatin1String("table_field") || purpose == QLatin1String("part_table_field")) {
        // The table's id is required here as well, even with a uuid: a field of another table is
        // not found.
        text = QStringLiteral("SELECT t_table_field.id AS objectId FROM %1.t_table_field t_table_field JOIN "
                              "%1.t_table t_table ON (t_table.id = t_table_field.table_id) WHERE "
                              "t_table_field.uuid=:objectUuid AND t_table.id=:parentObjectId");
        binds.append(bind(QStringLiteral("parentObjectId"), QVariant::fromValue(parentObjectInfo.objectId)));
    } else if (purpose == QLatin1String("common_type") || purpose == QLatin1String("linked_type")) {
        text = QStringLiteral("SELECT t_type.id AS objectId FROM %1.t_type t_type WHERE t_type.uuid=:objectUuid");
    } else {
        return ObjectInfo();
    }
    return readLookup(this, text.arg(metaSchema), binds, purpose);
}

// ---- parents and children ---------------------------------------------------------------------

ObjectHelper::ObjectInfo ObjectHelper::getObjectParent(const ObjectInfo &objectInfo, QString connectionName)
{
    // The fixed answers come first: a pseudo field of a part table has the same id as its table,
    // and a table of the three main kinds belongs to a collection without an id. Everything else
    // needs a statement.
    const QString purpose = objectInfo.objectPurpose;
    if (purpose == QLatin1String("part_table_field_code") || purpose == QLatin1String("part_table_field_uuid"))
        return ObjectInfo(QStringLiteral("part_table"), objectInfo.objectId);
    if (purpose == QLatin1String("dict_table"))
        return ObjectInfo(QStringLiteral("dict_tables"));
    if (purpose == QLatin1String("function_table"))
        return ObjectInfo(QStringLiteral("function_tables"));
    if (purpose == QLatin1String("register_table"))
        return ObjectInfo(QStringLiteral("register_tables"));
    return getObjectParentFromDb(objectInfo, connectionName);
}

QVariant ObjectHelper::getObjectParent(QVariantMap queryMap)
{
    return getObjectParent(ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                           queryMap.value(QStringLiteral("cn")).toString())
        .toMap(false);
}

// Reads the owner of a part table or of a field, together with the owner's real table type. Kinds
// outside the two groups, and objects whose row is missing, give an empty object info.
ObjectHelper::ObjectInfo ObjectHelper::getObjectParentFromDb(const ObjectInfo &objectInfo, QString connectionName)
{
    static const QStringList fieldPurposes{QStringLiteral("table_field"), QStringLiteral("part_table_field"),
                                           QStringLiteral("virtual_part_table_field"),
                                           QStringLiteral("register_dimension_field"),
                                           QStringLiteral("register_value_field")};
    const QString purpose = objectInfo.objectPurpose;
    QString text;
    if (purpose == QLatin1String("part_table") || purpose == QLatin1String("virtual_part_table")) {
        // The owner is the table that the part table's "link" field refers to.
        text = QStringLiteral(
            "SELECT t_type.table_id AS parentObjectId, t_parent_table_type.name_short AS parentPurpose FROM "
            "%1.t_table t_table JOIN %1.t_table_field t_table_field ON (t_table_field.table_id = t_table.id) JOIN "
            "%1.t_type t_type ON (t_type.id = t_table_field.type_id) JOIN %1.t_table t_parent_table ON "
            "(t_parent_table.id = t_type.table_id) JOIN %1.t_table_type t_parent_table_type ON "
            "(t_parent_table_type.id = t_parent_table.table_type_id) WHERE t_table.id=:id AND "
            "t_table_field.name_short='link'");
    } else if (fieldPurposes.contains(purpose)) {
        // For a field the owner is the table it is stored in; no type has to be followed as for a
        // part table.
        text = QStringLiteral(
            "SELECT t_table_field.table_id AS parentObjectId, t_parent_table_type.name_short AS parentPurpose FROM "
            "%1.t_table_field t_table_field JOIN %1.t_table t_parent_table ON (t_parent_table.id = "
            "t_table_field.table_id) JOIN %1.t_table_type t_parent_table_type ON (t_parent_table_type.id = "
            "t_parent_table.table_type_id) WHERE t_table_field.id=:id");
    } else {
        return ObjectInfo();
    }
    ObjectInfo result;
    if (!dbUtils)
        return result;
    QSqlQuery query(dbUtils->getDb(connectionName));
    const QueryBindValueList binds{bind(QStringLiteral("id"), QVariant::fromValue(objectInfo.objectId))};
    // The first row decides. The purpose comes from the type name in the second column, so a field
    // of a part table gets that part table and not a general table purpose.
    if (dbUtils->execQuery(text.arg(metaSchema), binds, query, true, connectionName) && query.next()) {
        result.objectId = toId(query.value(0));
        result.objectPurpose = getObjectPurposeByAlias(query.value(1).toString());
    }
    dbUtils->clearQuery(query, connectionName);
    return result;
}

// Groups a cached child list by parent, so that the children of one parent are found without
// walking the list. runs gives for a parent the range from first up to but not including second,
// and places turns each position of that range into a position in the list.
const ObjectHelper::ObjectChildIndex &ObjectHelper::objectChildIndex(const QString &key,
                                                                    const QList<ObjectChildCache> &children)
{
    ObjectChildIndex &index = objectsChildsIndexes[key];
    // The index keeps a shared copy of the list it was built from. When the cached list is changed
    // or replaced, the two no longer share their data and the index is built anew, so whoever
    // changes the cache need not tell the index.
    if (index.children.isSharedWith(children) && index.places.size() == children.size())
        return index;
    // Holding the copy also keeps the rows alive that places refers to. It is cheap, as QList
    // shares its data until one side is written.
    index.children = children;
    index.runs.clear();
    index.places.clear();
    // Counted by parent first, then each child put at its parent's next
    // place: a parent's children keep the list's order.
    QHash<DBSerial, QPair<int, int>> runs;
    runs.reserve(children.size() / 4 + 1);
    for (const ObjectChildCache &entry : children)
        ++runs[entry.parentId].second;
    // For the parents 7, 9, 7 the counts are two and one. If 7 is met first, it gets the range
    // from 0 and 9 the range from 2; filling then gives places 0, 2, 1, with the ranges 0 to 2 and
    // 2 to 3. The order among the parents is that of the hash and does not matter.
    int first = 0;
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        const int count = it->second;
        it->first = first;
        // From here on second is no longer the count but the next free place. The fill loop moves
        // it on, and after the last child it stands at the end of the range.
        it->second = first;
        first += count;
    }
    QVector<int> places(children.size());
    for (int i = 0; i < children.size(); ++i) {
        QPair<int, int> &run = runs[children.at(i).parentId];
        places[run.second++] = i;
    }
    index.places = std::move(places);
    index.runs = std::move(runs);
    return index;
}

// Finds the children of one object that have the asked purpose, from the cached list of the child
// unit if there is one, otherwise by statement. forceExecQuery passes over the cache and does not
// refill it.
QList<ObjectHelper::ObjectInfo> ObjectHelper::findObjectChilds(const ObjectInfo &objectInfo,
                                                               const ObjectInfo &childObjectInfo, bool forceExecQuery,
                                                               QString connectionName)
{
    QList<ObjectInfo> result;
    // A copy: pending events may run between the child units.
    const ObjectUnit unit = findObjectUnit(objectInfo);
    if (unit.isEmpty())
        return result;
    for (const ObjectChildUnit &child : unit.childUnits) {
        if (child.purpose == childObjectInfo.objectPurpose) {
            if (!child.selectQuery.isEmpty()) {
                const QString key = objectsChildsCacheKey(unit, child);
                // End stands for "ask the database", whether the list is not cached or the caller
                // insists on a query.
                const auto cached = forceExecQuery ? objectsChildsCaches.constEnd() : objectsChildsCaches.constFind(key);
                if (cached != objectsChildsCaches.constEnd()) {
                    const ObjectChildIndex &index = objectChildIndex(key, cached.value());
                    const auto run = index.runs.constFind(objectInfo.objectId);
                    // A cached list is taken as complete: a parent without a run has no children,
                    // and no statement is sent to make sure.
                    if (run != index.runs.constEnd()) {
                        for (int i = run->first; i < run->second; ++i) {
                            const ObjectChildCache &entry = index.children.at(index.places.at(i));
                            result.append(ObjectInfo(child.purpose, entry.id, entry.moduleId));
                        }
                    }
                } else {
                    result.append(findObjectChildsFromDb(objectInfo, childObjectInfo, forceExecQuery, connectionName));
                }
            } else {
                // The object itself, seen under another purpose.
                result.append(ObjectInfo(child.purpose, objectInfo.objectId, objectInfo.moduleId));
            }
        }
        // Pending events may change the caches, so the iterator and the index reference above must
        // not be used beyond this point; the next round looks them up again.
        refreshApplication();
    }
    return result;
}

QVariant ObjectHelper::findObjectChilds(QVariantMap queryMap)
{
    return ObjectInfo::objectInfosToVariantList(
        findObjectChilds(ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                         ObjectInfo(queryMap.value(QStringLiteral("coi")).toMap()),
                         queryMap.value(QStringLiteral("f")).toBool(), queryMap.value(QStringLiteral("cn")).toString()));
}

// Runs the select query of each matching child unit for one parent. The query has to give the
// child's id in the first column and its module id in the second, and takes the parent's id as
// ":id". A failed statement adds no children and looks the same as an empty answer.
QList<ObjectHelper::ObjectInfo> ObjectHelper::findObjectChildsFromDb(const ObjectInfo &objectInfo,
                                                                     const ObjectInfo &childObjectInfo,
                                                                     bool forceExecQuery, QString connectionName)
{
    Q_UNUSED(forceExecQuery)
    QList<ObjectInfo> result;
    const ObjectUnit unit = findObjectUnit(objectInfo);
    if (unit.isEmpty() || !dbUtils)
        return result;
    for (const ObjectChildUnit &child : unit.childUnits) {
        if (child.purpose != childObjectInfo.objectPurpose || child.selectQuery.isEmpty())
            continue;
        QSqlQuery query(dbUtils->getDb(connectionName));
        const QueryBindValueList binds{bind(QStringLiteral("id"), QVariant::fromValue(objectInfo.objectId))};
        // The rows are gathered and the query is cleared before any event is let through, so that
        // code run by those events never meets a statement half read.
        QList<ObjectInfo> rows;
        if (dbUtils->execQuery(setTemplatesToQuery(child.selectQuery), binds, query, true, connectionName)) {
            while (query.next())
                rows.append(ObjectInfo(child.purpose, toId(query.value(0)), toId(query.value(1))));
        }
        dbUtils->clearQuery(query, connectionName);
        for (const ObjectInfo &row : qAsConst(rows)) {
            result.append(row);
            refreshApplication();
        }
    }
    return result;
}

// Takes the two lists in pairs, the first parent with the first child kind and so on. Lists of
// different length give an empty result. The answers are put into one flat list, which no longer
// tells where one parent ends; findObjectChildsOfMany keeps them apart.
QList<ObjectHelper::ObjectInfo> ObjectHelper::findObjectsChilds(const QList<ObjectInfo> &objectInfos,
                                                                const QList<ObjectInfo> &childObjectInfos,
                                                                bool forceExecQuery)
{
    QList<ObjectInfo> result;
    if (objectInfos.isEmpty() || objectInfos.size() != childObjectInfos.size())
        return result;
    for (int i = 0; i < objectInfos.size(); ++i)
        result.append(findObjectChilds(objectInfos.at(i), childObjectInfos.at(i), forceExecQuery,
                                       DBUtils::defaultConnectionName));
    return result;
}

// The children of many parents with as few statements as possible. The result has one list for
// each parent, at the same position; a parent without children, or of a kind without a unit, keeps
// its empty list.
QList<QList<ObjectHelper::ObjectInfo>> ObjectHelper::findObjectChildsOfMany(const QList<ObjectInfo> &parents,
                                                                           const ObjectInfo &childObjectInfo,
                                                                           QString connectionName)
{
    QList<QList<ObjectInfo>> result;
    result.reserve(parents.size());
    for (int i = 0; i < parents.size(); ++i)
        result.append(QList<ObjectInfo>());
    // The parents by purpose, each purpose's ids once (a parent met twice
    // gets the same children twice, as two calls would give).
    QStringList purposes;
    QHash<QString, QList<int>> parentsOf;
    for (int i = 0; i < parents.size(); ++i) {
        const QString &purpose = parents.at(i).objectPurpose;
        if (!parentsOf.contains(purpose))
            purposes << purpose;
        parentsOf[purpose].append(i);
    }
    // The most ids put into one statement, which keeps its text within bounds: 1200 parents are
    // asked in three statements of 500, 500 and 200 ids.
    constexpr int slice = 500;
    for (const QString &purpose : qAsConst(purposes)) {
        // A copy: pending events may run between the statements.
        const ObjectUnit unit = findObjectUnit(purpose);
        if (unit.isEmpty())
            continue;
        const QList<int> &indexes = parentsOf.value(purpose);
        // From a parent's id to all positions where it was asked. ids holds each id once, so a
        // repeated parent costs no second look-up or statement.
        QHash<DBSerial, QList<int>> indexesOfId;
        QList<DBSerial> ids;
        for (int i : indexes) {
            const DBSerial id = parents.at(i).objectId;
            if (!indexesOfId.contains(id))
                ids << id;
            indexesOfId[id].append(i);
        }
        for (const ObjectChildUnit &child : unit.childUnits) {
            if (child.purpose != childObjectInfo.objectPurpose)
                continue;
            if (child.selectQuery.isEmpty()) {
                // The object itself, seen under another purpose.
                for (int i : indexes)
                    result[i].append(ObjectInfo(child.purpose, parents.at(i).objectId, parents.at(i).moduleId));
                continue;
            }
            const QString key = objectsChildsCacheKey(unit, child);
            // Gives a child read from the database to each position of its parent. A child of a
            // parent that was not asked is dropped.
            const auto hand = [&](const ObjectChildCache &entry) {
                const auto found = indexesOfId.constFind(entry.parentId);
                if (found == indexesOfId.constEnd())
                    return;
                for (int i : found.value())
                    result[i].append(ObjectInfo(child.purpose, entry.id, entry.moduleId));
            };
            // Asked anew for each child unit, since an earlier unit may have let events run.
            // Nothing in the cached branch lets events through, so the iterator and the index stay
            // usable there.
            const auto cached = objectsChildsCaches.constFind(key);
            if (cached != objectsChildsCaches.constEnd()) {
                // The children of the parents asked, each parent's in the
                // cache's order: the parents' runs in the index, not the
                // whole list of the kind.
                const ObjectChildIndex &index = objectChildIndex(key, cached.value());
                for (DBSerial id : qAsConst(ids)) {
                    const auto run = index.runs.constFind(id);
                    if (run == index.runs.constEnd())
                        continue;
                    const QList<int> &same = indexesOfId.value(id);
                    for (int place = run->first; place < run->second; ++place) {
                        const ObjectChildCache &entry = index.children.at(index.places.at(place));
                        for (int i : same)
                            result[i].append(ObjectInfo(child.purpose, entry.id, entry.moduleId));
                    }
                }
            } else if (!child.selectQueryForCache.isEmpty() && connectionName == DBUtils::defaultConnectionName) {
                // The cache query gives every parent's children in the order
                // a parent's own query gives them (the order the cache keeps);
                // narrowed to the parents' ids, which are numbers.
                for (int first = 0; first < ids.size(); first += slice) {
                    QStringList idTexts;
                    for (DBSerial id : ids.mid(first, slice))
                        idTexts << QString::number(id);
                    // The outer names stand for the first two columns, so the cache query has to
                    // give the child's id first and its parent's id second. Both texts are put in
                    // by a single arg() call: a percent sign with a digit inside the cache query
                    // is thus not taken for a place to fill.
                    const QString text =
                        QStringLiteral("SELECT zv_children.* FROM (%1) AS zv_children(zv_child_id, zv_parent_id) "
                                       "WHERE zv_children.zv_parent_id IN (%2)")
                            .arg(child.selectQueryForCache, idTexts.join(QStringLiteral(", ")));
                    const QList<ObjectChildCache> read = fillObjectChildsCache(text);
                    for (const ObjectChildCache &entry : read)
                        hand(entry);
                    refreshApplication();
                }
            } else {
                // Without a cache query, or on another connection, each distinct parent gets its
                // own statement, and its answer is copied to all positions of that parent.
                for (DBSerial id : qAsConst(ids)) {
                    const QList<int> &same = indexesOfId.value(id);
                    const QList<ObjectInfo> read =
                        findObjectChildsFromDb(parents.at(same.first()), childObjectInfo, false, connectionName);
                    for (int i : same)
                        result[i].append(read);
                }
            }
        }
        refreshApplication();
    }
    return result;
}

// The children of a table in a fixed order: the pseudo fields for code and uuid first, then the
// stored fields. Other kinds have no children here.
QList<ObjectHelper::ObjectInfo> ObjectHelper::getObjectChilds(const ObjectInfo &objectInfo)
{
    QList<ObjectInfo> result;
    if (!tablePurposes().contains(objectInfo.objectPurpose))
        return result;
    // The two pseudo fields are appended without an id; whoever looks them up later has to supply
    // the table as the parent.
    result.append(ObjectInfo(QStringLiteral("table_field_code")));
    result.append(ObjectInfo(QStringLiteral("table_field_uuid")));
    // The collection "table_fields" is asked with the id of the table itself, as the fields hang
    // below the collection and not below the table purpose.
    result.append(findObjectChilds(ObjectInfo(QStringLiteral("table_fields"), objectInfo.objectId),
                                   ObjectInfo(QStringLiteral("table_field")), false, DBUtils::defaultConnectionName));
    return result;
}

namespace {

// The elements of the subsystems the condition names (a condition on the
// alias "subsystem_%1", the structure row), the subsystem they belong to in
// the last column; ordered by that subsystem, then by their menu order.
QString subsystemElementsText(const QString &condition, const QString &metaSchema)
{
    // Three places are filled: the suffix of the row's alias, the column with the object's id and
    // the expression for its purpose. The schema has a mark of its own, which arg() does not
    // touch. The column order is what readSubsystemElements reads by position, so the two have to
    // be changed together.
    static const QString selection = QStringLiteral(
        "SELECT subsystem_%1.id AS id, subsystem_%1.%2 AS object_id, %3 AS object_purpose, subsystem_%1.caption AS "
        "caption, subsystem_%1.menu_caption AS menu_caption, subsystem_%1.description AS description, "
        "subsystem_%1.menu_description AS menu_description, subsystem_%1.image AS image, subsystem_%1.menu_image AS "
        "menu_image, subsystem_%1.params AS params, subsystem_%1.exec_child_logic AS exec_child_logic, "
        "subsystem_%1.view_order AS view_order, subsystem_%1.module_id AS module_id, subsystem_%1.subsystem_id AS "
        "parent_id FROM @schema@.t_subsystem_structure subsystem_%1");
    // Puts the suffix of the row's alias into the condition and demands that the column of this
    // kind is set. A structure row without a table thus gives no table element.
    const auto where = [&condition](const char *kind, const char *column) {
        return QStringLiteral(" WHERE ") + condition.arg(QLatin1String(kind)) + QStringLiteral(" AND subsystem_")
               + QLatin1String(kind) + QLatin1Char('.') + QLatin1String(column) + QStringLiteral(" IS NOT NULL");
    };
    // Four selections joined by UNION, one for each kind of element. They need the same columns in
    // the same order, and the purpose is a constant except for tables, where it is the name of the
    // table type.
    QString text =
        selection.arg(QStringLiteral("subsystem"), QStringLiteral("childsubsystem_id"), QStringLiteral("'subsystem'"))
        + where("subsystem", "childsubsystem_id") + QStringLiteral(" UNION ")
        + selection.arg(QStringLiteral("table"), QStringLiteral("table_id"), QStringLiteral("t_table_type.name_short"))
        + QStringLiteral(" JOIN @schema@.t_table t_table ON (t_table.id = subsystem_table.table_id) JOIN "
                         "@schema@.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id)")
        + where("table", "table_id") + QStringLiteral(" UNION ")
        + selection.arg(QStringLiteral("procedure"), QStringLiteral("procedure_id"), QStringLiteral("'procedure'"))
        + where("procedure", "procedure_id") + QStringLiteral(" UNION ")
        + selection.arg(QStringLiteral("report"), QStringLiteral("report_id"), QStringLiteral("'report'"))
        + where("report", "report_id") + QStringLiteral(" ORDER BY parent_id, view_order, id");
    // Done last, on the finished text, so that the joins and all four selections get the schema in
    // one go.
    text.replace(QLatin1String("@schema@"), metaSchema);
    return text;
}

// A menu element's texts, images, parameters and child logic flag from
// eight columns of a structure row, from column first on: caption, menu
// caption, description, menu description, image, menu image, parameters
// (JSON), execution of the child's logic.
void readElementTexts(ObjectHelper::SubsystemChildObjectInfo &entry, const QSqlQuery &query, int first)
{
    entry.caption = query.value(first).toString();
    entry.menuCaption = query.value(first + 1).toString();
    entry.description = query.value(first + 2).toString();
    entry.menuDescription = query.value(first + 3).toString();
    entry.image = query.value(first + 4);
    entry.menuImage = query.value(first + 5);
    // The parameters are parsed at once; without systemUtils an element simply has none.
    entry.params = systemUtils ? systemUtils->variantMapFromJson(query.value(first + 6).toString()) : QVariantMap();
    entry.execChildLogic = query.value(first + 7).toBool();
}

// The subsystem elements a statement of subsystemElementsText reads; with
// parents, the subsystem of each one in that list.
QList<ObjectHelper::SubsystemChildObjectInfo> readSubsystemElements(ObjectHelper *helper, const QString &text,
                                                                    const QueryBindValueList &binds,
                                                                    QList<DBSerial> *parents)
{
    // Elements are built in the order of the rows, and parents, when given, grows by one entry for
    // each of them, so the two lists can be read side by side. The statement must then have a
    // fourteenth column; getSubsystemChilds passes null because its statement stops at the
    // thirteenth.
    QList<ObjectHelper::SubsystemChildObjectInfo> result;
    if (!dbUtils)
        return result;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    bool ran = false;
    {
        // Read by position alone: the tables of its columns need no names.
        const zvdb::ColumnsOnlyRun columnsOnly;
        // The block around this call ends right after it, so the columns-only mode covers this one
        // statement and not the look-ups made while reading rows.
        ran = dbUtils->execQuery(text, binds, query, true, connectionName);
    }
    if (ran) {
        while (query.next()) {
            ObjectHelper::SubsystemChildObjectInfo entry;
            entry.id = toId(query.value(0));
            entry.objectInfo = ObjectHelper::ObjectInfo(helper->getObjectPurposeByAlias(query.value(2).toString()),
                                                        toId(query.value(1)), toId(query.value(12)));
            // Columns 3 to 10. The view order in column 11 serves the sorting in the statement and
            // is skipped, and column 12 is the module id read above.
            readElementTexts(entry, query, 3);
            if (parents)
                parents->append(toId(query.value(13)));
            result.append(entry);
        }
    }
    dbUtils->clearQuery(query, connectionName);
    return result;
}

// The menu below the root from one read of every structure row: each row
// gives an element for each of its subsystem, table, procedure and report
// (the table's only when the table and its type are there), as the
// statements of subsystemElementsText give them, ordered by subsystem, menu
// order and row; then the subsystems reached from the root through the
// subsystem elements keep their elements (a subsystem listing one of its
// ancestors is reached once). False when the read failed.
bool readWholeSubsystemTree(ObjectHelper *helper, DBSerial rootId,
                            QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> &result)
{
    // dbUtils is used without a test here, so the caller must have checked it, as
    // readSubsystemTree does before this call.
    const QString connectionName = DBUtils::defaultConnectionName;
    // The positions used below: 0 the row, 1 its subsystem, 2 the child subsystem, 3 and 4 the
    // table and its type name, 5 the procedure, 6 the report, 7 to 14 the texts, 15 the module.
    // The left joins keep rows that have no table, which a plain join would lose along with their
    // other elements.
    QString text = QStringLiteral(
        "SELECT s.id, s.subsystem_id, s.childsubsystem_id, s.table_id, t_table_type.name_short, s.procedure_id, "
        "s.report_id, s.caption, s.menu_caption, s.description, s.menu_description, s.image, s.menu_image, s.params, "
        "s.exec_child_logic, s.module_id FROM @schema@.t_subsystem_structure s LEFT JOIN @schema@.t_table t_table ON "
        "t_table.id = s.table_id LEFT JOIN @schema@.t_table_type t_table_type ON t_table_type.id = "
        "t_table.table_type_id ORDER BY s.subsystem_id, s.view_order, s.id");
    text.replace(QLatin1String("@schema@"), helper->getCurrentMetaSchema());
    QSqlQuery query(dbUtils->getDb(connectionName));
    QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> all;
    bool ok = false;
    {
        // Read by position alone: the tables of its columns need no names.
        const zvdb::ColumnsOnlyRun columnsOnly;
        ok = dbUtils->execQueryWithoutPrepare(text, query, true, connectionName);
    }
    if (ok) {
        // Looked up once before the loop, as these three purposes are the same for all rows; the
        // purpose of a table depends on its type and is looked up row by row.
        const QString subsystemPurpose = helper->getObjectPurposeByAlias(QStringLiteral("subsystem"));
        const QString procedurePurpose = helper->getObjectPurposeByAlias(QStringLiteral("procedure"));
        const QString reportPurpose = helper->getObjectPurposeByAlias(QStringLiteral("report"));
        while (query.next()) {
            ObjectHelper::SubsystemChildObjectInfo entry;
            entry.id = toId(query.value(0));
            readElementTexts(entry, query, 7);
            const DBSerial parent = toId(query.value(1));
            const DBSerial module = toId(query.value(15));
            // Rows come sorted by subsystem and menu order, so appending keeps the menu order
            // within each list. The reference is used for this row only, since a later insertion
            // into the hash may move the lists.
            QList<ObjectHelper::SubsystemChildObjectInfo> &elements = all[parent];
            // Reuses the element of the row with another object. A row with both a table and a
            // report gives two elements with the same row id and the same texts.
            const auto add = [&](const QString &purpose, int column) {
                entry.objectInfo = ObjectHelper::ObjectInfo(purpose, toId(query.value(column)), module);
                elements.append(entry);
            };
            if (!query.isNull(2))
                add(subsystemPurpose, 2);
            // The table id may be set while the left join found no table or no type; the type name
            // in column 4 is then null and the element is left out.
            if (!query.isNull(3) && !query.isNull(4))
                add(helper->getObjectPurposeByAlias(query.value(4).toString()), 3);
            if (!query.isNull(5))
                add(procedurePurpose, 5);
            if (!query.isNull(6))
                add(reportPurpose, 6);
        }
    }
    dbUtils->clearQuery(query, connectionName);
    if (!ok)
        return false;
    // Walks down from the root level by level. An id is marked as reached when it is put into the
    // queue, not when it is taken out, so a subsystem listed by two parents is queued once. With 1
    // listing 2 and 2 listing 1, the walk handles 1, then 2, and ends.
    QList<DBSerial> pending{rootId};
    QSet<DBSerial> reached{rootId};
    while (!pending.isEmpty()) {
        const DBSerial id = pending.takeFirst();
        const auto found = all.constFind(id);
        // A subsystem without elements gets no key in the result. Callers have to treat a missing
        // key as an empty menu.
        if (found == all.constEnd())
            continue;
        result.insert(id, found.value());
        for (const ObjectHelper::SubsystemChildObjectInfo &element : found.value()) {
            if (element.objectInfo.objectPurpose == QLatin1String("subsystem")
                && !reached.contains(element.objectInfo.objectId)) {
                reached.insert(element.objectInfo.objectId);
                pending.append(element.objectInfo.objectId);
            }
        }
    }
    return true;
}

} // namespace

// The direct elements of one subsystem and nothing deeper; the levels below are the business of
// readSubsystemTree.
QList<ObjectHelper::SubsystemChildObjectInfo> ObjectHelper::getSubsystemChilds(DBSerial subsystemId)
{
    // One subsystem's menu: its child subsystems, tables, procedures and
    // reports in their menu order (the thirteen columns readSubsystemElements
    // reads; the subsystem is the bound one, so no parent column).
    static const QString statement = QStringLiteral(
        "SELECT subsystem_subsystem.id AS id, subsystem_subsystem.childsubsystem_id AS object_id, 'subsystem' AS "
        "object_purpose, subsystem_subsystem.caption AS caption, subsystem_subsystem.menu_caption AS menu_caption, "
        "subsystem_subsystem.description AS description, subsystem_subsystem.menu_description AS menu_description, "
        "subsystem_subsystem.image AS image, subsystem_subsystem.menu_image AS menu_image, subsystem_subsystem.params "
        "AS params, subsystem_subsystem.exec_child_logic AS exec_child_logic, subsystem_subsystem.view_order AS "
        "view_order, subsystem_subsystem.module_id AS module_id FROM %1.t_subsystem_structure subsystem_subsystem "
        "WHERE subsystem_subsystem.subsystem_id=:subsystem_id AND subsystem_subsystem.childsubsystem_id IS NOT NULL "
        "UNION SELECT subsystem_table.id AS id, subsystem_table.table_id AS object_id, t_table_type.name_short AS "
        "object_purpose, subsystem_table.caption AS caption, subsystem_table.menu_caption AS menu_caption, "
        "subsystem_table.description AS description, subsystem_table.menu_description AS menu_description, "
        "subsystem_table.image AS image, subsystem_table.menu_image AS menu_image, subsystem_table.params AS params, "
        "subsystem_table.exec_child_logic AS exec_child_logic, subsystem_table.view_order AS view_order, "
        "subsystem_table.module_id AS module_id FROM %1.t_subsystem_structure subsystem_table JOIN %1.t_table t_table "
        "ON (t_table.id = subsystem_table.table_id) JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
        "t_table.table_type_id) WHERE subsystem_table.subsystem_id=:subsystem_id AND subsystem_table.table_id IS NOT "
        "NULL UNION SELECT subsystem_procedure.id AS id, subsystem_procedure.procedure_id AS object_id, 'procedure' AS "
        "object_purpose, subsystem_procedure.caption AS caption, subsystem_procedure.menu_caption AS menu_caption, "
        "subsystem_procedure.description AS description, subsystem_procedure.menu_description AS menu_description, "
        "subsystem_procedure.image AS image, subsystem_procedure.menu_image AS menu_image, subsystem_procedure.params "
        "AS params, subsystem_procedure.exec_child_logic AS exec_child_logic, subsystem_procedure.view_order AS "
        "view_order, subsystem_procedure.module_id AS module_id FROM %1.t_subsystem_structure subsystem_procedure "
        "WHERE subsystem_procedure.subsystem_id=:subsystem_id AND subsystem_procedure.procedure_id IS NOT NULL UNION "
        "SELECT subsystem_report.id AS id, subsystem_report.report_id AS object_id, 'report' AS object_purpose, "
        "subsystem_report.caption AS caption, subsystem_report.menu_caption AS menu_caption, "
        "subsystem_report.description AS description, subsystem_report.menu_description AS menu_description, "
        "subsystem_report.image AS image, subsystem_report.menu_image AS menu_image, subsystem_report.params AS "
        "params, subsystem_report.exec_child_logic AS exec_child_logic, subsystem_report.view_order AS view_order, "
        "subsystem_report.module_id AS module_id FROM %1.t_subsystem_structure subsystem_report WHERE "
        "subsystem_report.subsystem_id=:subsystem_id AND subsystem_report.report_id IS NOT NULL ORDER BY view_order");
    // The copy is changed and the static text stays as it is, ready for the next call with perhaps
    // another schema.
    const QString text = QString(statement).replace(QLatin1String("%1"), getCurrentMetaSchema());
    const QList<SubsystemChildObjectInfo> result = readSubsystemElements(
        this, text, QueryBindValueList{bind(QStringLiteral("subsystem_id"), QVariant::fromValue(subsystemId))},
        nullptr);
    // Lets pending events run once for each element, after the query has been closed and the list
    // is complete.
    for (int i = 0; i < result.size(); ++i)
        refreshApplication();
    return result;
}

// Collects the menu below a subsystem as a hash from subsystem to elements, in one of three ways:
// level by level through getSubsystemChilds, from one plain read of the structure table, or, when
// that read fails, by a recursive statement. The ways agree in leaving out subsystems that have no
// elements.
QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> readSubsystemTree(ObjectHelper *helper,
                                                                                 DBSerial subsystemId)
{
    QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> result;
    if (!helper)
        return result;
    if (!dbUtils || (systemUtils && systemUtils->isAppServerExist())) {
        // The application server answers a subsystem at a time.
        QList<DBSerial> pending{subsystemId};
        // Keeps a subsystem from being asked twice; without it two subsystems that list each other
        // would keep this loop running for ever.
        QSet<DBSerial> seen{subsystemId};
        while (!pending.isEmpty()) {
            const DBSerial id = pending.takeFirst();
            const QList<ObjectHelper::SubsystemChildObjectInfo> elements = helper->getSubsystemChilds(id);
            if (elements.isEmpty())
                continue;
            result.insert(id, elements);
            for (const ObjectHelper::SubsystemChildObjectInfo &element : elements) {
                if (element.objectInfo.objectPurpose == QLatin1String("subsystem")
                    && !seen.contains(element.objectInfo.objectId)) {
                    seen.insert(element.objectInfo.objectId);
                    pending.append(element.objectInfo.objectId);
                }
            }
        }
        return result;
    }
    // The whole structure table in one plain statement (a few hundred rows
    // at most: every menu's elements), the menu below the root found here:
    // the recursive statement before took the server 3-4 ms to plan and run
    // for 46 rows, the plain read about 1.
    if (readWholeSubsystemTree(helper, subsystemId, result))
        return result;
    result.clear();
    // The subsystems below the root are found by the server: one statement
    // for the whole menu however deep it goes (UNION stops at a subsystem
    // that lists one of its ancestors).
    QString tree = QStringLiteral(
        "WITH RECURSIVE menu_tree(id) AS (SELECT CAST(:subsystem_id AS bigint) UNION SELECT "
        "CAST(subsystem_tree.childsubsystem_id AS bigint) FROM @schema@.t_subsystem_structure subsystem_tree JOIN "
        "menu_tree ON subsystem_tree.subsystem_id = menu_tree.id WHERE subsystem_tree.childsubsystem_id IS NOT "
        "NULL) SELECT menu_tree.id FROM menu_tree");
    // The schema is put in here because the text becomes part of the condition. The condition's
    // only arg() place must be the row alias in front of it, so the recursive text has to stay
    // free of percent signs with digits.
    const QString schema = helper->getCurrentMetaSchema();
    tree.replace(QLatin1String("@schema@"), schema);
    const QString text =
        subsystemElementsText(QStringLiteral("subsystem_%1.subsystem_id IN (") + tree + QLatin1Char(')'), schema);
    QList<DBSerial> parents;
    const QList<ObjectHelper::SubsystemChildObjectInfo> rows = readSubsystemElements(
        helper, text, QueryBindValueList{bind(QStringLiteral("subsystem_id"), QVariant::fromValue(subsystemId))},
        &parents);
    // rows and parents have the same length and order. The statement sorts by subsystem and then
    // by menu order, so each list is built in menu order.
    for (int i = 0; i < rows.size(); ++i)
        result[parents.at(i)].append(rows.at(i));
    refreshApplication();
    return result;
}

// The map form of the call, with the subsystem's id under "id".
QVariant ObjectHelper::getSubsystemChilds(QVariantMap queryMap)
{
    return SubsystemChildObjectInfo::subsystemChildObjectInfosToVariantList(
        getSubsystemChilds(toId(queryMap.value(QStringLiteral("id")))));
}

// ---- types ------------------------------------------------------------------------------------

QMap<DBSerial, ObjectHelper::TypeCache> ObjectHelper::getTypeCaches()
{
    return typeCaches;
}

// From alias to full name, sorted by alias. The types are visited by rising id, so if two had the
// same alias, the one with the higher id would stay.
QMap<QString, QString> ObjectHelper::getTypes()
{
    QMap<QString, QString> types;
    for (const TypeCache &type : qAsConst(typeCaches))
        types.insert(type.alias, type.nameFull);
    return types;
}

ObjectHelper::TypeCache ObjectHelper::getTypeCache(DBSerial typeId)
{
    // An unknown id gives a default TypeCache and not an error.
    return typeCaches.value(typeId);
}

DBSerial ObjectHelper::getTypeId(QString typeAlias)
{
    // 0 means that there is no type with this alias. Passed on to the look-ups by id, it finds no
    // type unless one is stored under 0.
    return typeCachesByAlias.value(typeAlias, 0);
}

namespace {

// What a column type's text tells of its values.
struct ColumnTypeFacts
{
    int textLimit = 0; // the most characters a text column holds, 0 without a limit
    bool fractions = false;
    ObjectHelper::NumberLimits number;
    // An integer column's limits as numbers, for a whole number's test
    // without its text.
    bool integral = false;
    // The two bounds have a meaning only while integral is true; otherwise they stay 0 and must
    // not be compared with.
    qint64 lowest = 0;
    qint64 highest = 0;
};

QString nines(int count)
{
    // nines(3) is "999". A count of 0 gives an empty text, which the caller replaces by "0" for
    // the integer part.
    return count > 0 ? QString(count, QLatin1Char('9')) : QString();
}

// Limits of a column type as decimal texts, so that numbers longer than any machine type can be
// compared exactly. The type must come in lower case with single blanks. A type that is not
// recognised, and "numeric" without a precision, gives empty limits, which callers take as "no
// limit known".
ObjectHelper::NumberLimits numberLimitsOf(const QString &lower)
{
    static const QRegularExpression numeric(
        QStringLiteral("^(?:numeric|decimal)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)$"));
    ObjectHelper::NumberLimits limits;
    // The integer branches set only the two bounds. integerDigits is left as it starts, and
    // columnTypeFacts recognises an integer column by its being negative.
    if (lower == QLatin1String("smallint") || lower == QLatin1String("int2")) {
        limits.minimum = QStringLiteral("-32768");
        limits.maximum = QStringLiteral("32767");
    } else if (lower == QLatin1String("integer") || lower == QLatin1String("int") || lower == QLatin1String("int4")) {
        limits.minimum = QStringLiteral("-2147483648");
        limits.maximum = QStringLiteral("2147483647");
    } else if (lower == QLatin1String("bigint") || lower == QLatin1String("int8")) {
        limits.minimum = QStringLiteral("-9223372036854775808");
        limits.maximum = QStringLiteral("9223372036854775807");
    } else {
        const QRegularExpressionMatch match = numeric.match(lower);
        if (match.hasMatch()) {
            const int precision = match.captured(1).toInt();
            // A missing scale is an empty capture, which toInt() turns into 0: "numeric(5)" has
            // five integer digits and no fraction.
            const int scale = match.captured(2).toInt();
            limits.integerDigits = qMax(0, precision - scale);
            limits.fractionDigits = scale;
            // For "numeric(10,2)" there are 8 integer digits and 2 after the point, so the largest
            // value is "99999999.99" and the smallest the same with a minus sign.
            const QString largest = (limits.integerDigits > 0 ? nines(limits.integerDigits) : QStringLiteral("0"))
                                    + (scale > 0 ? QLatin1Char('.') + nines(scale) : QString());
            limits.maximum = largest;
            limits.minimum = QLatin1Char('-') + largest;
        }
    }
    return limits;
}

struct TypeTextHash
{
    size_t operator()(const QString &text) const { return qHash(text); }
};

// The facts follow from the type's text alone; a record's write asks them
// of every field, some more than once: each text is read once, and its
// facts are answered in place (a copy took the number limits' two texts
// along for every field of every record written).
const ColumnTypeFacts &columnTypeFacts(const QString &dbType)
{
    // Anchored at both ends, so "varchar(50)" gives the limit 50, while "varchar(50)[]" and "text"
    // do not match and have none.
    static const QRegularExpression limited(
        QStringLiteral("^(?:character varying|varchar|character|char|bpchar)\\s*\\(\\s*(\\d+)\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    // A node of the map stays where it is while others are added.
    thread_local std::unordered_map<QString, ColumnTypeFacts, TypeTextHash> known;
    // Each thread has its own map, so no lock is taken. The key is the type's text as given: two
    // spellings of one type are read separately, with the same outcome.
    const auto found = known.find(dbType);
    if (found != known.end())
        return found->second;
    ColumnTypeFacts facts;
    const QRegularExpressionMatch match = limited.match(dbType.trimmed());
    facts.textLimit = match.hasMatch() ? match.captured(1).toInt() : 0;
    const QString lower = dbType.trimmed().toLower();
    // An array of numbers holds no single fraction and is ruled out by its closing bracket before
    // the names are compared.
    facts.fractions = !lower.endsWith(QLatin1String("]"))
                      && (lower.startsWith(QLatin1String("numeric")) || lower.startsWith(QLatin1String("decimal"))
                          || lower == QLatin1String("double precision") || lower == QLatin1String("real")
                          || lower == QLatin1String("float8") || lower == QLatin1String("float4"));
    facts.number = numberLimitsOf(dbType.simplified().toLower());
    // A numeric column has integerDigits of 0 or more, so what is left with limits and a negative
    // count is an integer type. Its bounds are texts that fit into 64 bits, those of bigint
    // included.
    if (!facts.number.isEmpty() && facts.number.integerDigits < 0) {
        facts.integral = true;
        facts.lowest = facts.number.minimum.toLongLong();
        facts.highest = facts.number.maximum.toLongLong();
    }
    // The map stops growing at 1024 texts. Further types are still answered, only read anew each
    // time.
    if (known.size() < 1024)
        return known.emplace(dbType, facts).first->second;
    thread_local ColumnTypeFacts unkept;
    // This one object is overwritten by the next type that is not kept, so a returned reference
    // must not be held across another call in the same thread.
    unkept = facts;
    return unkept;
}

// The facts of a field's column, its type read from the cache in place;
// none for a field without a type.
const ColumnTypeFacts &columnFactsOf(ObjectHelper *helper, const FieldInfo &field)
{
    static const ColumnTypeFacts none;
    if (field.fieldType.typeAlias.isEmpty())
        return none;
    // The cached type is used in place, not copied. An alias without a cached type is read as an
    // empty type text, which matches no pattern and so gives no limits and no fractions.
    const auto type = helper->typeCaches.constFind(helper->getTypeId(field.fieldType.typeAlias));
    return columnTypeFacts(type == helper->typeCaches.constEnd() ? QString() : type->dbType);
}

} // namespace

int ObjectHelper::textLengthLimit(const FieldInfo &field)
{
    // The limit counts characters; 0 stands for a column without a limit, so it must not be used
    // as a maximum of zero.
    return columnFactsOf(this, field).textLimit;
}

bool ObjectHelper::storesFractions(const FieldInfo &field)
{
    return columnFactsOf(this, field).fractions;
}

ObjectHelper::NumberLimits ObjectHelper::numberLimits(const FieldInfo &field)
{
    // Returned as a copy, so the caller may keep it, unlike the reference of columnTypeFacts.
    return columnFactsOf(this, field).number;
}

namespace {

// A decimal text as "[-]digits[.digits]" without a plus sign and without
// leading zeros of its integer part; empty for a text that is no number.
QString plainDecimal(const QVariant &value)
{
    QString text;
    // Whole numbers are written straight from their 64-bit value and not through a double, which
    // would lose digits above 2 to the power of 53. Signed and unsigned types are kept apart for
    // the same reason: a large unsigned value would turn negative.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Infinity and "not a number" have no digits; the empty text tells the caller that there
        // is nothing to compare.
        if (!qIsFinite(number))
            return QString();
        // The shortest text that reads back as the same double, without an exponent: 0.1 gives
        // "0.1" and 1e20 gives a one with twenty zeros.
        text = QString::number(number, 'f', QLocale::FloatingPointShortest);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        text = value.toString().trimmed();
        break;
    default:
        // Booleans, dates and other types are no numbers here and are not converted.
        return QString();
    }
    // Both digit groups may be empty, so that ".5" and "5." are accepted. The price is that an
    // empty text, a lone sign and a lone point match as well; the test for two empty groups
    // further down rejects them.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch()) {
        // An exponent form ("1e20"), as the database reads it; a group
        // separator ("1,500") the database reads as none.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double number = c.toDouble(text, &ok);
        if (!ok || !qIsFinite(number))
            return QString();
        // Written without an exponent and matched again, so that the code below has one form to
        // deal with: "1e3" becomes "1000".
        text = QString::number(number, 'f', QLocale::FloatingPointShortest);
        match = plain.match(text);
        if (!match.hasMatch())
            return QString();
    }
    QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return QString();
    int zeros = 0;
    // Stops before the last digit, so "000" keeps one zero and "+007.50" becomes "7.50". Zeros at
    // the end of the fraction stay. compareDecimals relies on the missing leading zeros, because
    // it compares integer parts by their length first.
    while (zeros < whole.size() - 1 && whole.at(zeros) == QLatin1Char('0'))
        ++zeros;
    whole = whole.mid(zeros);
    // A text such as ".5" has no integer part and becomes "0.5".
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    return (match.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) + whole
           + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

// A plain decimal rounded to the digits after the point, half away from
// zero.
QString roundedDecimal(const QString &text, int digits)
{
    // The rounding works on the magnitude and the sign is put back at the end, which is what makes
    // it go away from zero on both sides.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString magnitude = negative ? text.mid(1) : text;
    const int point = magnitude.indexOf(QLatin1Char('.'));
    // A text with few enough digits after the point comes back unchanged and is not filled up with
    // zeros.
    if (point < 0 || magnitude.size() - point - 1 <= digits)
        return text;
    // The first digit to be dropped decides alone. It exists, since the test above has found more
    // digits than are kept.
    const bool up = magnitude.at(point + 1 + digits) >= QLatin1Char('5');
    // The digits without the point, so that a carry can run from the fraction into the integer
    // part. For "-9.995" and two digits this is "999"; rounding up makes it "1000", and putting
    // the point back two digits from the end gives "-10.00".
    QString kept = magnitude.left(point) + magnitude.mid(point + 1, digits);
    if (up) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept.at(i).unicode() + 1);
                break;
            }
        }
        // The loop ran past the first digit, so all digits were nines and have become zeros; the
        // carry needs a place of its own in front.
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
    }
    // Counted from the right after the carry, because the integer part may have grown by a digit.
    // With digits 0 no point is written: "2.5" becomes "3".
    const int wholeDigits = kept.size() - digits;
    QString result = kept.left(wholeDigits);
    if (digits > 0)
        result += QLatin1Char('.') + kept.mid(wholeDigits);
    return (negative ? QStringLiteral("-") : QString()) + result;
}

// Compares two plain decimals: <0, 0, >0.
int compareDecimals(const QString &a, const QString &b)
{
    // Works on texts to stay exact for any number of digits. Both have to be in the form
    // plainDecimal gives: no plus sign and no leading zeros.
    const bool negativeA = a.startsWith(QLatin1Char('-'));
    const bool negativeB = b.startsWith(QLatin1Char('-'));
    const auto magnitude = [](const QString &text, bool negative) {
        const QString digits = negative ? text.mid(1) : text;
        const int point = digits.indexOf(QLatin1Char('.'));
        return qMakePair(point < 0 ? digits : digits.left(point), point < 0 ? QString() : digits.mid(point + 1));
    };
    const auto compareMagnitudes = [&magnitude](const QString &x, bool nx, const QString &y, bool ny) {
        const auto mx = magnitude(x, nx);
        const auto my = magnitude(y, ny);
        // Without leading zeros the longer integer part is the larger number, so "100" is above
        // "99" although it sorts before it as a text. At equal length the order of the texts is
        // that of the numbers.
        if (mx.first.size() != my.first.size())
            return mx.first.size() < my.first.size() ? -1 : 1;
        const int whole = mx.first.compare(my.first);
        if (whole != 0)
            return whole < 0 ? -1 : 1;
        // The fractions are filled up with zeros to one length first: .5 against .45 is compared
        // as "50" against "45". A missing fraction counts as zeros, so "7" equals "7.00".
        const int length = qMax(mx.second.size(), my.second.size());
        const int fraction =
            mx.second.leftJustified(length, QLatin1Char('0')).compare(my.second.leftJustified(length, QLatin1Char('0')));
        return fraction < 0 ? -1 : (fraction > 0 ? 1 : 0);
    };
    const int magnitudes = compareMagnitudes(a, negativeA, b, negativeB);
    // "-0" and "-0.00" are no negative numbers.
    const auto isZero = [](const QString &text) {
        for (const QChar c : text) {
            if (c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('0'))
                return false;
        }
        return true;
    };
    // Rounding can produce such a text: "-0.004" with two digits becomes "-0.00" and has to be
    // equal to "0".
    const bool reallyNegativeA = negativeA && !isZero(a);
    const bool reallyNegativeB = negativeB && !isZero(b);
    if (reallyNegativeA != reallyNegativeB)
        return reallyNegativeA ? -1 : 1;
    // Of two negative numbers the one with the larger magnitude is the smaller: for -5 and -3 the
    // magnitudes give 1 and the result is -1.
    return reallyNegativeA ? -magnitudes : magnitudes;
}

// Whether a number field holds a text that reads as no number (a decimal
// comma, a thousands blank or comma, letters): a number editor's value goes
// to its column as it is, and the database would refuse it without naming
// the field. An empty text, and the words of a number that is not finite
// ("NaN"), are left to the column.
bool wrongNumberText(const FieldInfo &field)
{
    const QVariant &value = field.currentValue;
    // Only text can be wrongly written; a value of a number type is not judged here.
    if (value.userType() != QMetaType::QString && value.userType() != QMetaType::QByteArray)
        return false;
    const QString &editType = field.fieldType.editType;
    // Limited to the editors that take numbers. The same text in a field with another editor is no
    // mistake to report.
    if (editType != QLatin1String("integer") && editType != QLatin1String("float")
        && editType != QLatin1String("rub"))
        return false;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return false;
    // numberFitsColumn asks this after plainDecimal has found no number, so a finite result can
    // only come from a reading this locale allows and the database does not, such as the comma in
    // "1,500". It counts as wrong like a text that cannot be read at all; only a non-finite number
    // is let through.
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return !(ok && !qIsFinite(number));
}

} // namespace

// Tells whether the field's value can be stored in its column. Null values, columns without known
// limits and values that are no number by type pass as true. When the answer is false, written
// gets the value as it would be stored, or the unreadable text, and limits the bounds of the
// column, as material for a message. After a true answer the two may be unset.
bool ObjectHelper::numberFitsColumn(const FieldInfo &field, QString *written, NumberLimits *limits)
{
    const QVariant &value = field.currentValue;
    if (!value.isValid() || value.isNull())
        return true;
    const ColumnTypeFacts &facts = columnFactsOf(this, field);
    const NumberLimits &column = facts.number;
    if (column.isEmpty())
        return true;
    // A whole number in an integer column: compared as it is (every
    // record's serial numbers and links come this way).
    if (facts.integral) {
        // The 64-bit unsigned types are missing from the list on purpose of the comparison: above
        // 9223372036854775807 they would turn negative in toLongLong(). They go through the text
        // instead.
        switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::UInt:
        case QMetaType::UShort: {
            const qint64 number = value.toLongLong();
            // A number out of range does not return false here but leaves the switch, so that the
            // text path fills in written and limits. For 40000 in a smallint column that path
            // compares "40000" with "32767" and answers false.
            if (number >= facts.lowest && number <= facts.highest)
                return true;
            break;
        }
        default:
            break;
        }
    }
    QString text = plainDecimal(value);
    if (text.isEmpty()) {
        // No number, but no mistake either, for example an empty text or "NaN"; the column has the
        // last word.
        if (!wrongNumberText(field))
            return true;
        if (written)
            *written = value.toString();
        if (limits)
            *limits = column;
        return false;
    }
    // Rounded to the column's scale before the comparison, because rounding can push a value over
    // the limit: 99.995 in "numeric(4,2)" becomes 100.00, above 99.99. In an integer column
    // 32767.4 fits a smallint and 32767.5 does not. Integer columns have no scale set, hence the
    // lower bound of 0.
    text = roundedDecimal(text, qMax(0, column.fractionDigits));
    if (written)
        *written = text;
    if (limits)
        *limits = column;
    // Both bounds belong to the allowed range.
    return compareDecimals(text, column.minimum) >= 0 && compareDecimals(text, column.maximum) <= 0;
}

// The type look-ups below read the cached type in place (a value() would
// copy the whole type for one of its texts): they are asked for every
// field of every record written.
QString ObjectHelper::getTypeNameByAlias(QString typeAlias)
{
    const auto id = typeCachesByAlias.constFind(typeAlias);
    if (id == typeCachesByAlias.constEnd())
        return QString();
    // Goes on by id, so the name is read in one place for both ways of asking. An alias that
    // points to an id missing from typeCaches gives an empty text there.
    return getTypeName(id.value());
}

QString ObjectHelper::getTypeEditTypeByAlias(QString typeAlias)
{
    const auto id = typeCachesByAlias.constFind(typeAlias);
    if (id == typeCachesByAlias.constEnd())
        return QString();
    return getTypeEditType(id.value());
}

QString ObjectHelper::getTypeTableAliasByAlias(QString typeAlias)
{
    // Tested first, since the look-ups below would turn an unknown alias into a default type and
    // still ask for the alias of its table.
    if (!typeCachesByAlias.contains(typeAlias))
        return QString();
    const DBSerial tableId = typeCaches.value(typeCachesByAlias.value(typeAlias)).tableId;
    return fillObjectAlias(ObjectInfo(QStringLiteral("dict_table"), tableId), ObjectInfo(), false,
                           DBUtils::defaultConnectionName);
}

// Walks all types by rising id and returns the first match; the uuid is compared letter by letter,
// so another spelling of its case is not found. 0 means no match.
DBSerial ObjectHelper::getTypeIdByUuid(QString typeUuid)
{
    for (const TypeCache &type : qAsConst(typeCaches)) {
        if (type.uuid == typeUuid)
            return type.id;
    }
    return 0;
}

DBSerial ObjectHelper::getTypeIdByTableId(DBSerial tableId)
{
    // Types without a table carry the table id 0, so asking for 0 finds the first of those and not
    // "none". A caller whose id may be 0 has to test it beforehand, as getTypeByTableAlias does.
    for (const TypeCache &type : qAsConst(typeCaches)) {
        if (type.tableId == tableId)
            return type.id;
    }
    return 0;
}

QString ObjectHelper::getTypeAlias(DBSerial typeId)
{
    const auto type = typeCaches.constFind(typeId);
    return type == typeCaches.constEnd() ? QString() : type->alias;
}

QString ObjectHelper::getTypeAliasByTableAlias(QString tableMetaAlias)
{
    // A walk over all types, as there is no index by table alias; the type with the lowest id wins
    // if several refer to the same table.
    for (const TypeCache &type : qAsConst(typeCaches)) {
        if (type.tableAlias == tableMetaAlias)
            return type.alias;
    }
    return QString();
}

QString ObjectHelper::getTypeAliasByName(QString typeName)
{
    // Compares the full name exactly, without trimming or folding case. Names are not a key here,
    // so with equal names the type with the lowest id is given.
    for (const TypeCache &type : qAsConst(typeCaches)) {
        if (type.nameFull == typeName)
            return type.alias;
    }
    return QString();
}

QString ObjectHelper::getTypeAliasByNameEntity(QString typeTableNameEntity)
{
    for (const TypeCache &type : qAsConst(typeCaches)) {
        if (type.tableNameEntity == typeTableNameEntity)
            return type.alias;
    }
    return QString();
}

DBSerial ObjectHelper::getTypeTableId(DBSerial typeId)
{
    const auto type = typeCaches.constFind(typeId);
    // For an unknown type the default of a fresh TypeCache is returned, so an unknown type looks
    // like one without a table.
    return type == typeCaches.constEnd() ? TypeCache().tableId : type->tableId;
}

QString ObjectHelper::getTypeName(DBSerial typeId)
{
    const auto type = typeCaches.constFind(typeId);
    return type == typeCaches.constEnd() ? QString() : type->nameFull;
}

QString ObjectHelper::getTypeEditType(DBSerial typeId)
{
    const auto type = typeCaches.constFind(typeId);
    return type == typeCaches.constEnd() ? QString() : type->editType;
}

FieldType ObjectHelper::getTypeByTableAlias(QString tableMetaAlias)
{
    // Goes from the alias to the table and from the table's id to the type. The lookup is asked
    // for a dictionary table but finds any table kind with that alias, because the statement does
    // not filter by kind.
    const ObjectInfo table =
        getObjectByAlias(tableMetaAlias, ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("dict_tables")));
    // A table that is not there has id 0, which every type without a table
    // carries too; it has no type.
    if (table.objectId == 0)
        return FieldType(QString());
    return FieldType(getTypeAlias(getTypeIdByTableId(table.objectId)));
}

QMap<DBSerial, ObjectHelper::FieldTypeCache> ObjectHelper::getFieldTypeCaches()
{
    return fieldTypeCaches;
}

DBSerial ObjectHelper::getFieldTypeId(QString fieldTypeAlias)
{
    // Field types have their own ids and their own caches beside those of the types; the two kinds
    // of id must not be exchanged. 0 means an unknown alias.
    return fieldTypeCachesByAlias.value(fieldTypeAlias, 0);
}

QString ObjectHelper::getFieldTypeAlias(DBSerial fieldTypeId)
{
    // An unknown id gives the alias of a default entry rather than an error.
    return fieldTypeCaches.value(fieldTypeId).alias;
}
