#include "netserver.h"

#include "log.h"
#include "netserverconnection.h"
#include "peeraddress.h"

#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

QMutex NetServer::connectionsMutex;

namespace {
int commandLevel(const QString &cmdType)
{
    return cmdType == QLatin1String("CORE") ? Log::NetCoreCommands : Log::NetCommands;
}

Argument eventArgument(const QList<QPair<QString, QString>> &children)
{
    Argument arg;
    for (const auto &c : children)
        arg.AddArgument(c.first, c.second);
    return arg;
}

// The address a peer's host name is looked up by. The listener on every
// address sees an IPv4 peer as "::ffff:a.b.c.d", which the resolver finds
// no name for: such a peer is looked up by its IPv4 address.
QString lookupAddress(const QString &peerText)
{
    const QHostAddress address(peerText);
    bool mapped = false;
    const quint32 v4 =
        address.protocol() == QAbstractSocket::IPv6Protocol ? address.toIPv4Address(&mapped) : 0;
    return mapped ? QHostAddress(v4).toString() : peerText;
}
} // namespace

// The reverse look-ups of one server's peers. The threads that run them
// hold this state, not the server: a look-up that never answers leaves a
// thread blocked in the resolver, which nobody waits for (Exit abandons
// the queue and forgets the owner; the process ends without it).
struct NetServerLookups
{
    std::mutex mutex;
    std::condition_variable wake;
    NetServer *owner = nullptr;
    std::deque<QString> queue;
    QSet<QString> pending;
    int threads = 0;
    int idleThreads = 0;
    bool abandoned = false;
};

namespace {

// The host name of an address as the resolver gives it (its numeric form
// when it has none), empty when it cannot be read.
QString reverseName(const QString &text)
{
    const QHostAddress address(text);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        v6->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        memcpy(&v6->sin6_addr, &bytes, sizeof(bytes));
        length = sizeof(sockaddr_in6);
    } else {
        return QString();
    }
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<sockaddr *>(&storage), length, host, sizeof(host), nullptr, 0, 0) != 0)
        return QString();
    return QString::fromLocal8Bit(host);
}

void runLookups(std::shared_ptr<NetServerLookups> state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        ++state->idleThreads;
        // A thread with nothing to do for a while ends.
        const bool work = state->wake.wait_for(lock, std::chrono::seconds(5), [&state] {
            return state->abandoned || !state->queue.empty();
        });
        --state->idleThreads;
        if (!work || state->abandoned)
            break;
        const QString address = state->queue.front();
        state->queue.pop_front();
        lock.unlock();
        const QString name = reverseName(address);
        lock.lock();
        if (state->abandoned)
            break;
        state->pending.remove(address);
        // Posted under the lock: the owner forgets this state under it
        // before it goes, and a posted call dies with its receiver.
        if (state->owner && !name.isEmpty()) {
            NetServer *owner = state->owner;
            QMetaObject::invokeMethod(
                owner, [owner, address, name]() { owner->applyHostName(address, name); }, Qt::QueuedConnection);
        }
    }
    --state->threads;
}

} // namespace

NetServer::NetServer(const QString &name_, quint16 port_, bool useSsl_, const QString &certificateFile_,
                     const QString &privateKeyFile_)
    : name(name_), port(port_), useSsl(useSsl_), certificateFile(certificateFile_), privateKeyFile(privateKeyFile_)
{
    setObjectName(QStringLiteral("NetServer"));
    zvnet::registerCommandTypes();
    qRegisterMetaType<QAbstractSocket *>("QAbstractSocket*");
    tcpServer = new TcpServer;
    connect(tcpServer, &TcpServer::incomingConnections, this, &NetServer::newConnection);
    // Out of descriptors the listener pauses; it tries again shortly.
    connect(tcpServer, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        ZV_LOG(Log::NetError) << "NetServer::Accept error" << int(error) << tcpServer->errorString();
        QTimer::singleShot(200, tcpServer, [this]() {
            if (running)
                tcpServer->resumeAccepting();
        });
    });
    setConnectionLimits(0, 0);
    setMaxPendingOutput(0);
    setMaxPendingOutputTotal(0);
    setMaxPartialInput(0);
    ZV_LOG(Log::Net) << "NetServer::Created";
}

NetServer::~NetServer()
{
    abandonLookups();
    delete tcpServer;
    tcpServer = nullptr;
    // Connections still open end with the server: their threads stop
    // before it goes.
    QList<NetServerConnection *> left;
    {
        QMutexLocker lock(&connectionsMutex);
        left = connections;
        connections.clear();
    }
    for (NetServerConnection *c : left) {
        c->disconnect(this);
        c->AbortConnection();
        c->retire();
        delete c;
    }
}

int NetServer::defaultMaxConnections()
{
    // Each connection holds a socket and its thread's wake-up descriptor;
    // a quarter of the limit stays for the rest of the process.
    rlimit limit{};
    qint64 soft = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        soft = limit.rlim_cur == RLIM_INFINITY ? qint64(65536) : qint64(limit.rlim_cur);
    return int(qBound<qint64>(8, (soft * 3 / 4 - 32) / 2, 2000));
}

