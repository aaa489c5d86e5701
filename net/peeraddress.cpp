#include "peeraddress.h"

#include <QHostAddress>
#include <QHostInfo>

namespace zvnet {

bool isLoopbackPeer(const QString &text)
{
    QList<QHostAddress> addresses;
    QHostAddress parsed;
    if (parsed.setAddress(text))
        addresses.append(parsed);
    else if (!text.isEmpty())
        addresses = QHostInfo::fromName(text).addresses();
    if (addresses.isEmpty())
        return false;
    for (QHostAddress a : qAsConst(addresses)) {
        bool v4 = false;
        const quint32 ipv4 = a.toIPv4Address(&v4); // "::ffff:a.b.c.d" as well
        if (v4)
            a = QHostAddress(ipv4);
        if (!a.isLoopback())
            return false;
    }
    return true;
}

} // namespace zvnet
