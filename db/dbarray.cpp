#include "dbarray.h"

namespace zvdb {

QString textArrayLiteral(const QStringList &values)
{
    int size = 2;
    for (const QString &value : values)
        size += value.size() + 3;
    QString text;
    text.reserve(size);
    text += QLatin1Char('{');
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char('"');
        const QString &value = values.at(i);
        const QChar *c = value.constData();
        const QChar *end = c + value.size();
        const QChar *plainFrom = c;
        for (; c != end; ++c) {
            if (*c == QLatin1Char('"') || *c == QLatin1Char('\\')) {
                text.append(plainFrom, int(c - plainFrom));
                text += QLatin1Char('\\');
                plainFrom = c;
            }
        }
        text.append(plainFrom, int(end - plainFrom));
        text += QLatin1Char('"');
    }
    text += QLatin1Char('}');
    return text;
}

} // namespace zvdb