void NetServer::setConnectionLimits(int total, int perAddress)
{
    maxTotal = total > 0 ? total : defaultMaxConnections();
    maxPerAddress = perAddress > 0 ? perAddress : qMax(4, maxTotal / 4);
    maxPerAddressBusy = qMin(maxPerAddress, qMax(2, maxTotal / 8));
    ZV_LOG(Log::Net) << "NetServer::Setup connection limits" << maxTotal << "per address" << maxPerAddress
                     << "when busy" << maxPerAddressBusy;
}

void NetServer::setMaxPendingOutput(qint64 bytes)
{
    maxPending = bytes > 0 ? bytes : NetServerConnection::defaultPendingOutputCap;
    ZV_LOG(Log::Net) << "NetServer::Setup max pending output per peer" << qint64(maxPending);
}

void NetServer::setMaxPendingOutputTotal(qint64 bytes)
{
    maxPendingAll = bytes > 0 ? bytes : qint64(256) * 1024 * 1024;
    ZV_LOG(Log::Net) << "NetServer::Setup max pending output of all peers" << maxPendingOutputTotal();
}

qint64 NetServer::maxPendingOutputTotal() const
{
    return qMax<qint64>(maxPendingAll, maxPending);
}

bool NetServer::shedPendingOutput(NetServerConnection *sender)
{
    QMutexLocker lock(&connectionsMutex);
    // The peer holding the most, queued and in its socket, among those
    // that have taken nothing for a second (a reader that keeps taking
    // its bytes is not dropped for the ones that do not); the most of all
    // when every peer reads.
    NetServerConnection *victim = nullptr;
    NetServerConnection *stalledVictim = nullptr;
    qint64 most = 0;
    qint64 mostStalled = 0;
    const qint64 stalledSince = NetServerConnection::now() - 1000;
    for (NetServerConnection *c : qAsConst(connections)) {
        if (c->evicted)
            continue;
        const qint64 bytes = c->heldOutput();
        if (bytes > most) {
            most = bytes;
            victim = c;
        }
        if (bytes > mostStalled && c->lastWriteProgress < stalledSince) {
            mostStalled = bytes;
            stalledVictim = c;
        }
    }
    if (stalledVictim) {
        victim = stalledVictim;
        most = mostStalled;
    }
    // Nothing queued anywhere: a single command beyond the cap still goes.
    if (!victim)
        return false;
    victim->evicted = true;
    ZV_LOG(Log::NetError) << "NetServer::Pending output of all peers over" << maxPendingOutputTotal() << "bytes;"
                          << "dropping" << victim->name << "with" << most << "queued";
    if (victim == sender)
        return true;
    victim->AbortConnection();
    return false;
}

void NetServer::setMaxPartialInput(qint64 bytes)
{
    maxPartial = bytes > 0 ? bytes : 0;
    ZV_LOG(Log::Net) << "NetServer::Setup max partial input" << maxPartialInput();
}

qint64 NetServer::maxPartialInput() const
{
    const qint64 set = maxPartial;
    return set > 0 ? set : qint64(maxLine);
}

bool NetServer::shedPartialInput(NetServerConnection *reader)
{
    NetServerConnection *victim = nullptr;
    qint64 held = 0;
    {
        QMutexLocker lock(&connectionsMutex);
        // What connections already chosen still hold goes with them: only
        // the rest counts against the cap.
        qint64 leaving = 0;
        for (NetServerConnection *c : qAsConst(connections)) {
            const qint64 bytes = c->partialBytes;
            if (c->evicted) {
                leaving += bytes;
                continue;
            }
            if (bytes > held) {
                held = bytes;
                victim = c;
            }
        }
        if (!victim || partialTotal - leaving <= maxPartialInput())
            return false;
        victim->evicted = true;
        ZV_LOG(Log::NetError) << "NetServer::Partial input of all peers over" << maxPartialInput() << "bytes;"
                              << "dropping" << victim->name << "holding" << held;
        if (victim != reader)
            victim->AbortConnection();
    }
    return victim == reader;
}

QString NetServer::getName()
{
    QMutexLocker lock(&connectionsMutex);
    return name;
}

quint16 NetServer::serverPort() const
{
    return tcpServer && tcpServer->isListening() ? tcpServer->serverPort() : port;
}

bool NetServer::Init()
{
    if (!tcpServer || running)
        return false;
    exiting = false;
    ZV_LOG(Log::Net) << "NetServer::Start listening on port" << port << "...";
    const QHostAddress address = listenAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(listenAddress);
    if (!tcpServer->listen(address, port)) {
        ZV_LOG(Log::Net) << "NetServer::Port" << port << "already in use";
        return false;
    }
    running = true;
    if (lifeTimersStartTime > 0)
        QTimer::singleShot(lifeTimersStartTime * 1000, this, &NetServer::lifeTimersSetActive);
    emit Start();
    return true;
}

