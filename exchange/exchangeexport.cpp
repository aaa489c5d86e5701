#include "exchangedata.h"
#include "exchangeexport_p.h"
#include "exchangexmltext.h"

#include "dbrawrows.h"
#include "dbstoredfile.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "translator.h"

#include <QDateTime>
#include <QIODevice>
#include <QVector>

#include <charconv>
#include <cstring>
#include <functional>
#include <QDir>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUuid>

namespace {

QString lastPart(const QString &name)
{
    return name.split(QLatin1Char('.')).last();
}

// The user may stop a long export in the wait dialog.
bool cancelled()
{
    return systemUtils && !systemUtils->refreshWaitDialog(-1, true);
}

// Room for any double in fixed notation (309 digits before the point, or
// 324 decimals after it, a sign).
constexpr int doubleTextRoom = 400;

// A double as key or property text: the fewest digits in fixed notation
// that read back as the same number (2.5, 100, 1234567.89, 1e-20 as
// 0.00000000000000000001). Written with fifteen decimals a price of
// 1234567.89 went out as 1234567.889999999897555 and 1e-20 as 0; with six
// significant digits (the keys of several fields) 1234567.89 as
// 1.23457e+06: neither finds the record it names on the importing side.
// False for a value that is no finite number.
bool doubleChars(double number, char *out, char *&end)
{
    if (!qIsFinite(number))
        return false;
    const std::to_chars_result made = std::to_chars(out, out + doubleTextRoom, number, std::chars_format::fixed);
    if (made.ec != std::errc())
        return false;
    end = made.ptr;
    return true;
}

// A value as key or property text: doubles as doubleChars writes them.
QString valueText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.type()) {
    case QVariant::Double: {
        char buffer[doubleTextRoom];
        char *end = nullptr;
        if (doubleChars(value.toDouble(), buffer, end))
            return QString::fromLatin1(buffer, int(end - buffer));
        return QString::number(value.toDouble(), 'f', 15);
    }
    case QVariant::Int:
    case QVariant::LongLong:
        return QString::number(value.toLongLong());
    case QVariant::UInt:
    case QVariant::ULongLong:
        return QString::number(value.toULongLong());
    default:
        return value.toString();
    }
}

// The base types whose values go in Base64 when the rules ask for it.
bool isTextBase(const QString &base)
{
    static const QStringList textTypes{QStringLiteral("string"), QStringLiteral("html"),   QStringLiteral("text"),
                                       QStringLiteral("script"), QStringLiteral("query"),  QStringLiteral("bigtext"),
                                       QStringLiteral("password")};
    return textTypes.contains(base);
}

// Properties (or members) ordered by order, equal orders in descending name
// order.
QList<const ExchangeData::PropertyRuleExchange *>
orderedProperties(const QMap<QString, ExchangeData::PropertyRuleExchange> &properties)
{
    QMultiMap<int, const ExchangeData::PropertyRuleExchange *> byOrder;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        byOrder.insert(it.value().order, &it.value());
    return byOrder.values();
}

// The bind values of the parameters' "parametersScript"/"parameters": a
// list becomes one placeholder per element.
QueryBindValueList bindValuesOf(const QVariantMap &scriptParameters, QString &text)
{
    QueryBindValueList binds;
    const QVariantMap parameters = scriptParameters.value(QStringLiteral("parameters")).toMap();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.value().type() == QVariant::List || it.value().type() == QVariant::StringList) {
            const QVariantList list = it.value().toList();
            QStringList placeholders;
            for (int i = 0; i < list.size(); ++i) {
                placeholders.append(QStringLiteral(":%1%2").arg(it.key()).arg(i));
                binds.append(QueryBindValue(it.key() + QString::number(i), list.at(i)));
            }
            text.replace(QLatin1Char(':') + it.key(), placeholders.join(QStringLiteral(" , ")));
        } else {
            binds.append(QueryBindValue(it.key(), it.value()));
        }
    }
    return binds;
}

// Without display columns (plain) the rows come without the view and type
// columns and the joins the views need; the caller knows the types.
QueryExecutor::QueryResult runQuery(const QString &text, const QueryBindValueList &binds, bool plain = false)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    // Rows in the compact form: one vector per row instead of a map per row
    // and per cell.
    QueryExecutor::QueryParams params(5);
    params.compactRows = true;
    return queryExecutor->execQuery(text, params, false, binds, QueryBindValueList(), true, plain,
                                    DBUtils::defaultConnectionName);
}

// The same query with each row handed to the reader as it is read.
QueryExecutor::QueryResult runRows(const QString &text, const QueryBindValueList &binds, bool plain,
                                   const QueryExecutor::QueryExecutor::RowReader &reader)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    QueryExecutor::QueryParams params(5);
    params.compactRows = true;
    return queryExecutor->execQueryRows(reader, text, params, false, binds, QueryBindValueList(), true, plain,
                                        DBUtils::defaultConnectionName);
}

