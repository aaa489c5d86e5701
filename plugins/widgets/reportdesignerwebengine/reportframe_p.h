#pragma once
// What the report frame's source files share: the lookup of the tables a
// report is kept in and of their data units.

#include "objecthelper.h"
#include "querybindvalue.h"

#include <QString>

class ObjectDataUnit;

namespace zvreportframe {

QString text(const char *utf8);

// The table of that alias: a part table or, failing that, a dictionary (the
// part tables of a report may be kept as part tables or as dictionaries of
// their own, "Запросы" is one); an empty object when there is none.
ObjectHelper::ObjectInfo tableObject(const QString &alias);

// One live unit per table, shared by the reading and the saving; null
// without the table.
ObjectDataUnit *reportUnit(const QString &alias);

// Refreshes the unit on that condition (none: every record).
void refreshWhere(ObjectDataUnit *unit, const QString &condition,
                  const QueryBindValueList &binds = QueryBindValueList());

} // namespace zvreportframe
