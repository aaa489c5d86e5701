#pragma once

#include "zvmetadata_global.h"
#include "dbutils.h"
#include "fieldinfo.h"
#include "querybindvalue.h"
#include "queryresult.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace zvdb {
class RawRows;
}

namespace QueryExecutor {

// Runs meta queries from text to rows: options and replace values go into
// the text, the translator makes SQL with the user's access filters, option
// and list bind values are settled, the database layer executes on the
// connection's worker thread and the rows come back serialized. Prepared
// meta queries are kept under an alias and run again with new bind values.
// Used from one thread at a time (the thread that created it).
class ZVMETADATA_EXPORT QueryExecutor : public QObject
{
    Q_OBJECT

public:
    // A translated and prepared query kept for reruns, with the result of
    // its first run (no rows).
    struct PreparedQuery
    {
        QSqlQuery query;
        QString connectionName;
        QueryResult queryResult;
        // What it was made from: a kept query made under other access
        // rights (another user, rights loaded again) or from another load of
        // the metadata (columns and tables may have changed) is made again
        // before it runs, and keeping another text under its alias replaces
        // it.
        QString metaQuery;
        bool privilegeMode = false;
        bool simpleSQL = false;
        quint64 accessGeneration = 0;
        quint64 cacheGeneration = 0;
        // Its last run failed: the statement may be gone (lost with its
        // session, never prepared), so the next run makes it again.
        bool failed = false;
    };

    // A statement its caller runs again and again with new values (the
    // rows of an import updated one by one): prepared on its first run and
    // then executed with each row's values, which spares the server the
    // parse and plan of a new text and this process the translation. The
    // caller holds it while the written tables cannot change under it (in
    // its transaction, which locks them from its first write on) and gives
    // it back with releaseKept.
    struct KeptStatement
    {
        QSqlQuery query;
        QString metaQuery;
        QString sql;
        QString connectionName;
        bool privilegeMode = false;
        quint64 accessGeneration = 0;
        // The load of the metadata it was translated from.
        quint64 cacheGeneration = 0;
        bool plainSelect = false; // runs without announcing the application user
        bool prepared = false;
        // How the server plans the runs (DBUtils::PlanRuns); set by the
        // owner, kept when the statement is prepared anew.
        DBUtils::PlanRuns planRuns = DBUtils::PlanRuns::AsServerChooses;
        // The fields of the translation (the rows of later runs are read by them).
        QMap<QString, FieldInfo> fieldInfos;
    };

    explicit QueryExecutor(QObject *parent = nullptr);
    ~QueryExecutor() override;

    // execQuery (no replace values) through a kept statement: the same
    // text, mode and connection run the prepared statement with the new
    // values; anything else (another text, rights loaded again, a failed
    // run) prepares it anew. With a result type the rows are read into the
    // result as execQuery reads them (the statement stays prepared). Texts
    // whose SQL can change from run to run (option values, query results,
    // optional parts), option and list bind values and runs without values
    // run as execQuery does. Failures are reported as
    // execQuery reports them.
    virtual QueryResult execQueryKept(KeptStatement &kept, const QString &queryStr, const QueryParams &queryParams,
                                      bool isPrivilegeMode, const QueryBindValueList &constBindValues,
                                      bool isShowErrorMessageOnError = true,
                                      const QString &connectionName = DBUtils::defaultConnectionName);
    // Lets a kept statement go (its DEALLOCATE goes with the connection's
    // next operation).
    void releaseKept(KeptStatement &kept);
    // For runs of a kept statement made elsewhere (several in one visit,
    // DBUtils::execPreparedBatch): whether kept is the prepared statement
    // of queryStr a run now would use (execQueryKept runs it, not prepares
    // it anew); the writer announced before a run, as execQueryKept's run
    // announces it; and the answer of a failed run on kept.query, as
    // execQueryKept gives it (its error shown by the parameters' custom
    // messages), kept let go for the next run to prepare it anew.
    static bool keptFits(const KeptStatement &kept, const QString &queryStr, bool isPrivilegeMode,
                         const QString &connectionName);
    static void announceKeptRun(const KeptStatement &kept);
    QueryResult keptRunFailed(KeptStatement &kept, const QueryParams &queryParams);

