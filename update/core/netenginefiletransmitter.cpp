/*
 * Carries one update package between two peers as numbered Command blocks, with both the sending
 * and the receiving side in one class. The sender opens the file, fixes block count and digest,
 * and then yields a block per call until an empty command marks the end. The receiver checks the
 * first block completely, creates a fresh directory, and appends blocks strictly in order until
 * size and digest agree. Both sides use the same info and file members, so an object serves one
 * direction at a time. A confirmation reflects the last processed block and must be built after
 * it.
 */
#include "netenginefiletransmitter.h"

#include "command.h"
#include "log.h"
#include "netengine.h"
#include "updatecommands.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace zvupdate;

// Takes ownership of info: the destructor deletes it, and a receiving transfer replaces it with
// its own.
NetEngineFileTransmitter::NetEngineFileTransmitter(UpdateInfo *info) : info(info) {}

NetEngineFileTransmitter::~NetEngineFileTransmitter()
{
    if (file.isOpen()) {
        // A file received only in part is of no use to anyone.
        const bool partial = (file.openMode() & QIODevice::WriteOnly) && !operationFinished;
        // close() resets the open mode, so partial has to be worked out before it. A file opened
        // for sending is read-only and therefore never counts as partial.
        file.close();
        if (partial)
            removeReceived();
    }
    delete hash;
    delete info;
}

bool NetEngineFileTransmitter::isVersionText(const QString &text)
{
    // One to four groups of one to nine digits: "1.2.30" passes, "1..2" and "1.2.3.4.5" do not.
    // Nine digits keep each group within a 32-bit int.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    return pattern.match(text).hasMatch();
}

void NetEngineFileTransmitter::removeReceived()
{
    // Only what this transfer made: its file and its directory.
    if (receiveDir.isEmpty())
        return;
    // The file goes first because rmdir removes only an empty directory.
    if (!receivePath.isEmpty())
        QFile::remove(receivePath);
    ::rmdir(QFile::encodeName(receiveDir).constData());
    // With the paths cleared, a second call returns at the top.
    receiveDir.clear();
    receivePath.clear();
}

// Needs info to be set and fileName to have passed isPlainName. On success the file is open for
// writing and info->filePath names it; on failure the directory and file made here are gone again.
bool NetEngineFileTransmitter::openTarget(const QString &fileName)
{
    const QString base = receiveBase.isEmpty() ? QDir::tempPath() : receiveBase;
    if (!QDir().mkpath(base))
        return false;
    // mkdtemp makes a new directory (mode 0700) and fails rather than reuse
    // one that is there, so nothing another account prepared is entered.
    QByteArray pattern = QFile::encodeName(QDir(base).filePath(QStringLiteral("zvupdate-XXXXXX")));
    // mkdtemp writes the chosen name over the six X characters, so pattern holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data())) {
        ZV_LOG(Log::ErrorMessages) << "NetEngineFileTransmitter::Error creating receive directory under" << base;
        return false;
    }
    receiveDir = QFile::decodeName(pattern);
    const QString target = QDir(receiveDir).filePath(fileName);
    // O_EXCL and O_NOFOLLOW make the open fail if anything, a symbolic link included, already has
    // the name. O_CLOEXEC keeps the descriptor out of programs started meanwhile. Mode 0600 gives
    // no execute bit.
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::rmdir(pattern.constData());
        receiveDir.clear();
        return false;
    }
    receivePath = target;
    // From a successful open on, closing the QFile closes the descriptor too.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(target);
        ::rmdir(pattern.constData());
        receiveDir.clear();
        receivePath.clear();
        return false;
    }
    info->filePath = target;
    ZV_LOG(Log::Messages) << "NetEngineFileTransmitter::Receiving into" << target;
    return true;
}

// Keeps a name from a peer to one path component, so that joining it to a directory cannot lead
// out of it: "setup.run" passes, "../setup.run" and "C:setup" do not.
bool NetEngineFileTransmitter::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':'));
}

