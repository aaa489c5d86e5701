#pragma once

#include "zvdb_global.h"
#include "dbserial.h"
#include "dboperation.h"
#include "querybindvalue.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QVector>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class DBUtilsDriverCreator;
namespace zvdb {
struct PreparedBatch;
}
class QSqlError;

// The database facade: connections, queries, transactions, notifications,
// the persistent cache and files in the database. Nothing here touches a
// connection itself; every step is a DBOperation carried out on the worker
// thread of its connection while the caller waits.
class ZVDB_EXPORT DBUtils : public QObject
{
    Q_OBJECT
public:
    explicit DBUtils(QObject *parent = nullptr);
    ~DBUtils() override;

    // The project database opened at start-up; log lines print it as "default".
    static const QString defaultConnectionName;

signals:
    void getLastConnectionErrorsSignal(QString hostName, int *attempts);
    void hasDuplicateConnectionSignal(DBSerial userId, bool *result);
    void reconnectedDB();
    void notification(QString name, QSqlDriver::NotificationSource source, QVariantMap payload);
    // Answered by the query executor, which must run inside the emission.
    void execQuerySignal(QVariant &queryResultVariant, QString queryStr, bool isPrivilegeMode,
                         QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                         bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName,
                         bool needFullResult = false);

public slots:
    // ---- initialisation and operations --------------------------------------
    virtual void init(bool fullInit = true);
    void addModulesToScriptHelper();

    virtual bool execDBOperation(DBOperationPointer operation, QVariantMap &results);
    bool execDBOperation(DBOperationPointer operation);
    // The entry for an operation in map form (an application server runs
    // forwarded operations through it): the executed operation's map form.
    QVariant execDBOperation(QVariantMap operationMap);

    // ---- connections --------------------------------------------------------
    bool openDB(QVariantMap params, QString &errorStr, QString connectionName = defaultConnectionName);
    bool openDB(QString driver, QString hostName, int port, QString databaseName, QString userName,
                QString password, QString &errorStr, QString connectionName = defaultConnectionName);
    bool openDB(QString userName, QString password, QString &errorStr,
                QString connectionName = defaultConnectionName);
    QString checkDB(QString driver, QString hostName, int port, QString databaseName, QString _username,
                    QString password);
    void closeDB(QString connectionName = defaultConnectionName);
    bool isConnected(QString connectionName = defaultConnectionName);
    bool reconnectDB(QString connectionName = defaultConnectionName);
    bool isReconnecting(QString connectionName = defaultConnectionName);
    // Whether the user refused to restore a lost connection (the program
    // is ending).
    bool isReconnectRefused() const;
    // At the program's end, after a refused reconnection: one quiet try to
    // have the connection's session again, so that what the end removes
    // (this program's record locks, its active session's row) goes from
    // the database. True when there was nothing refused or the session is
    // back.
    bool reopenForTheEnd(QString connectionName = defaultConnectionName);
    QSqlDatabase getDb(QString connectionName = defaultConnectionName);
    QSqlDatabase *getDbLink(QString connectionName = defaultConnectionName);
    QVariant getDbDriverHandle(QString connectionName = defaultConnectionName);

    // ---- queries: single attempts (the return value asks for a retry) -------
    bool prepareQuery(bool &result, QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                      bool isShowErrorMessageOnError = true, QString connectionName = defaultConnectionName);
    bool execQuery(bool &result, QSqlQuery &query, bool isShowErrorMessageOnError = true,
                   QString connectionName = defaultConnectionName);
    bool execPreparedQuery(bool &result, QueryBindValueList bindValues, QSqlQuery &query,
                           bool isShowErrorMessageOnError = true, QString connectionName = defaultConnectionName);
    bool execQueryWithoutPrepare(bool &result, QString queryStr, QSqlQuery &query,
                                 bool isShowErrorMessageOnError = true,
                                 QString connectionName = defaultConnectionName);

