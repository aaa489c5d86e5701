// The table's script interface beyond its record commands: the print and
// find-links commands, the selection and rows as scripts ask for them,
// clearing, sorting by a column, the fields helper, the header's widths,
// accepting or rejecting an open edit, the window's updates while rows are
// read, and the header and frozen-view handlers under their script names.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldshelper/fielddelegate.h"
#include "table/basetablemodel.h"

#include "log.h"
#include "querybindvalue.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QTimer>

namespace {

const char serialNumberAlias[] = "ПорядковыйНомер";

QString serialNumberField()
{
    return QString::fromUtf8(serialNumberAlias);
}

} // namespace

// ---- commands on the current record ------------------------------------------------------------

void BaseTable::onPrint()
{
    if (tableView && tableView->currentIndex().isValid())
        emit print(getCurrentObjectId());
}

void BaseTable::onFindLinks()
{
    if (tableView && tableView->currentIndex().isValid())
        emit findLinks(getCurrentObjectId());
}

// ---- rows and selection for scripts ------------------------------------------------------------

QList<int> BaseTable::getSelectedItems() const
{
    QList<int> rows;
    if (!tableView || !tableView->selectionModel())
        return rows;
    for (const QModelIndex &index : tableView->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariantList BaseTable::getSelectedIdsToScripts() const
{
    QVariantList ids;
    for (DBSerial id : getSelectedIds())
        ids << QVariant::fromValue<quint64>(id);
    return ids;
}

int BaseTable::getItemOffset(DBSerial objectId)
{
    int itemPos = 0;
    emit getItemRow(objectId, &itemPos);
    return itemPos;
}

DBSerial BaseTable::getItemParentId(int row, int column) const
{
    if (!tableModel)
        return 0;
    const QModelIndex index = tableModel->index(row, column);
    return index.isValid() ? index.data(BaseTableModel::ParentIdRole).toULongLong() : 0;
}

void BaseTable::showFocus(bool haveFocus, ObjectWidget *previousFocusObjectWidget)
{
    Q_UNUSED(haveFocus)
    Q_UNUSED(previousFocusObjectWidget)
}

void BaseTable::showFocusOnComponent(bool haveFocus)
{
    if (tableView)
        tableView->setWheelScrollEnabled(haveFocus);
}

void BaseTable::setFocus()
{
    // The frozen columns' view lies over the table view's left edge and
    // takes no focus: the keys (and the current cell they move) stay with
    // the table view, whatever column is current.
    if (tableView)
        tableView->setFocus(Qt::OtherFocusReason);
}

int BaseTable::processKeyPress(int key, int modifiers)
{
    if (key == Qt::Key_Escape || key == Qt::Key_Back) {
        if (!(directEdit && inDirectEditing))
            return 0;
        if (commitAllRows(false, false, false))
            onAcceptOrRejectReload();
        return 3;
    }
    if (key == Qt::Key_F3 || key == Qt::Key_F4) {
        if ((modifiers & ~int(Qt::KeypadModifier)) != 0)
            return 0;
        return onActivateCurrentItem() ? 3 : 0;
    }
    return 0;
}

bool BaseTable::currentItemIsSelected() const
{
    return tableView && tableView->currentIndex().isValid();
}

bool BaseTable::itemIsSelected(QModelIndex index) const
{
    // The parent groups stand in a strip of their own above the rows, so
    // every valid row may be selected; in the move mode only groups.
    if (!index.isValid() || !tableModel || index.model() != tableModel)
        return false;
    return !moveMode || index.data(BaseTableModel::GroupRole).toBool();
}

void BaseTable::itemDoubleClicked(QModelIndex _index, bool *isProcessed)
{
    if (isProcessed && _index.isValid() && inDirectEditing)
        *isProcessed = true;
}

// ---- clearing and deleting rows ----------------------------------------------------------------

void BaseTable::clear(bool doNotCommit)
{
    if (!fieldsHelper)
        return;
    if (!directEdit) {
        fieldsHelper->clear();
        return;
    }
    if (doNotCommit) {
        if (inDirectEditing)
            commitAllRows(false, false, false);
        fieldsHelper->clear();
        return;
    }
    if (!tableModel || tableModel->columnCount() == 0)
        return;
    // Each row through the delete command, with its question. A handler
    // of a row chosen may close the form, deleting the table at once.
    const QPointer<BaseTable> alive(this);
    for (int row = tableModel->rowCount() - 1; row >= 0; --row) {
        if (row >= tableModel->rowCount())
            continue;
        setRowIsCurrent(row, 0, true, true, true);
        if (!alive)
            return;
        onDelete();
        if (!alive)
            return;
    }
}

void BaseTable::removeRow(int row)
{
    const QPointer<BaseTable> alive(this);
    setRowIsCurrent(row, 0, true, true, true);
    if (alive)
        onDelete();
}

// ---- an open edit --------------------------------------------------------------------------------

void BaseTable::commitRows()
{
    if (!directEdit || !inDirectEditing)
        return;
    commitAllRows(true, true, true);
    updateFrozenTableGeometry();
}

void BaseTable::onCommitAccept()
{
    if (!inDirectEditing)
        return;
    if (commitAllRows(true, true, true))
        onAcceptOrRejectReload();
}

void BaseTable::onCommitReject()
{
    if (!inDirectEditing)
        return;
    if (commitAllRows(false, false, false))
        onAcceptOrRejectReload();
}

FieldEditPointer BaseTable::getCurrentFieldEdit() const
{
    if (!delegate)
        return nullptr;
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return nullptr;
    for (FieldEdit *fieldEdit : delegate->getFieldEdits()) {
        for (QWidget *widget : fieldEdit->widgets()) {
            if (widget && (widget == focused || widget->isAncestorOf(focused)))
                return fieldEdit;
        }
    }
    return nullptr;
}

void BaseTable::setFieldEditChangesListener(QString fieldMetaAlias, bool enabled)
{
    if (directEdit && delegate)
        delegate->setFieldEditChangesListener(fieldMetaAlias, enabled);
}

// ---- sorting -------------------------------------------------------------------------------------

void BaseTable::setSorts(int column, bool keepOldSortOrder, QString newSortOrder, int modifiers)
{
    if (column < 0 || !fieldsHelper || !tableModel || column >= tableModel->columnCount())
        return;
    // The columns stand for the helper's displayed fields by alias.
    const int field = fieldsHelper->getFieldIndex(tableModel->columnAlias(column));
    if (field < 0 || (keepOldSortOrder && field == fieldsHelper->getMainSortFieldIndex()))
        return;
    const auto shortOrder = [](const QString &order) {
        return order.startsWith(QLatin1String("ASC"), Qt::CaseInsensitive) ? QStringLiteral("ASC") : QStringLiteral("DESC");
    };
    const QString ascending = QStringLiteral("ASC NULLS FIRST");
    const QString descending = QStringLiteral("DESC NULLS LAST");
    const QString code = QStringLiteral("Код");
    const QList<FieldInfo> old = fieldsHelper->getSorts();
    FieldInfo clicked = fieldsHelper->getField(field);
    const bool serialClicked = useSerialNumberColumn && clicked.fieldMetaAlias == serialNumberField();
    QString previous;
    QString order;
    if (!newSortOrder.isEmpty()) {
        order = newSortOrder.startsWith(QLatin1String("ASC"), Qt::CaseInsensitive) ? ascending : descending;
    } else if (serialClicked) {
        // The serial numbers of a numbered table always go up.
        order = ascending;
    } else {
        for (const FieldInfo &entry : old) {
            if (entry.fieldMetaAlias == clicked.fieldMetaAlias) {
                previous = entry.properties.value(QStringLiteral("so")).toString();
                break;
            }
        }
        order = previous.startsWith(QLatin1String("ASC"), Qt::CaseInsensitive) ? descending : ascending;
    }
    const QString clickedShort = shortOrder(order);
    clicked.properties.insert(QStringLiteral("so"), order);
    fieldsHelper->removeSorts();
    if (modifiers & Qt::ControlModifier) {
        // Several columns: a column comes in ascending before the record
        // code, turns descending, and goes (while another column is left).
        const bool removeClicked = old.size() >= 3 && previous.startsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
        int clickedAt = -1;
        int codeAt = 0;
        QString lastShort = clickedShort;
        for (int i = 0; i < old.size(); ++i) {
            FieldInfo entry = old.at(i);
            if (entry.fieldMetaAlias == clicked.fieldMetaAlias) {
                entry.properties.insert(QStringLiteral("so"), order);
                clickedAt = i;
            } else if (entry.fieldMetaAlias == code) {
                entry.properties.insert(QStringLiteral("so"), removeClicked ? lastShort : clickedShort);
                codeAt = i;
            } else {
                lastShort = shortOrder(entry.properties.value(QStringLiteral("so")).toString());
            }
            fieldsHelper->addSort(entry);
        }
        if ((serialClicked && clickedAt != -1) || (!serialClicked && removeClicked))
            fieldsHelper->removeSort(clickedAt);
        else if (clickedAt == -1)
            fieldsHelper->insertSort(serialClicked ? 0 : codeAt, clicked);
    } else {
        // One column: ascending, descending, then by the record code alone.
        if (!previous.startsWith(QLatin1String("DESC"), Qt::CaseInsensitive))
            fieldsHelper->addSort(clicked);
        fieldsHelper->addSort(FieldsHelper::makeRecordCodeSort(clickedShort));
    }
    // Kept for the user: the next opening of the table starts with it.
    fieldsHelper->saveSorts();
    fieldsHelper->refreshHeaderData(nullptr, QStringList(), QVariantMap());
    onAcceptOrRejectReload();
}

void BaseTable::sortTableView()
{
    if (!fieldsHelper || !tableModel)
        return;
    const QList<FieldInfo> sorts = fieldsHelper->getSorts();
    if (sorts.isEmpty())
        return;
    onTableViewSectionClicked(tableModel->columnOfAlias(sorts.first().fieldMetaAlias), 0);
}

void BaseTable::setDefaultSorts()
{
    if (!fieldsHelper)
        return;
    if (useSerialNumberColumn) {
        const int index = fieldsHelper->getFieldIndex(serialNumberField());
        if (index < 0)
            return;
        FieldInfo serial = fieldsHelper->getField(index);
        serial.properties.insert(QStringLiteral("so"), QStringLiteral("ASC NULLS FIRST"));
        fieldsHelper->removeSorts();
        fieldsHelper->addSort(serial);
        return;
    }
    // A sort the user chose stays.
    if (!fieldsHelper->getSorts().isEmpty())
        return;
    for (const FieldInfo &sort : fieldsHelper->getDefaultSorts())
        fieldsHelper->addSort(sort);
}

// ---- the fields helper and the header ------------------------------------------------------------

void BaseTable::refreshFieldsHelper(bool needReloadFields, QString purpose, QString setting, bool needClearSettings)
{
    if (!fieldsHelper)
        return;
    if (!purpose.isEmpty())
        fieldsHelper->setPurpose(purpose);
    if (!setting.isEmpty())
        fieldsHelper->setSetting(setting);
    if (needClearSettings)
        fieldsHelper->clearSettings();
    if (needReloadFields) {
        // The cache keeps the first description of a field: the old ones go
        // first, so that the descriptions read anew are the ones editors and
        // cells find.
        if (dataHelper) {
            for (const FieldInfo &field : fieldsHelper->getAllFields())
                dataHelper->removeFieldFromCache(field);
        }
        fieldsHelper->reloadFields();
    }
    fieldsHelper->reloadSettings();
}

void BaseTable::onDefaultTableHeaders()
{
    if (!tableModel || !tableView)
        return;
    // The user's widths go: each column takes the width its field gives.
    columnWidths.clear();
    widthsChanged = true;
    saveStoredWidths();
    sizeColumns(true);
    if (fieldsHelper) {
        fieldsHelper->setDefaultFieldsWidth();
        fieldsHelper->setFields(QList<FieldInfo>());
        fieldsHelper->setFieldGroups(QList<FieldInfo>());
        fieldsHelper->setHeader();
        applyHelperColumns();
    }
    updateFrozenTableGeometry();
}

void BaseTable::onZoomTableHeaders()
{
    if (!tableModel || !tableView)
        return;
    QHeaderView *header = tableView->horizontalHeader();
    qint64 total = 0;
    for (int column = 0; column < tableModel->columnCount(); ++column)
        total += header->sectionSize(column);
    // Columns of no width have nothing to share out.
    if (total <= 0)
        return;
    const qint64 width = tableView->viewport()->width();
    for (int column = 0; column < tableModel->columnCount(); ++column) {
        const int share = int(qint64(header->sectionSize(column)) * width / total);
        header->resizeSection(column, share);
        // Kept for the user as a width he chose.
        const QString alias = tableModel->columnAlias(column);
        if (!alias.isEmpty() && share > 0)
            columnWidths.insert(alias, share);
    }
    widthsChanged = true;
    saveStoredWidths();
    updateFrozenTableGeometry();
}

void BaseTable::onTableViewSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    Q_UNUSED(logicalIndex)
    if (!tableView || ignoreSectionChanges)
        return;
    // The frozen columns keep their places.
    if (newVisualIndex < tableView->frozenColumnCount() && oldVisualIndex != newVisualIndex) {
        QHeaderView *header = tableView->horizontalHeader();
        const QSignalBlocker blocker(header);
        header->moveSection(newVisualIndex, oldVisualIndex);
        return;
    }
    // The new order is the user's: stored, then the displayed fields are
    // set up in it (the model's columns follow them) and the rows read.
    if (fieldsHelper && tableModel && tableModel->columnsFromFieldsHelper()) {
        fieldsHelper->saveFieldsOrder();
        fieldsHelper->setupFields();
    }
    updateFrozenTableGeometry();
    if (fieldsHelper)
        refreshTable();
}

void BaseTable::onFrozenTableViewSectionClicked(int logicalIndex, int modifiers)
{
    onTableViewSectionClicked(logicalIndex, modifiers);
}

void BaseTable::onFrozenTableViewSectionResized(int logicalIndex, int oldSize, int newSize)
{
    if (tableView && newSize > 0 && tableView->horizontalHeader()->sectionSize(logicalIndex) != newSize)
        tableView->horizontalHeader()->resizeSection(logicalIndex, newSize);
    onTableViewSectionResized(logicalIndex, oldSize, newSize);
}

void BaseTable::onFrozenTableCurrentChanged(QModelIndex current, QModelIndex previous)
{
    onTableViewCurrentChanged(current, previous);
}

void BaseTable::onFrozenTableViewSelectionChanged(QItemSelection current, QItemSelection previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
    onTableViewSelectionChanged();
}

void BaseTable::updateFrozenTableGeometry()
{
    if (!tableView)
        return;
    tableView->setFrozenColumnCount(tableView->frozenColumnCount());
    updateBasementGeometry();
}

void BaseTable::doResize()
{
    if (resizing || !tableView || !tableModel)
        return;
    resizing = true;
    updateFrozenTableGeometry();
    fillTableInfo();
    // The row open in place stays in sight.
    const int row = tableModel->editingRow();
    if (inDirectEditing && row >= 0)
        tableView->scrollTo(tableModel->index(row, qMax(0, tableView->currentIndex().column())));
    resizing = false;
}

// ---- the window's updates while rows are read ------------------------------------------------------

void BaseTable::updatesEnabled(bool isEnabled)
{
    ObjectWidget *root = getRootWidget();
    QWidget *window = root ? root->getWidget() : nullptr;
    if (!window)
        return;
    window->setUpdatesEnabled(isEnabled);
    if (!isEnabled)
        return;
    // Any number of switches within one pass of the event loop give one
    // repaint (an update: it joins the one the switch itself asked for).
    if (!repaintTimer) {
        repaintTimer = new QTimer(this);
        repaintTimer->setSingleShot(true);
        repaintTimer->setInterval(0);
        connect(repaintTimer, &QTimer::timeout, this, [this] {
            ObjectWidget *rootWidget = getRootWidget();
            if (QWidget *widget = rootWidget ? rootWidget->getWidget() : nullptr)
                widget->update();
        });
    }
    repaintTimer->start();
}
