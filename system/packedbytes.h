#pragma once

#include "zvsystem_global.h"

#include <QByteArray>
#include <QString>

// Unpacking bytes that qCompress packed (a four-byte length, then a zlib
// stream) when they come from outside the program: an exchange file's
// embedded file, a peer's message, a stored record. qUncompress unpacks
// whatever the stream holds, up to 2 GB, whatever length the first bytes
// claim: a value of a megabyte and a half that packs 1.5 GB of zeros took
// the import's memory past 6 GB and ended it with std::bad_alloc. Here the
// bytes unpack at most to limits.maxSize, and past limits.ratioFloor to at
// most limits.maxRatio times their packed size (a deflate bomb packs about
// a thousand to one, ordinary files a few to twenty), as the archives'
// limits are (platform/zip/unzip.h); nothing past a limit is ever held.
namespace PackedBytes {

struct Limits
{
    qint64 maxSize = qint64(1) << 30;
    qint64 maxRatio = 400;
    qint64 ratioFloor = qint64(1) << 20;
};

// True with the unpacked bytes in out (empty for the packed form of no
// bytes); false, out empty and error set, for bytes that do not unpack and
// for bytes that would unpack past the limits.
ZVSYSTEM_EXPORT bool unpack(const QByteArray &packed, QByteArray *out, QString *error = nullptr,
                            const Limits &limits = Limits());

// unpack's bytes, or empty when it refused them (as qUncompress answers
// for bytes that do not unpack).
ZVSYSTEM_EXPORT QByteArray unpacked(const QByteArray &packed, const Limits &limits = Limits());

} // namespace PackedBytes
