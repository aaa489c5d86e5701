#pragma once

#include "zvupdateserver_global.h"
#include "command.h"
#include "taskpool.h"
#include "updatesettings.h"

class NetEngine;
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
    // Whether the command carries the publishers' key of the server's
    // configuration, over TLS or from this machine.
    bool fromPublisher() const;

    Command cmd;
    NetEngine *engine;
    TransmitterRegistry *registry;
    UpdateServerBase *server;
    bool holdsPlace = false;
    QString peerAddress;
};
