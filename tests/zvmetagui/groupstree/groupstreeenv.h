#pragma once

#include "objecthelper.h"

// Shared by the groups-tree tests on the demo catalogue.
namespace zvgroupstreetest {

// The demo's hierarchical catalogue "КаталогТоваров".
ObjectHelper::ObjectInfo catalogueInfo();

// The form layer for tests that save through the business logic (after its
// start-up): object GUI helper, styles, GUI helper, error boxes off.
void initEditingFormLayer();

} // namespace zvgroupstreetest
