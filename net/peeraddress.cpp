#include "peeraddress.h"

#include <QHostAddress>

namespace zvnet {

bool isLoopbackPeer(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text))
        return false;
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4); // "::ffff:a.b.c.d" as well
    // "::1" has no IPv4 form and is tested as it stands.
    if (v4)
        address = QHostAddress(ipv4);
    return address.isLoopback();
}

QString connectionSourceKey(const QHostAddress &address)
{
    if (address.isNull())
        return QString();
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ipv4).toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // Clears the host half: 2001:db8:1:2::5 and 2001:db8:1:2::9 both become 2001:db8:1:2::/64.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

QString connectionNetworkKey(const QHostAddress &address)
{
    if (address.isNull())
        return QString();
    bool v4 = false;
    address.toIPv4Address(&v4);
    if (v4)
        return QString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 6; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/48");
}

QString connectionSiteKey(const QHostAddress &address)
{
    if (address.isNull())
        return QString();
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    if (!v4)
        return QString();
    return QHostAddress(ipv4 & 0xffffff00u).toString() + QStringLiteral("/24");
}

} // namespace zvnet