    // ---- queries: complete executions (the return value is success) --------
    bool execQuery(QString queryStr, QSqlQuery &query, bool isShowErrorMessageOnError = true,
                   QString connectionName = defaultConnectionName);
    // A statement run once: one statement sent where the text is one plain
    // statement and its values can be written into it (statementWithValues),
    // prepared otherwise. The query is not left prepared.
    bool execQuery(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                   bool isShowErrorMessageOnError = true, QString connectionName = defaultConnectionName);
    // The statement prepared, run and left prepared on the query for runs
    // with other values (execPreparedQuery, execPreparedBatch).
    bool execQueryPrepared(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                           bool isShowErrorMessageOnError = true, QString connectionName = defaultConnectionName);
    bool execPreparedQuery(QueryBindValueList bindValues, QSqlQuery &query, bool isShowErrorMessageOnError = true,
                           QString connectionName = defaultConnectionName);
    // Runs a batch of values of one prepared statement in one visit to the
    // connection's thread (zvdb::PreparedBatch), logged and answered run by
    // run as execPreparedQuery answers each: a refused run is handled as
    // its failure (rolled back, or a lost connection opened again and the
    // run tried again). True: the batch's first ran() runs went through;
    // when fewer than its rows and the last did not stop it, the caller
    // sends the rest again. False: the run after the first ran() was
    // refused, nothing after it was run. Through an application server
    // (runsPreparedBatches false) runs go one by one.
    bool execPreparedBatch(zvdb::PreparedBatch &batch, QSqlQuery &query, bool isShowErrorMessageOnError,
                           const QString &connectionName = defaultConnectionName);
    bool runsPreparedBatches() const;
    // Runs a statement with its bind values written into its text as the
    // driver writes them for a prepared statement's run (see
    // statementWithValues), in one visit to the connection's thread and with
    // the failure handling of execQuery. The server then sends the rows as
    // it makes them: a prepared statement's run ("EXECUTE") makes the whole
    // answer first, which costs about as much again per row. A statement
    // that cannot be written so is prepared as execQuery prepares it.
    bool execQueryWithValues(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                             bool isShowErrorMessageOnError = true, QString connectionName = defaultConnectionName);
    // As execQueryWithValues, with the rows read (each a list of its
    // columns' values) and the result let go on the connection's thread in
    // the visit that runs the statement: one visit where a run and its
    // clearQuery take two.
    bool execQueryWithValuesRows(QString queryStr, QueryBindValueList bindValues, QList<QVariantList> &rows,
                                 bool isShowErrorMessageOnError = true,
                                 QString connectionName = defaultConnectionName);
    // The statement with each named placeholder (":name", found where the
    // driver's own binding finds them: outside quotes, not after a colon)
    // replaced by its value as the driver writes a bound value, numbers and
    // booleans in quotes, so that each literal takes its type from where it
    // stands as a parameter would (a name without a value is NULL). Empty
    // when it cannot be written so: a value of another type than null,
    // boolean, integer, text, bytes, date and time of day, or a question mark
    // outside quotes (a positional placeholder).
    static QString statementWithValues(const QString &queryStr, const QueryBindValueList &bindValues,
                                       const QSqlDriver *driver);
    // The statement to be prepared on the server with each named placeholder
    // (as statementWithValues finds them) made a numbered parameter ($1 for
    // the first name, a name met again the same number), the names in the
    // order of their numbers in *names. Empty where such a statement could
    // differ from the text run with its values written in: a quoted literal
    // (read once at its preparation: 'now'), a dollar sign, a question mark,
    // a comment, a backslash or a semicolon outside a quoted name.
    static QString positionalStatement(const QString &queryStr, QStringList *names);
    // "EXECUTE <name>(<values>)" of a statement prepared from the text of
    // positionalStatement, its values the bound ones at the positions of
    // bindPositions (-1: NULL), each written as statementWithValues writes
    // it (empty where that gives an empty text).
    static QString executeStatement(const QString &statementName, const QVector<int> &positions,
                                    const QueryBindValueList &bindValues, const QSqlDriver *driver);
    // For each name, the position of its value in the bind values (the last
    // one of that name, as binding takes it), -1 for none.
    static QVector<int> bindPositions(const QStringList &names, const QueryBindValueList &bindValues);
    // Whether the text is one plain statement: no semicolon but at its end,
    // no comment, no dollar quote and no backslash (where a semicolon
    // could hide from a plain reading of the quotes). Only such a text is run once without being prepared
    // when its caller did not ask for the values in the text.
    static bool isOneStatement(const QString &queryStr);
    // Whether something stands after a semicolon that ends a statement (one
    // outside quotes, quoted names, comments and dollar quotes): a second
    // statement. The driver sends a preparation as "PREPARE ... AS <text>"
    // in one simple query, where such a statement would run at once, so a
    // text to be prepared that holds one is refused before it is sent.
    static bool holdsSeveralStatements(const QString &queryStr);
    bool execQueryWithoutPrepare(QString queryStr, QSqlQuery &query, bool isShowErrorMessageOnError = true,
                                 QString connectionName = defaultConnectionName);
    bool execQuery(QString queryStr, DBSerial *id = nullptr, bool isShowErrorMessageOnError = true,
                   QString connectionName = defaultConnectionName);
    bool execQuery(QString queryStr, QueryBindValueList bindValues, DBSerial *id = nullptr,
                   bool isShowErrorMessageOnError = true, QString connectionName = defaultConnectionName);
    void clearQuery(QSqlQuery &query, QString connectionName = defaultConnectionName);
    void logBindValues(QueryBindValueList bindValues);
    QStringList idListToStringList(QList<DBSerial> idList);
    QVariant execQueryThroughQueryExecutor(QString queryStr, QueryBindValueList bindValues,
                                           bool isShowErrorMessageOnError = true,
                                           QString connectionName = defaultConnectionName,
                                           bool needFullResult = false);

