/*
 * Runs client and server network engines against each other over loopback inside one test process.
 * A fresh server engine is started before each test and data row, its signals feed shared
 * collectors, and the tests add named clients that send commands, events and files through it.
 * Much of the checking compares what the sender was told with what the collectors saw at the other
 * end. The server engine must outlive its clients, so teardown ends the clients first, waits until
 * the server has seen them leave, and only then stops it. The last test starts a second run of
 * itself under a movable clock.
 */
#include "movableclock.h"
#include "netclient.h"
#include "netengine.h"
#include "netserver.h"
#include "nettestutil.h"
#include "peeraddress.h"
#include "serverengine.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using zvnettest::Collector;

namespace {
// Upper bound in milliseconds for polled conditions. Polling stops as soon as the condition holds,
// so a passing test does not spend this time. The waits given to sendCommandAndWaitCommand are in
// seconds instead.
const int waitMs = 20000;

// The engines' option keys are Cyrillic, so they are decoded explicitly from UTF-8 bytes. A key
// that differs by one letter is just another entry in the options map.
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// bounded(256) yields 0 to 255, so zero bytes and line breaks occur in the content too. Random
// content also makes lost, repeated or swapped blocks show up in a comparison.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// An existing file is truncated. An empty array still creates the file and counts as success,
// since 0 bytes written equals size 0; a short write gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The marker keeps a file that cannot be opened apart from an empty one. Without it, a lost empty
// file would compare equal to the expected empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Qt Test calls the private slots in declaration order and runs init() and cleanup() around each
// test function, once per row where a function of the same name ending in _data supplies rows.
class NetEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsAndQueries();
    void aServerOnATakenPortIsNoStart();
    void testsAreAnsweredAndWaitsMatch();
    void relayBetweenClients();
    void eventsAndTree();
    void filesTravelInBlocks();
    void transferRequestsOutsideTheDirectoryFail_data();
    void transferRequestsOutsideTheDirectoryFail();
    void departedClientTakesItsFiles();
    void aWaitOutlastsTheTransferOfItsFiles();
    void anUndeliveredCommandIsReportedAfterItsSend();
    void aClientKeepsOnlyWhatItsOwnerMovedAway();
    void aWaitKeepsItsLengthWhenTheClockIsSet_data();
    void aWaitKeepsItsLengthWhenTheClockIsSet();

private:
    NetEngine *makeClient(const QString &name);

    SystemUtils utils;
    // Becomes the process's temporary directory, so received files land below it and disappear
    // with the test.
    QTemporaryDir tmp;
    // Holds the files that tests send. It is separate from the transfer directories, so a file
    // written here by a forged transfer request is noticed.
    QTemporaryDir work;
    // Written by startServerEngine through a pointer in init() and read by makeClient, so no
    // client can be made before init() has run.
    quint16 port = 0;
    NetEngine *server = nullptr;
    // Takes both the commands and the events of the server engine, so an empty list means that its
    // owner heard nothing of either kind.
    Collector serverCommands;
    Collector serverConnected;
    Collector serverDisconnected;
    // Owns the client engines. A test that deletes a client itself must take it out of this list
    // first, or cleanup() would use and delete it again.
    QList<NetEngine *> clients;
};

void NetEngineTest::initTestCase()
{
    QVERIFY(tmp.isValid());
    QVERIFY(work.isValid());
    // Transfer directories lie under the process's temporary directory.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
}

// The collectors outlive the server engine, which is replaced for each run, so they are emptied
// before the new engine is connected to them.
void NetEngineTest::init()
{
    serverCommands.commands.clear();
    // makeClient looks for the client's name in this list. An "A" left over from the previous test
    // would make it return before the new server has registered the new "A".
    serverConnected.names.clear();
    serverDisconnected.names.clear();
    server = zvnettest::startServerEngine({{ru("ИмяСервера"), QStringLiteral("Hub")}}, &port, waitMs);
    QVERIFY(server);
    connect(server, &NetEngine::processCommand, &serverCommands, &Collector::onCommand);
    connect(server, &NetEngine::processEvent, &serverCommands, &Collector::onCommand);
    connect(server, &NetEngine::clientConnected, &serverConnected, &Collector::onName);
    connect(server, &NetEngine::clientDisconnected, &serverDisconnected, &Collector::onName);
    // Addresses as text: no name lookups in the tests.
    server->getNetServer()->SetHostInfoUsed(false);
}

// The order matters: clients leave, the server notices, the server stops, pending deletions run,
// and only then are the engine objects deleted.
void NetEngineTest::cleanup()
{
    for (NetEngine *c : clients) {
        c->exit();
        c->destroy();
    }
    // Lets the server handle the departures while it is still running. Stopping it at once would
    // mix its own shutdown with the disconnects.
    QTRY_COMPARE_WITH_TIMEOUT(server->getConnections().size(), 0, waitMs);
    // The spy has to exist before exit() is called, because a signal emitted during that call
    // would otherwise be missed.
    QSignalSpy exited(server, &NetEngine::exited);
    server->exit();
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, waitMs);
    server->destroy();
    // Objects released with deleteLater() normally wait for the event loop. They are deleted here
    // by force, so that none is still pending when the engines themselves go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qDeleteAll(clients);
    clients.clear();
    delete server;
    server = nullptr;
}