void NetServer::lifeTimersSetActive()
{
    ZV_LOG(Log::Net) << "NetServer::Activate life timers";
    lifeTimersActive = true;
}

void NetServer::newConnection()
{
    if (!tcpServer || !running || !tcpServer->hasPendingDescriptors())
        return;
    const qintptr descriptor = tcpServer->takePendingDescriptor();
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    QHostAddress peerAddress;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0)
        peerAddress = QHostAddress(reinterpret_cast<sockaddr *>(&peer));
    const QString peerText = peerAddress.toString();
    // An IPv6 peer counts by its /64 network, not by each of its addresses
    // (and by its /48 when many /64s of it are held).
    HeldConnection newcomer;
    newcomer.source = zvnet::connectionSourceKey(peerAddress);
    newcomer.network = zvnet::connectionNetworkKey(peerAddress);
    newcomer.site = zvnet::connectionSiteKey(peerAddress);
    int total = 0;
    int fromPeer = 0;
    bool admitted = false;
    bool full = false;
    {
        QMutexLocker lock(&connectionsMutex);
        // Connections already chosen to go are not counted (they leave in
        // a moment); a few of them may wait beyond the total.
        QList<HeldConnection> held;
        QList<NetServerConnection *> heldConnections;
        held.reserve(connections.size());
        heldConnections.reserve(connections.size());
        const qint64 idleSince = NetServerConnection::now() - 1000;
        for (NetServerConnection *c : qAsConst(connections)) {
            if (c->evicted)
                continue;
            HeldConnection h;
            h.source = c->sourceKey;
            h.network = c->networkKey;
            h.site = c->siteKey;
            h.idle = c->lastInput < idleSince;
            h.live = c->spoke && !c->name.startsWith(QLatin1Char('#'));
            held.append(h);
            heldConnections.append(c);
        }
        total = held.size();
        QString source;
        const QStringList sources = countedSources(held, newcomer, &source);
        fromPeer = int(sources.count(source));
        const bool busy = total * 2 >= maxTotal;
        const int share = busy ? maxPerAddressBusy : maxPerAddress;
        const bool room = connections.size() < maxTotal + 16;
        admitted = room && fromPeer < share && total < maxTotal;
        full = !admitted && fromPeer < share;
        if (room && !admitted && fromPeer < share && total >= maxTotal) {
            // Full: the newcomer takes the place of a connection that never
            // registered or never spoke, of the largest network first.
            const int place = placeForNewcomer(held, newcomer, share);
            if (place >= 0) {
                NetServerConnection *victim = heldConnections.at(place);
                victim->evicted = true;
                const int evicted = ++evictedCount;
                if (evicted == 1 || evicted % 100 == 0)
                    ZV_LOG(Log::NetError) << "NetServer::Full," << sources.count(sources.at(place))
                                          << "connections from" << sources.at(place) << "; dropping" << victim->name
                                          << "for a connection from" << peerText << "; dropped so far" << evicted;
                victim->AbortConnection();
                admitted = true;
            }
        }
    }
    if (!admitted) {
        // Refused before a socket object or a thread is made for it.
        const int refused = ++refusedCount;
        if (refused == 1 || refused % 100 == 0)
            ZV_LOG(Log::NetError) << "NetServer::Connection from" << peerText << "refused:" << total
                                  << "connections," << fromPeer << "from that address; refused so far" << refused;
        refuseDescriptor(descriptor, full ? QStringLiteral("full") : QStringLiteral("address"));
        return;
    }
    const QString tempName = QStringLiteral("#%1").arg(nextConnectionNumber++);
    ZV_LOG(Log::Net) << "NetServer::Incoming connection..." << tempName;
    QAbstractSocket *socket = useSsl ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        ZV_LOG(Log::NetError) << "NetServer::Connection::Socket error:" << socket->errorString();
        delete socket;
        ::close(int(descriptor));
        return;
    }
    auto *connection =
        new NetServerConnection(tempName, socket, this, useSsl, certificateFile, privateKeyFile, nextSerial++);
    connect(connection, &NetServerConnection::sendLifePacket, this, &NetServer::connectionSendLifePacket,
            Qt::QueuedConnection);
    connect(connection, &NetServerConnection::sendError, this, &NetServer::connectionSendError,
            Qt::QueuedConnection);
    connect(connection, &NetServerConnection::disconnectComplete, this, &NetServer::connectionDisconnectComplete,
            Qt::QueuedConnection);
    {
        QMutexLocker lock(&connectionsMutex);
        connections.append(connection);
        ZV_LOG(Log::Net) << "NetServer::New connection accepted: " << tempName << ", total" << connections.size()
                         << ", starting...";
    }
    connection->start(QThread::InheritPriority);
    // The peer's host name, looked up without waiting for it.
    if (hostInfoUsed)
        startLookup(lookupAddress(peerText));
}

