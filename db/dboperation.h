#pragma once

#include "zvdb_global.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QString>
#include <QVariantMap>
#include <QWaitCondition>

class QSqlQuery;
class DBOperation;

typedef QPointer<DBOperation> DBOperationPointer;

// One unit of database work, executed on the worker thread of its
// connection while the caller waits for the executing flag to clear.
class ZVDB_EXPORT DBOperation : public QObject
{
    Q_OBJECT
public:
    static DBOperationPointer createOperation(const QVariantMap &map);
    static DBOperationPointer createOperation(const QString &operationName,
                                              const QString &connectionName,
                                              const QVariantMap &params,
                                              QSqlQuery *query);

    // Waits until the worker has finished and returns the result flag. On
    // the GUI thread the wait keeps a shown wait dialog alive; elsewhere the
    // caller sleeps on a condition instead of spinning.
    bool exec();
    // Sets the result, then clears the executing flag (last of all).
    void finish(bool result);
    bool isExecuting() const;
    void setExecuting(bool executing);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    QString getOperationName() const { return m_operationName; }
    QString getConnectionName() const { return m_connectionName; }
    QVariantMap getParams() const { return m_params; }
    QVariantMap &params() { return m_params; }
    void setParams(const QVariantMap &params) { m_params = params; }
    QSqlQuery *getQuery() const { return m_query; }
    bool getResult() const { return m_result; }
    void setResult(bool result) { m_result = result; }

private:
    DBOperation();

    QString m_operationName;
    QString m_connectionName;
    QVariantMap m_params;
    QSqlQuery *m_query = nullptr;
    bool m_result = false;
    // Not recursive: a condition variable cannot wait on a recursive mutex.
    mutable QMutex m_mutex;
    bool m_executing = false;
    QWaitCondition m_done;
};

Q_DECLARE_METATYPE(DBOperationPointer)
// Travels in the queued notification signals.
Q_DECLARE_METATYPE(QSqlDriver::NotificationSource)
