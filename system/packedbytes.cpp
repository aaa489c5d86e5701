/*
 * Inflates a byte array laid out as qCompress does, a four-byte big-endian length and then a zlib
 * stream, while bounding how much memory the result may take. The cap is worked out from the
 * limits and the packed size before any inflating. The output buffer then grows in rounds up to
 * that cap, and each refusal goes through one helper that leaves the output empty.
 */
#include "packedbytes.h"

#include <zlib.h>

#include <algorithm>

namespace {

bool refuse(QByteArray *out, QString *error, const QString &text)
{
    // Drops what was already inflated, so a failed call never hands back a partial result.
    out->clear();
    if (error)
        *error = text;
    return false;
}

} // namespace

bool PackedBytes::unpack(const QByteArray &packed, QByteArray *out, QString *error, const Limits &limits)
{
    if (error)
        error->clear();
    out->clear();
    if (packed.size() < 4)
        return refuse(out, error, QStringLiteral("сжатые данные короче своего заголовка"));
    const auto *bytes = reinterpret_cast<const uchar *>(packed.constData());
    // Bytes 00 00 01 00 claim 256.
    const quint32 claimed = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
    if (packed.size() == 4)
        return claimed == 0 ? true : refuse(out, error, QStringLiteral("сжатые данные не распаковываются"));
    // The floor keeps a short input from getting a tiny cap by ratio alone; maxSize still bounds
    // both.
    const qint64 byRatio = std::max(limits.ratioFloor, limits.maxRatio * qint64(packed.size()));
    const qint64 cap = std::min(limits.maxSize, byRatio);
    const QString tooLarge = QStringLiteral("сжатые данные распаковываются больше чем в %1 байт").arg(cap);
    if (qint64(claimed) > cap)
        return refuse(out, error, tooLarge);

    z_stream stream{};
    // From here on every exit must call inflateEnd, or zlib's state leaks.
    if (inflateInit(&stream) != Z_OK)
        return refuse(out, error, QStringLiteral("сжатые данные не распаковываются"));
    stream.next_in = const_cast<Bytef *>(bytes + 4);
    stream.avail_in = uInt(packed.size() - 4);
    // The claimed length is a hint only (qCompress writes the true one):
    // the buffer grows as the data comes, never past the cap.
    qint64 capacity = std::max<qint64>(qint64(claimed), 4096);
    out->resize(int(std::min(capacity, cap)));
    qint64 written = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (written == out->size()) {
            if (written >= cap) {
                // One byte more would pass the cap: is there one?
                unsigned char probe = 0;
                stream.next_out = &probe;
                stream.avail_out = 1;
                result = inflate(&stream, Z_NO_FLUSH);
                inflateEnd(&stream);
                if (result == Z_STREAM_END && stream.avail_out == 1) {
                    out->resize(int(written));
                    return true;
                }
                return refuse(out, error, tooLarge);
            }
            // With a cap of 10000 the buffer goes 4096, 8192, 10000.
            out->resize(int(std::min(cap, qint64(out->size()) * 2)));
        }
        // Set anew each round, since resize may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef *>(out->data() + written);
        stream.avail_out = uInt(out->size() - written);
        result = inflate(&stream, Z_NO_FLUSH);
        written = qint64(out->size()) - stream.avail_out;
        // Z_BUF_ERROR with a full buffer only means no room, so the next round enlarges it.
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && stream.avail_out == 0)) {
            inflateEnd(&stream);
            return refuse(out, error, QStringLiteral("сжатые данные не распаковываются"));
        }
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            // The stream ended before its end mark: cut.
            inflateEnd(&stream);
            return refuse(out, error, QStringLiteral("сжатые данные не распаковываются"));
        }
    }
    inflateEnd(&stream);
    out->resize(int(written));
    return true;
}

// Empty both on refusal and for empty data; unpack tells the two apart.
QByteArray PackedBytes::unpacked(const QByteArray &packed, const Limits &limits)
{
    QByteArray out;
    unpack(packed, &out, nullptr, limits);
    return out;
}
