// The record commands of the table: adding, copying, editing and viewing
// by the edit mode, deleting (in the items buffer of the owning record or
// in the database), activating a row, moving rows in the serial-number
// order and into another group, and the current row by record id.
#include "table/basetable.h"

#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetablemodel.h"

#include "dbutils.h"
#include "log.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char groupMarkAlias[] = "ПризнакГруппы";
const char serialNumberAlias[] = "ПорядковыйНомер";

} // namespace

// ---- checks asked of the owning record ---------------------------------------------------------

bool BaseTable::checkParentIsSave()
{
    return parentSaved();
}

bool BaseTable::checkParentHaveChanges()
{
    bool haveChanges = true;
    emit checkParentHaveChanges(&haveChanges);
    return haveChanges;
}

// ---- current row and selection -----------------------------------------------------------------

int BaseTable::getCurrentRow() const
{
    return tableView && tableView->currentIndex().isValid() ? tableView->currentIndex().row() : -1;
}

int BaseTable::getRowCount() const
{
    return tableModel ? tableModel->rowCount() : 0;
}

QList<DBSerial> BaseTable::getSelectedIds() const
{
    QList<DBSerial> ids;
    if (!tableModel || !tableView || tableModel->columnCount() == 0)
        return ids;
    const QList<DBSerial> selected = getSelectedObjectIds();
    const DBSerial current = getCurrentObjectId();
    // One row chosen without multi selection: the current row is meant.
    if (!multiSelection && selected.size() <= 1) {
        if (current != 0)
            ids << current;
        return ids;
    }
    // A selection the current row has left (Ctrl with the arrows, Home or
    // End moves the current row and keeps the selection where it was, off
    // screen perhaps) is not what the user looks at: the current record is.
    if (current != 0 && !selected.contains(current))
        return QList<DBSerial>{current};
    return selected;
}

// A report of the view being handled (see viewReports); the count is taken
// back only while the table lives.
struct BaseTable::ViewReport
{
    explicit ViewReport(BaseTable *owner) : table(owner) { ++owner->viewReports; }
    ~ViewReport()
    {
        if (table)
            --table->viewReports;
    }
    ViewReport(const ViewReport &) = delete;
    ViewReport &operator=(const ViewReport &) = delete;
    QPointer<BaseTable> table;
};

void BaseTable::setRowIsCurrent(int row, int column, bool scrollToByDirectOrder, bool setFocusOnTableView,
                                bool selectAfterSetCurrent)
{
    Q_UNUSED(scrollToByDirectOrder)
    if (!tableModel || !tableView)
        return;
    const QModelIndex index = tableModel->index(row, column);
    if (!index.isValid())
        return;
    QItemSelectionModel *selection = tableView->selectionModel();
    // The new row is reported chosen: a handler may close the form, its
    // close deleting the table at once. Nothing of it is used then.
    const QPointer<BaseTable> alive(this);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (!alive)
        return;
    if (selectAfterSetCurrent)
        selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!alive)
        return;
    tableView->scrollTo(index);
    if (setFocusOnTableView)
        tableView->setFocus();
}

void BaseTable::selectItem(DBSerial objectId, int column, int offset)
{
    if (selecting || !tableModel || !tableView)
        return;
    selecting = true;
    // A handler of the choice may close the form, deleting the table at once.
    const QPointer<BaseTable> alive(this);
    const QModelIndex remembered = tableView->currentIndex();
    if (objectId != 0) {
        int row = offset;
        if (row == -1) {
            row = 0;
            emit getItemRow(objectId, &row);
            if (!alive)
                return;
        }
        // The data source names the row; the scan from there finds it when
        // the row order of the table differs.
        int found = -1;
        const int rows = tableModel->rowCount();
        for (int r = qMax(0, row); r < rows && found < 0; ++r) {
            if (tableModel->rowId(r) == objectId)
                found = r;
        }
        for (int r = 0; r < qMin(qMax(0, row), rows) && found < 0; ++r) {
            if (tableModel->rowId(r) == objectId)
                found = r;
        }
        // A column the table does not have (none, or one gone since the id
        // and column were noted: the fields setup hid it) takes the nearest
        // one, so the record stays current; the report names that column.
        if (found >= 0) {
            column = qBound(0, column, qMax(0, tableModel->columnCount() - 1));
            setRowIsCurrent(found, column, true, false, true);
            if (!alive)
                return;
        }
        // The same row again: no change is reported, its buttons are made
        // here.
        if (found >= 0 && tableView->currentIndex() == remembered && !inDirectEditing)
            createCellWidgets(remembered, remembered);
    }
    const bool isSelected = tableView->currentIndex().isValid();
    const bool committed =
        isSelected && tableModel->data(tableView->currentIndex(), BaseTableModel::CommittedRole).toBool();
    if (!tellItemSelected(isSelected, committed))
        return;
    if (isSelected)
        emit itemSelected(objectId, column);
    else
        emit itemSelected(DBSerial(0), 0);
    if (alive)
        selecting = false;
}

