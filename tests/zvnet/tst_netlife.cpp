#include "netclient.h"
#include "netserver.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <thread>

using zvnettest::Collector;

namespace {

// A server that answers a client's registration (as the hub named sender)
// and keeps every byte it hears; it says nothing else.
class RegisteringPeer : public QObject
{
public:
    explicit RegisteringPeer(const char *sender)
    {
        const QByteArray answer = QByteArray("<cmd sender=\"") + sender
                                  + "\" receiver=\"C\" index=\"x\"><body type=\"RSC\" cmd=\"-\"/></cmd>\n";
        connect(&server, &QTcpServer::newConnection, this, [this, answer] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this, answer] {
                const QByteArray bytes = peer->readAll();
                heard += bytes;
                if (bytes.contains("cmd=\"REG\""))
                    peer->write(answer);
            });
        });
    }
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server.serverPort(); }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray heard;
};

} // namespace

// The keep-alive checks of both sides against a peer that stays silent.
// Each test waits out the life timers (about 20 s), bounded by its limits.
class NetLifeTest : public QObject
{
    Q_OBJECT

private slots:
    void clientCountsASilentServerAsLost();
    void serverClosesASilentClient();
    void exitFromAnotherThreadStopsTheLifeTimer();

private:
    SystemUtils utils;
};

void NetLifeTest::clientCountsASilentServerAsLost()
{
    // A server that answers the registration and then says nothing.
    RegisteringPeer silent("Quiet");
    QVERIFY(silent.listen());
    const QByteArray &heard = silent.heard;

    NetClient client(QStringLiteral("C"), QStringLiteral("127.0.0.1"), silent.port(), 1, 100, false);
    client.CreateLifeTimer();
    QSignalSpy lost(&client, &NetClient::ParentDisconnect);
    QSignalSpy registered(&client, &NetClient::ParentRegister);
    client.Init();
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 40000);
    QCOMPARE(heard.count("cmd=\"TEST\""), 5);
    QVERIFY(heard.contains("<cmd sender=\"C\" receiver=\"Quiet\" index=\"\"><body type=\"CORE\" cmd=\"TEST\"/>"));
    QVERIFY(!client.HaveConnection());

    // Any line brings the link back.
    silent.peer->write("\n");
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 2, 10000);
    QVERIFY(client.HaveConnection());
    client.Exit();
}

// Exit may be called from any thread: called from one that is not the
// client's, the leave runs in the client's thread, so the life timer stops
// (a timer is stopped only in its own thread) and the socket closes there.
void NetLifeTest::exitFromAnotherThreadStopsTheLifeTimer()
{
    RegisteringPeer hub("Hub");
    QVERIFY(hub.listen());
    const QByteArray &heard = hub.heard;
    NetClient client(QStringLiteral("C"), QStringLiteral("127.0.0.1"), hub.port(), 1, 100, false);
    client.CreateLifeTimer();
    QSignalSpy registered(&client, &NetClient::ParentRegister);
    client.Init();
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 10000);
    QTimer *lifeTimer = client.findChild<QTimer *>();
    QVERIFY(lifeTimer);
    QVERIFY(lifeTimer->isActive());

    QSignalSpy exited(&client, &NetClient::Exited);
    std::thread other([&client] { client.Exit(); });
    other.join();
    QTRY_COMPARE_WITH_TIMEOUT(exited.count(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(heard.contains("cmd=\"UNREG\""), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!lifeTimer->isActive(), 10000);
    QCOMPARE(heard.count("cmd=\"TEST\""), 0);
}

void NetLifeTest::serverClosesASilentClient()
{
    NetServer server(QStringLiteral("Srv"), 0);
    server.SetLifeTimersStartTime(1);
    Collector disconnected, events;
    connect(&server, &NetServer::ProcDisconnected, &disconnected, &Collector::onName, Qt::QueuedConnection);
    connect(&server, QOverload<QString, Argument>::of(&NetServer::SendEvent), &events, &Collector::onEvent,
            Qt::QueuedConnection);
    QVERIFY(server.Init());

    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(raw.waitForConnected(10000));
    raw.write("<cmd sender=\"app:ws:1\" receiver=\"-\" index=\"x\"><body type=\"REG\" cmd=\"REG\"/></cmd>\n");
    QByteArray heard;
    connect(&raw, &QTcpSocket::readyRead, this, [&] { heard += raw.readAll(); });
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.names, QStringList{QStringLiteral("app:ws:1")}, 40000);
    QCOMPARE(heard.count("cmd=\"TEST\""), 4);
    // A three-part name that fell silent did not leave in order.
    Argument discon;
    for (const auto &e : events.events)
        if (e.first == QLatin1String("DISCON"))
            discon = e.second;
    QCOMPARE(discon.GetArgument(QStringLiteral("Result")).toString(), QStringLiteral("0"));
    server.Exit();
}

QTEST_GUILESS_MAIN(NetLifeTest)
#include "tst_netlife.moc"
