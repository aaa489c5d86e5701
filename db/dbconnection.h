#pragma once

#include "zvdb_global.h"
#include "dboperation.h"

#include <QAtomicInt>
#include <QMetaObject>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>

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

    // Read by the pool on the caller's thread; the worker replaces the
    // database only while its caller waits.
    QSqlDatabase getDb() const { return m_db; }
    QSqlDatabase *getDbLink() { return &m_db; }

    bool isRunned() const { return m_runned.loadAcquire() != 0; }
    // Set by the pool once a "closeDB" has completed: from then on the
    // thread executes nothing, even operations already queued to it.
    void markClosing() { m_closing.storeRelease(1); }
    bool isClosing() const { return m_closing.loadAcquire() != 0; }

signals:
    void runned();

public slots:
    void execDBOperation(DBOperationPointer operation);

protected:
    void run() override;

private:
    bool openDB(DBOperation *operation);
    void afterOpen();
    bool subscribe(DBOperation *operation, bool subscribe);
    void bindValues(DBOperation *operation);
    void resubscribe();

    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_haveTransaction = false;
    QMetaObject::Connection m_notificationConnection;
    // Channels subscribed on this connection, renewed after a reconnection.
    QSet<QString> m_subscriptions;
    QAtomicInt m_runned;
    QAtomicInt m_closing;
};
