// A bare server engine on 127.0.0.1 against a raw hostile peer: relayed
// commands naming server files, a flood of event listeners, commands before
// registration (the connection tree), the transfer and temporary
// directories after the run; log masking and the bounds of HTTP answers and
// of compressed answers.
#include "hostilepeer.h"
#include "httprequest.h"
#include "httpstub.h"
#include "logmask.h"
#include "netengine.h"
#include "netserver.h"
#include "nettestutil.h"
#include "peeraddress.h"
#include "serverengine.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using namespace zvnettest;

namespace {
const int waitMs = 20000;

QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray fileParam(const QByteArray &name, const QString &path)
{
    return "<param name=\"" + name + "\" val=\"" + path.toUtf8() + "\" type=\"8\"/>";
}
} // namespace

class NetEngineHostileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void relayCarriesNoServerFiles_data();
    void relayCarriesNoServerFiles();
    void listenersAreBoundedAndLeaveWithThePeer();
    void unregisteredPeersGetNothing();
    void commandLinesAreBoundedByWhatTheEngineCarries();
    void transferAndTemporaryDirectoriesGo();
    void receivedFilesAreBounded();
    void aBlockThatIsNoBase64Fails_data();
    void aBlockThatIsNoBase64Fails();
    void clientBoundsWhatItsServerSends();
    void connectionCapsAndRegistrationDeadline();
    void connectionSources_data();
    void connectionSources();
    void newcomerPlaces_data();
    void newcomerPlaces();
    void aDroppedClientsNameStaysItsOwn();
    void secretsAreMasked_data();
    void secretsAreMasked();
    void compressedAnswersAreBounded();
    void httpAnswersAreBoundedAndTimed();

private:
    int registeredPeer(const QByteArray &name);
    // Reads the peer's socket, the server working meanwhile, until count
    // transfer answers ("Result") came; their results in order.
    QStringList transferResults(int fd, int count);

    SystemUtils utils;
    QTemporaryDir work;
    quint16 port = 0;
    NetEngine *server = nullptr;
    Collector serverCommands;
};

void NetEngineHostileTest::initTestCase()
{
    QVERIFY(work.isValid());
}

void NetEngineHostileTest::init()
{
    serverCommands.commands.clear();
    QVariantMap options;
    options.insert(ru("ИмяСервера"), QStringLiteral("Hub"));
    options.insert(ru("АдресПрослушивания"), QStringLiteral("127.0.0.1"));
    server = startServerEngine(options, &port, waitMs);
    QVERIFY(server);
    connect(server, &NetEngine::processCommand, &serverCommands, &Collector::onCommand, Qt::QueuedConnection);
}

void NetEngineHostileTest::cleanup()
{
    server->shutdown(5000);
    delete server;
    server = nullptr;
}

int NetEngineHostileTest::registeredPeer(const QByteArray &name)
{
    const int fd = rawConnect("127.0.0.1", port);
    if (fd < 0 || !rawSend(fd, rawLine(name, "-", "x", "REG", "REG")))
        return -1;
    // The answer comes once the server's thread has seen the registration.
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.contains("RSC") && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents();
        got += rawRead(fd, 20);
    }
    return got.contains("RSC") ? fd : -1;
}

void NetEngineHostileTest::relayCarriesNoServerFiles_data()
{
    QTest::addColumn<QByteArray>("receiver");
    QTest::addColumn<bool>("withMissing");
    QTest::newRow("to itself") << QByteArray("X") << false;
    QTest::newRow("to itself, one file missing") << QByteArray("X") << true;
    QTest::newRow("to another peer") << QByteArray("Y") << false;
}

void NetEngineHostileTest::relayCarriesNoServerFiles()
{
    QFETCH(QByteArray, receiver);
    QFETCH(bool, withMissing);
    const QString victim = work.filePath(QStringLiteral("victim.txt"));
    const QString other = work.filePath(QStringLiteral("other.txt"));
    QVERIFY(writeFile(victim, "server secret"));
    QVERIFY(writeFile(other, "another"));
    const int x = registeredPeer("X");
    QVERIFY(x >= 0);
    const int y = receiver == "Y" ? registeredPeer("Y") : -1;
    QByteArray params = fileParam("a", victim);
    if (withMissing)
        params += fileParam("b", work.filePath(QStringLiteral("missing")));
    params += fileParam("c", other);
    QVERIFY(rawSend(x, rawLine("X", receiver, "7", "MSG", "Steal", params)));
    QByteArray toX, toY;
    QElapsedTimer timer;
    timer.start();
    while (!toX.contains("SendError") && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents();
        toX += rawRead(x, 20);
    }
    QTest::qWait(200);
    toX += rawRead(x, 100);
    if (y >= 0)
        toY = rawRead(y, 300);
    // Refused with a send error; no file was offered, read or removed.
    QVERIFY(toX.contains("SendError"));
    QVERIFY(!toX.contains("SendFile") && !toY.contains("SendFile") && !toY.contains("Steal"));
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("server secret"));
    QVERIFY(QFile::exists(other));
    ::close(x);
    if (y >= 0)
        ::close(y);
}

