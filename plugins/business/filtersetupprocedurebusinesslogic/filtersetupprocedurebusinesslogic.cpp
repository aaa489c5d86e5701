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

// Widget names serve twice: as targets of the properties prepared for the dialog, and as keys for
// finding its parts again once it exists. A name changed here but not in the dialog's description
// leaves that part unfilled and unwired.
const char *const dialogName = "ОкноРедактораФильтров";
const char *const mainTreeName = "ДеревоОсновногоСправочника";
const char *const editorName = "РедакторФильтров";
const char *const operatorTreeName = "ДеревоОператоров";
const char *const optionTreeName = "ДеревоОпций";
const char *const partTreeName = "ДеревоТабличныхЧастейОсновногоСправочника";
const char *const partTreeFrameName = "КомпановщикДереваТабличныхЧастей";

// The literals hold Cyrillic text as UTF-8 bytes, so they are decoded explicitly; this source has
// to stay saved as UTF-8.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Rows, columns and the editor's drop payload all travel as compact JSON text. An empty list gives
// "[]".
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

// The operation name is ignored: everything the run needs comes from the properties. The dialog's
// state and properties are built first, then the dialog is created, wired, refreshed and shown, in
// that order.
void FilterSetupProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    // The helper is the source of the fields, the current filters and the table's identity.
    // Without it there is nothing to edit, so the run ends here, after closing the wait dialog it
    // has just opened.
    FieldsHelper *helper = fieldsHelperOf(properties);
    if (!helper) {
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        return;
    }
    // Filled locally and put into dialogStates only when a dialog has really been created, so a
    // failed creation leaves no entry behind.
    DialogState state;
    state.fieldsHelper = helper;
    const DataHelper::DataUnit unit = tableUnitOf(helper);
    state.mainTableMetaAlias = unit.tableMetaAlias;

    const QList<FieldInfo> mainFields = prepareMainFields(*helper);
    // Keyed by treeItemName because a tree row carries just that name under treeNameRole; double
    // clicks and row openings find the field again through it.
    for (const FieldInfo &field : mainFields)
        state.preparedFields.insert(field.properties.value(QStringLiteral("treeItemName")).toString(), field);

    ObjectPropertyList dialogProperties;
    dialogProperties << valueProperty(QStringLiteral("windowTitle"),
                                      text("Редактор фильтров: %1").arg(tableCaption(helper)));
    // The third argument names the widget inside the dialog that gets the property. Three trees
    // can therefore each receive their own "baseTreeWidgetRows" in one property list.
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                      toJson(makeFieldTreeItems(mainFields, mainTreeItemCounter)),
                                      QStringList{text(mainTreeName)});
    // addOperatorToFilter rebuilds this same pair of lists to find the clicked row by name, so a
    // kind of row added here has to be added there as well.
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                      toJson(makeOperatorTreeItems() + makeCustomFilterTreeItems()),
                                      QStringList{text(operatorTreeName)});
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"), toJson(makeOptionTreeItems()),
                                      QStringList{text(optionTreeName)});

    // The part tables and then the virtual part tables, each a row with
    // its fields beneath; the tree is shown only when there are fields.
    QVariantList partRows;
    QList<FieldInfo> partFields;
    // Both passes append to the same two lists. Each table row takes a number from
    // partTablesTreeItemCounter, and the field rows are made only afterwards from the advanced
    // counter, so table rows and field rows draw on one sequence.
    preparePartTables(helper, state.mainTableMetaAlias, partRows, partFields, false);
    preparePartTables(helper, state.mainTableMetaAlias, partRows, partFields, true);
    for (const FieldInfo &field : qAsConst(partFields))
        state.preparedPartFields.insert(field.properties.value(QStringLiteral("treeItemName")).toString(), field);
    // Collects the trees that share the field columns. The part tree joins only when it has
    // fields, so a hidden tree gets neither rows nor columns.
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
    // The filters already set for the table, from which the editor starts.
    dialogProperties << valueProperty(QStringLiteral("settingFilters"), helper->getFilters());
    // Main and part fields go in one list, since a condition may stand on either kind. The raw
    // pointer is needed just to clear privateProperty before the object is handed to
    // ObjectPropertyPointer.
    auto *allFields = new ObjectFieldsProperty(QStringLiteral("allFields"), mainFields + partFields);
    allFields->privateProperty = false;
    dialogProperties << ObjectPropertyPointer(allFields);
    dialogProperties << valueProperty(QStringLiteral("filtersTableName"), helper->getTableSettingName(QString()));
    // The count query is passed on only when the data source defines one; otherwise the dialog
    // gets no such property at all, rather than an empty one.
    const QVariantMap params = helper->getDataSourceParams();
    if (params.contains(QStringLiteral("countMetaQueryStr")))
        dialogProperties << valueProperty(QStringLiteral("countMetaQueryStr"),
                                          params.value(QStringLiteral("countMetaQueryStr")));
    // The caller decides whether the dialog is modal; it is not modal when the caller says nothing
    // or when there is no objectHelper to ask.
    dialogProperties << valueProperty(QStringLiteral("modal"),
                                      objectHelper ? objectHelper->checkProperty(properties, QStringLiteral("modal"), false)
                                                   : false,
                                      QStringList(), true);
    dialogProperties << valueProperty(QStringLiteral("tableMetaAlias"), unit.tableMetaAlias);
    dialogProperties << valueProperty(QStringLiteral("tableTypeMetaAlias"), unit.tableTypeMetaAlias);
    // Passed through unchanged, so that they stay readable from the dialog's own properties:
    // saveFilters takes the refresh receiver and method from there, long after this call has
    // ended. Properties the caller did not send are skipped.
    for (const char *name : {"refreshReceiver", "refreshMethod", "fieldsHelperObject"}) {
        if (const ObjectPropertyPointer incoming = findIncoming(properties, QLatin1String(name)))
            dialogProperties << incoming;
    }
    // The dialog's accepted filters and its opened link rows come to this
    // procedure; the dialog that sends them says which table they are for.
    dialogProperties << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("filtersSaved(QVariantList)"), text(dialogName),
        QStringLiteral("1saveFilters(QVariantList)"), this, true));
    // Both connections are made from signature text. The leading "1" is what Qt's SLOT() macro
    // puts before a slot, and the parameter types must match the slot's declaration literally.
    // Renaming the slot or changing its parameters still compiles, but the connection is then lost
    // at run time.
    dialogProperties << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("onAfterExpandLinkFieldSignal(FieldInfo,QVariantMap)"), text(dialogName),
        QStringLiteral("1onAfterExpandLinkField(FieldInfo,QVariantMap)"), this, true));

    // A project's own "setFiltersDialog.<table alias>" comes before the
    // generic dialog. An earlier dialog (of another table) stays as it is.
    const QString objectClass = dialogClass(QStringLiteral("setFiltersDialog"), helper);
    // Held in a QPointer because the dialog may be closed and deleted while refreshWidget or
    // showWidget is running; that is why each later step tests it again.
    QPointer<ObjectWidget> dialog = createDialog(text(dialogName), objectClass, dialogProperties);
    if (dialog) {
        ZV_LOG(Log::Messages) << "FilterSetupProcedureBusinessLogic::Dialog" << objectClass;
        lastDialog = dialog;
        // Must come before the refresh: the field tree handlers ignore a dialog that has no entry
        // here, and a modal dialog is already in use during its refresh.
        dialogStates.insert(dialog.data(), state);
        // By the time destroyed arrives the widget part of the object is gone, so the pointer
        // serves purely as a key. Without this removal the entry, with its helper pointer, would
        // outlive the dialog.
        connect(dialog, &QObject::destroyed, this, [this](QObject *gone) { dialogStates.remove(gone); });
        // Wired before the refresh for the same reason as the state: with a modal dialog,
        // connections made later would come after the user has finished.
        wireDialog(dialog);
    } else {
        // A missing component is only logged and the run goes on, so the wait dialog below is
        // closed in this case too.
        ZV_LOG(Log::Messages) << "FilterSetupProcedureBusinessLogic::No dialog component" << objectClass;
    }
    // Hidden before the dialog shows: a modal dialog returns from its
    // refresh only when the user has closed it.
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    if (dialog)
        dialog->refreshWidget();
    // After a modal refresh the user may have closed the dialog already; if it was deleted, the
    // pointer is null and nothing is shown.
    if (dialog)
        dialog->showWidget();
    if (dialog) {
        dialog->connectToVirtualSignal(QStringLiteral("addNewFieldInfoListSignal(QList<FieldInfo>)"), this,
                                       QStringLiteral("addNewFieldInfoList(QList<FieldInfo>)"));
        dialog->connectToVirtualSignal(QStringLiteral("addNewTreeItemsSignal(QVariantList,QVariantMap)"), this,
                                       QStringLiteral("addNewTreeItems(QVariantList,QVariantMap)"));
    }
}

