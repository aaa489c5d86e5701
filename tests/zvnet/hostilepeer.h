#pragma once

// A raw hostile peer on the loopback (plain POSIX sockets, bound to any
// 127.x.y.z source address) and a started bare engine host process.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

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

} // namespace zvnettest
