/*
 * Lets callers read and edit a parsed meta query through one shared QueryInfo. Readers turn its
 * select, FROM, WHERE and ORDER BY parts into plain lists, maps or text, and give an empty result
 * when there is no query. Editors hand new text to the engine's own parser, which writes into the
 * same model, or remove entries from the model's lists. Field elements refer to named items in the
 * model, and each item points at its FROM entry by position, so removing a source has to renumber
 * those items. The map-based methods at the end wrap the editors and answer with a message, empty
 * on success.
 */
#include "queryinfowrapper.h"

#include "translator.h"
#include "translator_p.h"
#include "translatorcore.h"

#include "systemutils.h"

#include <QReadLocker>
#include <QSet>

using translatorinternal::engineLock;

namespace {

QString joinedPath(const QStringList &parts)
{
    return parts.join(QLatin1Char('.'));
}

// Copies the elements out with their kinds converted to QString, so later edits of the query do
// not show in a list already handed out.
QList<QueryInfoWrapper::ElementExpression> elementsOf(const QueryExpression &expression)
{
    QList<QueryInfoWrapper::ElementExpression> list;
    for (const QueryExpression::ElementExpression &e : expression.elements)
        list.append({QString::fromUtf8(e.kind), e.text});
    return list;
}

// A "field" element's text is the name of an item in the query's fieldItems, not the path the user
// wrote, so names must hold item names. An operator or text element that happens to have the same
// text does not count.
bool usesAnyField(const QueryExpression &expression, const QSet<QString> &names)
{
    for (const QueryExpression::ElementExpression &e : expression.elements)
        if (e.kind == "field" && names.contains(e.text))
            return true;
    return false;
}

void removeUsing(QVector<QueryExpression> &list, const QSet<QString> &names)
{
    // Goes from the end, because removeAt moves the later entries down: those have been tested by
    // then, and the indexes still to come stay right.
    for (int i = list.size() - 1; i >= 0; --i)
        if (usesAnyField(list.at(i), names))
            list.removeAt(i);
}

} // namespace

QueryInfoWrapper::QueryInfoWrapper() = default;

// The model is shared, not copied: an edit through this wrapper is seen by every other holder of
// the pointer.
QueryInfoWrapper::QueryInfoWrapper(const std::shared_ptr<QueryInfo> &_query) : query(_query)
{
}

QueryInfoWrapper::QueryInfoWrapper(const QString &queryKind)
    : query(std::make_shared<QueryInfo>(queryKind.toUtf8()))
{
}

// A copy shares the same QueryInfo, so editing one wrapper changes what the other reads. The
// QObject base is built fresh, since a QObject cannot be copied, and the new object has no parent.
QueryInfoWrapper::QueryInfoWrapper(const QueryInfoWrapper &other) : QObject(), query(other.query)
{
}

QueryInfoWrapper &QueryInfoWrapper::operator=(const QueryInfoWrapper &other)
{
    query = other.query;
    return *this;
}

QueryInfoWrapper::~QueryInfoWrapper() = default;

// Drops this wrapper's reference alone; the model lives on while another wrapper or pointer holds
// it. Afterwards the readers here return empty results and the parsing editors fail with code 1
// once they are given text.
void QueryInfoWrapper::delPtr()
{
    query.reset();
}

// ---- reading ------------------------------------------------------------------------

QString QueryInfoWrapper::getTextMetaQuery()
{
    return query ? query->toMetaQueryText() : QString();
}

QList<QueryInfoWrapper::QuerySource> QueryInfoWrapper::getSources()
{
    QList<QuerySource> list;
    if (query)
        for (const QuerySourceItem &s : query->sources)
            list.append({QString::fromUtf8(s.kind), s.alias});
    return list;
}

// The answer follows the order of the select list, so a position in it is also the number that
// delField(int) takes.
QList<QString> QueryInfoWrapper::getSelectAliases()
{
    QList<QString> list;
    if (query)
        for (const QueryExpression &e : query->selectList)
            list.append(e.alias);
    return list;
}

