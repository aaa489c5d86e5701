#pragma once

#include "zvxlsx_global.h"

#include "xlsxcell.h"
#include "xlsxcellrange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace QXlsx {

// Reads the cells of one worksheet row by row, straight from the package:
// the sheet part is streamed out of the archive and parsed as it comes, so
// memory holds the shared strings, the cell formats and one row, whatever
// the size of the sheet (a Document holds every cell and the whole
// package). The package goes through the same checks as a Document's (the
// archive limits of zvzip, no DTD in a part).
//
// Two forms of a row: its values (numbers as double, texts, booleans,
// error texts, ISO dates as QDateTime), or its cells as a Document gives
// them (value, type and format; a date is its serial number and
// Cell::isDateTime / Cell::dateTime tell it through the cell's number
// format; blank cells that only carry a format are cells too). The merged
// ranges follow the cells in the sheet part: they are known once the last
// row has been read.
class ZVXLSX_EXPORT SheetReader
{
public:
    enum Option {
        NoOptions = 0,
        // Read the style part: cells carry their formats.
        Formats = 0x1,
        // With an empty sheet name: the sheet the workbook shows first (its
        // active tab), as a Document's current sheet, instead of the first.
        ActiveSheet = 0x2,
    };

    // One cell of a row: its column (from 1), its format number and the
    // cell.
    struct RowCell
    {
        int column = 0;
        int style = 0;
        Cell cell;
    };

    // The sheet of that name, or the first (or active) sheet when the name
    // is empty.
    explicit SheetReader(const QString &xlsxName, const QString &sheetName = QString(), int options = NoOptions);
    ~SheetReader();

    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    bool isOpen() const;
    QStringList sheetNames() const;
    // The next row that holds a value: its number (from 1) and its values by
    // column (index 0 is column A; an absent cell is an invalid variant).
    // False at the end of the sheet and on an error.
    bool readRow(int *rowNumber, QVector<QVariant> *values);
    // The next row that holds a cell element: its number and its cells in
    // the order of the file. False at the end of the sheet and on an error.
    bool readRow(int *rowNumber, QVector<RowCell> *cells);
    // Passes over the rows left without reading their values (the merged
    // ranges after them are read); lastColumn, when given, takes the
    // largest column of the cells passed over (0 for none).
    void skipToEnd(int *lastColumn = nullptr);
    // The cell format of a number (an empty format without Formats or for
    // an unknown number).
    Format format(int style) const;
    bool isDate1904() const;
    // The merged ranges of the sheet; complete once readRow has returned
    // false at the end of the sheet.
    QList<CellRange> mergedCells() const;
    // Empty unless opening or reading failed.
    QString errorString() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QXlsx
