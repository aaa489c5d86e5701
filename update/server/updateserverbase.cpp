#include "updateserverbase.h"

#include "command.h"
#include "log.h"
#include "netengine.h"
#include "netserver.h"
#include "netserverconnection.h"
#include "taskpool.h"
#include "updatecommands.h"
#include "updateservertask.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace zvupdate;

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

// The first product, component and version entry of the record; with
// append, missing ones are added.
ComponentVersion *findEntry(UpdateServerProducts &products, const UpdateInfo &info, bool append)
{
    Product *product = nullptr;
    for (Product &p : products.products)
        if (p.name == info.productName) {
            product = &p;
            break;
        }
    if (!product) {
        if (!append)
            return nullptr;
        Product p;
        p.name = info.productName;
        products.products.append(p);
        product = &products.products.last();
    }
    ProductComponent *component = nullptr;
    for (ProductComponent &c : product->components)
        if (c.name == info.componentName) {
            component = &c;
            break;
        }
    if (!component) {
        if (!append)
            return nullptr;
        ProductComponent c;
        c.name = info.componentName;
        product->components.append(c);
        component = &product->components.last();
    }
    for (ComponentVersion &v : component->versions)
        if (v.platform == info.platformName && v.architecture == info.architectureName)
            return &v;
    if (!append)
        return nullptr;
    ComponentVersion v;
    v.platform = info.platformName;
    v.architecture = info.architectureName;
    component->versions.append(v);
    return &component->versions.last();
}
} // namespace

// ---- TransmitterRegistry -------------------------------------------------------

TransmitterRegistry::~TransmitterRegistry()
{
    qDeleteAll(transmitters);
}

NetEngineFileTransmitter *TransmitterRegistry::getTransmitter(const QString &sender)
{
    QMutexLocker locker(&lock);
    NetEngineFileTransmitter *t = transmitters.value(sender);
    if (!t) {
        t = new NetEngineFileTransmitter();
        t->setWaitConfirmation();
        t->setReceiveBase(receiveBase);
        transmitters.insert(sender, t);
    }
    return t;
}

NetEngineFileTransmitter *TransmitterRegistry::takeTransmitter(const QString &sender)
{
    QMutexLocker locker(&lock);
    return transmitters.take(sender);
}

int TransmitterRegistry::size()
{
    QMutexLocker locker(&lock);
    return transmitters.size();
}

// ---- UpdateServerBase ----------------------------------------------------------

UpdateServerBase::UpdateServerBase(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<UpdateInfo *>("UpdateInfo*");
    qRegisterMetaType<UpdateServerProducts>("UpdateServerProducts");
    configFilePath = QDir(programDir()).filePath(QStringLiteral("config.xml"));
    noticeTimer.setInterval(1000);
    connect(&noticeTimer, &QTimer::timeout, this, &UpdateServerBase::on_noticeTimer_timeout);
    // Suspended downloads are looked at often: a reader that takes its
    // blocks quickly gets the next ones within a few milliseconds.
    resumeTimer.setInterval(5);
    connect(&resumeTimer, &QTimer::timeout, this, &UpdateServerBase::resumeDownloads);
}

UpdateServerBase::~UpdateServerBase()
{
    noticeTimer.stop();
    dropDownloads();
    if (pool) {
        pool->stop();
        delete pool;
        pool = nullptr;
    }
    delete settings;
    settings = nullptr;
    if (engine) {
        disconnect(engine, nullptr, this, nullptr);
        engine->shutdown();
        delete engine;
        engine = nullptr;
    }
    if (synchronizer) {
        disconnect(synchronizer, nullptr, this, nullptr);
        synchronizer->quit();
        while (!synchronizer->wait(10000)) {
        }
        delete synchronizer;
    }
    delete transmitters;
    for (const auto &n : qAsConst(notices))
        delete n.second.value<UpdateInfo *>();
}

quint16 UpdateServerBase::listeningPort() const
{
    if (!engine || !engine->getNetServer() || !engine->getNetServer()->isRunning())
        return 0;
    return engine->getNetServer()->serverPort();
}

