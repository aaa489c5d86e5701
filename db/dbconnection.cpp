#include "dbconnection.h"

#include "dbbatch.h"
#include "dblog_p.h"
#include "dbsession.h"
#include "dbthreadpool.h"
#include "dbutils.h"
#include "dbutilsdrivercreator.h"
#include "projectsettings.h"
#include "querybindvalue.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaMethod>
#include <QMutex>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTextCodec>
#include <QTimeZone>
#include <QTimer>

#include <atomic>

namespace {
const QString keyDriver = QStringLiteral("driver");
const QString keyHostName = QStringLiteral("hostName");
const QString keyPort = QStringLiteral("port");
const QString keyDatabaseName = QStringLiteral("databaseName");
const QString keyUserName = QStringLiteral("userName");
const QString keyPassword = QStringLiteral("password");
const QString keyErrorStr = QStringLiteral("errorStr");
const QString keyNotificationName = QStringLiteral("notificationName");
const QString keyQueryStr = QStringLiteral("queryStr");
const QString keyBindValues = QStringLiteral("bindValues");
const QString keyValuesInText = QStringLiteral("valuesInText");
const QString keyKeepPrepared = QStringLiteral("keepPrepared");
const QString keyKeepOnSession = QStringLiteral("keepOnSession");
const QString keyPlanRuns = QStringLiteral("planRuns");
const QString keyFetchRows = QStringLiteral("fetchRows");
const QString keyRows = QStringLiteral("rows");
const QString keyColumnsOnly = QStringLiteral("columnsOnly");
const QString keyFailedStep = QStringLiteral("failedStep");
const QString keyFilePath = QStringLiteral("filePath");
const QString keyOid = QStringLiteral("oid");
const QString keyName = QStringLiteral("name");
const QString keyValue = QStringLiteral("value");

QAtomicInteger<quint64> sentStatements;
QAtomicInteger<quint64> threadVisits;
QAtomicInteger<quint64> runsOnSessions;

// The operations that run one statement of a caller's query (its answer
// read by the caller): what a failed run, a columns-only mark and a record
// read on this thread apply to.
bool runsAStatement(const QString &name)
{
    return name == QLatin1String("execPreparedQuery") || name == QLatin1String("execQuery")
           || name == QLatin1String("prepareAndExecQuery") || name == QLatin1String("execQueryWithoutPrepare");
}

// Whether the operation's statement is a ROLLBACK TO a savepoint, the one
// statement a failed transaction lets through (it takes the failure back).
bool takesBackToASavepoint(DBOperation *operation)
{
    const QString &name = operation->getOperationName();
    QString text;
    if (name == QLatin1String("execQuery") || name == QLatin1String("execPreparedQuery"))
        text = operation->getQuery() ? operation->getQuery()->lastQuery() : QString();
    else if (name == QLatin1String("prepareAndExecQuery") || name == QLatin1String("execQueryWithoutPrepare"))
        text = operation->getParams().value(keyQueryStr).toString();
    else
        return false;
    static const QRegularExpression rollbackTo(
        QStringLiteral("^\\s*ROLLBACK(\\s+(WORK|TRANSACTION))?\\s+TO\\s"),
        QRegularExpression::CaseInsensitiveOption);
    return rollbackTo.match(text).hasMatch();
}

// Whether the session still holds an open transaction block, as the server
// last said (no round trip); true where the driver cannot tell.
bool sessionHoldsATransaction(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0)
        return true;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    return !connection || PQtransactionStatus(connection) != PQTRANS_IDLE;
}

// Whether the statement's answer is the end of a transaction: "COMMIT AND
// CHAIN" and "ROLLBACK AND CHAIN" end it and begin the next at once, so the
// session holds a transaction again. A ROLLBACK TO a savepoint answers
// "ROLLBACK" too and ends nothing.
bool answerEndedATransaction(DBOperation *operation, const QSqlQuery *query)
{
    const QSqlResult *result = query ? query->result() : nullptr;
    const QVariant handle = result ? result->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "PGresult*") != 0)
        return false;
    PGresult *answer = *static_cast<PGresult *const *>(handle.constData());
    if (!answer)
        return false;
    const char *tag = PQcmdStatus(answer);
    if (qstrcmp(tag, "COMMIT") == 0)
        return true;
    return qstrcmp(tag, "ROLLBACK") == 0 && !takesBackToASavepoint(operation);
}

// The operations that work on the caller's query.
bool usesTheQuery(const QString &name)
{
    return runsAStatement(name) || name == QLatin1String("prepareQuery")
           || name == QLatin1String("execPreparedBatch") || name == QLatin1String("clearQuery");
}

void countStatements(int count = 1)
{
    sentStatements.fetchAndAddRelaxed(quint64(count));
}

// The last failed runs that had their values written into them, with the
// texts they were written from (for the error messages shown of them).
constexpr int keptFailedRuns = 16;

QMutex &failedRunsMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<QPair<QString, QString>> &failedRuns()
{
    static QList<QPair<QString, QString>> runs;
    return runs;
}

void noteFailedRun(const QString &executed, const QString &text)
{
    QMutexLocker locker(&failedRunsMutex());
    QList<QPair<QString, QString>> &runs = failedRuns();
    runs.append(qMakePair(executed, text));
    while (runs.size() > keptFailedRuns)
        runs.removeFirst();
}

QString fromUtf8(const char *text)
{
    return systemUtils && systemUtils->getCodec() ? systemUtils->getCodec()->toUnicode(text)
                                                  : QString::fromUtf8(text);
}

QString lastErrorText(const QSqlError &error)
{
    return fromUtf8("Ошибка выполнения операции с базой данных\nСообщение БД: %1\nСообщение драйвера: %2")
        .arg(error.databaseText(), error.driverText());
}
}

namespace {
// A closed connection's driver, kept while a caller's query made on it
// may still read its answer. A query holds its answer whole, but reads
// its values and columns through the driver that made it (the text codec,
// the names of the columns): a close of another thread that destroyed the
// driver left such a query reading through a missing one, and the process
// died. The driver stays, closed, registered under its Qt SQL name, until
// no query refers to it (each query's result holds a guarded pointer to
// it, which counts as a weak reference of the object); then it goes with
// its registration. Looked at on every close and open, of any name.
struct RetiredDriver
{
    QString qtName;
    const QSqlDriver *driver = nullptr;
};

QMutex &retiredMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<RetiredDriver> &retiredDrivers()
{
    static QList<RetiredDriver> drivers;
    return drivers;
}

QAtomicInteger<quint64> qtNameSerial;

// Whether a guarded pointer (a query's result) still refers to the driver:
// the weak references are the object's own, the one taken here and one
// per guarded pointer.
bool referencedByAQuery(const QSqlDriver *driver)
{
    QtSharedPointer::ExternalRefCountData *data = QtSharedPointer::ExternalRefCountData::getAndRef(driver);
    const bool referenced = data->weakref.loadAcquire() > 2;
    if (!data->weakref.deref())
        delete data;
    return referenced;
}

// Lets go of the kept drivers no query refers to any more.
void releaseRetiredDrivers()
{
    QStringList unused;
    {
        QMutexLocker locker(&retiredMutex());
        QList<RetiredDriver> &drivers = retiredDrivers();
        for (int i = drivers.size() - 1; i >= 0; --i) {
            if (referencedByAQuery(drivers.at(i).driver))
                continue;
            unused.append(drivers.at(i).qtName);
            drivers.removeAt(i);
        }
    }
    for (const QString &name : qAsConst(unused))
        QSqlDatabase::removeDatabase(name);
}
} // namespace

QMutex *zvdbDriverRegistryMutex()
{
    static QMutex mutex;
    return &mutex;
}

DBConnection::DBConnection()
{
    // The slots of this object, the dispatch included, run on the thread it manages.
    moveToThread(this);
}

