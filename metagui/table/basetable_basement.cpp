// The totals row under the table (the basement), the loading page by page
// of a table whose data source gives no row count ("noscroll"), and the
// information line.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "fieldshelper/fieldshelper.h"
#include "table/basetablemodel.h"

#include "log.h"
#include "objectdataunit.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

// Height of the basement strip in pixels, and also the divisor by which fillTableInfo turns a
// pixel offset into a row number. Rows of another height would make that line count wrongly.
const int rowHeight = 22;
// Rows asked for at a time: with 200 rows loaded, refreshNextItems emits scroll(200, 300).
const int pageRows = 100;

} // namespace

// ---- the view's bottom widget ------------------------------------------------------------------

void BaseTableView::setBottomWidget(QWidget *widget, int height)
{
    // The view only places the widget and does not take it over; the geometry is in this view's
    // coordinates, so the widget has to be its child. A null widget gives height 0, which closes
    // the margin again.
    bottom = widget;
    bottomHeight = widget ? height : 0;
    updateGeometries();
}

void BaseTableView::updateGeometries()
{
    // The base class sets margins for its own headers alone, so it goes first and the room for the
    // extra widgets is added afterwards.
    QTableView::updateGeometries();
    const QMargins margins = viewportMargins();
    // The header keeps its place at the top; a top widget lies between it
    // and the rows, whose vertical header follows them down.
    // (A nested call finds the margins it set itself: the table view does
    // not lay its header out again inside its own layout.)
    const int headerHeight = margins.top() == topMarginSet ? margins.top() - topAdded : margins.top();
    if (margins.bottom() != bottomHeight || margins.top() != headerHeight + topHeight) {
        // Both fields are written before setViewportMargins, because that call can lead back into
        // this method. The comparison above ends the recursion once the margins fit.
        topMarginSet = headerHeight + topHeight;
        topAdded = topHeight;
        setViewportMargins(margins.left(), topMarginSet, margins.right(), bottomHeight);
    }
    if (top) {
        const QRect area = viewport()->geometry();
        const QRect rowHeader = verticalHeader()->geometry();
        verticalHeader()->setGeometry(rowHeader.left(), area.top(), rowHeader.width(), area.height());
        const QRect columnHeader = horizontalHeader()->geometry();
        // From the top down come column header, top widget and rows: with the viewport at 54, the
        // header lies at 0 and the widget at 24.
        horizontalHeader()->setGeometry(columnHeader.left(), area.top() - topHeight - columnHeader.height(),
                                        columnHeader.width(), columnHeader.height());
        top->setGeometry(frameWidth(), area.top() - topHeight, area.right() + 1 - frameWidth(), topHeight);
        top->raise();
        updateFrozenGeometry();
    }
    if (bottom) {
        const QRect area = viewport()->geometry();
        // QRect::bottom() is the last line inside the viewport, so one more is the first line of
        // the bottom margin. The width runs from the frame, under the row header, to the
        // viewport's right edge.
        bottom->setGeometry(frameWidth(), area.bottom() + 1, area.right() + 1 - frameWidth(), bottomHeight);
        bottom->raise();
    }
}

void BaseTableView::setTopWidget(QWidget *widget, int height)
{
    top = widget;
    topHeight = widget ? height : 0;
    updateGeometries();
}

// ---- the basement ------------------------------------------------------------------------------

QTableView *BaseTable::makeStripView(QWidget *parent, const QString &objectName, bool followRows)
{
    auto *view = new QTableView(parent);
    view->setObjectName(objectName);
    // Named on the accessibility bus too: a reader finds the strip by it.
    view->setAccessibleName(objectName);
    view->horizontalHeader()->hide();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar is hidden but still holds the offset, here in pixels, which is what the
    // connection below sets.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    if (followRows && tableView) {
        // These connections carry later changes only, so the caller copies the present offset and
        // widths itself, as showBasement does. The strip's own objects are the receivers, so Qt
        // drops the connections with the strip and the captured pointer is not used after it is
        // gone.
        connect(tableView->horizontalScrollBar(), &QAbstractSlider::valueChanged, view->horizontalScrollBar(),
                &QAbstractSlider::setValue);
        connect(tableView->horizontalHeader(), &QHeaderView::sectionResized, view,
                [view](int section, int, int size) { view->setColumnWidth(section, size); });
    }
    return view;
}

void BaseTable::makeBasement()
{
    // The strip is built once; later calls keep it, and showBasement only refills it.
    if (basement || !tableView)
        return;
    // It follows the rows sideways and the widths of their columns.
    QTableView *row = makeStripView(tableView, QStringLiteral("basementTableView"), true);
    // The model belongs to the strip and is deleted with it. It starts without columns, as
    // showBasement sets their number from the table.
    auto *cells = new QStandardItemModel(1, 0, row);
    row->setModel(cells);
    row->verticalHeader()->setDefaultSectionSize(rowHeight);
    row->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    row->verticalHeader()->setFixedWidth(tableView->verticalHeader()->width());
    row->setStyleSheet(QStringLiteral("QTableView#basementTableView { background: #F2F2F2; font-weight: bold; }"));
    basement = row;
    tableView->setBottomWidget(row, rowHeight);
    row->show();
}

