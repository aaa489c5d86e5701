// A well-behaved request to a server engine while hostile peers press it,
// against the same request on the idle server, in the same run: the bare
// engine host (tests/zvnet/netenginehost.cpp) in a process of its own on
// 127.0.0.1, a registered client sending "Ping" and timing the "Pong".
// Four states of the host, each after its idle pings:
//
//   flood       four peers write cheap commands as fast as the host reads
//               (every round);
//   slots       four source addresses keep reconnecting to hold every
//               connection the host takes (it runs under 1024 descriptors),
//               and a client from a fifth address connects, registers and
//               pings, twenty times;
//   partial     five peers each send 100 MB of one line without its end;
//   non-readers four peers ask for answers ("Ping") and read none, coming
//               back under a new name whenever they are dropped; SIGTERM
//               ends the host in the middle of it.
//
// Prints the median and slowest round trip of each state against the idle
// median, their ratio, the host's memory (at start and peak) and its time
// from SIGTERM to exit with the hostile peers still there. The idle median
// is of the answered pings; exits 1 when an idle ping goes unanswered (no
// baseline), 2 when one of the registered client's pings does in a state.
//
//   build/bin/bench_netflood [pings per round]
#include "benchtiming.h"
#include "hostilepeer.h"
#include "netclient.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zvnettest;

namespace {
qint64 ping(NetClient &client, int n)
{
    const QString index = QStringLiteral("b%1").arg(n);
    QEventLoop loop;
    bool got = false;
    const QMetaObject::Connection c =
        QObject::connect(&client, &NetClient::ProcessCommand, &loop, [&](const Command &cmd) {
            if (cmd.Cmd() == QLatin1String("Pong") && cmd.Index() == index) {
                got = true;
                loop.quit();
            }
        });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    client.SendCommand(
        Command(client.getName(), QStringLiteral("Host"), index, QStringLiteral("MSG"), QStringLiteral("Ping")));
    loop.exec();
    QObject::disconnect(c);
    return got ? timer.nsecsElapsed() / 1000 : -1;
}

// Hostile peers on threads of their own until stopped.
class Hostiles
{
public:
    ~Hostiles() { stop(); }
    void run(std::function<void(std::atomic<bool> &)> body, int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, body] { body(stopping); });
    }
    void stop()
    {
        stopping = true;
        for (std::thread &t : threads)
            t.join();
        threads.clear();
        stopping = false;
    }

private:
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
};

struct Figures
{
    QVector<qint64> times;
    qint64 peakRss = 0;
    int failed = 0;
};

// The pings of the registered client left unanswered, idle and pressed.
int idleUnanswered = 0;
int pressedUnanswered = 0;

