// The host program of the update server: it serves on 127.0.0.1 until
// SIGTERM, also while peers keep it busy (it stops its connection threads
// before it ends), and ends with exit code 1 when the port is taken or the
// configuration cannot be read.

#include "hostilepeer.h"
#include "systemutils.h"
#include "updatetestutil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using namespace zvupdatetest;

class UpdateServerHostTest : public QObject
{
    Q_OBJECT

private slots:
    void servesUntilTerminated();
    void terminatedUnderLoadEndsCleanly();
    void refusesToStart_data();
    void refusesToStart();

private:
    SystemUtils utils;
    QTemporaryDir work;
};

void UpdateServerHostTest::servesUntilTerminated()
{
    const QString config = work.filePath(QStringLiteral("config.xml"));
    const int port = freePort();
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Склад");
    products.products = {p};
    QVERIFY(writeConfig(config, QStringLiteral("hosted"), port, work.filePath(QStringLiteral("data")), products));
    QProcess host;
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    QVERIFY(host.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return host.canReadLine(); }, 20000));
    QCOMPARE(host.readLine().trimmed(), QByteArray("listening ") + QByteArray::number(port));

    NetEngine *client = connectClient(QStringLiteral("asker"), QStringLiteral("hosted"), port);
    QVERIFY(client);
    Command info(QString(), QString(), QString(), QString(), QStringLiteral("cGetServerProductsInfo"));
    QVERIFY(client->sendCommandAndWaitCommand(
        Command(QStringLiteral("asker"), QStringLiteral("hosted"), QString(), QString(),
                QStringLiteral("cGetServerProductsInfo")),
        info, 20));
    QVERIFY(QString::fromUtf8(info.GetArgument(QStringLiteral("aProductsInfo")).toRaw())
                .contains(QString::fromUtf8("<product name=\"Склад\">")));
    closeClient(client);

    host.terminate();
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
}

// SIGTERM while peers keep every connection thread reading and parsing:
// the host ends with 0 each time. (Its connection threads used to outlive
// main, and about one run in twelve to twenty ended in a segmentation
// fault.) Each run's log shows every connection deleted.
void UpdateServerHostTest::terminatedUnderLoadEndsCleanly()
{
    const QString config = work.filePath(QStringLiteral("load.xml"));
    const int port = freePort();
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Sklad");
    products.products = {p};
    QVERIFY(writeConfig(config, QStringLiteral("hosted"), port, work.filePath(QStringLiteral("data")), products));
    const int runs = 25;
    int crashes = 0;
    int undeleted = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess host;
        // At level Net the host logs each connection made and deleted.
        host.start(QStringLiteral(ZV_UPDATE_HOST),
                   {QStringLiteral("--config"), config, QStringLiteral("--log"), QString::number(0x01000000)});
        QVERIFY(host.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return host.canReadLine(); }, 20000));
        QVERIFY(host.readLine().startsWith("listening"));
        // Peers that register and send lines of many small arguments as
        // fast as the host takes them, and a few that ask for the products
        // text.
        std::atomic<bool> stop{false};
        std::vector<std::thread> peers;
        for (int i = 0; i < 8; ++i) {
            peers.emplace_back([i, port, &stop] {
                const int fd = zvnettest::rawConnect("127.0.0.1", quint16(port), 500);
                if (fd < 0)
                    return;
                const QByteArray name = "L" + QByteArray::number(i);
                QByteArray params;
                for (int n = 0; n < 200; ++n)
                    params += "<param name=\"a\" val=\"b\"/>";
                const QByteArray line = i % 2 ? zvnettest::rawLine(name, "hosted", "", "", "cGetServerProductsInfo")
                                              : zvnettest::rawLine(name, "hosted", "", "", "Noop", params);
                QByteArray batch;
                for (int n = 0; n < 20; ++n)
                    batch += line;
                zvnettest::rawSend(fd, zvnettest::rawLine(name, "-", "x", "REG", "REG"));
                char sink[65536];
                while (!stop) {
                    if (!zvnettest::rawSend(fd, batch))
                        break;
                    while (::recv(fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
                    }
                }
                ::close(fd);
            });
        }
        QTest::qWait(150 + 20 * (run % 10));
        host.terminate();
        const bool ended = host.waitForFinished(20000);
        stop = true;
        for (std::thread &t : peers)
            t.join();
        QVERIFY(ended);
        if (host.exitStatus() != QProcess::NormalExit || host.exitCode() != 0) {
            ++crashes;
            qInfo("run %d: exit status %d, code %d", run, int(host.exitStatus()), host.exitCode());
        }
        // Every connection the host made is deleted before it ends: its
        // thread was stopped first.
        const QByteArray log = host.readAllStandardError();
        const int created = log.count("NetServer::Connection::Created");
        const int deleted = log.count("NetServer::Connection::Deleted");
        if (created == 0 || created != deleted) {
            ++undeleted;
            qInfo("run %d: %d connections created, %d deleted", run, created, deleted);
        }
    }
    QCOMPARE(crashes, 0);
    QCOMPARE(undeleted, 0);
}

void UpdateServerHostTest::refusesToStart_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::newRow("port taken") << true;
    QTest::newRow("configuration not XML") << false;
}

void UpdateServerHostTest::refusesToStart()
{
    QFETCH(bool, portTaken);
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString config = work.filePath(QStringLiteral("refused.xml"));
    QVERIFY(writeConfig(config, QStringLiteral("hosted"), holder.serverPort(), work.filePath(QStringLiteral("data"))));
    if (!portTaken) {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("general: none\n");
    }
    QProcess host;
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(host.readAllStandardError().contains("did not start"));
}

QTEST_GUILESS_MAIN(UpdateServerHostTest)
#include "tst_updateserverhost.moc"
