#pragma once

#include "objects/objectbase.h"
#include "objecthelper.h"

#include <QPointer>

class ObjectDataUnit;

// The non-visual form object that stands for a data source inside a form:
// the identities of the shown object, its parent and a virtual part, and the
// data units it observes (never owns).
class ZVMETAGUI_EXPORT ObjectDataSource : public ObjectBase
{
    Q_OBJECT

public:
    ObjectDataSource();
    ~ObjectDataSource() override;

    static ObjectDataSource *findDataSource(ObjectBase *object, const QString &name, bool fromRoot, bool fromObject);

public slots:
    QString getObjectClassAlias() const override;
    virtual ObjectHelper::ObjectInfo getObjectInfo() const;
    virtual void setObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo);
    virtual void setNewObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo);
    virtual ObjectHelper::ObjectInfo getParentObjectInfo() const;
    virtual void setParentObjectInfo(const ObjectHelper::ObjectInfo &_parentObjectInfo);
    virtual void setNewParentObjectInfo(const ObjectHelper::ObjectInfo &_parentObjectInfo);
    virtual ObjectHelper::ObjectInfo getVirtualPartObjectInfo() const;
    virtual void setVirtualPartObjectInfo(const ObjectHelper::ObjectInfo &_virtualPartObjectInfo);
    virtual ObjectHelper::ObjectInfo getUniqueObjectInfo() const;
    virtual ObjectHelper::ObjectInfo getUniqueObjectInfoForQueries() const;
    virtual ObjectDataUnit *getObjectDataUnit() const;
    virtual ObjectDataUnit *getObjectDataUnitForQueries() const;
    virtual void refreshDataSource();
    virtual void linkDataSource();

protected:
    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    ObjectHelper::ObjectInfo virtualPartObjectInfo;
    QPointer<ObjectDataUnit> objectDataUnit;
    QPointer<ObjectDataUnit> objectDataUnitForQueries;
};

// The non-visual form object that stands for the form controller.
class ZVMETAGUI_EXPORT ObjectController : public ObjectBase
{
    Q_OBJECT

public:
    ObjectController();

    static ObjectController *findController(ObjectBase *object, const QString &name, bool fromRoot, bool fromObject);

public slots:
    QString getObjectClassAlias() const override;
    virtual void execController();
};