// Waits for both ends: the client has reported started and the server has announced its name. A
// test can therefore use either side at once, for example expect "A" in getConnections(). A
// timeout only logs a warning and the engine is still returned, so the caller's own checks are
// what fail.
NetEngine *NetEngineTest::makeClient(const QString &name)
{
    auto *engine = new NetEngine(0);
    // Registered before init() runs, so cleanup() also ends and deletes a client that never
    // managed to connect.
    clients.append(engine);
    QSignalSpy started(engine, &NetEngine::started);
    engine->init({{ru("ИмяКлиента"), name},
                  {ru("ИмяСервера"), QStringLiteral("Hub")},
                  {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
                  {ru("ПортСервера"), port}});
    if (!QTest::qWaitFor(
            [&] { return !started.isEmpty() && serverConnected.names.contains(engine->selfName()); }, waitMs))
        qWarning("client %s did not register", qPrintable(name));
    return engine;
}

// Covers engines with no working connection first, then a server that lacks its TLS files, and
// last the fixture's own server with one client.
void NetEngineTest::defaultsAndQueries()
{
    NetEngine client(0);
    // Port 0 with one attempt and no pause gives a client that connects to nothing. init() must
    // still answer true for it, unlike a server engine, whose init() fails when its port is taken.
    // The unread key shows that the options come back exactly as they were passed.
    const QVariantMap options{{QStringLiteral("unread key"), 1},
                              {ru("ПортСервера"), 0},
                              {ru("КоличествоПопыток"), 1},
                              {ru("ТаймАутПопыток"), 0}};
    QVERIFY(client.init(options));
    QCOMPARE(client.getInitOptions(), options);
    QCOMPARE(client.getNetServerName(), QStringLiteral("NetEngineServer"));
    // The default client name is made of a prefix, the host name and eight lowercase hex digits,
    // such as NetEngineClient_box_0a1b2c3d. The host name is escaped because a dot in it would
    // otherwise match any character.
    QVERIFY(QRegularExpression(QStringLiteral("^NetEngineClient_%1_[0-9a-f]{8}$")
                                   .arg(QRegularExpression::escape(QHostInfo::localHostName())))
                .match(client.getNetClientName())
                .hasMatch());
    QCOMPARE(client.selfName(), client.getNetClientName());
    QVERIFY(client.getConnections().isEmpty());
    QVERIFY(client.getAddrOnNetClientName(QStringLiteral("x")).isEmpty());
    QVERIFY(client.getPeerAddressOnNetClientName(QStringLiteral("x")).isEmpty());
    QVERIFY(client.getLastActivityTime().isNull());
    client.exit();
    client.destroy();

    // 0 makes a client and 1 a server. With 2 the engine accepts even empty options but has
    // neither a connection nor a name.
    NetEngine inert(2);
    QVERIFY(inert.init({}));
    QVERIFY(!inert.haveConnection());
    QVERIFY(inert.selfName().isEmpty());

    // A server engine that asks for TLS without its files runs without TLS:
    // a plain client registers with it.
    NetEngine plainServer(1);
    const quint16 plainPort = zvnettest::freePort();
    QSignalSpy plainStarted(&plainServer, &NetEngine::started);
    plainServer.init({{ru("ИспользоватьSSL"), true}, {ru("ПортСервера"), plainPort}});
    QTRY_COMPARE_WITH_TIMEOUT(plainStarted.count(), 1, waitMs);
    NetEngine plainClient(0);
    QSignalSpy plainRegistered(&plainClient, &NetEngine::started);
    // No client name is given, so this client registers under its generated default name.
    plainClient.init({{ru("АдресСервера"), QStringLiteral("127.0.0.1")}, {ru("ПортСервера"), plainPort}});
    QTRY_COMPARE_WITH_TIMEOUT(plainRegistered.count(), 1, waitMs);
    QVERIFY(plainClient.haveConnection());
    plainClient.exit();
    // The server has to see the client leave before it is stopped itself, the same order that
    // cleanup() follows.
    QTRY_VERIFY_WITH_TIMEOUT(plainServer.getConnections().isEmpty(), waitMs);
    plainServer.exit();
    plainClient.destroy();
    plainServer.destroy();

    QVERIFY(server->haveConnection());
    QCOMPARE(server->selfName(), QStringLiteral("Hub"));
    NetEngine *a = makeClient(QStringLiteral("A"));
    QVERIFY(a->haveConnection());
    QCOMPARE(server->getConnections(), QStringList{QStringLiteral("A")});
    QVERIFY(!server->getAddrOnNetClientName(QStringLiteral("A")).isEmpty());
    QVERIFY(server->getAddrOnNetClientName(QStringLiteral("Z")).isEmpty());
    // The loopback check takes the socket's address, never the host name
    // the server looked up for it (a peer's reverse zone names it).
    const QString peerAddress = server->getPeerAddressOnNetClientName(QStringLiteral("A"));
    QVERIFY2(zvnet::isLoopbackPeer(peerAddress), qPrintable(peerAddress));
    QVERIFY(server->getPeerAddressOnNetClientName(QStringLiteral("Z")).isEmpty());
    QVERIFY(!zvnet::isLoopbackPeer(QStringLiteral("localhost")));
    // The lookup above gives an empty address for an unknown client, so an empty string must not
    // pass as loopback.
    QVERIFY(!zvnet::isLoopbackPeer(QString()));
    QVERIFY(!zvnet::isLoopbackPeer(QStringLiteral("192.0.2.1")));
    QVERIFY(zvnet::isLoopbackPeer(QStringLiteral("::1")));
}

// The fixture's server holds its port: a second server engine on it
// answers false from init and never reports started; the first still
// serves.
void NetEngineTest::aServerOnATakenPortIsNoStart()
{
    NetEngine second(1);
    QSignalSpy started(&second, &NetEngine::started);
    QVERIFY(!second.init({{ru("ИмяСервера"), QStringLiteral("Second")}, {ru("ПортСервера"), port}}));
    QVERIFY(!second.haveConnection());
    second.destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(started.count(), 0);
    // Registering a new client shows that the failed second engine did not disturb the listener
    // that holds the port.
    NetEngine *a = makeClient(QStringLiteral("A"));
    QVERIFY(a->haveConnection());
    QCOMPARE(server->getConnections(), QStringList{QStringLiteral("A")});
}

// The second argument of sendCommandAndWaitCommand works both ways. Going in, it describes the
// awaited command; when the call returns true, it holds the command that ended the wait; when it
// returns false, it is unchanged.
void NetEngineTest::testsAreAnsweredAndWaitsMatch()
{
    NetEngine *a = makeClient(QStringLiteral("A"));
    Collector aCommands;
    connect(a, &NetEngine::processCommand, &aCommands, &Collector::onCommand);

    Command reply(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("t1"), QStringLiteral("CORE"),
                  QStringLiteral("TESTRESULT"));
    QVERIFY(a->sendCommandAndWaitCommand(
        Command(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("t1"), QStringLiteral("CORE"),
                QStringLiteral("TEST")),
        reply, 10));
    QCOMPARE(reply.Sender(), QStringLiteral("Hub"));
    QCOMPARE(reply.Index(), QStringLiteral("t1"));
    // The server engine answers TEST by itself. Its owner does not hear of it, and it does not
    // count as activity, so the last activity time stays null.
    QVERIFY(serverCommands.commands.isEmpty());
    QVERIFY(server->getLastActivityTime().isNull());

    // The server engine's owner answers "Ask" with index 8 and then 7: only
    // the awaited index ends the wait, the other reaches the owner.
    connect(server, &NetEngine::processCommand, this, [this](const Command &cmd) {
        if (cmd.Cmd() != QLatin1String("Ask"))
            return;
        // The wrong index goes out first, so the waiting client meets a near match before the real
        // answer. A wait that ignored the index would end here with 8.
        server->sendCommand(Command(QStringLiteral("Hub"), cmd.Sender(), QStringLiteral("8"), QStringLiteral("MSG"),
                                    QStringLiteral("X")));
        server->sendCommand(Command(QStringLiteral("Hub"), cmd.Sender(), cmd.Index(), QStringLiteral("MSG"),
                                    QStringLiteral("X")));
    });
    Command expected(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("7"), QStringLiteral("MSG"),
                     QStringLiteral("X"));
    QVERIFY(a->sendCommandAndWaitCommand(
        Command(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("7"), QStringLiteral("MSG"),
                QStringLiteral("Ask")),
        expected, 10));
    QCOMPARE(expected.Index(), QStringLiteral("7"));
    // Both replies are named "X", but just one reaches the client's owner: index 7 was consumed by
    // the wait and is not passed on as well.
    QTRY_COMPARE_WITH_TIMEOUT(aCommands.countOf(QStringLiteral("X")), 1, waitMs);
    QCOMPARE(aCommands.last(QStringLiteral("X")).Index(), QStringLiteral("8"));
    QVERIFY(!server->getLastActivityTime().isNull());

    // A command with no name is not sent, and the expectation stays.
    Command untouched(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("MSG"),
                      QStringLiteral("Y"));
    QVERIFY(!a->sendCommand(Command(QStringLiteral("A"), QStringLiteral("Hub"), QString(), QStringLiteral("MSG"),
                                    QString())));
    // The empty command is refused by the send, so the call fails and the expectation keeps its
    // "Y".
    QVERIFY(!a->sendCommandAndWaitCommand(Command(), untouched, 1));
    QCOMPARE(untouched.Cmd(), QStringLiteral("Y"));

    // An undeliverable command ends a wait through its "SendError" report.
    Command lost(QStringLiteral("Hub"), QStringLiteral("nobody"), QStringLiteral("e1"), QStringLiteral("MSG"),
                 QStringLiteral("Q"));
    // The expectation names QResult, yet the call returns true with an ERROR command in its place.
    // True therefore means that a command ended the wait, not that the request succeeded, and
    // callers have to look at the type and name they get back.
    Command lostReply(QStringLiteral("nobody"), QStringLiteral("Hub"), QStringLiteral("e1"), QStringLiteral("MSG"),
                      QStringLiteral("QResult"));
    lostReply.AddArgument(QStringLiteral("Command"), QStringLiteral("Q"));
    QVERIFY(server->sendCommandAndWaitCommand(lost, lostReply, 10));
    QCOMPARE(lostReply.CmdType(), QStringLiteral("ERROR"));
    QCOMPARE(lostReply.Cmd(), QStringLiteral("SendError"));

    // No answer within the time-out: false, and the late reply is stored.
    Command never(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("n1"), QStringLiteral("MSG"),
                  QStringLiteral("Never"));
    QVERIFY(!a->sendCommandAndWaitCommand(Command(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("n1"),
                                                  QStringLiteral("MSG"), QStringLiteral("Silence")),
                                          never, 0));
    QCOMPARE(never.Cmd(), QStringLiteral("Never"));
}

// A client can address another client by name, and the server passes the command on. The receiver
// sees the server as sender, while the index and the nested arguments arrive unchanged.
void NetEngineTest::relayBetweenClients()
{
    NetEngine *a = makeClient(QStringLiteral("A"));
    NetEngine *b = makeClient(QStringLiteral("B"));
    Collector bCommands;
    connect(b, &NetEngine::processCommand, &bCommands, &Collector::onCommand);

    Command forB(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("r1"), QStringLiteral("MSG"),
                 QStringLiteral("Note"));
    // AddArgument returns the argument just added, so the chained call puts "Sub" inside "Text"
    // and not beside it.
    forB.AddArgument(QStringLiteral("Text"), QStringLiteral("hello")).AddArgument(QStringLiteral("Sub"),
                                                                                 QStringLiteral("s"));
    QVERIFY(a->sendCommand(forB));
    // No client is called "C". The server drops this command without telling its owner, which the
    // last check of this test confirms.
    a->sendCommand(Command(QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("r2"), QStringLiteral("MSG"),
                           QStringLiteral("Note")));
    QTRY_COMPARE_WITH_TIMEOUT(bCommands.countOf(QStringLiteral("Note")), 1, waitMs);
    const Command got = bCommands.last(QStringLiteral("Note"));
    QCOMPARE(got.Sender(), QStringLiteral("Hub"));
    QCOMPARE(got.Index(), QStringLiteral("r1"));
    QCOMPARE(got.GetArgument(QStringLiteral("Text")).GetArgument(QStringLiteral("Sub")).toString(),
             QStringLiteral("s"));
    // Relayed and dropped commands do not reach the server's owner.
    QVERIFY(serverCommands.commands.isEmpty());
}

// A listener is registered under the index of its ADDEVENTLST command, and events sent for it
// carry that index, so the receiver can tell its registrations apart.
void NetEngineTest::eventsAndTree()
{
    NetEngine *a = makeClient(QStringLiteral("A"));
    NetEngine *b = makeClient(QStringLiteral("B"));
    Collector bEvents;
    connect(b, &NetEngine::processEvent, &bEvents, &Collector::onCommand);

    Command add(QStringLiteral("B"), QStringLiteral("Hub"), QStringLiteral("5"), QStringLiteral("MSG"),
                QStringLiteral("ADDEVENTLST"));
    add.AddArgument(QStringLiteral("E"), QStringLiteral("news"));
    // The star stands for any text in that place: "mailtom:box:in" matches with "tom", while
    // "other" matches neither listener.
    add.AddArgument(QStringLiteral("E"), QStringLiteral("mail*:box:in"));
    QVERIFY(b->sendCommand(add));
    // Registering the same listeners again must not double the events. Two matching events below
    // give two deliveries, not four.
    QVERIFY(b->sendCommand(add));

    // The tree answer comes after the listeners are in place (same link, same order).
    Command tree(QStringLiteral("Hub"), QStringLiteral("B"), QStringLiteral("t"), QStringLiteral("MSG"),
                 QStringLiteral("TREE"));
    QVERIFY(b->sendCommandAndWaitCommand(Command(QStringLiteral("B"), QStringLiteral("Hub"), QStringLiteral("t"),
                                                 QStringLiteral("MSG"), QStringLiteral("TREE")),
                                         tree, 10));
    QCOMPARE(tree.GetArgument(QStringLiteral("Parent")).toString(), QStringLiteral("Hub"));
    const QList<Argument> procs = tree.GetArgs(QStringLiteral("Proc"));
    // The tree lists both clients, A before B, each with an Address argument below its name.
    QCOMPARE(procs.size(), 2);
    QCOMPARE(procs.at(0).toString(), QStringLiteral("A"));
    QVERIFY(!procs.at(1).GetArgument(QStringLiteral("Address")).toString().isEmpty());
    Q_UNUSED(a);

    Argument data;
    data.AddArgument(QStringLiteral("k"), QStringLiteral("v"));
    server->sendEvent(QStringLiteral("news"), data);
    server->sendEvent(QStringLiteral("mailtom:box:in"), data);
    server->sendEvent(QStringLiteral("other"), data);
    QTRY_COMPARE_WITH_TIMEOUT(bEvents.commands.size(), 2, waitMs);
    QCOMPARE(bEvents.commands.at(0).Index(), QStringLiteral("5"));
    QCOMPARE(bEvents.commands.at(0).GetArgument(QStringLiteral("EVENT")).toString(), QStringLiteral("news"));
    QCOMPARE(bEvents.commands.at(0).GetArgument(QStringLiteral("EVENT")).GetArgument(QStringLiteral("k")).toString(),
             QStringLiteral("v"));
    // A pattern listener is named by its pattern, not by the event.
    QCOMPARE(bEvents.commands.at(1).GetArgument(QStringLiteral("EVENT")).toString(), QStringLiteral("mail*:box:in"));

    // "news" was registered under index 5. The removal is sent with 6, which belongs to no
    // listener, and then again with 5; the checks below look at the state after both.
    Command remove(QStringLiteral("B"), QStringLiteral("Hub"), QStringLiteral("6"), QStringLiteral("MSG"),
                   QStringLiteral("REMEVENTLST"));
    remove.AddArgument(QStringLiteral("E"), QStringLiteral("news"));
    b->sendCommand(remove);
    remove.SetIndex(QStringLiteral("5"));
    b->sendCommand(remove);
    // Works as a barrier again: once this answer has arrived, the server has handled both
    // removals, and the events below meet the reduced listener list.
    Command tree2(QStringLiteral("Hub"), QStringLiteral("B"), QStringLiteral("t2"), QStringLiteral("MSG"),
                  QStringLiteral("TREE"));
    QVERIFY(b->sendCommandAndWaitCommand(Command(QStringLiteral("B"), QStringLiteral("Hub"), QStringLiteral("t2"),
                                                 QStringLiteral("MSG"), QStringLiteral("TREE")),
                                         tree2, 10));
    // "news" is sent before the mail event. Had its listener survived, it would have taken
    // position 2 in the list, where the pattern event is expected.
    server->sendEvent(QStringLiteral("news"), data);
    server->sendEvent(QStringLiteral("mailann:box:in"), data);
    QTRY_COMPARE_WITH_TIMEOUT(bEvents.commands.size(), 3, waitMs);
    QCOMPARE(bEvents.commands.at(2).GetArgument(QStringLiteral("EVENT")).toString(), QStringLiteral("mail*:box:in"));
}

void NetEngineTest::filesTravelInBlocks()
{
    NetEngine *a = makeClient(QStringLiteral("A"));
    // One byte more than a block forces a second block that holds a single byte, the case where a
    // wrong block count or offset would cut the file or pad it.
    const QByteArray big = randomBytes(int(NetEngine::fileBlockSize) + 1);
    // The length is given explicitly because the text contains a zero byte; without it the array
    // would end after the line break, at 11 of its 23 bytes.
    const QByteArray small("small file\n\0with a zero", 23);
    const QString emptyPath = work.filePath(QStringLiteral("empty.bin"));
    const QString bigPath = work.filePath(QStringLiteral("big.bin"));
    const QString smallPath = work.filePath(QStringLiteral("small.bin"));
    QVERIFY(writeFile(emptyPath, QByteArray()));
    QVERIFY(writeFile(bigPath, big));
    QVERIFY(writeFile(smallPath, small));

    Command cmd(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("f1"), QStringLiteral("MSG"),
                QStringLiteral("Files"));
    cmd.AddFileArgument(QStringLiteral("Empty"), emptyPath);
    cmd.AddFileArgument(QStringLiteral("Big"), bigPath);
    // The third file sits one level down, below an argument with empty text, so the search for
    // files to transfer must descend into nested arguments.
    cmd.AddArgument(QStringLiteral("Folder"), QString()).AddFileArgument(QStringLiteral("Nested"), smallPath);
    QVERIFY(a->sendCommand(cmd));

    // The local files are gone and the command names the copies.
    QVERIFY(!QFile::exists(emptyPath));
    QVERIFY(!QFile::exists(bigPath));
    QVERIFY(!QFile::exists(smallPath));
    // The directory is derived from the sender's name. Client and server share this process and
    // its temporary directory, so the test can work out the receiver's path itself.
    const QString dir = NetEngine::transferDirectory(QStringLiteral("A"));
    QVERIFY(cmd.GetArgument(QStringLiteral("Big")).toString().startsWith(dir + QLatin1Char('/')));

    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("Files")), 1, waitMs);
    const Command got = serverCommands.last(QStringLiteral("Files"));
    QCOMPARE(readFile(got.GetArgument(QStringLiteral("Empty")).toString()), QByteArray());
    QVERIFY(readFile(got.GetArgument(QStringLiteral("Big")).toString()) == big);
    QCOMPARE(readFile(got.GetArgument(QStringLiteral("Folder")).GetArgument(QStringLiteral("Nested")).toString()),
             small);

    // A missing file in the middle: the first goes over, the third is
    // deleted too, and the command itself is not sent.
    const QString one = work.filePath(QStringLiteral("one"));
    const QString three = work.filePath(QStringLiteral("three"));
    QVERIFY(writeFile(one, "1"));
    QVERIFY(writeFile(three, "3"));
    Command broken(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("f2"), QStringLiteral("MSG"),
                   QStringLiteral("Broken"));
    broken.AddFileArgument(QStringLiteral("1"), one);
    broken.AddFileArgument(QStringLiteral("2"), work.filePath(QStringLiteral("missing")));
    broken.AddFileArgument(QStringLiteral("3"), three);
    // The transfer of the files comes before the command, so one file that cannot be read makes
    // the whole send fail.
    QVERIFY(!a->sendCommand(broken));
    QVERIFY(!QFile::exists(one));
    QVERIFY(!QFile::exists(three));
    // Something that must not happen cannot be polled for, so the event loop runs for a fixed time
    // before the count is taken.
    QTest::qWait(100);
    QCOMPARE(serverCommands.countOf(QStringLiteral("Broken")), 0);
}

