/*
 * Keeps the identities of the object, parent and virtual part that a form's data source stands
 * for, and looks up data sources and controllers by name in the form object tree. Both finders
 * choose their starting object by the same rule and cast what the search returns, so a match of
 * another type comes back as null. The refresh, link and exec steps are empty here and take effect
 * only in subclasses that override them.
 */
#include "objects/objectdatasource.h"

#include "objectdataunit.h"
#include "systemutils.h"
#include "objects/objects_p.h"

using zvobjects::codecText;

namespace {


// The object below which a data source or controller is looked for.
ObjectBase *searchStart(ObjectBase *object, bool fromRoot, bool fromObject)
{
    // A null object gives a null start, and both finders then return null without searching.
    if (!object)
        return nullptr;
    // fromObject is tested first, so it wins when fromRoot is true as well.
    if (fromObject)
        return object;
    return fromRoot ? object->getRootObject() : object->getComponentObject();
}

} // namespace

ObjectDataSource::ObjectDataSource()
{
    setObjectName(QStringLiteral("ObjectDataSource"));
}

ObjectDataSource::~ObjectDataSource() = default;

QString ObjectDataSource::getObjectClassAlias() const
{
    return codecText("ИсточникДанныхОбъекта");
}

ObjectHelper::ObjectInfo ObjectDataSource::getObjectInfo() const
{
    return objectInfo;
}

void ObjectDataSource::setObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo)
{
    objectInfo = _objectInfo;
}

void ObjectDataSource::setNewObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo)
{
    // Goes through the virtual setter, so a subclass that overrides setObjectInfo also sees
    // identities set this way.
    setObjectInfo(_objectInfo);
}

ObjectHelper::ObjectInfo ObjectDataSource::getParentObjectInfo() const
{
    return parentObjectInfo;
}

void ObjectDataSource::setParentObjectInfo(const ObjectHelper::ObjectInfo &_parentObjectInfo)
{
    parentObjectInfo = _parentObjectInfo;
}

void ObjectDataSource::setNewParentObjectInfo(const ObjectHelper::ObjectInfo &_parentObjectInfo)
{
    setParentObjectInfo(_parentObjectInfo);
}

ObjectHelper::ObjectInfo ObjectDataSource::getVirtualPartObjectInfo() const
{
    return virtualPartObjectInfo;
}

void ObjectDataSource::setVirtualPartObjectInfo(const ObjectHelper::ObjectInfo &_virtualPartObjectInfo)
{
    virtualPartObjectInfo = _virtualPartObjectInfo;
}

ObjectHelper::ObjectInfo ObjectDataSource::getUniqueObjectInfo() const
{
    ObjectBase *root = getRootObject();
    const QString rootName = root ? root->getObjectName() : QString();
    // A source named src under the root Orders gives Orders_src; without a root it gives _src. One
    // arg call fills in both parts, so a %1 inside a name is not replaced again.
    return ObjectHelper::ObjectInfo(QStringLiteral("%1_%2").arg(rootName, getObjectName()));
}

ObjectHelper::ObjectInfo ObjectDataSource::getUniqueObjectInfoForQueries() const
{
    // A source named src gives src_forQueries; the root's name takes no part.
    return ObjectHelper::ObjectInfo(getObjectName() + QStringLiteral("_forQueries"));
}

ObjectDataUnit *ObjectDataSource::getObjectDataUnit() const
{
    // The pointer is guarded, so this turns null once the unit is destroyed elsewhere.
    return objectDataUnit.data();
}

ObjectDataUnit *ObjectDataSource::getObjectDataUnitForQueries() const
{
    return objectDataUnitForQueries.data();
}

void ObjectDataSource::refreshDataSource()
{
}

void ObjectDataSource::linkDataSource()
{
}

ObjectDataSource *ObjectDataSource::findDataSource(ObjectBase *object, const QString &name, bool fromRoot,
                                                   bool fromObject)
{
    ObjectBase *start = searchStart(object, fromRoot, fromObject);
    if (!start)
        return nullptr;
    return qobject_cast<ObjectDataSource *>(
        start->findObjectInChildObjects(name, QStringLiteral("baseDataSource"), QStringLiteral(".")));
}

ObjectController::ObjectController()
{
    setObjectName(QStringLiteral("ObjectController"));
}

QString ObjectController::getObjectClassAlias() const
{
    return codecText("КонтроллерОбъекта");
}

void ObjectController::execController()
{
}

ObjectController *ObjectController::findController(ObjectBase *object, const QString &name, bool fromRoot,
                                                   bool fromObject)
{
    ObjectBase *start = searchStart(object, fromRoot, fromObject);
    if (!start)
        return nullptr;
    return qobject_cast<ObjectController *>(
        start->findObjectInChildObjects(name, QStringLiteral("baseController"), QStringLiteral(".")));
}
