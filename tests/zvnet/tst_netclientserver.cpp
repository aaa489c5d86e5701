#include "log.h"
#include "netclient.h"
#include "netserver.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QMutex>
#include <QSemaphore>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QtTest>

using zvnettest::Collector;

namespace {
const int waitMs = 15000;

QMutex logMutex;
QStringList logLines;
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&logMutex);
    logLines.append(message);
}
int logged(const QString &text)
{
    QMutexLocker lock(&logMutex);
    int n = 0;
    for (const QString &line : logLines)
        n += line.contains(text);
    return n;
}

// Blocks the calling thread (no events) until text was logged, the thread
// given has finished, or 30 s have passed.
void waitUntilLogged(const QString &text, QThread *until = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (logged(text) == 0 && !(until && until->isFinished()) && clock.elapsed() < 30000)
        QThread::msleep(5);
}

void watchServer(NetServer &server, Collector &commands, Collector &connected, Collector &disconnected,
                 Collector &events)
{
    QObject::connect(&server, &NetServer::ProcessCommandFromNetServer, &commands, &Collector::onCommand,
                     Qt::QueuedConnection);
    QObject::connect(&server, &NetServer::ProcConnected, &connected, &Collector::onName, Qt::QueuedConnection);
    QObject::connect(&server, &NetServer::ProcDisconnected, &disconnected, &Collector::onName,
                     Qt::QueuedConnection);
    QObject::connect(&server, QOverload<QString, Argument>::of(&NetServer::SendEvent), &events,
                     &Collector::onEvent, Qt::QueuedConnection);
}

void watchClient(NetClient &client, Collector &collector)
{
    QObject::connect(&client, &NetClient::ProcessCommand, &collector, &Collector::onCommand, Qt::QueuedConnection);
    QObject::connect(&client, &NetClient::StateChanged, &collector, &Collector::onState, Qt::QueuedConnection);
}
} // namespace

class NetClientServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsTravelBothWays_data();
    void commandsTravelBothWays();
    void severalClientsAndPatterns();
    void takenNameIsRefused();
    void eventsAndAddressesNameTheClient();
    void disconnectionIsNoticedOnBothSides();
    void linesAreFramedOnTheServer();
    void fullQueuesHoldBackWithoutLoss();
    void renamesReachTheOtherSide();
    void clientGivesUpWithoutServer_data();
    void clientGivesUpWithoutServer();
    void generatedNames();

private:
    SystemUtils utils;
    QTemporaryDir certDir;
    QString certificateFile;
    QString keyFile;
};

void NetClientServerTest::initTestCase()
{
    QVERIFY(certDir.isValid());
    QVERIFY2(zvnettest::makeCertificate(certDir.path(), &certificateFile, &keyFile), "openssl failed");
}

void NetClientServerTest::commandsTravelBothWays_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("tcp") << false;
    QTest::newRow("tls") << true;
}