void NetEngineTest::transferRequestsOutsideTheDirectoryFail_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("success");

    // The tokens between at signs are replaced in the test body by real directories with a slash
    // at the end. For example, "@own@../escape.dat" becomes a path that starts with A's transfer
    // directory and then leaves it again.
    const QString own = QStringLiteral("@own@");
    QTest::newRow("inside") << "A" << own + "netEngineFile-x.dat" << "0" << QByteArray("ok") << true;
    // This path begins with the permitted directory as text, so a plain prefix comparison would
    // let it through.
    QTest::newRow("parent directory") << "A" << own + "../escape.dat" << "0" << QByteArray("x") << false;
    QTest::newRow("subdirectory") << "A" << own + "sub/file.dat" << "0" << QByteArray("x") << false;
    QTest::newRow("another peer's directory") << "A" << "@B@netEngineFile-y.dat" << "0" << QByteArray("x") << false;
    QTest::newRow("absolute elsewhere") << "A" << "@work@escape.dat" << "0" << QByteArray("x") << false;
    QTest::newRow("relative") << "A" << "netEngineFile-x.dat" << "0" << QByteArray("x") << false;
    // Here the sender's name itself is the way out: used as a directory name, ".." leads to the
    // parent directory, and the path is chosen to fit that.
    QTest::newRow("sender climbs") << ".." << "@tmp@escape.dat" << "0" << QByteArray("x") << false;
    QTest::newRow("sender with separator") << "A/../B" << "@B@netEngineFile-y.dat" << "0" << QByteArray("x")
                                           << false;
    // Name and path agree with each other here, but the connection belongs to A. The sender
    // written in a command is not enough; it has to be the client that sent it.
    QTest::newRow("another client's name as sender") << "B" << "@B@netEngineFile-y.dat" << "0" << QByteArray("x")
                                                     << false;
    // Block numbers start at 0. With a count of 1 the only valid number is 0, so 1 is already past
    // the end.
    QTest::newRow("number equals count") << "A" << own + "netEngineFile-z.dat" << "1" << QByteArray("x") << false;
}