bool UpdateServerBase::saveConfig(const QString &path)
{
    UpdateServerSettingsSaver saver;
    if (saver.saveSettings(path, settings))
        return true;
    ZV_LOG(Log::ErrorMessages) << "UpdateServerBase::Error writing configuration" << path;
    return false;
}

bool UpdateServerBase::start()
{
    if (engine)
        return false; // already started
    UpdateServerSettingsLoader loader(configFilePath);
    delete settings;
    settings = loader.loadSettings();
    if (!settings) {
        // A file that exists but cannot be read is kept as it is: writing
        // the defaults over it would lose every product it lists.
        if (QFileInfo::exists(configFilePath)) {
            ZV_LOG(Log::ErrorMessages) << "UpdateServerBase::Configuration unreadable, not started:"
                                       << configFilePath;
            return false;
        }
        settings = new UpdateServerSettings;
        settings->general.serverName = QStringLiteral("server_name");
        settings->general.port = 24024;
        settings->general.networkMode = QStringLiteral("simple");
        settings->general.dataDir = QDir(programDir()).filePath(QStringLiteral("data"));
        // The defaults serve this machine only; another address is a
        // choice written into the configuration.
        settings->general.listenAddress = QStringLiteral("127.0.0.1");
        configFilePath = QDir(programDir()).filePath(QStringLiteral("config.xml"));
        if (!QFileInfo::exists(configFilePath))
            saveConfig(configFilePath);
    }
    const GeneralSettings &g = settings->general;
    if (g.serverName.isEmpty())
        return false;
    if (g.networkMode != QLatin1String("simple") && g.networkMode != QLatin1String("secure"))
        return false;
    if (g.networkMode == QLatin1String("secure") && (g.certificateFile.isEmpty() || g.privateKeyFile.isEmpty()))
        return false;

    dataDir = g.dataDir.isEmpty() ? QDir(programDir()).filePath(QStringLiteral("data")) : g.dataDir;
    // The data directory also receives the uploads: the service's own.
    if (!QFileInfo::exists(dataDir)) {
        QDir().mkpath(dataDir);
        QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The engine first: a port already taken means no service at all.
    engine = new NetEngine(1);
    // Clients and publishers talk to the server alone: none learns of
    // another's connection or reaches it through the server.
    engine->setPeersIsolated(true);
    connect(engine, &NetEngine::started, this, &UpdateServerBase::on_server_started);
    connect(engine, &NetEngine::clientConnected, this, &UpdateServerBase::on_server_clientConnected);
    connect(engine, &NetEngine::clientDisconnected, this, &UpdateServerBase::on_server_clientDisconnected);
    connect(engine, &NetEngine::processCommand, this, &UpdateServerBase::on_server_processCommand);
    QVariantMap options;
    options.insert(ru(zv::netEngineServerName), g.serverName);
    options.insert(ru(zv::netEngineServerPort), g.port);
    options.insert(ru(zv::netEngineUseSsl), g.networkMode == QLatin1String("secure"));
    options.insert(ru(zv::netEngineCertificate), g.certificateFile);
    options.insert(ru(zv::netEnginePrivateKey), g.privateKeyFile);
    const QString listenAddress = listenAddressOverride.isEmpty() ? g.listenAddress : listenAddressOverride;
    if (!listenAddress.isEmpty())
        options.insert(ru(zv::netEngineListenAddress), listenAddress);
    engine->init(options);
    if (engine->getNetServer() && pendingOutputCap > 0)
        engine->getNetServer()->setMaxPendingOutputTotal(pendingOutputCap);
    if (!engine->getNetServer() || !engine->getNetServer()->isRunning()) {
        ZV_LOG(Log::ErrorMessages) << "UpdateServerBase::Not listening on port" << g.port;
        disconnect(engine, nullptr, this, nullptr);
        engine->destroy();
        delete engine;
        engine = nullptr;
        return false;
    }

    transmitters = new TransmitterRegistry;
    transmitters->setReceiveBase(dataDir);
    dropDownloads();
    downloadsRunning = 0;
    downloadsPerAddress.clear();
    pool = new TaskPool;
    pool->setMaxThreads(maxWorkers);
    pool->setSuspendHandler([this](PoolTask *task) {
        auto *download = static_cast<UpdateServerTask *>(task);
        QMetaObject::invokeMethod(
            this, [this, download] { downloadSuspended(download); }, Qt::QueuedConnection);
    });
    pool->setData(QVariant::fromValue(settings->products));

    synchronizer = new UpdateServerSynchronizer(settings->updateServers, settings->products);
    synchronizer->setPassInterval(synchronizerInterval);
    if (synchronizeAtStart)
        synchronizer->makeAllDue();
    connect(synchronizer, &UpdateServerSynchronizer::updateLoaded, this, &UpdateServerBase::setUpdate,
            Qt::QueuedConnection);
    synchronizer->start(QThread::InheritPriority);

    noticeTimer.start(1000);
    return true;
}

void UpdateServerBase::stop()
{
    if (engine)
        engine->exit();
    dropDownloads();
    if (pool)
        pool->stop();
}

void UpdateServerBase::on_server_started() {}

void UpdateServerBase::on_server_clientConnected(QString) {}

void UpdateServerBase::on_server_clientDisconnected(QString _client)
{
    if (pool)
        pool->removeTasks(_client);
    // A waiting or suspended download of a peer that left goes; a running
    // one gives its place back when its worker ends.
    for (int i = waitingDownloads.size() - 1; i >= 0; --i) {
        if (waitingDownloads.at(i).peer == _client) {
            downloadPeers.remove(_client);
            delete waitingDownloads.takeAt(i).task;
        }
    }
    for (int i = suspendedDownloads.size() - 1; i >= 0; --i)
        if (suspendedDownloads.at(i).task->peerName() == _client)
            delete suspendedDownloads.takeAt(i).task;
    droppedPerPeer.remove(_client);
    busyRefusalsPerPeer.remove(_client);
    // An upload that its peer left half-way is dropped with its file.
    if (transmitters) {
        QMutexLocker serial(transmitters->blockLock());
        delete transmitters->takeTransmitter(_client);
    }
}

void UpdateServerBase::on_server_processCommand(const Command &_cmd)
{
    if (!pool)
        return;
    // The connection the command came on, as the server stamped it; a
    // command without one is the engine's own report, not a request.
    const QString peer = _cmd.Origin();
    if (peer.isEmpty())
        return;
    const QString name = _cmd.Cmd();
    if (name == QLatin1String(cmdGetUpdate)) {
        if (downloadPeers.contains(peer)) {
            // Logged like the drops: a peer asking again and again does
            // not flood the log.
            const int n = ++busyRefusalsPerPeer[peer];
            if (n == 1 || n % 1000 == 0)
                ZV_LOG(Log::NetError) << "UpdateServerBase::Second download refused for" << peer << "(" << n
                                      << "so far)";
            Command answer(_cmd.Receiver(), peer, QString(), QString(), _cmd.Cmd());
            answer.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultDownloadBusy));
            answer.AddArgument(QString::fromLatin1(argResultText), QString::fromUtf8(textDownloadBusy));
            deliverAnswer(answer);
            return;
        }
        // The places of a source address count by the connection's source
        // (its address, or its IPv6 network), never by a host name: that
        // comes later, when its look-up answers, and a peer asking after it
        // counted apart from the ones that asked before.
        NetServer *net = engine ? engine->getNetServer() : nullptr;
        const QString address = net ? net->connectionSource(peer) : QString();
        auto *task = new UpdateServerTask(_cmd, engine, transmitters, this);
        downloadPeers.insert(peer);
        if (canStartDownload(address))
            startDownload(task, address);
        else
            waitingDownloads.append({task, peer, address});
        return;
    }
    // Any other name is not answered and takes no worker.
    if (name != QLatin1String(cmdGetListUpdates) && name != QLatin1String(cmdGetServerProductsInfo) &&
        name != QLatin1String(cmdGetUpdateRsp) && name != QLatin1String(cmdSetCurrentVersion))
        return;
    // A peer that leaves its earlier answers unread is not given work
    // whose answer it would not get either.
    if (pool->tasksOf(peer) >= maxTasksPerPeer || unreadBeyondMark(peer)) {
        ++droppedCommandCount;
        noteDropped(peer, "command");
        return;
    }
    auto *task = new UpdateServerTask(_cmd, engine, transmitters, this);
    if (!pool->addTask(task))
        delete task;
}