bool BaseTable::tellItemSelected(bool isSelected, bool committed)
{
    const QPointer<BaseTable> alive(this);
    emit itemSelected(isSelected);
    if (alive)
        emit featureChanged(QStringLiteral("isItemSelected"), isSelected);
    if (alive)
        emit featureChanged(QStringLiteral("isItemCommited"), committed);
    return !alive.isNull();
}

void BaseTable::selectItems(QList<DBSerial> objectIds)
{
    if (selecting || !tableModel || !tableView)
        return;
    selecting = true;
    QItemSelection chosen;
    const int last = tableModel->columnCount() - 1;
    for (int row = 0; row < tableModel->rowCount() && last >= 0; ++row) {
        if (objectIds.contains(tableModel->rowId(row)))
            chosen.select(tableModel->index(row, 0), tableModel->index(row, last));
    }
    // A handler of the rows chosen may close the form, deleting the table
    // at once: nothing of it is touched then.
    const QPointer<BaseTable> alive(this);
    tableView->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    if (alive)
        selecting = false;
}

void BaseTable::scrollToItem(DBSerial objectId, int column, int offset)
{
    Q_UNUSED(objectId)
    if (!tableModel || !tableView || offset < 0 || tableModel->columnCount() == 0)
        return;
    if (column < 0)
        tableView->scrollTo(tableModel->index(offset, 0), QAbstractItemView::PositionAtCenter);
    else
        tableView->scrollTo(tableModel->index(offset, column));
}

void BaseTable::onAcceptOrRejectReload()
{
    const QModelIndex current = tableView ? tableView->currentIndex() : QModelIndex();
    onAcceptOrRejectReload(current.isValid() ? tableModel->rowId(current.row()) : 0,
                           current.isValid() ? current.column() : 0);
}

void BaseTable::onAcceptOrRejectReload(DBSerial currentObjectId, int currentColumn)
{
    refreshTable();
    bringBackCurrent(currentObjectId, currentColumn);
}

void BaseTable::bringBackCurrent(DBSerial currentObjectId, int currentColumn)
{
    int row = 0;
    emit getItemRow(currentObjectId, &row);
    const QPointer<BaseTable> alive(this);
    if (row >= 0 && currentObjectId != 0) {
        scrollToItem(currentObjectId, currentColumn, row);
        selectItem(currentObjectId, currentColumn, row);
    }
    if (alive)
        setFocus();
}