DBConnection::~DBConnection()
{
    if (isRunning() && QThread::currentThread() != this)
        wait();
    releaseFinished();
}

bool DBConnection::releaseLater(const QString &connectionName, QSqlQuery &query)
{
    const QSharedPointer<DBConnection> connection =
        dbThreadPool ? dbThreadPool->connectionFor(connectionName) : QSharedPointer<DBConnection>();
    // A query made on a connection closed since is not the thread's to
    // let go: its operation ends with the closed connection's error.
    if (!connection || !connection->isRunned() || connection->isClosing() || !query.driver()
        || query.driver() != connection->getDb().driver())
        return false;
    // The caller's object gets a result of its own first, so that the copy
    // handed over is the only owner of the old one: whatever thread drops
    // its last reference then is this one.
    auto *held = new QSqlQuery(query);
    query = QSqlQuery(query.driver()->createResult());
    {
        QMutexLocker locker(&connection->m_releaseMutex);
        connection->m_toRelease.append(held);
    }
    // Let go at the start of the thread's next operation, never on its own
    // while the caller goes on: the caller's thread uses the same session
    // between operations (a query it owns runs its DEALLOCATE when it is
    // destroyed there), and a session must not be used by two threads at
    // once. A caller that must not leave a long answer held until then
    // pays a visit without a statement (as the data unit does after a long
    // window).
    return true;
}

bool DBConnection::beginLater(const QString &connectionName)
{
    const QSharedPointer<DBConnection> connection =
        dbThreadPool ? dbThreadPool->connectionFor(connectionName) : QSharedPointer<DBConnection>();
    if (!connection || !connection->isRunned() || connection->isClosing())
        return false;
    if (connection->m_haveTransactionShown.loadAcquire() != 0)
        return true;
    connection->m_haveTransactionShown.storeRelease(1);
    connection->m_beginPending.storeRelease(1);
    return true;
}

bool DBConnection::begin(DBOperation *operation)
{
    ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Start transaction";
    countStatements();
    if (!m_db.transaction()) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't start transaction"
                                   << m_db.lastError().databaseText() << m_db.lastError().driverText();
        operation->params().insert(keyErrorStr, lastErrorText(m_db.lastError()));
        return false;
    }
    setHaveTransaction(true);
    m_transactionFailed = false;
    m_transactionEndedByStatement = false;
    m_settingsBeforeTransaction.clear();
    m_settingsUnknownBeforeTransaction.clear();
    return true;
}

void DBConnection::releaseFinished()
{
    QList<QSqlQuery *> held;
    {
        QMutexLocker locker(&m_releaseMutex);
        held.swap(m_toRelease);
    }
    qDeleteAll(held);
}

void DBConnection::run()
{
    QTimer::singleShot(0, this, [this]() {
        m_runned.storeRelease(1);
        emit runned();
    });
    exec();
    // Operations still queued never run: their callers get the error.
    QList<DBOperation *> left;
    {
        QMutexLocker locker(&m_pendingMutex);
        m_ended = true;
        left = m_pending.values();
        m_pending.clear();
    }
    for (DBOperation *operation : left)
        refuseClosed(operation);
    releaseFinished();
    // Nothing runs here any more: hand the object back to the application
    // thread, where it is deleted once nobody holds it (the pool lets go of
    // it when this thread has ended).
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

namespace {
// Who holds a connection's session, for the span of one run.
class SessionHold
{
public:
    SessionHold(QMutex &mutex, QAtomicPointer<QThread> &holder)
        : m_locker(&mutex), m_holder(holder)
    {
        m_holder.storeRelease(QThread::currentThread());
    }
    ~SessionHold() { m_holder.storeRelease(nullptr); }

private:
    QMutexLocker m_locker;
    QAtomicPointer<QThread> &m_holder;
};

// The operations a caller may run on its own thread: none makes or ends a
// driver (whose socket notifier belongs to the connection's thread), nor
// looks for the driver of the thread it runs on (the files).
bool runsOnCallerThread(const QString &name)
{
    static const QSet<QString> names{
        QStringLiteral("prepareAndExecQuery"), QStringLiteral("execQuery"),
        QStringLiteral("execPreparedQuery"),   QStringLiteral("execPreparedBatch"),
        QStringLiteral("execQueryWithoutPrepare"), QStringLiteral("prepareQuery"),
        QStringLiteral("clearQuery"),          QStringLiteral("startTransaction"),
        QStringLiteral("commitTransaction"),   QStringLiteral("rollbackTransaction"),
        QStringLiteral("setSessionSetting"),   QStringLiteral("isHaveTransaction")};
    return names.contains(name);
}
} // namespace

namespace {
std::atomic<bool (*)()> waitDialogProbe{nullptr};

// Whether a signal has a receiver (QObject's own question, asked from
// outside the object).
struct SignalReceivers : QObject
{
    static bool connected(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalReceivers::isSignalConnected))(signal);
    }
};

bool guiWaitNeedsRefresh()
{
    if (!systemUtils)
        return false;
    static const QMetaMethod refresh = QMetaMethod::fromSignal(&SystemUtils::refreshWaitDialogInGui);
    if (!SignalReceivers::connected(systemUtils, refresh))
        return false;
    bool (*probe)() = waitDialogProbe.load(std::memory_order_acquire);
    return !probe || probe();
}
} // namespace

void zvdb::setWaitDialogProbe(bool (*probe)())
{
    waitDialogProbe.store(probe, std::memory_order_release);
}

bool DBConnection::runOnCallerThread(DBOperation *operation)
{
    if (!isRunned() || isClosing() || QThread::currentThread() == this
        || !runsOnCallerThread(operation->getOperationName()))
        return false;
    if (SystemUtils::isGuiThread() && guiWaitNeedsRefresh())
        return false;
    // A thread that holds the session already (a call from inside a run)
    // would wait for itself.
    if (m_sessionHolder.loadAcquire() == QThread::currentThread())
        return false;
    SessionHold hold(m_sessionMutex, m_sessionHolder);
    if (isClosing() || !m_db.isValid() || !m_db.isOpen())
        return false;
    runOperation(operation);
    return true;
}

bool DBConnection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::SockAct && event->type() != QEvent::MetaCall)
        return false;
    // Delivered as it would be when this thread holds the session already.
    if (m_sessionHolder.loadAcquire() == QThread::currentThread())
        return false;
    SessionHold hold(m_sessionMutex, m_sessionHolder);
    watched->event(event);
    return true;
}

namespace {
// The driver's socket notifier is an object of its own without a parent,
// out of the driver's reach: its activations on a connection's thread are
// caught on their way to it, for every object of the process (a look at
// the event's type and the receiver's thread for the others).
bool guardSocketActivation(void **data)
{
    QEvent *event = static_cast<QEvent *>(data[1]);
    if (event->type() != QEvent::SockAct)
        return false;
    QObject *receiver = static_cast<QObject *>(data[0]);
    auto *connection = qobject_cast<DBConnection *>(receiver->thread());
    if (!connection || QThread::currentThread() != connection)
        return false;
    return connection->deliverWithSession(receiver, event, static_cast<bool *>(data[2]));
}
} // namespace

bool DBConnection::deliverWithSession(QObject *receiver, QEvent *event, bool *result)
{
    if (m_sessionHolder.loadAcquire() == QThread::currentThread())
        return false;
    SessionHold hold(m_sessionMutex, m_sessionHolder);
    *result = receiver->event(event);
    return true;
}

void DBConnection::guardDriver()
{
    static const bool registered =
        QInternal::registerCallback(QInternal::EventNotifyCallback, &guardSocketActivation);
    Q_UNUSED(registered)
    QSqlDriver *driver = m_db.driver();
    if (!driver)
        return;
    // Its queued calls (the check for notifications a statement read with
    // its answer); installing again keeps one filter.
    driver->installEventFilter(this);
}

