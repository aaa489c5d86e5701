#pragma once

// What the tests of the small frame plug-ins share: the form globals, the
// creator of a plug-in loaded from the build's platform storage, and calls
// of a frame's slots by name (private slots included, as forms reach them).

#include "formtestutil.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

namespace zvwidgettest {

using zvformtest::savePng;

void initGlobals(int level = 0x00ff0000);
// The creator of libNAME.so of the widget plug-ins, or nullptr (with a warning).
ObjectWidgetCreator *loadCreator(const QString &name);
ObjectPropertyPointer value(const QString &name, const QVariant &value);

} // namespace zvwidgettest