// Must come before nextBlock. Ready leaves the file open at its start, Refused means that the file
// could not be opened and the receiver was told so if there is an engine, and Failed sends
// nothing.
NetEngineFileTransmitter::SendStart NetEngineFileTransmitter::beginSend(NetEngine *engine,
                                                                      const QString &senderName,
                                                                      const QString &receiverName)
{
    const QFileInfo fi(info ? info->filePath : QString());
    if (!info || !fi.exists())
        return SendStart::Failed;
    sendFrom = senderName;
    sendTo = receiverName;
    sendFileName = fi.fileName();
    sendSize = fi.size();
    sendNumber = 0;
    file.setFileName(info->filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Command refusal(senderName, receiverName, QString(), QString(), QString::fromLatin1(cmdGetUpdateRsp));
        refusal.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultBuildNotFound));
        refusal.AddArgument(QString::fromLatin1(argResultText),
                            QString::fromUtf8(textBuildNotFound)
                                .arg(info->componentName, info->productName, info->platformName,
                                     info->architectureName, info->version));
        if (engine)
            engine->sendCommand(refusal);
        return SendStart::Refused;
    }
    // Rounds up for a shorter last block. Were blockSize 1000, 2500 bytes would give 2 + 1 = 3
    // blocks and 2000 bytes exactly 2.
    sendCount = sendSize / blockSize + (sendSize % blockSize ? 1 : 0);
    // The digest announced with the blocks: the one given, else the file's.
    sendDigest = info->digest;
    if (sendDigest.isEmpty()) {
        QCryptographicHash whole(QCryptographicHash::Sha256);
        if (!whole.addData(&file)) {
            file.close();
            return SendStart::Failed;
        }
        sendDigest = QString::fromLatin1(whole.result().toHex());
        // Hashing has read the file to its end; without going back, nextBlock would find no data
        // and finish at once.
        file.seek(0);
    }
    return SendStart::Ready;
}

// An empty command means that there is nothing more to send. The file is closed at that point, so
// further calls give the same answer.
Command NetEngineFileTransmitter::nextBlock()
{
    if (!file.isOpen() || !file.isReadable())
        return Command();
    const QByteArray bytes = file.read(blockSize);
    if (bytes.isEmpty()) {
        file.close();
        return Command();
    }
    ++sendNumber;
    Command block(sendFrom, sendTo, QString(), QString(), QString::fromLatin1(cmdGetUpdateRsp));
    block.AddArgument(QString::fromLatin1(argProductName), info->productName);
    block.AddArgument(QString::fromLatin1(argComponentName), info->componentName);
    block.AddArgument(QString::fromLatin1(argPlatformName), info->platformName);
    block.AddArgument(QString::fromLatin1(argArchitectureName), info->architectureName);
    block.AddArgument(QString::fromLatin1(argVersion), info->version);
    block.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultSuccess));
    block.AddArgument(QString::fromLatin1(argFileName), sendFileName);
    block.AddArgument(QString::fromLatin1(argFileSize), QString::number(sendSize));
    block.AddArgument(QString::fromLatin1(argBlockCount), QString::number(sendCount));
    // Same argument name as the line before: the receiver tells them apart by order alone. The
    // third block of five carries 5, then 3.
    block.AddArgument(QString::fromLatin1(argBlockCount), QString::number(sendNumber));
    block.AddArgument(QString::fromLatin1(argBlockDataSize), QString::number(bytes.size()));
    block.AddArgument(QString::fromLatin1(argFileDigest), sendDigest);
    if (!publisherKey.isEmpty())
        block.AddArgument(QString::fromLatin1(argPublisherKey), publisherKey);
    block.AddRawArgument(QString::fromLatin1(argBlockData), bytes);
    return block;
}

// True means that no transfer error was met, not that the package arrived: missing input and a
// file that beginSend refused give true as well. False stands for a failed start, a failed send or
// a block the receiver did not accept.
bool NetEngineFileTransmitter::send(NetEngine *engine, const QString &senderName, const QString &receiverName)
{
    if (!engine || senderName.isEmpty() || receiverName.isEmpty() || !info)
        return true;
    switch (beginSend(engine, senderName, receiverName)) {
    case SendStart::Failed:
        return false;
    case SendStart::Refused:
        return true;
    case SendStart::Ready:
        break;
    }
    for (;;) {
        const Command block = nextBlock();
        if (block.Cmd().isEmpty())
            return true;
        // Without confirmations the blocks go out back to back, and a refusal by the receiver is
        // not noticed here.
        if (!waitConfirmation) {
            if (!engine->sendCommand(block))
                return false;
            continue;
        }
        // Serves as the pattern to wait for and then holds the reply, which is why the result code
        // is read from it.
        Command expected(QString(), QString(), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                         QString::fromLatin1(cmdGetUpdateRspConfirm));
        if (!engine->sendCommandAndWaitCommand(block, expected, 60))
            return false;
        // A receiver that refused the block ends the upload.
        const QString code = expected.GetArgument(QString::fromLatin1(argResultCode)).toString();
        if (code != QLatin1String(resultSuccess)) {
            ZV_LOG(Log::NetError) << "NetEngineFileTransmitter::Block" << sendNumber << "refused:" << code;
            file.close();
            return false;
        }
    }
}

