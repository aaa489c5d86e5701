/*
 * Puts one command interface over either a connecting client (mode 0) or a listening server (mode
 * 1) and adds file transfer, event subscriptions and relaying between peers. Outgoing commands
 * pass through sendCommand, which first moves file arguments across in confirmed blocks and then
 * hands the command to the client or server. Incoming ones go through processReceived to
 * processCommandSlot, which ends a pending wait, answers protocol commands itself, relays, or
 * emits the rest as signals. Received files are booked per peer in a set of tallies that must
 * change together; they decide what a peer may still store and which paths its commands may name.
 * init comes first, since it creates the client or server that the other methods use.
 */
#include "netengine.h"

#include "log.h"
#include "netclient.h"
#include "netserver.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTimer>

namespace {

const char *const keyClientName = zv::netEngineClientName;
const char *const keyServerName = zv::netEngineServerName;
const char *const keyServerAddress = zv::netEngineServerAddress;
const char *const keyServerPort = zv::netEngineServerPort;
const char *const keyAttempts = zv::netEngineAttempts;
const char *const keyAttemptTimeout = zv::netEngineAttemptTimeout;
const char *const keyUseSsl = zv::netEngineUseSsl;
const char *const keyCertificate = zv::netEngineCertificate;
const char *const keyPrivateKey = zv::netEnginePrivateKey;
const char *const keyLifeTimer = zv::netEngineLifeTimer;
const char *const keyMaxLineLength = zv::netEngineMaxLineLength;
// The fallback for the server side alone: a client is handed the raw option and applies its own
// default to values below 1.
const qint64 serverMaxLineLength = qint64(32) * 1024 * 1024;
// Server limits against hostile peers (see NetServer).
const char keyMaxConnections[] = "МаксимумСоединений";
const char keyMaxConnectionsPerAddress[] = "МаксимумСоединенийСАдреса";
const char keyRegistrationTimeout[] = "ТаймаутРегистрации";
const char keyIdleTimeout[] = "ТаймаутПростоя";
// What received transfer files may take on the disk.
const char keyMaxReceivedBytesPerPeer[] = "МаксимумБайтФайловКлиента";
const char keyMaxReceivedBytes[] = "МаксимумБайтФайлов";

// Option names are UTF-8 literals and go through the global codec when there is one. The caller's
// map must hold names that decode to the same text, or the lookup misses and the default applies.
QString key(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// Gives CORE traffic a log level of its own, so it can be filtered apart from the other commands.
int commandLevel(const QString &cmdType)
{
    return cmdType == QLatin1String("CORE") ? Log::NetCoreCommands : Log::NetCommands;
}

// Prefers the global object and creates a private one at the first call that finds none, keeping
// it for later calls. The global is looked at again on each call, so one set later takes over.
SystemUtils *facade()
{
    static SystemUtils *own = nullptr;
    if (systemUtils)
        return systemUtils;
    if (!own)
        own = new SystemUtils;
    return own;
}

} // namespace

NetEngine::NetEngine(int mode_) : mode(mode_)
{
}

// Clears received files and directories but does not delete the client or server; destroy() or
// shutdown() does that.
NetEngine::~NetEngine()
{
    removeTransferDirectories();
}

// An option that is present but empty counts as missing.
QString NetEngine::option(const char *k, const QString &defaultValue) const
{
    const QString v = initOptions.value(key(k)).toString();
    return v.isEmpty() ? defaultValue : v;
}

// Missing, non-numeric and zero values all take the default, so a port given as 0 becomes 3100. A
// negative number is passed on unchanged.
int NetEngine::intOption(const char *k, int defaultValue) const
{
    const int v = initOptions.value(key(k)).toInt();
    return v == 0 ? defaultValue : v;
}

// Returns false only when the server cannot listen. The result of the client's Init() is not
// passed on, so true in mode 0 does not mean that a connection exists. A mode other than 0 or 1
// creates nothing and returns true.
bool NetEngine::init(const QVariantMap &options)
{
    initOptions = options;
    // An absent key converts to 0, which setTransferLimits turns into the built-in default.
    setTransferLimits(options.value(key(keyMaxReceivedBytesPerPeer)).toLongLong(),
                      options.value(key(keyMaxReceivedBytes)).toLongLong());
    if (mode == 0) {
        clientName = option(keyClientName, QStringLiteral("NetEngineClient*"));
        serverName = option(keyServerName, QStringLiteral("NetEngineServer"));
        const QString address = option(keyServerAddress, QStringLiteral("localhost"));
        const int port = intOption(keyServerPort, 3100);
        const int attempts = intOption(keyAttempts, 5);
        const int attemptTimeout = intOption(keyAttemptTimeout, 1000);
        const bool ssl = options.contains(key(keyUseSsl)) && options.value(key(keyUseSsl)).toBool();
        // The generated name is stored back, so clientName and the name handed to NetClient agree.
        clientName = NetClient::generateName(clientName);
        netClient = new NetClient(clientName, address, port, attempts, attemptTimeout, ssl, 1);
        // The signals are connected before Init(), so nothing emitted while it runs is lost. Being
        // queued, they are delivered from this object's event loop and not inside the client's own
        // call.
        connect(netClient, &NetClient::Start, this, &NetEngine::started, Qt::QueuedConnection);
        connect(netClient, &NetClient::Exited, this, &NetEngine::exited, Qt::QueuedConnection);
        connect(netClient, &NetClient::ProcessCommand, this, &NetEngine::processCommandFromNetClient,
                Qt::QueuedConnection);
        // Set before Init(), so that the limit already holds for the first line read.
        netClient->SetMaxLineLength(options.value(key(keyMaxLineLength)).toLongLong());
        netClient->Init();
        if (options.value(key(keyLifeTimer)).toBool())
            netClient->CreateLifeTimer();
    } else if (mode == 1) {
        serverName = option(keyServerName, QStringLiteral("NetEngineServer"));
        const int port = intOption(keyServerPort, 3100);
        bool ssl = false;
        QString certificate;
        QString privateKey;
        if (options.contains(key(keyUseSsl)) && options.contains(key(keyCertificate)) &&
            options.contains(key(keyPrivateKey))) {
            ssl = options.value(key(keyUseSsl)).toBool();
            certificate = options.value(key(keyCertificate)).toString();
            privateKey = options.value(key(keyPrivateKey)).toString();
        }
        // From here to Init() the server is only configured: limits, timeouts and the listen
        // address have to be in place before it starts to accept peers.
        netServer = new NetServer(serverName, quint16(port), ssl, certificate, privateKey);
        connect(netServer, &NetServer::Start, this, &NetEngine::started, Qt::QueuedConnection);
        connect(netServer, &NetServer::Exited, this, &NetEngine::exited, Qt::QueuedConnection);
        connect(netServer, &NetServer::ProcConnected, this, &NetEngine::clientConnected, Qt::QueuedConnection);
        connect(netServer, &NetServer::ProcDisconnected, this, &NetEngine::clientDisconnected, Qt::QueuedConnection);
        // Connected after clientDisconnected on the same signal, and both are queued, so
        // clientDisconnected is delivered first, while the peer's files are still booked and on
        // disk. Swapping the two would remove the files before the host hears of the departure.
        connect(netServer, &NetServer::ProcDisconnected, this, &NetEngine::clientDisconnectedFromNetServer,
                Qt::QueuedConnection);
        // Delivered on this thread from the server's event loop: a peer's
        // command counts against its receive mark until it is processed.
        connect(netServer, &NetServer::ProcessCommandFromNetServer, this, &NetEngine::processCommandFromNetServer,
                Qt::AutoConnection);
        // A server's lines are bounded by what its commands carry, the
        // largest being a file block (10 MiB, a third more as Base64): 32 MiB
        // unless the option says otherwise. A longer line drops the peer.
        const qint64 lineCap = options.value(key(keyMaxLineLength)).toLongLong();
        netServer->SetMaxLineLength(lineCap > 0 ? lineCap : serverMaxLineLength);
        netServer->setConnectionLimits(options.value(key(keyMaxConnections)).toInt(),
                                       options.value(key(keyMaxConnectionsPerAddress)).toInt());
        // Unlike the connection limits, which are passed on even when absent (as 0), the two
        // timeouts are set only if their key exists. An absent key keeps the server's own value,
        // while an explicit 0 reaches the server.
        if (options.contains(key(keyRegistrationTimeout)))
            netServer->setRegistrationTimeout(options.value(key(keyRegistrationTimeout)).toInt());
        if (options.contains(key(keyIdleTimeout)))
            netServer->setIdleTimeout(options.value(key(keyIdleTimeout)).toInt());
        if (options.value(key(keyLifeTimer)).toBool())
            netServer->SetLifeTimersStartTime(10);
        const QString listenAddress = options.value(key(zv::netEngineListenAddress)).toString();
        if (!listenAddress.isEmpty())
            netServer->setListenAddress(listenAddress);
        // A server that cannot listen (its port taken, or one this process
        // may not open) is told to the caller, so that no host runs on
        // deaf; the server stays for its owner to destroy.
        if (!netServer->Init()) {
            ZV_LOG(Log::ErrorMessages) << "NetEngine::init: the server does not listen on port" << port;
            return false;
        }
    }
    return true;
}

// Only asks the client or server to leave. The result is true even when neither exists and says
// nothing about completion; that comes with the exited signal, or by using shutdown().
bool NetEngine::exit()
{
    if (mode == 0 && netClient)
        netClient->Exit();
    else if (mode == 1 && netServer)
        netServer->Exit();
    return true;
}

// Deletion is deferred, so it needs an event loop that still runs. The pointers are not cleared
// here; shutdown() does that for itself.
bool NetEngine::destroy()
{
    if (netClient)
        netClient->deleteLater();
    if (netServer)
        netServer->deleteLater();
    return true;
}

// Asks for an orderly exit, waits up to timeoutMs for it and then tears down whatever the outcome.
// The result is true if the exit finished in time or nothing was running. Events are processed
// during the wait, so slots of the host can run inside this call. With a timeout of 0 the exit is
// requested but the loop body never runs.
bool NetEngine::shutdown(int timeoutMs)
{
    bool ended = true;
    // A server already told to exit (a host's stop before its end) may
    // still hold connections: it is waited for as well.
    const bool serverLeft =
        mode == 1 && netServer && (netServer->isRunning() || !netServer->GetConnections(false).isEmpty());
    const bool running = (mode == 0 && netClient) || serverLeft;
    if (running) {
        bool exitedNow = false;
        QMetaObject::Connection c = connect(this, &NetEngine::exited, [&exitedNow]() { exitedNow = true; });
        exit();
        QElapsedTimer timer;
        timer.start();
        // The exited signal arrives through a queued connection, so events must be processed here
        // for the flag to change. The check inside the loop covers a server that has already
        // stopped and whose signal was delivered before this call.
        while (!exitedNow && timer.elapsed() < timeoutMs) {
            if (mode == 1 && netServer && netServer->GetConnections(false).isEmpty() && !netServer->isRunning())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The lambda holds a reference to the local exitedNow, so the connection must be gone
        // before that variable leaves its scope.
        disconnect(c);
        // A server without connections counts as ended even if its signal did not come in time.
        ended = exitedNow || (mode == 1 && netServer && netServer->GetConnections(false).isEmpty());
    }
    // The server goes now, not later: its destructor stops the connection
    // threads left. A host calls this after its event loop has ended, when
    // a deferred deletion never comes, and the threads went on reading
    // while the process ended (a crash now and then on SIGTERM).
    if (netServer) {
        // Cut off first, so that signals emitted by the server's destructor do not reach this
        // engine during the teardown.
        netServer->disconnect(this);
        delete netServer;
        netServer = nullptr;
    }
    // netServer is already null at this point, so this schedules only the client for deletion.
    destroy();
    netClient = nullptr;
    // Empties the bookings as well, so the second call from the destructor finds nothing left to
    // remove.
    removeTransferDirectories();
    return ended;
}

// For a server this tells whether it runs, not whether a peer is connected.
bool NetEngine::haveConnection()
{
    if (mode == 0 && netClient)
        return netClient->HaveConnection();
    if (mode == 1 && netServer)
        return netServer->isRunning();
    return false;
}

// Asked from the live object and not from the stored option, since NetClient::Rename can change
// the name after init. Empty until a client or server exists.
QString NetEngine::selfName() const
{
    if (mode == 0 && netClient)
        return netClient->getName();
    if (mode == 1 && netServer)
        return netServer->getName();
    return QString();
}

QStringList NetEngine::getConnections()
{
    QStringList names;
    if (mode == 1 && netServer)
        for (const NetServer::ConnectionInfo &info : netServer->GetConnections(false))
            names.append(info.name);
    return names;
}

// An empty result stands both for an unknown name and for an engine that is not a server.
QString NetEngine::getAddrOnNetClientName(const QString &name)
{
    if (mode != 1 || !netServer)
        return QString();
    for (const NetServer::ConnectionInfo &info : netServer->GetConnections(true))
        if (info.name == name)
            return info.address;
    return QString();
}

QString NetEngine::getPeerAddressOnNetClientName(const QString &name)
{
    if (mode != 1 || !netServer)
        return QString();
    return netServer->connectionPeerAddress(name);
}

QString NetEngine::transferDirectory(const QString &peerName)
{
    // The peer's name is one directory level and never a path.
    if (peerName.isEmpty() || peerName == QLatin1String(".") || peerName == QLatin1String("..") ||
        peerName.contains(QLatin1Char('/')) || peerName.contains(QLatin1Char('\\')))
        return QString();
    // Goes in as the peer's name and comes back as the full path, because generateTmpPath writes
    // its result into the same variable.
    QString dir = peerName;
    facade()->generateTmpPath(QString(), dir, true);
    // Cleaned because answerSendFileBlock compares this path as plain text with the cleaned parent
    // directory of a block's target.
    return QDir::cleanPath(dir);
}

// Sorted because a QSet has no defined order; callers get the same list for the same files.
QStringList NetEngine::receivedFilesOf(const QString &peerName) const
{
    const QSet<QString> files = receivedFiles.value(peerName);
    QStringList list(files.begin(), files.end());
    list.sort();
    return list;
}

// Zero and negative values select the defaults, so there is no value that means unlimited.
void NetEngine::setTransferLimits(qint64 perPeer, qint64 total)
{
    maxReceivedBytesPerPeer = perPeer > 0 ? perPeer : defaultMaxReceivedBytesPerPeer;
    maxReceivedBytes = total > 0 ? total : defaultMaxReceivedBytes;
}

// Brings one peer's bookings in line with the disk: files that are gone are dropped and the sizes
// of the rest are read again. The peer's entry in receivedFiles stays even if its set becomes
// empty, so dropPeer still finds it. It asks the file system about each file of the peer, so
// callers use it only once a limit seems to be reached.
void NetEngine::recountReceived(const QString &peer)
{
    auto own = receivedFiles.find(peer);
    if (own == receivedFiles.end())
        return;
    qint64 held = 0;
    for (auto it = own->begin(); it != own->end();) {
        const QFileInfo info(*it);
        const qint64 before = receivedFileBytes.value(*it);
        // A file the owner moved or removed no longer takes room here.
        if (!info.isFile()) {
            receivedFileBytes.remove(*it);
            // The total, the file count, the size map and the set describe the same files, so a
            // file leaves all four here. The peer's own sum is rewritten after the loop.
            receivedTotal -= before;
            --receivedFileCount;
            it = own->erase(it);
            continue;
        }
        receivedFileBytes.insert(*it, info.size());
        // The total moves by the difference only: a file booked with 100 bytes that now has 40
        // lowers it by 60, while held gains the full 40 because it is summed from zero.
        receivedTotal += info.size() - before;
        held += info.size();
        ++it;
    }
    receivedBytes.insert(peer, held);
}

// Decides whether one more file may be booked for the peer. The tallies are tried first; only if
// they refuse is the disk consulted, as files moved away by their owner may have made room.
// Nothing is booked here; noteReceived does that after the write.
bool NetEngine::mayReceiveFile(const QString &peer, const QString &path)
{
    const auto fits = [&] {
        const auto own = receivedFiles.constFind(peer);
        // A file already booked takes no new place, so further blocks for it pass even when the
        // peer is at its file limit.
        if (own != receivedFiles.constEnd() && own->contains(path))
            return true;
        return (own == receivedFiles.constEnd() || own->size() < maxReceivedFilesPerPeer)
               && receivedFileCount < maxReceivedFiles;
    };
    if (fits())
        return true;
    recountReceived(peer);
    // Recounting the other peers helps only against the common limit, so it is left out when the
    // peer's own limit is the obstacle.
    if (receivedFileCount >= maxReceivedFiles) {
        const QStringList peers = receivedFiles.keys();
        for (const QString &p : peers)
            recountReceived(p);
    }
    if (fits())
        return true;
    ZV_LOG(Log::NetError) << "NetEngine::Transfer file of" << peer << "refused: it holds"
                          << receivedFiles.value(peer).size() << "files, at most" << maxReceivedFilesPerPeer << ","
                          << receivedFileCount << "held by all, at most" << maxReceivedFiles;
    return false;
}

// The same two stages as mayReceiveFile, but for bytes. A limit may be reached exactly: with 90 of
// 100 bytes held, a block of 10 passes and one of 11 leads to a recount. If that finds that only
// 50 bytes remain on disk, the block of 11 passes after all.
bool NetEngine::mayReceiveBytes(const QString &peer, qint64 bytes)
{
    const auto fits = [&] {
        return receivedBytes.value(peer) + bytes <= maxReceivedBytesPerPeer && receivedTotal + bytes <= maxReceivedBytes;
    };
    if (fits())
        return true;
    // Each limit has its own recount, so the files of the other peers are looked at only when the
    // common total is exceeded.
    if (receivedBytes.value(peer) + bytes > maxReceivedBytesPerPeer)
        recountReceived(peer);
    if (receivedTotal + bytes > maxReceivedBytes) {
        const QStringList peers = receivedFiles.keys();
        for (const QString &p : peers)
            recountReceived(p);
    }
    if (fits())
        return true;
    ZV_LOG(Log::NetError) << "NetEngine::Transfer block of" << peer << "refused:" << bytes << "bytes beyond"
                          << receivedBytes.value(peer) << "of at most" << maxReceivedBytesPerPeer << "held by the peer,"
                          << receivedTotal << "of at most" << maxReceivedBytes << "by all";
    return false;
}

// Books a write that has already succeeded. A new file is first booked with 0 bytes by
// answerSendFile and then grows block by block: blocks of 10 and 5 bytes bring its size, the
// peer's sum and the total up by 15, while the file count rises once.
void NetEngine::noteReceived(const QString &peer, const QString &path, qint64 bytes)
{
    // Permits removeTransferDirectories to ask for the process's temporary directory later.
    madeTransferDirectory = true;
    QSet<QString> &own = receivedFiles[peer];
    if (!own.contains(path)) {
        own.insert(path);
        ++receivedFileCount;
    }
    receivedFileBytes[path] += bytes;
    receivedBytes[peer] += bytes;
    receivedTotal += bytes;
}

// Counts across all command indexes, so that the cap applies to the peer as a whole.
int NetEngine::listenerCount(const QString &peerName) const
{
    int n = 0;
    for (const EventListener &l : eventListeners)
        n += l.clientName == peerName;
    return n;
}

void NetEngine::clientDisconnectedFromNetServer(QString id)
{
    dropPeer(id);
}

// The subscriptions are walked from the end of the list, as removeAt shifts the entries behind the
// removed one and a forward walk would skip some.
void NetEngine::dropPeer(const QString &peer)
{
    // A departed peer's subscriptions go with it.
    for (int i = eventListeners.size() - 1; i >= 0; --i)
        if (eventListeners.at(i).clientName == peer)
            eventListeners.removeAt(i);
    // Only a directory this engine made is removed; asking for the path of
    // another would create the process's temporary directory.
    if (!receivedFiles.contains(peer))
        return;
    ZV_LOG(Log::Net) << "NetEngine::Client" << peer << "disconnected, remove its received files";
    removeReceivedFiles(peer);
}

void NetEngine::removeReceivedFiles(const QString &peer)
{
    // Only the files this engine received go, then the directory if that
    // left it empty: another engine of the process may use the same one.
    const QSet<QString> files = receivedFiles.take(peer);
    for (const QString &file : files) {
        // Reads the booked size and forgets it in one step. The booked size, not the size on disk,
        // has to be subtracted, since that is what was added.
        receivedTotal -= receivedFileBytes.take(file);
        QFile::remove(file);
    }
    // Lowered by the number of booked files, including those that somebody had already removed
    // from the disk, because each of them was counted once.
    receivedFileCount -= files.size();
    receivedBytes.remove(peer);
    const QString dir = transferDirectory(peer);
    if (!dir.isEmpty() && QDir(dir).exists() && QDir(dir).isEmpty())
        QDir().rmdir(dir);
}

void NetEngine::removeTransferDirectories()
{
    // The keys are copied because removeReceivedFiles takes entries out of the map during the
    // loop.
    const QStringList peers = receivedFiles.keys();
    for (const QString &peer : peers)
        removeReceivedFiles(peer);
    // An engine that received nothing stops here, because asking for the temporary directory would
    // create it.
    if (!madeTransferDirectory)
        return;
    madeTransferDirectory = false;
    // The process's temporary directory goes too once nothing else is in
    // it (rmdir leaves a directory that still holds files).
    const QString processDir = facade()->getTmpDir(true);
    if (!processDir.isEmpty() && QDir(processDir).isEmpty())
        QDir().rmdir(processDir);
}

// Origin, where it is set, names the connection that delivered the command, while Sender is
// whatever the command itself says. Ownership of files and subscriptions and the addressing of
// answers follow this name.
QString NetEngine::peerOf(const Command &cmd)
{
    return cmd.Origin().isEmpty() ? cmd.Sender() : cmd.Origin();
}

// True if each file argument names a path booked for the peer, or if there are none; a single
// other path refuses the whole command. The paths are compared as exact text, so they must be
// spelled as they were booked.
bool NetEngine::filesReceivedFrom(const Command &cmd, const QString &peer) const
{
    // A copy, as the recursive search hands out modifiable pointers and cmd is const here.
    Command copy(cmd);
    const QList<Argument *> files = copy.GetArgsPointersRecursive(QString(), Argument::File);
    if (files.isEmpty())
        return true;
    const auto own = receivedFiles.constFind(peer);
    if (own == receivedFiles.constEnd())
        return false;
    for (const Argument *file : files)
        if (!own->contains(file->toString()))
            return false;
    return true;
}

// Releases the bookings of the files a command names but leaves the files on disk; from then on
// they no longer count against the peer and are not removed with it.
void NetEngine::forgetFiles(const Command &cmd, const QString &peer)
{
    auto own = receivedFiles.find(peer);
    if (own == receivedFiles.end())
        return;
    Command copy(cmd);
    for (const Argument *file : copy.GetArgsPointersRecursive(QString(), Argument::File)) {
        // A path the peer does not hold, or one named twice in the command, is skipped, so its
        // bytes and its place are not subtracted a second time.
        if (!own->remove(file->toString()))
            continue;
        --receivedFileCount;
        const qint64 bytes = receivedFileBytes.take(file->toString());
        receivedBytes[peer] -= bytes;
        receivedTotal -= bytes;
    }
}

// ---- sending ---------------------------------------------------------------------------

bool NetEngine::sendCommand(const Command &cmd)
{
    // Sending files rewrites the arguments, so the caller's const command is spared by working on
    // a copy.
    Command copy(cmd);
    return sendCommand(copy);
}

// Changes cmd if it carries files: after success its file arguments hold the paths on the other
// side. Files go first, so the receiver has them when the command arrives, and a failed transfer
// keeps the command from being sent. With files the call runs a nested event loop until the blocks
// are confirmed.
bool NetEngine::sendCommand(Command &cmd)
{
    if (cmd.Cmd().isEmpty())
        return false;
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetEngine::Send Command" << cmd.Cmd();
    if (!cmd.GetArgsPointersRecursive(QString(), Argument::File).isEmpty() && !sendFiles(cmd))
        return false;
    return deliverCommand(cmd);
}

// Passes the command on without looking at files, which the callers have transferred beforehand. A
// client has one connection and needs no address; a server selects the peer by Receiver.
bool NetEngine::deliverCommand(const Command &cmd)
{
    if (mode == 0 && netClient)
        return netClient->SendCommand(cmd) > 0;
    if (mode == 1 && netServer)
        return netServer->SendCommand(cmd, cmd.Receiver());
    return false;
}

// Here expected is both pattern and result: its index, type and name say what to wait for, and on
// success it is replaced by the command received. Other commands are handled as usual meanwhile,
// inside this call. The state of the wait sits in members shared with processCommandSlot, which
// ends it, so it describes one wait at a time.
bool NetEngine::sendCommandAndWaitCommand(const Command &cmd, Command &expected, int timeoutSeconds)
{
    if (cmd.Cmd().isEmpty())
        return false;
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetEngine::Send Command" << cmd.Cmd() << "and wait command"
                                        << expected.Cmd();
    // The files go over before the wait is armed: their transfer waits for
    // each confirmation itself, and the first of them would otherwise end
    // this wait as if it were the answer. A transfer that fails sends
    // nothing, so no answer can come.
    Command copy(cmd);
    if (!copy.GetArgsPointersRecursive(QString(), Argument::File).isEmpty() && !sendFiles(copy))
        return false;
    // Armed before the command is delivered, so that an answer cannot arrive unnoticed between
    // sending and waiting.
    waitingForCommand = true;
    waitTimedOut = false;
    expectedCommand = expected;
    ZV_LOG(commandLevel(copy.CmdType())) << "NetEngine::Send Command" << copy.Cmd();
    deliverCommand(copy);
    // The wait is measured on the monotonic clock, in whole seconds: the
    // wall clock set back (a correction, a resumed machine) made a wait of
    // 30 seconds last as long as the step, and set forward ended it at once.
    QElapsedTimer start;
    start.start();
    // A short timer keeps the wait responsive when no other event comes.
    QTimer tick;
    tick.start(50);
    while (waitingForCommand) {
        // The division drops fractions and the comparison is strict, so 30 seconds end once 31,000
        // ms have passed: 30,999 / 1000 gives 30, which is not greater than 30.
        if (start.elapsed() / 1000 > timeoutSeconds) {
            waitTimedOut = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    expected = expectedCommand;
    return !waitTimedOut;
}

// Sends the event to each matching subscription. A name matches if it is equal, or if it contains
// a star after at least one character: for "disk*" and the event "disk.full" the first four
// characters are compared directly and "*" and ".full" go to ReceiversCompare. A name that begins
// with the star matches only by equality.
void NetEngine::sendEvent(const QString &eventName, const Argument &eventData)
{
    QList<EventListener> selected;
    for (const EventListener &l : eventListeners) {
        if (l.eventName == eventName)
            selected.append(l);
        const int p = l.eventName.indexOf(QLatin1Char('*'));
        if (p > 0 && l.eventName.left(p) == eventName.left(p) &&
            Command::ReceiversCompare(l.eventName.mid(p), eventName.mid(p), false))
            selected.append(l);
    }
    // Works on the collected copies, because sending an event with files processes other events,
    // and those may add or remove subscriptions.
    for (const EventListener &l : selected) {
        Command event(selfName(), l.clientName, l.commandIndex, QStringLiteral("MSG"), QStringLiteral("EVENT"));
        // Carries the name as subscribed, not the name of the event, because the receiver's wait
        // compares this argument with the one it expects. A subscriber to "disk*" gets "disk*"
        // back.
        Argument &arg = event.AddArgument(QStringLiteral("EVENT"), l.eventName);
        arg.SetArgs(eventData.children());
        sendCommand(event);
    }
}

// ---- receiving -------------------------------------------------------------------------

void NetEngine::processCommandFromNetClient(const Command &recvCmd)
{
    processReceived(recvCmd);
}

void NetEngine::processCommandFromNetServer(const Command &recvCmd)
{
    processReceived(recvCmd);
}

// Unwraps a command that carries another one as XML data and passes the inner one on. Data that
// cannot be parsed drops the command without an answer.
void NetEngine::processReceived(const Command &recvCmd)
{
    Command cmd(recvCmd);
    if (!recvCmd.CmdData().isEmpty()) {
        cmd = Command();
        if (!cmd.ParseXmlFromData(recvCmd.CmdData()))
            return;
        // The parsed command replaced the whole object, so the name of the delivering connection
        // has to be carried over from the outer one; peerOf and the file checks depend on it.
        cmd.SetOrigin(recvCmd.Origin());
    }
    if (recvCmd.CmdType() == QLatin1String("CORE") && recvCmd.Cmd() == QLatin1String("TEST")) {
        // Answered on the connection it came on, whatever sender it names.
        sendCommand(Command(selfName(), peerOf(recvCmd), recvCmd.Index(), QStringLiteral("CORE"),
                            QStringLiteral("TESTRESULT")));
        return;
    }
    processCommandSlot(cmd);
}

// The order of the stages matters: a pending wait gets the first look, then file transfer requests
// are answered, then a server handles subscriptions, the tree and relaying, and what remains is
// checked for foreign files and emitted.
void NetEngine::processCommandSlot(const Command &cmd)
{
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetEngine::Process command" << cmd.Cmd();
    lastActivityTime = QDateTime::currentDateTime();

    // The index ties an answer to its request, so a command of the right name but with another
    // index does not end the wait.
    if (waitingForCommand && cmd.Index() == expectedCommand.Index()) {
        const Argument &expectation = expectedCommand;
        bool match = false;
        // Besides the expected type and name, two others can end the wait: an event of the
        // expected name, and a SendError about the same command. So if SendFile cannot be
        // delivered onward, a SendError naming it ends the 30-second wait at once, and sendFiles
        // sees the failure because the reply has no Result of "Success".
        if (cmd.Cmd() == QLatin1String("EVENT") &&
            cmd.GetArgument(QStringLiteral("EVENT")).toString() ==
                expectation.GetArgument(QStringLiteral("EVENT")).toString())
            match = true;
        else if (cmd.Cmd() == QLatin1String("SendError") &&
                 cmd.GetArgument(QStringLiteral("Command")).toString() ==
                     expectation.GetArgument(QStringLiteral("Command")).toString())
            match = true;
        else if (cmd.CmdType() == expectedCommand.CmdType() && cmd.Cmd() == expectedCommand.Cmd())
            match = true;
        if (match) {
            // The answer goes back to the waiting caller and is not emitted as a signal.
            expectedCommand = cmd;
            waitingForCommand = false;
            return;
        }
    }

    // Requests are answered whoever they are addressed to, so a server takes in a file meant for
    // another peer before it relays the command. Answering does not end the processing: a request
    // addressed to this engine is emitted as well.
    const bool isMsg = cmd.CmdType() == QLatin1String("MSG");
    if (isMsg && cmd.Cmd() == QLatin1String("SendFile"))
        answerSendFile(cmd);
    else if (isMsg && cmd.Cmd() == QLatin1String("SendFileBlock"))
        answerSendFileBlock(cmd);

    if (mode == 1 && netServer && isMsg) {
        if (cmd.Cmd() == QLatin1String("ADDEVENTLST")) {
            // Subscriptions belong to the connection they came on, and one
            // peer holds at most maxListenersPerPeer of them.
            const QString peer = peerOf(cmd);
            // Holds the names already subscribed under this peer and index. Repeating a request,
            // or a name within one request, therefore neither adds a second entry, which would
            // deliver events twice, nor counts as refused.
            QSet<QString> held;
            for (const EventListener &l : eventListeners)
                if (l.clientName == peer && l.commandIndex == cmd.Index())
                    held.insert(l.eventName);
            int count = listenerCount(peer);
            int refused = 0;
            for (const Argument &a : cmd.children()) {
                if (held.contains(a.toString()))
                    continue;
                if (count >= maxListenersPerPeer) {
                    ++refused;
                    continue;
                }
                held.insert(a.toString());
                ++count;
                eventListeners.append({peer, a.toString(), cmd.Index()});
                ZV_LOG(Log::Net) << "NetEngine::Add event listener" << a.toString() << peer << cmd.Index();
            }
            if (refused > 0)
                ZV_LOG(Log::NetError) << "NetEngine::" << refused << "event listeners of" << peer
                                      << "refused, at most" << maxListenersPerPeer;
            return;
        }
        if (cmd.Cmd() == QLatin1String("REMEVENTLST")) {
            const QString peer = peerOf(cmd);
            // Peer, index and event name must all agree, so a peer cannot end another's
            // subscription, nor one of its own made under a different index.
            for (const Argument &a : cmd.children()) {
                for (int i = 0; i < eventListeners.size(); ++i) {
                    const EventListener &l = eventListeners.at(i);
                    if (l.clientName == peer && l.commandIndex == cmd.Index() &&
                        l.eventName == a.toString()) {
                        ZV_LOG(Log::Net) << "NetEngine::Remove event listener" << l.eventName << l.clientName
                                         << l.commandIndex;
                        // The reference l points into the list and must not be used after this, so
                        // the log line comes before it and the loop is left right after it. One
                        // removal is enough, since ADDEVENTLST admits no duplicates.
                        eventListeners.removeAt(i);
                        break;
                    }
                }
            }
            return;
        }
        if (cmd.Cmd() == QLatin1String("TREE")) {
            // The tree goes to the connection that asked, not to a sender
            // the command names.
            const QString asker = peerOf(cmd);
            Command answer(selfName(), asker, cmd.Index(), QStringLiteral("MSG"), QStringLiteral("TREE"));
            answer.AddArgument(QStringLiteral("Parent"), selfName());
            for (const NetServer::ConnectionInfo &info : netServer->GetConnections(true)) {
                // Isolated peers see their own entry but not the names or addresses of the others.
                if (peersIsolated && info.name != asker)
                    continue;
                Argument &proc = answer.AddArgument(QStringLiteral("Proc"), info.name);
                proc.AddArgument(QStringLiteral("Address"), info.address);
            }
            sendCommand(answer);
            return;
        }
        // From here on the command is meant for someone else, and each path returns without
        // emitting it to the host.
        if (cmd.Receiver() != selfName()) {
            // A transfer request was answered here; the files travel on
            // with the command that names them.
            if (cmd.Cmd() == QLatin1String("SendFile") || cmd.Cmd() == QLatin1String("SendFileBlock"))
                return;
            const QString peer = peerOf(cmd);
            if (peersIsolated) {
                ZV_LOG(Log::Net) << "NetEngine::Relay of" << cmd.Cmd() << "from" << peer << "to" << cmd.Receiver()
                                 << "refused: peers talk to the server only";
                return;
            }
            // Only files this engine received from that peer travel on: a
            // path written in the command is never read or removed here.
            if (!filesReceivedFrom(cmd, peer)) {
                ZV_LOG(Log::NetError) << "NetEngine::Relay of" << cmd.Cmd() << "from" << peer
                                      << "refused: it names files that peer did not send";
                // Reports the refusal under the same index and with the command's name, the two
                // things by which a waiting sender recognises a SendError.
                Command report(selfName(), peer, cmd.Index(), QStringLiteral("ERROR"), QStringLiteral("SendError"));
                report.AddArgument(QStringLiteral("Command"), cmd.Cmd());
                report.AddArgument(QStringLiteral("Address"), cmd.Receiver());
                netServer->SendCommand(report, peer);
                return;
            }
            for (const NetServer::ConnectionInfo &info : netServer->GetConnections(false)) {
                if (info.name == cmd.Receiver()) {
                    // Names this engine as the sender, so the file transfer that may precede the
                    // relay runs between server and receiver and its confirmations come back here.
                    // The index is kept.
                    Command relay(selfName(), info.name, cmd.Index(), QStringLiteral("MSG"), cmd.Cmd());
                    relay.SetArgs(cmd.children());
                    // The relay consumes the received copies, sent or not.
                    forgetFiles(cmd, peer);
                    // The bookings must be released before this call: sending files processes
                    // events, and if the original sender disconnects meanwhile, dropPeer would
                    // remove files that are still booked to it in the middle of their transfer.
                    sendCommand(relay);
                    break;
                }
            }
            return;
        }
    }

    // The rule for relayed commands holds for local delivery too: the host gets no command whose
    // file arguments name paths this engine did not book for that peer.
    if (!filesReceivedFrom(cmd, peerOf(cmd))) {
        ZV_LOG(Log::NetError) << "NetEngine::Command" << cmd.Cmd() << "from" << peerOf(cmd)
                              << "refused: it names files that peer did not send";
        return;
    }

    if (cmd.Cmd() == QLatin1String("EVENT"))
        emit processEvent(cmd);
    else
        emit processCommand(cmd);
}

// ---- file transfer ---------------------------------------------------------------------

bool NetEngine::sendFiles(Command &cmd)
{
    // Moves the files of a command over one by one: a SendFile request yields a path on the other
    // side, confirmed blocks fill that file, and the argument is then pointed at it. The list
    // pending holds the files not yet moved; files is a fixed copy to loop over while pending
    // shrinks.
    QList<Argument *> pending = cmd.GetArgsPointersRecursive(QString(), Argument::File);
    const QList<Argument *> files = pending;
    for (Argument *file : files) {
        const QString localPath = file->toString();
        ZV_LOG(Log::Net) << "NetEngine::Send file" << file->getName() << "with path" << localPath;
        if (!QFileInfo(localPath).isFile()) {
            ZV_LOG(Log::NetError) << "NetEngine::Can't send file, it doesn't exist";
            // A failure gives up the whole command, so the file at hand and those not yet begun
            // are handed to removeFiles together. Files already moved have left pending and are
            // not touched again.
            Argument::removeFiles(pending);
            return false;
        }
        Command request(cmd.Sender(), cmd.Receiver(), cmd.Index(), QStringLiteral("MSG"), QStringLiteral("SendFile"));
        Command reply(cmd.Receiver(), cmd.Sender(), cmd.Index(), QStringLiteral("MSG"),
                      QStringLiteral("SendFileResult"));
        // Needed so that a SendError about this command is recognised as the answer; the same goes
        // for the block reply below.
        reply.AddArgument(QStringLiteral("Command"), QStringLiteral("SendFile"));
        if (!sendCommandAndWaitCommand(request, reply, 30) ||
            reply.GetArgument(QStringLiteral("Result")).toString() != QLatin1String("Success")) {
            ZV_LOG(Log::NetError) << "NetEngine::Can't send file, error on the other side";
            Argument::removeFiles(pending);
            return false;
        }
        const QString remotePath = reply.GetArgument(QStringLiteral("Path")).toString();
        QFile in(localPath);
        if (!in.open(QIODevice::ReadOnly)) {
            ZV_LOG(Log::NetError) << "NetEngine::Can't send file, can't open file for reading";
            Argument::removeFiles(pending);
            return false;
        }
        const qint64 size = in.size();
        // Rounds up to whole blocks: for a block size B, a file of 2B bytes gives 2 and one of 2B
        // + 1 gives 3. An empty file still gets one block, without content.
        const qint64 count = size < 0 ? 0 : qMax<qint64>(1, (size + fileBlockSize - 1) / fileBlockSize);
        ZV_LOG(Log::Net) << "NetEngine::Send blocks of file" << localPath << "with size" << size;
        for (qint64 number = 0; number < count; ++number) {
            ZV_LOG(Log::Net) << "NetEngine::Send block of file" << localPath << "block number" << number
                             << "block count" << count << "block size" << fileBlockSize;
            Command block(cmd.Sender(), cmd.Receiver(), cmd.Index(), QStringLiteral("MSG"),
                          QStringLiteral("SendFileBlock"));
            block.AddArgument(QStringLiteral("Path"), remotePath);
            block.AddArgument(QStringLiteral("Count"), QString::number(count));
            block.AddArgument(QStringLiteral("Number"), QString::number(number));
            block.AddArgument(QStringLiteral("Size"), QString::number(fileBlockSize));
            // The last read may return less than a full block, while Size still states the full
            // block size; the receiver therefore accepts content shorter than Size.
            block.AddRawArgument(QStringLiteral("Content"), in.read(fileBlockSize));
            Command blockReply(cmd.Receiver(), cmd.Sender(), cmd.Index(), QStringLiteral("MSG"),
                               QStringLiteral("SendFileBlockResult"));
            blockReply.AddArgument(QStringLiteral("Command"), QStringLiteral("SendFileBlock"));
            if (!sendCommandAndWaitCommand(block, blockReply, 30) ||
                blockReply.GetArgument(QStringLiteral("Result")).toString() != QLatin1String("Success")) {
                ZV_LOG(Log::NetError) << "NetEngine::Can't send file block, error on the other side";
                in.close();
                Argument::removeFiles(pending);
                return false;
            }
        }
        // Closed before the removal, since some platforms refuse to delete an open file.
        in.close();
        file->removeFile();
        pending.removeOne(file);
        // Overwrites the local path, so the file must have been removed before this.
        file->setFilePath(remotePath);
    }
    return true;
}

QString NetEngine::transferPeer(const Command &cmd)
{
    // On a server the sender's name must be the name under which the
    // delivering connection registered: a client cannot write into another
    // client's transfer directory by naming it as the sender.
    if (!cmd.Origin().isEmpty() && cmd.Origin() != cmd.Sender()) {
        ZV_LOG(Log::NetError) << "NetEngine::Transfer request from" << cmd.Origin() << "names another sender"
                              << cmd.Sender();
        return QString();
    }
    // Callers treat an empty result, from here or from the refusal above, as a failed request and
    // answer with Fail.
    return transferDirectory(cmd.Sender());
}

// Opens a transfer: creates an empty file under a name generated here, so the peer has no say in
// it, and returns its path for the blocks that follow. A refusal is answered too, so the sender
// need not sit out its wait.
void NetEngine::answerSendFile(const Command &cmd)
{
    Command answer(cmd.Receiver(), peerOf(cmd), cmd.Index(), QStringLiteral("MSG"),
                   QStringLiteral("SendFileResult"));
    const QString dir = transferPeer(cmd);
    const QString path =
        dir.isEmpty() ? QString() : dir + QStringLiteral("/netEngineFile-%1.dat").arg(facade()->generateUuid());
    // The conditions are evaluated from left to right, so nothing is written unless the peer is
    // accepted and has room for another file. The booking follows only after the file exists.
    if (!path.isEmpty() && mayReceiveFile(peerOf(cmd), path) && facade()->writeDataToFile(path, QByteArray(), true)) {
        noteReceived(peerOf(cmd), path, 0);
        answer.AddArgument(QStringLiteral("Result"), QStringLiteral("Success"));
        answer.AddArgument(QStringLiteral("Path"), path);
    } else {
        answer.AddArgument(QStringLiteral("Result"), QStringLiteral("Fail"));
    }
    sendCommand(answer);
}

// Appends one block to a file and confirms it. Blocks are written in the order they arrive; Number
// is checked but does not position the data, which works because the sender waits for each
// confirmation before sending the next block.
void NetEngine::answerSendFileBlock(const Command &cmd)
{
    if (cmd.children().isEmpty())
        return;
    Command answer(cmd.Receiver(), peerOf(cmd), cmd.Index(), QStringLiteral("MSG"),
                   QStringLiteral("SendFileBlockResult"));
    const QString path = cmd.GetArgument(QStringLiteral("Path")).toString();
    const qint64 count = cmd.GetArgument(QStringLiteral("Count")).toString().toLongLong();
    const qint64 number = cmd.GetArgument(QStringLiteral("Number")).toString().toLongLong();
    const qint64 size = cmd.GetArgument(QStringLiteral("Size")).toString().toLongLong();
    // A block that is not whole Base64 is refused, not appended as the
    // bytes a lenient decoding makes of it.
    QByteArray content;
    const bool whole = cmd.GetArgument(QStringLiteral("Content")).rawBytes(&content);
    ZV_LOG(Log::Net) << "NetEngine::Receive block of file" << path << "block number" << number << "block count"
                     << count << "block size" << size;
    // Only a file directly inside the sender's own transfer directory may
    // grow: no path from the wire climbs out of it or into another peer's.
    const QString dir = transferPeer(cmd);
    const QFileInfo target(path);
    // With the directory /t/A, the path /t/A/../B/x fails because its parent is /t/B, and
    // /t/A/sub/x because its parent is /t/A/sub. The path must also equal its own cleaned form, so
    // that one file has one spelling and is booked under one key.
    const bool inside = !dir.isEmpty() && !path.isEmpty() && target.isAbsolute() &&
                        QDir::cleanPath(target.absolutePath()) == dir && QDir::cleanPath(path) == path &&
                        !target.fileName().isEmpty() && !target.isSymLink() && !target.isDir();
    const QString peer = peerOf(cmd);
    // The append stands last, so a block that fails an earlier condition leaves the file as it
    // was. Numbers start at 0: a Count of 3 admits 0, 1 and 2.
    const bool ok = whole && number >= 0 && number < count && size >= content.size() && inside &&
                    mayReceiveFile(peer, path) && mayReceiveBytes(peer, content.size()) &&
                    facade()->appendDataToFile(path, content, true);
    // Booked only after the append has succeeded, so a failed write does not use up the peer's
    // allowance.
    if (ok)
        noteReceived(peer, path, content.size());
    answer.AddArgument(QStringLiteral("Result"), ok ? QStringLiteral("Success") : QStringLiteral("Fail"));
    sendCommand(answer);
}