void NetServer::startLookup(const QString &address)
{
    if (address.isEmpty())
        return;
    if (!lookups) {
        lookups = std::make_shared<NetServerLookups>();
        lookups->owner = this;
    }
    const std::shared_ptr<NetServerLookups> state = lookups;
    std::lock_guard<std::mutex> lock(state->mutex);
    // One look-up per address; the connections from it share its answer.
    if (state->pending.contains(address))
        return;
    if (int(state->queue.size()) >= maxQueuedLookups) {
        ZV_LOG(Log::Net) << "NetServer::Look-ups queue full, no host name for" << address;
        return;
    }
    state->pending.insert(address);
    state->queue.push_back(address);
    if (state->idleThreads == 0 && state->threads < maxLookupThreads) {
        ++state->threads;
        std::thread(runLookups, state).detach();
    }
    state->wake.notify_one();
}

void NetServer::abandonLookups()
{
    const std::shared_ptr<NetServerLookups> state = std::move(lookups);
    lookups.reset();
    if (!state)
        return;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->abandoned = true;
    state->owner = nullptr;
    state->queue.clear();
    state->pending.clear();
    state->wake.notify_all();
}

int NetServer::lookupsInFlight() const
{
    const std::shared_ptr<NetServerLookups> state = lookups;
    if (!state)
        return 0;
    std::lock_guard<std::mutex> lock(state->mutex);
    return int(state->pending.size());
}

void NetServer::applyHostName(const QString &address, const QString &hostName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : qAsConst(connections))
        if (c->hostName.isEmpty() && lookupAddress(c->getPeerAddress()) == address)
            c->hostName = hostName;
}

QStringList NetServer::countedSources(const QList<HeldConnection> &held, const HeldConnection &newcomer,
                                      QString *newcomerSource)
{
    // The /64 networks held in each /48, the newcomer's included.
    QHash<QString, QSet<QString>> perNetwork;
    for (const HeldConnection &h : held)
        if (!h.network.isEmpty())
            perNetwork[h.network].insert(h.source);
    if (!newcomer.network.isEmpty())
        perNetwork[newcomer.network].insert(newcomer.source);
    const auto keyOf = [&perNetwork](const HeldConnection &h) {
        return !h.network.isEmpty() && perNetwork.value(h.network).size() >= networkSourcesCounted ? h.network
                                                                                                     : h.source;
    };
    QStringList keys;
    keys.reserve(held.size());
    for (const HeldConnection &h : held)
        keys.append(keyOf(h));
    if (newcomerSource)
        *newcomerSource = keyOf(newcomer);
    return keys;
}

int NetServer::placeForNewcomer(const QList<HeldConnection> &held, const HeldConnection &newcomer, int share)
{
    QString own;
    const QStringList keys = countedSources(held, newcomer, &own);
    QHash<QString, int> perSource;
    for (const QString &k : keys)
        ++perSource[k];
    const int fromPeer = perSource.value(own);
    if (fromPeer >= share)
        return -1;
    // The network each counts under when choosing: an IPv4 /24, else the
    // counted source (an IPv6 /64, or its /48 when many are held).
    QStringList networks;
    networks.reserve(held.size());
    QHash<QString, int> perNetwork;
    for (int i = 0; i < held.size(); ++i) {
        networks.append(held.at(i).site.isEmpty() ? keys.at(i) : held.at(i).site);
        ++perNetwork[networks.last()];
    }
    const QString ownNetwork = newcomer.site.isEmpty() ? own : newcomer.site;
    const int fromNetwork = perNetwork.value(ownNetwork);
    // A held network or source gives way only to one at least two below it
    // (no two trading places for ever); a new one always may take a place.
    const auto largerThan = [](int size, int newcomers) { return newcomers == 0 || size >= newcomers + 2; };
    int best = -1;
    int bestTier = -1;
    int bestSize = 0;
    bool bestIdle = false;
    for (int i = 0; i < held.size(); ++i) {
        const HeldConnection &h = held.at(i);
        if (h.live || keys.at(i) == own)
            continue;
        int tier = 0;
        int size = 0;
        if (networks.at(i) != ownNetwork) {
            tier = 1;
            size = perNetwork.value(networks.at(i));
            if (!largerThan(size, fromNetwork))
                continue;
        } else {
            size = perSource.value(keys.at(i));
            if (!largerThan(size, fromPeer))
                continue;
        }
        const bool better = tier != bestTier ? tier > bestTier
                            : size != bestSize ? size > bestSize
                                               : h.idle && !bestIdle;
        if (best < 0 || better) {
            best = i;
            bestTier = tier;
            bestSize = size;
            bestIdle = h.idle;
        }
    }
    return best;
}

