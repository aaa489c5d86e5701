// The bare engine host (a process of its own, hosted like the daemons)
// against hostile peers on the loopback: 2,000 connection attempts under
// the 1024-descriptor limit, four source addresses that keep reconnecting to
// hold every slot beside a client from a fifth one, four peers flooding
// commands beside a peer that asks for large answers and never reads, and a
// log of a run grepped for a typed password. The well-behaved peer is served
// throughout (its latency is printed, not asserted) and the host ends on
// SIGTERM.
#include "hostilepeer.h"
#include "log.h"
#include "netclient.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace zvnettest;

namespace {
const int waitMs = 20000;

// Ping/Pong round trips of a registered client, in microseconds (the wait
// ends the moment the answer is read).
QVector<qint64> pingTimes(NetClient &client, Collector &answers, int count)
{
    QVector<qint64> times;
    for (int i = 0; i < count; ++i) {
        const QString index = QStringLiteral("p%1-%2").arg(answers.commands.size()).arg(i);
        QEventLoop loop;
        bool got = false;
        const QMetaObject::Connection c =
            QObject::connect(&client, &NetClient::ProcessCommand, &loop, [&](const Command &cmd) {
                if (cmd.Cmd() == QLatin1String("Pong") && cmd.Index() == index) {
                    got = true;
                    loop.quit();
                }
            });
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        client.SendCommand(Command(client.getName(), QStringLiteral("Host"), index, QStringLiteral("MSG"),
                                   QStringLiteral("Ping")));
        loop.exec();
        const qint64 us = timer.nsecsElapsed() / 1000;
        QObject::disconnect(c);
        if (!got)
            return {};
        times.append(us);
    }
    return times;
}

qint64 medianOf(QVector<qint64> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// A client the host registered, or null when it did not connect or no
// ping of it was answered.
NetClient *connectClient(const QString &name, quint16 port, Collector &answers)
{
    auto *client = new NetClient(name, QStringLiteral("127.0.0.1"), port, 20, 500, false);
    QObject::connect(client, &NetClient::ProcessCommand, &answers, &Collector::onCommand, Qt::QueuedConnection);
    client->Init();
    // Registered once the server answers a first ping.
    if (!QTest::qWaitFor([&] { return client->HaveConnection(); }, waitMs)) {
        delete client;
        return nullptr;
    }
    bool registered = false;
    for (int i = 0; i < 40 && !registered; ++i) {
        client->SendCommand(Command(name, QStringLiteral("Host"), QStringLiteral("first"), QStringLiteral("MSG"),
                                    QStringLiteral("Ping")));
        registered = QTest::qWaitFor([&] { return answers.countOf(QStringLiteral("Pong")) > 0; }, 500);
    }
    if (!registered) {
        delete client;
        return nullptr;
    }
    return client;
}
} // namespace

class NetLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void connectionFloodUnderTheDescriptorLimit();
    void fifthAddressGetsInBesideFourHolders();
    void newAddressesGetInBesideManyOfTwo();
    void aLiveClientKeepsItsPlaceInAnAddressFlood();
    void aResolverThatNeverAnswersHoldsNoStop();
    void linesOfTinyArgumentsCostTheirSize();
    void floodersAndASlowReaderStayBounded();
    void secretsStayOutOfTheLog();
    void temporaryDirectoryGoesWithTheHost();

private:
    SystemUtils utils;
};