void NetEngineHostileTest::listenersAreBoundedAndLeaveWithThePeer()
{
    const int x = registeredPeer("X");
    QVERIFY(x >= 0);
    // 80,000 subscriptions in one line, each a distinct event name.
    QByteArray params;
    params.reserve(80000 * 40);
    for (int i = 0; i < 80000; ++i)
        params += "<param name=\"e\" val=\"event" + QByteArray::number(i) + "\"/>";
    QVERIFY(rawSend(x, rawLine("X", "Hub", "1", "MSG", "ADDEVENTLST", params)));
    // Another peer's name as the sender adds nothing to that peer.
    QVERIFY(rawSend(x, rawLine("Victim", "Hub", "1", "MSG", "ADDEVENTLST", "<param name=\"e\" val=\"REG\"/>")));
    QVERIFY(rawSend(x, rawLine("X", "Hub", "t", "CORE", "TEST")));
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.contains("TESTRESULT") && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents();
        got += rawRead(x, 20);
    }
    QVERIFY(got.contains("TESTRESULT"));
    QCOMPARE(server->listenerCount(QStringLiteral("X")), NetEngine::maxListenersPerPeer);
    QCOMPARE(server->listenerCount(QStringLiteral("Victim")), 0);
    ::close(x);
    QTRY_COMPARE_WITH_TIMEOUT(server->listenerCount(QStringLiteral("X")), 0, waitMs);
}

void NetEngineHostileTest::unregisteredPeersGetNothing()
{
    const int raw = rawConnect("127.0.0.1", port);
    QVERIFY(raw >= 0);
    // Its temporary name and a made-up one as the sender.
    QVERIFY(rawSend(raw, rawLine("#1", "Hub", "1", "MSG", "TREE") + rawLine("Nobody", "Hub", "2", "MSG", "TREE") +
                             rawLine("#1", "Hub", "3", "MSG", "GetUsers")));
    const QByteArray got = rawRead(raw, 800);
    QVERIFY2(!got.contains("TREE") && !got.contains("Parent"), got.constData());
    QCOMPARE(serverCommands.countOf(QStringLiteral("GetUsers")), 0);
    ::close(raw);
    // A registered peer gets the tree.
    const int x = registeredPeer("X");
    QVERIFY(x >= 0);
    QVERIFY(rawSend(x, rawLine("X", "Hub", "4", "MSG", "TREE")));
    QByteArray tree;
    QElapsedTimer timer;
    timer.start();
    while (!tree.contains("Parent") && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents();
        tree += rawRead(x, 20);
    }
    QVERIFY(tree.contains("Parent"));
    ::close(x);
}

void NetEngineHostileTest::commandLinesAreBoundedByWhatTheEngineCarries()
{
    // The longest line the engine's own commands need, a file block as
    // Base64 with its header, is read...
    const int x = registeredPeer("X");
    QVERIFY(x >= 0);
    const QByteArray block(int(NetEngine::fileBlockSize * 4 / 3 + 4096), 'b');
    QVERIFY(rawSend(x, rawLine("X", "Hub", "1", "MSG", "Block", "<param name=\"a\" val=\"" + block + "\"/>")));
    QTRY_COMPARE_WITH_TIMEOUT(serverCommands.countOf(QStringLiteral("Block")), 1, waitMs);
    // ...and a line of 48 MB, far beyond any, drops the peer unread.
    const int y = registeredPeer("Y");
    QVERIFY(y >= 0);
    const QByteArray huge(48 * 1024 * 1024, 'h');
    rawSend(y, rawLine("Y", "Hub", "2", "MSG", "Huge", "<param name=\"a\" val=\"" + huge + "\"/>"));
    QVERIFY(rawClosedByPeer(y, waitMs));
    QTest::qWait(200);
    QCOMPARE(serverCommands.countOf(QStringLiteral("Huge")), 0);
    ::close(x);
    ::close(y);
}

void NetEngineHostileTest::transferAndTemporaryDirectoriesGo()
{
    const int x = registeredPeer("X");
    QVERIFY(x >= 0);
    QVERIFY(rawSend(x, rawLine("X", "Hub", "1", "MSG", "SendFile")));
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.contains("SendFileResult") && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents();
        got += rawRead(x, 20);
    }
    QVERIFY(got.contains("Success"));
    const QStringList files = server->receivedFilesOf(QStringLiteral("X"));
    QCOMPARE(files.size(), 1);
    const QString dir = QFileInfo(files.first()).absolutePath();
    const QString processDir = QFileInfo(dir).absolutePath();
    QVERIFY(QFile::exists(files.first()));
    // The engine's end removes what it made, the process's directory too.
    server->shutdown(5000);
    delete server;
    server = nullptr;
    QVERIFY(!QFile::exists(dir));
    QVERIFY2(!QFile::exists(processDir), qPrintable(processDir));
    ::close(x);
    init();
}