void NetServer::refuseDescriptor(qintptr descriptor, const QString &reason)
{
    const int fd = int(descriptor);
    if (!useSsl) {
        // What the peer may have sent already is read away, so that the
        // close ends in order and the peer reads the answer.
        char sink[4096];
        while (::recv(fd, sink, sizeof(sink), MSG_DONTWAIT) > 0) {
        }
        Command answer(getName(), QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("ERROR"),
                       QStringLiteral("ConnectionRefused"));
        answer.AddArgument(QStringLiteral("Reason"), reason);
        QByteArray line = answer.MakeXml(false).toUtf8();
        line += '\n';
        (void)::send(fd, line.constData(), size_t(line.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
}

bool NetServer::ConnectionReceiveCommand(const QByteArray &data, int length, const QString &connectionName)
{
    Command cmd;
    if (!cmd.ParseHeaderFromData(data, true))
        return false;
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Receive Command" << Command::logText(data.left(length));
    const QString type = cmd.CmdType();
    const QString command = cmd.Cmd();
    const QString ownName = getName();

    if (type == QLatin1String("REG") && command == QLatin1String("REG")) {
        if (!cmd.ParseBodyFromData(data, true))
            return false;
        const QString newName = cmd.Sender();
        const QString oldName = connectionName;
        const QString oldAddress = ConnectionGetAddr(connectionName, false);
        const bool reserved = isReservedName(newName);
        if (reserved)
            ZV_LOG(Log::NetError) << "NetServer::Registration under a reserved name refused:" << newName;
        if (!reserved && ConnectionRename(connectionName, newName)) {
            SendCommand(Command(ownName, newName, QStringLiteral("x"), QStringLiteral("RSC"), QStringLiteral("-")),
                        newName);
            ZV_LOG(Log::Net) << "NetServer::Connection connected to us:" << newName;
            emit ProcConnected(newName);
            const Argument arg = eventArgument({{QStringLiteral("Connection"), newName},
                                                {QStringLiteral("Address"), ConnectionGetAddr(newName, false)},
                                                {QStringLiteral("OldConnection"), oldName},
                                                {QStringLiteral("OldAddres"), oldAddress}});
            emit SendEvent(QStringLiteral("REG"), arg);
            emit SendEvent(QStringLiteral("REG") + newName, arg);
            return true;
        }
        SendCommand(Command(ownName, newName, QStringLiteral("x"), QStringLiteral("RFAULT"), QStringLiteral("-")),
                    connectionName);
        ConnectionCloseConnection(connectionName);
        emit ProcRegFault(newName);
        return false;
    }
    if (type == QLatin1String("REG") && command == QLatin1String("UNREG")) {
        if (!cmd.ParseBodyFromData(data, true))
            return false;
        // Only a client's own leave counts: another connection naming it as
        // the sender would have its later loss reported as orderly.
        if (cmd.Sender() == connectionName && ConnectionExists(connectionName))
            ConnectionHaveUnregCommand(connectionName);
        return true;
    }
    if (type == QLatin1String("MSG") && command == QLatin1String("UNREG")) {
        if (!cmd.ParseBodyFromData(data, true))
            return false;
        const QString target = cmd.GetArgument(QStringLiteral("ProcName")).toString();
        Command reply(ownName, cmd.Sender(), cmd.Index(), QStringLiteral("MSG"), QStringLiteral("UNRSC"));
        reply.AddArgument(QStringLiteral("ProcName"), target);
        // Only a client may have itself disconnected: the connection the
        // request came on must bear the target name (the sender written in
        // a command proves nothing). Another client's request is answered
        // as if no such client were there.
        const bool own = !target.isEmpty() && target == connectionName;
        if (!own && ConnectionExists(target))
            ZV_LOG(Log::NetError) << "NetServer::UNREG of" << target << "refused to" << connectionName;
        if (own && ConnectionExists(target)) {
            // The answer is queued first, so that it is written before
            // the connection closes; the name is free at once.
            SendCommand(reply, connectionName);
            releaseName(target);
            ConnectionCloseConnection(target);
            return true;
        }
        reply.SetCmd(QStringLiteral("UNRFAULT"));
        SendCommand(reply, connectionName);
        return true;
    }
    if (type == QLatin1String("ERROR") && command == QLatin1String("EXTIgnored")) {
        if (!cmd.ParseBodyFromData(data, true))
            return false;
        ZV_LOG(Log::Net) << "Client ignored EXT command" << cmd.Sender();
        return true;
    }
    // A server that is exiting takes no more work from its peers.
    if (exiting)
        return true;
    // Nothing but registration is taken from a peer that has not
    // registered: no command of it reaches the owner, so no answer (a
    // user list, the connection tree, product data) goes back to it.
    if (connectionName.startsWith(QLatin1Char('#'))) {
        ZV_LOG(Log::NetError) << "NetServer::Command" << command << "before registration refused from"
                              << connectionName;
        return true;
    }
    NetServerConnection *own = nullptr;
    {
        QMutexLocker lock(&connectionsMutex);
        for (NetServerConnection *c : connections) {
            if (c->name == connectionName) {
                own = c;
                // A registered client that speaks keeps its place.
                c->spoke = true;
                break;
            }
        }
    }
    // Called on that connection's own thread, which outlives this call.
    // The arguments are read here, so that a peer's line costs its own
    // thread and never the server's, where every peer is served; the kept
    // line goes with the reading. The command is delivered on the server's
    // thread; the connection counts it (and what it holds) until then and
    // reads no more beyond its marks.
    if (own) {
        if (!cmd.ParseBodyFromData(data, true))
            return false;
        cmd.SetOrigin(connectionName);
        const quint64 serial = own->serial;
        const bool unreg = command == QLatin1String("UNREG");
        const qint64 cost = NetServerConnection::deliveryCost(cmd, length);
        own->receiver->RecvCommand(unreg, cost);
        QMetaObject::invokeMethod(
            this, [this, cmd, serial, cost]() { deliver(cmd, serial, cost); }, Qt::QueuedConnection);
    }
    return true;
}

void NetServer::deliver(const Command &cmd, quint64 serial, qint64 cost)
{
    // The owner may end the server while it handles the command.
    const QPointer<NetServer> alive(this);
    ProcessCommandFromConnection(cmd);
    if (!alive)
        return;
    const bool unreg = cmd.Cmd() == QLatin1String("UNREG");
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections) {
        if (c->serial == serial) {
            c->receiver->Delivered(unreg, cost);
            break;
        }
    }
}

void NetServer::ProcessCommandFromConnection(const Command &cmd)
{
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Process command" << cmd.Cmd();
    emit ProcessCommandFromNetServer(cmd);
}

bool NetServer::SendCommand(const Command &cmd, const QString &receiver)
{
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Send command" << cmd.Cmd() << "to" << receiver;
    // The chosen connection counts this sender as a user until the command
    // is queued: it is not deleted meanwhile, and no lock is held while a
    // full queue makes the caller wait (a removal only waits for its own
    // senders, which leave at once).
    NetServerConnection *target = nullptr;
    QString targetName;
    {
        QMutexLocker lock(&connectionsMutex);
        for (NetServerConnection *c : connections) {
            if (Command::ReceiversCompare(c->name, receiver, true)) {
                target = c;
                targetName = c->name;
                ++target->users;
                break;
            }
        }
    }
    if (!target) {
        connectionSendError(cmd);
        return false;
    }
    Command copy(cmd);
    if (targetName != receiver) {
        QString r = copy.Receiver();
        r.replace(receiver, targetName, Qt::CaseSensitive);
        copy.SetReceiver(r);
    }
    const bool queued = target->SendCommand(copy);
    --target->users;
    return queued;
}

NetServerConnection *NetServer::useConnection(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : qAsConst(connections)) {
        if (c->name == connectionName) {
            ++c->users;
            return c;
        }
    }
    return nullptr;
}

qint64 NetServer::queuedBytes(const QString &connectionName)
{
    NetServerConnection *target = useConnection(connectionName);
    if (!target)
        return -1;
    const qint64 bytes = target->queuedBytes();
    --target->users;
    return bytes;
}

bool NetServer::dropConnection(const QString &connectionName)
{
    NetServerConnection *target = useConnection(connectionName);
    if (!target)
        return false;
    target->AbortConnection();
    --target->users;
    return true;
}

void NetServer::connectionSendError(Command cmd)
{
    Command report(getName(), cmd.Sender(), cmd.Index(), QStringLiteral("ERROR"), QStringLiteral("SendError"));
    report.AddArgument(QStringLiteral("Command"), cmd.Cmd());
    report.AddArgument(QStringLiteral("Address"), cmd.Receiver());
    // Reported from the server's event loop like every delivery, never
    // inside the send that failed.
    QMetaObject::invokeMethod(
        this, [this, report]() { emit ProcessCommandFromNetServer(report); }, Qt::QueuedConnection);
}

void NetServer::connectionSendLifePacket(QString receiver)
{
    const QString own = getName();
    SendCommand(Command(own, receiver, QString(), QStringLiteral("CORE"), QStringLiteral("TEST")), receiver);
}

void NetServer::connectionDisconnectComplete(QAbstractSocket *connectionSock)
{
    QString connectionName;
    bool leftInOrder = false;
    QString address;
    {
        QMutexLocker lock(&connectionsMutex);
        NetServerConnection *connection = nullptr;
        for (NetServerConnection *c : connections) {
            if (c->socket == connectionSock) {
                connection = c;
                break;
            }
        }
        if (connection) {
            connectionName = connection->name;
            leftInOrder = connection->haveUnreg;
            address = addressOf(connection, false);
        }
        if (connection && connectionName.contains(QLatin1Char(':'))) {
            ZV_LOG(Log::Net) << "NetServer::Disp disconnected from us: " << connectionName << "have cUNREG"
                             << leftInOrder;
            if (!leftInOrder && connection->receiver->unregPending() > 0)
                leftInOrder = true;
            if (!leftInOrder) {
                if (connection->idleTicks >= 8 && connection->lifePacketsSent >= 4) {
                    ZV_LOG(Log::Net) << "NetServer::Disp disconnected because max time exceeded";
                } else {
                    ZV_LOG(Log::Net) << "NetServer::Disp disconnected, but last response good";
                    leftInOrder = true;
                }
            }
        }
    }
    ZV_LOG(Log::Net) << "NetServer::Connection disconnected from us: " << connectionName << "have cUNREG"
                     << leftInOrder;
    const Argument arg = eventArgument({{QStringLiteral("DisConnection"), connectionName},
                                        {QStringLiteral("Address"), address},
                                        {QStringLiteral("Result"), leftInOrder ? QStringLiteral("1")
                                                                               : QStringLiteral("0")}});
    emit SendEvent(QStringLiteral("DISCON"), arg);
    emit SendEvent(QStringLiteral("DISCON") + connectionName, arg);
    ConnectionRemove(connectionName);
    emit ProcDisconnected(connectionName);
    bool empty;
    {
        QMutexLocker lock(&connectionsMutex);
        empty = connections.isEmpty();
    }
    if (!running && empty)
        emit Exited();
}

void NetServer::Exit()
{
    if (!tcpServer || !running)
        return;
    const QList<ConnectionInfo> list = GetConnections(false);
    ZV_LOG(Log::Net) << "NetServer::Exiting, total" << list.size() << "...";
    const QString own = getName();
    for (int i = list.size() - 1; i >= 0; --i)
        SendCommand(Command(own, list.at(i).name, QStringLiteral("0"), QStringLiteral("EXT"), QStringLiteral("-")),
                    list.at(i).name);
    running = false;
    exiting = true;
    exitStartedAt = NetServerConnection::now();
    tcpServer->close();
    // Host names are no longer needed: look-ups queued or running are
    // left behind, whatever the resolver does.
    abandonLookups();
    // Peers that do not leave after the grace time are dropped; those that
    // take none of the bytes waiting for them go at once. The grace belongs
    // to the peers of this exit: a server started again within it keeps
    // the peers that joined since.
    const quint64 joinedBefore = nextSerial;
    QTimer::singleShot(int(graceMs), this, [this, joinedBefore] { dropRemaining(joinedBefore); });
    QTimer::singleShot(stalledCheckMs, this, &NetServer::dropStalledAfterExit);
    bool empty;
    {
        QMutexLocker lock(&connectionsMutex);
        empty = connections.isEmpty();
    }
    if (empty)
        emit Exited();
}

void NetServer::dropStalledAfterExit()
{
    if (running || !exiting)
        return;
    const qint64 now = NetServerConnection::now();
    bool left = false;
    {
        QMutexLocker lock(&connectionsMutex);
        for (NetServerConnection *c : qAsConst(connections)) {
            if (c->evicted)
                continue;
            left = true;
            if (c->hasBacklog() && now - c->lastWriteProgress > stalledForMs) {
                ZV_LOG(Log::Net) << "NetServer::Dropping" << c->name << "after exit: it reads nothing";
                c->evicted = true;
                c->AbortConnection();
            }
        }
    }
    if (left && now - exitStartedAt + stalledCheckMs < graceMs)
        QTimer::singleShot(stalledCheckMs, this, &NetServer::dropStalledAfterExit);
}

void NetServer::dropRemaining(quint64 joinedBefore)
{
    QMutexLocker lock(&connectionsMutex);
    int dropped = 0;
    for (NetServerConnection *c : qAsConst(connections)) {
        if (c->getSerial() >= joinedBefore)
            continue;
        c->AbortConnection();
        ++dropped;
    }
    if (dropped > 0)
        ZV_LOG(Log::Net) << "NetServer::Dropping" << dropped << "connections left after exit";
}

void NetServer::Rename(const QString &newName)
{
    QStringList names;
    {
        QMutexLocker lock(&connectionsMutex);
        name = newName;
        for (NetServerConnection *c : connections)
            names.append(c->name);
    }
    for (const QString &n : names)
        SendCommand(Command(newName, n, QStringLiteral("x"), QStringLiteral("MSG"), QStringLiteral("DISPRENAME")), n);
}

void NetServer::SetHostInfoUsed(bool used)
{
    hostInfoUsed = used;
    ZV_LOG(Log::Net) << "NetServer::Setup is host info used" << used;
}

void NetServer::SetLifeTimersStartTime(int seconds)
{
    lifeTimersStartTime = seconds;
    ZV_LOG(Log::Net) << "NetServer::Setup lifeTimersStartTime" << seconds;
}

void NetServer::SetMaxLineLength(qint64 bytes)
{
    maxLine = bytes > 0 ? bytes : Command::DefaultMaxLineLength;
    ZV_LOG(Log::Net) << "NetServer::Setup max line length" << qint64(maxLine);
}

bool NetServer::isReservedName(const QString &candidate)
{
    if (candidate.isEmpty() || candidate.contains(QLatin1Char('#')) || candidate == getName())
        return true;
    const QStringList parts = candidate.split(QLatin1Char(':'));
    return parts.contains(QStringLiteral("*"));
}

QString NetServer::GetConnectionAddr(const QString &connectionName)
{
    return ConnectionGetAddr(connectionName, true);
}

QString NetServer::connectionSource(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : qAsConst(connections))
        if (c->name == connectionName)
            return c->sourceKey;
    return QString();
}

