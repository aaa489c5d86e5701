#pragma once

// Compares the rows of one metabase table as stored on two sides (the
// default connection and another connection and/or meta schema): rows are
// paired by uuid and compared by a SHA-1 digest of their stored values, a
// link counting by the uuid of the record it names, so that local ids play
// no part.

#include "zvexchange_global.h"
#include "objecthelper.h"

#include <QString>
#include <QVariantMap>

class ZVEXCHANGE_EXPORT ObjectComparator
{
public:
    // "insertUuids" (primary side only), "updateUuids" (digests differ),
    // "deleteUuids" (second side only); entries {"id", "uuid", "view"}.
    // Parameters: "metaSchemaPrimary", "metaSchemaSecond", "connectionNameSecond".
    static QVariantMap generateChangesMap(ObjectHelper::ObjectInfo &objectInfo, const QVariantMap &params);
    // uuid -> {"id", "hash", "view"} of every row of the table of that alias.
    static QVariantMap getRowsHash(QString &tableAlias, QString &metaSchema, const QString &connectionName);
};
