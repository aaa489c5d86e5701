/*
 * Builds a tree of QueryInfo nodes from tokens in two table-driven layers. The statement driver
 * gathers the tokens of one clause in a buffer and hands it to the clause parser when a grammar
 * action, the closing bracket of a sub-query or the end of the text closes the clause. A sub-query
 * is parsed by recursion before the clause around it, which then sees it as one token with the
 * child's name. The clause parser writes expressions to the node's lists, and sources, functions
 * and parameters to the node itself. The first error ends the parse.
 */
#include "translatorcore.h"

#include "enginetext.h"
#include "grammarids.h"
#include "tokenkinds.h"

#include <QSet>

using namespace mqtext;

namespace {

const QString wrongSequence = QStringLiteral("неправильная последовательность лексем");

// Names put on the bracket stack, and element kinds, shared rather than
// made for every use.
const QByteArray funcMark = QByteArrayLiteral("func");
// Replaces the stack's "BKTL_PN" entry when a SELECT begins inside the bracket. Popping it tells
// the statement driver that the bracket ends the sub-query and is not one of the clause's own.
const QByteArray selectBracketMark = QByteArrayLiteral("SELECT_BKL_SYS");
const QByteArray kindValue = QByteArrayLiteral("value");
const QByteArray kindId = QByteArrayLiteral("id");
const QByteArray kindText = QByteArrayLiteral("text");
const QByteArray kindOper = QByteArrayLiteral("oper");
const QByteArray kindField = QByteArrayLiteral("field");
const QByteArray kindParam = QByteArrayLiteral("param");
// Same text as funcMark but another use: it marks an element whose text is a key of
// node->functions, such as "func0".
const QByteArray kindFunc = QByteArrayLiteral("func");
const QByteArray kindQuery = QByteArrayLiteral("query");

// Type qualifiers ("::Type") given by the parses of this thread: a clause
// in which none was given (nor held by its list before) has no type runs
// to spread, and its expressions are not walked again for them.
thread_local quint64 typeQualifiersGiven = 0;

// Has to be asked before a clause is parsed into the list: the counter above tells only of
// qualifiers given during the parse, not of those the list brought along.
bool holdsTypeQualifier(const QVector<QueryExpression> &list)
{
    for (const QueryExpression &e : list)
        for (const QueryExpression::ElementExpression &element : e.elements)
            if (!element.castType.isEmpty())
                return true;
    return false;
}

// The aliases of a clause's expressions, for the check that each is given
// once: an open-addressed table of the names (shared, not copied) and
// their hashes, without a node of its own for every alias.
class AliasTable
{
public:
    void clear()
    {
        m_slots.clear();
        m_count = 0;
    }
    void insert(const QString &alias)
    {
        // Keeps the table at most half full, so a probe meets a free slot sooner or later and
        // ends. With 16 slots the eighth alias still fits (8 * 2 = 16) and the ninth makes the
        // table grow to 32; the first alias finds 0 slots and gets 16.
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        place(Slot{alias, qHash(alias)});
        ++m_count;
    }
    bool contains(const QString &alias) const
    {
        // Without slots the mask below would be -1 and there would be nothing to probe.
        if (m_slots.isEmpty())
            return false;
        const uint hash = qHash(alias);
        // The size is 16 or a doubling of it, so size - 1 works as a bit mask. With 16 slots a
        // hash of 35 starts at slot 3, and a probe that passes slot 15 goes on at 0.
        const int mask = m_slots.size() - 1;
        for (int i = int(hash & uint(mask));; i = (i + 1) & mask) {
            const Slot &slot = m_slots.at(i);
            // A null alias marks a free slot. Aliases are not removed one by one, so a free slot
            // on the probe's path proves that the alias is absent.
            if (slot.alias.isNull())
                return false;
            // The stored hash is compared first, which spares most comparisons of strings that
            // merely share a probe path.
            if (slot.hash == hash && slot.alias == alias)
                return true;
        }
    }

private:
    struct Slot
    {
        QString alias;
        uint hash = 0;
    };
    // Takes the first free slot from the hash's own place onwards. It relies on the caller for a
    // free slot, looks for no duplicate and leaves m_count alone, as grow() uses it to move
    // aliases already counted.
    void place(Slot &&slot)
    {
        const int mask = m_slots.size() - 1;
        int i = int(slot.hash & uint(mask));
        while (!m_slots.at(i).alias.isNull())
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
    void grow()
    {
        QVector<Slot> old;
        // The old slots are taken out first, so that resize() yields free slots only. Each alias
        // must be placed anew because the mask changes: a hash of 19 belongs to slot 3 of 16 but
        // to slot 19 of 32.
        old.swap(m_slots);
        m_slots.resize(qMax(16, old.size() * 2));
        for (Slot &slot : old)
            if (!slot.alias.isNull())
                place(std::move(slot));
    }
    QVector<Slot> m_slots;
    int m_count = 0;
};

// Parameter names reach the SQL as ":name" placeholders, so they must be
// plain identifiers that the driver can bind.
bool isPlainIdentifier(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Letters and digits of any script pass, and a digit may come first; a space, a quote or a dot
    // fails the name.
    for (QChar c : text)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// SQL's "<>" is no sign of the language (it reads as a name, which no
// place of a condition takes): the parser names it and the sign to use.
bool isSqlNotEqual(const Token &token)
{
    return token.kindId == TokenKind::VAR && token.text == QLatin1String("<>");
}

ErrorCode sqlNotEqualError(const Token &token)
{
    return ErrorCode(2, QStringLiteral("знак «<>» не поддерживается, используйте «!=»"), token.position);
}

// The sub-queries and function calls the parse of this thread is inside:
// each is a recursion of the parser (and later of the generator and of the
// model's destruction), so a text nesting them without end would take the
// stack; past TranslatorCore::maxNestingDepth the text is refused.
thread_local int nestingDepth = 0;

// The writer of the UNION parts of the statement being translated in one
// go on this thread (translateText), none otherwise.
thread_local void *activePartWriter = nullptr;

// Installs a writer for the length of a scope and puts back the one before on every way out. A
// null writer is installed too, so a parse started without one does not write its parts through
// the writer of a parse around it.
struct ActivePartWriter
{
    void *before;
    explicit ActivePartWriter(void *writer) : before(activePartWriter) { activePartWriter = writer; }
    ~ActivePartWriter() { activePartWriter = before; }
    ActivePartWriter(const ActivePartWriter &) = delete;
    ActivePartWriter &operator=(const ActivePartWriter &) = delete;
};

// Counts one level for as long as the object lives, so an early return with an error also restores
// the count. It is not copyable, since a copy would take its level off twice.
class NestingLevel
{
public:
    NestingLevel() { ++nestingDepth; }
    ~NestingLevel() { --nestingDepth; }
    NestingLevel(const NestingLevel &) = delete;
    NestingLevel &operator=(const NestingLevel &) = delete;
    // Asked after the constructor has counted this level: with a limit of 3 the third level would
    // pass and the fourth would be refused.
    bool tooDeep() const { return nestingDepth > TranslatorCore::maxNestingDepth; }
};

ErrorCode tooDeepError(quint64 position)
{
    return ErrorCode(2,
                     QStringLiteral("вложенность подзапросов и функций глубже %1 уровней")
                         .arg(TranslatorCore::maxNestingDepth),
                     position);
}

} // namespace

// ---- statement driver -----------------------------------------------------

ErrorCode TranslatorCore::parse(const TokenList &tokens, quint64 &position, const QueryInfoPtr &node,
                                BracketStack &stack, const QByteArray &startState,
                                const QByteArray &startKey)
{
    TokenStream stream(tokens);
    // A start state the grammar does not know becomes -1. No token finds a row then, and the
    // tokens are gathered into the one clause named by startKey.
    return parseStatementFrom(stream, position, node, stack, statementStates.value(startState, -1),
                              tokenKindId(startKey));
}

ErrorCode TranslatorCore::parseStatementWith(const QString &text, QueryInfoPtr &root, PartWriter *writer)
{
    // The tokens are made as the parser reads them and moved into the
    // clauses: no list of the whole statement's tokens is held.
    TokenStream tokens(text);
    // A text without tokens is error 1, and the caller's root stays as it was.
    if (!tokens.has(0))
        return ErrorCode(1);
    // Set before the parse, so after a later error the caller's pointer holds the part of the tree
    // built so far.
    root = std::make_shared<QueryInfo>(QStringLiteral("query0"), 0);
    // The UNION action compares this pointer with its own node to tell the statement itself from a
    // sub-query.
    if (writer)
        writer->root = root.get();
    const ActivePartWriter active(writer);
    quint64 position = 0;
    BracketStack stack;
    const ErrorCode result = parseStatementFrom(tokens, position, root, stack, SsBegin, TokenKind::BEGIN_SYS);
    return result.failed() ? result : ErrorCode();
}

// Parses one statement or sub-query from position on. The state picks the grammar row of a token;
// the key names the clause whose tokens are in the buffer. node stays the first part, while
// current moves on with each UNION. A sub-query returns with position still on its closing
// bracket, a whole statement at the end of the tokens. The bracket stack is shared with the parse
// around it.
ErrorCode TranslatorCore::parseStatementFrom(TokenStream &tokens, quint64 &position,
                                             const QueryInfoPtr &node, BracketStack &stack, int state,
                                             int key)
{
    if (!node)
        return ErrorCode(4);
    // A text's tokens are the stream's own: a clause's plain tokens are
    // moved out of it rather than copied.
    const bool spent = tokens.movable();
    // A clause holds at most the tokens left and the end mark the clause
    // parser appends; room for a typical clause (a larger block would make
    // the allocator sort its free lists).
    TokenList buffer;
    // The count of tokens left is capped before it is narrowed to int, so a huge text cannot
    // overflow it. With 5 tokens left this asks for 7 places, with 1000 left for 24.
    buffer.reserve(qMin(int(qMin(tokens.leftFrom(position), quint64(1) << 28)) + 2, 24));
    // A clause that outgrows a few hundred tokens (a select list of
    // thousands of columns) is given room for the rest of the text at
    // once: grown by doubling, its block was copied a dozen times, each
    // copy reading cold tokens out of memory.
    const auto keep = [&](auto &&t) {
        if (buffer.size() == buffer.capacity() && buffer.size() >= 512)
            buffer.reserve(buffer.size() + int(qMin(tokens.leftFrom(position), quint64(1) << 28)) + 4);
        // Moves a token handed over as an rvalue and copies one given by reference, so a stream
        // that owns its tokens and a caller's list share this helper.
        buffer.append(std::forward<decltype(t)>(t));
    };
    QueryInfoPtr current = node;
    // Clauses that a query part holds once, and no further source after its
    // conditions: a second WHERE, or a FROM after the WHERE, would be glued
    // to the first condition without an operator. (Several FROM lists in a
    // row are sources joined one after the other.)
    quint32 clausesSeen = 0;
    const auto clauseBit = [](int clauseKey) -> quint32 {
        switch (clauseKey) {
        case TokenKind::FROM_KW: return 1u << 0;
        case TokenKind::WHERE_KW: return 1u << 1;
        case TokenKind::GROUP_KW: return 1u << 2;
        case TokenKind::ORDER_KW: return 1u << 3;
        case TokenKind::LIMIT_KW: return 1u << 4;
        case TokenKind::OFFSET_KW: return 1u << 5;
        // A clause without a bit gives 0, which enterClause below finds in no set of clauses seen:
        // it may be entered again.
        default: return 0;
        }
    };
    const auto enterClause = [&](int clauseKey, quint64 at) -> ErrorCode {
        const quint32 bit = clauseBit(clauseKey);
        const quint32 afterSources = ~clauseBit(TokenKind::FROM_KW);
        // FROM is refused once another tracked clause was seen, the others when their own bit is
        // set. After FROM and WHERE the set is 3: another FROM gives 3 & ~1 = 2 and is refused,
        // another WHERE gives 3 & 2 = 2 and is refused. After FROM alone the set is 1, and 1 & ~1
        // = 0 lets a second FROM in.
        if (bit == clauseBit(TokenKind::FROM_KW) ? (clausesSeen & afterSources) != 0 : (clausesSeen & bit) != 0)
            return ErrorCode(2, QStringLiteral("предложение повторяется или стоит не на своем месте"), at);
        clausesSeen |= bit;
        return ErrorCode();
    };
    // A caller may start in the middle of a statement with the key of an open clause, which counts
    // as seen from the outset.
    clausesSeen |= clauseBit(key);

    while (tokens.has(position)) {
        const Token &token = tokens.at(position);
        // Such a token carries the message of its error as its text.
        if (token.kindId == TokenKind::ERROR_SYS)
            return ErrorCode(2, token.text, token.position);
        if (isSqlNotEqual(token))
            return sqlNotEqualError(token);
        const GrammarTransition *row = nullptr;
        // The table is indexed by state and kind, so a negative value of either must not reach it;
        // such a token is treated as one without a row.
        if (state >= 0 && token.kindId >= 0) {
            const int cell = statementCells.at(state * TokenKind::Count + token.kindId);
            if (cell >= 0)
                row = &statementRules.at(cell);
        }
        if (!row) {
            // Nothing but the clause reads the token.
            if (spent) {
                keep(std::move(tokens.owned(position)));
            } else {
                keep(token);
            }
            // The state stays as it was: a token without a row is content of the clause and does
            // not move the statement grammar on.
            ++position;
            continue;
        }
        // The actions of a row run in order on the same token. A continue in a case below goes on
        // to the next action, not to the next token; the state and the position change only after
        // the last one.
        for (const quint8 action : row->actions) {
            const Token &tok = tokens.at(position);
            switch (action) {
            case SaAddStack:
                keep(tok);
                stack.push(tok.kind);
                break;
            case SaDelStack: {
                if (stack.isEmpty())
                    return ErrorCode(5);
                const QByteArray popped = stack.pop();
                // The bracket ends this sub-query: its last clause is closed and the call returns
                // without moving position, because the caller still reads the bracket's place and
                // steps over it.
                if (popped == selectBracketMark)
                    return closeClauseOf(key, buffer, current, tok.position);
                keep(tok);
                break;
            }
            case SaAddUnion: {
                // The statement or part before the UNION is finished: one
                // translated in one go is written now.
                if (activePartWriter) {
                    auto *writer = static_cast<PartWriter *>(activePartWriter);
                    // A sub-query's node is not the root, so its parts are not written here. A
                    // recursive node is not written early either: the part that follows is given
                    // it as a WITH query just below.
                    if (writer->root == node.get() && !node->withRecursive)
                        writeFinishedPart(*writer, node, current);
                }
                // The name uses the token's index in the statement, not its place in the text: a
                // UNION that is token 7 gives "q7".
                auto part = std::make_shared<QueryInfo>(QStringLiteral("q") + mqtext::number(position),
                                                        qint32(position));
                // Lets the part after the UNION find the recursive query by its alias in addTable,
                // which is how a recursive query can name itself as a source.
                if (current->withRecursive)
                    part->withQueries.append(current);
                part->unionType = tok.text;
                // Every part hangs on the statement's first node, in the
                // order of the text: a chain of parts, each holding the
                // next, was walked (and freed) by a recursion as deep as
                // the parts, which a long UNION ALL took the stack with.
                node->unionParts.append(part);
                current = part;
                // Each part of a UNION may have its own FROM, WHERE and so on, so the check starts
                // afresh.
                clausesSeen = 0;
                break;
            }
            case SaNewGroup: {
                // Closing comes before the key changes, as the buffer still belongs to the old
                // clause. A clause with an empty buffer fails here, at the place of the word that
                // follows it.
                const ErrorCode r = closeClauseOf(key, buffer, current, tok.position);
                if (r.failed())
                    return r;
                const ErrorCode again = enterClause(tok.kindId, tok.position);
                if (again.failed())
                    return again;
                key = tok.kindId;
                break;
            }
            case SaSetGroup: {
                const ErrorCode again = enterClause(tok.kindId, tok.position);
                if (again.failed())
                    return again;
                // Unlike SaNewGroup this closes nothing: tokens already in the buffer go to the
                // new clause.
                key = tok.kindId;
                break;
            }
            case SaSetTypeUnionAll:
                // Extends the text stored by SaAddUnion, so "UNION" becomes "UNION ALL"; the part
                // must exist by then.
                current->unionType += QStringLiteral(" ALL");
                break;
            case SaAddBuff:
                keep(tok);
                break;
            case SaWithRecursive:
                current->withRecursive = true;
                break;
            case SaCheckOnConflict: {
                // The word opens a conflict clause only after VALUES and with a token following
                // it; otherwise it is an ordinary token of the clause being read.
                if (key != TokenKind::VALUES_KW || !tokens.has(position + 1)) {
                    keep(tok);
                    continue;
                }
                if (upperCopy(tokens.at(position + 1).text) != QLatin1String("CONFLICT"))
                    return ErrorCode(2, QString(), tok.position);
                const ErrorCode r = closeClauseOf(key, buffer, current, tok.position);
                if (r.failed())
                    return r;
                key = TokenKind::CONFLICT_KW;
                // Steps onto CONFLICT, and the step at the end of the loop passes it, so neither
                // of the two words gets into the buffer of the new clause.
                ++position;
                break;
            }
            case SaAddQuery: {
                QueryInfoPtr child;
                // The first query word met by a node gives it its type and starts its clause. A
                // later one begins a sub-query, except in a WITH list outside brackets, where it
                // begins the main query after the list.
                if (key != TokenKind::WITH_KW && current->queryType.isEmpty()) {
                    current->queryType = tok.kind;
                    key = tok.kindId;
                    continue;
                }
                if (key != TokenKind::WITH_KW) {
                    child = std::make_shared<QueryInfo>(QStringLiteral("q") + mqtext::number(position),
                                                        qint32(position));
                    current->subQueries.append(child);
                    // Only a sub-query outside FROM gets a parent, through which addTable also
                    // looks at the parent's WITH queries.
                    if (key != TokenKind::FROM_KW)
                        child->parent = current;
                    child->withQueries += current->withQueries;
                } else if (!stack.isEmpty()) {
                    // Each WITH query, and every sub-query inside one, lists
                    // the WITH queries before it: their count is bounded so
                    // that the lists stay small.
                    if (current->subQueries.size() >= TranslatorCore::maxWithQueries)
                        return ErrorCode(2,
                                         QStringLiteral("больше %1 запросов WITH").arg(TranslatorCore::maxWithQueries),
                                         tok.position);
                    child = std::make_shared<QueryInfo>(QStringLiteral("qwith") + mqtext::number(position),
                                                        qint32(position));
                    child->withRecursive = current->withRecursive;
                    // Copied before the child is appended below, so a WITH query is given those
                    // before it but not itself: the third one gets the first two.
                    child->withQueries += current->subQueries;
                    // For "w AS (" the buffer ends with these three tokens, so the third from the
                    // end is the name w. It is needed now because a recursive child looks itself
                    // up by alias while it is parsed; the WITH clause sets the alias again later.
                    if (buffer.size() > 2)
                        child->alias = buffer.at(buffer.size() - 3).text;
                    current->subQueries.append(child);
                } else {
                    // With no bracket open the WITH list is over: it is parsed as a clause before
                    // this node takes the type of its main query.
                    const ErrorCode r = closeClauseOf(key, buffer, current, tok.position);
                    if (r.failed())
                        return r;
                    current->queryType = tok.kind;
                    key = tok.kindId;
                    continue;
                }
                // Only a plain bracket on top of the stack is marked; brackets opened inside the
                // sub-query are pushed above the mark and popped before it.
                if (tok.kindId == TokenKind::SELECT_KW && !stack.isEmpty() && stack.top() == "BKTL_PN")
                    stack.top() = selectBracketMark;
                const quint64 start = tok.position;
                const NestingLevel level;
                if (level.tooDeep())
                    return tooDeepError(start);
                // Position is still on the query word, so the child meets it as its first token
                // and takes its type from it.
                const ErrorCode r = parseStatementFrom(tokens, position, child, stack, SsBegin,
                                                       TokenKind::BEGIN_SYS);
                if (r.failed())
                    return r;
                if (child->queryType.isEmpty())
                    return ErrorCode(3, QStringLiteral("не определен тип запроса"), 0);
                // The tokens that stand for the sub-query carry the places of
                // its first word and of its closing bracket, so that an error
                // at them points into the text.
                const quint64 end = tokens.has(position) ? tokens.at(position).position : start;
                keep(Token(TokenKind::QUERY_KW, child->name, start + quint64(child->name.size())));
                // Stands for the bracket on which the child stopped, so the clause gets a matching
                // pair around the name. The real one was already popped from the stack and is
                // passed by the step at the end of the loop.
                keep(Token(TokenKind::BKTR_PN, QStringLiteral(")"), end + 1));
                break;
            }
            default:
                break;
            }
        }
        state = row->nextState;
        ++position;
    }
    // An open bracket at the end is an error for a sub-query too: one that is properly closed
    // returns earlier, at its bracket.
    if (!stack.isEmpty())
        return ErrorCode(5);
    // The last clause has no following word to close it.
    const ErrorCode r = closeClauseOf(key, buffer, current, tokens.lastPosition());
    if (r.failed())
        return r;
    return ErrorCode();
}

// ---- closing a clause -----------------------------------------------------

ErrorCode TranslatorCore::closeClause(const QByteArray &key, TokenList &buffer, const QueryInfoPtr &node,
                                      quint64 position)
{
    return closeClauseOf(tokenKindId(key), buffer, node, position);
}

// Picks by key the target on the node, the grammar group and the start state, and parses the
// buffer into it. The buffer is emptied on success only, ready for the next clause; an empty one
// is refused before the choice.
ErrorCode TranslatorCore::closeClauseOf(int key, TokenList &buffer, const QueryInfoPtr &node,
                                        quint64 position)
{
    if (buffer.isEmpty())
        return ErrorCode(2, QString(), position);
    // Receives the expressions of source clauses, which are not kept: their actions put the
    // tables, sub-queries and join conditions on the node as sources.
    QVector<QueryExpression> scratch;
    ErrorCode result;
    switch (key) {
    case TokenKind::SELECT_KW:
        result = parseClauseListOf(buffer, node->selectList, node, GrObject, EsBegin);
        break;
    case TokenKind::WHERE_KW:
        result = parseClauseExpressionOf(buffer, node->where, node, GrCond, EsBegin);
        break;
    case TokenKind::FROM_KW:
    case TokenKind::UPDATE_KW:
    case TokenKind::DELETE_KW:
        result = parseClauseListOf(buffer, scratch, node, GrFrom, EsFrom);
        break;
    case TokenKind::ORDER_KW:
        result = parseClauseListOf(buffer, node->orderBy, node, GrOrder, EsBy);
        break;
    case TokenKind::GROUP_KW:
        result = parseClauseListOf(buffer, node->groupBy, node, GrGroup, EsBy);
        break;
    case TokenKind::LIMIT_KW:
        result = parseClauseExpressionOf(buffer, node->limit, node, GrAll, EsBegin);
        break;
    case TokenKind::OFFSET_KW:
        result = parseClauseExpressionOf(buffer, node->offset, node, GrOffset, EsBegin);
        break;
    case TokenKind::INSERT_KW:
        buffer.removeLast();
        result = parseClauseListOf(buffer, scratch, node, GrFrom, EsFrom);
        break;
    case TokenKind::BKTL_PN:
        buffer.removeLast();
        result = parseClauseListOf(buffer, node->insertFields, node, GrObject, EsBegin);
        break;
    case TokenKind::VALUES_KW:
        result = parseClauseListOf(buffer, node->insertValues, node, GrFieldsInsert, EsBegin);
        break;
    case TokenKind::RETURNING_KW:
        result = parseClauseListOf(buffer, node->returning, node, GrObject, EsBegin);
        break;
    case TokenKind::SET_KW:
        result = parseClauseListOf(buffer, node->setList, node, GrObject, EsBegin);
        break;
    case TokenKind::WITH_KW:
        result = parseClauseListOf(buffer, node->withList, node, GrWith, EsWith);
        break;
    case TokenKind::DO_KW:
        result = parseClauseExpressionOf(buffer, node->conflictAction, node, GrConflict, EsBegin);
        break;
    case TokenKind::BEGIN_SYS:
        // Reached when no query word set another key: the text is a bare expression. The formula
        // is emptied first because the parse appends to its target.
        node->formula = QueryExpression();
        result = parseClauseExpressionOf(buffer, node->formula, node, GrObject, EsBegin);
        break;
    case TokenKind::CONFLICT_KW:
        buffer.removeFirst();
        // Parses what lies between the first and the last token: of the three tokens "(id)" only
        // id is left. The checks for an empty buffer stand before each removal and before the
        // parse.
        if (!buffer.isEmpty()) {
            buffer.removeLast();
            if (!buffer.isEmpty())
                result = parseClauseListOf(buffer, node->conflictTarget, node, GrObject, EsBegin);
        }
        // A conflict clause must name its target. With "()" nothing is left to parse and this
        // error is given; it also replaces an error of the parse that left the target empty.
        if (node->conflictTarget.isEmpty())
            result = ErrorCode(39, QString(), position);
        break;
    // Other keys have no clause to fill; their tokens are dropped when the buffer is cleared
    // below.
    default:
        break;
    }
    if (result.failed())
        return result;
    buffer.clear();
    return ErrorCode();
}

ErrorCode TranslatorCore::parseClauseList(TokenList &tokens, QVector<QueryExpression> &list,
                                          const QueryInfoPtr &node, const QByteArray &group,
                                          const QByteArray &startState)
{
    return parseClauseListOf(tokens, list, node, groupId(group, false), expressionStateId(startState, false));
}

ErrorCode TranslatorCore::parseClauseListOf(TokenList &tokens, QVector<QueryExpression> &list,
                                            const QueryInfoPtr &node, int group, int startState)
{
    // The clause gets a stack of its own, so its brackets must balance within it. Position 0 makes
    // parseClauseOf append the end mark.
    BracketStack stack;
    quint64 position = 0;
    return parseClauseOf(tokens, list, node, position, stack, group, startState);
}

ErrorCode TranslatorCore::parseClauseExpression(TokenList &tokens, QueryExpression &target,
                                                const QueryInfoPtr &node, const QByteArray &group,
                                                const QByteArray &startState)
{
    return parseClauseExpressionOf(tokens, target, node, groupId(group, false),
                                   expressionStateId(startState, false));
}

// Parses into a scratch list and appends the elements of its first expression to the target, so
// the target keeps what it held and stays untouched after an error. No tokens at all is a success.
ErrorCode TranslatorCore::parseClauseExpressionOf(TokenList &tokens, QueryExpression &target,
                                                  const QueryInfoPtr &node, int group, int startState)
{
    if (tokens.isEmpty())
        return ErrorCode();
    QVector<QueryExpression> scratch;
    BracketStack stack;
    quint64 position = 0;
    const ErrorCode r = parseClauseOf(tokens, scratch, node, position, stack, group, startState);
    if (r.failed())
        return r;
    if (!scratch.isEmpty())
        target.appendElements(scratch.first());
    return ErrorCode();
}

// ---- clause parser --------------------------------------------------------

class ClauseParser
{
public:
    // Everything but the group is held by reference, so the object must not outlive the
    // parseClauseOf call that makes it. The arguments of a function get another ClauseParser on
    // the same tokens, position and stack, but with their own list and current expression.
    ClauseParser(TranslatorCore &core, TokenList &tokens, QVector<QueryExpression> &list,
                 const QueryInfoPtr &node, quint64 &position, BracketStack &stack, int group)
        : core(core), tokens(tokens), list(list), node(node), position(position), stack(stack),
          group(group)
    {
    }

