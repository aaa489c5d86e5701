/*
 * Packs files, directory trees and blocks of memory into a zip archive through QuaZip, which
 * writes to the device of a FileWriter and not straight to the target name. createArchive sets up
 * the writer and the archive on top of it, the add methods write one entry per call, and
 * closeArchive or cancelArchive ends both, the archive first. Private holds what the calls share,
 * above all the first device reason noted, which reaches errorString only when the archive ends.
 * zipCompress and writeFiles run the whole sequence on a Zip of their own.
 */
#include "zip.h"
#include "ziputils_p.h"

#include "filewriter.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <quacrc32.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace {

constexpr qint64 chunkSize = 64 * 1024;

int deflateLevel(Zip::CompressionLevel level)
{
    switch (level) {
    case Zip::Store:
        return 0;
    case Zip::FastestCompression:
        return Z_BEST_SPEED;
    case Zip::BestCompression:
        return Z_BEST_COMPRESSION;
    case Zip::DefaultCompression:
        return Z_DEFAULT_COMPRESSION;
    default:
        break;
    }
    // Levels 1 to 9 pass through as they are, so Deflate6 gives 6; a number outside the enum, such
    // as 40, falls back to the zlib default.
    const int value = int(level);
    return value >= 1 && value <= 9 ? value : Z_DEFAULT_COMPRESSION;
}

// Traditional zip encryption checks the password against the entry's CRC, so
// the CRC has to be known before the entry is written.
bool fileCrc(QFile &file, quint32 &crc)
{
    QuaCrc32 sum;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        // An empty chunk alone is no failure; it has to come with an error of the file.
        if (chunk.isEmpty() && file.error() != QFile::NoError)
            return false;
        sum.update(chunk);
    }
    crc = sum.value();
    // The caller reads the same file again for its data, so a file that cannot go back to its
    // start counts as failed.
    return file.seek(0);
}

// An empty folder must add no slash, or the name would become absolute: "docs" and "a.txt" give
// "docs/a.txt", an empty folder gives "a.txt".
QString joinEntry(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

} // namespace

struct Zip::Private
{
    // A write of an entry failed: the device's reason (a full disk), told
    // once the archive is closed or given up; the writer's own where the
    // device's error was cleared since (a seek clears it).
    void noteWriteFailure()
    {
        auto *file = writer ? qobject_cast<QFileDevice *>(writer->device()) : nullptr;
        // The first reason is kept, so a later failure does not hide it.
        if (file && file->error() != QFileDevice::NoError && deviceReason.isEmpty())
            deviceReason = file->errorString();
        if (writer && deviceReason.isEmpty())
            deviceReason = writer->reason();
    }
    // Once this is set, closeArchive refuses to commit, even when the caller went on after a
    // failed addFile or addData.
    QString deviceReason;

    // Works on the writer's device, so closeArchive and cancelArchive end it before the writer.
    std::unique_ptr<QuaZip> archive;
    // Writes beside the target and renames over it once the archive is
    // whole and on the disk.
    std::unique_ptr<FileWriter> writer;
    QString path;
    QString comment;
    // UTF-8 bytes; empty means entries are written unencrypted. Closing or cancelling clears it,
    // so it does not carry over to the next archive of this object.
    QByteArray password;
    QString error;
};

Zip::Zip()
    : d(new Private)
{
}

Zip::~Zip()
{
    // An archive left open is finished and put under its name, not dropped. The result is lost
    // here, so a caller that needs it calls closeArchive itself.
    if (isOpen())
        closeArchive();
}

bool Zip::isOpen() const
{
    return d->archive && d->archive->isOpen();
}