bool DBConnection::takeOperation(DBOperation *operation)
{
    QMutexLocker locker(&m_pendingMutex);
    if (m_ended || isClosing())
        return false;
    m_pending.insert(operation);
    return true;
}

void DBConnection::refuseClosed(DBOperation *operation)
{
    ZV_LOG(Log::ErrorMessages) << "DBUtils::DBConnection::Operation" << operation->getOperationName()
                               << "not run: its connection" << zvdbConnectionLogName(operation->getConnectionName())
                               << "is closed";
    operation->params().insert(keyErrorStr, fromUtf8("Соединение с базой данных закрыто, операция не выполнена"));
    operation->params().insert(QStringLiteral("connectionClosed"), true);
    operation->finish(false);
}

void DBConnection::execDBOperation(DBOperationPointer operationPointer)
{
    DBOperation *operation = nullptr;
    {
        QReadLocker locker(zvdbOperationLifetimeLock());
        operation = operationPointer.data();
        if (!operation || operation->getConnectionName() != m_connectionName)
            return;
    }
    // Only an operation still waiting is looked at (one the thread's end
    // refused is finished, perhaps gone); from here it stays valid: its
    // caller waits until the executing flag is cleared, which is the last
    // thing done with it.
    {
        QMutexLocker locker(&m_pendingMutex);
        if (!m_pending.remove(operation))
            return;
    }
    // After a "closeDB" nothing runs here any more.
    if (isClosing()) {
        refuseClosed(operation);
        return;
    }
    threadVisits.fetchAndAddRelaxed(1);
    SessionHold hold(m_sessionMutex, m_sessionHolder);
    runOperation(operation);
}

