#include "dbthreadpool.h"

#include "dbconnection.h"
#include "dblog_p.h"
#include "dbutils.h"
#include "dbutilsdrivercreator.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QReadWriteLock>
#include <QSqlDriver>
#include <QTimer>

DBThreadPool *dbThreadPool = nullptr;

namespace {
QReadWriteLock &operationLifetimeLock()
{
    static QReadWriteLock lock;
    return lock;
}
}

// Used by the workers while they look at a broadcast operation.
QReadWriteLock *zvdbOperationLifetimeLock()
{
    return &operationLifetimeLock();
}

void createDBThreadPool()
{
    dbThreadPool = new DBThreadPool();
    dbThreadPool->init();
}

DBThreadPool::DBThreadPool(QObject *parent)
    : QObject(parent)
{
}

DBThreadPool::~DBThreadPool() = default;

void DBThreadPool::init()
{
    qRegisterMetaType<QSqlDriver::NotificationSource>("QSqlDriver::NotificationSource");
    qRegisterMetaType<DBOperationPointer>("DBOperationPointer");
    if (dbUtils)
        connect(this, &DBThreadPool::notification, dbUtils, &DBUtils::notification,
                Qt::QueuedConnection);
}

namespace {
// Lets go of a connection object once nobody holds it. Its thread has
// ended by then (the pool holds a closed connection until it has), and the
// object is back on the application's thread, where it is deleted. Only a
// pool that goes while a thread still runs lets go earlier: that thread is
// told to end, and its object goes when it has.
void releaseConnection(DBConnection *connection)
{
    if (connection->isRunning()) {
        QObject::connect(connection, &QThread::finished, connection, &QObject::deleteLater, Qt::QueuedConnection);
        connection->markClosing();
        connection->quit();
    } else if (connection->isFinished()) {
        connection->deleteLater();
    } else {
        // Never started: nothing runs on it and nothing is queued for it.
        delete connection;
    }
}
} // namespace

QSharedPointer<DBConnection> DBThreadPool::connectionFor(const QString &connectionName) const
{
    QMutexLocker locker(&m_connectionsMutex);
    return m_connections.value(connectionName);
}

void DBThreadPool::connectionEnded(DBConnection *ended)
{
    QSharedPointer<DBConnection> connection;
    {
        QMutexLocker locker(&m_connectionsMutex);
        for (int i = 0; i < m_closing.size(); ++i) {
            if (m_closing.at(i).data() == ended) {
                connection = m_closing.takeAt(i);
                break;
            }
        }
    }
    // Its run has returned and it says so: the thread is ending now.
    if (connection)
        connection->wait();
}

void DBThreadPool::execDBOperation(DBOperationPointer operation)
{
    if (operation.isNull())
        return;
    ZVDB_LOG_EXECUTION() << "DBUtils::DBThreadPool::Exec db operation" << operation->getOperationName();

    const QString connectionName = operation->getConnectionName();
    QSharedPointer<DBConnection> connection;
    bool created = false;
    {
        QMutexLocker locker(&m_connectionsMutex);
        connection = m_connections.value(connectionName);
        if (!connection) {
            ZV_LOG(Log::Messages) << "DBThreadPool::Creating thread for connection"
                                  << zvdbConnectionLogName(connectionName);
            connection = QSharedPointer<DBConnection>(new DBConnection(), &releaseConnection);
            connection->setConnectionName(connectionName);
            DBConnection *made = connection.data();
            connect(made, &QThread::finished, this, [this, made]() { connectionEnded(made); },
                    Qt::QueuedConnection);
            m_connections.insert(connectionName, connection);
            created = true;
        }
    }

    // An operation for a thread that is still starting (also one issued from
    // an event handler while the first one waits here) is held back until
    // the thread has confirmed that it runs.
    if (!connection->isRunned()) {
        QEventLoop loop;
        connect(connection.data(), &DBConnection::runned, &loop, &QEventLoop::quit);
        if (created) {
            // Fires only inside the loop below, so runned cannot be missed.
            QTimer::singleShot(0, [connection]() {
                ZV_LOG(Log::Messages) << "DBThreadPool::Executing thread";
                connection->start(QThread::InheritPriority);
            });
        }
        ZV_LOG(Log::Messages) << "DBThreadPool::Executing waiting loop...";
        if (!connection->isRunned())
            loop.exec();
    }

    // The operation goes to its connection's thread alone: a broadcast woke
    // every connection's thread for each statement, to look at its name.
    // The queued call holds the connection until it has run.
    // A connection closing (a "closeDB" of another thread done meanwhile)
    // takes nothing: the operation ends at once with the error.
    DBConnection *target = connection.data();
    if (!target->takeOperation(operation.data())) {
        DBConnection::refuseClosed(operation.data());
        return;
    }
    QMetaObject::invokeMethod(
        target, [connection, operation]() { connection->execDBOperation(operation); }, Qt::QueuedConnection);
    emit execDBOperationSignal(operation);
}