// Sends one hand-made file block per row and checks both the answer and the disk. The accepted
// file does not leak into later rows, since the server removes A's files when A leaves in
// cleanup().
void NetEngineTest::transferRequestsOutsideTheDirectoryFail()
{
    QFETCH(QString, sender);
    QFETCH(QString, path);
    QFETCH(QString, number);
    QFETCH(QByteArray, content);
    QFETCH(bool, success);

    NetEngine *a = makeClient(QStringLiteral("A"));
    path.replace(QStringLiteral("@own@"), NetEngine::transferDirectory(QStringLiteral("A")) + QLatin1Char('/'));
    path.replace(QStringLiteral("@B@"), NetEngine::transferDirectory(QStringLiteral("B")) + QLatin1Char('/'));
    path.replace(QStringLiteral("@work@"), work.path() + QLatin1Char('/'));
    path.replace(QStringLiteral("@tmp@"), tmp.path() + QLatin1Char('/'));

    Command block(sender, QStringLiteral("Hub"), QStringLiteral("b1"), QStringLiteral("MSG"),
                  QStringLiteral("SendFileBlock"));
    block.AddArgument(QStringLiteral("Path"), path);
    block.AddArgument(QStringLiteral("Count"), QStringLiteral("1"));
    block.AddArgument(QStringLiteral("Number"), number);
    block.AddArgument(QStringLiteral("Size"), QString::number(NetEngine::fileBlockSize));
    // The content is added as raw bytes, not as text, so no character conversion can change it.
    block.AddRawArgument(QStringLiteral("Content"), content);
    // The answer goes to the claimed sender; only "A" is connected to hear it.
    Command answer(QStringLiteral("Hub"), sender, QStringLiteral("b1"), QStringLiteral("MSG"),
                   QStringLiteral("SendFileBlockResult"));
    if (sender == QLatin1String("A")) {
        QVERIFY(a->sendCommandAndWaitCommand(block, answer, 10));
        QCOMPARE(answer.GetArgument(QStringLiteral("Result")).toString(),
                 success ? QStringLiteral("Success") : QStringLiteral("Fail"));
    } else {
        a->sendCommand(block);
        // With no answer to wait for, the block showing up at the server's owner tells that the
        // server has dealt with it. Checking the disk earlier could pass merely because nothing
        // had arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("SendFileBlock")), 1, waitMs);
    }
    QCOMPARE(QFile::exists(path), success);
    // Both places that the escaping rows aim at are looked at in each row, whatever path the row
    // itself uses.
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("escape.dat"))));
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("escape.dat"))));
    if (success)
        QCOMPARE(readFile(path), content);
}

