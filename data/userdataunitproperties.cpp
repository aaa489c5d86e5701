#include "userdataunitproperties.h"

namespace {

const int pointerTypeId = qRegisterMetaType<UserDataUnitPropertiesPointer>("UserDataUnitPropertiesPointer");

QList<FieldInfo> fieldsFromVariant(const QVariant &value)
{
    QList<FieldInfo> result;
    const QVariantList list = value.toList();
    for (const QVariant &element : list) {
        FieldInfo field{QString(), QVariant(), QString(), QString()};
        field.fromMap(element.toMap());
        result.append(field);
    }
    return result;
}

} // namespace

UserDataUnitProperties::UserDataUnitProperties()
    : QObject(nullptr)
{
    Q_UNUSED(pointerTypeId);
}

UserDataUnitProperties::UserDataUnitProperties(const QVariantMap &map)
    : QObject(nullptr)
{
    fromMap(map);
}

UserDataUnitProperties::~UserDataUnitProperties() = default;

QVariantMap UserDataUnitProperties::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("p"), properties);
    map.insert(QStringLiteral("flist"), FieldInfo::fieldInfosToVariantList(fields));
    map.insert(QStringLiteral("fglist"), FieldInfo::fieldInfosToVariantList(fieldGroups));
    return map;
}

void UserDataUnitProperties::fromMap(const QVariantMap &map)
{
    properties = map.value(QStringLiteral("p")).toMap();
    fields = fieldsFromVariant(map.value(QStringLiteral("flist")));
    fieldGroups = fieldsFromVariant(map.value(QStringLiteral("fglist")));
}
