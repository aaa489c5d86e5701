#pragma once

#include "zvdb_global.h"
#include "dboperation.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

class DBConnection;
class DBUtilsDriverCreator;

// Keeps one worker thread per connection name, hands operations to them,
// passes database notifications to the GUI thread and holds the registry
// of driver creators.
class ZVDB_EXPORT DBThreadPool : public QObject
{
    Q_OBJECT
public:
    explicit DBThreadPool(QObject *parent = nullptr);
    ~DBThreadPool() override;

    void init();
    void execDBOperation(DBOperationPointer operation);
    // Runs the operation on the calling thread where its connection allows
    // it (DBConnection::runOnCallerThread); false: not run, hand it over.
    bool runOnCallerThread(DBOperationPointer operation);
    void finishDBOperation(DBOperationPointer operation);

    QSqlDatabase getDb(const QString &connectionName);
    QSqlDatabase *getDbLink(const QString &connectionName);
    QVariant getDbDriverHandle(const QString &connectionName);

    void setDriverCreator(const QString &driverName, DBUtilsDriverCreator *creator);
    DBUtilsDriverCreator *getDriverCreator(const QString &driverName) const;
    bool hasDriverCreator(const QString &driverName) const;

    // A program's end: closes the connections still open and waits until
    // every connection's thread has ended, msecs at most in all. A thread
    // still running its event loop when the application object goes meets
    // that object half destroyed (the program crashes at its orderly end).
    // False when a thread did not end in time.
    bool endThreads(int msecs);

    // Destroys an operation once no worker can be looking at it any more:
    // its worker checks the guarded pointer before it runs the operation,
    // so the check and the destruction are serialised.
    static void destroyOperation(DBOperationPointer operation);

    // The connection's object, shared with the caller: a "closeDB" of the
    // name finishing on another thread meanwhile ends its thread, but the
    // object stays as long as a caller holds it (null when the name has no
    // thread).
    QSharedPointer<DBConnection> connectionFor(const QString &connectionName) const;

signals:
    // Each operation handed to its connection's thread (which is given it
    // directly, not through this signal).
    void execDBOperationSignal(DBOperationPointer operation);
    void notification(QString name, QSqlDriver::NotificationSource source, QVariantMap payload);

private slots:
    void notificationHandler(QString name, QSqlDriver::NotificationSource source, QVariant payload);

private:
    friend class DBConnection;

    // A closed connection's thread has ended (on this object's thread).
    void connectionEnded(DBConnection *ended);

    QMap<QString, DBUtilsDriverCreator *> m_driverCreators;
    QMap<QString, QSharedPointer<DBConnection>> m_connections;
    // Closed connections whose threads have not ended yet: each goes (at
    // once, or when its last caller lets go of it) once its thread has.
    QList<QSharedPointer<DBConnection>> m_closing;
    // Operations may be issued from several threads.
    mutable QMutex m_connectionsMutex;
};

ZVDB_EXPORT extern DBThreadPool *dbThreadPool;

ZVDB_EXPORT void createDBThreadPool();
