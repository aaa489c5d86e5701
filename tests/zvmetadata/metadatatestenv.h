#pragma once

#include "testdatabase.h"

#include <QString>
#include <QStringList>

// What the zvmetadata test processes need: the global helpers
// (systemUtils, scriptHelper, dbUtils, dataHelper, objectHelper and, once a
// database is open, objectTranslator and queryExecutor), the build's data
// storages, and the log lines captured.
namespace zvmetadatatest {

void initGlobals(int level = 0x001f0000);

// Fills db with the platform database and the demo project, opens the
// default connection, loads the options into the object helper's cache and
// makes the translator (its cache loaded from the database) and the query
// executor. False with the reason in error on failure.
bool openDemoDatabase(zvtest::TestDatabase &db, QString *error);

// The same for a database already filled and opened on the default
// connection (a test that adds its own rows first).
bool openDemoDatabaseOpened(QString *error);

bool openConnection(const QString &databaseName, const QString &connectionName, QString *error = nullptr);

// The log lines written since the last call.
QStringList takeLogLines();

} // namespace zvmetadatatest
