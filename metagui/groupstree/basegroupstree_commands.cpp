// The groups tree: the record commands, the context menu and the link
// buttons, in-place editing of a row, sorting by the header.
#include "groupstree/basegroupstree.h"

#include "containers/basebuttons.h"
#include "containers/containers_p.h"
#include "fieldedits/fieldedit.h"
#include "fieldshelper/fielddelegate.h"
#include "fieldshelper/fieldshelper.h"
#include "fieldshelper/storedcells.h"
#include "fieldshelper/universalstoragelink.h"
#include "objectguihelper/objectguihelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "log.h"
#include "objecthelper.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "quietsection.h"
#include "systemutils.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

using zvcontainers::codecText;

// A mode counts only when it is both the tree's current editMode and permitted by its own flag.
// With editMode "formedit" and formEditAllowed false, every mode answers false, and the commands
// that branch on applies() do nothing for the record. An unknown mode also answers false.
bool BaseGroupsTree::applies(const QString &mode) const
{
    if (editMode != mode)
        return false;
    if (mode == QLatin1String("directedit"))
        return directEditAllowed;
    if (mode == QLatin1String("formedit"))
        return formEditAllowed;
    if (mode == QLatin1String("embeddedformedit"))
        return embeddedFormEditAllowed;
    return false;
}

bool BaseGroupsTree::checkParentIsSave()
{
    // The answer comes back through the pointer, so a handler has to run before emit returns. The
    // variable starts as true: with no handler connected, or one that leaves it alone, the parent
    // counts as saved and adding goes on.
    bool isSave = true;
    emit checkParentIsSave(&isSave);
    return isSave;
}

// Gives either no id or exactly one, that of the current row, and only while that row is also
// selected. The commands that loop over this list therefore run their body at most once, and the
// counts they show or pass on are 1.
QList<DBSerial> BaseGroupsTree::currentRecordIds() const
{
    if (!currentItemIsSelected())
        return QList<DBSerial>();
    return QList<DBSerial>{itemId(treeWidget->currentItem())};
}

// ---- commands ------------------------------------------------------------------------------------------

void BaseGroupsTree::addByEditMode(bool group)
{
    // A handler of the group chosen here may close the form, deleting the
    // tree at once: the command ends there (so in every command below).
    const QPointer<BaseGroupsTree> alive(this);
    // addRow() puts the new row under whatever row is current, so when a plain record is current
    // the choice first moves up to its group.
    if (!currentGroupMark())
        selectGroup(parentGroupId());
    if (!alive)
        return;
    // Stays false for the embedded form: the row is added there without opening cell editors. Only
    // direct editing opens them.
    bool open = false;
    if (applies(QStringLiteral("directedit"))) {
        open = true;
    } else if (applies(QStringLiteral("formedit"))) {
        // In form mode nothing is added to the tree here. The signal hands the work to its
        // handler, and the method returns before addRow().
        if (checkParentIsSave()) {
            if (group)
                emit addGroup();
            else
                emit add();
        }
        return;
    } else if (!applies(QStringLiteral("embeddedformedit"))) {
        return;
    }
    // Buffered rows are added without asking whether the parent is saved. All others need a saved
    // parent in direct and embedded editing, just as in form mode above.
    if (!itemsBuffered && !checkParentIsSave())
        return;
    addRow(group, 0, open);
}

void BaseGroupsTree::onAdd()
{
    addByEditMode(false);
}

void BaseGroupsTree::onAddGroup()
{
    addByEditMode(true);
}

void BaseGroupsTree::onCopy()
{
    if (!currentItemIsSelected())
        return;
    // The id and column are read before any selection or reload. A reload can free the items, so
    // after it the source row is known only by its id.
    QTreeWidgetItem *current = treeWidget->currentItem();
    const DBSerial id = itemId(current);
    const int column = treeWidget->currentColumn();
    const QPointer<BaseGroupsTree> alive(this);
    if (applies(QStringLiteral("directedit"))) {
        const bool group = current->data(0, GroupMarkRole).toBool();
        const DBSerial parent = parentGroupId();
        selectGroup(parent);
        if (!alive)
            return;
        // The group mark was taken from the source item above, because after this reload that
        // pointer may no longer be valid. From here on only the copied values (group, id, parent)
        // are used.
        reloadGroup(parent);
        if (!alive)
            return;
        // Reloading may leave another row current: the copy goes into the
        // parent only when the parent is the current row.
        if (parent == rootObjectId || !treeWidget->currentItem() || itemId(treeWidget->currentItem()) != parent)
            selectGroup(parent);
        // A non-zero id makes addRow() treat the new row as a copy of that record. The last
        // argument opens the editors on it at once.
        if (alive)
            addRow(group, id, true);
    } else if (applies(QStringLiteral("formedit"))) {
        // A current group stays where it is; a plain record first has its group chosen. Then the
        // source row is made current again with its old column, so the copy signal goes out with
        // that row chosen.
        if (!current->data(0, GroupMarkRole).toBool())
            selectGroup(parentGroupId());
        if (alive)
            selectItem(id, column, false);
        if (alive)
            emit copy(id);
    } else if (applies(QStringLiteral("embeddedformedit"))) {
        selectParentGroup();
        if (alive)
            selectItem(id, column, false);
        if (alive)
            emit copyEmbeddedEdit(id);
    }
}

void BaseGroupsTree::onView()
{
    // A row still open for editing is committed before the form is shown. A false answer means
    // that the row stays open on a refused value or that the tree is gone, and in both cases the
    // command must end here.
    if (directEditAllowed && editing && !commitAllRows(true, true, true))
        return;
    if (!applies(QStringLiteral("formedit")) || !currentItemIsSelected())
        return;
    const DBSerial id = itemId(treeWidget->currentItem());
    const int column = treeWidget->currentColumn();
    const QPointer<BaseGroupsTree> alive(this);
    // Choosing the group moves the current row away from the record, which is why selectItem()
    // below brings it back by the id and column saved above.
    if (!currentGroupMark())
        selectGroup(parentGroupId());
    if (alive)
        selectItem(id, column, false);
    if (alive)
        emit view(id);
}

void BaseGroupsTree::onEdit()
{
    onEditInForm();
}

