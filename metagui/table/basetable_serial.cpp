// Header sorting of a table that numbers its rows ("useSerialNumberColumn"):
// a sort by another column renumbers the rows in the new order, which the
// user agrees to first.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include "systemutils.h"

namespace {

const char serialAlias[] = "ПорядковыйНомер";

} // namespace

bool BaseTable::renumbersOnSort(int section) const
{
    return useSerialNumberColumn && tableModel
           && tableModel->columnAlias(section) != QString::fromUtf8(serialAlias);
}

bool BaseTable::beforeHeaderSort(int section)
{
    if (useSerialNumberColumn && systemUtils
        && systemUtils->showQuestionMessage(
               QString::fromUtf8("Для выполнения сортировки записей требуется их перенумерация, которая может занять "
                                 "значительное время"),
               QString::fromUtf8("Произвести пересчет порядковых номеров записей? В случае отказа сортировка не будет "
                                 "произведена"),
               QString(), QString(), QStringList(), 0, 4, true)
               == 0)
        return false;
    // An open row is committed first; one that cannot be keeps the sort.
    return !(directEdit && inDirectEditing) || commitAllRows(true, true, true);
}

void BaseTable::afterHeaderSort(int section)
{
    // The rows are numbered again in their new order (the data source
    // numbers only a table that has the serial numbers).
    if (tableModel && tableModel->columnAlias(section) != QString::fromUtf8(serialAlias))
        emit fillSerialNumbers();
}
