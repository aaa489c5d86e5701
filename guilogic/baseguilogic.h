#pragma once

#include "zvguilogic_global.h"

#include "basebusinesslogic.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"

#include <QList>
#include <QObject>
#include <QString>

class ObjectBase;
class ObjectBaseTemplate;

// The GUI logic of one metadata object under one parent object. It answers
// "SHOW" by building the object's form from the template that the object's
// business logic supplies, or by refreshing the unique form that is already
// open; it keeps the forms it built, deletes them on request or when their
// controller closes them, and asks their controllers before the program ends.
class ZVGUILOGIC_EXPORT BaseGuiLogic : public QObject
{
    Q_OBJECT

public:
    typedef ObjectHelper::ObjectInfo ObjectInfo;

    BaseGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~BaseGuiLogic() override;

    // Finds or creates the GUI logic of the pair (rights checked) and runs
    // the operation on it; the GUI logic (owned by the cache) or null.
    static BaseGuiLogic *executeOperation(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                          const QString &operation, const ObjectPropertyList &properties);

    virtual ObjectInfo getObjectInfo();
    virtual void setObjectInfo(const ObjectInfo &_objectInfo);
    virtual ObjectInfo getParentObjectInfo();
    virtual void setParentObjectInfo(const ObjectInfo &_parentObjectInfo);
    virtual QString fillObjectAlias();
    virtual QString fillObjectTypeAlias();
    virtual QString generateObjectBaseTemplateFileName(unsigned int kind, const QString &name,
                                                       const QString &objectAlias);
    virtual ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &properties);
    virtual QList<BaseBusinessLogic::ChildItem> getObjectChildTemplates(const ObjectPropertyList &properties);
    virtual void executeOperation(const QString &_operation, const ObjectPropertyList &properties);
    virtual void operationFinished(const QString &_operation, const ObjectOperationResult &result,
                                   const ObjectPropertyList &properties);

    // False when a controller of an open form was told to keep its form
    // (the user cancelled, or saving failed).
    bool findAndCloseDialogs();
    // The oldest live form of that object class, or null.
    ObjectWidget *findObjectWidget(const QString &objectWidgetClass);
    // The forms built so far, oldest first (entries of deleted forms are null).
    QList<ObjectWidgetPointer> getObjectWidgets() const { return objectWidgets; }

    QString getOperation() const { return operation; }
    ObjectPropertyList getOperationProperties() const { return operationProperties; }

    ObjectOperationResult operationResult;

private slots:
    void deleteObject(ObjectBase *object);
    // A form whose window has closed: out of the list at once (a unique
    // "SHOW" must not take it again), deleted once the event that closed it
    // is over (a double click choosing a record closes its list from inside
    // the list view's own handler).
    void deleteClosedObject(ObjectBase *object);

private:
    // True when the form stays open (not a message shown and deleted).
    bool buildForm(ObjectBaseTemplate *objectTemplate, const ObjectPropertyList &properties);

    ObjectInfo objectInfo;
    ObjectInfo parentObjectInfo;
    QList<ObjectWidgetPointer> objectWidgets;
    QString operation;
    ObjectPropertyList operationProperties;
};
