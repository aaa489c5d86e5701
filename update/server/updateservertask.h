#pragma once

#include "zvupdateserver_global.h"
#include "command.h"
#include "taskpool.h"

class NetEngine;
class TransmitterRegistry;
class UpdateServerBase;

// Answers one received update command on a worker thread.
class ZVUPDATESERVER_EXPORT UpdateServerTask : public PoolTask
{
public:
    UpdateServerTask(const Command &cmd, NetEngine *engine, TransmitterRegistry *registry, UpdateServerBase *server);
    void run(const QVariant &data) override;

private:
    void answerLookup(const QVariant &data);
    void receiveBlock();
    // Whether the command carries the publishers' key of the server's
    // configuration, over TLS or from this machine.
    bool fromPublisher() const;

    Command cmd;
    NetEngine *engine;
    TransmitterRegistry *registry;
    UpdateServerBase *server;
};
