#pragma once

#include "log.h"

// Operation tracing is written only when both the Debug bit and
// QueriesExecution are on, under the level name of QueriesExecution.
#define ZVDB_LOG_EXECUTION()                                                              \
    if ((logLevel & (Log::Debug | Log::QueriesExecution))                                 \
        != (Log::Debug | Log::QueriesExecution)) {                                        \
    } else                                                                                \
        QMessageLogger().debug() << Log::linePrefix(Log::QueriesExecution, Q_FUNC_INFO, __LINE__)

// Log lines print the default connection (the empty name) as "default".
inline QString zvdbConnectionLogName(const QString &connectionName)
{
    return connectionName.isEmpty() ? QStringLiteral("default") : connectionName;
}

class QMutex;
class QReadWriteLock;

// Held for reading while a worker looks at a broadcast operation, for
// writing while an operation is destroyed.
QReadWriteLock *zvdbOperationLifetimeLock();
// Qt SQL keeps its driver registry in a plain hash: registering a driver
// and adding a connection are serialised across threads with this mutex.
QMutex *zvdbDriverRegistryMutex();