void NetLimitsTest::connectionFloodUnderTheDescriptorLimit()
{
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port,
                      {QStringLiteral("--nofile"), QStringLiteral("1024"), QStringLiteral("--registration-ms"),
                       QStringLiteral("2000")}));
    Collector answers;
    NetClient *good = connectClient(QStringLiteral("Good"), port, answers);
    QVERIFY2(good, "the client did not register with the host");
    QVERIFY(!pingTimes(*good, answers, 1).isEmpty());
    const qint64 idle = medianOf(pingTimes(*good, answers, 20));

    // 2,000 attempts from twenty source addresses, all held open and idle.
    std::vector<int> flood;
    int connected = 0;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray source = "127.0.0." + QByteArray::number(2 + i % 20);
        const int fd = rawConnect(source.constData(), port, 100);
        if (fd >= 0) {
            flood.push_back(fd);
            ++connected;
        }
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QCOMPARE(host.state(), QProcess::Running);
    const qint64 threads = procStatus(host.processId(), "Threads");
    const qint64 descriptors = openDescriptors(host.processId());
    const qint64 rss = procStatus(host.processId(), "VmRSS");
    const qint64 busy = medianOf(pingTimes(*good, answers, 20));
    QVERIFY(busy > 0);
    qInfo("2000 attempts (%d connected at TCP level): host threads %lld, descriptors %lld, RSS %lld kB; "
          "ping median idle %lld us, under the flood %lld us",
          connected, threads, descriptors, rss, idle, busy);
    // Far below one thread per attempt, and inside the descriptor limit.
    QVERIFY(threads < 500);
    QVERIFY(descriptors < 1024);

    // The unregistered flood is dropped after the registration time-out:
    // a new peer gets in.
    Collector lateAnswers;
    QTest::qWait(2500);
    NetClient *late = connectClient(QStringLiteral("Late"), port, lateAnswers);
    QVERIFY2(late, "the client did not register with the host");
    QVERIFY(!pingTimes(*late, lateAnswers, 1).isEmpty());

    // SIGTERM with the flood's sockets still open.
    const qint64 stopMs = terminateHost(host);
    qInfo("SIGTERM to exit: %lld ms", stopMs);
    QVERIFY(stopMs >= 0);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    for (int fd : flood)
        ::close(fd);
    delete late;
    delete good;
}

void NetLimitsTest::fifthAddressGetsInBesideFourHolders()
{
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port, {QStringLiteral("--nofile"), QStringLiteral("1024")}));
    // Four addresses each try to hold 200 registered connections (the host
    // takes 368 in all) and open a new one whenever one is closed.
    std::atomic<bool> stop{false};
    std::atomic<int> held[4] = {{0}, {0}, {0}, {0}};
    std::vector<std::thread> holders;
    for (int a = 0; a < 4; ++a) {
        holders.emplace_back([a, port, &stop, &held] {
            const QByteArray source = "127.0.0." + QByteArray::number(2 + a);
            std::vector<int> fds;
            for (int made = 0; !stop; QThread::msleep(2)) {
                holdConnections(fds, source, port, "H" + QByteArray::number(a) + "_", made);
                held[a] = int(fds.size());
            }
            for (int fd : fds)
                ::close(fd);
        });
    }
    // Until the four hold half the places, where the host becomes busy (all
    // of them, a quarter each, before the smaller share when busy).
    QTRY_VERIFY_WITH_TIMEOUT(held[0] + held[1] + held[2] + held[3] >= 184, waitMs);
    QTest::qWait(500);
    int served = 0;
    QVector<qint64> times;
    const int tries = 15;
    for (int i = 0; i < tries; ++i) {
        QElapsedTimer timer;
        timer.start();
        const int fd = rawConnect("127.0.0.6", port, 2000);
        const QByteArray name = "Fifth" + QByteArray::number(i);
        if (fd >= 0 && rawSend(fd, rawLine(name, "-", "x", "REG", "REG") + rawLine(name, "Host", "f", "MSG", "Ping")) &&
            rawReadUntil(fd, "Pong", waitMs).contains("Pong")) {
            ++served;
            times.append(timer.nsecsElapsed() / 1000);
        }
        if (fd >= 0)
            ::close(fd);
        QTest::qWait(100);
    }
    qInfo("four addresses holding %d, %d, %d, %d connections (host threads %lld); a fifth address served %d of "
          "%d times, connect to answer median %lld us",
          int(held[0]), int(held[1]), int(held[2]), int(held[3]), procStatus(host.processId(), "Threads"), served,
          tries, medianOf(times));
    QCOMPARE(served, tries);
    const qint64 stopMs = terminateHost(host);
    qInfo("SIGTERM to exit with the holders' connections open: %lld ms", stopMs);
    QVERIFY(stopMs >= 0);
    QCOMPARE(host.exitCode(), 0);
    stop = true;
    for (std::thread &t : holders)
        t.join();
}

