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
class NetServerConnection;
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

// The receiving side of one accepted socket: reads the peer's lines on the
// connection's thread, hands each to the server (which reads ordinary
// commands whole there and delivers them on its own thread), and counts the
// commands handed and not yet delivered. At receiveMark of them, or beyond
// receiveBytesMark of what they hold, it reads no further line: the bounded
// socket buffer passes the pressure back to the peer, and the delivery that
// ends it resumes reading (recvUnblocked). It has no thread of its own: the
// connection's thread reads, so a peer costs one thread.
class ZVNET_EXPORT NetServerReceiver : public QObject
{
    Q_OBJECT

public:
    // A child of the connection, on its thread.
    explicit NetServerReceiver(NetServerConnection *connection);
    ~NetServerReceiver() override;

    // A command read whole and handed to the server's thread (connection
    // thread); counted with what it holds until Delivered.
    void RecvCommand(bool isUnreg, qint64 cost);
    // The server's thread delivered a handed command.
    void Delivered(bool wasUnreg, qint64 cost);
    // No line is read any more (the end of the connection's thread); what
    // was handed is still delivered.
    void StopReceiver();
    // The handed commands are at a mark: no further line is read now.
    bool isRecvBlocked() const;
    // Handed "UNREG" commands not yet delivered.
    int unregPending() const { return unregInFlight; }

signals:
    // Lines may wait in the socket: a reading pass.
    void recvCommands();
    // The handed commands fell below the marks: reading goes on.
    void recvUnblocked();
    // Reading ends for good.
    void needQuit();

private slots:
    void recvCommandsSlot();
    void recvStartedSlot();
    void recvFinishedSlot();

private:
    // Drops the unfinished line and its count in the server's total.
    void dropLine();

    NetServerConnection *connection = nullptr;
    // The line being received.
    QByteArray recvBuffer;
    int recvSize = 0;
    bool stopped = false;
    std::atomic<int> inFlight{0};
    std::atomic<qint64> inFlightBytes{0};
    // Set when reading stopped at a mark; the delivery that ends it
    // resumes reading.
    std::atomic<bool> readPaused{false};
    std::atomic<int> unregInFlight{0};

    friend class NetServerConnection;
};

// One accepted socket on a thread of its own: its receiver reads lines and
// hands the ordinary commands to the server's thread; the connection writes
// the commands queued for its client as fast as the client reads them,
// watches a silent client with life packets and closes the socket.
class ZVNET_EXPORT NetServerConnection : public QThread
{
    Q_OBJECT

public:
    // Commands of one peer handed to the server's thread and not yet
    // delivered, and what they hold (deliveryCost); the connection reads
    // no further line beyond either. A single command beyond the bytes
    // still goes when nothing else waits.
    static const int receiveMark = 16;
    static const qint64 receiveBytesMark = 32 * 1024 * 1024;
    // What a read command holds in memory until it is delivered: its texts
    // (two bytes a character, about two of them for each byte of its line)
    // and a few hundred bytes for each argument.
    static qint64 deliveryCost(const Command &cmd, qint64 lineLength);
    // Bytes of the socket's own read buffer.
    static const qint64 readBufferSize = 256 * 1024;
    // Bytes handed to the socket and not yet sent; no further command is
    // written beyond this.
    static const qint64 writeMark = 1024 * 1024;
    // Queued bytes beyond which a sender on another thread waits (the pace
    // of a download follows its reader).
    static const qint64 sendMark = 4 * 1024 * 1024;
    // The default of NetServer::maxPendingOutput: queued bytes beyond which
    // the peer is dropped, whoever sends (the server's own thread and the
    // connection's thread never wait for one peer).
    static const qint64 defaultPendingOutputCap = 16 * 1024 * 1024;

    NetServerConnection(const QString &name, QAbstractSocket *socket, NetServer *server, bool useSsl,
                        const QString &certificateFile, const QString &privateKeyFile, quint64 serial);
    ~NetServerConnection() override;

    bool SendCommand(const Command &cmd);
    void CloseConnection();
    void StopConnection();
    // Taken out of the server: waiting senders give up, the thread stops,
    // and the call returns once no sender uses the connection any more.
    void retire();
    // Drops the peer at once (from any thread).
    void AbortConnection();
    bool isSendEmpty();
    // A close was asked for, or the socket is no longer connected.
    bool isClosing();
    // Bytes queued and not yet handed to the socket, with what each queued
    // command costs beside its line.
    qint64 queuedBytes();
    // Bytes of an unfinished line held for this peer.
    qint64 partialInput() const { return partialBytes; }
    // Bytes wait for the peer, queued or in the socket.
    bool hasBacklog();
    // Bytes queued and in the socket, as the server's total counts them.
    qint64 heldOutput() const { return queuedNow + inSocket; }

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
    void dropForPartialInput();

private:
    struct Outgoing
    {
        QByteArray line;
        Command head;
    };

    QString currentName();
    qint64 pendingInSocket() const;
    // What a queued command holds in memory: its line and the head kept for
    // an error report, with their allocations.
    static qint64 costOf(const Outgoing &out);
    // Changes the bytes queued (under sendMutex), keeping the server's
    // total of all queues.
    void countQueued(qint64 delta);
    // Sets the bytes the socket holds and has not sent, kept in the
    // server's total beside the queues (what was handed to the socket is
    // still this process's memory).
    void noteInSocket(qint64 bytes);
    // Sets the bytes of the unfinished line this connection holds, keeping
    // the server's total; true when the server is over its cap for them and
    // this connection holds the most (the caller drops it).
    bool notePartial(qint64 bytes);
    static qint64 now();

    // Set by the server under its registry lock.
    QString name;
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
    std::atomic<qint64> lastWriteProgress{0};
    // Senders between finding this connection and queuing on it.
    std::atomic<int> users{0};
    // Bytes of the receiver's unfinished line, counted in the server's
    // total of partial input.
    std::atomic<qint64> partialBytes{0};
    // Chosen by the server to be dropped (to make room for another address,
    // or for holding the most partial input): no longer counted or chosen.
    std::atomic<bool> evicted{false};
    // The peer sent a line after it registered: a client that answers,
    // which a newcomer at a full server never displaces.
    std::atomic<bool> spoke{false};
    // The peer asked to leave (its own "UNREG"): its name is free at once.
    std::atomic<bool> released{false};
    // When the peer last sent anything (or was accepted), in now()'s
    // milliseconds: a connection silent a second is idle.
    std::atomic<qint64> lastInput{0};
    // Bytes the socket holds and has not sent (kept by the connection's
    // thread through noteInSocket, read by others).
    std::atomic<qint64> inSocket{0};
    // sendQueueBytes, for the server to read without the queue's lock.
    std::atomic<qint64> queuedNow{0};
    QTimer *lifeTimer = nullptr;
    // A child: it lives as long as the connection, since the server's
    // thread reports deliveries to it until the connection is gone.
    NetServerReceiver *receiver = nullptr;
    bool useSsl = false;
    QString peerAddress;
    // The source its connections count under (zvnet::connectionSourceKey),
    // and the wider network of an IPv6 source (zvnet::connectionNetworkKey).
    QString sourceKey;
    QString networkKey;
    // The /24 of an IPv4 source (zvnet::connectionSiteKey).
    QString siteKey;
    // The peer's host name once its look-up answered (registry lock).
    QString hostName;
    quint64 serial = 0;

    friend class NetServer;
    friend class NetServerReceiver;
};
