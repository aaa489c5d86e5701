#pragma once

#include "testdatabase.h"

#include <QString>
#include <QStringList>

// What every zvmetabase test process needs: the global helpers
// (systemUtils, scriptHelper, dbUtils, dataHelper, objectHelper), the
// build's data storages, and the log lines captured.
namespace zvmetabasetest {

// Creates the global helpers once; the object helper is an
// ObjectHelperProxy for "s_content_meta" with the platform object units.
void initGlobals(int level = 0x000f0000);

// Fills db with the platform database and the demo project and opens the
// default connection to it. False with the reason in error on failure.
bool openDemoDatabase(zvtest::TestDatabase &db, QString *error);

// Opens a further named connection to the database.
bool openConnection(const QString &databaseName, const QString &connectionName, QString *error = nullptr);

// The log lines written since the last call.
QStringList takeLogLines();

} // namespace zvmetabasetest
