// The filter editor procedure: the dialog with the table's field tree and
// the filter editor, link rows that open on demand, and the save.
#include "filtersetupprocedurebusinesslogic.h"

#include "fieldsetupdialog.h"
#include "fieldsetuprows.h"

#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "securityhelper.h"

#include <QApplication>
#include <QJsonDocument>
#include <QMetaObject>
#include <QTreeWidget>

using namespace zvfieldsetup;

namespace {

const char *const dialogName = "ОкноРедактораФильтров";
const char *const mainTreeName = "ДеревоОсновногоСправочника";
const char *const editorName = "РедакторФильтров";
const char *const operatorTreeName = "ДеревоОператоров";
const char *const optionTreeName = "ДеревоОпций";
const char *const partTreeName = "ДеревоТабличныхЧастейОсновногоСправочника";
const char *const partTreeFrameName = "КомпановщикДереваТабличныхЧастей";

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString toJson(const QVariantList &list)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact));
}

} // namespace

FilterSetupProcedureBusinessLogic::FilterSetupProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                     const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("FilterSetupProcedureBusinessLogic"));
}

void FilterSetupProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    FieldsHelper *helper = fieldsHelperOf(properties);
    if (!helper)
        return;
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    fieldsHelper = helper;
    refreshReceiver = refreshReceiverOf(properties);
    refreshMethod = refreshMethodOf(properties);
    const DataHelper::DataUnit unit = tableUnitOf(helper);
    mainTableMetaAlias = unit.tableMetaAlias;

    const QList<FieldInfo> mainFields = prepareMainFields(*helper);
    preparedFields.clear();
    for (const FieldInfo &field : mainFields)
        preparedFields.insert(field.properties.value(QStringLiteral("treeItemName")).toString(), field);

    ObjectPropertyList dialogProperties;
    dialogProperties << valueProperty(QStringLiteral("windowTitle"),
                                      text("Редактор фильтров: %1").arg(tableCaption(helper)));
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                      toJson(makeFieldTreeItems(mainFields, mainTreeItemCounter)),
                                      QStringList{text(mainTreeName)});
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                      toJson(makeOperatorTreeItems() + makeCustomFilterTreeItems()),
                                      QStringList{text(operatorTreeName)});
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"), toJson(makeOptionTreeItems()),
                                      QStringList{text(optionTreeName)});

    // The part tables and then the virtual part tables, each a row with
    // its fields beneath; the tree is shown only when there are fields.
    QVariantList partRows;
    QList<FieldInfo> partFields;
    preparePartTables(helper, partRows, partFields, false);
    preparePartTables(helper, partRows, partFields, true);
    preparedPartFields.clear();
    for (const FieldInfo &field : qAsConst(partFields))
        preparedPartFields.insert(field.properties.value(QStringLiteral("treeItemName")).toString(), field);
    QStringList fieldTrees{text(mainTreeName)};
    if (!partFields.isEmpty()) {
        dialogProperties << valueProperty(QStringLiteral("visible"), true, QStringList{text(partTreeFrameName)});
        dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                          toJson(partRows + makeFieldTreeItems(partFields, partTablesTreeItemCounter)),
                                          QStringList{text(partTreeName)});
        fieldTrees << text(partTreeName);
    }
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetColumns"), toJson(fieldTreeColumns()), fieldTrees);
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetColumns"), toJson(makeOperatorTreeColumns()),
                                      QStringList{text(operatorTreeName), text(optionTreeName)});
    dialogProperties << valueProperty(QStringLiteral("settingFilters"), helper->getFilters());
    auto *allFields = new ObjectFieldsProperty(QStringLiteral("allFields"), mainFields + partFields);
    allFields->privateProperty = false;
    dialogProperties << ObjectPropertyPointer(allFields);
    dialogProperties << valueProperty(QStringLiteral("filtersTableName"), helper->getTableSettingName(QString()));
    const QVariantMap params = helper->getDataSourceParams();
    if (params.contains(QStringLiteral("countMetaQueryStr")))
        dialogProperties << valueProperty(QStringLiteral("countMetaQueryStr"),
                                          params.value(QStringLiteral("countMetaQueryStr")));
    dialogProperties << valueProperty(QStringLiteral("modal"),
                                      objectHelper ? objectHelper->checkProperty(properties, QStringLiteral("modal"), false)
                                                   : false,
                                      QStringList(), true);
    dialogProperties << valueProperty(QStringLiteral("tableMetaAlias"), unit.tableMetaAlias);
    dialogProperties << valueProperty(QStringLiteral("tableTypeMetaAlias"), unit.tableTypeMetaAlias);
    for (const char *name : {"refreshReceiver", "refreshMethod", "fieldsHelperObject"}) {
        if (const ObjectPropertyPointer incoming = findIncoming(properties, QLatin1String(name)))
            dialogProperties << incoming;
    }

    if (dialog)
        closeDialog(dialog);
    // A project's own "setFiltersDialog.<table alias>" comes before the
    // generic dialog.
    const QString objectClass = dialogClass(QStringLiteral("setFiltersDialog"), helper);
    dialog = createDialog(text(dialogName), objectClass, dialogProperties);
    if (dialog) {
        ZV_LOG(Log::Messages) << "FilterSetupProcedureBusinessLogic::Dialog" << objectClass;
        wireDialog();
    } else {
        ZV_LOG(Log::Messages) << "FilterSetupProcedureBusinessLogic::No dialog component" << objectClass;
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    showDialog(dialog);
}

