// The plain table component filled by scripts.
#include "tablewidget/basetablewidget.h"

#include "containers/containers_p.h"

#include "guihelper.h"
#include "hierarchicalheader.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QStandardItem>
#include <QTableWidget>

using zvcontainers::addValueProperty;
using zvcontainers::codecText;

namespace {

// Kept as a plain function because the registration below takes its address. A call hands out a
// new creator.
ObjectBaseCreator *makeBaseTableWidgetCreator()
{
    return new BaseTableWidgetCreator();
}

// The lambda runs while this module's statics are initialised, so the component is registered
// without an explicit call from anywhere. The bool only gives that initialiser something to set.
const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 67, &makeBaseTableWidgetCreator);
    return true;
}();

// Starts from the item's present font and changes just the attributes the map names: {"italic":
// true} on a bold cell leaves it bold. A null item is ignored, so the callers can pass the result
// of existingItem on unchecked.
void applyFontMap(QTableWidgetItem *item, const QVariantMap &map)
{
    if (!item)
        return;
    // This is a copy of the font; the cell changes only when setFont hands it back at the end.
    QFont font = item->font();
    if (map.contains(QStringLiteral("bold")))
        font.setWeight(map.value(QStringLiteral("bold")).toBool() ? 75 : 50);
    if (map.contains(QStringLiteral("italic")))
        font.setItalic(map.value(QStringLiteral("italic")).toBool());
    if (map.contains(QStringLiteral("capitalization")))
        font.setCapitalization(QFont::Capitalization(map.value(QStringLiteral("capitalization")).toInt()));
    item->setFont(font);
}

} // namespace

// The table is made and connected before the properties are set, so whatever they lead to finds it
// in place.
BaseTableWidget::BaseTableWidget(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseTableWidget"));
    // Made without a parent. Whoever takes it into a form may delete it first; the QPointer then
    // turns null and the destructor has nothing left to delete.
    tableWidget = new QTableWidget();
    tableWidget->setObjectName(QStringLiteral("baseTableWidget"));
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (guiHelper)
        guiHelper->initTableWidget(tableWidget);
    connect(tableWidget, &QTableWidget::currentItemChanged, this, &BaseTableWidget::onTableWidgetCurrentItemChanged);
    connect(tableWidget, &QTableWidget::itemClicked, this, &BaseTableWidget::onItemClicked);
    setProperties(properties);
}

BaseTableWidget::~BaseTableWidget()
{
    // Later, as the trees do: the component may go inside a signal of its
    // table (a handler that closes the form), which Qt finishes afterwards.
    if (tableWidget)
        tableWidget->deleteLater();
}

QString BaseTableWidget::getObjectClassAlias() const
{
    return codecText("ВиджетТаблицы");
}

// The component's own property follows those of ObjectWidget, with the value that refreshWidget
// last stored in the field.
ObjectPropertyList BaseTableWidget::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    addValueProperty(this, list, "useStretchLastSection", useStretchLastSection, "Растяжение последней секции", false,
                     getObjectClassAlias(), "bool");
    return list;
}

QWidget *BaseTableWidget::getWidget() const
{
    return tableWidget.data();
}

// The stretch setting is touched only when the property is there; otherwise the field and the
// header keep what they had. refreshWidgetFinished closes the refresh in both cases.
void BaseTableWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (const auto p = widgetProperty(QStringLiteral("useStretchLastSection"))) {
        useStretchLastSection = p->value.toBool();
        if (tableWidget)
            tableWidget->horizontalHeader()->setStretchLastSection(useStretchLastSection);
    }
    refreshWidgetFinished();
}

// Deletes at once, where the destructor defers. The QPointer clears itself, so the methods that
// check it afterwards act as if there were no table. The raw header pointers are not reset, but
// setHierarchicalColumns tests the table before it reads them.
void BaseTableWidget::destructWidget()
{
    delete tableWidget.data();
}

// Null stands for two cases: a place outside the table and a cell that was never filled. The
// setters built on it therefore do nothing on an empty cell: a colour set before setItemText is
// lost, one set after it stays.
QTableWidgetItem *BaseTableWidget::existingItem(int row, int column) const
{
    if (!tableWidget || row < 0 || column < 0 || row >= tableWidget->rowCount() || column >= tableWidget->columnCount())
        return nullptr;
    return tableWidget->item(row, column);
}

