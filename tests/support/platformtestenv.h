#pragma once

#include "testdatabase.h"

#include <QString>
#include <QStringList>

// The set-up every test process of the platform libraries shares: the Qt
// log captured into a list, the core global helpers, connections to the
// throwaway test server and the demo database on it.
namespace zvtest {

// Sends every Qt message into the captured list from now on (installed
// once per process). ZV_TEST_ECHO_LOG=1 also echoes each line to stderr;
// formerEchoVariable names an older variable of a test directory that does
// the same.
void installLogCapture(const char *formerEchoVariable = nullptr);

// Sets the log level and, on the first call, creates the core globals:
// systemUtils, scriptHelper, and dbUtils (initialised, driver plug-ins
// loaded) with the build's platform and demo data storages and "QPSQL" in
// the project settings.
void initCoreGlobals(int level);

// Opens a connection to the database with the test server's credentials.
// False with the reason in error on failure.
bool openConnection(const QString &databaseName, const QString &connectionName, QString *error = nullptr);

// Fills db with the platform database and the demo project and opens the
// default connection to it. False with the reason in error on failure.
bool openDemoDatabase(TestDatabase &db, QString *error);

// The log lines captured since the last call.
QStringList takeLogLines();
// Every captured log line still held, without taking them.
QStringList logLines();

} // namespace zvtest
