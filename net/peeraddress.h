#pragma once

#include "zvnet_global.h"

#include <QString>

class QHostAddress;

namespace zvnet {

// Whether the peer address of a connection, as its socket gives it, is this
// machine's loopback ("::ffff:127.0.0.1" too). Only an address counts: a
// host name is not, since the name of a peer's address comes from the
// peer's own reverse zone (take NetEngine::getPeerAddressOnNetClientName,
// not the name a look-up found). An empty text is not either.
ZVNET_EXPORT bool isLoopbackPeer(const QString &text);

// The source under which a server counts a peer's connections: an IPv4
// address (an IPv4-mapped IPv6 one too) as its text, an IPv6 address as its
// /64 network ("2001:db8:1:2::/64"), the least one host is given: a peer
// does not get a share per address of its own network. Empty for none.
ZVNET_EXPORT QString connectionSourceKey(const QHostAddress &address);

// The wider network an IPv6 source belongs to, its /48 ("2001:db8:1::/48"):
// a server counts the /64 networks of one /48 together once many of them
// hold connections at once (one site hands out 65,536 of them). Empty for
// IPv4 and for none.
ZVNET_EXPORT QString connectionNetworkKey(const QHostAddress &address);

// The network a newcomer at a full server weighs an IPv4 source by, its /24
// ("192.0.2.0/24"): one who holds many addresses of a network gives way
// before the single address of another. Empty for IPv6 (its source is
// already a /64) and for none.
ZVNET_EXPORT QString connectionSiteKey(const QHostAddress &address);

} // namespace zvnet
