// The update server's host program (the real one, on 127.0.0.1) while four
// peers ask for the products text every 10 ms and never read an answer: a
// well-behaved client's lookups are all answered, the host's memory stays
// bounded, and SIGTERM ends it with the flooders still connected. Before,
// the commands queued without bound and every worker waited on a flooder's
// full queue, so lookups went unanswered until the stall time-out.
#include "hostilepeer.h"
#include "systemutils.h"
#include "updatetestutil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using namespace zvupdatetest;
using zvnettest::NonReadingFlood;
using zvnettest::procStatus;
using zvnettest::rawConnect;
using zvnettest::rawLine;
using zvnettest::rawSend;

class UpdateFloodTest : public QObject
{
    Q_OBJECT

private slots:
    void productsFloodDoesNotStarveOthers();

private:
    SystemUtils utils;
    QTemporaryDir work;
};

void UpdateFloodTest::productsFloodDoesNotStarveOthers()
{
    // 150 products: each answer is some 60 kB, so a peer that reads nothing
    // has its queue full within a second.
    UpdateServerProducts products;
    for (int i = 0; i < 150; ++i)
        products.products.append(productWithBuilds(QStringLiteral("Product%1").arg(i, 3, 10, QLatin1Char('0')),
                                                   QStringLiteral("component"),
                                                   {{QStringLiteral("1.0.%1.0").arg(i),
                                                     work.filePath(QStringLiteral("builds/product%1.run").arg(i))}}));
    const QString config = work.filePath(QStringLiteral("config.xml"));
    const int port = freePort();
    QVERIFY(writeConfig(config, QStringLiteral("upd"), port, work.filePath(QStringLiteral("data")), products));
    QProcess host;
    QVERIFY(startUpdateHost(host, QStringLiteral(ZV_UPDATE_HOST), config));
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");

    // The flooders end with the test, whatever way it ends.
    NonReadingFlood flood;
    std::atomic<qint64> &sent = flood.sent;
    QVERIFY(flood.start(quint16(port), "Flood", "upd", "cGetServerProductsInfo"));
    QTest::qWait(1000);

    // Eight lookups, one connection each, a second apart.
    qint64 peakRss = baseRss;
    qint64 slowest = 0;
    QStringList failures;
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(1000);
        peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
        QElapsedTimer timer;
        timer.start();
        const QString name = QStringLiteral("asker%1").arg(i);
        NetEngine *client = connectClient(name, QStringLiteral("upd"), port);
        if (!client) {
            failures << QStringLiteral("lookup %1: no connection in 20 s").arg(i);
            continue;
        }
        Command ask(name, QStringLiteral("upd"), QString(), QString(), QStringLiteral("cGetListUpdates"));
        ask.AddArgument(QStringLiteral("aProductName"), QStringLiteral("Product007"));
        ask.AddArgument(QStringLiteral("aComponentName"), QStringLiteral("component"));
        ask.AddArgument(QStringLiteral("aPlatformName"), QStringLiteral("Linux"));
        ask.AddArgument(QStringLiteral("aArchitectureName"), QStringLiteral("x86_64"));
        Command answer(QString(), QString(), QString(), QString(), QStringLiteral("cGetListUpdates"));
        // A generous deadline: the stall time-out that held the workers is 30 s.
        if (!client->sendCommandAndWaitCommand(ask, answer, 10))
            failures << QStringLiteral("lookup %1: no answer in 10 s").arg(i);
        else if (answer.GetArgument(QStringLiteral("aVersion")).toString() != QLatin1String("1.0.7.0"))
            failures << QStringLiteral("lookup %1: answered %2").arg(i).arg(answer.GetArgument("aVersion").toString());
        slowest = qMax(slowest, timer.elapsed());
        closeClient(client);
    }
    peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
    qInfo("four flooders sent %lld asks; slowest lookup (connect and answer) %lld ms; host RSS %lld kB at start, "
          "peak %lld kB",
          qint64(sent), slowest, baseRss, peakRss);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    // Bounded by the flooders' socket buffers and the unread-answer mark,
    // not by how often they ask (before: hundreds of MB).
    QVERIFY2(peakRss - baseRss < 128 * 1024, qPrintable(QString::number(peakRss - baseRss)));

    const qint64 stopMs = zvnettest::terminateHost(host);
    qInfo("SIGTERM to exit with the flooders still connected: %lld ms", stopMs);
    QVERIFY(stopMs >= 0);
    QCOMPARE(host.exitCode(), 0);
}

QTEST_GUILESS_MAIN(UpdateFloodTest)
#include "tst_updateflood.moc"