void NetEngineTest::departedClientTakesItsFiles()
{
    NetEngine *a = makeClient(QStringLiteral("A"));
    const QString file = work.filePath(QStringLiteral("payload"));
    QVERIFY(writeFile(file, "payload"));
    Command cmd(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("d1"), QStringLiteral("MSG"),
                QStringLiteral("Payload"));
    cmd.AddFileArgument(QStringLiteral("F"), file);
    QVERIFY(a->sendCommand(cmd));
    // sendCommand has replaced the local path in the argument with the path of the receiver's
    // copy. The copy is checked without polling, since the files have been delivered by the time
    // the call returns true.
    const QString copy = cmd.GetArgument(QStringLiteral("F")).toString();
    QVERIFY(QFile::exists(copy));

    a->exit();
    QTRY_COMPARE_WITH_TIMEOUT(serverDisconnected.names, QStringList{QStringLiteral("A")}, waitMs);
    // Polled, because the files may be removed only after the disconnect has been announced.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), waitMs);
    QVERIFY(!QDir(NetEngine::transferDirectory(QStringLiteral("A"))).exists());
}

// A command with files sent with a wait: the transfer's own confirmations
// do not end the wait; the answer to the command itself does, and a
// transfer that fails sends nothing and ends it false with the expectation
// as it was.
void NetEngineTest::aWaitOutlastsTheTransferOfItsFiles()
{
    NetEngine *a = makeClient(QStringLiteral("A"));
    // The answer repeats the sender and index of the request, which is what the waiting call
    // matches on.
    connect(server, &NetEngine::processCommand, this, [this](const Command &cmd) {
        if (cmd.Cmd() == QLatin1String("Store"))
            server->sendCommand(Command(QStringLiteral("Hub"), cmd.Sender(), cmd.Index(), QStringLiteral("MSG"),
                                        QStringLiteral("Stored")));
    });
    const QString file = work.filePath(QStringLiteral("to-store"));
    QVERIFY(writeFile(file, "content to store"));
    Command store(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("w1"), QStringLiteral("MSG"),
                  QStringLiteral("Store"));
    store.AddFileArgument(QStringLiteral("F"), file);
    Command answer(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("w1"), QStringLiteral("MSG"),
                   QStringLiteral("Stored"));
    QVERIFY(a->sendCommandAndWaitCommand(store, answer, 10));
    QCOMPARE(answer.Cmd(), QStringLiteral("Stored"));
    QCOMPARE(answer.Index(), QStringLiteral("w1"));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("Store")), 1, waitMs);
    QCOMPARE(readFile(serverCommands.last(QStringLiteral("Store")).GetArgument(QStringLiteral("F")).toString()),
             QByteArray("content to store"));
    QVERIFY(!QFile::exists(file));

    Command lost(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("w2"), QStringLiteral("MSG"),
                 QStringLiteral("Store"));
    lost.AddFileArgument(QStringLiteral("F"), work.filePath(QStringLiteral("not-there")));
    Command unanswered(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("w2"), QStringLiteral("MSG"),
                       QStringLiteral("Stored"));
    // With a time-out of 0 the result alone says little, since an unanswered wait would be false
    // as well. The count after the pause is the real check: it stays at 1 from the first part, so
    // the second "Store" was not sent.
    QVERIFY(!a->sendCommandAndWaitCommand(lost, unanswered, 0));
    QCOMPARE(unanswered.Cmd(), QStringLiteral("Stored"));
    QTest::qWait(200);
    QCOMPARE(serverCommands.countOf(QStringLiteral("Store")), 1);
}

