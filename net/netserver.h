#pragma once

#include "zvnet_global.h"
#include "command.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <memory>

class NetServerConnection;
struct NetServerLookups;
class TcpServer;

// The listening side of the command protocol: registers clients by name,
// answers the administrative commands, hands every other command to its
// owner and sends commands to clients by name or pattern.
class ZVNET_EXPORT NetServer : public QObject
{
    Q_OBJECT

public:
    struct ConnectionInfo
    {
        QString name;
        QString address;
    };

    NetServer(const QString &name, quint16 port, bool useSsl = false, const QString &certificateFile = QString(),
              const QString &privateKeyFile = QString());
    ~NetServer() override;

    bool Init();
    void Exit();
    bool isRunning() const { return running; }
    void Rename(const QString &name);
    bool SendCommand(const Command &cmd, const QString &receiver);
    // Bytes queued for the connection of that name and not yet handed to
    // its socket; -1 when there is no such connection. An owner that must
    // not feed a peer which reads nothing asks before it answers.
    qint64 queuedBytes(const QString &connectionName);
    // Drops the connection of that name at once (an owner's own judgement
    // that the peer does not read); false when there is none.
    bool dropConnection(const QString &connectionName);
    // With host info used (the default) each accepted peer's host name is
    // looked up without waiting for it: one look-up in flight or queued
    // per address at most, maxLookupThreads at once, at most
    // maxQueuedLookups addresses waiting (past it a peer is known by its
    // address). Exit abandons them: a resolver that does not answer never
    // holds the process's end.
    void SetHostInfoUsed(bool used);
    static const int maxLookupThreads = 4;
    static const int maxQueuedLookups = 256;
    // Addresses whose look-up is queued or running now.
    int lookupsInFlight() const;
    // A look-up answered (called on the server's thread): the connections
    // from that address that have no name yet get this one.
    void applyHostName(const QString &address, const QString &hostName);
    void SetLifeTimersStartTime(int seconds);
    // The longest line a connection reads (bytes, without the line feed);
    // a peer that sends a longer one is refused and closed. Values below 1
    // take the default, Command::DefaultMaxLineLength.
    void SetMaxLineLength(qint64 bytes);
    qint64 maxLineLength() const { return maxLine; }
    // Names no client may register under: empty, "*" or a "*" part,
    // holding "#" (the temporary names and the receiver-list separator),
    // or the server's own name.
    bool isReservedName(const QString &candidate);
    QString GetConnectionAddr(const QString &name);
    // The source the connection of that name counts under for the caps per
    // address (zvnet::connectionSourceKey of its peer's address, never a
    // host name that a look-up may bring later); empty when there is none.
    QString connectionSource(const QString &name);
    // The peer's address of the connection of that name as its socket gives
    // it, never a host name: what decisions of trust (a loopback peer) are
    // made by, since the name comes from the peer's own reverse zone.
    // Empty when there is none.
    QString connectionPeerAddress(const QString &name);
    // The number the server gave the connection of that name when it
    // accepted it, kept whatever name it registers under later (0 when
    // there is none): what an owner counts a peer's doings by.
    quint64 connectionSerial(const QString &name);
    QList<ConnectionInfo> GetConnections(bool withAddress);
    bool ConnectionIsLoaded(const QString &pattern);
    bool ConnectionReceiveCommand(const QByteArray &data, int length, const QString &connectionName);
    void ProcessCommandFromConnection(const Command &cmd);

    QString getName();
    bool areLifeTimersActive() const { return lifeTimersActive; }
    // The port actually listened on (the given one, or the one the system
    // chose for port 0).
    quint16 serverPort() const;
    // The local address to listen on; every address when empty. Takes
    // effect at the next Init.
    void setListenAddress(const QString &address) { listenAddress = address; }

