/*
 * Unpacks, verifies and reads zip archives through QuaZip, holding them to limits on size, ratio
 * and entry count. Each way in first runs readEntries, which walks the whole list and refuses the
 * archive before data is read. Extraction, validation and reading into memory then walk the
 * archive a second time, matching it by position with that list, and pass the data through
 * readEntry. Extraction writes to a working folder and moves the files over at the end.
 * UnZipEntryDevice instead streams a single entry and keeps its own count of the bytes read.
 */
#include "unzip.h"
#include "unzipentry.h"
#include "ziputils_p.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>

#include <cstdio>
#include <limits>

namespace {

// Data passes from the archive to its sink in pieces of at most this size, so extracting a large
// file does not need memory for the whole of it.
constexpr qint64 chunkSize = 64 * 1024;

// What the archive's list declares about one entry. The position in the vector equals the position
// in the archive, and the later walks rely on that, so links and folders are recorded too instead
// of being dropped.
struct Entry
{
    QString name;      // as stored in the archive
    QString relative;  // the path below the target directory
    bool directory = false;
    bool symlink = false;
    QFile::Permissions permissions;
    QDateTime modified;
    // Both sizes are claims of the archive until the data has been read.
    qint64 packed = 0;
    qint64 unpacked = 0;
};

// Reads the entry list and checks every name and declared size before
// anything is unpacked; one unsafe name or size refuses the whole archive.
bool readEntries(QuaZip &archive, const QString &zipFileName, const UnZip::Limits &limits,
                 QVector<Entry> &entries)
{
    // The packed data of every entry lies in the archive file, each entry's
    // apart from the others'.
    const qint64 archiveSize = QFileInfo(zipFileName).size();
    qint64 total = 0;
    qint64 packedTotal = 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            return false;
        // Tested before the entry is appended: with a limit of 100000, the entry after the
        // 100000th refuses the archive.
        if (entries.size() >= limits.maxEntries) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName << ": more than"
                                << limits.maxEntries << "entries";
            return false;
        }
        Entry entry;
        entry.name = info.name;
        entry.relative = zvzip::safeRelativePath(info.name);
        if (entry.relative.isEmpty()) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName
                                << ": the entry" << info.name
                                << "would be written outside the target directory";
            return false;
        }
        // An unsigned size beyond the range of qint64 turns negative here, and the test below
        // refuses it.
        entry.packed = qint64(info.compressedSize);
        entry.unpacked = qint64(info.uncompressedSize);
        // Comparing with what is left, instead of adding first, cannot overflow, since total never
        // passes the limit. With a limit of 1024 MiB and 1000 MiB counted so far, the next entry
        // may declare at most 24 MiB.
        if (entry.packed < 0 || entry.unpacked < 0 || entry.unpacked > limits.maxTotalSize - total) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName << ": it unpacks to more than"
                                << limits.maxTotalSize << "bytes";
            return false;
        }
        total += entry.unpacked;
        if (entry.packed > archiveSize - packedTotal) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName
                                << ": its entries claim more packed data than its" << archiveSize << "bytes";
            return false;
        }
        packedTotal += entry.packed;
        // An entry of 2097152 bytes packed into 5000 gives 419 and is refused at a ratio of 400;
        // packed into 5300 it gives 395 and passes. The qMax keeps a packed size of 0 from
        // dividing by zero.
        if (entry.unpacked > limits.ratioFloor
            && entry.unpacked / qMax<qint64>(entry.packed, 1) >= limits.maxRatio) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName << ": the entry" << info.name
                                << "unpacks" << entry.unpacked << "bytes from" << entry.packed;
            return false;
        }
        // A trailing slash marks a folder. It is cut off afterwards, so "docs/" is kept as "docs"
        // with the flag set.
        entry.directory = entry.relative.endsWith(QLatin1Char('/'));
        if (entry.directory)
            entry.relative.chop(1);
        entry.symlink = info.isSymbolicLink();
        entry.permissions = info.getPermissions();
        entry.modified = info.dateTime;
        entries.append(entry);
    }
    if (total > limits.ratioFloor && total / qMax<qint64>(archiveSize, 1) >= limits.maxRatio) {
        qCWarning(zvzipLog) << "Refusing archive" << zipFileName << ": its" << entries.size() << "entries unpack"
                            << total << "bytes from" << archiveSize;
        return false;
    }
    // The loop also stops when moving to the next entry fails; the error code tells that apart
    // from the end of the list.
    return archive.getZipError() == UNZ_OK;
}

