#pragma once

// The compact JSON form of the fields helper's user settings.

#include "systemutils.h"

#include <QString>
#include <QVariantMap>

namespace fieldshelperdetail {

inline QString toJson(const QVariantMap &map)
{
    return systemUtils ? systemUtils->variantMapToJson(map, true) : QString();
}

inline QVariantMap fromJson(const QString &text)
{
    if (text.isEmpty() || !systemUtils)
        return QVariantMap();
    return systemUtils->variantMapFromJson(text);
}

} // namespace fieldshelperdetail