bool containsWord(const QString &sql, const char *word)
{
    return sql.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// The type of each field of a query's rows (by meta alias) when its rows
// may be read without their display columns (runQuery's plain form) and
// come out the same; empty otherwise. The query is translated as the
// executor runs it (with the display columns) and without them: both must
// order the rows alike (the full form orders by a field's view), neither
// may have DISTINCT, grouping, a set operation or a window, whose rows the
// display columns would take part in, and every field's type must be a
// number the full select list names, not a column of the rows. The plain
// translation is kept in *plain when the types are given.
QHash<QString, QVariant> plainRowTypes(const QString &metaQuery, Translator::ResultTranslate *plain = nullptr)
{
    QHash<QString, QVariant> types;
    if (!objectTranslator || metaQuery.contains(QLatin1Char('@')) || metaQuery.contains(QLatin1Char('#'))
        || containsWord(metaQuery, "M_EXEC"))
        return types;
    QVariantMap params{{QStringLiteral("privilegMode"), false}, {QStringLiteral("simpleSQL"), false}};
    const Translator::ResultTranslate full = objectTranslator->translate(metaQuery, params);
    params.insert(QStringLiteral("simpleSQL"), true);
    const Translator::ResultTranslate simple = objectTranslator->translate(metaQuery, params);
    if (!full.success || !simple.success || full.fieldAliases != simple.fieldAliases || full.fieldAliases.isEmpty())
        return types;
    const QString &sql = full.textSQL;
    for (const char *word : {"DISTINCT", "GROUP BY", "UNION", "INTERSECT", "EXCEPT", "HAVING", "OVER"})
        if (containsWord(sql, word) || containsWord(simple.textSQL, word))
            return types;
    const QString orderBy = QStringLiteral("\nORDER BY");
    const int fullOrder = sql.lastIndexOf(orderBy);
    const int simpleOrder = simple.textSQL.lastIndexOf(orderBy);
    if (fullOrder < 0 || simpleOrder < 0 || sql.mid(fullOrder) != simple.textSQL.mid(simpleOrder))
        return types;
    // The select list: one item a line, no query inside it.
    const int from = sql.indexOf(QStringLiteral("\nFROM"));
    if (!sql.startsWith(QLatin1String("SELECT")) || from < 0 || sql.lastIndexOf(QLatin1String("SELECT"), from, Qt::CaseInsensitive) != 0)
        return types;
    for (auto it = full.fieldAliases.cbegin(); it != full.fieldAliases.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        const QString name = QStringLiteral(" AS ") + it.value() + QStringLiteral("_type");
        const int at = sql.indexOf(name);
        const int after = at + name.size();
        if (at < 0 || at > from || (after < sql.size() && sql.at(after) != QLatin1Char(',') && sql.at(after) != QLatin1Char('\n'))) {
            types.clear();
            return types;
        }
        const int line = sql.lastIndexOf(QLatin1Char('\n'), at) + 1;
        const QString expression = sql.mid(line, at - line).trimmed();
        bool number = false;
        const int type = expression.toInt(&number);
        if (number && !expression.isEmpty() && expression.at(0).isDigit()) {
            types.insert(it.key(), type);
        } else if (expression == QLatin1String("NULL")) {
            types.insert(it.key(), QVariant());
        } else {
            types.clear();
            return types;
        }
    }
    if (plain && !types.isEmpty())
        *plain = simple;
    return types;
}

// A page's rows read in the answer's own text (zvdb::RawRows): the query
// read in its plain form, translated with the user's access filters, run by
// the query executor's QueryExecutor::execTranslatedSelect when it has
// nothing written into it before its translation (no option values, query
// results or replace values; plainRowTypes has refused the latter two) and
// only plain values bound. Through an application server, or on a driver
// that does not hold its answers whole, the executor runs it whole.
struct RawPage
{
    QSqlQuery query;
    QScopedPointer<zvdb::RawRows> rows;
    QStringList fields;   // the fields by meta alias, in the order of the executor's result
    QVector<int> columns; // the answer's column of each field (-1: none)
    int row = -1;         // the row the query stands on, for the cells read through it

    enum Ran { NotSo, Read, Failed };
    Ran run(const QString &metaQuery, const Translator::ResultTranslate &plain, const QueryBindValueList &binds)
    {
        static const QRegularExpression select(QStringLiteral("^\\s*\\(?\\s*SELECT\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (!dbUtils || !queryExecutor || (systemUtils && systemUtils->isAppServerExist())
            || !select.match(plain.textSQL).hasMatch()
            || (objectHelper && objectHelper->insertOptionValuesToString(metaQuery) != metaQuery))
            return NotSo;
        for (const QueryBindValue &bind : binds)
            if (bind.bindType() != QueryBindValue::Default)
                return NotSo;
        const QString connection = DBUtils::defaultConnectionName;
        const bool ran = queryExecutor->execTranslatedSelect(plain.textSQL, binds, query, true, connection);
        if (ran)
            rows.reset(new zvdb::RawRows(query));
        if (!ran || !rows->isValid()) {
            rows.reset();
            dbUtils->clearQuery(query, connection);
            return ran ? NotSo : Failed;
        }
        const QSqlRecord record = query.record();
        for (auto it = plain.fieldAliases.cbegin(); it != plain.fieldAliases.cend(); ++it) {
            if (it.key().isEmpty())
                continue;
            fields.append(it.key());
            columns.append(record.indexOf(it.value()));
        }
        return Read;
    }
    // Its answer given back on the connection's thread.
    void release()
    {
        rows.reset();
        if (dbUtils)
            dbUtils->clearQuery(query, DBUtils::defaultConnectionName);
    }
};

// The first stored file of the running export that could not be had, with
// its reason: the export ends with it once the object is written, instead
// of an empty attachment travelling as the file (one export runs per
// thread at a time).
thread_local QString unreadFile;

// The content of a stored file: qCompress'ed bytes in Base64; empty, and
// the file noted in unreadFile, when the file cannot be had. The file
// passes through the process's private directory, made there for this
// account only (mode 0600, kept when the fetch replaces it).
QString fileContent(const QString &value)
{
    const auto unread = [&value](const QString &reason) {
        if (unreadFile.isEmpty())
            unreadFile = QStringLiteral("файл %1: %2").arg(value, reason);
        return QString();
    };
    if (!dbUtils)
        return unread(QStringLiteral("нет соединения с базой данных"));
    QTemporaryFile reserved((systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath()) + QDir::separator()
                            + QStringLiteral("XXXXXX"));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return unread(reserved.errorString());
    const QString path = reserved.fileName();
    reserved.close();
    QString content;
    QString error;
    if (storedfile::fetch(value.toUInt(), path, DBUtils::defaultConnectionName, &error)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            content = QString::fromLatin1(qCompress(file.readAll()).toBase64());
            file.close();
        } else {
            unread(file.errorString());
        }
    } else {
        unread(error);
    }
    QFile::remove(path);
    return content;
}

// A condition added to a parsed query of a part or virtual part; empty
// when the text does not parse.
QString withCondition(const QString &query, const QString &column, const QString &ids)
{
    if (!objectTranslator)
        return QString();
    const Translator::ResultTranslate parsed = objectTranslator->translateToObject(query);
    if (!parsed.success || !parsed.query)
        return QString();
    const QList<QueryInfoWrapper::QuerySource> sources = parsed.query->getSources();
    const QString alias =
        !sources.isEmpty() && sources.first().type == QLatin1String("table") ? sources.first().name : QString();
    // Without the owners' condition the query would read the rows of every
    // owner for each one.
    if (parsed.query->addWhere(QStringLiteral("%3.%1 IN(%2)").arg(column, ids, alias)).failed())
        return QString();
    return parsed.query->getTextMetaQuery();
}

// The columns that make a rule's key in a query's rows (its uuid or its
// search fields); false with the error code when the rows lack one.
int syncColumnsOf(const ExchangeData::RuleExchange *rule, const QStringList &columns, QStringList &sync, QString &detail)
{
    sync.clear();
    if (rule->syncByUID) {
        if (!columns.contains(QStringLiteral("УУИД"))) {
            detail = rule->source;
            return 3;
        }
        sync.append(QStringLiteral("УУИД"));
        return 0;
    }
    for (const ExchangeData::PropertyRuleExchange &property : rule->properties) {
        if (property.isGroup || !property.isSync)
            continue;
        if (!columns.contains(property.source)) {
            detail = QStringLiteral("%1(%2)").arg(rule->name, property.name);
            return 16;
        }
        sync.append(property.source);
    }
    return 0;
}

// The cells of a result's rows by column name: the position of each column
// is found once per result (the result's own getters look it up again for
// every cell).
class Cells
{
public:
    explicit Cells(const QueryExecutor::QueryResult &result) : m_result(&result)
    {
        number(result.queryParams.fieldNames);
    }
    // The rows of a page read in the answer's text.
    explicit Cells(RawPage &page) : m_raw(&page) { number(page.fields); }
    void setRow(const QVariant &row)
    {
        m_row = &row;
        m_compact = nullptr;
    }
    // A row handed over by the statement as it is read.
    void setRow(const QueryExecutor::QueryResult::CompactRow &row, int stride)
    {
        m_row = nullptr;
        m_compact = &row;
        m_stride = stride;
    }
    void setRawRow(int row) { m_rawRow = row; }
    bool isRaw() const { return m_raw != nullptr; }
    // A field's cell in the answer's text: Other when it is read as a value.
    struct RawCell
    {
        zvdb::RawRows::Kind kind = zvdb::RawRows::Other;
        bool null = false;
        const char *text = nullptr;
        int length = 0;
    };
    RawCell rawAt(int number) const
    {
        RawCell cell;
        const int column = m_raw && number >= 0 && number < m_raw->columns.size() ? m_raw->columns.at(number) : -1;
        if (column < 0)
            return cell;
        const zvdb::RawRows &rows = *m_raw->rows;
        cell.kind = rows.kind(column);
        cell.null = rows.isNull(m_rawRow, column);
        cell.text = rows.text(m_rawRow, column);
        cell.length = rows.length(m_rawRow, column);
        return cell;
    }
    // The types of the fields by position, for rows read without their type
    // columns.
    void setTypes(const QVector<QVariant> &types) { m_types = types; }
    // The position of a column (-1: none), for the reads by position.
    int number(const QString &column) const { return m_numbers.value(column, -1); }
    QVariant valueAt(int number) const { return partAt(number, QueryExecutor::QueryResult::CellValue); }
    QVariant typeAt(int number) const
    {
        if (!m_types.isEmpty())
            return number >= 0 && number < m_types.size() ? m_types.at(number) : QVariant();
        return partAt(number, QueryExecutor::QueryResult::CellType);
    }
    QVariant value(const QString &column) const { return part(column, QueryExecutor::QueryResult::CellValue); }
    QVariant view(const QString &column) const { return part(column, QueryExecutor::QueryResult::CellView); }
    QVariant type(const QString &column) const { return typeAt(number(column)); }

private:
    QVariant part(const QString &column, QueryExecutor::QueryResult::CellPart which) const
    {
        const auto number = m_numbers.constFind(column);
        if (number == m_numbers.cend())
            return QVariant();
        return partAt(number.value(), which);
    }
    void number(const QStringList &names)
    {
        for (int i = 0; i < names.size(); ++i)
            if (!m_numbers.contains(names.at(i)))
                m_numbers.insert(names.at(i), i);
    }
    QVariant partAt(int number, QueryExecutor::QueryResult::CellPart which) const
    {
        if (number < 0)
            return QVariant();
        if (m_raw)
            return which == QueryExecutor::QueryResult::CellValue ? rawValue(number) : QVariant();
        if (m_compact) {
            const int at = number * m_stride + which;
            return which < m_stride && at < m_compact->size() ? m_compact->at(at) : QVariant();
        }
        if (!m_row || !m_result)
            return QVariant();
        return m_result->cellPart(*m_row, number, which);
    }
    // The value QSqlQuery::value gives for the cell: integers made from
    // their text (of the same type or of one that reads the same), the rest
    // read through the query.
    QVariant rawValue(int number) const
    {
        const int column = number < m_raw->columns.size() ? m_raw->columns.at(number) : -1;
        if (column < 0)
            return QVariant();
        const zvdb::RawRows &rows = *m_raw->rows;
        if (rows.kind(column) == zvdb::RawRows::Integer) {
            if (rows.isNull(m_rawRow, column))
                return QVariant(QVariant::LongLong);
            const char *text = rows.text(m_rawRow, column);
            const char *end = text + rows.length(m_rawRow, column);
            if (*text == '-') {
                qlonglong value = 0;
                if (std::from_chars(text, end, value).ptr == end)
                    return value;
            } else {
                qulonglong value = 0;
                if (std::from_chars(text, end, value).ptr == end)
                    return value;
            }
        }
        if (m_raw->row != m_rawRow) {
            m_raw->query.seek(m_rawRow);
            m_raw->row = m_rawRow;
        }
        return m_raw->query.value(column);
    }

    const QueryExecutor::QueryResult *m_result = nullptr;
    RawPage *m_raw = nullptr;
    int m_rawRow = 0;
    QHash<QString, int> m_numbers;
    QVector<QVariant> m_types;
    const QVariant *m_row = nullptr;
    const QueryExecutor::QueryResult::CompactRow *m_compact = nullptr;
    int m_stride = 1;
};

// A group over a virtual part (rows of another part naming the owner).
bool virtualPart(const ExchangeData::PropertyRuleExchange &group)
{
    static const QStringList kinds{QStringLiteral("ТабличнаяЧастьВирт"), QStringLiteral("part_table_virt")};
    if (kinds.contains(group.typeSource))
        return true;
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(lastPart(group.source)) : DBTablePointer();
    return table && table->getTypeNameShort() == QLatin1String("virtual_part");
}

void fillKey(ExchangeData::StructUploaded &entry, const Cells &cells, const QStringList &sync)
{
    if (sync.size() == 1) {
        entry.keyValue = valueText(cells.value(sync.first()));
    } else {
        for (const QString &column : sync)
            entry.keyValues.insert(column, valueText(cells.value(column)));
    }
}

} // namespace

// ---- the export registry --------------------------------------------------------------------

ExchangeData::StructUploaded *ExchangeData::UploadRegistry::find(const QString &rule, qulonglong id)
{
    auto state = m_rules.find(rule);
    if (state == m_rules.end())
        return nullptr;
    auto it = state->entries.find(id);
    return it == state->entries.end() ? nullptr : &it.value();
}

ExchangeData::StructUploaded &ExchangeData::UploadRegistry::insert(const QString &rule, qulonglong id)
{
    return m_rules[rule].entries[id];
}

bool ExchangeData::UploadRegistry::contains(const QString &rule, qulonglong id) const
{
    auto state = m_rules.constFind(rule);
    return state != m_rules.cend() && state->entries.contains(id);
}

bool ExchangeData::UploadRegistry::passed(const QString &rule, qulonglong id) const
{
    auto state = m_rules.constFind(rule);
    return state != m_rules.cend() && !state->scanQuery.isEmpty() && id <= state->scannedUpTo;
}

