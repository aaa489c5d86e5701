/*
 * Gives the value types for a cell position and a rectangle of cells, which convert to and from
 * their text form. Both keep plain integers, and neither the constructors from numbers nor the
 * setters check them, so isValid() tells whether a value can be used. A range includes its last
 * row and column.
 */
#pragma once

#include "zvxlsx_global.h"

#include <QMetaType>
#include <QString>

namespace QXlsx {

// A cell position, rows and columns counted from 1 (A1 is row 1, column 1).
class ZVXLSX_EXPORT CellReference
{
public:
    CellReference() = default;
    CellReference(int row, int column) : m_row(row), m_column(column) {}
    // Reads "B7" or "$B$7"; an unreadable text gives an invalid reference.
    CellReference(const QString &cell);
    // Lets a string literal be passed where a reference is wanted; C++ doesn't chain the two
    // conversions this would otherwise take.
    CellReference(const char *cell) : CellReference(QString::fromLatin1(cell)) {}

    QString toString(bool rowAbs = false, bool colAbs = false) const;
    bool isValid() const { return m_row > 0 && m_column > 0; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    void setRow(int row) { m_row = row; }
    void setColumn(int column) { m_column = column; }

    bool operator==(const CellReference &o) const { return m_row == o.m_row && m_column == o.m_column; }
    bool operator!=(const CellReference &o) const { return !(*this == o); }

private:
    // Zero and below mark an unset position, as counting starts at 1.
    int m_row = -1;
    int m_column = -1;
};

// A rectangle of cells. The default range is invalid (first -1, last -2),
// so loops from first to last run zero times.
class ZVXLSX_EXPORT CellRange
{
public:
    CellRange() = default;
    CellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
        : m_top(firstRow), m_left(firstColumn), m_bottom(lastRow), m_right(lastColumn) {}
    // The corners are taken as given and not sorted: C5 with A1 gives an invalid range.
    CellRange(const CellReference &topLeft, const CellReference &bottomRight)
        : CellRange(topLeft.row(), topLeft.column(), bottomRight.row(), bottomRight.column()) {}
    // Reads "A1:C5" (dollar signs allowed) or a single cell "B2".
    CellRange(const QString &range);
    CellRange(const char *range) : CellRange(QString::fromLatin1(range)) {}

    QString toString(bool rowAbs = false, bool colAbs = false) const;
    bool isValid() const;
    int firstRow() const { return m_top; }
    int lastRow() const { return m_bottom; }
    int firstColumn() const { return m_left; }
    int lastColumn() const { return m_right; }
    // Both ends count: rows 2 to 5 give 5 - 2 + 1 = 4, and the default range gives -2 - (-1) + 1 =
    // 0.
    int rowCount() const { return m_bottom - m_top + 1; }
    int columnCount() const { return m_right - m_left + 1; }
    CellReference topLeft() const { return CellReference(m_top, m_left); }
    CellReference bottomRight() const { return CellReference(m_bottom, m_right); }
    void setFirstRow(int row) { m_top = row; }
    void setLastRow(int row) { m_bottom = row; }
    void setFirstColumn(int column) { m_left = column; }
    void setLastColumn(int column) { m_right = column; }

    bool contains(int row, int column) const
    {
        return row >= m_top && row <= m_bottom && column >= m_left && column <= m_right;
    }
    bool intersects(const CellRange &o) const
    {
        // Two ranges miss each other only if one lies wholly to one side; A1:B2 and B2:C3 share
        // B2, so they intersect.
        return !(o.m_left > m_right || o.m_right < m_left || o.m_top > m_bottom || o.m_bottom < m_top);
    }

    bool operator==(const CellRange &o) const
    {
        return m_top == o.m_top && m_left == o.m_left && m_bottom == o.m_bottom && m_right == o.m_right;
    }
    bool operator!=(const CellRange &o) const { return !(*this == o); }

private:
    int m_top = -1;
    int m_left = -1;
    int m_bottom = -2;
    int m_right = -2;
};

} // namespace QXlsx

// Lets a CellRange be stored in a QVariant; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(QXlsx::CellRange)