void DBConnection::runOperation(DBOperation *operation)
{
    runsOnSessions.fetchAndAddRelaxed(1);
    const QString name = operation->getOperationName();
    ZVDB_LOG_EXECUTION() << "DBUtils::DBConnection::Exec db operation" << name << "in connection"
                         << zvdbConnectionLogName(m_connectionName) << "in thread"
                         << QThread::currentThread();
    // Results given back since the last operation go first, in the order
    // they would have gone with a visit each, then a transaction asked
    // without a visit: what follows runs inside it. An operation that ends
    // the session ends the transaction not begun as well.
    releaseFinished();
    if (!m_keptToDrop.isEmpty() && !m_haveTransaction)
        dropKeptStatements();
    // A query is made on the driver of the name's connection of its
    // moment. Once that connection is closed (or opened again in its
    // place) its driver is gone: the query holds none, and running or
    // clearing it would use the missing driver. It ends as an operation
    // queued behind the close does, and is left as it is for its caller
    // to let go.
    if (operation->getQuery() && usesTheQuery(name) && operation->getQuery()->driver() != m_db.driver()) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBConnection::Operation" << name
                                   << "not run: its query was made on another connection of"
                                   << zvdbConnectionLogName(m_connectionName);
        refuseClosed(operation);
        return;
    }
    if (m_beginPending.fetchAndStoreAcquire(0)) {
        if (name == QLatin1String("openDB") || name == QLatin1String("closeDB")) {
            setHaveTransaction(false);
        } else if (name == QLatin1String("reconnectDB")) {
            // Nothing was begun, so nothing is lost: the transaction begins
            // with the first operation on the new session.
            m_beginPending.storeRelease(1);
        } else if (!m_haveTransaction && !begin(operation)) {
            // Only a broken connection refuses a BEGIN: the operation goes
            // on and meets the same failure, which its caller handles. The
            // transaction stays asked for: it begins on the session opened
            // in place of this one, before the statement is tried again.
            m_beginPending.storeRelease(1);
            operation->params().remove(keyErrorStr);
        }
    }
    // The session that held the running transaction has ended: its work
    // is gone, and nothing more of it goes to the server (it would be
    // stored statement by statement on the new session) until the caller
    // ends the transaction.
    if (m_transactionLost && sendsWorkOfTheTransaction(name)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Transaction lost with its session, operation" << name
                                   << "not run";
        refuseLost(operation);
        return;
    }
    // A statement of the running transaction failed: the rest of its work
    // is refused with that error until the caller ends the transaction (or
    // takes the failure back to a savepoint), as the server would refuse
    // it, and nothing of it is stored.
    if (m_haveTransaction && m_transactionFailed && sendsWorkOfTheTransaction(name)
        && !takesBackToASavepoint(operation)) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Transaction failed, operation" << name << "not run";
        refuseFailed(operation);
        return;
    }

    bool result = true;
    QSqlQuery *query = operation->getQuery();
    // The caller reads the rows on its own thread while this thread keeps
    // the connection's socket, so only an answer held whole may be read so:
    // a forward-only query would fetch its rows from the socket as they are
    // read. Such a query runs as an ordinary one (set before it is prepared
    // or run; a query that already ran keeps what it was given).
    if (query && query->isForwardOnly() && !query->isActive()) {
        ZV_LOG(Log::Queries) << "DBUtils::DBConnection::A forward-only query runs with its answer held whole";
        query->setForwardOnly(false);
    }
    if (name == QLatin1String("openDB")) {
        if (!openDB(operation))
            return;
        result = m_db.isOpen();
    } else if (name == QLatin1String("closeDB")) {
        forgetSession();
        if (m_db.isOpen())
            m_db.close();
        // The driver belongs to this thread: release and remove the Qt SQL
        // connection here rather than on the caller's thread (kept while a
        // caller's query may still read through it).
        retireDb();
        // What was queued behind the close, and what comes before the pool
        // has let go of the name, ends with the closed connection's error.
        markClosing();
        result = true;
    } else if (name == QLatin1String("isConnected")) {
        result = m_db.isOpen();
    } else if (name == QLatin1String("reconnectDB")) {
        // A transaction begun on the session goes with it: lost until its
        // caller ends it (the flag its callers read stays set meanwhile).
        if (m_haveTransaction) {
            ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Transaction lost with its session"
                                       << zvdbConnectionLogName(m_connectionName);
            setTransactionLost(true);
        }
        m_haveTransaction = false;
        // The new session has none of the old one's settings.
        forgetSession();
        m_db.close();
        // The answer is whether the session is back: a connection that
        // cannot be opened again (the server gone, the database dropped)
        // must not be taken for a restored one and its statement tried
        // again for ever.
        result = m_db.isValid() && m_db.open();
        if (result)
            afterOpen();
    } else if (name == QLatin1String("isHaveTransaction")) {
        result = m_haveTransaction || m_transactionLost;
    } else if (name == QLatin1String("startTransaction")) {
        // A start inside a running transaction (a lost one too) begins nothing.
        if (!m_haveTransaction && !m_transactionLost)
            result = begin(operation);
    } else if (name == QLatin1String("commitTransaction")
               || name == QLatin1String("rollbackTransaction")) {
        const bool commit = name == QLatin1String("commitTransaction");
        if (m_transactionLost) {
            // Ended either way, and neither kept anything: the work went
            // with the session.
            ZV_LOG(Log::ErrorMessages) << (commit ? "DBUtils::DBOperation::Transaction lost with its session, "
                                                    "nothing committed"
                                                  : "DBUtils::DBOperation::Transaction lost with its session, "
                                                    "its work was gone before the rollback");
            setTransactionLost(false);
            setHaveTransaction(false);
            operation->params().insert(keyErrorStr, lostTransactionText());
            operation->params().insert(QStringLiteral("transactionLost"), true);
            result = false;
        } else if (m_haveTransaction && m_transactionFailed) {
            // A failed transaction keeps nothing: its commit is a rollback
            // that answers false with the first error, its rollback ends it.
            ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Rollback transaction";
            if (commit)
                ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Transaction failed, nothing committed"
                                           << m_transactionError.databaseText() << m_transactionError.driverText();
            countStatements();
            const bool rolledBack = m_db.rollback();
            // A transaction a statement of its own ended has no rollback
            // either: what came before that statement is as it left it.
            const bool endedByStatement = m_transactionEndedByStatement;
            if (commit || endedByStatement)
                putFailure(operation, m_transactionError);
            setHaveTransaction(false);
            transactionEnded(false);
            result = !commit && !endedByStatement && rolledBack;
            if (!rolledBack) {
                ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't rollback transaction"
                                           << m_db.lastError().databaseText() << m_db.lastError().driverText();
                if (!commit)
                    operation->params().insert(keyErrorStr, lastErrorText(m_db.lastError()));
            }
        } else if (m_haveTransaction) {
            ZV_LOG(Log::Messages) << (commit ? "DBUtils::DBOperation::Commit transaction"
                                             : "DBUtils::DBOperation::Rollback transaction");
            // The transaction is over either way; what the server answered
            // is the result, so a refused commit is not reported as saved.
            countStatements();
            result = commit ? m_db.commit() : m_db.rollback();
            setHaveTransaction(false);
            transactionEnded(commit && result);
            if (!result) {
                ZV_LOG(Log::ErrorMessages)
                    << (commit ? "DBUtils::DBOperation::Can't commit transaction"
                               : "DBUtils::DBOperation::Can't rollback transaction")
                    << m_db.lastError().databaseText() << m_db.lastError().driverText();
                operation->params().insert(keyErrorStr, lastErrorText(m_db.lastError()));
            }
        }
    } else if (name == QLatin1String("subscribeToNotification")) {
        if (!subscribe(operation, true))
            return;
    } else if (name == QLatin1String("unsubscribeFromNotification")) {
        if (!subscribe(operation, false))
            return;
    } else if (name == QLatin1String("prepareQuery")) {
        if (!query) {
            result = false;
        } else if (DBUtils::holdsSeveralStatements(operation->getParams().value(keyQueryStr).toString())) {
            // As prepareAndExecQuery's: nothing is sent.
            result = false;
            operation->params().insert(keyFailedStep, QStringLiteral("refused"));
        } else {
            countStatements(2); // PREPARE, and the DEALLOCATE that ends it
            result = query->prepare(operation->getParams().value(keyQueryStr).toString());
            if (result)
                bindValues(operation);
        }
    } else if (name == QLatin1String("setSessionSetting")) {
        result = setSessionSetting(operation);
    } else if (name == QLatin1String("prepareAndExecQuery")) {
        // Prepare, bind and run in one visit to this thread; the caller
        // learns from "failedStep" which step failed ("prepare" or "exec").
        // A statement run once goes as one statement, its values written
        // into the text where they can be (DBUtils::statementWithValues):
        // prepared it is three (PREPARE, EXECUTE, DEALLOCATE). Without
        // "valuesInText" only a text of one plain statement goes so, as its
        // preparation would have refused a second one. With "keepPrepared"
        // it is prepared, for runs with other values (execPreparedQuery).
        const QVariantMap &params = operation->getParams();
        const QString text = params.value(keyQueryStr).toString();
        const bool inText = params.value(keyValuesInText).toBool()
                            || (!params.value(keyKeepPrepared).toBool() && DBUtils::isOneStatement(text));
        const QueryBindValueList binds = params.value(keyBindValues).value<QueryBindValueList>();
        QString keptName;
        QString withValues;
        if (query && inText && params.value(keyKeepOnSession).toBool())
            withValues = keptRun(*query, text, binds, &keptName);
        if (query && inText && withValues.isEmpty()) {
            keptName.clear();
            withValues = DBUtils::statementWithValues(text, binds, m_db.driver());
        }
        if (!query) {
            result = false;
        } else if (!withValues.isEmpty()) {
            countStatements();
            result = query->exec(withValues);
            if (!result) {
                // The server names every error it reports; a failure without
                // a code came from the connection, which a prepared run
                // would have met at its prepare: it is told as that step's,
                // so that a lost connection is handled alike.
                const bool fromServer = !query->lastError().nativeErrorCode().isEmpty();
                operation->params().insert(keyFailedStep,
                                           fromServer ? QStringLiteral("exec") : QStringLiteral("prepare"));
                noteFailedRun(withValues, text);
                if (!keptName.isEmpty())
                    keptRunFailed(text, keptName, query->lastError());
            }
        } else if (DBUtils::holdsSeveralStatements(text)) {
            // "PREPARE ... AS <text>" goes as one simple query, which would
            // run the second statement at once: nothing is sent.
            result = false;
            operation->params().insert(keyFailedStep, QStringLiteral("refused"));
        } else {
            settlePlanMode(operation);
            countStatements(3); // PREPARE, EXECUTE and the DEALLOCATE that ends it
            const bool prepared = query->prepare(text);
            if (prepared)
                bindValues(operation);
            result = prepared && query->exec();
            if (!result)
                operation->params().insert(keyFailedStep, prepared ? QStringLiteral("exec") : QStringLiteral("prepare"));
        }
    } else if (name == QLatin1String("execPreparedQuery")) {
        if (!query) {
            result = false;
        } else {
            settlePlanMode(operation);
            bindValues(operation);
            countStatements();
            result = query->exec();
        }
    } else if (name == QLatin1String("execPreparedBatch")) {
        // Several runs of one prepared statement in this visit (dbbatch.cpp).
        if (query)
            settlePlanMode(operation);
        result = query && zvdb::runPreparedBatch(operation, *query, countStatements);
    } else if (name == QLatin1String("execQuery")) {
        if (query)
            settlePlanMode(operation);
        countStatements();
        result = query ? query->exec() : false;
    } else if (name == QLatin1String("execQueryWithoutPrepare")) {
        countStatements();
        result = query ? query->exec(operation->getParams().value(keyQueryStr).toString()) : false;
    }
    const bool ranQuery = runsAStatement(name);
    const bool fetchRows = ranQuery && query && result && operation->getParams().value(keyFetchRows).toBool();
    if (ranQuery && query && result && query->isSelect() && !fetchRows
        && !operation->getParams().value(keyColumnsOnly).toBool()) {
        // The caller reads the result on its own thread, while this thread
        // keeps the connection's socket and consumes notifications. Reading
        // the record here fills the driver's table-name cache, so that
        // record() and value(name) on the caller's side never go to the
        // server: a lookup from there raced this thread for the same socket
        // and could wait forever for a reply this thread had consumed.
        // A result read here, or by a caller that takes its columns by
        // zvdb::columnsOf, needs no table's name: none is asked for.
        (void)query->record();
    }
    if (fetchRows) {
        // The rows are read and the result let go here, in the visit that
        // ran the statement: the caller needs no second visit to clear it.
        QVariantList rows;
        const int columns = zvdb::columnsOf(*query).count();
        while (query->next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(query->value(i));
            rows.append(QVariant(row));
        }
        query->clear();
        operation->params().insert(keyRows, rows);
    }
    if (name == QLatin1String("clearQuery")) {
        if (query)
            query->clear();
        result = query != nullptr;
    } else if (name == QLatin1String("addFileToDB") || name == QLatin1String("deleteFileFromDB")
               || name == QLatin1String("getFileFromDB")) {
        DBUtilsDriverCreator *creator =
            dbThreadPool->getDriverCreator(globalProjectSettings.getDbDriver());
        if (!creator) {
            result = false;
        } else if (name == QLatin1String("addFileToDB")) {
            const quint32 oid = creator->addFileToDB(operation->getParams().value(keyFilePath).toString());
            operation->params().insert(keyOid, QVariant::fromValue<quint32>(oid));
            result = true;
        } else if (name == QLatin1String("deleteFileFromDB")) {
            result = creator->deleteFileFromDB(operation->getParams().value(keyOid).toUInt());
        } else {
            QString error;
            result = creator->getFileFromDB(operation->getParams().value(keyOid).toUInt(),
                                            operation->getParams().value(keyFilePath).toString(), &error);
            if (!result)
                operation->params().insert(keyErrorStr, error);
        }
    }

    if (m_haveTransaction && sendsWorkOfTheTransaction(name))
        noteTransactionOutcome(operation, query, result);

    operation->setResult(result);
    operation->setExecuting(false);
}