// Each part is looked up by name and wired only if found, so a project's own dialog may leave some
// out. The lambdas hold the dialog in a QPointer and pass null once it is gone, which the handlers
// turn into no action.
void FilterSetupProcedureBusinessLogic::wireDialog(ObjectWidget *dialog)
{
    ObjectWidget *editor = partOf(dialog, text(editorName));
    if (editor) {
        // The fields a link row opens are the editor's to know, for this
        // dialog only (the procedure serves every open dialog).
        QPointer<ObjectWidget> editorOfDialog = editor;
        // The signal reaches the editors of all open dialogs, and expandingDialog picks the right
        // one. With dialogs A and B open and a link row opened in A, both lambdas run, but only
        // the one whose editor belongs to A passes the fields on. The editor is the context
        // object, so the connection ends with it.
        connect(this, &FilterSetupProcedureBusinessLogic::addNewFieldInfoList, editor,
                [this, editorOfDialog](const QList<FieldInfo> &fields) {
                    if (editorOfDialog && expandingDialog && partOf(expandingDialog, text(editorName)) == editorOfDialog)
                        QMetaObject::invokeMethod(editorOfDialog, "onAddNewFieldInfoList", Q_ARG(QList<FieldInfo>, fields));
                });
        // The bin beside the editor: shown while an element is lifted, a
        // release over it deletes the element.
        if (ObjectWidget *bin = partOf(dialog, text("КорзинаФильтров"))) {
            // Connected by text because both parts are known here only as ObjectWidget, which is
            // not where these signals and slots are looked up at compile time; Qt resolves them
            // from the real class at run time.
            connect(editor, SIGNAL(changeTrashBoxVisible(bool)), bin, SLOT(trashBoxVisibleChanged(bool)));
            connect(bin, SIGNAL(mouseReleaseOnTrashBox()), editor, SLOT(on_mouseReleaseOnTrashBox()));
            connect(bin, SIGNAL(enterOnTrashBox()), editor, SLOT(on_enterOnTrashBox()));
            connect(bin, SIGNAL(leaveFromTrashBox()), editor, SLOT(on_leaveFromTrashBox()));
        }
    }
    wireFieldTree(dialog, text(mainTreeName));
    wireFieldTree(dialog, text(partTreeName));
    QPointer<ObjectWidget> owner = dialog;
    if (QTreeWidget *tree = treeOf(dialog, text(operatorTreeName))) {
        // Dragging is off in these trees; rows get into the filter by double click, through the
        // handlers connected here.
        tree->setDragEnabled(false);
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, owner](QTreeWidgetItem *item, int) { addOperatorToFilter(owner, item); });
    }
    if (QTreeWidget *tree = treeOf(dialog, text(optionTreeName))) {
        tree->setDragEnabled(false);
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, owner](QTreeWidgetItem *item, int) { addOptionToFilter(owner, item); });
        // Enter on a row found by typing its first letters, as a double click.
        connect(tree, &QTreeWidget::itemActivated, this, [this, owner](QTreeWidgetItem *item, int) {
            // Activation can also come from a double click, which the connection above already
            // handles. A pressed mouse button marks that case, and skipping it keeps one double
            // click from applying the option twice.
            if (QApplication::mouseButtons() == Qt::NoButton)
                addOptionToFilter(owner, item);
        });
    }
}