// The server's report of an undelivered command reaches the engine's owner
// after the send returned, as through the queued connections the protocol's
// owners make: the engine takes the server's commands in their emission, and
// a report emitted inside the failed send ran the owner's handler within its
// own send.
void NetEngineTest::anUndeliveredCommandIsReportedAfterItsSend()
{
    bool sending = false;
    // Records the value of the flag at each report. The single false expected below therefore
    // proves two things: there was exactly one report, and it came after the send had returned.
    QList<bool> reportedWhileSending;
    connect(server, &NetEngine::processCommand, this, [&](const Command &cmd) {
        if (cmd.Cmd() == QLatin1String("SendError"))
            reportedWhileSending << sending;
    });
    sending = true;
    QVERIFY(!server->sendCommand(Command(QStringLiteral("Hub"), QStringLiteral("nobody"), QStringLiteral("u1"),
                                         QStringLiteral("MSG"), QStringLiteral("Lost"))));
    sending = false;
    QTRY_VERIFY_WITH_TIMEOUT(!reportedWhileSending.isEmpty(), waitMs);
    QCOMPARE(reportedWhileSending, QList<bool>{false});
    // The collector was connected in init(), before the lambda above, and slots run in connection
    // order, so it already holds the report once the lambda has recorded it.
    const Command report = serverCommands.last(QStringLiteral("SendError"));
    QCOMPARE(report.Index(), QStringLiteral("u1"));
    QCOMPARE(report.GetArgument(QStringLiteral("Command")).toString(), QStringLiteral("Lost"));
    QCOMPARE(report.GetArgument(QStringLiteral("Address")).toString(), QStringLiteral("nobody"));
}

