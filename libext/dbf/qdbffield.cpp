/*
 * Builds column descriptions and maps header type letters to QDbfType and back. The constructor
 * with a letter and an offset keeps what a header says; the shorter one derives the letter through
 * charFromType and leaves the offset at 0.
 */
#include "qdbffield.h"

namespace QDbf {

QDbfField::QDbfField(const QString &name, QDbfType type, char typeChar, int length,
                     int precision, int offset)
    : m_name(name), m_type(type), m_typeChar(typeChar), m_length(length),
      m_precision(precision), m_offset(offset)
{
}

QDbfField::QDbfField(const QString &name, QDbfType type, int length, int precision)
    : m_name(name), m_type(type), m_typeChar(charFromType(type)), m_length(length),
      m_precision(precision)
{
}

// The value and the null and autoincrement marks count too, so one column taken from two records
// can compare unequal.
bool QDbfField::operator==(const QDbfField &other) const
{
    return m_name == other.m_name && m_type == other.m_type
        && m_typeChar == other.m_typeChar && m_length == other.m_length
        && m_precision == other.m_precision && m_offset == other.m_offset
        && m_nullable == other.m_nullable && m_autoIncrement == other.m_autoIncrement
        && m_value == other.m_value;
}

// Case matters: 'c' gives Undefined. The field still keeps its letter in typeChar, so an
// uninterpreted type is not lost.
QDbfField::QDbfType QDbfField::typeFromChar(char c)
{
    switch (c) {
    case 'C': return Character;
    case 'D': return Date;
    case 'F': return FloatingPoint;
    case 'L': return Logical;
    case 'M': return Memo;
    case 'N': return Number;
    case 'I': return Integer;
    case 'Y': return Currency;
    case 'T': return DateTime;
    case 'B': return Double;
    default: return Undefined;
    }
}

char QDbfField::charFromType(QDbfType type)
{
    switch (type) {
    case Character: return 'C';
    case Date: return 'D';
    case FloatingPoint: return 'F';
    case Logical: return 'L';
    case Memo: return 'M';
    case Number: return 'N';
    case Integer: return 'I';
    case Currency: return 'Y';
    case DateTime: return 'T';
    case Double: return 'B';
    case Undefined: break;
    }
    return 0;
}

} // namespace QDbf
