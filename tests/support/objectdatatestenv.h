#pragma once

#include "testdatabase.h"

#include <QString>

// The set-up of tests that work above the object data helper (form
// templates, security): the platform test environment plus the data and
// object helpers, and on an open demo database the translator, the query
// executor and the object data helper.
namespace zvtest {

// Log capture and the core globals (see platformtestenv.h), then, once per
// process, dataHelper and the objectHelper of "s_content_meta".
void initObjectDataGlobals(int level, const char *formerEchoVariable = nullptr);

// After a test changed the metabase: the object and data-unit caches and
// the translator read it again (the translator's access filters on).
void reloadMetadata();

// Points the platform (0) and application (1) data storages at two
// directories.
void setDataDirs(const QString &platformDir, const QString &appDir);

// Fills db with the platform database and the demo project (unless fill is
// false: then it is expected to be filled already), opens the default
// connection, rebuilds the object caches and makes the translator, the
// query executor and the object data helper.
bool openObjectDataDemo(TestDatabase &db, QString *error, bool fill = true);

// The same for a database that is filled already and named by the caller
// (a helper process of a test opens the database of its parent).
bool openObjectDataDatabase(const QString &databaseName, QString *error);

// A plain Qt SQL connection of its own to db, named name (a second client,
// or the bare baseline of a benchmark); false with the driver's error.
bool openPlainConnection(const TestDatabase &db, const QString &name, QString *error = nullptr);

} // namespace zvtest
