#pragma once

#include "zvnet_global.h"
#include "command.h"

#include <QDateTime>
#include <QObject>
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

    explicit NetEngine(int mode);
    ~NetEngine() override;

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

    bool sendCommand(Command &cmd);
    bool sendCommand(const Command &cmd);
    bool sendCommandAndWaitCommand(const Command &cmd, Command &expected, int timeoutSeconds);
    void sendEvent(const QString &eventName, const Argument &eventData);

    // The per-peer directory in which received transfer files lie; empty
    // when the peer's name cannot serve as one directory level.
    static QString transferDirectory(const QString &peerName);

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
    void answerSendFile(const Command &cmd);
    void answerSendFileBlock(const Command &cmd);
    QString transferPeer(const Command &cmd);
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
    QDateTime lastActivityTime;
    QVariantMap initOptions;
};
