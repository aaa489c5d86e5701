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


// The procedure "sortTable": the window "setSortsDialog" shows the table's
// fields and groups with their displayed positions and hands the current
// sorts to its sort editor frame. The window raises its virtual signal
// "sortsSaved(QVariantList)" with the chosen keys, which are stored for the
// current user before the caller's refresh method runs; its userSignal with
// role 0 puts the data unit's own sorts into the sort editor frame
// "ФреймРедактораСортировки". Without a fields helper the fields, groups
// and sorts may come as lists ("settingFields", "settingFieldGroups",
// "settingSorts"); the window then gets "features" {"openedInEditor": true}
// and a save only calls the refresh method with the keys.
class SortSetupProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    SortSetupProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
    // The dialog of the latest execution while it is open (for tests).
    Q_INVOKABLE QObject *currentDialog() const { return runs.isEmpty() ? nullptr : runs.last().first.data(); }

private slots:
    void saveSorts(QVariantList sortsList);
    void resetToDefault(int role, QVariant data);

private:
    // What one execution set: the window it opened answers to it, so a
    // window left open is never applied to a later window's table.
    struct Run
    {
        QPointer<FieldsHelper> fieldsHelper;
        ObjectPropertyPointer refreshReceiverProperty;
        ObjectPropertyPointer refreshMethodProperty;
    };
    Run runOf(QObject *from);
    void addCurrentField(ObjectWidget *window);

    QPointer<FieldsHelper> fieldsHelper;
    QList<FieldInfo> settingFields;
    QList<FieldInfo> settingFieldGroups;
    QList<FieldInfo> settingSorts;
    ObjectPropertyPointer refreshReceiverProperty;
    ObjectPropertyPointer refreshMethodProperty;
    QList<QPair<QPointer<ObjectWidget>, Run>> runs;
};

class SortSetupProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SortSetupProcedureBusinessLogicCreator" FILE "sortsetupprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