// The range still has to fit, as rows and columns are not added here; only the missing item of an
// existing cell is made.
QTableWidgetItem *BaseTableWidget::itemOrNew(int row, int column)
{
    if (!tableWidget || row < 0 || column < 0 || row >= tableWidget->rowCount() || column >= tableWidget->columnCount())
        return nullptr;
    QTableWidgetItem *item = tableWidget->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        // A new QTableWidgetItem is editable by default; without this the user could type over
        // cells that scripts fill.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // From here on the table owns the item and frees it with the row or with itself.
        tableWidget->setItem(row, column, item);
    }
    return item;
}

// Drops the rows with their items but keeps the columns and captions, so a script can go on with
// addRow without another setColumns.
void BaseTableWidget::clear()
{
    if (!tableWidget)
        return;
    tableWidget->clearSelection();
    tableWidget->clearFocus();
    tableWidget->setRowCount(0);
}

// Compares row numbers alone; the columns may differ, and a null item gives false.
bool BaseTableWidget::compareItemsRows(QTableWidgetItem *item1, QTableWidgetItem *item2)
{
    return item1 && item2 && item1->row() == item2->row();
}

int BaseTableWidget::getRowCount()
{
    return tableWidget ? tableWidget->rowCount() : 0;
}

int BaseTableWidget::getColumnCount()
{
    return tableWidget ? tableWidget->columnCount() : 0;
}

// Accepts 0 (items), 1 (rows) and 2 (columns) and ignores other numbers. With rows, a move inside
// one row is not announced, see onTableWidgetCurrentItemChanged.
void BaseTableWidget::setSelectionBehavior(int _tp)
{
    if (tableWidget && _tp >= 0 && _tp <= 2)
        tableWidget->setSelectionBehavior(QAbstractItemView::SelectionBehavior(_tp));
}

void BaseTableWidget::setColumns(QStringList _columns)
{
    if (!tableWidget)
        return;
    // The count goes first because labels are given to existing columns only. A smaller count than
    // before also drops the cells of the columns cut off on the right.
    tableWidget->setColumnCount(_columns.size());
    tableWidget->setHorizontalHeaderLabels(_columns);
    // This is the method of QTableWidget, not the slot of the same name here, so the row heights
    // stay as they are.
    tableWidget->resizeColumnsToContents();
}

void BaseTableWidget::setColunms(QStringList _columns)
{
    setColumns(_columns);
}

// Builds the caption with its whole subtree and adds the captions without "childs" to leafCount.
// For A and B with the children C and D the count ends at 3 (A, C, D), because B itself is no
// leaf.
QStandardItem *BaseTableWidget::headerItem(const QVariantMap &column, int &leafCount)
{
    auto *cell = new QStandardItem(column.value(QStringLiteral("name")).toString());
    cell->setData(-1, HierarchicalHeaderRoles::SortNumberRole);
    const QVariantList children = column.value(QStringLiteral("childs")).toList();
    if (children.isEmpty())
        ++leafCount;
    // Each child becomes a new column at the end, so the children stand side by side in row 0 in
    // the order of the list.
    for (const QVariant &child : children)
        cell->insertColumn(cell->columnCount(), QList<QStandardItem *>{headerItem(child.toMap(), leafCount)});
    return cell;
}

void BaseTableWidget::setHierarchicalColumns(QVariantList _columns)
{
    if (!tableWidget)
        return;
    // The header and its model are made on the first call and used again later; a repeated call
    // only replaces the captions.
    if (!headerView) {
        headerView = new HierarchicalHeaderView(Qt::Horizontal, tableWidget);
        headerModel = new HierarchicalHeaderModel(tableWidget);
        headerView->setHorizontalModel(headerModel);
        tableWidget->setHorizontalHeader(headerView);
        headerView->show();
    }
    int leaves = 0;
    QList<QStandardItem *> cells;
    for (const QVariant &column : _columns)
        cells << headerItem(column.toMap(), leaves);
    headerModel->clear();
    // The table needs one column per leaf, not per top caption: A and B(C, D) are two cells but
    // three columns.
    headerModel->setColumnCount(leaves);
    tableWidget->setColumnCount(leaves);
    // A top caption stands at its place in the list, so B of the example above goes to column 1.
    for (int i = 0; i < cells.size(); ++i)
        headerModel->setItem(0, i, cells.at(i));
    tableWidget->resizeColumnsToContents();
}