bool DBThreadPool::runOnCallerThread(DBOperationPointer operation)
{
    if (operation.isNull())
        return false;
    const QSharedPointer<DBConnection> connection = connectionFor(operation->getConnectionName());
    if (!connection || !connection->runOnCallerThread(operation.data()))
        return false;
    emit execDBOperationSignal(operation);
    return true;
}

void DBThreadPool::finishDBOperation(DBOperationPointer operation)
{
    if (operation.isNull())
        return;
    ZVDB_LOG_EXECUTION() << "DBUtils::DBThreadPool::Finish db operation" << operation->getOperationName();

    if (operation->getOperationName() != QLatin1String("closeDB"))
        return;
    const QString connectionName = operation->getConnectionName();
    QSharedPointer<DBConnection> connection;
    {
        QMutexLocker locker(&m_connectionsMutex);
        connection = m_connections.take(connectionName);
        // Held until its thread has ended (connectionEnded).
        if (connection)
            m_closing.append(connection);
    }
    if (!connection)
        return;
    connection->markClosing();
    // The quit runs on the worker thread, after anything already queued there.
    // The Qt SQL connection was already removed by the worker, on the thread
    // that owns its driver; removing the name here again could remove a
    // connection that another thread has meanwhile opened under it.
    QTimer::singleShot(0, connection.data(), &QThread::quit);
}

bool DBThreadPool::endThreads(int msecs)
{
    QStringList open;
    {
        QMutexLocker locker(&m_connectionsMutex);
        open = m_connections.keys();
    }
    // Closed on their own threads as any close is, which then tells each
    // thread to end.
    if (dbUtils) {
        for (const QString &name : qAsConst(open))
            dbUtils->closeDB(name);
    }
    QList<QSharedPointer<DBConnection>> ending;
    QList<QSharedPointer<DBConnection>> left;
    {
        QMutexLocker locker(&m_connectionsMutex);
        ending = m_closing;
        left = m_connections.values();
    }
    // Without DBUtils nothing closed them: their threads are told to end.
    for (const QSharedPointer<DBConnection> &connection : qAsConst(left)) {
        connection->markClosing();
        QTimer::singleShot(0, connection.data(), &QThread::quit);
        ending.append(connection);
    }
    const QDeadlineTimer deadline(msecs);
    bool ended = true;
    for (const QSharedPointer<DBConnection> &connection : qAsConst(ending)) {
        // A thread never started returns at once.
        if (!connection->wait(deadline)) {
            ZV_LOG(Log::ErrorMessages) << "DBThreadPool::Connection thread did not end"
                                       << zvdbConnectionLogName(connection->getConnectionName());
            ended = false;
        }
    }
    return ended;
}

QSqlDatabase DBThreadPool::getDb(const QString &connectionName)
{
    const QSharedPointer<DBConnection> connection = connectionFor(connectionName);
    return connection ? connection->getDb() : QSqlDatabase();
}

QSqlDatabase *DBThreadPool::getDbLink(const QString &connectionName)
{
    const QSharedPointer<DBConnection> connection = connectionFor(connectionName);
    return connection ? connection->getDbLink() : nullptr;
}

QVariant DBThreadPool::getDbDriverHandle(const QString &connectionName)
{
    const QSharedPointer<DBConnection> connection = connectionFor(connectionName);
    if (!connection)
        return QVariant();
    QSqlDatabase db = connection->getDb();
    return db.driver() ? db.driver()->handle() : QVariant();
}

void DBThreadPool::setDriverCreator(const QString &driverName, DBUtilsDriverCreator *creator)
{
    m_driverCreators.insert(driverName, creator);
}

DBUtilsDriverCreator *DBThreadPool::getDriverCreator(const QString &driverName) const
{
    return m_driverCreators.value(driverName, nullptr);
}

bool DBThreadPool::hasDriverCreator(const QString &driverName) const
{
    return m_driverCreators.contains(driverName);
}

void DBThreadPool::destroyOperation(DBOperationPointer operation)
{
    QWriteLocker locker(&operationLifetimeLock());
    delete operation.data();
}

void DBThreadPool::notificationHandler(QString name, QSqlDriver::NotificationSource source,
                                       QVariant payload)
{
    if (!payload.isValid()) {
        ZV_LOG(Log::ErrorMessages) << "DBUtils::DBThreadPool::Notification handler invalid payload"
                                   << payload << "notification" << name << "from" << source;
        return;
    }
    QVariantMap map = systemUtils ? systemUtils->variantMapFromJson(payload.toString()) : QVariantMap();
    if (map.isEmpty())
        map.insert(QLatin1String(zv::notificationPayload), payload);
    emit notification(name, source, map);
}
