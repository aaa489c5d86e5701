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
    // A side whose rows could not be read (a query failed, a schema name that
    // is no name) leaves the three lists empty and "error" says which: its
    // rows would otherwise all come as the other side's inserts or deletes.
    static QVariantMap generateChangesMap(ObjectHelper::ObjectInfo &objectInfo, const QVariantMap &params);
    // uuid -> {"id", "hash", "view"} of every row of the table of that alias.
    // readFailed (when given) is set when the rows could not be read, as
    // against a table that side does not have or that has no rows.
    static QVariantMap getRowsHash(QString &tableAlias, QString &metaSchema, const QString &connectionName,
                                   bool *readFailed = nullptr);
};
