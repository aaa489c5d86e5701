// The update server's host program (the real one, on 127.0.0.1) against a
// peer that names another connected client as the sender of its requests,
// and against peers that ask what the server knows of others: answers and
// builds go back on the connection a request came on, the connection tree
// names the asker alone, nothing is relayed from peer to peer, and the
// products text carries the builds' names, not the server's paths.
#include "hostilepeer.h"
#include "systemutils.h"
#include "updateclientbase.h"
#include "updatecommands.h"
#include "updatetestutil.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace zvupdatetest;
using zvnettest::rawConnect;
using zvnettest::rawLine;
using zvnettest::rawRead;
using zvnettest::rawReadUntil;
using zvnettest::rawSend;

namespace {
const int waitMs = 20000;
}

class UpdatePeersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answersGoToTheAskingConnection_data();
    void answersGoToTheAskingConnection();
    void peersLearnNothingOfOthers();

private:
    // A raw peer registered under the name from the source address; -1 when
    // the server did not confirm the registration.
    int registeredPeer(const char *source, const QByteArray &name);

    SystemUtils utils;
    QTemporaryDir work;
    QProcess host;
    int port = 0;
    QString dataDir;
    QString inData;
    QString outside;
};

void UpdatePeersTest::initTestCase()
{
    QVERIFY(work.isValid());
    dataDir = work.filePath(QStringLiteral("data"));
    // One build in the data directory where the server stores what it
    // receives, an older one kept elsewhere.
    const QString place = dataDir + QStringLiteral("/Sklad/dbviewer/Linux_x86_64/4/0/0/0");
    QVERIFY(QDir().mkpath(place));
    inData = place + QStringLiteral("/dbviewer.run");
    outside = work.filePath(QStringLiteral("kept/old.run"));
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("kept"))));
    QVERIFY(writeRandomFile(inData, 2 * 1024 * 1024 + 17));
    QVERIFY(writeRandomFile(outside, 1000));
    UpdateServerProducts products;
    products.products = {productWithBuilds(QStringLiteral("Sklad"), QStringLiteral("dbviewer"),
                                           {{QStringLiteral("3.0.0.0"), outside}, {QStringLiteral("4.0.0.0"), inData}})};
    const QString config = work.filePath(QStringLiteral("config.xml"));
    port = freePort();
    QVERIFY(writeConfig(config, QStringLiteral("upd"), port, dataDir, products));
    QVERIFY(startUpdateHost(host, QStringLiteral(ZV_UPDATE_HOST), config));
}

void UpdatePeersTest::cleanupTestCase()
{
    host.terminate();
    QVERIFY(host.waitForFinished(waitMs));
    QCOMPARE(host.exitCode(), 0);
}

int UpdatePeersTest::registeredPeer(const char *source, const QByteArray &name)
{
    const int fd = rawConnect(source, quint16(port), 5000);
    if (fd < 0)
        return -1;
    if (!rawSend(fd, rawLine(name, "-", "x", "REG", "REG")) || !rawReadUntil(fd, "RSC", waitMs).contains("RSC")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void UpdatePeersTest::answersGoToTheAskingConnection_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("lookup") << QByteArray("cGetListUpdates") << QByteArray("Sklad") << QByteArray()
                            << QByteArray("aResultSuccess");
    QTest::newRow("lookup refused") << QByteArray("cGetListUpdates") << QByteArray("Nope") << QByteArray()
                                    << QByteArray("aResultProductNotFound");
    QTest::newRow("products") << QByteArray("cGetServerProductsInfo") << QByteArray() << QByteArray()
                              << QByteArray("aProductsInfo");
    QTest::newRow("download") << QByteArray("cGetUpdate") << QByteArray("Sklad") << QByteArray("4.0.0.0")
                              << QByteArray("cGetUpdateRsp");
    QTest::newRow("download refused") << QByteArray("cGetUpdate") << QByteArray("Sklad") << QByteArray("9.9.9.9")
                                      << QByteArray("aResultBuildLocationNotFound");
}

// A peer naming a connected client as the sender gets the answer (or the
// build) itself; the named client gets nothing.
void UpdatePeersTest::answersGoToTheAskingConnection()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, product);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, answer);
    static int round = 0;
    const QByteArray victimName = "Victim" + QByteArray::number(++round);
    const QByteArray evilName = "Evil" + QByteArray::number(round);
    const int victim = registeredPeer("127.0.1.1", victimName);
    const int evil = registeredPeer("127.0.1.2", evilName);
    QVERIFY(victim >= 0 && evil >= 0);
    const QByteArray request = product.isEmpty()
                                   ? rawLine(victimName, "upd", "", "", command)
                                   : rawUpdateRequest(victimName, "upd", command, product, "dbviewer", version);
    QVERIFY(rawSend(evil, request));
    QByteArray got = rawReadUntil(evil, answer, waitMs);
    QVERIFY2(got.contains(answer), got.right(300).constData());
    if (answer == "cGetUpdateRsp") {
        // The whole build came to the asker: its three blocks.
        const QByteArray last = "<param name=\"aBlockCount\" val=\"3\"/><param name=\"aBlockCount\" val=\"3\"/>";
        got += rawReadUntil(evil, last, waitMs);
        QVERIFY(got.contains(last));
    }
    // The answer was addressed to the connection it went to.
    QVERIFY2(got.contains("receiver=\"" + evilName + "\""), got.left(300).constData());
    const QByteArray other = rawRead(victim, 500);
    QVERIFY2(other.isEmpty(), other.left(300).constData());
    ::close(victim);
    ::close(evil);
}