QString NetServer::connectionPeerAddress(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : qAsConst(connections))
        if (c->name == connectionName)
            return c->getPeerAddress();
    return QString();
}

quint64 NetServer::connectionSerial(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : qAsConst(connections))
        if (c->name == connectionName)
            return c->serial;
    return 0;
}

QList<NetServer::ConnectionInfo> NetServer::GetConnections(bool withAddress)
{
    QList<ConnectionInfo> list;
    {
        QMutexLocker lock(&connectionsMutex);
        for (NetServerConnection *c : connections)
            list.append({c->name, QString()});
    }
    if (withAddress)
        for (ConnectionInfo &info : list)
            info.address = ConnectionGetAddr(info.name, false);
    return list;
}

bool NetServer::ConnectionIsLoaded(const QString &pattern)
{
    return !ConnectionGetSock(pattern).isEmpty();
}

QString NetServer::addressOf(NetServerConnection *connection, bool resolveHost) const
{
    // Called under the registry lock: never a blocking look-up here (an
    // address without a name held every connection for seconds). The name
    // comes from the look-up started at accept, once it has answered.
    Q_UNUSED(resolveHost)
    const QString text = connection->getPeerAddress();
    if (!hostInfoUsed || connection->hostName.isEmpty())
        return text;
    return connection->hostName;
}