// Reads the archive's current entry through sink. Ends on the first read
// that brings nothing before the declared end (damaged data, or a wrong
// password that passed the one-byte check and yields garbage), on more data
// than declared and on a checksum mismatch.
template<typename Sink>
bool readEntry(QuaZip &archive, const Entry &entry, const QByteArray &password, Sink sink)
{
    QuaZipFile source(&archive);
    if (!source.open(QIODevice::ReadOnly, password.isEmpty() ? nullptr : password.constData()))
        return false;
    bool ok = true;
    qint64 read = 0;
    while (ok && !source.atEnd()) {
        // Asks for one byte more than is still due, so that surplus data shows itself. With 10
        // bytes declared, the first read asks for 11, and getting 11 fails the entry.
        const QByteArray chunk = source.read(qMin(chunkSize, entry.unpacked - read + 1));
        read += chunk.size();
        // The order matters: the sink runs last, so it is never handed a chunk that takes the
        // entry past its declared size.
        ok = !chunk.isEmpty() && read <= entry.unpacked && sink(chunk);
    }
    source.close();
    // A checksum mismatch (damaged data, wrong password) shows at close.
    return ok && read == entry.unpacked && source.getZipError() == UNZ_OK;
}

// The added slash keeps a sibling out: "/data/out2" starts with "/data/out" but does not lie
// inside it. An empty path, which Qt returns when a path does not resolve, fails both tests.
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
    // The walk covers the last part as well, so for a file entry an existing link under the file's
    // own name is checked too.
    QString path = base;
    const QStringList parts = relativeDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // exists() follows links and reports a dangling one as missing, hence the second test.
        // Once a part is really absent nothing below it can exist, and the walk may stop.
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
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = readEntry(archive, entry, password, [&out](const QByteArray &chunk) {
        return out.write(chunk) == chunk.size();
    });
    // The close flushes what sat in the file's buffer: a disk that refuses
    // it leaves the entry cut, however well the writes went.
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        out.remove();
        return false;
    }
    // The owner keeps read and write access whatever the archive says, since the file is opened
    // again below, and a later entry of the same name may have to overwrite it. An entry without
    // permissions keeps the defaults.
    if (entry.permissions)
        out.setPermissions(entry.permissions | QFile::ReadOwner | QFile::WriteOwner);
    // Setting the time needs an open file. ReadWrite leaves the content in place where WriteOnly
    // would truncate it, and the time is set after the data so that writing does not change it
    // again.
    if (entry.modified.isValid() && out.open(QIODevice::ReadWrite)) {
        out.setFileTime(entry.modified, QFileDevice::FileModificationTime);
        out.close();
    }
    return true;
}

// The check, unpack and move passes share this test and so agree on which entries count. "." is
// the target folder itself, and links from an archive are not created.
bool wanted(const Entry &entry)
{
    return entry.relative != QLatin1String(".") && !entry.symlink;
}

// The folders an extraction made for its target, taken away again (while
// empty, innermost first) unless the extraction ends well: a refused
// archive leaves nothing behind.
class MadeFolders
{
public:
    explicit MadeFolders(const QString &path)
    {
        // Collects the missing folders from the innermost outwards. If only "/a" exists, the path
        // "/a/b/c" gives "/a/b/c" and then "/a/b". A dangling link ends the climb, because
        // something does stand at that path.
        for (QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
             !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();) {
            m_folders << folder;
            const QString parent = QFileInfo(folder).path();
            if (parent == folder)
                break;
            folder = parent;
        }
    }
    ~MadeFolders()
    {
        if (m_kept)
            return;
        // rmdir removes only empty folders. If one stays, its parents cannot be empty either, so
        // the loop ends.
        for (const QString &folder : qAsConst(m_folders)) {
            if (!QDir().rmdir(folder))
                break;
        }
    }
    void keep() { m_kept = true; }

private:
    QStringList m_folders;
    bool m_kept = false;
};

} // namespace

