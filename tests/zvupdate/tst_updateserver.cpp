// The update server on 127.0.0.1 with real clients and publishers: upload,
// current version, offer and download, refusals, twenty parallel
// downloads, a taken port, a broken configuration, failed moves of a
// received build and the synchronizer.

#include "netenginefiletransmitter.h"
#include "systemutils.h"
#include "taskpool.h"
#include "updateclientbase.h"
#include "updateserverbase.h"
#include "updatetestutil.h"
#include "zoneswap.h"

#include <QDir>
#include <QTemporaryDir>

#include <ctime>

using namespace zvupdatetest;

namespace {
const qint64 MiB = 1048576;
const int waitMs = 30000;

struct Server
{
    UpdateServerBase *base = nullptr;
    int port = 0;
    QString dir;
    QString config;
};

UpdateInfo *buildInfo(const QString &version, const QString &path)
{
    return new UpdateInfo{QStringLiteral("Склад"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                          QStringLiteral("x86_64"), version, path, QString()};
}

Command request(const QString &from, const QString &to, const QString &name, const QStringList &args)
{
    static const QStringList names{"aProductName", "aComponentName", "aPlatformName", "aArchitectureName",
                                   "aVersion"};
    Command c(from, to, QString(), QString(), name);
    for (int i = 0; i < args.size(); ++i)
        c.AddArgument(names.at(i), args.at(i));
    if (name == QLatin1String("cSetCurrentVersion"))
        c.AddArgument(QStringLiteral("aPublisherKey"), publisherKey());
    return c;
}

// Runs one unattended check to its end; the received record or null.
// A check that does not finish in time is an error of its own, so a caller
// that expects no offer does not take the silence for one.
UpdateInfo *runCheck(int port, const QString &current, QString *error)
{
    error->clear();
    UpdateClientSync client(QStringLiteral("upd"), QStringLiteral("127.0.0.1"), port, false);
    bool done = false;
    UpdateInfo *result = nullptr;
    QObject::connect(&client, &UpdateClientSync::updateFinished, [&](UpdateInfo *info) {
        done = true;
        result = info;
    });
    client.checkForUpdates(QStringLiteral("Склад"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                           QStringLiteral("x86_64"), current);
    if (!QTest::qWaitFor([&] { return done; }, waitMs)) {
        *error = QStringLiteral("the update check did not finish");
        return nullptr;
    }
    if (client.getClient())
        *error = client.getClient()->getErrorText();
    return result;
}

const ComponentVersion *entry(const UpdateServerBase *server)
{
    const UpdateServerSettings *s = server->getSettings();
    for (const Product &p : s->products.products)
        if (p.name == QStringLiteral("Склад"))
            for (const ProductComponent &c : p.components)
                if (c.name == QLatin1String("dbviewer"))
                    for (const ComponentVersion &v : c.versions)
                        if (v.platform == QLatin1String("Linux"))
                            return &v;
    return nullptr;
}
} // namespace

class UpdateServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void uploadOfferAndDownload();
    void lookupRefusals_data();
    void lookupRefusals();
    void hostileUploadIsRefused_data();
    void hostileUploadIsRefused();
    void twentyClientsAtOnce();
    void poolGivesEachWaitingTaskAThread();
    void takenPortAnswersFalse();
    void brokenConfigurationIsKept();
    void aFailedMoveLeavesTheBuildFile_data();
    void aFailedMoveLeavesTheBuildFile();
    void aFailedMoveChangesNoEntry();
    void synchronizerFetchesNewerBuild();
    void aSkippedStartTimeStillMovesOn_data();
    void aSkippedStartTimeStillMovesOn();

private:
    Server startServer(const QString &name, const UpdateServerProducts &products = UpdateServerProducts(),
                       const QList<UpdateServer> &upstream = QList<UpdateServer>(), bool syncAtStart = false);
    bool upload(const Server &server, const QString &version, const QString &path);

    SystemUtils utils;
    QTemporaryDir work;
    QList<UpdateServerBase *> servers;
    int serial = 0;
};

void UpdateServerTest::initTestCase()
{
    QVERIFY(work.isValid());
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("tmp"))));
    qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));
}

