/*
 * Builds cells and sheets from their given fields, and turns a cell's stored serial number into a
 * date and time when its format shows one.
 */
#include "xlsxcell.h"
#include "xlsxworkbook.h"
#include "xlsxworksheet.h"
#include "xlsxxml_p.h"

namespace QXlsx {

Cell::Cell(const QVariant &value, CellType type, const Format &format, Worksheet *parent)
    : m_value(value), m_type(type), m_format(format), m_parent(parent)
{
}

bool Cell::isDateTime() const
{
    return m_type == NumberType && m_value.isValid() && m_format.isDateTimeFormat();
}

QDateTime Cell::dateTime() const
{
    if (!isDateTime())
        return QDateTime();
    // A cell with a sheet takes the date system of that sheet's workbook; its own flag counts only
    // without a sheet.
    const bool date1904 =
        m_parent ? m_parent->workbook() && m_parent->workbook()->isDate1904() : m_date1904;
    return xml::serialToDateTime(m_value.toDouble(), date1904);
}

AbstractSheet::AbstractSheet(const QString &name, int sheetId, Workbook *workbook, SheetType type)
    : m_name(name), m_sheetId(sheetId), m_workbook(workbook), m_type(type)
{
}

AbstractSheet::~AbstractSheet() = default;

} // namespace QXlsx