bool UnZip::zipDecompress(const QString &zipFileName, const QString &outPath,
                          const QString &password)
{
    return zipDecompress(zipFileName, outPath, password, Limits());
}

bool UnZip::zipDecompress(const QString &zipFileName, const QString &outPath,
                          const QString &password, const Limits &limits)
{
    QuaZip archive(zipFileName);
    if (!archive.open(QuaZip::mdUnzip)) {
        qCWarning(zvzipLog) << "Cannot open archive" << zipFileName;
        return false;
    }
    QVector<Entry> entries;
    if (!readEntries(archive, zipFileName, limits, entries))
        return false;

    // Has to come before mkpath, after which no folder would be missing. It is also declared
    // before staging: locals are destroyed in reverse order, so the working folder inside the
    // target goes first and the folders made are empty when their turn comes.
    MadeFolders made(outPath);
    if (!QDir().mkpath(outPath)) {
        qCWarning(zvzipLog) << "Cannot create directory" << outPath;
        return false;
    }
    // Taken only after mkpath, because a path that does not exist has no canonical form.
    const QString base = QFileInfo(outPath).canonicalFilePath();
    const QByteArray passwordBytes = password.toUtf8();
    const QDir baseDir(base);

    // Existing links in the target may not lead anywhere else; checked for
    // all entries before anything is written.
    for (const Entry &entry : qAsConst(entries)) {
        if (wanted(entry) && !staysInside(base, entry.relative)) {
            qCWarning(zvzipLog) << "Refusing entry" << entry.name << "of" << zipFileName
                                << ": it leads outside" << outPath;
            return false;
        }
    }

    // Everything is unpacked into a fresh folder beside the content of the
    // target and moved over only once the whole archive read back.
    QTemporaryDir staging(base + QStringLiteral("/.unzip-XXXXXX"));
    if (!staging.isValid()) {
        qCWarning(zvzipLog) << "Cannot create a working directory in" << outPath;
        return false;
    }
    // The working folder lies within the target because rename cannot move a file across file
    // systems.
    const QDir stagingDir(staging.path());
    int index = 0;
    // The index advances in the loop header, so the continue statements below keep it in step with
    // the archive. Pairing by position also gives two entries of the same name their own records.
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile(), ++index) {
        if (index >= entries.size())
            return false;
        const Entry &entry = entries.at(index);
        if (!wanted(entry)) {
            if (entry.symlink)
                qCWarning(zvzipLog) << "Skipping symbolic link entry" << entry.name << "of" << zipFileName;
            continue;
        }
        // For "docs/a/b.txt" this gives "docs/a"; for "b.txt" it is empty, and "." stands in for
        // it below.
        const QString relativeParent = entry.directory
            ? entry.relative : entry.relative.section(QLatin1Char('/'), 0, -2);
        if (!stagingDir.mkpath(relativeParent.isEmpty() ? QStringLiteral(".") : relativeParent)) {
            qCWarning(zvzipLog) << "Cannot create directory for" << entry.name << "in" << outPath;
            return false;
        }
        if (entry.directory)
            continue;
        if (!extractFile(archive, entry, stagingDir.filePath(entry.relative), passwordBytes)) {
            qCWarning(zvzipLog) << "Cannot unpack entry" << entry.name << "of" << zipFileName;
            return false;
        }
    }
    // Catches a second walk that ended earlier than the first or stopped on an error, before a
    // file is moved into place.
    if (index != entries.size() || archive.getZipError() != UNZ_OK) {
        qCWarning(zvzipLog) << "Cannot read the entry list of" << zipFileName;
        return false;
    }

    for (const Entry &entry : qAsConst(entries)) {
        if (!wanted(entry))
            continue;
        const QString relativeParent = entry.directory
            ? entry.relative : entry.relative.section(QLatin1Char('/'), 0, -2);
        if (!baseDir.mkpath(relativeParent.isEmpty() ? QStringLiteral(".") : relativeParent)) {
            qCWarning(zvzipLog) << "Cannot create directory for" << entry.name << "in" << outPath;
            return false;
        }
        if (entry.directory)
            continue;
        // Of two entries with the same name, the later one has overwritten the earlier in the
        // working folder. The first pass through this loop moves that file, and the second finds
        // it gone.
        const QString from = stagingDir.filePath(entry.relative);
        if (!QFileInfo::exists(from))
            continue;  // a later entry of the same name was moved already
        // rename(2) replaces an existing file in one step.
        if (std::rename(QFile::encodeName(from).constData(),
                        QFile::encodeName(baseDir.filePath(entry.relative)).constData()) != 0) {
            qCWarning(zvzipLog) << "Cannot move entry" << entry.name << "into" << outPath;
            return false;
        }
    }
    // Reached only after the last move; each earlier return leaves the clean-up to the destructor.
    made.keep();
    return true;
}