// Returns false every time so that processBlock can end with "return refuse()". failed is never
// reset here, so one bad block ends the transfer: later data blocks are refused too.
bool NetEngineFileTransmitter::refuse()
{
    failed = true;
    lastRefused = true;
    if (file.isOpen())
        file.close();
    // A file received whole stays; anything less goes with its directory.
    if (!operationFinished)
        removeReceived();
    return false;
}

// Takes one block and returns true once its bytes are written. On false lastRefused is set, which
// confirmationFor turns into the answer for the sender.
bool NetEngineFileTransmitter::processBlock(const Command &block)
{
    lastRefused = false;
    // Such a block carries the sender's own refusal and no data. It does not set failed and leaves
    // an open file alone.
    if (block.GetArgument(QString::fromLatin1(argResultCode)).toString() != QLatin1String(resultSuccess)) {
        lastRefused = true;
        return false;
    }
    if (failed || operationFinished)
        return refuse();

    // The two "aBlockCount" arguments: the count first, then this block's number.
    const QList<Argument> counts = block.GetArgs(QString::fromLatin1(argBlockCount));
    bool okCount = false;
    bool okNumber = false;
    // A missing argument leaves its ok flag false, so it is refused just like text that is no
    // number.
    const qint64 announcedCount = counts.size() > 0 ? counts.at(0).toString().toLongLong(&okCount) : 0;
    const qint64 number = counts.size() > 1 ? counts.at(1).toString().toLongLong(&okNumber) : 0;
    if (!okCount || !okNumber)
        return refuse();

    // A closed file together with blockNumber 0 is the only state in which a transfer can begin.
    if (!file.isOpen()) {
        if (blockNumber != 0)
            return refuse(); // the file of this transfer is gone
        bool okSize = false;
        const qint64 size = block.GetArgument(QString::fromLatin1(argFileSize)).toString().toLongLong(&okSize);
        const QString product = block.GetArgument(QString::fromLatin1(argProductName)).toString();
        const QString component = block.GetArgument(QString::fromLatin1(argComponentName)).toString();
        const QString platform = block.GetArgument(QString::fromLatin1(argPlatformName)).toString();
        const QString architecture = block.GetArgument(QString::fromLatin1(argArchitectureName)).toString();
        const QString version = block.GetArgument(QString::fromLatin1(argVersion)).toString();
        const QString fileName = block.GetArgument(QString::fromLatin1(argFileName)).toString();
        // A transfer starts with block 1 and a block count that fits the
        // size; every name is one path component and the version a version.
        // All of it, and the size of this block, is checked before anything
        // is created.
        const qint64 expectedCount = okSize ? size / blockSize + (size % blockSize ? 1 : 0) : -1;
        if (number != 1 || !okSize || size <= 0 || announcedCount != expectedCount || !isPlainName(product) ||
            !isPlainName(component) || !isPlainName(platform) || !isPlainName(architecture) ||
            !isPlainName(fileName) || !isVersionText(version))
            return refuse();
        // The first block is full unless it is also the last, in which case it holds the whole
        // file.
        const qint64 firstBytes = announcedCount > 1 ? blockSize : size;
        if (block.GetArgument(QString::fromLatin1(argBlockData)).toRaw().size() != firstBytes)
            return refuse();
        auto *received = new UpdateInfo;
        received->productName = product;
        received->componentName = component;
        received->platformName = platform;
        received->architectureName = architecture;
        received->version = version;
        // Lower case because the digest is later compared as text with the output of toHex, which
        // is lower case.
        received->digest = block.GetArgument(QString::fromLatin1(argFileDigest)).toString().toLower();
        // Pointers to the former info are invalid from here on.
        delete info;
        info = received;
        blockCount = qint32(announcedCount);
        fileSize = size;
        receivedSize = 0;
        blockNumber = 0;
        // info must already be the new one, since openTarget stores the file's path in it.
        if (!openTarget(fileName))
            return refuse();
        delete hash;
        hash = new QCryptographicHash(QCryptographicHash::Sha256);
    }

    // Only the next block in order is taken: a repeated, skipped or extra
    // block would corrupt the build or write past its announced size.
    if (number != blockNumber + 1 || announcedCount != blockCount || number > blockCount)
        return refuse();
    const QByteArray bytes = block.GetArgument(QString::fromLatin1(argBlockData)).toRaw();
    // The last block holds the rest. Were blockSize 1000, a file of 2500 bytes would end with 2500
    // - 2 * 1000 = 500, and one of 2000 with a full 1000.
    const qint64 expectedBytes = number < blockCount ? blockSize : fileSize - (blockCount - 1) * blockSize;
    if (bytes.size() != expectedBytes)
        return refuse();
    // A short write, as on a full disk, would leave a hole in the package, so it ends the
    // transfer.
    if (file.write(bytes) != bytes.size())
        return refuse();
    if (hash)
        hash->addData(bytes);
    // The counters move only after the bytes are written and hashed, so they describe what the
    // file really holds.
    blockNumber = number;
    receivedSize += bytes.size();
    if (receivedSize == fileSize) {
        // Buffered bytes may fail to reach the disk only now, so this has to succeed before the
        // file can count as complete.
        if (!file.flush())
            return refuse();
        file.close();
        if (hash)
            receivedDigest = hash->result().toHex();
        // The bytes must be those announced (or expected): a file changed on
        // the way, or by the sender mid-send, is not kept.
        const QString wanted = expectedDigest.isEmpty() ? info->digest : expectedDigest;
        if (wanted.isEmpty() || QString::fromLatin1(receivedDigest) != wanted) {
            ZV_LOG(Log::NetError) << "NetEngineFileTransmitter::Received file does not match its digest";
            return refuse();
        }
        info->digest = QString::fromLatin1(receivedDigest);
        // Set only after the digest matched: refuse() and the destructor delete a file whose
        // transfer is not finished, and this flag is what keeps it.
        operationFinished = true;
    }
    return true;
}