void ExchangeData::UploadRegistry::scannedUpTo(const QString &rule, qulonglong id)
{
    RuleState &state = m_rules[rule];
    state.scannedUpTo = qMax(state.scannedUpTo, id);
    // After a page of the scan every entry is mostly a row it has just
    // passed: the page's entries then become the rule's cache whole, in
    // place of the keys cached before (no entry moved one by one), as long
    // as the cache stays within its bound.
    bool passedAll = !state.entries.isEmpty() && keyCacheLimit > 0;
    for (auto it = state.entries.cbegin(); passedAll && it != state.entries.cend(); ++it)
        passedAll = it->scanned && it.key() <= state.scannedUpTo;
    if (passedAll && m_recent - state.recent.size() + state.entries.size() <= keyCacheLimit) {
        m_recent += state.entries.size() - state.recent.size();
        state.recent.swap(state.entries);
        state.entries.clear();
        return;
    }
    for (auto it = state.entries.begin(); it != state.entries.end();) {
        if (it->scanned && it.key() <= state.scannedUpTo) {
            remember(rule, it.key(), std::move(it.value()));
            it = state.entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ExchangeData::UploadRegistry::remember(const QString &rule, qulonglong id, StructUploaded entry)
{
    if (keyCacheLimit <= 0)
        return;
    if (m_recent >= keyCacheLimit) {
        for (RuleState &state : m_rules)
            state.recent = QHash<qulonglong, StructUploaded>();
        m_recent = 0;
    }
    RuleState &state = m_rules[rule];
    auto it = state.recent.find(id);
    if (it == state.recent.end()) {
        ++m_recent;
        state.recent.insert(id, std::move(entry));
    } else {
        it.value() = std::move(entry);
    }
}

QStringList ExchangeData::UploadRegistry::ids(const QString &rule) const
{
    QStringList list;
    const RuleState state = m_rules.value(rule);
    for (auto it = state.entries.cbegin(); it != state.entries.cend(); ++it)
        list.append(QString::number(it.key()));
    return list;
}

int ExchangeData::UploadRegistry::heldEntries() const
{
    int held = 0;
    for (const RuleState &state : m_rules)
        held += state.entries.size() + state.recent.size();
    return held;
}

bool ExchangeData::scannedKey(RuleExchange *rule, UploadRegistry &registry, qulonglong id, StructUploaded &entry)
{
    UploadRegistry::RuleState &state = registry.state(rule->name);
    auto cached = state.recent.constFind(id);
    if (cached != state.recent.cend()) {
        entry = cached.value();
        return true;
    }
    // A link to a row the scan passed without keeping its key costs a read
    // of the row; when such reads come more often than one in some hundred
    // rows passed, the rows that follow keep their keys, so that their
    // referrers find them in the cache.
    if (state.keysOnDemand && ++state.keyMisses > 8 + state.passedRows / 500)
        state.keysOnDemand = false;
    QString text = queryRow(state.scanQuery, id);
    if (text.isEmpty())
        return false;
    const QueryBindValueList binds = bindValuesOf(state.scanParameters, text);
    const QueryExecutor::QueryResult result = runQuery(text, binds);
    if (!result.result || result.records.isEmpty())
        return false;
    QStringList sync;
    QString detail;
    if (syncColumnsOf(rule, result.getFieldMetaAliases(), sync, detail) != 0)
        return false;
    entry = StructUploaded();
    entry.uploaded = true;
    entry.scanned = true;
    Cells cells(result);
    cells.setRow(result.records.first());
    fillKey(entry, cells, sync);
    registry.remember(rule->name, id, entry);
    return true;
}

namespace {

// "SELECT ttable.<stored columns> FROM <kind>.<table> AS ttable WHERE " and
// the condition; empty without a key field or a known table.
QString selectByKey(const QString &source, const QString &keyField, const QString &condition)
{
    if (keyField.isEmpty() || !objectTranslator)
        return QString();
    const DBTablePointer table = objectTranslator->getDBTable(lastPart(source));
    if (!table)
        return QString();
    QStringList columns;
    for (const QSharedPointer<DBTable::DBField> &field : table->getFields())
        if (field && !field->isCalcField())
            columns.append(field->getAlias());
    return QStringLiteral("SELECT ttable.%1 FROM %2.%3 AS ttable WHERE %4")
        .arg(columns.join(QStringLiteral(",ttable.")), table->getTypeNameFull(), table->getAlias(), condition);
}

} // namespace

namespace {

// The text a QXmlStreamWriter with auto-formatting writes for the same calls
// (escaping as it does; characters XML cannot hold are left out), built as
// UTF-8 bytes (the bytes QString::toUtf8 gives for the same text): a page
// of records is written far faster so than token by token into a device.
class TextXml
{
public:
    // The buffer is the one the page before on this thread wrote into (a
    // page's text is about as large as the one before it: its memory is not
    // taken and touched anew for every page).
    explicit TextXml(int depth) : m_depth(depth)
    {
        m_text.swap(spareText());
        m_text.resize(m_text.capacity());
        m_bytes = m_text.data();
    }
    ~TextXml()
    {
        if (m_text.capacity() <= spareLimit)
            spareText().swap(m_text);
    }
    TextXml(const TextXml &) = delete;
    TextXml &operator=(const TextXml &) = delete;
    static void releaseSpare() { spareText() = QByteArray(); }
    void writeStartElement(const QString &name)
    {
        finishStart();
        if (!m_open.isEmpty())
            m_open.last().children = true;
        const int levels = m_depth + m_open.size();
        char *out = room(2 + 4 * levels + 3 * name.size());
        *out++ = '\n';
        std::memset(out, ' ', size_t(4 * levels));
        out += 4 * levels;
        *out++ = '<';
        const int start = int(out - m_bytes);
        out = utf8(name.constData(), name.size(), out);
        m_open.append(Open{start, int(out - m_bytes) - start, false});
        m_used = int(out - m_bytes);
        m_startOpen = true;
    }
    // writeStartElement for a name already in UTF-8.
    void writeStartElement(const QByteArray &name)
    {
        finishStart();
        if (!m_open.isEmpty())
            m_open.last().children = true;
        const int levels = m_depth + m_open.size();
        char *out = room(2 + 4 * levels + name.size());
        *out++ = '\n';
        std::memset(out, ' ', size_t(4 * levels));
        out += 4 * levels;
        *out++ = '<';
        const int start = int(out - m_bytes);
        std::memcpy(out, name.constData(), size_t(name.size()));
        out += name.size();
        m_open.append(Open{start, name.size(), false});
        m_used = int(out - m_bytes);
        m_startOpen = true;
    }
    void writeAttribute(const QString &name, const QString &value)
    {
        char *out = room(1 + 3 * name.size() + 2);
        *out++ = ' ';
        out = utf8(name.constData(), name.size(), out);
        *out++ = '=';
        *out++ = '"';
        m_used = int(out - m_bytes);
        escape(value, true);
        put('"');
    }
    void writeCharacters(const QString &text)
    {
        finishStart();
        escape(text, false);
    }
    void writeTextElement(const QString &name, const QString &text)
    {
        writeStartElement(name);
        writeCharacters(text);
        writeEndElement();
    }
    // writeTextElement(name, valueText(value)) for a name already in UTF-8:
    // numbers formatted straight into the text.
    void writeValueElement(const QByteArray &name, const QVariant &value)
    {
        finishStart();
        if (!m_open.isEmpty())
            m_open.last().children = true;
        const int levels = m_depth + m_open.size();
        char *out = room(2 + 4 * levels + name.size() + 1);
        *out++ = '\n';
        std::memset(out, ' ', size_t(4 * levels));
        out += 4 * levels;
        *out++ = '<';
        std::memcpy(out, name.constData(), size_t(name.size()));
        out += name.size();
        *out++ = '>';
        m_used = int(out - m_bytes);
        writeValue(value);
        out = room(3 + name.size());
        *out++ = '<';
        *out++ = '/';
        std::memcpy(out, name.constData(), size_t(name.size()));
        out += name.size();
        *out++ = '>';
        m_used = int(out - m_bytes);
    }
    // writeValueElement for a cell in the answer's text (zvdb::RawRows):
    // the text writeValue writes for the cell's value, made from the
    // server's text with no value in between. False, with nothing written,
    // when the value must be written itself (a number that is not finite,
    // text that is not plain UTF-8).
    bool writeRawElement(const QByteArray &name, const char *cell, int length, zvdb::RawRows::Kind kind)
    {
        char number[doubleTextRoom];
        const char *content = cell;
        int size = length;
        bool escaped = false;
        switch (kind) {
        case zvdb::RawRows::Integer:
            // The digits as the number's text has them.
            break;
        case zvdb::RawRows::Real: {
            double value = 0;
            const std::from_chars_result read = std::from_chars(cell, cell + length, value);
            char *end = nullptr;
            if (read.ec != std::errc() || read.ptr != cell + length || !doubleChars(value, number, end))
                return false;
            content = number;
            size = int(end - number);
            break;
        }
        case zvdb::RawRows::Boolean:
            if (length != 1 || (*cell != 't' && *cell != 'f'))
                return false;
            content = *cell == 't' ? "true" : "false";
            size = *cell == 't' ? 4 : 5;
            break;
        case zvdb::RawRows::Text: {
            // A text XML cannot carry as it is goes in Base64 (the caller's
            // property path).
            bool unkept = false;
            if (!plainUtf8(cell, length, &escaped, &unkept) || unkept)
                return false;
            break;
        }
        default:
            return false;
        }
        finishStart();
        if (!m_open.isEmpty())
            m_open.last().children = true;
        const int levels = m_depth + m_open.size();
        // Escaping makes a byte six at most.
        char *out = room(2 + 4 * levels + 2 * name.size() + 4 + (escaped ? 6 : 1) * size);
        *out++ = '\n';
        std::memset(out, ' ', size_t(4 * levels));
        out += 4 * levels;
        *out++ = '<';
        std::memcpy(out, name.constData(), size_t(name.size()));
        out += name.size();
        *out++ = '>';
        if (escaped) {
            out = escapeUtf8(content, size, out);
        } else {
            std::memcpy(out, content, size_t(size));
            out += size;
        }
        *out++ = '<';
        *out++ = '/';
        std::memcpy(out, name.constData(), size_t(name.size()));
        out += name.size();
        *out++ = '>';
        m_used = int(out - m_bytes);
        return true;
    }
    static QByteArray utf8Of(const QString &text)
    {
        QByteArray bytes(3 * text.size(), Qt::Uninitialized);
        bytes.resize(int(utf8(text.constData(), text.size(), bytes.data()) - bytes.constData()));
        return bytes;
    }
    void writeEndElement()
    {
        if (m_open.isEmpty())
            return;
        const Open open = m_open.takeLast();
        if (m_startOpen) {
            char *out = room(2);
            *out++ = '/';
            *out++ = '>';
            m_used = int(out - m_bytes);
            m_startOpen = false;
            return;
        }
        const int levels = open.children ? m_depth + m_open.size() : -1;
        char *out = room(1 + 4 * qMax(levels, 0) + 3 + open.length);
        if (levels >= 0) {
            *out++ = '\n';
            std::memset(out, ' ', size_t(4 * levels));
            out += 4 * levels;
        }
        *out++ = '<';
        *out++ = '/';
        // The name's bytes as its start tag holds them.
        std::memcpy(out, m_bytes + open.offset, size_t(open.length));
        out += open.length;
        *out++ = '>';
        m_used = int(out - m_bytes);
    }
    // The bytes written (the text ends here: nothing is written after).
    const QByteArray &text()
    {
        m_text.resize(m_used);
        m_bytes = m_text.data();
        return m_text;
    }
    void reserve(int size) { room(size); }

private:
    static constexpr int spareLimit = 64 << 20;
    static QByteArray &spareText()
    {
        static thread_local QByteArray spare;
        return spare;
    }
    // Whether UTF-8 bytes are the UTF-8 that QString::toUtf8 gives back for
    // QString::fromUtf8 of them (well formed, no byte order mark at the
    // start, which a decoder may take away); *escaped when escape() would
    // change their text, *unkept when it holds a character the text of an
    // XML file does not give back (exchangexml::keepsAsText).
    static bool plainUtf8(const char *text, int size, bool *escaped, bool *unkept)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
            return false;
        const auto follows = [bytes, size](int at) { return at < size && (bytes[at] & 0xc0) == 0x80; };
        for (int i = 0; i < size;) {
            const unsigned char b = bytes[i];
            if (b < 0x80) {
                if (b < 0x20 || b == '<' || b == '>' || b == '&' || b == '"') {
                    *escaped = true;
                    if (b < 0x20 && b != '\t' && b != '\n')
                        *unkept = true;
                }
                ++i;
            } else if (b >= 0xc2 && b <= 0xdf) {
                if (!follows(i + 1))
                    return false;
                i += 2;
            } else if (b >= 0xe0 && b <= 0xef) {
                // No overlong form (e0 a0..), no surrogate (ed ..9f).
                if (!follows(i + 1) || !follows(i + 2) || (b == 0xe0 && bytes[i + 1] < 0xa0)
                    || (b == 0xed && bytes[i + 1] > 0x9f))
                    return false;
                // U+FFFE and U+FFFF, which the writer leaves out.
                if (b == 0xef && bytes[i + 1] == 0xbf && bytes[i + 2] >= 0xbe) {
                    *escaped = true;
                    *unkept = true;
                }
                i += 3;
            } else if (b >= 0xf0 && b <= 0xf4) {
                // No overlong form (f0 90..), nothing past U+10FFFF (f4 ..8f).
                if (!follows(i + 1) || !follows(i + 2) || !follows(i + 3) || (b == 0xf0 && bytes[i + 1] < 0x90)
                    || (b == 0xf4 && bytes[i + 1] > 0x8f))
                    return false;
                i += 4;
            } else {
                return false;
            }
        }
        return true;
    }
    // escape() of element text on plain UTF-8 (plainUtf8): the same bytes
    // as the escaped text's, at out.
    static char *escapeUtf8(const char *text, int size, char *out)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        for (int i = 0; i < size; ++i) {
            const unsigned char b = bytes[i];
            switch (b) {
            case '<': std::memcpy(out, "&lt;", 4); out += 4; break;
            case '>': std::memcpy(out, "&gt;", 4); out += 4; break;
            case '&': std::memcpy(out, "&amp;", 5); out += 5; break;
            case '"': std::memcpy(out, "&quot;", 6); out += 6; break;
            case '\t':
            case '\n':
            case '\r':
                *out++ = char(b);
                break;
            default:
                if (b == 0xef && i + 2 < size && bytes[i + 1] == 0xbf && bytes[i + 2] >= 0xbe) {
                    i += 2; // left out
                } else if (b >= 0x20) {
                    *out++ = char(b);
                }
                break;
            }
        }
        return out;
    }
    // A start tag's name in the text, to close the element with.
    struct Open
    {
        int offset;
        int length;
        bool children;
    };

    // Room for size more bytes: the place to write them at (the caller
    // sets m_used after writing).
    char *room(int size)
    {
        if (m_used + size > m_text.size()) {
            m_text.resize(qMax(m_used + size, 2 * m_text.size() + 4096));
            m_bytes = m_text.data();
        }
        return m_bytes + m_used;
    }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void finishStart()
    {
        if (m_startOpen) {
            put('>');
            m_startOpen = false;
        }
    }
    // UTF-8 as QString::toUtf8 makes it (a surrogate without its partner
    // becomes '?'), at out, which has room for 3 bytes a character.
    static char *utf8(const QChar *chars, int size, char *out)
    {
        for (int i = 0; i < size; ++i) {
            const ushort u = chars[i].unicode();
            if (u < 0x80) {
                *out++ = char(u);
            } else if (u < 0x800) {
                *out++ = char(0xc0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (!QChar::isSurrogate(u)) {
                *out++ = char(0xe0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1].unicode())) {
                const uint c = QChar::surrogateToUcs4(u, chars[++i].unicode());
                *out++ = char(0xf0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3f));
                *out++ = char(0x80 | ((c >> 6) & 0x3f));
                *out++ = char(0x80 | (c & 0x3f));
            } else {
                *out++ = '?';
            }
        }
        return out;
    }
    // The text valueText gives for the value, escaped.
    void writeValue(const QVariant &value)
    {
        if (value.isNull() || !value.isValid())
            return;
        switch (value.type()) {
        case QVariant::Double: {
            char *out = room(doubleTextRoom);
            char *end = nullptr;
            if (!doubleChars(value.toDouble(), out, end))
                break;
            m_used = int(end - m_bytes);
            return;
        }
        case QVariant::Int:
        case QVariant::LongLong: {
            char *out = room(24);
            m_used = int(std::to_chars(out, out + 24, value.toLongLong()).ptr - m_bytes);
            return;
        }
        case QVariant::UInt:
        case QVariant::ULongLong: {
            char *out = room(24);
            m_used = int(std::to_chars(out, out + 24, value.toULongLong()).ptr - m_bytes);
            return;
        }
        case QVariant::String:
            escape(*static_cast<const QString *>(value.constData()), false);
            return;
        default:
            break;
        }
        escape(valueText(value), false);
    }
    void appendUtf8(const QChar *chars, int size)
    {
        char *out = utf8(chars, size, room(3 * size));
        m_used = int(out - m_bytes);
    }
    void escape(const QString &text, bool attribute)
    {
        // Most values need no escape: written whole.
        bool plain = true;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == '"' || u >= 0xfffe) {
                plain = false;
                break;
            }
        }
        if (plain) {
            appendUtf8(text.constData(), text.size());
            return;
        }
        // The escaped text first, then its bytes: a character left out
        // joins its neighbours as the text made whole would.
        QString escaped;
        escaped.reserve(text.size() + 16);
        for (const QChar c : text) {
            switch (c.unicode()) {
            case '<': escaped += QLatin1String("&lt;"); break;
            case '>': escaped += QLatin1String("&gt;"); break;
            case '&': escaped += QLatin1String("&amp;"); break;
            case '"': escaped += QLatin1String("&quot;"); break;
            case '\t': attribute ? escaped += QLatin1String("&#9;") : escaped += c; break;
            case '\n': attribute ? escaped += QLatin1String("&#10;") : escaped += c; break;
            case '\r': attribute ? escaped += QLatin1String("&#13;") : escaped += c; break;
            default:
                if (c.unicode() > 0x1f && c.unicode() < 0xfffe)
                    escaped += c;
                break;
            }
        }
        appendUtf8(escaped.constData(), escaped.size());
    }

    int m_depth;
    // The bytes: m_used of them written, the rest of m_text room.
    QByteArray m_text;
    char *m_bytes = nullptr;
    int m_used = 0;
    QVector<Open> m_open;
    bool m_startOpen = false;
};

