#pragma once

#include "zvupdate_global.h"

#include <QFile>
#include <QMetaType>
#include <QString>

class Command;
class NetEngine;

// The identity of one build and the path of its file.
struct ZVUPDATE_EXPORT UpdateInfo
{
    QString productName;
    QString componentName;
    QString platformName;
    QString architectureName;
    QString version;
    QString filePath;
};

Q_DECLARE_METATYPE(UpdateInfo *)

// Moves one build file between two peers as "cGetUpdateRsp" blocks of at
// most 1 MiB. A sending transmitter serves one send; a receiving one is fed
// the blocks of one file in order.
class ZVUPDATE_EXPORT NetEngineFileTransmitter
{
public:
    explicit NetEngineFileTransmitter(UpdateInfo *info = nullptr);
    ~NetEngineFileTransmitter();
    NetEngineFileTransmitter(const NetEngineFileTransmitter &) = delete;
    NetEngineFileTransmitter &operator=(const NetEngineFileTransmitter &) = delete;

    bool send(NetEngine *engine, const QString &senderName, const QString &receiverName);
    // Appends one received block. Blocks must come in order from 1, none
    // repeated and none beyond the announced size; anything else is refused
    // and the partial file is removed.
    bool processBlock(const Command &block);
    // Confirms a block when confirmations are on; a refused block is
    // answered with a refusal instead (result code and text).
    void sendConfirm(const Command &block, NetEngine *engine);

    void setWaitConfirmation() { waitConfirmation = true; }
    bool isOperationFinished() const { return operationFinished; }
    // True once a block has been refused; the transmitter takes no more.
    bool isFailed() const { return failed; }
    UpdateInfo *getInfo() const { return info; }
    qint32 getBlockCount() const { return blockCount; }
    qint64 getBlockNumber() const { return blockNumber; }

    // A name that may serve as one path component.
    static bool isPlainName(const QString &name);

private:
    bool refuse();

    UpdateInfo *info = nullptr;
    QFile file;
    bool waitConfirmation = false;
    bool operationFinished = false;
    bool failed = false;
    bool lastRefused = false;
    qint64 fileSize = 0;
    qint64 receivedSize = 0;
    qint64 blockNumber = 0;
    qint32 blockCount = 0;
};
