#pragma once

#include "querybindvalue.h"
#include "zvmetadata_global.h"

#include <QString>

// A condition the next one-record insert of this thread checks inside its
// own statement, so that a check of the server's state before a write
// costs no statement of its own (the record logic's check that the table's
// columns are still the fields it writes). Handed to the inserts for as
// long as an InsertConditionScope lives; the first insert of the plain form
// (see ObjectDataHelper::insertedRowStamp) carries it, as
//     WITH zv_inserted AS (INSERT ... RETURNING id, xmin, uuid) ...
//     SELECT ... FROM zv_inserted WHERE <condition>
// A false condition leaves the statement's answer without a row: the
// insert answers a failure and `refused` is set. The row the statement
// wrote is then still in the transaction: the caller rolls it back, as
// after any failed write. An insert of another form leaves it unchecked
// (`checked` false): the caller checks it by a statement of its own.
struct ZVMETADATA_EXPORT InsertCondition
{
    QString sql;                   // a boolean SQL expression, every value in it bound
    QueryBindValueList bindValues; // named apart from the record's and the companion row's ("zv_condition_...")
    bool checked = false;          // an insert's statement carried it
    bool refused = false;          // and it was false
    bool isValid() const { return !sql.isEmpty(); }
};

class ZVMETADATA_EXPORT InsertConditionScope
{
public:
    explicit InsertConditionScope(InsertCondition *condition);
    ~InsertConditionScope();
    InsertConditionScope(const InsertConditionScope &) = delete;
    InsertConditionScope &operator=(const InsertConditionScope &) = delete;

private:
    InsertCondition *previous;
};