QStringList NetEngineHostileTest::transferResults(int fd, int count)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.count("name=\"Result\"") < count && timer.elapsed() < waitMs) {
        QCoreApplication::processEvents();
        got += rawRead(fd, 20);
    }
    QStringList results;
    for (int at = got.indexOf("name=\"Result\""); at >= 0; at = got.indexOf("name=\"Result\"", at + 1)) {
        const int val = got.indexOf("val=\"", at) + 5;
        results << QString::fromUtf8(got.mid(val, got.indexOf('"', val) - val));
    }
    return results;
}

void NetEngineHostileTest::receivedFilesAreBounded()
{
    // Transfer files of peers take the disk up to a share per peer and a
    // total for all; beyond them a request is answered "Fail". (Before, a
    // registered peer could append blocks without end.)
    server->setTransferLimits(1000, 1500);
    const int x = registeredPeer("X");
    const int y = registeredPeer("Y");
    QVERIFY(x >= 0 && y >= 0);
    const auto block = [](const QByteArray &sender, const QString &path, int number, const QByteArray &content) {
        return rawLine(sender, "Hub", "b", "MSG", "SendFileBlock",
                       "<param name=\"Path\" val=\"" + path.toUtf8() + "\"/><param name=\"Count\" val=\"100\"/>"
                       "<param name=\"Number\" val=\"" + QByteArray::number(number) + "\"/>"
                       "<param name=\"Size\" val=\"10485760\"/><param name=\"Content\" val=\""
                       + content.toBase64() + "\" type=\"4\"/>");
    };
    const QByteArray piece(400, 'p');
    QVERIFY(rawSend(x, rawLine("X", "Hub", "b", "MSG", "SendFile")));
    QCOMPARE(transferResults(x, 1), QStringList{QStringLiteral("Success")});
    const QString xFile = server->receivedFilesOf(QStringLiteral("X")).value(0);
    QVERIFY(rawSend(x, block("X", xFile, 0, piece) + block("X", xFile, 1, piece) + block("X", xFile, 2, piece)));
    QCOMPARE(transferResults(x, 3), (QStringList{QStringLiteral("Success"), QStringLiteral("Success"),
                                                 QStringLiteral("Fail")}));
    QCOMPARE(QFileInfo(xFile).size(), qint64(800));
    QCOMPARE(server->receivedBytesOf(QStringLiteral("X")), qint64(800));

    // Y fits its share but not beyond the total.
    QVERIFY(rawSend(y, rawLine("Y", "Hub", "b", "MSG", "SendFile")));
    QCOMPARE(transferResults(y, 1), QStringList{QStringLiteral("Success")});
    const QString yFile = server->receivedFilesOf(QStringLiteral("Y")).value(0);
    QVERIFY(rawSend(y, block("Y", yFile, 0, piece) + block("Y", yFile, 1, piece)));
    QCOMPARE(transferResults(y, 2), (QStringList{QStringLiteral("Success"), QStringLiteral("Fail")}));
    QCOMPARE(QFileInfo(yFile).size(), qint64(400));

    // A file the owner took away no longer counts.
    QVERIFY(QFile::remove(xFile));
    QVERIFY(rawSend(y, block("Y", yFile, 1, piece)));
    QCOMPARE(transferResults(y, 1), QStringList{QStringLiteral("Success")});
    QCOMPARE(QFileInfo(yFile).size(), qint64(800));
    QCOMPARE(server->receivedBytesOf(QStringLiteral("X")), qint64(0));

    // At most so many files per peer, each announced by "SendFile".
    QByteArray many;
    for (int i = 0; i < NetEngine::maxReceivedFilesPerPeer + 5; ++i)
        many += rawLine("X", "Hub", "f", "MSG", "SendFile");
    QVERIFY(rawSend(x, many));
    const QStringList results = transferResults(x, NetEngine::maxReceivedFilesPerPeer + 5);
    QCOMPARE(results.count(QStringLiteral("Success")), NetEngine::maxReceivedFilesPerPeer);
    QCOMPARE(results.count(QStringLiteral("Fail")), 5);
    QCOMPARE(server->receivedFilesOf(QStringLiteral("X")).size(), NetEngine::maxReceivedFilesPerPeer);
    ::close(x);
    ::close(y);
    QTRY_VERIFY_WITH_TIMEOUT(server->receivedFilesOf(QStringLiteral("X")).isEmpty(), waitMs);
}

void NetEngineHostileTest::aBlockThatIsNoBase64Fails_data()
{
    QTest::addColumn<QByteArray>("content"); // the block's value on the wire
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("as written") << QByteArray("cGF5bG9hZD8+fg==") << "Success" << QByteArray("payload?>~");
    QTest::newRow("in lines") << QByteArray("cGF5bG9h&#10;ZD8+fg==") << "Success" << QByteArray("payload?>~");
    QTest::newRow("base64url") << QByteArray("cGF5bG9hZD8-fg==") << "Fail" << QByteArray();
    QTest::newRow("a stray letter") << QByteArray("cGF5*bG9hZD8+fg==") << "Fail" << QByteArray();
    QTest::newRow("cut inside a group") << QByteArray("cGF5bG9hZD8+f") << "Fail" << QByteArray();
}

