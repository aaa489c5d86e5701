/*
 * Picks a TCP port by drawing random numbers between 10000 and the bottom of the kernel's
 * ephemeral range and binding each one briefly on IPv4 and IPv6. When that range leaves too little
 * room, or 200 draws all miss, the kernel chooses the port instead. The probe sockets are closed
 * again, so the result is not reserved and the caller should listen on it soon.
 */
#include "freeport.h"

#include <QFile>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The lowest ephemeral port of the kernel (Linux's default when unreadable).
int ephemeralLow()
{
    // The file holds two numbers parted by a tab; simplified() turns the tab into a space, so
    // "32768\t60999\n" yields 32768.
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int low = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok && low > 0)
            return low;
    }
    return 32768;
}

bool bindable(int family, quint16 port)
{
    const int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0)
        return family == AF_INET6; // no IPv6 on this machine: nothing to collide with
    int rc;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        rc = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    } else {
        // Keeps this probe to IPv6 alone, since a dual-stack socket would also claim the IPv4 port
        // that has its own probe.
        const int v6only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only));
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(port);
        rc = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    }
    ::close(fd);
    return rc == 0;
}

quint16 kernelPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(a);
    quint16 port = 0;
    // sin_port is still 0 here, which makes bind() choose a port that getsockname() then reads
    // back; 0 is returned when a step fails.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

} // namespace

namespace zvtest {

quint16 freePort()
{
    const int low = 10000;
    const int high = ephemeralLow() - 1;
    // With 32768 as the low end, high is 32767 and the draws run; a range that starts at 1024
    // makes the difference negative and goes straight to kernelPort().
    if (high - low >= 1000) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const auto port = quint16(QRandomGenerator::global()->bounded(low, high + 1));
            // Free on every address: servers listen on any address or on one.
            if (bindable(AF_INET, port) && bindable(AF_INET6, port))
                return port;
        }
    }
    return kernelPort();
}

} // namespace zvtest