// Serves both direct and form editing, and onEdit() simply comes here. Any open row is committed
// first. For the embedded form nothing follows that commit, as neither branch matches.
void BaseGroupsTree::onEditInForm()
{
    if (directEditAllowed && editing && !commitAllRows(true, true, true))
        return;
    if (!currentItemIsSelected())
        return;
    const DBSerial id = itemId(treeWidget->currentItem());
    const int column = treeWidget->currentColumn();
    const QPointer<BaseGroupsTree> alive(this);
    if (applies(QStringLiteral("directedit"))) {
        selectGroup(parentGroupId());
        if (alive)
            selectItem(id, column, true);
        // The current item is asked for afresh, since the selection steps before may have replaced
        // the item that was current on entry. editRow() ignores a null one.
        if (alive)
            editRow(treeWidget->currentItem());
    } else if (applies(QStringLiteral("formedit"))) {
        selectParentGroup();
        if (alive)
            selectItem(id, column, false);
        if (alive)
            emit edit(id);
    }
}

void BaseGroupsTree::onCommit()
{
    // The ids are copied out before the signal goes out, so the loop reads no member of the tree
    // after a handler has run. The sibling commands below rely on the same thing.
    for (DBSerial id : currentRecordIds())
        emit commit(id);
}

void BaseGroupsTree::onCancelCommit()
{
    for (DBSerial id : currentRecordIds())
        emit cancelCommit(id);
}

void BaseGroupsTree::onConvertType()
{
    for (DBSerial id : currentRecordIds())
        emit convertType(id);
}

void BaseGroupsTree::onFindLinks()
{
    for (DBSerial id : currentRecordIds())
        emit findLinks(id);
}

void BaseGroupsTree::onPrint()
{
    for (DBSerial id : currentRecordIds())
        emit print(id);
}

void BaseGroupsTree::onMoveToGroup()
{
    const QList<DBSerial> ids = currentRecordIds();
    if (ids.isEmpty())
        return;
    // The move is told twice, first for the single record and then as a list holding the same id,
    // so a handler may connect to whichever form suits it.
    emit moveToGroup(ids.first());
    emit moveItemsToGroup(ids);
}

void BaseGroupsTree::onDelete()
{
    const QList<DBSerial> ids = currentRecordIds();
    // The rights first: a user who may not delete is told so at once, not
    // asked and then refused by the business logic.
    if (ids.isEmpty() || !systemUtils || deleteRefused())
        return;
    const int answer =
        systemUtils->showQuestionMessage(codecText("Вы действительно хотите удалить записи (количество: %1)?").arg(ids.size()));
    // The default pair of buttons answers 1 for "Да".
    if (answer != 1)
        return;
    // An open row is closed without saving, since its edits are about to go with the record. With
    // saveChanges false no field check can refuse, and a new row that was never stored is removed
    // from the tree.
    if (editing && !commitAllRows(false, false, false))
        return;
    // The group is remembered before the deletes: refuseCommit() needs it to reload the right
    // branch after handlers have run.
    const DBSerial group = parentGroupId();
    const QString wait = systemUtils->showWaitDialog(false, true);
    emit deleteStarted();
    systemUtils->setupWaitDialogProgress(codecText("Удаление записей"), ids.size());
    // All deletes share one transaction. The first refusal rolls back everything done so far and
    // leaves the tree as it is, without a reload.
    if (dbUtils)
        dbUtils->startTransaction();
    for (int i = 0; i < ids.size(); ++i) {
        // Starts as false, so a record counts as deleted only when a handler says so. If nobody
        // answers, the transaction is rolled back.
        bool result = false;
        emit del(ids.at(i), &result);
        if (!result) {
            if (dbUtils)
                dbUtils->rollbackTransaction();
            systemUtils->hideWaitDialog(wait);
            return;
        }
        systemUtils->refreshWaitDialog(i);
    }
    if (dbUtils && !dbUtils->commitTransaction()) {
        // The database refused the deletes at commit: nothing is gone, the
        // group shows its stored rows again with the same record current.
        refuseCommit(group, ids.first());
        systemUtils->hideWaitDialog(wait);
        return;
    }
    // The deleted row is still in the tree at this point, so its neighbours can be found before
    // the reload. childCount() includes it, hence at least 2 for a neighbour to exist. Index 0
    // gives child 1, index 3 gives child 2, an only child gives its parent, and a top-level row
    // leaves 0.
    QTreeWidgetItem *current = treeWidget->currentItem();
    QTreeWidgetItem *parent = current ? current->parent() : nullptr;
    DBSerial next = 0;
    if (parent && parent->childCount() >= 2) {
        const int index = parent->indexOfChild(current);
        next = itemId(parent->child(index == 0 ? 1 : index - 1));
    } else if (parent) {
        next = itemId(parent);
    }
    const QPointer<BaseGroupsTree> alive(this);
    // The reload must come after next is worked out, because it replaces the items that next is
    // read from.
    reloadGroup(parentGroupId());
    if (alive)
        selectItem(next, 0, false);
    systemUtils->hideWaitDialog(wait);
}

void BaseGroupsTree::onDeleteMark()
{
    const QList<DBSerial> ids = currentRecordIds();
    if (ids.isEmpty() || !systemUtils)
        return;
    const int answer = systemUtils->showQuestionMessage(
        codecText("Вы действительно хотите пометить на удаление/снять отметку у записей (количество: %1)?").arg(ids.size()));
    if (answer != 1)
        return;
    const DBSerial group = parentGroupId();
    const QString wait = systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(codecText("Установка пометка на удаление"), ids.size());
    if (dbUtils)
        dbUtils->startTransaction();
    for (int i = 0; i < ids.size(); ++i) {
        // Unlike del(), this signal carries no result, so a refusal of one record cannot stop the
        // loop. Only a failed commit is noticed, and only then does this method have the rows read
        // again.
        emit delMark(ids.at(i));
        systemUtils->refreshWaitDialog(i);
    }
    if (dbUtils && !dbUtils->commitTransaction())
        refuseCommit(group, ids.first());
    systemUtils->hideWaitDialog(wait);
}

