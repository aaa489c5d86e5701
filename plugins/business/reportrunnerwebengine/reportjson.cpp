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

void appendInteger(QString &out, qint64 value)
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
    out.append(QLatin1String(p, int(end - p)));
}

// The value through Qt's own writer: the text of a one-element array less
// its brackets.
void appendByQt(QString &out, const QVariant &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    out.append(QString::fromUtf8(text.constData() + 1, text.size() - 2));
}

void appendDouble(QString &out, double value)
{
    if (!std::isfinite(value)) {
        out.append(QLatin1String("null"));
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
    out.append(QLatin1String(QByteArray::number(value, 'g', QLocale::FloatingPointShortest)));
}

} // namespace

void appendString(QString &out, const QString &text)
{
    const int length = text.size();
    const int start = out.size();
    // At most six units a unit of the text (\u001f), and the two quotes.
    out.resize(start + 6 * length + 2);
    ushort *p = reinterpret_cast<ushort *>(out.data()) + start;
    ushort *const first = reinterpret_cast<ushort *>(out.data());
    *p++ = '"';
    const ushort *s = reinterpret_cast<const ushort *>(text.constData());
    const ushort *const end = s + length;
    while (s < end) {
        const ushort u = *s++;
        if (u >= 0x20 && u != '"' && u != '\\' && (u < 0xd800 || u >= 0xe000)) {
            *p++ = u;
            continue;
        }
        if (u >= 0xd800) {
            if (u < 0xdc00 && s < end && *s >= 0xdc00 && *s < 0xe000) {
                *p++ = u;
                *p++ = *s++;
            } else {
                // A surrogate without its pair stays a code unit escape.
                *p++ = '\\';
                *p++ = 'u';
                *p++ = ushort(hexDigits[u >> 12]);
                *p++ = ushort(hexDigits[(u >> 8) & 0xf]);
                *p++ = ushort(hexDigits[(u >> 4) & 0xf]);
                *p++ = ushort(hexDigits[u & 0xf]);
            }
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
            *p++ = ushort(hexDigits[u >> 4]);
            *p++ = ushort(hexDigits[u & 0xf]);
        }
    }
    *p++ = '"';
    out.resize(int(p - first));
}

void appendValue(QString &out, const QVariant &value)
{
    // A NULL of the database keeps its column's type, and Qt's writer makes
    // a value of it (0 of a NULL price, false of a NULL flag, "" of a NULL
    // text): it is null here, so the page shows an empty cell.
    if (value.isNull()) {
        out.append(QLatin1String("null"));
        return;
    }
    switch (value.userType()) {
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
        out.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
        return;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: {
        // A date is its text (ISO, with milliseconds for times); an invalid
        // one is null.
        const QString text = value.toString();
        if (text.isEmpty())
            out.append(QLatin1String("null"));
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
        QString key;
        if (!keys.isEmpty())
            key.append(QLatin1Char(','));
        appendString(key, aliases.at(order.at(i)));
        key.append(QLatin1Char(':'));
        keys.append(key);
        fields.append(order.at(i));
    }
}

void RowWriter::append(QString &out, const QVariant *cells, int stride) const
{
    out.append(QLatin1Char('{'));
    for (int i = 0; i < keys.size(); ++i) {
        out.append(keys.at(i));
        appendValue(out, cells[fields.at(i) * stride]);
    }
    out.append(QLatin1Char('}'));
}

} // namespace reportjson
