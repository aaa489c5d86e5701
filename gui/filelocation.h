#pragma once

#include "zvgui_global.h"

#include <QString>

namespace zvgui {

// Shows the file in the desktop's file manager: on Windows the explorer with
// the file selected ("/select,"), elsewhere its folder through the desktop
// services (which cannot select a file). False when that could not be
// started or the file is not there.
ZVGUI_EXPORT bool showFileInFolder(const QString &fileName);

} // namespace zvgui