// Brings the tree back in line with the database after a failed commit: close the transaction,
// reload the group, make the record current, then tell the user. The order matters, since a reload
// inside the failed transaction could not read the stored rows.
void BaseGroupsTree::refuseCommit(DBSerial group, DBSerial current)
{
    // A failed commit may or may not leave the transaction open, so it is rolled back only if it
    // still is.
    if (dbUtils && dbUtils->isHaveTransaction())
        dbUtils->rollbackTransaction();
    // What the rows showed inside the transaction is not stored.
    const QPointer<BaseGroupsTree> alive(this);
    reloadGroup(group);
    if (alive)
        setCurrentObjectIdInTree(current, 0);
    if (systemUtils)
        systemUtils->showErrorMessage(codecText("Не удалось зафиксировать изменения в базе данных"), QString(), QString(),
                                      QString(), 0, 3);
}

void BaseGroupsTree::deleteRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QPointer<BaseGroupsTree> alive(this);
    // onDelete() works on the current row and takes no item, so the wanted row has to become
    // current first. That change can run handlers, hence the guard.
    treeWidget->setCurrentItem(item);
    if (alive)
        onDelete();
}

void BaseGroupsTree::removeRow(QTreeWidgetItem *item)
{
    // Differs from deleteRow() for a null item: there nothing happens, while here the current row
    // is deleted as it stands.
    const QPointer<BaseGroupsTree> alive(this);
    if (item)
        setRowIsCurrent(item, true, true);
    if (alive)
        onDelete();
}

void BaseGroupsTree::onExportToExcel()
{
    if (!groupsFieldsHelper || !systemUtils)
        return;
    // In the time pattern upper-case MM is the month and lower-case mm the minutes. Without an
    // AM/PM mark hh counts 24 hours. The result has the form table_day_month_year_hour_minute.xlsx
    // in the last used directory.
    const QString proposed = QStringLiteral("%1/%2_%3.%4")
                                 .arg(systemUtils->getLastDir(), QStringLiteral("table"),
                                      QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")),
                                      QStringLiteral("xlsx"));
    const QString fileName = systemUtils->getFileName(codecText("Выберите путь к файлу"), proposed,
                                                      codecText("Лист Excel (*.xlsx);;Все файлы (*.*)"), false, false);
    if (fileName.isEmpty())
        return;
    systemUtils->setLastFileName(fileName);
    QList<FieldInfo> fields;
    QList<QStandardItem *> headers;
    QList<QStandardItem *> topItems;
    for (int i = 0; i < groupsFieldsHelper->fieldsForSelectCount(); ++i) {
        const FieldInfo field = groupsFieldsHelper->getField(i);
        fields << field;
        // A caption in the "cc" property wins over the field's comment, which serves as the
        // fallback. One header is made per field in the same loop, so headers.at(i) always belongs
        // to fields.at(i).
        const QString caption = field.properties.value(QStringLiteral("cc")).toString();
        headers << groupsFieldsHelper->makeFieldsHeaderItem(
            caption.isEmpty() ? field.comment : caption, field.description, field.fieldMetaAlias, QString(),
            field.properties.value(QStringLiteral("fgma")).toString(), field.properties.value(QStringLiteral("vo")).toInt(),
            false, -1, false, false, topItems);
    }
    emit exportToExcel(fileName, fields, headers, groupsFieldsHelper->isShowColumnNumbers());
}

void BaseGroupsTree::runSetupProcedure(const QString &alias)
{
    if (!groupsFieldsHelper || !objectHelper || !objectGuiHelper)
        return;
    // The procedure gets the fields helper to work on and this tree as the object to call back.
    // The leading 1 in "1refreshTree()" is what Qt's SLOT() macro puts before a slot's signature;
    // without it a string-based connection would not accept the name.
    ObjectPropertyList properties;
    properties << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("fieldsHelperObject"), groupsFieldsHelper))
               << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                                   QStringLiteral("1refreshTree()")))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), isModal()));
    const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("procedure")), ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    objectGuiHelper->executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                      QStringLiteral("GET"), properties);
}

void BaseGroupsTree::onSetupFields()
{
    runSetupProcedure(QStringLiteral("displayedTableFields"));
}

void BaseGroupsTree::onSetupSortFields()
{
    runSetupProcedure(QStringLiteral("sortTable"));
}

void BaseGroupsTree::onSetupFilter()
{
    runSetupProcedure(QStringLiteral("filterTable"));
}

void BaseGroupsTree::onSetupFilterCurrent()
{
    if (!groupsFieldsHelper || !currentItemIsSelected())
        return;
    // The id and column are kept because refreshTree() reads the rows again and the item pointer
    // cannot be used afterwards. The tree is refreshed only when the helper reports that it took
    // the filter.
    QTreeWidgetItem *current = treeWidget->currentItem();
    const DBSerial id = itemId(current);
    const int column = treeWidget->currentColumn();
    if (groupsFieldsHelper->addCurrentFilter(column, current->data(column, FieldCellRoles::ValueRole),
                                             current->data(column, FieldCellRoles::ValueTypeRole),
                                             current->text(column))) {
        const QPointer<BaseGroupsTree> alive(this);
        refreshTree();
        if (alive)
            scrollToItem(id, -1);
        if (alive)
            selectItem(id, column, false);
    }
}

void BaseGroupsTree::onRemoveFilter()
{
    if (!groupsFieldsHelper)
        return;
    groupsFieldsHelper->removeFilters(true);
    refreshTree();
}

void BaseGroupsTree::onZoomTableHeaders()
{
    if (!treeWidget)
        return;
    // Scales all columns by one factor so that together they fill the widget. With a width of 600
    // and columns of 100, 200 and 100, the sum is 400 and they become 150, 300 and 150. Integer
    // division rounds down, so a few pixels may be left over.
    int sum = 0;
    for (int c = 0; c < treeWidget->columnCount(); ++c)
        sum += treeWidget->columnWidth(c);
    // The sum is 0 when there are no columns or all are hidden; the check keeps the division below
    // from dividing by zero.
    if (sum > 0) {
        const int width = treeWidget->width();
        for (int c = 0; c < treeWidget->columnCount(); ++c)
            treeWidget->setColumnWidth(c, width * treeWidget->columnWidth(c) / sum);
    }
    if (groupsFieldsHelper)
        groupsFieldsHelper->saveFieldsWidth();
}

