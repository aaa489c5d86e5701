#pragma once

#include "errorcode.h"
#include "queryinfo.h"
#include "token.h"
#include "translatorcache.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QStack>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <unordered_map>

// One cell of either grammar table: the next state and the actions, all
// as numbers (states and groups are numbered by the core that reads the
// grammar, actions are ClauseAction / StatementAction of parser.cpp).
struct GrammarTransition
{
    qint32 nextState = -1;
    QVector<quint8> actions;
};

// One access filter: the action it allows and the meta query (or "NATIVE"
// SQL) that selects the uuids of the allowed rows.
struct ZVMETAQUERY_EXPORT AccessFilter
{
    QByteArray action;
    QString filter;

    AccessFilter() = default;
    AccessFilter(const QByteArray &action, const QString &filter) : action(action), filter(filter) {}
    static AccessFilter fromVariant(const QVariantMap &map);
    QVariantMap toVariant() const;
};

// The current user and, per entity name, the ordered access filters.
class ZVMETAQUERY_EXPORT AccessFilterStore
{
public:
    quint64 currentUserId = 0;
    QHash<QByteArray, QVector<AccessFilter>> filters;

    void addEntity(const QByteArray &entity, const QVector<AccessFilter> &list);
    void clear() { filters.clear(); }
    bool hasFilters(const QByteArray &entity) const { return filters.contains(entity); }
    QStringList getFilters(const QByteArray &entity, const QByteArray &action) const;
    void setFromVariant(const QVariantMap &map);
    QVariantMap toVariant() const;
};

// The SQL fragments of one generated expression.
struct ExpressionSql
{
    QString text;
    QString viewText;
    QString typeText;
    QString typeAliasText;
    QByteArray sqlType;
    QString fromText;
    bool isRaw = false;

    void clear() { *this = ExpressionSql(); }
};

using BracketStack = QStack<QByteArray>;

struct QStringHasher
{
    size_t operator()(const QString &s) const { return qHash(s); }
};

// A user's password digest and salt ("Пароль", "Соль" of "Пользователи")
// reach no reader, the administrator and privileged queries included: in a
// select list or a RETURNING list they read as NULL, anywhere else (a
// condition, a sort, a grouping, a star over the users, a value copied into
// another column) they fail the statement. While one of these lives on a
// thread, that thread's translations read them as stored: the login check
// alone holds one, in program code that no script and no query text reaches.
class ZVMETAQUERY_EXPORT UsersSecretsReading
{
public:
    UsersSecretsReading();
    ~UsersSecretsReading();
    UsersSecretsReading(const UsersSecretsReading &) = delete;
    UsersSecretsReading &operator=(const UsersSecretsReading &) = delete;

    // Whether the translations on this thread read them as stored.
    static bool active();
};

// The meta-query engine: grammar and name tables, the metabase's tables and
// types, and the current user's access rights. One per process; its tables
// are read-only after construction and translations only read it.
class ZVMETAQUERY_EXPORT TranslatorCore
{
public:
    // The deepest nesting of sub-queries and function calls a text may
    // have, each of them one level: a deeper text is refused with error 2.
    static constexpr int maxNestingDepth = 256;
    // The most names a field path may have (the source's alias, each link
    // and the field): a longer path is refused with error 2.
    static constexpr int maxPathLength = 256;
    // The most WITH queries one statement may define: each lists those
    // before it, so a longer list is refused with error 2.
    static constexpr int maxWithQueries = 256;
    // The most characters of sub-query SQL a translation holds at one time
    // (generated and not yet written into its statement): past it the
    // text is refused with error 3.
    static constexpr int maxSqlLength = 16 * 1024 * 1024;

    TranslatorCore();
    ~TranslatorCore();
    TranslatorCore(const TranslatorCore &) = delete;
    TranslatorCore &operator=(const TranslatorCore &) = delete;

