/*
 * Turns meta-query text or a parsed query object into SQL, and hands out parsed queries and table
 * views, through one engine shared by the process. A path that uses the engine gets it from core
 * first and then holds engineLock for reading while the engine works. Text passes the NATIVE
 * shortcut, then the kept translations, and reaches the engine last; a query object goes to the
 * engine each time, after its old table records are cleared. Two generation counters, one for
 * metadata and one for access rights, decide whether a kept translation still counts.
 */
#include "translator.h"
#include "platformtables.h"

#include "dbtable.h"
#include "queryinfowrapper.h"
#include "translator_p.h"
#include "translatorcore.h"
#include "translatorscripthelpermodule.h"

#include "dbutils.h"
#include "objecthelper.h"
#include "scripthelper.h"
#include "zvconstants.h"

#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSet>

#include <functional>
#include <memory>

namespace {

TranslatorCore *sharedEngine = nullptr;
QMutex engineCreationMutex;
// Starts at 1 while a new TranslationCache starts at 0, so the first lookup in a new cache finds a
// mismatch and stamps it with the current generations.
QAtomicInteger<quint64> generation(1);

const QString optionalMarker = QStringLiteral("--#m_optional#");

// A source's table record found by an earlier generation may have been
// freed by a later load of the cache: a query kept in a query object
// looks its tables up again each time it is generated.
void forgetTableRecords(QueryInfo &node, QSet<const QueryInfo *> &seen)
{
    // The statements a recursive part is united with are among its WITH
    // references, which lead back to it: each node once.
    if (seen.contains(&node))
        return;
    // Marked before the descent, not after it: a cycle that leads back here must already find the
    // node in the set, or the recursion would not end.
    seen.insert(&node);
    for (QuerySourceItem &source : node.sources)
        source.table = nullptr;
    for (const QVector<QueryInfoPtr> *children : {&node.subQueries, &node.withQueries, &node.unionParts})
        for (const QueryInfoPtr &child : *children)
            if (child)
                forgetTableRecords(*child, seen);
}

void forgetTableRecords(QueryInfo &node)
{
    // The set lives for one walk only. It holds bare addresses, which would mean nothing once
    // nodes are freed or replaced.
    QSet<const QueryInfo *> seen;
    forgetTableRecords(node, seen);
}

// Reads the given node only, not its subqueries. A repeated alias keeps the last entry, and
// RETURNING comes after the select list: alias a for field x in SELECT and for field y in
// RETURNING ends as a -> y.
void fillFieldAliases(const QueryInfo &node, QMap<QString, QString> &aliases)
{
    for (const QueryExpression &e : node.selectList)
        aliases.insert(e.alias, e.fieldName);
    for (const QueryExpression &e : node.returning)
        aliases.insert(e.alias, e.fieldName);
}

// Tokenizes and parses a whole statement into a new node "query0" (the
// engine's own entry, which lets the clauses take the tokens over).
ErrorCode parseStatementText(TranslatorCore &core, const QString &text, QueryInfoPtr &node)
{
    return core.parseText(text, node);
}

} // namespace

Translator *objectTranslator = nullptr;

namespace translatorinternal {

// The lock is a function-local static, so it is built on first use, even when that comes from
// another source file's static initialisation. It is not recursive: code that already holds it
// must not call a method that takes it again.
QReadWriteLock &engineLock()
{
    static QReadWriteLock lock;
    return lock;
}

// To be called with the write lock held. Translations compare generations under the read lock and
// rely on the number standing still meanwhile.
void bumpCacheGeneration()
{
    generation.fetchAndAddOrdered(1);
}

} // namespace translatorinternal

using translatorinternal::engineLock;

// ---- result ---------------------------------------------------------------------

Translator::ResultTranslate::ResultTranslate(qint32 code, const QString &detail)
    : success(code <= 0), errorCode(code)
{
    // Zero and negative codes count as success and leave the text empty. A code past the end of
    // the message table still fails, with a text of just a space and the detail.
    if (code > 0) {
        const QVector<QString> &messages = errorMessages();
        const QString message = code < messages.size() ? messages.at(code) : QString();
        errorText = message + QLatin1Char(' ') + detail;
    }
}

Translator::ResultTranslate::ResultTranslate(const ErrorCode &error) : ResultTranslate(error.code, error.text)
{
    if (error.code > 0)
        errorPosition = error.position;
}