void FilterSetupProcedureBusinessLogic::wireDialog()
{
    ObjectWidget *editor = partOf(dialog, text(editorName));
    if (editor) {
        connect(editor, SIGNAL(sendFilters(QVariantList)), this, SLOT(saveFilters(QVariantList)));
        connect(this, SIGNAL(addNewFieldInfoList(QList<FieldInfo>)), editor, SLOT(onAddNewFieldInfoList(QList<FieldInfo>)));
        // The bin beside the editor: shown while an element is lifted, a
        // release over it deletes the element.
        if (ObjectWidget *bin = partOf(dialog, text("КорзинаФильтров"))) {
            connect(editor, SIGNAL(changeTrashBoxVisible(bool)), bin, SLOT(trashBoxVisibleChanged(bool)));
            connect(bin, SIGNAL(mouseReleaseOnTrashBox()), editor, SLOT(on_mouseReleaseOnTrashBox()));
            connect(bin, SIGNAL(enterOnTrashBox()), editor, SLOT(on_enterOnTrashBox()));
            connect(bin, SIGNAL(leaveFromTrashBox()), editor, SLOT(on_leaveFromTrashBox()));
        }
    }
    wireFieldTree(text(mainTreeName));
    wireFieldTree(text(partTreeName));
    if (QTreeWidget *tree = treeOf(dialog, text(operatorTreeName))) {
        tree->setDragEnabled(false);
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem *item, int) { addOperatorToFilter(item); });
    }
    if (QTreeWidget *tree = treeOf(dialog, text(optionTreeName))) {
        tree->setDragEnabled(false);
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem *item, int) { addOptionToFilter(item); });
        // Enter on a row found by typing its first letters, as a double click.
        connect(tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item, int) {
            if (QApplication::mouseButtons() == Qt::NoButton)
                addOptionToFilter(item);
        });
    }
}

// A double click on a field row adds a condition for the field, opening a
// link row adds the fields of the dictionary it refers to.
void FilterSetupProcedureBusinessLogic::wireFieldTree(const QString &treeName)
{
    QTreeWidget *tree = treeOf(dialog, treeName);
    if (!tree)
        return;
    tree->setDragEnabled(false);
    new LinkRowsClosedOnShow(tree);
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this, treeName](QTreeWidgetItem *item, int) { addFieldToFilter(item, treeName); });
    connect(tree, &QTreeWidget::itemExpanded, this,
            [this, treeName](QTreeWidgetItem *item) { expandItem(item, treeName); });
}

