#include "netserverconnection.h"

#include "log.h"
#include "netserver.h"
#include "peeraddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace {
int commandLevel(const QString &cmdType)
{
    return cmdType == QLatin1String("CORE") ? Log::NetCoreCommands : Log::NetCommands;
}
} // namespace

// ---- TcpServer -----------------------------------------------------------------------

const qint64 NetServerConnection::sendMark;

TcpServer::TcpServer(QObject *parent) : QTcpServer(parent)
{
}

void TcpServer::incomingConnection(qintptr socketDescriptor)
{
    pendingDescriptors.append(socketDescriptor);
    emit incomingConnections();
}

qintptr TcpServer::takePendingDescriptor()
{
    return pendingDescriptors.isEmpty() ? qintptr(-1) : pendingDescriptors.takeFirst();
}

// ---- NetServerReceiver ---------------------------------------------------------------

NetServerReceiver::NetServerReceiver(NetServerConnection *connection_) : QObject(connection_), connection(connection_)
{
    setObjectName(QStringLiteral("NetServerReceiver"));
    connect(this, &NetServerReceiver::recvCommands, this, &NetServerReceiver::recvCommandsSlot, Qt::DirectConnection);
    connect(connection, &QThread::started, this, &NetServerReceiver::recvStartedSlot, Qt::QueuedConnection);
    connect(connection, &QThread::finished, this, &NetServerReceiver::recvFinishedSlot, Qt::DirectConnection);
    connect(this, &NetServerReceiver::needQuit, this, [this]() { stopped = true; }, Qt::DirectConnection);
    ZV_LOG(Log::Net) << "NetServer::Receiver::Created";
}

NetServerReceiver::~NetServerReceiver()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Deleted";
}

void NetServerReceiver::recvStartedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Thread started";
}

void NetServerReceiver::recvFinishedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Thread finished";
}

bool NetServerReceiver::isRecvBlocked() const
{
    return inFlight >= NetServerConnection::receiveMark
        || (inFlight > 0 && inFlightBytes >= NetServerConnection::receiveBytesMark);
}

void NetServerReceiver::RecvCommand(bool isUnreg, qint64 cost)
{
    inFlightBytes += cost;
    ++inFlight;
    if (isUnreg)
        ++unregInFlight;
}

void NetServerReceiver::Delivered(bool wasUnreg, qint64 cost)
{
    if (wasUnreg)
        --unregInFlight;
    inFlightBytes -= cost;
    --inFlight;
    // Reading resumes once the peer's commands are below the marks again
    // (whoever of the two threads sees it first takes the pause).
    if (!isRecvBlocked() && readPaused.exchange(false))
        emit recvUnblocked();
}

void NetServerReceiver::StopReceiver()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Stop, queue size" << int(inFlight);
    emit needQuit();
    dropLine();
    ZV_LOG(Log::Net) << "NetServer::Receiver::Stop OK";
}

void NetServerReceiver::dropLine()
{
    recvBuffer = QByteArray();
    recvSize = 0;
    connection->notePartial(0);
}

void NetServerReceiver::recvCommandsSlot()
{
    NetServerConnection *const c = connection;
    NetServer *const server = c->server;
    while (!stopped) {
        if (isRecvBlocked()) {
            readPaused = true;
            if (!isRecvBlocked() && readPaused.exchange(false))
                continue;
            ZV_LOG(Log::Net) << "NetServer::Connection::Receive is blocked";
            return;
        }
        const qint64 maxLine = server->maxLineLength();
        {
            QMutexLocker lock(&c->socketMutex);
            QAbstractSocket *socket = c->socket;
            if (!socket || socket->bytesAvailable() <= 0)
                return;
            // Never more than the rest of the allowed line and its line feed.
            const qint64 room = qMin(maxLine + 1 - recvBuffer.size(), socket->bytesAvailable());
            recvBuffer.append(socket->readLine(qMax<qint64>(room, 1) + 1));
            recvSize = recvBuffer.size();
            c->idleTicks = 0;
            c->lifePacketsSent = 0;
            c->lastInput = NetServerConnection::now();
            if (recvBuffer.size() > maxLine && !(recvBuffer.size() == maxLine + 1 && recvBuffer.endsWith('\n'))) {
                // A line beyond the cap: refused, and the peer is dropped
                // at once (it may be flooding; nothing it sent is queued).
                ZV_LOG(Log::NetError) << "NetServer::Connection::Line longer than" << maxLine
                                      << "bytes, closing" << c->name;
                recvBuffer = QByteArray();
                recvSize = 0;
                c->notePartial(0);
                socket->abort();
                return;
            }
        }
        if (!recvBuffer.endsWith('\n')) {
            // The unfinished lines of all peers together are capped too:
            // over it, the peer holding the most goes.
            if (c->notePartial(recvBuffer.size())) {
                c->dropForPartialInput();
                return;
            }
            if (c->evicted)
                return;
            continue;
        }
        c->notePartial(0);
        bool ok = true;
        if (recvSize >= 2)
            ok = server->ConnectionReceiveCommand(recvBuffer, recvSize, c->currentName());
        // A large line's room goes back at once; a small one's is kept.
        if (recvBuffer.capacity() > 64 * 1024)
            recvBuffer = QByteArray();
        else
            recvBuffer.clear();
        recvSize = 0;
        // A line that can't be read is skipped and the lines behind it are
        // read on; only a connection that is being closed (a refused
        // registration) stops reading.
        if (!ok && c->isClosing())
            return;
    }
}

