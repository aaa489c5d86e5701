#pragma once

// The dialog in which the user checks which print forms or reports to run,
// shared by the GUI helper's print-form choice and the report executor's
// print run: a one-column tree with the select-all item "Выбрать все" (the
// only top-level item, marked "allChecked" in column 0 under role 1) over
// one check item per form, and OK and Cancel below it.

#include "zvmetagui_global.h"

class QDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zvprintforms {

struct SelectionDialog
{
    QDialog *dialog = nullptr;
    QTreeWidget *tree = nullptr;
    // The select-all item, expanded, with no check state yet.
    QTreeWidgetItem *all = nullptr;
};

// Builds the dialog ("selectedReportsForPrintDialog", title "Выбор отчетов
// для печати", width x height, each side cut to the desktop's) with its
// tree "listReportPrintTreeWidget" and buttons "okAndCancelButtonBox". The
// caller connects the tree's itemChanged, adds the form items under `all`
// and runs the dialog.
ZVMETAGUI_EXPORT SelectionDialog makeSelectionDialog(QWidget *parent, int width, int height);

// The item is the select-all item.
ZVMETAGUI_EXPORT bool isSelectAll(const QTreeWidgetItem *item);

// Keeps the select-all item and the form items consistent after `item`
// changed (null is ignored): a checked select-all item checks every form,
// an unchecked one unchecks them all unless a form's own unchecking cleared
// it; every form checked (or partly) checks the select-all item too, a form
// unchecked clears it. The changes made here do not come back through
// itemChanged.
ZVMETAGUI_EXPORT void keepChecksConsistent(QTreeWidgetItem *item);

} // namespace zvprintforms