// A client engine, too, removes what its server sent it when it ends:
// the bounds on received files hold for one engine's life, so files left
// behind would let a server fill the disk run after run. A file its owner
// keeps is moved out of the transfer directory first, and stays.
void NetEngineTest::aClientKeepsOnlyWhatItsOwnerMovedAway()
{
    NetEngine *c1 = makeClient(QStringLiteral("C1"));
    Collector received;
    connect(c1, &NetEngine::processCommand, &received, &Collector::onCommand);
    QStringList copies;
    for (const char *name : {"kept", "left"}) {
        const QString file = work.filePath(QStringLiteral("for-c1-") + QLatin1String(name));
        QVERIFY(writeFile(file, name));
        Command cmd(QStringLiteral("Hub"), QStringLiteral("C1"), QStringLiteral("k1"), QStringLiteral("MSG"),
                    QStringLiteral("Payload"));
        cmd.AddFileArgument(QStringLiteral("F"), file);
        QVERIFY(server->sendCommand(cmd));
        // The list of copies grows by one per round, so the expected number of commands is 1 for
        // "kept" and 2 for "left".
        QTRY_COMPARE_WITH_TIMEOUT(received.countOf(QStringLiteral("Payload")), copies.size() + 1, waitMs);
        copies << received.last(QStringLiteral("Payload")).GetArgument(QStringLiteral("F")).toString();
        // On the client the transfer directory is named after the sender too, here the server's
        // name "Hub".
        QVERIFY2(copies.last().startsWith(NetEngine::transferDirectory(QStringLiteral("Hub")) + QLatin1Char('/')),
                 qPrintable(copies.last()));
        QCOMPARE(readFile(copies.last()), QByteArray(name));
    }
    const QString kept = work.filePath(QStringLiteral("kept-by-the-owner"));
    QVERIFY(QFile::rename(copies.first(), kept));

    // This test ends and deletes the client itself, so the engine must leave the list that
    // cleanup() works through.
    clients.removeOne(c1);
    c1->exit();
    c1->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete c1;
    // Checked directly after the delete with no polling: the unclaimed copy has to be gone by the
    // time the engine object is.
    QVERIFY(!QFile::exists(copies.last()));
    QCOMPARE(readFile(kept), QByteArray("kept"));
}

