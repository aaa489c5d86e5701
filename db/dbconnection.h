#pragma once

#include "zvdb_global.h"
#include "dboperation.h"
#include "querybindvalue.h"

#include <QAtomicInt>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QVariant>

// The worker thread of one connection name. Its QSqlDatabase is added,
// opened, used and closed on this thread only; operations arrive as queued
// broadcasts from the pool and are carried out one at a time, in order.
class ZVDB_EXPORT DBConnection : public QThread
{
    Q_OBJECT
public:
    DBConnection();
    ~DBConnection() override;

    void setConnectionName(const QString &connectionName) { m_connectionName = connectionName; }
    QString getConnectionName() const { return m_connectionName; }

    // Read by the pool on the caller's thread while the worker may replace
    // the database (a "closeDB" of another thread): a copy taken whole.
    QSqlDatabase getDb() const
    {
        QMutexLocker locker(&m_dbMutex);
        return m_db;
    }
    QSqlDatabase *getDbLink() { return &m_db; }

    bool isRunned() const { return m_runned.loadAcquire() != 0; }
    // Set by the pool once a "closeDB" has completed: from then on the
    // thread executes nothing, even operations already queued to it.
    void markClosing() { m_closing.storeRelease(1); }
    bool isClosing() const { return m_closing.loadAcquire() != 0; }

    // Takes an operation to be handed to this thread: false (nothing
    // taken) once the connection is closing or its thread has ended. An
    // operation taken is run or, when the connection closes before its
    // turn or the thread ends with it still queued, ended with
    // refuseClosed: its caller never waits for ever.
    bool takeOperation(DBOperation *operation);
    // Ends an operation that can no longer run: false, its "errorStr" the
    // closed connection's message and "connectionClosed" set.
    static void refuseClosed(DBOperation *operation);

    // Statements sent to the server by every connection of the process
    // (each plain statement, transaction command, PREPARE and EXECUTE counts
    // one; a statement the driver prepares counts three, the DEALLOCATE
    // that ends it included): what the benches report per record.
    static quint64 statementsSent();
    // The closed connections' drivers still kept for a query made on them
    // (those no query refers to any more are let go first).
    static int keptClosedDrivers();
    // The text with placeholders of a recent failed run that had its values
    // written into it (error messages show it instead of the values); empty
    // for any other text.
    static QString textOfFailedRun(const QString &executed);
    // Whether the session of the named connection has the setting at this
    // value, as far as its thread knows (asked from the caller's thread, so
    // that a setting already made costs no visit to the connection).
    static bool sessionHasSetting(const QString &connectionName, const QString &name, const QString &value);
    // Whether the named connection runs a transaction, as its thread last
    // left it, asked from the caller's thread without a visit to the
    // connection; false in *known when the connection has no running
    // thread to ask (the caller then asks the thread itself).
    static bool transactionRunning(const QString &connectionName, bool *known);
    // Whether the transaction of the connection was lost with its session
    // (ended by the server, or opened again under it): its statements and
    // its commit fail until its caller ends it.
    static bool transactionLost(const QString &connectionName);
    // The error of what fails while a transaction is lost.
    static QString lostTransactionText();
    // The error of a text refused as holding several statements.
    static QSqlError severalStatementsError();
    static QSqlError endedByStatementError();
    // A session is waited for this many seconds at most (the environment's
    // ZV_DB_CONNECT_TIMEOUT, 10 by default; 0 waits without end): a peer
    // that accepts and never answers ends the open with an error instead
    // of holding its caller. Given to the database before it is opened.
    static int connectTimeoutSeconds();
    static void setConnectTimeout(QSqlDatabase &db);
    // The words of a failed open: the server's and the driver's texts, or
    // that the server did not answer in time.
    static QString openErrorText(const QSqlError &error);
    // The operations that send the server something of the running
    // transaction's work: none of them runs while the transaction is lost.
    static bool sendsWorkOfTheTransaction(const QString &name);

