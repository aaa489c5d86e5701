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

// One accepted socket on a thread of its own: reads lines and hands the
// ordinary commands to the server's thread (at most receiveMark of them
// undelivered: beyond that it stops reading, and the bounded socket buffer
// passes the pressure back to the peer), writes the commands queued for its
// client as fast as the client reads them, watches a silent client with life
// packets and closes the socket.
class ZVNET_EXPORT NetServerConnection : public QThread
{
    Q_OBJECT

public:
    // Commands of one peer handed to the server's thread and not yet
    // delivered; the connection reads no further line beyond this.
    static const int receiveMark = 16;
    // Bytes of the socket's own read buffer.
    static const qint64 readBufferSize = 256 * 1024;
    // Bytes handed to the socket and not yet sent; no further command is
    // written beyond this.
    static const qint64 writeMark = 1024 * 1024;
    // Queued bytes beyond which a sender on another thread waits.
    static const qint64 sendMark = 4 * 1024 * 1024;
    // Queued bytes beyond which a sender on the server's own thread (which
    // must not wait for one peer) drops the peer instead.
    static const qint64 sendHardCap = 64 * 1024 * 1024;

    NetServerConnection(const QString &name, QAbstractSocket *socket, NetServer *server, bool useSsl,
                        const QString &certificateFile, const QString &privateKeyFile, quint64 serial);
    ~NetServerConnection() override;

    bool SendCommand(const Command &cmd);
    void CloseConnection();
    void StopConnection();
    // Drops the peer at once (from any thread).
    void AbortConnection();
    bool isSendEmpty();
    // A close was asked for, or the socket is no longer connected.
    bool isClosing();
    // Bytes queued and not yet handed to the socket.
    qint64 queuedBytes();

    QAbstractSocket *getSocket() const { return socket; }
    QString getPeerAddress() const { return peerAddress; }
    quint64 getSerial() const { return serial; }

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
    void onBytesWritten();
    void closeNow();
    void abortNow();
    void registrationDeadline();

private:
    struct Outgoing
    {
        QByteArray line;
        Command head;
    };

    QString currentName();
    // Called on the server's thread once a handed command was delivered.
    void deliveredOne(bool wasUnreg);
    void handedOne(bool isUnreg);
    qint64 pendingInSocket() const;
    static qint64 now();

    // Set by the server under its registry lock.
    QString name;
    QByteArray recvBuffer;
    int recvSize = 0;
    QList<Outgoing> sendQueue;
    qint64 sendQueueBytes = 0;
    QMutex sendMutex;
    QAbstractSocket *socket = nullptr;
    QMutex socketMutex;
    NetServer *server = nullptr;
    bool aboutToClose = false;
    std::atomic<bool> haveUnreg{false};
    std::atomic<int> idleTicks{0};
    std::atomic<int> lifePacketsSent{0};
    std::atomic<int> inFlight{0};
    std::atomic<int> unregInFlight{0};
    std::atomic<qint64> lastWriteProgress{0};
    QTimer *lifeTimer = nullptr;
    bool useSsl = false;
    QString peerAddress;
    quint64 serial = 0;

    friend class NetServer;
};