void UpdateServerTest::cleanup()
{
    for (UpdateServerBase *s : servers) {
        s->stop();
        QTest::qWait(50);
        delete s;
    }
    servers.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Server UpdateServerTest::startServer(const QString &name, const UpdateServerProducts &products,
                                     const QList<UpdateServer> &upstream, bool syncAtStart)
{
    Server s;
    s.dir = work.filePath(QStringLiteral("server%1").arg(++serial));
    QDir().mkpath(s.dir);
    s.port = freePort();
    s.config = s.dir + QStringLiteral("/config.xml");
    if (!writeConfig(s.config, name, s.port, s.dir + QStringLiteral("/data"), products, upstream))
        return Server();
    s.base = new UpdateServerBase;
    servers.append(s.base);
    s.base->setConfigFilePath(s.config);
    s.base->setSynchronizerInterval(200);
    s.base->setSynchronizeAtStart(syncAtStart);
    if (!s.base->start())
        s.base = nullptr;
    return s;
}

bool UpdateServerTest::upload(const Server &server, const QString &version, const QString &path)
{
    NetEngine *publisher = connectClient(QStringLiteral("publisher%1").arg(++serial),
                                         server.base->getSettings()->general.serverName, server.port);
    if (!publisher)
        return false;
    NetEngineFileTransmitter sender(buildInfo(version, path));
    sender.setWaitConfirmation();
    sender.setPublisherKey(publisherKey());
    const bool sent = sender.send(publisher, publisher->selfName(), server.base->getSettings()->general.serverName);
    closeClient(publisher);
    return sent;
}

void UpdateServerTest::uploadOfferAndDownload()
{
    Server s = startServer(QStringLiteral("upd"));
    QVERIFY(s.base);
    QVERIFY(s.base->listeningPort() == s.port);

    // 25 MiB and one byte: 26 blocks, each confirmed.
    const QString build = work.filePath(QStringLiteral("viewer-1.2.3.7.run"));
    QVERIFY(writeRandomFile(build, 25 * MiB + 1));
    QVERIFY(upload(s, QStringLiteral("1.2.3.7"), build));
    QTRY_VERIFY_WITH_TIMEOUT(entry(s.base), waitMs);
    const ComponentVersion *v = entry(s.base);
    QCOMPARE(v->current.toString(), QStringLiteral("1.2.3.7"));
    QVERIFY(!v->throwdown);
    QCOMPARE(v->locations.size(), 1);
    const QString stored = v->locations.at(0).path;
    QCOMPARE(stored, QDir(s.dir + QStringLiteral("/data")).filePath(QString::fromUtf8("Склад/dbviewer/Linux_x86_64/1/2/3/7/viewer-1.2.3.7.run")));
    QCOMPARE(sha256(stored), sha256(build));
    // The configuration file records the build.
    UpdateServerSettingsLoader loader(s.config);
    QScopedPointer<UpdateServerSettings> saved(loader.loadSettings());
    QVERIFY(saved);
    QCOMPARE(saved->products.products.value(0).components.value(0).versions.value(0).locations.value(0).path, stored);

    // An older client is offered the build and gets the same bytes.
    QString error;
    UpdateInfo *got = runCheck(s.port, QStringLiteral("1.2.3.6"), &error);
    QVERIFY2(got, qPrintable(error));
    QCOMPARE(got->version, QStringLiteral("1.2.3.7"));
    QCOMPARE(sha256(got->filePath), sha256(build));
    delete got;
    // Same version: no offer and no error.
    QVERIFY(!runCheck(s.port, QStringLiteral("1.2.3.7"), &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A second, newer build; then the publisher chooses the older one again.
    const QString newer = work.filePath(QStringLiteral("viewer-2.0.run"));
    QVERIFY(writeRandomFile(newer, 3000));
    QVERIFY(upload(s, QStringLiteral("2.0"), newer));
    QTRY_COMPARE_WITH_TIMEOUT(entry(s.base)->current.toString(), QStringLiteral("2.0.0.0"), waitMs);
    NetEngine *publisher = connectClient(QStringLiteral("chooser"), QStringLiteral("upd"), s.port);
    QVERIFY(publisher);
    const QStringList identity{QString::fromUtf8("Склад"), "dbviewer", "Linux", "x86_64"};
    // A version without a build changes nothing.
    QVERIFY(publisher->sendCommand(request("chooser", "upd", "cSetCurrentVersion", identity + QStringList{"9.9.9.9"})));
    QVERIFY(publisher->sendCommand(request("chooser", "upd", "cSetCurrentVersion", identity + QStringList{"1.2.3.7"})));
    QTRY_COMPARE_WITH_TIMEOUT(entry(s.base)->current.toString(), QStringLiteral("1.2.3.7"), waitMs);
    QVERIFY(entry(s.base)->throwdown);
    closeClient(publisher);
    // A client ahead of it is offered the roll-back.
    got = runCheck(s.port, QStringLiteral("2.0.0.0"), &error);
    QVERIFY2(got, qPrintable(error));
    QCOMPARE(got->version, QStringLiteral("1.2.3.7"));
    QCOMPARE(sha256(got->filePath), sha256(build));
    delete got;
}

void UpdateServerTest::lookupRefusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    const QString p = QString::fromUtf8("Склад");
    QTest::newRow("no product") << "cGetListUpdates" << QStringList{"Касса", "dbviewer", "Linux", "x86_64"}
                                << "aResultProductNotFound" << QString::fromUtf8("Не найдена информация о продукте \"Касса\"");
    QTest::newRow("no component") << "cGetListUpdates" << QStringList{p, "editor", "Linux", "x86_64"}
                                  << "aResultProductComponentNotFound"
                                  << QString::fromUtf8("Не найдена информация о компоненте \"editor\" продукта \"Склад\"");
    QTest::newRow("other architecture") << "cGetListUpdates" << QStringList{p, "dbviewer", "Linux", "arm64"}
                                        << "aResultComponentVersionNotFound"
                                        << QString::fromUtf8("Не найдена информация о версии компонента \"dbviewer\" продукта \"Склад\" для Linux arm64");
    QTest::newRow("no build of that version") << "cGetUpdate" << QStringList{p, "dbviewer", "Linux", "x86_64", "1.2.3.4"}
                                              << "aResultBuildLocationNotFound"
                                              << QString::fromUtf8("Не найдена информация о сборке компонента \"dbviewer\" продукта \"Склад\" для Linux x86_64 1.2.3.4");
    QTest::newRow("first entry answers") << "cGetListUpdates" << QStringList{p, "dbviewer", "Linux", "x86_64"}
                                         << "aResultSuccess" << QString();
}

void UpdateServerTest::lookupRefusals()
{
    QFETCH(QString, command);
    QFETCH(QStringList, args);
    QFETCH(QString, code);
    QFETCH(QString, text);
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Склад");
    ProductComponent c;
    c.name = QStringLiteral("dbviewer");
    ComponentVersion first;
    first.platform = QStringLiteral("Linux");
    first.architecture = QStringLiteral("x86_64");
    first.current = BuildVersion::fromString(QStringLiteral("1.2.3.5"));
    first.locations.append({first.current, QStringLiteral("/nowhere/b.run"), QString()});
    ComponentVersion second = first;
    second.current = BuildVersion::fromString(QStringLiteral("7.0"));
    c.versions = {first, second};
    p.components = {c};
    products.products = {p};
    Server s = startServer(QStringLiteral("upd"), products);
    QVERIFY(s.base);
    NetEngine *client = connectClient(QStringLiteral("asker"), QStringLiteral("upd"), s.port);
    QVERIFY(client);
    Command answer(QString(), QString(), QString(), QString(), command);
    QVERIFY(client->sendCommandAndWaitCommand(request("asker", "upd", command, args), answer, 20));
    QCOMPARE(answer.GetArgument(QStringLiteral("aResultCode")).toString(), code);
    QCOMPARE(answer.GetArgument(QStringLiteral("aResultText")).toString(), text);
    if (code == QLatin1String("aResultSuccess")) {
        QCOMPARE(answer.GetArgument(QStringLiteral("aVersion")).toString(), QStringLiteral("1.2.3.5"));
        QCOMPARE(answer.GetArgument(QStringLiteral("aThrowDown")).toString(), QStringLiteral("false"));
        // The products text travels as raw bytes.
        Command info(QString(), QString(), QString(), QString(), QStringLiteral("cGetServerProductsInfo"));
        QVERIFY(client->sendCommandAndWaitCommand(Command("asker", "upd", QString(), QString(), "cGetServerProductsInfo"),
                                                  info, 20));
        UpdateServerSettingsLoader loader;
        const UpdateServerProducts back = loader.productsFromString(
            QString::fromUtf8(info.GetArgument(QStringLiteral("aProductsInfo")).toRaw()));
        QCOMPARE(back.products.value(0).components.value(0).versions.size(), 2);
    }
    closeClient(client);
}

// Upload blocks that the server must refuse: the refusal comes back as the
// confirmation's result code and nothing is recorded.
void UpdateServerTest::hostileUploadIsRefused_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("size");
    QTest::newRow("repeated block") << QList<int>{1, 1} << 3 << qint64(0);
    QTest::newRow("out of order") << QList<int>{1, 3} << 3 << qint64(0);
    QTest::newRow("starts in the middle") << QList<int>{2} << 3 << qint64(0);
    QTest::newRow("count beyond the size") << QList<int>{1} << 3 << qint64(10);
}

void UpdateServerTest::hostileUploadIsRefused()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, count);
    QFETCH(qint64, size);
    Server s = startServer(QStringLiteral("upd"));
    QVERIFY(s.base);
    NetEngine *peer = connectClient(QStringLiteral("hostile"), QStringLiteral("upd"), s.port);
    QVERIFY(peer);
    if (size == 0)
        size = qint64(count - 1) * MiB + 10;
    for (int i = 0; i < numbers.size(); ++i) {
        const int n = numbers.at(i);
        Command block("hostile", "upd", QString(), QString(), "cGetUpdateRsp");
        const QStringList identity{QString::fromUtf8("Склад"), "dbviewer", "Linux", "x86_64", "6.6.6.6"};
        static const QStringList names{"aProductName", "aComponentName", "aPlatformName", "aArchitectureName",
                                       "aVersion"};
        for (int k = 0; k < names.size(); ++k)
            block.AddArgument(names.at(k), identity.at(k));
        block.AddArgument("aResultCode", "aResultSuccess");
        block.AddArgument("aFileName", "evil.run");
        block.AddArgument("aFileSize", QString::number(size));
        block.AddArgument("aBlockCount", QString::number(count));
        block.AddArgument("aBlockCount", QString::number(n));
        const QByteArray data(n < count ? int(MiB) : 10, 'e');
        block.AddArgument("aBlockDataSize", QString::number(data.size()));
        // A peer holding the publishers' key: the blocks themselves are bad.
        block.AddArgument("aPublisherKey", publisherKey());
        block.AddRawArgument("aBlockData", data);
        Command confirm(QString(), QString(), QStringLiteral("0"), QStringLiteral("MSG"), "cGetUpdateRspConfirm");
        QVERIFY(peer->sendCommandAndWaitCommand(block, confirm, 20));
        const bool last = i + 1 == numbers.size();
        QCOMPARE(confirm.GetArgument("aResultCode").toString(),
                 last ? QStringLiteral("aResultBlockRefused") : QStringLiteral("aResultSuccess"));
        if (last)
            QVERIFY(confirm.GetArgument("aResultText").toString().contains(QString::number(n)));
    }
    // Past the notice timer: no build recorded, no partial file kept.
    QTest::qWait(1500);
    QVERIFY(!entry(s.base));
    QVERIFY(!QFileInfo::exists(QDir(QDir::tempPath()).filePath(QString::fromUtf8("Склад/dbviewer/evil.run"))));
    QVERIFY(QDir(s.dir + QStringLiteral("/data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    closeClient(peer);
}

void UpdateServerTest::twentyClientsAtOnce()
{
    Server s = startServer(QStringLiteral("upd"));
    QVERIFY(s.base);
    const QString build = work.filePath(QStringLiteral("viewer-4.run"));
    QVERIFY(writeRandomFile(build, 3 * MiB + 17));
    QVERIFY(upload(s, QStringLiteral("4.0.0.0"), build));
    QTRY_VERIFY_WITH_TIMEOUT(entry(s.base), waitMs);
    const QByteArray expected = sha256(build);

    // Twenty plain clients each ask for the build and hash the blocks as
    // they come, checking their order.
    const int n = 20;
    QList<NetEngine *> clients;
    QVector<QCryptographicHash *> hashes;
    QVector<int> nextBlock(n, 1);
    QVector<bool> done(n, false);
    QVector<bool> broken(n, false);
    for (int i = 0; i < n; ++i) {
        NetEngine *c = connectClient(QStringLiteral("cl%1").arg(i), QStringLiteral("upd"), s.port);
        QVERIFY(c);
        clients.append(c);
        hashes.append(new QCryptographicHash(QCryptographicHash::Sha256));
        connect(c, &NetEngine::processCommand, this, [&, i](const Command &cmd) {
            if (cmd.Cmd() != QLatin1String("cGetUpdateRsp"))
                return;
            const QList<Argument> counts = cmd.GetArgs(QStringLiteral("aBlockCount"));
            if (counts.value(1).toString().toInt() != nextBlock[i])
                broken[i] = true;
            hashes[i]->addData(cmd.GetArgument(QStringLiteral("aBlockData")).toRaw());
            if (nextBlock[i]++ == counts.value(0).toString().toInt())
                done[i] = true;
        });
    }
    // A timer of the server's thread keeps ticking while the workers send.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(20);
    const QStringList args{QString::fromUtf8("Склад"), "dbviewer", "Linux", "x86_64", "4.0.0.0"};
    for (int i = 0; i < n; ++i)
        QVERIFY(clients.at(i)->sendCommand(request(clients.at(i)->selfName(), "upd", "cGetUpdate", args)));
    QVERIFY(QTest::qWaitFor([&] { return !done.contains(false); }, 120000));
    tick.stop();
    QVERIFY(ticks > 0);
    for (int i = 0; i < n; ++i) {
        QVERIFY(!broken.at(i));
        QCOMPARE(hashes.at(i)->result().toHex(), expected);
    }
    // The downloads ran side by side on the pool, never beyond 20 threads.
    QVERIFY(s.base->getPool()->threadCount() > 1);
    QVERIFY(s.base->getPool()->threadCount() <= 20);
    qDeleteAll(hashes);
    for (NetEngine *c : clients)
        closeClient(c);
}

namespace {
// A task that holds its worker until it is let go.
struct HeldTask : PoolTask
{
    HeldTask(const QString &from, QAtomicInt &started, QAtomicInt &release) : started(started), release(release)
    {
        sender = from;
    }
    void run(const QVariant &) override
    {
        started.ref();
        while (release.loadAcquire() == 0)
            QThread::msleep(1);
    }
    QAtomicInt &started;
    QAtomicInt &release;
};
} // namespace

// Sixteen tasks holding their workers (downloads to peers that read
// nothing) leave a worker for the next task at once, up to the pool's
// limit; the tasks of a sender are counted until they end, and a leaving
// sender's waiting tasks go.
void UpdateServerTest::poolGivesEachWaitingTaskAThread()
{
    QAtomicInt started;
    QAtomicInt release;
    TaskPool pool;
    pool.setMaxThreads(20);
    // Whatever way the test ends, the held tasks go before the pool waits
    // for its threads.
    struct Release
    {
        QAtomicInt &release;
        ~Release() { release.storeRelease(1); }
    } letGo{release};
    const auto heldEnded = [&] {
        for (int i = 0; i < 16; ++i)
            if (pool.tasksOf(QStringLiteral("held%1").arg(i)) > 0)
                return false;
        return true;
    };
    for (int round = 0; round < 20; ++round) {
        started.storeRelease(0);
        release.storeRelease(0);
        for (int i = 0; i < 16; ++i)
            QVERIFY(pool.addTask(new HeldTask(QStringLiteral("held%1").arg(i), started, release)));
        QAtomicInt quick;
        QAtomicInt go(1);
        QVERIFY(pool.addTask(new HeldTask(QStringLiteral("quick"), quick, go)));
        QVERIFY2(QTest::qWaitFor([&] { return quick.loadAcquire() == 1; }, waitMs),
                 qPrintable(QStringLiteral("round %1: the task after sixteen held ones never ran").arg(round)));
        QVERIFY(QTest::qWaitFor([&] { return started.loadAcquire() == 16; }, waitMs));
        QCOMPARE(pool.tasksOf(QStringLiteral("held3")), 1);
        QVERIFY(QTest::qWaitFor([&] { return pool.tasksOf(QStringLiteral("quick")) == 0; }, waitMs));
        release.storeRelease(1);
        QVERIFY(QTest::qWaitFor(heldEnded, waitMs));
    }
    QVERIFY(pool.threadCount() <= 20);
    // With every thread held, a task waits, counted, until its sender leaves.
    started.storeRelease(0);
    release.storeRelease(0);
    for (int i = 0; i < 20; ++i)
        QVERIFY(pool.addTask(new HeldTask(QStringLiteral("held"), started, release)));
    QVERIFY(QTest::qWaitFor([&] { return started.loadAcquire() == 20; }, waitMs));
    QAtomicInt never;
    QAtomicInt go(1);
    QVERIFY(pool.addTask(new HeldTask(QStringLiteral("late"), never, go)));
    QVERIFY(pool.addTask(new HeldTask(QStringLiteral("late"), never, go)));
    QCOMPARE(pool.tasksOf(QStringLiteral("late")), 2);
    QCOMPARE(pool.waitingCount(), 2);
    pool.removeTasks(QStringLiteral("late"));
    QCOMPARE(pool.tasksOf(QStringLiteral("late")), 0);
    QCOMPARE(pool.waitingCount(), 0);
    release.storeRelease(1);
    pool.stop();
    QCOMPARE(never.loadAcquire(), 0);
    QCOMPARE(pool.tasksOf(QStringLiteral("held")), 0);
}

void UpdateServerTest::takenPortAnswersFalse()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString dir = work.filePath(QStringLiteral("taken"));
    QDir().mkpath(dir);
    const QString config = dir + QStringLiteral("/config.xml");
    QVERIFY(writeConfig(config, QStringLiteral("upd"), holder.serverPort(), dir + QStringLiteral("/data")));
    UpdateServerBase server;
    server.setConfigFilePath(config);
    QVERIFY(!server.start());
    QCOMPARE(server.listeningPort(), quint16(0));
    QVERIFY(!server.getPool());
}

void UpdateServerTest::brokenConfigurationIsKept()
{
    const QString dir = work.filePath(QStringLiteral("broken"));
    QDir().mkpath(dir);
    const QString config = dir + QStringLiteral("/config.xml");
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Склад");
    products.products = {p};
    QVERIFY(writeConfig(config, QStringLiteral("upd"), freePort(), dir + QStringLiteral("/data"), products));
    // The file as a crash in the middle of a save would have left it.
    QFile f(config);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    QVERIFY(f.resize(whole.size() / 2));
    f.close();
    QFile g(config);
    QVERIFY(g.open(QIODevice::ReadOnly));
    const QByteArray truncated = g.readAll();
    g.close();

    UpdateServerBase server;
    server.setConfigFilePath(config);
    QVERIFY(!server.start());
    QCOMPARE(server.getConfigFilePath(), config);
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), truncated);
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/config.xml")));

    // The settings checks of the start.
    struct Case
    {
        const char *mode;
        const char *key;
    } cases[] = {{"Secure", ""}, {"secure", ""}, {"plain", ""}};
    for (const Case &c : cases) {
        UpdateServerSettings s;
        s.general.serverName = QStringLiteral("upd");
        s.general.port = freePort();
        s.general.networkMode = QString::fromLatin1(c.mode);
        s.general.certificateFile = QStringLiteral("/tmp/x.crt");
        s.general.privateKeyFile = QString::fromLatin1(c.key);
        s.general.listenAddress = QStringLiteral("127.0.0.1");
        UpdateServerSettingsSaver saver;
        QVERIFY(saver.saveSettings(config, &s));
        UpdateServerBase refused;
        refused.setConfigFilePath(config);
        QVERIFY2(!refused.start(), c.mode);
    }
}

