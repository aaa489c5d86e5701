// The rest of what scripts call on the table: the view, type and id of a
// cell, column captions and visibility through the fields helper, the
// filter by the current cell's value through the fields helper, saving a
// row as a record, and the frozen part of the totals row.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include "datahelper.h"
#include "log.h"
#include "objectdataunit.h"
#include "objectitem.h"

#include <QHeaderView>
#include <QMetaMethod>
#include <QScrollBar>
#include <QStandardItemModel>

// ---- cells -------------------------------------------------------------------------------------

void BaseTable::setItemView(int row, int column, QVariant view)
{
    BaseDataSource *source = tableModel ? tableModel->dataSource() : nullptr;
    if (!source || !tableModel->index(row, column).isValid() || tableModel->isNewRow(row))
        return;
    // The line's own record (a filter of the items buffer shows it in
    // another row than the data source holds it).
    source->setItemView(tableModel->unitRow(row), tableModel->columnAlias(column), view);
    tableModel->cellChanged(row, column);
}

void BaseTable::setItemType(int row, int column, QVariant type)
{
    BaseDataSource *source = tableModel ? tableModel->dataSource() : nullptr;
    if (!source || !fieldsHelper || !tableModel->index(row, column).isValid() || tableModel->isNewRow(row))
        return;
    const QString alias = tableModel->columnAlias(column);
    const int unitRow = tableModel->unitRow(row);
    source->setItemType(unitRow, alias, type);
    // The value shown again as the new type writes it.
    const QString view = FieldInfo::convertFieldValueForShow(source->getItemValue(unitRow, alias),
                                                             source->getItemView(unitRow, alias), type,
                                                             tableModel->fields().value(column));
    source->setItemView(unitRow, alias, view);
    tableModel->cellChanged(row, column);
}

void BaseTable::setItemId(int row, int column, DBSerial objectId)
{
    if (tableModel)
        tableModel->setCellAppearance(row, column, BaseTableModel::IdRole, QVariant::fromValue<DBSerial>(objectId));
}

bool BaseTable::setCurrentRowItemView(int column, QVariant view)
{
    if (getCurrentRow() < 0)
        return false;
    setItemView(getCurrentRow(), column, view);
    return true;
}

bool BaseTable::setCurrentRowItemType(int column, QVariant type)
{
    if (getCurrentRow() < 0)
        return false;
    setItemType(getCurrentRow(), column, type);
    return true;
}

// ---- columns -----------------------------------------------------------------------------------

void BaseTable::setColumnCaption(int column, QString caption)
{
    setColumnCaptionByAlias(getColumnAlias(column), caption);
}

void BaseTable::setColumnCaptionByAlias(QString fieldMetaAlias, QString caption)
{
    if (fieldsHelper && !fieldMetaAlias.isEmpty())
        fieldsHelper->setColumnCaption(fieldMetaAlias, caption);
}

void BaseTable::setColumnVisible(int column, bool visible)
{
    setColumnVisibleByAlias(getColumnAlias(column), visible);
}

void BaseTable::setColumnVisibleByAlias(QString fieldMetaAlias, bool visible)
{
    if (fieldsHelper && !fieldMetaAlias.isEmpty())
        fieldsHelper->setColumnVisible(fieldMetaAlias, visible);
}