void BaseTable::onTableViewCurrentRowChanged(QModelIndex current, QModelIndex previous)
{
    const ViewReport report(this);
    if (current.isValid() && previous.isValid() && current.row() == previous.row())
        return;
    if (!tableModel)
        return;
    // Another row made current while one is open in place (a script, a
    // command): the open row is saved first, and only when it is the new
    // row is chosen; one that cannot be saved stays open and nothing is
    // reported.
    if (inDirectEditing) {
        if (!directEdit || committing || !current.isValid() || current.row() == tableModel->editingRow())
            return;
        const DBSerial id = tableModel->rowId(current.row());
        const int column = current.column();
        const QPointer<BaseTable> alive(this);
        if (commitAllRows(true, true, true) && alive) {
            selectItem(id, column, -1);
            if (alive)
                emit refreshBasement();
        }
        return;
    }
    // A move made by selectItem is reported as one made in the view: its
    // guard only keeps selectItem from running again inside itself.
    createCellWidgets(current, previous);
    // In the move mode only a group may be chosen.
    const bool isSelected = itemIsSelected(current);
    const DBSerial id = isSelected ? tableModel->rowId(current.row()) : 0;
    const bool committed = isSelected && tableModel->data(current, BaseTableModel::CommittedRole).toBool();
    // A receiver may reload the rows or choose another row (a script on
    // the row change): the rest of this row's reports would then name a
    // row that is no longer current, after the new one reported itself.
    // A receiver may also close the form, its close deleting the table at
    // once: nothing more is told then.
    const quint64 resets = rowsResets;
    const QPointer<BaseTable> alive(this);
    const auto stillCurrent = [this, resets, &current, &alive] {
        return alive && resets == rowsResets && tableView && tableView->currentIndex() == current;
    };
    if (!tellItemSelected(isSelected, committed))
        return;
    if (isSelected) {
        if (!stillCurrent())
            return;
        emit cellSelected(id, current.column());
        if (!stillCurrent())
            return;
        emit itemSelected(id, current.column());
        if (!stillCurrent())
            return;
        emit setCurrentObjectId(id, current.column());
        if (!alive)
            return;
        if (treeHiddenMode && stillCurrent())
            emit setCurrentGroupIdByObjectId(id);
        if (!alive)
            return;
    }
    if (!current.isValid() || stillCurrent())
        emit currentItemChanged();
}

void BaseTable::onTableViewCurrentChanged(QModelIndex current, QModelIndex previous)
{
    const ViewReport report(this);
    if (!tableModel || !current.isValid())
        return;
    // Whether the current column's field may be filtered by (its property
    // string "ps" holds "nofilter").
    const QList<FieldInfo> &columns = tableModel->fields();
    const quint64 resets = rowsResets;
    const QPointer<BaseTable> alive(this);
    if (current.column() < columns.size()
        && columns.at(current.column()).properties.contains(QStringLiteral("ps")))
        emit featureChanged(QStringLiteral("fieldNoFilter"),
                            columns.at(current.column())
                                .properties.value(QStringLiteral("ps"))
                                .toString()
                                .contains(QLatin1String("nofilter")));
    // Within one row only: a new row is reported by the row change. A
    // receiver that reloaded the rows leaves no cell to report.
    if (!alive || !previous.isValid() || current.row() != previous.row() || resets != rowsResets)
        return;
    emit cellSelected(tableModel->rowId(current.row()), current.column());
}