void BaseGroupsTree::onDefaultTableHeaders()
{
    if (!groupsFieldsHelper)
        return;
    groupsFieldsHelper->setDefaultFieldsWidth();
    groupsFieldsHelper->setFields(QList<FieldInfo>());
    groupsFieldsHelper->setFieldGroups(QList<FieldInfo>());
    groupsFieldsHelper->setHeader();
}

void BaseGroupsTree::onTreeWidgetCustomContextMenuRequested(QPoint pos)
{
    customContextMenuRequested(pos);
}

void BaseGroupsTree::customContextMenuRequested(QPoint pos)
{
    QMenu *menu = objectGuiHelper ? objectGuiHelper->makeToolButtonMenu(getComponentObject(), contextMenuItems, treeWidget)
                                  : nullptr;
    if (!menu)
        return;
    // The position arrives in viewport coordinates, which start below the header, so it is mapped
    // through the viewport and not through the tree widget itself.
    menu->move(treeWidget->viewport()->mapToGlobal(pos));
    // exec() returns only when the menu is closed. deleteLater() then frees it from the event
    // loop, after any event still being handled for it.
    menu->exec();
    menu->deleteLater();
}

// Moves the link buttons from the previous row to the current one, so that a change of row takes
// them off the old cells. Either item may be null: a null previous removes nothing, a null current
// builds nothing.
void BaseGroupsTree::createCellWidgets(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (!groupsFieldsHelper || !treeWidget)
        return;
    for (int c = 0; c < treeWidget->columnCount(); ++c) {
        const FieldInfo field = groupsFieldsHelper->getField(c);
        // The field type is worked out per cell, not per column, because the cell's own
        // ValueTypeRole can turn the column's field into another type.
        if (previous && objectHelper) {
            const FieldInfo typed =
                objectHelper->getFieldInfoByType(field, previous->data(c, FieldCellRoles::ValueTypeRole));
            // A universal storage view may hold a link button too.
            if (FieldInfo::isLinkedType(typed.fieldType.editType)
                || typed.fieldType.editType == QLatin1String("universal_storage_view"))
                treeWidget->removeItemWidget(previous, c);
        }
        if (!current || !objectHelper || !guiHelper)
            continue;
        bool show = current->data(c, FieldCellRoles::ShowViewButtonRole).toBool();
        FieldInfo typed = objectHelper->getFieldInfoByType(field, current->data(c, FieldCellRoles::ValueTypeRole));
        // A cell that is empty or not a number gives 0 here.
        DBSerial linked = current->data(c, FieldCellRoles::ValueRole).toULongLong();
        const DBSerial rowId = itemId(current);
        FieldInfo storageLink;
        // The lambda fetches companion fields of the same record through the signal, so handlers
        // must fill the field before emit returns. A true result means that storageLink now
        // describes the link, its value included.
        const bool fromStorage = zvlinks::universalStorageLink(
            typed, [&](const QString &alias, FieldInfo *companion) { emit getFieldWithValue(alias, companion, rowId); },
            storageLink);
        if (fromStorage) {
            typed = storageLink;
            linked = storageLink.currentValue.toULongLong();
            // A link found in the storage is shown even if the cell's ShowViewButtonRole is not
            // set.
            show = true;
        }
        if (show && FieldInfo::isLinkedType(typed.fieldType.editType)) {
            // The linked field with its value in the item's record, as the
            // data source answers it; the item's own cell stands when nobody
            // does.
            FieldInfo answered = field;
            answered.currentValue = current->data(c, FieldCellRoles::ValueRole);
            answered.currentType = current->data(c, FieldCellRoles::ValueTypeRole).toString();
            answered.currentView = current->text(c);
            if (!fromStorage)
                emit getFieldWithValue(field.fieldMetaAlias, &answered, rowId);
            // The field was filled from the cell beforehand, so an unanswered signal leaves the
            // cell's own value here. A null answer is passed over, and linked keeps the value read
            // above.
            if (!fromStorage && answered.currentValue.isValid() && !answered.currentValue.isNull()) {
                linked = answered.currentValue.toULongLong();
                if (!answered.currentType.isEmpty())
                    typed = objectHelper->getFieldInfoByType(field, QVariant(answered.currentType));
                // The answered type can differ from the cell's, and when it is not a linked one
                // the cell gets no button at all.
                if (!FieldInfo::isLinkedType(typed.fieldType.editType))
                    continue;
            }
            // The purpose comes from the "ltp" property when it is set; otherwise it is looked up
            // from the table whose id stands in "ltid".
            QString purpose = typed.properties.value(QStringLiteral("ltp")).toString();
            if (purpose.isEmpty())
                purpose = objectHelper->getDataUnit(
                    ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), typed.properties.value(QStringLiteral("ltid")).toULongLong()),
                    ObjectHelper::ObjectInfo());
            QFrame *linkFrame = guiHelper->createLinkFieldFrame(linked, purpose, typed.fieldType.editType, this,
                                                               SLOT(showLinkObjectButtonClicked()));
            // The tree widget takes ownership of the frame, so removeItemWidget() on the next
            // change of row is enough to get rid of it.
            if (linkFrame)
                treeWidget->setItemWidget(current, c, linkFrame);
        }
    }
}

void BaseGroupsTree::showLinkObjectButtonClicked()
{
    // sender() is the button only while the slot runs from its signal; called directly, the cast
    // gives null. The leading 2 in "2refresh()" is the mark of Qt's SIGNAL() macro, as against the
    // 1 for slots.
    if (objectGuiHelper)
        objectGuiHelper->openLinkButtonObject(qobject_cast<QToolButton *>(sender()), this, QStringLiteral("2refresh()"),
                                              isModal());
}

// ---- in-place editing -----------------------------------------------------------------------------------

void BaseGroupsTree::addRow()
{
    onAdd();
}