template <class Writer>
void writeProperty21(Writer &writer, const ObjectExchange::Property &p,
                     const QList<ObjectExchange::Property> *attributeSource);

template <class Writer>
void writeProperties21(Writer &writer, const QList<ObjectExchange::Property> &original, bool getAttributeEntityNsi,
                       const std::function<QString(const QString &)> &getNsiAttributeEntity)
{
    // The properties are changed only to name the entity of an attribute's
    // classifier link: copied only then.
    QList<ObjectExchange::Property> changed; // a list of its own: changing it detaches nothing
    if (getAttributeEntityNsi)
        for (const ObjectExchange::Property &property : original)
            changed.append(property);
    const QList<ObjectExchange::Property> &properties = getAttributeEntityNsi ? changed : original;
    // Attributes of other properties (virtual part rows): looked for only
    // when there are any.
    static const QString attributeKind = QStringLiteral("Атрибут");
    bool attributes = false;
    for (const ObjectExchange::Property &p : properties)
        attributes = attributes || p.kind == attributeKind;
    for (int i = 0; i < properties.size(); ++i) {
        const ObjectExchange::Property &p = properties.at(i);
        if (attributes && p.kind == attributeKind)
            continue;
        if (getAttributeEntityNsi && p.name == QStringLiteral("Атрибут") && !p.value.isEmpty()) {
            const QString entity = getNsiAttributeEntity(p.value);
            for (int j = i + 1; j < properties.size(); ++j) {
                if (changed.at(j).ruleSync == QStringLiteral("СсылкаЭУК")) {
                    changed[j].entity = entity;
                    changed[j].field = QStringLiteral("КодПозицииКлассификатора");
                    break;
                }
            }
        }
        writeProperty21(writer, p, attributes ? &properties : nullptr);
    }
}

