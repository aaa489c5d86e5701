#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "fieldshelper/fieldshelper.h"
#include "objects/objectwidget.h"
#include "fieldinfo.h"

#include <QPointer>


// The procedure "sortTable": the dialog "setSortsDialog" with the table's
// fields and the sort order editor. A double click (or "Добавить") puts
// the current field below the keys already chosen; "Применить" stores the
// keys (settings kind 3 of the current user) and refreshes the table;
// "По умолчанию" (or the dialog's userSignal with role 0) puts the data
// unit's own sorts into the sort editor, stored only by a later apply.
class SortSetupProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    SortSetupProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // Sort fields as the fields helper stores them.
    static QVariantList sortSettings(const QList<FieldInfo> &sorts);

public slots:
    void saveSorts(QVariantList sorts);
    void addCurrentField();

private slots:
    // Role 0: the default sorts into the sort editor of the dialog that
    // sent it; other roles, or no fields helper, do nothing.
    void resetToDefault(int role, QVariant data);

private:
    void putDefaultSorts(ObjectWidget *root);

    int treeItemCounter = 1;
    QPointer<ObjectWidget> dialog;
    QPointer<FieldsHelper> fieldsHelper;
    QPointer<QObject> refreshReceiver;
    QString refreshMethod;
    QList<FieldInfo> shownFields;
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
