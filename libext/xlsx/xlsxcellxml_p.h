#pragma once

// The reading of cells and shared strings that the Document and the
// streaming SheetReader share, so that both give a cell the same value and
// type. Not exported.

#include "xlsxcell.h"
#include "xlsxxml_p.h"

#include <QPair>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

namespace QXlsx {
namespace xml {

// The name without a prefix (readers without namespace processing see
// "x:c").
QStringRef localName(const QXmlStreamReader &r);

using SharedStrings = QVector<QPair<QString, QByteArray>>;

// The shared string item (<si>) the reader stands on, read to its end: its
// text and, when it carries runs of its own formatting and keepRich is set,
// the item itself.
QPair<QString, QByteArray> readSharedString(QXmlStreamReader &r, bool keepRich = true);

// One cell element as read.
struct CellXml
{
    int row = 0;     // the cell reference's row, else the row element's
    int column = 0;  // the reference's column, else the one after the cell before
    int style = 0;   // "s": the cell format number
    QString type;    // "t"
    QString value;   // <v>
    bool hasValue = false;
    QString inlineText;  // <is>, phonetic runs left out
    bool hasInline = false;
    QString formula;  // <f>
    Attributes formulaAttributes;
};

// Reads the cell element (<c>) the reader stands on to its end element.
void readCellXml(QXmlStreamReader &r, int rowNumber, int previousColumn, CellXml &cell);

// The value and type of a cell as a Document holds them: shared strings by
// index (an index out of range or no number names none), texts decoded, a
// date of type "d" as its serial number, a formula without a value a number
// cell without a value. richText, when given, takes a shared string's runs.
void cellValue(const CellXml &cell, const SharedStrings &strings, bool date1904, QVariant &value,
               Cell::CellType &type, QByteArray *richText);

}  // namespace xml
}  // namespace QXlsx