    // Hands each row to a reader as it is read, in the compact form (see
    // QueryResult), instead of keeping the rows in the result: the result
    // that comes back has the answer's fields and no records. The reader
    // gets one row buffer that is written again for the next row: it may
    // take (move) the cells it keeps out of it. Result type 3 or 5; through
    // an application server the rows come in the map form and are handed
    // over the same way.
    typedef std::function<void(const QueryResult &result, QueryResult::CompactRow &row)> RowReader;
    virtual QueryResult execQueryRows(const RowReader &reader, QString queryStr, QueryParams queryParams,
                                      bool isPrivilegeMode = false,
                                      QueryBindValueList constBindValues = QueryBindValueList(),
                                      QueryBindValueList replaceValues = QueryBindValueList(),
                                      bool isShowErrorMessageOnError = true, bool simpleSQL = false,
                                      QString connectionName = DBUtils::defaultConnectionName);

    // A SELECT already translated (with the user's access filters) whose
    // meta text has nothing written into it before its translation and
    // only plain values bound, run on this program's connection as
    // execQuery runs a statement it keeps for no later run: its optional
    // parts settled by the values given, one statement with the values in
    // its text; a failure is shown by the database layer when asked. The
    // answer stays on the query, before its first row, for a caller that
    // reads it in its own text (zvdb::RawRows) and gives it back
    // (DBUtils::clearQuery). Not through an application server.
    bool execTranslatedSelect(QString sql, const QueryBindValueList &binds, QSqlQuery &query, bool showError,
                              const QString &connectionName = DBUtils::defaultConnectionName);

public slots:
    virtual QueryResult execQuery(QString queryStr, QueryParams queryParams, bool isPrivilegeMode = false,
                                  QueryBindValueList constBindValues = QueryBindValueList(),
                                  QueryBindValueList replaceValues = QueryBindValueList(),
                                  bool isShowErrorMessageOnError = true, bool simpleSQL = false,
                                  QString connectionName = DBUtils::defaultConnectionName);
    QVariant execQuery(QVariantMap queryMap);
    // The answer to DBUtils::execQuerySignal: all columns of every row, as a
    // list of maps (or the result's map form with the rows under "sr").
    void execQuery(QVariant &queryResultVariant, QString queryStr, bool isPrivilegeMode = false,
                   QueryBindValueList constBindValues = QueryBindValueList(),
                   QueryBindValueList replaceValues = QueryBindValueList(), bool isShowErrorMessageOnError = true,
                   bool simpleSQL = false, QString connectionName = DBUtils::defaultConnectionName,
                   bool needFullResult = false);
    // Success and error texts only, no rows.
    QueryResult execQuery(QString queryStr, bool isPrivilegeMode = false,
                          QueryBindValueList constBindValues = QueryBindValueList(),
                          QueryBindValueList replaceValues = QueryBindValueList(),
                          bool isShowErrorMessageOnError = true, bool simpleSQL = false,
                          QString connectionName = DBUtils::defaultConnectionName);
    virtual QVariant execMetaQueryForReuse(QString metaQueryAlias, QString metaQuery, bool isPrivilegeMode = false,
                                           QueryBindValueList constBindValues = QueryBindValueList(),
                                           bool isShowErrorMessageOnError = true, bool simpleSQL = false,
                                           bool addAliases = false,
                                           QString connectionName = DBUtils::defaultConnectionName,
                                           bool needFullResult = false);
    QVariant execMetaQueryForReuse(QVariantMap queryMap);
    virtual QVariant execPreparedQuery(QString metaQueryAlias,
                                       QueryBindValueList constBindValues = QueryBindValueList(),
                                       bool isShowErrorMessageOnError = true, bool addAliases = false,
                                       bool needFullResult = false);
    QVariant execPreparedQuery(QVariantMap queryMap);
    virtual bool havePreparedMetaQuery(QString metaQueryAlias);
    QVariant havePreparedMetaQuery(QVariantMap queryMap);
    virtual void clearPreparedMetaQuery(QString metaQueryAlias);
    void clearPreparedMetaQuery(QVariantMap queryMap);
    virtual QVariant execMetaQuerySimple(QString metaQuery, bool isPrivilegeMode = false,
                                         QueryBindValueList constBindValues = QueryBindValueList(),
                                         bool isShowErrorMessageOnError = true, bool simpleSQL = true,
                                         QString connectionName = DBUtils::defaultConnectionName);
    QVariant execMetaQuerySimple(QVariantMap queryMap);

public:
    // While one lives, a statement that the current user's rights refuse
    // (the translator's "no rights" answer) shows no error box: it is
    // logged and fails as before. The start of a session scopes the
    // platform's own reads with it (the user's settings, filters, features),
    // which a user without a role, or with a role that grants none of
    // them, may not make; he then works without them.
    class ZVMETADATA_EXPORT QuietAccessRefusals
    {
    public:
        QuietAccessRefusals();
        ~QuietAccessRefusals();
        QuietAccessRefusals(const QuietAccessRefusals &) = delete;
        QuietAccessRefusals &operator=(const QuietAccessRefusals &) = delete;
        // The refusals kept quiet since the outermost scope began.
        static int refusals();
    };

