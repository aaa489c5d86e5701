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
