// A server and a client on 127.0.0.1 faced with a hostile peer: a line of
// deeply nested arguments, a line that never ends, unfinished lines of
// several peers together, a peer that reads nothing of what it is sent,
// unreadable lines before good ones and registrations under reserved names.
// Each keeps serving the well-behaved peer beside it.
#include "netclient.h"
#include "netserver.h"
#include "hostilepeer.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

using zvnettest::Collector;

namespace {
const int waitMs = 15000;
const qint64 lineCap = 4 * 1024 * 1024;

QByteArray header(const QByteArray &sender, const QByteArray &receiver, const QByteArray &type,
                  const QByteArray &cmd)
{
    return "<cmd sender=\"" + sender + "\" receiver=\"" + receiver + "\" index=\"1\"><body type=\"" + type
           + "\" cmd=\"" + cmd + "\"";
}

QByteArray line(const QByteArray &sender, const QByteArray &receiver, const QByteArray &type, const QByteArray &cmd)
{
    return header(sender, receiver, type, cmd) + "/></cmd>\n";
}

// About 1.2 MB: 50,000 nested arguments in one line.
QByteArray nestedLine(const QByteArray &sender, const QByteArray &receiver, const QByteArray &type,
                      const QByteArray &cmd)
{
    QByteArray text = header(sender, receiver, type, cmd) + ">";
    const int depth = 50000;
    text.reserve(depth * 24 + 200);
    for (int i = 0; i < depth; ++i)
        text += "<param name=\"n\" val=\"v\">";
    for (int i = 0; i < depth; ++i)
        text += "</param>";
    return text + "</body></cmd>\n";
}

// Writes bytes without a line feed until the other side drops the socket.
bool floodUntilDropped(QTcpSocket &socket, qint64 limit)
{
    const QByteArray chunk(256 * 1024, 'x');
    qint64 sent = 0;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < waitMs) {
        if (sent < limit && socket.bytesToWrite() < 4 * chunk.size()) {
            socket.write(chunk);
            sent += chunk.size();
        }
        socket.waitForBytesWritten(20);
        QCoreApplication::processEvents();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

void watchServer(NetServer &server, Collector &commands, Collector &connected, Collector &refused)
{
    QObject::connect(&server, &NetServer::ProcessCommandFromNetServer, &commands, &Collector::onCommand,
                     Qt::QueuedConnection);
    QObject::connect(&server, &NetServer::ProcConnected, &connected, &Collector::onName, Qt::QueuedConnection);
    QObject::connect(&server, &NetServer::ProcRegFault, &refused, &Collector::onName, Qt::QueuedConnection);
}

void watchClient(NetClient &client, Collector &collector)
{
    QObject::connect(&client, &NetClient::ProcessCommand, &collector, &Collector::onCommand, Qt::QueuedConnection);
}

// The well-behaved client and the server still talk both ways.
void checkServed(NetServer &server, NetClient &client, Collector &serverCommands, Collector &clientCommands,
                 const QString &tag)
{
    QVERIFY(client.HaveConnection());
    QVERIFY(client.SendCommand(Command(client.getName(), QStringLiteral("Srv"), tag, QStringLiteral("MSG"),
                                       QStringLiteral("Ping"))) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(serverCommands.last(QStringLiteral("Ping")).Index() == tag, waitMs);
    QVERIFY(server.SendCommand(
        Command(QStringLiteral("Srv"), client.getName(), tag, QStringLiteral("MSG"), QStringLiteral("Pong")),
        client.getName()));
    QTRY_VERIFY_WITH_TIMEOUT(clientCommands.last(QStringLiteral("Pong")).Index() == tag, waitMs);
}
} // namespace

class NetHostileTest : public QObject
{
    Q_OBJECT

private slots:
    void serverSurvivesHostilePeers();
    void reservedNamesAreRefused_data();
    void reservedNamesAreRefused();
    void clientSurvivesHostileServer();
    void leaveAnnouncedForAnotherIsIgnored();
    void unfinishedLinesOfAllPeersAreCapped();
    void peerThatReadsNothingIsDropped();
    void exitDropsPeersThatTakeNothing();
    void aRestartKeepsThePeersThatJoinedSince();
    void pendingOutputOfAllPeersIsCapped();
    void undeliveredCommandsAreBoundedInBytes();

private:
    SystemUtils utils;
};

void NetHostileTest::serverSurvivesHostilePeers()
{
    NetServer server(QStringLiteral("Srv"), 0);
    server.SetMaxLineLength(lineCap);
    QCOMPARE(server.maxLineLength(), lineCap);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());

    NetClient good(QStringLiteral("Good"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    Collector goodCommands;
    watchClient(good, goodCommands);
    good.Init();
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Good")), waitMs);
    checkServed(server, good, serverCommands, goodCommands, QStringLiteral("1"));

    // A registration of 50,000 nested arguments, and in the same segment a
    // plain one: the first is refused, the one behind it read at once.
    QTcpSocket nested;
    nested.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(nested.waitForConnected(waitMs));
    nested.write(nestedLine("Evil", "-", "REG", "REG") + line("Nested", "-", "REG", "REG"));
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Nested")), waitMs);
    QVERIFY(!connected.names.contains(QStringLiteral("Evil")));

    // Unreadable lines are skipped; the good line behind them in the same
    // segment still reaches the owner without further bytes.
    nested.write("garbage\n<notcmd/>\n" + nestedLine("Nested", "Srv", "MSG", "Deep")
                 + line("Nested", "Srv", "MSG", "After"));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("After")), 1, waitMs);
    // The nested command is refused where its arguments are read, on the
    // connection's thread: it never reaches the owner.
    QCOMPARE(serverCommands.countOf(QStringLiteral("Deep")), 0);
    checkServed(server, good, serverCommands, goodCommands, QStringLiteral("2"));

    // A line that never ends: the peer is dropped once it passes the cap.
    QTcpSocket endless;
    endless.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(endless.waitForConnected(waitMs));
    QVERIFY(floodUntilDropped(endless, 4 * lineCap));
    // The registered peer, too, is dropped for a line over the cap.
    QVERIFY(floodUntilDropped(nested, 4 * lineCap));
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 1, waitMs);
    QCOMPARE(server.GetConnections(false).at(0).name, QStringLiteral("Good"));
    checkServed(server, good, serverCommands, goodCommands, QStringLiteral("3"));

