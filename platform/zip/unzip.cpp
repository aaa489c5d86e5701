#include "unzip.h"
#include "ziputils_p.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

namespace {

constexpr qint64 chunkSize = 64 * 1024;

struct Entry
{
    QString name;      // as stored in the archive
    QString relative;  // the path below the target directory
    bool directory = false;
    bool symlink = false;
    QFile::Permissions permissions;
    QDateTime modified;
};

// Reads the entry list and checks every name before anything is unpacked;
// one unsafe name refuses the whole archive.
bool readEntries(QuaZip &archive, const QString &zipFileName, QVector<Entry> &entries)
{
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            return false;
        Entry entry;
        entry.name = info.name;
        entry.relative = zvzip::safeRelativePath(info.name);
        if (entry.relative.isEmpty()) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName
                                << ": the entry" << info.name
                                << "would be written outside the target directory";
            return false;
        }
        entry.directory = entry.relative.endsWith(QLatin1Char('/'));
        if (entry.directory)
            entry.relative.chop(1);
        entry.symlink = info.isSymbolicLink();
        entry.permissions = info.getPermissions();
        entry.modified = info.dateTime;
        entries.append(entry);
    }
    return archive.getZipError() == UNZ_OK;
}

// Opens the archive's current entry.
bool openEntry(QuaZipFile &file, const QByteArray &password)
{
    return file.open(QIODevice::ReadOnly, password.isEmpty() ? nullptr : password.constData());
}

bool isInside(const QString &canonicalPath, const QString &canonicalBase)
{
    return canonicalPath == canonicalBase
        || canonicalPath.startsWith(canonicalBase + QLatin1Char('/'));
}

// Every part of relativeDir that already exists must resolve inside base, so
// that a symbolic link present in the target directory cannot lead the
// extraction (or the creation of folders) elsewhere.
bool staysInside(const QString &base, const QString &relativeDir)
{
    QString path = base;
    const QStringList parts = relativeDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return true;
        if (!isInside(info.canonicalFilePath(), base))
            return false;
    }
    return true;
}

bool extractFile(QuaZip &archive, const Entry &entry, const QString &target,
                 const QByteArray &password)
{
    QuaZipFile source(&archive);
    if (!openEntry(source, password))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(chunkSize);
        if (chunk.isEmpty() && source.getZipError() != UNZ_OK)
            ok = false;
        else if (out.write(chunk) != chunk.size())
            ok = false;
    }
    source.close();
    // A checksum mismatch (damaged data, wrong password) shows at close.
    ok = ok && source.getZipError() == UNZ_OK;
    out.close();
    if (!ok) {
        out.remove();
        return false;
    }
    if (entry.permissions)
        out.setPermissions(entry.permissions | QFile::ReadOwner | QFile::WriteOwner);
    if (entry.modified.isValid() && out.open(QIODevice::ReadWrite)) {
        out.setFileTime(entry.modified, QFileDevice::FileModificationTime);
        out.close();
    }
    return true;
}

} // namespace

bool UnZip::zipDecompress(const QString &zipFileName, const QString &outPath,
                          const QString &password)
{
    QuaZip archive(zipFileName);
    if (!archive.open(QuaZip::mdUnzip)) {
        qCWarning(zvzipLog) << "Cannot open archive" << zipFileName;
        return false;
    }
    QVector<Entry> entries;
    if (!readEntries(archive, zipFileName, entries))
        return false;

    if (!QDir().mkpath(outPath)) {
        qCWarning(zvzipLog) << "Cannot create directory" << outPath;
        return false;
    }
    const QString base = QFileInfo(outPath).canonicalFilePath();
    const QByteArray passwordBytes = password.toUtf8();
    const QDir baseDir(base);

    int index = 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile(), ++index) {
        const Entry &entry = entries.at(index);
        if (entry.relative == QLatin1String("."))
            continue;
        if (entry.symlink) {
            qCWarning(zvzipLog) << "Skipping symbolic link entry" << entry.name << "of" << zipFileName;
            continue;
        }
        const QString target = baseDir.filePath(entry.relative);
        const QString relativeParent = entry.directory
            ? entry.relative : entry.relative.section(QLatin1Char('/'), 0, -2);
        if (!staysInside(base, entry.relative)) {
            qCWarning(zvzipLog) << "Refusing entry" << entry.name << "of" << zipFileName
                                << ": it leads outside" << outPath;
            return false;
        }
        if (!baseDir.mkpath(relativeParent.isEmpty() ? QStringLiteral(".") : relativeParent)) {
            qCWarning(zvzipLog) << "Cannot create directory for" << entry.name << "in" << outPath;
            return false;
        }
        if (entry.directory)
            continue;
        if (!extractFile(archive, entry, target, passwordBytes)) {
            qCWarning(zvzipLog) << "Cannot unpack entry" << entry.name << "of" << zipFileName;
            return false;
        }
    }
    return true;
}

bool UnZip::isZipValid(const QString &zipFileName, const QString &password)
{
    QuaZip archive(zipFileName);
    if (!archive.open(QuaZip::mdUnzip))
        return false;
    QVector<Entry> entries;
    if (!readEntries(archive, zipFileName, entries))
        return false;
    const QByteArray passwordBytes = password.toUtf8();
    int index = 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile(), ++index) {
        if (entries.at(index).directory)
            continue;
        QuaZipFile file(&archive);
        if (!openEntry(file, passwordBytes))
            return false;
        bool ok = true;
        while (ok && !file.atEnd()) {
            if (file.read(chunkSize).isEmpty() && file.getZipError() != UNZ_OK)
                ok = false;
        }
        file.close();
        if (!ok || file.getZipError() != UNZ_OK)
            return false;
    }
    return true;
}
