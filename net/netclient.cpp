#include "netclient.h"

#include "log.h"

#include <QHostInfo>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>

QMutex NetClient::sockMutex;

namespace {
int commandLevel(const QString &cmdType)
{
    return cmdType == QLatin1String("CORE") ? Log::NetCoreCommands : Log::NetCommands;
}
} // namespace

NetClient::NetClient(const QString &name_, const QString &serverAddress_, int port_, int maxAttempts_,
                     int attemptTimeout_, bool useSsl_, int reserved_)
    : name(name_), serverAddress(serverAddress_), port(quint16(port_)), maxAttempts(maxAttempts_),
      attemptTimeout(attemptTimeout_), useSsl(useSsl_), reserved(reserved_)
{
    setObjectName(QStringLiteral("NetClient"));
    zvnet::registerCommandTypes();
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
    if (useSsl) {
        auto *ssl = new QSslSocket;
        connect(ssl, &QSslSocket::encrypted, this, &NetClient::connectComplete);
        connect(ssl, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this, &NetClient::onSslErrors);
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        connect(socket, &QAbstractSocket::connected, this, &NetClient::connectComplete);
    }
    connect(socket, &QIODevice::readyRead, this, &NetClient::receive);
    connect(socket, &QAbstractSocket::disconnected, this, &NetClient::disconnectComplete);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            &NetClient::displayError);
    ZV_LOG(Log::Net) << "NetClient::Created";
}

NetClient::~NetClient()
{
    QMutexLocker lock(&sockMutex);
    if (socket) {
        socket->disconnect(this);
        socket->deleteLater();
        socket = nullptr;
    }
}

void NetClient::setState(int newState)
{
    state = newState;
    emit StateChanged(state);
}

bool NetClient::Init()
{
    if (state != Disconnected)
        return false;
    ZV_LOG(Log::Net) << "NetClient::Initing...";
    attempt = 0;
    setState(Connecting);
    Connect();
    return true;
}

