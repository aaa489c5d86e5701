#pragma once

// The drop-shadow effect that object widgets draw around a focused or an
// invalid necessary field: the GUI utilities library's FocusEffect.
#include "notificationwidget.h"