// A double click on a field row adds a condition for the field, opening a
// link row adds the fields of the dictionary it refers to.
void FilterSetupProcedureBusinessLogic::wireFieldTree(ObjectWidget *dialog, const QString &treeName)
{
    // The part tree may be absent from a dialog; then there is nothing to connect.
    QTreeWidget *tree = treeOf(dialog, treeName);
    if (!tree)
        return;
    tree->setDragEnabled(false);
    new LinkRowsClosedOnShow(tree);
    QPointer<ObjectWidget> owner = dialog;
    // The tree name is captured with the dialog because both field trees share these handlers, and
    // the name decides which map of prepared fields is searched.
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this, owner, treeName](QTreeWidgetItem *item, int) { addFieldToFilter(owner, item, treeName); });
    connect(tree, &QTreeWidget::itemExpanded, this,
            [this, owner, treeName](QTreeWidgetItem *item) { expandItem(owner, item, treeName); });
}

// Appends to rows and fields, never clearing them, so it can be called once for ordinary and once
// for virtual parts. A part that lacks a description, an alias, a data unit or its data is skipped
// and the loop goes on with the next.
void FilterSetupProcedureBusinessLogic::preparePartTables(FieldsHelper *helper, const QString &mainTableMetaAlias,
                                                          QVariantList &rows, QList<FieldInfo> &fields,
                                                          bool virtualParts)
{
    if (!helper || !objectHelper || !objectDataHelper)
        return;
    const ObjectHelper::ObjectInfo mainTable = tableObjectInfo(helper);
    // Parts are searched as children of the main table's object; with id 0 there is no parent to
    // search under.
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
        // The part's "ps" property decides whether it is offered to the user. Testing it first
        // avoids loading the data unit of a part that will not be shown.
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
        // Stays empty for an ordinary part; for a virtual one it names the field that ties the
        // other table's rows to the main record.
        QString linkFieldMetaAlias;
        if (virtualParts) {
            linkFieldMetaAlias = objectHelper->getLinkField(mainTable, part).fieldMetaAlias;
            content = objectHelper->getLinkTable(mainTable, part);
            // A virtual part can be used only when both the linked table and the linking field are
            // known, as a condition on it needs the two together.
            if (content.objectId == 0 || linkFieldMetaAlias.isEmpty())
                continue;
        }
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            content, virtualParts ? ObjectHelper::ObjectInfo(QStringLiteral("*")) : ObjectHelper::ObjectInfo(),
            ObjectHelper::ObjectInfo());
        if (!unit)
            continue;
        // Set before the refresh below, so that a unit loaded here already knows which virtual
        // part it stands for.
        if (virtualParts)
            unit->setVirtualPartObjectInfo(part);
        // The unit may come back already loaded; it is read again only if it has not been
        // refreshed yet.
        if (!unit->isRefreshed())
            unit->refresh(false);
        const DataHelper::DataUnit *data = unit->getDataUnit();
        if (!data)
            continue;
        // A virtual part takes the caption of the part object itself, since its data unit
        // describes the linked table and would give that table's title.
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
        // The row and its fields are added together, after the last check that can skip a part, so
        // no table row is left without its fields having been prepared.
        rows << partTableTreeItem(partTablesTreeItemCounter++, alias, caption);
        // The alias goes in a second time for a virtual part only. For an ordinary part that
        // argument and the link field are both empty, which is how the two kinds are told apart
        // further on.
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