// A file block whose content is not whole Base64 is answered "Fail" and
// nothing of it is appended (decoded leniently, the letters it could not
// read were passed over and other bytes appended as a success).
void NetEngineHostileTest::aBlockThatIsNoBase64Fails()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, result);
    QFETCH(QByteArray, stored);
    const int x = registeredPeer("X");
    QVERIFY(x >= 0);
    QVERIFY(rawSend(x, rawLine("X", "Hub", "b", "MSG", "SendFile")));
    QCOMPARE(transferResults(x, 1), QStringList{QStringLiteral("Success")});
    const QString file = server->receivedFilesOf(QStringLiteral("X")).value(0);
    QVERIFY(!file.isEmpty());
    QVERIFY(rawSend(x, rawLine("X", "Hub", "b", "MSG", "SendFileBlock",
                               "<param name=\"Path\" val=\"" + file.toUtf8() + "\"/><param name=\"Count\" val=\"1\"/>"
                               "<param name=\"Number\" val=\"0\"/><param name=\"Size\" val=\"100\"/>"
                               "<param name=\"Content\" val=\"" + content + "\" type=\"4\"/>")));
    QCOMPARE(transferResults(x, 1), QStringList{result});
    QFile received(file);
    QByteArray bytes;
    if (received.open(QIODevice::ReadOnly))
        bytes = received.readAll();
    QCOMPARE(bytes, stored);
    ::close(x);
}

void NetEngineHostileTest::clientBoundsWhatItsServerSends()
{
    // A client engine takes the sender its server names: a hostile server
    // naming one sender after another still fills no more than the total.
    QTcpServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost, 0));
    auto *client = new NetEngine(0);
    client->init({{ru("ИмяКлиента"), QStringLiteral("C")},
                  {ru("ИмяСервера"), QStringLiteral("Fake")},
                  {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
                  {ru("ПортСервера"), fake.serverPort()},
                  {ru("МаксимумБайтФайловКлиента"), 1000},
                  {ru("МаксимумБайтФайлов"), 1500}});
    QVERIFY(fake.waitForNewConnection(waitMs));
    QTcpSocket *peer = fake.nextPendingConnection();
    QByteArray got;
    const auto readUntil = [&](const QByteArray &marker, int count) {
        QElapsedTimer timer;
        timer.start();
        while (got.count(marker) < count && timer.elapsed() < waitMs) {
            QCoreApplication::processEvents();
            if (peer->waitForReadyRead(20))
                got += peer->readAll();
        }
        return got.count(marker) >= count;
    };
    QVERIFY(readUntil("cmd=\"REG\"", 1));
    peer->write(rawLine("Fake", "C", "x", "RSC", "-"));
    QVERIFY(QTest::qWaitFor([&] { return client->haveConnection(); }, waitMs));
    const QByteArray piece(400, 'p');
    QStringList results;
    for (int i = 0; i < 4; ++i) {
        const QByteArray sender = "S" + QByteArray::number(i);
        got.clear();
        peer->write(rawLine(sender, "C", "f", "MSG", "SendFile"));
        QVERIFY(readUntil("SendFileResult", 1));
        const int at = got.indexOf("name=\"Path\" val=\"");
        QVERIFY(at >= 0);
        const int from = at + int(qstrlen("name=\"Path\" val=\""));
        const QByteArray path = got.mid(from, got.indexOf('"', from) - from);
        got.clear();
        peer->write(rawLine(sender, "C", "b", "MSG", "SendFileBlock",
                            "<param name=\"Path\" val=\"" + path + "\"/><param name=\"Count\" val=\"9\"/>"
                            "<param name=\"Number\" val=\"0\"/><param name=\"Size\" val=\"10485760\"/>"
                            "<param name=\"Content\" val=\"" + piece.toBase64() + "\" type=\"4\"/>"));
        QVERIFY(readUntil("SendFileBlockResult", 1));
        results << (got.contains("val=\"Success\"") ? QStringLiteral("Success") : QStringLiteral("Fail"));
    }
    QCOMPARE(results, (QStringList{QStringLiteral("Success"), QStringLiteral("Success"), QStringLiteral("Success"),
                                   QStringLiteral("Fail")}));
    // What the client received goes with the engine.
    const QString held = client->receivedFilesOf(QStringLiteral("S0")).value(0);
    QVERIFY(QFile::exists(held));
    client->shutdown(5000);
    delete client;
    QVERIFY(!QFile::exists(held));
}