void DBConnection::noteTransactionOutcome(DBOperation *operation, QSqlQuery *query, bool result)
{
    const QString &name = operation->getOperationName();
    if (result) {
        // A savepoint took the failure back: the transaction goes on. What
        // the session settings were since its start is not known any more
        // (the server undid what came after the savepoint): they are sent
        // again when asked for.
        if (m_transactionFailed && takesBackToASavepoint(operation)) {
            ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Transaction failure taken back to a savepoint";
            m_transactionFailed = false;
            m_transactionError = QSqlError();
            QMutexLocker locker(&m_settingsMutex);
            for (auto it = m_settingsBeforeTransaction.constBegin(); it != m_settingsBeforeTransaction.constEnd(); ++it)
                m_settings.remove(it.key());
            for (const QString &setting : qAsConst(m_settingsUnknownBeforeTransaction))
                m_settings.remove(setting);
        }
        // A text of the caller's own (COMMIT, END, ROLLBACK, or one of
        // them AND CHAIN) ended the server's transaction: the rest would be
        // stored statement by statement (or in a chained transaction of
        // its own), and the caller's end would answer over it. The
        // transaction fails; its end, either way, answers false.
        if (!m_transactionFailed && (!sessionHoldsATransaction(m_db) || answerEndedATransaction(operation, query))) {
            ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::A statement ended the running transaction";
            failTransaction(operation, endedByStatementError());
            m_transactionEndedByStatement = true;
        }
        return;
    }
    // A failed statement aborts the running transaction: its commit is a
    // rollback, whatever the server answers to it.
    QSqlError error;
    if (operation->getParams().value(keyFailedStep).toString() == QLatin1String("refused")) {
        error = severalStatementsError();
    } else if (name == QLatin1String("setSessionSetting")) {
        error = m_settingError;
    } else if (name == QLatin1String("addFileToDB") || name == QLatin1String("deleteFileFromDB")
               || name == QLatin1String("getFileFromDB")) {
        // A file's answer false may be a file that is not there, which
        // fails nothing: the session tells whether the transaction failed.
        QSqlQuery probe(m_db);
        countStatements();
        if (probe.exec(QStringLiteral("SELECT 1")))
            return;
        error = QSqlError(QStringLiteral("The file operation %1 failed").arg(name), probe.lastError().databaseText(),
                          QSqlError::StatementError, probe.lastError().nativeErrorCode());
    } else if (query) {
        error = query->lastError();
    }
    failTransaction(operation, error);
}

void DBConnection::failTransaction(DBOperation *operation, const QSqlError &error)
{
    if (m_transactionFailed)
        return;
    m_transactionFailed = true;
    m_transactionError = error;
    operation->params().insert(QStringLiteral("failsTransaction"), true);
}

void DBConnection::putFailure(DBOperation *operation, const QSqlError &error)
{
    QVariantMap &params = operation->params();
    params.insert(keyErrorStr, lastErrorText(error));
    params.insert(QStringLiteral("transactionFailed"), true);
    params.insert(QStringLiteral("failedDriverText"), error.driverText());
    params.insert(QStringLiteral("failedDatabaseText"), error.databaseText());
    params.insert(QStringLiteral("failedErrorType"), int(error.type()));
    params.insert(QStringLiteral("failedCode"), error.nativeErrorCode());
}

void DBConnection::refuseFailed(DBOperation *operation)
{
    putFailure(operation, m_transactionError);
    operation->finish(false);
}

int DBConnection::keptClosedDrivers()
{
    releaseRetiredDrivers();
    QMutexLocker locker(&retiredMutex());
    return retiredDrivers().size();
}

void DBConnection::retireDb()
{
    // Closed here, on the driver's own thread (its socket notifier is
    // this thread's), whatever thread lets go of it later.
    if (m_db.isOpen())
        m_db.close();
    const QSqlDriver *driver = m_db.isValid() ? m_db.driver() : nullptr;
    {
        QMutexLocker locker(&m_dbMutex);
        m_db = QSqlDatabase();
    }
    if (driver && !m_qtName.isNull()) {
        QMutexLocker locker(&retiredMutex());
        retiredDrivers().append(RetiredDriver{m_qtName, driver});
    } else {
        QSqlDatabase::removeDatabase(m_qtName.isNull() ? m_connectionName : m_qtName);
    }
    releaseRetiredDrivers();
}

bool DBConnection::openDB(DBOperation *operation)
{
    const QVariantMap params = operation->getParams();
    const QString driver = params.contains(keyDriver) ? params.value(keyDriver).toString()
                                                      : globalProjectSettings.getDbDriver();
    const QString hostName = params.contains(keyHostName) ? params.value(keyHostName).toString()
                                                          : globalProjectSettings.getDbHostName();
    const int port = params.contains(keyPort) ? params.value(keyPort).toInt()
                                              : globalProjectSettings.getDbPort();
    const QString databaseName = params.contains(keyDatabaseName)
                                     ? params.value(keyDatabaseName).toString()
                                     : globalProjectSettings.getDbDatabaseName();
    const QString userName = params.value(keyUserName).toString();
    const QString password = params.value(keyPassword).toString();

    const char *missing = nullptr;
    if (hostName.isEmpty())
        missing = "host name;имя хоста";
    else if (port == 0)
        missing = "port number;номер порта";
    else if (driver.isEmpty())
        missing = "database driver;драйвер базы данных";
    else if (databaseName.isEmpty())
        missing = "database name;имя базы данных";
    if (missing) {
        const QString text = QString::fromUtf8(missing);
        operation->params().insert(
            keyErrorStr, fromUtf8("Ошибка подключения к базе данных\nНе задан необходимый параметр подключения: %1")
                             .arg(text.section(QLatin1Char(';'), 1)));
        ZV_LOG(Log::ErrorMessages) << QStringLiteral("DBUtils::DBOperation::Can't found %1")
                                          .arg(text.section(QLatin1Char(';'), 0, 0))
                                          .toUtf8()
                                          .constData();
        operation->finish(false);
        return false;
    }

    DBUtilsDriverCreator *creator = dbThreadPool->getDriverCreator(driver);
    if (!creator) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't found database driver" << driver;
        operation->finish(false);
        return false;
    }
    ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Register database driver" << driver;
    {
        QMutexLocker locker(zvdbDriverRegistryMutex());
        // Opening again replaces the connection of this name; the old one is
        // released first so that Qt SQL does not find it still in use.
        if (m_db.isValid())
            retireDb();
        else
            releaseRetiredDrivers();
        // A closed connection of this name still read by a query keeps its
        // registration: the new one takes a name of its own.
        m_qtName = QSqlDatabase::contains(m_connectionName)
                       ? m_connectionName + QStringLiteral("\n") + QString::number(++qtNameSerial)
                       : m_connectionName;
        QSqlDatabase::registerSqlDriver(driver, creator->createSqlDriverCreator());
        QSqlDatabase added = QSqlDatabase::addDatabase(driver, m_qtName);
        QMutexLocker dbLocker(&m_dbMutex);
        m_db = added;
    }
    // A new driver has no subscriptions and no notification link. The link
    // to the old one goes too: that driver lives on while a query of its
    // session is held somewhere, and a link still standing kept the first
    // subscription on the new driver from making one of its own.
    m_subscriptions.clear();
    QObject::disconnect(m_notificationConnection);
    m_notificationConnection = QMetaObject::Connection();
    if (!m_db.isValid()) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Error register database";
        operation->finish(false);
        return false;
    }

    ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Connect to DB" << databaseName << "host" << hostName
                          << "port" << port << "user" << userName;
    m_db.setHostName(hostName);
    m_db.setPort(port);
    m_db.setDatabaseName(databaseName);
    m_db.setUserName(userName);
    m_db.setPassword(password);
    setConnectTimeout(m_db);
    setHaveTransaction(false);
    setTransactionLost(false);
    forgetSession();
    if (!m_db.open()) {
        const QSqlError error = m_db.lastError();
        const QString text = openErrorText(error);
        operation->params().insert(keyErrorStr, text);
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't connect to database" << databaseName
                                   << "error" << text;
        return true;
    }
    afterOpen();
    return true;
}