    // ---- error messages -----------------------------------------------------
    void loadErrorCodes();
    QString showErrorMessage(QSqlQuery query, QMap<QString, QString> aliasFields, QList<QString> skipThisErrors,
                             QVariantMap &lastErrorStrings);
    bool showErrorMessage(QSqlQuery query);
    int getLastConnectionErrors(QString hostName);
    bool hasDuplicateConnection(DBSerial userId);
    // The text an error code maps to, empty when the table does not name it.
    QString getErrorCodeMessage(QString errorCode) const;

    // ---- transactions: the answer is what the server said -------------------
    bool startTransaction(QString connectionName = defaultConnectionName);
    bool commitTransaction(QString connectionName = defaultConnectionName);
    bool rollbackTransaction(QString connectionName = defaultConnectionName);
    // The rollback of a transaction the caller began, by a step inside it
    // that failed (a record operation): the caller's commit of it then
    // answers false, its rollback true. The mark is the caller's end's: a
    // transaction begun and ended meanwhile (a later record operation's own)
    // leaves it, and so does this call finding none running (a step further
    // inside rolled it back and marked it first).
    bool rollbackCallersTransaction(const QString &reason, QString connectionName = defaultConnectionName);
    // The owner of the transaction a step inside it rolled back ends it
    // itself (it found it gone): the mark goes.
    void forgetCallersTransactionRollback(QString connectionName = defaultConnectionName);
    bool isHaveTransaction(QString connectionName = defaultConnectionName);

    // ---- notifications, cache, files, server time ---------------------------
    bool subscribeToNotification(QString notificationName, QString connectionName = defaultConnectionName);
    bool unsubscribeFromNotification(QString notificationName, QString connectionName = defaultConnectionName);
    virtual QVariantList getCacheValues(QString version);
    virtual void saveCacheValue(QString version, QString key, QVariant value);
    virtual void clearCacheValue(QString version, QString key);
    quint32 addFileToDB(QString filePath, QString connectionName = defaultConnectionName);
    bool getFileFromDB(quint32 oid, QString filePath, QString connectionName = defaultConnectionName);
    bool deleteFileFromDB(quint32 oid, QString connectionName = defaultConnectionName);
    virtual QVariant getServerDateTime();