bool NetClient::Connect()
{
    if (maxAttempts != -1 && attempt >= maxAttempts)
        return false;
    ++attempt;
    ZV_LOG(Log::Net) << "NetClient::Connecting to " << serverAddress << ":" << port << "..., attempt #" << attempt;
    QMutexLocker lock(&sockMutex);
    if (!socket)
        return true;
    if (useSsl)
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(serverAddress, port, QIODevice::ReadWrite,
                                                                  QAbstractSocket::AnyIPProtocol);
    else
        socket->connectToHost(serverAddress, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return true;
}

void NetClient::connectComplete()
{
    ZV_LOG(Log::Net) << "NetClient::Connect to server complete";
    attempt = 0;
    setState(Connected);
    Register();
}

void NetClient::Register()
{
    SendCommand(Command(name, QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("REG"), QStringLiteral("REG")));
}

void NetClient::receive()
{
    for (;;) {
        bool more = false;
        if (RecvString(&more)) {
            ParseCommand();
            recvBuffer.clear();
            recvSize = 0;
        } else if (!more) {
            return;
        }
    }
}

void NetClient::SetMaxLineLength(qint64 bytes)
{
    maxLine = bytes > 0 ? bytes : Command::DefaultMaxLineLength;
}

bool NetClient::RecvString(bool *more)
{
    bool becameRegistered = false;
    QAbstractSocket *refused = nullptr;
    const auto dropRefused = qScopeGuard([&] {
        // Outside the lock: the socket's signals reach this object directly.
        if (refused)
            refused->abort();
    });
    {
        QMutexLocker lock(&sockMutex);
        if (!socket || socket->bytesAvailable() <= 0)
            return false;
        // Never more than the rest of the allowed line and its line feed.
        const qint64 cap = maxLine;
        const qint64 room = qMin(cap + 1 - recvBuffer.size(), socket->bytesAvailable());
        recvBuffer.append(socket->readLine(qMax<qint64>(room, 1) + 1));
        recvSize = recvBuffer.size();
        if (recvBuffer.size() > cap && !(recvBuffer.size() == cap + 1 && recvBuffer.endsWith('\n'))) {
            // A line beyond the cap is refused and the link dropped; the
            // client reconnects as after any lost link.
            ZV_LOG(Log::NetError) << "NetClient::Line longer than" << cap << "bytes, closing the connection";
            recvBuffer.clear();
            recvSize = 0;
            refused = socket;
            return false;
        }
        if (more)
            *more = socket->bytesAvailable() > 0;
        if (!serverName.isEmpty()) {
            lifeTicks = 0;
            lifePacketsSent = 0;
            if (!parentRegistered) {
                parentRegistered = true;
                becameRegistered = true;
            }
        }
    }
    if (becameRegistered)
        emit ParentRegister();
    return !recvBuffer.isEmpty() && recvBuffer.endsWith('\n');
}

void NetClient::ParseCommand()
{
    Command cmd;
    if (!cmd.ParseXmlFromData(recvBuffer))
        return;
    ZV_LOG(commandLevel(cmd.CmdType())) << "NetClient::Receive Command" << Command::logText(recvBuffer);
    if (cmd.CmdType() == QLatin1String("RSC")) {
        serverName = cmd.Sender();
        if (!started) {
            started = true;
            emit Start();
        }
        if (!parentRegistered) {
            parentRegistered = true;
            emit ParentRegister();
        }
        lifeTicks = 0;
        lifePacketsSent = 0;
        if (lifeTimer)
            lifeTimer->start(2000);
    } else if (cmd.CmdType() == QLatin1String("RFAULT")) {
        ZV_LOG(Log::NetError) << "NetClient::REG error, exiting...";
        Exit();
    } else if (cmd.CmdType() == QLatin1String("ERROR") && cmd.Cmd() == QLatin1String("ConnectionRefused") &&
               serverName.isEmpty()) {
        // The server is full of clients that answer, or holds this
        // address's share: it closes the connection, and the client tries
        // again as after any lost link.
        ZV_LOG(Log::NetError) << "NetClient::Connection refused by the server:"
                              << cmd.GetArgument(QStringLiteral("Reason")).toString();
    } else {
        emit ProcessCommand(cmd);
    }
}

qint64 NetClient::SendCommand(const Command &cmd)
{
    if (state != Connected) {
        ZV_LOG(Log::NetError) << "NetClient::Send command error, was a sending attempt in disconnected state, command"
                              << cmd.Cmd();
        return -1;
    }
    const int size = cmd.GetArgsSize();
    if (size > 104857600) {
        ZV_LOG(Log::NetError) << "NetClient::Send command error, command too big, size" << size;
        return -1;
    }
    QByteArray buffer;
    cmd.MakeXmlToData(buffer, true);
    qint64 result = -1;
    {
        QMutexLocker lock(&sockMutex);
        sendBuffer = buffer;
        sendSize = sendBuffer.size();
        if (socket) {
            result = socket->write(sendBuffer);
        } else {
            lock.unlock();
            ZV_LOG(Log::NetError) << "NetClient::Send command error, connection not opened";
        }
    }
    if (result < sendSize) {
        ZV_LOG(Log::NetError) << "NetClient::Send Command error, need reconnect" << result << " < " << sendSize;
        Reconnect();
    } else {
        ZV_LOG(commandLevel(cmd.CmdType())) << "NetClient::Send Command" << Command::logText(buffer);
    }
    return result;
}

void NetClient::lifeTimerSlot()
{
    ++lifeTicks;
    if (!parentRegistered)
        return;
    if (lifeTicks >= 10 && lifePacketsSent >= 5) {
        ZV_LOG(Log::NetError) << "NetClient::Max time exceed, disconnecting...";
        parentRegistered = false;
        emit ParentDisconnect();
        return;
    }
    if (lifeTicks >= 5) {
        ++lifePacketsSent;
        ZV_LOG(Log::NetCoreCommands) << "NetClient::Send life packet number" << lifePacketsSent << "to" << serverName
                                     << "from" << name;
        SendCommand(Command(name, serverName, QString(), QStringLiteral("CORE"), QStringLiteral("TEST")));
    }
}

void NetClient::Exit()
{
    // The socket and the life timer belong to the client's thread: a timer
    // is stopped, and a socket's notifiers are switched, only there (from
    // another thread the life timer ran on and the socket's close could
    // crash the process). Called from another thread, the leave is handed
    // to the client's own and runs there; Exited tells when it is done.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { Exit(); }, Qt::QueuedConnection);
        return;
    }
    {
        QMutexLocker lock(&sockMutex);
        if (!socket || state == Exiting)
            return;
    }
    ZV_LOG(Log::Net) << "NetClient::Exiting...";
    if (lifeTimer)
        lifeTimer->stop();
    if (state != Connecting) {
        SendCommand(
            Command(name, QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("REG"), QStringLiteral("UNREG")));
        QMutexLocker lock(&sockMutex);
        if (socket)
            socket->flush();
    }
    setState(Exiting);
    Disconnect();
    emit Exited();
    setState(Disconnected);
}

