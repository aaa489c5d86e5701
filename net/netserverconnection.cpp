#include "netserverconnection.h"

#include "log.h"
#include "netserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace {
const int queueHighWater = 32;

int commandLevel(const QString &cmdType)
{
    return cmdType == QLatin1String("CORE") ? Log::NetCoreCommands : Log::NetCommands;
}
} // namespace

// ---- TcpServer -----------------------------------------------------------------------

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

NetServerReceiver::NetServerReceiver(NetServer *server_) : server(server_)
{
    setObjectName(QStringLiteral("NetServerReceiver"));
    moveToThread(this);
    connect(this, &NetServerReceiver::recvCommands, this, &NetServerReceiver::recvCommandsSlot,
            Qt::QueuedConnection);
    connect(this, &QThread::started, this, &NetServerReceiver::recvStartedSlot, Qt::QueuedConnection);
    connect(this, &QThread::finished, this, &NetServerReceiver::recvFinishedSlot, Qt::DirectConnection);
    connect(this, &NetServerReceiver::needQuit, this, &QThread::quit, Qt::DirectConnection);
    ZV_LOG(Log::Net) << "NetServer::Receiver::Created";
}

NetServerReceiver::~NetServerReceiver()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Deleted";
}

void NetServerReceiver::RecvCommand(const Command &cmd)
{
    {
        QMutexLocker lock(&mutex);
        ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Receiver::Add command to recv queue" << cmd.Cmd()
                                            << "queue size" << recvQueue.size();
        recvQueue.append(cmd);
        blocked = recvQueue.size() >= queueHighWater;
        if (blocked)
            ZV_LOG(Log::Net) << "NetServer::Receiver::Temporary blocked";
    }
    if (isRunning()) {
        emit recvCommands();
    } else {
        ZV_LOG(Log::Net) << "NetServer::Receiver::Starting thread";
        start(QThread::InheritPriority);
    }
}

void NetServerReceiver::run()
{
    exec();
    ZV_LOG(Log::Net) << "NetServer::Receiver::Thread finished OK";
}

void NetServerReceiver::recvStartedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Thread started";
    emit recvCommands();
}

void NetServerReceiver::recvFinishedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Receiver::Thread finished";
}

void NetServerReceiver::recvCommandsSlot()
{
    QMutexLocker lock(&mutex);
    busy = true;
    while (!recvQueue.isEmpty()) {
        const Command cmd = recvQueue.takeFirst();
        lock.unlock();
        server->ProcessCommandFromConnection(cmd);
        lock.relock();
        const bool wasBlocked = blocked;
        blocked = recvQueue.size() >= queueHighWater;
        if (wasBlocked && !blocked) {
            lock.unlock();
            emit recvUnblocked();
            lock.relock();
        }
    }
    busy = false;
}

void NetServerReceiver::StopReceiver()
{
    {
        QMutexLocker lock(&mutex);
        ZV_LOG(Log::Net) << "NetServer::Receiver::Stop, queue size" << recvQueue.size();
    }
    for (;;) {
        {
            QMutexLocker lock(&mutex);
            if (recvQueue.isEmpty() && !busy)
                break;
        }
        ZV_LOG(Log::Net) << "NetServer::Receiver::Temporary blocked";
        emit recvCommands();
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    if (isRunning()) {
        emit needQuit();
        wait();
    }
    ZV_LOG(Log::Net) << "NetServer::Receiver::Stop OK";
}

bool NetServerReceiver::isRecvBlocked()
{
    QMutexLocker lock(&mutex);
    return blocked;
}

bool NetServerReceiver::hasQueuedCommand(const QString &cmd)
{
    QMutexLocker lock(&mutex);
    for (const Command &c : recvQueue)
        if (c.Cmd() == cmd)
            return true;
    return false;
}

// ---- NetServerConnection -------------------------------------------------------------

NetServerConnection::NetServerConnection(const QString &name_, QAbstractSocket *socket_, NetServer *server_,
                                         bool useSsl_, const QString &certificateFile,
                                         const QString &privateKeyFile)
    : name(name_), socket(socket_), server(server_), useSsl(useSsl_)
{
    setObjectName(QStringLiteral("NetServerConnection"));
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QAbstractSocket *>("QAbstractSocket*");
    socket->setReadBufferSize(0);
    socket->setParent(nullptr);
    peerAddress = socket->peerAddress().toString();

    receiver = new NetServerReceiver(server);
    lifeTimer = new QTimer(this);

    moveToThread(this);
    socket->moveToThread(this);

    connect(lifeTimer, &QTimer::timeout, this, &NetServerConnection::lifeTimerSlot, Qt::QueuedConnection);
    connect(receiver, &NetServerReceiver::recvUnblocked, this, &NetServerConnection::connectionReceive,
            Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::disconnected, this, &NetServerConnection::connectionDisconnectComplete,
            Qt::QueuedConnection);
    connect(socket, &QIODevice::readyRead, this, &NetServerConnection::connectionReceive, Qt::QueuedConnection);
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
    ZV_LOG(Log::Net) << "NetServer::Connection::Deleted";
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
    exec();
    lifeTimer->stop();
    delete lifeTimer;
    lifeTimer = nullptr;
    receiver->StopReceiver();
    delete receiver;
    receiver = nullptr;
    {
        QMutexLocker lock(&socketMutex);
        socket->disconnect(this);
        delete socket;
        // The server compares the pointer only; it stays as a key.
    }
    ZV_LOG(Log::Net) << "NetServer::Connection::Thread finished OK";
}

void NetServerConnection::sendStartedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Connection::Thread started";
}