void NetServer::ConnectionCloseConnection(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections) {
        if (c->name == connectionName) {
            c->CloseConnection();
            return;
        }
    }
}

bool NetServer::ConnectionExists(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections)
        if (c->name == connectionName)
            return true;
    return false;
}

QString NetServer::ConnectionGetAddr(const QString &connectionName, bool resolveHost)
{
    QString address;
    QString known;
    {
        QMutexLocker lock(&connectionsMutex);
        for (NetServerConnection *c : connections) {
            if (c->name == connectionName) {
                address = c->getPeerAddress();
                known = c->hostName;
                break;
            }
        }
    }
    if (address.isEmpty())
        return QString();
    if (!resolveHost)
        return hostInfoUsed && !known.isEmpty() ? known : address;
    if (!known.isEmpty())
        return known;
    // An explicit question by the owner, answered outside the lock.
    const QHostInfo info = QHostInfo::fromName(lookupAddress(address));
    return info.error() == QHostInfo::NoError && !info.hostName().isEmpty() ? info.hostName() : address;
}

QString NetServer::ConnectionGetId(QAbstractSocket *socket)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections)
        if (c->socket == socket)
            return c->name;
    return QString();
}

QList<NetServerConnection *> NetServer::ConnectionGetSock(const QString &pattern)
{
    QList<NetServerConnection *> result;
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections)
        if (Command::ReceiversCompare(c->name, pattern, true))
            result.append(c);
    return result;
}