void BaseGroupsTree::addRow(bool groupMark, DBSerial copyObjectId, bool editRowAfterAdd)
{
    if (!groupsFieldsHelper)
        return;
    // At most one row is open at a time, as directEditItem and editBase describe a single row. The
    // open one has to be committed before another is added.
    if (directEditAllowed && editing && !commitAllRows(true, true, true))
        return;
    if (copyObjectId != 0)
        emit beforeAddingRowOnCopy(copyObjectId);
    // The new row starts with only its group mark and the id it copies, 0 meaning a plain new
    // record. Handlers of refreshNewItem may fill in more through the pointer before showItem()
    // builds the item.
    QVariantMap row{{QStringLiteral("groupMark"), groupMark},
                    {QStringLiteral("copyObjectId"), QVariant::fromValue<DBSerial>(copyObjectId)}};
    emit refreshNewItem(&row);
    // Names the current row as the parent for the row being shown. It is a raw pointer, so it is
    // cleared again once the row is placed.
    loadingParent = treeWidget->currentItem();
    QTreeWidgetItem *item = showItem(row, QList<DBSerial>());
    if (item && item->parent()) {
        // A handler of the choice may read the tree again, freeing the new
        // row: it is found again by its temporary id (gone, nothing more).
        const DBSerial added = itemId(item);
        const QPointer<BaseGroupsTree> alive(this);
        emit groupSelected(itemId(item->parent()));
        if (!alive)
            return;
        item = findGroupItem(added);
    }
    loadingParent = nullptr;
    if (!item)
        return;
    // Marks the row as not yet committed; commitAllRows() clears the mark when the row is closed.
    item->setData(0, NewItemRole, true);
    // Making the new row current tells it chosen: a handler may close the
    // form.
    const QPointer<BaseGroupsTree> alive(this);
    setRowIsCurrent(item, true, true);
    if (!alive)
        return;
    if (editRowAfterAdd)
        editRow(item);
    if (!alive)
        return;
    emit itemAdded();
    if (alive && itemsBuffered)
        emit setDataChanged(true);
}

void BaseGroupsTree::editRow(QTreeWidgetItem *item)
{
    if (!item || !treeWidget)
        return;
    // Remembers the values of a stored row before the user touches them. saveDataFromRow()
    // compares against them to write only changed fields, and changedMeanwhile() to notice another
    // session's change. A new row, with a temporary id or none, gets no such base and is written
    // whole.
    editBase.clear();
    editBaseId = 0;
    const DBSerial id = itemId(item);
    if (id != 0 && id < firstTemporaryId && dataHelper) {
        for (int c = 0; c < treeWidget->columnCount(); ++c) {
            const QString key = item->data(c, FieldCellRoles::FieldKeyRole).toString();
            if (dataHelper->fieldsCache.contains(key))
                editBase.insert(dataHelper->fieldsCache.value(key).fieldMetaAlias,
                                item->data(c, FieldCellRoles::ValueRole));
        }
        editBaseId = id;
    }
    // The scroll bar stays disabled as long as the editors are open; commitAllRows() turns it on
    // again on each path that closes the row.
    treeWidget->verticalScrollBar()->setEnabled(false);
    QString focusKey;
    for (int c = 0; c < treeWidget->columnCount(); ++c) {
        // A link button may sit in the cell, so it is taken off before the editor opens in the
        // same place.
        treeWidget->removeItemWidget(item, c);
        treeWidget->openPersistentEditor(item, c);
        treeWidget->setToolTip(QString());
    }
    // The focus goes by field key and not by column number, because the delegate looks up its
    // editors by field.
    if (QTreeWidgetItem *current = treeWidget->currentItem())
        focusKey = current->data(treeWidget->currentColumn(), FieldCellRoles::FieldKeyRole).toString();
    if (fieldDelegate) {
        fieldDelegate->installEventFilters();
        // The editors must all exist before they are linked to one another, and be linked before
        // each fills the ones that depend on it.
        const QList<FieldEdit *> edits = fieldDelegate->getFieldEdits();
        FieldEdit::linkFieldEdits(edits);
        for (FieldEdit *edit : edits)
            edit->fillChildFieldEdits(false);
        fieldDelegate->setFocusOnFieldEdit(focusKey);
    }
    // The id is kept beside the pointer because a reload can free the item. commitAllRows() finds
    // the row by id and compares addresses before it touches anything.
    directEditItem = item;
    directEditId = itemId(item);
    // Set before the signals, so that handlers asking for the state already see the row as open.
    editing = true;
    const QPointer<BaseGroupsTree> alive(this);
    emit featureChanged(QStringLiteral("actionDirectEdit"), true);
    if (alive)
        emit itemDirectEdit();
}

void BaseGroupsTree::commitRows()
{
    if (editing)
        commitAllRows(true, true, true);
}

bool BaseGroupsTree::commitAllChanges()
{
    if (directEditAllowed && editing)
        return commitAllRows(true, true, true);
    return true;
}

