#pragma once

#include "zvnet_global.h"

#include <QString>

namespace zvnet {

// Whether the peer address an engine reports for a connection (an address,
// or the host name it resolved the address to) is this machine's loopback:
// every address the text stands for is a loopback one ("::ffff:127.0.0.1"
// too). An empty or unresolvable text is not.
ZVNET_EXPORT bool isLoopbackPeer(const QString &text);

} // namespace zvnet