bool NetClient::Disconnect()
{
    QMutexLocker lock(&sockMutex);
    if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
        ZV_LOG(Log::Net) << "NetClient::Disconnecting from server...";
        if (state == Exiting && !useSsl)
            socket->waitForBytesWritten(30000);
        socket->disconnectFromHost();
        ZV_LOG(Log::Net) << "NetClient::Disconnecting from server OK";
    }
    return true;
}

void NetClient::lostLink()
{
    parentRegistered = false;
    emit ParentDisconnect();
}

void NetClient::disconnectComplete()
{
    ZV_LOG(Log::Net) << "NetClient::Disconnect from server complete";
    if (state == Connected)
        setState(Connecting);
    else if (state == Exiting)
        setState(Disconnected);
    if (state != Disconnected)
        lostLink();
    if (state == Connecting)
        armReconnect();
}

void NetClient::armReconnect()
{
    if (reconnectArmed)
        return;
    reconnectArmed = true;
    QTimer::singleShot(attemptTimeout, this, &NetClient::reconnectReady);
}

void NetClient::displayError(QAbstractSocket::SocketError error)
{
    ZV_LOG(Log::NetError) << "NetClient::Socket error:" << error;
    if (state == Connected) {
        Reconnect();
    } else if (state == Connecting) {
        armReconnect();
    }
}

bool NetClient::Reconnect()
{
    ZV_LOG(Log::Net) << "NetClient::Reconnecting to server...";
    setState(Connecting);
    lostLink();
    Disconnect();
    return true;
}

void NetClient::reconnectReady()
{
    reconnectArmed = false;
    if (state != Connecting)
        return;
    ZV_LOG(Log::Net) << "NetClient::Ready to reconnect";
    {
        QMutexLocker lock(&sockMutex);
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            // Still closing: try once the disconnection has been reported.
            lock.unlock();
            armReconnect();
            return;
        }
    }
    if (!Connect())
        Exit();
}

void NetClient::onSslErrors(const QList<QSslError> &errors)
{
    // The server's certificate is verified as for any TLS client; errors are
    // logged and never ignored, so the attempt fails.
    for (const QSslError &e : errors)
        ZV_LOG(Log::NetError) << "NetClient::SSL error:" << e.errorString();
}

bool NetClient::HaveConnection()
{
    return state == Connected && parentRegistered;
}

void NetClient::Rename(const QString &newName)
{
    name = newName;
    if (state == Connected)
        Register();
}

void NetClient::MoveToThread(QThread *thread)
{
    moveToThread(thread);
    QMutexLocker lock(&sockMutex);
    if (socket)
        socket->moveToThread(thread);
}

void NetClient::CreateLifeTimer()
{
    if (lifeTimer)
        return;
    lifeTimer = new QTimer(this);
    connect(lifeTimer, &QTimer::timeout, this, &NetClient::lifeTimerSlot);
    ZV_LOG(Log::Net) << "NetClient::Life timer created";
}

void NetClient::addCaCertificates(const QList<QSslCertificate> &certificates)
{
    QMutexLocker lock(&sockMutex);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
        QSslConfiguration config = ssl->sslConfiguration();
        QList<QSslCertificate> cas = config.caCertificates();
        cas.append(certificates);
        config.setCaCertificates(cas);
        ssl->setSslConfiguration(config);
    }
}

QString NetClient::generateName(const QString &base)
{
    if (!base.endsWith(QLatin1Char('*')))
        return base;
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-'));
    return base.left(base.size() - 1) + QStringLiteral("_%1_%2").arg(QHostInfo::localHostName(), uuid.left(8));
}

void NetClient::ProcessError(const Command &cmd)
{
    Command report(name, cmd.Sender(), cmd.Index(), QStringLiteral("ERROR"), QStringLiteral("SendError"));
    report.AddArgument(QStringLiteral("Command"), cmd.Cmd());
    report.AddArgument(QStringLiteral("Address"), cmd.Receiver());
    emit ProcessCommand(report);
}