QString BaseTable::getColumnCaptionByAlias(QString fieldMetaAlias) const
{
    if (!fieldsHelper)
        return QString();
    const QString caption = fieldsHelper->getColumnCaption(fieldMetaAlias);
    if (!caption.isEmpty() || !tableModel)
        return caption;
    const int column = tableModel->columnOfAlias(fieldMetaAlias);
    return column < 0 ? QString() : tableModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

bool BaseTable::getColumnVisible(int column) const
{
    return getColumnVisibleByAlias(getColumnAlias(column));
}

bool BaseTable::getColumnVisibleByAlias(QString fieldMetaAlias) const
{
    if (!fieldsHelper || !tableModel || fieldMetaAlias.isEmpty())
        return false;
    const QMap<QString, bool> visibility = fieldsHelper->getReloadedFieldVisibilities();
    if (visibility.contains(fieldMetaAlias))
        return visibility.value(fieldMetaAlias);
    // A column of the table is shown unless something hid it.
    const int column = tableModel->columnOfAlias(fieldMetaAlias);
    return column >= 0 && tableView && !tableView->isColumnHidden(column);
}

// The columns as the fields helper has them now: its displayed fields are
// read again from the user's settings (his choice and order of them, the
// columns scripts hid), which lays the model's columns out anew; the
// captions scripts gave show in the header.
void BaseTable::applyHelperColumns()
{
    if (!fieldsHelper || !tableModel || !tableView)
        return;
    tableModel->setColumnCaptions(fieldsHelper->getReloadedFieldCaptions());
    fieldsHelper->setFields(QList<FieldInfo>());
    fieldsHelper->setFieldGroups(QList<FieldInfo>());
}

// ---- the filter by the current value -----------------------------------------------------------

void BaseTable::onSetupFilterCurrent()
{
    if (!fieldsHelper || !tableModel || !tableView)
        return;
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    const QModelIndex current = tableView->currentIndex();
    if (!current.isValid())
        return;
    const DBSerial id = tableModel->rowId(current.row());
    const int column = current.column();
    // The helper writes the condition from the field and the value (never
    // from text of the cell's own); it tells the user when it cannot.
    // The helper knows the field by its place among the selected fields.
    const int selected = fieldsHelper->getFieldIndex(tableModel->columnAlias(column));
    const bool added = fieldsHelper->addCurrentFilter(selected, current.data(BaseTableModel::ValueRole),
                                                      current.data(BaseTableModel::ValueTypeRole),
                                                      current.data(Qt::EditRole));
    if (!added)
        return;
    refreshTable();
    emit refreshAllTree();
    const QPointer<BaseTable> alive(this);
    int row = 0;
    emit getItemRow(id, &row);
    if (!alive)
        return;
    scrollToItem(id, column, row);
    selectItem(id, column, row);
}

// ---- saving a row ------------------------------------------------------------------------------

bool BaseTable::saveDataFromRow(int row)
{
    DBSerial objectId = 0;
    return saveDataFromRow(row, objectId, false);
}

bool BaseTable::saveDataFromRow(int row, DBSerial &objectId, bool saveAllDataFields)
{
    BaseDataSource *source = tableModel ? tableModel->dataSource() : nullptr;
    if (!source || (!directEdit && !saveAllDataFields) || !tableModel->index(row, 0).isValid())
        return false;
    int column = 0;
    if (tableView && tableView->currentIndex().isValid())
        column = tableView->currentIndex().column();
    else if (tableView && tableView->frozenView() && tableView->frozenView()->currentIndex().isValid())
        column = tableView->frozenView()->currentIndex().column();
    ObjectItem item;
    item.id = tableModel->rowId(row);
    item.isGroup = tableModel->index(row, 0).data(BaseTableModel::GroupRole).toBool();
    const bool added = tableModel->isNewRow(row);
    item.state = added ? Added : Edited;
    ObjectDataUnit *unit = source->getObjectDataUnit();
    if (saveAllDataFields && !added && unit) {
        // Every field of the row's own record, displayed or not: a filter
        // over the buffer shows it in another row than the unit holds it.
        const int unitRow = tableModel->unitRow(row);
        for (const QString &alias : unit->getObjectFieldMetaAliases(true))
            item.setDataField(alias, unit->getObjectDataField(alias, unitRow));
    } else {
        for (int c = 0; c < tableModel->columnCount(); ++c) {
            const QModelIndex cell = tableModel->index(row, c);
            const QString key = cell.data(BaseTableModel::FieldKeyRole).toString();
            if (!dataHelper || !dataHelper->fieldsCache.contains(key))
                continue;
            ObjectItem::DataField field;
            field.setValue(cell.data(BaseTableModel::ValueRole));
            field.setView(cell.data(Qt::EditRole).toString());
            const QString type = cell.data(BaseTableModel::ValueTypeRole).toString();
            if (!type.isEmpty())
                field.setType(type);
            field.setValid(cell.data(BaseTableModel::ValidRole).toBool());
            item.setDataField(dataHelper->fieldsCache.value(key).fieldMetaAlias, field);
        }
    }
    // A template's receiver saves the row; without one the bound data source.
    if (isSignalConnected(QMetaMethod::fromSignal(&BaseTable::saveObjectItem)))
        emit saveObjectItem(&item);
    else
        source->saveObjectItem(&item);
    ZV_LOG(Log::ObjectsData) << "BaseTable::Row saved" << row << item.id << "->" << item.newId;
    if (item.newId == 0)
        return false;
    objectId = item.newId;
    if (item.state != Added) {
        if (item.newId != item.id) {
            for (int c = 0; c < tableModel->columnCount(); ++c)
                setItemId(row, c, item.newId);
        }
        if (useItemsBuffer)
            selectItem(item.newId, column, -1);
    }
    return true;
}

// ---- the frozen part of the totals row ---------------------------------------------------------

void BaseTable::setFrozenTableViewBottomMargin(int _frozenTableViewBottomMargin)
{
    frozenBottomMargin = qMax(0, _frozenTableViewBottomMargin);
    if (QTableView *frozen = tableView ? tableView->frozenView() : nullptr)
        frozen->setStyleSheet(QStringLiteral("QTableView {border-right: 1px solid #EEEEEE; padding-bottom: %1px}")
                                  .arg(frozenBottomMargin));
    if (frozenBasement)
        frozenBasement->setStyleSheet(QStringLiteral("QTableView {padding-bottom: 0px}"));
}

void BaseTable::updateFrozenBasement()
{
    const int frozenCount = tableView ? tableView->frozenColumnCount() : 0;
    if (!basement || !tableModel || frozenCount <= 0) {
        delete frozenBasement.data();
        return;
    }
    if (!frozenBasement) {
        QTableView *row = makeStripView(basement, QStringLiteral("frozenBasementTableView"), false);
        row->setModel(basement->model());
        row->verticalHeader()->hide();
        row->verticalHeader()->setDefaultSectionSize(basement->verticalHeader()->defaultSectionSize());
        row->setSelectionBehavior(QAbstractItemView::SelectRows);
        row->setLineWidth(0);
        row->setStyleSheet(QStringLiteral(
            "QTableView#frozenBasementTableView { border-right: 1px solid #EEEEEE; background: #F2F2F2; "
            "font-weight: bold; }"));
        connect(tableView->horizontalHeader(), &QHeaderView::sectionResized, row,
                [this](int, int, int) { updateFrozenBasement(); });
        frozenBasement = row;
    }
    int width = 0;
    for (int column = 0; column < tableModel->columnCount(); ++column) {
        frozenBasement->setColumnHidden(column, column >= frozenCount);
        if (column < frozenCount) {
            frozenBasement->setColumnWidth(column, tableView->columnWidth(column));
            width += tableView->columnWidth(column);
        }
    }
    // Over the frozen columns' cells of the totals row, after its row header.
    frozenBasement->setGeometry(basement->verticalHeader()->width(), 0, width,
                                basement->verticalHeader()->defaultSectionSize());
    frozenBasement->raise();
    frozenBasement->show();
}
