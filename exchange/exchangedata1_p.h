#pragma once

// What the export and the import side of the metadata exchange share.
#include "dbutils.h"
#include "queryexecutor.h"
#include "sqlidentifier.h"

#include <QString>

namespace exchangedata1 {

// A query on the default connection in privileged mode; a failed result
// when there is no query executor.
inline QueryExecutor::QueryResult runNative(const QString &text, const QueryExecutor::QueryParams &params,
                                            const QueryBindValueList &binds = QueryBindValueList())
{
    if (!queryExecutor) {
        QueryExecutor::QueryResult failed;
        failed.result = false;
        return failed;
    }
    return queryExecutor->execQuery(text, params, true, binds, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

} // namespace exchangedata1