void BaseTableWidget::resizeRowsToContents()
{
    if (tableWidget)
        tableWidget->resizeRowsToContents();
}

// Returns the new number of rows, not the index of the row: the first call on an empty table gives
// 1 and the row is 0. The row has no items yet, so it has to be filled before it can be coloured
// or made current.
int BaseTableWidget::addRow(bool visible)
{
    if (!tableWidget)
        return 0;
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    tableWidget->setRowHidden(row, !visible);
    return tableWidget->rowCount();
}

// Returns the new number of columns, as addRow does for rows; the index of the added column is one
// less.
int BaseTableWidget::addColumn(bool visible)
{
    if (!tableWidget)
        return 0;
    const int column = tableWidget->columnCount();
    tableWidget->insertColumn(column);
    tableWidget->setColumnHidden(column, !visible);
    return tableWidget->columnCount();
}

// Changes only whether the user may toggle the cell. The box itself appears once a check state is
// stored, which setChecked does.
void BaseTableWidget::setCheckable(int _row, int _column, bool _checkable)
{
    if (QTableWidgetItem *item = existingItem(_row, _column))
        item->setFlags(_checkable ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
}

void BaseTableWidget::setSelectable(int _row, int _column, bool selectable)
{
    if (QTableWidgetItem *item = existingItem(_row, _column))
        item->setFlags(selectable ? item->flags() | Qt::ItemIsSelectable : item->flags() & ~Qt::ItemIsSelectable);
}

void BaseTableWidget::setChecked(int _row, int _column, bool _checked)
{
    if (QTableWidgetItem *item = existingItem(_row, _column))
        item->setCheckState(_checked ? Qt::Checked : Qt::Unchecked);
}

// A cell without an item or without a check state counts as unchecked.
bool BaseTableWidget::isChecked(int _row, int _column)
{
    QTableWidgetItem *item = existingItem(_row, _column);
    return item && item->checkState() == Qt::Checked;
}

void BaseTableWidget::setBackground(int _row, int _column, QString _color)
{
    if (QTableWidgetItem *item = existingItem(_row, _column))
        item->setBackground(QBrush(QColor(_color)));
}

void BaseTableWidget::setItemFontColor(int _row, int _column, QString _color)
{
    if (QTableWidgetItem *item = existingItem(_row, _column))
        item->setForeground(QBrush(QColor(_color)));
}

// Reaches the cells filled so far; one filled later gets the default font.
void BaseTableWidget::setRowFont(int _row, QVariantMap fontPropertiesMap)
{
    for (int c = 0; c < getColumnCount(); ++c)
        applyFontMap(existingItem(_row, c), fontPropertiesMap);
}

void BaseTableWidget::setColumnFont(int _column, QVariantMap fontPropertiesMap)
{
    for (int r = 0; r < getRowCount(); ++r)
        applyFontMap(existingItem(r, _column), fontPropertiesMap);
}

void BaseTableWidget::setItemFont(int _row, int _column, QVariantMap fontPropertiesMap)
{
    applyFontMap(existingItem(_row, _column), fontPropertiesMap);
}

// The object name is what a style sheet selector such as #colored matches. It replaces the name
// given in the constructor.
void BaseTableWidget::setBackgroundColored()
{
    if (tableWidget)
        tableWidget->setObjectName(QStringLiteral("colored"));
}

void BaseTableWidget::setItemText(int _row, int _column, QString _text)
{
    if (QTableWidgetItem *item = itemOrNew(_row, _column))
        item->setText(_text);
}

// Makes the item when the cell is empty. The role is an offset: 0 is stored under Qt::UserRole
// (256), 40 under 296, so scripts cannot overwrite the text or the colours by a role from 0 up.
void BaseTableWidget::setItemData(int _row, int _column, int _role, QVariant _data)
{
    if (QTableWidgetItem *item = itemOrNew(_row, _column))
        item->setData(Qt::UserRole + _role, _data);
}

void BaseTableWidget::setItemValues(int _row, int _column, QScriptValue _scriptValue)
{
    // Tested before the combo box is made, since the table becomes its owner only through
    // setCellWidget below.
    if (!tableWidget || _row < 0 || _column < 0 || _row >= tableWidget->rowCount()
        || _column >= tableWidget->columnCount())
        return;
    auto *combo = new QComboBox();
    // A blank entry without data comes first, so nothing is chosen at the start and the script's
    // first value has index 1.
    combo->addItem(QString(), QVariant());
    for (const QVariant &value : _scriptValue.toVariant().toList()) {
        const QVariantMap entry = value.toMap();
        combo->addItem(entry.value(QStringLiteral("text")).toString(), entry.value(QStringLiteral("userData")));
        combo->setItemData(combo->count() - 1, entry.value(QStringLiteral("toolTip")).toString(), Qt::ToolTipRole);
    }
    // The table deletes a widget that stood in the cell before. The list lies over the cell and is
    // no item: getItemText does not return the user's choice.
    tableWidget->setCellWidget(_row, _column, combo);
}

// Asks the current item, so a current cell that was never filled gives -1 as well.
int BaseTableWidget::getCurrentRow()
{
    return tableWidget && tableWidget->currentItem() ? tableWidget->currentItem()->row() : -1;
}

int BaseTableWidget::getCurrentColumn()
{
    return tableWidget && tableWidget->currentItem() ? tableWidget->currentItem()->column() : -1;
}

// Goes through the item in column 0: a row whose first cell is empty is not made current. A real
// change runs onTableWidgetCurrentItemChanged and its signals.
void BaseTableWidget::setCurrentRow(int row)
{
    if (QTableWidgetItem *item = existingItem(row, 0))
        tableWidget->setCurrentItem(item);
}

void BaseTableWidget::setSelectedRow(int row)
{
    setCurrentRow(row);
}

// Leaves no current item; if there was one, the change is announced with itemSelected(false) and
// currentItemChanged.
void BaseTableWidget::resetCurrentRow()
{
    if (tableWidget)
        tableWidget->setCurrentItem(nullptr);
}

int BaseTableWidget::getSelectedRow()
{
    if (!tableWidget || tableWidget->selectedItems().isEmpty())
        return -1;
    return tableWidget->selectedItems().first()->row();
}

QVariant BaseTableWidget::getItemData(int _row, int _column, int _role)
{
    QTableWidgetItem *item = existingItem(_row, _column);
    return item ? item->data(Qt::UserRole + _role) : QVariant();
}

QString BaseTableWidget::getItemText(int _row, int _column)
{
    QTableWidgetItem *item = existingItem(_row, _column);
    return item ? item->text() : QString();
}

void BaseTableWidget::setColumnWidth(int _column, int _width)
{
    if (tableWidget)
        tableWidget->setColumnWidth(_column, _width);
}

void BaseTableWidget::setRowHeight(int _row, int _height)
{
    if (tableWidget)
        tableWidget->setRowHeight(_row, _height);
}

// Also sets the rows to one height, so heights given through setRowHeight have to be set again
// after this call.
void BaseTableWidget::resizeColumnsToContents()
{
    if (!tableWidget)
        return;
    tableWidget->resizeColumnsToContents();
    // Rows are 22 pixels high, also where the style's minimum is more.
    QHeaderView *rows = tableWidget->verticalHeader();
    if (rows->minimumSectionSize() > 22)
        rows->setMinimumSectionSize(22);
    for (int r = 0; r < tableWidget->rowCount(); ++r)
        tableWidget->setRowHeight(r, 22);
}

// Adds _width to the present width of the columns: 100 with 20 becomes 120, and a negative number
// narrows them. Without a table the count is 0 and the loop does not start.
void BaseTableWidget::adjustColumnsWidth(int _width)
{
    for (int c = 0; c < getColumnCount(); ++c)
        tableWidget->setColumnWidth(c, tableWidget->columnWidth(c) + _width);
}

// Returns the number of rows afterwards. Qt ignores an index outside 0 to the row count, and the
// number then stays the same.
int BaseTableWidget::insertRow(int _idx)
{
    if (!tableWidget)
        return 0;
    tableWidget->insertRow(_idx);
    return tableWidget->rowCount();
}

int BaseTableWidget::insertColumn(int _idx)
{
    if (!tableWidget)
        return 0;
    tableWidget->insertColumn(_idx);
    return tableWidget->columnCount();
}

void BaseTableWidget::removeRow(int _row)
{
    if (tableWidget)
        tableWidget->removeRow(_row);
}

void BaseTableWidget::removeColumn(int _column)
{
    if (tableWidget)
        tableWidget->removeColumn(_column);
}

void BaseTableWidget::setRowVisible(int _row, bool visible)
{
    if (tableWidget)
        tableWidget->setRowHidden(_row, !visible);
}

bool BaseTableWidget::isVisibleRow(int _row)
{
    return tableWidget && !tableWidget->isRowHidden(_row);
}

// Searches from the top and gives the first row whose cell holds the id under role 0. With the ids
// 7, none, 9 in the column, 9 gives row 2 and 0 gives -1.
int BaseTableWidget::getItemRowByIdAndColumn(QVariant itemId, int _column)
{
    // Only a row that holds an id answers, and only to an id that is a
    // number: a total line or a caption holds none.
    bool ok = false;
    const quint64 id = itemId.toULongLong(&ok);
    if (!ok)
        return -1;
    for (int r = 0; r < getRowCount(); ++r) {
        QTableWidgetItem *item = existingItem(r, _column);
        const QVariant held = item ? item->data(Qt::UserRole) : QVariant();
        if (held.isValid() && held.toULongLong() == id)
            return r;
    }
    return -1;
}

// A stretched column takes the free width by itself and no longer follows setColumnWidth.
void BaseTableWidget::stretchSection(int column)
{
    if (tableWidget && column >= 0 && column < tableWidget->columnCount())
        tableWidget->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

void BaseTableWidget::setToolTip(int _row, int _column, QString _toolTip)
{
    if (QTableWidgetItem *item = existingItem(_row, _column))
        item->setToolTip(_toolTip);
}

// Tells whether the item may be announced as a record, not whether the view has it selected. A
// role 40 that was never set reads as false, so ordinary cells pass.
bool BaseTableWidget::itemIsSelected(QTableWidgetItem *item)
{
    return item && !item->data(Qt::UserRole + 40).toBool();
}

// Passes a change on in a fixed order: itemSelected(bool), itemSelected(id, column),
// setCurrentObjectId, currentItemChanged. For no item or an unselectable one the two middle
// signals are left out.
void BaseTableWidget::onTableWidgetCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    // When whole rows are selected, going from column 1 to column 2 of the same row stays on the
    // same record, so nothing is told.
    if (current && previous && current->row() == previous->row()
        && tableWidget->selectionBehavior() == QAbstractItemView::SelectRows)
        return;
    const bool selectable = itemIsSelected(current);
    // Read before the signals: a handler that reloads the table frees the
    // item.
    const DBSerial id = selectable ? current->data(Qt::UserRole).toULongLong() : 0;
    const int column = selectable ? current->column() : 0;
    const int row = current ? current->row() : -1;
    // A handler may choose another row, which then told itself: this change
    // tells nothing more, or the form would go on with the row left behind.
    // A handler that reloaded the rows may have made another record current
    // at the same place: that one told itself too. A handler that closed
    // the form deleted the component with it.
    const QPointer<BaseTableWidget> alive(this);
    // The guard is tested first, because the members must not be read once a handler has deleted
    // the component.
    const auto stillCurrent = [this, alive, row, id, selectable] {
        if (!alive || !tableWidget || tableWidget->currentRow() != row)
            return false;
        // A cell a handler freed leaves its row current, with no record of
        // another's in it.
        const QTableWidgetItem *now = tableWidget->currentItem();
        return !now || !selectable || now->data(Qt::UserRole).toULongLong() == id;
    };
    emit itemSelected(selectable);
    if (!alive)
        return;
    if (selectable) {
        if (!stillCurrent())
            return;
        emit itemSelected(id, column);
        if (!stillCurrent())
            return;
        emit setCurrentObjectId(id, column);
        if (!stillCurrent())
            return;
    }
    emit currentItemChanged();
}

// An item that is in no table is reported as row -1.
void BaseTableWidget::onItemClicked(QTableWidgetItem *item)
{
    emit itemClicked(item && item->tableWidget() ? item->row() : -1);
}

BaseTableWidgetCreator::BaseTableWidgetCreator()
{
    setObjectName(QStringLiteral("BaseTableWidgetCreator"));
    objectClass = QStringLiteral("baseTableWidget");
    objectDescription = codecText("Простая таблица");
    objectIconName = QStringLiteral("components/components_base_table");
    objectGroup = codecText("Таблицы");
}

ObjectBase *BaseTableWidgetCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseTableWidget(properties);
}
