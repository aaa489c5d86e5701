#include "netenginefiletransmitter.h"

#include "command.h"
#include "log.h"
#include "netengine.h"
#include "updatecommands.h"

#include <QDir>
#include <QFileInfo>

using namespace zvupdate;

NetEngineFileTransmitter::NetEngineFileTransmitter(UpdateInfo *info) : info(info) {}

NetEngineFileTransmitter::~NetEngineFileTransmitter()
{
    if (file.isOpen()) {
        // A file received only in part is of no use to anyone.
        const bool partial = (file.openMode() & QIODevice::WriteOnly) && !operationFinished;
        file.close();
        if (partial)
            file.remove();
    }
    delete info;
}

bool NetEngineFileTransmitter::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':'));
}

bool NetEngineFileTransmitter::send(NetEngine *engine, const QString &senderName, const QString &receiverName)
{
    if (!engine || senderName.isEmpty() || receiverName.isEmpty() || !info)
        return true;
    const QFileInfo fi(info->filePath);
    if (!fi.exists())
        return false;
    const QString fileName = fi.fileName();
    const qint64 size = fi.size();
    file.setFileName(info->filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Command refusal(senderName, receiverName, QString(), QString(), QString::fromLatin1(cmdGetUpdateRsp));
        refusal.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultBuildNotFound));
        refusal.AddArgument(QString::fromLatin1(argResultText),
                            QString::fromUtf8(textBuildNotFound)
                                .arg(info->componentName, info->productName, info->platformName,
                                     info->architectureName, info->version));
        engine->sendCommand(refusal);
        return true;
    }
    const qint64 count = size / blockSize + (size % blockSize ? 1 : 0);
    qint64 number = 0;
    for (;;) {
        const QByteArray bytes = file.read(blockSize);
        if (bytes.isEmpty()) {
            file.close();
            return true;
        }
        ++number;
        Command block(senderName, receiverName, QString(), QString(), QString::fromLatin1(cmdGetUpdateRsp));
        block.AddArgument(QString::fromLatin1(argProductName), info->productName);
        block.AddArgument(QString::fromLatin1(argComponentName), info->componentName);
        block.AddArgument(QString::fromLatin1(argPlatformName), info->platformName);
        block.AddArgument(QString::fromLatin1(argArchitectureName), info->architectureName);
        block.AddArgument(QString::fromLatin1(argVersion), info->version);
        block.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultSuccess));
        block.AddArgument(QString::fromLatin1(argFileName), fileName);
        block.AddArgument(QString::fromLatin1(argFileSize), QString::number(size));
        block.AddArgument(QString::fromLatin1(argBlockCount), QString::number(count));
        block.AddArgument(QString::fromLatin1(argBlockCount), QString::number(number));
        block.AddArgument(QString::fromLatin1(argBlockDataSize), QString::number(bytes.size()));
        block.AddRawArgument(QString::fromLatin1(argBlockData), bytes);
        if (!waitConfirmation) {
            if (!engine->sendCommand(block))
                return false;
            continue;
        }
        Command expected(QString(), QString(), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                         QString::fromLatin1(cmdGetUpdateRspConfirm));
        if (!engine->sendCommandAndWaitCommand(block, expected, 60))
            return false;
        // A receiver that refused the block ends the upload.
        const QString code = expected.GetArgument(QString::fromLatin1(argResultCode)).toString();
        if (code != QLatin1String(resultSuccess)) {
            ZV_LOG(Log::NetError) << "NetEngineFileTransmitter::Block" << number << "refused:" << code;
            file.close();
            return false;
        }
    }
}

bool NetEngineFileTransmitter::refuse()
{
    failed = true;
    lastRefused = true;
    if (file.isOpen()) {
        file.close();
        file.remove();
    }
    return false;
}