// True means the caller may go on: the row is closed or there was none to commit. False means the
// row stays open on a refused value, the fields helper is missing, or the tree is gone. A refused
// save also ends in true with the row closed; only itemCommited() is left out then.
bool BaseGroupsTree::commitAllRows(bool saveChanges, bool fillChildFieldEdits, bool showError)
{
    // Handlers and editors can call back into this method while it runs. The committing flag lets
    // such a nested call pass as done, so it must be reset on every way out while the tree lives.
    if (!directEditAllowed || committing)
        return true;
    if (!groupsFieldsHelper)
        return false;
    committing = true;
    // A handler that read the tree again since the row was opened (of the
    // opening itself, of a change in the row) freed it: the row went with
    // the reload, uncommitted, as a table's open row goes with its model's.
    QTreeWidgetItem *item = directEditItem ? findGroupItem(directEditId) : nullptr;
    if (!item || item != directEditItem) {
        if (directEditItem) {
            directEditItem = nullptr;
            editing = false;
            treeWidget->verticalScrollBar()->setEnabled(true);
            emit featureChanged(QStringLiteral("actionDirectEdit"), false);
        }
        committing = false;
        return true;
    }
    if (fieldDelegate)
        fieldDelegate->prepare();
    // Passed by reference to saveDataFromRow(), which replaces it with the stored id on success.
    // When the edit is dropped, it tells below whether the row was ever stored.
    DBSerial id = itemId(item);
    if (saveChanges && fieldDelegate) {
        // A cell whose text is no value (a date no calendar has, a name no
        // record has): the row stays open on the text and the user is told
        // which field and why, as in the list; committed, the cell would
        // keep the value held before and the text would be lost.
        FieldEdit *refused = nullptr;
        const QStringList hints = fieldDelegate->refusedCells(&refused);
        if (!hints.isEmpty()) {
            if (showError && systemUtils)
                systemUtils->showWarningMessage(hints.join(QLatin1Char('\n')));
            if (refused)
                fieldDelegate->setFocusOnFieldEdit(refused, true);
            committing = false;
            return false;
        }
    }
    if (saveChanges && fieldDelegate && dataHelper) {
        // The captions go into the message and the aliases tell the delegate which editors to
        // mark. Required fields are checked only on saving, so an incomplete row can always be
        // dropped.
        QStringList captions, aliases;
        for (const FieldInfo &field : groupsFieldsHelper->getFields()) {
            if (field.necessaryField && !fieldDelegate->checkFieldValid(dataHelper->getFieldKey(field))) {
                captions << field.shownName();
                aliases << field.fieldMetaAlias;
            }
        }
        if (!captions.isEmpty()) {
            fieldDelegate->allotmentInvalidNecessaryFields(aliases);
            if (showError && systemUtils)
                systemUtils->showWarningMessage(
                    codecText("Не заполнены обязательные поля:\n %1").arg(captions.join(QStringLiteral(",\n "))));
            committing = false;
            return false;
        }
    }
    if (saveChanges && fillChildFieldEdits && fieldDelegate) {
        for (FieldEdit *edit : fieldDelegate->getFieldEdits())
            edit->fillChildFieldEdits(false);
    }
    // The delegate has to act while the editors exist: commitRow() closes them next, and
    // saveDataFromRow() reads the values from the item's cells, not from the editors.
    if (fieldDelegate)
        fieldDelegate->commitChanges(saveChanges);
    commitRow(item);
    item->setData(0, NewItemRole, false);
    treeWidget->verticalScrollBar()->setEnabled(true);
    if (saveChanges) {
        // The saved row is chosen again, and the commit told: a handler may
        // close the form. The tree is gone then, and false tells the
        // command that committed first (view, edit, add, the reload after
        // the edit) to end there, where it went on in the freed tree.
        const QPointer<BaseGroupsTree> alive(this);
        const bool saved = saveDataFromRow(item, id);
        if (!alive)
            return false;
        if (saved)
            emit itemCommited();
        if (!alive)
            return false;
    } else if (id >= firstTemporaryId) {
        delete item;
    }
    directEditItem = nullptr;
    committing = false;
    return true;
}

void BaseGroupsTree::commitRow(QTreeWidgetItem *item)
{
    if (!item || !groupsFieldsHelper)
        return;
    // Closes the editors and resets the state, but saves nothing; that is left to
    // saveDataFromRow(). The flag is lowered before the signal, so that handlers see the row as
    // closed.
    for (int c = 0; c < treeWidget->columnCount(); ++c)
        treeWidget->closePersistentEditor(item, c);
    editing = false;
    emit featureChanged(QStringLiteral("actionDirectEdit"), false);
}

bool BaseGroupsTree::saveDataFromRow(QTreeWidgetItem *item)
{
    DBSerial id = 0;
    return saveDataFromRow(item, id);
}

// Returns true when the row was stored or had nothing to store, and only then sets objectId. After
// false the caller's id is unchanged.
bool BaseGroupsTree::saveDataFromRow(QTreeWidgetItem *item, DBSerial &objectId)
{
    if (!item || !directEditAllowed)
        return false;
    const int column = treeWidget->currentItem() ? treeWidget->currentColumn() : 0;
    QSharedPointer<ObjectItem> objectItem(new ObjectItem());
    objectItem->id = itemId(item);
    objectItem->isGroup = item->data(0, GroupMarkRole).toBool();
    // A stored row opened for editing writes the fields the user changed and
    // nothing else, as a list's row does: a field nobody touched keeps what
    // is stored, another session's change of it included.
    const bool fromBase = objectItem->id != 0 && objectItem->id < firstTemporaryId && editBaseId == objectItem->id
                          && !editBase.isEmpty();
    QStringList edited;
    for (int c = 0; c < treeWidget->columnCount(); ++c) {
        const QString key = item->data(c, FieldCellRoles::FieldKeyRole).toString();
        if (!dataHelper || !dataHelper->fieldsCache.contains(key))
            continue;
        const FieldInfo cached = dataHelper->fieldsCache.value(key);
        const QVariant value = item->data(c, FieldCellRoles::ValueRole);
        // A field missing from the base cannot be compared, so it counts as edited and is written.
        if (fromBase && editBase.contains(cached.fieldMetaAlias)
            && zvcells::sameValue(editBase.value(cached.fieldMetaAlias), value))
            continue;
        edited << cached.fieldMetaAlias;
        ObjectDataUnit::DataItem::DataField field;
        field.setValue(value);
        field.setView(item->text(c));
        field.setType(item->data(c, FieldCellRoles::ValueTypeRole).toString());
        field.setValid(item->data(c, FieldCellRoles::ValidRole).toBool());
        objectItem->setDataField(cached.fieldMetaAlias, field);
    }
    if (fromBase) {
        if (edited.isEmpty()) {
            // Nothing changed: nothing to write.
            editBase.clear();
            editBaseId = 0;
            // The id is still reported and true returned, so to the caller an untouched row looks
            // the same as a saved one.
            objectId = objectItem->id;
            return true;
        }
        if (changedMeanwhile(item, edited))
            return false;
    }
    // The remembered values serve one save only. They are dropped before the signal, so a refused
    // save does not leave them behind for a later one.
    editBase.clear();
    editBaseId = 0;
    // The handler gets a raw pointer to an object that lives only until this method returns, and
    // it answers by setting newId and state in it. A newId still 0 means nothing was saved.
    emit saveObjectItem(objectItem.data());
    if (objectItem->newId == 0)
        return false;
    objectId = objectItem->newId;
    if (objectItem->state != Added) {
        // A handler of the save may read the tree again (a form script
        // refreshing it frees every item): the row is found again by its
        // id, and a row that is gone is left alone.
        item = findGroupItem(objectItem->id);
        for (int c = 0; item && c < treeWidget->columnCount(); ++c) {
            if (item->data(c, IdRole).toULongLong() != objectId)
                item->setData(c, IdRole, QVariant::fromValue<DBSerial>(objectId));
        }
    }
    selectItem(objectId, column, false);
    return true;
}