// ---- NetServerConnection -------------------------------------------------------------

NetServerConnection::NetServerConnection(const QString &name_, QAbstractSocket *socket_, NetServer *server_,
                                         bool useSsl_, const QString &certificateFile,
                                         const QString &privateKeyFile, quint64 serial_)
    : name(name_), socket(socket_), server(server_), useSsl(useSsl_), serial(serial_)
{
    setObjectName(QStringLiteral("NetServerConnection"));
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QAbstractSocket *>("QAbstractSocket*");
    // A bounded buffer: while the connection does not read (its commands
    // wait for the server's thread), the peer's bytes wait in the kernel and
    // the peer is held back by TCP itself.
    socket->setReadBufferSize(readBufferSize);
    socket->setParent(nullptr);
    peerAddress = socket->peerAddress().toString();
    sourceKey = zvnet::connectionSourceKey(socket->peerAddress());
    networkKey = zvnet::connectionNetworkKey(socket->peerAddress());
    siteKey = zvnet::connectionSiteKey(socket->peerAddress());
    lastWriteProgress = now();
    lastInput = now();

    lifeTimer = new QTimer(this);
    receiver = new NetServerReceiver(this);

    moveToThread(this);
    socket->moveToThread(this);

    connect(lifeTimer, &QTimer::timeout, this, &NetServerConnection::lifeTimerSlot, Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::disconnected, this, &NetServerConnection::connectionDisconnectComplete,
            Qt::QueuedConnection);
    connect(socket, &QIODevice::readyRead, this, &NetServerConnection::connectionReceive, Qt::QueuedConnection);
    connect(receiver, &NetServerReceiver::recvUnblocked, this, &NetServerConnection::connectionReceive,
            Qt::QueuedConnection);
    connect(socket, &QIODevice::bytesWritten, this, &NetServerConnection::onBytesWritten, Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            &NetServerConnection::connectionDisplayError, Qt::QueuedConnection);
    connect(this, &NetServerConnection::sendCommands, this, &NetServerConnection::sendCommandsSlot,
            Qt::QueuedConnection);
    connect(this, &QThread::started, this, &NetServerConnection::sendStartedSlot, Qt::QueuedConnection);
    connect(this, &QThread::finished, this, &NetServerConnection::sendFinishedSlot, Qt::DirectConnection);
    connect(this, &NetServerConnection::needQuit, this, &QThread::quit, Qt::DirectConnection);

    if (useSsl) {
        if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
            ZV_LOG(Log::Net) << "NetServer::Connection::Use SSL mode, local CRT:" << certificateFile
                             << "RSA key:" << privateKeyFile;
            connect(ssl, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
                    &NetServerConnection::onSslErrors, Qt::DirectConnection);
            connect(ssl, &QSslSocket::encrypted, this, &NetServerConnection::onEncrypted, Qt::QueuedConnection);
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, &NetServerConnection::onBytesWritten,
                    Qt::QueuedConnection);
            QFile certFile(certificateFile);
            if (certFile.open(QIODevice::ReadOnly))
                ssl->setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
            QFile keyFile(privateKeyFile);
            if (keyFile.open(QIODevice::ReadOnly))
                ssl->setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        } else {
            useSsl = false;
        }
    }
    ZV_LOG(Log::Net) << "NetServer::Connection::Created";
}

NetServerConnection::~NetServerConnection()
{
    notePartial(0);
    countQueued(-sendQueueBytes);
    noteInSocket(0);
    ZV_LOG(Log::Net) << "NetServer::Connection::Deleted";
}