void NetClientServerTest::commandsTravelBothWays()
{
    QFETCH(bool, tls);
    NetServer server(QStringLiteral("Srv"), 0, tls, certificateFile, keyFile);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QVERIFY(server.Init());

    NetClient client(QStringLiteral("C1"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, tls);
    if (tls)
        client.addCaCertificates(QSslCertificate::fromPath(certificateFile));
    Collector clientCommands;
    watchClient(client, clientCommands);
    QSignalSpy start(&client, &NetClient::Start);
    QVERIFY(client.Init());
    QTRY_COMPARE_WITH_TIMEOUT(start.count(), 1, waitMs);
    QVERIFY(client.HaveConnection());
    QCOMPARE(client.getServerName(), QStringLiteral("Srv"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.names, QStringList{QStringLiteral("C1")}, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!events.events.isEmpty(), waitMs);
    QCOMPARE(events.events.first().first, QStringLiteral("REG"));
    QCOMPARE(events.events.first().second.GetArgument(QStringLiteral("OldConnection")).toString(),
             QStringLiteral("#1"));

    Command hello(QStringLiteral("C1"), QStringLiteral("Srv"), QStringLiteral("7"), QStringLiteral("MSG"),
                  QStringLiteral("Hello"));
    hello.AddArgument(QStringLiteral("P"), QStringLiteral("привет")).AddRawArgument(QStringLiteral("R"),
                                                                                   QByteArray("\0\1\2", 3));
    // Texts XML cannot hold as they are (a manual line break, a lone
    // surrogate) arrive as sent.
    const QString awkward = QStringLiteral("строка") + QChar(0x0B) + QStringLiteral("вторая") + QChar(0xD800)
                            + QStringLiteral("\\000b");
    hello.AddArgument(QStringLiteral("T"), awkward);
    QVERIFY(client.SendCommand(hello) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("Hello")), 1, waitMs);
    // The server hands the command on with its arguments read (on the
    // connection's thread), the line no longer kept.
    Command received = serverCommands.last(QStringLiteral("Hello"));
    QVERIFY(received.CmdData().isEmpty());
    QCOMPARE(received.GetArgument(QStringLiteral("P")).toString(), QStringLiteral("привет"));
    QCOMPARE(received.GetArgument(QStringLiteral("P")).GetArgument(QStringLiteral("R")).toRaw(),
             QByteArray("\0\1\2", 3));
    QCOMPARE(received.GetArgument(QStringLiteral("T")).toString(), awkward);

    Command back(QStringLiteral("Srv"), QStringLiteral("C1"), QStringLiteral("8"), QStringLiteral("MSG"),
                 QStringLiteral("Back"));
    back.AddArgument(QStringLiteral("A"), QStringLiteral("1"));
    back.AddArgument(QStringLiteral("T"), awkward);
    QVERIFY(server.SendCommand(back, QStringLiteral("C1")));
    QTRY_COMPARE_WITH_TIMEOUT(clientCommands.countOf(QStringLiteral("Back")), 1, waitMs);
    QCOMPARE(clientCommands.last(QStringLiteral("Back")).GetArgument(QStringLiteral("A")).toString(),
             QStringLiteral("1"));
    QCOMPARE(clientCommands.last(QStringLiteral("Back")).GetArgument(QStringLiteral("T")).toString(), awkward);

    client.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.names, QStringList{QStringLiteral("C1")}, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(events.events.size(), 4, waitMs);
    QCOMPARE(events.events.at(2).first, QStringLiteral("DISCON"));
    QCOMPARE(events.events.at(2).second.GetArgument(QStringLiteral("Result")).toString(), QStringLiteral("1"));
    QCOMPARE(server.GetConnections(false).size(), 0);
    QSignalSpy exited(&server, &NetServer::Exited);
    server.Exit();
    QCOMPARE(exited.count(), 1);
}

void NetClientServerTest::severalClientsAndPatterns()
{
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QVERIFY(server.Init());

    const QStringList names{QStringLiteral("app:ws1:1"), QStringLiteral("app:ws2:1"), QStringLiteral("app:ws3:2")};
    QList<NetClient *> clients;
    QList<Collector *> collectors;
    for (const QString &name : names) {
        auto *client = new NetClient(name, QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
        auto *collector = new Collector;
        watchClient(*client, *collector);
        clients.append(client);
        collectors.append(collector);
        client->Init();
        // One after the other, so that the registry order is known.
        QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), clients.size(), waitMs);
    }
    QCOMPARE(connected.names, names);

    // Each client talks at once; every command reaches the owner.
    for (int i = 0; i < clients.size(); ++i)
        clients.at(i)->SendCommand(
            Command(names.at(i), QStringLiteral("Srv"), QString::number(i), QStringLiteral("MSG"), QStringLiteral("N")));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("N")), 3, waitMs);

    // A pattern reaches the earliest registered match only, under its own name.
    QVERIFY(server.SendCommand(
        Command(QStringLiteral("Srv"), QStringLiteral("app:*:1"), QString(), QStringLiteral("MSG"), QStringLiteral("P")),
        QStringLiteral("app:*:1")));
    QTRY_COMPARE_WITH_TIMEOUT(collectors.at(0)->countOf(QStringLiteral("P")), 1, waitMs);
    QCOMPARE(collectors.at(0)->last(QStringLiteral("P")).Receiver(), QStringLiteral("app:ws1:1"));
    QVERIFY(server.ConnectionIsLoaded(QStringLiteral("app:ws3:*")));
    QVERIFY(!server.ConnectionIsLoaded(QStringLiteral("app:ws4:*")));

    // Nobody of that name: false, and the owner gets the report.
    QVERIFY(!server.SendCommand(Command(QStringLiteral("Srv"), QStringLiteral("nobody"), QStringLiteral("9"),
                                       QStringLiteral("MSG"), QStringLiteral("Lost")),
                               QStringLiteral("nobody")));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("SendError")), 1, waitMs);
    const Command report = serverCommands.last(QStringLiteral("SendError"));
    QCOMPARE(report.CmdType(), QStringLiteral("ERROR"));
    QCOMPARE(report.Index(), QStringLiteral("9"));
    QCOMPARE(report.GetArgument(QStringLiteral("Command")).toString(), QStringLiteral("Lost"));
    QCOMPARE(report.GetArgument(QStringLiteral("Address")).toString(), QStringLiteral("nobody"));

    // Exit asks every client to leave, the last accepted first.
    QSignalSpy exited(&server, &NetServer::Exited);
    server.Exit();
    for (Collector *c : collectors)
        QTRY_COMPARE_WITH_TIMEOUT(c->countOf(QStringLiteral("-")), 1, waitMs);
    QCOMPARE(exited.count(), 0);
    for (NetClient *c : clients)
        c->Exit();
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.names.size(), 3, waitMs);
    qDeleteAll(clients);
    qDeleteAll(collectors);
}