void BaseTable::showBasement(QVariantMap basementTexts_)
{
    if (!tableModel || !tableView)
        return;
    basementTexts = basementTexts_;
    // Has to come before basement is used: with a view present, the strip surely exists after this
    // call.
    makeBasement();
    auto *cells = qobject_cast<QStandardItemModel *>(basement->model());
    if (!cells)
        return;
    const int columns = tableModel->columnCount();
    cells->setColumnCount(columns);
    cells->setVerticalHeaderLabels(QStringList{QStringLiteral("\u03A3")});
    for (int column = 0; column < columns; ++column) {
        // The texts are keyed by column alias, and a column without an entry gets an empty cell.
        // setItem takes ownership and deletes the item it replaces, so repeated calls do not pile
        // up items.
        auto *item = new QStandardItem(basementTexts.value(tableModel->columnAlias(column)).toString().trimmed());
        item->setData(tableModel->data(tableModel->index(0, column), Qt::TextAlignmentRole), Qt::TextAlignmentRole);
        cells->setItem(0, column, item);
        basement->setColumnWidth(column, tableView->columnWidth(column));
    }
    // The row header may have changed its width since the strip was made, and no connection
    // follows it; unequal widths would shift the totals against their columns.
    basement->verticalHeader()->setFixedWidth(tableView->verticalHeader()->width());
    basement->horizontalScrollBar()->setValue(tableView->horizontalScrollBar()->value());
    updateBasementGeometry();
    updateFrozenBasement();
}

void BaseTable::updateBasementGeometry()
{
    if (tableView && basement)
        tableView->setBottomWidget(basement, rowHeight);
}

// ---- rows page by page -------------------------------------------------------------------------

void BaseTable::refreshNextItems(int scrollDirection)
{
    if (!noScroll || loadingNextItems || scrollDirection != 0 || !tableModel || !tableModel->dataSource())
        return;
    const int start = tableModel->rowCount();
    // Raised before the signal because showItems accepts rows only while it is set. The answer
    // must therefore come during the emit; one that arrives later finds the flag down and is
    // ignored.
    loadingNextItems = true;
    emit scroll(start, start + pageRows);
    // Nobody answered: the next attempt asks again.
    loadingNextItems = false;
}

void BaseTable::showItems(QVariantList items)
{
    if (!noScroll || !loadingNextItems || !tableModel)
        return;
    // One request takes one answer: a second showItems without a new request does nothing.
    loadingNextItems = false;
    BaseDataSource *source = tableModel->dataSource();
    ObjectDataUnit *unit = source ? source->getObjectDataUnit() : nullptr;
    // Only the number of items matters here: 100 rows and a page of 40 make 140.
    const int count = tableModel->rowCount() + items.size();
    // The rows of the pages so far are the rows the data source has: their
    // cells are read from it like those of a counted table.
    if (unit)
        unit->setDataItemsCount(count, false);
    // The data unit gets its count first, so that a view reading cells as soon as the model grows
    // finds them there.
    tableModel->updateRowCount(count);
    ZV_LOG(Log::ObjectsData) << "BaseTable::Next rows" << items.size() << "of" << count;
    fillTableInfo();
}

void BaseTable::onTableViewScrolled(int value)
{
    // Only reaching the very end of the bar counts; other positions neither load a page nor move
    // the current row.
    if (!tableView || value != tableView->verticalScrollBar()->maximum())
        return;
    // The position is noted before the next page is asked for, since loading can change the table.
    const QModelIndex current = tableView->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.isValid() ? current.column() : 0;
    if (noScroll && !loadingNextItems)
        refreshNextItems(0);
    if (lastNavigationKey == Qt::Key_Down || lastNavigationKey == Qt::Key_PageDown) {
        // If row 99 was current and the page brought more rows, 100 becomes current; if nothing
        // came, 99 stays. In an empty table next is -1 and no row is set.
        const int next = row + 1 < tableModel->rowCount() ? row + 1 : row;
        // Making a row current can run handlers that delete this table, so the field is touched
        // afterwards only if it is still alive.
        const QPointer<BaseTable> alive(this);
        if (next >= 0)
            setRowIsCurrent(next, column, true, true, true);
        if (alive)
            lastNavigationKey = 0;
    }
}

// ---- the information line ----------------------------------------------------------------------

void BaseTable::fillTableInfo()
{
    FieldsHelper *helper = getFieldsHelper();
    if (!tableModel || !tableView || !helper)
        return;
    const int records = tableModel->rowCount();
    const int value = tableView->verticalScrollBar()->value();
    const int page = tableView->verticalScrollBar()->pageStep();
    const bool perPixel = tableView->verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
    // Rows are counted from 1. Scrolling by pixel, an offset of 220 with a page of 440 gives first
    // 11 and last 30; qMin holds both at 0 in an empty table.
    const int first = qMin(records, (perPixel ? value / rowHeight : value) + 1);
    const int last = qMin(records, perPixel ? (value + page) / rowHeight : value + page);
    const int columns = tableModel->columnCount();
    // Selected cells divided by columns give rows: 12 cells in 4 columns are 3. This counts on
    // whole rows being selected, as a partial one is lost in the rounding.
    const int selected =
        columns > 0 && tableView->selectionModel() ? tableView->selectionModel()->selectedIndexes().size() / columns : 0;
    const QString count =
        noScroll ? QString::fromUtf8("не определено, загружено: %1").arg(records) : QString::number(records);
    emit showTableInfo(QString::fromUtf8("Количество записей: %1, показано: с %2 по %3, выбрано: %4, отображено: %5 "
                                         "полей из %6")
                           .arg(count)
                           .arg(first)
                           .arg(last)
                           .arg(selected)
                           .arg(helper->fieldsForSelectCount())
                           .arg(helper->totalFieldsCount()));
}
