/*
 * Finds and changes the fields of a record by position or by name, the name forms going through
 * indexOf to the index forms. An index out of range or an unknown name is no error: reads give a
 * default field or a null value, writes do nothing.
 */
#include "qdbfrecord.h"

namespace QDbf {

QString QDbfRecord::fieldName(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index).name() : QString();
}

int QDbfRecord::indexOf(const QString &name) const
{
    // Case-sensitive; of duplicate names the first one wins.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name() == name)
            return i;
    }
    return -1;
}

QDbfField QDbfRecord::field(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index) : QDbfField();
}

QDbfField QDbfRecord::field(const QString &name) const
{
    return field(indexOf(name));
}

QVariant QDbfRecord::value(int index) const
{
    return field(index).value();
}

QVariant QDbfRecord::value(const QString &name) const
{
    return field(name).value();
}

void QDbfRecord::setValue(int index, const QVariant &value)
{
    if (index >= 0 && index < m_fields.size())
        m_fields[index].setValue(value);
}

void QDbfRecord::setValue(const QString &name, const QVariant &value)
{
    setValue(indexOf(name), value);
}

bool QDbfRecord::isNull(int index) const
{
    return field(index).isNull();
}

void QDbfRecord::clearValues()
{
    for (QDbfField &f : m_fields)
        f.clear();
}

bool QDbfRecord::operator==(const QDbfRecord &other) const
{
    // The record index is left out, so equal contents at two positions compare equal.
    return m_deleted == other.m_deleted && m_fields == other.m_fields;
}

} // namespace QDbf
