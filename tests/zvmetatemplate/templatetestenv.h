#pragma once

#include "testdatabase.h"

#include <QString>
#include <QStringList>

// What the form template tests need: the global helpers (systemUtils,
// scriptHelper, dbUtils, dataHelper, objectHelper and, once a database is
// open, objectTranslator, queryExecutor and objectDataHelper) and the log
// lines captured.
namespace zvtemplatetest {

void initGlobals(int level = 0x001f0000);

// Points the platform (0) and application (1) data storages at two
// directories of the caller.
void setDataDirs(const QString &platformDir, const QString &appDir);

// Fills db with the platform database and the demo project, opens the
// default connection and makes the translator, the query executor and the
// object data helper.
// With fill false the database is expected to be filled already.
bool openDemoDatabase(zvtest::TestDatabase &db, QString *error, bool fill = true);

QStringList takeLogLines();

} // namespace zvtemplatetest