QList<QList<QueryInfoWrapper::ElementExpression>> QueryInfoWrapper::getElementsSelect()
{
    QList<QList<ElementExpression>> list;
    if (query)
        for (const QueryExpression &e : query->selectList)
            list.append(elementsOf(e));
    return list;
}

QList<QList<QueryInfoWrapper::ElementExpression>> QueryInfoWrapper::getElementsOrder()
{
    QList<QList<ElementExpression>> list;
    if (query)
        for (const QueryExpression &e : query->orderBy)
            list.append(elementsOf(e));
    return list;
}

QString QueryInfoWrapper::getAliasFieldQuery(QString _nameField)
{
    return query ? query->getFieldLastPart(_nameField) : QString();
}

// The path joined with dots as the engine holds it, with the source in front when it has one.
// getObjectInfoForField takes that first part off before asking the metabase.
QString QueryInfoWrapper::getStringUnitsField(QString _nameField)
{
    if (!query)
        return QString();
    const QueryFieldItem *item = query->findNamedItem(_nameField);
    return item ? joinedPath(item->pathParts) : QString();
}

QString QueryInfoWrapper::getSubQueryOnName(QString _nameQuery)
{
    if (!query)
        return QString();
    const QueryInfoPtr sub = query->findSubQuery(_nameQuery);
    return sub ? sub->toMetaQueryText() : QString();
}

// Finds the metabase object behind an item name in two steps: the table comes from the item's FROM
// entry, then the field is looked up within that table. An unknown name, a name with no source or
// a missing helper gives an empty ObjectInfo.
ObjectHelper::ObjectInfo QueryInfoWrapper::getObjectInfoForField(QString nameField)
{
    if (!query || !objectHelper)
        return ObjectHelper::ObjectInfo();
    const QueryFieldItem *item = query->findNamedItem(nameField);
    if (!item)
        return ObjectHelper::ObjectInfo();
    // The position is -1 for names whose FROM entry was removed (see renumberSources), so it is
    // checked before at(), which requires a valid index.
    const int position = item->sourceIndex;
    if (position < 0 || position >= query->sources.size())
        return ObjectHelper::ObjectInfo();
    const QString tableName = query->sources.at(position).getName();
    // The engine's path of a name starts with the source it is read from;
    // the metabase knows the field by the path after that source.
    QStringList path = item->pathParts;
    // A path "t", "Ref", "Name" is looked up as "Ref.Name". With noPrefix there is no source in
    // front and the path stays whole, and a path of one part is kept because nothing would be left
    // of it.
    if (!item->noPrefix && path.size() > 1)
        path.removeFirst();
    QString fieldName = joinedPath(path);
    // A type qualifier is part of the name looked up: "Ref" with the qualifier "T" becomes
    // "Ref::T".
    if (!item->typeQualifier.isEmpty())
        fieldName += QStringLiteral("::") + item->typeQualifier;
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(tableName);
    return objectHelper->getObjectByAlias(fieldName, ObjectHelper::ObjectInfo(QStringLiteral("table_field")), table);
}

// A lone field counts as "field"; as soon as anything is added to it, as in "a.b + 1", the
// expression is "other". getFromExpressionAlias relies on this before it takes the first element.
QString QueryInfoWrapper::getSelectExpressionType(const QueryExpression &expression) const
{
    return expression.elements.size() == 1 && expression.elements.first().kind == "field" ? QStringLiteral("field")
                                                                                            : QStringLiteral("other");
}

// Names the FROM entry a select item is read from, but only for a plain field of a table. Computed
// expressions, fields of a sub-query and names without a valid source give an empty string.
QString QueryInfoWrapper::getFromExpressionAlias(const QueryExpression &expression) const
{
    if (!query || getSelectExpressionType(expression) != QLatin1String("field"))
        return QString();
    const QueryFieldItem *item = query->findNamedItem(expression.elements.first().text);
    if (!item || item->sourceIndex < 0 || item->sourceIndex >= query->sources.size())
        return QString();
    const QuerySourceItem &source = query->sources.at(item->sourceIndex);
    return source.kind == "table" ? source.getName() : QString();
}

