#pragma once

#include "zvzip_global.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

// What one archive may unpack to. An entry whose size passes ratioFloor
// may be at most maxRatio times its packed size (a deflate bomb packs
// about a thousand to one, ordinary files a few to twenty), and so may the
// archive as a whole once its entries together pass ratioFloor (a thousand
// entries each just at the floor are one bomb); the entries together may
// not pass maxTotalSize nor number more than maxEntries, and their packed
// sizes together not more than the archive file holds (entries that share
// their data, or claim data that is not there, are refused). The declared
// sizes are checked before anything is unpacked and the data actually read
// is held to them.
struct UnZipLimits
{
    qint64 maxTotalSize = qint64(1) << 30;
    qint64 maxRatio = 400;
    qint64 ratioFloor = qint64(1) << 20;
    int maxEntries = 100000;

    // An office document read whole into memory to be filled (a report's or
    // a form's template): it is held several times over while it is filled,
    // and a template is a form, not a data dump: 64 MiB in all (the size of
    // one part the fillers take) in at most 10,000 entries.
    static UnZipLimits forTemplate()
    {
        UnZipLimits limits;
        limits.maxTotalSize = qint64(64) << 20;
        limits.maxEntries = 10000;
        return limits;
    }
};

// Reads zip archives. Extraction keeps the entry paths below the target
// directory and never writes outside it: an archive with an absolute entry
// path, or one that climbs out with "..", is refused as a whole before
// anything is written.
class ZVZIP_EXPORT UnZip
{
public:
    using Limits = UnZipLimits;

    // Unpacks every entry of the archive into outPath (created when
    // missing). password opens encrypted entries. False when the archive
    // cannot be read, is refused, or an entry fails to unpack. The entries
    // are unpacked into a fresh folder first and moved into outPath only
    // when all of them read back whole, so a damaged archive leaves outPath
    // as it was.
    static bool zipDecompress(const QString &zipFileName, const QString &outPath,
                              const QString &password = QString());
    static bool zipDecompress(const QString &zipFileName, const QString &outPath,
                              const QString &password, const Limits &limits);

    // True when the archive opens, every entry name is safe to unpack, the
    // sizes stay within the limits and every entry reads back whole with a
    // matching checksum.
    static bool isZipValid(const QString &zipFileName,
                           const QString &password = QString());
    static bool isZipValid(const QString &zipFileName, const QString &password,
                           const Limits &limits);

    // Reads every file entry (directories left out) into memory in archive
    // order, under the same checks as an extraction: names, declared sizes,
    // data held to the declared size, checksums. False, with files cleared,
    // on the first refusal.
    static bool readFiles(const QString &zipFileName, QVector<QPair<QString, QByteArray>> *files,
                          const Limits &limits = Limits());
};