    // Metadata.
    void clearTables();
    void clearComplexTypes();
    void addTable(const QString &alias, quint64 id, const QString &nameShort, const QString &nameFull,
                  const QByteArray &nameEntity, const QString &nameSchema,
                  const QString &typeNameShort, const QString &typeNameFull,
                  const QString &aliasType, const QString &moduleName, quint64 idType,
                  quint64 idDictClassif, bool isMeta);
    void addTable(const QString &alias, const QVariantMap &record);
    void addTableFromMap(const QString &alias, const QVariantMap &record) { addTable(alias, record); }
    void addTableAlias(quint64 id, const QString &alias);
    // The translator interface registers under these names.
    void addAliasTable(quint64 id, const QString &alias) { addTableAlias(id, alias); }
    void addComplexType(quint64 id, const QVector<FieldTypeInner> &types);
    void addModelDataUnitFields(const QHash<QByteArray, quint64> &purposes);

    // For callers that may change the record: the kept filter translations
    // are forgotten. The translation's own lookups use tableFor/tableForId.
    DBTableInner *findTable(const QString &alias);
    DBTableInner *findTableById(quint64 id);
    DBTableInner *tableFor(const QString &alias);
    DBTableInner *tableForId(quint64 id);
    QStringList getTableAliases() const;
    bool isComplexType(quint64 id) const { return complexTypes.contains(id); }
    QVector<FieldTypeInner> getComplexType(quint64 id) const { return complexTypes.value(id); }
    bool isJoinKind(const QByteArray &kind) const;
    bool isKnownLink(const QByteArray &kind) const { return isJoinKind(kind); }
    QString getFieldShortName(const DBTableInner *table, const QString &fieldAlias) const;
    QHash<QString, DBTableInner> getTables() const;
    QHash<quint64, QString> getAliasesTables() const { return tableAliases; }
    QHash<quint64, QVector<FieldTypeInner>> getComplexTypes() const { return complexTypes; }

    // Options read by M_GET_OPTION: option name to the SQL text of its value.
    void setOption(const QString &name, const QString &sqlText)
    {
        options.insert(name, sqlText);
        forgetFilterSql();
    }

    // Access rights. Every change forgets the kept SQL of the filters.
    void setCurrentUserId(quint64 id)
    {
        accessStore->currentUserId = id;
        forgetAccessSql();
    }
    quint64 currentUserId() const { return accessStore->currentUserId; }
    void setFullAccess(bool value) { fullAccess = value; }
    bool isFullAccess() const { return fullAccess; }
    void clearObjectsAccess()
    {
        accessStore->clear();
        forgetAccessSql();
    }
    void setObjectAccess(const QByteArray &entity, const QVector<AccessFilter> &list)
    {
        accessStore->addEntity(entity, list);
        forgetAccessSql();
    }
    void addObjectAccess(const QByteArray &entity, const QVector<AccessFilter> &list)
    {
        setObjectAccess(entity, list);
    }
    void setObjectsAccessFromVariant(const QVariant &value)
    {
        accessStore->setFromVariant(value.toMap());
        forgetAccessSql();
    }
    QVariant getObjectsAccessVariant() const { return accessStore->toVariant(); }
    const AccessFilterStore &access() const { return *accessStore; }
    ErrorCode translateFilter(QString &filterText, QString &sql);

    // Translation steps.
    TokenList tokenize(const QString &text) const { return splitIntoTokens(text); }
    ErrorCode parse(const TokenList &tokens, quint64 &position, const QueryInfoPtr &node,
                    BracketStack &stack, const QByteArray &startState, const QByteArray &startKey);
    ErrorCode closeClause(const QByteArray &key, TokenList &buffer, const QueryInfoPtr &node,
                          quint64 position);
    ErrorCode parseClauseList(TokenList &tokens, QVector<QueryExpression> &list,
                              const QueryInfoPtr &node, const QByteArray &group,
                              const QByteArray &startState);
    ErrorCode parseClauseExpression(TokenList &tokens, QueryExpression &target,
                                    const QueryInfoPtr &node, const QByteArray &group,
                                    const QByteArray &startState);
    ErrorCode parseClause(TokenList &tokens, QVector<QueryExpression> &list, const QueryInfoPtr &node,
                          quint64 &position, BracketStack &stack, const QByteArray &group,
                          const QByteArray &startState);
    QByteArray tokenClass(const Token &token) const;
    QByteArray classOfKind(const QByteArray &kind) const;
    void addExpressionTransition(const QByteArray &state, const QByteArray &tokenClass,
                                 const QByteArray &nextState, const QByteArray &actions,
                                 const QByteArray &group);