void DBConnection::afterOpen()
{
    // SQL literals written by the platform double their quotes only; that is
    // safe only while backslashes are ordinary characters in them.
    if (m_db.driver() && m_db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        QSqlQuery query(m_db);
        countStatements();
        if (!query.exec(QStringLiteral("SET standard_conforming_strings = on")))
            ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't set standard_conforming_strings"
                                       << query.lastError().text();
        useLocalTimeZone();
    }
    resubscribe();
    guardDriver();
}

void DBConnection::useLocalTimeZone()
{
    // The server reads a date-time written without its zone (a script's
    // text, a literal) in the session's time zone: the session takes the
    // program's own, so that such a text means the wall-clock time of the
    // one who wrote it, the same instant whatever the server's zone. A zone
    // the server does not know by its name goes as its present offset.
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    // POSIX form: the offset's sign is west of Greenwich.
    const QString fixed = QStringLiteral("<%1%2%3>%4%2:%3")
                              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                              .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                              .arg(offset < 0 ? QLatin1Char('+') : QLatin1Char('-'));
    QStringList zones;
    if (!zoneId.isEmpty())
        zones.append(QString::fromUtf8(zoneId));
    zones.append(fixed);
    for (const QString &zone : qAsConst(zones)) {
        const QString text = DBUtils::statementWithValues(
            QStringLiteral("SELECT set_config('TimeZone', :zvTimeZone, false)"),
            QueryBindValueList{QueryBindValue(QStringLiteral("zvTimeZone"), zone)}, m_db.driver());
        QSqlQuery query(m_db);
        countStatements();
        if (!text.isEmpty() && query.exec(text))
            return;
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't set the time zone" << zone
                                   << query.lastError().databaseText();
    }
}

void DBConnection::resubscribe()
{
    if (m_subscriptions.isEmpty() || !m_db.driver())
        return;
    for (const QString &name : qAsConst(m_subscriptions)) {
        if (m_db.driver()->subscribeToNotification(name))
            ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Subscribed to notification" << name;
        else
            ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't subscribe to notification" << name;
    }
    if (!m_notificationConnection)
        m_notificationConnection =
            connect(m_db.driver(),
                    QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
                        &QSqlDriver::notification),
                    dbThreadPool, &DBThreadPool::notificationHandler, Qt::QueuedConnection);
}

bool DBConnection::subscribe(DBOperation *operation, bool subscribe)
{
    const QString notificationName = operation->getParams().value(keyNotificationName).toString();
    const char *failure = subscribe ? "DBUtils::DBOperation::Can't subscribe to notification"
                                    : "DBUtils::DBOperation::Can't unsubscribe from notification";
    if (!m_db.isOpen() || !m_db.isValid()) {
        ZV_LOG(Log::ErrorMessages) << failure << notificationName << " - db is not open";
        operation->finish(false);
        return false;
    }
    QSqlDriver *driver = m_db.driver();
    const bool done = subscribe ? driver->subscribeToNotification(notificationName)
                                : driver->unsubscribeFromNotification(notificationName);
    if (done)
        countStatements(); // the driver's LISTEN or UNLISTEN
    if (!done) {
        ZV_LOG(Log::ErrorMessages) << failure << notificationName;
        operation->finish(false);
        return false;
    }
    if (subscribe) {
        m_subscriptions.insert(notificationName);
        // One link per thread serves every channel subscribed on it.
        if (!m_notificationConnection)
            m_notificationConnection =
                connect(driver,
                        QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
                            &QSqlDriver::notification),
                        dbThreadPool, &DBThreadPool::notificationHandler, Qt::QueuedConnection);
        ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Subscribed to notification" << notificationName;
        guardDriver();
    } else {
        m_subscriptions.remove(notificationName);
        ZV_LOG(Log::Messages) << "DBUtils::DBOperation::Unsubscribed from notification" << notificationName;
    }
    return true;
}

void DBConnection::settlePlanMode(DBOperation *operation)
{
    static const QString planMode = QStringLiteral("plan_cache_mode");
    // By DBUtils::PlanRuns: the server's own (none set), each run, one plan.
    static const QString modes[] = {QString(), QStringLiteral("force_custom_plan"),
                                    QStringLiteral("force_generic_plan")};
    const int asked = operation->getParams().value(keyPlanRuns).toInt();
    const QString &wanted = asked > 0 && asked < 3 ? modes[asked] : modes[0];
    QString set;
    {
        QMutexLocker locker(&m_settingsMutex);
        set = m_settings.value(planMode).toString();
    }
    // A failure is the run's too (a lost connection, a failed transaction):
    // the run meets it and is answered for it.
    if (wanted != set)
        applySessionSetting(planMode, wanted, wanted.isEmpty());
}

void DBConnection::bindValues(DBOperation *operation)
{
    const QVariant bindValues = operation->getParams().value(keyBindValues);
    const QueryBindValueList list = bindValues.canConvert<QueryBindValueList>()
                                        ? bindValues.value<QueryBindValueList>()
                                        : QueryBindValueList();
    QSqlQuery *query = operation->getQuery();
    for (const QueryBindValue &bindValue : list)
        query->bindValue(QLatin1Char(':') + bindValue.name(), bindValue.value(), QSql::In);
}

// ---- session settings and the statement count ---------------------------------

quint64 DBConnection::statementsSent()
{
    return sentStatements.loadRelaxed();
}

quint64 zvdb::statementsSent()
{
    return DBConnection::statementsSent();
}

namespace {
thread_local bool columnsOnlyRun = false;
}

QSqlRecord zvdb::columnsOf(QSqlQuery &query)
{
    // A forward-only result names no tables (the driver could not ask the
    // server while such a result streams): the names and types are read
    // so, and the query given its mode back. Only the record's values (of
    // the row the query stands on, not asked for here) would differ.
    const bool forwardOnly = query.isForwardOnly();
    query.setForwardOnly(true);
    QSqlRecord record = query.record();
    query.setForwardOnly(forwardOnly);
    record.clearValues();
    return record;
}

namespace {
thread_local bool keptOnSessionRun = false;
}

zvdb::KeptOnSessionRun::KeptOnSessionRun()
    : m_before(keptOnSessionRun)
{
    keptOnSessionRun = true;
}

zvdb::KeptOnSessionRun::~KeptOnSessionRun()
{
    keptOnSessionRun = m_before;
}

bool zvdb::KeptOnSessionRun::take()
{
    if (!keptOnSessionRun)
        return false;
    keptOnSessionRun = false;
    return true;
}

int zvdb::keptOnSession(const QString &connectionName)
{
    return DBConnection::keptOnSession(connectionName);
}

int DBConnection::keptOnSession(const QString &connectionName)
{
    const QSharedPointer<DBConnection> connection =
        dbThreadPool ? dbThreadPool->connectionFor(connectionName) : QSharedPointer<DBConnection>();
    return connection ? connection->m_keptCount.loadAcquire() : 0;
}