void NetServer::ConnectionHaveUnregCommand(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections) {
        if (c->name == connectionName) {
            c->haveUnreg = true;
            c->released = true;
        }
    }
}

void NetServer::releaseName(const QString &connectionName)
{
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections)
        if (c->name == connectionName)
            c->released = true;
}

bool NetServer::ConnectionRemove(const QString &connectionName)
{
    ZV_LOG(Log::Net) << "NetServer::Removing connection" << connectionName << "...";
    NetServerConnection *connection = nullptr;
    {
        QMutexLocker lock(&connectionsMutex);
        for (int i = 0; i < connections.size(); ++i) {
            if (connections.at(i)->name == connectionName) {
                connection = connections.takeAt(i);
                // Its unfinished line no longer counts: out of the
                // registry it is not seen as leaving any more.
                connection->notePartial(0);
                holdDroppedName(connection);
                break;
            }
        }
    }
    if (!connection)
        return false;
    connection->retire();
    delete connection;
    return true;
}

void NetServer::holdDroppedName(NetServerConnection *connection)
{
    // Called under the registry lock. A registered client that did not ask
    // to leave keeps its name for its own source a while: whoever made it
    // drop does not take its name and what others send it.
    if (connection->name.startsWith(QLatin1Char('#')) || connection->released || connection->haveUnreg)
        return;
    const qint64 now = NetServerConnection::now();
    if (heldNames.size() >= maxHeldNames) {
        for (auto it = heldNames.begin(); it != heldNames.end();) {
            if (it.value().until <= now)
                it = heldNames.erase(it);
            else
                ++it;
        }
        if (heldNames.size() >= maxHeldNames)
            return;
    }
    heldNames.insert(connection->name, {connection->sourceKey, now + droppedNameHoldMs});
}

bool NetServer::ConnectionRename(const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return true;
    QMutexLocker lock(&connectionsMutex);
    for (NetServerConnection *c : connections)
        if (c->name == newName)
            return false;
    for (NetServerConnection *c : connections) {
        if (c->name == oldName) {
            const auto held = heldNames.constFind(newName);
            if (held != heldNames.cend()) {
                if (held.value().until > NetServerConnection::now() && held.value().source != c->sourceKey) {
                    ZV_LOG(Log::NetError) << "NetServer::Name" << newName << "of a client dropped a moment ago"
                                          << "refused to another source," << c->sourceKey;
                    return false;
                }
                heldNames.remove(newName);
            }
            c->name = newName;
            return true;
        }
    }
    return false;
}
