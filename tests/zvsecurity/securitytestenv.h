#pragma once

#include "fieldinfo.h"
#include "objecthelper.h"
#include "testdatabase.h"

#include <QString>
#include <QStringList>

// What the security tests need: the global helpers (systemUtils,
// scriptHelper, dbUtils, dataHelper, objectHelper and, once a database is
// open, objectTranslator, queryExecutor and objectDataHelper) and the log
// lines captured.
namespace zvsecuritytest {

void initGlobals(int level = 0x001f0000);

// Points the platform (0) and application (1) data storages at two
// directories of the caller.
void setDataDirs(const QString &platformDir, const QString &appDir);

// Fills db with the platform database and the demo project, opens the
// default connection and makes the translator, the query executor and the
// object data helper.
bool openDemoDatabase(zvtest::TestDatabase &db, QString *error);

QStringList takeLogLines();

// The data purpose of a table's content data unit (refreshed once).
QString purposeOf(const ObjectHelper::ObjectInfo &object);
// The table's accessible fields named in values, carrying those values.
QList<FieldInfo> fieldsWith(const ObjectHelper::ObjectInfo &object, const QVariantMap &values);

} // namespace zvsecuritytest