    // Convenience for callers and tests: tokenizes and parses a whole
    // statement into a new root named "query0".
    ErrorCode parseText(const QString &text, QueryInfoPtr &root);
    // The same without the statement check, for stored texts.
    ErrorCode parseStatement(const QString &text, QueryInfoPtr &root);
    // A text parsed and its SQL written in one go, for a model used once:
    // the same SQL and errors as parseText and then generateSql(root,
    // simpleSQL, privilegMode, true). The parts of a UNION are written and
    // let go as the parser finishes each, while they are still in the
    // cache (written after the whole parse, each part's model was read back
    // from memory: a long UNION ALL's model outgrows the caches).
    ErrorCode translateText(const QString &text, QueryInfoPtr &root, bool simpleSQL, bool privilegMode);

    // SQL generation.
    // releaseWrittenParts: the model is not generated again (a translation
    // made once, released after): the parts of a UNION are let go one by
    // one as their SQL is written, and the node keeps none of them.
    ErrorCode generateSql(const QueryInfoPtr &node, bool simpleSQL, bool privilegMode,
                          bool releaseWrittenParts = false);
    // One statement's SQL, without the parts of a UNION after it.
    ErrorCode generateStatementSql(const QueryInfoPtr &node, bool simpleSQL, bool privilegMode);
    ErrorCode generateSelect(const QueryInfoPtr &node, bool simpleSQL, bool privilegMode);
    ErrorCode generateSelect(const QueryInfoPtr &node, bool simpleSQL);
    ErrorCode generateInsert(const QueryInfoPtr &node, bool privilegMode);
    ErrorCode generateUpdate(const QueryInfoPtr &node, bool privilegMode);
    ErrorCode generateDelete(const QueryInfoPtr &node, bool privilegMode);
    ErrorCode getWhereText(const QueryExpression &expression, const QueryInfoPtr &node,
                           bool privilegMode, QString &condition, QString &joins);
    // first: the entry written as the first one; entries before it are left
    // out (UPDATE writes its target separately).
    ErrorCode getTextFrom(const QueryInfoPtr &node, bool privilegMode, QString &fromText,
                          QString &conditions, int first = 0);
    // action: the right asked for; empty means the node's statement kind.
    // A part table's rows read by a SELECT are checked through a join of
    // their owners added to joins; with ownerJoin false (a condition that
    // must hold on its own, in a join's ON) through a sub-query instead.
    ErrorCode getAccessCondition(QString &condition, QString &joins, const QString &sqlAlias,
                                 const DBTableInner *table, const QueryInfoPtr &node,
                                 const QByteArray &action = QByteArray(), bool ownerJoin = true);
    // entry: the FROM entry taken as the main table; action as above.
    ErrorCode getMainTableAccessCondition(const QueryInfoPtr &node, QString &condition,
                                          QString &joins, int entry = 0, const QByteArray &action = QByteArray());
    // The INSERT right on the target (the UPDATE right when update is set):
    // error 31 without it; with a record filter, the condition the new or
    // changed row (named rowAlias) must meet.
    ErrorCode getInsertAccessCondition(const QueryInfoPtr &node, const DBTableInner *table,
                                       const QString &rowAlias, QString &condition, bool update = false);
    // The commit rights of a write on a table with the commit field
    // ("Зафиксирован"): a row stored uncommitted and written committed
    // needs COMMIT, stored committed and written uncommitted CANCELCOMMIT,
    // committed before and after EDITCOMMIT. before and after are SQL
    // booleans over the written row (named rowAlias); checks gets one
    // condition that is TRUE or refuses the statement, empty when the
    // table has no commit field or the user holds all three rights.
    ErrorCode getCommitRightsCheck(const QueryInfoPtr &node, const DBTableInner *table, const QString &rowAlias,
                                   const QString &before, const QString &after, QString &check);
    // The commit rights of a write of part-table rows: a row whose owner
    // (ownerIds: SQL expressions over the written row, named rowAlias, of
    // the owners before and after the write) is committed needs the
    // owner's EDITCOMMIT, its record filter asked of the row's owner. An
    // owner row written by the current transaction passes (the record
    // road's commit writes the owner, asking its rights, then its rows).
    // Empty when the owner has no commit field or the user holds EDITCOMMIT
    // without a filter.
    ErrorCode getPartCommitCheck(const QueryInfoPtr &node, const DBTableInner *table, const QString &rowAlias,
                                 const QStringList &ownerIds, QString &check);
    // The column of the commit field, empty when the table has none.
    static QString commitColumn(const DBTableInner *table);
    // The platform's own tables (zvmetaquery::isPlatformWrittenTable).
    static bool isPlatformWritten(const QByteArray &entity);
    // Error 31 for a write of a platform's own table without full access.
    ErrorCode platformWriteRefusal(const DBTableInner *table) const;
    // The register of the option values ("ЗначенияПараметровОкружения"):
    // its row of no user holds the values the administrator gave, and the
    // values of system options are his alone. Without full access (and out
    // of privilege mode) a read of the register sees that row with the
    // values of the options that are not system options only, and a write
    // keeps to the rows of users and stores no system option's value there.
    static bool isOptionValuesTable(const DBTableInner *table);
    // The FROM entry of a table read: the table itself, or the register as
    // a user reads it.
    QString readSource(const DBTableInner *table, const QString &sqlAlias, bool privilegMode) const;
    // The condition on a row of the register as written (empty when none
    // applies), and on the rows an UPDATE or DELETE may touch as stored.
    QString optionValuesWriteCheck(const DBTableInner *table, const QString &rowAlias, bool privilegMode) const;
    QString optionValuesStoredCondition(const DBTableInner *table, const QString &rowAlias, bool privilegMode) const;
    ErrorCode generateFieldPath(const QueryFNode *step, ExpressionSql &out, const QueryInfoPtr &node,
                                bool viewMode, bool simpleSQL, bool privilegMode);
    ErrorCode generateFieldStep(const QueryFNode *step, ExpressionSql &out, const QueryInfoPtr &node,
                                bool viewMode, bool simpleSQL, bool privilegMode);
    ErrorCode addLinkJoin(const QueryFNode *step, ExpressionSql &out, const QueryInfoPtr &node,
                          bool privilegMode);
    // viewColumns: when given, the position of each select item's display
    // column in the written column list (items without companions count as
    // one column; after a "*" the column is named, not counted); otherwise
    // every item is taken to have two companions.
    ErrorCode getOrderList(QStringList &list, QString &fromText, const QueryInfoPtr &node,
                           bool simpleSQL, bool privilegMode, const QVector<int> *viewColumns = nullptr);
    // columns, when given, gets every column the list sets with its value.
    ErrorCode getSetList(QStringList &list, const QueryInfoPtr &node,
                         QList<QPair<QString, QString>> *columns = nullptr);
    ErrorCode getConflictTarget(QString &text, const QueryJNodePtr &target, const QueryInfoPtr &node);
    QString elementToSql(const QueryExpression::ElementExpression &element, const QueryInfoPtr &node);
    void collectParameters(QStringList &list, const QVector<QueryExpression::ElementExpression> &elements,
                           const QueryInfoPtr &node);
    ErrorCode generateExpression(const QueryExpression &expression, ExpressionSql &out,
                                 const QueryInfoPtr &node, bool simple, bool privilegMode);

