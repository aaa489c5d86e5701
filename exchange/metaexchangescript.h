#pragma once

// The metadata side of the "exchangeData" script module: metabase records
// written to and loaded from a metadata exchange file, the records of one
// table that differ between two meta schemas, and the SQL that brings the
// database structure of one metabase in line with another. The module's
// slots convert their script arguments and results; the work is here.

#include "zvexchange_global.h"

#include "objecthelper.h"

#include <QString>
#include <QVariantMap>

namespace metaexchange {

// objectsData: meta-schema table name -> ids (a list or a single value).
// Empty on success, else the error text.
ZVEXCHANGE_EXPORT QString exportMetaData(const QVariantMap &objectsData, const QString &fileName);
// params: "packageNameForReplace", "needDeleteObjectsBeforeImport",
// "needWriteToSystemLog". Empty on success, else the error text.
ZVEXCHANGE_EXPORT QString importMetaData(const QString &fileName, const QVariantMap &params);
// objectInfo in the map form of ObjectHelper::ObjectInfo; params of
// ObjectComparator::generateChangesMap.
ZVEXCHANGE_EXPORT QVariantMap generateChangesMap(const QVariantMap &objectInfo, const QVariantMap &params);
ZVEXCHANGE_EXPORT QVariantMap generateChangesMap(ObjectHelper::ObjectInfo objectInfo, const QVariantMap &params);
// "allChanges", "prepareScript", "sqlScripts", "changesList", "changesLogList".
ZVEXCHANGE_EXPORT QVariantMap createMakeDBScript(const QVariantMap &params);

} // namespace metaexchange