void NetEngineHostileTest::connectionCapsAndRegistrationDeadline()
{
    QString certificate, key;
    QVERIFY(makeCertificate(work.path(), &certificate, &key));
    for (const bool tls : {false, true}) {
        NetServer capped(QStringLiteral("Capped"), 0, tls, certificate, key);
        capped.setListenAddress(QStringLiteral("127.0.0.1"));
        capped.setConnectionLimits(6, 3);
        // Long enough for the steps before it on a loaded machine.
        capped.setRegistrationTimeout(4000);
        QVERIFY(capped.Init());
        QCOMPARE(capped.maxConnectionsPerAddressWhenBusy(), 2);
        // Five from one address: three held (the server is not busy before
        // half the total is taken), two closed at once.
        std::vector<int> fromOne;
        for (int i = 0; i < 5; ++i)
            fromOne.push_back(rawConnect("127.0.0.5", capped.serverPort()));
        QTRY_COMPARE_WITH_TIMEOUT(capped.refusedConnections(), 2, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(capped.GetConnections(false).size(), 3, waitMs);
        // Three more from others fill the total; a fourth new address takes
        // the place of the oldest connection of the address above its share.
        for (const char *source : {"127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"})
            fromOne.push_back(rawConnect(source, capped.serverPort()));
        QTRY_COMPARE_WITH_TIMEOUT(capped.evictedConnections(), 1, waitMs);
        QVERIFY(fromOne.at(0) >= 0 && rawClosedByPeer(fromOne.at(0), waitMs));
        QTRY_COMPARE_WITH_TIMEOUT(capped.GetConnections(false).size(), 6, waitMs);
        QCOMPARE(capped.refusedConnections(), 2);
        // Full: a held address one below the largest is refused, a new
        // address takes the place of the largest one's oldest, and so does
        // the next new one once every address holds one.
        fromOne.push_back(rawConnect("127.0.0.6", capped.serverPort()));
        QTRY_COMPARE_WITH_TIMEOUT(capped.refusedConnections(), 3, waitMs);
        int evicted = 1;
        for (const char *source : {"127.0.0.10", "127.0.0.11"}) {
            fromOne.push_back(rawConnect(source, capped.serverPort()));
            ++evicted;
            QTRY_COMPARE_WITH_TIMEOUT(capped.evictedConnections(), evicted, waitMs);
        }
        QVERIFY(rawClosedByPeer(fromOne.at(1), waitMs));
        QTRY_COMPARE_WITH_TIMEOUT(capped.GetConnections(false).size(), 6, waitMs);
        QCOMPARE(capped.refusedConnections(), 3);
        // Nobody registers (over TLS nobody even starts the handshake):
        // all are dropped after the registration time-out.
        QTRY_COMPARE_WITH_TIMEOUT(capped.GetConnections(false).size(), 0, waitMs);
        for (int fd : fromOne) {
            QVERIFY(fd < 0 || rawClosedByPeer(fd, 2000));
            if (fd >= 0)
                ::close(fd);
        }
        capped.Exit();
    }

    // A registered peer that says nothing for the idle time-out is closed;
    // one that keeps talking stays.
    NetServer idle(QStringLiteral("Idle"), 0);
    idle.setListenAddress(QStringLiteral("127.0.0.1"));
    idle.setIdleTimeout(3000);
    QVERIFY(idle.Init());
    const int silent = rawConnect("127.0.0.1", idle.serverPort());
    const int talker = rawConnect("127.0.0.1", idle.serverPort());
    QVERIFY(silent >= 0 && talker >= 0);
    QVERIFY(rawSend(silent, rawLine("Silent", "-", "x", "REG", "REG")));
    QVERIFY(rawSend(talker, rawLine("Talker", "-", "x", "REG", "REG")));
    QTRY_COMPARE_WITH_TIMEOUT(idle.GetConnections(false).size(), 2, waitMs);
    QElapsedTimer timer;
    timer.start();
    bool closed = false;
    while (!closed && timer.elapsed() < waitMs) {
        rawSend(talker, rawLine("Talker", "Idle", "t", "MSG", "Chat"));
        QTest::qWait(500);
        closed = rawClosedByPeer(silent, 10);
    }
    QVERIFY(closed);
    QTRY_COMPARE_WITH_TIMEOUT(idle.GetConnections(false).size(), 1, waitMs);
    QCOMPARE(idle.GetConnections(false).first().name, QStringLiteral("Talker"));
    ::close(silent);
    ::close(talker);
    idle.Exit();
}

// The source a connection counts under for the caps per address: an IPv6
// peer by its /64 network, so that one host's addresses share one quota,
// and the /48 its /64s count under together when many are held.
void NetEngineHostileTest::connectionSources_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("network");
    QTest::newRow("IPv4") << "192.0.2.7" << "192.0.2.7" << "";
    QTest::newRow("IPv4-mapped") << "::ffff:127.0.0.2" << "127.0.0.2" << "";
    QTest::newRow("IPv6 host") << "2001:db8:1:2:aaaa:bbbb:cccc:dddd" << "2001:db8:1:2::/64" << "2001:db8:1::/48";
    QTest::newRow("same network") << "2001:db8:1:2::1" << "2001:db8:1:2::/64" << "2001:db8:1::/48";
    QTest::newRow("next network") << "2001:db8:1:3::1" << "2001:db8:1:3::/64" << "2001:db8:1::/48";
    QTest::newRow("another site") << "2001:db8:2:3::1" << "2001:db8:2:3::/64" << "2001:db8:2::/48";
    QTest::newRow("IPv6 loopback") << "::1" << "::/64" << "::/48";
    QTest::newRow("none") << "" << "" << "";
}