void UpdateServerBase::sendAnswer(const Command &answer)
{
    if (QThread::currentThread() == thread()) {
        deliverAnswer(answer);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, answer] { deliverAnswer(answer); }, Qt::QueuedConnection);
}

void UpdateServerBase::deliverAnswer(const Command &answer)
{
    NetServer *server = engine ? engine->getNetServer() : nullptr;
    if (!server)
        return;
    const QString peer = answer.Receiver();
    if (server->queuedBytes(peer) < 0)
        return; // the peer left
    if (unreadBeyondMark(peer)) {
        ++droppedAnswerCount;
        noteDropped(peer, "answer");
        return;
    }
    // On this thread the send never waits for the peer.
    engine->sendCommand(answer);
}

bool UpdateServerBase::unreadBeyondMark(const QString &peer) const
{
    NetServer *server = engine ? engine->getNetServer() : nullptr;
    if (!server)
        return false;
    // A peer's own download may hold as much as its worker queues before
    // it waits (and the block it is adding); only what lies beyond counts.
    const qint64 allowance = unreadAnswerMark + (downloadPeers.contains(peer)
                                                     ? NetServerConnection::sendMark + 2 * zvupdate::blockSize
                                                     : 0);
    return server->queuedBytes(peer) > allowance;
}

void UpdateServerBase::noteDropped(const QString &peer, const char *what)
{
    const int n = ++droppedPerPeer[peer];
    if (n == 1 || n % 1000 == 0)
        ZV_LOG(Log::NetError) << "UpdateServerBase::" << n << what << "(s) of" << peer
                              << "dropped: the peer asks faster than it takes its answers";
}