zvdb::ColumnsOnlyRun::ColumnsOnlyRun()
    : m_before(columnsOnlyRun)
{
    columnsOnlyRun = true;
}

zvdb::ColumnsOnlyRun::~ColumnsOnlyRun()
{
    columnsOnlyRun = m_before;
}

bool zvdb::ColumnsOnlyRun::take(const QString &operationName)
{
    if (!columnsOnlyRun)
        return false;
    if (!runsAStatement(operationName))
        return false;
    columnsOnlyRun = false;
    return true;
}

quint64 zvdb::connectionThreadVisits()
{
    return threadVisits.loadRelaxed();
}

quint64 zvdb::sessionRuns()
{
    return runsOnSessions.loadRelaxed();
}

bool DBConnection::sessionHasSetting(const QString &connectionName, const QString &name, const QString &value)
{
    const QSharedPointer<DBConnection> connection =
        dbThreadPool ? dbThreadPool->connectionFor(connectionName) : QSharedPointer<DBConnection>();
    if (!connection)
        return false;
    QMutexLocker locker(&connection->m_settingsMutex);
    const auto known = connection->m_settings.constFind(name);
    return known != connection->m_settings.constEnd() && known->isNull() == value.isNull()
        && known->toString() == value;
}

void DBConnection::setHaveTransaction(bool have)
{
    m_haveTransaction = have;
    m_haveTransactionShown.storeRelease(have ? 1 : 0);
}

bool DBConnection::sendsWorkOfTheTransaction(const QString &name)
{
    return (usesTheQuery(name) && name != QLatin1String("clearQuery")) || name == QLatin1String("setSessionSetting")
           || name == QLatin1String("addFileToDB") || name == QLatin1String("deleteFileFromDB")
           || name == QLatin1String("getFileFromDB");
}

void DBConnection::setTransactionLost(bool lost)
{
    m_transactionLost = lost;
    m_transactionLostShown.storeRelease(lost ? 1 : 0);
    if (lost)
        m_haveTransactionShown.storeRelease(1);
}

QString DBConnection::lostTransactionText()
{
    return fromUtf8("Соединение с базой данных потеряно во время транзакции, её изменения не сохранены");
}

int DBConnection::connectTimeoutSeconds()
{
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("ZV_DB_CONNECT_TIMEOUT", &given);
    return given && seconds >= 0 ? seconds : 10;
}