// One property's element; the attributes of other properties (virtual part
// rows) are looked for in attributeSource when given.
template <class Writer>
void writeProperty21(Writer &writer, const ObjectExchange::Property &p,
                     const QList<ObjectExchange::Property> *attributeSource)
{
    static const QString attributeKind = QStringLiteral("Атрибут");
    writer.writeStartElement(p.elementName());
    if (!p.entity.isEmpty()) {
        writer.writeAttribute(QStringLiteral("entity"), QStringLiteral("Справочник.") + p.entity);
        if (!p.field.isEmpty())
            writer.writeAttribute(QStringLiteral("field"), p.field);
    } else if (attributeSource) {
        for (const ObjectExchange::Property &q : *attributeSource)
            if (q.kind == attributeKind && q.owner == p.name)
                writer.writeAttribute(q.name, q.value);
    }
    for (auto it = p.attributes.cbegin(); it != p.attributes.cend(); ++it) {
        const QString key = it.key().trimmed();
        if (!key.isEmpty())
            writer.writeAttribute(key, p.attributes.value(key));
    }
    if (p.isLink) {
        if (p.hasType)
            writer.writeAttribute(QStringLiteral("ruleSync"), p.ruleSync);
        if (p.keyValues.size() < 2 && p.base64) {
            writer.writeAttribute(QStringLiteral("base64"), QString());
            writer.writeCharacters(QString::fromLatin1(p.value.toUtf8().toBase64()));
        } else if (p.keyValues.size() < 2) {
            writer.writeCharacters(p.value);
        } else {
            for (auto it = p.keyValues.cbegin(); it != p.keyValues.cend(); ++it)
                writer.writeTextElement(it.key(), it.value());
        }
    } else if (p.isFile) {
        writer.writeAttribute(QStringLiteral("file"), p.value);
        writer.writeCharacters(fileContent(p.value));
    } else {
        if (p.hasType)
            writer.writeAttribute(QStringLiteral("type"), p.type);
        if (p.base64) {
            writer.writeAttribute(QStringLiteral("base64"), QString());
            writer.writeCharacters(QString::fromLatin1(p.value.toUtf8().toBase64()));
        } else {
            writer.writeCharacters(p.value);
        }
    }
    writer.writeEndElement();
}