    // Replaces, in one pass, every marker followed by a name of the map
    // ("#name" replace values, ":name" bind values) by the name's text. A
    // name is taken whole (letters, digits, "_"), so ":id" never rewrites
    // ":idx"; "::" casts and string literals ('...' with doubled quotes,
    // E'...' with backslash escapes) are copied unchanged, and inserted
    // texts are not scanned again.
    static QString replacePlaceholders(const QString &text, const QChar &marker,
                                       const QHash<QString, QString> &replacements);

private:
    // The core: translates and executes on the caller's query object, which
    // stays before its first row; the result has default parameters.
    // alwaysPrepare: prepare the statement also without bind values, so
    // that it can be executed again (kept queries).
    // valuesInText: bind values are written into the text (see
    // QueryParams::valuesInText).
    // columnsOnly: the caller reads the answer's columns by zvdb::columnsOf
    // alone (readRows does), so the tables they come from are not named.
    QueryResult execQueryOnQuery(QString queryStr, QSqlQuery &query, bool isPrivilegeMode,
                          QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                          bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName,
                          bool alwaysPrepare = false, bool valuesInText = false,
                          DBUtils::PlanRuns planRuns = DBUtils::PlanRuns::AsServerChooses,
                          bool columnsOnly = false);
    QString insertQueryResultsToString(QString queryStr);

    // Where each cell of a row is read from: the row key ("0", "1", ...) and
    // the column positions of its value, display text and type (-1: none).
    struct ColumnPlan
    {
        QString key;
        int value = -1;
        int view = -1;
        int type = -1;
        bool full = false;
        // The view column selects the same table column as the value
        // column: the value read serves as the view too.
        bool viewIsValue = false;
        // The type column is a number in the text: read on the first row.
        bool typeIsConstant = false;
        QVariant typeValue;
        // Value-only rows (result types 1, 2 and 4) with the SQL's text: the
        // value column is a number in the text (read on the first row), or
        // selects the same table column as an earlier field of the plan
        // (that field's cell is taken).
        bool valueIsConstant = false;
        QVariant constantValue;
        // That value's cell in the map form ({"vl": value}), shared by the rows.
        QVariant constantCell;
        int copyOf = -1;
    };
    // With the SQL's text, a compact plan also notes the view columns that
    // repeat the value's table column and the type columns that are
    // numbers in the text.
    QVector<ColumnPlan> planColumns(QSqlQuery &query, const QueryParams &queryParams,
                                    const QMap<QString, FieldInfo> &fieldInfos, const QString &sql = QString());
    // The cells of the row query stands on, read through cells (the
    // values QSqlQuery::value gives).
    QVariantMap serializeQueryRecord(QSqlQuery &query, const zvdb::RawRows &answer, const QVector<ColumnPlan> &plan);
    QueryResult::CompactRow compactQueryRecord(QSqlQuery &query, const zvdb::RawRows &cells,
                                               const QVector<ColumnPlan> &plan, int stride);
    void fillCompactRow(QSqlQuery &query, const zvdb::RawRows &cells, const QVector<ColumnPlan> &plan, int stride,
                        QueryResult::CompactRow &row);
    // The cells of a row written in order; Fresh: they are empty (a new
    // block) and each value read is made in its place.
    template <bool Fresh>
    void fillCells(QSqlQuery &query, const zvdb::RawRows &cells, const QVector<ColumnPlan> &plan, int stride,
                   QVariant *cell);
protected:
    // execQuery on this process's connection; with a reader the rows go to
    // it (compact) rather than into the result.
    // The rows of a statement that ran on query into queryResult (its
    // parameters' result type and form), or each to reader.
    void readRows(QSqlQuery &query, QueryResult &queryResult, const RowReader *reader);
    QueryResult execQueryLocal(const RowReader *reader, const QString &queryStr, QueryParams queryParams,
                               bool isPrivilegeMode, const QueryBindValueList &constBindValues,
                               const QueryBindValueList &replaceValues, bool isShowErrorMessageOnError,
                               bool simpleSQL, const QString &connectionName);

private:
    // A failed run of kept: its error shown by the result's parameters'
    // custom messages, kept let go.
    void settleKeptFailure(QueryResult &queryResult, KeptStatement &kept);
    int getFieldIndex(const QSqlRecord &record, const QString &fieldName, QHash<QString, int> &indexes);
    QVariant serializeQueryResult(PreparedQuery &preparedQuery, bool addAliases);
    QVariant serializeQuerySimpleResult(QSqlQuery &query, const QueryResult &queryResult);