void NetServerConnection::sendFinishedSlot()
{
    ZV_LOG(Log::Net) << "NetServer::Connection::Thread finished";
}

void NetServerConnection::connectionReceive()
{
    for (;;) {
        if (receiver && receiver->isRecvBlocked()) {
            ZV_LOG(Log::Net) << "NetServer::Connection::Receive is blocked";
            return;
        }
        const qint64 maxLine = server->maxLineLength();
        {
            QMutexLocker lock(&socketMutex);
            if (!socket || socket->bytesAvailable() <= 0)
                return;
            // Never more than the rest of the allowed line and its line feed.
            const qint64 room = qMin(maxLine + 1 - recvBuffer.size(), socket->bytesAvailable());
            recvBuffer.append(socket->readLine(qMax<qint64>(room, 1) + 1));
            recvSize = recvBuffer.size();
            idleTicks = 0;
            lifePacketsSent = 0;
            if (recvBuffer.size() > maxLine && !(recvBuffer.size() == maxLine + 1 && recvBuffer.endsWith('\n'))) {
                // A line beyond the cap: refused, and the peer is dropped
                // at once (it may be flooding; nothing it sent is queued).
                ZV_LOG(Log::NetError) << "NetServer::Connection::Line longer than" << maxLine
                                      << "bytes, closing" << name;
                recvBuffer.clear();
                recvSize = 0;
                socket->abort();
                return;
            }
        }
        if (!recvBuffer.endsWith('\n'))
            continue;
        bool ok = true;
        if (recvSize >= 2)
            ok = server->ConnectionReceiveCommand(recvBuffer, recvSize, currentName());
        recvBuffer.clear();
        recvSize = 0;
        // A line that can't be read is skipped and the lines behind it are
        // read on; only a connection that is being closed (a refused
        // registration) stops reading.
        if (!ok && isClosing())
            return;
    }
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

bool NetServerConnection::SendCommand(const Command &cmd)
{
    QMutexLocker lock(&sendMutex);
    if (aboutToClose) {
        ZV_LOG(Log::Net) << "NetServer::Connection::Can't add command to send queue" << cmd.Cmd()
                         << "because connection is about to close";
        return false;
    }
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Connection::Add command to send queue" << cmd.Cmd()
                                        << "queue size" << sendQueue.size();
    // Only another thread may wait for the queue to drain: the writing loop
    // runs on this connection's own thread.
    const bool ownThread = QThread::currentThread() == this;
    while (!ownThread && sendQueue.size() >= queueHighWater && isRunning()) {
        sendBlocked = true;
        lock.unlock();
        ZV_LOG(Log::Net) << "NetServer::Connection::Temporary blocked";
        QThread::msleep(10);
        lock.relock();
    }
    sendBlocked = false;
    sendQueue.append(cmd);
    lock.unlock();
    emit sendCommands();
    return true;
}

void NetServerConnection::sendCommandsSlot()
{
    for (;;) {
        Command cmd;
        {
            QMutexLocker lock(&sendMutex);
            if (sendQueue.isEmpty()) {
                const bool closing = aboutToClose;
                lock.unlock();
                if (closing)
                    closeNow();
                return;
            }
            cmd = sendQueue.takeFirst();
        }
        sendBuffer.clear();
        cmd.MakeXmlToData(sendBuffer, true);
        sendSize = sendBuffer.size();
        qint64 written = -1;
        {
            QMutexLocker lock(&socketMutex);
            if (!socket) {
                lock.unlock();
                ZV_LOG(Log::NetError) << "NetServer::Connection::Send command error, connection not opened";
                return;
            }
            written = socket->write(sendBuffer);
        }
        if (written < sendSize) {
            ZV_LOG(Log::NetError) << "NetServer::Connection::Send command error, sended" << written << " < "
                                  << sendSize;
            emit sendError(cmd);
        } else {
            ZV_LOG(commandLevel(cmd.CmdType())) << "NetServer::Connection::Send Command"
                                                << Command::logText(sendBuffer);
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

void NetServerConnection::closeNow()
{
    QMutexLocker lock(&socketMutex);
    if (!socket)
        return;
    if (socket->state() != QAbstractSocket::UnconnectedState && socket->isOpen())
        socket->waitForBytesWritten(30000);
    else if (socket->state() == QAbstractSocket::UnconnectedState)
        ZV_LOG(Log::Net) << "NetServer::Connection waitForBytesWritten not executed";
    socket->disconnectFromHost();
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

void NetServerConnection::RecvCommand(const Command &cmd)
{
    receiver->RecvCommand(cmd);
}

bool NetServerConnection::isRecvBlocked()
{
    return receiver && receiver->isRecvBlocked();
}

bool NetServerConnection::isSendBlocked()
{
    QMutexLocker lock(&sendMutex);
    return sendBlocked;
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
}

void NetServerConnection::lifeTimerSlot()
{
    if (!server->areLifeTimersActive())
        return;
    ++idleTicks;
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