    // ---- driver creator plug-ins --------------------------------------------
    void loadPlugins();
    void loadPlugins(QString dataStorageName, QString path);
    void addDBUtilsDriverCreator(DBUtilsDriverCreator *creator);

public:
    // How the server plans the runs of a prepared statement: as it chooses
    // (the first five runs each for its values, then it may keep one plan
    // for every value), each run for its own values, or one plan for every
    // value from the first run (the session's "plan_cache_mode" made
    // "force_custom_plan" or "force_generic_plan" for the run, and given
    // back to the server's own for the next prepared run that does not ask;
    // sent only when it changes). A plan kept for every value can be far
    // slower for some: a search by a pattern over a large table gets a plan
    // for thousands of rows. A plan made for the values can cost more than
    // the run: an array of 10,000 keys is estimated key by key.
    enum class PlanRuns { AsServerChooses, EachForItsValues, OneForAllValues };
    bool execPreparedQuery(QueryBindValueList bindValues, QSqlQuery &query, bool isShowErrorMessageOnError,
                           QString connectionName, PlanRuns planRuns);
    bool execQueryPrepared(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                           bool isShowErrorMessageOnError, QString connectionName, PlanRuns planRuns);

private:
    enum AttemptKind { PrepareAttempt, ExecAttempt };
    bool execPreparedAttempt(bool &result, const QueryBindValueList &bindValues, QSqlQuery &query,
                             bool isShowErrorMessageOnError, const QString &connectionName, PlanRuns planRuns);
    bool handleAttempt(DBOperationPointer operation, bool &result, QSqlQuery &query, AttemptKind kind,
                       bool isShowErrorMessageOnError, const QString &connectionName);
    // Logs and ends the transaction when the text holds several statements
    // (holdsSeveralStatements); true then.
    bool refusedAsSeveralStatements(const QString &queryStr, const QString &connectionName);
    // Logs a failed prepare or run, then reconnects (true: try again) or
    // rolls back and shows the error (false). One that never ran, its
    // connection closed under it (the operation's results say so), only
    // shows that error.
    bool handleFailure(QSqlQuery &query, AttemptKind kind, bool isShowErrorMessageOnError,
                       const QString &connectionName, const QVariantMap &results);
    // A commit or rollback (operationName) of the name's transaction.
    bool endTransaction(const QString &operationName, const QString &connectionName);
    // The query fails with the error of a transaction lost with its session.
    void failAsLostTransaction(QSqlQuery &query, bool isShowErrorMessageOnError);
    // How prepareAndExec sends its statement: run once (one statement where
    // the text allows it), with the values in the text wherever they can
    // be written, or prepared and kept for other runs; or with the values
    // in the text of an EXECUTE of a statement the session keeps prepared
    // (zvdb::KeptOnSessionRun).
    enum class RunForm { Once, ValuesInText, KeepPrepared, KeptOnSession };
    bool prepareAndExec(QString queryStr, QueryBindValueList bindValues, QSqlQuery &query,
                        bool isShowErrorMessageOnError, const QString &connectionName, RunForm form = RunForm::Once,
                        PlanRuns planRuns = PlanRuns::AsServerChooses);
    bool execInternal(QString queryStr, QueryBindValueList bindValues, DBSerial *id,
                      bool isShowErrorMessageOnError, const QString &connectionName);
    bool runSimpleOperation(const QString &operationName, const QString &connectionName,
                            const QVariantMap &params = QVariantMap(), QVariantMap *results = nullptr);
    DBSerial findCacheEntryId(const QueryBindValueList &versionAndKey);

    bool m_reconnectRefused = false;
    // The loss of the running transaction has been told (one box a loss).
    QAtomicInt m_lostTransactionTold;
    bool m_reconnecting = false;
    // Reopenings since the last statement that went through: a connection
    // lost again after maxReconnectTries of them is given up (the statement
    // fails) rather than reopened for ever. A reconnection tries to open
    // the session maxReconnectTries times.
    QAtomicInt m_reconnectsWithoutSuccess;
    static constexpr int maxReconnectTries = 3;
    QMap<QString, QString> m_errorCodes;
};

ZVDB_EXPORT extern DBUtils *dbUtils;

// Whether a failed step lost the connection (and so may be retried after a
// reconnection) rather than failing on the server.
ZVDB_EXPORT bool isConnectionLostError(const QSqlError &error, bool preparation);

// The text form of a persistent cache value and back.
ZVDB_EXPORT QString serializeCacheValue(const QVariant &value);
ZVDB_EXPORT QVariant deserializeCacheValue(const QString &text);

