// The update server's host program (the real one, listening on 127.0.0.1)
// against peers that ask for a 20 MiB build again and again and read none
// of it: the host's memory stays bounded (each download follows its
// reader), a well-behaved client is still answered, and SIGTERM ends the
// host within seconds although its workers are waiting for the readers.
#include "hostilepeer.h"
#include "systemutils.h"
#include "updatetestutil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <vector>

using namespace zvupdatetest;
using zvnettest::procStatus;
using zvnettest::rawConnect;
using zvnettest::rawLine;
using zvnettest::rawSend;

class NetUpdateHostTest : public QObject
{
    Q_OBJECT

private slots:
    void slowReadersStayBounded();

private:
    SystemUtils utils;
    QTemporaryDir work;
};

void NetUpdateHostTest::slowReadersStayBounded()
{
    const QString build = work.filePath(QStringLiteral("build.run"));
    QVERIFY(writeRandomFile(build, 20 * 1024 * 1024));
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Sklad");
    ProductComponent c;
    c.name = QStringLiteral("dbviewer");
    ComponentVersion v;
    v.platform = QStringLiteral("Linux");
    v.architecture = QStringLiteral("x86_64");
    v.current = BuildVersion::fromString(QStringLiteral("4.0.0.0"));
    v.locations.append({v.current, build, QString()});
    c.versions = {v};
    p.components = {c};
    products.products = {p};
    const QString config = work.filePath(QStringLiteral("config.xml"));
    const int port = freePort();
    QVERIFY(writeConfig(config, QStringLiteral("upd"), port, work.filePath(QStringLiteral("data")), products));
    QProcess host;
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    QVERIFY(host.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return host.canReadLine(); }, 20000));
    QVERIFY(host.readLine().startsWith("listening"));
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");

    // Four peers ask for the build four times each (320 MiB of answers),
    // fewer downloads than the server has workers: a worker waiting for a
    // reader holds its thread until the stall time-out, so more would keep
    // the well-behaved client waiting (one download per peer at a time is
    // the update server's own matter).
    const QByteArray ask = rawLine("S", "upd", "", "", "cGetUpdate",
                                   "<param name=\"aProductName\" val=\"Sklad\"/><param name=\"aComponentName\" "
                                   "val=\"dbviewer\"/><param name=\"aPlatformName\" val=\"Linux\"/><param "
                                   "name=\"aArchitectureName\" val=\"x86_64\"/><param name=\"aVersion\" "
                                   "val=\"4.0.0.0\"/>");
    std::vector<int> readers;
    for (int i = 0; i < 4; ++i) {
        const int fd = rawConnect("127.0.0.1", quint16(port));
        QVERIFY(fd >= 0);
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        const QByteArray name = "S" + QByteArray::number(i);
        QByteArray lines = rawLine(name, "-", "x", "REG", "REG");
        for (int k = 0; k < 4; ++k)
            lines += QByteArray(ask).replace("sender=\"S\"", "sender=\"" + name + "\"");
        QVERIFY(rawSend(fd, lines));
        readers.push_back(fd);
    }
    qint64 peakRss = baseRss;
    qint64 halfRss = 0;
    for (int i = 0; i < 60; ++i) {
        QTest::qWait(100);
        peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
        if (i == 29)
            halfRss = peakRss;
    }
    // A well-behaved client is answered meanwhile.
    NetEngine *client = connectClient(QStringLiteral("asker"), QStringLiteral("upd"), port);
    QVERIFY(client);
    Command info(QString(), QString(), QString(), QString(), QStringLiteral("cGetServerProductsInfo"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(client->sendCommandAndWaitCommand(Command(QStringLiteral("asker"), QStringLiteral("upd"), QString(),
                                                      QString(), QStringLiteral("cGetServerProductsInfo")),
                                              info, 20));
    const qint64 answerMs = timer.elapsed();
    closeClient(client);
    peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
    qInfo("four readers of nothing asking for 320 MiB: host RSS %lld kB at start, peak %lld kB "
          "(%lld kB after half the time); product info answered in %lld ms",
          baseRss, peakRss, halfRss, answerMs);
    // Bounded by the workers' blocks and the peers' queues (4 MiB each), not
    // by what was asked for; it no longer grows once the queues are full.
    QVERIFY2(peakRss - baseRss < 256 * 1024, qPrintable(QString::number(peakRss - baseRss)));
    QVERIFY2(peakRss - halfRss < 32 * 1024, qPrintable(QString::number(peakRss - halfRss)));

    QElapsedTimer stop;
    stop.start();
    host.terminate();
    QVERIFY(host.waitForFinished(20000));
    qInfo("SIGTERM to exit with the readers still connected: %lld ms", stop.elapsed());
    QCOMPARE(host.exitCode(), 0);
    for (int fd : readers)
        ::close(fd);
}

QTEST_GUILESS_MAIN(NetUpdateHostTest)
#include "tst_netupdatehost.moc"