    // Takes a caller's finished query (its rows read) to be let go on this
    // thread at the start of its next operation (while its caller waits:
    // never while the caller's thread may use the session itself), so that
    // giving a result back costs the caller no visit of its own. The caller's object is
    // left with a fresh, inactive result; false (nothing taken) when the
    // thread does not run or is closing.
    static bool releaseLater(const QString &connectionName, QSqlQuery &query);
    // Starts a transaction on the named connection without a visit: its
    // BEGIN goes at the start of the thread's next operation, in that
    // operation's visit (a transaction already running begins nothing, as
    // "startTransaction" does). Callers see the transaction running at
    // once. False (nothing done) when the thread does not run or is
    // closing.
    static bool beginLater(const QString &connectionName);

    // Runs the operation on the calling thread, with the session held for
    // it, where that is safe: a statement, a transaction's step or a
    // session setting on an open connection whose thread runs, and on the
    // GUI thread only while its wait has nothing to refresh. False: not
    // run (the caller hands it to this thread). The session's socket is
    // the thread's between runs: the notifications that arrive on it and
    // the driver's own calls on this thread wait while a caller holds the
    // session, so the two never read it at once.
    bool runOnCallerThread(DBOperation *operation);
    // The statements kept prepared on the session (zvdb::KeptOnSessionRun).
    static int keptOnSession(const QString &connectionName);
    // Delivers an event on this thread with the session held; false when
    // this thread holds it already (delivered as usual then).
    bool deliverWithSession(QObject *receiver, QEvent *event, bool *result);

signals:
    void runned();


public slots:
    void execDBOperation(DBOperationPointer operation);

protected:
    void run() override;
    // Delivers the driver's queued calls and its socket's activations with
    // the session held (see runOnCallerThread).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The operation's work, the session held by the calling thread.
    void runOperation(DBOperation *operation);
    // Watches the driver and its socket notifiers (eventFilter).
    void guardDriver();
    bool openDB(DBOperation *operation);
    void afterOpen();
    // The session's TimeZone made the program's own zone.
    void useLocalTimeZone();
    bool subscribe(DBOperation *operation, bool subscribe);
    void bindValues(DBOperation *operation);
    void resubscribe();
    bool setSessionSetting(DBOperation *operation);
    // Sets a session setting, or resets it to the server's own (which is
    // then unknown), keeping what the running transaction changed.
    bool applySessionSetting(const QString &name, const QVariant &value, bool reset);
    // Sets the settings by one statement.
    bool applySessionSettings(const QList<QPair<QString, QVariant>> &settings);
    // Notes what a setting was before the running transaction changes it.
    void keepBeforeTransaction(const QString &name);
    // The session's plan mode as the operation's run of a prepared
    // statement asks ("planRuns", DBUtils::PlanRuns).
    void settlePlanMode(DBOperation *operation);
    void transactionEnded(bool committed);
    void forgetSession();
    void setHaveTransaction(bool have);
    void setTransactionLost(bool lost);
    // Ends an operation a lost transaction does not let run.
    static void refuseLost(DBOperation *operation);
    // Marks the running transaction failed by the error (the first one is
    // kept); the operation's results tell that it failed the transaction.
    void failTransaction(DBOperation *operation, const QSqlError &error);
    // Ends the operation with the error of the failed transaction.
    void refuseFailed(DBOperation *operation);
    // The failed transaction's error put into the operation's results.
    static void putFailure(DBOperation *operation, const QSqlError &error);
    // After an operation that sends work of the running transaction: a
    // failure fails the transaction, a ROLLBACK TO a savepoint that went
    // through takes the failure back.
    void noteTransactionOutcome(DBOperation *operation, QSqlQuery *query, bool result);
    // Lets go of the queries given to releaseLater (on this thread).
    void releaseFinished();
    // The BEGIN of "startTransaction" and of beginLater.
    bool begin(DBOperation *operation);
    // The EXECUTE of the text's statement kept prepared on this session
    // (prepared here the first time), its values written in; empty when
    // the text is not kept (it then runs as before). *name is the kept
    // statement's name.
    QString keptRun(QSqlQuery &query, const QString &text, const QueryBindValueList &bindValues, QString *name);
    // After a failed run of a kept statement: let go unless the values
    // were the reason (a refused constraint, bad data, a trigger's error).
    void keptRunFailed(const QString &text, const QString &name, const QSqlError &error);
    // The DEALLOCATE of the kept statements let go, outside a transaction.
    void dropKeptStatements();
    void setKeptCount();