// A build that cannot be moved into the data directory stays where it
// was, wherever that is; only a refused transfer's own receive directory
// (a "zvupdate-" directory the transfer made) goes, with the file in it.
void UpdateServerTest::aFailedMoveLeavesTheBuildFile_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("inReceiveDir");
    QTest::addColumn<bool>("blockedDataDir");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a product name with a slash") << "a/b" << "1.0" << false << false << true;
    QTest::newRow("a version that is none") << QString::fromUtf8("Склад") << "x.y" << false << false << true;
    QTest::newRow("a directory that cannot be made") << QString::fromUtf8("Склад") << "1.0" << false << true << true;
    QTest::newRow("a refused transfer's receive directory") << "a/b" << "1.0" << true << false << false;
}

void UpdateServerTest::aFailedMoveLeavesTheBuildFile()
{
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(bool, inReceiveDir);
    QFETCH(bool, blockedDataDir);
    QFETCH(bool, kept);
    Server s = startServer(QStringLiteral("upd"));
    QVERIFY(s.base);
    QString dir = work.filePath(QStringLiteral("builds%1").arg(serial));
    if (inReceiveDir)
        dir = work.filePath(QStringLiteral("tmp/zvupdate-move%1").arg(serial));
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/viewer.run");
    QVERIFY(writeRandomFile(file, 1000));
    const QByteArray digest = sha256(file);
    if (blockedDataDir) {
        // A plain file where the product's directory would be made.
        QVERIFY(QDir().mkpath(s.base->getDataDir()));
        QFile blocker(QDir(s.base->getDataDir()).filePath(product));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    UpdateInfo info{product, QStringLiteral("dbviewer"), QStringLiteral("Linux"), QStringLiteral("x86_64"), version,
                    file, QString()};
    QCOMPARE(s.base->moveFileToDataDir(&info), QString());
    QCOMPARE(QFileInfo::exists(file), kept);
    if (kept)
        QCOMPARE(sha256(file), digest);
    else
        QVERIFY(!QFileInfo::exists(dir));
}

// setUpdate moves the build before it looks for the entry: a move that
// fails changes nothing (no entry made for a name a peer gave, no
// throwdown cleared), and the configuration is not written.
void UpdateServerTest::aFailedMoveChangesNoEntry()
{
    Server s = startServer(QStringLiteral("upd"));
    QVERIFY(s.base);
    const QString first = work.filePath(QStringLiteral("viewer-1.0.run"));
    QVERIFY(writeRandomFile(first, 1000));
    s.base->setUpdate(buildInfo(QStringLiteral("1.0"), first));
    QVERIFY(entry(s.base));
    s.base->setCurrentversion(buildInfo(QStringLiteral("1.0"), QString()));
    QVERIFY(entry(s.base)->throwdown);
    QFile config(s.config);
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray saved = config.readAll();
    config.close();

    const QString bad = work.filePath(QStringLiteral("viewer-bad.run"));
    QVERIFY(writeRandomFile(bad, 1000));
    // The same entry with a version that is none: throwdown stays.
    s.base->setUpdate(buildInfo(QStringLiteral("x.y"), bad));
    QVERIFY(entry(s.base)->throwdown);
    QCOMPARE(entry(s.base)->current.toString(), QStringLiteral("1.0.0.0"));
    QCOMPARE(entry(s.base)->locations.size(), 1);
    // A product name with a slash: no product of that name.
    s.base->setUpdate(new UpdateInfo{QStringLiteral("a/b"), QStringLiteral("dbviewer"), QStringLiteral("Linux"),
                                     QStringLiteral("x86_64"), QStringLiteral("2.0"), bad, QString()});
    QStringList names;
    for (const Product &p : s.base->getSettings()->products.products)
        names << p.name;
    QCOMPARE(names, QStringList{QString::fromUtf8("Склад")});
    QVERIFY(QFileInfo::exists(bad));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), saved);
    config.close();
    // The next build that comes through writes no entry of the refused ones.
    const QString second = work.filePath(QStringLiteral("viewer-1.1.run"));
    QVERIFY(writeRandomFile(second, 1000));
    s.base->setUpdate(buildInfo(QStringLiteral("1.1"), second));
    QCOMPARE(entry(s.base)->current.toString(), QStringLiteral("1.1.0.0"));
    UpdateServerSettingsLoader loader(s.config);
    QScopedPointer<UpdateServerSettings> written(loader.loadSettings());
    QVERIFY(written);
    QCOMPARE(written->products.products.size(), 1);
    QCOMPARE(written->products.products.value(0).components.value(0).versions.size(), 1);
}

