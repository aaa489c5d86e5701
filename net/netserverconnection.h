#pragma once

#include "zvnet_global.h"
#include "command.h"

#include <QAbstractSocket>
#include <QList>
#include <QMutex>
#include <QSslError>
#include <QTcpServer>
#include <QThread>

#include <atomic>

class NetServer;
class QTimer;

// The listener of the command server: it only collects accepted socket
// descriptors for the server, which makes the sockets itself.
class ZVNET_EXPORT TcpServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit TcpServer(QObject *parent = nullptr);
    // The first pending descriptor, or -1.
    qintptr takePendingDescriptor();
    bool hasPendingDescriptors() const { return !pendingDescriptors.isEmpty(); }

signals:
    void incomingConnections();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QList<qintptr> pendingDescriptors;
};

// Delivers the ordinary commands that a connection has read to the server's
// owner, one at a time and in arrival order, on a thread of its own.
class ZVNET_EXPORT NetServerReceiver : public QThread
{
    Q_OBJECT

public:
    explicit NetServerReceiver(NetServer *server);
    ~NetServerReceiver() override;

    void RecvCommand(const Command &cmd);
    void StopReceiver();
    bool isRecvBlocked();
    // Whether a queued command is named cmd (read under the queue lock).
    bool hasQueuedCommand(const QString &cmd);

signals:
    void recvCommands();
    void recvUnblocked();
    void needQuit();

protected:
    void run() override;

private slots:
    void recvCommandsSlot();
    void recvStartedSlot();
    void recvFinishedSlot();

private:
    QList<Command> recvQueue;
    QMutex mutex;
    NetServer *server = nullptr;
    bool blocked = false;
    bool busy = false;
};

// One accepted socket on a thread of its own: reads lines and hands them to
// the server, writes the commands queued for its client, watches a silent
// client with life packets and closes the socket.
class ZVNET_EXPORT NetServerConnection : public QThread
{
    Q_OBJECT

public:
    NetServerConnection(const QString &name, QAbstractSocket *socket, NetServer *server, bool useSsl,
                        const QString &certificateFile, const QString &privateKeyFile);
    ~NetServerConnection() override;

    bool SendCommand(const Command &cmd);
    void RecvCommand(const Command &cmd);
    void CloseConnection();
    void StopConnection();
    bool isRecvBlocked();
    bool isSendBlocked();
    bool isSendEmpty();
    // A close was asked for, or the socket is no longer connected.
    bool isClosing();

    QAbstractSocket *getSocket() const { return socket; }
    QString getPeerAddress() const { return peerAddress; }

signals:
    void sendCommands();
    void disconnectComplete(QAbstractSocket *connectionSock);
    void sendLifePacket(QString receiver);
    void sendError(Command cmd);
    void needQuit();

protected:
    void run() override;

private slots:
    void sendCommandsSlot();
    void sendStartedSlot();
    void sendFinishedSlot();
    void lifeTimerSlot();
    void connectionDisconnectComplete();
    void connectionReceive();
    void connectionDisplayError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError> &errors);
    void onEncrypted();
    void closeNow();

private:
    QString currentName();

    // Set by the server under its registry lock.
    QString name;
    QByteArray recvBuffer;
    int recvSize = 0;
    QList<Command> sendQueue;
    QMutex sendMutex;
    QByteArray sendBuffer;
    int sendSize = 0;
    QAbstractSocket *socket = nullptr;
    QMutex socketMutex;
    NetServer *server = nullptr;
    bool sendBlocked = false;
    bool aboutToClose = false;
    NetServerReceiver *receiver = nullptr;
    std::atomic<bool> haveUnreg{false};
    std::atomic<int> idleTicks{0};
    std::atomic<int> lifePacketsSent{0};
    QTimer *lifeTimer = nullptr;
    bool useSsl = false;
    QString peerAddress;

    friend class NetServer;
};
