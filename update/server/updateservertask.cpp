#include "updateservertask.h"
#include "peeraddress.h"

#include "netengine.h"
#include "netserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutexLocker>
#include <QSemaphore>
#include "log.h"
#include "updatecommands.h"
#include "updateserverbase.h"

using namespace zvupdate;

namespace {
QString arg(const Command &cmd, const char *name)
{
    return cmd.GetArgument(QString::fromLatin1(name)).toString();
}

// One of the few places for making a download block (all servers of the
// process share them).
class BlockPermit
{
public:
    BlockPermit() { places().acquire(); }
    ~BlockPermit() { places().release(); }

private:
    static QSemaphore &places()
    {
        static QSemaphore free(UpdateServerTask::blocksMadeAtOnce);
        return free;
    }
};


} // namespace

UpdateServerTask::UpdateServerTask(const Command &cmd, NetEngine *engine, TransmitterRegistry *registry,
                                   UpdateServerBase *server)
    : cmd(cmd), engine(engine), registry(registry), server(server)
{
    // The registered name of the connection when the server stamped one:
    // an uploader cannot feed another peer's transfer by naming it, and
    // every answer and download goes back on the connection the request
    // came on, never to a sender the request names.
    sender = cmd.Origin().isEmpty() ? cmd.Sender() : cmd.Origin();
}

UpdateServerTask::~UpdateServerTask()
{
    sending.reset();
    if (!holdsPlace || !server)
        return;
    UpdateServerBase *owner = server;
    const QString peer = sender;
    const QString address = peerAddress;
    const bool running = runningPlace;
    const bool ofAddress = addressPlace;
    QMetaObject::invokeMethod(
        owner, [owner, peer, address, running, ofAddress] { owner->downloadEnded(peer, address, running, ofAddress); },
        Qt::QueuedConnection);
}

void UpdateServerTask::holdDownloadPlace(const QString &address)
{
    holdsPlace = true;
    peerAddress = address;
}

void UpdateServerTask::run(const QVariant &data)
{
    const QString name = cmd.Cmd();
    paused = false;
    if (sending) {
        continueDownload();
    } else if (name == QLatin1String(cmdGetListUpdates) || name == QLatin1String(cmdGetUpdate)) {
        answerLookup(data);
    } else if (name == QLatin1String(cmdGetServerProductsInfo)) {
        UpdateServerSettingsSaver saver;
        const QString text = saver.productsToString(forPeers(data.value<UpdateServerProducts>()));
        Command answer(cmd.Receiver(), sender, QString(), QString(), name);
        answer.AddRawArgument(QString::fromLatin1(argProductsInfo), text.toUtf8());
        reply(answer);
    } else if (name == QLatin1String(cmdGetUpdateRsp)) {
        receiveBlock();
    } else if (name == QLatin1String(cmdSetCurrentVersion)) {
        if (!fromPublisher()) {
            ZV_LOG(Log::NetError) << "UpdateServerTask::Current version not set: not the publisher" << sender;
            return;
        }
        auto *info = new UpdateInfo;
        info->productName = arg(cmd, argProductName);
        info->componentName = arg(cmd, argComponentName);
        info->platformName = arg(cmd, argPlatformName);
        info->architectureName = arg(cmd, argArchitectureName);
        info->version = arg(cmd, argVersion);
        if (server)
            server->notice(2, QVariant::fromValue(info));
        else
            delete info;
    }
}

void UpdateServerTask::reply(Command answer)
{
    answer.SetReceiver(sender);
    if (server)
        server->sendAnswer(answer);
    else if (engine)
        engine->sendCommand(answer);
}

UpdateServerProducts UpdateServerTask::forPeers(UpdateServerProducts products) const
{
    const QString base = server ? QDir::cleanPath(server->getDataDir()) : QString();
    for (Product &p : products.products)
        for (ProductComponent &c : p.components)
            for (ComponentVersion &v : c.versions)
                for (BuildLocation &l : v.locations) {
                    const QString path = QDir::cleanPath(l.path);
                    // A build of the data directory by its place there; one
                    // kept elsewhere by its file name alone.
                    if (!base.isEmpty() && path.startsWith(base + QLatin1Char('/')))
                        l.path = path.mid(base.size() + 1);
                    else
                        l.path = QFileInfo(path).fileName();
                }
    return products;
}

bool UpdateServerTask::fromPublisher() const
{
    if (!server || !server->getSettings())
        return false;
    const GeneralSettings &g = server->getSettings()->general;
    const QByteArray expected = g.publisherKeyDigest.toLatin1();
    const QString key = arg(cmd, argPublisherKey);
    if (expected.isEmpty() || key.isEmpty()) {
        ZV_LOG(Log::NetError) << "UpdateServerTask::No publishers' key" << (expected.isEmpty() ? "configured" : "given");
        return false;
    }
    // The key never crosses a network in clear.
    if (g.networkMode != QLatin1String("secure") &&
        !zvnet::isLoopbackPeer(engine ? engine->getPeerAddressOnNetClientName(sender) : QString())) {
        ZV_LOG(Log::NetError) << "UpdateServerTask::Publishers' key refused from" << sender << "without TLS";
        return false;
    }
    const QByteArray offered = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    if (offered.size() != expected.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < offered.size(); ++i)
        diff |= static_cast<unsigned char>(offered.at(i) ^ expected.at(i));
    return diff == 0;
}

