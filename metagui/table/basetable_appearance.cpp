// What scripts read from and set on the table's cells, rows and columns:
// values, views and ids; icons, tool tips, backgrounds, fonts and text
// colours of single cells, whole rows and columns.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetablemodel.h"

#include "stylehelper.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QIcon>

namespace {

const char groupMarkAlias[] = "ПризнакГруппы";

} // namespace

// ---- reading -----------------------------------------------------------------------------------

QVariant BaseTable::getItemValue(int row, int column) const
{
    // Without a model the index stays invalid, so the one test below answers both for a missing
    // model and for a cell the model does not have.
    const QModelIndex index = tableModel ? tableModel->index(row, column) : QModelIndex();
    return index.isValid() ? index.data(BaseTableModel::ValueRole) : QVariant();
}

QVariant BaseTable::getItemView(int row, int column) const
{
    // The view is kept under EditRole, the role setItemValue writes the display form to, so a
    // script reads back here what that method stored.
    const QModelIndex index = tableModel ? tableModel->index(row, column) : QModelIndex();
    return index.isValid() ? index.data(Qt::EditRole) : QVariant();
}

QVariant BaseTable::getItemType(int row, int column) const
{
    const QModelIndex index = tableModel ? tableModel->index(row, column) : QModelIndex();
    return index.isValid() ? index.data(BaseTableModel::ValueTypeRole) : QVariant();
}

DBSerial BaseTable::getItemId(int row, int column) const
{
    // 0 stands for "no such cell"; it is returned before the model is asked for an appearance or a
    // row id.
    const QModelIndex index = tableModel ? tableModel->index(row, column) : QModelIndex();
    if (!index.isValid())
        return 0;
    // The id a script gave the cell (setItemId), else the row's record.
    const QVariant given = tableModel->cellAppearance(row, column, BaseTableModel::IdRole);
    return given.isValid() ? given.value<DBSerial>() : tableModel->rowId(row);
}

bool BaseTable::getItemGroupMark(int row, int column) const
{
    const QModelIndex index = tableModel ? tableModel->index(row, column) : QModelIndex();
    return index.isValid() && index.data(BaseTableModel::GroupRole).toBool();
}

int BaseTable::getCurrentColumn() const
{
    // Column 0 is also the answer when no cell is current, so a caller that must tell the two
    // apart checks getCurrentRow as well.
    return tableView && tableView->currentIndex().isValid() ? tableView->currentIndex().column() : 0;
}

QVariant BaseTable::getCurrentRowItemValue(int column) const
{
    return getCurrentRow() < 0 ? QVariant() : getItemValue(getCurrentRow(), column);
}

QVariant BaseTable::getCurrentRowItemValue(QString fieldMetaAlias) const
{
    const int column = tableModel ? tableModel->columnOfAlias(fieldMetaAlias) : -1;
    // An alias the model does not know and a missing model both end as a negative column, and
    // either one gives an empty value, as does having no current row.
    return getCurrentRow() < 0 || column < 0 ? QVariant() : getItemValue(getCurrentRow(), column);
}

QVariant BaseTable::getCurrentRowItemView(QString fieldMetaAlias) const
{
    const int column = tableModel ? tableModel->columnOfAlias(fieldMetaAlias) : -1;
    return getCurrentRow() < 0 || column < 0 ? QVariant() : getItemView(getCurrentRow(), column);
}

QVariant BaseTable::getCurrentRowIdForScript() const
{
    // Ids above 2^31 (new rows among them) reach scripts whole.
    return QVariant::fromValue<quint64>(getCurrentObjectId());
}

bool BaseTable::getCurrentRowGroupMark() const
{
    const int row = getCurrentRow();
    // The mark is read from column 0 and stands for the whole row; getItemGroupMark reads it for a
    // chosen cell.
    return row >= 0 && tableModel && tableModel->index(row, 0).data(BaseTableModel::GroupRole).toBool();
}

int BaseTable::getColumnCount() const
{
    return tableModel ? tableModel->columnCount() : 0;
}

QString BaseTable::getColumnAlias(int column) const
{
    return tableModel ? tableModel->columnAlias(column) : QString();
}

int BaseTable::getColumnByAlias(QString fieldMetaAlias) const
{
    // -1 means no such column; the readers that take an alias test for a negative number before
    // they touch a cell.
    return tableModel ? tableModel->columnOfAlias(fieldMetaAlias) : -1;
}

