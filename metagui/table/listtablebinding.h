// The table of a list: the form's "baseTable" found below its owner and
// readied the way the list window and the part-table widget show records.
#pragma once

#include <functional>

class BaseTable;
class ObjectBase;
class QObject;

namespace zvtable {

// The "baseTable" below owner, or nullptr. Its view stretches its last
// column, lets several rows be chosen, passes its events to filter first,
// and opens the row double-clicked with edit (not while the table edits in
// place).
BaseTable *bindListTable(ObjectBase *owner, QObject *filter, const std::function<void()> &edit);

} // namespace zvtable