    // A line of exactly the cap is still read.
    QTcpSocket full;
    full.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(full.waitForConnected(waitMs));
    QByteArray longLine = header("Full", "-", "REG", "REG") + "><param name=\"p\" val=\"";
    const QByteArray tail = "\"/></body></cmd>";
    longLine += QByteArray(int(lineCap - longLine.size() - tail.size()), 'y') + tail;
    QCOMPARE(longLine.size(), int(lineCap));
    full.write(longLine + "\n");
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Full")), waitMs);
    full.disconnectFromHost();

    good.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

void NetHostileTest::reservedNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("server's own name") << QByteArray("Srv");
    QTest::newRow("star") << QByteArray("*");
    QTest::newRow("star part") << QByteArray("a:*:c");
    QTest::newRow("temporary name") << QByteArray("#1");
    QTest::newRow("hash inside") << QByteArray("x#Good");
    QTest::newRow("empty") << QByteArray();
}

// A registration under a reserved name gets "RFAULT" and the connection is
// closed, like one under a taken name.
void NetHostileTest::reservedNamesAreRefused()
{
    QFETCH(QByteArray, name);
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());

    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(raw.waitForConnected(waitMs));
    raw.write(line(name, "-", "REG", "REG"));
    QTRY_VERIFY_WITH_TIMEOUT(raw.canReadLine(), waitMs);
    QVERIFY(raw.readLine().contains("type=\"RFAULT\""));
    QTRY_COMPARE_WITH_TIMEOUT(refused.names, QStringList{QString::fromUtf8(name)}, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(raw.state() == QAbstractSocket::UnconnectedState, waitMs);
    QVERIFY(connected.names.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

void NetHostileTest::clientSurvivesHostileServer()
{
    QTcpServer hostile;
    QVERIFY(hostile.listen(QHostAddress::LocalHost, 0));
    NetClient client(QStringLiteral("C"), QStringLiteral("127.0.0.1"), hostile.serverPort(), 5, 200, false);
    client.SetMaxLineLength(lineCap);
    Collector commands;
    watchClient(client, commands);
    QSignalSpy start(&client, &NetClient::Start);
    client.Init();

    auto accept = [&]() -> QTcpSocket * {
        // The client lives on this thread too: wait with its events running.
        QElapsedTimer timer;
        timer.start();
        while (!hostile.hasPendingConnections() && timer.elapsed() < waitMs)
            QTest::qWait(10);
        QTcpSocket *peer = hostile.nextPendingConnection();
        if (!peer)
            return nullptr;
        while (!peer->canReadLine() && timer.elapsed() < 2 * waitMs)
            QTest::qWait(10);
        if (!peer->readLine().contains("type=\"REG\""))
            return nullptr;
        peer->write(line("Hostile", "C", "RSC", "-"));
        return peer;
    };
    QTcpSocket *peer = accept();
    QVERIFY(peer);
    QTRY_COMPARE_WITH_TIMEOUT(start.count(), 1, waitMs);

    // The nested line is skipped and the good line behind it delivered.
    peer->write(nestedLine("Hostile", "C", "MSG", "Deep") + "junk\n" + line("Hostile", "C", "MSG", "After"));
    QTRY_COMPARE_WITH_TIMEOUT(commands.countOf(QStringLiteral("After")), 1, waitMs);
    QCOMPARE(commands.countOf(QStringLiteral("Deep")), 0);

    // A line that never ends: the client drops the link and reconnects.
    QVERIFY(floodUntilDropped(*peer, 4 * lineCap));
    QTcpSocket *again = accept();
    QVERIFY(again);
    again->write(line("Hostile", "C", "MSG", "Again"));
    QTRY_COMPARE_WITH_TIMEOUT(commands.countOf(QStringLiteral("Again")), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(client.HaveConnection(), waitMs);
    QVERIFY(client.SendCommand(Command(QStringLiteral("C"), QStringLiteral("Hostile"), QStringLiteral("9"),
                                       QStringLiteral("MSG"), QStringLiteral("Reply"))) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(again->canReadLine(), waitMs);
    QVERIFY(again->readLine().contains("cmd=\"Reply\""));
    client.Exit();
}

// "REG"/"UNREG" marks an orderly leave only for the connection it came on:
// a peer writing another client's name as the sender does not make that
// client's later loss look orderly ("Result" of "DISCON").
void NetHostileTest::leaveAnnouncedForAnotherIsIgnored()
{
    NetServer server(QStringLiteral("Srv"), 0);
    Collector serverCommands, connected, refused, events;
    watchServer(server, serverCommands, connected, refused);
    QObject::connect(&server, QOverload<QString, Argument>::of(&NetServer::SendEvent), &events,
                     &Collector::onEvent, Qt::QueuedConnection);
    QVERIFY(server.Init());

    QTcpSocket victim;
    QTcpSocket evil;
    for (QTcpSocket *peer : {&victim, &evil}) {
        peer->connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(peer->waitForConnected(waitMs));
    }
    victim.write(line("Victim", "-", "REG", "REG"));
    evil.write(line("Evil", "-", "REG", "REG"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 2, waitMs);
    evil.write(line("Victim", "-", "REG", "UNREG"));
    evil.write(line("Evil", "Srv", "MSG", "Done"));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("Done")), 1, waitMs);
    victim.abort();
    QString result;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto &event : qAsConst(events.events))
                if (event.first == QLatin1String("DISCON")
                    && event.second.GetArgument(QStringLiteral("DisConnection")).toString() == QLatin1String("Victim")) {
                    result = event.second.GetArgument(QStringLiteral("Result")).toString();
                    return true;
                }
            return false;
        }(),
        waitMs);
    QCOMPARE(result, QStringLiteral("0"));
    evil.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

// Three peers each hold a line without its end, none over the line cap: once
// all of them together pass the cap of partial input, the one holding the
// most is dropped, the others go on and finish their lines.
void NetHostileTest::unfinishedLinesOfAllPeersAreCapped()
{
    const qint64 mib = 1024 * 1024;
    NetServer server(QStringLiteral("Srv"), 0);
    server.SetMaxLineLength(lineCap);
    QCOMPARE(server.maxPartialInput(), lineCap);
    server.setMaxPartialInput(5 * mib);
    QCOMPARE(server.maxPartialInput(), 5 * mib);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());
    NetClient good(QStringLiteral("Good"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    Collector goodCommands;
    watchClient(good, goodCommands);
    good.Init();
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Good")), waitMs);

    QTcpSocket a, b, c;
    const QList<QPair<QTcpSocket *, qint64>> peers{{&a, 3 * mib}, {&b, 1 * mib}, {&c, 2 * mib}};
    const QByteArrayList names{"A", "B", "C"};
    qint64 held = 0;
    for (int i = 0; i < peers.size(); ++i) {
        QTcpSocket *peer = peers.at(i).first;
        peer->connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(peer->waitForConnected(waitMs));
        peer->write(line(names.at(i), "-", "REG", "REG"));
        QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QString::fromLatin1(names.at(i))), waitMs);
        const QByteArray start = header(names.at(i), "Srv", "MSG", "Long") + "><param name=\"p\" val=\"";
        peer->write(start + QByteArray(int(peers.at(i).second - start.size()), 'z'));
        held += peers.at(i).second;
        if (i < 2)
            QTRY_COMPARE_WITH_TIMEOUT(server.partialInput(), held, waitMs);
    }
    // The third pushed the total over 5 MiB: A, holding the most, is gone.
    QTRY_VERIFY_WITH_TIMEOUT(a.state() == QAbstractSocket::UnconnectedState, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.partialInput(), 3 * mib, waitMs);
    QCOMPARE(server.GetConnections(false).size(), 3);
    QVERIFY(b.state() == QAbstractSocket::ConnectedState && c.state() == QAbstractSocket::ConnectedState);
    checkServed(server, good, serverCommands, goodCommands, QStringLiteral("1"));
    // The two left finish their lines and are read.
    for (QTcpSocket *peer : {&b, &c})
        peer->write("\"/></body></cmd>\n");
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("Long")), 2, waitMs);
    QCOMPARE(server.partialInput(), qint64(0));
    good.Exit();
    b.abort();
    c.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