void NetEngineFileTransmitter::sendRefusal(const Command &block, NetEngine *engine)
{
    if (engine)
        engine->sendCommand(refusalFor(block));
}

// A temporary object with just the two flags set lets confirmationFor build the refusal, so no
// running transfer is needed or changed.
Command NetEngineFileTransmitter::refusalFor(const Command &block)
{
    NetEngineFileTransmitter refusing;
    refusing.waitConfirmation = true;
    refusing.lastRefused = true;
    return refusing.confirmationFor(block);
}

// Call it after processBlock for the same block, as the answer depends on lastRefused.
void NetEngineFileTransmitter::sendConfirm(const Command &block, NetEngine *engine)
{
    if (!waitConfirmation || !engine)
        return;
    engine->sendCommand(confirmationFor(block));
}

Command NetEngineFileTransmitter::confirmationFor(const Command &block) const
{
    if (!waitConfirmation)
        return Command();
    // Receiver and sender are swapped so that the answer goes back to where the block came from.
    Command confirm(block.Receiver(), block.Sender(), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                    QString::fromLatin1(cmdGetUpdateRspConfirm));
    if (lastRefused) {
        confirm.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultBlockRefused));
        // The second of the two counts is the block's number; a block without it gets an empty
        // text in the message.
        const QList<Argument> counts = block.GetArgs(QString::fromLatin1(argBlockCount));
        confirm.AddArgument(QString::fromLatin1(argResultText),
                            QString::fromUtf8(textBlockRefused)
                                .arg(counts.size() > 1 ? counts.at(1).toString() : QString(),
                                     block.GetArgument(QString::fromLatin1(argComponentName)).toString(),
                                     block.GetArgument(QString::fromLatin1(argProductName)).toString()));
    } else {
        confirm.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultSuccess));
    }
    return confirm;
}