// The option list depends on whether the current user is an administrator. Without objectHelper
// the tree is simply empty.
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
void FilterSetupProcedureBusinessLogic::addOperatorToFilter(ObjectWidget *dialog, QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The tree item carries just its row name, so the data for the editor is taken from freshly
    // built rows. The first row with that name is used; a name that matches none adds nothing.
    const QString name = item->data(0, treeNameRole).toString();
    for (const QVariant &row : makeOperatorTreeItems() + makeCustomFilterTreeItems()) {
        if (row.toMap().value(QStringLiteral("name")).toString() == name) {
            addDataToFilter(dialog, row.toMap().value(QStringLiteral("data")).toMap());
            return;
        }
    }
}

// A double click on an option row makes the option the value of the
// condition the user works in (the editor checks the option).
void FilterSetupProcedureBusinessLogic::addOptionToFilter(ObjectWidget *dialog, QTreeWidgetItem *item)
{
    ObjectWidget *editor = partOf(dialog, text(editorName));
    if (!item || !editor)
        return;
    const QString name = item->data(0, treeNameRole).toString();
    // Stays false both when the editor refuses the option and when the call cannot be made, so in
    // either case the user is told to add a condition first.
    bool applied = false;
    QMetaObject::invokeMethod(editor, "applyOptionToCurrentElement", Q_RETURN_ARG(bool, applied),
                              Q_ARG(QString, name));
    if (!applied && systemUtils)
        systemUtils->showWarningMessage(text("Опция задает значение условия на поле."),
                                        text("Добавьте условие двойным щелчком по полю слева, затем выберите опцию."),
                                        QString(), text("Значение из опции"));
}

