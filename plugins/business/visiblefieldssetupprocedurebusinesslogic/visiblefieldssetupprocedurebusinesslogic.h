#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "fieldshelper/fieldshelper.h"
#include "objects/objectwidget.h"

#include <QPointer>


// The procedure "displayedTableFields": the dialog
// "SelectDisplayedFieldsDialog" lists the table's fields, displayed ones
// first in their order and ticked; the user ticks, unticks and moves them.
// "Применить" stores the displayed fields and their order (settings kinds 2
// and 1 of the current user), "По умолчанию" deletes both and the unit's
// default columns return; the table refreshes either way. A dialog may as
// well send its requests through userSignal: role 0 with {"items": its
// tree's items, "needCloseDialog"} saves (answered by afterSave), role 1
// resets.
class VisibleFieldsSetupProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    VisibleFieldsSetupProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The stored form of a choice: alias -> {"order", "visible"} for every
    // row in the order given.
    static QVariantMap displayedFieldsMap(const QStringList &aliases, const QList<bool> &visible);

signals:
    // {"needCloseDialog": as asked, "saved": bool} after every save request.
    void afterSave(QVariantMap result);

public slots:
    void on_saveDisplayedElementsSettings(int role, QVariant data);
    void on_clearDisplayedElementsSettings(int role, QVariant data);
    void moveCurrent(int step);

private:
    // The save request of the dialog's own tree, as userSignal carries it.
    QVariantMap requestOfTree() const;

    int treeItemCounter = 1;
    QPointer<ObjectWidget> dialog;
    QPointer<FieldsHelper> fieldsHelper;
    QPointer<QObject> refreshReceiver;
    QString refreshMethod;
};

class VisibleFieldsSetupProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.VisibleFieldsSetupProcedureBusinessLogicCreator" FILE
                      "visiblefieldssetupprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
