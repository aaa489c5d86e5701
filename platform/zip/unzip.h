#pragma once

#include "zvzip_global.h"

#include <QString>

// Reads zip archives. Extraction keeps the entry paths below the target
// directory and never writes outside it: an archive with an absolute entry
// path, or one that climbs out with "..", is refused as a whole before
// anything is written.
class ZVZIP_EXPORT UnZip
{
public:
    // Unpacks every entry of the archive into outPath (created when
    // missing). password opens encrypted entries. False when the archive
    // cannot be read, is refused, or an entry fails to unpack.
    static bool zipDecompress(const QString &zipFileName, const QString &outPath,
                              const QString &password = QString());

    // True when the archive opens, every entry name is safe to unpack and
    // every entry reads back with a matching checksum.
    static bool isZipValid(const QString &zipFileName,
                           const QString &password = QString());
};
