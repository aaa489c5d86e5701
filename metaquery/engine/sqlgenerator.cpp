#include "translatorcore.h"

#include "enginetext.h"

#include <algorithm>

using namespace mqtext;

namespace {

const QString classifierTable = QStringLiteral("location_classifiers");
const QString allClassifiers = QStringLiteral("ПозицииКлассификаторов");
const QString optionalMarker = QStringLiteral("--#m_optional#");

bool isClassifier(const DBTableInner *table)
{
    return table && table->nameShort == classifierTable && table->alias != allClassifiers;
}

QString classifierCondition(const QString &sqlAlias, const DBTableInner *table)
{
    return sqlAlias + QStringLiteral(".id_classifier=") + mqtext::number(table->idDictClassif);
}

// A string literal of a meta query as SQL. The parser keeps the text between
// the quotes with every inner quote doubled, so the literal cannot be closed
// early. Backslashes are written in an escape string, which reads them the
// same whatever standard_conforming_strings says; so are line breaks (as \n
// and \r), so that no literal spans a line: an optional condition is carried
// to the statement on one comment line, and its line breaks would otherwise
// become blanks. The optional-condition marker is split so that no literal
// can pose as one.
QString sqlLiteral(const QString &valueText)
{
    if (valueText.size() < 2 || !valueText.startsWith(QLatin1Char('\''))
        || !valueText.endsWith(QLatin1Char('\'')))
        return valueText;
    QString body = valueText.mid(1, valueText.size() - 2);
    const bool escape = body.contains(QLatin1Char('\\')) || body.contains(QLatin1Char('\n'))
                        || body.contains(QLatin1Char('\r'));
    if (escape) {
        body.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        body.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        body.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    }
    const QString open = escape ? QStringLiteral("E'") : QStringLiteral("'");
    if (body.contains(optionalMarker)) {
        body.replace(optionalMarker, QStringLiteral("--#'||") + open + QStringLiteral("m_optional#"));
        return QLatin1Char('(') + open + body + QStringLiteral("')");
    }
    return open + body + QLatin1Char('\'');
}

QString quoted(const QString &text)
{
    if (!text.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    QString body = text;
    body.replace(QStringLiteral("'"), QStringLiteral("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

// DELETE and UPDATE have no join list of their own. A condition that
// follows links is therefore put into a sub-query over the same table,
// which carries the joins; its own alias shadows the statement's.
QString conditionWithJoins(const QString &condition, const QString &joins, const QuerySourceItem &target)
{
    if (joins.trimmed().isEmpty() || !target.table)
        return condition;
    const QString id = target.sqlName + QLatin1Char('.') + target.table->idField;
    return id + QStringLiteral(" IN (SELECT ") + id + QStringLiteral(" FROM ") + target.table->nameSchema
           + QLatin1Char('.') + target.table->nameShort + QStringLiteral(" AS ") + target.sqlName + QLatin1Char(' ')
           + joins + QStringLiteral("\nWHERE") + condition + QLatin1Char(')');
}

// A RETURNING value of DELETE or UPDATE that follows links reads them in a
// scalar sub-query of its own, correlated with the changed row; its column
// keeps the name of the value.
QString valueWithJoins(const QString &value, const QString &joins)
{
    if (joins.trimmed().isEmpty())
        return value;
    return QStringLiteral("(SELECT ") + value + QStringLiteral(" FROM (VALUES (1)) AS mqrow ") + joins
           + QLatin1Char(')');
}

// Whether elementToSql writes the element's value whole: words, operators,
// literals, parameters, and a field read as a column of its own source (a
// link at the end of a name reads its own column). A function call, a
// sub-query, or a field that follows a link to another table's field, needs
// the expression writer (elementToSql would write nothing, or the link's
// column in place of the field behind it).
bool isWrittenByElement(const QueryExpression::ElementExpression &element, const QueryInfo &node)
{
    if (mqtext::isName(element.kind, "text") || mqtext::isName(element.kind, "oper")
        || mqtext::isName(element.kind, "value") || mqtext::isName(element.kind, "param"))
        return true;
    if (!element.isField())
        return false;
    const QueryFieldItem *field = node.findNamedItem(element.text);
    if (!field || !field->replacement.isEmpty() || !field->resolution || field->resolution->next.size() != 1)
        return false;
    const QueryFNodePtr &step = field->resolution->next.first();
    return step->node && !step->node->complexPart
           && (step->next.isEmpty() || step->next.first()->inheritedFlag);
}

// The literal NULL, written without a cast: a complex field set to it is
// cleared in every part.
bool isPlainNull(const QueryExpression::ElementExpression &element)
{
    return element.castType.isEmpty() && !element.isField() && !mqtext::isName(element.kind, "param")
           && element.text.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}

// A parameter without a cast given for a complex field: its value is known
// only when the statement runs. No value (NULL, an empty text or the id 0,
// as a record's writer binds a cleared link) clears every part; any other
// value fails the statement with a text naming the field (the value is read
// as a boolean, which the text never is), so it never clears the parts in
// silence.
QString uncastParameterPart(const QString &parameterSql, const QString &field, const DBTableInner *table,
                            const QString &column)
{
    // The NULL is read from the part's own column (no row), so it has the
    // column's type.
    const QString typedNull = table ? QStringLiteral("(SELECT zv_part.") + column + QStringLiteral(" FROM ")
                                          + table->nameSchema + QLatin1Char('.') + table->nameShort
                                          + QStringLiteral(" AS zv_part WHERE FALSE)")
                                    : QStringLiteral("NULL");
    return QStringLiteral("CASE WHEN COALESCE((%1)::text, '') IN ('', '0') OR (%2 || (%1)::text)::boolean THEN %3 END")
        .arg(parameterSql,
             quoted(QStringLiteral("Поле «%1» комплексного типа: значение без указания типа (::ТипЧасти): ").arg(field)),
             typedNull);
}

// One joined FROM entry. Built by plain concatenation: the condition and a
// nested query carry literals of the meta query, and a "%4" inside one must
// never be taken for a placeholder. An entry without join word (a second
// FROM clause, a source added on its own) is a cross join, or an inner join
// when it has a condition; a join without condition joins on TRUE.
QString joinText(QString type, const QString &target, QString condition)
{
    const bool noCondition = condition.trimmed().isEmpty();
    if (type.isEmpty() || (type == QLatin1String("CROSS") && !noCondition))
        type = noCondition ? QStringLiteral("CROSS") : QStringLiteral("INNER");
    if (type == QLatin1String("CROSS"))
        return QLatin1Char('\n') + type + QStringLiteral(" JOIN ") + target + QLatin1Char('\n');
    if (noCondition)
        condition = QStringLiteral("TRUE");
    return QLatin1Char('\n') + type + QStringLiteral(" JOIN ") + target + QStringLiteral("\nON ") + condition
           + QLatin1Char('\n');
}

// The quoted type alias of a field (ExpressionSql::typeAliasText) is only
// read by M_TYPE_ALIAS: it is made while that function's argument is
// generated on this thread, and left empty elsewhere.
thread_local int typeAliasWanted = 0;

struct TypeAliasScope
{
    TypeAliasScope() { ++typeAliasWanted; }
    ~TypeAliasScope() { --typeAliasWanted; }
};

// A user's password digest and salt ("Пароль", "Соль" of "Пользователи")
// reach no reader (UsersSecretsReading): in a select list or a RETURNING
// list (while this is above 0 on this thread) they read as NULL, anywhere
// else (a condition, a sort, a grouping, a value written) they fail the
// statement.
thread_local int secretsReadAsNull = 0;
// Above 0 while the login check reads them on this thread.
thread_local int secretsReadAsStored = 0;

struct SecretsAsNullScope
{
    SecretsAsNullScope() { ++secretsReadAsNull; }
    ~SecretsAsNullScope() { --secretsReadAsNull; }
};

bool isUsersSecret(const DBTableInner *table, const QString &field)
{
    return table && table->alias == QStringLiteral("Пользователи")
           && (field == QStringLiteral("Пароль") || field == QStringLiteral("Соль"));
}

// The text of the sub-queries generated and not yet written into their
// statement, on this thread, in the translation under way (reset where
// generateSql is entered from outside). A sub-query's text is written
// into its statement more than once where its value and its display
// column or a GROUP BY entry each take it: nested in one another, such
// sub-queries double the SQL with every level, and a short text would take
// all memory. The sum is held below TranslatorCore::maxSqlLength.
struct GeneratedSql
{
    int depth = 0;
    qint64 pending = 0;
};
thread_local GeneratedSql generatedSql;

class GenerationScope
{
public:
    GenerationScope()
    {
        if (generatedSql.depth++ == 0)
            generatedSql.pending = 0;
    }
    ~GenerationScope() { --generatedSql.depth; }
    GenerationScope(const GenerationScope &) = delete;
    GenerationScope &operator=(const GenerationScope &) = delete;
};

ErrorCode sqlTooLongError()
{
    return ErrorCode(3, QStringLiteral("текст SQL подзапросов длиннее %1 символов").arg(TranslatorCore::maxSqlLength));
}

// A type column text with nothing in it (M_TYPE_ALIAS and other values
// without a type give a blank): written as NULL, left out of GROUP BY.
bool blankType(const QString &typeText)
{
    for (QChar c : typeText)
        if (!c.isSpace())
            return false;
    return true;
}

bool isLoneStar(const QueryExpression &e)
{
    return e.elements.size() == 1 && mqtext::isName(e.elements.first().kind, "oper")
           && e.elements.first().text == QLatin1String("*");
}

// Where the display column of an item after a "*" stands is not known (the
// star is as wide as its tables): ORDER BY names it, "field_<n>_view", or
// "field_<n>" for an item without companions.
constexpr int columnAfterStar = -1;
constexpr int rawColumnAfterStar = -2;

// The column of a sub-query wrapped around a FROM entry under a "SELECT *"
// that holds the entry's whole row.
const char ownRowColumn[] = "zv_own";

// "*", or, when a FROM entry is wrapped into a generated sub-query for a
// join condition that walks a link, each entry's columns in FROM order: the
// wrapped one's read from its row, so that the columns its sub-query adds
// for the condition's path are not among them.
QString starOverSources(const QueryInfo &node)
{
    bool wrapped = false;
    for (const QuerySourceItem &s : node.sources)
        if (mqtext::isName(s.kind, "query"))
            if (const QueryInfoPtr sub = node.findSubQuery(s.sqlName))
                wrapped = wrapped || sub->ownColumnsFirst;
    if (!wrapped)
        return QStringLiteral("*");
    QString text;
    for (int i = 0; i < node.sources.size(); ++i) {
        const QuerySourceItem &s = node.sources.at(i);
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        const QueryInfoPtr sub = mqtext::isName(s.kind, "query") ? node.findSubQuery(s.sqlName) : QueryInfoPtr();
        if (sub && sub->ownColumnsFirst)
            text += QLatin1Char('(') + s.sqlName + QLatin1Char('.') + QLatin1String(ownRowColumn)
                    + QStringLiteral(").*");
        else if (mqtext::isName(s.kind, "queryWith"))
            text += s.sqlName + mqtext::number(i) + QStringLiteral(".*");
        else
            text += s.sqlName + QStringLiteral(".*");
    }
    return text;
}

} // namespace

UsersSecretsReading::UsersSecretsReading()
{
    ++secretsReadAsStored;
}

UsersSecretsReading::~UsersSecretsReading()
{
    --secretsReadAsStored;
}

bool UsersSecretsReading::active()
{
    return secretsReadAsStored > 0;
}

void QueryInfo::nameSelectItemsThrough(int last)
{
    if (m_selectNamesFrom < 0)
        return;
    const int end = qMin(last + 1, selectList.size());
    for (int n = m_selectNamesFrom; n < end; ++n) {
        QueryExpression &item = selectList[n];
        // "*" stands for many columns and takes no alias of its own.
        if (!isLoneStar(item))
            item.ensureAlias(*this, quint64(n));
        item.setSqlName(mqtext::selectColumnName(n));
    }
    m_selectNamesFrom = qMax(m_selectNamesFrom, end);
    if (m_selectNamesFrom >= selectList.size())
        m_selectNamesFrom = -1;
}

namespace {

QString parentAliasOf(const QueryJNode &node)
{
    const QueryJNodePtr parent = node.parentNode();
    return parent ? parent->sqlAlias : QString();
}

} // namespace

// ---- entry ----------------------------------------------------------------

ErrorCode TranslatorCore::generateSql(const QueryInfoPtr &node, bool simpleSQL, bool privilegMode,
                                      bool releaseWrittenParts)
{
    if (!node)
        return ErrorCode(4);
    const GenerationScope scope;
    const ErrorCode result = generateStatementSql(node, simpleSQL, privilegMode);
    if (result.code > 0 || node->unionParts.isEmpty())
        return result;
    // The parts of a UNION hang on its first node in the order of the text
    // (a part holding parts of its own has them written after it); each
    // part's own statement is appended to one text: a part that wrote its
    // text and then its followers' made every text copied once per part
    // before it, quadratic in a long UNION ALL. A part keeps no text of its
    // own once written, nor what its names were resolved to.
    QString text = node->sqlText;
    // A translation made once lets each part go as soon as it is written,
    // while its memory is still at hand (a recursive statement's parts
    // refer to the ones before them, so they stay).
    const bool release = releaseWrittenParts && !node->withRecursive;
    QVector<QueryInfoPtr> parts = node->unionParts;
    if (release)
        node->unionParts.clear();
    for (QueryInfoPtr &part : parts) {
        const ErrorCode r = appendUnionPart(text, std::move(part), simpleSQL, privilegMode, release);
        if (r.code != 0)
            return r;
    }
    node->sqlText = text;
    return result;
}

ErrorCode TranslatorCore::appendUnionPart(QString &text, QueryInfoPtr first, bool simpleSQL,
                                          bool privilegMode, bool release)
{
    QVector<QueryInfoPtr> pending{std::move(first)};
    while (!pending.isEmpty()) {
        QueryInfoPtr part = pending.takeLast();
        const ErrorCode r = generateStatementSql(part, simpleSQL, privilegMode);
        if (r.code != 0)
            return r;
        // Appended piece by piece: a concatenation added at once sizes the
        // text exactly to its new length, so the whole text was copied
        // again (or its pages moved) for every part; piece by piece it
        // grows by doubling.
        text.append(QLatin1Char('\n'));
        text.append(part->unionType);
        text.append(QLatin1String(" \n"));
        text.append(part->sqlText);
        part->sqlText = QString();
        part->releaseResolution();
        for (int i = part->unionParts.size() - 1; i >= 0; --i)
            pending.append(part->unionParts.at(i));
        if (release) {
            part->unionParts.clear();
            part->release();
        }
    }
    return ErrorCode();
}

void TranslatorCore::writeFinishedPart(PartWriter &writer, const QueryInfoPtr &root, const QueryInfoPtr &finished)
{
    if (writer.failure.code != 0)
        return;
    if (!writer.started) {
        // The first node, before its first UNION.
        if (finished != root)
            return;
        writer.started = true;
        writer.rootResult = generateStatementSql(root, writer.simpleSQL, writer.privilegMode);
        if (writer.rootResult.code > 0)
            writer.failure = writer.rootResult;
        else
            writer.text = root->sqlText;
        return;
    }
    // The part the parser made last, the last of the root's.
    if (root->unionParts.isEmpty() || root->unionParts.constLast() != finished)
        return;
    QueryInfoPtr part = std::move(root->unionParts.last());
    root->unionParts.removeLast();
    const ErrorCode r = appendUnionPart(writer.text, std::move(part), writer.simpleSQL, writer.privilegMode, true);
    if (r.code != 0)
        writer.failure = r;
}

ErrorCode TranslatorCore::translateText(const QString &text, QueryInfoPtr &root, bool simpleSQL, bool privilegMode)
{
    const GenerationScope scope;
    PartWriter writer;
    writer.simpleSQL = simpleSQL;
    writer.privilegMode = privilegMode;
    // A parse error comes before any of the SQL, as when the model is
    // parsed whole first.
    ErrorCode e = parseStatementWith(text, root, &writer);
    if (e.failed())
        return e;
    e = checkStatementKind(root);
    if (e.failed())
        return e;
    if (!writer.started)
        return generateSql(root, simpleSQL, privilegMode, true);
    if (writer.failure.code != 0)
        return writer.failure;
    // The parts after the last UNION the parser passed (the last part).
    QVector<QueryInfoPtr> parts = std::move(root->unionParts);
    root->unionParts.clear();
    for (QueryInfoPtr &part : parts) {
        const ErrorCode r = appendUnionPart(writer.text, std::move(part), simpleSQL, privilegMode, true);
        if (r.code != 0)
            return r;
    }
    root->sqlText = writer.text;
    return writer.rootResult;
}

// One statement without the parts united with it.
ErrorCode TranslatorCore::generateStatementSql(const QueryInfoPtr &node, bool simpleSQL, bool privilegMode)
{
    node->writtenJoins.clear();
    node->privilegMode = privilegMode;
    // A SELECT names its items as it writes them; the rest before.
    node->deferSelectNames();
    if (!mqtext::isName(node->queryType, "SELECT_KW"))
        node->nameSelectItemsLeft();
    node->forgetSelectItemAliases();
    struct NamedAtEnd
    {
        QueryInfo &node;
        ~NamedAtEnd() { node.nameSelectItemsLeft(); }
    } namedAtEnd{*node};
    const QVector<QueryInfoPtr> nested = node->subQueries;
    for (const QueryInfoPtr &sub : nested) {
        bool sourceQuery = sub->name.startsWith(QLatin1String("qwith"));
        bool wrappedSource = false;
        for (const QuerySourceItem &s : node->sources)
            if (mqtext::isName(s.kind, "query") && s.sqlName == sub->name) {
                sourceQuery = true;
                wrappedSource = !s.nameParts.isEmpty();
            }
        ErrorCode r;
        if (wrappedSource) {
            // A FROM entry that name resolution wrapped into a sub-query (on
            // an earlier generation of this node) keeps the column names it
            // was given then.
            sub->writtenJoins.clear();
            sub->privilegMode = privilegMode;
            r = generateSelect(sub, false, privilegMode);
        } else {
            r = generateSql(sub, !sourceQuery, privilegMode);
        }
        if (r.code != 0)
            return r;
        generatedSql.pending += sub->sqlText.size();
        if (generatedSql.pending > TranslatorCore::maxSqlLength)
            return sqlTooLongError();
    }
    ErrorCode result;
    if (mqtext::isName(node->queryType, "SELECT_KW"))
        result = generateSelect(node, simpleSQL, privilegMode);
    else if (mqtext::isName(node->queryType, "INSERT_KW"))
        result = generateInsert(node, privilegMode);
    else if (mqtext::isName(node->queryType, "UPDATE_KW"))
        result = generateUpdate(node, privilegMode);
    else if (mqtext::isName(node->queryType, "DELETE_KW"))
        result = generateDelete(node, privilegMode);
    // The statement holds the text of each sub-query it was generated with,
    // and every generation of it generates them again: kept on, a chain of
    // sub-queries nested in one another held each text once per level above
    // it, the memory quadratic in the depth.
    for (const QueryInfoPtr &sub : nested) {
        generatedSql.pending -= sub->sqlText.size();
        sub->sqlText = QString();
    }
    return result;
}

ErrorCode TranslatorCore::getWhereText(const QueryExpression &expression, const QueryInfoPtr &node,
                                       bool privilegMode, QString &condition, QString &joins)
{
    if (expression.isEmpty())
        return ErrorCode();
    ExpressionSql x;
    const ErrorCode r = generateExpression(expression, x, node, true, privilegMode);
    condition += x.text;
    joins += x.fromText;
    return r;
}

// ---- DELETE ---------------------------------------------------------------

namespace {
QString superUsersRowKept(const DBTableInner *table, const QString &row);
} // namespace

ErrorCode TranslatorCore::generateDelete(const QueryInfoPtr &node, bool privilegMode)
{
    if (node->sources.size() != 1)
        return ErrorCode(21);
    ErrorCode r = node->resolveNames(*this);
    if (r.failed())
        return r;
    QString from;
    QString w;
    r = getTextFrom(node, privilegMode, from, w);
    if (r.failed())
        return r;
    if (from.isEmpty())
        return ErrorCode(21);
    QString e;
    QString joins;
    r = getWhereText(node->where, node, privilegMode, e, joins);
    if (r.code == 0)
        e = conditionWithJoins(e, joins, node->sources.first());
    if (!e.isEmpty())
        w = w.isEmpty() ? e : QLatin1Char('(') + w + QStringLiteral(")\n AND (") + e + QLatin1Char(')');
    if (r.code != 0)
        return r;
    QStringList returning;
    if (!node->returning.isEmpty()) {
        if (!node->joinRoot || !node->joinRoot->findChild(node->sources.first().alias))
            return ErrorCode(4);
        for (int n = 0; n < node->returning.size(); ++n) {
            // Each value reads its links in its own sub-query.
            node->writtenJoins.clear();
            ExpressionSql x;
            const SecretsAsNullScope listed;
            r = generateExpression(node->returning[n], x, node, true, privilegMode);
            if (r.code != 0)
                return r;
            returning.append(valueWithJoins(x.text, x.fromText));
            node->returning[n].ensureAlias(*node, quint64(n));
            node->returning[n].setSqlName(lastNamePart(x.text, QLatin1Char('.')));
        }
    }
    if (!privilegMode) {
        if (mqtext::isName(node->sources.first().kind, "table")) {
            r = platformWriteRefusal(node->sources.first().table);
            if (r.code != 0)
                return r;
        }
        QString a;
        QString accessJoins;
        r = getMainTableAccessCondition(node, a, accessJoins);
        if (r.code != 0)
            return r;
        if (!a.isEmpty())
            w = w.isEmpty() ? a : QLatin1Char('(') + w + QStringLiteral(")\nAND ") + a;
        // The row of no user of the option values is the administrator's.
        const QString stored =
            optionValuesStoredCondition(node->sources.first().table, node->sources.first().sqlName, privilegMode);
        if (!stored.isEmpty())
            w = w.isEmpty() ? stored : QLatin1Char('(') + w + QStringLiteral(")\nAND ") + stored;
        // An administrator's user is deleted by an administrator alone.
        if (!fullAccess) {
            const QString kept = superUsersRowKept(node->sources.first().table, node->sources.first().sqlName);
            if (!kept.isEmpty())
                w = w.isEmpty() ? kept : QLatin1Char('(') + w + QStringLiteral(")\nAND ") + kept;
        }
    }
    // The classifier condition of the one source came with getTextFrom.
    QString sql = QStringLiteral("DELETE FROM ") + from;
    if (!w.isEmpty())
        sql += QStringLiteral("\nWHERE\n") + w;
    // A deletion of a committed record cancels its commit: CANCELCOMMIT,
    // asked of the deleted rows in the same statement, which fails (and so
    // deletes nothing) when one of them is not allowed.
    const QuerySourceItem &source = node->sources.first();
    if (!privilegMode && mqtext::isName(source.kind, "table") && source.table) {
        const QString column = commitColumn(source.table);
        QString commitCheck;
        if (!column.isEmpty()) {
            r = getCommitRightsCheck(node, source.table, source.sqlName,
                                     QStringLiteral("COALESCE(%1.%2, FALSE)").arg(source.sqlName, column),
                                     QStringLiteral("FALSE"), commitCheck);
            if (r.code != 0)
                return r;
        } else if (source.table->typeNameShort == QLatin1String("part")) {
            // A row deleted from a committed owner changes that owner.
            const DBTableInner *owner = nullptr;
            QString linkColumn;
            r = ownerOfPart(source.table, owner, linkColumn);
            if (r.failed())
                return r;
            r = getPartCommitCheck(node, source.table, source.sqlName, {source.sqlName + QLatin1Char('.') + linkColumn},
                                   commitCheck);
            if (r.code != 0)
                return r;
        }
        if (!commitCheck.isEmpty()) {
            node->sqlText = QStringLiteral("WITH zv_deleted AS (\n") + sql + QStringLiteral("\nRETURNING ")
                            + source.sqlName + QStringLiteral(".*)\nSELECT ")
                            + (returning.isEmpty() ? QStringLiteral("NULL") : joinStrings(returning, QStringLiteral(",")))
                            + QStringLiteral("\nFROM zv_deleted AS ") + source.sqlName + QStringLiteral("\nWHERE ")
                            + commitCheck;
            return ErrorCode();
        }
    }
    if (!returning.isEmpty())
        sql += QStringLiteral("\nRETURNING ") + joinStrings(returning, QStringLiteral(","));
    node->sqlText = sql;
    return ErrorCode();
}

// ---- FROM list ------------------------------------------------------------

ErrorCode TranslatorCore::getTextFrom(const QueryInfoPtr &node, bool privilegMode, QString &fromText,
                                      QString &conditions, int first)
{
    // Each side in brackets: an OR in either (a join's own condition, an
    // access filter) would otherwise let rows through the other excludes.
    auto addCondition = [](QString &target, const QString &c, const QString &separator) {
        target = target.isEmpty() ? c
                                  : QLatin1Char('(') + target + QLatin1Char(')') + separator + QLatin1Char('(') + c
                                        + QLatin1Char(')');
    };
    for (int i = qMax(0, first); i < node->sources.size(); ++i) {
        const QuerySourceItem &s = node->sources.at(i);
        // A WITH query is named in SQL by its node name and its place in the
        // FROM list, so two uses of one WITH query stay apart.
        const QString withAlias = s.sqlName + mqtext::number(i);
        if (i == first) {
            if (mqtext::isName(s.kind, "table")) {
                if (!s.table)
                    return ErrorCode(4, QStringLiteral("getTextFrom"));
                // A DELETE names its target here; every other first entry
                // is read.
                if (mqtext::isName(node->queryType, "DELETE_KW")) {
                    fromText = QStringLiteral("%1.%2 AS %3");
                    fillPlaceholders(fromText, s.table->nameSchema, s.table->nameShort, s.sqlName);
                } else {
                    fromText = readSource(s.table, s.sqlName, privilegMode);
                }
                if (isClassifier(s.table))
                    addCondition(conditions, classifierCondition(s.sqlName, s.table), QStringLiteral("\n AND "));
            } else if (mqtext::isName(s.kind, "query")) {
                const QueryInfoPtr sub = node->findSubQuery(s.sqlName);
                if (!sub)
                    return ErrorCode(4, QStringLiteral("getTextFrom"));
                fromText = QStringLiteral("\n(") + sub->sqlText + QLatin1Char(')') + s.sqlName;
            } else if (mqtext::isName(s.kind, "queryWith")) {
                fromText = s.sqlName + QStringLiteral(" AS ") + withAlias;
            }
            continue;
        }
        ExpressionSql x;
        ErrorCode r = generateExpression(s.joinCondition, x, node, true, privilegMode);
        if (r.code != 0)
            return r;
        QString c = x.text;
        fromText += QLatin1Char(' ') + x.fromText;
        const QString t = toWide(s.joinType);
        // A RIGHT or FULL join keeps every row of the joined table whatever
        // its ON says: what must hold for each of its rows is held in the
        // WHERE as well, where a row the join left empty (no id) still
        // passes.
        const bool keepsAllRows = t == QLatin1String("RIGHT") || t == QLatin1String("FULL");
        auto holdKeptRows = [&](const QString &condition) {
            if (keepsAllRows)
                addCondition(conditions,
                             QStringLiteral("(%1.%2 IS NULL OR %3)").arg(s.sqlName, s.table->idField, condition),
                             QStringLiteral(" AND\n"));
        };
        if (mqtext::isName(s.kind, "table")) {
            if (!s.table)
                return ErrorCode(4, QStringLiteral("getTextFrom"));
            if (isClassifier(s.table)) {
                // A classifier shares its table with the others.
                const QString own = classifierCondition(s.sqlName, s.table);
                addCondition(c, own, QStringLiteral("\n AND "));
                holdKeptRows(own);
            }
            QString accessJoins;
            if (!privilegMode) {
                // A joined source is only read, also inside UPDATE. Its
                // rights hold in its ON (a part's through a sub-query on its
                // owners, where a join of them held it in the WHERE: a LEFT
                // join lost the rows beside a line it hid or left empty).
                QString a;
                r = getAccessCondition(a, accessJoins, s.sqlName, s.table, node, "SELECT", false);
                if (r.code != 0)
                    return r;
                if (!a.isEmpty() && a != QLatin1String("TRUE")) {
                    addCondition(c, a, QStringLiteral(" AND\n"));
                    // The rows the user may not read.
                    holdKeptRows(a);
                }
            }
            fromText += joinText(t, readSource(s.table, s.sqlName, privilegMode), c) + accessJoins;
        } else if (mqtext::isName(s.kind, "query")) {
            const QueryInfoPtr sub = node->findSubQuery(s.sqlName);
            if (!sub)
                return ErrorCode(4, QStringLiteral("getTextFrom"));
            fromText += joinText(t, QStringLiteral("\n(") + sub->sqlText + QLatin1Char(')') + s.sqlName, c);
        } else if (mqtext::isName(s.kind, "queryWith")) {
            fromText += joinText(t, s.sqlName + QStringLiteral(" AS ") + withAlias, c);
        }
    }
    return ErrorCode();
}

// ---- access rights ----------------------------------------------------------

ErrorCode TranslatorCore::ownerOfPart(const DBTableInner *table, const DBTableInner *&owner,
                                      QString &linkColumn)
{
    const DBFieldInner *link = table->findField(QStringLiteral("Ссылка"));
    owner = link ? tableForId(link->type.idLinkTable) : nullptr;
    // A part row whose owner is unknown cannot be checked: refuse rather
    // than leave it open.
    if (!owner)
        return ErrorCode(4, table->alias);
    linkColumn = link->nameShort.isEmpty() ? QStringLiteral("link") : link->nameShort;
    return ErrorCode();
}

ErrorCode TranslatorCore::getAccessCondition(QString &condition, QString &joins, const QString &sqlAlias,
                                             const DBTableInner *table, const QueryInfoPtr &node,
                                             const QByteArray &requestedAction, bool ownerJoin)
{
    if (fullAccess)
        return ErrorCode();
    if (!table)
        return ErrorCode(4);
    const bool part = table->typeNameShort == QLatin1String("part");
    const DBTableInner *entityTable = table;
    QString linkColumn;
    if (part) {
        const ErrorCode r = ownerOfPart(table, entityTable, linkColumn);
        if (r.failed())
            return r;
    }
    if (!accessStore->hasFilters(entityTable->nameEntity)) {
        condition = QStringLiteral("FALSE");
        return ErrorCode();
    }
    if (requestedAction.isEmpty() && node->queryType.size() < 3)
        return ErrorCode(4);
    const QByteArray action = !requestedAction.isEmpty() ? requestedAction
                                                         : node->queryType.left(node->queryType.size() - 3);
    const bool select = mqtext::isName(node->queryType, "SELECT_KW");
    // The filters of the entity translated: kept from an earlier statement
    // on the table, or translated here and kept when all of them translate.
    AccessSql kept;
    if (!keptAccessSql(entityTable, action, kept)) {
        for (QString text : accessStore->getFilters(entityTable->nameEntity, action)) {
            if (text.isEmpty()) {
                kept.sqls.append(QString());
                break;
            }
            replaceAll(text, QStringLiteral("#entityname"), entityTable->alias);
            QString sql;
            const ErrorCode r = translateFilter(text, sql);
            if (r.code != 0)
                return r;
            kept.sqls.append(sql.isNull() ? QStringLiteral("") : sql);
        }
        keepAccessSql(entityTable, action, kept);
    }
    QStringList collected;
    bool joined = false;
    for (const QString &sql : qAsConst(kept.sqls)) {
        if (sql.isNull()) {
            collected.append(QStringLiteral("TRUE"));
            break;
        }
        if (!part) {
            collected.append(sqlAlias + QStringLiteral(".uuid IN(\n") + sql + QLatin1Char(')'));
        } else if (select && ownerJoin) {
            if (!joined) {
                QString join = QStringLiteral("\nLEFT JOIN %1.%2 %3access ON %3access.id = %3.link ");
                fillPlaceholders(join, entityTable->nameSchema, entityTable->nameShort, sqlAlias);
                joins += join;
                joined = true;
            }
            collected.append(sqlAlias + QStringLiteral("access.uuid IN(\n") + sql + QLatin1Char(')'));
        } else {
            // Part rows changed by any other statement are limited by their
            // owner's rights through a sub-query on the owner table.
            collected.append(sqlAlias + QLatin1Char('.') + linkColumn + QStringLiteral(" IN (SELECT ")
                             + entityTable->idField + QStringLiteral(" FROM ") + entityTable->nameSchema
                             + QLatin1Char('.') + entityTable->nameShort + QStringLiteral(" WHERE ")
                             + entityTable->uuidField + QStringLiteral(" IN (\n") + sql
                             + QStringLiteral("))"));
        }
    }
    if (collected.isEmpty())
        condition = QStringLiteral("FALSE");
    else if (collected.contains(QStringLiteral("TRUE")))
        condition = QStringLiteral("TRUE");
    else
        condition = QLatin1Char('(') + joinStrings(collected, QStringLiteral(" OR ")) + QLatin1Char(')');
    return ErrorCode();
}

ErrorCode TranslatorCore::getMainTableAccessCondition(const QueryInfoPtr &node, QString &condition,
                                                      QString &joins, int entry, const QByteArray &action)
{
    condition.clear();
    if (!fullAccess && entry >= 0 && entry < node->sources.size() && mqtext::isName(node->sources.at(entry).kind, "table")) {
        const QuerySourceItem &first = node->sources.at(entry);
        const ErrorCode r = getAccessCondition(condition, joins, first.sqlName, first.table, node, action);
        if (r.code != 0)
            return r;
        if (condition == QLatin1String("FALSE"))
            return ErrorCode(31, first.alias);
    }
    return ErrorCode();
}

ErrorCode TranslatorCore::getInsertAccessCondition(const QueryInfoPtr &node, const DBTableInner *table,
                                                   const QString &rowAlias, QString &condition, bool update)
{
    condition.clear();
    if (fullAccess || !table)
        return ErrorCode();
    // A new row of a part table changes the record that owns it: the owner's
    // UPDATE right (and filter) decides, read from the row's link. A role
    // that may only add owners has their INSERT right instead (the guarded
    // writes of the security library then limit it to owners just added).
    const bool part = table->typeNameShort == QLatin1String("part");
    QString joins;
    ErrorCode r = getAccessCondition(condition, joins, rowAlias, table, node, part || update ? "UPDATE" : "INSERT");
    if (r.code == 0 && part && !update && condition == QLatin1String("FALSE"))
        r = getAccessCondition(condition, joins, rowAlias, table, node, "INSERT");
    if (r.code != 0)
        return r;
    if (condition == QLatin1String("FALSE"))
        return ErrorCode(31, table->alias);
    if (condition == QLatin1String("TRUE")) {
        condition.clear();
        return ErrorCode();
    }
    if (part)
        return ErrorCode();
    // A record filter selects the uuids of the rows it allows from the
    // table; the new row is not there yet, so each filter is asked whether
    // it allows that row alone: its table becomes the new row.
    replaceAll(condition, rowAlias + QStringLiteral(".uuid IN(\n"), QStringLiteral("EXISTS(\n"));
    replaceAll(condition, QStringLiteral("\nFROM\n") + table->nameSchema + QLatin1Char('.') + table->nameShort
                              + QStringLiteral(" AS "),
               QStringLiteral("\nFROM\n(SELECT ") + rowAlias + QStringLiteral(".*) AS "));
    return ErrorCode();
}

bool TranslatorCore::isPlatformWritten(const QByteArray &entity)
{
    // The users' role lines (one set of rows, seen from the user and from
    // the role) give the rights themselves: judged by their owner record,
    // an UPDATE right on "Пользователи" gave any role, the super role too.
    return entity == "dict_user_log" || entity == "dict_open_documents" || entity == "part_user_roles"
           || entity == "part_role_members";
}

namespace {

// The condition that an UPDATE leaves a user's "Пароль" and "Соль" of
// "Пользователи" as stored (a form writes every field, the unchanged digest
// too), failing the statement otherwise: whoever set them would log in as
// that user, the administrator too. "Код" alike: a user's role lines hang
// on his id, so a row moved to another id left its roles to whoever was
// added under the old one. Empty when it sets none of them.
QString usersSecretKept(const DBTableInner *table, const QString &row,
                        const QList<QPair<QString, QString>> &columns)
{
    if (!table || table->alias != QStringLiteral("Пользователи"))
        return QString();
    QStringList kept;
    for (const char *alias : {"Пароль", "Соль", "Код"})
        if (const DBFieldInner *field = table->findField(QString::fromUtf8(alias)))
            for (const auto &column : columns)
                if (column.first == field->nameShort)
                    kept.append(row + QLatin1Char('.') + column.first + QStringLiteral(" IS NOT DISTINCT FROM (")
                                + column.second + QLatin1Char(')'));
    if (kept.isEmpty())
        return QString();
    return QStringLiteral("CASE WHEN ") + kept.join(QStringLiteral(" AND "))
           + QStringLiteral(" THEN TRUE ELSE s_content_meta.f_refuse_access(")
           + quoted(table->alias + QStringLiteral(" (Пароль)")) + QStringLiteral(") END");
}

// The condition that a statement leaves the rows of "Пользователи" of the
// users who hold a super role as stored, failing it otherwise: whoever
// changed such a user's login or period of activity, or deleted him, locked
// an administrator out. Asked of the stored row (an UPDATE's, a conflict's
// existing one, a DELETE's) by a user who holds no super role.
QString superUsersRowKept(const DBTableInner *table, const QString &row)
{
    if (!table || table->alias != QStringLiteral("Пользователи"))
        return QString();
    const DBFieldInner *id = table->findField(QStringLiteral("Код"));
    const QString column = id && !id->nameShort.isEmpty() ? id->nameShort : QStringLiteral("id");
    return QStringLiteral("CASE WHEN NOT EXISTS (SELECT 1 FROM s_service.access_roles_user_rel AS zv_user_role INNER "
                          "JOIN s_service.access_role AS zv_role ON zv_role.id = zv_user_role.id_role WHERE "
                          "zv_role.super_role AND zv_user_role.id_user = %1.%2) THEN TRUE ELSE "
                          "s_content_meta.f_refuse_access(%3) END")
        .arg(row, column, quoted(table->alias + QStringLiteral(" (администратор)")));
}

} // namespace

ErrorCode TranslatorCore::platformWriteRefusal(const DBTableInner *table) const
{
    if (!fullAccess && table && isPlatformWritten(table->nameEntity))
        return ErrorCode(31, table->alias);
    return ErrorCode();
}

namespace {

// The columns of the register's user and values, false when the table
// lacks either.
bool optionValuesColumns(const DBTableInner *table, QString &user, QString &values)
{
    const DBFieldInner *userField = table ? table->findField(QStringLiteral("Пользователь")) : nullptr;
    const DBFieldInner *valuesField = table ? table->findField(QStringLiteral("СериализованныеЗначения")) : nullptr;
    if (!userField || !valuesField || userField->nameShort.isEmpty() || valuesField->nameShort.isEmpty())
        return false;
    user = userField->nameShort;
    values = valuesField->nameShort;
    return true;
}

// The check as one condition of the statement that fails it when a row
// does not meet it.
QString optionValuesRefusal(const QString &check, const DBTableInner *table)
{
    return QStringLiteral("CASE WHEN ") + check + QStringLiteral(" THEN TRUE ELSE s_content_meta.f_refuse_access(")
           + quoted(table->alias + QStringLiteral(" (значения системных опций)")) + QStringLiteral(") END");
}

} // namespace

bool TranslatorCore::isOptionValuesTable(const DBTableInner *table)
{
    return table && table->nameEntity == "reg_environment_values";
}

QString TranslatorCore::readSource(const DBTableInner *table, const QString &sqlAlias, bool privilegMode) const
{
    QString user;
    QString values;
    if (fullAccess || privilegMode || !isOptionValuesTable(table) || !optionValuesColumns(table, user, values))
        return table->nameSchema + QLatin1Char('.') + table->nameShort + QStringLiteral(" AS ") + sqlAlias;
    // Every column as stored but the values of the row of no user, which
    // keep those of the options that are not system options.
    return QStringLiteral("(SELECT zv_read.* FROM %1.%2 AS zv_row CROSS JOIN LATERAL jsonb_populate_record(zv_row, "
                          "CASE WHEN zv_row.%3 IS NULL THEN jsonb_build_object(%4, "
                          "s_content_meta.f_option_values_for_users(zv_row.%5)) ELSE '{}'::jsonb END) AS zv_read) AS %6")
        .arg(table->nameSchema, table->nameShort, user, quoted(values), values, sqlAlias);
}

QString TranslatorCore::optionValuesWriteCheck(const DBTableInner *table, const QString &rowAlias,
                                               bool privilegMode) const
{
    if (fullAccess || privilegMode || !isOptionValuesTable(table))
        return QString();
    QString user;
    QString values;
    if (!optionValuesColumns(table, user, values))
        return QStringLiteral("FALSE");
    return QStringLiteral("(%1.%2 IS NOT NULL AND s_content_meta.f_option_values_of_a_user(%1.%3))")
        .arg(rowAlias, user, values);
}

QString TranslatorCore::optionValuesStoredCondition(const DBTableInner *table, const QString &rowAlias,
                                                    bool privilegMode) const
{
    if (fullAccess || privilegMode || !isOptionValuesTable(table))
        return QString();
    QString user;
    QString values;
    if (!optionValuesColumns(table, user, values))
        return QStringLiteral("FALSE");
    return rowAlias + QLatin1Char('.') + user + QStringLiteral(" IS NOT NULL");
}

QString TranslatorCore::commitColumn(const DBTableInner *table)
{
    const DBFieldInner *field = table ? table->findField(QStringLiteral("Зафиксирован")) : nullptr;
    if (!field)
        return QString();
    return field->nameShort.isEmpty() ? QStringLiteral("committed") : field->nameShort;
}

ErrorCode TranslatorCore::getCommitRightsCheck(const QueryInfoPtr &node, const DBTableInner *table,
                                               const QString &rowAlias, const QString &before,
                                               const QString &after, QString &check)
{
    check.clear();
    if (fullAccess || commitColumn(table).isEmpty())
        return ErrorCode();
    // The branches in the order the record road asks them: a committed
    // record kept committed is edited, one made uncommitted is cancelled,
    // one made committed is committed.
    const QPair<QByteArray, QString> steps[] = {
        {QByteArrayLiteral("EDITCOMMIT"), before + QStringLiteral(" AND ") + after},
        {QByteArrayLiteral("CANCELCOMMIT"), before},
        {QByteArrayLiteral("COMMIT"), after}};
    QStringList branches;
    bool limited = false;
    for (const auto &step : steps) {
        QString condition;
        QString joins;
        const ErrorCode r = getAccessCondition(condition, joins, rowAlias, table, node, step.first);
        if (r.code != 0)
            return r;
        const QString refuse = QStringLiteral("s_content_meta.f_refuse_access(")
                               + quoted(table->alias + QStringLiteral(" (") + QString::fromLatin1(step.first)
                                        + QLatin1Char(')'))
                               + QLatin1Char(')');
        QString allowed;
        if (condition.isEmpty() || condition == QLatin1String("TRUE")) {
            allowed = QStringLiteral("TRUE");
        } else if (condition == QLatin1String("FALSE")) {
            allowed = refuse;
            limited = true;
        } else {
            allowed = QStringLiteral("CASE WHEN ") + condition + QStringLiteral(" THEN TRUE ELSE ") + refuse
                      + QStringLiteral(" END");
            limited = true;
        }
        branches.append(QStringLiteral("WHEN ") + step.second + QStringLiteral(" THEN ") + allowed);
    }
    if (limited)
        check = QStringLiteral("CASE ") + joinStrings(branches, QStringLiteral("\n")) + QStringLiteral(" ELSE TRUE END");
    return ErrorCode();
}

ErrorCode TranslatorCore::getPartCommitCheck(const QueryInfoPtr &node, const DBTableInner *table,
                                             const QString &rowAlias, const QStringList &ownerIds, QString &check)
{
    check.clear();
    if (fullAccess || !table || table->typeNameShort != QLatin1String("part") || ownerIds.isEmpty())
        return ErrorCode();
    const DBTableInner *owner = nullptr;
    QString linkColumn;
    ErrorCode r = ownerOfPart(table, owner, linkColumn);
    if (r.failed())
        return r;
    const QString column = commitColumn(owner);
    if (column.isEmpty())
        return ErrorCode();
    QString condition;
    QString joins;
    r = getAccessCondition(condition, joins, rowAlias, table, node, "EDITCOMMIT");
    if (r.code != 0)
        return r;
    if (condition.isEmpty() || condition == QLatin1String("TRUE"))
        return ErrorCode();
    const QString refuse = QStringLiteral("s_content_meta.f_refuse_access(")
                           + quoted(owner->alias + QStringLiteral(" (EDITCOMMIT)")) + QLatin1Char(')');
    const QString allowed = condition == QLatin1String("FALSE")
                                ? refuse
                                : QStringLiteral("CASE WHEN ") + condition + QStringLiteral(" THEN TRUE ELSE ") + refuse
                                      + QStringLiteral(" END");
    // A row version written by the current transaction carries its id as
    // xmin: such an owner was judged when it was written.
    QStringList committed;
    for (const QString &id : ownerIds)
        committed.append(QStringLiteral("EXISTS (SELECT 1 FROM %1.%2 AS zv_owner WHERE zv_owner.%3 = %4 AND "
                                        "zv_owner.%5 IS TRUE AND zv_owner.xmin IS DISTINCT FROM "
                                        "pg_current_xact_id_if_assigned()::xid)")
                             .arg(owner->nameSchema, owner->nameShort, owner->idField, id, column));
    check = QStringLiteral("CASE WHEN ") + joinStrings(committed, QStringLiteral(" OR ")) + QStringLiteral(" THEN ")
            + allowed + QStringLiteral(" ELSE TRUE END");
    return ErrorCode();
}

// ---- field paths ----------------------------------------------------------

ErrorCode TranslatorCore::generateFieldPath(const QueryFNode *step, ExpressionSql &out,
                                            const QueryInfoPtr &node, bool viewMode, bool simpleSQL,
                                            bool privilegMode)
{
    if (!step || step->next.isEmpty())
        return ErrorCode();
    if (step->next.size() == 1 && step->next.first()->node && !step->next.first()->node->complexPart)
        return generateFieldStep(step->next.first().get(), out, node, viewMode, simpleSQL, privilegMode);

    out.text = QStringLiteral("CASE");
    out.typeAliasText = QStringLiteral("CASE");
    if (!simpleSQL)
        out.typeText = QStringLiteral("CASE");
    struct Branch
    {
        QString when, value, alias, typeId;
        QByteArray type;
    };
    QVector<Branch> branches;
    for (const QueryFNodePtr &n : step->next) {
        if (!n->node)
            return ErrorCode(4, QStringLiteral("ошибка формирования текста запроса"));
        Branch b;
        b.when = QStringLiteral("\n  WHEN ") + parentAliasOf(*n->node) + QLatin1Char('.') + n->node->column
                 + QStringLiteral(" IS NOT NULL THEN ");
        if (n->notFound) {
            b.value = b.alias = b.typeId = QStringLiteral("NULL");
            b.type = QByteArrayLiteral("NULL");
        } else {
            ExpressionSql x;
            const ErrorCode r = generateFieldStep(n.get(), x, node, viewMode, simpleSQL, privilegMode);
            if (r.code != 0)
                return r;
            b.value = x.text;
            b.alias = x.typeAliasText;
            b.type = x.sqlType;
            b.typeId = x.typeText;
            out.fromText += x.fromText;
        }
        if (b.type == "text")
            b.type = QByteArrayLiteral("string");
        branches.append(b);
    }
    QVector<QByteArray> distinct;
    for (const Branch &b : branches)
        if (b.type != "NULL" && !distinct.contains(b.type))
            distinct.append(b.type);
    const bool mixed = distinct.size() >= 2;
    for (const Branch &b : branches) {
        out.text += b.when
                    + (mixed && b.type != "string" ? QStringLiteral("CAST(") + b.value + QStringLiteral(" AS varchar)")
                                                   : b.value);
        out.typeAliasText += b.when + b.alias;
        if (!simpleSQL)
            out.typeText += b.when + b.typeId;
    }
    out.sqlType = mixed ? QByteArray("string") : (distinct.size() == 1 ? distinct.first() : QByteArray("NULL"));
    out.text += QStringLiteral("\n END ");
    out.typeAliasText += QStringLiteral("\n END ");
    if (!simpleSQL)
        out.typeText += QStringLiteral("\n END ");
    return ErrorCode();
}

ErrorCode TranslatorCore::generateFieldStep(const QueryFNode *step, ExpressionSql &out,
                                            const QueryInfoPtr &node, bool viewMode, bool simpleSQL,
                                            bool privilegMode)
{
    if (!step || !step->node)
        return ErrorCode();
    const QueryJNode &j = *step->node;
    const QueryJNodePtr parent = j.parentNode();
    const QString parentAlias = parent ? parent->sqlAlias : QString();
    if (mqtext::isName(j.joinMode, "root")) {
        if (step->next.isEmpty() || (!viewMode && step->next.first()->inheritedFlag)) {
            out.text = parentAlias + QLatin1Char('.') + j.column;
            out.sqlType = j.fieldType.nameBaseType;
            if (typeAliasWanted)
                out.typeAliasText = quoted(j.fieldType.alias);
            if (!simpleSQL)
                out.typeText = mqtext::number(j.fieldType.idType);
            return ErrorCode();
        }
        const ErrorCode r = addLinkJoin(step, out, node, privilegMode);
        if (r.code != 0)
            return r;
        return generateFieldPath(step, out, node, viewMode, simpleSQL, privilegMode);
    }
    if (mqtext::isName(j.joinMode, "simple")) {
        if (secretsReadAsStored <= 0 && parent && mqtext::isName(parent->kind, "table")
            && isUsersSecret(parent->table, j.name)) {
            if (secretsReadAsNull <= 0)
                return ErrorCode(31, parent->table->alias + QStringLiteral(" (") + j.name + QLatin1Char(')'));
            out.text = QStringLiteral("NULL");
            out.sqlType = j.fieldType.nameBaseType;
            if (typeAliasWanted)
                out.typeAliasText = quoted(j.fieldType.alias);
            if (!simpleSQL)
                out.typeText = mqtext::number(j.fieldType.idType);
            return ErrorCode();
        }
        const QString p = parentAlias.isEmpty() ? j.column : parentAlias + QLatin1Char('.') + j.column;
        const bool fromQuery = parent && mqtext::isName(parent->kind, "query");
        out.text = p + (viewMode && fromQuery ? QStringLiteral("_view") : QString());
        out.sqlType = j.fieldType.nameBaseType;
        if (typeAliasWanted)
            out.typeAliasText = quoted(j.fieldType.alias);
        if (!simpleSQL)
            out.typeText = fromQuery ? QString(p + QStringLiteral("_type")) : QString(mqtext::number(j.fieldType.idType));
        return ErrorCode();
    }
    if (mqtext::isName(j.joinMode, "empty")) {
        out.text = QStringLiteral("NULL");
        out.sqlType = QByteArrayLiteral("NULL");
        out.typeAliasText = QStringLiteral("NULL");
        if (!simpleSQL)
            out.typeText = QStringLiteral("NULL");
    }
    return ErrorCode();
}

ErrorCode TranslatorCore::addLinkJoin(const QueryFNode *step, ExpressionSql &out, const QueryInfoPtr &node,
                                      bool privilegMode)
{
    const QueryJNode &j = *step->node;
    if (node->writtenJoins.contains(j.index))
        return ErrorCode();
    const DBTableInner *t = j.table;
    // A complex part whose table the engine does not know cannot be joined.
    if (!t)
        return ErrorCode(6);
    QString s;
    // A user's role line names its role by the role's name: the line is
    // read by the reader's rights on its user, and the roles' names are no
    // secret (their rights stay in "ДоступКОбъектам"). Read under his rights
    // on "Роли", which a user who is no administrator seldom holds, the
    // lines of his own record showed bare ids.
    const QueryJNodePtr from = j.parentNode();
    const bool roleOfALine = from && from->table && from->table->nameEntity == "part_user_roles"
                             && t->nameEntity == "dict_roles";
    if (!fullAccess && !privilegMode && !roleOfALine) {
        // A linked record is only read, also inside UPDATE and DELETE.
        QString c;
        const ErrorCode r = getAccessCondition(c, out.fromText, j.sqlAlias, t, node, "SELECT");
        if (r.code != 0)
            return r;
        if (!c.isEmpty() && c != QLatin1String("TRUE"))
            s = QStringLiteral(" AND ") + c;
    }
    out.fromText += QStringLiteral("\nLEFT JOIN ") + t->nameSchema + QLatin1Char('.') + t->nameShort
                    + QStringLiteral(" AS ") + j.sqlAlias + QStringLiteral("\nON ") + j.sqlAlias
                    + QLatin1Char('.') + t->idField + QLatin1Char('=') + parentAliasOf(j) + QLatin1Char('.')
                    + j.column + QLatin1Char(' ') + s;
    node->writtenJoins.append(j.index);
    return ErrorCode();
}

// ---- statement lists ------------------------------------------------------

ErrorCode TranslatorCore::getOrderList(QStringList &list, QString &fromText, const QueryInfoPtr &node,
                                       bool simpleSQL, bool privilegMode, const QVector<int> *viewColumns)
{
    if (node->orderBy.isEmpty())
        return ErrorCode();
    list.clear();
    // A position may be followed by its sorting words ("2 DESC",
    // "2 ASC NULLS LAST"): it points at the same column as without them.
    auto sortingWords = [](const QueryExpression &item) {
        QString words;
        for (int i = 1; i < item.elements.size(); ++i) {
            const QueryExpression::ElementExpression &e = item.elements.at(i);
            const QString upper = e.text.toUpper();
            if (!mqtext::isName(e.kind, "text") || !e.castType.isEmpty()
                || (upper != QLatin1String("ASC") && upper != QLatin1String("DESC")
                    && upper != QLatin1String("NULLS") && upper != QLatin1String("FIRST")
                    && upper != QLatin1String("LAST")))
                return QString(QChar(0));
            words += QLatin1Char(' ') + upper;
        }
        return words;
    };
    const QString notSorting(QChar(0));
    for (const QueryExpression &item : node->orderBy) {
        QString words;
        if (item.elements.size() > 1) {
            words = sortingWords(item);
            if (!item.elements.first().isValue() || !item.elements.first().castType.isEmpty()
                || !isAllDigits(item.elements.first().text))
                words = notSorting;
        }
        if (!item.elements.isEmpty() && item.elements.first().isValue() && words != notSorting) {
            const QString text = item.elements.first().text;
            if (simpleSQL) {
                list.append(QLatin1Char(' ') + text + words);
                continue;
            }
            if (text.isEmpty() || !isAllDigits(text))
                return ErrorCode(37);
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < 1 || n > node->selectList.size())
                return ErrorCode(38);
            const int column = viewColumns && n <= viewColumns->size() ? viewColumns->at(n - 1) : 3 * n - 1;
            // After a "*", as wide as its tables, no number points at the
            // item: its column is named instead (the display column, or the
            // value of an item without companions).
            if (column == columnAfterStar || column == rawColumnAfterStar) {
                // A second star has no name of its own to sort by.
                const QString &sqlName = node->selectList.at(n - 1).fieldName;
                if (sqlName.isEmpty() || isLoneStar(node->selectList.at(n - 1)))
                    return ErrorCode(38);
                list.append(QLatin1Char(' ') + sqlName
                            + (column == columnAfterStar ? QStringLiteral("_view") : QString()) + words);
                continue;
            }
            list.append(QLatin1Char(' ') + mqtext::number(column) + words);
            continue;
        }
        ExpressionSql x;
        const ErrorCode r = generateExpression(item, x, node, false, privilegMode);
        if (r.code != 0)
            return r;
        fromText += x.fromText;
        list.append(simpleSQL ? x.text : x.viewText);
    }
    return ErrorCode();
}

ErrorCode TranslatorCore::getSetList(QStringList &list, const QueryInfoPtr &node,
                                     QList<QPair<QString, QString>> *columns)
{
    QStringList assigned;
    for (const QueryExpression &item : node->setList) {
        if (item.elements.size() != 3 || !item.elements.at(0).isField()
            || item.elements.at(1).text != QLatin1String("="))
            return ErrorCode(17);
        const QueryFieldItem *field = node->findNamedItem(item.elements.at(0).text);
        if (!field)
            return ErrorCode(4);
        const QString dotted = field->toText();
        if (assigned.contains(dotted))
            return ErrorCode(18, dotted);
        assigned.append(dotted);
        if (!field->resolution || field->resolution->next.isEmpty())
            return ErrorCode(4);
        const auto &value = item.elements.at(2);
        QString valueSql;
        if (isWrittenByElement(value, *node)) {
            // A digest or a salt copied into another column would be read there.
            if (secretsReadAsStored <= 0 && mqtext::isName(value.kind, "field"))
                if (const QueryFieldItem *source = node->findNamedItem(value.text))
                    if (source->resolution && !source->resolution->next.isEmpty()
                        && source->resolution->next.first()->node) {
                        const QueryJNode &j = *source->resolution->next.first()->node;
                        const QueryJNodePtr owner = j.parentNode();
                        if (owner && mqtext::isName(owner->kind, "table") && isUsersSecret(owner->table, j.name))
                            return ErrorCode(31, owner->table->alias + QStringLiteral(" (") + j.name
                                                     + QLatin1Char(')'));
                    }
            valueSql = elementToSql(value, node);
        } else {
            // A function call, a sub-query or a field behind a link: written
            // by the expression writer, its joins in a scalar sub-query of
            // its own, correlated with the changed row.
            QueryExpression single;
            single.elements.append(value);
            const QVector<qint32> written = node->writtenJoins;
            node->writtenJoins.clear();
            ExpressionSql x;
            const ErrorCode r = generateExpression(single, x, node, true, node->privilegMode);
            node->writtenJoins = written;
            if (r.code != 0)
                return r;
            valueSql = valueWithJoins(x.text, x.fromText);
        }
        QStringList assignments;
        const auto &steps = field->resolution->next;
        // A value for a complex field goes into the part its "::" cast
        // names; one that names none (or has no cast) would set every part
        // to NULL, and is refused naming the field. NULL itself clears them.
        // A parameter without a cast is known only when the statement runs:
        // its NULL clears the parts, any other value fails the statement.
        const bool noPart = steps.size() > 1 && !isPlainNull(value)
                            && std::none_of(steps.begin(), steps.end(), [&value](const QueryFNodePtr &step) {
                                   return step->node && step->node->fieldType.alias == value.castType;
                               });
        const bool uncastParameter = noPart && value.isParam() && value.castType.isEmpty();
        if (noPart && !uncastParameter)
            return ErrorCode(34, dotted);
        for (const QueryFNodePtr &step : steps) {
            if (!step->node)
                return ErrorCode(4);
            QString v;
            if (steps.size() == 1)
                v = valueSql;
            else if (uncastParameter)
                v = uncastParameterPart(valueSql, dotted, node->sources.first().table, step->node->column);
            else
                v = step->node->fieldType.alias == value.castType ? valueSql : QStringLiteral("NULL");
            assignments.append(step->node->column + QLatin1Char('=') + v);
            if (columns)
                columns->append(qMakePair(step->node->column, v));
        }
        list.append(joinStrings(assignments, QStringLiteral(",")));
    }
    return ErrorCode();
}

ErrorCode TranslatorCore::getConflictTarget(QString &text, const QueryJNodePtr &target,
                                            const QueryInfoPtr &node)
{
    if (node->conflictTarget.isEmpty())
        return ErrorCode();
    QStringList columns;
    for (const QueryExpression &item : node->conflictTarget) {
        if (item.elements.size() != 1 || !item.elements.first().isField())
            return ErrorCode(36);
        const QueryFieldItem *field = node->findNamedItem(item.elements.first().text);
        if (!field)
            return ErrorCode(4, QStringLiteral("Ошибка разбора полей конструкции CONFLICT"));
        if (target)
            for (const QueryJNodePtr &child : target->findChildrenByName(field->toText()))
                columns.append(child->column);
    }
    text += QLatin1Char('(') + joinStrings(columns, QStringLiteral(",")) + QLatin1Char(')');
    return ErrorCode();
}

QString TranslatorCore::elementToSql(const QueryExpression::ElementExpression &element,
                                     const QueryInfoPtr &node)
{
    if (mqtext::isName(element.kind, "value"))
        return QLatin1Char(' ') + sqlLiteral(element.text);
    if (mqtext::isName(element.kind, "text") || mqtext::isName(element.kind, "oper"))
        return QLatin1Char(' ') + element.text;
    if (mqtext::isName(element.kind, "param"))
        return QStringLiteral(" :") + element.text;
    if (mqtext::isName(element.kind, "field")) {
        const QueryFieldItem *field = node->findNamedItem(element.text);
        if (field && field->resolution && !field->resolution->next.isEmpty()
            && field->resolution->next.first()->node) {
            const QueryJNode &j = *field->resolution->next.first()->node;
            return parentAliasOf(j) + QLatin1Char('.') + j.column;
        }
    }
    return QString();
}

void TranslatorCore::collectParameters(QStringList &list,
                                       const QVector<QueryExpression::ElementExpression> &elements,
                                       const QueryInfoPtr &node)
{
    for (const auto &e : elements) {
        if (mqtext::isName(e.kind, "param")) {
            list.append(e.text);
        } else if (mqtext::isName(e.kind, "func")) {
            const auto hit = node->functions.constFind(e.text);
            if (hit != node->functions.cend())
                collectParameters(list, hit->arguments.elements, node);
        } else if (mqtext::isName(e.kind, "query")) {
            if (const QueryInfoPtr sub = node->findSubQuery(e.text))
                list += sub->params;
        }
    }
}

// ---- expressions ----------------------------------------------------------

namespace {

// A concatenation added with += sizes the text to its new length exactly,
// so a text that grows piece by piece (an expression of thousands of terms)
// was copied once per piece: past a short length it is given room by
// doubling.
// A field's joins after a space. Most fields need no join: the text of
// one space is shared then, not a block of its own for every field.
void appendSpaced(QString &text, const QString &joins)
{
    if (text.isEmpty() && joins.isEmpty())
        text = QStringLiteral(" ");
    else
        text += QLatin1Char(' ') + joins;
}

void keepRoom(QString &text)
{
    if (text.size() >= 128 && text.capacity() - text.size() < 128)
        text.reserve(text.size() * 2);
}

} // namespace

ErrorCode TranslatorCore::generateExpression(const QueryExpression &expression, ExpressionSql &out,
                                             const QueryInfoPtr &node, bool simple, bool privilegMode)
{
    out.clear();
    // Room for a short expression's pieces at once: each piece appended
    // to a text just large enough grew it again.
    if (expression.elements.size() > 1) {
        const int room = qMin(16 * expression.elements.size(), 256);
        out.text.reserve(room);
        if (!simple)
            out.viewText.reserve(room);
    }
    for (int i = 0; i < expression.elements.size(); ++i) {
        const auto &e = expression.elements.at(i);
        keepRoom(out.text);
        keepRoom(out.viewText);
        keepRoom(out.fromText);
        keepRoom(out.typeAliasText);
        if (mqtext::isName(e.kind, "text")) {
            out.text += QLatin1Char(' ') + e.text;
            if (!simple && e.text != QLatin1String("DISTINCT"))
                out.viewText += QLatin1Char(' ') + e.text;
        } else if (mqtext::isName(e.kind, "oper") || mqtext::isName(e.kind, "value")) {
            const QString t = mqtext::isName(e.kind, "value") ? sqlLiteral(e.text) : e.text;
            out.text += QLatin1Char(' ') + t;
            if (!simple)
                out.viewText += QLatin1Char(' ') + t;
        } else if (mqtext::isName(e.kind, "param")) {
            out.text += QStringLiteral(" :") + e.text;
            if (!simple)
                out.viewText += QStringLiteral(" :") + e.text;
        } else if (mqtext::isName(e.kind, "field")) {
            const QueryFieldItem *item = node->findNamedItem(e.text);
            if (!item)
                return ErrorCode(4);
            ExpressionSql s;
            ErrorCode r = item->replacement.isEmpty()
                              ? generateFieldPath(item->resolution.get(), s, node, false, simple, privilegMode)
                              : generateExpression(item->replacement, s, node, true, privilegMode);
            if (r.code != 0)
                return r;
            out.text += QLatin1Char(' ') + s.text;
            appendSpaced(out.fromText, s.fromText);
            if (typeAliasWanted)
                out.typeAliasText += QLatin1Char(' ') + s.typeAliasText;
            if (!simple) {
                if (item->valueOnly) {
                    out.viewText += QStringLiteral(" ''");
                } else {
                    out.typeText = s.typeText;
                    QString fragment = s.text;
                    QString viewJoins;
                    if (item->replacement.isEmpty()) {
                        ExpressionSql d;
                        r = generateFieldPath(item->resolution.get(), d, node, true, true, privilegMode);
                        if (r.code != 0)
                            return r;
                        fragment = d.text;
                        viewJoins = d.fromText;
                    }
                    out.viewText += QLatin1Char(' ') + fragment;
                    appendSpaced(out.fromText, viewJoins);
                }
            }
        } else if (mqtext::isName(e.kind, "id")) {
            const int item = node->selectItemByAlias(e.text);
            if (item < 0)
                return ErrorCode(33, e.text);
            const QString sqlName = node->selectList.at(item).fieldName;
            out.text += sqlName;
            if (!simple) {
                out.viewText += QLatin1Char(' ') + sqlName + QStringLiteral("_view");
                out.typeText += QLatin1Char(' ') + sqlName + QStringLiteral("_type");
            }
        } else if (mqtext::isName(e.kind, "query")) {
            const QueryInfoPtr sub = node->findSubQuery(e.text);
            if (!sub)
                return ErrorCode(4);
            out.text += QLatin1Char('\n') + sub->sqlText;
            if (!simple)
                out.viewText += QLatin1Char('\n') + sub->sqlText;
        } else if (mqtext::isName(e.kind, "func")) {
            const ErrorCode r = generateFunction(expression, i, out, node, simple, privilegMode);
            if (r.code != 0)
                return r;
        }
    }
    return ErrorCode();
}

ErrorCode TranslatorCore::generateFunction(const QueryExpression &expression, int index, ExpressionSql &out,
                                           const QueryInfoPtr &node, bool simple, bool privilegMode)
{
    const auto hit = node->functions.constFind(expression.elements.at(index).text);
    if (hit == node->functions.cend())
        return ErrorCode(4);
    const QString name = hit->functionName;
    const QueryExpression &args = hit->arguments;
    auto is = [&](const char16_t *a, const char16_t *b = nullptr) {
        return QStringView(name) == QStringView(a) || (b && QStringView(name) == QStringView(b));
    };
    ExpressionSql a;
    ExpressionSql b;
    auto nested = [&](const QueryExpression &e, ExpressionSql &x) {
        return generateExpression(e, x, node, true, privilegMode);
    };
    auto plain = [&](const QString &fragment, bool typeFromArgument) {
        out.text += fragment;
        out.fromText += a.fromText;
        if (!simple) {
            out.viewText += fragment;
            if (typeFromArgument)
                out.typeText += a.typeText;
        }
    };

    if (is(u"VIEW", u"ПРЕДСТАВЛЕНИЕ")) {
        const ErrorCode r = generateExpression(args, a, node, false, privilegMode);
        if (r.code != 0)
            return r;
        out.text += a.viewText;
        out.fromText += a.fromText;
        if (!simple) {
            out.viewText += a.viewText;
            out.typeText += a.typeText;
        }
        return ErrorCode();
    }
    if (is(u"HIERARCHY", u"ВИЕРАРХИИ") || is(u"RHIERARCHY", u"ВОБРАТНОЙИЕРАРХИИ")) {
        const bool down = is(u"HIERARCHY", u"ВИЕРАРХИИ");
        const int code = down ? 22 : 23;
        if (index == 0 || !expression.elements.at(index - 1).isField())
            return ErrorCode(code, QStringLiteral("необходимо указать поле иерархического справочника"));
        const QueryFieldItem *field = node->findNamedItem(expression.elements.at(index - 1).text);
        if (!field)
            return ErrorCode(4);
        const DBTableInner *t = nullptr;
        if (down) {
            const QVector<QueryJNodePtr> leaves =
                field->resolution ? field->resolution->leafJoinNodes() : QVector<QueryJNodePtr>();
            const QueryJNodePtr parent = leaves.size() == 1 && leaves.first() ? leaves.first()->parentNode()
                                                                              : nullptr;
            if (!parent)
                return ErrorCode(24);
            t = parent->table;
        } else {
            if (!field->resolution || !field->resolution->node)
                return ErrorCode(4);
            t = field->resolution->node->table;
        }
        const QString p = getFieldShortName(t, QStringLiteral("ИдентификаторРодительскойЗаписи"));
        if (p.isEmpty() || !t)
            return ErrorCode(down ? 24 : 23);
        if (args.elements.isEmpty())
            return ErrorCode(code);
        const ErrorCode r = nested(args, a);
        if (r.code != 0)
            return r;
        const QString c = args.elements.size() == 1 && !mqtext::isName(args.elements.first().kind, "query")
                              ? QString(QLatin1Char('=') + a.text)
                              : QString(QStringLiteral("in(") + a.text + QLatin1Char(')'));
        const QString k = getFieldShortName(t, QStringLiteral("Код"));
        QString pattern = down
            ? QStringLiteral(" IN(WITH RECURSIVE recursive_table (%4) AS (\nSELECT T1.%4 FROM %1.%2 T1 WHERE T1.%4 %3 \n UNION SELECT T2.%4 FROM %1.%2 T2 INNER JOIN recursive_table ON (recursive_table.%4 = T2.%5))\nselect %4 from recursive_table)")
            : QStringLiteral(" IN(WITH RECURSIVE recursive_table (%4, %5) AS ( SELECT\tT1.%4, T1.%5 FROM %1.%2 T1 WHERE T1.%4 %3 UNION SELECT T2.%4,T2.%5 FROM %1.%2 T2 INNER JOIN recursive_table ON (recursive_table.%5 = T2.%4)) select %4 from recursive_table)");
        // The value (which may hold literals of the query) goes in last, so
        // that nothing in it is taken for a placeholder.
        fillPlaceholders(pattern, t->nameSchema, t->nameShort, QStringLiteral("%3"), k, p);
        replaceAll(pattern, QStringLiteral("%3"), c);
        out.text += pattern;
        return ErrorCode();
    }
    const QVector<QueryExpression> parts = args.split(QStringLiteral(","));
    if (is(u"POSITION", u"ПОЗИЦИЯ") || is(u"M_IS_INTERSECT")) {
        if (parts.size() != 2)
            return ErrorCode(25, name);
        ErrorCode r = nested(parts.at(0), a);
        if (r.code != 0)
            return r;
        r = nested(parts.at(1), b);
        if (r.code != 0)
            return r;
        QString fragment;
        if (is(u"M_IS_INTERSECT")) {
            fragment = QLatin1Char('(') + a.text + QStringLiteral(") && (") + b.text + QStringLiteral(") ");
        } else {
            fragment = QStringLiteral("POSITION(") + a.text + QStringLiteral(" in ") + b.text + QLatin1Char(')');
        }
        out.text += fragment;
        out.fromText += a.fromText + b.fromText;
        if (!simple) {
            out.viewText += fragment;
            out.typeText = mqtext::number(computedTypeId);
        }
        return ErrorCode();
    }
    if (is(u"M_RAW")) {
        const ErrorCode r = nested(args, a);
        if (r.code != 0)
            return r;
        out.text += a.text;
        out.fromText += a.fromText;
        out.isRaw = true;
        return ErrorCode();
    }
    if (is(u"M_MATCH")) {
        if (parts.size() != 2)
            return ErrorCode(25, name);
        const ErrorCode r = nested(parts.at(0), a);
        if (r.code != 0)
            return r;
        if (parts.at(1).elements.size() != 1 || !parts.at(1).elements.first().isValue())
            return ErrorCode(26, name);
        const QString fragment = a.text + QStringLiteral(" ~ ") + sqlLiteral(parts.at(1).elements.first().text);
        out.text += fragment;
        out.fromText += a.fromText;
        if (!simple) {
            out.viewText += fragment;
            out.typeText = QStringLiteral("0");
        }
        return ErrorCode();
    }
    if (is(u"M_GET_OPTION")) {
        if (args.elements.size() != 1)
            return ErrorCode(25);
        out.text += options.value(args.elements.first().text, QStringLiteral("''"));
        return ErrorCode();
    }
    if (is(u"M_EXEC")) {
        const ErrorCode r = nested(args, a);
        if (r.code != 0)
            return r;
        const QString fragment = QStringLiteral(" (") + a.text + QLatin1Char(')');
        out.text += fragment;
        // The joins its argument needs must reach the statement, or the SQL
        // would name aliases it never defines.
        out.fromText += a.fromText;
        if (!simple) {
            out.viewText += fragment;
            out.typeText += a.typeText;
        }
        return ErrorCode();
    }
    if (is(u"M_TYPE_ALIAS")) {
        if (args.elements.size() != 1)
            return ErrorCode(25, name);
        if (!args.elements.first().isField())
            return ErrorCode(26, name);
        const TypeAliasScope wanted;
        const ErrorCode r = nested(args, a);
        if (r.code != 0)
            return r;
        out.text += QLatin1Char(' ') + a.typeAliasText;
        out.fromText += a.fromText;
        if (!simple) {
            out.viewText += QLatin1Char(' ') + a.typeAliasText;
            out.typeText += QLatin1Char(' ') + a.typeText;
        }
        return ErrorCode();
    }
    if (is(u"M_OPTIONAL", u"M_OPTIONAL_FALSE")) {
        QStringList names;
        collectParameters(names, args.elements, node);
        const ErrorCode r = nested(args, a);
        if (r.code != 0)
            return r;
        QString fragment;
        if (names.isEmpty()) {
            fragment = a.text;
        } else {
            QString condition = a.text;
            // The condition rides in an SQL line comment until the caller
            // settles it, so it must stay on one line.
            condition.replace(QLatin1Char('\n'), QLatin1Char(' '));
            condition.replace(QLatin1Char('\r'), QLatin1Char(' '));
            fragment = QString(is(u"M_OPTIONAL") ? QStringLiteral(" true") : QStringLiteral(" false"))
                       + optionalMarker + joinStrings(names, QStringLiteral(",")) + QStringLiteral("--")
                       + condition + QLatin1Char('\n');
        }
        plain(fragment, true);
        return ErrorCode();
    }
    if (is(u"ON")) {
        const ErrorCode r = nested(args, a);
        if (r.code != 0)
            return r;
        out.text += QStringLiteral(" ON(") + a.text + QStringLiteral(")\n");
        out.fromText += a.fromText;
        return ErrorCode();
    }
    if (is(u"ПОРЯДКОВЫЙНОМЕР", u"SERIALNUMBER")) {
        out.text += QStringLiteral("row_number() over()");
        out.isRaw = true;
        return ErrorCode();
    }
    if (is(u"M_ARRAY")) {
        QString list;
        for (const auto &e : args.elements) {
            if (!mqtext::isName(e.kind, "text") && !mqtext::isName(e.kind, "value"))
                return ErrorCode(40);
            list += QLatin1Char(' ') + (mqtext::isName(e.kind, "value") ? sqlLiteral(e.text) : e.text);
        }
        const QString fragment = QStringLiteral(" ARRAY[") + list + QStringLiteral("] ");
        out.text += fragment;
        if (!simple)
            out.viewText += fragment;
        return ErrorCode();
    }
    const ErrorCode r = nested(args, a);
    if (r.code != 0)
        return r;
    if (is(u"IN", u"В")) {
        plain(QStringLiteral(" IN (") + a.text + QLatin1Char(')'), true);
    } else if (is(u"ANY") && a.text.trimmed().startsWith(QLatin1Char('('))
               && a.text.trimmed().mid(1).trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        // "= ANY((SELECT ...))": the subquery's values made one array, which
        // the planner reads as a handful of values (a semi-join would be
        // costed with the subquery's estimate, however far off it is).
        plain(QStringLiteral(" ANY (ARRAY") + a.text.trimmed() + QLatin1Char(')'), true);
    } else {
        plain(QLatin1Char(' ') + name + QStringLiteral(" (") + a.text + QLatin1Char(')'), true);
    }
    return ErrorCode();
}

// ---- SELECT ---------------------------------------------------------------

ErrorCode TranslatorCore::generateSelect(const QueryInfoPtr &node, bool simpleSQL)
{
    return generateSelect(node, simpleSQL, node->privilegMode);
}

ErrorCode TranslatorCore::generateSelect(const QueryInfoPtr &node, bool simpleSQL, bool privilegMode)
{
    ErrorCode r = node->resolveNames(*this);
    if (r.failed())
        return r;
    QString f;
    QString w;
    if (!node->sources.isEmpty()) {
        r = getTextFrom(node, privilegMode, f, w);
        if (r.code != 0)
            return r;
        f = QStringLiteral("\nFROM\n") + f;
    }
    QString e;
    r = getWhereText(node->where, node, privilegMode, e, f);
    if (!e.isEmpty())
        w = w.isEmpty() ? e : QLatin1Char('(') + w + QStringLiteral(")\n AND (") + e + QLatin1Char(')');
    if (r.code != 0)
        return r;

    QStringList groupEntries;
    struct AliasRef { QString id; int entry; };
    struct NumberRef { int entry; int number; };
    QVector<AliasRef> aliasRefs;
    QVector<NumberRef> numberRefs;
    for (int i = 0; i < node->groupBy.size(); ++i) {
        const QueryExpression &g = node->groupBy.at(i);
        groupEntries.append(QString());
        int fields = 0, values = 0, ids = 0;
        for (const auto &el : g.elements) {
            if (mqtext::isName(el.kind, "field") || mqtext::isName(el.kind, "func"))
                ++fields;
            else if (mqtext::isName(el.kind, "value"))
                ++values;
            else if (mqtext::isName(el.kind, "id"))
                ++ids;
        }
        if (ids == 1 && values == 0 && fields == 0) {
            for (const auto &el : g.elements)
                if (mqtext::isName(el.kind, "id"))
                    aliasRefs.append({el.text, i});
            continue;
        }
        if (values == 1 && fields == 0 && ids == 0) {
            QString text;
            for (const auto &el : g.elements)
                if (mqtext::isName(el.kind, "value"))
                    text = el.text;
            if (!isAllDigits(text) || text.isEmpty())
                return ErrorCode(35);
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < 1 || n > node->selectList.size())
                return ErrorCode(32);
            numberRefs.append({i, n});
            continue;
        }
        ExpressionSql x;
        r = generateExpression(g, x, node, simpleSQL, privilegMode);
        if (r.code != 0)
            return r;
        QString entry = x.text;
        if (!simpleSQL) {
            if (!x.viewText.isEmpty() && x.viewText != entry)
                entry += QStringLiteral(", ") + x.viewText;
            if (!blankType(x.typeText) && !isAllDigits(x.typeText))
                entry += QStringLiteral(", ") + x.typeText;
        }
        groupEntries[i] = entry;
        f += x.fromText;
    }

    // The GROUP BY entries that name a select item, by its alias or its
    // number, each taken by the first item that matches, in the order of
    // the entries (a search of the entries for every item was quadratic
    // in a long list grouped by all its columns).
    // The first entry of each alias and number, and after each entry the
    // next of the same name.
    NameIndex aliasEntries;
    QVector<int> nextAliasEntry(aliasRefs.size(), -1);
    if (!aliasRefs.isEmpty())
        aliasEntries.reserve(aliasRefs.size());
    for (int k = aliasRefs.size() - 1; k >= 0; --k) {
        if (int *first = aliasEntries.value(aliasRefs.at(k).id)) {
            nextAliasEntry[k] = *first;
            *first = k;
        } else {
            aliasEntries.insert(aliasRefs.at(k).id, k);
        }
    }
    QVector<bool> aliasTaken(aliasRefs.size(), false);
    QVector<int> firstNumberEntry;
    QVector<int> nextNumberEntry(numberRefs.size(), -1);
    if (!numberRefs.isEmpty())
        firstNumberEntry.fill(-1, node->selectList.size() + 1);
    for (int k = numberRefs.size() - 1; k >= 0; --k) {
        int &first = firstNumberEntry[numberRefs.at(k).number];
        nextNumberEntry[k] = first;
        first = k;
    }
    const auto takeAliasEntry = [&](const QString &alias) {
        int *first = aliasEntries.isEmpty() ? nullptr : aliasEntries.value(alias);
        if (!first || *first < 0)
            return -1;
        const int k = *first;
        *first = nextAliasEntry.at(k);
        return k;
    };
    const auto takeNumberEntry = [&](int number) {
        if (number >= firstNumberEntry.size() || firstNumberEntry.at(number) < 0)
            return -1;
        const int k = firstNumberEntry.at(number);
        firstNumberEntry[number] = nextNumberEntry.at(k);
        return k;
    };

    // The select list is written column by column as each is generated
    // (a list of the columns joined at the end walked them all once more).
    QString selectText = QStringLiteral("SELECT \n");
    int columnCount = 0;
    auto addColumn = [&](const QString &a, const QLatin1String &b, const QString &c, const QLatin1String &d) {
        if (columnCount++ > 0)
            selectText += QLatin1String(",\n");
        selectText += a;
        selectText += b;
        selectText += c;
        selectText += d;
    };
    // The wrapped entry's own columns as one row, which the star over the
    // wrap reads (starOverSources) without the columns added for the
    // condition's path.
    if (node->ownColumnsFirst && !node->sources.isEmpty() && !node->sources.first().sqlName.isEmpty())
        addColumn(node->sources.first().sqlName, QLatin1String(" AS "), QString(), QLatin1String(ownRowColumn));
    // Where each item's display column lands, for ORDER BY by position:
    // raw items and "*" have no companions.
    QVector<int> viewColumns;
    bool afterStar = false;
    for (int i = 0; i < node->selectList.size(); ++i) {
        node->nameSelectItemsThrough(i);
        const QueryExpression &item = node->selectList.at(i);
        // "*" selects every column as it stands; it has no display or type
        // companions and no SQL name of its own.
        if (isLoneStar(item)) {
            // A star is no column to group by.
            if (takeNumberEntry(i + 1) >= 0)
                return ErrorCode(32);
            // A star over the users' table would read every digest.
            if (secretsReadAsStored <= 0)
                for (const QuerySourceItem &source : node->sources)
                    if (mqtext::isName(source.kind, "table") && source.table
                        && source.table->alias == QStringLiteral("Пользователи"))
                        return ErrorCode(31, source.table->alias + QStringLiteral(" (Пароль)"));
            addColumn(starOverSources(*node), QLatin1String(), QString(), QLatin1String());
            viewColumns.append(afterStar ? rawColumnAfterStar : columnCount);
            afterStar = true;
            continue;
        }
        ExpressionSql x;
        {
            const SecretsAsNullScope listed;
            r = generateExpression(item, x, node, simpleSQL, privilegMode);
        }
        if (r.code != 0)
            return r;
        if (x.text.isEmpty())
            return ErrorCode(2);
        const QString s = item.fieldName;
        addColumn(x.text, QLatin1String(" AS "), s, QLatin1String());
        f += x.fromText;
        // The item's own expressions, its companions' too.
        const auto expressionsEntry = [&]() {
            QString entry = x.text;
            if (!simpleSQL) {
                if (!x.viewText.isEmpty() && x.viewText != x.text)
                    entry += QStringLiteral(", ") + x.viewText;
                if (!blankType(x.typeText) && !isAllDigits(x.typeText))
                    entry += QStringLiteral(", ") + x.typeText;
            }
            return entry;
        };
        const int aliasRef = takeAliasEntry(item.alias);
        if (aliasRef >= 0) {
            aliasTaken[aliasRef] = true;
            groupEntries[aliasRefs.at(aliasRef).entry] = expressionsEntry();
        }
        const int numberRef = takeNumberEntry(i + 1);
        // After a "*", as wide as its tables, no number points at the item:
        // its expressions are grouped, as for its alias.
        if (numberRef >= 0 && afterStar) {
            groupEntries[numberRefs.at(numberRef).entry] = expressionsEntry();
        } else if (numberRef >= 0) {
            const int position = columnCount;
            QString entry = QString(mqtext::number(position));
            if (!simpleSQL && !x.isRaw)
                entry += QStringLiteral(", ") + mqtext::number(position + 1) + QStringLiteral(", ")
                         + mqtext::number(position + 2);
            groupEntries[numberRefs.at(numberRef).entry] = entry;
        }
        if (afterStar)
            viewColumns.append(!simpleSQL && !x.isRaw ? columnAfterStar : rawColumnAfterStar);
        else
            viewColumns.append(columnCount + (!simpleSQL && !x.isRaw ? 1 : 0));
        if (!simpleSQL && !x.isRaw) {
            if (x.viewText.isEmpty())
                return ErrorCode(2);
            addColumn(x.viewText, QLatin1String(" AS "), s, QLatin1String("_view"));
            addColumn(blankType(x.typeText) ? QStringLiteral("NULL") : x.typeText, QLatin1String(" AS "), s,
                      QLatin1String("_type"));
        }
    }
    // GROUP BY naming an alias that no select item has would write an empty
    // entry, which is invalid SQL.
    for (int k = 0; k < aliasRefs.size(); ++k)
        if (!aliasTaken.at(k))
            return ErrorCode(33, aliasRefs.at(k).id);

    QStringList orderEntries;
    r = getOrderList(orderEntries, f, node, simpleSQL, privilegMode, &viewColumns);
    if (r.code != 0)
        return r;
    QString offsetText;
    r = getWhereText(node->offset, node, privilegMode, offsetText, f);
    if (r.code != 0)
        return r;
    QString limitText;
    r = getWhereText(node->limit, node, privilegMode, limitText, f);
    if (r.code != 0)
        return r;
    QStringList withEntries;
    for (const QueryExpression &item : node->withList) {
        ExpressionSql x;
        r = generateExpression(item, x, node, true, privilegMode);
        if (r.code != 0)
            return r;
        withEntries.append(item.fieldName + QStringLiteral(" AS ") + x.text);
    }
    if (!privilegMode) {
        QString a;
        r = getMainTableAccessCondition(node, a, f);
        if (r.code != 0)
            return r;
        if (!a.isEmpty() && a != QLatin1String("TRUE"))
            w = w.isEmpty() ? a : QLatin1Char('(') + w + QStringLiteral(")\nAND ") + a;
    }

    QString sql;
    if (!withEntries.isEmpty()) {
        sql = QStringLiteral("WITH ") + (node->withRecursive ? QStringLiteral("RECURSIVE ") : QString())
              + joinStrings(withEntries, QStringLiteral(",\n")) + QLatin1Char('\n');
        sql += selectText;
    } else {
        sql = std::move(selectText);
    }
    sql += f;
    if (!w.isEmpty())
        sql += QStringLiteral("\nWHERE\n") + w;
    if (!node->groupBy.isEmpty())
        sql += QStringLiteral("\nGROUP BY\n") + joinStrings(groupEntries, QStringLiteral(",\n"));
    if (!orderEntries.isEmpty())
        sql += QStringLiteral("\nORDER BY\n") + joinStrings(orderEntries, QStringLiteral(","));
    if (!limitText.isEmpty())
        sql += QStringLiteral("\nLIMIT\n") + limitText;
    if (!offsetText.isEmpty())
        sql += QStringLiteral("\nOFFSET\n") + offsetText;
    node->sqlText = sql;
    return ErrorCode();
}

// ---- INSERT, UPDATE -------------------------------------------------------

ErrorCode TranslatorCore::generateInsert(const QueryInfoPtr &node, bool privilegMode)
{
    if (node->sources.size() != 1)
        return ErrorCode(13);
    if (node->insertValues.isEmpty())
        return ErrorCode(15);
    if (node->fieldItems.empty())
        return ErrorCode(12);
    ErrorCode r = node->resolveNames(*this);
    if (r.failed())
        return r;
    const QueryJNodePtr target = node->joinRoot->findChild(node->sources.first().alias);
    if (!target || !target->table)
        return ErrorCode(4);
    const QString j = target->table->nameSchema + QLatin1Char('.') + target->table->nameShort;

    QStringList columns;
    QVector<QStringList> typeAliases;
    QStringList fieldNames;
    QVector<QStringList> partColumns;
    for (const QueryExpression &field : node->insertFields) {
        if (field.elements.size() != 1 || !field.elements.first().isField())
            return ErrorCode(14);
        const QueryFieldItem *item = node->findNamedItem(field.elements.first().text);
        if (!item)
            return ErrorCode(4);
        QStringList aliases;
        QStringList ownColumns;
        for (const QueryJNodePtr &child : target->findChildrenByName(item->toText())) {
            columns.append(child->column);
            ownColumns.append(child->column);
            aliases.append(child->fieldType.alias);
        }
        typeAliases.append(aliases);
        partColumns.append(ownColumns);
        fieldNames.append(item->toText());
    }

    QStringList rows;
    for (QueryExpression row : node->insertValues) {
        if (row.elements.size() < 2)
            return ErrorCode(15);
        // The brackets are dropped from a copy, so the node can be
        // generated again.
        row.removeFirstElement();
        row.elements.removeLast();
        const QVector<QueryExpression> values = row.split(QStringLiteral(","));
        if (values.size() != node->insertFields.size())
            return ErrorCode(15);
        QStringList valueTexts;
        for (int v = 0; v < values.size(); ++v) {
            QString e;
            QString cast;
            bool byElement = true;
            for (const auto &el : values.at(v).elements) {
                e += elementToSql(el, node);
                if (!el.castType.isEmpty())
                    cast = el.castType;
                byElement = byElement && isWrittenByElement(el, *node);
            }
            if (!byElement) {
                // A function call or a sub-query (elementToSql would leave
                // the value out): the expression writer writes the value. A
                // VALUES row has no row of the table to follow links from.
                ExpressionSql x;
                r = generateExpression(values.at(v), x, node, true, privilegMode);
                if (r.code != 0)
                    return r;
                if (!x.fromText.trimmed().isEmpty())
                    return ErrorCode(2, QStringLiteral("значение VALUES не может следовать по ссылкам"));
                e = x.text;
            }
            const QStringList &aliases = typeAliases.at(v);
            if (aliases.size() < 2) {
                valueTexts.append(e);
                continue;
            }
            // As in SET: the value goes into the part its cast names; one
            // that names none is refused (NULL itself clears every part).
            const bool single = values.at(v).elements.size() == 1;
            const bool null = single && isPlainNull(values.at(v).elements.first());
            const bool uncastParameter = single && values.at(v).elements.first().isParam() && cast.isEmpty();
            if (!null && !uncastParameter && !aliases.contains(cast))
                return ErrorCode(34, fieldNames.at(v));
            QStringList parts;
            for (int a = 0; a < aliases.size(); ++a)
                parts.append(uncastParameter
                                 ? uncastParameterPart(e, fieldNames.at(v), target->table, partColumns.at(v).value(a))
                                 : aliases.at(a) == cast ? e : QStringLiteral("NULL"));
            valueTexts.append(joinStrings(parts, QStringLiteral(",")));
        }
        rows.append(joinStrings(valueTexts, QStringLiteral(",")));
    }

    QString conflict;
    if (!node->conflictTarget.isEmpty()) {
        QString t;
        r = getConflictTarget(t, target, node);
        if (r.code != 0)
            return r;
        if (node->conflictAction.elements.size() != 1)
            return ErrorCode(4);
        const QString action = node->conflictAction.elements.first().text;
        if (action == QLatin1String("UPDATE") && node->setList.isEmpty())
            return ErrorCode(36, QStringLiteral("Ошибка в конструкции UPDATE"));
        // The INSERT target has no alias of its own in the statement, and a
        // bare column is ambiguous beside the proposed row: the existing row
        // is named by its table name.
        const QString targetAlias = target->sqlAlias;
        target->sqlAlias = target->table->nameShort;
        QStringList assignments;
        QList<QPair<QString, QString>> assignedColumns;
        r = getSetList(assignments, node, &assignedColumns);
        QString u;
        QString unusedJoins;
        if (r.code == 0) {
            // A condition that follows links reads them in a sub-query over
            // the table, which carries the joins (the statement has no join
            // list of its own).
            QString whereJoins;
            r = getWhereText(node->where, node, privilegMode, u, whereJoins);
            QuerySourceItem existing = node->sources.first();
            existing.sqlName = target->sqlAlias;
            existing.table = target->table;
            if (r.code == 0)
                u = conditionWithJoins(u, whereJoins, existing);
        }
        // DO UPDATE changes existing rows, so it is limited by the user's
        // right to update them, as an UPDATE statement is.
        if (r.code == 0 && action == QLatin1String("UPDATE") && !privilegMode && !fullAccess) {
            QString a;
            r = getAccessCondition(a, unusedJoins, target->sqlAlias, target->table, node, "UPDATE");
            if (r.code == 0 && !a.isEmpty() && a != QLatin1String("TRUE"))
                u = u.isEmpty() ? a : QLatin1Char('(') + u + QStringLiteral(")\nAND ") + a;
        }
        // A stored user's password and salt are the administrator's to set,
        // and an administrator's user his to change, by a conflict's update
        // as by an UPDATE statement.
        if (r.code == 0 && action == QLatin1String("UPDATE") && !privilegMode && !fullAccess) {
            for (const QString &kept : {usersSecretKept(target->table, target->sqlAlias, assignedColumns),
                                        superUsersRowKept(target->table, target->sqlAlias)})
                if (!kept.isEmpty())
                    u = u.isEmpty() ? kept : QLatin1Char('(') + u + QStringLiteral(")\nAND ") + kept;
        }
        target->sqlAlias = targetAlias;
        if (r.code != 0)
            return r;
        conflict = QStringLiteral("ON CONFLICT ") + t + QLatin1Char('\n') + QStringLiteral("DO ") + action;
        if (!assignments.isEmpty()) {
            conflict += QStringLiteral(" SET ") + joinStrings(assignments, QStringLiteral(",")) + QLatin1Char('\n');
            if (!u.isEmpty())
                conflict += QStringLiteral("\nWHERE\n") + u;
        }
    } else if (!node->setList.isEmpty()) {
        return ErrorCode(2, QStringLiteral("Необходимо указать объект конфликта (конструкция ON CONFLICT)"));
    }

    const QuerySourceItem &first = node->sources.first();
    if (mqtext::isName(first.kind, "table") && isClassifier(first.table) && !columns.contains(QStringLiteral("id_classifier"))) {
        columns.append(QStringLiteral("id_classifier"));
        for (QString &row : rows)
            row += QLatin1Char(',') + mqtext::number(first.table->idDictClassif);
    }

    QStringList returning;
    const SecretsAsNullScope listed;
    for (int i = 0; i < node->returning.size(); ++i) {
        target->sqlAlias.clear();
        node->writtenJoins.clear();
        ExpressionSql x;
        r = generateExpression(node->returning[i], x, node, true, privilegMode);
        if (r.code != 0)
            return r;
        if (!x.fromText.trimmed().isEmpty()) {
            // A value that follows links needs a name for the inserted row
            // in its joins: the table name, as the statement gives it no
            // alias.
            target->sqlAlias = target->table->nameShort;
            node->writtenJoins.clear();
            r = generateExpression(node->returning[i], x, node, true, privilegMode);
            target->sqlAlias.clear();
            if (r.code != 0)
                return r;
        }
        returning.append(valueWithJoins(x.text, x.fromText));
        node->returning[i].ensureAlias(*node, quint64(i));
        node->returning[i].setSqlName(lastNamePart(x.text, QLatin1Char('.')));
    }

    // The INSERT right: refused without it; a record filter is checked on
    // the rows as inserted, in the same statement, which fails (and so
    // inserts nothing) when one of them is not allowed.
    QString check;
    QString updateCheck;
    QString conflictRowKind;
    QString commitCheck;
    QString valuesCheck;
    if (!privilegMode && mqtext::isName(first.kind, "table")) {
        r = platformWriteRefusal(target->table);
        if (r.code != 0)
            return r;
        r = getInsertAccessCondition(node, target->table, target->table->nameShort, check);
        if (r.code != 0)
            return r;
        // A row the DO UPDATE changed is held to the UPDATE filter as
        // changed, as an UPDATE statement's row is (the filter on the
        // existing row alone let it move out of the filter); a row inserted
        // to the INSERT filter. A row the conflict updated carries the
        // updating transaction in its xmax, an inserted one none.
        if (conflict.contains(QStringLiteral("DO UPDATE"))) {
            r = getInsertAccessCondition(node, target->table, target->table->nameShort, updateCheck, true);
            // Without the UPDATE right the conflict's WHERE already updates
            // no row.
            if (r.code == 31) {
                r = ErrorCode();
                updateCheck.clear();
            }
            if (r.code != 0)
                return r;
            // An updated row is never held to the INSERT filter: with the
            // UPDATE right unfiltered it passes as it is.
            if (!updateCheck.isEmpty() || !check.isEmpty()) {
                check = QStringLiteral("CASE WHEN ") + target->table->nameShort
                        + QStringLiteral(".zv_conflict_updated THEN ")
                        + (updateCheck.isEmpty() ? QStringLiteral("TRUE") : QLatin1Char('(') + updateCheck + QLatin1Char(')'))
                        + QStringLiteral(" ELSE ")
                        + (check.isEmpty() ? QStringLiteral("TRUE") : QLatin1Char('(') + check + QLatin1Char(')'))
                        + QStringLiteral(" END");
                conflictRowKind = QStringLiteral(", (xmax::text <> '0') AS zv_conflict_updated");
            }
        }
        valuesCheck = optionValuesWriteCheck(target->table, target->table->nameShort, privilegMode);
        // A row inserted committed needs COMMIT; a DO UPDATE may change a
        // stored committed row in any way, so it needs all three commit
        // rights on the whole table.
        const QString column = commitColumn(target->table);
        if (column.isEmpty() && target->table->typeNameShort == QLatin1String("part")) {
            // A row added to a committed owner changes that owner.
            const DBTableInner *owner = nullptr;
            QString linkColumn;
            r = ownerOfPart(target->table, owner, linkColumn);
            if (r.failed())
                return r;
            r = getPartCommitCheck(node, target->table, target->table->nameShort,
                                   {target->table->nameShort + QLatin1Char('.') + linkColumn}, commitCheck);
            if (r.code != 0)
                return r;
        }
        if (!column.isEmpty()) {
            r = getCommitRightsCheck(node, target->table, target->table->nameShort, QStringLiteral("FALSE"),
                                     QStringLiteral("COALESCE(%1.%2, FALSE)").arg(target->table->nameShort, column),
                                     commitCheck);
            if (r.code != 0)
                return r;
            if (!fullAccess && conflict.contains(QStringLiteral("DO UPDATE"))) {
                for (const char *right : {"COMMIT", "CANCELCOMMIT", "EDITCOMMIT"}) {
                    QString a;
                    QString unusedJoins;
                    r = getAccessCondition(a, unusedJoins, target->table->nameShort, target->table, node, right);
                    if (r.code != 0)
                        return r;
                    if (!a.isEmpty() && a != QLatin1String("TRUE"))
                        return ErrorCode(31, target->table->alias + QStringLiteral(" (") + QLatin1String(right)
                                                 + QLatin1Char(')'));
                }
            }
        }
    }

    QString sql = QStringLiteral("INSERT INTO ") + j + QStringLiteral("\n(") + joinStrings(columns, QStringLiteral(","))
                  + QStringLiteral(")\nVALUES\n(") + joinStrings(rows, QStringLiteral("),\n(")) + QStringLiteral(") ");
    if (!conflict.isEmpty())
        sql += QLatin1Char('\n') + conflict;
    if (!check.isEmpty() || !commitCheck.isEmpty() || !valuesCheck.isEmpty()) {
        QStringList conditions;
        if (!check.isEmpty())
            conditions.append(QStringLiteral("CASE WHEN ") + check
                              + QStringLiteral(" THEN TRUE ELSE s_content_meta.f_refuse_access(")
                              + quoted(target->table->alias) + QStringLiteral(") END"));
        if (!commitCheck.isEmpty())
            conditions.append(commitCheck);
        if (!valuesCheck.isEmpty())
            conditions.append(optionValuesRefusal(valuesCheck, target->table));
        sql = QStringLiteral("WITH zv_inserted AS (\n") + sql + QStringLiteral("\nRETURNING *") + conflictRowKind
              + QStringLiteral(")\nSELECT ")
              + (returning.isEmpty() ? QStringLiteral("NULL") : joinStrings(returning, QStringLiteral(",")))
              + QStringLiteral("\nFROM zv_inserted AS ") + target->table->nameShort + QStringLiteral("\nWHERE ")
              + joinStrings(conditions, QStringLiteral("\nAND "));
        node->sqlText = sql;
        return ErrorCode();
    }
    if (!returning.isEmpty())
        sql += QStringLiteral("\nRETURNING ") + joinStrings(returning, QStringLiteral(","));
    node->sqlText = sql;
    return ErrorCode();
}

ErrorCode TranslatorCore::generateUpdate(const QueryInfoPtr &node, bool privilegMode)
{
    if (node->sources.isEmpty())
        return ErrorCode(16);
    if (node->setList.isEmpty())
        return ErrorCode(17);
    ErrorCode r = node->resolveNames(*this);
    if (r.failed())
        return r;
    QString w;
    QString joins;
    r = getWhereText(node->where, node, privilegMode, w, joins);
    if (r.code != 0)
        return r;
    // Further FROM sources stay visible inside the sub-query as outer
    // references, so this holds with them too.
    w = conditionWithJoins(w, joins, node->sources.first());
    QStringList assignments;
    QList<QPair<QString, QString>> assignedColumns;
    r = getSetList(assignments, node, &assignedColumns);
    if (r.code != 0)
        return r;
    const QuerySourceItem targetEntry = node->sources.first();
    if (!targetEntry.table)
        return ErrorCode(4, QStringLiteral("getTextFrom"));
    QString g = QStringLiteral("%1.%2 AS %3");
    fillPlaceholders(g, targetEntry.table->nameSchema, targetEntry.table->nameShort, targetEntry.sqlName);

    QStringList returning;
    if (!node->returning.isEmpty()) {
        if (!node->joinRoot->findChild(targetEntry.alias))
            return ErrorCode(4);
        for (int i = 0; i < node->returning.size(); ++i) {
            // Each value reads its links in its own sub-query.
            node->writtenJoins.clear();
            ExpressionSql x;
            const SecretsAsNullScope listed;
            r = generateExpression(node->returning[i], x, node, true, privilegMode);
            if (r.code != 0)
                return r;
            returning.append(valueWithJoins(x.text, x.fromText));
            node->returning[i].ensureAlias(*node, quint64(i));
            node->returning[i].setSqlName(lastNamePart(x.text, QLatin1Char('.')));
        }
    }

    // The target is written as the UPDATE's table; the further entries
    // form the FROM list. The target keeps its place in the model (so the
    // node can be generated again) and gets its own access condition: the
    // rows to be changed must not go unchecked.
    QString targetAccess;
    if (!privilegMode) {
        r = platformWriteRefusal(targetEntry.table);
        if (r.code != 0)
            return r;
        QString accessJoins;
        r = getMainTableAccessCondition(node, targetAccess, accessJoins);
        if (r.code != 0)
            return r;
    }

    QString f;
    if (node->sources.size() > 1) {
        r = getTextFrom(node, privilegMode, f, w, 1);
        if (r.code != 0)
            return r;
        trimSpaces(f);
    }
    auto addAccess = [&w](const QString &a) {
        if (!a.isEmpty())
            w = w.isEmpty() ? a : QLatin1Char('(') + w + QStringLiteral(")\nAND ") + a;
    };
    if (!privilegMode) {
        addAccess(targetAccess);
        // The row of no user of the option values is the administrator's.
        addAccess(optionValuesStoredCondition(targetEntry.table, targetEntry.sqlName, privilegMode));
        // A user's password and salt are the administrator's to set, and
        // an administrator's user his to change.
        if (!fullAccess) {
            addAccess(usersSecretKept(targetEntry.table, targetEntry.sqlName, assignedColumns));
            addAccess(superUsersRowKept(targetEntry.table, targetEntry.sqlName));
        }
        // The first FROM source is only read.
        QString a;
        QString accessJoins;
        r = getMainTableAccessCondition(node, a, accessJoins, 1, "SELECT");
        if (r.code != 0)
            return r;
        addAccess(a);
    }
    // The rows of one classifier only: the target's condition (the FROM
    // sources got theirs from getTextFrom).
    if (mqtext::isName(targetEntry.kind, "table") && isClassifier(targetEntry.table))
        addAccess(classifierCondition(targetEntry.sqlName, targetEntry.table));
    QString sql = QStringLiteral("UPDATE ") + g + QStringLiteral("\nSET ") + joinStrings(assignments, QStringLiteral(","))
                  + QLatin1Char(' ');
    if (!f.isEmpty())
        sql += QStringLiteral("\nFROM\n") + f;
    if (!w.isEmpty())
        sql += QStringLiteral("\nWHERE\n") + w;
    // A record filter of the UPDATE right judges the rows as changed too: an
    // update must not move a row out of the filter that allowed it. The
    // statement fails (and so changes nothing) when it would.
    QString check;
    QString commitCheck;
    QString storedCommitted;
    // A column of the changed row as stored, read in the statement's own
    // snapshot, carried out of the change under the name given.
    const auto storedColumn = [&targetEntry](const QString &column, const QString &as) {
        return QStringLiteral(",\n(SELECT zv_stored.%1 FROM %2.%3 AS zv_stored WHERE zv_stored.%4 = %5.%4) AS %6")
            .arg(column, targetEntry.table->nameSchema, targetEntry.table->nameShort, targetEntry.table->idField,
                 targetEntry.sqlName, as);
    };
    QString valuesCheck;
    if (!privilegMode && mqtext::isName(targetEntry.kind, "table")) {
        r = getInsertAccessCondition(node, targetEntry.table, targetEntry.sqlName, check, true);
        if (r.code != 0)
            return r;
        valuesCheck = optionValuesWriteCheck(targetEntry.table, targetEntry.sqlName, privilegMode);
        // The commit rights judge each changed row as stored (read in the
        // statement's own snapshot, which still holds the row before the
        // change) against the row as changed.
        const QString column = commitColumn(targetEntry.table);
        if (!column.isEmpty()) {
            const QString row = targetEntry.sqlName;
            r = getCommitRightsCheck(node, targetEntry.table, row,
                                     QStringLiteral("COALESCE(%1.zv_committed_before, FALSE)").arg(row),
                                     QStringLiteral("COALESCE(%1.%2, FALSE)").arg(row, column), commitCheck);
            if (r.code != 0)
                return r;
            storedCommitted = storedColumn(column, QStringLiteral("zv_committed_before"));
        } else if (targetEntry.table->typeNameShort == QLatin1String("part")) {
            // A row of a committed owner changes that owner, and so does a
            // row moved to one: the owner as stored (read in the
            // statement's snapshot) and the owner as written.
            const QString row = targetEntry.sqlName;
            const DBTableInner *owner = nullptr;
            QString linkColumn;
            r = ownerOfPart(targetEntry.table, owner, linkColumn);
            if (r.failed())
                return r;
            r = getPartCommitCheck(node, targetEntry.table, row,
                                   {row + QStringLiteral(".zv_owner_before"), row + QLatin1Char('.') + linkColumn},
                                   commitCheck);
            if (r.code != 0)
                return r;
            storedCommitted = storedColumn(linkColumn, QStringLiteral("zv_owner_before"));
        }
    }
    if (!check.isEmpty() || !commitCheck.isEmpty() || !valuesCheck.isEmpty()) {
        QStringList conditions;
        if (!check.isEmpty())
            conditions.append(QStringLiteral("CASE WHEN ") + check
                              + QStringLiteral(" THEN TRUE ELSE s_content_meta.f_refuse_access(")
                              + quoted(targetEntry.table->alias) + QStringLiteral(") END"));
        if (!commitCheck.isEmpty())
            conditions.append(commitCheck);
        if (!valuesCheck.isEmpty())
            conditions.append(optionValuesRefusal(valuesCheck, targetEntry.table));
        node->sqlText = QStringLiteral("WITH zv_changed AS (\n") + sql + QStringLiteral("\nRETURNING ")
                        + targetEntry.sqlName + QStringLiteral(".*")
                        + (commitCheck.isEmpty() ? QString() : storedCommitted) + QStringLiteral(")\nSELECT ")
                        + (returning.isEmpty() ? QStringLiteral("NULL") : joinStrings(returning, QStringLiteral(",")))
                        + QStringLiteral("\nFROM zv_changed AS ") + targetEntry.sqlName + QStringLiteral("\nWHERE ")
                        + joinStrings(conditions, QStringLiteral("\nAND "));
        return ErrorCode();
    }
    if (!returning.isEmpty())
        sql += QStringLiteral("\nRETURNING ") + joinStrings(returning, QStringLiteral(","));
    node->sqlText = sql;
    return ErrorCode();
}