// Commands the server's own thread queues for a peer that reads nothing pass
// one cap of pending output: the send that would pass it fails and the peer
// is dropped, while a burst under the cap reaches a reader whole.
void NetHostileTest::peerThatReadsNothingIsDropped()
{
    const qint64 cap = 256 * 1024;
    NetServer server(QStringLiteral("Srv"), 0);
    server.setMaxPendingOutput(cap);
    QCOMPARE(server.maxPendingOutput(), cap);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());
    NetClient good(QStringLiteral("Good"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    Collector goodCommands;
    watchClient(good, goodCommands);
    good.Init();
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Good")), waitMs);

    QTcpSocket deaf;
    deaf.setReadBufferSize(4096);
    deaf.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(deaf.waitForConnected(waitMs));
    deaf.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    deaf.write(line("Deaf", "-", "REG", "REG"));
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Deaf")), waitMs);

    const QByteArray payload(8 * 1024, 'd');
    auto answer = [&](const QString &to, int n) {
        Command cmd(QStringLiteral("Srv"), to, QString::number(n), QStringLiteral("MSG"), QStringLiteral("Data"));
        cmd.AddRawArgument(QStringLiteral("D"), payload);
        return server.SendCommand(cmd, to);
    };
    for (int n = 0; n < 10; ++n)
        QVERIFY(answer(QStringLiteral("Good"), n));
    QTRY_COMPARE_WITH_TIMEOUT(goodCommands.countOf(QStringLiteral("Data")), 10, waitMs);

    // Sent in one pass of the server's thread, the answers wait in the
    // queue (what the connection's thread hands to the socket meanwhile
    // aside): the send that would pass the cap fails and the peer is
    // dropped, far below the 64 MiB of lines the server's thread once let
    // pile up.
    int sent = 0;
    while (sent < 4000 && answer(QStringLiteral("Deaf"), sent))
        ++sent;
    qInfo("a peer reading nothing took %d answers of 8 KiB before it was dropped", sent);
    QVERIFY2(sent < 4000, qPrintable(QString::number(sent)));
    const auto held = [&](const QString &name) {
        for (const NetServer::ConnectionInfo &info : server.GetConnections(false))
            if (info.name == name)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!held(QStringLiteral("Deaf")), waitMs);
    QVERIFY(held(QStringLiteral("Good")));
    QVERIFY(!answer(QStringLiteral("Deaf"), sent));
    checkServed(server, good, serverCommands, goodCommands, QStringLiteral("2"));
    good.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    server.Exit();
}

// After Exit a peer that takes none of the bytes waiting for it is dropped at
// once; one that reads but does not leave keeps the close grace.
void NetHostileTest::exitDropsPeersThatTakeNothing()
{
    NetServer server(QStringLiteral("Srv"), 0);
    server.setCloseGrace(8000);
    server.setMaxPendingOutput(64 * 1024 * 1024);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());
    const auto names = [&]() {
        QStringList list;
        for (const NetServer::ConnectionInfo &info : server.GetConnections(false))
            list.append(info.name);
        list.sort();
        return list;
    };
    QTcpSocket deaf, reader;
    deaf.setReadBufferSize(4096);
    for (QTcpSocket *peer : {&deaf, &reader}) {
        peer->connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(peer->waitForConnected(waitMs));
    }
    deaf.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    deaf.write(line("Deaf", "-", "REG", "REG"));
    reader.write(line("Reader", "-", "REG", "REG"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 2, waitMs);
    // Far more than the kernel and the socket take: the rest waits in the
    // queue, and nothing of it moves.
    Command data(QStringLiteral("Srv"), QStringLiteral("Deaf"), QStringLiteral("1"), QStringLiteral("MSG"),
                 QStringLiteral("Data"));
    data.AddRawArgument(QStringLiteral("D"), QByteArray(8 * 1024, 'd'));
    for (int n = 0; n < 3000; ++n)
        QVERIFY(server.SendCommand(data, QStringLiteral("Deaf")));
    QTest::qWait(1000);
    QCOMPARE(names(), (QStringList{QStringLiteral("Deaf"), QStringLiteral("Reader")}));

    server.Exit();
    QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{QStringLiteral("Reader")}, waitMs);
    QVERIFY(reader.state() == QAbstractSocket::ConnectedState);
    QByteArray got;
    QTRY_VERIFY2_WITH_TIMEOUT((got += reader.readAll()).contains("type=\"EXT\""), got.constData(), waitMs);
    // The reader goes when the grace is over.
    QTRY_VERIFY_WITH_TIMEOUT(names().isEmpty(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QAbstractSocket::UnconnectedState, waitMs);
}

// Started again within the exit grace, the server still drops the peer of
// that exit when the grace is over, and keeps the peer that joined since.
void NetHostileTest::aRestartKeepsThePeersThatJoinedSince()
{
    NetServer server(QStringLiteral("Srv"), 0);
    server.setCloseGrace(1500);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());
    QTcpSocket old;
    old.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(old.waitForConnected(waitMs));
    old.write(line("Old", "-", "REG", "REG"));
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Old")), waitMs);

    server.Exit();
    QByteArray got;
    QTRY_VERIFY2_WITH_TIMEOUT((got += old.readAll()).contains("type=\"EXT\""), got.constData(), waitMs);
    QVERIFY(server.Init());
    QTcpSocket fresh;
    fresh.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(fresh.waitForConnected(waitMs));
    fresh.write(line("Fresh", "-", "REG", "REG"));
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Fresh")), waitMs);

    // The grace of the exit ends: the old peer goes, the fresh one is
    // still served both ways.
    QTRY_VERIFY_WITH_TIMEOUT(old.state() == QAbstractSocket::UnconnectedState, waitMs);
    fresh.write(line("Fresh", "Srv", "MSG", "StillHere"));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("StillHere")), 1, waitMs);
    QVERIFY(server.SendCommand(Command(QStringLiteral("Srv"), QStringLiteral("Fresh"), QStringLiteral("1"),
                                       QStringLiteral("MSG"), QStringLiteral("Answer")),
                               QStringLiteral("Fresh")));
    got.clear();
    QTRY_VERIFY2_WITH_TIMEOUT((got += fresh.readAll()).contains("Answer"), got.constData(), waitMs);
    QVERIFY(fresh.state() == QAbstractSocket::ConnectedState);
    const auto names = [&]() {
        QStringList list;
        for (const NetServer::ConnectionInfo &info : server.GetConnections(false))
            list.append(info.name);
        return list;
    };
    QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{QStringLiteral("Fresh")}, waitMs);
}