void NetEngineHostileTest::connectionSources()
{
    QFETCH(QString, address);
    QFETCH(QString, source);
    QFETCH(QString, network);
    QCOMPARE(zvnet::connectionSourceKey(QHostAddress(address)), source);
    QCOMPARE(zvnet::connectionNetworkKey(QHostAddress(address)), network);
}

// Who makes room for a newcomer at a full server (NetServer::placeForNewcomer):
// entries are the held connections in the order of acceptance, "~" before
// an address marks one that is not idle, "+" a registered client that has
// spoken; the newcomer comes from address.
void NetEngineHostileTest::newcomerPlaces_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("share");
    QTest::addColumn<int>("place");
    QStringList pairs;
    QStringList site;
    for (int a = 1; a <= 184; ++a) {
        pairs << QStringLiteral("10.0.%1.1").arg(a) << QStringLiteral("10.0.%1.1").arg(a);
        // 184 /64 networks of one /56, two connections each.
        site << QStringLiteral("2001:db8:7:%1::1").arg(a, 0, 16) << QStringLiteral("2001:db8:7:%1::2").arg(a, 0, 16);
    }
    QStringList busyFirst = pairs;
    busyFirst[0] = QLatin1Char('~') + busyFirst[0];
    QTest::newRow("184 addresses of two, a new one") << pairs << "10.9.9.9" << 46 << 0;
    QTest::newRow("the oldest idle of them") << busyFirst << "10.9.9.9" << 46 << 1;
    QTest::newRow("held address of two, refused") << pairs << "10.0.5.1" << 46 << -1;
    QTest::newRow("one /56 of two per /64, an IPv4 newcomer") << site << "10.9.9.9" << 46 << 0;
    QTest::newRow("one /56, another /64 of its /48") << site << "2001:db8:7:ff00::1" << 46 << -1;
    QTest::newRow("one /56, another /48") << site << "2001:db8:8::1" << 46 << 0;
    QStringList seven;
    for (int n = 1; n <= 7; ++n)
        seven << QStringLiteral("2001:db8:1:%1::1").arg(n) << QStringLiteral("2001:db8:1:%1::2").arg(n);
    seven << "192.0.2.1" << "192.0.2.1" << "192.0.2.1";
    QTest::newRow("seven /64s of a /48 count apart") << seven << "2001:db8:2::1" << 46 << 14;
    QTest::newRow("the eighth makes them one") << seven << "2001:db8:1:8::1" << 46 << -1;
    QTest::newRow("every address one, a new one") << QStringList{"~192.0.2.1", "192.0.2.2", "192.0.2.3"}
                                                   << "192.0.2.9" << 46 << 1;
    QTest::newRow("none idle: the oldest of the largest")
        << QStringList{"~192.0.2.1", "~192.0.2.2", "~192.0.2.2", "192.0.2.3"} << "192.0.2.9" << 46 << 1;
    QTest::newRow("held, one below the largest") << QStringList{"192.0.2.1", "192.0.2.1", "192.0.2.2"}
                                                 << "192.0.2.2" << 46 << -1;
    QTest::newRow("held, two below the largest")
        << QStringList{"192.0.2.2", "192.0.2.1", "192.0.2.1", "192.0.2.1"} << "192.0.2.2" << 46 << 1;
    QTest::newRow("at its share") << QStringList{"192.0.2.1", "192.0.2.1", "192.0.2.2", "192.0.2.2", "192.0.2.2"}
                                  << "192.0.2.1" << 2 << -1;
    // Every source holds one: the clients that spoke stay.
    QTest::newRow("live ones stay") << QStringList{"+192.0.2.1", "198.51.100.1", "+203.0.113.1"} << "10.9.9.9" << 46
                                    << 1;
    QTest::newRow("only live ones: refused") << QStringList{"+192.0.2.1", "+198.51.100.1", "+203.0.113.1"}
                                             << "10.9.9.9" << 46 << -1;
    QTest::newRow("live ones of the largest stay")
        << QStringList{"192.0.2.1", "+198.51.100.1", "+198.51.100.2", "+198.51.100.3"} << "10.9.9.9" << 46 << 0;
    // Sources count by their /24 when choosing.
    QTest::newRow("the /24 of many addresses first")
        << QStringList{"192.0.2.1", "198.51.100.1", "198.51.100.2", "198.51.100.3"} << "203.0.113.9" << 46 << 1;
    QTest::newRow("a /24 two above the newcomer's gives way")
        << QStringList{"192.0.2.1", "198.51.100.1", "198.51.100.2", "198.51.100.3"} << "192.0.2.3" << 46 << 1;
    QTest::newRow("a new address of a held /24: within it")
        << QStringList{"192.0.2.1", "192.0.2.1", "198.51.100.1", "198.51.100.2"} << "198.51.100.9" << 46 << 2;
}

