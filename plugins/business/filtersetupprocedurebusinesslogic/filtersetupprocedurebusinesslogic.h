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

    // The dialog of the last run (tests and the road script look at it).
    ObjectWidget *currentDialog() const { return dialog.data(); }

signals:
    void addNewFieldInfoList(QList<FieldInfo> fieldInfoList);
    void addNewTreeItems(QVariantList treeItems, QVariantMap params);

public slots:
    void saveFilters(QVariantList filters);
    void onAfterExpandLinkField(FieldInfo linkFieldFieldInfo, QVariantMap linkFieldTreeItemData);

private:
    QList<FieldInfo> prepareLinkTableFields(const FieldInfo &link, FieldsHelper *helper);
    // The part tables (virtualParts false) or the virtual part tables of
    // the main dictionary: one row each in rows, their fields in fields.
    void preparePartTables(FieldsHelper *helper, QVariantList &rows, QList<FieldInfo> &fields, bool virtualParts);
    void wireDialog();
    void wireFieldTree(const QString &treeName);
    void addFieldToFilter(QTreeWidgetItem *item, const QString &treeName);
    void addOperatorToFilter(QTreeWidgetItem *item);
    void addOptionToFilter(QTreeWidgetItem *item);
    void addDataToFilter(const QVariantMap &data);

    // The operator tree (grouping operators, then the custom condition) and
    // the option tree; one column list serves both.
    QVariantList makeOperatorTreeItems() const;
    QVariantList makeCustomFilterTreeItems() const;
    QVariantList makeOptionTreeItems() const;
    QVariantList makeOperatorTreeColumns() const;
    void expandItem(QTreeWidgetItem *item, const QString &treeName);
    QHash<QString, FieldInfo> &preparedFieldsOf(const QString &treeName);

    int mainTreeItemCounter = 1;
    int partTablesTreeItemCounter = 1;
    QPointer<ObjectWidget> dialog;
    QPointer<FieldsHelper> fieldsHelper;
    QPointer<QObject> refreshReceiver;
    QString refreshMethod;
    QString mainTableMetaAlias;
    // The prepared fields of the two field trees by their row names.
    QHash<QString, FieldInfo> preparedFields;
    QHash<QString, FieldInfo> preparedPartFields;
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
