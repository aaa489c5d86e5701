#pragma once

#include <QtGlobal>

namespace zvtest {

// A TCP port on which nothing listens at the moment of the call, for a test
// server to listen on. It is taken below the kernel's range of ephemeral
// ports: a port the kernel handed out for a moment's probe is handed out
// again to the next outgoing connection of any process (the tests run in
// parallel), which then holds it when the server wants to listen.
quint16 freePort();

} // namespace zvtest
