#pragma once

#include "zvnet_global.h"
#include "command.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

class NetClient;
class NetServer;

// The one object through which an application takes part in the command
// protocol, as a client (mode 0) or as a server (mode 1): sending, waiting
// for replies, events, relaying between clients and file transfer.
class ZVNET_EXPORT NetEngine : public QObject
{
    Q_OBJECT

public:
    struct EventListener
    {
        QString clientName;
        QString eventName;
        QString commandIndex;
    };

    // Size of one block of a file transfer.
    static const qint64 fileBlockSize = 10485760;
    // Event subscriptions one peer may hold on a server engine; more are
    // refused (logged) until it removes some or leaves.
    static const int maxListenersPerPeer = 256;
    // What received transfer files may take on this machine's disk: the
    // bytes one peer's files hold, the bytes all peers' files hold together
    // and the number of files one peer holds. A transfer request beyond
    // them (or beyond the files of all peers together) is answered "Fail"
    // (logged); the files go when the peer leaves or the engine ends, and
    // files the owner moved away no longer count.
    static constexpr qint64 defaultMaxReceivedBytesPerPeer = qint64(2) * 1024 * 1024 * 1024;
    static constexpr qint64 defaultMaxReceivedBytes = qint64(8) * 1024 * 1024 * 1024;
    static constexpr int maxReceivedFilesPerPeer = 1024;
    static constexpr int maxReceivedFiles = 16384;

    explicit NetEngine(int mode);
    ~NetEngine() override;

    // Creates and starts the client or the server. False in server mode
    // when the server could not open its port (the client's connecting
    // shows later, as started).
    bool init(const QVariantMap &options);
    bool exit();
    bool destroy();
    // Stops the client or server part and waits, processing events, until
    // it has reported its exit (at most timeoutMs), then schedules its
    // deletion; after this the engine may be deleted. False on time-out.
    bool shutdown(int timeoutMs = 10000);
    bool haveConnection();
    QString selfName() const;
    QString getNetClientName() const { return clientName; }
    QString getNetServerName() const { return serverName; }
    QVariantMap getInitOptions() const { return initOptions; }
    QDateTime getLastActivityTime() const { return lastActivityTime; }
    QStringList getConnections();
    QString getAddrOnNetClientName(const QString &name);
    // Server mode: the peer's address of the connection of that name as its
    // socket gives it, never the host name a look-up found (which the peer's
    // own reverse zone decides); what a loopback check must use. Empty when
    // there is none or in client mode.
    QString getPeerAddressOnNetClientName(const QString &name);

    bool sendCommand(Command &cmd);
    bool sendCommand(const Command &cmd);
    bool sendCommandAndWaitCommand(const Command &cmd, Command &expected, int timeoutSeconds);
    void sendEvent(const QString &eventName, const Argument &eventData);

    // The per-peer directory in which received transfer files lie; empty
    // when the peer's name cannot serve as one directory level.
    static QString transferDirectory(const QString &peerName);
    // The files this engine received from a peer and has not passed on.
    QStringList receivedFilesOf(const QString &peerName) const;
    // Bytes per peer and for all peers (below 1: the defaults above); also
    // the options "МаксимумБайтФайловКлиента" and "МаксимумБайтФайлов".
    void setTransferLimits(qint64 perPeer, qint64 total);
    qint64 receivedBytesOf(const QString &peerName) const { return receivedBytes.value(peerName); }
    int listenerCount(const QString &peerName) const;

    // On a server whose peers talk to the server alone (the update
    // service): the connection tree ("TREE") names the asking connection
    // only, and no command is relayed from one peer to another, so no peer
    // learns another's name or address or reaches it through the server.
    void setPeersIsolated(bool on) { peersIsolated = on; }
    bool arePeersIsolated() const { return peersIsolated; }

    NetClient *getNetClient() const { return netClient; }
    NetServer *getNetServer() const { return netServer; }

signals:
    void started();
    void exited();
    void clientConnected(QString id);
    void clientDisconnected(QString id);
    void processCommand(const Command &cmd);
    void processEvent(const Command &cmd);

private slots:
    void clientDisconnectedFromNetServer(QString id);
    void processCommandFromNetClient(const Command &recvCmd);
    void processCommandFromNetServer(const Command &recvCmd);
    void processCommandSlot(const Command &cmd);

private:
    void processReceived(const Command &recvCmd);
    bool sendFiles(Command &cmd);
    // Hands the command to the client or server as it is, files already sent.
    bool deliverCommand(const Command &cmd);
    void answerSendFile(const Command &cmd);
    void answerSendFileBlock(const Command &cmd);
    QString transferPeer(const Command &cmd);
    // The peer a received command came from: the connection's registered
    // name on a server, the named sender on a client.
    static QString peerOf(const Command &cmd);
    // True when every file argument names a file this engine received
    // from the peer (paths from the wire are never taken as local files).
    bool filesReceivedFrom(const Command &cmd, const QString &peer) const;
    void forgetFiles(const Command &cmd, const QString &peer);
    void dropPeer(const QString &peer);
    void removeReceivedFiles(const QString &peer);
    void removeTransferDirectories();
    // Whether a peer may add a file, or bytes to its files, within the
    // limits; the held bytes are counted again from the disk first when the
    // running count would pass one.
    bool mayReceiveFile(const QString &peer, const QString &path);
    bool mayReceiveBytes(const QString &peer, qint64 bytes);
    void recountReceived(const QString &peer);
    void noteReceived(const QString &peer, const QString &path, qint64 bytes);
    QString option(const char *key, const QString &defaultValue) const;
    int intOption(const char *key, int defaultValue) const;

    int mode = 0;
    QString clientName;
    QString serverName;
    NetClient *netClient = nullptr;
    NetServer *netServer = nullptr;
    bool waitingForCommand = false;
    bool waitTimedOut = false;
    Command expectedCommand;
    QList<EventListener> eventListeners;
    QHash<QString, QSet<QString>> receivedFiles;
    // The bytes appended to each received file and their sums per peer and
    // for all (a running count: files the owner removed or moved count
    // until the next recount).
    QHash<QString, qint64> receivedFileBytes;
    QHash<QString, qint64> receivedBytes;
    qint64 receivedTotal = 0;
    int receivedFileCount = 0;
    qint64 maxReceivedBytesPerPeer = defaultMaxReceivedBytesPerPeer;
    qint64 maxReceivedBytes = defaultMaxReceivedBytes;
    // Set once this engine made a transfer directory, so that its cleanup
    // never creates the process's temporary directory on its own.
    bool madeTransferDirectory = false;
    bool peersIsolated = false;
    QDateTime lastActivityTime;
    QVariantMap initOptions;
};
