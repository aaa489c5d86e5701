#pragma once

#include <QString>

namespace zvtest {

// The script that runs a command on an Xvfb screen of its own
// (scripts/xvfb-private.sh in the source tree the tests were built from):
// parallel tests never share or race for a display.
QString privateXServerScript();

// Starts this test again on a private Xvfb screen of the given size
// ("1280x1024x24") with the same arguments; returns only when the exec
// fails (the process then ends with 2).
[[noreturn]] void execOnPrivateXServer(const char *screen, int argc, char **argv);

} // namespace zvtest
