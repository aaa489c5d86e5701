#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "fieldshelper/fieldshelper.h"
#include "objects/objectwidget.h"
#include "fieldinfo.h"

#include <QHash>
#include <QPointer>
#include <QVariantList>

class QTreeWidgetItem;

// The procedure "filterTable": the filter editor of a table. It shows the
// dialog "setFiltersDialog" (or "setFiltersDialog.<table alias>" when a
// project registers one) with the table's fields and those of its part
// tables (link rows open on demand), the grouping operators and the
// project's options, stores the filters the dialog sends through the
// table's fields helper and has the table refresh itself.
class FilterSetupProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    FilterSetupProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The dialog of the last run (tests look at it through the plug-in).
    Q_INVOKABLE QObject *currentDialog() const { return lastDialog.data(); }

signals:
    void addNewFieldInfoList(QList<FieldInfo> fieldInfoList);
    void addNewTreeItems(QVariantList treeItems, QVariantMap params);

public slots:
    // Both are reached through the dialog's "connect" properties: the
    // dialog that sent the signal names the table (its "fieldsHelperObject")
    // and the caller to refresh, so one procedure serves any number of
    // dialogs, each for its own table.
    void saveFilters(QVariantList filters);
    void onAfterExpandLinkField(FieldInfo linkFieldFieldInfo, QVariantMap linkFieldTreeItemData);

private:
    // What a run keeps for its dialog while that dialog lives: the table's
    // fields helper and the prepared fields of the two field trees by their
    // row names (the double clicks and the link rows of that dialog).
    struct DialogState
    {
        QPointer<FieldsHelper> fieldsHelper;
        QString mainTableMetaAlias;
        QHash<QString, FieldInfo> preparedFields;
        QHash<QString, FieldInfo> preparedPartFields;
    };

    QList<FieldInfo> prepareLinkTableFields(const FieldInfo &link, FieldsHelper *helper,
                                            const QString &mainTableMetaAlias);
    // The part tables (virtualParts false) or the virtual part tables of
    // the main dictionary: one row each in rows, their fields in fields.
    void preparePartTables(FieldsHelper *helper, const QString &mainTableMetaAlias, QVariantList &rows,
                           QList<FieldInfo> &fields, bool virtualParts);
    void wireDialog(ObjectWidget *dialog);
    void wireFieldTree(ObjectWidget *dialog, const QString &treeName);
    void addFieldToFilter(ObjectWidget *dialog, QTreeWidgetItem *item, const QString &treeName);
    void addOperatorToFilter(ObjectWidget *dialog, QTreeWidgetItem *item);
    void addOptionToFilter(ObjectWidget *dialog, QTreeWidgetItem *item);
    void addDataToFilter(ObjectWidget *dialog, const QVariantMap &data);
    // The fields helper of the filter dialog whose part sent a signal, or
    // nullptr when the sender is no part of a filter dialog or its table is
    // gone; root is set to the dialog's root object widget.
    FieldsHelper *senderFieldsHelper(ObjectWidget **root) const;

    // The operator tree (grouping operators, then the custom condition) and
    // the option tree; one column list serves both.
    QVariantList makeOperatorTreeItems() const;
    QVariantList makeCustomFilterTreeItems() const;
    QVariantList makeOptionTreeItems() const;
    QVariantList makeOperatorTreeColumns() const;
    void expandItem(ObjectWidget *dialog, QTreeWidgetItem *item, const QString &treeName);

    int mainTreeItemCounter = 1;
    int partTablesTreeItemCounter = 1;
    QPointer<ObjectWidget> lastDialog;
    // The dialog whose link row is being opened while its fields are sent.
    QPointer<ObjectWidget> expandingDialog;
    QHash<const QObject *, DialogState> dialogStates;
};

class FilterSetupProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.FilterSetupProcedureBusinessLogicCreator" FILE "filtersetupprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
