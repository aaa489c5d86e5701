/*
 * Opens the data unit of a dictionary and feeds its rows to a handler in pages. The caller's
 * record carries the conditions in and the unit, row count and error text out. loadDataUnitItems()
 * opens the unit through getDataUnit() when the record holds none yet, and can give it back at the
 * end.
 */
#include "dataunithelper.h"

#include "objectdatahelper.h"
#include "objectdataunit.h"

#include <algorithm>

namespace {

void refreshUnit(DataUnitHelper::SXDataUnit &unit)
{
    unit.dataUnit->refresh(unit.whereConditions, QStringList(), QStringList(), unit.fieldAliases, true);
}

} // namespace

ObjectDataUnit *DataUnitHelper::getDataUnit(SXDataUnit &unit)
{
    // Clears the text of an earlier attempt, so a non-empty errorText belongs to this call.
    unit.errorText.clear();
    unit.dataUnit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(
                                           QStringLiteral("Справочник.%1").arg(unit.dictionaryAlias), true)
                                     : nullptr;
    if (!unit.dataUnit) {
        unit.errorText = QStringLiteral("Ошибка получения модуля данных справочника <b>%1</b>").arg(unit.dictionaryAlias);
        return nullptr;
    }
    refreshUnit(unit);
    unit.itemsCount = unit.dataUnit->getDataItemsCount();
    return unit.dataUnit;
}

int DataUnitHelper::loadDataUnitItems(SXDataUnit &unit)
{
    // A unit already in the record is used as it is, together with the itemsCount stored beside
    // it.
    if (!unit.dataUnit && !getDataUnit(unit))
        return 0;
    int count = 0;
    if (unit.pageSize > 0 && unit.rowHandler) {
        const int start = unit.offset > 0 ? unit.offset : 0;
        // The range is cut at itemsCount. With offset 50, limit 300, 1000 items and pages of 200,
        // end is 350 and the pages are 50 to 249 and 250 to 349.
        const int end = std::min(unit.limit > 0 ? start + unit.limit : unit.itemsCount, unit.itemsCount);
        for (int from = start; from < end; from += unit.pageSize) {
            const int pageEnd = std::min(from + unit.pageSize, end);
            refreshUnit(unit);
            // A full page is requested even for a shorter last one; pageEnd keeps the handler
            // within the range.
            unit.dataUnit->prepareDataItems(from, unit.pageSize);
            for (int row = from; row < pageEnd; ++row) {
                unit.rowHandler(unit.dataUnit, row);
                ++count;
            }
        }
    }
    if (unit.deleteDataUnit) {
        // The unit is the helper's shared one for the dictionary: this
        // reader gives back its own use of it, and the unit goes (with its
        // registration kept) only when nobody else holds it.
        if (objectDataHelper)
            objectDataHelper->deleteObjectDataUnit(unit.dataUnit, false, true);
        // With the pointer cleared, the next call opens the unit again.
        unit.dataUnit = nullptr;
    }
    return count;
}