// 184 addresses holding two idle registered connections each fill the
// host's 368 places; clients from 40 new addresses, one after another, each
// get in, register and are answered. (Each address was at its fair share of
// two, so nobody was dropped for them: 0 of 40 were served.)
void NetLimitsTest::newAddressesGetInBesideManyOfTwo()
{
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port, {QStringLiteral("--nofile"), QStringLiteral("1024")}));
    std::vector<int> holders;
    for (int a = 1; a <= 184; ++a) {
        const QByteArray source = "127.0.1." + QByteArray::number(a);
        for (int n = 0; n < 2; ++n) {
            const int fd = rawConnect(source.constData(), port, 2000);
            QVERIFY(fd >= 0);
            holders.push_back(fd);
            const QByteArray name = "A" + QByteArray::number(a) + "_" + QByteArray::number(n);
            QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG")));
            QVERIFY2(rawReadUntil(fd, "RSC", waitMs).contains("RSC"), name.constData());
        }
    }
    // Idle for more than a second.
    QTest::qWait(1500);
    int served = 0;
    const int tries = 40;
    for (int i = 0; i < tries; ++i) {
        const QByteArray source = "127.0.2." + QByteArray::number(1 + i);
        const int fd = rawConnect(source.constData(), port, 2000);
        const QByteArray name = "New" + QByteArray::number(i);
        if (fd >= 0 && rawSend(fd, rawLine(name, "-", "x", "REG", "REG") + rawLine(name, "Host", "n", "MSG", "Ping")) &&
            rawReadUntil(fd, "Pong", 5000).contains("Pong"))
            ++served;
        if (fd >= 0)
            ::close(fd);
    }
    int dropped = 0;
    for (int fd : holders)
        dropped += peerGone(fd) ? 1 : 0;
    qInfo("184 addresses of two: %d of %d new addresses served, %d holders dropped for them", served, tries, dropped);
    QCOMPARE(served, tries);
    QVERIFY(terminateHost(host) >= 0);
    QCOMPARE(host.exitCode(), 0);
    for (int fd : holders)
        ::close(fd);
}

