#pragma once

#include "qdbffield.h"

#include <QVector>

namespace QDbf {

// One record of a DBF table: the table's fields in header order with the
// record's values, its position in the file and its deletion mark.
class ZVDBF_EXPORT QDbfRecord
{
public:
    QDbfRecord() = default;

    int count() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.isEmpty(); }

    QString fieldName(int index) const;
    int indexOf(const QString &name) const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    QDbfField field(int index) const;
    QDbfField field(const QString &name) const;

    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    void setValue(int index, const QVariant &value);
    void setValue(const QString &name, const QVariant &value);
    bool isNull(int index) const;
    // Removes every value; the fields stay.
    void clearValues();

    void append(const QDbfField &field) { m_fields.append(field); }

    // Index of the record in the file, -1 for a record not read from one.
    int recordIndex() const { return m_index; }
    void setRecordIndex(int index) { m_index = index; }
    bool isDeleted() const { return m_deleted; }
    void setDeleted(bool deleted) { m_deleted = deleted; }

    bool operator==(const QDbfRecord &other) const;
    bool operator!=(const QDbfRecord &other) const { return !(*this == other); }

private:
    QVector<QDbfField> m_fields;
    int m_index = -1;
    bool m_deleted = false;
};

} // namespace QDbf