QHash<QString, FieldInfo> &FilterSetupProcedureBusinessLogic::preparedFieldsOf(const QString &treeName)
{
    return treeName == text(partTreeName) ? preparedPartFields : preparedFields;
}

void FilterSetupProcedureBusinessLogic::preparePartTables(FieldsHelper *helper, QVariantList &rows,
                                                          QList<FieldInfo> &fields, bool virtualParts)
{
    if (!helper || !objectHelper || !objectDataHelper)
        return;
    const ObjectHelper::ObjectInfo mainTable = tableObjectInfo(helper);
    if (mainTable.objectId == 0)
        return;
    const QString container = virtualParts ? QStringLiteral("virtual_part_tables") : QStringLiteral("part_tables");
    const QString purpose = virtualParts ? QStringLiteral("virtual_part_table") : QStringLiteral("part_table");
    const QList<ObjectHelper::ObjectInfo> parts =
        objectHelper->findObjectChilds(ObjectHelper::ObjectInfo(container, mainTable.objectId),
                                       ObjectHelper::ObjectInfo(purpose), false, DBUtils::defaultConnectionName);
    for (const ObjectHelper::ObjectInfo &part : parts) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        const FieldInfo description = objectHelper->getObject(QString(), part, ObjectHelper::ObjectInfo());
        if (description.isEmpty()
            || !partTableOffered(description.properties.value(QStringLiteral("ps")).toString()))
            continue;
        const QString alias =
            objectHelper->fillObjectAlias(part, ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName);
        if (alias.isEmpty())
            continue;
        // A virtual part table shows the rows of another table that link
        // to the main record: its fields are that table's.
        ObjectHelper::ObjectInfo content = part;
        QString linkFieldMetaAlias;
        if (virtualParts) {
            linkFieldMetaAlias = objectHelper->getLinkField(mainTable, part).fieldMetaAlias;
            content = objectHelper->getLinkTable(mainTable, part);
            if (content.objectId == 0 || linkFieldMetaAlias.isEmpty())
                continue;
        }
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            content, virtualParts ? ObjectHelper::ObjectInfo(QStringLiteral("*")) : ObjectHelper::ObjectInfo(),
            ObjectHelper::ObjectInfo());
        if (!unit)
            continue;
        if (virtualParts)
            unit->setVirtualPartObjectInfo(part);
        if (!unit->isRefreshed())
            unit->refresh(false);
        const DataHelper::DataUnit *data = unit->getDataUnit();
        if (!data)
            continue;
        const QString caption = virtualParts
                                    ? objectHelper->fillObjectCaption(part, false, DBUtils::defaultConnectionName)
                                    : data->titleForOneCaption.trimmed();
        QList<FieldInfo> tableFields = unit->getObjectFields(false);
        if (virtualParts) {
            // A condition reads the rows from the table they live in.
            const QString rowsTable = objectHelper->fillObjectAlias(content, ObjectHelper::ObjectInfo(), false,
                                                                    DBUtils::defaultConnectionName);
            for (FieldInfo &field : tableFields)
                field.tableMetaAlias = rowsTable;
        }
        rows << partTableTreeItem(partTablesTreeItemCounter++, alias, caption);
        fields << preparePartTableFields(alias, caption, mainTableMetaAlias, tableFields,
                                         unit->getObjectFieldGroups(), virtualParts ? alias : QString(),
                                         linkFieldMetaAlias);
    }
}

QVariantList FilterSetupProcedureBusinessLogic::makeOperatorTreeItems() const
{
    return operatorTreeItems(ObjectBase::getAllOperators());
}

QVariantList FilterSetupProcedureBusinessLogic::makeCustomFilterTreeItems() const
{
    return customFilterTreeItems();
}

QVariantList FilterSetupProcedureBusinessLogic::makeOptionTreeItems() const
{
    return objectHelper ? optionTreeItems(objectHelper->getOptions(), SecurityHelper::currentUserIsAdministrator())
                        : QVariantList();
}

