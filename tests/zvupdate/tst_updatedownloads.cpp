// The update server's host program (the real one, on 127.0.0.1) against
// peers that ask for a 20 MiB build and never read it. A download to such a
// peer suspends itself once a little is queued, so it holds no worker and no
// running place until the stall time-out drops the peer; the downloads are
// bounded besides: one per peer (a second is refused) and a few per source
// address. A well-behaved client still gets the product data, and a build,
// while 25 of them wait, from one address or from 25.
#include "hostilepeer.h"
#include "systemutils.h"
#include "updateclientbase.h"
#include "updatecommands.h"
#include "updatetestutil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <vector>

using namespace zvupdatetest;
using zvnettest::rawConnect;
using zvnettest::rawLine;
using zvnettest::rawReadUntil;
using zvnettest::rawSend;

namespace {

const QByteArray askBuild(const QByteArray &sender)
{
    return rawLine(sender, "upd", "", "", "cGetUpdate",
                   "<param name=\"aProductName\" val=\"Sklad\"/><param name=\"aComponentName\" "
                   "val=\"dbviewer\"/><param name=\"aPlatformName\" val=\"Linux\"/><param "
                   "name=\"aArchitectureName\" val=\"x86_64\"/><param name=\"aVersion\" "
                   "val=\"4.0.0.0\"/>");
}

} // namespace

class UpdateDownloadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nonReadersDoNotStarveOthers_data();
    void nonReadersDoNotStarveOthers();
    void aSecondDownloadOfOnePeerIsRefused();

private:
    bool startHost(QProcess &host, int &port);

    SystemUtils utils;
    QTemporaryDir work;
    QString build;
};

void UpdateDownloadsTest::initTestCase()
{
    QVERIFY(work.isValid());
    build = work.filePath(QStringLiteral("build.run"));
    QVERIFY(writeRandomFile(build, 20 * 1024 * 1024));
}

bool UpdateDownloadsTest::startHost(QProcess &host, int &port)
{
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Sklad");
    ProductComponent c;
    c.name = QStringLiteral("dbviewer");
    ComponentVersion v;
    v.platform = QStringLiteral("Linux");
    v.architecture = QStringLiteral("x86_64");
    v.current = BuildVersion::fromString(QStringLiteral("4.0.0.0"));
    v.locations.append({v.current, build});
    c.versions = {v};
    p.components = {c};
    products.products = {p};
    const QString config = work.filePath(QStringLiteral("config.xml"));
    port = freePort();
    if (!writeConfig(config, QStringLiteral("upd"), port, work.filePath(QStringLiteral("data")), products))
        return false;
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    if (!host.waitForStarted(10000) || !QTest::qWaitFor([&] { return host.canReadLine(); }, 20000))
        return false;
    return host.readLine().startsWith("listening");
}

void UpdateDownloadsTest::nonReadersDoNotStarveOthers_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<bool>("buildToo");
    // From one address they hold a few places of that address only; from
    // 25 addresses each holds one, and none of them a worker: the client
    // downloads at once either way.
    QTest::newRow("25 peers, one address") << 1 << true;
    QTest::newRow("25 peers, 25 addresses") << 25 << true;
}

void UpdateDownloadsTest::nonReadersDoNotStarveOthers()
{
    QFETCH(int, addresses);
    QFETCH(bool, buildToo);
    QProcess host;
    int port = 0;
    QVERIFY(startHost(host, port));
    std::vector<int> readers;
    for (int i = 0; i < 25; ++i) {
        const QByteArray source = "127.0.1." + QByteArray::number(1 + i % addresses);
        const int fd = rawConnect(source.constData(), quint16(port));
        QVERIFY(fd >= 0);
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        const QByteArray name = "N" + QByteArray::number(i);
        QVERIFY(rawSend(fd, rawLine(name, "-", "x", "REG", "REG") + askBuild(name)));
        readers.push_back(fd);
    }
    // Let the downloads fill the peers' queues and their workers wait.
    QTest::qWait(2000);

    NetEngine *client = connectClient(QStringLiteral("asker"), QStringLiteral("upd"), port);
    QVERIFY(client);
    Command info(QString(), QString(), QString(), QString(), QStringLiteral("cGetServerProductsInfo"));
    QElapsedTimer timer;
    timer.start();
    // Well within the 30 s the waiting workers are held.
    QVERIFY(client->sendCommandAndWaitCommand(Command(QStringLiteral("asker"), QStringLiteral("upd"), QString(),
                                                      QString(), QStringLiteral("cGetServerProductsInfo")),
                                              info, 15));
    qInfo("product info answered in %lld ms beside 25 readers of nothing from %d address(es)", timer.elapsed(),
          addresses);
    QVERIFY(info.GetArgument(QStringLiteral("aProductsInfo")).toRaw().contains("Sklad"));
    closeClient(client);

    if (buildToo) {
        UpdateClientSync sync(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), port, false);
        bool done = false;
        UpdateInfo *result = nullptr;
        QObject::connect(&sync, &UpdateClientSync::updateFinished, [&](UpdateInfo *got) {
            done = true;
            result = got;
        });
        timer.restart();
        sync.checkForUpdates(QStringLiteral("Sklad"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                             QStringLiteral("x86_64"), QStringLiteral("3.0.0.0"));
        QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));
        QVERIFY2(result, qPrintable(sync.getClient() ? sync.getClient()->getErrorText() : QString()));
        qInfo("build of 20 MiB downloaded in %lld ms beside them", timer.elapsed());
        QCOMPARE(sha256(result->filePath), sha256(build));
        QFile::remove(result->filePath);
        delete result;
    }

    host.terminate();
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitCode(), 0);
    for (int fd : readers)
        ::close(fd);
}

// A peer that asks for the build again while its first download runs is
// told so at once; its first download goes on.
void UpdateDownloadsTest::aSecondDownloadOfOnePeerIsRefused()
{
    QProcess host;
    int port = 0;
    QVERIFY(startHost(host, port));
    const int fd = rawConnect("127.0.0.1", quint16(port), 10000);
    QVERIFY(fd >= 0);
    QVERIFY(rawSend(fd, rawLine("Twice", "-", "x", "REG", "REG") + askBuild("Twice") + askBuild("Twice")));
    QByteArray got = rawReadUntil(fd, zvupdate::resultDownloadBusy, 20000);
    QVERIFY2(got.contains(zvupdate::resultDownloadBusy), got.right(300).constData());
    got += rawReadUntil(fd, "cGetUpdateRsp", 20000);
    QVERIFY(got.contains("cGetUpdateRsp"));
    // The refusal is the only answer to the second ask: one refusal in all.
    QCOMPARE(got.count(zvupdate::resultDownloadBusy), 1);
    // Asked again once the download has filled the peer's queue (it reads
    // nothing meanwhile): still told so, behind the queued blocks.
    QTest::qWait(1000);
    QVERIFY(rawSend(fd, askBuild("Twice")));
    got = rawReadUntil(fd, zvupdate::resultDownloadBusy, 20000);
    QVERIFY2(got.contains(zvupdate::resultDownloadBusy), got.right(300).constData());
    ::close(fd);
    host.terminate();
    QVERIFY(host.waitForFinished(20000));
}

QTEST_GUILESS_MAIN(UpdateDownloadsTest)
#include "tst_updatedownloads.moc"
