#pragma once

#include "zvupdateserver_global.h"
#include "netenginefiletransmitter.h"
#include "updatesettings.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVariant>

class Command;
class NetEngine;
class TaskPool;
class UpdateClientSync;
class UpdateServerBase;
class UpdateServerTask;

// One receiving transmitter per uploading peer.
class ZVUPDATESERVER_EXPORT TransmitterRegistry
{
public:
    ~TransmitterRegistry();
    NetEngineFileTransmitter *getTransmitter(const QString &sender);
    NetEngineFileTransmitter *takeTransmitter(const QString &sender);
    int size();
    // The directory under which each upload gets its own fresh receive
    // directory (the server's data directory).
    void setReceiveBase(const QString &dir) { receiveBase = dir; }
    // Held by a worker for the whole handling of one upload block: a peer
    // that sends its next block without awaiting the confirmation cannot
    // have two workers writing into one transmitter at once.
    QMutex *blockLock() { return &work; }

private:
    QMap<QString, NetEngineFileTransmitter *> transmitters;
    QString receiveBase;
    QMutex lock;
    QMutex work;
};

// Keeps the version entries of the components marked for synchronisation
// in step with their upstream update servers.
class ZVUPDATESERVER_EXPORT UpdateServerSynchronizer : public QThread
{
    Q_OBJECT

public:
    struct SyncItem
    {
        QString productName;
        QString componentName;
        QString platformName;
        QString architectureName;
        QString version;
        int server = -1; // index into updateServers
        QTime time;
        int interval = 60;
        QDateTime nextRun;
    };

    UpdateServerSynchronizer(const QList<UpdateServer> &servers, const UpdateServerProducts &products,
                             QObject *parent = nullptr);
    ~UpdateServerSynchronizer() override;

    QList<SyncItem> getItems() const { return items; }
    // The pause between two passes; 10 minutes unless a host or test asks
    // for another one before the thread starts.
    void setPassInterval(int msecs) { passInterval = msecs; }
    // The first run at or after now, counted from start in steps of interval minutes.
    static QDateTime firstRun(const QDateTime &start, int interval, const QDateTime &now);
    // Makes every item due at once (a host's "synchronise at start"); call
    // before the thread starts.
    void makeAllDue();

signals:
    void updateLoaded(UpdateInfo *_updateInfo);

protected:
    void run() override;

private slots:
    void on_timer();
    void on_updateFinished(UpdateInfo *_updateInfo);

private:
    QList<UpdateServer> updateServers;
    QList<SyncItem> items;
    int position = 0;
    int passInterval = 600000;
    QTimer *timer = nullptr;
    UpdateClientSync *client = nullptr;
};

// The update service: loads "config.xml", listens for clients and
// publishers, answers commands on a pool of workers and takes in new builds
// on its own thread.
class ZVUPDATESERVER_EXPORT UpdateServerBase : public QObject
{
    Q_OBJECT

public:
    explicit UpdateServerBase(QObject *parent = nullptr);
    ~UpdateServerBase() override;

    bool start();
    void stop();
    void setConfigFilePath(const QString &path) { configFilePath = path; }
    QString getConfigFilePath() const { return configFilePath; }
    // The local address to listen on instead of the configuration's; set
    // before start.
    void setListenAddress(const QString &address) { listenAddressOverride = address; }
    // False when the configuration could not be written completely.
    bool saveConfig(const QString &path);

    const UpdateServerSettings *getSettings() const { return settings; }
    NetEngine *getEngine() const { return engine; }
    // The port actually listened on (0 when not listening).
    quint16 listeningPort() const;
    UpdateServerSynchronizer *getSynchronizer() const { return synchronizer; }
    TaskPool *getPool() const { return pool; }
    // Pause between two passes of the synchronizer; applies to the next start.
    void setSynchronizerInterval(int msecs) { synchronizerInterval = msecs; }
    // The first pass of the synchronizer checks every item at once instead
    // of waiting for their times; applies to the next start.
    void setSynchronizeAtStart(bool on) { synchronizeAtStart = on; }

