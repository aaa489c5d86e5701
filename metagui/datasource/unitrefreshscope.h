#pragma once

#include "zvmetagui_global.h"

namespace zvdatasource {

// While a data source has its unit read its rows again, the unit's rows and
// query text are being replaced: a view that paints meanwhile (in the nested
// event loop of a question the database layer asks, "reconnect?") must not
// read from any unit, or it reads a half-made one. The table model asks
// this before it reads a cell. GUI thread only; scopes nest.
ZVMETAGUI_EXPORT bool unitRefreshRunning();

class ZVMETAGUI_EXPORT UnitRefreshScope
{
public:
    UnitRefreshScope();
    ~UnitRefreshScope();
    UnitRefreshScope(const UnitRefreshScope &) = delete;
    UnitRefreshScope &operator=(const UnitRefreshScope &) = delete;
};

} // namespace zvdatasource
