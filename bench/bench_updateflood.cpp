// A well-behaved client's lookups on the update server's host program while
// four peers ask for the products text every 10 ms and never read, against
// the same lookups on the idle host, in the same run: the host (a real
// zvupdateserverhost on 127.0.0.1) serves 150 products, so each unread
// answer is some 60 kB. Prints per round the median lookup round trip of a
// registered client in each state and their ratio, the slowest lookup of a
// client that connects afresh during the flood, the host's memory at start
// and at its peak, and the time from SIGTERM to the host's exit with the
// flooders still connected.
//
//   build/bin/bench_updateflood [lookups per state per round]
//   ZV_BENCH_UPDATE_HOST=<other zvupdateserverhost> build/bin/bench_updateflood
#include "benchtiming.h"
#include "hostilepeer.h"
#include "systemutils.h"
#include "updatetestutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zvupdatetest;
using namespace zvnettest;

namespace {
Command lookup(const QString &from)
{
    Command ask(from, QStringLiteral("upd"), QString(), QString(), QStringLiteral("cGetListUpdates"));
    ask.AddArgument(QStringLiteral("aProductName"), QStringLiteral("Product007"));
    ask.AddArgument(QStringLiteral("aComponentName"), QStringLiteral("component"));
    ask.AddArgument(QStringLiteral("aPlatformName"), QStringLiteral("Linux"));
    ask.AddArgument(QStringLiteral("aArchitectureName"), QStringLiteral("x86_64"));
    return ask;
}

// One round trip in microseconds, -1 without an answer in 20 s.
qint64 roundTrip(NetEngine *client, const QString &name)
{
    Command answer(QString(), QString(), QString(), QString(), QStringLiteral("cGetListUpdates"));
    QElapsedTimer timer;
    timer.start();
    if (!client->sendCommandAndWaitCommand(lookup(name), answer, 20))
        return -1;
    return timer.nsecsElapsed() / 1000;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SystemUtils utils;
    const int lookups = argc > 1 ? qMax(5, atoi(argv[1])) : 100;
    QTemporaryDir work;
    UpdateServerProducts products;
    for (int i = 0; i < 150; ++i)
        products.products.append(productWithBuilds(QStringLiteral("Product%1").arg(i, 3, 10, QLatin1Char('0')),
                                                   QStringLiteral("component"),
                                                   {{QStringLiteral("1.0.%1.0").arg(i),
                                                     work.filePath(QStringLiteral("builds/product%1.run").arg(i))}}));
    const QString config = work.filePath(QStringLiteral("config.xml"));
    const int port = freePort();
    writeConfig(config, QStringLiteral("upd"), port, work.filePath(QStringLiteral("data")), products);
    QProcess host;
    // ZV_BENCH_UPDATE_HOST runs another build of the host (an earlier one,
    // for figures before and after a change).
    const QString program = qEnvironmentVariableIsSet("ZV_BENCH_UPDATE_HOST")
                                ? qEnvironmentVariable("ZV_BENCH_UPDATE_HOST")
                                : QStringLiteral(ZV_UPDATE_HOST);
    if (!startUpdateHost(host, program, config)) {
        std::fprintf(stderr, "bench_updateflood: the host did not start\n");
        return 1;
    }
    NetEngine *client = connectClient(QStringLiteral("steady"), QStringLiteral("upd"), port);
    if (!client || roundTrip(client, QStringLiteral("steady")) < 0) {
        std::fprintf(stderr, "bench_updateflood: no answer from the host\n");
        return 1;
    }
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");
    qint64 peakRss = baseRss;
    qint64 slowestFresh = 0;
    qint64 slowestSteady = 0;
    int unanswered = 0;
    std::printf("bench_updateflood: %d lookups per state per round, %d rounds\n", lookups,
                benchtiming::defaultRounds());
    QVector<double> ratios;
    // The last round's flooders stay connected for the SIGTERM below.
    NonReadingFlood flood;
    std::atomic<qint64> &sent = flood.sent;
    for (int round = 0; round < benchtiming::defaultRounds(); ++round) {
        QVector<qint64> idle, busy;
        for (int i = 0; i < lookups; ++i)
            idle.append(roundTrip(client, QStringLiteral("steady")));
        if (!flood.start(quint16(port), "F" + QByteArray::number(round) + "_", "upd", "cGetServerProductsInfo")) {
            std::fprintf(stderr, "the flooders could not connect\n");
            return 1;
        }
        // The flooders' queues fill first.
        QTest::qWait(2000);
        for (int i = 0; i < lookups; ++i) {
            const qint64 us = roundTrip(client, QStringLiteral("steady"));
            if (us >= 0)
                busy.append(us);
            unanswered += us < 0;
            slowestSteady = qMax(slowestSteady, us);
            if (i % 10 == 0) {
                peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
                // A client that connects during the flood: connection and
                // answer together.
                QElapsedTimer fresh;
                fresh.start();
                const QString name = QStringLiteral("fresh%1_%2").arg(round).arg(i);
                NetEngine *other = connectClient(name, QStringLiteral("upd"), port);
                if (!other || roundTrip(other, name) < 0)
                    ++unanswered;
                slowestFresh = qMax(slowestFresh, fresh.elapsed());
                closeClient(other);
            }
        }
        peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
        const bool last = round + 1 == benchtiming::defaultRounds();
        if (!last) {
            flood.end();
        }
        const double idleMedian = benchtiming::median(idle);
        const double busyMedian = benchtiming::median(busy);
        ratios.append(busyMedian / idleMedian);
        std::printf("round %d: idle median %.0f us, under four flooders %.0f us, ratio %.1f\n", round + 1,
                    idleMedian, busyMedian, busyMedian / idleMedian);
        if (!last)
            QTest::qWait(500);
    }
    closeClient(client);
    std::printf("median ratio flooded/idle %.1f (answered lookups); during the flood the slowest lookup %lld ms, "
                "the slowest fresh client (connect and lookup) %lld ms, unanswered in 20 s %d; flood asks sent %lld\n",
                benchtiming::median(ratios), slowestSteady / 1000, slowestFresh, unanswered, qint64(sent));
    std::printf("host RSS %lld kB at start, peak %lld kB\n", baseRss, peakRss);
    // Ended while the last round's flooders are still connected and asking.
    const qint64 stopMs = terminateHost(host);
    std::printf("SIGTERM to exit with the flooders connected: %lld ms\n", stopMs);
    flood.end();
    return unanswered == 0 ? 0 : 2;
}