// True means that another session changed a field the user edited as well, so the save must not go
// on. False means no such change, or that none could be established.
bool BaseGroupsTree::changedMeanwhile(QTreeWidgetItem *item, const QStringList &edited)
{
    // The edited fields as PostgreSQL holds them now, against what the row
    // showed when its editing began. Inside a caller's transaction its own
    // checks stand (a failed read would end it); buffered rows are no
    // stored rows.
    const DBSerial id = itemId(item);
    if (itemsBuffered || (dbUtils && dbUtils->isHaveTransaction()) || !dataHelper)
        return false;
    QStringList captions;
    QList<QPair<int, FieldInfo>> current;
    for (int c = 0; c < treeWidget->columnCount(); ++c) {
        const QString key = item->data(c, FieldCellRoles::FieldKeyRole).toString();
        if (!dataHelper->fieldsCache.contains(key))
            continue;
        // A copy of the cached field, so the value and view that the handler fills in stay out of
        // the cache.
        FieldInfo stored = dataHelper->fieldsCache.value(key);
        if (!edited.contains(stored.fieldMetaAlias) || !editBase.contains(stored.fieldMetaAlias))
            continue;
        {
            // A read that fails says nothing of its own: the save that
            // follows meets the same cause and tells it.
            QuietSection quiet;
            emit refreshField(&stored, id);
        }
        // Compares what the row held at opening with what is stored now, leaving the user's text
        // aside. Opened as A, edited to B and now stored as C: A differs from C, so the row shows
        // C, B is dropped and true is returned. Still stored as A, the field is no conflict and B
        // is saved.
        if (zvcells::sameValue(editBase.value(stored.fieldMetaAlias), stored.currentValue))
            continue;
        current.append(qMakePair(c, stored));
        captions << stored.shownName();
    }
    if (current.isEmpty())
        return false;
    // The record was read (a failed read gives no row, and no id).
    FieldInfo readId = idField;
    {
        QuietSection quiet;
        // A failed read also leaves a value that differs from the base, so a difference alone
        // proves nothing. Reading the id field back tells the two apart: only if it returns this
        // row's id is the difference taken as real. This extra read happens only when something
        // differs.
        emit refreshField(&readId, id);
    }
    if (readId.fieldMetaAlias.isEmpty() || readId.currentValue.toULongLong() != id)
        return false;
    ZV_LOG(Log::ObjectsData) << "BaseGroupsTree::Changed meanwhile" << id << captions;
    // The row shows what is stored now; the user's edit goes, as after any
    // refused save of a stored row.
    for (const auto &cell : qAsConst(current)) {
        item->setData(cell.first, FieldCellRoles::ValueRole, cell.second.currentValue);
        item->setText(cell.first, cell.second.currentView);
    }
    editBase.clear();
    editBaseId = 0;
    zvcells::tellChangedMeanwhile(captions);
    return true;
}

void BaseGroupsTree::onCommitAccept()
{
    // The reload follows only when commitAllRows() allows it: after a refusal the row is still
    // open and a reload would lose the user's text.
    if (directEditAllowed && editing && commitAllRows(true, true, true))
        onAcceptOrRejectReload();
}

void BaseGroupsTree::onCommitReject()
{
    // Drops the edit, yet reloads as well, so that the cells show the stored values again.
    if (directEditAllowed && editing && commitAllRows(false, false, false))
        onAcceptOrRejectReload();
}

void BaseGroupsTree::onAcceptOrRejectReload()
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    if (!current)
        return;
    // Everything needed to return to the same cell is read before the reload frees the items. The
    // guard is then checked before each step, as each of them may run handlers.
    const DBSerial id = itemId(current);
    const DBSerial parent = parentGroupId();
    const int column = treeWidget->currentColumn();
    const QPointer<BaseGroupsTree> alive(this);
    selectGroup(parent);
    if (alive)
        reloadGroup(parent);
    if (alive)
        scrollToItem(id, -1);
    if (alive)
        selectItem(id, column, false);
    if (alive)
        treeWidget->setFocus();
}

// ---- sorting ----------------------------------------------------------------------------------------

void BaseGroupsTree::setDefaultSorts()
{
    if (!groupsFieldsHelper)
        return;
    if (listHiddenMode) {
        // Sorts already present are kept; the defaults are added only to an empty list.
        if (groupsFieldsHelper->getSorts().isEmpty()) {
            for (const FieldInfo &sort : groupsFieldsHelper->getDefaultSorts())
                groupsFieldsHelper->addSort(sort);
        }
        return;
    }
    // getField() gives a copy here, so the sort order is set on the sort alone and not on the
    // helper's own field.
    FieldInfo first = groupsFieldsHelper->getField(0);
    first.properties.insert(QStringLiteral("so"), QStringLiteral("ASC NULLS FIRST"));
    groupsFieldsHelper->addSort(first);
    // Outside the list-hidden mode the last column takes the width left,
    // whatever the template's "baseGroupsTreeStretchLastSection" says: a
    // tree placed without it kept one narrow column.
    treeWidget->header()->setStretchLastSection(true);
}