bool UnZip::isZipValid(const QString &zipFileName, const QString &password)
{
    return isZipValid(zipFileName, password, Limits());
}

bool UnZip::isZipValid(const QString &zipFileName, const QString &password, const Limits &limits)
{
    QuaZip archive(zipFileName);
    if (!archive.open(QuaZip::mdUnzip))
        return false;
    QVector<Entry> entries;
    if (!readEntries(archive, zipFileName, limits, entries))
        return false;
    const QByteArray passwordBytes = password.toUtf8();
    int index = 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile(), ++index) {
        if (index >= entries.size())
            return false;
        if (entries.at(index).directory)
            continue;
        // The sink throws the data away, since reading to the end is what checks size and
        // checksum. Links are read here too, although an extraction skips them.
        if (!readEntry(archive, entries.at(index), passwordBytes, [](const QByteArray &) { return true; }))
            return false;
    }
    return index == entries.size() && archive.getZipError() == UNZ_OK;
}

bool UnZip::readFiles(const QString &zipFileName, QVector<QPair<QString, QByteArray>> *files,
                      const Limits &limits)
{
    // Cleared before the archive is opened, so that a refusal further down does not leave the
    // caller with old content.
    files->clear();
    QuaZip archive(zipFileName);
    if (!archive.open(QuaZip::mdUnzip))
        return false;
    QVector<Entry> entries;
    if (!readEntries(archive, zipFileName, limits, entries))
        return false;
    int index = 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile(), ++index) {
        if (index >= entries.size())
            break;
        const Entry &entry = entries.at(index);
        if (entry.directory)
            continue;
        // A byte array holds less than 2 GB.
        if (entry.unpacked >= qint64(std::numeric_limits<int>::max())) {
            qCWarning(zvzipLog) << "Refusing archive" << zipFileName << ": the entry" << entry.name
                                << "is too large to read into memory";
            files->clear();
            return false;
        }
        QByteArray data;
        // The declared size is not proven yet, so at most 16 MiB is set aside in advance. An entry
        // that declares 1 GiB starts with that and grows only as data arrives.
        data.reserve(int(qMin<qint64>(entry.unpacked, 16 << 20)));
        if (!readEntry(archive, entry, QByteArray(), [&data](const QByteArray &chunk) {
                data += chunk;
                return true;
            })) {
            files->clear();
            return false;
        }
        // The name is handed over as stored in the archive, not in the form used for extraction.
        files->append({entry.name, data});
    }
    if (index != entries.size() || archive.getZipError() != UNZ_OK) {
        files->clear();
        return false;
    }
    return true;
}

// ---- UnZipEntryDevice -------------------------------------------------------------

struct UnZipEntryDevice::Private
{
    QString zipFileName;
    QString entryName;
    UnZip::Limits limits;
    // file points into archive and is declared after it, so that it is destroyed first.
    std::unique_ptr<QuaZip> archive;
    std::unique_ptr<QuaZipFile> file;
    qint64 size = 0;
    qint64 read = 0;
    bool failed = false;
};

// Only notes what to read; the archive is not touched until open().
UnZipEntryDevice::UnZipEntryDevice(const QString &zipFileName, const QString &entryName,
                                   const UnZip::Limits &limits, QObject *parent)
    : QIODevice(parent), d(new Private)
{
    d->zipFileName = zipFileName;
    d->entryName = entryName;
    d->limits = limits;
}

UnZipEntryDevice::~UnZipEntryDevice()
{
    close();
}