// Hands data to the editor in the shape of a dropped tree row, so a double click needs no separate
// entry into the editor. Data {"a":1} becomes [{"columnsData":[{"data":{"a":1}}]}] under
// "mime_json". As it passes through JSON text, the data may hold only values that JSON can
// express.
void FilterSetupProcedureBusinessLogic::addDataToFilter(ObjectWidget *dialog, const QVariantMap &data)
{
    ObjectWidget *editor = partOf(dialog, text(editorName));
    if (!editor)
        return;
    const QVariantList drop{QVariantMap{
        {QStringLiteral("columnsData"), QVariantList{QVariantMap{{QStringLiteral("data"), data}}}}}};
    QVariantMap mime{{QStringLiteral("mime_json"), toJson(drop)}};
    QMetaObject::invokeMethod(editor, "addFilterElementFromData", Q_ARG(QVariantMap, mime));
}

void FilterSetupProcedureBusinessLogic::addFieldToFilter(ObjectWidget *dialog, QTreeWidgetItem *item,
                                                         const QString &treeName)
{
    // The contains test also protects the lookup below: operator[] on a missing dialog would
    // quietly create an empty state for it.
    if (!item || !dialog || !dialogStates.contains(dialog))
        return;
    const DialogState &state = dialogStates[dialog];
    const QString name = item->data(0, treeNameRole).toString();
    const QHash<QString, FieldInfo> &prepared =
        treeName == text(partTreeName) ? state.preparedPartFields : state.preparedFields;
    // A row without a prepared field has nothing to build a condition from and is ignored; so is a
    // group row, which merely holds other fields.
    if (!prepared.contains(name))
        return;
    const FieldInfo field = prepared.value(name);
    if (field.properties.value(QStringLiteral("isGroup")).toBool())
        return;
    addDataToFilter(dialog, rowData(field, state.mainTableMetaAlias));
}