bool NetEngineFileTransmitter::processBlock(const Command &block)
{
    lastRefused = false;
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
    const qint64 announcedCount = counts.size() > 0 ? counts.at(0).toString().toLongLong(&okCount) : 0;
    const qint64 number = counts.size() > 1 ? counts.at(1).toString().toLongLong(&okNumber) : 0;
    if (!okCount || !okNumber)
        return refuse();

    if (!file.isOpen()) {
        bool okSize = false;
        const qint64 size = block.GetArgument(QString::fromLatin1(argFileSize)).toString().toLongLong(&okSize);
        const QString product = block.GetArgument(QString::fromLatin1(argProductName)).toString();
        const QString component = block.GetArgument(QString::fromLatin1(argComponentName)).toString();
        const QString fileName = block.GetArgument(QString::fromLatin1(argFileName)).toString();
        // A transfer starts with block 1 and a block count that fits the size.
        const qint64 expectedCount = okSize ? size / blockSize + (size % blockSize ? 1 : 0) : -1;
        if (number != 1 || !okSize || size <= 0 || announcedCount != expectedCount || !isPlainName(product) ||
            !isPlainName(component) || !isPlainName(fileName))
            return refuse();
        auto *received = new UpdateInfo;
        received->productName = product;
        received->componentName = component;
        received->platformName = block.GetArgument(QString::fromLatin1(argPlatformName)).toString();
        received->architectureName = block.GetArgument(QString::fromLatin1(argArchitectureName)).toString();
        received->version = block.GetArgument(QString::fromLatin1(argVersion)).toString();
        delete info;
        info = received;
        blockCount = qint32(announcedCount);
        fileSize = size;
        receivedSize = 0;
        blockNumber = 0;

        const QString relative = QStringLiteral("%2%1%3%1").arg(QDir::separator(), product, component);
        QDir temp(QDir::tempPath());
        QString dirPath = temp.filePath(relative);
        if (temp.mkpath(relative)) {
            ZV_LOG(Log::Messages) << "UpdateClientBase::Dir path created" << dirPath;
        } else {
            ZV_LOG(Log::ErrorMessages) << "UpdateClientBase::Error creating dir path" << dirPath;
            dirPath = QDir::tempPath();
        }
        const QString target = QDir(dirPath).filePath(fileName);
        QFile::remove(target);
        info->filePath = target;
        file.setFileName(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return refuse();
    }

    // Only the next block in order is taken: a repeated, skipped or extra
    // block would corrupt the build or write past its announced size.
    if (number != blockNumber + 1 || announcedCount != blockCount || number > blockCount)
        return refuse();
    const QByteArray bytes = block.GetArgument(QString::fromLatin1(argBlockData)).toRaw();
    const qint64 expectedBytes = number < blockCount ? blockSize : fileSize - (blockCount - 1) * blockSize;
    if (bytes.size() != expectedBytes)
        return refuse();
    if (file.write(bytes) != bytes.size())
        return refuse();
    blockNumber = number;
    receivedSize += bytes.size();
    if (receivedSize == fileSize) {
        if (!file.flush())
            return refuse();
        file.close();
        operationFinished = true;
    }
    return true;
}

void NetEngineFileTransmitter::sendConfirm(const Command &block, NetEngine *engine)
{
    if (!waitConfirmation || !engine)
        return;
    Command confirm(block.Receiver(), block.Sender(), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                    QString::fromLatin1(cmdGetUpdateRspConfirm));
    if (lastRefused) {
        confirm.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultBlockRefused));
        const QList<Argument> counts = block.GetArgs(QString::fromLatin1(argBlockCount));
        confirm.AddArgument(QString::fromLatin1(argResultText),
                            QString::fromUtf8(textBlockRefused)
                                .arg(counts.size() > 1 ? counts.at(1).toString() : QString(),
                                     block.GetArgument(QString::fromLatin1(argComponentName)).toString(),
                                     block.GetArgument(QString::fromLatin1(argProductName)).toString()));
    } else {
        confirm.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultSuccess));
    }
    engine->sendCommand(confirm);
}