QString BaseTable::getColumnCaption(int column) const
{
    return tableModel ? tableModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

// ---- values ------------------------------------------------------------------------------------

void BaseTable::setItemValue(int row, int column, QVariant value)
{
    // Values are taken only in a table with direct editing switched on and a delegate in place;
    // otherwise the call returns without a sign to the script.
    if (!directEdit || !delegate || !tableModel)
        return;
    const QModelIndex index = tableModel->index(row, column);
    if (!index.isValid())
        return;
    // The row is open: its editor takes the value, the commit brings it in.
    if (inDirectEditing && tableModel->editingRow() == row) {
        // A column without an editor in the open row falls through, and its value goes straight
        // into the model.
        if (FieldEdit *edit = delegate->getFieldEdit(index)) {
            edit->setValue(value);
            return;
        }
    }
    // This runs before the new value is written, so a script that wants a new value and a colour
    // of its own calls setItemValue first and setItemBackground after it.
    tableModel->clearCellAppearance(row, column);
    // The view follows the value as the field shows it (dates, numbers,
    // flags and lists in their display form; a link keeps its record's
    // view).
    const FieldInfo field = tableModel->fields().value(column);
    // Type and old view are read before the first setData, so the conversion below works with what
    // the cell held until now.
    const QVariant type = index.data(BaseTableModel::ValueTypeRole);
    const QVariant oldView = index.data(Qt::EditRole);
    tableModel->setData(index, value, BaseTableModel::ValueRole);
    // A linked value is only a record's id, so its text would be a bare number and the old view is
    // passed on instead. In a plain field the value 5 goes into the conversion with the text "5".
    const bool linked = FieldInfo::isLinkedType(field.fieldType.editType);
    tableModel->setData(index,
                        FieldInfo::convertFieldValueForShow(value, linked ? oldView : QVariant(value.toString()), type,
                                                            field),
                        Qt::EditRole);
}

bool BaseTable::setCurrentRowItemValue(int column, QVariant value)
{
    // True says that there was a current row; setItemValue returns nothing, so its early exits do
    // not show in the result.
    if (getCurrentRow() < 0)
        return false;
    setItemValue(getCurrentRow(), column, value);
    return true;
}

// ---- appearance --------------------------------------------------------------------------------

bool BaseTable::setItemIcon(int row, int column, QVariant iconName)
{
    // The name is turned into an icon now and the icon itself is stored; without a style helper
    // nothing is stored and the script gets false.
    return tableModel && styleHelper
           && tableModel->setCellAppearance(row, column, Qt::DecorationRole,
                                            styleHelper->getIcon(iconName.toString()));
}

bool BaseTable::setItemToolTip(int row, int column, QVariant toolTipText)
{
    return tableModel && tableModel->setCellAppearance(row, column, Qt::ToolTipRole, toolTipText.toString());
}

bool BaseTable::setItemBackground(int row, int column, QString color)
{
    // The colour is any text QColor can read, such as "red" or "#FFEEAA", and fills the cell as a
    // solid brush.
    return tableModel && tableModel->setCellAppearance(row, column, Qt::BackgroundRole, QBrush(QColor(color)));
}

bool BaseTable::setItemFont(int row, int column, QVariantMap fontPropertiesMap)
{
    if (!tableModel || !tableModel->index(row, column).isValid())
        return false;
    // The cell's present font, changed by the given keys only.
    const QVariant present = tableModel->index(row, column).data(Qt::FontRole);
    // A cell without a font of its own starts from the view's font, or from the application's
    // default if there is no view. As the result is stored back as the cell's font, successive
    // calls add up.
    QFont font = present.isValid() ? present.value<QFont>() : (tableView ? tableView->font() : QFont());
    ObjectGuiHelper::setFontFromMap(font, fontPropertiesMap);
    return tableModel->setCellAppearance(row, column, Qt::FontRole, font);
}

bool BaseTable::setItemHighlighting(int row, int column, bool highlighting, QString highlightingColor)
{
    // Switching off stores black as the text colour and ignores highlightingColor; the cell keeps
    // an explicit colour and does not go back to having none.
    return tableModel
           && tableModel->setCellAppearance(row, column, Qt::ForegroundRole,
                                            QBrush(QColor(highlighting ? highlightingColor : QStringLiteral("#000000"))));
}

bool BaseTable::setRowFont(int row, QVariantMap fontPropertiesMap)
{
    // The model is tested in the loop condition, so a missing one skips the loop and the last line
    // returns false. The first cell that refuses ends the work, and the cells before it stay
    // changed: a failure at column 2 leaves columns 0 and 1 with the new font.
    for (int column = 0; tableModel && column < tableModel->columnCount(); ++column) {
        if (!setItemFont(row, column, fontPropertiesMap))
            return false;
    }
    return tableModel != nullptr;
}

bool BaseTable::setColumnFont(int column, QVariantMap fontPropertiesMap)
{
    // Only the rows counted at this moment are reached. Rows that showItems adds later do not get
    // the font from this call, so a script repeats it after loading.
    for (int row = 0; tableModel && row < tableModel->rowCount(); ++row) {
        if (!setItemFont(row, column, fontPropertiesMap))
            return false;
    }
    return tableModel != nullptr;
}

bool BaseTable::setRowHighlighting(int row, bool highlighting, QString highlightingColor)
{
    for (int column = 0; tableModel && column < tableModel->columnCount(); ++column) {
        if (!setItemHighlighting(row, column, highlighting, highlightingColor))
            return false;
    }
    return tableModel != nullptr;
}

bool BaseTable::setColumnHighlighting(int column, bool highlighting, QString highlightingColor)
{
    // As with setColumnFont, the colour is stored cell by cell for the present rows, and an empty
    // table gives true.
    for (int row = 0; tableModel && row < tableModel->rowCount(); ++row) {
        if (!setItemHighlighting(row, column, highlighting, highlightingColor))
            return false;
    }
    return tableModel != nullptr;
}

void BaseTable::resizeColumnsToContents()
{
    if (!tableView)
        return;
    tableView->resizeColumnsToContents();
    // The frozen columns are drawn by a view with widths of its own, so it is asked separately.
    // The basement needs no call here, as it hears the main view's sectionResized.
    if (QTableView *frozen = tableView->frozenView())
        frozen->resizeColumnsToContents();
}

void BaseTable::setUseStretchLastSection(bool needToStretch)
{
    // The wish is stored even when there is no view yet to apply it to.
    useStretchLastSection = needToStretch;
    if (tableView)
        tableView->horizontalHeader()->setStretchLastSection(needToStretch);
}
