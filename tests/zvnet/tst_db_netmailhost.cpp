// The mail daemon's host program against four peers flooding its command
// server (on the demo database of the throwaway server): a well-behaved
// peer's "TEST" is still answered (latency printed), the host's memory stays
// bounded, and SIGTERM ends it within seconds while the flood goes on. The
// flooders once sent commands nobody answers, once asked for the daemon's
// status ("cCDS") without reading a byte of the answers.

#include "freeport.h"
#include "hostilepeer.h"
#include "platformtestenv.h"
#include "testdatabase.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace zvnettest;

namespace {
// A test's flooding threads and the sockets they send on, stopped, shut
// and joined when the test function leaves, through a failed check too:
// a thread left joinable aborts the whole program, and the host it
// started then lives on without its parent, holding the output open.
struct Flood
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    std::vector<int> sockets;

    void end()
    {
        stop = true;
        for (int fd : sockets)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &t : threads)
            t.join();
        for (int fd : sockets)
            ::close(fd);
        threads.clear();
        sockets.clear();
    }
    ~Flood() { end(); }
};
} // namespace

class NetMailHostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void floodedMailDaemonHost();
    void statusAskedByNonReaders();
    void statusAnswersTheAsker();

private:
    // Starts the host on a fresh port; the good peer, registered, or -1
    // with the step that failed in why. The waits are generous: on a
    // machine busy with other tests the host may take long to open its
    // database and its port.
    int startHost(QProcess &host, int *port, QString *why);
    qint64 roundTrip(int good, int n);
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

int NetMailHostTest::startHost(QProcess &host, int *port, QString *why)
{
    const int mailPort = zvtest::freePort();
    *port = mailPort;
    QString error;
    if (!db.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' WHERE alias = "
                                  "'ПортСервераПочтовогоДемона'")
                       .arg(mailPort),
                   &error) ||
        !db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users"), &error)) {
        *why = QStringLiteral("the host's options were not written: ") + error;
        return -1;
    }
    const QString logFile = dir.filePath(QStringLiteral("mail.log"));
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(ZV_MAILDAEMON_HOST),
               {QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"), QStringLiteral("-h"), server.host,
                QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-d"), db.name(),
                QStringLiteral("-U"), server.user, QStringLiteral("-P"), server.password, QStringLiteral("--LL"),
                QString::number(0x00070000), QStringLiteral("--LFN"), logFile});
    if (!host.waitForStarted(30000)) {
        *why = QStringLiteral("the host did not start: ") + host.errorString();
        return -1;
    }
    int good = -1;
    QElapsedTimer timer;
    timer.start();
    while ((good = rawConnect("127.0.0.1", quint16(mailPort), 2000)) < 0 && timer.elapsed() < 60000 &&
           host.state() == QProcess::Running)
        QTest::qWait(100);
    if (good < 0) {
        *why = host.state() == QProcess::Running
                   ? QStringLiteral("the host opened no port %1 within %2 ms").arg(mailPort).arg(timer.elapsed())
                   : QStringLiteral("the host ended (exit code %1) before opening its port").arg(host.exitCode());
        return -1;
    }
    if (!rawSend(good, rawLine("Good", "-", "x", "REG", "REG"))) {
        *why = QStringLiteral("the registration could not be sent");
        ::close(good);
        return -1;
    }
    const QByteArray answer = rawReadUntil(good, "RSC", 20000);
    if (!answer.contains("RSC")) {
        *why = QStringLiteral("the registration got no \"RSC\" within 20 s (got \"%1\")")
                   .arg(QString::fromUtf8(answer.left(200)));
        ::close(good);
        return -1;
    }
    return good;
}

// A "TEST" of the good peer, answered by the daemon's engine on its event
// loop: the microseconds until the answer, -1 when none came in 20 s.
qint64 NetMailHostTest::roundTrip(int good, int n)
{
    QElapsedTimer timer;
    timer.start();
    if (!rawSend(good, rawLine("Good", "x", QByteArray::number(n), "CORE", "TEST")))
        return -1;
    const QByteArray got = rawReadUntil(good, "TESTRESULT", 20000);
    return got.contains("TESTRESULT") ? timer.nsecsElapsed() / 1000 : qint64(-1);
}

