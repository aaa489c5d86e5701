// The query executor: a meta query from text to rows.
#include "queryexecutor.h"
#include "optionreferences.h"

#include "dbrawrows.h"
#include "dbsession.h"
#include "log.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "raisedmessage.h"
#include "systemutils.h"
#include "translator.h"
#include "zvconstants.h"

#include <QLocale>
#include <QRegularExpression>
#include <optional>
#include <QSqlError>
#include <QSqlRecord>
#include <QVarLengthArray>

QueryExecutor::QueryExecutor *queryExecutor = nullptr;

void createQueryExecutor()
{
    // Exactly one executor answers the database layer: the global one. A
    // former global executor stops answering (it would run every native
    // statement of the database layer a second time); it is not deleted,
    // since callers may still hold it.
    QueryExecutor::QueryExecutor *former = queryExecutor;
    queryExecutor = new QueryExecutor::QueryExecutorProxy();
    if (former && dbUtils)
        QObject::disconnect(dbUtils, nullptr, former, nullptr);
    if (dbUtils) {
        QObject::connect(dbUtils,
                         SIGNAL(execQuerySignal(QVariant &, QString, bool, QueryBindValueList, QueryBindValueList, bool,
                                                bool, QString, bool)),
                         queryExecutor,
                         SLOT(execQuery(QVariant &, QString, bool, QueryBindValueList, QueryBindValueList, bool, bool,
                                        QString, bool)));
    } else {
        ZV_LOG(Log::ErrorMessages) << "QueryExecutor::No database access object to answer its queries";
    }
}