QVariantList QueryInfoWrapper::getSelectExpressions()
{
    QVariantList list;
    if (!query)
        return list;
    for (const QueryExpression &e : query->selectList) {
        QVariantMap map;
        map.insert(QStringLiteral("text"), QueryInfo::expressionToText(e, query));
        map.insert(QStringLiteral("alias"), e.alias);
        map.insert(QStringLiteral("type"), getSelectExpressionType(e));
        map.insert(QStringLiteral("fromExpressionAlias"), getFromExpressionAlias(e));
        list.append(map);
    }
    return list;
}

// Gives one map per FROM entry, in order. The "text" key means two things: for the first entry it
// is the source itself, a table path or a bracketed sub-query, and for each later entry it is the
// join condition.
QVariantList QueryInfoWrapper::getFromExpressions()
{
    QVariantList list;
    if (!query)
        return list;
    for (int i = 0; i < query->sources.size(); ++i) {
        const QuerySourceItem &source = query->sources.at(i);
        QVariantMap map;
        if (i == 0) {
            if (source.kind == "table") {
                map.insert(QStringLiteral("text"), joinedPath(source.nameParts));
            } else if (source.kind == "query") {
                // A sub-query that is not found leaves the map without a "text" key, which a
                // caller reads as an empty value.
                if (const QueryInfoPtr sub = query->findSubQuery(source.sqlName))
                    map.insert(QStringLiteral("text"), QStringLiteral("\n(%1)").arg(sub->toMetaQueryText()));
            }
        } else {
            map.insert(QStringLiteral("text"), QueryInfo::expressionToText(source.joinCondition, query));
        }
        map.insert(QStringLiteral("alias"), source.alias);
        list.append(map);
    }
    return list;
}

namespace {

typedef QueryExpression::ElementExpression WhereElement;

bool isOpening(const WhereElement &e)
{
    return e.kind == "text" && e.text == QLatin1String("(");
}

bool isClosing(const WhereElement &e)
{
    return e.kind == "text" && e.text == QLatin1String(")");
}

// The comparison is exact, so the words count as logical only in upper case and with the kind
// "oper". The conversion below normalises them before it asks.
bool isLogical(const WhereElement &e)
{
    return e.kind == "oper" && (e.text == QLatin1String("AND") || e.text == QLatin1String("OR") || e.text == QLatin1String("NOT"));
}

// Meant for logical elements only: whatever is neither NOT nor AND gets the rank of OR.
int precedence(const WhereElement &e)
{
    if (e.text == QLatin1String("NOT"))
        return 3;
    return e.text == QLatin1String("AND") ? 2 : 1;
}

// castType carries the step number here, put there by the conversion in place of a cast. Operators
// get no "step" key.
QVariantMap rpnEntry(const WhereElement &e)
{
    QVariantMap map{{QStringLiteral("type"), QString::fromUtf8(e.kind)}, {QStringLiteral("value"), e.text}};
    if (!isLogical(e))
        map.insert(QStringLiteral("step"), e.castType);
    return map;
}

} // namespace