    // Ends the database of this thread (a close, or an open in its place):
    // see retireDriver in the source.
    void retireDb();

    QString m_connectionName;
    QSqlDatabase m_db;
    // The Qt SQL name m_db is registered under: the connection name, or a
    // name of its own while a closed connection of that name is kept.
    QString m_qtName;
    // m_db as a whole, replaced on this thread and copied on callers'.
    mutable QMutex m_dbMutex;
    bool m_haveTransaction = false;
    // m_haveTransaction as callers' threads see it (written with it, on
    // this thread, before the operation that changed it is finished).
    QAtomicInt m_haveTransactionShown;
    QMetaObject::Connection m_notificationConnection;
    // Channels subscribed on this connection, renewed after a reconnection.
    QSet<QString> m_subscriptions;
    // Session settings as this connection last set them, and their values
    // before the running transaction changed them (a rollback undoes the
    // change; a name absent from m_settings is unknown).
    QHash<QString, QVariant> m_settings;
    mutable QMutex m_settingsMutex; // m_settings, read from callers' threads
    QHash<QString, QVariant> m_settingsBeforeTransaction;
    QSet<QString> m_settingsUnknownBeforeTransaction;
    // A statement of the running transaction failed: the server ends it as
    // a rollback, whatever its commit answers. The transaction stays, failed,
    // until its caller ends it: every later statement of it is refused with
    // the first error (m_transactionError), unless a ROLLBACK TO a savepoint
    // takes the failure back.
    bool m_transactionFailed = false;
    // The failure is a statement of the caller's that ended the server's
    // transaction (its rollback answers false too).
    bool m_transactionEndedByStatement = false;
    QSqlError m_transactionError;
    // The error of the last session setting refused (applySessionSettings).
    QSqlError m_settingError;
    // The session that held the running transaction ended under it (the
    // work went with it); m_haveTransaction is clear, m_haveTransactionShown
    // stays set until the caller commits or rolls back.
    bool m_transactionLost = false;
    QAtomicInt m_transactionLostShown;
    // Queries given back by callers, each the only owner of its result.
    QMutex m_releaseMutex;
    QList<QSqlQuery *> m_toRelease;
    // Statements kept prepared on this session by their texts
    // (zvdb::KeptOnSessionRun): the name each was prepared under and its
    // placeholders in the order of their numbers; the texts the server
    // would not prepare in this session; the names let go, to be
    // deallocated outside a transaction. Used with the session held.
    struct KeptStatement
    {
        QString name;
        QStringList placeholders;
        // The positions of the placeholders' values in the last run's bind
        // values, and those values' names (the next run's are the same, in
        // the same order, as a rule).
        QVector<int> positions;
        QStringList boundNames;
    };
    QHash<QString, KeptStatement> m_kept;
    QSet<QString> m_keptSeen; // texts run once in this session, not kept yet
    QSet<QString> m_keptRefused;
    QStringList m_keptToDrop;
    quint64 m_keptSerial = 0;
    QAtomicInt m_keptCount; // m_kept.size(), read from callers' threads
    static constexpr int maxKept = 128;
    // A transaction asked by beginLater, not begun yet.
    QAtomicInt m_beginPending;
    QAtomicInt m_runned;
    QAtomicInt m_closing;
    // Operations taken and not run yet (takeOperation), and whether the
    // thread has ended (none is taken then).
    QMutex m_pendingMutex;
    QSet<DBOperation *> m_pending;
    bool m_ended = false;
    // Held by whichever thread uses the session: this one for a handed-over
    // operation and for what the driver does on it, a caller for a run on
    // its own thread.
    QMutex m_sessionMutex;
    QAtomicPointer<QThread> m_sessionHolder;
};
