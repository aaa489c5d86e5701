/*
 * Builds the grammar tables that drive the query parser, keeps the metadata of tables and complex
 * types, and turns access filter texts into SQL. The constructor fills the grammar once from rows
 * of names. Statement rules go straight into a flat array, while expression rules go first into a
 * hash by packed key, which is then compiled into flat arrays. Methods that change metadata, or
 * hand out a table that can be changed, first drop the SQL kept from earlier translations. The two
 * SQL caches share one mutex, while the metadata containers are used here without a lock.
 */
#include "translatorcore.h"

#include "enginetext.h"
#include "grammarids.h"
#include "tokenkinds.h"

#include <algorithm>

using namespace mqtext;

namespace {

// One expression rule as text: in a state, for a token class and within a group, go to the next
// state and run the actions. State, class and group together are the key.
struct ExpressionRow
{
    const char *state;
    const char *tokenClass;
    const char *next;
    // Action names separated by commas without spaces, such as "checkLoneStar,addExpresion". They
    // are kept in this order.
    const char *actions;
    const char *group;
};

// Row order matters: of two rows with the same state, class and group the first one wins, and new
// states and groups get their ids in the order they are first met.
const ExpressionRow expressionRows[] = {
#include "expressiongrammar.inc"
};

// The position of a name in the array is its enum value, so the arrays must follow the enum order.
// Slot 0 is the empty name and is skipped by the search.
template <int N>
quint8 indexOfName(const char *const (&names)[N], const QByteArray &name)
{
    for (int i = 1; i < N; ++i)
        if (name == names[i])
            return quint8(i);
    // An unknown name also gives 0, the same as no action, so a misspelled action in a grammar row
    // is not reported here.
    return 0;
}

} // namespace

// Turns an action name of the expression grammar into its ClauseAction number by position:
// "addBuff" gives 1, "addBuffValue" gives 2. The spelling must match the grammar rows exactly,
// "addExpresion" included.
quint8 clauseActionOf(const QByteArray &name)
{
    // In the order of ClauseAction.
    static const char *const names[] = {
        "", "addBuff", "addBuffValue", "addInExp", "addOperInExp", "addField", "addExpresion",
        "addStack", "delStack", "addFunc", "addParam", "setAlias", "addCAST", "addTypeExp", "addQuery",
        "addTable", "setAliasSource", "addCond", "addTypeJoin", "checkINAlias", "checkAlias",
        "checkBeginOper", "checkFirstNext", "checkDistinct", "checkOnly", "checkDo", "checkLoneStar",
        "clearExp", "error"};
    // This catches a name added on one side only. It can't see two names swapped, so the order has
    // to be kept by hand.
    static_assert(sizeof(names) / sizeof(names[0]) == CaError + 1, "one name per clause action");
    return indexOfName(names, name);
}

// The same lookup for statement rules, with numbers of its own: "addStack" is 1 here but 7 among
// the clause actions, so the two kinds of number must not be mixed.
quint8 statementActionOf(const QByteArray &name)
{
    // In the order of StatementAction.
    static const char *const names[] = {"", "addStack", "delStack", "addUnion", "newGroup", "setGroup",
                                        "setTypeUnionAll", "addBuff", "withRecursive",
                                        "checkOnConflict", "addQuery"};
    static_assert(sizeof(names) / sizeof(names[0]) == SaAddQuery + 1, "one name per statement action");
    return indexOfName(names, name);
}

TranslatorCore::TranslatorCore() : accessStore(new AccessFilterStore)
{
    buildGrammar();
}

TranslatorCore::~TranslatorCore() = default;