Zip::ErrorCode Zip::createArchive(const QString &path, bool overwrite)
{
    if (isOpen())
        return ArchiveAlreadyOpen;
    d->error.clear();
    d->deviceReason.clear();
    const QFileInfo info(path);
    if (info.exists()) {
        if (!overwrite)
            return ArchiveExists;
        // A directory under that name cannot be replaced by a file, even with overwrite set.
        if (info.isDir())
            return CreateFailed;
    }
    if (!QDir().mkpath(info.absolutePath()))
        return CreateFailed;

    // Beside the target: a file it replaces stays until the whole archive
    // stands (removed first, it was lost to a full disk with no archive in
    // its place).
    d->writer.reset(new FileWriter(path));
    if (!d->writer->open()) {
        // The reason is copied out before the writer that holds it goes.
        d->error = d->writer->errorString();
        d->writer.reset();
        return CreateFailed;
    }
    d->archive.reset(new QuaZip(d->writer->device()));
    // The writer closes its device: at its commit, after every check.
    d->archive->setAutoClose(false);
    // Entry names are written as UTF-8 with the flag that tells readers so.
    d->archive->setUtf8Enabled(true);
    if (!d->archive->open(QuaZip::mdCreate)) {
        d->archive.reset();
        d->writer.reset();
        return CreateFailed;
    }
    d->path = path;
    // A comment set before this call is dropped here, so setArchiveComment belongs between
    // createArchive and closeArchive.
    d->comment.clear();
    return Ok;
}

Zip::ErrorCode Zip::addFile(const QString &path, const QString &root, CompressionLevel level)
{
    if (!isOpen())
        return NoOpenArchive;
    const QFileInfo info(path);
    // False for a directory too, which therefore gives FileNotFound.
    if (!info.isFile())
        return FileNotFound;
    return addEntry(path, joinEntry(zvzip::normalizedFolder(root), info.fileName()), level);
}

// Does not check for an open archive: addFile and zipCompress see to that before they call. With a
// password the source is read twice, once for the CRC and once for the data.
Zip::ErrorCode Zip::addEntry(const QString &filePath, const QString &entryName,
                             CompressionLevel level)
{
    if (entryName.isEmpty())
        return InvalidEntryName;
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly))
        return ReadFailed;

    quint32 crc = 0;
    const bool encrypted = !d->password.isEmpty();
    if (encrypted && !fileCrc(source, crc))
        return ReadFailed;

    QuaZipNewInfo newInfo(entryName, filePath);
    QuaZipFile target(d->archive.get());
    const int zlevel = deflateLevel(level);
    // Level 0 goes with method 0, plain storing; the other levels, the zlib default of -1 among
    // them, go with deflate.
    const int method = zlevel == 0 ? 0 : Z_DEFLATED;
    if (!target.open(QIODevice::WriteOnly, newInfo,
                     encrypted ? d->password.constData() : nullptr, crc, method, zlevel)) {
        d->noteWriteFailure();
        return WriteFailed;
    }

    ErrorCode result = Ok;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(chunkSize);
        if (chunk.isEmpty() && source.error() != QFile::NoError) {
            result = ReadFailed;
            break;
        }
        if (target.write(chunk) != chunk.size()) {
            result = WriteFailed;
            break;
        }
    }
    // Closing writes out what the compressor still holds, so an entry whose writes all succeeded
    // can still fail here; the error is read only afterwards.
    target.close();
    if (result == Ok && target.getZipError() != ZIP_OK)
        result = WriteFailed;
    // A source that cannot be read says nothing about the archive's device, so no reason is noted
    // for ReadFailed.
    if (result == WriteFailed)
        d->noteWriteFailure();
    return result;
}

