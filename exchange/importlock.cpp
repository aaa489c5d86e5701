/*
 * Takes one transaction-level advisory lock whose key is hashed from a fixed text, so callers of
 * lockImports on the same database wait for each other.
 */
#include "importlock.h"

#include "dbutils.h"
#include "queryexecutor.h"

namespace importlock {

QString lockStatement()
{
    return QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zv.import'))");
}

bool lockImports()
{
    if (!queryExecutor)
        return false;
    return queryExecutor
        ->execQuery(QStringLiteral("NATIVE ") + lockStatement(), QueryExecutor::QueryParams(0), true,
                    QueryBindValueList(), QueryBindValueList(), true, false, DBUtils::defaultConnectionName)
        .result;
}

} // namespace importlock