void BaseTable::onTableViewSelectionChanged()
{
    const ViewReport report(this);
    // A handler of the selection may close the form, deleting the table.
    const QPointer<BaseTable> alive(this);
    emit selectedItemChanged();
    if (alive && multiSelection) {
        const QList<DBSerial> ids = getSelectedObjectIds();
        emit itemsSelected(ids);
        if (alive)
            emit featureChanged(QStringLiteral("isMultySelected"), ids.size() > 1);
    }
    if (!alive)
        return;
    // Rows chosen without a current one (a script's selectItems): the first
    // of them becomes current, the selection as it is.
    if (!tableView || !tableModel || tableView->currentIndex().isValid())
        return;
    const QModelIndexList rows = tableView->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    QModelIndex first = rows.first();
    for (const QModelIndex &row : rows) {
        if (row.row() < first.row())
            first = row;
    }
    tableView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// ---- the form's save ---------------------------------------------------------------------------

QStringList BaseTable::prepareDataForSave(ObjectPropertyList &_properties)
{
    QStringList errors = ObjectWidget::prepareDataForSave(_properties);
    if (directEdit && inDirectEditing) {
        if (!commitAllRows(true, true, false)) {
            errors << (commitError.isEmpty() ? QString::fromUtf8("Строка таблицы не сохранена") : commitError);
            return errors;
        }
        onAcceptOrRejectReload();
    }
    return errors;
}

// ---- adding, copying, editing ------------------------------------------------------------------

void BaseTable::onAdd()
{
    if (forbidAddWithUnsavedParent && checkParentHaveChanges()) {
        if (systemUtils)
            systemUtils->showInformationMessage(text("Вы не можете добавить запись в таблицу,сначала сохраните документ"),
                                                QString(), QString(), text("Внимание"));
        return;
    }
    addByEditMode(false);
}

void BaseTable::onAddGroup()
{
    addByEditMode(true);
}

void BaseTable::addByEditMode(bool group)
{
    if (treeHiddenMode)
        emit setCurrentGroupIdByObjectId(0);
    bool editAfterAdd = false;
    if (editMode == QLatin1String("directedit") && directEdit) {
        editAfterAdd = true;
    } else if (editMode == QLatin1String("formedit") && formEditAllowed) {
        if (checkParentIsSave()) {
            if (group)
                emit addGroup();
            else
                emit add();
        }
        return;
    } else if (editMode == QLatin1String("embeddedformedit") && embeddedFormEdit) {
        editAfterAdd = false;
    } else {
        return;
    }
    // Without the items buffer a row is stored at once, so its owner must
    // be stored first; the buffer keeps it until the owner is saved.
    if (!useItemsBuffer && !checkParentIsSave())
        return;
    addRow(group, 0, editAfterAdd);
}

bool BaseTable::addRow()
{
    // A script's addRow() is the add command, its checks and edit mode
    // included; true when a row came into the table.
    if (!tableModel)
        return false;
    const int rows = tableModel->rowCount();
    onAdd();
    return tableModel->rowCount() > rows;
}

bool BaseTable::addRow(bool groupMark, DBSerial copyObjectId, bool editRowAfterAdd)
{
    if (writesRefused())
        return false;
    if (!tableModel || !tableView || tableModel->columnCount() == 0)
        return false;
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return false;
    watchChangesBesideNewRow();
    if (copyObjectId != 0)
        emit beforeAddingRowOnCopy(copyObjectId);
    // The data source fills the new record: its defaults, the link to the
    // owner, the next serial number, or the copied record's values.
    QVariantMap item{{QStringLiteral("groupMark"), groupMark},
                     {QStringLiteral("copyObjectId"), QVariant::fromValue<DBSerial>(copyObjectId)}};
    emit refreshNewItem(&item);
    const int row = tableModel->appendNewRow();
    if (row < 0)
        return false;
    const DBSerial newId = item.value(QStringLiteral("id")).toULongLong();
    tableModel->setNewRowId(BaseDataSource::isTemporaryId(newId) ? newId : 0);
    if (item.contains(QStringLiteral("id"))) {
        ObjectDataUnit::DataItem filled;
        filled.fromMap(item, false);
        // The values the data source gave go into the row as edits, so the
        // save writes them (the copied values, the serial number).
        const bool wasEditable = tableModel->editable();
        tableModel->setEditable(true);
        for (int column = 0; column < tableModel->columnCount(); ++column) {
            const QString alias = tableModel->columnAlias(column);
            const ObjectDataUnit::DataItem::DataField field = filled.getDataField(alias);
            if (field.getValue().isNull() || !field.getValue().isValid())
                continue;
            const QModelIndex index = tableModel->index(row, column);
            tableModel->setData(index, field.getValue(), BaseTableModel::ValueRole);
            tableModel->setData(index, field.getView().isEmpty() ? field.getValue().toString() : field.getView(),
                                Qt::EditRole);
            if (!field.getType().isEmpty())
                tableModel->setData(index, field.getType(), BaseTableModel::ValueTypeRole);
        }
        tableModel->setEditable(wasEditable);
    }
    // The new row is reported chosen: a handler may close the form.
    const QPointer<BaseTable> alive(this);
    setRowIsCurrent(row, 0, true, true, true);
    if (!alive)
        return true;
    if (editRowAfterAdd)
        editRow(row);
    else if (!directEdit) {
        // Not opened for editing: the row is stored as it came.
        tableModel->setEditable(true);
        tableModel->submit();
        tableModel->setEditable(false);
    }
    if (!alive)
        return true;
    emit itemAdded();
    if (alive && useItemsBuffer) {
        reportingLineChange = true;
        emit setDataChanged(true);
        if (alive)
            reportingLineChange = false;
    }
    if (alive)
        fillTableInfo();
    return true;
}

void BaseTable::watchChangesBesideNewRow()
{
    disconnect(newRowChangeWatch);
    BaseDataSource *source = tableModel ? tableModel->dataSource() : nullptr;
    if (!useItemsBuffer || !source || !source->topDataSource()) {
        formChangedBeforeNewRow = true;
        return;
    }
    BaseDataSource *top = source->topDataSource();
    formChangedBeforeNewRow = top->getDataChanged();
    otherChangeSinceNewRow = false;
    newRowChangeWatch = connect(top, QOverload<bool>::of(&BaseDataSource::dataChanged), this, [this](bool haveChanges) {
        if (haveChanges && !reportingLineChange)
            otherChangeSinceNewRow = true;
    });
}

void BaseTable::newRowDropped(bool dropped)
{
    if (!newRowChangeWatch)
        return;
    disconnect(newRowChangeWatch);
    newRowChangeWatch = QMetaObject::Connection();
    // The line was the form's only change: with it gone the form has
    // nothing to save, and closing it asks nothing.
    if (dropped && useItemsBuffer && !formChangedBeforeNewRow && !otherChangeSinceNewRow)
        emit setDataChanged(false);
}

void BaseTable::onCopy()
{
    if (!tableView || !tableModel)
        return;
    const QModelIndex current = tableView->currentIndex();
    if (!current.isValid())
        return;
    const DBSerial id = tableModel->rowId(current.row());
    const bool groupMark = tableModel->dataSource()
                               ? tableModel->dataSource()->getItemValue(tableModel->unitRow(current.row()), text(groupMarkAlias)).toBool()
                               : false;
    if (editMode == QLatin1String("directedit") && directEdit) {
        if (inDirectEditing && !commitAllRows(true, true, true))
            return;
        addRow(groupMark, id, true);
    } else if (editMode == QLatin1String("formedit") && formEditAllowed) {
        emit copy(id);
    } else if (editMode == QLatin1String("embeddedformedit") && embeddedFormEdit) {
        addRow(groupMark, id, false);
    }
}

void BaseTable::onEdit()
{
    onEditInForm();
}

void BaseTable::onEditInForm()
{
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    if (!tableView || !tableModel || !tableView->currentIndex().isValid())
        return;
    const int row = tableView->currentIndex().row();
    if (editMode == QLatin1String("directedit") && directEdit)
        editRow(row);
    else if (editMode == QLatin1String("formedit") && formEditAllowed)
        emit edit(tableModel->rowId(row));
}

void BaseTable::onView()
{
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    // Only a record opened in its form is viewed there.
    if (!tableView || !tableModel || !tableView->currentIndex().isValid() || !formEditAllowed
        || editMode != QLatin1String("formedit"))
        return;
    emit view(tableModel->rowId(tableView->currentIndex().row()));
}

void BaseTable::onCommit()
{
    if (getCurrentObjectId() != 0)
        emit commit(getCurrentObjectId());
}

void BaseTable::onCancelCommit()
{
    if (getCurrentObjectId() != 0)
        emit cancelCommit(getCurrentObjectId());
}

void BaseTable::onConvertType()
{
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    if (getCurrentObjectId() != 0)
        emit convertType(getCurrentObjectId());
}

// ---- activation --------------------------------------------------------------------------------

bool BaseTable::onActivateCurrentItem()
{
    if (!tableView)
        return false;
    QModelIndex current;
    if (QTableView *frozen = tableView->frozenView())
        current = frozen->currentIndex();
    if (!current.isValid())
        current = tableView->currentIndex();
    if (!current.isValid())
        return false;
    itemActivated(current);
    return true;
}

void BaseTable::itemActivated(QModelIndex _index)
{
    if (!tableModel || !_index.isValid())
        return;
    const QModelIndex index = tableModel->index(_index.row(), _index.column());
    if (directEdit && inDirectEditing) {
        if (commitAllRows(true, true, true))
            onAcceptOrRejectReload();
        return;
    }
    BaseDataSource *source = tableModel->dataSource();
    const DBSerial id = tableModel->rowId(index.row());
    const bool group = source && index.data(BaseTableModel::GroupRole).toBool();
    // A handler may close the form (its close deleting it at once).
    const QPointer<BaseTable> alive(this);
    if (showTree && !treeHiddenMode && group) {
        emit groupActivated();
        if (!alive)
            return;
        useGroupActivatedSignalOnly = propertyFlag("useGroupActivatedSignalOnly", useGroupActivatedSignalOnly);
        if (!useGroupActivatedSignalOnly)
            emit groupSelected(id);
        return;
    }
    if (selectionMode) {
        if (useItemActivatedSignalOnly)
            emit itemActivated();
        else if (tableView && tableView->currentIndex().isValid())
            emit selectAccept();
        return;
    }
    emit itemActivated();
    if (!alive)
        return;
    useItemActivatedSignalOnly = propertyFlag("useItemActivatedSignalOnly", useItemActivatedSignalOnly);
    if (useItemActivatedSignalOnly)
        return;
    // A form opened read-only views the record instead of editing it.
    BaseController *controller = nullptr;
    if (ObjectBase *component = getComponentObject()) {
        if (objectGuiHelper)
            controller = qobject_cast<BaseController *>(objectGuiHelper->getObjectByName(
                component, QStringLiteral("baseController"), text("КонтроллерСправочника")));
    }
    if (controller && controller->getIsReadOnly()) {
        if (controller->getIsCanView() && formEditAllowed)
            onView();
        return;
    }
    if (directEdit || formEditAllowed)
        onEditInForm();
}

// ---- deleting ----------------------------------------------------------------------------------

void BaseTable::deleteRow(int row)
{
    if (!tableModel || row < 0 || row >= tableModel->rowCount() || tableModel->columnCount() == 0)
        return;
    const QPointer<BaseTable> alive(this);
    setRowIsCurrent(row, 0, true, true, true);
    if (alive)
        onDelete();
}

void BaseTable::onDelete()
{
    if (!tableModel || !tableView || tableModel->columnCount() == 0 || writesRefused())
        return;
    deleteSelected(useItemsBuffer);
}

void BaseTable::deleteSelected(bool buffered)
{
    // The row that takes the deleted rows' place: the one after the last
    // selected row, else the one before the first.
    const QList<DBSerial> ids = getSelectedIds();
    DBSerial nextId = 0;
    const int column = qMax(0, tableView->currentIndex().column());
    {
        int first = tableModel->rowCount();
        int last = -1;
        for (int row = 0; row < tableModel->rowCount(); ++row) {
            if (ids.contains(tableModel->rowId(row))) {
                first = qMin(first, row);
                last = qMax(last, row);
            }
        }
        for (int row = last + 1; row < tableModel->rowCount() && nextId == 0 && last >= 0; ++row) {
            if (!ids.contains(tableModel->rowId(row)))
                nextId = tableModel->rowId(row);
        }
        for (int row = first - 1; row >= 0 && nextId == 0; --row) {
            if (!ids.contains(tableModel->rowId(row)))
                nextId = tableModel->rowId(row);
        }
    }
    if (buffered) {
        // Lines of a record form: taken out of the buffer and marked deleted
        // there; the save of the record deletes them in the database.
        if (directEdit && inDirectEditing && !commitAllRows(false, false, false))
            return;
        const QString waitId = systemUtils ? systemUtils->showWaitDialogWithDelay(1500, false, false) : QString();
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(text("Удаление записей"), ids.size());
        qlonglong done = 0;
        for (DBSerial id : ids) {
            // A new row of the table alone is only dropped.
            if (tableModel->isNewRow(tableModel->rowCount() - 1) && tableModel->rowId(tableModel->rowCount() - 1) == id) {
                tableModel->removeNewRow();
                continue;
            }
            bool result = false;
            emit del(id, &result);
            if (systemUtils)
                systemUtils->refreshWaitDialog(++done, false);
        }
        refreshTable();
        emit fillSerialNumbers();
        if (systemUtils)
            systemUtils->hideWaitDialog(waitId, true);
        emit itemDeleted();
        emit setDataChanged(true);
    } else {
        if (ids.isEmpty())
            return;
        if (systemUtils
            && systemUtils->showQuestionMessage(
                   text("Вы действительно хотите удалить записи (количество: %1)?").arg(ids.size()), QString(),
                   QString(), QString(), QStringList(), 0, 4, true)
                   == 0)
            return;
        if (directEdit && inDirectEditing && !commitAllRows(false, false, false))
            return;
        emit deleteStarted();
        const QString waitId = systemUtils ? systemUtils->showWaitDialogWithDelay(1500, false, false) : QString();
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(text("Удаление записей"), ids.size());
        // All or nothing: the caller's transaction when one is open, else
        // one of the table's own.
        const bool own = dbUtils && !dbUtils->isHaveTransaction() && dbUtils->startTransaction();
        qlonglong done = 0;
        for (DBSerial id : ids) {
            bool result = false;
            emit del(id, &result);
            if (!result) {
                if (own)
                    dbUtils->rollbackTransaction();
                if (systemUtils)
                    systemUtils->hideWaitDialog(waitId, true);
                ZV_LOG(Log::ObjectsData) << "BaseTable::Delete refused" << id;
                // What the refused delete took from the rows is back.
                if (tableModel->dataSource())
                    tableModel->dataSource()->refresh();
                return;
            }
            if (systemUtils)
                systemUtils->refreshWaitDialog(++done, false);
        }
        if (own && !dbUtils->commitTransaction()) {
            // Refused at commit: nothing is gone, the rows stay as stored
            // with the same record current.
            if (systemUtils)
                systemUtils->hideWaitDialog(waitId, true);
            refuseCommit();
            return;
        }
        refreshTable();
        if (systemUtils)
            systemUtils->hideWaitDialog(waitId, true);
        if (showTree && !treeHiddenMode)
            emit currentGroupSelected();
    }
    const QPointer<BaseTable> alive(this);
    if (nextId != 0) {
        emit setCurrentObjectId(nextId, column);
        if (alive)
            selectItem(nextId, column, -1);
    } else {
        emit itemSelected(false);
        if (alive)
            emit featureChanged(QStringLiteral("isItemSelected"), false);
        if (alive)
            emit featureChanged(QStringLiteral("isItemCommited"), false);
    }
}

// ---- moving rows -------------------------------------------------------------------------------

void BaseTable::onRowUp()
{
    moveCurrentRow(false);
}

void BaseTable::onRowDown()
{
    moveCurrentRow(true);
}

void BaseTable::moveCurrentRow(bool next)
{
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    if (!tableView || !tableModel || !tableView->currentIndex().isValid())
        return;
    const QModelIndex current = tableView->currentIndex();
    const DBSerial id = tableModel->rowId(current.row());
    const int column = current.column();
    // The move goes by serial number: the table is sorted by it first
    // unless that already is its main sort (kept for the user).
    const int serial = tableModel->columnOfAlias(text(serialNumberAlias));
    if (serial >= 0) {
        const auto sorted = tableModel->sortKeys();
        if (sorted.isEmpty() || sorted.first().first != text(serialNumberAlias)
            || sorted.first().second != Qt::AscendingOrder) {
            tableModel->sort(serial, Qt::AscendingOrder);
            saveSorts();
        }
    }
    emit moveRow(id, next);
    selectItem(id, column, -1);
}

void BaseTable::onMoveToGroup()
{
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    if (!tableView || !tableModel || !tableView->currentIndex().isValid())
        return;
    emit moveToGroup(tableModel->rowId(tableView->currentIndex().row()));
    emit moveItemsToGroup(getSelectedIds());
}
