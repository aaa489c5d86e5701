// The mail daemon's host program against four peers flooding its command
// server (on the demo database of the throwaway server): a well-behaved
// peer's "TEST" is still answered (latency printed), the host's memory stays
// bounded, and SIGTERM ends it within seconds while the flood goes on.

#include "freeport.h"
#include "hostilepeer.h"
#include "platformtestenv.h"
#include "testdatabase.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace zvnettest;

class NetMailHostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void floodedMailDaemonHost();

private:
    zvtest::TestDatabase db{QStringLiteral("zvnetmailhost")};
    zvtest::DbServer server;
    QTemporaryDir dir;
};

void NetMailHostTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    server = zvtest::DbServer::fromEnvironment();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    QVERIFY(dir.isValid());
}

void NetMailHostTest::floodedMailDaemonHost()
{
    int mailPort = 0;
    mailPort = zvtest::freePort();
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' WHERE alias = "
                                     "'ПортСервераПочтовогоДемона'")
                          .arg(mailPort)));
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    const QString logFile = dir.filePath(QStringLiteral("mail.log"));
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(ZV_MAILDAEMON_HOST),
               {QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"), QStringLiteral("-h"), server.host,
                QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-d"), db.name(),
                QStringLiteral("-U"), server.user, QStringLiteral("-P"), server.password, QStringLiteral("--LL"),
                QString::number(0x00070000), QStringLiteral("--LFN"), logFile});
    QVERIFY(host.waitForStarted());
    int good = -1;
    QTRY_VERIFY_WITH_TIMEOUT((good = rawConnect("127.0.0.1", quint16(mailPort), 2000)) >= 0, 20000);
    QVERIFY(rawSend(good, rawLine("Good", "-", "x", "REG", "REG")));
    QVERIFY(rawRead(good, 1000).contains("RSC"));
    // A "TEST" is answered by the daemon's engine on its event loop.
    auto roundTrip = [&](int n) {
        QElapsedTimer timer;
        timer.start();
        if (!rawSend(good, rawLine("Good", "x", QByteArray::number(n), "CORE", "TEST")))
            return qint64(-1);
        const QByteArray got = rawReadUntil(good, "TESTRESULT", 20000);
        return got.contains("TESTRESULT") ? timer.nsecsElapsed() / 1000 : qint64(-1);
    };
    QVector<qint64> idle, busy;
    for (int i = 0; i < 20; ++i)
        idle.append(roundTrip(i));
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");

    std::atomic<bool> stop{false};
    std::vector<std::thread> flooders;
    std::vector<int> sockets;
    for (int i = 0; i < 4; ++i) {
        const int fd = rawConnect("127.0.0.1", quint16(mailPort), 200);
        QVERIFY(fd >= 0);
        const QByteArray name = "F" + QByteArray::number(i);
        QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG")));
        sockets.push_back(fd);
        flooders.emplace_back([fd, name, &stop] {
            QByteArray batch;
            for (int n = 0; n < 200; ++n)
                batch += rawLine(name, "nobody", "n", "MSG", "Noop", "<param name=\"a\" val=\"b\"/>");
            while (!stop)
                rawSend(fd, batch);
        });
    }
    QTest::qWait(300);
    qint64 peakRss = baseRss;
    for (int i = 0; i < 40; ++i) {
        busy.append(roundTrip(100 + i));
        peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
    }
    std::sort(idle.begin(), idle.end());
    std::sort(busy.begin(), busy.end());
    qInfo("mail daemon host: TEST median idle %lld us, under four flooders %lld us; RSS %lld kB, peak %lld kB",
          idle.at(idle.size() / 2), busy.at(busy.size() / 2), baseRss, peakRss);
    QVERIFY(!busy.contains(-1));
    QVERIFY2(peakRss - baseRss < 200 * 1024, qPrintable(QString::number(peakRss - baseRss)));

    const qint64 stopMs = terminateHost(host);
    qInfo("SIGTERM to exit under the flood: %lld ms", stopMs);
    QVERIFY(stopMs >= 0);
    QCOMPARE(host.exitCode(), 0);
    stop = true;
    for (int fd : sockets)
        ::shutdown(fd, SHUT_RDWR);
    for (std::thread &t : flooders)
        t.join();
    for (int fd : sockets)
        ::close(fd);
    ::close(good);
}

QTEST_GUILESS_MAIN(NetMailHostTest)
#include "tst_db_netmailhost.moc"
