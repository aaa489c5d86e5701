#pragma once

// Helpers shared by the data source's sources.

#include "dbutils.h"

namespace zvdatasource {

// A transaction of the default connection when none is open yet: committed
// when the work succeeded, rolled back otherwise; an open one is left to its
// owner.
class OwnTransaction
{
public:
    OwnTransaction()
    {
        if (dbUtils && !dbUtils->isHaveTransaction())
            own = dbUtils->startTransaction();
    }
    OwnTransaction(const OwnTransaction &) = delete;
    OwnTransaction &operator=(const OwnTransaction &) = delete;
    bool finish(bool success)
    {
        if (!own)
            return success;
        own = false;
        if (success && dbUtils->commitTransaction())
            return true;
        dbUtils->rollbackTransaction();
        return false;
    }
    ~OwnTransaction()
    {
        if (own)
            dbUtils->rollbackTransaction();
    }

private:
    bool own = false;
};

} // namespace zvdatasource