bool UpdateServerBase::canStartDownload(const QString &address) const
{
    return downloadsRunning < maxDownloads && downloadsPerAddress.value(address) < maxDownloadsPerAddress;
}

void UpdateServerBase::startDownload(UpdateServerTask *task, const QString &address)
{
    ++downloadsRunning;
    ++downloadsPerAddress[address];
    task->holdDownloadPlace(address);
    // A task the pool does not take gives its place back as it goes.
    if (!pool || !pool->addTask(task))
        delete task;
}

void UpdateServerBase::downloadEnded(const QString &peer, const QString &address, bool running, bool ofAddress)
{
    downloadPeers.remove(peer);
    if (running)
        downloadsRunning = qMax(0, downloadsRunning - 1);
    if (ofAddress)
        releaseAddressPlace(address);
    startWaitingDownloads();
}

void UpdateServerBase::releaseAddressPlace(const QString &address)
{
    auto it = downloadsPerAddress.find(address);
    if (it != downloadsPerAddress.end() && --it.value() <= 0)
        downloadsPerAddress.erase(it);
}

void UpdateServerBase::startWaitingDownloads()
{
    for (int i = 0; i < waitingDownloads.size() && downloadsRunning < maxDownloads;) {
        if (!canStartDownload(waitingDownloads.at(i).address)) {
            ++i;
            continue;
        }
        const WaitingDownload next = waitingDownloads.takeAt(i);
        startDownload(next.task, next.address);
    }
}

void UpdateServerBase::dropDownloads()
{
    for (const WaitingDownload &w : qAsConst(waitingDownloads))
        delete w.task;
    waitingDownloads.clear();
    resumeTimer.stop();
    for (const SuspendedDownload &d : qAsConst(suspendedDownloads))
        delete d.task;
    suspendedDownloads.clear();
    downloadPeers.clear();
}

