#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "fieldinfo.h"
#include "fieldshelper/fieldshelper.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"

#include <QList>
#include <QPair>
#include <QPointer>


// The procedure "displayedTableFields": the dialog
// "SelectDisplayedFieldsDialog" lists the table's fields and groups in its
// tree "ДеревоПолей", the displayed ones first in their order and ticked,
// the table's frozen columns disabled. Rows are dragged in the tree (for a
// table only within their own group) or moved with "Вверх"/"Вниз", and
// the order of the tree is what a save stores. The dialog asks through its
// userSignal: role 0 with {"items": its tree's items, "needCloseDialog"}
// stores the ticks and order (settings kinds 2 and 1 of the current user)
// and is answered by afterSave {"needCloseDialog", "saved"}; role 1 deletes
// them so that the default columns return. The table refreshes either way.
// Without a fields helper the fields and groups may come as lists
// ("settingFields", "settingFieldGroups"): nothing is stored and the
// caller's refresh method gets {"fields": [...], "groups": [...]}.
class VisibleFieldsSetupProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    VisibleFieldsSetupProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
    // The dialog of the latest execution while it is open (for tests).
    Q_INVOKABLE QObject *currentDialog() const { return runs.isEmpty() ? nullptr : runs.last().first.data(); }

signals:
    // {"needCloseDialog": as asked, "saved": bool} after every save request.
    void afterSave(QVariantMap result);

public slots:
    void on_saveDisplayedElementsSettings(int role, QVariant data);
    void on_clearDisplayedElementsSettings(int role, QVariant data);

private:
    // What one execution set: a dialog's requests apply to the table it
    // was opened for, not to that of a later dialog.
    struct Run
    {
        QPointer<FieldsHelper> fieldsHelper;
        ObjectPropertyPointer refreshReceiverProperty;
        ObjectPropertyPointer refreshMethodProperty;
    };
    Run runOf(QObject *from);
    void refresh(const Run &run, const QVariantMap *argument);
    static void moveCurrent(ObjectWidget *dialog, int step);

    QPointer<FieldsHelper> fieldsHelper;
    QList<FieldInfo> settingFields;
    QList<FieldInfo> settingFieldGroups;
    ObjectPropertyPointer refreshReceiverProperty;
    ObjectPropertyPointer refreshMethodProperty;
    QList<QPair<QPointer<ObjectWidget>, Run>> runs;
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
