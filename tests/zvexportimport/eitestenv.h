#pragma once

#include "testdatabase.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What every test of the export and import helper needs: the global
// helpers (systemUtils, scriptHelper, dbUtils, a plain exportImportHelper),
// the data storages of the build tree, and the log lines captured.
namespace eitest {

void initGlobals(int level = 0x00050000);

// Project settings that name the test server, its user and password, and
// the given database.
void setProjectServer(const QString &databaseName);

// The connection parameters of the test server for a database operation.
QVariantMap serverParams(const QString &databaseName = QString());

// The log lines written since the last call.
QStringList takeLogLines();

} // namespace eitest
