#pragma once

#include "formtestutil.h"

// What the fields-helper tests share: the GUI globals, the style helper and
// the form GUI helper with the built-in field editors.
namespace zvfieldshelpertest {

using zvformtest::savePng;

void initGlobals(int level = 0x00ff0000);

} // namespace zvfieldshelpertest