QVariantList FilterSetupProcedureBusinessLogic::makeOperatorTreeColumns() const
{
    return operatorTreeColumns();
}

// A double click on an operator row adds a group of that operator to the
// editor, on "Произвольный" a custom condition.
void FilterSetupProcedureBusinessLogic::addOperatorToFilter(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString name = item->data(0, treeNameRole).toString();
    for (const QVariant &row : makeOperatorTreeItems() + makeCustomFilterTreeItems()) {
        if (row.toMap().value(QStringLiteral("name")).toString() == name) {
            addDataToFilter(row.toMap().value(QStringLiteral("data")).toMap());
            return;
        }
    }
}

// A double click on an option row makes the option the value of the
// condition the user works in (the editor checks the option).
void FilterSetupProcedureBusinessLogic::addOptionToFilter(QTreeWidgetItem *item)
{
    ObjectWidget *editor = partOf(dialog, text(editorName));
    if (!item || !editor)
        return;
    const QString name = item->data(0, treeNameRole).toString();
    bool applied = false;
    QMetaObject::invokeMethod(editor, "applyOptionToCurrentElement", Q_RETURN_ARG(bool, applied),
                              Q_ARG(QString, name));
    if (!applied && systemUtils)
        systemUtils->showWarningMessage(text("Опция задает значение условия на поле."),
                                        text("Добавьте условие двойным щелчком по полю слева, затем выберите опцию."),
                                        QString(), text("Значение из опции"));
}

void FilterSetupProcedureBusinessLogic::addDataToFilter(const QVariantMap &data)
{
    ObjectWidget *editor = partOf(dialog, text(editorName));
    if (!editor)
        return;
    const QVariantList drop{QVariantMap{
        {QStringLiteral("columnsData"), QVariantList{QVariantMap{{QStringLiteral("data"), data}}}}}};
    QVariantMap mime{{QStringLiteral("mime_json"), toJson(drop)}};
    QMetaObject::invokeMethod(editor, "addFilterElementFromData", Q_ARG(QVariantMap, mime));
}

void FilterSetupProcedureBusinessLogic::addFieldToFilter(QTreeWidgetItem *item, const QString &treeName)
{
    if (!item)
        return;
    const QString name = item->data(0, treeNameRole).toString();
    const QHash<QString, FieldInfo> &prepared = preparedFieldsOf(treeName);
    if (!prepared.contains(name))
        return;
    const FieldInfo field = prepared.value(name);
    if (field.properties.value(QStringLiteral("isGroup")).toBool())
        return;
    addDataToFilter(rowData(field, mainTableMetaAlias));
}

void FilterSetupProcedureBusinessLogic::expandItem(QTreeWidgetItem *item, const QString &treeName)
{
    if (!item || item->childCount() != 1
        || !item->child(0)->data(0, treeNameRole).toString().startsWith(QLatin1String("dummy_")))
        return;
    const QString name = item->data(0, treeNameRole).toString();
    QHash<QString, FieldInfo> &prepared = preparedFieldsOf(treeName);
    if (!prepared.contains(name))
        return;
    // While the dialog fills its trees (before it is shown) a tree opens
    // its group rows by itself; a link row is opened by the user only, so
    // building the dialog never reads the dictionaries links refer to.
    if (!item->treeWidget() || !item->treeWidget()->isVisible()) {
        item->setExpanded(false);
        return;
    }
    ZV_LOG(Log::Messages) << "FilterSetupProcedureBusinessLogic::Link row opened" << treeName << name;
    delete item->takeChild(0);
    QVariantMap rowMap{{QStringLiteral("name"), name},
                       {QStringLiteral("id"), item->data(0, Qt::UserRole)},
                       {QStringLiteral("treeName"), treeName}};
    const QList<FieldInfo> fields = prepareLinkTableFields(prepared.value(name), fieldsHelper);
    // Each tree numbers its rows from its own counter.
    const QVariantList rows = makeFieldTreeItems(
        fields, treeName == text(partTreeName) ? partTablesTreeItemCounter : mainTreeItemCounter);
    for (const FieldInfo &field : fields)
        prepared.insert(field.properties.value(QStringLiteral("treeItemName")).toString(), field);
    QHash<QString, QTreeWidgetItem *> parents{{name, item}};
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        QTreeWidgetItem *parent = parents.value(row.value(QStringLiteral("group")).toString(), item);
        auto *child = new QTreeWidgetItem(parent);
        const QVariantList columns = row.value(QStringLiteral("columns")).toList();
        for (int j = 0; j < columns.size(); ++j) {
            child->setText(j, columns.at(j).toMap().value(QStringLiteral("caption")).toString());
            child->setData(j, treeNameRole, row.value(QStringLiteral("name")));
        }
        child->setData(0, Qt::UserRole, row.value(QStringLiteral("id")));
        if (row.value(QStringLiteral("isGroup")).toBool())
            parents.insert(row.value(QStringLiteral("name")).toString(), child);
    }
    // The row lost its only child for a moment, which closed it.
    item->setExpanded(true);
    emit addNewFieldInfoList(fields);
    emit addNewTreeItems(rows, QVariantMap{{QStringLiteral("linkFieldTreeItemName"), name},
                                           {QStringLiteral("linkFieldTreeItemId"), rowMap.value(QStringLiteral("id"))},
                                           {QStringLiteral("treeName"), treeName}});
}