void NetMailHostTest::floodedMailDaemonHost()
{
    QProcess host;
    int mailPort = 0;
    QString why;
    const int good = startHost(host, &mailPort, &why);
    QVERIFY2(good >= 0, qPrintable(why));
    QVector<qint64> idle, busy;
    for (int i = 0; i < 20; ++i)
        idle.append(roundTrip(good, i));
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");

    Flood flood;
    for (int i = 0; i < 4; ++i) {
        const int fd = rawConnect("127.0.0.1", quint16(mailPort), 200);
        QVERIFY(fd >= 0);
        flood.sockets.push_back(fd);
        const QByteArray name = "F" + QByteArray::number(i);
        QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG")));
        flood.threads.emplace_back([fd, name, &flood] {
            QByteArray batch;
            for (int n = 0; n < 200; ++n)
                batch += rawLine(name, "nobody", "n", "MSG", "Noop", "<param name=\"a\" val=\"b\"/>");
            while (!flood.stop)
                rawSend(fd, batch);
        });
    }
    QTest::qWait(300);
    qint64 peakRss = baseRss;
    for (int i = 0; i < 40; ++i) {
        busy.append(roundTrip(good, 100 + i));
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
    flood.end();
    ::close(good);
}

void NetMailHostTest::statusAskedByNonReaders()
{
    const QStringList names = db.query(QStringLiteral(
        "SELECT default_value FROM s_content_meta.t_option WHERE alias = 'ИмяСервераПочтовогоДемона'"));
    QCOMPARE(names.size(), 1);
    const QByteArray daemon = names.first().toUtf8();
    QProcess host;
    int mailPort = 0;
    QString why;
    const int good = startHost(host, &mailPort, &why);
    QVERIFY2(good >= 0, qPrintable(why));
    QVector<qint64> idle;
    for (int i = 0; i < 20; ++i)
        idle.append(roundTrip(good, i));
    QVERIFY(!idle.contains(-1));
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");

    // Four peers ask for the status as fast as the daemon answers and read
    // nothing (a small receive buffer, never read); one that is dropped
    // comes back at once under a new name.
    std::atomic<int> dropped{0};
    std::atomic<qint64> asked{0};
    Flood flood; // after what its threads count into, so it joins them first
    for (int i = 0; i < 4; ++i) {
        flood.threads.emplace_back([i, mailPort, &daemon, &flood, &dropped, &asked] {
            const std::atomic<bool> &stop = flood.stop;
            for (int round = 0; !stop; ++round) {
                const int fd = rawConnect("127.0.0.1", quint16(mailPort), 200);
                if (fd < 0) {
                    QThread::msleep(20);
                    continue;
                }
                int small = 4096;
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
                const QByteArray name = "S" + QByteArray::number(i) + "_" + QByteArray::number(round);
                QByteArray batch;
                for (int n = 0; n < 100; ++n)
                    batch += rawLine(name, daemon, QByteArray::number(n), "MSG", "cCDS");
                bool open = rawSend(fd, rawLine(name, "-", "x", "REG", "REG"));
                while (open && !stop) {
                    const ssize_t n = ::send(fd, batch.constData(), size_t(batch.size()), MSG_NOSIGNAL);
                    if (n > 0)
                        asked += n / (batch.size() / 100);
                    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        open = false;
                    if (n <= 0 && open && peerGone(fd))
                        open = false;
                }
                if (!open)
                    ++dropped;
                ::close(fd);
            }
        });
    }
    QVector<qint64> busy;
    qint64 peakRss = baseRss;
    // Until each of the four was dropped once (the daemon answers at its
    // pace: about 16 s on a loaded machine), at most two minutes.
    QElapsedTimer span;
    span.start();
    for (int i = 0; (dropped < 4 || span.elapsed() < 10000) && span.elapsed() < 120000; ++i) {
        busy.append(roundTrip(good, 1000 + i));
        peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
        QTest::qWait(100);
    }
    const qint64 floodMs = span.elapsed();
    std::sort(idle.begin(), idle.end());
    QVector<qint64> sorted = busy;
    std::sort(sorted.begin(), sorted.end());
    qInfo("mail daemon host, four non-readers asking for the status for %lld ms (%lld asked, %d dropped): TEST "
          "median idle %lld us, under the flood median %lld us, slowest %lld us (%d answered); RSS %lld kB at start, "
          "peak %lld kB",
          floodMs, qint64(asked), int(dropped), idle.at(idle.size() / 2), sorted.at(sorted.size() / 2), sorted.last(),
          int(sorted.size()), baseRss, peakRss);
    QVERIFY(!busy.contains(-1));
    // Every non-reader is dropped once its answers pass the cap of pending
    // output: a few caps' worth at most (the answers used to pile up by the
    // gigabyte).
    QVERIFY2(dropped >= 4, "the four non-readers were not all dropped within two minutes");
    QVERIFY2(peakRss - baseRss < 150 * 1024, qPrintable(QString::number(peakRss - baseRss)));

    const qint64 stopMs = terminateHost(host);
    qInfo("SIGTERM to exit under the flood of non-readers: %lld ms", stopMs);
    QVERIFY(stopMs >= 0);
    QCOMPARE(host.exitCode(), 0);
    flood.end();
    ::close(good);
}

// The answer goes to the connection that asked, not to the sender it names:
// no peer can heap answers on another (which the cap of pending output would
// then drop).
void NetMailHostTest::statusAnswersTheAsker()
{
    const QStringList names = db.query(QStringLiteral(
        "SELECT default_value FROM s_content_meta.t_option WHERE alias = 'ИмяСервераПочтовогоДемона'"));
    QCOMPARE(names.size(), 1);
    const QByteArray daemon = names.first().toUtf8();
    QProcess host;
    int mailPort = 0;
    QString why;
    const int good = startHost(host, &mailPort, &why);
    QVERIFY2(good >= 0, qPrintable(why));
    const int victim = rawConnect("127.0.0.1", quint16(mailPort), 2000);
    QVERIFY(victim >= 0);
    QVERIFY(rawSend(victim, rawLine("Victim", "-", "x", "REG", "REG")));
    QVERIFY(rawReadUntil(victim, "RSC", 20000).contains("RSC"));

    QVERIFY(rawSend(good, rawLine("Victim", daemon, "s", "MSG", "cCDS")));
    const QByteArray answer = rawReadUntil(good, "cmd=\"cCDS\"", 20000);
    QVERIFY2(answer.contains("cmd=\"cCDS\"") && answer.contains("receiver=\"Good\""), answer.constData());
    QVERIFY(rawSend(victim, rawLine("Victim", "x", "t", "CORE", "TEST")));
    const QByteArray toVictim = rawReadUntil(victim, "TESTRESULT", 20000);
    QVERIFY(toVictim.contains("TESTRESULT"));
    QVERIFY2(!toVictim.contains("cCDS"), toVictim.constData());

    QVERIFY(terminateHost(host) >= 0);
    ::close(victim);
    ::close(good);
}

QTEST_GUILESS_MAIN(NetMailHostTest)
#include "tst_db_netmailhost.moc"
