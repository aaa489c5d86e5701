#pragma once

#include "objecthelper.h"

#include <QString>

class ObjectDataUnit;

// The rights of the commit operations on the record road (docs/zvsecurity.md
// "One gate"): COMMIT to commit a record, CANCELCOMMIT to cancel a commit
// (a deletion of a committed record cancels it too), EDITCOMMIT to change a
// committed record. Checked before the write, whatever asked for it (a form
// button, BaseBusinessLogic::commitObject, a PUT with "commitOperation", a
// changed "Зафиксирован"); a privileged unit (program code) passes.
namespace zvcommitrights {

// Empty when the current user has the right on the table, else the reason.
QString refusal(const ObjectHelper::ObjectInfo &table, const QString &right);

// Whether the stored record of the unit's table is committed (false for a
// table without the commit field or a record that cannot be read).
bool storedCommitted(ObjectDataUnit *unit, quint64 recordId);

} // namespace zvcommitrights