    // Kind sets and name lists, sorted.
    QVector<QByteArray> operationKinds;
    QVector<QByteArray> compareKinds;
    QVector<QByteArray> valueKinds;
    QVector<QByteArray> joinKinds;
    // Kind of a set above -> its class (VALUE, OPERATION, COMPARE, TYPEJOIN_SYS).
    QHash<QByteArray, QByteArray> kindClasses;
    QStringList castTypes;
    QStringList functionNames;
    QStringList listOperators;

private:
    friend class ClauseParser;

    // The SQL of a statement's UNION written part by part while it is
    // parsed (translateText).
    struct PartWriter
    {
        const QueryInfo *root = nullptr;
        bool simpleSQL = false;
        bool privilegMode = false;
        // The first node written, so the text holds its statement.
        bool started = false;
        QString text;
        // The first node's result, and the first failure of a write.
        ErrorCode rootResult;
        ErrorCode failure;
    };
    ErrorCode parseStatementWith(const QString &text, QueryInfoPtr &root, PartWriter *writer);
    ErrorCode checkStatementKind(const QueryInfoPtr &root) const;
    // At a UNION of the writer's root: the statement or part before it is
    // finished, and is written.
    void writeFinishedPart(PartWriter &writer, const QueryInfoPtr &root, const QueryInfoPtr &finished);
    // A part's SQL appended to text, then the parts it holds; the part and
    // its own parts let go when release is set. Fails with the first part
    // that does.
    ErrorCode appendUnionPart(QString &text, QueryInfoPtr part, bool simpleSQL, bool privilegMode,
                              bool release);