namespace QueryExecutor {

namespace {

// Bind-value kinds the executor acts on besides plain values.
constexpr int bindKindOption = 2;
constexpr int bindKindList = 3;

const QString parseErrorText = QStringLiteral("Ошибка разбора запроса");
// The translator's code of a statement the user's rights refuse.
constexpr qint32 accessRefusedCode = 31;
// The open scopes of QuietAccessRefusals and the refusals they kept quiet
// (the GUI thread's: the start of a session runs there).
int quietAccessScopes = 0;
int quietAccessRefusals = 0;
const QString execErrorText = QStringLiteral("Ошибка выполнения запроса");
const QString noTranslatorText = QStringLiteral("Отсутствует транслятор метазапросов");

// The text of a replace value when it is a number, in the C locale; empty
// when it is anything else (only numbers may be pasted into query text).
QString numberText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!qIsFinite(number))
            return QString();
        // The shortest digits that read back as the same number, C locale,
        // written without an exponent: the meta query reads "1e-07" as a
        // name ("1e") and refused every number so written.
        return QLocale::c().toString(number, 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::QString: {
        // A number, or a list of numbers parted by commas (the values of a
        // multiple choice, for "IN (#name)"), written as ", "-free "1,2".
        static const QRegularExpression numberPattern(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const QStringList items = value.toString().split(QLatin1Char(','));
        QStringList numbers;
        for (const QString &item : items) {
            const QString number = item.trimmed();
            if (!numberPattern.match(number).hasMatch())
                return QString();
            numbers.append(number);
        }
        return numbers.join(QLatin1Char(','));
    }
    default:
        return QString();
    }
}

// An empty list: "IN ()" is a syntax error. "x IN (:list)" becomes a
// condition that is false for every row and "x NOT IN (:list)" one that is
// true ("IN (NULL)" alone would be unknown, and so false under NOT as well).
QString emptyListCondition(const QString &sql, const QString &name)
{
    const QRegularExpression pattern(
        QStringLiteral("(\\bNOT\\s+)?\\bIN\\s*\\(\\s*:%1\\s*\\)").arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += sql.mid(from, match.capturedStart() - from);
        result += match.capturedLength(1) > 0 ? QStringLiteral("IN (NULL) IS NOT TRUE") : QStringLiteral("IN (NULL) IS TRUE");
        from = match.capturedEnd();
    }
    return result + sql.mid(from);
}

// The application user a database session works for, in the session
// setting "zv.app_user": the change history records it (one database login
// is shared by many application users). It is made sure of before every
// statement that is not a plain SELECT; the connection sends it only when
// its session may not have it (the first time, after another user, after a
// rolled back or failed transaction, which undoes it, and after a
// reconnection, which starts a session without it). A kept statement
// learns once whether it is such a SELECT (isPlainSelect).
// Whether the text starts with SELECT (after blanks and one opening
// parenthesis): blanks are ASCII ones, the word ends where no ASCII letter,
// digit or underscore follows. Asked for every statement: read by hand.
bool isPlainSelect(const QString &sql)
{
    const QChar *at = sql.constData();
    const QChar *end = at + sql.size();
    const auto isBlank = [](QChar c) {
        const ushort u = c.unicode();
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    while (at != end && isBlank(*at))
        ++at;
    if (at != end && *at == QLatin1Char('('))
        ++at;
    while (at != end && isBlank(*at))
        ++at;
    static const char word[] = "SELECT";
    for (const char *w = word; *w; ++w, ++at) {
        if (at == end || at->unicode() > 127 || QChar::toUpper(at->unicode()) != ushort(*w))
            return false;
    }
    if (at == end)
        return true;
    const ushort next = at->unicode();
    const bool wordChar = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')
                          || (next >= '0' && next <= '9') || next == '_';
    return !wordChar;
}

void setApplicationUser(const QString &connectionName)
{
    zvdb::setSessionSetting(QStringLiteral("zv.app_user"), globalProjectSettings.getUser().appName, connectionName);
}

void announceApplicationUser(const QString &sql, const QString &connectionName)
{
    if (!isPlainSelect(sql))
        setApplicationUser(connectionName);
}

// The names of the values given (a value that is not null): the optional
// parts of a statement that name them stay.
QStringList givenNamesOf(const QueryBindValueList &bindValues)
{
    QStringList given;
    for (const QueryBindValue &bindValue : bindValues)
        if (!bindValue.value().isNull())
            given.append(bindValue.name());
    return given;
}

// A statement run once: one statement with the values written into it
// where they can be (a prepared one is three: PREPARE, EXECUTE,
// DEALLOCATE), the text alone without values.
bool runOnce(const QString &sql, const QueryBindValueList &bindValues, QSqlQuery &query, bool show,
             const QString &connectionName)
{
    if (!dbUtils)
        return false;
    return bindValues.isEmpty() ? dbUtils->execQueryWithoutPrepare(sql, query, show, connectionName)
                                : dbUtils->execQueryWithValues(sql, bindValues, query, show, connectionName);
}

// The end of a statement's run: the rows it changed and, when it failed,
// the texts of the failure. A write checked by a record filter runs as a
// SELECT over its changed rows: the rows it returns are the rows it changed.
void settleRun(QueryResult &queryResult, const QSqlQuery &query, bool executed, const QString &metaQuery,
               const QString &sql)
{
    queryResult.result = executed;
    queryResult.rowsAffected = !executed ? -1 : query.isSelect() ? query.size() : query.numRowsAffected();
    if (!executed) {
        queryResult.errorStr = execErrorText;
        queryResult.errorDetailStr =
            QStringLiteral("Метазапрос: %1\nЗапрос: %2\nСообщение БД: %3\nСообщение драйвера: %4")
                .arg(metaQuery, sql, query.lastError().databaseText(), query.lastError().driverText());
    }
}

// The database layer's message of a failed run, with the option values
// written into the statement shown as their references.
void showFailureWithValuesHidden(const QSqlQuery &query, const QList<QPair<QString, QString>> &hiddenTexts)
{
    if (!dbUtils || !systemUtils || logLevel == 0)
        return;
    const QSqlError error = query.lastError();
    QString code = error.nativeErrorCode();
    const QString defaultText = QStringLiteral("Свяжитесь со специалистом для выявления источника данной ошибки");
    const QString raised = zvdb::raisedMessage(code, error.databaseText());
    const QString known = raised.isEmpty() ? dbUtils->getErrorCodeMessage(code) : raised;
    const QString userText = zvoptionrefs::hidden(known.isEmpty() ? defaultText : known, hiddenTexts);
    const QString separator(46, QLatin1Char('-'));
    const QString details = zvoptionrefs::hidden(
        QStringList{query.lastQuery(), userText, error.driverText(), error.databaseText()}.join(
            QLatin1Char('\n') + separator + QLatin1Char('\n')),
        hiddenTexts);
    systemUtils->showErrorMessage(QStringLiteral("Возникла ошибка (код ошибки: %1)").arg(code), userText, details,
                                  QString(), 0, 3);
}

QVariantList rowsOfResult(const QueryResult &result)
{
    QVariantList rows;
    if (!result.result)
        return rows;
    const QStringList names = result.getFieldNames();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        for (const QString &name : names)
            row.insert(name, result.getRecordValue(name, record));
        rows.append(row);
    }
    return rows;
}

// The expressions of the top-level select list of a SELECT, in column
// order and with their whitespace simplified; empty when the text is not a
// plain "SELECT ... FROM" the reader understands.
QStringList selectListExpressions(const QString &sql)
{
    const int size = sql.size();
    int i = 0;
    while (i < size && sql.at(i).isSpace())
        ++i;
    if (sql.midRef(i, 6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0 || i + 6 >= size
        || !sql.at(i + 6).isSpace())
        return QStringList();
    i += 6;
    // Comments and set operations (another branch may select other
    // columns) are left alone.
    static const QRegularExpression unsure(QStringLiteral("--|/\\*|\\b(UNION|INTERSECT|EXCEPT)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (unsure.match(sql).hasMatch())
        return QStringList();
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QStringList items;
    int depth = 0;
    int start = i;
    bool ended = false;
    while (i < size && !ended) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < size && sql.at(j) != c)
                ++j;
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && c == QLatin1Char(',')) {
            items.append(sql.mid(start, i - start));
            start = i + 1;
        } else if (depth == 0 && (c == QLatin1Char('F') || c == QLatin1Char('f')) && (i == 0 || !isWordChar(sql.at(i - 1)))
                   && sql.midRef(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0
                   && (i + 4 >= size || !isWordChar(sql.at(i + 4)))) {
            items.append(sql.mid(start, i - start));
            ended = true;
            break;
        }
        ++i;
    }
    if (!ended || depth != 0)
        return QStringList();
    static const QRegularExpression aliased(QStringLiteral("^(.*\\S)\\s+AS\\s+\"?[A-Za-z_][A-Za-z0-9_]*\"?$"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    QStringList expressions;
    for (const QString &item : qAsConst(items)) {
        const QString text = item.simplified();
        if (text.isEmpty() || text.startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
            return QStringList();
        const QRegularExpressionMatch match = aliased.match(text);
        expressions.append(match.hasMatch() ? match.captured(1) : text);
    }
    return expressions;
}

// A plain table column ("alias.column", unquoted): selected twice in one
// row it gives the same value twice, unlike a volatile function.
bool isColumnReference(const QString &expression)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
    return pattern.match(expression).hasMatch();
}

bool isIntegerLiteral(const QString &expression)
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{1,18}$"));
    return pattern.match(expression).hasMatch();
}

} // namespace

QueryExecutor::QuietAccessRefusals::QuietAccessRefusals()
{
    if (quietAccessScopes++ == 0)
        quietAccessRefusals = 0;
}

QueryExecutor::QuietAccessRefusals::~QuietAccessRefusals()
{
    --quietAccessScopes;
}

int QueryExecutor::QuietAccessRefusals::refusals()
{
    return quietAccessRefusals;
}

QueryExecutor::QueryExecutor(QObject *parent) : QObject(parent)
{
    setObjectName(QLatin1String(zv::queryExecutorObjectName));
    qRegisterMetaType<QueryParams>("QueryParams");
    qRegisterMetaType<QueryResult>("QueryResult");
    qRegisterMetaType<QueryParams>("QueryExecutor::QueryParams");
    qRegisterMetaType<QueryResult>("QueryExecutor::QueryResult");
    qRegisterMetaType<QueryBindValueList>("QueryBindValueList");
}

QueryExecutor::~QueryExecutor()
{
    preparedQueries.clear();
}

QString QueryExecutor::replacePlaceholders(const QString &text, const QChar &marker,
                                           const QHash<QString, QString> &replacements)
{
    if (replacements.isEmpty())
        return text;
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString result;
    result.reserve(text.size());
    const int size = text.size();
    int i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            // A string literal: E'...' reads backslash escapes, '...' only doubled quotes.
            const bool escapes = i > 0 && (text.at(i - 1) == QLatin1Char('E') || text.at(i - 1) == QLatin1Char('e')) &&
                                 (i < 2 || !isNameChar(text.at(i - 2)));
            int j = i + 1;
            while (j < size) {
                if (escapes && text.at(j) == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (text.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < size && text.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const int end = qMin(j + 1, size);
            result += text.midRef(i, end - i);
            i = end;
            continue;
        }
        if (c == marker) {
            if (marker == QLatin1Char(':') && i + 1 < size && text.at(i + 1) == QLatin1Char(':')) {
                result += QStringLiteral("::");
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < size && isNameChar(text.at(j)))
                ++j;
            const auto found = replacements.constFind(text.mid(i + 1, j - i - 1));
            if (j > i + 1 && found != replacements.constEnd()) {
                result += found.value();
                i = j;
                continue;
            }
        }
        result += c;
        ++i;
    }
    return result;
}

QString QueryExecutor::insertQueryResultsToString(QString queryStr)
{
    return queryStr.replace(QStringLiteral("M_EXEC("), QStringLiteral("("));
}

QueryResult QueryExecutor::execQueryOnQuery(QString queryStr, QSqlQuery &query, bool isPrivilegeMode,
                                     QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                                     bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName,
                                     bool alwaysPrepare, bool valuesInText, DBUtils::PlanRuns planRuns,
                                     bool columnsOnly)
{
    QueryResult queryResult;
    ZV_LOG(Log::MetaQueries) << "QueryExecutor::Parse query:" << queryStr;

    QString metaQuery = queryStr;
    // Under a user's rights the value of a system option is written in for
    // the administrator only (zvoptionrefs::valueReadableBy); a privileged
    // query is the program's own.
    const bool systemValues = isPrivilegeMode || Translator::hasFullAccess();
    // What an error message shows instead of the option values written in.
    QList<QPair<QString, QString>> hiddenTexts;
    if (objectHelper) {
        const QString readable = zvoptionrefs::valuesGuarded(objectHelper, queryStr, systemValues);
        metaQuery = objectHelper->insertOptionValuesToString(readable);
        if (metaQuery != queryStr)
            hiddenTexts = zvoptionrefs::insertedTexts(objectHelper, readable);
    }
    metaQuery = insertQueryResultsToString(metaQuery);
    if (metaQuery != queryStr)
        ZV_LOG(Log::MetaQueries) << "QueryExecutor::Prepared query:" << metaQuery;

    bool translated = true;
    QString translateError;
    qint32 translateCode = 0;
    // Replace values are pasted into the text, so only numbers (or lists
    // of numbers) are taken; anything else fails the query as a parse
    // error. A value whose marker the text does not hold changes nothing
    // and is not looked at.
    QHash<QString, QString> pasted;
    for (const QueryBindValue &replaceValue : qAsConst(replaceValues)) {
        const QHash<QString, QString> probe{{replaceValue.name(), QString()}};
        if (replacePlaceholders(metaQuery, QLatin1Char('#'), probe) == metaQuery)
            continue;
        const QString text = numberText(replaceValue.value());
        if (text.isEmpty()) {
            translated = false;
            translateError = QStringLiteral("Значение замены #%1 не является числом").arg(replaceValue.name());
            break;
        }
        // A blank before a negative number: after a minus ("0-#n") its sign
        // would make "--", a comment dropping the rest of the line.
        pasted.insert(replaceValue.name(), text.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + text : text);
    }
    if (translated)
        metaQuery = replacePlaceholders(metaQuery, QLatin1Char('#'), pasted);

    QVariantMap translateParams;
    translateParams.insert(QStringLiteral("privilegMode"), isPrivilegeMode);
    translateParams.insert(QStringLiteral("simpleSQL"), simpleSQL);

    QString sql;
    QMap<QString, QString> fieldAliases;
    if (translated) {
        if (objectTranslator) {
            const Translator::ResultTranslate translation = objectTranslator->translate(metaQuery, translateParams);
            translated = translation.success;
            sql = translation.textSQL;
            fieldAliases = translation.fieldAliases;
            translateError = translation.errorText;
            translateCode = translation.errorCode;
        } else {
            translated = false;
            translateError = noTranslatorText;
        }
    }
    queryResult.queryStr = sql;

    if (!translated) {
        ZV_LOG(Log::ErrorMessages) << "QueryExecutor::Parse error" << translateError;
        queryResult.errorStr = parseErrorText;
        queryResult.errorDetailStr = zvoptionrefs::hidden(
            QStringLiteral("Метазапрос: %1\nТекст ошибки: %2").arg(metaQuery, translateError), hiddenTexts);
        const bool quiet = quietAccessScopes > 0 && translateCode == accessRefusedCode;
        if (quiet)
            ++quietAccessRefusals;
        if (isShowErrorMessageOnError && logLevel != 0 && systemUtils && !quiet)
            systemUtils->showErrorMessage(queryResult.errorStr, QString(), queryResult.errorDetailStr, QString(), 0,
                                          3);
        queryResult.result = false;
        return queryResult;
    }

    for (auto it = fieldAliases.constBegin(); it != fieldAliases.constEnd(); ++it) {
        if (!it.key().isEmpty())
            queryResult.fieldInfos.insert(it.key(), FieldInfo(it.value(), QVariant(), QString(), QString()));
    }

    QueryBindValueList bindValues = constBindValues;
    const QStringList givenNames = givenNamesOf(constBindValues);
    // Option literals and list placeholders go into the text in one pass, so
    // that nothing inserted is rewritten by a later name.
    QHash<QString, QString> inlined;
    for (const QueryBindValue &bindValue : qAsConst(constBindValues)) {
        if (bindValue.bindType() == bindKindOption) {
            const QString name = bindValue.value().toString();
            const QVariant option =
                objectHelper && zvoptionrefs::valueReadableBy(objectHelper->getOptionCache(name), systemValues)
                    ? objectHelper->getOptionValue(name, QVariant())
                    : QVariant();
            const int type = option.userType();
            QString literal;
            if (option.isValid() && !option.isNull() && type != QMetaType::QString && type != QMetaType::QDate &&
                type != QMetaType::QDateTime) {
                literal = option.toString();
            } else {
                // An option value is data: its quotes are doubled so that it
                // stays one literal.
                literal = FieldInfo::quotedLiteral(option.toString());
            }
            inlined.insert(bindValue.name(), literal);
        } else if (bindValue.bindType() == bindKindList) {
            const QVariantList elements = bindValue.value().toList();
            if (elements.isEmpty()) {
                sql = emptyListCondition(sql, bindValue.name());
                inlined.insert(bindValue.name(), QStringLiteral("NULL"));
                continue;
            }
            QStringList placeholders;
            for (int n = 0; n < elements.size(); ++n) {
                const QString name = QStringLiteral("%1_%2").arg(bindValue.name()).arg(n + 1);
                bindValues.append(QueryBindValue(name, elements.at(n)));
                placeholders.append(QStringLiteral(":%1").arg(name));
            }
            inlined.insert(bindValue.name(), placeholders.join(QLatin1Char(',')));
        }
    }
    sql = replacePlaceholders(sql, QLatin1Char(':'), inlined);

    Translator::replaceOptional(sql, givenNames);
    queryResult.queryStr = sql;

    bool executed = false;
    if (dbUtils)
        announceApplicationUser(sql, connectionName);
    // With option values written in, the message is shown here, with the
    // values hidden, not by the database layer.
    const bool showByDb = isShowErrorMessageOnError && hiddenTexts.isEmpty();
    std::optional<zvdb::ColumnsOnlyRun> columnsOnlyRun;
    if (columnsOnly)
        columnsOnlyRun.emplace();
    if (!dbUtils) {
        executed = false;
    } else if (!alwaysPrepare) {
        // Run once, the values in the text whether or not the caller asked
        // for it (valuesInText).
        Q_UNUSED(valuesInText)
        executed = runOnce(sql, bindValues, query, showByDb, connectionName);
    } else {
        // Kept for runs with other values (execPreparedQuery).
        executed = dbUtils->execQueryPrepared(sql, bindValues, query, showByDb, connectionName, planRuns);
    }
    columnsOnlyRun.reset();
    settleRun(queryResult, query, executed, metaQuery, sql);
    if (!executed && !hiddenTexts.isEmpty()) {
        queryResult.errorDetailStr = zvoptionrefs::hidden(queryResult.errorDetailStr, hiddenTexts);
        if (isShowErrorMessageOnError)
            showFailureWithValuesHidden(query, hiddenTexts);
    }
    return queryResult;
}

bool QueryExecutor::execTranslatedSelect(QString sql, const QueryBindValueList &binds, QSqlQuery &query, bool showError,
                                         const QString &connectionName)
{
    if (!dbUtils)
        return false;
    Translator::replaceOptional(sql, givenNamesOf(binds));
    announceApplicationUser(sql, connectionName);
    query = QSqlQuery(dbUtils->getDb(connectionName));
    return runOnce(sql, binds, query, showError, connectionName);
}

QueryResult QueryExecutor::execQuery(QString queryStr, QueryParams queryParams, bool isPrivilegeMode,
                                     QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                                     bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName)
{
    return execQueryLocal(nullptr, queryStr, queryParams, isPrivilegeMode, constBindValues, replaceValues,
                          isShowErrorMessageOnError, simpleSQL, connectionName);
}

QueryResult QueryExecutor::execQueryRows(const RowReader &reader, QString queryStr, QueryParams queryParams,
                                         bool isPrivilegeMode, QueryBindValueList constBindValues,
                                         QueryBindValueList replaceValues, bool isShowErrorMessageOnError,
                                         bool simpleSQL, QString connectionName)
{
    // Through execQuery (an application server's answer, or a derived
    // executor's): each row goes to the reader in the compact form, map
    // rows converted.
    queryParams.compactRows = true;
    QueryResult result = execQuery(queryStr, queryParams, isPrivilegeMode, constBindValues, replaceValues,
                                   isShowErrorMessageOnError, simpleSQL, connectionName);
    const QVariantList records = result.records;
    result.records.clear();
    const int stride = result.compactStride();
    const int fields = result.queryParams.fieldNames.size();
    QueryResult::CompactRow buffer(fields * stride);
    for (const QVariant &record : records) {
        if (const QueryResult::CompactRow *row = QueryResult::compactRow(record)) {
            buffer = *row;
            reader(result, buffer);
            continue;
        }
        for (int field = 0; field < fields; ++field) {
            for (int part = 0; part < stride; ++part)
                buffer[field * stride + part] =
                    result.cellPart(record, field, QueryResult::CellPart(part));
        }
        reader(result, buffer);
    }
    return result;
}

void QueryExecutor::readRows(QSqlQuery &query, QueryResult &queryResult, const RowReader *reader)
{
    if (queryResult.queryParams.resultType == 4 || queryResult.queryParams.resultType == 5) {
        const QSqlRecord record = zvdb::columnsOf(query);
        for (int i = 0; i < record.count(); ++i)
            queryResult.fieldNames.append(record.fieldName(i));
        if (queryResult.queryParams.resultType == 4)
            queryResult.queryParams.fieldNames = queryResult.fieldNames;
        else
            queryResult.queryParams.fieldNames = queryResult.fieldInfos.keys();
    }
    QVector<ColumnPlan> plan;
    bool first = true;
    const bool compact = queryResult.queryParams.compactRows;
    const int stride = queryResult.compactStride();
    if (!reader && query.isSelect() && query.size() > 0)
        queryResult.records.reserve(query.size());
    // A reader gets one buffer, written again row after row.
    QueryResult::CompactRow buffer;
    // The cells' values made from the answer's text, each column's type
    // looked up once (the values QSqlQuery::value gives).
    std::optional<zvdb::RawRows> cells;
    while (query.next()) {
        if (first) {
            cells.emplace(query);
            plan = planColumns(query, queryResult.queryParams, queryResult.fieldInfos, queryResult.queryStr);
            if (compact && stride == 3) {
                queryResult.viewIsValue.reserve(plan.size());
                for (const ColumnPlan &column : qAsConst(plan))
                    queryResult.viewIsValue.append(column.viewIsValue);
            }
            first = false;
        }
        if (reader) {
            fillCompactRow(query, *cells, plan, stride, buffer);
            (*reader)(queryResult, buffer);
        } else if (compact)
            queryResult.records.append(QVariant::fromValue(compactQueryRecord(query, *cells, plan, stride)));
        else
            queryResult.records.append(serializeQueryRecord(query, *cells, plan));
    }
}

QueryResult QueryExecutor::execQueryLocal(const RowReader *reader, const QString &queryStr,
                                          QueryParams queryParams, bool isPrivilegeMode,
                                          const QueryBindValueList &constBindValues,
                                          const QueryBindValueList &replaceValues, bool isShowErrorMessageOnError,
                                          bool simpleSQL, const QString &connectionName)
{
    if (reader)
        queryParams.compactRows = true;
    QSqlQuery query(dbUtils ? dbUtils->getDb(connectionName) : QSqlDatabase());
    // Its rows, when it has any to read, are read below by readRows alone.
    QueryResult queryResult = execQueryOnQuery(queryStr, query, isPrivilegeMode, constBindValues, replaceValues,
                                        isShowErrorMessageOnError, simpleSQL, connectionName, false,
                                        queryParams.valuesInText, DBUtils::PlanRuns::AsServerChooses,
                                        queryParams.resultType != 0);
    queryResult.queryParams = queryParams;
    if (queryResult.result && queryParams.resultType != 0)
        readRows(query, queryResult, reader);
    // The database's message of a failure is shown only for a statement
    // that reached it: one refused before the run (its text not
    // translated, a right the user lacks) has no database error, and its
    // box would read "код ошибки: " with nothing; the caller tells it from
    // the result's texts.
    const bool reachedDatabase = queryResult.result || queryResult.errorStr != parseErrorText;
    if (!queryResult.result && reachedDatabase && queryParams.showCustomErrorMessage && dbUtils) {
        queryResult.customErrorKind = dbUtils->showErrorMessage(query, queryParams.aliasFields,
                                                                queryParams.skipThisErrors,
                                                                queryResult.lastErrorStrings);
    }
    // A prepared statement is given back on its connection's thread (its
    // release talks to the server); a reader's statement is given back with
    // its answer.
    if ((!constBindValues.isEmpty() || reader) && dbUtils)
        dbUtils->clearQuery(query, connectionName);
    return queryResult;
}

// ---- kept statements ---------------------------------------------------------------------

namespace {

// Whether the SQL of a text stays the same from run to run, whatever the
// values: no option values or query results written into it, no optional
// parts settled by the values given, only plain bind values.
bool keepable(const QString &queryStr, const QueryBindValueList &bindValues)
{
    if (bindValues.isEmpty() || queryStr.contains(QLatin1String("M_EXEC("), Qt::CaseInsensitive) ||
        queryStr.contains(QLatin1String("M_OPTIONAL"), Qt::CaseInsensitive))
        return false;
    if (objectHelper && objectHelper->insertOptionValuesToString(queryStr) != queryStr)
        return false;
    for (const QueryBindValue &bindValue : bindValues) {
        if (bindValue.bindType() == bindKindOption || bindValue.bindType() == bindKindList)
            return false;
    }
    return true;
}

} // namespace

QueryResult QueryExecutor::execQueryKept(KeptStatement &kept, const QString &queryStr,
                                         const QueryParams &queryParams, bool isPrivilegeMode,
                                         const QueryBindValueList &constBindValues, bool isShowErrorMessageOnError,
                                         const QString &connectionName)
{
    const bool same = keptFits(kept, queryStr, isPrivilegeMode, connectionName);
    if (!same) {
        const DBUtils::PlanRuns planRuns = kept.planRuns;
        releaseKept(kept);
        kept.planRuns = planRuns;
        if (!dbUtils || !keepable(queryStr, constBindValues))
            return execQuery(queryStr, queryParams, isPrivilegeMode, constBindValues, QueryBindValueList(),
                             isShowErrorMessageOnError, false, connectionName);
    }
    QueryResult queryResult;
    if (!same) {
        kept.query = QSqlQuery(dbUtils->getDb(connectionName));
        queryResult = execQueryOnQuery(queryStr, kept.query, isPrivilegeMode, constBindValues, QueryBindValueList(),
                                       isShowErrorMessageOnError, false, connectionName, true, false, kept.planRuns);
        kept.metaQuery = queryStr;
        kept.sql = queryResult.queryStr;
        kept.plainSelect = isPlainSelect(kept.sql);
        kept.fieldInfos = queryResult.fieldInfos;
        kept.connectionName = connectionName;
        kept.privilegeMode = isPrivilegeMode;
        kept.accessGeneration = Translator::accessGeneration();
        kept.cacheGeneration = Translator::cacheGeneration();
        kept.prepared = true;
    } else {
        // As execQueryOnQuery runs it, without the translation.
        queryResult.queryStr = kept.sql;
        queryResult.fieldInfos = kept.fieldInfos;
        announceKeptRun(kept);
        settleRun(queryResult, kept.query,
                  dbUtils->execPreparedQuery(constBindValues, kept.query, isShowErrorMessageOnError, connectionName,
                                             kept.planRuns),
                  queryStr, kept.sql);
    }
    queryResult.queryParams = queryParams;
    if (!queryResult.result) {
        settleKeptFailure(queryResult, kept);
    } else if (queryParams.resultType != 0) {
        // The rows are read and their result let go; the statement stays
        // prepared for the next run.
        readRows(kept.query, queryResult, nullptr);
        kept.query.finish();
    }
    return queryResult;
}

void QueryExecutor::settleKeptFailure(QueryResult &queryResult, KeptStatement &kept)
{
    const QueryParams &queryParams = queryResult.queryParams;
    // As a statement run once: the database's message only where it ran.
    if (queryParams.showCustomErrorMessage && queryResult.errorStr != parseErrorText)
        queryResult.customErrorKind = dbUtils->showErrorMessage(kept.query, queryParams.aliasFields,
                                                                queryParams.skipThisErrors,
                                                                queryResult.lastErrorStrings);
    // A failed statement is prepared again by the next run.
    releaseKept(kept);
}

void QueryExecutor::releaseKept(KeptStatement &kept)
{
    if (kept.prepared && dbUtils)
        dbUtils->clearQuery(kept.query, kept.connectionName);
    kept = KeptStatement();
}

bool QueryExecutor::keptFits(const KeptStatement &kept, const QString &queryStr, bool isPrivilegeMode,
                             const QString &connectionName)
{
    return kept.prepared && kept.metaQuery == queryStr && kept.privilegeMode == isPrivilegeMode &&
           kept.connectionName == connectionName && kept.cacheGeneration == Translator::cacheGeneration() &&
           (isPrivilegeMode || kept.accessGeneration == Translator::accessGeneration());
}

void QueryExecutor::announceKeptRun(const KeptStatement &kept)
{
    if (!kept.plainSelect)
        setApplicationUser(kept.connectionName);
}

QueryResult QueryExecutor::keptRunFailed(KeptStatement &kept, const QueryParams &queryParams)
{
    QueryResult queryResult;
    queryResult.queryStr = kept.sql;
    settleRun(queryResult, kept.query, false, kept.metaQuery, kept.sql);
    queryResult.queryParams = queryParams;
    settleKeptFailure(queryResult, kept);
    return queryResult;
}

QueryResult QueryExecutor::execQuery(QString queryStr, bool isPrivilegeMode, QueryBindValueList constBindValues,
                                     QueryBindValueList replaceValues, bool isShowErrorMessageOnError,
                                     bool simpleSQL, QString connectionName)
{
    return execQuery(queryStr, QueryParams(), isPrivilegeMode, constBindValues, replaceValues,
                     isShowErrorMessageOnError, simpleSQL, connectionName);
}

void QueryExecutor::execQuery(QVariant &queryResultVariant, QString queryStr, bool isPrivilegeMode,
                              QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                              bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName,
                              bool needFullResult)
{
    const QueryResult queryResult = execQuery(queryStr, QueryParams(4), isPrivilegeMode, constBindValues,
                                              replaceValues, isShowErrorMessageOnError, simpleSQL, connectionName);
    const QVariantList rows = rowsOfResult(queryResult);
    if (needFullResult) {
        QVariantMap map = queryResult.toMap();
        map.insert(QStringLiteral("sr"), rows);
        queryResultVariant = map;
    } else {
        queryResultVariant = rows;
    }
}

// ---- row serialization ----------------------------------------------------------------

int QueryExecutor::getFieldIndex(const QSqlRecord &record, const QString &fieldName, QHash<QString, int> &indexes)
{
    const auto cached = indexes.constFind(fieldName);
    if (cached != indexes.constEnd())
        return cached.value();
    const int index = fieldName.isEmpty() ? -1 : record.indexOf(fieldName);
    indexes.insert(fieldName, index);
    return index;
}

QVector<QueryExecutor::ColumnPlan> QueryExecutor::planColumns(QSqlQuery &query, const QueryParams &queryParams,
                                                             const QMap<QString, FieldInfo> &fieldInfos,
                                                             const QString &sql)
{
    // Positions are looked up once per result: the cells of every row then
    // read their columns by index.
    QHash<QString, int> indexes;
    QVector<ColumnPlan> plan;
    const int type = queryParams.resultType;
    const QSqlRecord record = zvdb::columnsOf(query);
    const int columnCount = record.count();
    // With the SQL: what the select list says of the view and type columns
    // (the translator selects a field's column again as its view and its
    // type as a number).
    if (!sql.isEmpty() && sql != plannedSql) {
        plannedSql = sql;
        plannedExpressions = selectListExpressions(sql);
    }
    const QStringList noExpressions;
    const QStringList &expressions =
        !sql.isEmpty() && plannedExpressions.size() == columnCount ? plannedExpressions : noExpressions;
    for (int i = 0; i < queryParams.fieldNames.size(); ++i) {
        const QString &name = queryParams.fieldNames.at(i);
        ColumnPlan column;
        column.key = QString::number(i);
        if (type == 1 || type == 2 || type == 4) {
            column.value = type == 1 ? (i < columnCount ? i : -1) : getFieldIndex(record, name, indexes);
            if (!expressions.isEmpty() && column.value >= 0) {
                const QString &expression = expressions.at(column.value);
                if (isIntegerLiteral(expression)) {
                    column.valueIsConstant = true;
                    column.constantValue = query.value(column.value);
                    column.constantCell = QVariantMap{{QStringLiteral("vl"), column.constantValue}};
                } else if (isColumnReference(expression)) {
                    for (int earlier = 0; earlier < plan.size(); ++earlier) {
                        const ColumnPlan &other = plan.at(earlier);
                        if (other.value >= 0 && !other.valueIsConstant && other.copyOf < 0
                            && expressions.at(other.value) == expression) {
                            column.copyOf = earlier;
                            break;
                        }
                    }
                }
            }
        } else if (type == 3 || type == 5) {
            const auto found = fieldInfos.constFind(name);
            const FieldInfo field =
                found != fieldInfos.constEnd() ? found.value() : FieldInfo(QString(), QVariant(), QString(), QString());
            column.value = getFieldIndex(record, field.valueFieldName(), indexes);
            column.view = getFieldIndex(record, field.viewFieldName(), indexes);
            column.type = getFieldIndex(record, field.typeFieldName(), indexes);
            column.full = true;
            if (!expressions.isEmpty()) {
                column.viewIsValue = column.value >= 0 && column.view >= 0
                                     && (column.view == column.value
                                         || (isColumnReference(expressions.at(column.value))
                                             && expressions.at(column.view) == expressions.at(column.value)));
                column.typeIsConstant = column.type >= 0 && isIntegerLiteral(expressions.at(column.type));
                if (column.typeIsConstant)
                    column.typeValue = query.value(column.type);
            }
        } else {
            continue;
        }
        plan.append(column);
    }
    return plan;
}

QueryResult::CompactRow QueryExecutor::compactQueryRecord(QSqlQuery &query, const zvdb::RawRows &cells,
                                                          const QVector<ColumnPlan> &plan, int stride)
{
    QueryResult::CompactRow row(plan.size() * stride);
    fillCompactRow(query, cells, plan, stride, row);
    return row;
}

void QueryExecutor::fillCompactRow(QSqlQuery &query, const zvdb::RawRows &cells, const QVector<ColumnPlan> &plan,
                                   int stride, QueryResult::CompactRow &row)
{
    // The cells of the plan in order; a field the plan skips (an unknown
    // result type) keeps its place empty, as the map form has no key for it.
    // Every cell is written, so a buffer of the last row can be filled again.
    if (row.size() != plan.size() * stride) {
        // A new block (the reader took the last one) of the row's size
        // alone: its cells are empty and own nothing, so each value read
        // is made in its place.
        row = QueryResult::CompactRow(plan.size() * stride);
        fillCells<true>(query, cells, plan, stride, row.data());
        return;
    }
    fillCells<false>(query, cells, plan, stride, row.data());
}

template <bool Fresh>
void QueryExecutor::fillCells(QSqlQuery &query, const zvdb::RawRows &cells, const QVector<ColumnPlan> &plan,
                              int stride, QVariant *cell)
{
    // On a new block the cells are empty: a value read is made in the
    // cell's place (an empty QVariant owns nothing to give back), not made
    // aside, moved in and its husk given back. On a buffer of the last row
    // every cell is written, so it can be filled again.
    QVariant *const first = cell;
    const int at = query.at();
    const auto read = [&query, &cells, at](QVariant *place, int index) {
        if constexpr (Fresh) {
            if (index >= 0)
                new (place) QVariant(cells.value(query, at, index));
        } else {
            *place = index >= 0 ? cells.value(query, at, index) : QVariant();
        }
    };
    for (const ColumnPlan &column : plan) {
        if (column.valueIsConstant)
            cell[0] = column.constantValue;
        else if (column.copyOf >= 0)
            cell[0] = first[column.copyOf * stride];
        else
            read(cell, column.value);
        if (stride == 3) {
            if (column.viewIsValue)
                cell[1] = cell[0];
            else
                read(cell + 1, column.view);
            if (column.typeIsConstant)
                cell[2] = column.typeValue;
            else
                read(cell + 2, column.type);
        }
        cell += stride;
    }
}

QVariantMap QueryExecutor::serializeQueryRecord(QSqlQuery &query, const zvdb::RawRows &answer,
                                                const QVector<ColumnPlan> &plan)
{
    // The map form makes a map per cell. A cell the plan knows without
    // reading (a number in the text, a column selected again) is the same
    // map as on every row or as the earlier field's: it shares that map
    // instead of making another one with the same entries. The keys go in
    // their sorted order at the end of each map ("t" < "v" < "vl").
    const int at = query.at();
    const auto valueAt = [&query, &answer, at](int index) {
        return index < 0 ? QVariant() : answer.value(query, at, index);
    };
    static const QString valueKey = QStringLiteral("vl");
    static const QString viewKey = QStringLiteral("v");
    static const QString typeKey = QStringLiteral("t");
    QVarLengthArray<QVariant, 32> cells(plan.size());
    QVariantMap record;
    for (int i = 0; i < plan.size(); ++i) {
        const ColumnPlan &column = plan.at(i);
        QVariant &cell = cells[i];
        if (column.valueIsConstant) {
            cell = column.constantCell;
        } else if (column.copyOf >= 0) {
            cell = cells[column.copyOf];
        } else {
            QVariantMap entry;
            const QVariant value = valueAt(column.value);
            if (column.full) {
                entry.insert(entry.constEnd(), typeKey, column.typeIsConstant ? column.typeValue : valueAt(column.type));
                entry.insert(entry.constEnd(), viewKey, column.viewIsValue ? value : valueAt(column.view));
                entry.insert(entry.constEnd(), valueKey, value);
            } else {
                entry.insert(valueKey, value);
            }
            cell = entry;
        }
        record.insert(column.key, cell);
    }
    return record;
}

QVariant QueryExecutor::serializeQueryResult(PreparedQuery &preparedQuery, bool addAliases)
{
    if (!preparedQuery.queryResult.result)
        return QVariant(false);
    const QMap<QString, FieldInfo> &fields = preparedQuery.queryResult.fieldInfos;
    QList<FieldQuery> holders;
    for (const FieldInfo &field : fields)
        holders.append(FieldQuery(field.valueFieldName(), field.viewFieldName(), field.typeFieldName(), QStringList()));
    const QStringList aliases = fields.keys();
    QSqlQuery &query = preparedQuery.query;
    const auto valueAt = [&query](int index) { return index < 0 ? QVariant() : query.value(index); };
    QVariantList rows;
    bool first = true;
    while (query.next()) {
        if (first) {
            const QSqlRecord record = query.record();
            for (FieldQuery &holder : holders) {
                holder.valueIndex = record.indexOf(holder.valueQuery);
                holder.viewIndex = record.indexOf(holder.viewQuery);
                holder.typeIndex = record.indexOf(holder.typeQuery);
            }
            first = false;
        }
        QVariantMap row;
        for (int i = 0; i < holders.size(); ++i) {
            const FieldQuery &holder = holders.at(i);
            const QVariant value = valueAt(holder.valueIndex);
            const QVariant view = valueAt(holder.viewIndex);
            const QVariant type = valueAt(holder.typeIndex);
            QVariantMap cell;
            cell.insert(QStringLiteral("value"), value);
            cell.insert(QStringLiteral("view"), view);
            cell.insert(QStringLiteral("type"), type);
            if (addAliases) {
                cell.insert(QStringLiteral("Value"), value);
                cell.insert(QStringLiteral("Значение"), value);
                cell.insert(QStringLiteral("View"), view);
                cell.insert(QStringLiteral("Представление"), view);
                cell.insert(QStringLiteral("Type"), type);
                cell.insert(QStringLiteral("Тип"), type);
            }
            row.insert(aliases.at(i), cell);
        }
        rows.append(row);
    }
    return rows;
}

QVariant QueryExecutor::serializeQuerySimpleResult(QSqlQuery &query, const QueryResult &queryResult)
{
    // The holders follow the sorted order of the field aliases.
    const QStringList aliases = queryResult.fieldInfos.keys();
    QStringList columns;
    for (const QString &alias : aliases)
        columns.append(queryResult.fieldInfos.value(alias).valueFieldName());
    QVector<int> indexes(columns.size(), -1);
    QVariantList records;
    bool first = true;
    while (query.next()) {
        if (first) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < columns.size(); ++i)
                indexes[i] = record.indexOf(columns.at(i));
            first = false;
        }
        QVariantList values;
        for (int index : qAsConst(indexes))
            values.append(index < 0 ? QVariant() : query.value(index));
        records.append(QVariant(values));
    }
    QVariantMap fields;
    for (int j = 0; j < aliases.size(); ++j)
        fields.insert(aliases.at(j), j);
    QVariantMap result;
    result.insert(QStringLiteral("fields"), fields);
    result.insert(QStringLiteral("records"), records);
    return result;
}

// ---- kept queries and the simple form ---------------------------------------------------

QVariant QueryExecutor::execMetaQueryForReuse(QString metaQueryAlias, QString metaQuery, bool isPrivilegeMode,
                                              QueryBindValueList constBindValues, bool isShowErrorMessageOnError,
                                              bool simpleSQL, bool addAliases, QString connectionName,
                                              bool needFullResult)
{
    const auto kept = preparedQueries.constFind(metaQueryAlias);
    if (kept != preparedQueries.constEnd()) {
        // The same query runs again with the new values; another text (or
        // mode, or connection) under the alias replaces the kept one.
        if (kept->metaQuery == metaQuery && kept->privilegeMode == isPrivilegeMode && kept->simpleSQL == simpleSQL
            && kept->connectionName == connectionName)
            return execPreparedQuery(metaQueryAlias, constBindValues, isShowErrorMessageOnError, addAliases,
                                     needFullResult);
        clearPreparedMetaQuery(metaQueryAlias);
    }
    PreparedQuery prepared;
    prepared.connectionName = connectionName;
    prepared.metaQuery = metaQuery;
    prepared.privilegeMode = isPrivilegeMode;
    prepared.simpleSQL = simpleSQL;
    prepared.accessGeneration = Translator::accessGeneration();
    prepared.cacheGeneration = Translator::cacheGeneration();
    prepared.query = QSqlQuery(dbUtils ? dbUtils->getDb(connectionName) : QSqlDatabase());
    prepared.queryResult = execQueryOnQuery(metaQuery, prepared.query, isPrivilegeMode, constBindValues,
                                     QueryBindValueList(), isShowErrorMessageOnError, simpleSQL, connectionName,
                                     !metaQueryAlias.isEmpty());
    const QVariant rows = serializeQueryResult(prepared, addAliases);
    QVariant answer = rows;
    if (needFullResult) {
        QVariantMap map = prepared.queryResult.toMap();
        map.insert(QStringLiteral("sr"), rows);
        answer = map;
    }
    if (!metaQueryAlias.isEmpty()) {
        prepared.failed = !prepared.queryResult.result;
        preparedQueries.insert(metaQueryAlias, prepared);
    } else if (dbUtils) {
        dbUtils->clearQuery(prepared.query, prepared.connectionName);
    }
    return answer;
}

QVariant QueryExecutor::execPreparedQuery(QString metaQueryAlias, QueryBindValueList constBindValues,
                                          bool isShowErrorMessageOnError, bool addAliases, bool needFullResult)
{
    const auto kept = preparedQueries.constFind(metaQueryAlias);
    if (kept == preparedQueries.constEnd())
        return QVariant(false);
    if ((!kept->privilegeMode && kept->accessGeneration != Translator::accessGeneration())
        || kept->cacheGeneration != Translator::cacheGeneration() || kept->failed) {
        // The rights were loaded again (another user may be logged in): the
        // SQL carries the old user's access conditions. Or the metadata was
        // loaded again: its tables and columns may be others now. Or its
        // last run failed: its prepared statement may have gone with the
        // session it was prepared on (a server restarted, a session ended)
        // or never have been prepared (a first run refused), and every later
        // run would fail with it. Either way it is made again.
        const PreparedQuery old = kept.value();
        clearPreparedMetaQuery(metaQueryAlias);
        return execMetaQueryForReuse(metaQueryAlias, old.metaQuery, old.privilegeMode, constBindValues,
                                     isShowErrorMessageOnError, old.simpleSQL, addAliases, old.connectionName,
                                     needFullResult);
    }
    PreparedQuery prepared = kept.value();
    // A query that ran without bind values was executed directly, not
    // prepared; it is run again from its text.
    if (!dbUtils)
        prepared.queryResult.result = false;
    else if (constBindValues.isEmpty() && prepared.query.boundValues().isEmpty())
        prepared.queryResult.result = dbUtils->execQueryWithoutPrepare(
            prepared.query.lastQuery(), prepared.query, isShowErrorMessageOnError, prepared.connectionName);
    else
        prepared.queryResult.result = dbUtils->execPreparedQuery(constBindValues, prepared.query,
                                                                 isShowErrorMessageOnError, prepared.connectionName);
    if (!prepared.queryResult.result)
        preparedQueries[metaQueryAlias].failed = true;
    const QVariant rows = serializeQueryResult(prepared, addAliases);
    if (!needFullResult)
        return rows;
    QVariantMap map = prepared.queryResult.toMap();
    map.insert(QStringLiteral("sr"), rows);
    return map;
}

bool QueryExecutor::havePreparedMetaQuery(QString metaQueryAlias)
{
    return preparedQueries.contains(metaQueryAlias);
}

void QueryExecutor::clearPreparedMetaQuery(QString metaQueryAlias)
{
    auto kept = preparedQueries.find(metaQueryAlias);
    if (kept == preparedQueries.end())
        return;
    if (dbUtils)
        dbUtils->clearQuery(kept.value().query, kept.value().connectionName);
    preparedQueries.erase(kept);
}

QVariant QueryExecutor::execMetaQuerySimple(QString metaQuery, bool isPrivilegeMode,
                                            QueryBindValueList constBindValues, bool isShowErrorMessageOnError,
                                            bool simpleSQL, QString connectionName)
{
    QSqlQuery query(dbUtils ? dbUtils->getDb(connectionName) : QSqlDatabase());
    const QueryResult queryResult = execQueryOnQuery(metaQuery, query, isPrivilegeMode, constBindValues,
                                              QueryBindValueList(), isShowErrorMessageOnError, simpleSQL,
                                              connectionName);
    const QVariant answer = queryResult.result ? serializeQuerySimpleResult(query, queryResult) : QVariant(false);
    if (!constBindValues.isEmpty() && dbUtils)
        dbUtils->clearQuery(query, connectionName);
    return answer;
}

// ---- entries that take one request map ----------------------------------------------------

QVariant QueryExecutor::execQuery(QVariantMap queryMap)
{
    return execQuery(queryMap.value(QStringLiteral("q")).toString(),
                     QueryParams(queryMap.value(QStringLiteral("p")).toMap()),
                     queryMap.value(QStringLiteral("pm")).toBool(),
                     QueryBindValue::bindValuesFromList(queryMap.value(QStringLiteral("bv")).toList()),
                     QueryBindValue::bindValuesFromList(queryMap.value(QStringLiteral("rv")).toList()),
                     queryMap.value(QStringLiteral("sh")).toBool(), queryMap.value(QStringLiteral("ss")).toBool(),
                     queryMap.value(QStringLiteral("cN")).toString())
        .toMap();
}

QVariant QueryExecutor::execMetaQueryForReuse(QVariantMap queryMap)
{
    return execMetaQueryForReuse(queryMap.value(QStringLiteral("mqa")).toString(),
                                 queryMap.value(QStringLiteral("mq")).toString(),
                                 queryMap.value(QStringLiteral("pm")).toBool(),
                                 QueryBindValue::bindValuesFromList(queryMap.value(QStringLiteral("bv")).toList()),
                                 queryMap.value(QStringLiteral("sh")).toBool(),
                                 queryMap.value(QStringLiteral("ss")).toBool(),
                                 queryMap.value(QStringLiteral("aa")).toBool(),
                                 queryMap.value(QStringLiteral("cN")).toString(),
                                 queryMap.value(QStringLiteral("nfr")).toBool());
}

QVariant QueryExecutor::execPreparedQuery(QVariantMap queryMap)
{
    return execPreparedQuery(queryMap.value(QStringLiteral("mqa")).toString(),
                             QueryBindValue::bindValuesFromList(queryMap.value(QStringLiteral("bv")).toList()),
                             queryMap.value(QStringLiteral("sh")).toBool(),
                             queryMap.value(QStringLiteral("aa")).toBool(),
                             queryMap.value(QStringLiteral("nfr")).toBool());
}

QVariant QueryExecutor::havePreparedMetaQuery(QVariantMap queryMap)
{
    return QVariant(havePreparedMetaQuery(queryMap.value(QStringLiteral("mqa")).toString()));
}

void QueryExecutor::clearPreparedMetaQuery(QVariantMap queryMap)
{
    clearPreparedMetaQuery(queryMap.value(QStringLiteral("mqa")).toString());
}

QVariant QueryExecutor::execMetaQuerySimple(QVariantMap queryMap)
{
    return execMetaQuerySimple(queryMap.value(QStringLiteral("mq")).toString(),
                               queryMap.value(QStringLiteral("pm")).toBool(),
                               QueryBindValue::bindValuesFromList(queryMap.value(QStringLiteral("bv")).toList()),
                               queryMap.value(QStringLiteral("sh")).toBool(),
                               queryMap.value(QStringLiteral("ss")).toBool(),
                               queryMap.value(QStringLiteral("cN")).toString());
}

} // namespace QueryExecutor