// Fills all the parser's tables. The order of steps counts: known states and groups take their ids
// before the rows are read, kind sets are sorted before they are searched, and the expression
// rules are compiled last.
void TranslatorCore::buildGrammar()
{
    // One statement rule as text. An empty action means none; action1 is stored ahead of action2.
    struct StatementRow
    {
        const char *state;
        const char *kind;
        const char *next;
        const char *action1;
        const char *action2;
    };
    // A pair of state and kind without a row keeps -1 in its cell. Example: in "query", UNION_KW
    // runs newGroup and addUnion and goes to "union"; there ALL_KW runs setTypeUnionAll and stays,
    // and SELECT_KW runs addQuery and returns to "query".
    const StatementRow statementRows[] = {
        {"BEGIN_SYS", "SELECT_KW", "query", "addQuery", ""},
        {"BEGIN_SYS", "INSERT_KW", "queryInsert", "addQuery", ""},
        {"BEGIN_SYS", "UPDATE_KW", "query", "addQuery", ""},
        {"BEGIN_SYS", "DELETE_KW", "queryDelete", "addQuery", ""},
        {"BEGIN_SYS", "BKTL_PN", "BEGIN_SYS", "addStack", ""},
        {"BEGIN_SYS", "BKTR_PN", "BEGIN_SYS", "delStack", ""},
        {"BEGIN_SYS", "WITH_KW", "query", "setGroup", ""},
        {"query", "FROM_KW", "query", "newGroup", ""},
        {"query", "WHERE_KW", "query", "newGroup", ""},
        {"query", "GROUP_KW", "query", "newGroup", ""},
        {"query", "ORDER_KW", "query", "newGroup", ""},
        {"query", "LIMIT_KW", "query", "newGroup", ""},
        {"query", "OFFSET_KW", "query", "newGroup", ""},
        {"query", "VALUES_KW", "query", "newGroup", ""},
        {"query", "UNION_KW", "union", "newGroup", "addUnion"},
        {"query", "INTERSECT", "union", "newGroup", "addUnion"},
        {"query", "EXCEPT", "union", "newGroup", "addUnion"},
        {"query", "SET_KW", "query", "newGroup", ""},
        {"query", "BKTL_PN", "query", "addStack", ""},
        {"query", "BKTR_PN", "query", "delStack", ""},
        {"query", "SELECT_KW", "query", "addQuery", ""},
        {"query", "DO_KW", "query", "newGroup", ""},
        {"query", "ON_KW", "query", "checkOnConflict", ""},
        {"query", "RETURNING_KW", "query", "newGroup", ""},
        {"query", "RECURSIVE_KW", "query", "withRecursive", ""},
        {"queryInsert", "INTO_KW", "queryInsert", "", ""},
        {"queryInsert", "BKTL_PN", "query", "addStack", "newGroup"},
        {"queryDelete", "FROM_KW", "query", "", ""},
        {"union", "ALL_KW", "union", "setTypeUnionAll", ""},
        {"union", "SELECT_KW", "query", "addQuery", ""},
    };
    // Statement states in the order of StatementState.
    const char *const statementStateNames[] = {"BEGIN_SYS", "query", "queryInsert", "queryDelete", "union"};
    for (int i = 0; i < SsCount; ++i)
        statementStates.insert(statementStateNames[i], i);
    // One cell for each pair of state and token kind, at state * Count + kind. It holds an index
    // into statementRules, or -1 for no rule.
    statementCells.fill(-1, SsCount * TokenKind::Count);
    for (const StatementRow &row : statementRows) {
        const int state = statementStates.value(row.state, -1);
        const int kind = tokenKindId(row.kind);
        Q_ASSERT(state >= 0 && kind >= 0);
        qint16 &cell = statementCells[state * TokenKind::Count + kind];
        // The first row for a pair wins; a later one is dropped.
        if (cell >= 0)
            continue;
        GrammarTransition t;
        t.nextState = statementStates.value(row.next, -1);
        Q_ASSERT(t.nextState >= 0);
        for (const char *action : {row.action1, row.action2})
            if (*action)
                t.actions.append(statementActionOf(action));
        // The size before the append is the index the new rule is about to get, so these two lines
        // must keep their order.
        cell = qint16(statementRules.size());
        statementRules.append(t);
    }

    // The states and groups the parser's code names come first.
    for (const char *name : {"begin", "comma", "beginFunc", "from", "by", "with"})
        expressionStateId(name, true);
    // States and groups are numbered apart, each from 0, so the same name can have two ids: "with"
    // is state 5 but group 10.
    for (const char *name : {"all", "object", "cond", "from", "order", "group", "func", "fieldsInsert",
                             "conflict", "offset", "with"})
        groupId(name, true);
    // Both maps must hold just the known names at this point. An entry added to a list above needs
    // its enum constant at the same position.
    Q_ASSERT(expressionStates.size() == EsKnownCount && groups.size() == GrKnownCount);
    kindClass.resize(TokenKind::Count);
    for (const ExpressionRow &row : expressionRows)
        addExpressionTransition(row.state, row.tokenClass, row.next, row.actions, row.group);

    // A bare "*" is a complete select item ("SELECT *", "SELECT a, *").
    const int loneStarRules = expressionRules.size();
    // Added after the grammar rows, so a row that already has the same state, class and group
    // stays in force and no rule is made here.
    addExpressionTransition("operation", "END_SYS", "end", "checkLoneStar,addExpresion", "object");
    addExpressionTransition("operation", "COMMA_PN", "begin", "checkLoneStar,addExpresion", "object");
    // Remembers the indexes of the rules just added, so that compileExpressionGrammar can tell
    // them from the rest.
    for (int rule = loneStarRules; rule < expressionRules.size(); ++rule)
        selectItemRules.insert(rule);

    operationKinds = {"PLUS_PN", "MINUS_PN", "DIVISION_PN", "STAR_PN", "HPLANE2_PN", "AND_KW",
                      "OR_KW", "MINUS_RSWL_PN", "MINUS_RSWL_RSWL_PN", "AT_RSWL_PN"};
    compareKinds = {"RSWL_PN", "LSWL_PN", "RSWL_EQU_PN", "LSWL_EQU_PN", "EQU_OP",
                    "NEGATIVE_EQU_PN", "IS_KW", "LIKE_KW", "ILIKE_KW", "AT2_PN"};
    valueKinds = {"DIGITAL", "VALUE", "CONST_NULL", "CONST_TRUE", "CONST_FALSE",
                  "CURRENT_DATE_KW", "CURRENT_TIMESTAMP_KW"};
    joinKinds = {"CROSS_KW", "FULL_KW", "INNER_KW", "LEFT_KW", "RIGHT_KW"};
    // classOfKind searches these sets with containsSorted, so they must be in order before the
    // loops below call it.
    for (auto *set : {&operationKinds, &compareKinds, &valueKinds, &joinKinds})
        std::sort(set->begin(), set->end());
    // The class of every kind in a set, looked up once per token.
    for (auto *set : {&operationKinds, &compareKinds, &valueKinds, &joinKinds}) {
        for (const QByteArray &kind : qAsConst(*set))
            kindClasses.insert(kind, classOfKind(kind));
    }
    // The same classes again, now by kind number, so that the parser need not compare names. The
    // class names VALUE, OPERATION, COMPARE and TYPEJOIN_SYS are token kinds too and therefore
    // have numbers.
    for (int kind = 0; kind < TokenKind::Count; ++kind)
        setKindClass(kind);

    listOperators = QStringList{QStringLiteral("IN"), QStringLiteral("В"), QStringLiteral("HIERARCHY"),
                     QStringLiteral("ВИЕРАРХИИ"), QStringLiteral("RHIERARCHY"),
                     QStringLiteral("ВОБРАТНОЙИЕРАРХИИ")};
    std::sort(listOperators.begin(), listOperators.end());
    functionNames = QStringList{
        QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("DATE_PART"),
        QStringLiteral("TO_CHAR"), QStringLiteral("AVG"), QStringLiteral("STRING_AGG"),
        QStringLiteral("SUM"), QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("ROUND"),
        QStringLiteral("COUNT"), QStringLiteral("EVERY"), QStringLiteral("SUBSTR"),
        QStringLiteral("POSITION"), QStringLiteral("ПОЗИЦИЯ"), QStringLiteral("LENGTH"),
        QStringLiteral("CAST"), QStringLiteral("TRUNC"), QStringLiteral("VIEW"),
        QStringLiteral("ПРЕДСТАВЛЕНИЕ"), QStringLiteral("M_RAW"), QStringLiteral("M_GET_OPTION"),
        QStringLiteral("M_TYPE_ALIAS"), QStringLiteral("M_EXEC"), QStringLiteral("ROW"),
        QStringLiteral("TRIM"), QStringLiteral("M_OPTIONAL"), QStringLiteral("M_OPTIONAL_FALSE"),
        QStringLiteral("M_MATCH"), QStringLiteral("ON"), QStringLiteral("EXP"), QStringLiteral("LN"),
        QStringLiteral("LOG"), QStringLiteral("ПОРЯДКОВЫЙНОМЕР"), QStringLiteral("SERIALNUMBER"),
        QStringLiteral("ARRAY_AGG"), QStringLiteral("TO_TSQUERY"), QStringLiteral("TO_TSVECTOR"),
        QStringLiteral("TS_RANK"), QStringLiteral("TS_RANK_CD"), QStringLiteral("TS_HEADLINE"),
        QStringLiteral("JSONB_PRETTY"), QStringLiteral("JSONB_OBJECT"),
        QStringLiteral("JSONB_OBJECT_KEYS"), QStringLiteral("JSONB_EXTRACT_PATH"),
        QStringLiteral("JSONB_EXTRACT_PATH_TEXT"), QStringLiteral("JSONB_ARRAY_LENGTH"),
        QStringLiteral("JSONB_ARRAY_ELEMENTS"), QStringLiteral("JSONB_ARRAY_ELEMENTS_TEXT"),
        QStringLiteral("JSONB_BUILD_ARRAY"), QStringLiteral("JSONB_BUILD_OBJECT"),
        QStringLiteral("STRING_TO_ARRAY"), QStringLiteral("M_IS_INTERSECT"), QStringLiteral("M_ARRAY"),
        QStringLiteral("ANY")};
    // The list operators count as function names as well. They are appended before the sort, since
    // the joined list has to be in order as a whole.
    functionNames += listOperators;
    std::sort(functionNames.begin(), functionNames.end());
    castTypes = QStringList{QStringLiteral("BOOL"), QStringLiteral("BIGINT"), QStringLiteral("VARCHAR"),
                 QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"),
                 QStringLiteral("TEXT"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
                 QStringLiteral("NUMERIC"), QStringLiteral("FLOAT"), QStringLiteral("JSONB")};
    std::sort(castTypes.begin(), castTypes.end());
    // Set only now, so that the rows above don't each trigger a compile. From here on
    // addExpressionTransition recompiles after each rule it adds.
    grammarBuilt = true;
    compileExpressionGrammar();
}

// Turns the hash of expression rules into arrays. clauseCells gives, for state and class, the
// start of a block in clauseGroupRules, and the block has one slot per group. With 12 groups the
// third block starts at 24 and its group 1 is slot 25. Everything is rebuilt from the start,
// because a new state or group changes the sizes.
void TranslatorCore::compileExpressionGrammar()
{
    clauseStateCount = expressionStates.size();
    clauseGroupCount = groups.size();
    clauseCells.fill(-1, clauseStateCount * TokenKind::Count);
    clauseGroupRules.clear();
    for (auto it = expressionCells.cbegin(); it != expressionCells.cend(); ++it) {
        const quint32 key = it.key();
        // Undoes the packing of addExpressionTransition: key 0x00020501 is state 2, class 5, group
        // 1. Group 0xff is the marker entry, which has no rule.
        const int group = int(key & 0xff);
        if (group == 0xff)
            continue;
        const int cell = int(key >> 16) * TokenKind::Count + int((key >> 8) & 0xff);
        if (clauseCells.at(cell) < 0) {
            // The block starts at the current end of the array, so the start is stored before the
            // block is inserted. Its slots begin as -1, no rule for that group.
            clauseCells[cell] = clauseGroupRules.size();
            clauseGroupRules.insert(clauseGroupRules.size(), clauseGroupCount, qint16(-1));
        }
        clauseGroupRules[clauseCells.at(cell) + group] = qint16(it.value());
    }
    // Marks the cells whose rules all come from selectItemRules, where the state takes the class
    // for nothing but a bare "*".
    selectItemOnlyCells.fill(false, clauseCells.size());
    for (int cell = 0; cell < clauseCells.size(); ++cell) {
        const int first = clauseCells.at(cell);
        if (first < 0)
            continue;
        // This can't stay true for want of rules: a block exists only because at least one rule
        // was put into it.
        bool only = true;
        for (int group = 0; group < clauseGroupCount && only; ++group) {
            const int rule = clauseGroupRules.at(first + group);
            only = rule < 0 || selectItemRules.contains(rule);
        }
        selectItemOnlyCells[cell] = only;
    }
}

// Adds one rule under a key packed from state (upper 16 bits), class (8 bits) and group (8 bits).
// If the key is taken, the earlier rule stays.
void TranslatorCore::addExpressionTransition(const QByteArray &state, const QByteArray &tokenClass,
                                             const QByteArray &nextState, const QByteArray &actions,
                                             const QByteArray &group)
{
    // A class that names no kind of token matches no token.
    const int cls = tokenKindId(tokenClass);
    // Leaves before the state and group names are looked up, so a skipped row creates no ids.
    if (cls < 0)
        return;
    const quint32 key = (quint32(expressionStateId(state, true)) << 16) | (quint32(cls) << 8)
                        | quint32(groupId(group, true));
    if (expressionCells.contains(key))
        return;
    GrammarTransition t;
    t.nextState = expressionStateId(nextState, true);
    for (const QByteArray &action : splitString(actions, ','))
        t.actions.append(clauseActionOf(action));
    // The rule's index is the size before the append below.
    expressionCells.insert(key, expressionRules.size());
    // (state, class) with group 0xff marks that the state takes the class
    // in some group.
    expressionCells.insert(key | 0xff, -1);
    expressionRules.append(t);
    // The flat arrays don't follow the hash by themselves; without this a rule added later would
    // be missing from them.
    if (grammarBuilt)
        compileExpressionGrammar();
}

// Gives the id of a state name. With add set, an unknown name gets the next free number, so ids
// run from 0 without gaps and can index arrays. Without it the answer is -1 and nothing changes.
int TranslatorCore::expressionStateId(const QByteArray &name, bool add)
{
    const auto hit = expressionStates.constFind(name);
    if (hit != expressionStates.cend())
        return hit.value();
    if (!add)
        return -1;
    const int id = expressionStates.size();
    expressionStates.insert(name, id);
    return id;
}

// Works like expressionStateId, for groups.
int TranslatorCore::groupId(const QByteArray &name, bool add)
{
    const auto hit = groups.constFind(name);
    if (hit != groups.cend())
        return hit.value();
    if (!add)
        return -1;
    const int id = groups.size();
    // 0xff is taken by the marker key, and a larger id would spill into the class bits, so the
    // highest group id is 254.
    Q_ASSERT(id < 0xff);
    groups.insert(name, id);
    return id;
}

// Needs kindClass at its full size and the kind sets sorted.
void TranslatorCore::setKindClass(int kind)
{
    kindClass[kind] = tokenKindId(classOfKind(tokenKindName(kind)));
}

// Searches the sorted sets; a kind in none of them is its own class. PLUS_PN gives OPERATION,
// COMMA_PN gives COMMA_PN.
QByteArray TranslatorCore::classOfKind(const QByteArray &kind) const
{
    if (containsSorted(valueKinds, kind))
        return "VALUE";
    if (containsSorted(operationKinds, kind))
        return "OPERATION";
    if (containsSorted(compareKinds, kind))
        return "COMPARE";
    if (containsSorted(joinKinds, kind))
        return "TYPEJOIN_SYS";
    return kind;
}

// Gives the same answer as classOfKind with one hash lookup, since kindClasses holds the members
// of the four sets.
QByteArray TranslatorCore::tokenClass(const Token &token) const
{
    const auto found = kindClasses.constFind(token.kind);
    return found == kindClasses.cend() ? token.kind : found.value();
}

bool TranslatorCore::isJoinKind(const QByteArray &kind) const
{
    return containsSorted(joinKinds, kind);
}

// ---- metadata -------------------------------------------------------------

void TranslatorCore::clearTables()
{
    // accessSql is keyed by the address of a table. Entries left behind would point to destroyed
    // tables and could match a new table placed at the same address.
    forgetFilterSql();
    tables.clear();
    tableAliases.clear();
}

void TranslatorCore::clearComplexTypes()
{
    forgetFilterSql();
    complexTypes.clear();
}

// An alias that is already present keeps its table, and the other arguments are then not used for
// it; the standard fields are added in both cases. The first alias given for an id stays the one
// that tableForId uses.
void TranslatorCore::addTable(const QString &alias, quint64 id, const QString &nameShort,
                              const QString &nameFull, const QByteArray &nameEntity,
                              const QString &nameSchema, const QString &typeNameShort,
                              const QString &typeNameFull, const QString &aliasType,
                              const QString &moduleName, quint64 idType, quint64 idDictClassif,
                              bool isMeta)
{
    forgetFilterSql();
    auto it = tables.find(alias);
    if (it == tables.end())
        it = tables.emplace(alias, DBTableInner(id, alias, nameShort, nameFull, nameEntity,
                                                nameSchema, typeNameShort, typeNameFull,
                                                aliasType, moduleName, idType, idDictClassif,
                                                isMeta)).first;
    it->second.addStandardFields();
    if (!tableAliases.contains(id))
        tableAliases.insert(id, alias);
}

// Doesn't enter the table's id in tableAliases, so a lookup by id needs addTableAlias as well.
void TranslatorCore::addTable(const QString &alias, const QVariantMap &record)
{
    forgetFilterSql();
    if (tables.find(alias) == tables.end())
        tables.emplace(alias, DBTableInner(record));
}

// The first alias for an id wins. The table itself need not exist yet; until it does, a lookup by
// id gives null.
void TranslatorCore::addTableAlias(quint64 id, const QString &alias)
{
    forgetFilterSql();
    if (!tableAliases.contains(id))
        tableAliases.insert(id, alias);
}

// The first list for an id stays; to replace it, clearComplexTypes has to come first.
void TranslatorCore::addComplexType(quint64 id, const QVector<FieldTypeInner> &types)
{
    forgetFilterSql();
    if (!complexTypes.contains(id))
        complexTypes.insert(id, types);
}

// Resolves the link fields of meta tables, whose nameBaseType holds a purpose name at this point.
// A purpose found in the map becomes a "link" to that table id, and an unknown one becomes a
// "string". The purpose name is overwritten, so a second run has nothing left to look up.
void TranslatorCore::addModelDataUnitFields(const QHash<QByteArray, quint64> &purposes)
{
    forgetFilterSql();
    for (auto &entry : tables) {
        DBTableInner &table = entry.second;
        if (!table.isMeta)
            continue;
        for (DBFieldInner &field : table.fields) {
            if (!field.type.alias.contains(QLatin1String("link")))
                continue;
            const auto hit = purposes.constFind(field.type.nameBaseType);
            if (hit != purposes.cend()) {
                field.type.idLinkTable = hit.value();
                field.type.nameBaseType = "link";
            } else {
                field.type.nameBaseType = "string";
            }
        }
    }
}

// The caller may change the table through the pointer, so the kept SQL is dropped first. That
// happens at the call: a change made later through a stored pointer drops nothing. Null if the
// alias is unknown.
DBTableInner *TranslatorCore::findTable(const QString &alias)
{
    forgetFilterSql();
    return tableFor(alias);
}

DBTableInner *TranslatorCore::findTableById(quint64 id)
{
    forgetFilterSql();
    return tableForId(id);
}

// The plain lookup, which leaves the kept SQL alone.
DBTableInner *TranslatorCore::tableFor(const QString &alias)
{
    const auto it = tables.find(alias);
    return it == tables.end() ? nullptr : &it->second;
}

// Goes from id to alias to table, and gives null if either step finds nothing.
DBTableInner *TranslatorCore::tableForId(quint64 id)
{
    const auto hit = tableAliases.constFind(id);
    if (hit == tableAliases.cend())
        return nullptr;
    return tableFor(hit.value());
}

void TranslatorCore::forgetFilterSql()
{
    QMutexLocker locker(&filterSqlMutex);
    filterSql.clear();
    accessSql.clear();
}

// Drops the SQL kept by table and action, but leaves filterSql, whose keys hold the user id and
// the filter text.
void TranslatorCore::forgetAccessSql()
{
    QMutexLocker locker(&filterSqlMutex);
    accessSql.clear();
}

bool TranslatorCore::keptAccessSql(const DBTableInner *table, const QByteArray &action, AccessSql &kept)
{
    QMutexLocker locker(&filterSqlMutex);
    const auto hit = accessSql.constFind(qMakePair(table, action));
    if (hit == accessSql.cend())
        return false;
    // Copied while the lock is held, as another thread may clear the hash right after.
    kept = hit.value();
    return true;
}

void TranslatorCore::keepAccessSql(const DBTableInner *table, const QByteArray &action, const AccessSql &sql)
{
    QMutexLocker locker(&filterSqlMutex);
    // Tables x actions are few; the bound only guards against growth
    // without end.
    if (accessSql.size() >= 4096)
        accessSql.clear();
    accessSql.insert(qMakePair(table, action), sql);
}

QStringList TranslatorCore::getTableAliases() const
{
    QStringList aliases;
    for (const auto &entry : tables)
        aliases.append(entry.first);
    return aliases;
}

QHash<QString, DBTableInner> TranslatorCore::getTables() const
{
    QHash<QString, DBTableInner> copy;
    for (const auto &entry : tables)
        copy.insert(entry.first, entry.second);
    return copy;
}

// A null table and an unknown field both give an empty string.
QString TranslatorCore::getFieldShortName(const DBTableInner *table, const QString &fieldAlias) const
{
    if (!table)
        return QString();
    const DBFieldInner *field = table->findField(fieldAlias);
    return field ? field->nameShort : QString();
}

// ---- access filters -------------------------------------------------------

AccessFilter AccessFilter::fromVariant(const QVariantMap &map)
{
    // A missing key gives an empty string, not an error.
    return AccessFilter(map.value(QStringLiteral("action")).toString().toUtf8(),
                        map.value(QStringLiteral("filter")).toString());
}

QVariantMap AccessFilter::toVariant() const
{
    QVariantMap map;
    map.insert(QStringLiteral("action"), QString::fromUtf8(action));
    map.insert(QStringLiteral("filter"), filter);
    return map;
}

// An entity that already has a list keeps it; the new list is not merged in.
void AccessFilterStore::addEntity(const QByteArray &entity, const QVector<AccessFilter> &list)
{
    if (!filters.contains(entity))
        filters.insert(entity, list);
}

// Gives the filter texts of one entity and action with the user's id written in. For user 42,
// "owner = #userId" becomes "owner = 42". An unknown entity and one without filters for the action
// both give an empty list.
QStringList AccessFilterStore::getFilters(const QByteArray &entity, const QByteArray &action) const
{
    QStringList texts;
    const auto hit = filters.constFind(entity);
    if (hit == filters.cend())
        return texts;
    const QString user = mqtext::number(currentUserId);
    for (const AccessFilter &f : hit.value()) {
        if (f.action != action)
            continue;
        // Works on a copy, so the stored filter keeps its placeholders for the next user.
        QString text = f.filter;
        replaceAll(text, QStringLiteral("#currentUserId"), user);
        replaceAll(text, QStringLiteral("#userId"), user);
        texts.append(text);
    }
    return texts;
}

// Replaces the whole store from a map of entity to a list of action and filter pairs, the form
// toVariant writes. Clearing comes first because addEntity would otherwise keep the old lists.
void AccessFilterStore::setFromVariant(const QVariantMap &map)
{
    clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QVector<AccessFilter> list;
        for (const QVariant &item : it.value().toList())
            list.append(AccessFilter::fromVariant(item.toMap()));
        addEntity(it.key().toUtf8(), list);
    }
}