// A registered client that answers, then 367 addresses holding one
// registered silent place each fill the host's 368; 300 new addresses come,
// half of them registering the client's name. The client keeps its place
// and its name, and answers every ping between the waves (its place went to
// the first newcomer, and a newcomer took its name and what was sent to it).
// Once every place is held by a client that has spoken, a new address is
// refused with a "ConnectionRefused" line.
void NetLimitsTest::aLiveClientKeepsItsPlaceInAnAddressFlood()
{
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port, {QStringLiteral("--nofile"), QStringLiteral("1024")}));
    Collector answers;
    NetClient *keeper = connectClient(QStringLiteral("Keeper"), port, answers);
    QVERIFY2(keeper, "the client did not register with the host");
    int lost = 0;
    QObject::connect(keeper, &NetClient::ParentDisconnect, [&lost] { ++lost; });
    const auto addressOf = [](int block, int i) {
        return "127.0." + QByteArray::number(block + i / 250) + "." + QByteArray::number(1 + i % 250);
    };
    std::vector<int> open;
    for (int i = 0; i < 367; ++i) {
        const int fd = rawConnect(addressOf(10, i).constData(), port, 2000);
        QVERIFY(fd >= 0);
        open.push_back(fd);
        const QByteArray name = "Holder" + QByteArray::number(i);
        QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG")));
        QVERIFY2(rawReadUntil(fd, "RSC", waitMs).contains("RSC"), name.constData());
    }
    int answered = 0;
    int nameTaken = 0;
    const int waves = 10;
    for (int wave = 0; wave < waves; ++wave) {
        // The client idle for more than a second before each wave.
        QTest::qWait(1200);
        std::vector<int> namers;
        for (int n = 0; n < 30; ++n) {
            const int i = wave * 30 + n;
            const int fd = rawConnect(addressOf(20, i).constData(), port, 2000);
            if (fd < 0)
                continue;
            open.push_back(fd);
            const QByteArray name = n % 2 ? QByteArray("Keeper") : "New" + QByteArray::number(i);
            rawSend(fd, rawLine(name, "-", "x", "REG", "REG"));
            if (n % 2)
                namers.push_back(fd);
        }
        // Refused, or closed unregistered to make room for a later one.
        for (int fd : namers)
            nameTaken += rawReadUntil(fd, "RFAULT", 2000).contains("RSC") ? 1 : 0;
        answered += pingTimes(*keeper, answers, 1).isEmpty() ? 0 : 1;
    }
    qInfo("a client beside 367 silent holders and 300 new addresses: %d of %d pings answered, link lost %d "
          "times, its name taken by %d of 150 newcomers",
          answered, waves, lost, nameTaken);
    QCOMPARE(answered, waves);
    QCOMPARE(lost, 0);
    QCOMPARE(nameTaken, 0);

    // Every place held by a client that has spoken: new addresses take the
    // silent ones' places, then one is refused with an answer.
    for (int fd : open)
        rawSend(fd, rawLine("x", "Host", "s", "MSG", "Ping"));
    QByteArray refusal;
    for (int i = 0; i < 400 && !refusal.contains("ConnectionRefused"); ++i) {
        const int fd = rawConnect(addressOf(40, i).constData(), port, 2000);
        if (fd < 0)
            continue;
        open.push_back(fd);
        const QByteArray name = "Late" + QByteArray::number(i);
        // A refused one reads the answer and the end of the stream.
        const QByteArray got =
            rawSend(fd, rawLine(name, "-", "x", "REG", "REG") + rawLine(name, "Host", "l", "MSG", "Ping"))
                ? rawReadUntil(fd, "Pong", 2000)
                : rawRead(fd, 500);
        if (got.contains("ConnectionRefused"))
            refusal = got;
    }
    QVERIFY2(refusal.contains("ConnectionRefused") && refusal.contains("full"), refusal.constData());
    QVERIFY(!pingTimes(*keeper, answers, 1).isEmpty());
    QCOMPARE(lost, 0);
    QVERIFY(terminateHost(host) >= 0);
    for (int fd : open)
        ::close(fd);
    delete keeper;
}

// With a resolver that never answers, 300 peers from as many addresses
// register and are served; SIGTERM still ends the host: the look-ups of
// their names are abandoned, not waited for (they held the end for good).
void NetLimitsTest::aResolverThatNeverAnswersHoldsNoStop()
{
    const quint16 port = freePort();
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZV_SILENT_RESOLVER));
    host.setProcessEnvironment(environment);
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port, {QStringLiteral("--nofile"), QStringLiteral("1024")}));
    std::vector<int> peers;
    for (int i = 0; i < 300; ++i) {
        const QByteArray source = "127.0." + QByteArray::number(50 + i / 250) + "." + QByteArray::number(1 + i % 250);
        const int fd = rawConnect(source.constData(), port, 2000);
        QVERIFY(fd >= 0);
        peers.push_back(fd);
        const QByteArray name = "Peer" + QByteArray::number(i);
        QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG") + rawLine(name, "Host", "p", "MSG", "Ping")));
        QVERIFY2(rawReadUntil(fd, "Pong", waitMs).contains("Pong"), name.constData());
    }
    const qint64 threads = procStatus(host.processId(), "Threads");
    const qint64 stopMs = terminateHost(host);
    qInfo("300 peers, a resolver that never answers: host threads %lld; SIGTERM to exit %lld ms", threads, stopMs);
    QVERIFY(stopMs >= 0);
    QCOMPARE(host.exitCode(), 0);
    for (int fd : peers)
        ::close(fd);
}

