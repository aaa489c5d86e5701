// The page's JSON text written from the cells as Qt's JSON writer writes the
// same values.
#include "reportjson.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace reportjson {

namespace {

// Integers up to 2^53 stay exact as JSON numbers (Qt keeps numbers as
// doubles); larger ones go through Qt's writer, which rounds them.
constexpr qint64 exactLimit = qint64(1) << 53;

const char hexDigits[] = "0123456789abcdef";

void appendInteger(QByteArray &out, qint64 value)
{
    char digits[24];
    char *end = digits + sizeof(digits);
    char *p = end;
    const bool negative = value < 0;
    quint64 rest = negative ? quint64(-value) : quint64(value);
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        *--p = '-';
    out.append(p, int(end - p));
}

// The value through Qt's own writer: the text of a one-element array less
// its brackets.
void appendByQt(QByteArray &out, const QVariant &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    out.append(text.constData() + 1, text.size() - 2);
}

void appendDouble(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        out.append("null", 4);
        return;
    }
    // Whole numbers are written without exponent or fraction (-0 as 0); the
    // rest in the shortest form that reads back the same double.
    if (std::abs(value) < double(exactLimit) && value == std::trunc(value)) {
        appendInteger(out, qint64(value));
        return;
    }
    if (std::abs(value) >= double(exactLimit)) {
        appendByQt(out, value);
        return;
    }
    out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

} // namespace

void appendString(QByteArray &out, const QString &text)
{
    const int length = text.size();
    const int start = out.size();
    // At most six bytes a UTF-16 unit (\u001f), and the two quotes.
    out.resize(start + 6 * length + 2);
    char *p = out.data() + start;
    *p++ = '"';
    const ushort *s = reinterpret_cast<const ushort *>(text.constData());
    const ushort *const end = s + length;
    while (s < end) {
        const ushort u = *s++;
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *p++ = char(u);
                continue;
            }
            *p++ = '\\';
            switch (u) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\b': *p++ = 'b'; break;
            case '\f': *p++ = 'f'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hexDigits[u >> 4];
                *p++ = hexDigits[u & 0xf];
            }
        } else if (u < 0x800) {
            *p++ = char(0xc0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3f));
        } else if (u >= 0xd800 && u < 0xe000) {
            if (u < 0xdc00 && s < end && *s >= 0xdc00 && *s < 0xe000) {
                const uint code = 0x10000u + ((uint(u) - 0xd800u) << 10) + (uint(*s++) - 0xdc00u);
                *p++ = char(0xf0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3f));
                *p++ = char(0x80 | ((code >> 6) & 0x3f));
                *p++ = char(0x80 | (code & 0x3f));
            } else {
                // A surrogate without its pair stays a code unit escape.
                *p++ = '\\';
                *p++ = 'u';
                *p++ = hexDigits[u >> 12];
                *p++ = hexDigits[(u >> 8) & 0xf];
                *p++ = hexDigits[(u >> 4) & 0xf];
                *p++ = hexDigits[u & 0xf];
            }
        } else {
            *p++ = char(0xe0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3f));
            *p++ = char(0x80 | (u & 0x3f));
        }
    }
    *p++ = '"';
    out.resize(int(p - out.constData()));
}

void appendValue(QByteArray &out, const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        out.append("null", 4);
        return;
    case QMetaType::QString:
        appendString(out, *static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
        appendInteger(out, value.toLongLong());
        return;
    case QMetaType::LongLong: {
        const qint64 number = value.toLongLong();
        if (number >= -exactLimit && number <= exactLimit)
            appendInteger(out, number);
        else
            appendByQt(out, value);
        return;
    }
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        if (number <= quint64(exactLimit))
            appendInteger(out, qint64(number));
        else
            appendByQt(out, value);
        return;
    }
    case QMetaType::Double:
        appendDouble(out, value.toDouble());
        return;
    case QMetaType::Bool:
        if (value.toBool())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: {
        // A date is its text (ISO, with milliseconds for times); an invalid
        // one is null.
        const QString text = value.toString();
        if (text.isEmpty())
            out.append("null", 4);
        else
            appendString(out, text);
        return;
    }
    default:
        appendByQt(out, value);
    }
}

RowWriter::RowWriter(const QStringList &aliases)
{
    QVector<int> order(aliases.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return aliases.at(a) < aliases.at(b); });
    for (int i = 0; i < order.size(); ++i) {
        // Of an alias named twice the last field counts (stable order: the
        // last of a run of equal aliases).
        if (i + 1 < order.size() && aliases.at(order.at(i + 1)) == aliases.at(order.at(i)))
            continue;
        QByteArray key;
        if (!keys.isEmpty())
            key.append(',');
        appendString(key, aliases.at(order.at(i)));
        key.append(':');
        keys.append(key);
        fields.append(order.at(i));
    }
}

void RowWriter::append(QByteArray &out, const QVariant *cells, int stride) const
{
    out.append('{');
    for (int i = 0; i < keys.size(); ++i) {
        out.append(keys.at(i));
        appendValue(out, cells[fields.at(i) * stride]);
    }
    out.append('}');
}

} // namespace reportjson