// A link row starts with one placeholder child whose name begins with "dummy_", which makes it
// openable before its fields are known. The first opening by the user swaps the placeholder for
// the real rows; later openings find no placeholder and return at once, so the dictionary is read
// once per row.
void FilterSetupProcedureBusinessLogic::expandItem(ObjectWidget *dialog, QTreeWidgetItem *item, const QString &treeName)
{
    if (!item || !dialog || !dialogStates.contains(dialog) || item->childCount() != 1
        || !item->child(0)->data(0, treeNameRole).toString().startsWith(QLatin1String("dummy_")))
        return;
    DialogState &state = dialogStates[dialog];
    const QString name = item->data(0, treeNameRole).toString();
    QHash<QString, FieldInfo> &prepared =
        treeName == text(partTreeName) ? state.preparedPartFields : state.preparedFields;
    if (!prepared.contains(name))
        return;
    // While the dialog fills its trees (before it is shown) a tree opens
    // its group rows by itself; a link row is opened by the user only, so
    // building the dialog never reads the dictionaries links refer to.
    if (!item->treeWidget() || !item->treeWidget()->isVisible()) {
        // Closing the row here leaves the placeholder in place, so the user can still open it
        // later.
        item->setExpanded(false);
        return;
    }
    ZV_LOG(Log::Messages) << "FilterSetupProcedureBusinessLogic::Link row opened" << treeName << name;
    // takeChild only detaches the item and leaves it to the caller to free, hence the delete.
    delete item->takeChild(0);
    QVariantMap rowMap{{QStringLiteral("name"), name},
                       {QStringLiteral("id"), item->data(0, Qt::UserRole)},
                       {QStringLiteral("treeName"), treeName}};
    const QList<FieldInfo> fields =
        prepareLinkTableFields(prepared.value(name), state.fieldsHelper, state.mainTableMetaAlias);
    // Each tree numbers its rows from its own counter.
    const QVariantList rows = makeFieldTreeItems(
        fields, treeName == text(partTreeName) ? partTablesTreeItemCounter : mainTreeItemCounter);
    // Without this the new rows would be dead: a double click on them, or opening a link row among
    // them, looks the field up in this map.
    for (const FieldInfo &field : fields)
        prepared.insert(field.properties.value(QStringLiteral("treeItemName")).toString(), field);
    // The rows come by view order: a field may come before its group.
    placeRowsUnder(item, rows);
    // The row lost its only child for a moment, which closed it.
    item->setExpanded(true);
    // Set just around the two signals, because the editor's handler reads it while they are being
    // delivered. This relies on direct delivery: a queued handler would run after the reset and
    // find null.
    expandingDialog = dialog;
    emit addNewFieldInfoList(fields);
    emit addNewTreeItems(rows, QVariantMap{{QStringLiteral("linkFieldTreeItemName"), name},
                                           {QStringLiteral("linkFieldTreeItemId"), rowMap.value(QStringLiteral("id"))},
                                           {QStringLiteral("treeName"), treeName}});
    expandingDialog = nullptr;
}

// Serves both ways of opening a link row, expandItem and onAfterExpandLinkField. The result is
// empty when a helper is missing or the link cannot be expanded, and the callers then simply add
// no rows.
QList<FieldInfo> FilterSetupProcedureBusinessLogic::prepareLinkTableFields(const FieldInfo &link, FieldsHelper *helper,
                                                                         const QString &mainTableMetaAlias)
{
    if (!helper || !objectHelper || !canExpandLink(link))
        return QList<FieldInfo>();
    const DBSerial tableId = link.properties.value(QStringLiteral("ltid")).toULongLong();
    // The link stores just the table's id, so the object type is looked up first; id and type
    // together identify the linked table in the calls below.
    const QString purpose =
        objectHelper->getDataUnit(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), tableId), ObjectHelper::ObjectInfo());
    const ObjectHelper::ObjectInfo linked(purpose, tableId);
    QList<FieldInfo> fields = ObjectDataHelper::markedForTheUser(objectHelper->getObjectFields(linked));
    // A link to the table itself: its rows count in the main tree's list
    // of displayed fields and groups; any other dictionary has none.
    QList<FieldInfo> displayed;
    // Example: a record that refers to its parent record in the same table. The aliases are then
    // equal, and the fields are also reloaded through the dialog's helper.
    if (dataHelper && dataHelper->findDataUnit(purpose).tableMetaAlias == mainTableMetaAlias) {
        displayed = displayedFieldsAndGroups(*helper);
        fields = helper->getReloadedFields(fields);
    }
    return prepareLinkedFields(link, fields, displayed, objectHelper->getObjectFieldGroups(linked));
}