bool NetServerConnection::notePartial(qint64 bytes)
{
    const qint64 before = partialBytes.exchange(bytes);
    if (bytes == before)
        return false;
    const qint64 total = server->partialTotal += bytes - before;
    return bytes > before && total > server->maxPartialInput() && server->shedPartialInput(this);
}

void NetServerConnection::dropForPartialInput()
{
    ZV_LOG(Log::NetError) << "NetServer::Connection::Dropped holding" << qint64(partialBytes)
                          << "bytes of an unfinished line" << currentName();
    receiver->dropLine();
    abortNow();
}

qint64 NetServerConnection::now()
{
    static QElapsedTimer clock;
    static QMutex clockMutex;
    QMutexLocker lock(&clockMutex);
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QString NetServerConnection::currentName()
{
    QMutexLocker lock(&NetServer::connectionsMutex);
    return name;
}

void NetServerConnection::run()
{
    // The handshake starts here, on the thread that owns the socket.
    if (useSsl) {
        QMutexLocker lock(&socketMutex);
        static_cast<QSslSocket *>(socket)->startServerEncryption();
    }
    lifeTimer->start(2000);
    // A peer that has not registered in time (a stalled TLS handshake, or
    // a connection held open without a word) is dropped.
    const int deadline = server->registrationTimeout();
    if (deadline > 0)
        QTimer::singleShot(deadline, this, &NetServerConnection::registrationDeadline);
    exec();
    receiver->StopReceiver();
    lifeTimer->stop();
    delete lifeTimer;
    lifeTimer = nullptr;
    {
        QMutexLocker lock(&socketMutex);
        socket->disconnect(this);
        delete socket;
        noteInSocket(0);
        // The server compares the pointer only; it stays as a key.
    }
    ZV_LOG(Log::Net) << "NetServer::Connection::Thread finished OK";
}

void NetServerConnection::registrationDeadline()
{
    if (!currentName().startsWith(QLatin1Char('#')))
        return;
    ZV_LOG(Log::NetError) << "NetServer::Connection::No registration in" << server->registrationTimeout()
                          << "ms, closing" << peerAddress;
    abortNow();
}

void NetServerConnection::sendStartedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Connection::Thread started";
}

void NetServerConnection::sendFinishedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Connection::Thread finished";
}

qint64 NetServerConnection::deliveryCost(const Command &cmd, qint64 lineLength)
{
    return 2 * lineLength + 256 * qint64(cmd.GetArgsCountRecursive()) + 1024;
}

void NetServerConnection::connectionReceive()
{
    emit receiver->recvCommands();
}

bool NetServerConnection::isClosing()
{
    {
        QMutexLocker lock(&sendMutex);
        if (aboutToClose)
            return true;
    }
    QMutexLocker lock(&socketMutex);
    return !socket || socket->state() != QAbstractSocket::ConnectedState;
}

qint64 NetServerConnection::queuedBytes()
{
    QMutexLocker lock(&sendMutex);
    return sendQueueBytes;
}

bool NetServerConnection::hasBacklog()
{
    if (inSocket > 0)
        return true;
    QMutexLocker lock(&sendMutex);
    return !sendQueue.isEmpty();
}

void NetServerConnection::noteInSocket(qint64 bytes)
{
    const qint64 before = inSocket.exchange(bytes);
    if (bytes != before)
        server->pendingTotal += bytes - before;
}

void NetServerConnection::countQueued(qint64 delta)
{
    sendQueueBytes += delta;
    queuedNow = sendQueueBytes;
    server->pendingTotal += delta;
}

qint64 NetServerConnection::costOf(const Outgoing &out)
{
    // The line's allocation, the queue's node and the head's five texts
    // (a small answer's head costs more than its line).
    qint64 cost = out.line.capacity() + qint64(sizeof(Outgoing)) + 64;
    for (const QString &text :
         {out.head.Sender(), out.head.Receiver(), out.head.Index(), out.head.CmdType(), out.head.Cmd()})
        cost += 32 + qint64(text.size()) * 2;
    return cost;
}