// ---- object -----------------------------------------------------------------------

Translator::Translator(bool _useNative, QObject *parent) : QObject(parent), useNative(_useNative)
{
    setObjectName(QLatin1String(zv::translatorObjectName));
    core();
    // Qt finds a type by its name as spelled in a signature, so the result type is registered
    // under both the qualified and the short spelling.
    qRegisterMetaType<Translator::ResultTranslate>("Translator::ResultTranslate");
    qRegisterMetaType<Translator::ResultTranslate>("ResultTranslate");
    qRegisterMetaType<QueryPointer>("QueryPointer");
    qRegisterMetaType<DBTablePointer>("DBTablePointer");
    qRegisterMetaType<QueryInfoWrapper *>("QueryInfoWrapper*");
}

// At most this many texts are kept; a full cache starts again empty.
constexpr int translationCacheLimit = 2048;

// The mutex guards both generations and the results. In translate it is taken after engineLock and
// is not held while the engine works, so two threads may translate the same new text; the later
// insert replaces the earlier one.
struct Translator::TranslationCache
{
    QMutex mutex;
    quint64 cacheGeneration = 0;
    quint64 accessGeneration = 0;
    QHash<QString, ResultTranslate> results;
};

// Defined here, after TranslationCache is complete, because the unique_ptr member cannot delete an
// incomplete type.
Translator::~Translator() = default;

TranslatorCore *Translator::core()
{
    // The mutex makes sure that two first callers build one engine between them. It covers
    // creation only; the engine's content is guarded by engineLock. Callers do not own the
    // returned pointer.
    QMutexLocker locker(&engineCreationMutex);
    if (!sharedEngine)
        sharedEngine = new TranslatorCore();
    return sharedEngine;
}

bool zvmetaquery::isPlatformWrittenTable(const QString &entity)
{
    return TranslatorCore::isPlatformWritten(entity.toUtf8());
}

quint64 Translator::cacheGeneration()
{
    return generation.loadAcquire();
}

void Translator::addModulesToScriptHelper()
{
    // Replaced modules stay allocated: script engines may still hold them.
    auto *module = new TranslatorScriptHelperModule();
    if (scriptHelper)
        scriptHelper->registerModule(QLatin1String(zv::translatorModuleName), module);
}

void Translator::setUseNative(bool _useNative)
{
    useNative = _useNative;
}

// Switching off empties the cache but keeps it allocated, since a translation running on another
// thread may still hold the pointer it took.
void Translator::setUseCacheQuery(bool _useCacheQuery)
{
    useCacheQuery = _useCacheQuery;
    if (useCacheQuery && !translationCache)
        translationCache.reset(new TranslationCache);
    if (!useCacheQuery && translationCache) {
        QMutexLocker locker(&translationCache->mutex);
        translationCache->results.clear();
    }
}

// ---- translation ----------------------------------------------------------------