    // Connections held at once, in all and from one address; the excess
    // is closed at once, before any thread is made for it. Values below 1
    // take the defaults: the total fits the process's descriptor limit
    // (defaultMaxConnections), an address may hold a quarter of it.
    // Once half the total is taken the server is busy: an address then gets
    // no more than maxConnectionsPerAddressWhenBusy (an eighth of the
    // total, at least 2, at most the share per address). When the server is
    // full, a newcomer takes the place of a connection that never
    // registered or never spoke after registering (placeForNewcomer), of
    // the largest network (an IPv4 /24, an IPv6 /64) first; a registered
    // client that has spoken is never displaced, and where only such
    // clients are left the newcomer is refused with a "ConnectionRefused"
    // line (over TLS closed without one). IPv6 sources count by their /64,
    // and by their /48 once networkSourcesCounted /64s of it are held.
    void setConnectionLimits(int total, int perAddress);
    // One connection as the admission of a newcomer sees it.
    struct HeldConnection
    {
        QString source;  // zvnet::connectionSourceKey
        QString network; // zvnet::connectionNetworkKey
        QString site;    // zvnet::connectionSiteKey
        bool idle = false;
        // Registered, and spoke after registering: never displaced.
        bool live = false;
    };
    // /64 networks of one /48 holding connections at once (a newcomer's
    // included) from which on they all count as the one source /48.
    static const int networkSourcesCounted = 8;
    // The source each held connection counts under, and the newcomer's.
    static QStringList countedSources(const QList<HeldConnection> &held, const HeldConnection &newcomer,
                                      QString *newcomerSource);
    // At a full server: the index in held (the order of acceptance) of the
    // connection that makes room for the newcomer, or -1 when it is
    // refused. A source already at share is refused; live connections are
    // never chosen. Of the others, one of a network (an IPv4 /24, else the
    // counted source) larger than the newcomer's goes first, of the largest
    // network, then one of another source of the newcomer's own network, of
    // the largest source; a held network or source gives way only to one
    // holding at least two fewer (a new one always may), and the oldest
    // idle connection of the chosen before the oldest of it.
    static int placeForNewcomer(const QList<HeldConnection> &held, const HeldConnection &newcomer, int share);
    int maxConnections() const { return maxTotal; }
    int maxConnectionsPerAddress() const { return maxPerAddress; }
    int maxConnectionsPerAddressWhenBusy() const { return maxPerAddressBusy; }
    static int defaultMaxConnections();
    // Connections dropped to make room for another address so far.
    int evictedConnections() const { return evictedCount; }
    // How long the name of a registered client that was dropped (not one
    // that left by "UNREG") stays its own: another source registering it
    // meanwhile is refused; the client's own source takes it back.
    static const int droppedNameHoldMs = 30000;
    // Names held so at most; past it a dropped client's name is free at once.
    static const int maxHeldNames = 4096;
    // Bytes queued for one peer and not yet taken by its socket beyond which
    // the peer is dropped and the send fails, whoever sends. (A sender on a
    // thread of its own waits before that, while 4 MiB are queued, for up to
    // sendStallTimeout.) Values below 1 take the default, 16 MiB. A command
    // larger than the cap is still queued when nothing waits before it.
    void setMaxPendingOutput(qint64 bytes);
    qint64 maxPendingOutput() const { return maxPending; }
    // Bytes queued for all peers together, or handed to their sockets and
    // not yet sent, beyond which the peer holding the most is dropped (the
    // sender's own peer or another; one that has taken nothing for a second
    // before one that reads). Values below 1 take the default, 256 MiB;
    // never below maxPendingOutput.
    void setMaxPendingOutputTotal(qint64 bytes);
    qint64 maxPendingOutputTotal() const;
    // Bytes queued for all peers now, and held by their sockets.
    qint64 pendingOutput() const { return pendingTotal; }
    // Bytes of unfinished lines the server holds for all its peers together
    // (beside the cap on one line): over it, the peer holding the most is
    // dropped. Values below 1 follow the line cap (maxLineLength).
    void setMaxPartialInput(qint64 bytes);
    qint64 maxPartialInput() const;
    // Bytes of unfinished lines held now.
    qint64 partialInput() const { return partialTotal; }
    // A connection that has not registered this long after it was accepted
    // (a stalled TLS handshake included) is dropped; 0 never.
    void setRegistrationTimeout(int ms) { registrationMs = ms; }
    int registrationTimeout() const { return registrationMs; }
    // A peer that sends nothing this long is closed; 0 (the default) never.
    void setIdleTimeout(int ms) { idleMs = ms; }
    int idleTimeout() const { return idleMs; }
    // A worker thread waiting for a peer that reads nothing this long gives
    // up and the peer is dropped.
    void setSendStallTimeout(int ms) { stallMs = ms; }
    int sendStallTimeout() const { return stallMs; }
    // After Exit, peers that have not left this long (1 s by default: a
    // host ends within two seconds of SIGTERM) are dropped; a closed peer
    // that does not take the rest of its bytes this long too.
    void setCloseGrace(int ms) { graceMs = ms; }
    int closeGrace() const { return graceMs; }
    // Set by Exit: senders waiting for a peer give up at once.
    bool isExiting() const { return exiting; }
    // Accepted connections refused by the limits so far.
    int refusedConnections() const { return refusedCount; }

signals:
    void Start();
    void Exited();
    void ProcessCommandFromNetServer(Command cmd);
    void SendEvent(QString event, QString param);
    void SendEvent(QString event, Argument arg);
    void ProcConnected(QString id);
    void ProcDisconnected(QString id);
    void ProcRegFault(QString id);

private slots:
    void lifeTimersSetActive();
    void newConnection();
    void connectionSendLifePacket(QString receiver);
    void connectionSendError(Command cmd);
    void connectionDisconnectComplete(QAbstractSocket *connectionSock);
    void dropStalledAfterExit();

private:
    // Drops the connections still open that joined before the exit that
    // started the grace (their serial below joinedBefore).
    void dropRemaining(quint64 joinedBefore);
    void ConnectionCloseConnection(const QString &name);
    bool ConnectionExists(const QString &name);
    QString ConnectionGetAddr(const QString &name, bool resolveHost);
    QString ConnectionGetId(QAbstractSocket *socket);
    QList<NetServerConnection *> ConnectionGetSock(const QString &pattern);
    // The connection of that name counted as used (the caller lowers
    // `users` when done, and it is not deleted meanwhile), or nullptr.
    NetServerConnection *useConnection(const QString &connectionName);
    void ConnectionHaveUnregCommand(const QString &name);
    bool ConnectionRemove(const QString &name);
    bool ConnectionRename(const QString &oldName, const QString &newName);
    // The connection asked to be closed: its name is not held after it.
    void releaseName(const QString &name);
    // Keeps a dropped registered client's name for its source (registry
    // lock held).
    void holdDroppedName(NetServerConnection *connection);
    QString addressOf(NetServerConnection *connection, bool resolveHost) const;
    void deliver(const Command &cmd, quint64 serial, qint64 cost);
    // Called by a reading connection when the partial input of all peers is
    // over the cap: drops the peer holding the most. True when that is the
    // reader itself (it drops itself at once).
    bool shedPartialInput(NetServerConnection *reader);
    // Called by a sender when what all peers hold would pass its cap:
    // drops the peer holding the most (a stalled one first). True when
    // that is the sender's own (the caller drops it).
    bool shedPendingOutput(NetServerConnection *sender);

