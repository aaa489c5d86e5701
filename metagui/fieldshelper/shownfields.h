#pragma once

#include "zvmetagui_global.h"

#include "fieldinfo.h"

#include <QList>

namespace zvfields {

// A field of kind "hidden" (a password hash, its salt) is read and written
// with its record but never shown: it is no column of a table, of an export
// or of a copy, whatever its presentation flags say.
ZVMETAGUI_EXPORT bool isNeverShown(const FieldInfo &field);
// The fields of a list that may be shown, in their order.
ZVMETAGUI_EXPORT QList<FieldInfo> shownFields(const QList<FieldInfo> &fields);

} // namespace zvfields
