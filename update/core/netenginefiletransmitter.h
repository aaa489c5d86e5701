#pragma once

#include "zvupdate_global.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMetaType>
#include <QString>

#include "command.h"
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
    // The SHA-256 (hex) of the file: announced when sending, what arrived
    // once received.
    QString digest;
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
    // A send taken in steps by a caller that paces it itself (the update
    // server, which never waits for a reader): beginSend opens the build and
    // works out its blocks and digest, nextBlock reads the next block.
    enum class SendStart { Ready, Refused, Failed };
    // Refused: the file could not be opened and the refusal went to the
    // receiver; Failed: there is no file, or it could not be read.
    SendStart beginSend(NetEngine *engine, const QString &senderName, const QString &receiverName);
    // The next "cGetUpdateRsp" block of the send begun, or an empty command
    // after the last one (the file is then closed).
    Command nextBlock();
    // Appends one received block. Blocks must come in order from 1, none
    // repeated and none beyond the announced size; anything else is refused
    // and the partial file is removed. The first block is checked whole
    // (names, version, sizes) before anything is created; the file is then
    // received into a directory made fresh for this transfer (mode 0700,
    // under the receive base) and created there exclusively (mode 0600, no
    // symbolic link followed), so no other account can see, replace or
    // redirect it.
    bool processBlock(const Command &block);
    // The directory under which the fresh receive directory is made: the
    // system's temporary directory unless set (the update server uses its
    // data directory, so that publishing is a rename).
    void setReceiveBase(const QString &dir) { receiveBase = dir; }
    // The directory made for this transfer (empty before the first block).
    QString getReceiveDir() const { return receiveDir; }
    // The SHA-256 (hex) of what was received, once the transfer finished.
    QByteArray getReceivedDigest() const { return receivedDigest; }
    // Confirms a block when confirmations are on; a refused block is
    // answered with a refusal instead (result code and text).
    void sendConfirm(const Command &block, NetEngine *engine);
    // Answers a block with the refusal, whatever transmitter it was for.
    static void sendRefusal(const Command &block, NetEngine *engine);
    // The confirmation sendConfirm would send for the block (to its
    // sender), for a caller that sends it its own way; an empty command
    // when confirmations are off.
    Command confirmationFor(const Command &block) const;
    static Command refusalFor(const Command &block);

    void setWaitConfirmation() { waitConfirmation = true; }
    // A sender adds the publishers' key to each block.
    void setPublisherKey(const QString &key) { publisherKey = key; }
    // A receiver refuses the last block when the whole file's SHA-256 is not
    // this one (nor, when empty, the one the first block announced).
    void setExpectedDigest(const QString &digest) { expectedDigest = digest.toLower(); }
    bool isOperationFinished() const { return operationFinished; }
    // True once a block has been refused; the transmitter takes no more.
    bool isFailed() const { return failed; }
    UpdateInfo *getInfo() const { return info; }
    qint32 getBlockCount() const { return blockCount; }
    qint64 getBlockNumber() const { return blockNumber; }

    // A name that may serve as one path component.
    static bool isPlainName(const QString &name);
    // A version text of one to four dot-separated decimal numbers.
    static bool isVersionText(const QString &text);

private:
    bool refuse();
    bool openTarget(const QString &fileName);
    void removeReceived();

    UpdateInfo *info = nullptr;
    QFile file;
    // The send in progress.
    QString sendFrom;
    QString sendTo;
    QString sendFileName;
    QString sendDigest;
    qint64 sendSize = 0;
    qint64 sendCount = 0;
    qint64 sendNumber = 0;
    QString receiveBase;
    QString publisherKey;
    QString expectedDigest;
    QString receiveDir;
    QString receivePath;
    QByteArray receivedDigest;
    QCryptographicHash *hash = nullptr;
    bool waitConfirmation = false;
    bool operationFinished = false;
    bool failed = false;
    bool lastRefused = false;
    qint64 fileSize = 0;
    qint64 receivedSize = 0;
    qint64 blockNumber = 0;
    qint32 blockCount = 0;
};
