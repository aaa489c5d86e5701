#pragma once

#include "zvdb_global.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// One named parameter of a prepared statement. The name is the placeholder
// without its colon; the value is bound as it is, as an input parameter.
class ZVDB_EXPORT QueryBindValue
{
public:
    // 0 binds the value as it is. The query executor also keeps 2 (the value
    // names an option whose value is bound) and 3 (a list spread into one
    // placeholder each), so the kind is an int underneath: without a fixed
    // type those values would lie outside the enumeration's range.
    enum TypeQueryBind : int { Default = 0 };

    QueryBindValue(const QString &name = QString(), const QVariant &value = QVariant(),
                   const TypeQueryBind &bindType = Default);
    QueryBindValue(const QueryBindValue &other) = default;
    QueryBindValue(QueryBindValue &&other) noexcept = default;
    QueryBindValue &operator=(const QueryBindValue &other) = default;
    QueryBindValue &operator=(QueryBindValue &&other) noexcept = default;
    ~QueryBindValue() = default;

    QString name() const { return m_name; }
    QVariant value() const { return m_value; }
    TypeQueryBind bindType() const { return m_bindType; }
    void setName(const QString &name) { m_name = name; }
    void setValue(const QVariant &value) { m_value = value; }
    void setBindType(TypeQueryBind bindType) { m_bindType = bindType; }

    // {"n": name, "v": value}, and "t": the kind, when it is not 0 (fromMap keeps the kind without "t").
    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    static QList<QueryBindValue> bindValuesFromList(const QList<QVariant> &list);
    static QList<QVariant> bindValuesToList(const QList<QueryBindValue> &bindValues);

private:
    QString m_name;
    QVariant m_value;
    TypeQueryBind m_bindType = Default;
};

typedef QList<QueryBindValue> QueryBindValueList;

Q_DECLARE_METATYPE(QueryBindValue)
Q_DECLARE_METATYPE(QueryBindValueList)