QList<FieldInfo> FilterSetupProcedureBusinessLogic::prepareLinkTableFields(const FieldInfo &link, FieldsHelper *helper)
{
    if (!helper || !objectHelper || !canExpandLink(link))
        return QList<FieldInfo>();
    const DBSerial tableId = link.properties.value(QStringLiteral("ltid")).toULongLong();
    const QString purpose =
        objectHelper->getDataUnit(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), tableId), ObjectHelper::ObjectInfo());
    const ObjectHelper::ObjectInfo linked(purpose, tableId);
    QList<FieldInfo> fields = objectHelper->getObjectFields(linked);
    QStringList displayed;
    if (dataHelper && dataHelper->findDataUnit(purpose).tableMetaAlias == mainTableMetaAlias) {
        for (const FieldInfo &field : helper->getDisplayedFieldsList())
            displayed << field.fieldMetaAlias;
        fields = helper->getReloadedFields(fields);
    }
    return prepareLinkedFields(link, fields, displayed, objectHelper->getObjectFieldGroups(linked));
}

void FilterSetupProcedureBusinessLogic::onAfterExpandLinkField(FieldInfo linkFieldFieldInfo,
                                                               QVariantMap linkFieldTreeItemData)
{
    if (!fieldsHelper)
        return;
    const bool mainTree = linkFieldTreeItemData.value(QStringLiteral("treeName")).toString() == text(mainTreeName);
    const QList<FieldInfo> fields = prepareLinkTableFields(linkFieldFieldInfo, fieldsHelper);
    const QVariantList rows = makeFieldTreeItems(fields, mainTree ? mainTreeItemCounter : partTablesTreeItemCounter);
    emit addNewFieldInfoList(fields);
    emit addNewTreeItems(rows, QVariantMap{{QStringLiteral("linkFieldTreeItemName"), linkFieldTreeItemData.value(QStringLiteral("name"))},
                                           {QStringLiteral("linkFieldTreeItemId"), linkFieldTreeItemData.value(QStringLiteral("id"))},
                                           {QStringLiteral("treeName"), linkFieldTreeItemData.value(QStringLiteral("treeName"))}});
}

void FilterSetupProcedureBusinessLogic::saveFilters(QVariantList filters)
{
    if (!fieldsHelper)
        return;
    fieldsHelper->saveFilters(filters);
    callRefresh(refreshReceiver, refreshMethod);
    closeDialog(dialog);
}

// ---- the creator -------------------------------------------------------------------------------

QString FilterSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString FilterSetupProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("filterTable");
}

BaseBusinessLogic *FilterSetupProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                    const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new FilterSetupProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
