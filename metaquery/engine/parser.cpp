#include "translatorcore.h"

#include "enginetext.h"

using namespace mqtext;

namespace {

const QString wrongSequence = QStringLiteral("неправильная последовательность лексем");

// Parameter names reach the SQL as ":name" placeholders, so they must be
// plain identifiers that the driver can bind.
bool isPlainIdentifier(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

} // namespace

// ---- statement driver -----------------------------------------------------

ErrorCode TranslatorCore::parse(const TokenList &tokens, quint64 &position, const QueryInfoPtr &node,
                                BracketStack &stack, const QByteArray &startState,
                                const QByteArray &startKey)
{
    if (!node)
        return ErrorCode(4);
    QByteArray state = startState;
    QByteArray key = startKey;
    TokenList buffer;
    QueryInfoPtr current = node;

    while (position < quint64(tokens.size())) {
        const Token token = tokens.at(int(position));
        if (token.kind == "ERROR_SYS")
            return ErrorCode(2, token.text, token.position);
        const auto stateIt = statementGrammar.constFind(state);
        const GrammarTransition *row = nullptr;
        if (stateIt != statementGrammar.cend()) {
            const auto rowIt = stateIt->constFind(token.kind);
            if (rowIt != stateIt->cend())
                row = &rowIt.value();
        }
        if (!row) {
            buffer.append(token);
            ++position;
            continue;
        }
        for (const QByteArray &action : row->actions) {
            const Token &tok = tokens.at(int(position));
            if (action == "addStack") {
                buffer.append(tok);
                stack.push(tok.kind);
            } else if (action == "delStack") {
                if (stack.isEmpty())
                    return ErrorCode(5);
                const QByteArray popped = stack.pop();
                if (popped == "SELECT_BKL_SYS")
                    return closeClause(key, buffer, current, tok.position);
                buffer.append(tok);
            } else if (action == "addUnion") {
                auto part = std::make_shared<QueryInfo>(QStringLiteral("q") + QString::number(position),
                                                        qint32(position));
                if (current->withRecursive)
                    part->withQueries.append(current);
                part->unionType = tok.text;
                current->unionParts.append(part);
                current = part;
            } else if (action == "newGroup") {
                const ErrorCode r = closeClause(key, buffer, current, tok.position);
                if (r.failed())
                    return r;
                key = tok.kind;
            } else if (action == "setGroup") {
                key = tok.kind;
            } else if (action == "setTypeUnionAll") {
                current->unionType += QStringLiteral(" ALL");
            } else if (action == "addBuff") {
                buffer.append(tok);
            } else if (action == "withRecursive") {
                current->withRecursive = true;
            } else if (action == "checkOnConflict") {
                if (key != "VALUES_KW" || position + 1 >= quint64(tokens.size())) {
                    buffer.append(tok);
                    continue;
                }
                if (upperCopy(tokens.at(int(position + 1)).text) != QLatin1String("CONFLICT"))
                    return ErrorCode(2, QString(), tok.position);
                const ErrorCode r = closeClause(key, buffer, current, tok.position);
                if (r.failed())
                    return r;
                key = "CONFLICT_KW";
                ++position;
            } else if (action == "addQuery") {
                QueryInfoPtr child;
                if (key != "WITH_KW" && current->queryType.isEmpty()) {
                    current->queryType = tok.kind;
                    key = tok.kind;
                    continue;
                }
                if (key != "WITH_KW") {
                    child = std::make_shared<QueryInfo>(QStringLiteral("q") + QString::number(position),
                                                        qint32(position));
                    current->subQueries.append(child);
                    if (key != "FROM_KW")
                        child->parent = current;
                    child->withQueries += current->withQueries;
                } else if (!stack.isEmpty()) {
                    child = std::make_shared<QueryInfo>(QStringLiteral("qwith") + QString::number(position),
                                                        qint32(position));
                    child->withRecursive = current->withRecursive;
                    child->withQueries += current->subQueries;
                    if (buffer.size() > 2)
                        child->alias = buffer.at(buffer.size() - 3).text;
                    current->subQueries.append(child);
                } else {
                    const ErrorCode r = closeClause(key, buffer, current, tok.position);
                    if (r.failed())
                        return r;
                    current->queryType = tok.kind;
                    key = tok.kind;
                    continue;
                }
                if (tok.kind == "SELECT_KW" && !stack.isEmpty() && stack.top() == "BKTL_PN")
                    stack.top() = "SELECT_BKL_SYS";
                const quint64 start = tok.position;
                const ErrorCode r = parse(tokens, position, child, stack, "BEGIN_SYS", "BEGIN_SYS");
                if (r.failed())
                    return r;
                if (child->queryType.isEmpty())
                    return ErrorCode(3, QStringLiteral("не определен тип запроса"), 0);
                // The tokens that stand for the sub-query carry the places of
                // its first word and of its closing bracket, so that an error
                // at them points into the text.
                const quint64 end = position < quint64(tokens.size()) ? tokens.at(int(position)).position : start;
                buffer.append(Token("QUERY_KW", child->name, start + quint64(child->name.size())));
                buffer.append(Token("BKTR_PN", QStringLiteral(")"), end + 1));
            }
        }
        state = row->nextState;
        ++position;
    }
    if (!stack.isEmpty())
        return ErrorCode(5);
    const ErrorCode r = closeClause(key, buffer, current,
                                    tokens.isEmpty() ? 0 : tokens.constLast().position);
    if (r.failed())
        return r;
    return ErrorCode();
}

// ---- closing a clause -----------------------------------------------------

ErrorCode TranslatorCore::closeClause(const QByteArray &key, TokenList &buffer, const QueryInfoPtr &node,
                                      quint64 position)
{
    if (buffer.isEmpty())
        return ErrorCode(2, QString(), position);
    QVector<QueryExpression> scratch;
    ErrorCode result;
    if (key == "SELECT_KW") {
        result = parseClauseList(buffer, node->selectList, node, "object", "begin");
    } else if (key == "WHERE_KW") {
        result = parseClauseExpression(buffer, node->where, node, "cond", "begin");
    } else if (key == "FROM_KW" || key == "UPDATE_KW" || key == "DELETE_KW") {
        result = parseClauseList(buffer, scratch, node, "from", "from");
    } else if (key == "ORDER_KW") {
        result = parseClauseList(buffer, node->orderBy, node, "order", "by");
    } else if (key == "GROUP_KW") {
        result = parseClauseList(buffer, node->groupBy, node, "group", "by");
    } else if (key == "LIMIT_KW") {
        result = parseClauseExpression(buffer, node->limit, node, "all", "begin");
    } else if (key == "OFFSET_KW") {
        result = parseClauseExpression(buffer, node->offset, node, "offset", "begin");
    } else if (key == "INSERT_KW") {
        buffer.removeLast();
        result = parseClauseList(buffer, scratch, node, "from", "from");
    } else if (key == "BKTL_PN") {
        buffer.removeLast();
        result = parseClauseList(buffer, node->insertFields, node, "object", "begin");
    } else if (key == "VALUES_KW") {
        result = parseClauseList(buffer, node->insertValues, node, "fieldsInsert", "begin");
    } else if (key == "RETURNING_KW") {
        result = parseClauseList(buffer, node->returning, node, "object", "begin");
    } else if (key == "SET_KW") {
        result = parseClauseList(buffer, node->setList, node, "object", "begin");
    } else if (key == "WITH_KW") {
        result = parseClauseList(buffer, node->withList, node, "with", "with");
    } else if (key == "DO_KW") {
        result = parseClauseExpression(buffer, node->conflictAction, node, "conflict", "begin");
    } else if (key == "BEGIN_SYS") {
        node->formula = QueryExpression();
        result = parseClauseExpression(buffer, node->formula, node, "object", "begin");
    } else if (key == "CONFLICT_KW") {
        buffer.removeFirst();
        if (!buffer.isEmpty()) {
            buffer.removeLast();
            if (!buffer.isEmpty())
                result = parseClauseList(buffer, node->conflictTarget, node, "object", "begin");
        }
        if (node->conflictTarget.isEmpty())
            result = ErrorCode(39, QString(), position);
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
    BracketStack stack;
    quint64 position = 0;
    return parseClause(tokens, list, node, position, stack, group, startState);
}

ErrorCode TranslatorCore::parseClauseExpression(TokenList &tokens, QueryExpression &target,
                                                const QueryInfoPtr &node, const QByteArray &group,
                                                const QByteArray &startState)
{
    if (tokens.isEmpty())
        return ErrorCode();
    QVector<QueryExpression> scratch;
    BracketStack stack;
    quint64 position = 0;
    const ErrorCode r = parseClause(tokens, scratch, node, position, stack, group, startState);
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
    ClauseParser(TranslatorCore &core, TokenList &tokens, QVector<QueryExpression> &list,
                 const QueryInfoPtr &node, quint64 &position, BracketStack &stack,
                 const QByteArray &group)
        : core(core), tokens(tokens), list(list), node(node), position(position), stack(stack),
          group(group)
    {
    }

    // Runs one action; done is set when the run must end with the result.
    ErrorCode run(const QByteArray &action, const QByteArray &state, QByteArray &nextState, bool &done);

    TranslatorCore &core;
    TokenList &tokens;
    QVector<QueryExpression> &list;
    QueryInfoPtr node;
    quint64 &position;
    BracketStack &stack;
    QByteArray group;
    QueryExpression current;
    QStringList words;
    QString pendingValue;
    QByteArray pendingJoinType;

private:
    const Token &token() const { return tokens.at(int(position)); }
    bool aliasTaken(const QString &alias) const
    {
        for (const QueryExpression &e : list)
            if (e.alias == alias)
                return true;
        return false;
    }
    ErrorCode addFunc(QByteArray &nextState, bool &done);
    ErrorCode addQuery(const QByteArray &state);
    ErrorCode addTable();
    ErrorCode takeAlias(QByteArray &nextState);
};

ErrorCode ClauseParser::run(const QByteArray &action, const QByteArray &state, QByteArray &nextState,
                            bool &done)
{
    const Token &tok = token();
    if (action == "addBuff") {
        words.append(tok.kind == "ON_KW" ? englishKeywordText(tok) : tok.text);
    } else if (action == "addBuffValue") {
        pendingValue = tok.text;
    } else if (action == "addInExp") {
        const QByteArray cls = core.tokenClass(tok);
        if (cls == "VALUE") {
            if (tok.kind == "VALUE")
                current.addElement("value", QLatin1Char('\'') + tok.text + QLatin1Char('\''));
            else
                current.addElement("value", englishKeywordText(tok));
        } else if (cls == "IDS") {
            current.addElement("id", tok.text);
        } else {
            current.addElement("text", englishKeywordText(tok));
        }
    } else if (action == "addOperInExp") {
        current.addElement("oper", englishKeywordText(tok));
    } else if (action == "addField") {
        if ((group == "order" || group == "group") && words.size() == 1
            && node->selectAliases.contains(words.first())) {
            current.addElement("id", words.first());
        } else {
            if (words.isEmpty())
                return ErrorCode(4, QString(), tok.position);
            current.addElement("field", node->addFieldItem(words));
        }
        words.clear();
    } else if (action == "addExpresion") {
        if (group == "object" && !current.alias.isEmpty())
            node->selectAliases.append(current.alias);
        list.append(current);
        current.clear();
    } else if (action == "addStack") {
        stack.push(tok.kind);
        current.addElement("text", tok.text);
    } else if (action == "delStack") {
        if (stack.isEmpty())
            return ErrorCode(5, QString(), tok.position);
        if (stack.pop() == "func") {
            list.append(current);
            done = true;
            return ErrorCode();
        }
        current.addElement("text", tok.text);
    } else if (action == "addFunc") {
        return addFunc(nextState, done);
    } else if (action == "addParam") {
        const bool lattice = position > 0 && tokens.at(int(position - 1)).kind == "LATTICE_PN";
        const QString upper = upperCopy(tok.text);
        if (lattice && (upper == QLatin1String("CURRENTUSERID") || upper == QLatin1String("USERID"))) {
            current.addElement("value", QString::number(core.currentUserId()));
        } else {
            if (!isPlainIdentifier(tok.text))
                return ErrorCode(2, tok.text, tok.position);
            current.addElement("param", tok.text);
            node->params.append(tok.text);
        }
    } else if (action == "setAlias") {
        if (aliasTaken(tok.text))
            return ErrorCode(7, tok.text, tok.position);
        current.alias = tok.text;
    } else if (action == "addCAST") {
        const QString upper = upperCopy(tok.text);
        if (!containsSorted(core.castTypes, upper))
            return ErrorCode(28, QString(), tok.position);
        current.addElement("text", QStringLiteral("AS"));
        current.addElement("text", upper);
    } else if (action == "addTypeExp") {
        if (!current.elements.isEmpty())
            current.elements.last().castType = tok.text;
    } else if (action == "addQuery") {
        return addQuery(state);
    } else if (action == "addTable") {
        return addTable();
    } else if (action == "setAliasSource") {
        const int r = node->setLastSourceAlias(tok.text);
        if (r > 0)
            return ErrorCode(r, QString(), tok.position);
    } else if (action == "addCond") {
        const int r = node->setLastSourceCondition(current);
        if (r > 0)
            return ErrorCode(r, QString(), tok.position);
        current.clear();
    } else if (action == "addTypeJoin") {
        // The join word is kept in its SQL form whatever language it was
        // written in: the kind name without its "_KW" ending.
        QByteArray word = tok.kind;
        if (word.endsWith("_KW"))
            word.chop(3);
        pendingJoinType = word;
    } else if (action == "checkINAlias") {
        if (containsSorted(core.listOperators, upperCopy(tok.text))) {
            words.append(tok.text);
            nextState = "beginFunc";
            return ErrorCode();
        }
        return takeAlias(nextState);
    } else if (action == "checkAlias") {
        return takeAlias(nextState);
    } else if (action == "checkBeginOper") {
        if (tok.kind != "STAR_PN" && tok.kind != "MINUS_PN" && tok.kind != "PLUS_PN")
            return ErrorCode(2, QString(), tok.position);
    } else if (action == "checkFirstNext") {
        const QString upper = upperCopy(tok.text);
        if (upper != QLatin1String("FIRST") && upper != QLatin1String("NEXT"))
            return ErrorCode(2, QStringLiteral("не найдено ключевое слово <First> или <Next>"), tok.position);
    } else if (action == "checkDistinct") {
        if (!list.isEmpty() || current.elements.size() != 1
            || upperCopy(current.elements.first().text) != QLatin1String("DISTINCT"))
            return ErrorCode(2, QStringLiteral("ошибка конструкции Distinct"), tok.position);
    } else if (action == "checkOnly") {
        if (upperCopy(tok.text) != QLatin1String("ONLY"))
            return ErrorCode(2, QStringLiteral("не найдено ключевое слово <Only>"), tok.position);
    } else if (action == "checkDo") {
        const QString upper = upperCopy(tok.text);
        if (upper != QLatin1String("NOTHING") && upper != QLatin1String("UPDATE"))
            return ErrorCode(2, QStringLiteral("не найдено действие при конфликте"), tok.position);
        current.addElement("text", upper);
    } else if (action == "checkLoneStar") {
        if (current.elements.size() != 1 || current.elements.first().text != QLatin1String("*"))
            return ErrorCode(2, wrongSequence, tok.position);
    } else if (action == "clearExp") {
        current.clear();
    } else if (action == "error") {
        return ErrorCode(2, QString(), tok.position);
    }
    return ErrorCode();
}

ErrorCode ClauseParser::takeAlias(QByteArray &nextState)
{
    const Token &tok = token();
    if (group != "object")
        return ErrorCode(2, tok.text, tok.position);
    if (aliasTaken(tok.text))
        return ErrorCode(7, tok.text, tok.position);
    current.alias = tok.text;
    nextState = "comma";
    return ErrorCode();
}

ErrorCode ClauseParser::addFunc(QByteArray &nextState, bool &done)
{
    const Token bracket = token();
    if (words.isEmpty())
        return ErrorCode(4, QString(), bracket.position);
    const QString name = upperCopy(words.first());
    if (!containsSorted(core.functionNames, name))
        return ErrorCode(20, name, position > 0 ? tokens.at(int(position - 1)).position : 0);
    words.clear();
    const QString key = QStringLiteral("func") + QString::number(node->functions.size());
    current.addElement("func", key);
    node->functions.insert(key, QueryFunctionItem(name, QueryExpression()));

    const int size = tokens.size();
    if (name == QLatin1String("M_GET_OPTION")) {
        if (int(position) + 3 >= size || tokens.at(int(position + 1)).kind != "VALUE"
            || tokens.at(int(position + 2)).kind != "BKTR_PN")
            return ErrorCode(2, name, bracket.position);
        QueryExpression args;
        args.addElement("value", tokens.at(int(position + 1)).text);
        node->functions[key].arguments = args;
        position += 2;
        return ErrorCode();
    }
    ++position;
    if (int(position) >= size)
        return ErrorCode(5);
    if (tokens.at(int(position)).kind == "BKTR_PN") {
        if (name == QLatin1String("ON"))
            nextState = "begin";
        return ErrorCode();
    }
    stack.push("func");
    QVector<QueryExpression> scratch;
    const ErrorCode r = core.parseClause(tokens, scratch, node, position, stack, "func", "begin");
    if (r.failed())
        return r;
    if (scratch.size() != 1)
        return ErrorCode(2, name, 0);
    node->functions[key].arguments = scratch.first();
    if (name == QLatin1String("ON"))
        nextState = "begin";
    Q_UNUSED(done);
    return ErrorCode();
}

ErrorCode ClauseParser::addQuery(const QByteArray &state)
{
    const Token &tok = token();
    const QString name = tok.text;
    if (group == "from" && state != "begin") {
        node->addQuerySource(name);
        if (!pendingJoinType.isEmpty()) {
            const int r = node->setLastSourceJoinType(pendingJoinType);
            if (r > 0)
                return ErrorCode(r, QString(), tok.position);
            pendingJoinType.clear();
        }
    }
    if (group == "with") {
        if (pendingValue.isEmpty())
            return ErrorCode(29, QString(), tok.position);
        if (QueryInfoPtr sub = node->findSubQuery(name))
            sub->alias = pendingValue;
        current.setSqlName(name);
        pendingValue.clear();
        words.clear();
    }
    current.addElement("query", name);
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
    current.clear();
    return ErrorCode();
}

ErrorCode TranslatorCore::parseClause(TokenList &tokens, QVector<QueryExpression> &list,
                                      const QueryInfoPtr &node, quint64 &position, BracketStack &stack,
                                      const QByteArray &group, const QByteArray &startState)
{
    if (tokens.isEmpty())
        return ErrorCode();
    if (position == 0)
        tokens.append(Token("END_SYS", QString(), tokens.constLast().position));
    ClauseParser run(*this, tokens, list, node, position, stack, group);
    QByteArray state = startState;
    while (position < quint64(tokens.size())) {
        const Token tok = tokens.at(int(position));
        if (tok.kind == "ERROR_SYS")
            return ErrorCode(2, tok.text, tok.position);
        const QByteArray cls = tokenClass(tok);
        const auto stateIt = expressionGrammar.constFind(state);
        if (stateIt == expressionGrammar.cend())
            return ErrorCode(2, wrongSequence, tok.position);
        const auto classIt = stateIt->constFind(cls);
        if (classIt == stateIt->cend())
            return ErrorCode(2, wrongSequence, tok.position);
        auto rowIt = classIt->constFind(group);
        if (rowIt == classIt->cend())
            rowIt = classIt->constFind("all");
        if (rowIt == classIt->cend())
            return ErrorCode(2, tok.text, tok.position);
        QByteArray nextState = rowIt->nextState;
        for (const QByteArray &action : rowIt->actions) {
            bool done = false;
            const ErrorCode r = run.run(action, state, nextState, done);
            if (r.failed() || done)
                return r;
        }
        state = nextState;
        ++position;
    }
    if (!stack.isEmpty())
        return ErrorCode(5);
    if (node->queryType != "UPDATE_KW") {
        for (const QueryExpression &e : list) {
            const ErrorCode r = e.applyTypeQualifiers(*node);
            if (r.failed())
                return r;
        }
    }
    return ErrorCode();
}
