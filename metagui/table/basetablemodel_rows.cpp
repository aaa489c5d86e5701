// Rows of the table model that come without a reset: the pages of a table
// that does not know its row count in advance.
#include "table/basetablemodel.h"

#include "datasource/basedatasource.h"

void BaseTableModel::updateRowCount(int count)
{
    count = qMax(0, count);
    if (count == rows)
        return;
    if (count < rows || newRow >= 0) {
        beginResetModel();
        rows = count;
        newRow = -1;
        editing = -1;
        endResetModel();
        return;
    }
    beginInsertRows(QModelIndex(), rows, count - 1);
    rows = count;
    endInsertRows();
}

void BaseTableModel::takeShownRows()
{
    shownRows.clear();
    if (!source || !source->isUsingItemsBuffer() || countUnknown)
        return;
    // The buffer holds every line of the record; a filter leaves some of
    // them. The rows are shown by the buffer's list of visible rows when it
    // is not simply all of them in order.
    const QList<int> visible = source->getVisibleRows();
    bool identity = visible.size() == rows;
    for (int i = 0; identity && i < visible.size(); ++i)
        identity = visible.at(i) == i;
    if (identity)
        return;
    shownRows = visible.toVector();
    rows = shownRows.size();
}

int BaseTableModel::rowOfUnitRow(int unitRow) const
{
    if (shownRows.isEmpty() || unitRow < 0)
        return unitRow;
    return shownRows.indexOf(unitRow);
}