Translator::ResultTranslate Translator::translate(QString metaQuery, QVariantMap params)
{
    const QString text = metaQuery.trimmed();
    if (text.isEmpty())
        return ResultTranslate(1);
    // A missing parameter reads as false.
    const bool privilegMode = params.value(QStringLiteral("privilegMode")).toBool();
    const bool simpleSQL = params.value(QStringLiteral("simpleSQL")).toBool();

    // Letter case of the prefix does not matter, and the rest is returned untranslated: "NATIVE
    // SELECT 1" gives " SELECT 1" with its leading space and no field aliases. The prefix alone
    // fails with code 1 at position 6. When neither switch allows it, the text goes on to the
    // engine like any other.
    if ((useNative || privilegMode) && text.left(6).toUpper() == QLatin1String("NATIVE")) {
        const QString sql = text.mid(6);
        if (sql.isEmpty())
            return ResultTranslate(ErrorCode(1, QString(), 6));
        ResultTranslate result;
        result.textSQL = sql;
        return result;
    }

    TranslatorCore *engine = core();
    QReadLocker locker(&engineLock());
    // Both generations are raised under the write lock, so they cannot move
    // while the read lock is held: a kept translation of the same
    // generations is the one the engine would make now.
    TranslationCache *cache = useCacheQuery ? translationCache.get() : nullptr;
    QString key;
    if (cache) {
        // The key is the trimmed text plus exactly three mode characters, so different texts
        // cannot share a key: "SELECT 1" in privilegMode alone becomes "SELECT 1p--".
        key = text;
        key += QChar(privilegMode ? u'p' : u'-');
        key += QChar(simpleSQL ? u's' : u'-');
        // The login check's reading of the users' secrets is kept apart: a
        // reader's same text reads them as nothing.
        key += QChar(UsersSecretsReading::active() ? u'r' : u'-');
        const quint64 cacheNow = cacheGeneration();
        const quint64 accessNow = accessGeneration();
        QMutexLocker cacheLocker(&cache->mutex);
        if (cache->cacheGeneration != cacheNow || cache->accessGeneration != accessNow) {
            cache->results.clear();
            cache->cacheGeneration = cacheNow;
            cache->accessGeneration = accessNow;
        }
        const auto kept = cache->results.constFind(key);
        if (kept != cache->results.constEnd())
            return kept.value();
    }
    QueryInfoPtr node;
    const ErrorCode e = engine->translateText(text, node, simpleSQL, privilegMode);
    if (e.failed()) {
        if (node)
            node->releaseLinks();
        return ResultTranslate(e);
    }
    ResultTranslate result;
    // Aliases and SQL are copied out before the node is released below; keep that order.
    fillFieldAliases(*node, result.fieldAliases);
    result.textSQL = node->sqlText;
    node->release();
    if (cache) {
        QMutexLocker cacheLocker(&cache->mutex);
        // The mutex was free during the translation, so the table's stamp is compared again before
        // anything is stored in it.
        if (cache->cacheGeneration == cacheGeneration() && cache->accessGeneration == accessGeneration()) {
            // With 2048 results kept, the next insert drops them all and starts again with one
            // entry.
            if (cache->results.size() >= translationCacheLimit)
                cache->results.clear();
            cache->results.insert(key, result);
        }
    }
    return result;
}

// Generates from the caller's own node, which is therefore not released afterwards, on success or
// failure: the query object can be changed and translated again.
Translator::ResultTranslate Translator::translate(QueryPointer &objQuery, QVariantMap params)
{
    if (!objQuery || !objQuery->queryInfo())
        return ResultTranslate(ErrorCode(1, QString(), 0));
    const bool privilegMode = params.value(QStringLiteral("privilegMode")).toBool();
    const bool simpleSQL = params.value(QStringLiteral("simpleSQL")).toBool();
    const QueryInfoPtr node = objQuery->queryInfo();

    TranslatorCore *engine = core();
    QReadLocker locker(&engineLock());
    forgetTableRecords(*node);
    const ErrorCode e = engine->generateSql(node, simpleSQL, privilegMode);
    if (e.failed())
        return ResultTranslate(e);
    ResultTranslate result;
    fillFieldAliases(*node, result.fieldAliases);
    result.textSQL = node->sqlText;
    return result;
}

// The wrapper must come from new and belong to no other QueryPointer, or it would be deleted
// twice.
Translator::ResultTranslate Translator::translate(QueryInfoWrapper *queryInfoWrapper, QVariantMap params)
{
    if (!queryInfoWrapper)
        return ResultTranslate(ErrorCode(1, QString(), 0));
    // The call owns the wrapper from here on and deletes it on return.
    QueryPointer owner(queryInfoWrapper);
    return translate(owner, params);
}

// Parses only: on success the result carries the query, while textSQL and fieldAliases stay empty
// until the query is given to translate.
Translator::ResultTranslate Translator::translateToObject(QString metaQuery)
{
    const QString text = metaQuery.trimmed();
    if (text.isEmpty())
        return ResultTranslate(1);
    // Looked for anywhere in the text and regardless of useNative, unlike translate, which checks
    // only the first six characters.
    if (text.contains(QLatin1String("NATIVE"), Qt::CaseInsensitive))
        return ResultTranslate(41);

    TranslatorCore *engine = core();
    QueryInfoPtr node;
    ErrorCode e;
    {
        // The lock covers just the parse; wrapping the finished node does not touch the engine.
        QReadLocker locker(&engineLock());
        e = parseStatementText(*engine, text, node);
    }
    if (e.failed()) {
        if (node)
            node->releaseLinks();
        return ResultTranslate(e);
    }
    ResultTranslate result;
    result.query = QueryPointer(new QueryInfoWrapper(node));
    return result;
}