void print(const char *state, double idleMedian, const Figures &f, qint64 baseRss, const QString &more)
{
    pressedUnanswered += f.failed;
    QVector<qint64> sorted = f.times;
    std::sort(sorted.begin(), sorted.end());
    const double median = benchtiming::median(f.times);
    std::printf("%-11s idle median %.0f us; median %.0f us, slowest %lld us, ratio %.1f; %d unanswered; "
                "host RSS %lld kB at start, peak %lld kB; %s\n",
                state, idleMedian, median, sorted.isEmpty() ? -1LL : sorted.last(),
                idleMedian > 0 ? median / idleMedian : 0.0, f.failed, baseRss, f.peakRss, qPrintable(more));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SystemUtils utils;
    const int pings = argc > 1 ? qMax(5, atoi(argv[1])) : 200;
    const quint16 port = freePort();
    QProcess host;
    if (!startHost(host, QStringLiteral(ZV_NET_TESTHOST), port, {QStringLiteral("--nofile"), QStringLiteral("1024")})) {
        std::fprintf(stderr, "bench_netflood: the host did not start\n");
        return 1;
    }
    NetClient client(QStringLiteral("Good"), QStringLiteral("127.0.0.1"), port, 20, 500, false);
    client.Init();
    if (!QTest::qWaitFor([&] { return client.HaveConnection(); }, 20000)) {
        std::fprintf(stderr, "bench_netflood: the client did not connect to the host\n");
        return 1;
    }
    int n = 0;
    while (ping(client, n++) < 0 && n < 20) {
    }
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");
    std::printf("bench_netflood: %d pings per state per round, %d rounds\n", pings, benchtiming::defaultRounds());
    auto idleMedian = [&]() {
        QVector<qint64> idle;
        for (int i = 0; i < pings; ++i) {
            const qint64 t = ping(client, n++);
            if (t < 0)
                ++idleUnanswered;
            else
                idle.append(t);
        }
        return benchtiming::median(idle);
    };
    auto measure = [&](Figures &f, int count) {
        for (int i = 0; i < count; ++i) {
            const qint64 t = ping(client, n++);
            if (t < 0)
                ++f.failed;
            else
                f.times.append(t);
            if (i % 10 == 0)
                f.peakRss = qMax(f.peakRss, procStatus(host.processId(), "VmRSS"));
        }
    };
    QVector<double> ratios;
    for (int round = 0; round < benchtiming::defaultRounds(); ++round) {
        // Four peers writing cheap commands.
        const double idle = idleMedian();
        std::atomic<qint64> lines{0};
        Hostiles flood;
        std::atomic<int> next{0};
        flood.run(
            [&](std::atomic<bool> &stop) {
                const int fd = rawConnect("127.0.0.1", port, 200);
                const QByteArray name = "F" + QByteArray::number(round) + "_" + QByteArray::number(next++);
                rawSend(fd, rawLine(name, "-", "x", "REG", "REG"));
                QByteArray batch;
                for (int k = 0; k < 200; ++k)
                    batch += rawLine(name, "Host", "n", "MSG", "Noop", "<param name=\"a\" val=\"b\"/>");
                while (!stop)
                    if (rawSend(fd, batch))
                        lines += 200;
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            },
            4);
        QTest::qWait(300);
        Figures flooded;
        measure(flooded, pings);
        flood.stop();
        ratios.append(benchtiming::median(flooded.times) / idle);
        print("flood", idle, flooded, baseRss, QStringLiteral("flood lines taken %1").arg(qint64(lines)));
        QTest::qWait(500);
    }
    std::printf("median ratio flooded/idle %.1f\n", benchtiming::median(ratios));

    {
        // Four addresses holding every slot they get; a fifth one's client.
        const double idle = idleMedian();
        std::atomic<int> next{0};
        std::atomic<int> held{0};
        Hostiles holders;
        holders.run(
            [&](std::atomic<bool> &stop) {
                const int id = next++;
                const QByteArray source = "127.0.0." + QByteArray::number(2 + id);
                std::vector<int> fds;
                int made = 0;
                while (!stop) {
                    holdConnections(fds, source, port, "H" + QByteArray::number(id) + "_", made);
                    QThread::msleep(2);
                    if (id == 0)
                        held = int(fds.size());
                }
                for (int fd : fds)
                    ::close(fd);
            },
            4);
        QTest::qWait(3000);
        Figures f;
        int served = 0;
        int tries = 0;
        QElapsedTimer span;
        span.start();
        for (; tries < 20; ++tries) {
            QElapsedTimer trip;
            trip.start();
            const int fd = rawConnect("127.0.0.6", port, 2000);
            const QByteArray name = "Fifth" + QByteArray::number(tries);
            bool ok = fd >= 0 && rawSend(fd, rawLine(name, "-", "x", "REG", "REG") +
                                                 rawLine(name, "Host", "f", "MSG", "Ping"));
            ok = ok && rawReadUntil(fd, "Pong", 2000).contains("Pong");
            if (ok) {
                ++served;
                f.times.append(trip.nsecsElapsed() / 1000);
            } else {
                ++f.failed;
            }
            if (fd >= 0)
                ::close(fd);
            f.peakRss = qMax(f.peakRss, procStatus(host.processId(), "VmRSS"));
            QTest::qWait(200);
        }
        print("slots", idle, f, baseRss,
              QStringLiteral("fifth address served %1 of %2 within 2 s (connect, register, ping); "
                             "first holder address keeps %3 open, host threads %4")
                  .arg(served)
                  .arg(tries)
                  .arg(int(held))
                  .arg(procStatus(host.processId(), "Threads")));
        holders.stop();
        QTest::qWait(1500);
    }

    {
        // Five lines of 100 MB, none ending.
        const double idle = idleMedian();
        const qint64 before = procStatus(host.processId(), "VmRSS");
        std::atomic<int> dropped{0};
        // Held open while the host is measured: each line is sent, then
        // stays unfinished.
        std::vector<int> fds;
        Figures f;
        std::vector<bool> gone;
        for (int i = 0; i < 5; ++i) {
            // A send that waits long on a busy machine is not a drop.
            const int fd = rawConnect("127.0.0.1", port, 20000);
            const QByteArray chunk(1024 * 1024, 'x');
            bool open = fd >= 0 && rawSend(fd, rawLine("P" + QByteArray::number(i), "-", "x", "REG", "REG"));
            for (int mb = 0; open && mb < 100; ++mb) {
                open = rawSend(fd, chunk);
                if (mb % 10 == 0)
                    f.peakRss = qMax(f.peakRss, procStatus(host.processId(), "VmRSS"));
            }
            fds.push_back(fd);
            gone.push_back(!open);
            QTest::qWait(300);
            f.peakRss = qMax(f.peakRss, procStatus(host.processId(), "VmRSS"));
        }
        for (size_t i = 0; i < fds.size(); ++i)
            dropped += gone[i] || (fds[i] >= 0 && peerGone(fds[i]));
        measure(f, pings);
        print("partial", idle, f, before,
              QStringLiteral("5 unfinished lines of 100 MB, %1 of their peers dropped").arg(int(dropped)));
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
        QTest::qWait(500);
    }

    {
        // Four peers asking for answers and reading none.
        const double idle = idleMedian();
        std::atomic<int> dropped{0};
        std::atomic<int> next{0};
        Hostiles nonReaders;
        nonReaders.run(
            [&](std::atomic<bool> &stop) {
                const int id = next++;
                for (int again = 0; !stop; ++again) {
                    const int fd = rawConnect("127.0.0.1", port, 200);
                    if (fd < 0)
                        continue;
                    int small = 4096;
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
                    const QByteArray name = "N" + QByteArray::number(id) + "_" + QByteArray::number(again);
                    QByteArray batch;
                    for (int k = 0; k < 100; ++k)
                        batch += rawLine(name, "Host", QByteArray::number(k), "MSG", "Ping");
                    bool open = rawSend(fd, rawLine(name, "-", "x", "REG", "REG"));
                    while (open && !stop) {
                        const ssize_t sent = ::send(fd, batch.constData(), size_t(batch.size()), MSG_NOSIGNAL);
                        if ((sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                            (sent <= 0 && peerGone(fd)))
                            open = false;
                    }
                    if (!open)
                        ++dropped;
                    ::close(fd);
                }
            },
            4);
        Figures f;
        QElapsedTimer span;
        span.start();
        while (span.elapsed() < 20000) {
            measure(f, 10);
            QTest::qWait(50);
        }
        print("non-readers", idle, f, baseRss, QStringLiteral("non-readers dropped %1").arg(int(dropped)));
        const qint64 stopMs = terminateHost(host);
        std::printf("SIGTERM to exit with the non-readers still asking: %lld ms\n", stopMs);
        nonReaders.stop();
    }
    std::printf("the registered client's pings unanswered: %d idle, %d pressed\n", idleUnanswered, pressedUnanswered);
    return idleUnanswered ? 1 : pressedUnanswered ? 2 : 0;
}

