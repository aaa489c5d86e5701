/*
 * Carries one database request between the thread that asks for it and the thread that runs it.
 * The caller blocks in exec() on a condition variable until finish() stores the result and clears
 * the executing flag, both under the same mutex. A request can also be flattened to a QVariantMap
 * and rebuilt from one.
 */
#include "dboperation.h"

#include "systemutils.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// Shared by toMap() and fromMap(): a key changed for one side only would read back as an empty
// value.
const QString operationKey = QStringLiteral("o");
const QString connectionKey = QStringLiteral("cN");
const QString paramsKey = QStringLiteral("p");
const QString resultKey = QStringLiteral("r");

// How long one pass of the GUI-thread wait sleeps before it refreshes the
// wait dialog again; the worker wakes it at once when it finishes.
const unsigned long guiPollMsec = 10;

// False while no application object exists, so such a caller waits without refreshing.
bool isGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}
}

DBOperation::DBOperation() = default;

DBOperationPointer DBOperation::createOperation(const QVariantMap &map)
{
    DBOperation *operation = new DBOperation();
    operation->fromMap(map);
    return DBOperationPointer(operation);
}

DBOperationPointer DBOperation::createOperation(const QString &operationName,
                                                const QString &connectionName,
                                                const QVariantMap &params, QSqlQuery *query)
{
    DBOperation *operation = new DBOperation();
    operation->m_operationName = operationName;
    operation->m_connectionName = connectionName;
    operation->m_params = params;
    operation->m_query = query;
    return DBOperationPointer(operation);
}

bool DBOperation::exec()
{
    const bool gui = isGuiThread();
    // The flag is tested again after each wake-up, since a wait may also end by timeout or
    // spuriously.
    for (;;) {
        {
            QMutexLocker locker(&m_mutex);
            if (!m_executing)
                return m_result;
            // The answer of the refresh is not looked at: an operation cannot
            // be cancelled, the wait ends only when the worker is done.
            if (!gui) {
                m_done.wait(&m_mutex);
                continue;
            }
            m_done.wait(&m_mutex, guiPollMsec);
            if (!m_executing)
                return m_result;
        }
        // Reached with the mutex released, so the worker can finish during a slow refresh; the
        // next pass then returns at once.
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, false);
    }
}

void DBOperation::finish(bool result)
{
    QMutexLocker locker(&m_mutex);
    m_result = result;
    m_executing = false;
    m_done.wakeAll();
}

bool DBOperation::isExecuting() const
{
    QMutexLocker locker(&m_mutex);
    return m_executing;
}

// Clearing the flag here releases waiters too, but they get whatever m_result already holds.
void DBOperation::setExecuting(bool executing)
{
    QMutexLocker locker(&m_mutex);
    m_executing = executing;
    if (!executing)
        m_done.wakeAll();
}

// The query pointer is not part of the map, so a rebuilt operation does not get it from there.
QVariantMap DBOperation::toMap() const
{
    QVariantMap map;
    map.insert(operationKey, m_operationName);
    map.insert(connectionKey, m_connectionName);
    map.insert(paramsKey, m_params);
    map.insert(resultKey, m_result);
    return map;
}

// Keys absent from the map give empty strings, empty parameters and a false result.
void DBOperation::fromMap(const QVariantMap &map)
{
    m_operationName = map.value(operationKey).toString();
    m_connectionName = map.value(connectionKey).toString();
    m_params = map.value(paramsKey).toMap();
    m_result = map.value(resultKey).toBool();
}