// Creates a QCoreApplication only, as no test needs a GUI. The moc file has to be included because
// the class with Q_OBJECT is defined in this source file, and the member functions below may still
// follow it.
QTEST_GUILESS_MAIN(NetEngineTest)
#include "tst_netengine.moc"

// A wait for an answer keeps its length when the wall clock is set while it
// runs (a correction of the system clock, a machine resumed): set back an
// hour, a wait of 3 seconds still ends by its time-out, where it lasted the
// hour; set forward, it still takes the answer that comes after a second and
// a half, where it ended at once without it. The wall clock is moved by
// libfaketime (package faketime) in a run of this test of its own, the
// monotonic clock left as it is.
void NetEngineTest::aWaitKeepsItsLengthWhenTheClockIsSet_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<bool>("answered");
    // A deadline taken from the wall clock would be 3 seconds after the start. Half a second in,
    // the clock jumps to an hour earlier, which would leave about 3602.5 seconds to wait instead
    // of 2.5.
    QTest::newRow("set back") << QByteArray("-1h") << false;
    // Here the clock would read 3600.5 seconds after the start, past the 3 second deadline, so
    // such a wait would end before the answer sent at 1.5 seconds.
    QTest::newRow("set forward") << QByteArray("+1h") << true;
}

void NetEngineTest::aWaitKeepsItsLengthWhenTheClockIsSet()
{
    QFETCH(QByteArray, step);
    QFETCH(bool, answered);
    // An empty file name means that this is the ordinary run. It starts the second run, takes over
    // its result and returns; in the second run the name is set, and the code below does the
    // measuring.
    if (zvtest::movableClockFile().isEmpty()) {
        // Bounded: a wait stretched by the step would outlast the test.
        QByteArray output;
        bool available = false;
        const bool passed = zvtest::runUnderMovableClock(work.path(), 60000, &output, &available);
        if (!available)
            QSKIP("libfaketime (package faketime) is not installed");
        // The output of the second run becomes the failure message, since its own checks are not
        // visible here otherwise.
        QVERIFY2(passed, output.constData());
        return;
    }
    NetEngine *a = makeClient(QStringLiteral("A"));
    const Command ping(QStringLiteral("A"), QStringLiteral("Hub"), QStringLiteral("p1"), QStringLiteral("MSG"),
                       QStringLiteral("Ping"));
    Command pong(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("p1"), QStringLiteral("MSG"),
                 QStringLiteral("Pong"));
    // The timers fire while sendCommandAndWaitCommand is waiting below, which works because that
    // wait keeps the event loop running. They must be set before the call, as nothing after it
    // runs until it ends.
    QTimer::singleShot(500, this, [&] { zvtest::setMovableClock(step); });
    if (answered)
        QTimer::singleShot(1500, this, [this] {
            server->sendCommand(Command(QStringLiteral("Hub"), QStringLiteral("A"), QStringLiteral("p1"),
                                        QStringLiteral("MSG"), QStringLiteral("Pong")));
        });
    // In the row that sets the clock back nobody answers "Ping", so the call must give up after
    // its 3 seconds and return false. In the other row the "Pong" sent at 1.5 seconds ends it with
    // true.
    QCOMPARE(a->sendCommandAndWaitCommand(ping, pong, 3), answered);
    // Takes the step back, so that the next row and the polling in cleanup() start from an
    // unshifted clock.
    zvtest::setMovableClock("+0");
}