bool NetServerConnection::SendCommand(const Command &cmd)
{
    // Written to bytes on the caller's thread: the queue knows its size.
    Outgoing out;
    cmd.MakeXmlToData(out.line, true);
    // A small line keeps no spare room while it waits.
    if (out.line.capacity() - out.line.size() > 4096 && out.line.size() < 1024 * 1024)
        out.line.squeeze();
    out.head = Command(cmd.Sender(), cmd.Receiver(), cmd.Index(), cmd.CmdType(), cmd.Cmd());
    const qint64 size = costOf(out);

    QMutexLocker lock(&sendMutex);
    if (aboutToClose) {
        ZV_LOG(Log::Net) << "NetServer::Connection::Can't add command to send queue" << cmd.Cmd()
                         << "because connection is about to close";
        return false;
    }
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Connection::Add command to send queue" << cmd.Cmd()
                                        << "queue size" << sendQueue.size();
    // The one gate of every send: beyond the cap of pending output the peer
    // does not read what it is sent, and it is dropped. Only a sender on a
    // thread of its own waits below that (the server's thread serves every
    // peer, and the connection's own thread is the one that writes).
    const qint64 cap = server->maxPendingOutput();
    const QThread *current = QThread::currentThread();
    const bool mayWait = current != this && current != server->thread();
    const auto dropOver = [&]() {
        const qint64 queued = sendQueueBytes;
        lock.unlock();
        ZV_LOG(Log::NetError) << "NetServer::Connection::Peer" << currentName() << "does not read," << queued
                              << "bytes queued; closing";
        AbortConnection();
        return false;
    };
    if (!mayWait && sendQueueBytes > 0 && sendQueueBytes + size > cap)
        return dropOver();
    if (mayWait) {
        // A worker producing a download waits while the peer reads: the
        // flow of each download follows its reader. A peer that reads
        // nothing for the stall time-out is dropped.
        const int stall = server->sendStallTimeout();
        const qint64 mark = qMin(sendMark, cap);
        if (sendQueueBytes > 0 && sendQueueBytes + size > mark)
            ZV_LOG(Log::Net) << "NetServer::Connection::Temporary blocked";
        while (sendQueueBytes > 0 && sendQueueBytes + size > mark && isRunning() && !aboutToClose) {
            // A server that is exiting waits for no reader.
            if (server->isExiting()) {
                lock.unlock();
                ZV_LOG(Log::Net) << "NetServer::Connection::Send given up, the server is exiting";
                return false;
            }
            if (stall > 0 && now() - lastWriteProgress > stall) {
                lock.unlock();
                ZV_LOG(Log::NetError) << "NetServer::Connection::Peer" << currentName() << "read nothing for"
                                      << stall << "ms; closing";
                AbortConnection();
                return false;
            }
            lock.unlock();
            QThread::msleep(5);
            lock.relock();
        }
        if (aboutToClose)
            return false;
        if (sendQueueBytes > 0 && sendQueueBytes + size > cap)
            return dropOver();
    }
    // What all peers' queues hold together is capped too: over it, the
    // peer with the most queued goes (this one, or another).
    if (server->pendingTotal + size > server->maxPendingOutputTotal()) {
        lock.unlock();
        if (server->shedPendingOutput(this)) {
            AbortConnection();
            return false;
        }
        lock.relock();
        if (aboutToClose)
            return false;
        if (sendQueueBytes > 0 && sendQueueBytes + size > cap)
            return dropOver();
    }
    if (sendQueue.isEmpty())
        lastWriteProgress = now();
    sendQueue.append(out);
    countQueued(size);
    lock.unlock();
    emit sendCommands();
    return true;
}

qint64 NetServerConnection::pendingInSocket() const
{
    qint64 pending = socket->bytesToWrite();
    if (useSsl)
        pending += static_cast<QSslSocket *>(socket)->encryptedBytesToWrite();
    return pending;
}

void NetServerConnection::onBytesWritten()
{
    lastWriteProgress = now();
    sendCommandsSlot();
    QMutexLocker lock(&socketMutex);
    if (socket)
        noteInSocket(pendingInSocket());
}

void NetServerConnection::sendCommandsSlot()
{
    for (;;) {
        {
            // The next command waits until the socket has sent most of
            // what it holds: memory follows what the peer reads.
            QMutexLocker lock(&socketMutex);
            if (!socket)
                return;
            if (pendingInSocket() >= writeMark)
                return;
        }
        Outgoing out;
        {
            QMutexLocker lock(&sendMutex);
            if (sendQueue.isEmpty()) {
                const bool closing = aboutToClose;
                lock.unlock();
                if (closing)
                    closeNow();
                return;
            }
            out = sendQueue.takeFirst();
            countQueued(-costOf(out));
        }
        const qint64 size = out.line.size();
        qint64 written = -1;
        {
            QMutexLocker lock(&socketMutex);
            if (!socket) {
                lock.unlock();
                ZV_LOG(Log::NetError) << "NetServer::Connection::Send command error, connection not opened";
                return;
            }
            written = socket->write(out.line);
            noteInSocket(pendingInSocket());
        }
        if (written < size) {
            ZV_LOG(Log::NetError) << "NetServer::Connection::Send command error, sended" << written << " < "
                                  << size;
            emit sendError(out.head);
        } else {
            ZV_LOG(commandLevel(out.head.CmdType())) << "NetServer::Connection::Send Command"
                                                     << Command::logText(out.line);
        }
    }
}

