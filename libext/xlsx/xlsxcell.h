#pragma once

#include "xlsxformat.h"

#include <QDateTime>
#include <QVariant>

namespace QXlsx {

class Worksheet;

// One cell of a worksheet: its value as stored (a date is its serial
// number), its format and, for a formula cell, the formula with the value
// last calculated.
class ZVXLSX_EXPORT Cell
{
public:
    enum CellType { BlankType, BooleanType, NumberType, ErrorType, StringType };

    Cell(const QVariant &value = QVariant(), CellType type = NumberType,
         const Format &format = Format(), Worksheet *parent = nullptr);

    CellType cellType() const { return m_type; }
    QVariant value() const { return m_value; }
    Format format() const { return m_format; }

    bool hasFormula() const { return !m_formula.isEmpty(); }
    // Without the leading "=".
    QString formula() const { return m_formula; }

    // A number shown through a date or time number format.
    bool isDateTime() const;
    QDateTime dateTime() const;

private:
    friend class Worksheet;
    friend class SheetReader;

    QVariant m_value;
    CellType m_type = NumberType;
    Format m_format;
    QString m_formula;
    QVector<QPair<QString, QString>> m_formulaAttributes;
    // A shared string with runs of its own formatting, written back as read
    // while the value is unchanged.
    QByteArray m_richText;
    Worksheet *m_parent = nullptr;
    // The date system of a cell without a sheet (one a SheetReader gave).
    bool m_date1904 = false;
};

} // namespace QXlsx
