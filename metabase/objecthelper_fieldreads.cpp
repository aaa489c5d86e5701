// Database reads of the field, option and feature model of the metabase
// (descriptions of objects and tables, link fields and tables, complex
// fields, commit registers, the objects of a functional feature, project
// settings). They are declared with the other virtual access points so
// that the application-server proxy can take them over; until that model
// is written they answer the empty value. The definitions here are weak:
// a definition of the same function in the model's own source replaces
// its fallback at link time, with no edit of this file.

#include "objecthelper.h"

#define ZV_FALLBACK __attribute__((weak))

ZV_FALLBACK QList<ObjectHelper::ObjectInfo> ObjectHelper::getCommitRegisters(DBSerial tableId)
{
    Q_UNUSED(tableId)
    return QList<ObjectInfo>();
}

ZV_FALLBACK QList<ObjectHelper::FunctionalFeatureChildObjectInfo> ObjectHelper::getFunctionalFeatureChilds(
    DBSerial functionalFeatureId)
{
    Q_UNUSED(functionalFeatureId)
    return QList<FunctionalFeatureChildObjectInfo>();
}

ZV_FALLBACK FieldInfo ObjectHelper::getObjectFromDb(QString objectAlias, const ObjectInfo &objectInfo,
                                        const ObjectInfo &parentObjectInfo, bool addToCache)
{
    Q_UNUSED(objectAlias)
    Q_UNUSED(objectInfo)
    Q_UNUSED(parentObjectInfo)
    Q_UNUSED(addToCache)
    return FieldInfo(QVariantMap());
}

ZV_FALLBACK QList<FieldInfo> ObjectHelper::getComplexFields(const FieldInfo &fieldInfo)
{
    Q_UNUSED(fieldInfo)
    return QList<FieldInfo>();
}

ZV_FALLBACK ObjectHelper::ObjectInfo ObjectHelper::getLinkTableFromDb(const ObjectInfo &objectInfo,
                                                          const ObjectInfo &linkedObjectInfo)
{
    Q_UNUSED(objectInfo)
    Q_UNUSED(linkedObjectInfo)
    return ObjectInfo();
}

ZV_FALLBACK FieldInfo ObjectHelper::getLinkFieldFromDb(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo)
{
    Q_UNUSED(objectInfo)
    Q_UNUSED(linkedObjectInfo)
    return FieldInfo(QVariantMap());
}

ZV_FALLBACK FieldInfo ObjectHelper::getPrimaryTableInfo(const FieldInfo &untouchableTableInfo)
{
    Q_UNUSED(untouchableTableInfo)
    return FieldInfo(QVariantMap());
}

ZV_FALLBACK QVariant ObjectHelper::getProjectSetting(QString settingName, QString connectionName)
{
    Q_UNUSED(settingName)
    Q_UNUSED(connectionName)
    return QVariant();
}

ZV_FALLBACK QList<FieldInfo> ObjectHelper::getTableFields(const ObjectInfo &tableObjectInfo, QVariantMap params)
{
    Q_UNUSED(tableObjectInfo)
    Q_UNUSED(params)
    return QList<FieldInfo>();
}

ZV_FALLBACK QList<FieldInfo> ObjectHelper::getTableFieldGroups(const ObjectInfo &tableObjectInfo, QVariantMap params)
{
    Q_UNUSED(tableObjectInfo)
    Q_UNUSED(params)
    return QList<FieldInfo>();
}