    // The parser's own entries, with states, groups and keys as numbers.
    // The tokens of a stream made from a text are moved into the clauses
    // rather than copied (a copy counted each token's text up, and its
    // release down again); a list's are copied.
    ErrorCode parseStatementFrom(TokenStream &tokens, quint64 &position, const QueryInfoPtr &node,
                                 BracketStack &stack, int state, int key);
    ErrorCode closeClauseOf(int key, TokenList &buffer, const QueryInfoPtr &node, quint64 position);
    ErrorCode parseClauseOf(TokenList &tokens, QVector<QueryExpression> &list, const QueryInfoPtr &node,
                            quint64 &position, BracketStack &stack, int group, int startState);
    ErrorCode parseClauseListOf(TokenList &tokens, QVector<QueryExpression> &list, const QueryInfoPtr &node,
                                int group, int startState);
    ErrorCode parseClauseExpressionOf(TokenList &tokens, QueryExpression &target, const QueryInfoPtr &node,
                                      int group, int startState);
    int expressionStateId(const QByteArray &name, bool add);
    int groupId(const QByteArray &name, bool add);
    void setKindClass(int kind);

    ErrorCode generateFunction(const QueryExpression &expression, int index, ExpressionSql &out,
                               const QueryInfoPtr &node, bool simple, bool privilegMode);
    ErrorCode ownerOfPart(const DBTableInner *table, const DBTableInner *&owner, QString &linkColumn);
    void buildGrammar();
    // The SQL of access filter texts, by user and text, kept until the
    // metadata changes (an access filter is translated for every statement
    // on its table).
    void forgetFilterSql();
    QMutex filterSqlMutex;
    QHash<QString, QString> filterSql;
    // The translated filters of a table and an action, in the order of the
    // store (an empty text, which allows every row, ends the list as a null
    // string), kept until the rights or the metadata change.
    struct AccessSql
    {
        QVector<QString> sqls;
    };
    void forgetAccessSql();
    bool keptAccessSql(const DBTableInner *table, const QByteArray &action, AccessSql &kept);
    void keepAccessSql(const DBTableInner *table, const QByteArray &action, const AccessSql &sql);
    QHash<QPair<const DBTableInner *, QByteArray>, AccessSql> accessSql;

    bool fullAccess = true;
    quint64 computedTypeId = 0;
    // Node-based, so a record keeps its address until the map is cleared.
    std::unordered_map<QString, DBTableInner, QStringHasher> tables;
    QHash<quint64, QString> tableAliases;
    QHash<quint64, QVector<FieldTypeInner>> complexTypes;
    QHash<QString, QString> options;
    std::unique_ptr<AccessFilterStore> accessStore;
    // The expression grammar: (state, token class, group) -> its rule in
    // expressionRules; token classes are kind numbers (tokenkinds.h).
    QHash<QByteArray, int> expressionStates;
    QHash<QByteArray, int> groups;
    QHash<quint32, int> expressionCells;
    QVector<GrammarTransition> expressionRules;
    // The same as flat tables for the parser: state * kind count + class
    // -> the first of a row of rules (one per group, -1 none) in
    // clauseGroupRules, or -1 when the state takes no such class.
    void compileExpressionGrammar();
    bool grammarBuilt = false;
    int clauseStateCount = 0;
    int clauseGroupCount = 0;
    QVector<qint32> clauseCells;
    QVector<qint16> clauseGroupRules;
    // The rules that take a lone "*" as a select item, and per cell of
    // clauseCells whether those are all the rules it has: outside a select
    // list such a cell is a token with no rule (error 2, a wrong sequence).
    QSet<int> selectItemRules;
    QVector<bool> selectItemOnlyCells;
    // Kind number -> the number of its class (the kind itself for most).
    QVector<qint32> kindClass;
    // The statement grammar: state * kind count + kind -> rule, -1 none.
    QHash<QByteArray, int> statementStates;
    QVector<qint16> statementCells;
    QVector<GrammarTransition> statementRules;
};
