/*
 * Turns bind values into variant maps and back, so that a list of them can travel as plain
 * QVariants. Both directions share the key constants below, and the list functions keep the order
 * of the elements.
 */
#include "querybindvalue.h"

namespace {
// A plain value named "id" holding 5 becomes {"n": "id", "v": 5}; changing a key makes maps
// written earlier unreadable.
const QString nameKey = QStringLiteral("n");
const QString valueKey = QStringLiteral("v");
// The kind travels only when it is not the plain one, so the map of a plain
// bind value keeps exactly its two keys.
const QString kindKey = QStringLiteral("t");
}

QueryBindValue::QueryBindValue(const QString &name, const QVariant &value,
                               const TypeQueryBind &bindType)
    : m_name(name), m_value(value), m_bindType(bindType)
{
}

QVariantMap QueryBindValue::toMap() const
{
    QVariantMap map;
    map.insert(nameKey, m_name);
    map.insert(valueKey, m_value);
    if (m_bindType != Default)
        map.insert(kindKey, int(m_bindType));
    return map;
}

void QueryBindValue::fromMap(const QVariantMap &map)
{
    // Missing keys raise no error: the name becomes empty and the value invalid.
    m_name = map.value(nameKey).toString();
    m_value = map.value(valueKey);
    if (map.contains(kindKey))
        m_bindType = TypeQueryBind(map.value(kindKey).toInt());
}

QueryBindValueList QueryBindValue::bindValuesFromList(const QList<QVariant> &list)
{
    QueryBindValueList result;
    result.reserve(list.size());
    for (const QVariant &element : list) {
        // A new object for each element: fromMap() leaves the kind alone when "t" is absent, so a
        // reused one would carry kind 3 of one element into the next plain one.
        QueryBindValue bindValue;
        bindValue.fromMap(element.toMap());
        result.append(bindValue);
    }
    return result;
}

QList<QVariant> QueryBindValue::bindValuesToList(const QueryBindValueList &bindValues)
{
    QList<QVariant> result;
    result.reserve(bindValues.size());
    for (const QueryBindValue &bindValue : bindValues)
        result.append(QVariant(bindValue.toMap()));
    return result;
}