// A registered peer sends lines of 16 MB made of a million tiny arguments.
// Their arguments are read on the peer's own connection thread and refused
// past Command::MaxArguments, so a line costs about its size and the host's
// thread goes on answering another client throughout; the peer itself is
// still served afterwards. (Read whole on the host's thread, each such line
// took twelve times its size and held every answer for seconds.)
void NetLimitsTest::linesOfTinyArgumentsCostTheirSize()
{
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port));
    Collector answers;
    NetClient *good = connectClient(QStringLiteral("Good"), port, answers);
    QVERIFY2(good, "the client did not register with the host");
    QVERIFY(!pingTimes(*good, answers, 1).isEmpty());
    const int fd = rawConnect("127.0.0.1", port, 20000);
    QVERIFY(fd >= 0);
    QVERIFY(rawSend(fd, rawLine("H", "-", "x", "REG", "REG")));
    QVERIFY(rawReadUntil(fd, "RSC", waitMs).contains("RSC"));
    const qint64 base = procStatus(host.processId(), "VmHWM");

    const QByteArray unit = "<param name=\"a\" val=\"\"/>";
    const QByteArray line = rawLine("H", "Host", "h", "MSG", "Noop", unit.repeated(16 * 1024 * 1024 / unit.size()));
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int i = 0; i < 3; ++i)
            rawSend(fd, line);
        sent = true;
    });
    QVector<qint64> times;
    bool answered = true;
    for (int round = 0; answered && (!sent || round < 5); ++round) {
        const QVector<qint64> t = pingTimes(*good, answers, 1);
        answered = !t.isEmpty();
        times += t;
        QTest::qWait(20);
    }
    sender.join();
    QVERIFY(answered);
    // The lines were skipped, the peer is still there and served.
    QVERIFY(rawSend(fd, rawLine("H", "Host", "after", "MSG", "Ping")));
    QVERIFY(rawReadUntil(fd, "Pong", waitMs).contains("Pong"));
    const qint64 growth = procStatus(host.processId(), "VmHWM") - base;
    qInfo("three lines of %lld bytes: host peak grew %lld kB (%.1f times a line); %d pings meanwhile, median %lld us, "
          "slowest %lld us",
          qint64(line.size()), growth, growth * 1024.0 / double(line.size()), int(times.size()), medianOf(times),
          times.isEmpty() ? qint64(-1) : *std::max_element(times.begin(), times.end()));
    QVERIFY2(growth * 1024 < 3 * qint64(line.size()), qPrintable(QString::number(growth)));
    ::close(fd);
    QVERIFY(terminateHost(host) >= 0);
    QCOMPARE(host.exitCode(), 0);
    delete good;
}

void NetLimitsTest::floodersAndASlowReaderStayBounded()
{
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port));
    Collector answers;
    NetClient *good = connectClient(QStringLiteral("Good"), port, answers);
    QVERIFY2(good, "the client did not register with the host");
    QVERIFY(!pingTimes(*good, answers, 1).isEmpty());
    const qint64 idle = medianOf(pingTimes(*good, answers, 20));
    const qint64 baseRss = procStatus(host.processId(), "VmRSS");

    // Four peers write cheap commands as fast as the host lets them; a
    // fifth asks for 1 MiB answers (500 MB in all) and reads none.
    std::atomic<bool> stop{false};
    std::atomic<qint64> floodLines{0};
    std::vector<std::thread> flooders;
    std::vector<int> sockets;
    for (int i = 0; i < 4; ++i) {
        const int fd = rawConnect("127.0.0.1", port, 200);
        QVERIFY(fd >= 0);
        const QByteArray name = "F" + QByteArray::number(i);
        QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG")));
        sockets.push_back(fd);
        flooders.emplace_back([fd, name, &stop, &floodLines] {
            QByteArray batch;
            for (int n = 0; n < 200; ++n)
                batch += rawLine(name, "Host", "n", "MSG", "Noop", "<param name=\"a\" val=\"b\"/>");
            while (!stop) {
                if (rawSend(fd, batch))
                    floodLines += 200;
            }
        });
    }
    const int reader = rawConnect("127.0.0.1", port, 2000);
    QVERIFY(reader >= 0);
    int bufferSize = 4096;
    ::setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    QByteArray asks = rawLine("S", "-", "x", "REG", "REG");
    for (int i = 0; i < 500; ++i)
        asks += rawLine("S", "Host", QByteArray::number(i), "MSG", "Big");
    QVERIFY(rawSend(reader, asks));

    qint64 peakRss = 0;
    QVector<qint64> busyTimes;
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < 4000) {
        const QVector<qint64> t = pingTimes(*good, answers, 1);
        QVERIFY(!t.isEmpty());
        busyTimes += t;
        peakRss = qMax(peakRss, procStatus(host.processId(), "VmRSS"));
        QTest::qWait(20);
    }
    const qint64 busy = medianOf(busyTimes);
    qInfo("four flooders (%lld lines taken) and a slow reader: ping median idle %lld us, busy %lld us (%.1fx); "
          "host RSS %lld kB at start, peak %lld kB",
          qint64(floodLines), idle, busy, idle > 0 ? double(busy) / double(idle) : 0.0, baseRss, peakRss);
    // Without the marks the queues held gigabytes; now a few queues' worth.
    QVERIFY2(peakRss - baseRss < 200 * 1024, qPrintable(QString::number(peakRss - baseRss)));

    // SIGTERM ends the host within seconds, the flood still running.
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
    ::close(reader);
    delete good;
}

