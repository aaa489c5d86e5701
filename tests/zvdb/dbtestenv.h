#pragma once

#include "testdatabase.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What every zvdb test process needs: the global helpers, project settings
// that name the test server and the build's data storages, the driver
// plug-ins loaded, and the log lines captured.
namespace zvdbtest {

// Creates systemUtils, scriptHelper and dbUtils once and runs DBUtils::init.
void initGlobals(int level = 0x000f0000);

// Project settings for a database on the test server (no user or password:
// those are passed to openDB, as the application controller does).
void setProjectDatabase(const QString &databaseName);

// Opens a connection to the database with the test server's credentials.
bool openConnection(const QString &databaseName, const QString &connectionName, QString *errorStr = nullptr);

// The log lines written since the last call.
QStringList takeLogLines();
// Every log line still held, without taking them.
QStringList logLines();

// Runs an SQL statement through a separate psql session on the database.
QStringList psql(const zvtest::TestDatabase &db, const QString &sql);

} // namespace zvdbtest
