// The walk of ObjectHelper::addObjectToCache from its stored form.

#include "objecthelper_cachestore_units.h"
#include "objecthelper_cachestore.h"

#include "log.h"
#include "sqlidentifier.h"
#include "systemutils.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace metacachestore {

namespace {

const QString metaSchemaTemplate = QStringLiteral("@metaschema@.");

enum EntryKind : quint32 { Caption = 0, Description = 1, Alias = 2, ImageSuffix = 3, Children = 4 };

// One statement of the walk and the cache entry it fills: the unit's
// purpose for the texts, the children's key for a child unit.
struct WalkEntry
{
    EntryKind kind = Caption;
    QString key;
    QString query;
};

QHash<QString, QHash<DBSerial, QString>> *textCache(ObjectHelper &helper, EntryKind kind)
{
    switch (kind) {
    case Caption:
        return &helper.captionCaches;
    case Description:
        return &helper.descriptionCaches;
    case Alias:
        return &helper.aliasCaches;
    case ImageSuffix:
        return &helper.imageSuffixCaches;
    case Children:
        break;
    }
    return nullptr;
}

bool cached(ObjectHelper &helper, const WalkEntry &entry)
{
    if (entry.kind == Children)
        return helper.objectsChildsCaches.contains(entry.key);
    return textCache(helper, entry.kind)->contains(entry.key);
}

// The statements addObjectToCache would run from the purpose, as it walks
// (a unit on its own path is a cycle and ends that branch; a unit reached
// on two paths is met twice, its entries are listed once).
void collectWalk(ObjectHelper &helper, const QString &purpose, QStringList &path, QVector<WalkEntry> &entries,
                 QSet<QString> &listed)
{
    const ObjectHelper::ObjectUnit unit = helper.findObjectUnit(purpose);
    if (unit.isEmpty() || path.contains(unit.purpose))
        return;
    path.append(unit.purpose);
    const auto add = [&entries, &listed](EntryKind kind, const QString &key, const QString &query) {
        if (query.isEmpty())
            return;
        const QString id = QString::number(kind) + QLatin1Char(':') + key;
        if (listed.contains(id))
            return;
        listed.insert(id);
        entries.append(WalkEntry{kind, key, query});
    };
    add(Caption, unit.purpose, unit.captionQueryForCache);
    add(Description, unit.purpose, unit.descriptionQueryForCache);
    add(Alias, unit.purpose, unit.aliasQueryForCache);
    add(ImageSuffix, unit.purpose, unit.imageSuffixQueryForCache);
    for (const ObjectHelper::ObjectChildUnit &child : unit.childUnits) {
        add(Children, helper.objectsChildsCacheKey(unit, child), child.selectQueryForCache);
        collectWalk(helper, child.purpose, path, entries, listed);
    }
    path.removeLast();
}

// Whether the statement reads nothing but tables of the meta schema (each
// named through the template), adding them to tables. Refused, to be
// safe: any FROM or JOIN of another name (a table of another schema, a set
// function), another template, a schema-qualified call.
bool readsOnlyMetaTables(const QString &query, QSet<QString> &tables)
{
    static const QRegularExpression target(QStringLiteral("\\b(?:FROM|JOIN)\\s+([^\\s(),;]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression qualifiedCall(QStringLiteral("\\b\\w+\\s*\\.\\s*\\w+\\s*\\("));
    for (QRegularExpressionMatchIterator it = target.globalMatch(query); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!name.startsWith(metaSchemaTemplate))
            return false;
        const QString table = name.mid(metaSchemaTemplate.size());
        if (!zvdb::isPlainIdentifier(table))
            return false;
        tables.insert(table);
    }
    const QString rest = QString(query).remove(metaSchemaTemplate);
    return !rest.contains(QLatin1Char('@')) && !rest.contains(qualifiedCall) && !rest.contains(QLatin1Char(';'));
}

void encodeEntry(Writer &writer, const WalkEntry &entry, const QHash<DBSerial, QString> &texts,
                 const QList<ObjectHelper::ObjectChildCache> &children)
{
    writer.number(entry.kind);
    writer.text(entry.key);
    if (entry.kind == Children) {
        writer.number(quint64(children.size()));
        for (const ObjectHelper::ObjectChildCache &child : children) {
            writer.number(child.id);
            writer.number(child.parentId);
            writer.number(child.moduleId);
        }
        return;
    }
    // In the order of the ids, so that equal caches give equal blobs.
    QList<DBSerial> ids = texts.keys();
    std::sort(ids.begin(), ids.end());
    writer.number(quint64(ids.size()));
    for (DBSerial id : qAsConst(ids)) {
        writer.number(id);
        writer.text(texts.value(id));
    }
}

struct DecodedEntry
{
    QHash<DBSerial, QString> texts;
    QList<ObjectHelper::ObjectChildCache> children;
};

bool decodeEntries(Reader &reader, const QVector<WalkEntry> &entries, QVector<DecodedEntry> &decoded)
{
    if (reader.count() != entries.size())
        return false;
    decoded.resize(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const WalkEntry &entry = entries.at(i);
        if (reader.number() != entry.kind || reader.text() != entry.key || !reader.ok())
            return false;
        const int rows = reader.count();
        if (entry.kind == Children) {
            decoded[i].children.reserve(rows);
            for (int r = 0; r < rows && reader.ok(); ++r) {
                ObjectHelper::ObjectChildCache child;
                child.id = reader.number();
                child.parentId = reader.number();
                child.moduleId = reader.number();
                decoded[i].children.append(child);
            }
        } else {
            decoded[i].texts.reserve(rows);
            for (int r = 0; r < rows && reader.ok(); ++r) {
                const DBSerial id = reader.number();
                decoded[i].texts.insert(id, reader.text());
            }
        }
        if (!reader.ok())
            return false;
    }
    return reader.atEnd();
}

} // namespace

bool addObjectToCacheFromStore(ObjectHelper &helper, const ObjectHelper::ObjectInfo &object)
{
    if (!available()) {
        helper.addObjectToCache(object);
        return false;
    }
    QVector<WalkEntry> entries;
    {
        QStringList path;
        QSet<QString> listed;
        collectWalk(helper, object.objectPurpose, path, entries, listed);
    }
    QSet<QString> tableSet;
    bool storable = !entries.isEmpty();
    for (const WalkEntry &entry : qAsConst(entries))
        storable = readsOnlyMetaTables(entry.query, tableSet) && storable;
    if (!storable) {
        helper.addObjectToCache(object);
        return false;
    }
    QStringList tables = tableSet.values();
    tables.sort();
    // The statements themselves are part of what the form was built from:
    // other object units (another storage's models) give another form.
    QByteArray walk = helper.metaSchema.toUtf8();
    for (const WalkEntry &entry : qAsConst(entries))
        walk += '\n' + QByteArray::number(entry.kind) + ' ' + entry.key.toUtf8() + ' ' + entry.query.toUtf8();
    const QString key = QStringLiteral("objectUnitTexts:") + object.objectPurpose;
    const Stored stored = fetch(key, helper.metaSchema, tables, QStringList(), walk);

    QVector<DecodedEntry> decoded;
    if (decodeStored(stored, Kind::ObjectUnitTexts, "ObjectHelper",
                     [&entries, &decoded](Reader &reader) { return decodeEntries(reader, entries, decoded); })) {
        ZV_LOG(Log::Messages) << "ObjectHelper::Object unit caches from their stored form" << entries.size();
        for (int i = 0; i < entries.size(); ++i) {
            const WalkEntry &entry = entries.at(i);
            if (cached(helper, entry))
                continue;
            if (entry.kind == Children)
                helper.objectsChildsCaches.insert(entry.key, decoded.at(i).children);
            else
                textCache(helper, entry.kind)->insert(entry.key, decoded.at(i).texts);
        }
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        return true;
    }

    QVector<bool> before(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        before[i] = cached(helper, entries.at(i));
    const quint64 failures = helper.metabaseReadFailures;
    helper.addObjectToCache(object);
    if (stored.fingerprint.isEmpty())
        return false;
    // What the walk read, and for an entry that was there before it (kept,
    // perhaps read earlier) what its statement gives now.
    Writer writer;
    writer.number(quint64(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const WalkEntry &entry = entries.at(i);
        if (entry.kind == Children) {
            encodeEntry(writer, entry, QHash<DBSerial, QString>(),
                        before.at(i) ? helper.fillObjectChildsCache(entry.query)
                                     : helper.objectsChildsCaches.value(entry.key));
        } else {
            encodeEntry(writer, entry,
                        before.at(i) ? helper.fillObjectCache(entry.query)
                                     : textCache(helper, entry.kind)->value(entry.key),
                        QList<ObjectHelper::ObjectChildCache>());
        }
    }
    // A walk one statement of which failed serves this start only: stored,
    // its empty rows would serve every later start.
    if (helper.metabaseReadFailures != failures) {
        ZV_LOG(Log::ErrorMessages) << "ObjectHelper::The object units were not read whole";
        return false;
    }
    save(key, frame(Kind::ObjectUnitTexts, stored.fingerprint, writer.finish()));
    return false;
}

} // namespace metacachestore