// Three peers that read nothing, each under the cap per peer: what all the
// queues hold together stays under the total cap, the peer with the most
// queued is dropped each time it would pass, and the reader is served.
void NetHostileTest::pendingOutputOfAllPeersIsCapped()
{
    const qint64 mib = 1024 * 1024;
    NetServer server(QStringLiteral("Srv"), 0);
    server.setMaxPendingOutput(4 * mib);
    server.setMaxPendingOutputTotal(2 * mib);
    QCOMPARE(server.maxPendingOutputTotal(), 4 * mib);
    server.setMaxPendingOutputTotal(6 * mib);
    QCOMPARE(server.maxPendingOutputTotal(), 6 * mib);
    Collector serverCommands, connected, refused;
    watchServer(server, serverCommands, connected, refused);
    QVERIFY(server.Init());
    NetClient good(QStringLiteral("Good"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    Collector goodCommands;
    watchClient(good, goodCommands);
    good.Init();
    QTRY_VERIFY_WITH_TIMEOUT(connected.names.contains(QStringLiteral("Good")), waitMs);
    QTcpSocket deaf[3];
    const QStringList names{QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2")};
    for (int i = 0; i < 3; ++i) {
        deaf[i].setReadBufferSize(4096);
        deaf[i].connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(deaf[i].waitForConnected(waitMs));
        deaf[i].setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        deaf[i].write(line(names.at(i).toLatin1(), "-", "REG", "REG"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(connected.names.size(), 4, waitMs);
    const auto held = [&](const QString &name) {
        for (const NetServer::ConnectionInfo &info : server.GetConnections(false))
            if (info.name == name)
                return true;
        return false;
    };
    Command data(QStringLiteral("Srv"), QString(), QStringLiteral("1"), QStringLiteral("MSG"), QStringLiteral("Data"));
    data.AddRawArgument(QStringLiteral("D"), QByteArray(8 * 1024, 'd'));
    qint64 highest = 0;
    int refusedSends = 0;
    for (int n = 0; n < 3000; ++n) {
        const QString to = names.at(n % 3);
        data.SetReceiver(to);
        refusedSends += !server.SendCommand(data, to);
        highest = qMax(highest, server.pendingOutput());
    }
    qInfo("three peers reading nothing: at most %lld bytes queued for all, %d sends refused", highest, refusedSends);
    // One command's worth beyond the cap at most.
    QVERIFY2(highest <= 6 * mib + 64 * 1024, qPrintable(QString::number(highest)));
    QVERIFY(refusedSends > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!held(names.at(0)) || !held(names.at(1)) || !held(names.at(2)), waitMs);
    checkServed(server, good, serverCommands, goodCommands, QStringLiteral("3"));
    good.Exit();
    for (QTcpSocket &peer : deaf)
        peer.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 0, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.pendingOutput(), qint64(0), waitMs);
    server.Exit();
}

// While the owner is busy with a peer's first command, the peer's further
// lines of 8 MB are read only up to what the undelivered ones may hold
// (32 MiB of their cost, two such lines, where sixteen were taken before);
// the bytes behind wait in the sockets, and every command arrives once the
// owner is free again, in order.
void NetHostileTest::undeliveredCommandsAreBoundedInBytes()
{
    NetServer server(QStringLiteral("Srv"), 0);
    QVERIFY(server.Init());
    std::atomic<qint64> sent{0};
    qint64 sentWhileBusy = -1;
    QStringList order;
    QObject::connect(&server, &NetServer::ProcessCommandFromNetServer, &server, [&](const Command &cmd) {
        if (cmd.Cmd() != QLatin1String("Big"))
            return;
        order.append(cmd.Index());
        if (cmd.Index() == QLatin1String("0")) {
            // Busy long enough for the peer to send what it is let to.
            QThread::msleep(3000);
            sentWhileBusy = sent;
        }
    }, Qt::DirectConnection);
    // Sends wait as long as the owner may be busy.
    const int fd = zvnettest::rawConnect("127.0.0.1", server.serverPort(), waitMs);
    QVERIFY(fd >= 0);
    int small = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    QVERIFY(zvnettest::rawSend(fd, line("B", "-", "REG", "REG")));
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).size(), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(server.GetConnections(false).first().name, QStringLiteral("B"), waitMs);
    const int lines = 16;
    std::thread sender([&] {
        const QByteArray value(8 * 1024 * 1024, 'v');
        for (int i = 0; i < lines; ++i) {
            const QByteArray text = "<cmd sender=\"B\" receiver=\"Srv\" index=\"" + QByteArray::number(i)
                                    + "\"><body type=\"MSG\" cmd=\"Big\"><param name=\"v\" val=\"" + value
                                    + "\"/></body></cmd>\n";
            qint64 done = 0;
            while (done < text.size()) {
                const ssize_t n = ::send(fd, text.constData() + done, size_t(text.size() - done), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                done += n;
                sent += n;
            }
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), lines, 60000);
    sender.join();
    qInfo("sent while the owner was busy: %lld bytes", sentWhileBusy);
    QStringList expected;
    for (int i = 0; i < lines; ++i)
        expected << QString::number(i);
    QCOMPARE(order, expected);
    // Two lines undelivered and the sockets' buffers (the kernel's receive
    // buffer alone may grow to 32 MB); all sixteen lines (128 MB) before.
    QVERIFY2(sentWhileBusy > 0 && sentWhileBusy < qint64(80) * 1024 * 1024, qPrintable(QString::number(sentWhileBusy)));
    ::close(fd);
    server.Exit();
}

QTEST_MAIN(NetHostileTest)
#include "tst_nethostile.moc"