// Shunting-yard conversion in which the logical words are the operators and everything else is an
// operand. A comparison is not reordered: its elements stay in written order and share a step, the
// count of logical words before them. "a = 1 AND b = 2" gives a, =, 1 with step 0, then b, =, 2
// with step 1, then AND. Brackets direct the order and are left out of the result. On brackets
// that do not pair, valid becomes false and the list is empty.
QVariantList QueryInfoWrapper::convertWhereExpressionElementsToRPN(const QueryExpression &where, bool &valid)
{
    valid = true;
    QVector<WhereElement> input = where.elements;
    input.append(WhereElement("end", QString()));
    // The "end" at the bottom is neither logical nor an opening bracket, so the loops that unwind
    // the stack stop there and last() is never called on an empty stack.
    QVector<WhereElement> stack{WhereElement("end", QString())};
    QVector<WhereElement> output;
    int steps = 0;
    bool afterClosing = false;   // between a ")" and the next "(" or operator
    // Each element is taken by value, so the changes of kind, spelling and castType below stay out
    // of the query's own condition.
    for (WhereElement e : qAsConst(input)) {
        // A NOT may arrive as plain text in any case and is turned into an operator here. After a
        // closing bracket it stays an operand, since there it belongs to the comparison going on,
        // as in "(...) NOT IN ...".
        if (e.kind == "text" && e.text.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0 && !afterClosing) {
            e.kind = "oper";
            e.text = QStringLiteral("NOT");
        }
        if (e.kind == "oper") {
            const QString upper = e.text.toUpper();
            if (upper == QLatin1String("AND") || upper == QLatin1String("OR"))
                e.text = upper;
        }
        if (isOpening(e)) {
            afterClosing = false;
            stack.append(e);
        } else if (isLogical(e)) {
            afterClosing = false;
            // Counted for every logical word, NOT included: in "a AND NOT b" the operand a has
            // step 0 and b has step 2.
            ++steps;
            // Move the operators that bind at least as tightly (NOT is
            // unary and right-associative: only a NOT moves a NOT).
            while (isLogical(stack.last())
                   && (e.text == QLatin1String("NOT") ? stack.last().text == QLatin1String("NOT")
                                                      : precedence(stack.last()) >= precedence(e)))
                output.append(stack.takeLast());
            // With "a OR b AND c", AND (2) does not move the waiting OR (1), so the output is a,
            // b, c, AND, OR. With "a AND b OR c", OR moves AND out first: a, b, AND, c, OR.
            stack.append(e);
        } else if (isClosing(e)) {
            afterClosing = true;
            while (isLogical(stack.last()))
                output.append(stack.takeLast());
            // With the operators since the bracket written out, its "(" must be on top. For a ")"
            // too many the bottom "end" is found instead.
            if (!isOpening(stack.last())) {
                valid = false;
                return QVariantList();
            }
            stack.removeLast();
        } else if (e.kind == "end") {
            while (isLogical(stack.last()))
                output.append(stack.takeLast());
            // Anything left above the bottom "end" is a "(" that was never closed.
            if (stack.size() != 1) {
                valid = false;
                return QVariantList();
            }
        } else {
            e.castType = QString::number(steps);
            output.append(e);
        }
    }
    // A condition without any logical word, such as "a = 1", gets a closing AND, so a list that is
    // not empty ends in an operator.
    if (!output.isEmpty() && !isLogical(output.last()))
        output.append(WhereElement("oper", QStringLiteral("AND")));
    QVariantList list;
    for (const WhereElement &e : qAsConst(output))
        list.append(rpnEntry(e));
    return list;
}

// The WHERE expression in reverse Polish order, under "elements" (see
// convertWhereExpressionElementsToRPN); an empty map without query, without
// condition, or when the parentheses do not pair up (then with a message).
QVariantMap QueryInfoWrapper::getWhereExpression()
{
    if (!query)
        return QVariantMap();
    bool valid = true;
    const QVariantList elements = convertWhereExpressionElementsToRPN(query->where, valid);
    // Without systemUtils the message is skipped, and the caller sees the same empty map as for a
    // query without a condition.
    if (!valid) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка"),
                                          QStringLiteral("Ошибка транслятора: ошибка перевода элементов в RPN"),
                                          QString(), QString(), 0, 3);
        return QVariantMap();
    }
    if (elements.isEmpty())
        return QVariantMap();
    return QVariantMap{{QStringLiteral("elements"), elements}};
}

// ---- editing ------------------------------------------------------------------------