void NetServerConnection::CloseConnection()
{
    {
        QMutexLocker lock(&sendMutex);
        if (!sendQueue.isEmpty()) {
            ZV_LOG(Log::Net) << "NetServer::Connection::About to close";
            aboutToClose = true;
            return;
        }
    }
    // Socket operations belong to the connection's own thread.
    if (QThread::currentThread() == this)
        closeNow();
    else
        QMetaObject::invokeMethod(this, "closeNow", Qt::QueuedConnection);
}

void NetServerConnection::AbortConnection()
{
    {
        QMutexLocker lock(&sendMutex);
        aboutToClose = true;
        sendQueue.clear();
        countQueued(-sendQueueBytes);
    }
    if (QThread::currentThread() == this)
        abortNow();
    else
        QMetaObject::invokeMethod(this, "abortNow", Qt::QueuedConnection);
}

void NetServerConnection::abortNow()
{
    QMutexLocker lock(&socketMutex);
    if (socket) {
        socket->abort();
        noteInSocket(pendingInSocket());
    }
}

void NetServerConnection::closeNow()
{
    QMutexLocker lock(&socketMutex);
    if (!socket)
        return;
    if (socket->state() == QAbstractSocket::UnconnectedState)
        ZV_LOG(Log::Net) << "NetServer::Connection close of an unconnected socket";
    // The socket sends what it holds, then closes; a peer that does not
    // take it within the grace time is dropped.
    socket->disconnectFromHost();
    QTimer::singleShot(int(server->closeGrace()), this, &NetServerConnection::abortNow);
    ZV_LOG(Log::Net) << "NetServer::Connection::Closed by cUNREG" << bool(haveUnreg);
}

void NetServerConnection::StopConnection()
{
    if (isRunning()) {
        emit needQuit();
        wait();
    }
    ZV_LOG(Log::Net) << "NetServer::Connection::Stopped";
}

void NetServerConnection::retire()
{
    {
        QMutexLocker lock(&sendMutex);
        aboutToClose = true;
    }
    StopConnection();
    while (users > 0)
        QThread::msleep(1);
}

bool NetServerConnection::isSendEmpty()
{
    QMutexLocker lock(&sendMutex);
    return sendQueue.isEmpty();
}

void NetServerConnection::connectionDisconnectComplete()
{
    emit disconnectComplete(socket);
}

void NetServerConnection::connectionDisplayError(QAbstractSocket::SocketError)
{
    QString text;
    {
        QMutexLocker lock(&socketMutex);
        text = socket ? socket->errorString() : QString();
    }
    ZV_LOG(Log::NetError) << "NetServer::Connection::Socket error:" << text;
}

void NetServerConnection::onSslErrors(const QList<QSslError> &)
{
    ZV_LOG(Log::NetError) << "NetServer::Connection::SSL Socket error:" << socket->errorString();
    socket->abort();
}

void NetServerConnection::onEncrypted()
{
    ZV_LOG(Log::Net) << "NetServer::Connection::SSL Socket become encrypted";
    sendCommandsSlot();
}

void NetServerConnection::lifeTimerSlot()
{
    ++idleTicks;
    // A registered peer silent for the idle time-out is closed.
    const int idle = server->idleTimeout();
    if (idle > 0 && idleTicks * 2000 >= idle) {
        ZV_LOG(Log::NetError) << "NetServer::Connection::Idle for" << idle << "ms, closing" << currentName();
        CloseConnection();
        lifeTimer->stop();
        return;
    }
    if (!server->areLifeTimersActive()) {
        // Without life packets the silence counts only for the time-out.
        if (idle <= 0)
            idleTicks = 0;
        return;
    }
    if (idleTicks >= 8 && lifePacketsSent >= 4) {
        ZV_LOG(Log::NetError) << "NetServer::Max time exceed, disconnecting...";
        CloseConnection();
        lifeTimer->stop();
        return;
    }
    if (idleTicks >= 4) {
        ++lifePacketsSent;
        ZV_LOG(Log::NetCoreCommands) << "NetServer::Send life packet number" << int(lifePacketsSent);
        const QString own = currentName();
        SendCommand(Command(server->getName(), own, QString(), QStringLiteral("CORE"), QStringLiteral("TEST")));
    }
}