void BaseGroupsTree::setSorts(int column, bool keepOldSortOrder, int modifiers)
{
    if (column == -1 || !groupsFieldsHelper)
        return;
    // With keepOldSortOrder set, naming the column that already has the sort indicator must not
    // flip its direction.
    if (keepOldSortOrder && column == treeWidget->header()->sortIndicatorSection())
        return;
    // A copy of the old sorts is needed because removeSorts() empties the helper's list, and the
    // Ctrl branch rebuilds it from this copy.
    const QList<FieldInfo> sorts = groupsFieldsHelper->getSorts();
    const int n = sorts.size();
    FieldInfo clicked = groupsFieldsHelper->getField(column);
    QString oldOrder;
    // A column not sorted yet starts ascending; one already sorted turns round, from ASC to DESC
    // NULLS LAST and from DESC to ASC NULLS FIRST.
    QString newOrder = QStringLiteral("ASC NULLS FIRST");
    int clickedPosition = -1;
    for (int i = 0; i < sorts.size(); ++i) {
        if (sorts.at(i).fieldMetaAlias == clicked.fieldMetaAlias) {
            oldOrder = sorts.at(i).properties.value(QStringLiteral("so")).toString();
            newOrder = oldOrder.startsWith(QLatin1String("ASC"), Qt::CaseInsensitive) ? QStringLiteral("DESC NULLS LAST")
                                                                 : QStringLiteral("ASC NULLS FIRST");
            clickedPosition = i;
        }
    }
    const QString direction = newOrder.startsWith(QLatin1String("ASC")) ? QStringLiteral("ASC") : QStringLiteral("DESC");
    clicked.properties.insert(QStringLiteral("so"), newOrder);
    groupsFieldsHelper->removeSorts();
    const QString code = codecText("Код");
    if (modifiers & Qt::ControlModifier) {
        // A Ctrl click on a descending column takes it out of the sort, but only if more than two
        // sorts exist. With just A DESC and "Код" DESC, the click turns A back to ascending.
        const bool removal = n > 2 && oldOrder.startsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
        QString lastOtherDirection;
        int codePosition = -1;
        for (int i = 0; i < sorts.size(); ++i) {
            FieldInfo sort = sorts.at(i);
            if (sort.fieldMetaAlias == clicked.fieldMetaAlias) {
                sort.properties.insert(QStringLiteral("so"), newOrder);
            } else if (sort.fieldMetaAlias == code) {
                codePosition = i;
                QString codeDirection = direction;
                // When the clicked column is leaving, "Код" follows the last other column before
                // it. From A DESC, B DESC, "Код" DESC a Ctrl click on B gives A DESC, "Код" DESC;
                // without this line "Код" would take ASC, the new direction of the removed B.
                if (removal && !lastOtherDirection.isEmpty())
                    codeDirection = lastOtherDirection;
                sort.properties.insert(QStringLiteral("so"), codeDirection);
            } else {
                lastOtherDirection = sort.properties.value(QStringLiteral("so")).toString().startsWith(QLatin1String("ASC"), Qt::CaseInsensitive)
                                         ? QStringLiteral("ASC")
                                         : QStringLiteral("DESC");
            }
            groupsFieldsHelper->addSort(sort);
        }
        // Both positions were counted in the old list and still fit, as the loop put the sorts
        // back in that order. A new column goes in just before "Код": A, "Код" with a Ctrl click
        // on B becomes A, B, "Код". Without "Код" it goes to the front.
        if (removal && clickedPosition >= 0)
            groupsFieldsHelper->removeSort(clickedPosition);
        else if (clickedPosition < 0)
            groupsFieldsHelper->insertSort(codePosition < 0 ? 0 : codePosition, clicked);
    } else {
        // A plain click replaces all sorts and cycles in three steps. For a column X: first X ASC
        // with "Код" ASC, then X DESC with "Код" DESC, and on the third click X is left out and
        // only "Код" ASC remains.
        if (!oldOrder.startsWith(QLatin1String("DESC"), Qt::CaseInsensitive))
            groupsFieldsHelper->addSort(clicked);
        FieldInfo codeSort;
        codeSort.comment = code;
        codeSort.fieldMetaAlias = code;
        codeSort.properties.insert(QStringLiteral("rfma"), code);
        codeSort.properties.insert(QStringLiteral("so"), direction);
        groupsFieldsHelper->addSort(codeSort);
    }
    groupsFieldsHelper->saveSorts();
    groupsFieldsHelper->refreshHeaderData(nullptr, QStringList(), QVariantMap());
    DBSerial id = 0;
    int currentColumn = 0;
    const QPointer<BaseGroupsTree> alive(this);
    // The current record is kept by id through the reload, while the current column moves to the
    // one just clicked. With no current row both stay 0.
    if (QTreeWidgetItem *current = treeWidget->currentItem()) {
        id = itemId(current);
        currentColumn = column;
        emit setCurrentObjectId(id, currentColumn);
    }
    if (alive)
        refreshTree();
    if (alive)
        scrollToItem(id, -1);
    if (alive)
        selectItem(id, currentColumn, false);
}

void BaseGroupsTree::onTreeWidgetSectionClicked(int logicalIndex, int modifiers)
{
    // The column may be barred from sorting by the helper. Passing false for keepOldSortOrder lets
    // repeated clicks on one header go on turning the order.
    if (!groupsFieldsHelper || groupsFieldsHelper->getIsSectionClickable(logicalIndex))
        setSorts(logicalIndex, false, modifiers);
}

void BaseGroupsTree::onTreeWidgetSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    Q_UNUSED(logicalIndex)
    Q_UNUSED(oldVisualIndex)
    Q_UNUSED(newVisualIndex)
    if (!groupsFieldsHelper)
        return;
    // The new order has to be saved before setupFields() sets the fields up again, and the rows
    // are read last so that their cells match the new columns.
    groupsFieldsHelper->saveFieldsOrder();
    groupsFieldsHelper->setupFields();
    refreshTree();
}

void BaseGroupsTree::onTreeWidgetSectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (!groupsFieldsHelper)
        return;
    const FieldInfo field = groupsFieldsHelper->getField(logicalIndex);
    const QVariant minimum =
        FieldInfo::getPropertyValue(field.properties.value(QStringLiteral("ps")).toString(), QStringLiteral("minimumWidth"));
    // A column dragged below its minimum is set back to it: with a minimum of 80 and a drag to 50
    // it returns to 80. resizeSection() makes the header report a resize once more, but 80 is not
    // below 80, so that nested call ends without another. An empty property means no minimum.
    if (!minimum.toString().isEmpty() && newSize < minimum.toInt())
        treeWidget->header()->resizeSection(logicalIndex, minimum.toInt());
    groupsFieldsHelper->saveFieldsWidth();
}
