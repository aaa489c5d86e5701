#pragma once

// Small helpers shared by the sources of the report output library.

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace reportoutput {

inline double num(const QVariantMap &cell, const char *key)
{
    return cell.value(QLatin1String(key)).toDouble();
}

inline QString text(const QVariantMap &cell, const char *key)
{
    return cell.value(QLatin1String(key)).toString();
}

inline QVariantList list(const QVariantMap &cell, const char *key)
{
    return cell.value(QLatin1String(key)).toList();
}

// A border flag is set only by the value 1 (number or text).
inline bool flag(const QVariantMap &cell, const char *key)
{
    const QVariant v = cell.value(QLatin1String(key));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d == 1.0;
}

// One line of a print work file: a JSON array of cell records; anything else
// is an empty row.
inline QVariantList rowFromJson(const QString &line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
    return doc.isArray() ? doc.array().toVariantList() : QVariantList();
}

} // namespace reportoutput
