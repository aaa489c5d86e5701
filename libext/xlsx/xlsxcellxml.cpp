/*
 * Reads cell and shared string elements from a stream and turns the raw text of a cell into a
 * typed value. readCellXml() only collects attributes and child texts; cellValue() then interprets
 * them with the shared strings and the date system, so the strings have to be read first. Both
 * reading functions leave the stream at the end of their element, so the caller's loop can go on
 * with the next sibling.
 */
#include "xlsxcellxml_p.h"

#include "xlsxcellrange.h"

namespace QXlsx {
namespace xml {

QStringRef localName(const QXmlStreamReader &r)
{
    const QStringRef name = r.name();
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

QPair<QString, QByteArray> readSharedString(QXmlStreamReader &r, bool keepRich)
{
    // The item is copied out first and parsed from the copy, because the stream can't go back and
    // a rich item has to be returned with its markup.
    const QByteArray item = copyElement(r);
    QXmlStreamReader s(item);
    s.setNamespaceProcessing(false);
    QString text;
    bool rich = false;
    // Phonetic runs have text elements of their own, which must not end up in the cell's text.
    int phonetic = 0;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement()) {
            const QStringRef n = localName(s);
            if (n == QLatin1String("r"))
                rich = true;
            else if (n == QLatin1String("rPh"))
                ++phonetic;
            else if (n == QLatin1String("t") && !phonetic)
                text += s.readElementText();
        } else if (s.isEndElement() && localName(s) == QLatin1String("rPh")) {
            --phonetic;
        }
    }
    return {decodeCellText(text), rich && keepRich ? item : QByteArray()};
}

void readCellXml(QXmlStreamReader &r, int rowNumber, int previousColumn, CellXml &cell)
{
    cell = CellXml();
    const QXmlStreamAttributes ca = r.attributes();
    cell.row = rowNumber;
    if (ca.hasAttribute(QLatin1String("r"))) {
        // A reference that can't be read gives -1 for both row and column, not the row passed in.
        const CellReference ref(ca.value(QLatin1String("r")).toString());
        cell.row = ref.row();
        cell.column = ref.column();
    } else {
        cell.column = previousColumn + 1;
    }
    cell.type = ca.value(QLatin1String("t")).toString();
    cell.style = ca.value(QLatin1String("s")).toInt();
    while (r.readNextStartElement()) {
        const QStringRef name = localName(r);
        if (name == QLatin1String("v")) {
            cell.value = r.readElementText();
            cell.hasValue = true;
        } else if (name == QLatin1String("f")) {
            cell.formulaAttributes = attributesOf(r);
            cell.formula = r.readElementText();
        } else if (name == QLatin1String("is")) {
            cell.hasInline = true;
            // Counts the open elements, the inline string itself included. readElementText() also
            // consumes the end tag of a text element, so the count is lowered at once: it goes
            // from 1 to 2 at the text, back to 1, then to 0 at the end of the inline string, which
            // stops the loop.
            int depth = 1;
            bool inPhonetic = false;
            while (depth > 0 && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    ++depth;
                    if (localName(r) == QLatin1String("rPh"))
                        inPhonetic = true;
                    else if (localName(r) == QLatin1String("t") && !inPhonetic)
                        cell.inlineText += r.readElementText(), --depth;
                } else if (r.isEndElement()) {
                    --depth;
                    if (localName(r) == QLatin1String("rPh"))
                        inPhonetic = false;
                }
            }
        } else {
            r.skipCurrentElement();
        }
    }
}

void cellValue(const CellXml &cell, const SharedStrings &strings, bool date1904, QVariant &value,
               Cell::CellType &type, QByteArray *richText)
{
    // Both results are reset first, so a branch that finds nothing usable leaves an empty value,
    // and a string index out of range leaves a blank cell.
    value = QVariant();
    type = Cell::BlankType;
    const QString &t = cell.type;
    if (t == QLatin1String("s")) {
        // An index that is no number in range names no string (and never
        // string 0, which a failed conversion would give).
        bool isIndex = false;
        const int index = cell.value.trimmed().toInt(&isIndex);
        if (cell.hasValue && isIndex && index >= 0 && index < strings.size()) {
            type = Cell::StringType;
            value = strings.at(index).first;
            if (richText)
                *richText = strings.at(index).second;
        }
    } else if (t == QLatin1String("inlineStr")) {
        if (cell.hasInline) {
            type = Cell::StringType;
            value = decodeCellText(cell.inlineText);
        }
    } else if (t == QLatin1String("str")) {
        type = Cell::StringType;
        value = decodeCellText(cell.value);
    } else if (t == QLatin1String("b")) {
        type = Cell::BooleanType;
        if (cell.hasValue)
            value = cell.value.trimmed() == QLatin1String("1") || cell.value.trimmed() == QLatin1String("true");
    } else if (t == QLatin1String("e")) {
        type = Cell::ErrorType;
        value = cell.value;
    } else if (t == QLatin1String("d")) {
        type = Cell::NumberType;
        // The date and time of day as written: a local midnight a clock
        // change skips is no valid local date-time.
        QDate date;
        QTime time;
        // Text that can't be read as a date leaves a number cell without a value. Otherwise the
        // day number and the fraction of a day add up to the serial number, noon adding 0.5.
        if (isoCellFields(cell.value, &date, &time))
            value = dateToSerial(date, date1904) + timeToSerial(time);
    } else if (cell.hasValue && !cell.value.isEmpty()) {
        // Reached by a missing type, "n" and unknown types alike.
        type = Cell::NumberType;
        value = cell.value.toDouble();
    } else if (!cell.formula.isEmpty() || !cell.formulaAttributes.isEmpty()) {
        type = Cell::NumberType;
    }
}

}  // namespace xml
}  // namespace QXlsx
