#pragma once

#include "xlsxabstractsheet.h"
#include "xlsxcell.h"
#include "xlsxcellrange.h"

#include <QList>
#include <QHash>
#include <QMap>
#include <QVector>

#include <map>
#include <memory>

class QXmlStreamReader;

namespace QXlsx {

namespace xml { class Writer; }

// A worksheet: its cells, merged ranges, column and row settings. Parts of
// the sheet's XML that the layer does not model (views, page setup,
// drawings, conditional formats, ...) are kept as read and written back in
// their place.
class ZVXLSX_EXPORT Worksheet : public AbstractSheet
{
public:
    ~Worksheet() override;

    // Writes the value by its type: a bool, a number, a date and time (as a
    // serial number with a date format when the format has none), a text
    // starting with "=" as a formula, other text as a string; an invalid
    // value leaves a blank cell. Without a valid format the cell keeps its
    // own format, else takes its row's or column's.
    bool write(int row, int column, const QVariant &value, const Format &format = Format());
    bool write(const CellReference &cell, const QVariant &value, const Format &format = Format());
    QVariant read(int row, int column) const;
    Cell *cellAt(int row, int column) const;
    Cell *cellAt(const CellReference &cell) const;

    // The range that holds every cell; invalid for an empty sheet.
    CellRange dimension() const;

    // A valid format is written to every cell of the range; the range must
    // span more than one cell and overlap no merged range.
    bool mergeCells(const CellRange &range, const Format &format = Format());
    bool unmergeCells(const CellRange &range);
    QList<CellRange> mergedCells() const;

    // Sizes read 0 when the sheet sets none.
    bool setColumnWidth(int column, double width);
    double columnWidth(int column) const;
    bool setColumnFormat(int column, const Format &format);
    Format columnFormat(int column) const;
    bool setColumnHidden(int column, bool hidden);
    bool isColumnHidden(int column) const;

    bool setRowHeight(int row, double height);
    double rowHeight(int row) const;
    bool setRowFormat(int row, const Format &format);
    Format rowFormat(int row) const;
    bool setRowHidden(int row, bool hidden);
    bool isRowHidden(int row) const;

    // The formula (without "=") as it reads in a cell rows and columns away,
    // the way a copied or shared formula moves: relative references move,
    // absolute parts stay, a reference moved off the sheet becomes #REF!.
    static QString shiftedFormula(const QString &formula, int rows, int columns);

private:
    friend class Workbook;
    friend class Document;

    Worksheet(const QString &name, int sheetId, Workbook *workbook);

    struct ColumnInfo;
    struct RowInfo;
    struct Fragment;

    ColumnInfo *columnInfoFor(int column, bool create);
    const ColumnInfo *findColumnInfo(int column) const;
    RowInfo *rowInfoFor(int row, bool create);
    Format defaultFormatAt(int row, int column) const;
    bool isDate1904() const;

    bool loadFromXml(const QByteArray &xml, const QVector<QPair<QString, QByteArray>> &sharedStrings);
    QByteArray saveToXml(bool selected, QHash<QString, int> *sharedStringIndex,
                         QList<QPair<QString, QByteArray>> *sharedStrings) const;
    void readSheetData(QXmlStreamReader &reader, const QVector<QPair<QString, QByteArray>> &sharedStrings);
    void readColumns(QXmlStreamReader &reader);
    void readMergedCells(QXmlStreamReader &reader);
    void releaseSharedFormula(int row, int column);

    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace QXlsx