Zip::ErrorCode Zip::addData(const QByteArray &data, const QString &entryName, CompressionLevel level)
{
    if (!isOpen())
        return NoOpenArchive;
    // Only whole segments count as "..": "a/../b" is refused although it stays inside, while
    // "a..b" is accepted.
    if (entryName.isEmpty() || entryName.startsWith(QLatin1Char('/')) || entryName.contains(QLatin1Char('\\'))
        || entryName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return InvalidEntryName;
    QuaZipNewInfo newInfo(entryName);
    // There is no file on disk to take permissions from, so the entry gets read and write for the
    // owner and read for the rest (0644 on Unix).
    newInfo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QuaZipFile target(d->archive.get());
    const int zlevel = deflateLevel(level);
    const int method = zlevel == 0 ? 0 : Z_DEFLATED;
    quint32 crc = 0;
    const bool encrypted = !d->password.isEmpty();
    if (encrypted) {
        QuaCrc32 checksum;
        crc = checksum.calculate(data);
    }
    if (!target.open(QIODevice::WriteOnly, newInfo, encrypted ? d->password.constData() : nullptr, crc, method, zlevel)) {
        d->noteWriteFailure();
        return WriteFailed;
    }
    const bool written = target.write(data) == data.size();
    target.close();
    if (written && target.getZipError() == ZIP_OK)
        return Ok;
    d->noteWriteFailure();
    return WriteFailed;
}

bool Zip::writeFiles(const QString &zipFileName, const QVector<QPair<QString, QByteArray>> &files)
{
    // The archive itself is written beside zipFileName and renamed over it
    // (the old file used to be removed before the rename, so a failed
    // rename left neither).
    Zip zip;
    if (zip.createArchive(zipFileName, true) != Ok) {
        qCWarning(zvzipLog) << "Cannot write" << zipFileName << ":" << zip.errorString();
        return false;
    }
    for (const auto &file : files) {
        const CompressionLevel level = file.first == QLatin1String("mimetype") ? Store : Deflate6;
        const ErrorCode added = zip.addData(file.second, file.first, level);
        if (added != Ok) {
            // Cancelling comes before the warning, because it moves the noted device reason into
            // errorString, which the warning prints.
            zip.cancelArchive();
            qCWarning(zvzipLog) << "Cannot write" << zipFileName << ":" << formatError(added) << zip.errorString();
            return false;
        }
    }
    if (zip.closeArchive() != Ok) {
        qCWarning(zvzipLog) << "Cannot write" << zipFileName << ":" << zip.errorString();
        return false;
    }
    return true;
}

Zip::ErrorCode Zip::addDirectoryEntry(const QString &dirPath, const QString &entryName)
{
    // The trailing "/" is what marks an entry as a directory. It carries no data, so it is stored
    // without password, CRC or compression.
    QuaZipNewInfo newInfo(entryName + QLatin1Char('/'), dirPath);
    QuaZipFile target(d->archive.get());
    if (!target.open(QIODevice::WriteOnly, newInfo, nullptr, 0, 0, 0))
        return WriteFailed;
    target.close();
    return target.getZipError() == ZIP_OK ? Ok : WriteFailed;
}

void Zip::setArchiveComment(const QString &comment)
{
    d->comment = comment;
}

Zip::ErrorCode Zip::closeArchive()
{
    if (!isOpen())
        return NoOpenArchive;
    // Has to precede the close, which writes the comment together with the central directory.
    if (!d->comment.isEmpty())
        d->archive->setComment(d->comment);
    d->archive->close();
    bool failed = d->archive->getZipError() != ZIP_OK;
    d->archive.reset();
    d->password.clear();
    if (d->writer) {
        // Called even when the close reported success: a device error or writer reason found now
        // also prevents the commit.
        d->noteWriteFailure();
        if (failed || !d->deviceReason.isEmpty()) {
            // The device's own reason (a full disk) where it has one.
            failed = true;
            d->writer->fail(d->deviceReason.isEmpty() ? QStringLiteral("the archive could not be closed")
                                                      : d->deviceReason);
            d->error = d->writer->errorString();
            d->writer->cancel();
        } else if (!d->writer->commit()) {
            failed = true;
            d->error = d->writer->errorString();
        }
        d->writer.reset();
    }
    d->deviceReason.clear();
    return failed ? CloseFailed : Ok;
}

void Zip::cancelArchive()
{
    // Closing may still write to the writer's file, which is harmless since the writer is
    // cancelled below. With no archive open this step is skipped.
    if (d->archive) {
        if (d->archive->isOpen())
            d->archive->close();
        d->archive.reset();
    }
    d->password.clear();
    if (d->writer) {
        if (!d->deviceReason.isEmpty()) {
            d->writer->fail(d->deviceReason);
            d->error = d->writer->errorString();
        }
        d->writer->cancel();
    }
    d->writer.reset();
    d->deviceReason.clear();
}

QString Zip::errorString() const
{
    return d->error;
}

QString Zip::formatError(ErrorCode code)
{
    switch (code) {
    case Ok:
        return QStringLiteral("No error");
    case NoOpenArchive:
        return QStringLiteral("No archive is open");
    case ArchiveAlreadyOpen:
        return QStringLiteral("An archive is already open");
    case ArchiveExists:
        return QStringLiteral("The archive file already exists");
    case CreateFailed:
        return QStringLiteral("The archive file cannot be created");
    case FileNotFound:
        return QStringLiteral("The file to add does not exist");
    case ReadFailed:
        return QStringLiteral("The file to add cannot be read");
    case WriteFailed:
        return QStringLiteral("The archive cannot be written");
    case InvalidEntryName:
        return QStringLiteral("The entry name is not valid");
    case CloseFailed:
        return QStringLiteral("The archive cannot be closed");
    }
    // Reached only by a number outside the enum.
    return QStringLiteral("Unknown error %1").arg(int(code));
}

bool Zip::zipCompress(const QString &zipFileName, const QString &path,
                      const QString &root, const QString &password,
                      const bool &ignoreRoot)
{
    const QFileInfo source(path);
    if (!source.exists()) {
        qCWarning(zvzipLog) << "Nothing to pack at" << path;
        return false;
    }
    const QString archivePath = QFileInfo(zipFileName).absoluteFilePath();
    // The archive may lie inside the packed directory: its entries are
    // listed before the archive is begun (so the file written beside the
    // archive's name is none of them), and a file under that name, which
    // the archive is to replace, is left out.
    const QString canonicalArchive = QFileInfo(archivePath).canonicalFilePath();
    const QDir base(source.absoluteFilePath());
    QStringList entries;
    if (!source.isFile()) {
        // Hidden and system entries are packed too. Links to directories are not descended into,
        // as FollowSymlinks is not given.
        QDirIterator it(base.absolutePath(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(it.next());
        // Sorting puts a directory ahead of its contents, since a path sorts before longer paths
        // that begin with it.
        entries.sort();
    }

    Zip zip;
    ErrorCode code = zip.createArchive(zipFileName, true);
    if (code != Ok) {
        qCWarning(zvzipLog) << "Cannot pack" << path << ":" << formatError(code) << zip.errorString();
        return false;
    }
    zip.d->password = password.toUtf8();

    const QString folder = zvzip::normalizedFolder(root);
    if (source.isFile()) {
        code = zip.addEntry(path, joinEntry(folder, source.fileName()), BestCompression);
    } else {
        // For /tmp/photos under root "docs", the file a/b.jpg becomes "docs/photos/a/b.jpg", or
        // "docs/a/b.jpg" with ignoreRoot. When top stays empty, no entry is written for the
        // directory itself.
        QString top = folder;
        if (!ignoreRoot)
            top = joinEntry(folder, QDir(source.absoluteFilePath()).dirName());
        if (!top.isEmpty())
            code = zip.addDirectoryEntry(base.absolutePath(), top);
        for (const QString &entry : qAsConst(entries)) {
            if (code != Ok)
                break;
            const QFileInfo info(entry);
            // Canonical paths also match when the archive is reached through a link. The check for
            // empty matters: a dangling link has an empty canonical path too and would otherwise
            // be skipped whenever no archive existed before.
            if (!canonicalArchive.isEmpty() && info.canonicalFilePath() == canonicalArchive)
                continue;
            const QString name = joinEntry(top, base.relativeFilePath(entry));
            code = info.isDir() ? zip.addDirectoryEntry(entry, name)
                                : zip.addEntry(entry, name, BestCompression);
        }
    }

    if (code != Ok) {
        zip.cancelArchive();
        qCWarning(zvzipLog) << "Cannot pack" << path << ":" << formatError(code) << zip.errorString();
        return false;
    }
    code = zip.closeArchive();
    if (code != Ok) {
        qCWarning(zvzipLog) << "Cannot pack" << path << ":" << formatError(code) << zip.errorString();
        return false;
    }
    return true;
}