void NetClientServerTest::takenNameIsRefused()
{
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QSignalSpy fault(&server, &NetServer::ProcRegFault);
    QVERIFY(server.Init());

    NetClient first(QStringLiteral("Same"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    first.Init();
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 1, waitMs);

    NetClient second(QStringLiteral("Same"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    QSignalSpy secondExited(&second, &NetClient::Exited);
    second.Init();
    QTRY_COMPARE_WITH_TIMEOUT(secondExited.count(), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(fault.count(), 1, waitMs);
    QCOMPARE(fault.at(0).at(0).toString(), QStringLiteral("Same"));
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.names, QStringList{QStringLiteral("#2")}, waitMs);
    QVERIFY(first.HaveConnection());
    QCOMPARE(server.GetConnections(false).size(), 1);
    QCOMPARE(server.GetConnections(false).at(0).name, QStringLiteral("Same"));

    first.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

// The registration and disconnection events come twice, the second time
// under the event's name followed by the client's, with the addresses the
// registry gives without a lookup; GetConnectionAddr always looks the name
// up, GetConnections only when asked for addresses. An IPv4 peer, which
// the listener on every address sees as "::ffff:a.b.c.d", is looked up by
// its IPv4 address: the mapped form has no name.
void NetClientServerTest::eventsAndAddressesNameTheClient()
{
    const QString loopbackName = QHostInfo::fromName(QStringLiteral("127.0.0.1")).hostName();
    if (loopbackName.isEmpty() || loopbackName == QStringLiteral("127.0.0.1"))
        QSKIP("this machine gives no host name for 127.0.0.1");

    NetServer server(QStringLiteral("Srv"), 0);
    server.SetHostInfoUsed(false);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QVERIFY(server.Init());

    const QString name = QStringLiteral("app:ws1:1");
    NetClient client(name, QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    client.Init();
    QTRY_COMPARE_WITH_TIMEOUT(events.events.size(), 2, waitMs);
    // The peer's address as the socket gives it (a listener on every
    // address sees an IPv4 peer as "::ffff:127.0.0.1").
    QCOMPARE(server.GetConnections(false).size(), 1);
    QCOMPARE(server.GetConnections(false).at(0).address, QString());
    const QString address = server.GetConnections(true).at(0).address;
    QVERIFY2(QHostAddress(address).isLoopback(), qPrintable(address));
    const QStringList regKeys{QStringLiteral("Connection"), QStringLiteral("Address"),
                              QStringLiteral("OldConnection"), QStringLiteral("OldAddres")};
    const QStringList regValues{name, address, QStringLiteral("#1"), address};
    QCOMPARE(events.events.at(0).first, QStringLiteral("REG"));
    QCOMPARE(events.events.at(1).first, QStringLiteral("REG") + name);
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < regKeys.size(); ++k)
            QCOMPARE(events.events.at(e).second.GetArgument(regKeys.at(k)).toString(), regValues.at(k));

    QCOMPARE(server.GetConnectionAddr(name), loopbackName);
    QCOMPARE(server.GetConnectionAddr(QStringLiteral("nobody")), QString());

    client.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(events.events.size(), 4, waitMs);
    QCOMPARE(events.events.at(2).first, QStringLiteral("DISCON"));
    QCOMPARE(events.events.at(3).first, QStringLiteral("DISCON") + name);
    for (int e = 2; e < 4; ++e) {
        const Argument &arg = events.events.at(e).second;
        QCOMPARE(arg.GetArgument(QStringLiteral("DisConnection")).toString(), name);
        QCOMPARE(arg.GetArgument(QStringLiteral("Address")).toString(), address);
        QCOMPARE(arg.GetArgument(QStringLiteral("Result")).toString(), QStringLiteral("1"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.names, QStringList{name}, waitMs);
    server.Exit();

    // A server that uses host names lists its client under the name that
    // the look-up started at acceptance found.
    NetServer named(QStringLiteral("Srv2"), 0);
    QVERIFY(named.Init());
    Collector namedConnected;
    QObject::connect(&named, &NetServer::ProcConnected, &namedConnected, &Collector::onName, Qt::QueuedConnection);
    NetClient second(QStringLiteral("Second"), QStringLiteral("127.0.0.1"), named.serverPort(), 3, 200, false);
    second.Init();
    QTRY_COMPARE_WITH_TIMEOUT(namedConnected.names.size(), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(named.GetConnections(true).value(0).address, loopbackName, waitMs);
    // The socket's address stays what trust is decided by.
    QCOMPARE(named.connectionPeerAddress(QStringLiteral("Second")), address);
    QCOMPARE(named.connectionPeerAddress(QStringLiteral("nobody")), QString());
    second.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(named.GetConnections(false).size(), 0, waitMs);
    named.Exit();
}

void NetClientServerTest::disconnectionIsNoticedOnBothSides()
{
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QVERIFY(server.Init());

    NetClient a(QStringLiteral("A"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 100, false);
    NetClient b(QStringLiteral("B"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 100, false);
    Collector aCommands, bCommands;
    watchClient(a, aCommands);
    watchClient(b, bCommands);
    QSignalSpy bLost(&b, &NetClient::ParentDisconnect);
    QSignalSpy bRegistered(&b, &NetClient::ParentRegister);
    a.Init();
    b.Init();
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 2, waitMs);

    // A may not have B closed, not even when it writes B's name as the
    // sender: the answer is "UNRFAULT" and B keeps its connection.
    Command unreg(QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("3"), QStringLiteral("MSG"),
                  QStringLiteral("UNREG"));
    unreg.AddArgument(QStringLiteral("ProcName"), QStringLiteral("B"));
    a.SendCommand(unreg);
    QTRY_COMPARE_WITH_TIMEOUT(aCommands.countOf(QStringLiteral("UNRFAULT")), 1, waitMs);
    QCOMPARE(aCommands.last(QStringLiteral("UNRFAULT")).Index(), QStringLiteral("3"));
    unreg.SetSender(QStringLiteral("B"));
    a.SendCommand(unreg);
    QTRY_COMPARE_WITH_TIMEOUT(aCommands.countOf(QStringLiteral("UNRFAULT")), 2, waitMs);
    QVERIFY(bCommands.commands.isEmpty());
    QCOMPARE(bLost.count(), 0);
    QVERIFY(!disconnected.names.contains(QStringLiteral("B")));

    // B asks the server to close itself: B notices and reconnects by itself.
    unreg.SetIndex(QStringLiteral("5"));
    b.SendCommand(unreg);
    QTRY_COMPARE_WITH_TIMEOUT(bCommands.countOf(QStringLiteral("UNRSC")), 1, waitMs);
    QCOMPARE(bCommands.last(QStringLiteral("UNRSC")).Index(), QStringLiteral("5"));
    QTRY_VERIFY_WITH_TIMEOUT(bLost.count() >= 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(disconnected.names.contains(QStringLiteral("B")), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bRegistered.count(), 2, waitMs);
    QVERIFY(b.HaveConnection());

    unreg.GetArgument(QStringLiteral("ProcName")).setFilePath(QStringLiteral("nobody"));
    unreg.SetSender(QStringLiteral("A"));
    unreg.SetIndex(QStringLiteral("4"));
    a.SendCommand(unreg);
    QTRY_COMPARE_WITH_TIMEOUT(aCommands.countOf(QStringLiteral("UNRFAULT")), 3, waitMs);

    // A client that leaves is noticed by the server.
    a.Exit();
    QTRY_VERIFY_WITH_TIMEOUT(disconnected.names.contains(QStringLiteral("A")), waitMs);
    b.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

void NetClientServerTest::linesAreFramedOnTheServer()
{
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QVERIFY(server.Init());

    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(raw.waitForConnected(waitMs));
    // A registration in two pieces is read once both have arrived.
    raw.write("<cmd sender=\"Raw\" receiver=\"-\" index=\"x\"><body ");
    raw.flush();
    QTest::qWait(50);
    raw.write("type=\"REG\" cmd=\"REG\"/></cmd>\n");
    QVERIFY(raw.waitForReadyRead(waitMs));
    QByteArray answer = raw.readLine();
    QVERIFY(answer.contains("type=\"RSC\""));
    QTRY_COMPARE_WITH_TIMEOUT(connected.names, QStringList{QStringLiteral("Raw")}, waitMs);

    // Two commands and an empty line in one segment arrive in order.
    raw.write("<cmd sender=\"Raw\" receiver=\"Srv\" index=\"1\"><body type=\"MSG\" cmd=\"First\"/></cmd>\n\n"
              "<cmd sender=\"Raw\" receiver=\"Srv\" index=\"2\"><body type=\"MSG\" cmd=\"Second\"/></cmd>\n");
    raw.flush();
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.commands.size(), 2, waitMs);
    QCOMPARE(serverCommands.commands.at(0).Cmd(), QStringLiteral("First"));
    QCOMPARE(serverCommands.commands.at(1).Cmd(), QStringLiteral("Second"));

    raw.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.names, QStringList{QStringLiteral("Raw")}, waitMs);
    server.Exit();
}

void NetClientServerTest::fullQueuesHoldBackWithoutLoss()
{
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    // An owner that is slow to take the first command (deliveries run on
    // the server's thread): the peer's undelivered commands reach their
    // mark and the connection stops reading until they drain.
    QMutex orderMutex;
    QStringList order;
    connect(
        &server, &NetServer::ProcessCommandFromNetServer, this,
        [&](const Command &cmd) {
            if (cmd.Cmd() != QLatin1String("Q"))
                return;
            // Held until the connection has stopped reading (however slow
            // the machine), with a deadline that the assertion below reports.
            if (cmd.Index() == QLatin1String("0"))
                waitUntilLogged(QStringLiteral("NetServer::Connection::Receive is blocked"));
            QMutexLocker lock(&orderMutex);
            order.append(cmd.Index());
        },
        Qt::DirectConnection);
    QVERIFY(server.Init());

    NetClient client(QStringLiteral("C"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    Collector clientCommands;
    watchClient(client, clientCommands);
    client.Init();
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 1, waitMs);

    // The log shows that both queues really reached their mark.
    const int oldLevel = logLevel;
    logLevel = Log::Net;
    const QtMessageHandler oldHandler = qInstallMessageHandler(keepLogLine);
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(oldHandler);
        logLevel = oldLevel;
    });

    const int total = 100;
    for (int i = 0; i < total; ++i)
        client.SendCommand(Command(QStringLiteral("C"), QStringLiteral("Srv"), QString::number(i),
                                   QStringLiteral("MSG"), QStringLiteral("Q")));
    QStringList expected;
    for (int i = 0; i < total; ++i)
        expected.append(QString::number(i));
    QTRY_VERIFY_WITH_TIMEOUT(([&] { QMutexLocker lock(&orderMutex); return order.size() == total; })(), waitMs);
    QCOMPARE(order, expected);
    QVERIFY(logged(QStringLiteral("NetServer::Connection::Receive is blocked")) >= 1);

    // The other way: a worker thread's burst far beyond the send mark
    // (about 8 MiB) waits while the client reads and arrives whole.
    const int burst = 2000;
    const QString payload(4096, QLatin1Char('p'));
    QStringList expectedBurst;
    for (int i = 0; i < burst; ++i)
        expectedBurst.append(QString::number(i));
    std::atomic<int> queued{0};
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < burst; ++i) {
            Command b(QStringLiteral("Srv"), QStringLiteral("C"), QString::number(i), QStringLiteral("MSG"),
                      QStringLiteral("B"));
            b.AddArgument(QStringLiteral("P"), payload);
            queued += server.SendCommand(b, QStringLiteral("C")) ? 1 : 0;
        }
    });
    worker->start();
    // The client reads nothing (this thread takes no events) until the queue
    // has reached its mark and the worker waits, or the worker is done.
    waitUntilLogged(QStringLiteral("NetServer::Connection::Temporary blocked"), worker);
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), waitMs);
    delete worker;
    QCOMPARE(int(queued), burst);
    QTRY_COMPARE_WITH_TIMEOUT(clientCommands.countOf(QStringLiteral("B")), burst, waitMs);
    QStringList got;
    for (const Command &c : clientCommands.commands)
        if (c.Cmd() == QLatin1String("B"))
            got.append(c.Index());
    QCOMPARE(got, expectedBurst);
    QVERIFY(logged(QStringLiteral("NetServer::Connection::Temporary blocked")) >= 1);

    client.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

void NetClientServerTest::renamesReachTheOtherSide()
{
    NetServer server(QStringLiteral("Old"), 0);
    Collector serverCommands, connected, disconnected, events;
    watchServer(server, serverCommands, connected, disconnected, events);
    QVERIFY(server.Init());
    NetClient client(QStringLiteral("First"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    Collector clientCommands;
    watchClient(client, clientCommands);
    client.Init();
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 1, waitMs);

    // The server announces its new name to every client.
    server.Rename(QStringLiteral("New"));
    QTRY_COMPARE_WITH_TIMEOUT(clientCommands.countOf(QStringLiteral("DISPRENAME")), 1, waitMs);
    QCOMPARE(clientCommands.last(QStringLiteral("DISPRENAME")).Sender(), QStringLiteral("New"));

    // A connected client registers again at once under its new name.
    client.Rename(QStringLiteral("Second"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.names,
                              (QStringList{QStringLiteral("First"), QStringLiteral("Second")}), waitMs);
    QCOMPARE(server.GetConnections(false).size(), 1);
    QCOMPARE(server.GetConnections(false).at(0).name, QStringLiteral("Second"));
    QTRY_COMPARE_WITH_TIMEOUT(client.getServerName(), QStringLiteral("New"), waitMs);

    client.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

void NetClientServerTest::clientGivesUpWithoutServer_data()
{
    QTest::addColumn<bool>("untrustedTls");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("certificate not trusted") << true;
}

void NetClientServerTest::clientGivesUpWithoutServer()
{
    QFETCH(bool, untrustedTls);
    QScopedPointer<NetServer> server;
    quint16 port = zvnettest::freePort();
    if (untrustedTls) {
        server.reset(new NetServer(QStringLiteral("Srv"), 0, true, certificateFile, keyFile));
        QVERIFY(server->Init());
        port = server->serverPort();
    }
    NetClient client(QStringLiteral("C"), QStringLiteral("127.0.0.1"), port, 2, 50, untrustedTls);
    Collector collector;
    watchClient(client, collector);
    QSignalSpy exited(&client, &NetClient::Exited);
    QSignalSpy start(&client, &NetClient::Start);
    client.Init();
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, waitMs);
    QCOMPARE(start.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(collector.states.last(), 0, waitMs);
    QCOMPARE(collector.states.first(), 1);
    QVERIFY(collector.states.contains(3));
    QVERIFY(!collector.states.contains(2) || untrustedTls);
    QVERIFY(client.SendCommand(Command(QStringLiteral("C"), QStringLiteral("-"), QString(), QStringLiteral("MSG"),
                                       QStringLiteral("X"))) < 0);
    if (server) {
        QTRY_COMPARE_WITH_TIMEOUT(server->GetConnections(false).size(), 0, waitMs);
        server->Exit();
    }
}

void NetClientServerTest::generatedNames()
{
    QCOMPARE(NetClient::generateName(QStringLiteral("x")), QStringLiteral("x"));
    const QString a = NetClient::generateName(QStringLiteral("x*"));
    const QString b = NetClient::generateName(QStringLiteral("x*"));
    QVERIFY(a != b);
    QVERIFY(QRegularExpression(QStringLiteral("^x_.+_[0-9a-f]{8}$")).match(a).hasMatch());
}

QTEST_GUILESS_MAIN(NetClientServerTest)
#include "tst_netclientserver.moc"