namespace {

// The names keep the position of the FROM entry they come from. Once an
// entry is gone the later ones stand one place higher, and the names of the
// entry removed come from none: a later removal by name, or the object
// behind a name, finds the entry it means.
void renumberSources(QueryInfo &query, int removed)
{
    // With entry 1 of four removed, position 0 stays, 1 becomes -1, and 2 and 3 become 1 and 2.
    // Names already at -1 are below any removed position and stay so; external names are left
    // alone.
    for (QueryFieldItem &item : query.fieldItems) {
        if (item.external || item.sourceIndex < removed)
            continue;
        item.sourceIndex = item.sourceIndex == removed ? -1 : item.sourceIndex - 1;
    }
}

} // namespace


ErrorCode QueryInfoWrapper::addField(QString textField)
{
    const QString text = textField.trimmed();
    if (text.isEmpty())
        return ErrorCode(0);
    if (!query)
        return ErrorCode(1);
    TranslatorCore *engine = Translator::core();
    // Held for reading across tokenizing and parsing, since both use the engine's shared tables:
    // parses may run side by side, while a thread that wants the lock for writing waits.
    QReadLocker locker(&engineLock());
    const TokenList tokens = engine->tokenize(text);
    quint64 position = 0;
    BracketStack stack;
    return engine->parse(tokens, position, query, stack, "query", "SELECT_KW");
}

// Adds a condition with AND to the one present, or sets it when there is none. The old condition
// is bracketed before the parse and the new one after it, once it is known where its elements
// begin and end.
ErrorCode QueryInfoWrapper::addWhere(QString textWhere)
{
    if (!query)
        return ErrorCode(1);
    const QString text = textWhere.trimmed();
    if (text.isEmpty())
        return ErrorCode(0);
    TranslatorCore *engine = Translator::core();
    QReadLocker locker(&engineLock());
    // Joined to a condition already there, each side keeps its own
    // brackets: "a OR b" and "c" give "(a OR b) AND (c)", so that an OR on
    // either side does not let through rows the other side excludes.
    QVector<QueryExpression::ElementExpression> &elements = query->where.elements;
    // A condition that does not parse leaves the query as it was.
    const QVector<QueryExpression::ElementExpression> kept = elements;
    const bool joined = !elements.isEmpty();
    int addedFrom = 0;
    if (joined) {
        elements.prepend({QByteArrayLiteral("text"), QStringLiteral("(")});
        elements.append({QByteArrayLiteral("text"), QStringLiteral(")")});
        elements.append({QByteArrayLiteral("oper"), QStringLiteral("AND")});
        // Marks where the parser's elements will start. An old condition of 3 elements grows to 6
        // with "(", ")" and AND, so the new ones begin at 6 and the opening bracket is later
        // inserted there.
        addedFrom = elements.size();
    }
    const TokenList tokens = engine->tokenize(text);
    quint64 position = 0;
    BracketStack stack;
    const ErrorCode e = engine->parse(tokens, position, query, stack, "query", "WHERE_KW");
    // The size is compared as well because a parse may succeed and yield no elements; the brackets
    // and the AND added above would then stand with nothing after them.
    if (e.failed() || query->where.elements.size() == addedFrom) {
        query->where.elements = kept;
        return e;
    }
    if (joined) {
        query->where.elements.insert(addedFrom, {QByteArrayLiteral("text"), QStringLiteral("(")});
        query->where.elements.append({QByteArrayLiteral("text"), QStringLiteral(")")});
    }
    return e;
}

ErrorCode QueryInfoWrapper::addSource(QString textSource)
{
    if (!query)
        return ErrorCode(1);
    const QString text = textSource.trimmed();
    if (text.isEmpty())
        return ErrorCode(0);
    TranslatorCore *engine = Translator::core();
    QReadLocker locker(&engineLock());
    TokenList tokens = engine->tokenize(text);
    // The parsed expressions are thrown away with this list; what remains of the source is what
    // the parser records in query.
    QVector<QueryExpression> scratch;
    return engine->parseClauseList(tokens, scratch, query, "from", "from");
}

