#pragma once

#include "zvguicontrol_global.h"

namespace zvcredentials {

// Opens the credential store's session bus connection on a thread of its
// own, so that the first password read (the project list, while the start
// waits) finds it made. Without a session bus address the connection
// autolaunches the bus (dbus-launch executed and asked over X), 10-15 ms the
// start otherwise waits for. Nothing is read here and nothing changes when
// no store or no bus answers: the reads then fail as before. Call it once,
// early; a second call does nothing.
ZVGUICONTROL_EXPORT void prepareStore();

} // namespace zvcredentials