    // Runs one action; done is set when the run must end with the result.
    ErrorCode run(quint8 action, int state, int &nextState, bool &done);

    TranslatorCore &core;
    TokenList &tokens;
    QVector<QueryExpression> &list;
    const QueryInfoPtr &node;
    quint64 &position;
    BracketStack &stack;
    int group;
    QueryExpression current;
    // Names gathered one by one until an action uses them up as a field path, the name of a
    // function or that of a table.
    QStringList words;
    // Holds the name of a WITH query until the token of its sub-query is met.
    QString pendingValue;
    // The join word comes before its source, so it waits here until the next table or sub-query
    // has been added.
    QByteArray pendingJoinType;

private:
    const Token &token() const { return tokens.at(int(position)); }
    // Whether an expression of the clause has the alias: the aliases of the
    // expressions appended since the last look-up are added to a set first
    // (a search through the list for each alias was quadratic in a long
    // select list).
    bool aliasTaken(const QString &alias)
    {
        // The list became shorter than what was looked at, so the table may hold aliases no longer
        // in it and is built anew.
        if (aliasesSeen > list.size()) {
            aliases.clear();
            aliasesSeen = 0;
        }
        for (; aliasesSeen < list.size(); ++aliasesSeen)
            if (!list.at(aliasesSeen).alias.isEmpty())
                aliases.insert(list.at(aliasesSeen).alias);
        return aliases.contains(alias);
    }
    AliasTable aliases;
    // Counts the expressions looked at, not the aliases found: after three expressions of which
    // two have an alias it is 3.
    int aliasesSeen = 0;
    ErrorCode addFunc(int &nextState, bool &done);
    ErrorCode addQuery(int state);
    ErrorCode addTable();
    ErrorCode takeAlias(int &nextState);
};

// nextState comes in as the row's own and may be replaced by an action, as those for functions and
// for aliases without a keyword do. An action that consumes several tokens leaves position on the
// last of them, since the loop of parseClauseOf takes the final step.
ErrorCode ClauseParser::run(quint8 action, int state, int &nextState, bool &done)
{
    const Token &tok = token();
    switch (action) {
    case CaAddBuff:
        // Each name of a field path is a step of its resolution, a
        // recursion: a longer path is refused at its first name too many.
        if (words.size() >= TranslatorCore::maxPathLength)
            return ErrorCode(2, QStringLiteral("путь поля длиннее %1 имён").arg(TranslatorCore::maxPathLength),
                             tok.position);
        words.append(tok.kindId == TokenKind::ON_KW ? englishKeywordText(tok) : tok.text);
        break;
    case CaAddBuffValue:
        pendingValue = tok.text;
        break;
    case CaAddInExp: {
        const int cls = tok.kindId >= 0 ? core.kindClass.at(tok.kindId) : -1;
        if (cls == TokenKind::VALUE) {
            // A class covers several kinds of token. Only a literal is put in quotes, so abc
            // becomes 'abc'; other values are words and go in unquoted, in their English form.
            if (tok.kindId == TokenKind::VALUE)
                current.addElement(kindValue, QLatin1Char('\'') + tok.text + QLatin1Char('\''));
            else
                current.addElement(kindValue, englishKeywordText(tok));
        } else if (cls == TokenKind::IDS) {
            current.addElement(kindId, tok.text);
        } else {
            current.addElement(kindText, englishKeywordText(tok));
        }
        break;
    }
    case CaAddOperInExp:
        current.addElement(kindOper, englishKeywordText(tok));
        break;
    case CaAddField:
        // A single name in ORDER BY or GROUP BY that is an alias of the select list stays a plain
        // name: in "SELECT a + b AS s ... ORDER BY s" it is not looked up as a field, while "t.s"
        // has two names and is. This needs the select list to be parsed before.
        if ((group == GrOrder || group == GrGroup) && words.size() == 1
            && node->hasSelectAlias(words.first())) {
            current.addElement(kindId, words.first());
        } else {
            if (words.isEmpty())
                return ErrorCode(4, QString(), tok.position);
            current.addElement(kindField, node->addFieldItem(words));
        }
        words.clear();
        break;
    case CaAddExpresion:
        list.append(current);
        current.clear();
        break;
    case CaAddStack:
        stack.push(tok.kind);
        current.addElement(kindText, tok.text);
        break;
    case CaDelStack:
        if (stack.isEmpty())
            return ErrorCode(5, QString(), tok.position);
        // The bracket closes the arguments of a function: the expression so far ends the scratch
        // list of addFunc, and the nested parse stops with position on the bracket. Any other
        // bracket is an element of the expression.
        if (stack.pop() == funcMark) {
            list.append(current);
            done = true;
            return ErrorCode();
        }
        current.addElement(kindText, tok.text);
        break;
    case CaAddFunc:
        return addFunc(nextState, done);
    case CaAddParam: {
        const bool lattice = position > 0 && tokens.at(int(position - 1)).kindId == TokenKind::LATTICE_PN;
        const QString upper = upperCopy(tok.text);
        // Only directly after a lattice token are these names the current user, whose number is
        // put in as a value during the parse. Without it USERID is a parameter like others.
        if (lattice && (upper == QLatin1String("CURRENTUSERID") || upper == QLatin1String("USERID"))) {
            current.addElement(kindValue, mqtext::number(core.currentUserId()));
        } else {
            if (!isPlainIdentifier(tok.text))
                return ErrorCode(2, tok.text, tok.position);
            current.addElement(kindParam, tok.text);
            node->params.append(tok.text);
        }
        break;
    }
    case CaSetAlias:
        if (aliasTaken(tok.text))
            return ErrorCode(7, tok.text, tok.position);
        current.alias = tok.text;
        break;
    case CaAddCAST: {
        const QString upper = upperCopy(tok.text);
        if (!containsSorted(core.castTypes, upper))
            return ErrorCode(28, QString(), tok.position);
        current.addElement(kindText, QStringLiteral("AS"));
        current.addElement(kindText, upper);
        break;
    }
    case CaAddTypeExp:
        // The qualifier belongs to the element just added. The counter tells parseClauseOf that
        // the clause has types to spread.
        if (!current.elements.isEmpty()) {
            current.elements.last().castType = tok.text;
            ++typeQualifiersGiven;
        }
        break;
    case CaAddQuery:
        return addQuery(state);
    case CaAddTable:
        return addTable();
    case CaSetAliasSource: {
        const int r = node->setLastSourceAlias(tok.text);
        if (r > 0)
            return ErrorCode(r, QString(), tok.position);
        break;
    }
    case CaAddCond: {
        const int r = node->setLastSourceCondition(current);
        if (r > 0)
            return ErrorCode(r, QString(), tok.position);
        // The condition now belongs to the source, so the next one must start from an empty
        // expression.
        current.clear();
        break;
    }
    case CaAddTypeJoin: {
        // The join word is kept in its SQL form whatever language it was
        // written in: the kind name without its "_KW" ending.
        QByteArray word = tok.kind;
        if (word.endsWith("_KW"))
            word.chop(3);
        pendingJoinType = word;
        break;
    }
    case CaCheckINAlias:
        // A name after an expression may be a list operator or an alias. An operator is kept as
        // the name of a function and the state is set to wait for its bracket, so its list is
        // parsed by addFunc as arguments.
        if (containsSorted(core.listOperators, upperCopy(tok.text))) {
            words.append(tok.text);
            nextState = EsBeginFunc;
            return ErrorCode();
        }
        return takeAlias(nextState);
    case CaCheckAlias:
        return takeAlias(nextState);
    case CaCheckBeginOper:
        if (tok.kindId != TokenKind::STAR_PN && tok.kindId != TokenKind::MINUS_PN
            && tok.kindId != TokenKind::PLUS_PN)
            return ErrorCode(2, QString(), tok.position);
        break;
    case CaCheckFirstNext: {
        const QString upper = upperCopy(tok.text);
        if (upper != QLatin1String("FIRST") && upper != QLatin1String("NEXT"))
            return ErrorCode(2, QStringLiteral("не найдено ключевое слово <First> или <Next>"), tok.position);
        break;
    }
    case CaCheckDistinct:
        // DISTINCT must open the clause: no expression ended before it, and it is the only element
        // of the current one.
        if (!list.isEmpty() || current.elements.size() != 1
            || upperCopy(current.elements.first().text) != QLatin1String("DISTINCT"))
            return ErrorCode(2, QStringLiteral("ошибка конструкции Distinct"), tok.position);
        break;
    case CaCheckOnly:
        if (upperCopy(tok.text) != QLatin1String("ONLY"))
            return ErrorCode(2, QStringLiteral("не найдено ключевое слово <Only>"), tok.position);
        break;
    case CaCheckDo: {
        const QString upper = upperCopy(tok.text);
        if (upper != QLatin1String("NOTHING") && upper != QLatin1String("UPDATE"))
            return ErrorCode(2, QStringLiteral("не найдено действие при конфликте"), tok.position);
        current.addElement(kindText, upper);
        break;
    }
    case CaCheckLoneStar:
        // The star must be the whole expression, so a star left at the end of a multiplication is
        // refused.
        if (current.elements.size() != 1 || current.elements.first().text != QLatin1String("*"))
            return ErrorCode(2, wrongSequence, tok.position);
        break;
    case CaClearExp:
        current.clear();
        break;
    case CaError:
        return ErrorCode(2, QString(), tok.position);
    default:
        break;
    }
    return ErrorCode();
}

ErrorCode ClauseParser::takeAlias(int &nextState)
{
    const Token &tok = token();
    // An alias without a keyword is taken only in clauses of the object group; elsewhere a name in
    // this place is an error. The state then becomes EsComma, whatever the row says.
    if (group != GrObject)
        return ErrorCode(2, tok.text, tok.position);
    if (aliasTaken(tok.text))
        return ErrorCode(7, tok.text, tok.position);
    current.alias = tok.text;
    nextState = EsComma;
    return ErrorCode();
}

// Registers the function under a key, puts the key into the expression and then parses the
// arguments by a nested parseClauseOf. Called on the opening bracket, it returns with position on
// the closing one.
ErrorCode ClauseParser::addFunc(int &nextState, bool &done)
{
    const Token bracket = token();
    if (words.isEmpty())
        return ErrorCode(4, QString(), bracket.position);
    const QString name = upperCopy(words.first());
    // The error points at the token before the bracket, which is the name itself.
    if (!containsSorted(core.functionNames, name))
        return ErrorCode(20, name, position > 0 ? tokens.at(int(position - 1)).position : 0);
    words.clear();
    const QString key = QStringLiteral("func") + mqtext::number(node->functions.size());
    current.addElement(kindFunc, key);
    // Stored with empty arguments before these are parsed, because the key comes from the number
    // of functions: in F(G(x)) F takes "func0" and G then "func1". Stored later, both would take
    // "func0".
    node->functions.insert(key, QueryFunctionItem(name, QueryExpression()));

    const int size = tokens.size();
    if (name == QLatin1String("M_GET_OPTION")) {
        // This function takes exactly one literal, without a nested parse. The end mark makes the
        // test for position + 3 pass when the call ends the clause. With the bracket at 4, the
        // literal is at 5 and position ends at 6, on the closing bracket.
        if (int(position) + 3 >= size || tokens.at(int(position + 1)).kindId != TokenKind::VALUE
            || tokens.at(int(position + 2)).kindId != TokenKind::BKTR_PN)
            return ErrorCode(2, name, bracket.position);
        QueryExpression args;
        args.addElement(kindValue, tokens.at(int(position + 1)).text);
        node->functions[key].arguments = args;
        position += 2;
        return ErrorCode();
    }
    ++position;
    if (int(position) >= size)
        return ErrorCode(5);
    // No arguments: the stored entry stays empty, and the call counts as no nesting level.
    if (tokens.at(int(position)).kindId == TokenKind::BKTR_PN) {
        if (name == QLatin1String("ON"))
            nextState = EsBegin;
        return ErrorCode();
    }
    const NestingLevel level;
    if (level.tooDeep())
        return tooDeepError(bracket.position);
    stack.push(funcMark);
    QVector<QueryExpression> scratch;
    // Position is past 0 here, so no second end mark is appended. If the bracket is missing, the
    // nested parse runs to the end of the tokens and fails on the mark left on the stack.
    const ErrorCode r = core.parseClauseOf(tokens, scratch, node, position, stack, GrFunc, EsBegin);
    if (r.failed())
        return r;
    // The arguments are held as one expression, so a list that the nested parse split into several
    // is refused.
    if (scratch.size() != 1)
        return ErrorCode(2, name, 0);
    // Looked up again by key, since the nested parse may have added functions to the container.
    node->functions[key].arguments = scratch.first();
    if (name == QLatin1String("ON"))
        nextState = EsBegin;
    Q_UNUSED(done);
    return ErrorCode();
}

ErrorCode ClauseParser::addQuery(int state)
{
    const Token &tok = token();
    const QString name = tok.text;
    // In FROM a sub-query is a source, except in the state EsBegin, where an expression such as a
    // join condition is being read and it is only an element.
    if (group == GrFrom && state != EsBegin) {
        node->addQuerySource(name);
        if (!pendingJoinType.isEmpty()) {
            // Applies to the last source, so the source has to be added first.
            const int r = node->setLastSourceJoinType(pendingJoinType);
            if (r > 0)
                return ErrorCode(r, QString(), tok.position);
            pendingJoinType.clear();
        }
    }
    if (group == GrWith) {
        if (pendingValue.isEmpty())
            return ErrorCode(29, QString(), tok.position);
        if (QueryInfoPtr sub = node->findSubQuery(name))
            sub->alias = pendingValue;
        current.setSqlName(name);
        pendingValue.clear();
        words.clear();
    }
    current.addElement(kindQuery, name);
    return ErrorCode();
}

ErrorCode ClauseParser::addTable()
{
    const Token &tok = token();
    if (words.isEmpty())
        return ErrorCode(2, wrongSequence, tok.position);
    QueryInfoPtr found;
    if (words.size() == 1) {
        const QString &word = words.first();
        // A single name is looked for among the node's own sub-queries, then the parent's WITH
        // queries, then those handed down to it; the first match wins. Such a name therefore hides
        // a table of the same name, while a path of several names is taken as a table at once.
        for (const QueryInfoPtr &q : node->subQueries)
            if (q->alias == word) {
                found = q;
                break;
            }
        if (!found) {
            if (QueryInfoPtr parent = node->parentNode())
                for (const QueryInfoPtr &q : parent->subQueries)
                    if (q->name.startsWith(QLatin1String("qwith")) && q->alias == word) {
                        found = q;
                        break;
                    }
        }
        if (!found)
            for (const QueryInfoPtr &q : node->withQueries)
                if (q->alias == word) {
                    found = q;
                    break;
                }
    }
    if (found)
        node->addWithSource(found->name);
    else
        node->addTableSource(words);
    if (!pendingJoinType.isEmpty()) {
        const int r = node->setLastSourceJoinType(pendingJoinType);
        if (r > 0)
            return ErrorCode(r, QString(), tok.position);
        pendingJoinType.clear();
    }
    words.clear();
    // A table is kept as a source only, so nothing of it may stay in the expression that a join
    // condition fills next.
    current.clear();
    return ErrorCode();
}

ErrorCode TranslatorCore::parseClause(TokenList &tokens, QVector<QueryExpression> &list,
                                      const QueryInfoPtr &node, quint64 &position, BracketStack &stack,
                                      const QByteArray &group, const QByteArray &startState)
{
    return parseClauseOf(tokens, list, node, position, stack, groupId(group, false),
                         expressionStateId(startState, false));
}

// Runs the expression grammar over the tokens from position on: each token's class and the state
// select a cell, the group selects the rule in it, and the rule's actions build expressions in the
// list. It is entered at position 0 for a clause and further on for the arguments of a function.
ErrorCode TranslatorCore::parseClauseOf(TokenList &tokens, QVector<QueryExpression> &list,
                                        const QueryInfoPtr &node, quint64 &position, BracketStack &stack,
                                        int group, int startState)
{
    if (tokens.isEmpty())
        return ErrorCode();
    // Position 0 tells a clause's own call from a nested one, so the end mark is appended once. It
    // takes the place of the last token, which gives an error at the end a position in the text.
    if (position == 0)
        tokens.append(Token(TokenKind::END_SYS, QString(), tokens.constLast().position));
    const quint64 typeQualifiersBefore = typeQualifiersGiven;
    const bool heldTypeQualifier = holdsTypeQualifier(list);
    ClauseParser run(*this, tokens, list, node, position, stack, group);
    int state = startState;
    while (position < quint64(tokens.size())) {
        const Token &tok = tokens.at(int(position));
        if (tok.kindId == TokenKind::ERROR_SYS)
            return ErrorCode(2, tok.text, tok.position);
        // The statement driver has already stopped at such tokens, but the entries that take a
        // clause's tokens directly have not.
        if (isSqlNotEqual(tok))
            return sqlNotEqualError(tok);
        const int cls = tok.kindId >= 0 ? kindClass.at(tok.kindId) : -1;
        if (state < 0 || state >= clauseStateCount || cls < 0)
            return ErrorCode(2, wrongSequence, tok.position);
        const int cellIndex = state * TokenKind::Count + cls;
        const int cell = clauseCells.at(cellIndex);
        if (cell < 0)
            return ErrorCode(2, wrongSequence, tok.position);
        const qint16 *byGroup = clauseGroupRules.constData() + cell;
        // The cell is the start of a run with one rule for each group. A group outside the table,
        // or one without a rule of its own, falls back to the "all" rule.
        int rule = group >= 0 && group < clauseGroupCount ? byGroup[group] : -1;
        if (rule < 0)
            rule = byGroup[GrAll];
        // The rows of a lone "*" in a select list are the only ones of
        // their cell: elsewhere (an operator dangling at the end of a
        // condition, an order, a limit) the token has no rule at all.
        if (rule < 0)
            return ErrorCode(2, selectItemOnlyCells.at(cellIndex) ? wrongSequence : tok.text, tok.position);
        const GrammarTransition &row = expressionRules.at(rule);
        int nextState = row.nextState;
        for (const quint8 action : row.actions) {
            bool done = false;
            const ErrorCode r = run.run(action, state, nextState, done);
            // When done is set, the result is a success and position stays on the closing bracket
            // for addFunc. The checks after the loop are skipped on this way out.
            if (r.failed() || done)
                return r;
        }
        state = nextState;
        ++position;
    }
    if (!stack.isEmpty())
        return ErrorCode(5);
    // Spreads types only if the list held some before or the counter moved. Qualifiers given
    // inside function arguments move the same counter, so they cause the walk too. An UPDATE is
    // left out.
    if (!mqtext::isName(node->queryType, "UPDATE_KW")
        && (heldTypeQualifier || typeQualifiersGiven != typeQualifiersBefore)) {
        for (const QueryExpression &e : list) {
            const ErrorCode r = e.applyTypeQualifiers(*node);
            if (r.failed())
                return r;
        }
    }
    return ErrorCode();
}