void UpdateServerBase::downloadSuspended(UpdateServerTask *task)
{
    NetServer *net = engine ? engine->getNetServer() : nullptr;
    const qint64 queued = net ? net->queuedBytes(task->peerName()) : -1;
    // Its worker is free, and so is its running place.
    task->setRunningPlace(false);
    downloadsRunning = qMax(0, downloadsRunning - 1);
    if (queued < 0 || !pool || pool->isStopping()) {
        delete task; // the peer left meanwhile
    } else {
        suspendedDownloads.append({task, queued, QDateTime::currentMSecsSinceEpoch()});
        if (!resumeTimer.isActive())
            resumeTimer.start();
    }
    startWaitingDownloads();
}

void UpdateServerBase::resumeDownloads()
{
    NetServer *net = engine ? engine->getNetServer() : nullptr;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int stall = net ? net->sendStallTimeout() : 0;
    bool released = false;
    for (int i = 0; i < suspendedDownloads.size();) {
        SuspendedDownload &d = suspendedDownloads[i];
        const QString peer = d.task->peerName();
        const qint64 queued = net ? net->queuedBytes(peer) : -1;
        if (queued < 0) {
            delete suspendedDownloads.takeAt(i).task;
            continue;
        }
        if (UpdateServerTask::roomForBlock(queued) && downloadsRunning < maxDownloads) {
            UpdateServerTask *task = suspendedDownloads.takeAt(i).task;
            ++downloadsRunning;
            task->setRunningPlace(true);
            // A reader that took its bytes after all has its address's
            // place again (beyond the places for a moment, if taken).
            if (!task->holdsAddressPlace()) {
                task->setAddressPlace(true);
                ++downloadsPerAddress[task->address()];
            }
            if (!pool->addTask(task))
                delete task;
            continue;
        }
        if (queued < d.queued) {
            d.queued = queued;
            d.since = now;
        } else if (d.task->holdsAddressPlace() && now - d.since > stalledDownloadMs) {
            // Its reader takes nothing: its address's place goes to the
            // next download of that address.
            d.task->setAddressPlace(false);
            releaseAddressPlace(d.task->address());
            released = true;
        }
        if (stall > 0 && now - d.since > stall) {
            ZV_LOG(Log::NetError) << "UpdateServerBase::Peer" << peer << "took nothing of its download for" << stall
                                  << "ms; closing";
            UpdateServerTask *task = suspendedDownloads.takeAt(i).task;
            delete task;
            net->dropConnection(peer);
            continue;
        }
        ++i;
    }
    if (released)
        startWaitingDownloads();
    if (suspendedDownloads.isEmpty())
        resumeTimer.stop();
}

void UpdateServerBase::notice(int _type, const QVariant &_data)
{
    QMutexLocker lock(&noticeLock);
    notices.append(qMakePair(_type, _data));
}

void UpdateServerBase::on_noticeTimer_timeout()
{
    noticeTimer.stop();
    for (;;) {
        QPair<int, QVariant> n;
        {
            QMutexLocker lock(&noticeLock);
            if (notices.isEmpty())
                break;
            n = notices.takeFirst();
        }
        if (n.first == 1)
            setUpdate(n.second.value<UpdateInfo *>());
        else if (n.first == 2)
            setCurrentversion(n.second.value<UpdateInfo *>());
        else
            delete n.second.value<UpdateInfo *>();
    }
    noticeTimer.start(1000);
}

void UpdateServerBase::handToPool()
{
    if (pool)
        pool->setData(QVariant::fromValue(settings->products));
}

void UpdateServerBase::setUpdate(UpdateInfo *_updateInfo)
{
    if (!_updateInfo)
        return;
    if (!settings) {
        delete _updateInfo;
        return;
    }
    // The build is in place before the configuration names it, and before
    // its entry is looked for: a build that cannot be moved changes no
    // entry (none made for the names a peer gave, no throwdown cleared).
    const QString path = moveFileToDataDir(_updateInfo);
    if (path.isEmpty()) {
        delete _updateInfo;
        return;
    }
    ComponentVersion *entry = findEntry(settings->products, *_updateInfo, true);
    entry->throwdown = false;
    BuildLocation location;
    location.version = BuildVersion::fromString(_updateInfo->version);
    location.path = path;
    location.digest = _updateInfo->digest;
    // A version received again replaces its earlier location.
    for (int i = entry->locations.size() - 1; i >= 0; --i)
        if (entry->locations.at(i).version == location.version)
            entry->locations.removeAt(i);
    entry->locations.append(location);
    entry->current = location.version;
    handToPool();
    saveConfig(configFilePath);
    delete _updateInfo;
}

