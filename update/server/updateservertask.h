#pragma once

#include "zvupdateserver_global.h"
#include "command.h"
#include "taskpool.h"
#include "updatesettings.h"

#include <memory>

class NetEngine;
class NetEngineFileTransmitter;
class TransmitterRegistry;
class UpdateServerBase;

// Answers one received update command on a worker thread.
class ZVUPDATESERVER_EXPORT UpdateServerTask : public PoolTask
{
public:
    UpdateServerTask(const Command &cmd, NetEngine *engine, TransmitterRegistry *registry, UpdateServerBase *server);
    ~UpdateServerTask() override;
    void run(const QVariant &data) override;
    // Marks the task as a download holding one of the server's download
    // places for the peer at this address; the place is given back to the
    // server's thread when the task ends or is dropped.
    void holdDownloadPlace(const QString &address);
    // A download queues at most this much ahead of its reader; beyond it
    // the task suspends itself and frees its worker until the reader has
    // taken its queue down to room for one block.
    static const qint64 downloadAhead = 2 * 1024 * 1024;
    // Download blocks made and handed to the engine at once, by all
    // workers together.
    static const int blocksMadeAtOnce = 4;
    // Whether a peer with this much queued has room for the next block.
    static bool roomForBlock(qint64 queued);
    bool suspended() const override { return paused; }
    // Whether the download counts as running (holds a worker); a suspended
    // one does not, but keeps its place of its address.
    void setRunningPlace(bool running) { runningPlace = running; }
    QString peerName() const { return sender; }
    QString address() const { return peerAddress; }
    // Whether the download counts against its address's places; a
    // suspended one whose reader has taken nothing for a second does not.
    void setAddressPlace(bool held) { addressPlace = held; }
    bool holdsAddressPlace() const { return addressPlace; }

private:
    void answerLookup(const QVariant &data);
    // Sends an answer to the peer the command came from, through the
    // server's thread when there is a server (a worker never waits for a
    // peer that reads nothing).
    void reply(Command answer);
    // The products as a peer sees them: build locations by their names
    // relative to the data directory, never the server's paths.
    UpdateServerProducts forPeers(UpdateServerProducts products) const;
    void receiveBlock();
    // Sends the download's next blocks while the peer has room for them.
    void continueDownload();
    // Whether the command carries the publishers' key of the server's
    // configuration, over TLS or from this machine.
    bool fromPublisher() const;

    Command cmd;
    NetEngine *engine;
    TransmitterRegistry *registry;
    UpdateServerBase *server;
    bool holdsPlace = false;
    bool runningPlace = true;
    bool addressPlace = true;
    bool paused = false;
    std::unique_ptr<NetEngineFileTransmitter> sending;
    QString peerAddress;
};