// Finds the dialog behind the current signal, so it works only inside a slot called by one; on a
// plain call sender() is null and so is the result. root is filled in even when no helper is
// returned.
FieldsHelper *FilterSetupProcedureBusinessLogic::senderFieldsHelper(ObjectWidget **root) const
{
    auto *from = qobject_cast<ObjectWidget *>(sender());
    ObjectWidget *dialog = from ? from->getRootWidget() : nullptr;
    if (root)
        *root = dialog;
    // The prefix test accepts the generic class and a project's own alike: "setFiltersDialog" and
    // "setFiltersDialog.orders" both pass, while any other root widget is refused.
    if (!dialog || !dialog->getObjectClass().startsWith(QLatin1String("setFiltersDialog")))
        return nullptr;
    return fieldsHelperOf(dialog->getProperties());
}

// Answers a dialog that opens link rows itself. Unlike expandItem it places no rows in a tree; the
// fields and rows go out through the two signals, with the name, id and tree of the opened row
// returned so the receiver knows where they belong.
void FilterSetupProcedureBusinessLogic::onAfterExpandLinkField(FieldInfo linkFieldFieldInfo,
                                                               QVariantMap linkFieldTreeItemData)
{
    ObjectWidget *dialog = nullptr;
    FieldsHelper *helper = senderFieldsHelper(&dialog);
    if (!helper)
        return;
    // Any tree name other than the main tree's counts as the part tree, with that tree's counter.
    const bool mainTree = linkFieldTreeItemData.value(QStringLiteral("treeName")).toString() == text(mainTreeName);
    const QList<FieldInfo> fields = prepareLinkTableFields(linkFieldFieldInfo, helper, tableUnitOf(helper).tableMetaAlias);
    const QVariantList rows = makeFieldTreeItems(fields, mainTree ? mainTreeItemCounter : partTablesTreeItemCounter);
    expandingDialog = dialog;
    emit addNewFieldInfoList(fields);
    emit addNewTreeItems(rows, QVariantMap{{QStringLiteral("linkFieldTreeItemName"), linkFieldTreeItemData.value(QStringLiteral("name"))},
                                           {QStringLiteral("linkFieldTreeItemId"), linkFieldTreeItemData.value(QStringLiteral("id"))},
                                           {QStringLiteral("treeName"), linkFieldTreeItemData.value(QStringLiteral("treeName"))}});
    expandingDialog = nullptr;
}

// The dialog's "filtersSaved": the filters are stored for the table of the
// dialog that sent them and the caller refreshes itself; closing the
// dialog is the dialog's own business.
void FilterSetupProcedureBusinessLogic::saveFilters(QVariantList filters)
{
    ObjectWidget *dialog = nullptr;
    FieldsHelper *helper = senderFieldsHelper(&dialog);
    if (!helper)
        return;
    // Stored before the refresh is called, so the caller already finds the new filters when it
    // reloads.
    helper->saveFilters(filters);
    const ObjectPropertyList properties = dialog->getProperties();
    // The refresh needs both a receiver and a method; if the caller sent only one or neither, the
    // filters are saved and nothing more happens.
    if (findIncoming(properties, QStringLiteral("refreshReceiver"))
        && findIncoming(properties, QStringLiteral("refreshMethod")))
        callRefresh(refreshReceiverOf(properties), refreshMethodOf(properties));
}

// ---- the creator -------------------------------------------------------------------------------

QString FilterSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Asks for the type alias of "procedure" instead of fixing it here; without objectHelper the
    // purpose is empty.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString FilterSetupProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("filterTable");
}

BaseBusinessLogic *FilterSetupProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                    const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // The new object is not kept here; it passes to the caller.
    return new FilterSetupProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
