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
    void aClientOfACrowdedAddressDownloads();
    void nonReadersStayWithinThePendingCap();

private:
    bool startHost(QProcess &host, int &port, const QStringList &more = {});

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

bool UpdateDownloadsTest::startHost(QProcess &host, int &port, const QStringList &more)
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
    v.locations.append({v.current, build, QString()});
    c.versions = {v};
    p.components = {c};
    products.products = {p};
    const QString config = work.filePath(QStringLiteral("config.xml"));
    port = freePort();
    if (!writeConfig(config, QStringLiteral("upd"), port, work.filePath(QStringLiteral("data")), products))
        return false;
    host.start(QStringLiteral(ZV_UPDATE_HOST), QStringList{QStringLiteral("--config"), config} + more);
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

namespace {
// Peers from the given addresses (round robin) that register, ask for the
// build and never read.
std::vector<int> nonReaders(int port, const QList<QByteArray> &sources, int count, const QByteArray &prefix,
                            int askAfterMs = 0)
{
    std::vector<int> fds;
    QList<QByteArray> asks;
    for (int i = 0; i < count; ++i) {
        const int fd = rawConnect(sources.at(i % sources.size()).constData(), quint16(port));
        if (fd < 0)
            return {};
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        const QByteArray name = prefix + QByteArray::number(i);
        if (!rawSend(fd, rawLine(name, "-", "x", "REG", "REG") + (askAfterMs > 0 ? QByteArray() : askBuild(name))))
            return {};
        fds.push_back(fd);
        asks.append(askBuild(name));
    }
    if (askAfterMs > 0) {
        QTest::qWait(askAfterMs);
        for (size_t i = 0; i < fds.size(); ++i)
            if (!rawSend(fds.at(i), asks.at(int(i))))
                return {};
    }
    return fds;
}

// Downloads the build as a client of 127.0.0.1; the milliseconds it took,
// or -1 when it did not arrive within waitMs or was not the build.
qint64 download(int port, const QString &build, int waitMs)
{
    UpdateClientSync sync(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), port, false);
    bool done = false;
    UpdateInfo *result = nullptr;
    QObject::connect(&sync, &UpdateClientSync::updateFinished, [&](UpdateInfo *got) {
        done = true;
        result = got;
    });
    QElapsedTimer timer;
    timer.start();
    sync.checkForUpdates(QStringLiteral("Sklad"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                         QStringLiteral("x86_64"), QStringLiteral("3.0.0.0"));
    const bool arrived = QTest::qWaitFor([&] { return done; }, waitMs);
    const qint64 ms = timer.elapsed();
    const bool same = arrived && result && sha256(result->filePath) == sha256(build);
    if (result)
        QFile::remove(result->filePath);
    delete result;
    return same ? ms : -1;
}
} // namespace

// Four peers of the client's own address ask for the build and never read:
// once they have taken nothing for a second their downloads no longer hold
// the address's places, and the client downloads at once. (They held all
// four places until the stall time-out dropped them: the client waited
// 27.6 s. The places were counted by the address text a connection shows,
// its host name once the look-up had answered, so peers that asked before
// it and after it counted apart.)
void UpdateDownloadsTest::aClientOfACrowdedAddressDownloads()
{
    QProcess host;
    int port = 0;
    QVERIFY(startHost(host, port));
    // They ask once the server knows their host name, as it knows the
    // client's when it asks.
    const std::vector<int> fds = nonReaders(port, {"127.0.0.1"}, 4, "Crowd", 1000);
    QCOMPARE(int(fds.size()), 4);
    QTest::qWait(1500);
    const qint64 ms = download(port, build, 20000);
    qInfo("the client of an address with four non-readers downloaded 20 MiB in %lld ms", ms);
    QVERIFY(ms >= 0);
    host.terminate();
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitCode(), 0);
    for (int fd : fds)
        ::close(fd);
}

// 48 peers from 16 addresses ask for the build and never read, with the
// host's cap of all pending output at 24 MiB: what their queues and
// sockets hold stays within it, the ones holding the most are dropped, and
// a client still downloads beside them; the host's peak grows by less than
// the cap and 56 MiB (threads, the blocks being made, the client's
// download). Before, the sockets' part was neither counted nor held back,
// and the allocator kept the freed blocks: the host grew by 200-250 MB.
void UpdateDownloadsTest::nonReadersStayWithinThePendingCap()
{
    QProcess host;
    int port = 0;
    QVERIFY(startHost(host, port, {QStringLiteral("--max-pending"), QStringLiteral("24")}));
    QTest::qWait(300);
    const qint64 base = zvnettest::procStatus(host.processId(), "VmHWM");
    QList<QByteArray> sources;
    for (int a = 1; a <= 16; ++a)
        sources << "127.0.5." + QByteArray::number(a);
    const std::vector<int> fds = nonReaders(port, sources, 48, "Cap");
    QCOMPARE(int(fds.size()), 48);
    QTest::qWait(4000);
    const qint64 ms = download(port, build, 20000);
    const qint64 growth = zvnettest::procStatus(host.processId(), "VmHWM") - base;
    int dropped = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLRDHUP, 0};
        dropped += ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) ? 1 : 0;
    }
    qInfo("48 non-readers of 16 addresses, cap 24 MiB: host peak grew %lld kB, %d of them dropped; a client "
          "downloaded 20 MiB in %lld ms",
          growth, dropped, ms);
    QVERIFY(ms >= 0);
    QVERIFY2(growth < 80 * 1024, qPrintable(QString::number(growth)));
    host.terminate();
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitCode(), 0);
    for (int fd : fds)
        ::close(fd);
}

QTEST_GUILESS_MAIN(UpdateDownloadsTest)
#include "tst_updatedownloads.moc"