void UpdateServerBase::setCurrentversion(UpdateInfo *_updateInfo)
{
    if (!_updateInfo)
        return;
    if (settings) {
        ComponentVersion *entry = findEntry(settings->products, *_updateInfo, false);
        const BuildVersion version = BuildVersion::fromString(_updateInfo->version);
        if (entry) {
            for (const BuildLocation &l : qAsConst(entry->locations)) {
                if (l.version == version) {
                    entry->throwdown = true;
                    entry->current = version;
                    handToPool();
                    saveConfig(configFilePath);
                    break;
                }
            }
        }
    }
    delete _updateInfo;
}

QString UpdateServerBase::moveFileToDataDir(UpdateInfo *_updateInfo)
{
    if (!_updateInfo)
        return QString();
    const QFileInfo source(_updateInfo->filePath);
    // The directory a transmitter made for the transfer goes with it.
    const QString receiveDir = QFileInfo(source.absolutePath()).fileName().startsWith(QLatin1String("zvupdate-"))
                                   ? source.absolutePath()
                                   : QString();
    auto removeReceiveDir = [&]() {
        if (!receiveDir.isEmpty())
            ::rmdir(QFile::encodeName(receiveDir).constData());
    };
    // A failed move leaves the build where it was. Only a transfer's own
    // copy, in the receive directory the transfer made, goes with that
    // directory: nothing else would ever remove it.
    auto dropReceived = [&]() {
        if (receiveDir.isEmpty())
            return;
        QFile::remove(_updateInfo->filePath);
        removeReceiveDir();
    };
    if (!NetEngineFileTransmitter::isPlainName(_updateInfo->productName) ||
        !NetEngineFileTransmitter::isPlainName(_updateInfo->componentName) ||
        !NetEngineFileTransmitter::isPlainName(_updateInfo->platformName) ||
        !NetEngineFileTransmitter::isPlainName(_updateInfo->architectureName) ||
        !NetEngineFileTransmitter::isVersionText(_updateInfo->version) || !source.isFile() || source.isSymLink()) {
        dropReceived();
        return QString();
    }
    const BuildVersion v = BuildVersion::fromString(_updateInfo->version);
    // product/component/platform_architecture/major/minor/build/revision:
    // every version keeps its own file.
    const QString relative = QStringList{_updateInfo->productName, _updateInfo->componentName,
                                         _updateInfo->platformName + QLatin1Char('_') + _updateInfo->architectureName,
                                         QString::number(quint32(v.major)), QString::number(quint32(v.minor)),
                                         QString::number(quint32(v.build)), QString::number(quint32(v.revision))}
                                 .join(QLatin1Char('/'));
    QDir base(dataDir);
    if (!base.mkpath(relative)) {
        dropReceived();
        return QString();
    }
    const QString target = QDir(base.filePath(relative)).filePath(source.fileName());
    // One rename within the data directory: the received file replaces an
    // earlier one of that name at once, and nothing else is touched.
    auto renamed = [](const QString &from, const QString &to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    bool ok = renamed(_updateInfo->filePath, target);
    if (!ok && errno == EXDEV) {
        // A build fetched from upstream may sit on another file system:
        // copied beside the target first, then renamed over it.
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        ok = QFile::copy(_updateInfo->filePath, part) && renamed(part, target);
        if (ok)
            QFile::remove(_updateInfo->filePath);
        else
            QFile::remove(part);
    }
    if (!ok) {
        ZV_LOG(Log::ErrorMessages) << "UpdateServerBase::Error publishing" << _updateInfo->filePath << "as" << target;
        dropReceived();
        return QString();
    }
    removeReceiveDir();
    return target;
}
