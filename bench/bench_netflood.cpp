// A well-behaved request to a server engine while four peers flood it with
// cheap commands, against the same request on the idle server, in the same
// run: the bare engine host (tests/zvnet/netenginehost.cpp) in a process of
// its own on 127.0.0.1, a registered client sending "Ping" and timing the
// "Pong". Prints the median round trip of each state per round, their ratio,
// the commands the flooders got in and the host's peak memory.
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
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SystemUtils utils;
    const int pings = argc > 1 ? qMax(5, atoi(argv[1])) : 200;
    const quint16 port = freePort();
    QProcess host;
    if (!startHost(host, QStringLiteral(ZV_NET_TESTHOST), port)) {
        std::fprintf(stderr, "bench_netflood: the host did not start\n");
        return 1;
    }
    NetClient client(QStringLiteral("Good"), QStringLiteral("127.0.0.1"), port, 20, 500, false);
    client.Init();
    QTest::qWaitFor([&] { return client.HaveConnection(); }, 20000);
    int n = 0;
    while (ping(client, n++) < 0 && n < 20) {
    }
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");
    qint64 peakRss = baseRss;
    std::printf("bench_netflood: %d pings per state per round, %d rounds\n", pings, benchtiming::defaultRounds());
    QVector<double> ratios;
    for (int round = 0; round < benchtiming::defaultRounds(); ++round) {
        QVector<qint64> idle, busy;
        for (int i = 0; i < pings; ++i)
            idle.append(ping(client, n++));
        std::atomic<bool> stop{false};
        std::atomic<qint64> lines{0};
        std::vector<std::thread> flooders;
        std::vector<int> sockets;
        for (int f = 0; f < 4; ++f) {
            const int fd = rawConnect("127.0.0.1", port, 200);
            const QByteArray name = "F" + QByteArray::number(round) + "_" + QByteArray::number(f);
            rawSend(fd, rawLine(name, "-", "x", "REG", "REG"));
            sockets.push_back(fd);
            flooders.emplace_back([fd, name, &stop, &lines] {
                QByteArray batch;
                for (int k = 0; k < 200; ++k)
                    batch += rawLine(name, "Host", "n", "MSG", "Noop", "<param name=\"a\" val=\"b\"/>");
                while (!stop)
                    if (rawSend(fd, batch))
                        lines += 200;
            });
        }
        QTest::qWait(300);
        for (int i = 0; i < pings; ++i) {
            busy.append(ping(client, n++));
            if (i % 20 == 0)
                peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
        }
        stop = true;
        for (int fd : sockets)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &t : flooders)
            t.join();
        for (int fd : sockets)
            ::close(fd);
        const double idleMedian = benchtiming::median(idle);
        const double busyMedian = benchtiming::median(busy);
        ratios.append(busyMedian / idleMedian);
        std::printf("round %d: idle median %.0f us, under four flooders %.0f us, ratio %.1f (flood lines taken "
                    "%lld)\n",
                    round + 1, idleMedian, busyMedian, busyMedian / idleMedian, qint64(lines));
        QTest::qWait(500);
    }
    std::printf("median ratio flooded/idle %.1f; host RSS %lld kB at start, peak %lld kB\n",
                benchtiming::median(ratios), baseRss, peakRss);
    const qint64 stopMs = terminateHost(host);
    std::printf("SIGTERM to exit %lld ms\n", stopMs);
    return 0;
}
