#include "qdbffield.h"

namespace QDbf {

QDbfField::QDbfField(const QString &name, QDbfType type, char typeChar, int length,
                     int precision, int offset)
    : m_name(name), m_type(type), m_typeChar(typeChar), m_length(length),
      m_precision(precision), m_offset(offset)
{
}

bool QDbfField::operator==(const QDbfField &other) const
{
    return m_name == other.m_name && m_type == other.m_type
        && m_typeChar == other.m_typeChar && m_length == other.m_length
        && m_precision == other.m_precision && m_offset == other.m_offset
        && m_value == other.m_value;
}

QDbfField::QDbfType QDbfField::typeFromChar(char c)
{
    switch (c) {
    case 'C': return Character;
    case 'D': return Date;
    case 'F': return FloatingPoint;
    case 'L': return Logical;
    case 'M': return Memo;
    case 'N': return Number;
    default: return Undefined;
    }
}

} // namespace QDbf