void UpdateServerTask::answerLookup(const QVariant &data)
{
    const UpdateServerProducts products = data.value<UpdateServerProducts>();
    const QString product = arg(cmd, argProductName);
    const QString component = arg(cmd, argComponentName);
    const QString platform = arg(cmd, argPlatformName);
    const QString architecture = arg(cmd, argArchitectureName);
    Command answer(cmd.Receiver(), sender, QString(), QString(), cmd.Cmd());
    auto refuse = [&](const char *code, const QString &text) {
        answer.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(code));
        answer.AddArgument(QString::fromLatin1(argResultText), text);
        reply(answer);
    };
    const Product *p = nullptr;
    for (const Product &candidate : products.products)
        if (candidate.name == product) {
            p = &candidate;
            break;
        }
    if (!p)
        return refuse(resultProductNotFound, QString::fromUtf8(textProductNotFound).arg(product));
    const ProductComponent *c = nullptr;
    for (const ProductComponent &candidate : p->components)
        if (candidate.name == component) {
            c = &candidate;
            break;
        }
    if (!c)
        return refuse(resultProductComponentNotFound,
                      QString::fromUtf8(textProductComponentNotFound).arg(component, product));
    const ComponentVersion *v = nullptr;
    for (const ComponentVersion &candidate : c->versions)
        if (candidate.platform == platform && candidate.architecture == architecture) {
            v = &candidate;
            break;
        }
    if (!v)
        return refuse(resultComponentVersionNotFound,
                      QString::fromUtf8(textComponentVersionNotFound).arg(component, product, platform, architecture));
    if (cmd.Cmd() == QLatin1String(cmdGetListUpdates)) {
        answer.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultSuccess));
        answer.AddArgument(QString::fromLatin1(argProductName), product);
        answer.AddArgument(QString::fromLatin1(argComponentName), component);
        answer.AddArgument(QString::fromLatin1(argPlatformName), platform);
        answer.AddArgument(QString::fromLatin1(argArchitectureName), architecture);
        answer.AddArgument(QString::fromLatin1(argVersion), v->current.toString());
        // The digest of the offered build, which the client checks its
        // download against.
        for (const BuildLocation &l : v->locations)
            if (l.version == v->current && !l.digest.isEmpty())
                answer.AddArgument(QString::fromLatin1(argFileDigest), l.digest);
        answer.AddArgument(QString::fromLatin1(argThrowDown),
                           v->throwdown ? QStringLiteral("true") : QStringLiteral("false"));
        reply(answer);
        return;
    }
    const QString versionText = arg(cmd, argVersion);
    const BuildVersion version = BuildVersion::fromString(versionText);
    const BuildLocation *location = nullptr;
    for (const BuildLocation &candidate : v->locations)
        if (candidate.version == version) {
            location = &candidate;
            break;
        }
    if (!location)
        return refuse(resultBuildLocationNotFound, QString::fromUtf8(textBuildLocationNotFound)
                                                       .arg(component, product, platform, architecture, versionText));
    auto *info = new UpdateInfo;
    info->productName = product;
    info->componentName = component;
    info->platformName = platform;
    info->architectureName = architecture;
    info->version = versionText;
    info->filePath = location->path;
    info->digest = location->digest;
    sending = std::make_unique<NetEngineFileTransmitter>(info);
    if (sending->beginSend(engine, cmd.Receiver(), sender) != NetEngineFileTransmitter::SendStart::Ready) {
        sending.reset();
        return;
    }
    continueDownload();
}

bool UpdateServerTask::roomForBlock(qint64 queued)
{
    return queued + zvupdate::blockSize <= downloadAhead;
}

void UpdateServerTask::continueDownload()
{
    NetServer *net = server && engine ? engine->getNetServer() : nullptr;
    for (;;) {
        if (net) {
            const qint64 queued = net->queuedBytes(sender);
            if (queued < 0)
                break; // the peer left
            // Never wait for the reader on a worker: with the answers the
            // server's thread may add, the queue stays below the level at
            // which a send from a worker would wait.
            if (!roomForBlock(queued)) {
                paused = true;
                return;
            }
        }
        // A block costs about eleven times its size while it is made and
        // written (its bytes, their base64 text and the line); only a few
        // are made at once, so that many downloads do not add that up.
        bool sent = false;
        {
            BlockPermit permit;
            const Command block = sending->nextBlock();
            sent = !block.Cmd().isEmpty() && engine->sendCommand(block);
        }
        if (!sent)
            break;
    }
    sending.reset();
}

void UpdateServerTask::receiveBlock()
{
    if (!registry)
        return;
    QMutexLocker serial(registry->blockLock());
    if (!fromPublisher()) {
        // Only the publisher uploads: anyone else's block is refused and
        // any upload begun under that connection's name is dropped.
        ZV_LOG(Log::NetError) << "UpdateServerTask::Upload block refused: not the publisher" << sender;
        reply(NetEngineFileTransmitter::refusalFor(cmd));
        delete registry->takeTransmitter(sender);
        return;
    }
    NetEngineFileTransmitter *transmitter = registry->getTransmitter(sender);
    const bool taken = transmitter->processBlock(cmd);
    if (!taken) {
        // A refused block is answered with the refusal and ends the upload:
        // its transmitter and partial file go, and nothing is recorded.
        reply(transmitter->confirmationFor(cmd));
        delete registry->takeTransmitter(sender);
        return;
    }
    if (!transmitter->isOperationFinished()) {
        reply(transmitter->confirmationFor(cmd));
        return;
    }
    auto *copy = new UpdateInfo(*transmitter->getInfo());
    registry->takeTransmitter(sender);
    reply(transmitter->confirmationFor(cmd));
    delete transmitter;
    if (server)
        server->notice(1, QVariant::fromValue(copy));
    else
        delete copy;
}
