#pragma once

// The measuring drive of the desktop program, for the start-up bench. Under
// ZV_STARTUP_PHASES, once the main window is ready:
//   - ZV_STARTUP_LIST names a menu element (a list, "Склады"): it is opened
//     from the menu and its window closed again ZV_STARTUP_LIST_ROUNDS times
//     (default 10), each close followed by a line
//       zv-list <round> <resident kB> <heap in use kB> <resident kB after malloc_trim> <top-level widgets>
//   - ZV_STARTUP_LIST_DEBUG then lists the top-level widgets still there
//     ("zv-debug <class> '<title>' visible <0|1> parent <class>"): what a
//     closed list left behind;
//   - ZV_STARTUP_QUIT ends the program after that (or at once), through the
//     event loop's end as the exit command does, so that the user's session
//     row goes away.
// Without ZV_STARTUP_PHASES nothing is done.

class QObject;

namespace zvstartup {

void startListProbe(QObject *context);

} // namespace zvstartup