    // The workers, and the downloads among them: a peer has one download
    // running or waiting at a time (a second is refused with
    // "aResultDownloadBusy"); at most maxDownloadsPerAddress run for one
    // source address and maxDownloads in all, the others wait in order.
    // A download runs on a worker only while its reader takes its blocks:
    // with UpdateServerTask::downloadAhead queued it suspends itself, frees
    // its worker and its running place, and is run again once the peer has
    // room (a peer whose queue has not shrunk for the stall time-out is
    // dropped). So peers that read nothing hold no worker and no running
    // place, only the places of their address, and the workers left over
    // stay for lookups and product data.
    static constexpr int maxWorkers = 20;
    static constexpr int maxDownloads = 16;
    static constexpr int maxDownloadsPerAddress = 4;
    // Other commands of one peer wait or run at most maxTasksPerPeer at a
    // time (a client sends one request and awaits its answer); more are
    // dropped unanswered. Their answers leave from the server's thread, so
    // no worker waits for a peer, and a peer with more than
    // unreadAnswerMark bytes of earlier answers still unsent (it reads
    // nothing), beyond what its own download may hold, gets none: memory
    // and workers stay bounded however fast peers ask, and everyone else
    // is answered.
    static constexpr int maxTasksPerPeer = 4;
    static constexpr qint64 unreadAnswerMark = 256 * 1024;
    // Sends an answer to its receiver from the server's thread, unless that
    // peer does not read (above); callable from any thread.
    void sendAnswer(const Command &answer);
    // Commands and answers dropped so far by those bounds.
    int droppedCommands() const { return droppedCommandCount; }
    int droppedAnswers() const { return droppedAnswerCount; }
    // The data directory (set by start).
    QString getDataDir() const { return dataDir; }
    int runningDownloads() const { return downloadsRunning; }
    int waitingDownloadCount() const { return waitingDownloads.size(); }
    // Downloads suspended until their readers take what is queued.
    int suspendedDownloadCount() const { return suspendedDownloads.size(); }
    // A download's place is free again (the server's thread); running when
    // it held a running place too.
    void downloadEnded(const QString &peer, const QString &address, bool running = true, bool ofAddress = true);
    // A suspended download whose reader has taken nothing this long no
    // longer holds a place of its address (it keeps its peer's queue until
    // the stall time-out or the cap of all pending output drops the peer):
    // an honest client sharing the address with non-readers downloads at
    // once.
    static constexpr int stalledDownloadMs = 1000;
    // The cap of what all peers' queues and sockets hold together
    // (NetServer::setMaxPendingOutputTotal); 0 keeps the server's default.
    // Applies at the next start.
    void setMaxPendingOutputTotal(qint64 bytes) { pendingOutputCap = bytes; }

public slots:
    void on_server_started();
    void on_server_clientConnected(QString _client);
    void on_server_clientDisconnected(QString _client);
    void on_server_processCommand(const Command &_cmd);
    void setUpdate(UpdateInfo *_updateInfo);
    void setCurrentversion(UpdateInfo *_updateInfo);
    QString moveFileToDataDir(UpdateInfo *_updateInfo);
    void notice(int _type, const QVariant &_data);
    void on_noticeTimer_timeout();

private:
    void handToPool();
    bool canStartDownload(const QString &address) const;
    void startDownload(UpdateServerTask *task, const QString &address);
    void startWaitingDownloads();
    void releaseAddressPlace(const QString &address);
    void dropDownloads();
    // A download that suspended itself (the server's thread).
    void downloadSuspended(UpdateServerTask *task);
    // Runs again the suspended downloads whose readers have room, and drops
    // the peers that have taken nothing for the stall time-out.
    void resumeDownloads();
    void deliverAnswer(const Command &answer);
    // More of earlier answers queued for the peer than it may have unread.
    bool unreadBeyondMark(const QString &peer) const;
    // Logs the first drop for a peer and then every thousandth.
    void noteDropped(const QString &peer, const char *what);

    UpdateServerSettings *settings = nullptr;
    NetEngine *engine = nullptr;
    TaskPool *pool = nullptr;
    QString configFilePath;
    QString listenAddressOverride;
    QString dataDir;
    UpdateServerSynchronizer *synchronizer = nullptr;
    TransmitterRegistry *transmitters = nullptr;
    QList<QPair<int, QVariant>> notices;
    QMutex noticeLock;
    QTimer noticeTimer;
    int synchronizerInterval = 600000;
    qint64 pendingOutputCap = 0;
    bool synchronizeAtStart = false;
    struct WaitingDownload
    {
        UpdateServerTask *task;
        QString peer;
        QString address;
    };
    QList<WaitingDownload> waitingDownloads;
    struct SuspendedDownload
    {
        UpdateServerTask *task;
        qint64 queued;
        qint64 since; // when the queue last shrank (ms of the monotonic clock)
    };
    QList<SuspendedDownload> suspendedDownloads;
    QTimer resumeTimer;
    QSet<QString> downloadPeers;
    QMap<QString, int> downloadsPerAddress;
    int downloadsRunning = 0;
    int droppedCommandCount = 0;
    int droppedAnswerCount = 0;
    QHash<QString, int> droppedPerPeer;
    QHash<QString, int> busyRefusalsPerPeer;
};