void NetLimitsTest::secretsStayOutOfTheLog()
{
    const QByteArray secret = "S3cret-Тайна-42";
    const quint16 port = freePort();
    QProcess host;
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port,
                      {QStringLiteral("--log"), QString::number(0x7fffffff)}));
    const int fd = rawConnect("127.0.0.1", port);
    QVERIFY(fd >= 0);
    // A login request as the login client writes it, a JSON text with a
    // password inside a parameter, and a long line cut in the log.
    QByteArray lines = rawLine("P", "-", "x", "REG", "REG");
    lines += rawLine("P", "Host", "1", "MSG", "CheckUser",
                     "<param name=\"AppName\" val=\"admin\"/><param name=\"Password\" val=\"" + secret + "\"/>");
    lines += rawLine("P", "Host", "2", "MSG", "Settings",
                     "<param name=\"json\" val=\"{&quot;user&quot;:&quot;u&quot;,&quot;password&quot;:&quot;" + secret
                         + "&quot;}\"/>");
    lines += rawLine("P", "Host", "3", "MSG", "Long",
                     "<param name=\"filler\" val=\"" + QByteArray(300, 'f') + "\"/><param name=\"user_pwd\" val=\""
                         + secret + "\"/>");
    lines += rawLine("P", "Host", "4", "MSG", "Ping");
    QVERIFY(rawSend(fd, lines));
    QVERIFY(rawRead(fd, 2000).contains("Pong"));
    ::close(fd);
    QVERIFY(terminateHost(host) >= 0);
    const QByteArray log = host.readAllStandardError();
    QVERIFY(log.contains("CheckUser"));
    QVERIFY(log.contains("***"));
    QVERIFY2(!log.contains(secret) && !log.contains("S3cret"), log.right(2000).constData());
}

void NetLimitsTest::temporaryDirectoryGoesWithTheHost()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const quint16 port = freePort();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    host.setProcessEnvironment(env);
    QVERIFY(startHost(host, QStringLiteral(ZV_NET_TESTHOST), port));
    const int fd = rawConnect("127.0.0.1", port);
    QVERIFY(fd >= 0);
    // A file announced and one block of it: the engine makes its transfer
    // directory inside the process's temporary directory.
    QVERIFY(rawSend(fd, rawLine("P", "-", "x", "REG", "REG") + rawLine("P", "Host", "1", "MSG", "SendFile")));
    const QByteArray answer = rawRead(fd, 2000);
    QVERIFY(answer.contains("Success"));
    QVERIFY(!QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    ::close(fd);
    QVERIFY(terminateHost(host) >= 0);
    QCOMPARE(host.exitCode(), 0);
    // Nothing of the run stays behind.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(NetLimitsTest)
#include "tst_netlimits.moc"