void NetEngineHostileTest::newcomerPlaces()
{
    QFETCH(QStringList, held);
    QFETCH(QString, address);
    QFETCH(int, share);
    QFETCH(int, place);
    const auto connection = [](QString text) {
        NetServer::HeldConnection c;
        c.live = text.startsWith(QLatin1Char('+'));
        if (c.live)
            text.remove(0, 1);
        c.idle = !text.startsWith(QLatin1Char('~'));
        if (!c.idle)
            text.remove(0, 1);
        c.source = zvnet::connectionSourceKey(QHostAddress(text));
        c.network = zvnet::connectionNetworkKey(QHostAddress(text));
        c.site = zvnet::connectionSiteKey(QHostAddress(text));
        return c;
    };
    QList<NetServer::HeldConnection> list;
    for (const QString &h : held)
        list.append(connection(h));
    QCOMPARE(NetServer::placeForNewcomer(list, connection(address), share), place);
}

// The name of a registered client the server dropped stays its own for a
// while: another source registering it is refused, the client's own source
// takes it back; a name whose client left by "UNREG" is free at once.
void NetEngineHostileTest::aDroppedClientsNameStaysItsOwn()
{
    NetServer hub(QStringLiteral("Holder"), 0);
    hub.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(hub.Init());
    // The server runs on this thread: its events are served while reading.
    const auto answer = [](int fd) {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!got.contains("RSC") && !got.contains("RFAULT") && timer.elapsed() < waitMs) {
            QCoreApplication::processEvents();
            got += rawRead(fd, 20);
        }
        return got.contains("RSC") ? QByteArray("RSC") : got.contains("RFAULT") ? QByteArray("RFAULT") : got;
    };
    const auto registerAs = [&](const char *source, const QByteArray &name, int *kept = nullptr) {
        const int fd = rawConnect(source, hub.serverPort());
        if (fd < 0 || !rawSend(fd, rawLine(name, "-", "x", "REG", "REG")))
            return QByteArray("no connection");
        const QByteArray got = answer(fd);
        if (kept)
            *kept = fd;
        else
            ::close(fd);
        return got;
    };
    const auto gone = [&hub](const QString &name) {
        return QTest::qWaitFor(
            [&] {
                for (const NetServer::ConnectionInfo &info : hub.GetConnections(false))
                    if (info.name == name)
                        return false;
                return true;
            },
            waitMs);
    };
    int client = -1;
    QCOMPARE(registerAs("127.0.0.20", "Named", &client), QByteArray("RSC"));
    QCOMPARE(registerAs("127.0.0.21", "Named"), QByteArray("RFAULT"));
    QVERIFY(hub.dropConnection(QStringLiteral("Named")));
    QVERIFY(gone(QStringLiteral("Named")));
    ::close(client);
    QCOMPARE(registerAs("127.0.0.21", "Named"), QByteArray("RFAULT"));
    QCOMPARE(registerAs("127.0.0.20", "Named", &client), QByteArray("RSC"));
    QVERIFY(rawSend(client, rawLine("Named", "-", "x", "REG", "UNREG")));
    QTest::qWait(200);
    ::close(client);
    QVERIFY(gone(QStringLiteral("Named")));
    QCOMPARE(registerAs("127.0.0.21", "Named"), QByteArray("RSC"));
    hub.Exit();
}

void NetEngineHostileTest::secretsAreMasked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("command parameter") << "<param name=\"Password\" val=\"s3\"/><param name=\"AppName\" val=\"a\"/>"
                                       << "<param name=\"Password\" val=\"***\"/><param name=\"AppName\" val=\"a\"/>";
    QTest::newRow("json") << "{\"login\":\"a\",\"password\":\"s3 \\\"x\\\"\",\"n\":1}"
                          << "{\"login\":\"a\",\"password\":***,\"n\":1}";
    QTest::newRow("json number") << "{\"pin_secret\": 1234}" << "{\"pin_secret\": ***}";
    QTest::newRow("json in an attribute") << "val=\"{&quot;Пароль&quot;:&quot;s3&quot;}\""
                                          << "val=\"{&quot;Пароль&quot;:***}\"";
    QTest::newRow("form") << "user=a&passwd=s3&x=1" << "user=a&passwd=***&x=1";
    QTest::newRow("query") << "/cgi?token=abc" << "/cgi?token=***";
    QTest::newRow("encoded form names") << "u=a&%70assword=s3&%2574%6Fken=t&my+pwd=p&n=%70"
                                        << "u=a&%70assword=***&%2574%6Fken=***&my+pwd=***&n=%70";
    QTest::newRow("escaped json name") << "{\"\\u0070assword\":\"s3\",\"n\":\"\\u0070\"}"
                                       << "{\"\\u0070assword\":***,\"n\":\"\\u0070\"}";
    QTest::newRow("escaped json name in an attribute") << "val=\"{&quot;\\u0070wd&quot;:&quot;s3&quot;}\""
                                                       << "val=\"{&quot;\\u0070wd&quot;:***}\"";
    QTest::newRow("debug map") << "QMap((\"password\", QVariant(QString, \"s3\"))(\"u\", QVariant(int, 1)))"
                               << "QMap((\"password\", QVariant(QString, ***))(\"u\", QVariant(int, 1)))";
    QTest::newRow("publisher key and exchange secret")
        << "<param name=\"aPublisherKey\" val=\"k1\"/><param name=\"pK\" val=\"k2\"/>"
        << "<param name=\"aPublisherKey\" val=\"***\"/><param name=\"pK\" val=\"***\"/>";
    QTest::newRow("nothing secret") << "<param name=\"AppName\" val=\"pass\"/>"
                                    << "<param name=\"AppName\" val=\"pass\"/>";
}