void DBConnection::setConnectTimeout(QSqlDatabase &db)
{
    const int seconds = connectTimeoutSeconds();
    // libpq counts a wait below 2 s as 2 s.
    if (db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        db.setConnectOptions(seconds > 0 ? QStringLiteral("connect_timeout=%1").arg(qMax(seconds, 2)) : QString());
}

QString DBConnection::openErrorText(const QSqlError &error)
{
    const QString driverText = error.driverText();
    const QString databaseText = error.databaseText();
    if (databaseText.contains(QLatin1String("timeout expired")) || driverText.contains(QLatin1String("timeout expired")))
        return fromUtf8("Ошибка подключения к базе данных\nСервер базы данных не ответил за %1 с\n"
                        "Сообщение БД: %2\nСообщение драйвера: %3")
            .arg(qMax(connectTimeoutSeconds(), 2))
            .arg(databaseText, driverText);
    return fromUtf8("Ошибка подключения к базе данных\nСообщение БД: %1\nСообщение драйвера: %2")
        .arg(databaseText, driverText);
}

QSqlError DBConnection::endedByStatementError()
{
    return QSqlError(QStringLiteral("A statement ended the running transaction"),
                     fromUtf8("Команда запроса завершила транзакцию: изменения до неё сохранены или отменены "
                              "сервером, следующие не выполнены"),
                     QSqlError::TransactionError);
}

QSqlError DBConnection::severalStatementsError()
{
    return QSqlError(QStringLiteral("A text of several statements is not prepared"),
                     fromUtf8("Текст из нескольких команд не выполняется: ничего не отправлено"),
                     QSqlError::StatementError);
}

void DBConnection::refuseLost(DBOperation *operation)
{
    operation->params().insert(keyErrorStr, lostTransactionText());
    operation->params().insert(QStringLiteral("transactionLost"), true);
    operation->finish(false);
}

bool DBConnection::transactionLost(const QString &connectionName)
{
    const QSharedPointer<DBConnection> connection =
        dbThreadPool ? dbThreadPool->connectionFor(connectionName) : QSharedPointer<DBConnection>();
    return connection && connection->m_transactionLostShown.loadAcquire() != 0;
}

bool DBConnection::transactionRunning(const QString &connectionName, bool *known)
{
    const QSharedPointer<DBConnection> connection =
        dbThreadPool ? dbThreadPool->connectionFor(connectionName) : QSharedPointer<DBConnection>();
    *known = connection && connection->isRunned() && !connection->isClosing();
    return *known && connection->m_haveTransactionShown.loadAcquire() != 0;
}

bool zvdb::setSessionSetting(const QString &name, const QString &value, const QString &connectionName)
{
    return setSessionSettings({qMakePair(name, value)}, connectionName);
}

bool zvdb::setSessionSettings(const QList<QPair<QString, QString>> &settings, const QString &connectionName)
{
    if (!dbUtils)
        return false;
    QStringList names;
    QStringList values;
    for (const auto &setting : settings) {
        if (DBConnection::sessionHasSetting(connectionName, setting.first, setting.second)
            || names.contains(setting.first))
            continue;
        names.append(setting.first);
        values.append(setting.second);
    }
    if (names.isEmpty())
        return true;
    QVariantMap params;
    params.insert(keyName, names);
    params.insert(keyValue, values);
    return dbUtils->execDBOperation(
        DBOperation::createOperation(QStringLiteral("setSessionSetting"), connectionName, params, nullptr));
}

QString DBConnection::textOfFailedRun(const QString &executed)
{
    QMutexLocker locker(&failedRunsMutex());
    const QList<QPair<QString, QString>> &runs = failedRuns();
    for (int i = runs.size() - 1; i >= 0; --i) {
        if (runs.at(i).first == executed)
            return runs.at(i).second;
    }
    return QString();
}

void DBConnection::forgetSession()
{
    {
        QMutexLocker locker(&m_settingsMutex);
        m_settings.clear();
    }
    m_settingsBeforeTransaction.clear();
    m_settingsUnknownBeforeTransaction.clear();
    m_transactionFailed = false;
    m_transactionEndedByStatement = false;
    m_transactionError = QSqlError();
    // The new session has none of the old one's prepared statements: they
    // are neither run nor deallocated there.
    m_kept.clear();
    m_keptSeen.clear();
    m_keptRefused.clear();
    m_keptToDrop.clear();
    setKeptCount();
}

void DBConnection::setKeptCount()
{
    m_keptCount.storeRelease(m_kept.size());
}

QString DBConnection::keptRun(QSqlQuery &query, const QString &text, const QueryBindValueList &bindValues,
                              QString *name)
{
    // A failed transaction refuses every statement: the run meets that as before.
    if (!m_db.isOpen() || (m_haveTransaction && m_transactionFailed) || m_keptRefused.contains(text))
        return QString();
    auto kept = m_kept.find(text);
    if (kept == m_kept.end()) {
        if (m_kept.size() >= maxKept || !m_db.driver() || m_db.driver()->dbmsType() != QSqlDriver::PostgreSQL)
            return QString();
        // A text is kept from its second run in a session on: one run alone
        // (a login's log and session rows) would pay a PREPARE, and in a
        // transaction a savepoint, for nothing.
        if (!m_keptSeen.contains(text)) {
            if (m_keptSeen.size() >= 4 * maxKept)
                m_keptSeen.clear();
            m_keptSeen.insert(text);
            return QString();
        }
        KeptStatement made;
        const QString positional = DBUtils::positionalStatement(text, &made.placeholders);
        if (m_keptRefused.size() >= 4 * maxKept)
            m_keptRefused.clear();
        if (positional.isEmpty()) {
            m_keptRefused.insert(text);
            return QString();
        }
        made.name = QStringLiteral("zv_kept_%1").arg(++m_keptSerial);
        // Inside a transaction a refused PREPARE would fail it: a savepoint
        // takes the refusal back, and the text runs as before.
        const bool guarded = m_haveTransaction;
        if (guarded) {
            countStatements();
            if (!query.exec(QStringLiteral("SAVEPOINT zv_kept")))
                return QString();
        }
        countStatements();
        const bool prepared = query.exec(QStringLiteral("PREPARE ") + made.name + QStringLiteral(" AS ") + positional);
        if (!prepared) {
            ZV_LOG(Log::Queries) << "DBUtils::DBOperation::Statement not kept on the session:"
                                 << query.lastError().databaseText();
            m_keptRefused.insert(text);
        }
        if (guarded) {
            countStatements(prepared ? 1 : 2);
            if (!prepared && !query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT zv_kept")))
                m_transactionFailed = true;
            if (!query.exec(QStringLiteral("RELEASE SAVEPOINT zv_kept")))
                m_transactionFailed = true;
        }
        if (!prepared || m_transactionFailed)
            return QString();
        kept = m_kept.insert(text, made);
        setKeptCount();
    }
    bool sameNames = kept->boundNames.size() == bindValues.size();
    for (int i = 0; sameNames && i < bindValues.size(); ++i)
        sameNames = kept->boundNames.at(i) == bindValues.at(i).name();
    if (!sameNames) {
        kept->positions = DBUtils::bindPositions(kept->placeholders, bindValues);
        kept->boundNames.clear();
        for (const QueryBindValue &bindValue : bindValues)
            kept->boundNames.append(bindValue.name());
    }
    const QString run = DBUtils::executeStatement(kept->name, kept->positions, bindValues, m_db.driver());
    *name = run.isEmpty() ? QString() : kept->name;
    return run;
}

void DBConnection::keptRunFailed(const QString &text, const QString &name, const QSqlError &error)
{
    // Classes of SQLSTATE the values cause: data exceptions, integrity
    // constraints, a trigger's or function's own error, a serialization
    // failure. The statement stays prepared for the next values.
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23"))
        || code.startsWith(QLatin1String("P0")) || code.startsWith(QLatin1String("40")))
        return;
    auto kept = m_kept.find(text);
    if (kept == m_kept.end() || kept->name != name)
        return;
    m_kept.erase(kept);
    // Without a code the connection failed: a new session has nothing to
    // deallocate (it forgets all of them anyway).
    if (!code.isEmpty())
        m_keptToDrop.append(name);
    setKeptCount();
}

void DBConnection::dropKeptStatements()
{
    const QStringList names = m_keptToDrop;
    m_keptToDrop.clear();
    QSqlQuery query(m_db);
    for (const QString &name : names) {
        countStatements();
        if (!query.exec(QStringLiteral("DEALLOCATE ") + name))
            ZV_LOG(Log::Queries) << "DBUtils::DBOperation::Can't deallocate" << name
                                 << query.lastError().databaseText();
    }
}

void DBConnection::transactionEnded(bool committed)
{
    // What the transaction set stays only when it was committed whole.
    if (!committed || m_transactionFailed) {
        QMutexLocker locker(&m_settingsMutex);
        for (auto it = m_settingsBeforeTransaction.constBegin(); it != m_settingsBeforeTransaction.constEnd(); ++it)
            m_settings.insert(it.key(), it.value());
        for (const QString &name : qAsConst(m_settingsUnknownBeforeTransaction))
            m_settings.remove(name);
    }
    m_settingsBeforeTransaction.clear();
    m_settingsUnknownBeforeTransaction.clear();
    m_transactionFailed = false;
    m_transactionEndedByStatement = false;
    m_transactionError = QSqlError();
}

bool DBConnection::setSessionSetting(DBOperation *operation)
{
    const QStringList names = operation->getParams().value(keyName).toStringList();
    const QStringList values = operation->getParams().value(keyValue).toStringList();
    QList<QPair<QString, QVariant>> wanted;
    for (int i = 0; i < names.size() && i < values.size(); ++i) {
        const QVariant value(values.at(i));
        const auto known = m_settings.constFind(names.at(i));
        if (known != m_settings.constEnd() && known->isNull() == value.isNull()
            && known->toString() == value.toString())
            continue;
        wanted.append(qMakePair(names.at(i), value));
    }
    return wanted.isEmpty() || applySessionSettings(wanted);
}

bool DBConnection::applySessionSetting(const QString &name, const QVariant &value, bool reset)
{
    if (!reset)
        return applySessionSettings({qMakePair(name, value)});
    keepBeforeTransaction(name);
    // The name is data: written as the driver writes bound values, never
    // joined into the text. A reset gives the setting its reset value (the
    // server's own, or the login's), which is then unknown.
    const QString text = DBUtils::statementWithValues(
        QStringLiteral("SELECT set_config(:zvSettingName, reset_val, false) FROM pg_settings "
                       "WHERE name = :zvSettingName"),
        QueryBindValueList{QueryBindValue(QStringLiteral("zvSettingName"), name)}, m_db.driver());
    QSqlQuery query(m_db);
    countStatements();
    const bool result = !text.isEmpty() && query.exec(text);
    {
        QMutexLocker locker(&m_settingsMutex);
        m_settings.remove(name);
    }
    if (!result) {
        m_settingError = query.lastError();
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't set session setting" << name
                                   << query.lastError().databaseText();
    }
    return result;
}

void DBConnection::keepBeforeTransaction(const QString &name)
{
    if (!m_haveTransaction || m_settingsBeforeTransaction.contains(name)
        || m_settingsUnknownBeforeTransaction.contains(name))
        return;
    const auto known = m_settings.constFind(name);
    if (known != m_settings.constEnd())
        m_settingsBeforeTransaction.insert(name, known.value());
    else
        m_settingsUnknownBeforeTransaction.insert(name);
}

bool DBConnection::applySessionSettings(const QList<QPair<QString, QVariant>> &settings)
{
    // All of them by one statement, one set_config a setting; the names and
    // the values are data, written as the driver writes bound values.
    QString sql = QStringLiteral("SELECT ");
    QueryBindValueList values;
    QStringList names;
    for (int i = 0; i < settings.size(); ++i) {
        const QString &name = settings.at(i).first;
        keepBeforeTransaction(name);
        names.append(name);
        if (i > 0)
            sql += QStringLiteral(", ");
        const QString nameKey = QStringLiteral("zvSettingName%1").arg(i);
        const QString valueKey = QStringLiteral("zvSettingValue%1").arg(i);
        sql += QStringLiteral("set_config(:%1, :%2, false)").arg(nameKey, valueKey);
        values.append(QueryBindValue(nameKey, name));
        values.append(QueryBindValue(valueKey, settings.at(i).second));
    }
    const QString text = DBUtils::statementWithValues(sql, values, m_db.driver());
    QSqlQuery query(m_db);
    countStatements();
    const bool result = !text.isEmpty() && query.exec(text);
    {
        QMutexLocker locker(&m_settingsMutex);
        for (const auto &setting : settings) {
            if (result)
                m_settings.insert(setting.first, setting.second);
            else
                m_settings.remove(setting.first);
        }
    }
    if (!result) {
        m_settingError = query.lastError();
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBOperation::Can't set session settings" << names
                                   << query.lastError().databaseText();
    }
    return result;
}
