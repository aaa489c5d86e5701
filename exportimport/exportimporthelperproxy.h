#pragma once

#include "exportimporthelper.h"

// The helper for a client that works through an application server: when
// the project names one (asked on every call), a script run is sent there
// and the start-up step registers nothing; otherwise it is the plain helper.
// The application controller installs the plain helper, so the helper of
// this system always works locally unless a client installs this one with
// createExportImportHelper().
class ZVEXPORTIMPORT_EXPORT ExportImportHelperProxy : public ExportImportHelper
{
    Q_OBJECT
public:
    using ExportImportHelper::executeSQLScript;

public slots:
    void init() override;
    QString executeSQLScript(const QString &scriptString, bool executeInTransaction,
                             QVariantMap &executingParams) override;
};

// Makes an ExportImportHelperProxy the global exportImportHelper (without
// calling init); whatever the global held before is left alone.
ZVEXPORTIMPORT_EXPORT void createExportImportHelper();