// The tree names the asker alone, a command for another peer reaches it not,
// and the products text names the builds by their places in the data
// directory (or by file name), never by the server's paths. A client still
// finds and downloads the build.
void UpdatePeersTest::peersLearnNothingOfOthers()
{
    const int a = registeredPeer("127.0.1.3", "PeerA");
    const int b = registeredPeer("127.0.1.4", "PeerB");
    QVERIFY(a >= 0 && b >= 0);
    QVERIFY(rawSend(a, rawLine("PeerA", "upd", "t", "MSG", "TREE")));
    const QByteArray treeLine = rawReadUntil(a, "</cmd>", waitMs);
    Command tree;
    QVERIFY2(tree.ParseXml(QString::fromUtf8(treeLine.left(treeLine.indexOf('\n')))), treeLine.constData());
    QCOMPARE(tree.GetArgument(QStringLiteral("Parent")).toString(), QStringLiteral("upd"));
    const QList<Argument> procs = tree.GetArgs(QStringLiteral("Proc"));
    QCOMPARE(procs.size(), 1);
    QCOMPARE(procs.at(0).toString(), QStringLiteral("PeerA"));
    QVERIFY2(!treeLine.contains("PeerB") && !treeLine.contains("127.0.1.4"), treeLine.constData());

    // A forged answer pushed through the server to another peer.
    QVERIFY(rawSend(a, rawLine("PeerA", "PeerB", "r", "MSG", "cGetListUpdates",
                               "<param name=\"aResultCode\" val=\"aResultSuccess\"/>")));
    QVERIFY(rawSend(a, rawLine("PeerA", "upd", "", "", "cGetServerProductsInfo")));
    const QByteArray info = rawReadUntil(a, "</cmd>", waitMs);
    Command answer;
    QVERIFY2(answer.ParseXml(QString::fromUtf8(info.left(info.indexOf('\n')))), info.left(300).constData());
    const QByteArray text = answer.GetArgument(QStringLiteral("aProductsInfo")).toRaw();
    QVERIFY2(text.contains("<products"), info.left(300).constData());
    QVERIFY2(!text.contains(QFile::encodeName(work.path())), text.constData());
    QVERIFY2(text.contains(">Sklad/dbviewer/Linux_x86_64/4/0/0/0/dbviewer.run<"), text.constData());
    QVERIFY2(text.contains(">old.run<"), text.constData());
    const QByteArray toB = rawRead(b, 500);
    QVERIFY2(toB.isEmpty(), toB.constData());
    ::close(a);
    ::close(b);

    UpdateClientSync sync(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), port, false);
    bool done = false;
    UpdateInfo *result = nullptr;
    QObject::connect(&sync, &UpdateClientSync::updateFinished, [&](UpdateInfo *got) {
        done = true;
        result = got;
    });
    sync.checkForUpdates(QStringLiteral("Sklad"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                         QStringLiteral("x86_64"), QStringLiteral("3.0.0.0"));
    QVERIFY(QTest::qWaitFor([&] { return done; }, waitMs));
    QVERIFY2(result, qPrintable(sync.getClient() ? sync.getClient()->getErrorText() : QString()));
    QCOMPARE(sha256(result->filePath), sha256(inData));
    QFile::remove(result->filePath);
    delete result;
}

QTEST_GUILESS_MAIN(UpdatePeersTest)
#include "tst_updatepeers.moc"
