#include "zip.h"
#include "ziputils_p.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <quacrc32.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <cstdio>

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
        if (chunk.isEmpty() && file.error() != QFile::NoError)
            return false;
        sum.update(chunk);
    }
    crc = sum.value();
    return file.seek(0);
}

QString joinEntry(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// The archive written beside the target (".partial") put under the
// target's name: a file there is replaced in one step where the system
// can, and stays as it was while the archive is not whole.
// A link is followed to the file it names; a target that is no regular
// file (a device, a pipe, a directory) is never replaced.
bool replaceWith(const QString &partial, const QString &target)
{
    const QFileInfo info(target);
    const QString real = info.isSymLink() && info.exists() ? info.canonicalFilePath() : target;
    if (QFileInfo::exists(real) && !QFileInfo(real).isFile()) {
        QFile::remove(partial);
        return false;
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(real).constData()) == 0)
        return true;
    if (QFileInfo::exists(real) && !QFile::remove(real)) {
        QFile::remove(partial);
        return false;
    }
    return QFile::rename(partial, real);
}

// Whether an archive may be put under the name: nothing there yet, or a
// regular file (through a link too).
bool replaceable(const QString &target)
{
    const QFileInfo info(target);
    return !info.exists() || info.isFile();
}

} // namespace

struct Zip::Private
{
    // The archive's own file: what the system refused of it (its buffer's
    // last bytes are handed over at the close) is seen there.
    std::unique_ptr<QFile> file;
    std::unique_ptr<QuaZip> archive;
    QString path;
    QString comment;
    QByteArray password;
};

Zip::Zip()
    : d(new Private)
{
}

Zip::~Zip()
{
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
    const QFileInfo info(path);
    if (info.exists()) {
        if (!overwrite)
            return ArchiveExists;
        if (info.isDir() || !QFile::remove(path))
            return CreateFailed;
    }
    if (!QDir().mkpath(info.absolutePath()))
        return CreateFailed;

    d->file.reset(new QFile(path));
    d->archive.reset(new QuaZip(d->file.get()));
    // Entry names are written as UTF-8 with the flag that tells readers so.
    d->archive->setUtf8Enabled(true);
    if (!d->archive->open(QuaZip::mdCreate)) {
        d->archive.reset();
        d->file.reset();
        return CreateFailed;
    }
    d->path = path;
    d->comment.clear();
    return Ok;
}

Zip::ErrorCode Zip::addFile(const QString &path, const QString &root, CompressionLevel level)
{
    if (!isOpen())
        return NoOpenArchive;
    const QFileInfo info(path);
    if (!info.isFile())
        return FileNotFound;
    return addEntry(path, joinEntry(zvzip::normalizedFolder(root), info.fileName()), level);
}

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
    const int method = zlevel == 0 ? 0 : Z_DEFLATED;
    if (!target.open(QIODevice::WriteOnly, newInfo,
                     encrypted ? d->password.constData() : nullptr, crc, method, zlevel))
        return WriteFailed;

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
    target.close();
    if (result == Ok && target.getZipError() != ZIP_OK)
        result = WriteFailed;
    return result;
}

Zip::ErrorCode Zip::addData(const QByteArray &data, const QString &entryName, CompressionLevel level)
{
    if (!isOpen())
        return NoOpenArchive;
    if (entryName.isEmpty() || entryName.startsWith(QLatin1Char('/')) || entryName.contains(QLatin1Char('\\'))
        || entryName.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return InvalidEntryName;
    QuaZipNewInfo newInfo(entryName);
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
    if (!target.open(QIODevice::WriteOnly, newInfo, encrypted ? d->password.constData() : nullptr, crc, method, zlevel))
        return WriteFailed;
    const bool written = target.write(data) == data.size();
    target.close();
    return written && target.getZipError() == ZIP_OK ? Ok : WriteFailed;
}

bool Zip::writeFiles(const QString &zipFileName, const QVector<QPair<QString, QByteArray>> &files)
{
    const QString partial = zipFileName + QStringLiteral(".partial");
    if (!replaceable(zipFileName))
        return false;
    {
        Zip zip;
        if (zip.createArchive(partial, true) != Ok)
            return false;
        for (const auto &file : files) {
            const CompressionLevel level = file.first == QLatin1String("mimetype") ? Store : Deflate6;
            if (zip.addData(file.second, file.first, level) != Ok) {
                zip.closeArchive();
                QFile::remove(partial);
                return false;
            }
        }
        if (zip.closeArchive() != Ok) {
            QFile::remove(partial);
            return false;
        }
    }
    return replaceWith(partial, zipFileName);
}

Zip::ErrorCode Zip::addDirectoryEntry(const QString &dirPath, const QString &entryName)
{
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
    if (!d->comment.isEmpty())
        d->archive->setComment(d->comment);
    d->archive->close();
    // The close hands the file's buffer to the system and closes it; a
    // refusal there leaves the file's error (QuaZip's answer is ZIP_OK).
    bool failed = d->archive->getZipError() != ZIP_OK;
    if (d->file->isOpen() && !d->file->flush())
        failed = true;
    d->file->close();
    if (d->file->error() != QFileDevice::NoError)
        failed = true;
    d->archive.reset();
    d->file.reset();
    d->password.clear();
    return failed ? CloseFailed : Ok;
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
    // Written beside the target and put in its place once whole: a full
    // disk leaves no cut archive, and the file it was to replace stays.
    const QString partial = archivePath + QStringLiteral(".partial");
    if (!replaceable(archivePath)) {
        qCWarning(zvzipLog) << "Cannot pack" << path << ":" << archivePath << "is no regular file";
        return false;
    }

    Zip zip;
    ErrorCode code = zip.createArchive(partial, true);
    if (code != Ok) {
        qCWarning(zvzipLog) << "Cannot pack" << path << ":" << formatError(code);
        return false;
    }
    zip.d->password = password.toUtf8();

    const QString folder = zvzip::normalizedFolder(root);
    if (source.isFile()) {
        code = zip.addEntry(path, joinEntry(folder, source.fileName()), BestCompression);
    } else {
        QString top = folder;
        if (!ignoreRoot)
            top = joinEntry(folder, QDir(source.absoluteFilePath()).dirName());
        const QDir base(source.absoluteFilePath());
        const QString canonicalArchive = QFileInfo(archivePath).canonicalFilePath();
        const QString canonicalPartial = QFileInfo(partial).canonicalFilePath();

        QStringList entries;
        QDirIterator it(base.absolutePath(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(it.next());
        entries.sort();

        if (!top.isEmpty())
            code = zip.addDirectoryEntry(base.absolutePath(), top);
        for (const QString &entry : qAsConst(entries)) {
            if (code != Ok)
                break;
            const QFileInfo info(entry);
            // The archive being written may lie inside the packed directory.
            if (info.canonicalFilePath() == canonicalArchive || info.canonicalFilePath() == canonicalPartial)
                continue;
            const QString name = joinEntry(top, base.relativeFilePath(entry));
            code = info.isDir() ? zip.addDirectoryEntry(entry, name)
                                : zip.addEntry(entry, name, BestCompression);
        }
    }

    const ErrorCode closed = zip.closeArchive();
    if (code == Ok)
        code = closed;
    if (code != Ok) {
        qCWarning(zvzipLog) << "Cannot pack" << path << ":" << formatError(code);
        QFile::remove(partial);
        return false;
    }
    if (!replaceWith(partial, archivePath)) {
        qCWarning(zvzipLog) << "Cannot pack" << path << ": the archive cannot be put in place of" << archivePath;
        QFile::remove(partial);
        return false;
    }
    return true;
}
