#pragma once

#include "zvdbf_global.h"

#include <QString>
#include <QVariant>

namespace QDbf {

// One column of a DBF table as its header describes it, with the value it
// holds in a record.
class ZVDBF_EXPORT QDbfField
{
public:
    enum QDbfType {
        Undefined = 0,
        Character,    // C: text padded with spaces
        Date,         // D: yyyyMMdd
        FloatingPoint,// F: decimal text
        Logical,      // L: T/F/Y/N, blank or '?' for none
        Memo,         // M: block number in the memo file
        Number,       // N: decimal text
        Integer,      // I: 32-bit signed binary integer (Visual FoxPro)
        Currency,     // Y: 64-bit binary integer in ten-thousandths (Visual FoxPro)
        DateTime,     // T: Julian day and milliseconds since midnight (Visual FoxPro)
        Double        // B: 64-bit binary floating point (Visual FoxPro)
    };

    QDbfField() = default;
    QDbfField(const QString &name, QDbfType type, char typeChar, int length,
              int precision, int offset);
    // A field for a new table (QDbfTable::create): the letter follows the
    // type, the offset is given when the table is made.
    QDbfField(const QString &name, QDbfType type, int length = 0, int precision = 0);

    QString name() const { return m_name; }
    QDbfType type() const { return m_type; }
    // The type letter as the header holds it ('C', 'N', ...), also for
    // types the layer keeps only as raw bytes.
    char typeChar() const { return m_typeChar; }
    int length() const { return m_length; }
    int precision() const { return m_precision; }
    // Position of the field's bytes in a record, after the deletion flag.
    int offset() const { return m_offset; }

    QVariant value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    void clear() { m_value = QVariant(); }
    bool isNull() const { return m_value.isNull(); }

    // A Visual FoxPro field that may hold no value (its null bit in the
    // table's _NullFlags field).
    bool isNullable() const { return m_nullable; }
    void setNullable(bool nullable) { m_nullable = nullable; }
    // A Visual FoxPro integer field that the table numbers itself: an
    // appended record without a value gets the next number.
    bool isAutoIncrement() const { return m_autoIncrement; }
    void setAutoIncrement(bool autoIncrement) { m_autoIncrement = autoIncrement; }

    bool operator==(const QDbfField &other) const;
    bool operator!=(const QDbfField &other) const { return !(*this == other); }

    static QDbfType typeFromChar(char c);
    // The letter of a type; 0 for Undefined.
    static char charFromType(QDbfType type);

private:
    QString m_name;
    QDbfType m_type = Undefined;
    char m_typeChar = 0;
    int m_length = 0;
    int m_precision = 0;
    int m_offset = 0;
    bool m_nullable = false;
    bool m_autoIncrement = false;
    QVariant m_value;
};

} // namespace QDbf