    // The expressions of the select list of the last SQL planned (the
    // keyset pages of a unit run one text again and again).
    QString plannedSql;
    QStringList plannedExpressions;

    QMap<QString, PreparedQuery> preparedQueries;
};

// Forwards the six virtual operations to the application server when one is
// configured (GUI thread only) and otherwise runs them locally.
class ZVMETADATA_EXPORT QueryExecutorProxy : public QueryExecutor
{
    Q_OBJECT

public:
    explicit QueryExecutorProxy(QObject *parent = nullptr);

    using QueryExecutor::clearPreparedMetaQuery;
    using QueryExecutor::execMetaQueryForReuse;
    using QueryExecutor::execMetaQuerySimple;
    using QueryExecutor::execPreparedQuery;
    using QueryExecutor::execQuery;
    using QueryExecutor::havePreparedMetaQuery;

    QueryResult execQueryRows(const RowReader &reader, QString queryStr, QueryParams queryParams,
                              bool isPrivilegeMode, QueryBindValueList constBindValues,
                              QueryBindValueList replaceValues, bool isShowErrorMessageOnError, bool simpleSQL,
                              QString connectionName) override;
    // Through an application server each run is sent as execQuery.
    QueryResult execQueryKept(KeptStatement &kept, const QString &queryStr, const QueryParams &queryParams,
                              bool isPrivilegeMode, const QueryBindValueList &constBindValues,
                              bool isShowErrorMessageOnError, const QString &connectionName) override;

public slots:
    QueryResult execQuery(QString queryStr, QueryParams queryParams, bool isPrivilegeMode,
                          QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                          bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName) override;

    QVariant execMetaQueryForReuse(QString metaQueryAlias, QString metaQuery, bool isPrivilegeMode,
                                   QueryBindValueList constBindValues, bool isShowErrorMessageOnError,
                                   bool simpleSQL, bool addAliases, QString connectionName,
                                   bool needFullResult) override;
    QVariant execPreparedQuery(QString metaQueryAlias, QueryBindValueList constBindValues,
                               bool isShowErrorMessageOnError, bool addAliases, bool needFullResult) override;
    bool havePreparedMetaQuery(QString metaQueryAlias) override;
    void clearPreparedMetaQuery(QString metaQueryAlias) override;
    QVariant execMetaQuerySimple(QString metaQuery, bool isPrivilegeMode, QueryBindValueList constBindValues,
                                 bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName) override;
};

} // namespace QueryExecutor

// The process-wide executor, made by createQueryExecutor (a proxy).
ZVMETADATA_EXPORT extern QueryExecutor::QueryExecutor *queryExecutor;
ZVMETADATA_EXPORT void createQueryExecutor();
