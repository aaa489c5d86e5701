#pragma once

// Small files of large pictures: a PNG of one bit a pixel, every pixel
// black, whose bytes are a few kilobytes however large it says it is (the
// rows compress to almost nothing). A valid picture: decoded whole it costs
// what its size says.

#include <QByteArray>
#include <QtEndian>

namespace pngfixture {

inline quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(body), crc.data());
    return length + body + crc;
}

// The PNG of a black width x height picture; with rows false the picture
// has no pixel data (a damaged file with a valid header).
inline QByteArray blackPng(int width, int height, bool rows = true)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // grey
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", header);
    if (rows) {
        // Filter byte 0 and zero bits, row after row; qCompress's first four
        // bytes are its own length field, the zlib stream follows.
        const QByteArray raw(qsizetype(height) * (1 + (width + 7) / 8), '\0');
        png += chunk("IDAT", qCompress(raw, 9).mid(4));
    }
    png += chunk("IEND", QByteArray());
    return png;
}

} // namespace pngfixture