QVariantMap AccessFilterStore::toVariant() const
{
    QVariantMap map;
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        QVariantList list;
        for (const AccessFilter &f : it.value())
            list.append(f.toVariant());
        map.insert(QString::fromUtf8(it.key()), list);
    }
    return map;
}

// Turns a filter into SQL by one of three ways: text after the word NATIVE is taken as it stands,
// a text translated before comes from filterSql, and the rest is parsed and generated. On failure
// sql is left unchanged and nothing is kept.
ErrorCode TranslatorCore::translateFilter(QString &filterText, QString &sql)
{
    if (filterText.isEmpty())
        return ErrorCode(1);
    // Changes the caller's string. It runs before the key is made, so texts that differ only in
    // the trimmed spaces share one entry.
    trimSpaces(filterText);
    // "NATIVE" in any case, as the upper case of the first six units.
    bool native = filterText.size() >= 6;
    for (int i = 0; native && i < 6; ++i)
        native = filterText.at(i).toUpper() == QLatin1Char("NATIVE"[i]);
    if (native) {
        // The blank after the word stays: "NATIVE a = 1" gives " a = 1".
        const QString rest = filterText.mid(6);
        if (rest.isEmpty())
            return ErrorCode(1, QString(), 6);
        sql = rest;
        return ErrorCode();
    }
    // The SQL is kept per user: the parser writes the user's id for
    // "#CurrentUserId" in any letter case, which the store's replacement
    // (exact case) leaves in the text.
    const QString key = mqtext::number(currentUserId()) + QLatin1Char(' ') + filterText;
    {
        // Held for the lookup alone, so that a long parse doesn't block other threads. Two threads
        // may then translate the same text, and the later insert simply replaces the earlier one.
        QMutexLocker locker(&filterSqlMutex);
        const auto kept = filterSql.constFind(key);
        if (kept != filterSql.cend()) {
            sql = kept.value();
            return ErrorCode();
        }
    }
    QueryInfoPtr root;
    const ErrorCode result = parseStatement(filterText, root);
    if (result.failed())
        return result;
    if (root->queryType.isEmpty()) {
        root->releaseLinks();
        return ErrorCode(3, QStringLiteral("не определен тип запроса"), 0);
    }
    const ErrorCode generated = generateSql(root, true, true, true);
    if (generated.code != 0) {
        root->releaseLinks();
        return generated;
    }
    // Taken out of root before root is released.
    sql = root->sqlText;
    root->release();
    // Filters are few (per entity, action and user); the bound only guards
    // against texts made up without end.
    QMutexLocker locker(&filterSqlMutex);
    if (filterSql.size() >= 4096)
        filterSql.clear();
    filterSql.insert(key, sql);
    return ErrorCode();
}

// Parses a text and also requires a known statement type. root can be filled even when this second
// check fails.
ErrorCode TranslatorCore::parseText(const QString &text, QueryInfoPtr &root)
{
    const ErrorCode result = parseStatement(text, root);
    if (result.failed())
        return result;
    return checkStatementKind(root);
}

// An empty queryType means the parse ended without finding out what kind of statement it is; that
// is error code 3 at position 0.
ErrorCode TranslatorCore::checkStatementKind(const QueryInfoPtr &root) const
{
    if (root->queryType.isEmpty())
        return ErrorCode(3, QStringLiteral("Не определен тип запроса!"), 0);
    return ErrorCode();
}

ErrorCode TranslatorCore::parseStatement(const QString &text, QueryInfoPtr &root)
{
    return parseStatementWith(text, root, nullptr);
}
