#pragma once

// The program's start-up and login in phases, for measuring where the time
// goes. With ZV_STARTUP_PHASES set, each phase writes one line to stderr:
//
//   zv-phase <name> <monotonic clock, microseconds> <resident set, kB> <shared objects loaded>
//            <statements sent to the database so far> <the thread's processor time, microseconds>
//
// The clock is CLOCK_MONOTONIC, the one a parent process reads before it
// starts the program, so the parent can take the differences. Without the
// variable a phase costs one test of a static flag.

#include "zvguicontrol_global.h"

namespace zvstartup {

ZVGUICONTROL_EXPORT bool phasesEnabled();
ZVGUICONTROL_EXPORT void phase(const char *name);
// Resident set and heap in use, in kB, as the phases' lines and the list
// probe print them.
ZVGUICONTROL_EXPORT long residentKb();
ZVGUICONTROL_EXPORT long heapInUseKb();
ZVGUICONTROL_EXPORT int loadedObjects();

} // namespace zvstartup