void NetEngineHostileTest::secretsAreMasked()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(zvnet::maskSecrets(text), expected);
    // A secret across the cut of an excerpt is masked whole.
    const QString longText = QString(500, QLatin1Char('x')) + QStringLiteral("&password=") + QString(600, 'S');
    const QString excerpt = zvnet::logExcerpt(longText, 512);
    QVERIFY(!excerpt.contains(QStringLiteral("SSS")));
    QVERIFY(excerpt.endsWith(QStringLiteral("(1110 characters)")));
}

void NetEngineHostileTest::compressedAnswersAreBounded()
{
    const QByteArray plain(3 * 1024 * 1024, 'z');
    const QByteArray packed = qCompress(plain);
    bool ok = false;
    QCOMPARE(zvnet::boundedUncompress(packed, plain.size(), &ok), plain);
    QVERIFY(ok);
    // A bomb: stated size honest but beyond the bound, or lied about.
    QVERIFY(zvnet::boundedUncompress(packed, plain.size() - 1, &ok).isEmpty());
    QVERIFY(!ok);
    QByteArray lying = packed;
    lying[0] = 0;
    lying[1] = 0;
    lying[2] = 0;
    lying[3] = 16;
    QVERIFY(zvnet::boundedUncompress(lying, 1024 * 1024, &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(zvnet::boundedUncompress(QByteArray("\0\0\0\4garbage", 11), 1024, &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(zvnet::boundedUncompress(packed.left(packed.size() / 2), plain.size(), &ok).isEmpty());
    QVERIFY(!ok);
}

void NetEngineHostileTest::httpAnswersAreBoundedAndTimed()
{
    HttpStub stub;
    QByteArray body(5 * 1024 * 1024, 'a');
    bool answer = false;
    stub.handler = [&](const HttpStubRequest &) {
        HttpStubResponse r;
        if (!answer)
            r.status = 0; // never answers
        r.body = body;
        return r;
    };
    // The stub drops every connection after a while, so that a wait that
    // ignores the limit ends, late, instead of hanging the test; a request
    // its limit ended is the one that closed its connection.
    QTimer dropper;
    QObject::connect(&dropper, &QTimer::timeout, &stub, &HttpStub::dropConnections);
    dropper.start(waitMs);
    HttpRequest silent(stub.url());
    silent.setTimeout(500);
    const QVariantMap none = silent.execute();
    QCOMPARE(none.value(QStringLiteral("raw")).toString(), QString());
    QCOMPARE(stub.requests.size(), 1);
    QTRY_COMPARE(stub.closedByClient, 1);
    QCOMPARE(stub.dropped, 0);

    // With the Negotiate step on, the limit covers the probe as well: a
    // server that never answers it no longer holds the request for ever.
    HttpRequest silentNegotiate(stub.url());
    silentNegotiate.setUseKerberos(true, QStringLiteral("HTTP/app.zv.test"));
    silentNegotiate.setContentData("x");
    silentNegotiate.setTimeout(500);
    dropper.start(waitMs);
    QCOMPARE(silentNegotiate.execute().value(QStringLiteral("raw")).toString(), QString());
    QCOMPARE(stub.requests.size(), 2);
    QTRY_COMPARE(stub.closedByClient, 2);
    QCOMPARE(stub.dropped, 0);
    dropper.stop();

    answer = true;
    HttpRequest large(stub.url());
    large.setTimeout(waitMs);
    large.setMaxAnswerSize(1024 * 1024);
    QCOMPARE(large.execute().value(QStringLiteral("raw")).toString(), QString());
    HttpRequest fits(stub.url());
    fits.setTimeout(waitMs);
    QCOMPARE(fits.execute().value(QStringLiteral("raw")).toString().size(), body.size());
}

QTEST_GUILESS_MAIN(NetEngineHostileTest)
#include "tst_netenginehostile.moc"