void UpdateServerTest::synchronizerFetchesNewerBuild()
{
    // Upstream A holds 5.1.0.2; B keeps the same component in step with A.
    Server a = startServer(QStringLiteral("upd"));
    QVERIFY(a.base);
    const QString build = work.filePath(QStringLiteral("viewer-5.run"));
    QVERIFY(writeRandomFile(build, MiB + 99));
    QVERIFY(upload(a, QStringLiteral("5.1.0.2"), build));
    QTRY_VERIFY_WITH_TIMEOUT(entry(a.base), waitMs);

    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Склад");
    ProductComponent c;
    c.name = QStringLiteral("dbviewer");
    c.updates.enabled = true;
    c.updates.serverName = QStringLiteral("A");
    c.updates.time = QTime(3, 0);
    c.updates.interval = 1440;
    ComponentVersion v;
    v.platform = QStringLiteral("Linux");
    v.architecture = QStringLiteral("x86_64");
    v.current = BuildVersion::fromString(QStringLiteral("5.0"));
    c.versions = {v};
    ProductComponent unknownServer = c;
    unknownServer.name = QStringLiteral("other");
    unknownServer.updates.serverName = QStringLiteral("nobody");
    p.components = {c, unknownServer};
    products.products = {p};
    const QList<UpdateServer> upstream{{QStringLiteral("A"), QStringLiteral("127.0.0.1"), a.port, QStringLiteral("simple")}};
    Server b = startServer(QStringLiteral("updB"), products, upstream, true);
    QVERIFY(b.base);
    // One item: the component whose server is unknown takes no part; its
    // first check falls on the next 03:00.
    const QList<UpdateServerSynchronizer::SyncItem> items = b.base->getSynchronizer()->getItems();
    QCOMPARE(items.size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(entry(b.base)->current.toString(), QStringLiteral("5.1.0.2"), waitMs);
    const ComponentVersion *fetched = entry(b.base);
    QCOMPARE(fetched->locations.size(), 1);
    QVERIFY(fetched->locations.at(0).path.startsWith(b.dir));
    QCOMPARE(sha256(fetched->locations.at(0).path), sha256(build));

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime due = UpdateServerSynchronizer::firstRun(QDateTime(now.date(), QTime(3, 0)), 1440, now);
    QVERIFY(due >= now);
    QVERIFY(due.time() == QTime(3, 0));
    QVERIFY(due <= now.addDays(1));
}

// The first check of a component whose time the clock skips on the day the
// server starts (its default 00:00 on a day whose midnight a clock change
// skips, 02:30 on a spring day in Berlin) falls on the first time past the
// gap, and each later one a whole interval on: as an invalid time it never
// moved on and the check ran at every pass.
void UpdateServerTest::aSkippedStartTimeStillMovesOn_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QTime>("first");
    QTest::newRow("Santiago, the default midnight") << QByteArray("America/Santiago") << QDate(2026, 9, 6) << QTime(0, 0)
                                                    << QTime(1, 0);
    QTest::newRow("Cairo, the default midnight") << QByteArray("Africa/Cairo") << QDate(2026, 4, 24) << QTime(0, 0)
                                                 << QTime(1, 0);
    QTest::newRow("Berlin, a skipped hour") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(2, 30)
                                            << QTime(3, 30);
}

void UpdateServerTest::aSkippedStartTimeStillMovesOn()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QTime, time);
    QFETCH(QTime, first);
    const ZoneSwap zoneSwap(zone);
    const QDateTime start(day, time);
    QVERIFY(!start.isValid());
    const QDateTime before = day.startOfDay().addSecs(-60);
    QCOMPARE(UpdateServerSynchronizer::firstRun(start, 60, before), QDateTime(day, first));
    const QDateTime noon(day, QTime(12, 0));
    const QDateTime next = UpdateServerSynchronizer::firstRun(start, 1440, noon);
    QCOMPARE(next, QDateTime(day.addDays(1), first));
    QCOMPARE(UpdateServerSynchronizer::firstRun(next, 1440, next.addSecs(1)), next.addDays(1));
}

QTEST_GUILESS_MAIN(UpdateServerTest)
#include "tst_updateserver.moc"