    TcpServer *tcpServer = nullptr;
    QList<NetServerConnection *> connections;
    int nextConnectionNumber = 1;
    bool running = false;
    QString name;
    quint16 port = 0;
    QString listenAddress;
    int lifeTimersStartTime = 0;
    std::atomic<bool> lifeTimersActive{false};
    bool hostInfoUsed = true;
    bool useSsl = false;
    std::atomic<qint64> maxLine{Command::DefaultMaxLineLength};
    QString certificateFile;
    QString privateKeyFile;
    int maxTotal = 0;
    int maxPerAddress = 0;
    int maxPerAddressBusy = 0;
    std::atomic<int> evictedCount{0};
    std::atomic<qint64> maxPending{0};
    std::atomic<qint64> maxPendingAll{0};
    std::atomic<qint64> pendingTotal{0};
    std::atomic<qint64> maxPartial{0};
    std::atomic<qint64> partialTotal{0};
    std::atomic<int> registrationMs{10000};
    std::atomic<int> idleMs{0};
    std::atomic<int> stallMs{30000};
    std::atomic<int> graceMs{1000};
    std::atomic<int> refusedCount{0};
    std::atomic<bool> exiting{false};
    qint64 exitStartedAt = 0;
    // After Exit, how often peers that take nothing are looked for, and how
    // long one with bytes waiting may take nothing to count as such.
    static const int stalledCheckMs = 250;
    static const int stalledForMs = 500;
    quint64 nextSerial = 1;
    // Names of dropped clients held for their own source (registry lock).
    struct HeldName
    {
        QString source;
        qint64 until = 0;
    };
    QHash<QString, HeldName> heldNames;
    // Writes the refusal line to a refused descriptor (plain TCP only) and
    // closes it.
    void refuseDescriptor(qintptr descriptor, const QString &reason);
    // The reverse look-ups of peers' addresses, shared with the threads
    // that run them (which may outlive the server: Exit abandons them).
    std::shared_ptr<NetServerLookups> lookups;
    void startLookup(const QString &address);
    void abandonLookups();

    static QMutex connectionsMutex;

    friend class NetServerConnection;
};
