#pragma once

#include "zvmetagui_global.h"

#include "fieldinfo.h"

#include <QList>
#include <QStringList>

namespace zvfields {

// A field of kind "hidden" (a password hash, its salt) is read and written
// with its record but never shown: it is no column of a table, of an export
// or of a copy, whatever its presentation flags say.
ZVMETAGUI_EXPORT bool isNeverShown(const FieldInfo &field);
// The fields of a list that may be shown, in their order.
ZVMETAGUI_EXPORT QList<FieldInfo> shownFields(const QList<FieldInfo> &fields);
// The groups that hold none of the fields, directly or through subgroups
// (the field trees of the setting dialogs leave them out).
ZVMETAGUI_EXPORT QStringList emptyFieldGroups(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups);
// The groups without the empty ones, each marked as a group ("isGroup").
ZVMETAGUI_EXPORT QList<FieldInfo> markedGroups(const QList<FieldInfo> &groups, const QStringList &empty);

} // namespace zvfields