bool UnZipEntryDevice::open(OpenMode mode)
{
    // Apart from Unbuffered, the mode must be exactly ReadOnly, so ReadOnly with Text is refused
    // as well.
    if (isOpen() || (mode & ~Unbuffered) != ReadOnly) {
        setErrorString(QStringLiteral("only reading is possible"));
        return false;
    }
    d->archive.reset(new QuaZip(d->zipFileName));
    d->failed = false;
    d->read = 0;
    QVector<Entry> entries;
    // The whole list is checked although one entry is wanted, so a refused archive does not yield
    // even a harmless entry.
    if (!d->archive->open(QuaZip::mdUnzip) || !readEntries(*d->archive, d->zipFileName, d->limits, entries)) {
        setErrorString(QStringLiteral("the archive cannot be read or is refused"));
        d->archive.reset();
        return false;
    }
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [this](const Entry &e) {
        return e.name == d->entryName && !e.directory;
    });
    if (found == entries.cend() || !d->archive->setCurrentFile(d->entryName)) {
        setErrorString(QStringLiteral("no entry %1").arg(d->entryName));
        d->archive.reset();
        return false;
    }
    d->size = found->unpacked;
    d->file.reset(new QuaZipFile(d->archive.get()));
    if (!d->file->open(QIODevice::ReadOnly)) {
        setErrorString(QStringLiteral("the entry cannot be opened"));
        d->file.reset();
        d->archive.reset();
        return false;
    }
    // Unbuffered keeps QIODevice from filling a read-ahead buffer of its own. The base class is
    // opened last, so a failure above leaves the device closed.
    return QIODevice::open(ReadOnly | Unbuffered);
}

// The entry is closed before the archive it reads from. The size, the count and the failed flag
// stay as they are, so failed() still answers after closing.
void UnZipEntryDevice::close()
{
    if (d->file) {
        d->file->close();
        d->file.reset();
    }
    d->archive.reset();
    if (isOpen())
        QIODevice::close();
}

qint64 UnZipEntryDevice::bytesAvailable() const
{
    // With 100 bytes declared and 40 read this gives 60, plus whatever the base class holds. After
    // a failure the rest no longer counts, so a reader does not wait for it.
    return (d->failed ? 0 : d->size - d->read) + QIODevice::bytesAvailable();
}

bool UnZipEntryDevice::atEnd() const
{
    return !isOpen() || bytesAvailable() == 0;
}

qint64 UnZipEntryDevice::entrySize() const
{
    return d->size;
}

bool UnZipEntryDevice::failed() const
{
    return d->failed;
}

qint64 UnZipEntryDevice::readData(char *data, qint64 maxSize)
{
    if (d->failed || !d->file)
        return -1;
    // Never asks for more than the declared size still allows.
    const qint64 wanted = qMin(maxSize, d->size - d->read);
    // A request for 0 bytes in mid-entry returns 0, while an entry that declares 0 bytes reports
    // its end with -1.
    if (wanted <= 0)
        return d->read == d->size ? -1 : 0;
    const qint64 got = d->file->read(data, wanted);
    if (got <= 0) {
        // Nothing before the declared end: damaged data.
        d->failed = true;
        setErrorString(QStringLiteral("the entry %1 is damaged").arg(d->entryName));
        qCWarning(zvzipLog) << "Entry" << d->entryName << "of" << d->zipFileName << "ends before its size";
        return -1;
    }
    d->read += got;
    // The checksum result shows when the entry is closed, so that happens with the last byte and
    // not in close(). On a mismatch this last read returns -1 instead of its bytes. Data from
    // earlier reads has been handed out by then, so a reader should rely on it only after reaching
    // the end with failed() still false.
    if (d->read == d->size) {
        d->file->close();
        if (d->file->getZipError() != UNZ_OK) {
            d->failed = true;
            setErrorString(QStringLiteral("the entry %1 does not match its checksum").arg(d->entryName));
            qCWarning(zvzipLog) << "Entry" << d->entryName << "of" << d->zipFileName << "fails its checksum";
            return -1;
        }
        d->file.reset();
    }
    return got;
}

qint64 UnZipEntryDevice::writeData(const char *, qint64)
{
    return -1;
}