// Sets how an existing FROM entry is joined, replacing its join word and condition. sourceAlias is
// compared with the entry's getName(), and joinType is a token kind in any letter case that the
// engine must know as a join kind.
ErrorCode QueryInfoWrapper::addLinkCondition(QString sourceAlias, QString joinType, QString joinCondition)
{
    if (!query || sourceAlias.isEmpty() || joinType.isEmpty() || joinCondition.isEmpty())
        return ErrorCode(1);
    TranslatorCore *engine = Translator::core();
    const QByteArray kind = joinType.toUpper().toUtf8();
    if (!engine->isJoinKind(kind))
        return ErrorCode(1);
    int found = -1;
    // Starts at 1 because the first FROM entry has nothing before it to be joined to.
    for (int i = 1; i < query->sources.size(); ++i)
        if (query->sources.at(i).getName() == sourceAlias) {
            found = i;
            break;
        }
    if (found < 0)
        return ErrorCode(1);
    QuerySourceItem &source = query->sources[found];
    // The query model keeps the join word in its SQL form, as the parser
    // stores it: the token kind without its "_KW" ending.
    source.joinType = kind.left(kind.size() - 3);
    QReadLocker locker(&engineLock());
    TokenList tokens = engine->tokenize(joinCondition.trimmed());
    QueryExpression condition;
    const ErrorCode result = engine->parseClauseExpression(tokens, condition, query, "cond", "begin");
    source.joinCondition = condition;
    return result;
}

// A number outside the list is ignored and still answers 0. Removing an item moves the later ones
// down, so a caller deleting several by number should go from the highest.
ErrorCode QueryInfoWrapper::delField(int numField)
{
    if (!query)
        return ErrorCode(1);
    if (numField >= 0 && numField < query->selectList.size())
        query->selectList.removeAt(numField);
    return ErrorCode(0);
}

// Removes the first item with this alias and leaves later ones of the same alias. An empty alias
// is turned away first, as it would otherwise match an item that has none.
ErrorCode QueryInfoWrapper::delField(QString aliasField)
{
    if (!query)
        return ErrorCode(1);
    if (aliasField.isEmpty())
        return ErrorCode(0);
    for (int i = 0; i < query->selectList.size(); ++i)
        if (query->selectList.at(i).alias == aliasField) {
            query->selectList.removeAt(i);
            break;
        }
    return ErrorCode(0);
}

// Takes out the FROM entry alone: expressions that use its fields stay, and their names then point
// at no source. The overload by name removes such expressions from the select list and several
// other clauses too.
ErrorCode QueryInfoWrapper::delSource(int numSource)
{
    if (!query)
        return ErrorCode(1);
    if (numSource >= 0 && numSource < query->sources.size()) {
        query->sources.removeAt(numSource);
        renumberSources(*query, numSource);
    }
    return ErrorCode(0);
}

// Removes the source together with the select, order and group entries that use its fields. An
// unknown or empty name changes nothing and answers 0.
ErrorCode QueryInfoWrapper::delSource(QString aliasSource)
{
    if (!query)
        return ErrorCode(1);
    if (aliasSource.isEmpty())
        return ErrorCode(0);
    int position = -1;
    for (int i = 0; i < query->sources.size(); ++i)
        if (query->sources.at(i).getName() == aliasSource) {
            position = i;
            break;
        }
    if (position < 0)
        return ErrorCode(0);
    // The names are collected before the entry goes, because renumberSources sets their position
    // to -1 and they could no longer be told apart by it.
    QSet<QString> names;
    for (const QueryFieldItem &item : query->fieldItems)
        if (item.sourceIndex == position)
            names.insert(item.name);
    removeUsing(query->selectList, names);
    removeUsing(query->orderBy, names);
    removeUsing(query->groupBy, names);
    // These are single expressions, not lists, so one field of the source empties the whole of it:
    // "a = 1 AND b = 2" goes entirely even when only b comes from the source.
    for (QueryExpression *e : {&query->where, &query->limit, &query->offset})
        if (usesAnyField(*e, names))
            e->clear();
    query->sources.removeAt(position);
    renumberSources(*query, position);
    return ErrorCode(0);
}

void QueryInfoWrapper::clearSelect()
{
    if (query)
        query->clearSelectList();
}

