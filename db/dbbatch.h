#pragma once

#include "zvdb_global.h"
#include "querybindvalue.h"

#include <QList>
#include <QSqlQuery>
#include <QVector>

class DBOperation;

namespace zvdb {

// The values of several runs of one prepared statement, sent to its
// connection's thread in one visit (DBUtils::execPreparedBatch) and run
// there one after another, as many runs of execPreparedQuery would run
// them, up to the first one that fails or, with stopOnNoRow, the first one
// that changes no row: nothing after it is run.
struct ZVDB_EXPORT PreparedBatch
{
    QList<QueryBindValueList> rows;
    bool stopOnNoRow = false;

    // The answer: the rows each run changed (a SELECT the rows it
    // returned), one for every run that went through; when fewer than
    // rows, the run after them is where the batch stopped (refused when
    // failed, else one that changed no row).
    QVector<int> rowsAffected;
    bool failed = false;

    int ran() const { return rowsAffected.size(); }
};

// The thread's side of "execPreparedBatch": runs the batch given with the
// operation on its query. count is told each statement sent. False when a
// run failed (the query holds its error).
bool runPreparedBatch(DBOperation *operation, QSqlQuery &query, void (*count)(int));

} // namespace zvdb
