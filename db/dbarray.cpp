/*
 * Builds array text in one buffer: textArrayLiteral places braces and commas,
 * appendQuotedArrayElement copies each value in runs.
 */
#include "dbarray.h"

namespace zvdb {

void appendQuotedArrayElement(QString &array, const QString &value)
{
    array += QLatin1Char('"');
    const QChar *c = value.constData();
    const QChar *end = c + value.size();
    const QChar *plainFrom = c;
    for (; c != end; ++c) {
        if (*c == QLatin1Char('"') || *c == QLatin1Char('\\')) {
            array.append(plainFrom, int(c - plainFrom));
            array += QLatin1Char('\\');
            // The next run starts at the escaped character itself, so it follows its backslash:
            // a"b becomes "a\"b".
            plainFrom = c;
        }
    }
    array.append(plainFrom, int(end - plainFrom));
    array += QLatin1Char('"');
}

QString textArrayLiteral(const QStringList &values)
{
    // Two braces, then two quotes and a comma per value; backslashes are uncounted, so the text
    // may outgrow this.
    int size = 2;
    for (const QString &value : values)
        size += value.size() + 3;
    QString text;
    text.reserve(size);
    text += QLatin1Char('{');
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        appendQuotedArrayElement(text, values.at(i));
    }
    text += QLatin1Char('}');
    return text;
}

} // namespace zvdb