QueryPointer Translator::copyQuery(QueryPointer objQuery)
{
    if (!objQuery || !objQuery->queryInfo())
        return QueryPointer();
    return QueryPointer(new QueryInfoWrapper(objQuery->queryInfo()->deepCopy()));
}

QueryPointer Translator::getNewQuery(QStringList textSelect, QString textSource, QString textWhere)
{
    QueryPointer query(new QueryInfoWrapper(std::make_shared<QueryInfo>(QStringLiteral("query0"), 0)));
    for (const QString &text : textSelect)
        query->addField(text);
    if (!textSource.isEmpty())
        query->addSource(textSource);
    if (!textWhere.isEmpty())
        query->addWhere(textWhere);
    return query;
}

QueryPointer Translator::getNewQuery(QStringList textSelect, QString textSource)
{
    return getNewQuery(textSelect, textSource, QString());
}

QueryPointer Translator::getNewQuery(QStringList textSelect)
{
    return getNewQuery(textSelect, QString(), QString());
}

QueryPointer Translator::getNewQuery()
{
    return getNewQuery(QStringList(), QString(), QString());
}

// Handles fragments of the form marker, comma-separated names, closing "--", rest of line. Take
// "WHERE a", a newline, four spaces, then "--#m_optional#p--AND b = :p" and a newline. With p in
// params, the marker part and the five characters before it become one space: "WHERE a AND b =
// :p". Without p, everything from the marker up to the newline goes. Names are compared exactly,
// so a space after a comma belongs to the name.
void Translator::replaceOptional(QString &textSQL, QStringList params)
{
    int from = 0;
    for (;;) {
        const int marker = textSQL.indexOf(optionalMarker, from);
        if (marker < 0)
            return;
        const int lineEnd = textSQL.indexOf(QLatin1Char('\n'), marker);
        // The search starts past the marker's own two dashes, which would otherwise be taken for
        // the closing ones.
        const int close = textSQL.indexOf(QLatin1String("--"), marker + 2);
        // The closing dashes must stand on the marker's line and a newline must follow; otherwise
        // the whole pass ends here and later markers stay as they are.
        if (close < 0 || lineEnd < 0 || lineEnd < close)
            return;
        const int namesStart = marker + optionalMarker.size();
        const QStringList names = textSQL.mid(namesStart, close - namesStart).split(QLatin1Char(','));
        bool allGiven = true;
        for (const QString &name : names)
            if (!params.contains(name)) {
                allGiven = false;
                break;
            }
        if (allGiven) {
            const int start = qMax(0, marker - 5);
            textSQL.replace(start, close + 2 - start, QStringLiteral(" "));
        } else {
            textSQL.remove(marker, lineEnd - marker);
        }
        // The text may have become shorter than the old marker position, so the next start is
        // capped at its size.
        from = qMin(marker, textSQL.size());
    }
}

// ---- table lookups ----------------------------------------------------------------

DBTablePointer Translator::getDBTable(QString aliasTable)
{
    TranslatorCore *engine = core();
    QReadLocker locker(&engineLock());
    DBTableInner *record = engine->tableFor(aliasTable);
    if (!record)
        return DBTablePointer();
    // The view is built while the read lock is still held, so a load cannot swap the record out in
    // between.
    return DBTablePointer(new DBTable(record));
}

DBTablePointer Translator::getDBTable(DBSerial idTable)
{
    // The alias is looked up before the other overload takes the lock, so no database query runs
    // under engineLock.
    return getDBTable(getAliasTableOnId(idTable));
}

QStringList Translator::getDBTables()
{
    TranslatorCore *engine = core();
    QReadLocker locker(&engineLock());
    return engine->getTableAliases();
}

// Asks the database, not the engine's cache. The result is empty when a helper is not set, the
// query yields no rows or the id is unknown.
QString Translator::getAliasTableOnId(DBSerial idType)
{
    if (!dbUtils || !objectHelper)
        return QString();
    const QString text = QStringLiteral("SELECT t_table.alias AS alias FROM %1.t_table t_table WHERE t_table.id = %2")
                             .arg(objectHelper->getCurrentMetaSchema(), QString::number(idType));
    const QVariantList rows =
        dbUtils->execQueryThroughQueryExecutor(text, QueryBindValueList(), true, DBUtils::defaultConnectionName, false)
            .toList();
    if (rows.isEmpty())
        return QString();
    return rows.first().toMap().value(QStringLiteral("alias")).toString();
}
