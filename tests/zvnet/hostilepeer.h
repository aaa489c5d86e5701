#pragma once

// A raw hostile peer on the loopback (plain POSIX sockets, bound to any
// 127.x.y.z source address) and a started bare engine host process.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zvnettest {

inline QByteArray rawLine(const QByteArray &sender, const QByteArray &receiver, const QByteArray &index,
                          const QByteArray &type, const QByteArray &cmd, const QByteArray &params = QByteArray())
{
    QByteArray text = "<cmd sender=\"" + sender + "\" receiver=\"" + receiver + "\" index=\"" + index
                      + "\"><body type=\"" + type + "\" cmd=\"" + cmd + "\"";
    if (params.isEmpty())
        return text + "/></cmd>\n";
    return text + ">" + params + "</body></cmd>\n";
}

// A connected socket from the given source address, or -1. Sends and
// receives time out after timeoutMs.
inline int rawConnect(const char *source, quint16 port, int timeoutMs = 2000)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    // Thousands of these hold local ports: with the address reusable, a
    // server of another test may still listen on one of them, and the port
    // is only chosen at connect time.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
#ifdef IP_BIND_ADDRESS_NO_PORT
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof(on));
#endif
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof(remote)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool rawSend(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads what arrives within ms (until the peer closes or the time ends).
inline QByteArray rawRead(int fd, int ms)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    char buf[65536];
    while (timer.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n <= 0)
            break;
        got.append(buf, int(n));
    }
    return got;
}

// Reads until the text holds marker (at most ms); what was read.
inline QByteArray rawReadUntil(int fd, const QByteArray &marker, int ms)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    char buf[65536];
    while (!got.contains(marker) && timer.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n <= 0)
            break;
        got.append(buf, int(n));
    }
    return got;
}

// True when the server has closed the socket (end of stream or reset).
inline bool rawClosedByPeer(int fd, int ms)
{
    QElapsedTimer timer;
    timer.start();
    char buf[65536];
    while (timer.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
    }
    return false;
}

// A field of /proc/<pid>/status as a number (VmRSS in kB, Threads).
inline qint64 procStatus(qint64 pid, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline qint64 openDescriptors(qint64 pid)
{
    return qint64(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Starts the bare engine host and waits for its "listening" line.
inline bool startHost(QProcess &host, const QString &program, quint16 port, const QStringList &more = {})
{
    host.setProcessChannelMode(QProcess::SeparateChannels);
    host.start(program, QStringList{QStringLiteral("--port"), QString::number(port)} + more);
    if (!host.waitForStarted(10000))
        return false;
    return QTest::qWaitFor([&] { return host.canReadLine(); }, 20000) &&
           host.readLine().startsWith("listening");
}

// Sends SIGTERM and returns the milliseconds until the process ended, or -1.
inline qint64 terminateHost(QProcess &host, int waitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    host.terminate();
    if (!host.waitForFinished(waitMs))
        return -1;
    return timer.elapsed();
}

// Whether the host dropped the socket, found without reading from it.
inline bool peerGone(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// One turn of an address that holds every connection it gets: the sockets
// the host dropped are closed, and while it holds fewer than most a new one
// from source registers as prefix + the count made so far.
inline void holdConnections(std::vector<int> &fds, const QByteArray &source, quint16 port, const QByteArray &prefix,
                            int &made, size_t most = 200)
{
    for (auto it = fds.begin(); it != fds.end();) {
        if (peerGone(*it)) {
            ::close(*it);
            it = fds.erase(it);
        } else {
            ++it;
        }
    }
    if (fds.size() < most) {
        const int fd = rawConnect(source.constData(), port, 100);
        if (fd >= 0) {
            rawSend(fd, rawLine(prefix + QByteArray::number(made++), "-", "x", "REG", "REG"));
            fds.push_back(fd);
        }
    }
}

// Peers that register and then send one command every 10 ms and never read
// (a small receive buffer, so their unread answers pile up at the server).
// They stop, and their sockets close, when the flood ends or goes.
struct NonReadingFlood
{
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::vector<std::thread> flooders;
    std::vector<int> sockets;

    // count peers named prefix0, prefix1 … sending command to receiver;
    // false when one cannot connect or register.
    bool start(quint16 port, const QByteArray &prefix, const QByteArray &receiver, const QByteArray &command,
               int count = 4)
    {
        stop = false;
        for (int f = 0; f < count; ++f) {
            const int fd = rawConnect("127.0.0.1", port, 200);
            if (fd < 0)
                return false;
            int small = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
            const QByteArray name = prefix + QByteArray::number(f);
            sockets.push_back(fd);
            if (!rawSend(fd, rawLine(name, "-", "x", "REG", "REG")))
                return false;
            flooders.emplace_back([this, fd, name, receiver, command] {
                const QByteArray ask = rawLine(name, receiver, "", "", command);
                while (!stop) {
                    if (rawSend(fd, ask))
                        ++sent;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
        }
        return true;
    }
    void end()
    {
        stop = true;
        for (int fd : sockets)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &t : flooders)
            t.join();
        for (int fd : sockets)
            ::close(fd);
        flooders.clear();
        sockets.clear();
    }
    ~NonReadingFlood() { end(); }
};

} // namespace zvnettest