// One version 2.1 object: its element, its properties and its parts.
template <class Writer>
void writeObject21(Writer &writer, const QString &tag, const ObjectExchange &object, bool getAttributeEntityNsi,
                   const std::function<QString(const QString &)> &getNsiAttributeEntity)
{
    writer.writeStartElement(tag);
    writeProperties21(writer, object.properties, getAttributeEntityNsi, getNsiAttributeEntity);
    for (auto part = object.recordParts.cbegin(); part != object.recordParts.cend(); ++part) {
        if (part->isEmpty())
            continue;
        writer.writeStartElement(part.key());
        const QString recordTag = object.recordPartTags.value(part.key());
        for (const QList<ObjectExchange::Property> &record : *part) {
            writer.writeStartElement(recordTag.isEmpty() ? QStringLiteral("record") : recordTag);
            writeProperties21(writer, record, getAttributeEntityNsi, getNsiAttributeEntity);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

} // namespace

void zvexchangeexport::releasePageTextBuffer()
{
    TextXml::releaseSpare();
}

QString ExchangeData::getTextQueryForObject(const QString &source, const QString &keyField, const QStringList &ids)
{
    return selectByKey(source, keyField,
                       QStringLiteral("ttable.%1 IN(%2) ORDER BY ttable.%1").arg(keyField, ids.join(QLatin1Char(','))));
}

QString ExchangeData::getTextQueryForObject(const QString &source, const QString &keyField, qulonglong id)
{
    return selectByKey(source, keyField, QStringLiteral("ttable.%1 = %2").arg(keyField).arg(id));
}

QString ExchangeData::getTransitionKeyValue(const QString &keyGroup, const QString &sourceValue)
{
    if (!transitionKeyValues.contains(keyGroup)) {
        ObjectDataUnit *unit =
            objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("КлючиПереходаДанных"), true)
                             : nullptr;
        if (!unit)
            return QString();
        unit->refresh({QStringLiteral("КлючиПереходаДанных.Наименование = :keyGroup")},
                      {QueryBindValue(QStringLiteral("keyGroup"), keyGroup)}, QStringList(), QStringList(),
                      QStringList(), true);
        QHash<QString, QString> values;
        const int count = unit->getDataItemsCount();
        for (int i = 0; i < count; ++i)
            values.insert(unit->getObjectFieldValue(QStringLiteral("ЗначениеИсточника"), i).toString(),
                          unit->getObjectFieldValue(QStringLiteral("Значение"), i).toString());
        transitionKeyValues.insert(keyGroup, values);
    }
    return transitionKeyValues.value(keyGroup).value(sourceValue);
}

int ExchangeData::uploadData(int &count, const QString &query, RuleExchange *rule, RulesExchange *rules,
                             QXmlStreamWriter &writer, UploadRegistry &registry, const QVariantMap &params, bool write,
                             int offset, int fetch, bool scan)
{
    count = 0;
    ZV_LOG(Log::AppMessages) << "Upload data on rule:" << rule->name;
    QString text = query;
    if (fetch > 0)
        text += QStringLiteral("\n OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(fetch);
    const QString tableName = lastPart(rule->source);
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(tableName) : DBTablePointer();
    if (!table)
        return kodReturn(7, rule->source);
    QVariantMap scriptParameters = params.value(QStringLiteral("parametersScript")).toMap();
    const QueryBindValueList binds = bindValuesOf(scriptParameters, text);
    if (scan && registry.state(rule->name).scanParameters.isEmpty())
        registry.state(rule->name).scanParameters = scriptParameters;
    const bool checkRows = rules->checkHashSum && rules->hashSumFields.contains(tableName);
    if (cancelled())
        return kodReturn(33, QString());
    // The rows without their display columns where they come out the same
    // (the views are read for the check sums only).
    Translator::ResultTranslate plainTranslation;
    const QHash<QString, QVariant> plainTypes =
        checkRows ? QHash<QString, QVariant>() : plainRowTypes(text, &plainTranslation);
    QStringList columns;
    bool hasCode = false;
    QStringList syncColumns;
    const QList<const PropertyRuleExchange *> order = orderedProperties(rule->properties);
    // A rule without parts, virtual parts and scripts, written as version
    // 2.1 text to a device: each row's properties are written into the
    // page's text as they are made, with no object built for the row (the
    // text is the same; the page still goes to the device after the objects
    // its links exported on the spot).
    bool direct = write && rules->versionRules == QLatin1String("2.1") && writer.device() && !getAttributeEntityNsi
                  && rule->scriptBeforeUnload.isEmpty() && rule->scriptAfterUnload.isEmpty();
    for (const PropertyRuleExchange *property : order)
        direct = direct && !property->isGroup;
    QScopedPointer<TextXml> directText(direct ? new TextXml(2) : nullptr);
    if (directText)
        directText->reserve(qMin(fetch > 0 ? fetch : 1000, 20000) * 384);
    // The properties of the direct form that may be written straight from
    // their cells (plainValueOf tells for each cell's type), with the names
    // of their elements in UTF-8.
    QVector<bool> plainCandidates;
    QVector<QByteArray> plainNames;
    if (direct) {
        for (const PropertyRuleExchange *property : order) {
            plainCandidates.append(!confComplexTypes.contains(property->typeSource)
                                   && property->source != QStringLiteral("ПутьКФайлу"));
            plainNames.append(TextXml::utf8Of(property->nameTag.isEmpty() ? property->name : property->nameTag));
        }
    }
    int directWritten = 0;
    const QString tag = rule->nameTag.isEmpty() ? rule->name : rule->nameTag;
    const QByteArray tagBytes = direct ? TextXml::utf8Of(tag) : QByteArray();
    // An object of a rule that finds its records by uuid carries its uuid
    // (first), also when no field rule names it: the importing side finds
    // the record again by it (version 2.0 writes it as the "uuid" attribute).
    const QString uuidName = QStringLiteral("УУИД");
    const bool addUuid = rules->versionRules == QLatin1String("2.1") && rule->syncByUID && !rule->properties.contains(uuidName);

    QList<ObjectExchange *> objects;
    QHash<qulonglong, QString> pageKeys; // the 2.0 writer's "uuid" attributes
    qulonglong pageLastId = 0;
    auto fail = [&objects, this](int code, const QString &detail) {
        qDeleteAll(objects);
        objects.clear();
        return kodReturn(code, detail);
    };
    // The page's objects go with an error recorded further down; the page
    // ends with that code once the rows stop.
    auto drop = [&objects](int code) {
        qDeleteAll(objects);
        objects.clear();
        return code;
    };

    // The page's rows go from the statement to the writer one at a time
    // (no result of every row is built). What the rows' fields decide is
    // settled on the first row, or after the query when there is none.
    QScopedPointer<Cells> cellsHolder;
    int codeColumn = -1;
    QVector<int> propertyColumns;
    bool fixedTypes = false;
    QVector<qulonglong> typeIds;   // with fixedTypes, the type of each property's cell
    QVector<bool> plainProperties; // and whether it is written straight from it
    // The rule's own scan in ascending ids, while no link has asked for a
    // passed row's key: a row is passed as it is read, not registered (a
    // row met again is one the scan has written).
    bool onDemand = false;
    // The fields of the rows (their meta aliases, by which the cells read
    // them), with the rows' cells.
    const auto prepareFields = [&](const QStringList &fields, Cells *rowCells) {
        columns = fields;
        hasCode = columns.contains(QStringLiteral("Код"));
        cellsHolder.reset(rowCells);
        QString detail;
        const int code = syncColumnsOf(rule, columns, syncColumns, detail);
        if (code != 0)
            return kodReturn(code, detail);
        Cells &cells = *cellsHolder;
        if (!plainTypes.isEmpty()) {
            QVector<QVariant> types;
            for (const QString &field : fields)
                types.append(plainTypes.value(field));
            cells.setTypes(types);
        }
        // The position of each property's column (-2: the rows have no
        // such column).
        codeColumn = cells.number(QStringLiteral("Код"));
        propertyColumns.reserve(order.size());
        for (const PropertyRuleExchange *property : order)
            propertyColumns.append(property->isGroup || !columns.contains(property->source)
                                       ? -2
                                       : cells.number(property->source));
        onDemand = scan && hasCode && rules->versionRules != QLatin1String("2.0")
                   && registry.state(rule->name).keysOnDemand;
        // Rows read in their plain form have one type a field: whether each
        // property is written straight from its cell is settled here.
        fixedTypes = !plainTypes.isEmpty();
        if (fixedTypes && direct) {
            for (int p = 0; p < order.size(); ++p) {
                const int column = propertyColumns.at(p);
                const qulonglong typeId = column >= 0 ? cells.typeAt(column).toULongLong() : 0;
                typeIds.append(typeId);
                plainProperties.append(column >= 0 && plainCandidates.at(p) && plainValueOf(typeId, order.at(p), rules));
            }
        }
        return 0;
    };
    const auto prepare = [&](const QueryExecutor::QueryResult &result) {
        return prepareFields(result.getFieldMetaAliases(), new Cells(result));
    };
    // The value of a property in the current row; false when the rows have
    // no such column or a null value is left out.
    const auto cellOf = [&](int p, QVariant &value) {
        const int column = propertyColumns.at(p);
        if (column == -2)
            return false;
        value = cellsHolder->valueAt(column);
        return !(rules->notUnloadNullElements && value.isNull());
    };
    // One row; a code other than 0 stops the page.
    const auto writeRow = [&](Cells &cells) -> int {
        do {
            if (cancelled())
                return fail(33, QString());
            ++count;
            qulonglong id = 0;
            // Looked up a row at a time: links exported on the spot add rules
            // to the registry.
            UploadRegistry::RuleState *scanState = onDemand ? &registry.state(rule->name) : nullptr;
            if (scanState && !scanState->keysOnDemand) {
                onDemand = false; // a link asked for a passed row's key
                scanState = nullptr;
            }
            if (scanState) {
                id = cells.valueAt(codeColumn).toULongLong();
                if (id == 0)
                    return fail(3, rule->source);
                pageLastId = id;
                if (id <= scanState->scannedUpTo)
                    continue;
                ++scanState->passedRows;
                if (StructUploaded *known = registry.find(rule->name, id)) {
                    known->scanned = true;
                    if (known->uploaded) {
                        scanState->scannedUpTo = id;
                        continue;
                    }
                    known->uploaded = write; // its key came with a link; the row is written now
                }
                scanState->scannedUpTo = id;
            } else if (hasCode) {
                id = cells.valueAt(codeColumn).toULongLong();
                if (id == 0)
                    return fail(3, rule->source);
                pageLastId = id;
                if (StructUploaded *known = registry.find(rule->name, id)) {
                    known->scanned = known->scanned || scan;
                    if (known->uploaded)
                        continue;
                } else if (!scan && registry.passed(rule->name, id)) {
                    StructUploaded passed;
                    if (scannedKey(rule, registry, id, passed))
                        continue; // written by the rule's own scan
                }
                StructUploaded &entry = registry.insert(rule->name, id);
                entry.scanned = entry.scanned || scan;
                entry.keyValue.clear();
                entry.keyValues.clear();
                fillKey(entry, cells, syncColumns);
                if (rules->versionRules == QLatin1String("2.0"))
                    pageKeys.insert(id, entry.keyValue);
            }
            if (checkRows) {
                QString checked;
                for (const QString &field : rules->hashSumFields.value(tableName))
                    checked += cells.view(field).toString();
                QByteArray bytes = checked.toUtf8();
                if (!checkHashSum(bytes, cells.value(QStringLiteral("Хеш")).toString(), QString())) {
                    QString description;
                    if (columns.contains(QStringLiteral("Наименование")))
                        description += cells.value(QStringLiteral("Наименование")).toString()
                                       + QLatin1Char(' ');
                    if (columns.contains(QStringLiteral("УУИД")))
                        description += QStringLiteral("(%1)").arg(cells.value(QStringLiteral("УУИД")).toString());
                    if (description.isEmpty())
                        for (const QString &column : qAsConst(syncColumns))
                            description += QStringLiteral(" %1=%2").arg(column, cells.value(column).toString());
                    return fail(13, QStringLiteral("\"%1\": %2").arg(table->getNameFull(), description));
                }
            }
            if (!write)
                continue;
            if (hasCode && !onDemand)
                registry.insert(rule->name, id).uploaded = true;
            if (direct) {
                // Each property is written as it is made (a linked object
                // exported on the spot goes to the device, not into the page).
                ZV_LOG(Log::AppMessages) << QStringLiteral("Построение XML узла для объекта: %1(id=%2)").arg(rule->source).arg(id);
                directText->writeStartElement(tagBytes);
                if (addUuid)
                    directText->writeTextElement(uuidName, valueText(cells.value(uuidName)));
                for (int p = 0; p < order.size(); ++p) {
                    const int column = propertyColumns.at(p);
                    if (column == -2)
                        continue;
                    const qulonglong typeId = fixedTypes ? typeIds.at(p) : cells.typeAt(column).toULongLong();
                    const bool plain = fixedTypes ? plainProperties.at(p)
                                                  : plainCandidates.at(p) && plainValueOf(typeId, order.at(p), rules);
                    if (plain && cells.isRaw()) {
                        // The cell's text as the answer has it, where it
                        // is the value's text.
                        const Cells::RawCell cell = cells.rawAt(column);
                        if (cell.kind != zvdb::RawRows::Other) {
                            if (cell.null) {
                                if (!rules->notUnloadNullElements)
                                    directText->writeValueElement(plainNames.at(p), QVariant());
                                continue;
                            }
                            if (directText->writeRawElement(plainNames.at(p), cell.text, cell.length, cell.kind))
                                continue;
                        }
                    }
                    QVariant value;
                    if (!cellOf(p, value))
                        continue;
                    if (plain && (value.type() != QVariant::String || exchangexml::keepsAsText(value.toString()))) {
                        directText->writeValueElement(plainNames.at(p), value);
                        continue;
                    }
                    ObjectExchange::Property property(order.at(p)->name, QString());
                    const int code = createProperty(typeId, value, order.at(p), rules, writer, registry, property,
                                                    rule->source);
                    if (code != 0)
                        return code;
                    writeProperty21(*directText, property, nullptr);
                }
                directText->writeEndElement();
                ++directWritten;
                ZV_LOG(Log::AppMessages) << QStringLiteral("Выгружен объект: %1(id=%2)").arg(rule->name).arg(id);
                continue;
            }
            QScopedPointer<ObjectExchange> object(new ObjectExchange(id));
            if (addUuid)
                object->properties.append(ObjectExchange::Property(uuidName, valueText(cells.value(uuidName))));
            for (int p = 0; p < order.size(); ++p) {
                const PropertyRuleExchange *property = order.at(p);
                if (cancelled())
                    return fail(33, QString());
                if (!property->isGroup) {
                    QVariant value;
                    if (!cellOf(p, value))
                        continue;
                    const qulonglong typeId = cells.typeAt(propertyColumns.at(p)).toULongLong();
                    // Made in its place in the list (a property is large to copy).
                    object->properties.append(ObjectExchange::Property(property->name, QString()));
                    const int code = createProperty(typeId, value, property, rules, writer, registry,
                                                    object->properties.last(), rule->source);
                    if (code != 0)
                        return drop(code);
                } else if (!property->ruleSync.isEmpty()) {
                    RuleExchange *linked = getRuleOnName(property->ruleSync, rules, false);
                    if (!linked)
                        return fail(2, QStringLiteral("%1 (field: %2)").arg(property->ruleSync, property->name));
                    const int code = getPropertiesVirtParts(linked, rules, object.data(), property->nameFieldlink, writer,
                                                            registry, binds);
                    if (code != 0)
                        return drop(code);
                }
            }
            if (!rule->scriptBeforeUnload.isEmpty()) {
                QVariantMap source;
                for (const QString &column : columns)
                    source.insert(column, cells.value(column));
                scriptParameters.insert(QStringLiteral("source"), source);
                const QString thrown = executeScript(rule->scriptBeforeUnload, object.data(), scriptParameters);
                if (!thrown.isEmpty())
                    return fail(38, QStringLiteral("%1: %2").arg(rule->name, thrown));
                if (object->abort)
                    continue;
            }
            objects.append(object.take());
        } while (false);
        return 0;
    };
    bool prepared = false;
    int stopCode = 0;
    // A page written as text from rows read in their plain form: each cell
    // read in the answer's text (RawPage), else through the executor.
    RawPage rawPage;
    const RawPage::Ran raw = direct && !plainTypes.isEmpty() ? rawPage.run(text, plainTranslation, binds) : RawPage::NotSo;
    if (raw == RawPage::Failed)
        return kodReturn(1, text);
    if (raw == RawPage::Read) {
        prepared = true;
        stopCode = cancelled() ? kodReturn(33, QString()) : prepareFields(rawPage.fields, new Cells(rawPage));
        const int rows = rawPage.rows->rowCount();
        for (int row = 0; row < rows && stopCode == 0; ++row) {
            cellsHolder->setRawRow(row);
            stopCode = writeRow(*cellsHolder);
        }
        cellsHolder.reset();
        rawPage.release();
    }
    const QueryExecutor::QueryResult result = raw == RawPage::Read ? QueryExecutor::QueryResult() :
        runRows(text, binds, !plainTypes.isEmpty(),
                [&](const QueryExecutor::QueryResult &result, QueryExecutor::QueryResult::CompactRow &row) {
                    if (stopCode != 0)
                        return;
                    if (!prepared) {
                        prepared = true;
                        if (cancelled()) {
                            stopCode = kodReturn(33, QString());
                            return;
                        }
                        stopCode = prepare(result);
                        if (stopCode != 0)
                            return;
                    }
                    cellsHolder->setRow(row, result.compactStride());
                    stopCode = writeRow(*cellsHolder);
                });
    cellsHolder.reset(); // it refers to the statement's result, gone now
    if (stopCode != 0) {
        qDeleteAll(objects);
        return stopCode;
    }
    if (raw != RawPage::Read && !result.result) {
        qDeleteAll(objects);
        return kodReturn(1, text);
    }
    if (!prepared) {
        if (cancelled())
            return kodReturn(33, QString());
        const int code = prepare(result);
        cellsHolder.reset();
        if (code != 0)
            return code;
    }
    // Linked objects exported on the spot call this again; the page's own
    // last row is what the caller pages by.
    lastRowId = pageLastId;
    if (!write)
        return 0;
    // A stored file that could not be had ends the export (its page is not
    // written).
    const auto unreadFileCode = [this, rule]() {
        QString detail;
        detail.swap(unreadFile);
        return detail.isEmpty() ? 0 : kodReturn(32, QStringLiteral("%1 (%2)").arg(rule->name, detail));
    };
    if (direct) {
        if (const int code = unreadFileCode())
            return code;
        if (!directText->text().isEmpty())
            writer.device()->write(directText->text());
        registry.written += directWritten;
        if (scan && hasCode)
            registry.scannedUpTo(rule->name, pageLastId);
        return 0;
    }
    ZV_LOG(Log::AppMessages) << "Get properties parts object:" << rule->name;
    if (cancelled())
        return fail(33, QString());
    const int parts = getPropertiesParts(rule, rules, objects, writer, registry, params);
    if (parts != 0) {
        qDeleteAll(objects);
        return parts;
    }
    // A writer on a device gets the page's version 2.1 objects as text, in
    // one write (the writer itself has no start tag open between objects).
    QScopedPointer<TextXml> pageText;
    if (rules->versionRules == QLatin1String("2.1") && writer.device())
        pageText.reset(new TextXml(2));
    const auto writePageText = [&pageText, &writer]() {
        if (pageText && !pageText->text().isEmpty())
            writer.device()->write(pageText->text());
        pageText.reset(new TextXml(2));
    };
    for (ObjectExchange *object : qAsConst(objects)) {
        if (cancelled())
            return fail(33, QString());
        ZV_LOG(Log::AppMessages) << QStringLiteral("Построение XML узла для объекта: %1(id=%2)").arg(rule->source).arg(object->id);
        if (rules->versionRules == QLatin1String("2.1")) {
            // A writer on a device gets each object as text (the writer
            // itself has no start tag open between objects).
            const QString tag = rule->nameTag.isEmpty() ? rule->name : rule->nameTag;
            const auto entityOf = [this](const QString &value) { return getNsiAttributeEntity(value); };
            if (pageText) {
                writeObject21(*pageText, tag, *object, getAttributeEntityNsi, entityOf);
            } else {
                writeObject21(writer, tag, *object, getAttributeEntityNsi, entityOf);
            }
            if (!rule->scriptAfterUnload.isEmpty()) {
                // The script may write to the file itself: what came before
                // goes first.
                if (pageText)
                    writePageText();
                scriptParameters.remove(QStringLiteral("source"));
                const QString thrown = executeScript(rule->scriptAfterUnload, object, scriptParameters);
                if (!thrown.isEmpty())
                    return fail(38, QStringLiteral("%1: %2").arg(rule->name, thrown));
            }
        } else if (rules->versionRules == QLatin1String("2.0")) {
            writer.writeStartElement(QStringLiteral("data"));
            writer.writeAttribute(QStringLiteral("name"), rule->name);
            const QString keyValue = pageKeys.value(object->id);
            if (!keyValue.isEmpty())
                writer.writeAttribute(QStringLiteral("uuid"), keyValue);
            addNodeValueOnPropertyForUpload(writer, object->properties);
            for (auto part = object->recordParts.cbegin(); part != object->recordParts.cend(); ++part) {
                if (part->isEmpty())
                    continue;
                writer.writeStartElement(QStringLiteral("group"));
                writer.writeAttribute(QStringLiteral("name"), part.key());
                for (const QList<ObjectExchange::Property> &record : *part) {
                    writer.writeStartElement(QStringLiteral("record"));
                    addNodeValueOnPropertyForUpload(writer, record);
                    writer.writeEndElement();
                }
                writer.writeEndElement();
            }
            writer.writeEndElement();
        }
        if (const int code = unreadFileCode())
            return drop(code);
        ZV_LOG(Log::AppMessages) << QStringLiteral("Выгружен объект: %1(id=%2)").arg(rule->name).arg(object->id);
    }
    if (pageText)
        writePageText();
    registry.written += objects.size();
    qDeleteAll(objects);
    lastRowId = pageLastId;
    if (scan && hasCode)
        registry.scannedUpTo(rule->name, pageLastId);
    return 0;
}

int ExchangeData::uploadUplevelObjectsData(RulesExchange *rules, QXmlStreamWriter &writer, UploadRegistry &registry)
{
    QStringList upLevel;
    for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it) {
        if (!it.value())
            return kodReturn(2, it.key());
        if (it.value()->isUploadUpLevel)
            upLevel.append(it.key());
    }
    if (upLevel.isEmpty())
        return 0;
    QHash<QString, QStringList> ids;
    for (const QString &name : qAsConst(upLevel))
        ids.insert(name, registry.ids(name));
    for (const QString &name : qAsConst(upLevel)) {
        RuleExchange *rule = rules->rules.value(name);
        if (!rule)
            return kodReturn(2, name);
        const QList<RuleExchange *> referring = getUpLevelsRulesOnName(name, rules);
        if (referring.isEmpty() || ids.value(name).isEmpty())
            continue;
        for (RuleExchange *other : referring) {
            if (other == rule)
                continue;
            for (const PropertyRuleExchange &property : qAsConst(other->properties)) {
                if (property.ruleSync != name)
                    continue;
                // The referring records are read by the field the property
                // takes its value from (its name need not be a field).
                QString keyField = property.source.isEmpty() ? property.name : property.source;
                if (confComplexTypes.contains(property.typeReceiver))
                    keyField += QStringLiteral("::СсылкаНа") + rule->receiver;
                int count = 0;
                if (uploadData(count, getTextQueryForObject(other->source, keyField, ids.value(name)), other, rules,
                               writer, registry, QVariantMap(), true, 0, 0)
                    != 0)
                    return kodReturn(32, QString());
            }
        }
    }
    return 0;
}

bool ExchangeData::plainValueOf(qulonglong typeId, const PropertyRuleExchange *ruleProperty,
                                const RulesExchange *rules) const
{
    // As createProperty decides: no link or file, no type of a complex
    // field, no Base64 (the caller has checked the complex types and the
    // file path).
    auto known = types.constFind(typeId);
    if (known == types.cend())
        known = types.constFind(idTypeString);
    if (known == types.cend())
        return true;
    const QString &base = known.value().nbt;
    if (base == QLatin1String("link") || base == QLatin1String("file"))
        return false;
    return !(rules->stringToBase64 && isTextBase(base) && ruleProperty->source != QStringLiteral("УУИД"));
}

int ExchangeData::createProperty(qulonglong typeId, const QVariant &value, const PropertyRuleExchange *ruleProperty,
                                 RulesExchange *rules, QXmlStreamWriter &writer, UploadRegistry &registry,
                                 ObjectExchange::Property &property, const QString &ownerSource)
{
    // The type of the value, else the string type (read in place: this runs
    // for every cell).
    static const ExchangeTypeInfo noType;
    auto known = types.constFind(typeId);
    if (known == types.cend())
        known = types.constFind(idTypeString);
    const ExchangeTypeInfo &type = known != types.cend() ? known.value() : noType;
    const QString base = type.nbt;
    property.tag = ruleProperty->nameTag;
    QString ruleName;
    bool base64 = false;
    if (confComplexTypes.contains(ruleProperty->typeSource)) {
        if (base == QLatin1String("link")) {
            const QString objectName = getNameObjectOnIdType(typeId);
            ruleName = getNameRuleOnSource(rules, objectName);
            if (ruleName.isEmpty()) {
                if (!rules->autoGenerate)
                    return kodReturn(2, QStringLiteral("для типа %1").arg(ruleProperty->typeSource));
                ruleName = objectName;
            }
        } else {
            property.type = type.a;
        }
        property.hasType = true;
    }
    QString text;
    if (base == QLatin1String("link") || base == QLatin1String("file")) {
        property.isLink = true;
        if (ruleName.isEmpty())
            ruleName = ruleProperty->ruleSync;
        if (addLinkEntityAttributes)
            property.entity = ruleName;
        RuleExchange *linked = rules->rules.value(ruleName);
        if (!linked && rules->autoGenerate)
            linked = generateRuleOnNameObject(ruleName, rules, false);
        if (linked) {
            if (linked->syncByUID) {
                property.field = QStringLiteral("УУИД");
            } else if (addLinkEntityAttributes) {
                for (const PropertyRuleExchange &p : qAsConst(linked->properties))
                    if (p.isSync) {
                        property.field = p.name;
                        break;
                    }
            }
        }
        const qulonglong id = value.toULongLong();
        if (id != 0) {
            if (!linked)
                return kodReturn(2, QStringLiteral("%1 (field: %2)").arg(ruleName, ruleProperty->name));
            StructUploaded known;
            if (const StructUploaded *entry = registry.find(linked->name, id)) {
                known = *entry;
            } else if (!registry.passed(linked->name, id) || !scannedKey(linked, registry, id, known)) {
                // The record that starts the chain counts as one.
                if (linkedDepth + 1 >= maxLinkedDepth)
                    return kodReturn(32, QStringLiteral("%1(свойство: %2): цепочка ссылок длиннее %3 записей")
                                             .arg(ownerSource, property.name)
                                             .arg(maxLinkedDepth));
                int count = 0;
                ++linkedDepth;
                const int nested = uploadData(count, getTextQueryForObject(linked->source, QStringLiteral("Код"), id),
                                              linked, rules, writer, registry, QVariantMap(), linked->uploadOnLink, 0, 0);
                --linkedDepth;
                if (nested != 0)
                    return kodReturn(32, QStringLiteral("%1(свойство: %2)").arg(ownerSource, property.name));
                if (const StructUploaded *entry = registry.find(linked->name, id))
                    known = *entry;
            }
            property.keyValues = known.keyValues;
            text = known.keyValue;
            // A key XML cannot carry as it is: one key goes in Base64 (the
            // import decodes a link's value as any other); a key of several
            // fields has no such form, and the export is refused.
            if (property.keyValues.size() < 2) {
                base64 = !exchangexml::keepsAsText(text);
            } else {
                for (auto key = property.keyValues.cbegin(); key != property.keyValues.cend(); ++key)
                    if (!exchangexml::keepsAsText(key.value()))
                        return kodReturn(32, QStringLiteral("%1(свойство: %2): ключ ссылки «%3» содержит знак, "
                                                            "недопустимый в XML")
                                                 .arg(ownerSource, property.name, key.key()));
            }
        }
    } else {
        text = valueText(value);
        // The uploads keep a file as a large object whose number is a
        // bigint, so the file field is recognised by its name, not its type.
        if (ruleProperty->source == QStringLiteral("ПутьКФайлу")) {
            if (ownerSource == QStringLiteral("ЗагрузкиСистемный") && !text.isEmpty())
                property.isFile = true;
        } else if (rules->stringToBase64 && isTextBase(base) && ruleProperty->source != QStringLiteral("УУИД")) {
            base64 = true;
        } else if (!exchangexml::keepsAsText(text)) {
            // A control character (a word processor's manual line break),
            // U+FFFE or U+FFFF, a CR: left out, or made LF by the reader,
            // the value came back changed without a word.
            base64 = true;
        }
    }
    property.ruleSync = ruleName;
    property.value = text;
    property.base64 = base64;
    return 0;
}

int ExchangeData::getPropertiesParts(RuleExchange *rule, RulesExchange *rules, QList<ObjectExchange *> &objects,
                                     QXmlStreamWriter &writer, UploadRegistry &registry, const QVariantMap &params)
{
    QStringList ids;
    QHash<qulonglong, ObjectExchange *> byId; // the first object of each id
    for (ObjectExchange *object : qAsConst(objects)) {
        if (byId.contains(object->id))
            continue;
        byId.insert(object->id, object);
        ids.append(QString::number(object->id));
    }
    if (ids.isEmpty())
        return 0;
    for (const PropertyRuleExchange *group : orderedProperties(rule->properties)) {
        if (!group->isGroup || !group->ruleSync.isEmpty())
            continue;
        const QList<const PropertyRuleExchange *> members = orderedProperties(group->properties);
        QString linkColumn = group->nameFieldlink;
        if (group->typeSource.isEmpty() || group->typeSource == QStringLiteral("ТабличнаяЧасть")
            || group->typeSource == QLatin1String("part_table"))
            linkColumn = QStringLiteral("Ссылка");
        if (linkColumn.isEmpty())
            return kodReturn(34, group->name);
        QString text = !group->queryUnload.isEmpty() ? withCondition(group->queryUnload, linkColumn, ids.join(QLatin1Char(',')))
                                                     : getTextQueryForObject(group->source, linkColumn, ids);
        const QueryBindValueList binds =
            bindValuesOf(params.value(QStringLiteral("parametersScript")).toMap(), text);
        const QueryExecutor::QueryResult result = runQuery(text, binds);
        if (!result.result)
            return kodReturn(1, text);
        const QStringList columns = result.getFieldMetaAliases();
        QHash<qulonglong, QList<QList<ObjectExchange::Property>>> byOwner;
        QList<qulonglong> owners;
        // The rows of a virtual part are rows of another part: each one
        // carries its uuid, by which the import finds and updates it in
        // place (it cannot replace them: they belong to other owners).
        const bool rowUuid = virtualPart(*group) && columns.contains(QStringLiteral("УУИД"))
                             && !group->properties.contains(QStringLiteral("УУИД"));
        for (const QVariant &row : result.records) {
            const qulonglong owner = result.getRecordValue(linkColumn, row).toULongLong();
            QList<ObjectExchange::Property> record;
            if (rowUuid)
                record.append(ObjectExchange::Property(QStringLiteral("УУИД"),
                                                       valueText(result.getRecordValue(QStringLiteral("УУИД"), row))));
            for (const PropertyRuleExchange *member : members) {
                if (!columns.contains(member->source))
                    continue;
                const QVariant value = result.getRecordValue(member->source, row);
                if (rules->notUnloadNullElements && value.isNull())
                    continue;
                ObjectExchange::Property made(member->name, QString());
                const int code = createProperty(result.getRecordType(member->source, row).toULongLong(), value, member,
                                                rules, writer, registry, made, rule->source);
                if (code != 0)
                    return code;
                record.append(made);
            }
            if (!byOwner.contains(owner))
                owners.append(owner);
            byOwner[owner].append(record);
        }
        for (qulonglong owner : qAsConst(owners)) {
            if (ObjectExchange *object = byId.value(owner)) {
                object->recordParts[group->name].append(byOwner.value(owner));
                object->recordPartTags.insert(group->name, group->nameTag);
            }
        }
    }
    return 0;
}

int ExchangeData::getPropertiesVirtParts(RuleExchange *linkedRule, RulesExchange *rules, ObjectExchange *object,
                                         const QString &linkField, QXmlStreamWriter &writer, UploadRegistry &registry,
                                         const QueryBindValueList &bindValues)
{
    const QString text = !linkedRule->queryUpload.isEmpty()
                             ? withCondition(linkedRule->queryUpload, linkField, QString::number(object->id))
                             : getTextQueryForObject(linkedRule->source, linkField, object->id);
    QueryBindValueList binds = bindValues;
    binds.append(QueryBindValue(QStringLiteral("nameFieldForLink"), linkField));
    binds.append(QueryBindValue(QStringLiteral("linkFieldId"), QVariant::fromValue(object->id)));
    const QueryExecutor::QueryResult result = runQuery(text, binds);
    if (!result.result)
        return kodReturn(1, text);
    const QStringList columns = result.getFieldMetaAliases();
    // Each row is a record of the linked rule: by uuid, it carries its uuid
    // as the rule's objects do.
    const QString uuidName = QStringLiteral("УУИД");
    const bool addUuid = linkedRule->syncByUID && !linkedRule->properties.contains(uuidName) && columns.contains(uuidName);
    for (const QVariant &row : result.records) {
        QList<ObjectExchange::Property> record;
        if (addUuid)
            record.append(ObjectExchange::Property(uuidName, valueText(result.getRecordValue(uuidName, row))));
        for (const PropertyRuleExchange &ruleProperty : qAsConst(linkedRule->properties)) {
            if (!columns.contains(ruleProperty.source))
                continue;
            const QVariant value = result.getRecordValue(ruleProperty.source, row);
            if (rules->notUnloadNullElements && value.isNull())
                continue;
            ObjectExchange::Property made(ruleProperty.name, QString());
            const int code = createProperty(result.getRecordType(ruleProperty.source, row).toULongLong(), value,
                                            &ruleProperty, rules, writer, registry, made, linkedRule->source);
            if (code != 0)
                return code;
            made.kind = ruleProperty.typeReceiver;
            made.owner = ruleProperty.nameFieldlink;
            record.append(made);
        }
        object->recordParts[linkedRule->name].append(record);
    }
    return 0;
}

void ExchangeData::addNodeValueOnPropertyForUpload(QXmlStreamWriter &writer,
                                                   const QList<ObjectExchange::Property> &properties)
{
    for (const ObjectExchange::Property &property : properties) {
        writer.writeStartElement(QStringLiteral("property"));
        writer.writeAttribute(QStringLiteral("name"), property.name);
        if (!property.ruleSync.isEmpty())
            writer.writeAttribute(QStringLiteral("ruleSync"), property.ruleSync);
        writer.writeStartElement(QStringLiteral("value"));
        if (property.isFile) {
            writer.writeAttribute(QStringLiteral("file"), property.value);
            writer.writeCharacters(fileContent(property.value));
        } else if (property.base64) {
            writer.writeAttribute(QStringLiteral("base64"), QString());
            writer.writeCharacters(QString::fromLatin1(property.value.toUtf8().toBase64()));
        } else {
            writer.writeCharacters(property.value);
        }
        writer.writeEndElement();
        writer.writeEndElement();
    }
}

void ExchangeData::addNodeValueOnPropertyForUpload2(QXmlStreamWriter &writer,
                                                    const QList<ObjectExchange::Property> &properties)
{
    writeProperties21(writer, properties, getAttributeEntityNsi,
                      [this](const QString &value) { return getNsiAttributeEntity(value); });
}

int ExchangeData::uploadDataOnObjectInfoToString(const QString &ruleName, const ObjectHelper::ObjectInfo &object,
                                                 const ObjectHelper::ObjectInfo &parentObject,
                                                 const QStringList &conditions, const QVariantMap &params,
                                                 QString &result, RulesExchange *rules)
{
    initOperationExchange();
    sendSignalInfoOperation(QStringLiteral("Выгрузка запущена: %1")
                                .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    QScopedPointer<RulesExchange> own;
    if (!rules) {
        int failure = 0;
        own.reset(fillRulesExchange(params, &failure));
        if (failure)
            return failure;
        rules = own.data();
    }
    if (params.contains(QStringLiteral("addRulesInFile")))
        rules->addRulesInFile = params.value(QStringLiteral("addRulesInFile")).toBool();
    if (params.contains(QStringLiteral("stringToBase64")))
        rules->stringToBase64 = params.value(QStringLiteral("stringToBase64")).toBool();
    QByteArray content;
    QXmlStreamWriter writer(&content);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    RuleExchange *rule = rules->rules.value(ruleName);
    if (!rule && rules->autoGenerate)
        rule = generateRuleOnNameObject(ruleName, rules, false);
    if (!rule)
        return kodReturn(2, ruleName);
    sendSignalInfoOperation(QStringLiteral("Выгрузка объекта: %1").arg(rule->source));
    const QString alias =
        objectHelper ? objectHelper->fillObjectAlias(object, parentObject, false, DBUtils::defaultConnectionName) : QString();
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(alias) : DBTablePointer();
    if (!table)
        return kodReturn(7, rule->source);
    // Each of the caller's conditions in brackets, so that an OR in one
    // cannot let through rows another excludes.
    const QString condition = conditions.isEmpty() ? QString()
                                                   : QStringLiteral(" WHERE (%1)").arg(conditions.join(QStringLiteral(") AND (")));
    const QString text = QStringLiteral("SELECT %3.%1 FROM %2.%3 AS %3 %4")
                             .arg(table->getListFields().join(QStringLiteral(",%1.").arg(table->getAlias())),
                                  table->getTypeNameFull(), table->getAlias(), condition);
    UploadRegistry registry;
    int count = 0;
    const int code = uploadData(count, text, rule, rules, writer, registry, params, true, 0, 0);
    if (code != 0)
        return code;
    ZV_LOG(Log::AppMessages) << QStringLiteral("Обработано %1 объектов(-а)").arg(registry.written);
    sendSignalInfoOperation(QStringLiteral("Начало формирования XML"));
    if (!buildXMLString(content, rules, params, result))
        return 42;
    sendSignalInfoOperation(QStringLiteral("XML сформирован"));
    sendSignalInfoOperation(QStringLiteral("Выгрузка завершена: %1")
                                .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    return 0;
}