void QueryInfoWrapper::removeSelectExpressions()
{
    clearSelect();
}

void QueryInfoWrapper::clearOrder()
{
    if (query)
        query->clearOrderBy();
}

void QueryInfoWrapper::clearGroup()
{
    if (query)
        query->clearGroupBy();
}

void QueryInfoWrapper::clearWhere()
{
    if (query)
        query->clearWhere();
}

// Replaces the model by the one parsed from the text. Wrappers that shared the old model keep it
// and do not follow this change. Without a query the call does nothing.
void QueryInfoWrapper::setTextMetaQuery(QString metaQueryText)
{
    if (!query)
        return;
    // Kept for the fallback below: if the text gives no model, the wrapper ends with an empty
    // query of the same statement kind, not with a null one.
    const QByteArray kind = query->queryType;
    query.reset();
    Translator local;
    Translator *translator = objectTranslator ? objectTranslator : &local;
    Translator::ResultTranslate result = translator->translateToObject(metaQueryText);
    translator->translate(result.query, QVariantMap());
    if (result.query && result.query->queryInfo())
        query = result.query->queryInfo();
    else
        query = std::make_shared<QueryInfo>(kind);
}

// Expects the keys "text" and, if wanted, "alias", and joins them into one select item: "a.b" with
// "x" is parsed as "a.b AS x". An empty answer means success, otherwise it is the message to show.
QString QueryInfoWrapper::addSelectExpression(QVariantMap expression)
{
    const QString text = expression.value(QStringLiteral("text")).toString();
    const QString alias = expression.value(QStringLiteral("alias")).toString();
    if (text.isEmpty())
        return QStringLiteral("Выражение секции SELECT пусто");
    if (!query)
        return QStringLiteral("Отсутствует указатель queryInfoPointer");
    const ErrorCode e = addField(alias.isEmpty() ? text : text + QStringLiteral(" AS %1").arg(alias));
    if (e.code != 0)
        return QStringLiteral("Ошибка добавления выражения секции SELECT. Код ошибки: %1").arg(e.code);
    return QString();
}

// Stops at the first item that fails and returns its message; the items before it stay in the
// query.
QString QueryInfoWrapper::addSelectExpressions(QVariantList expressions)
{
    for (const QVariant &expression : expressions) {
        const QString answer = addSelectExpression(expression.toMap());
        if (!answer.isEmpty())
            return answer;
    }
    return QString();
}

// Takes the same map as addSelectExpression. The text has to be a source, so a map from
// getFromExpressions fits only for the first entry, as the later ones hold a join condition there.
QString QueryInfoWrapper::addFromExpression(QVariantMap expression)
{
    const QString text = expression.value(QStringLiteral("text")).toString();
    const QString alias = expression.value(QStringLiteral("alias")).toString();
    if (text.isEmpty())
        return QStringLiteral("Выражение секции FROM пусто");
    if (!query)
        return QStringLiteral("Отсутствует указатель queryInfoPointer");
    const ErrorCode e = addSource(alias.isEmpty() ? text : text + QStringLiteral(" AS %1").arg(alias));
    if (e.code != 0)
        return QStringLiteral("Ошибка добавления выражения секции FROM. Код ошибки: %1").arg(e.code);
    return QString();
}

// Despite the name, each call needs a complete condition, since addWhere brackets it and joins it
// with AND: "a = 1" and then "b = 2" give "(a = 1) AND (b = 2)". Text of spaces alone passes the
// empty check, adds nothing and counts as success.
QString QueryInfoWrapper::addWhereExpressionElement(QString expressionElementText)
{
    if (expressionElementText.isEmpty())
        return QStringLiteral("Выражение секции WHERE пусто");
    if (!query)
        return QStringLiteral("Отсутствует указатель queryInfoPointer");
    const ErrorCode e = addWhere(expressionElementText);
    if (e.code != 0)
        return QStringLiteral("Ошибка добавления выражения секции WHERE. Код ошибки: %1").arg(e.code);
    return QString();
}
