#include "base64text.h"

#include <QTextCodec>

namespace Base64Text {

bool decode(const QByteArray &text, QByteArray *out)
{
    out->clear();
    QByteArray compact;
    compact.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact.append(c);
    // Padded to whole groups of four: a value cut short inside a group is
    // not read as the bytes its first letters make.
    if (compact.size() % 4 != 0)
        return false;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        compact, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    *out = decoded.decoded;
    return true;
}

bool decode(const QString &text, QByteArray *out)
{
    // A letter outside Latin-1 becomes "?", which no Base64 holds.
    return decode(text.toLatin1(), out);
}

bool decodeUtf8(const QString &text, QString *out)
{
    out->clear();
    QByteArray bytes;
    if (!decode(text, &bytes))
        return false;
    // A byte order mark at the head (a writer whose text-to-bytes step puts
    // one first) is passed over, as QString::fromUtf8 passes it over: kept,
    // it was an invisible letter before every value of such a writer.
    QTextCodec::ConverterState state;
    const QString decoded = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    *out = decoded;
    return true;
}

} // namespace Base64Text
