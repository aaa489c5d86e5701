#pragma once

#include "zvzip_global.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

// Writes standard zip archives: one archive per object, files added one by
// one under a folder of the archive, an optional archive comment. The static
// zipCompress packs a file or a whole directory tree in one call.
class ZVZIP_EXPORT Zip
{
public:
    enum ErrorCode {
        Ok = 0,
        NoOpenArchive,
        ArchiveAlreadyOpen,
        ArchiveExists,
        CreateFailed,
        FileNotFound,
        ReadFailed,
        WriteFailed,
        InvalidEntryName,
        CloseFailed
    };

    // 0 stores entries uncompressed, 1 to 9 are the deflate levels; the
    // named values above 9 pick a deflate level for the caller.
    enum CompressionLevel {
        Store = 0,
        Deflate1 = 1,
        Deflate2,
        Deflate3,
        Deflate4,
        Deflate5,
        Deflate6,
        Deflate7,
        Deflate8,
        Deflate9,
        DefaultCompression = 10,
        FastestCompression = 11,
        BestCompression = 12
    };

    Zip();
    ~Zip();

    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    bool isOpen() const;

    // Creates the archive (and its missing parent directories). The archive
    // is written into a file beside path, which closeArchive() puts under
    // path only once the whole archive stands: an existing file is replaced
    // then (when overwrite is set, otherwise the call fails with
    // ArchiveExists) and stays as it was when anything fails.
    ErrorCode createArchive(const QString &path, bool overwrite = true);

    // Stores the file under root + "/" + its file name, or under its file
    // name alone when root is empty.
    ErrorCode addFile(const QString &path, const QString &root = QString(),
                      CompressionLevel level = BestCompression);

    // Stores data under entryName (a path inside the archive, "/"
    // separated, neither absolute nor climbing out with "..").
    ErrorCode addData(const QByteArray &data, const QString &entryName,
                      CompressionLevel level = BestCompression);

    // Becomes the archive's comment when the archive is closed.
    void setArchiveComment(const QString &comment);

    // Writes the central directory and closes the file, then puts it under
    // the archive's name (CloseFailed, with errorString(), when the disk
    // refused any of it: nothing is then under the name but what was there).
    ErrorCode closeArchive();

    // Drops the archive being written: nothing is put under its name, a
    // file it was to replace stays as it was.
    void cancelArchive();

    // The system's reason of the last failure to create, close or give up
    // an archive ("Не удалось записать файл «…»: No space left on device"),
    // empty when there is none. An entry that could not be written is told
    // here once the archive is closed or given up.
    QString errorString() const;

    static QString formatError(ErrorCode code);

    // Packs the file or directory at path into a new archive zipFileName
    // (replacing an existing file). A file is stored under root. The entries
    // of a directory are stored with their paths relative to it, inside a
    // top folder named after the directory unless ignoreRoot is set, and
    // below root when root is not empty. A non-empty password encrypts the
    // entries (traditional zip encryption). False on any failure, in which
    // case no partial archive is left behind.
    static bool zipCompress(const QString &zipFileName, const QString &path,
                            const QString &root, const QString &password,
                            const bool &ignoreRoot);

    // Writes the entries, in their order, as a new archive zipFileName: into
    // a file beside it first, which replaces zipFileName only when the
    // whole archive was written. "mimetype" (the first entry of an
    // OpenDocument file) is stored uncompressed.
    static bool writeFiles(const QString &zipFileName, const QVector<QPair<QString, QByteArray>> &files);

private:
    ErrorCode addEntry(const QString &filePath, const QString &entryName,
                       CompressionLevel level);
    ErrorCode addDirectoryEntry(const QString &dirPath, const QString &entryName);

    struct Private;
    std::unique_ptr<Private> d;
};
