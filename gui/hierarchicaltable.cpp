/*
 * Supplies table and tree views whose cells carry their content in custom roles, and a delegate
 * that draws link cells and opens them. The flat model keeps a set of role values per cell, and
 * the table view turns Enter, double clicks and JSON drops into signals for its owner. Cursor,
 * painting, size and clicks all rest on the delegate's isLinkCell, so they agree on what a link
 * is. The item classes define the sort order, comparing stored values and not the displayed text.
 */
#include "hierarchicaltable.h"

#include "advancedlineedit.h"
#include "guistyle_p.h"
#include "systemutils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QHeaderView>
#include <QMouseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

using namespace HierarchicalRoles;

namespace {

// Drag checks and the drop reader look for this same format name, so a drag source has to use it
// too.
const char *const JsonFormat = "mime_json";

struct Link
{
    QString addr;
    QString text;
};

// The cell's value is the text of a JSON object such as {"addr": "a", "text": "b"}. Text that does
// not parse, or is no object, gives two empty strings, which isLinkCell then rejects.
Link linkOf(const QModelIndex &index)
{
    const QJsonObject object =
        QJsonDocument::fromJson(index.data(ValueRole).toString().toUtf8()).object();
    return {object.value(QStringLiteral("addr")).toString(), object.value(QStringLiteral("text")).toString()};
}

// The label text a link cell is drawn with, and where the label starts in
// the cell (after the icon, when there is one).
QString linkHtml(const Link &link)
{
    // Both parts are escaped so that a quote or an angle bracket in the data cannot end the
    // attribute or start a tag. They are passed in one arg call: with chained calls, the "%2"
    // inside an address containing "%2F" would be taken for the second place.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(link.addr.toHtmlEscaped(), link.text.toHtmlEscaped());
}

// 5 pixels of margin, or 25 with an icon. Painting and sizeHint share this value, so a fitted
// column has room for the shifted label.
int linkIndent(bool decorated)
{
    return 5 + (decorated ? 20 : 0);
}

} // namespace

// ---------------------------------------------------------------- model

HierarchicalTableModel::HierarchicalTableModel() = default;
HierarchicalTableModel::~HierarchicalTableModel() = default;

// The model is flat: the parent is ignored, and a position outside the current counts gives an
// invalid index.
QModelIndex HierarchicalTableModel::index(int row, int column, const QModelIndex &) const
{
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex HierarchicalTableModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int HierarchicalTableModel::rowCount(const QModelIndex &) const
{
    return rows;
}

int HierarchicalTableModel::columnCount(const QModelIndex &) const
{
    return columns;
}

QVariant HierarchicalTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // A cell or role never set yields an invalid value, and reading does not create an entry.
    return values.value(qMakePair(index.row(), index.column())).value(role);
}

bool HierarchicalTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // Creates the entry when needed. No dataChanged is emitted, so views pick up the value at
    // their next repaint.
    values[qMakePair(index.row(), index.column())][role] = value;
    return true;
}

void HierarchicalTableModel::setRowCount(int count)
{
    beginResetModel();
    // Negative counts become 0. Values outside a reduced count are kept and show again when the
    // count grows; clear is what removes them.
    rows = qMax(0, count);
    endResetModel();
}

void HierarchicalTableModel::setColumnCount(int count)
{
    beginResetModel();
    columns = qMax(0, count);
    endResetModel();
}

void HierarchicalTableModel::clear()
{
    beginResetModel();
    // Drops the values but leaves the row and column counts as they are.
    values.clear();
    endResetModel();
}

// ---------------------------------------------------------------- table view

HierarchicalTableView::HierarchicalTableView(QWidget *parent)
    : QTableView(parent)
{
    // The flag tells whether the hand cursor was set by this view. The hierarchical header reads
    // it on its parent and resets it there.
    setProperty("haveOverloadedCursor", false);
    // Without tracking, moves arrive just while a button is held, and the cursor would not change
    // on hovering over a link.
    setMouseTracking(true);
}

HierarchicalTableView::~HierarchicalTableView() = default;

void HierarchicalTableView::updateWidgetGeometries()
{
    // Delayed by 10 ms. Passing this as the context drops the call if the view is destroyed before
    // then.
    QTimer::singleShot(10, this, [this] { updateGeometries(); });
}

void HierarchicalTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    bool processed = false;
    // A receiver that handles the click sets the flag, which needs a direct connection, and the
    // base class's reaction, such as starting an editor, is then skipped. The index is invalid for
    // a click beside the cells.
    emit doubleClicked(index, &processed);
    if (!processed)
        QTableView::mouseDoubleClickEvent(event);
}

void HierarchicalTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    if (HierarchicalDelegate::isLinkCell(indexAt(event->pos()))) {
        setCursor(Qt::PointingHandCursor);
        setProperty("haveOverloadedCursor", true);
        return;
    }
    // A cursor is removed only if it was set for a link, so one set by other code stays.
    if (property("haveOverloadedCursor").toBool()) {
        unsetCursor();
        setProperty("haveOverloadedCursor", false);
    }
}

void HierarchicalTableView::wheelEvent(QWheelEvent *event)
{
    // A receiver set for the wheel takes precedence over scrolling. Otherwise the view scrolls
    // when that is enabled and its bar is usable; in the remaining cases the event is ignored and
    // passes on to the parent.
    if (wheelEventReceiver) {
        QCoreApplication::sendEvent(wheelEventReceiver.data(), event);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (wheelScrollEnabled && bar && bar->isVisible() && bar->isEnabled()) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->ignore();
}

void HierarchicalTableView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Enter is consumed even when there is no current cell, so it does not reach the base class or
    // a default button of the window.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (currentIndex().isValid())
            emit activated(currentIndex());
        return;
    }
    auto *hierarchical = qobject_cast<HierarchicalTableModel *>(model());
    // During direct editing the base class receives just Escape, Tab, Backtab and Back, so typed
    // characters do not start its keyboard search or an editor. A model of another type counts as
    // not being edited.
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Back
        || !hierarchical || !hierarchical->isInDirectEditing())
        QAbstractItemView::keyPressEvent(event);
}

void HierarchicalTableView::resizeEvent(QResizeEvent *event)
{
    // The signal is emitted from the event loop, after this resize has been handled, so receivers
    // see the final geometry.
    QTimer::singleShot(0, this, &HierarchicalTableView::resized);
    QTableView::resizeEvent(event);
}

void HierarchicalTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // The base class goes first, and the decision below then replaces whatever it left on the
    // event.
    QTableView::dragEnterEvent(event);
    if (event->mimeData()->hasFormat(QLatin1String(JsonFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void HierarchicalTableView::dragMoveEvent(QDragMoveEvent *event)
{
    QTableView::dragMoveEvent(event);
    const QModelIndex index = indexAt(event->pos());
    // Stricter than on entering: there has to be a cell under the mouse, so a drop on the empty
    // area is refused.
    if (event->mimeData()->hasFormat(QLatin1String(JsonFormat)) && index.isValid() && index.row() >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void HierarchicalTableView::dropEvent(QDropEvent *event)
{
    QTableView::dropEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (!event->mimeData()->hasFormat(QLatin1String(JsonFormat)) || !index.isValid() || index.row() < 0)
        return;
    // The owner gets the target cell and the text taken from the drag; the view itself does not
    // change the model here.
    emit dropEventOnRowSignal(index.row(), index.column(), QVariant(droppedRowsText(event->mimeData())));
    event->accept();
}

bool HierarchicalTableView::focusNextPrevChild(bool)
{
    // Reporting the move as done keeps the focus in the table when Tab is pressed.
    return true;
}

// ---------------------------------------------------------------- table widget

HierarchicalTableWidget::HierarchicalTableWidget(QWidget *parent)
    : AdvancedTableWidget(parent)
{
}

HierarchicalTableWidget::~HierarchicalTableWidget() = default;

void HierarchicalTableWidget::updateWidgetGeometries()
{
    QTimer::singleShot(10, this, [this] { updateGeometries(); });
}

void HierarchicalTableWidget::wheelEvent(QWheelEvent *event)
{
    // This table does not scroll by wheel; the event goes on to the parent, so a surrounding
    // scroll area moves instead.
    event->ignore();
}

void HierarchicalTableWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentItem())
            emit itemActivated(currentItem());
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

bool HierarchicalTableWidget::focusNextPrevChild(bool next)
{
    // While the focus is held, the change is reported as done without being made.
    return holdFocus ? true : AdvancedTableWidget::focusNextPrevChild(next);
}

// The table is merely remembered. The item is not placed in it, so the caller still has to insert
// it.
HierarchicalTableWidgetItem::HierarchicalTableWidgetItem(HierarchicalTableWidget *table)
    : QTableWidgetItem(QTableWidgetItem::Type)
    , ownerTable(table)
{
}

HierarchicalTableWidgetItem::HierarchicalTableWidgetItem(QTableWidget *table)
    : QTableWidgetItem(QTableWidgetItem::Type)
    , ownerTable(table)
{
}

// The base copy does not carry over the table an item belongs to, but ownerTable is copied, so a
// copy remembers the same table without being part of it.
HierarchicalTableWidgetItem::HierarchicalTableWidgetItem(const HierarchicalTableWidgetItem &other)
    : QTableWidgetItem(other)
    , ownerTable(other.ownerTable)
{
}

HierarchicalTableWidgetItem &HierarchicalTableWidgetItem::operator=(const HierarchicalTableWidgetItem &other)
{
    QTableWidgetItem::operator=(other);
    ownerTable = other.ownerTable;
    return *this;
}

bool HierarchicalTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    const QVariant a = data(ValueRole);
    const QVariant b = other.data(ValueRole);
    // The type of the left value decides, and the right one is converted to it. As integers 9
    // comes before 10, while as text "10" would come first. An unset value falls to the text
    // comparison as an empty string.
    switch (a.type()) {
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
        return a.toInt() < b.toInt();
    // 64-bit ids and counts compare as numbers, not as text.
    case QVariant::LongLong:
        return a.toLongLong() < b.toLongLong();
    case QVariant::ULongLong:
        return a.toULongLong() < b.toULongLong();
    case QVariant::Double:
        return a.toDouble() < b.toDouble();
    default:
        return a.toString().toLower() < b.toString().toLower();
    }
}

// ---------------------------------------------------------------- tree widget

HierarchicalTreeWidget::HierarchicalTreeWidget(QWidget *parent)
    : AdvancedTreeWidget(parent, QStringLiteral("advancedTreeWidget"))
{
}

// Lets callers pass the result of indexAt directly: the empty area gives null.
QTreeWidgetItem *HierarchicalTreeWidget::itemFromIndex(const QModelIndex &index) const
{
    return index.isValid() ? AdvancedTreeWidget::itemFromIndex(index) : nullptr;
}

void HierarchicalTreeWidget::updateWidgetGeometries()
{
    QTimer::singleShot(10, this, [this] { updateGeometries(); });
}

HierarchicalTreeWidgetItem::HierarchicalTreeWidgetItem(HierarchicalTreeWidget *tree)
    : AdvancedTreeWidgetItem(static_cast<AdvancedTreeWidget *>(tree))
    , ownerTree(tree)
{
}

HierarchicalTreeWidgetItem::HierarchicalTreeWidgetItem(QTreeWidget *tree)
    : AdvancedTreeWidgetItem(tree)
    , ownerTree(tree)
{
}

// The owner is taken from the parent at construction and is not updated if the item is moved
// later. It stays null without a parent, and the comparison then asks treeWidget instead.
HierarchicalTreeWidgetItem::HierarchicalTreeWidgetItem(HierarchicalTreeWidgetItem *parent)
    : AdvancedTreeWidgetItem(static_cast<QTreeWidgetItem *>(parent))
    , ownerTree(parent ? parent->ownerTree : nullptr)
{
}

// The parent may not be in a tree yet, in which case the owner is null as well.
HierarchicalTreeWidgetItem::HierarchicalTreeWidgetItem(QTreeWidgetItem *parent)
    : AdvancedTreeWidgetItem(parent)
    , ownerTree(parent ? parent->treeWidget() : nullptr)
{
}

HierarchicalTreeWidgetItem::HierarchicalTreeWidgetItem(const HierarchicalTreeWidgetItem &other)
    : AdvancedTreeWidgetItem(other)
    , ownerTree(other.ownerTree)
{
}

HierarchicalTreeWidgetItem &HierarchicalTreeWidgetItem::operator=(const HierarchicalTreeWidgetItem &other)
{
    AdvancedTreeWidgetItem::operator=(other);
    ownerTree = other.ownerTree;
    return *this;
}

bool HierarchicalTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    QTreeWidget *owner = ownerTree ? ownerTree : treeWidget();
    const int column = owner ? owner->sortColumn() : 0;
    if (owner) {
        // Where both cells hold an editor, its current text is what the user sees and therefore
        // decides, with case taken into account. itemWidget takes non-const items, hence the
        // casts; nothing is changed through them.
        auto *editA = qobject_cast<AdvancedLineEdit *>(owner->itemWidget(const_cast<HierarchicalTreeWidgetItem *>(this), column));
        auto *editB = qobject_cast<AdvancedLineEdit *>(owner->itemWidget(const_cast<QTreeWidgetItem *>(&other), column));
        if (editA && editB)
            return editA->text() < editB->text();
    }
    // Levels decide alone when they differ, the higher level first in
    // either sort direction, so that the order does not depend on the input.
    const int la = data(column, SortLevelRole).toInt();
    const int lb = other.data(column, SortLevelRole).toInt();
    if (la != lb) {
        const Qt::SortOrder order = owner ? owner->header()->sortIndicatorOrder() : Qt::AscendingOrder;
        // A descending sort puts the greater item first, so the test is reversed to keep the order
        // of levels. With levels 2 and 1, the item of level 2 counts as smaller when ascending and
        // as greater when descending, and leads both times.
        return order == Qt::AscendingOrder ? la > lb : la < lb;
    }
    // Outer spaces and case do not count, so " Beta" and "beta" are equal.
    return data(column, ValueRole).toString().trimmed().toLower()
           < other.data(column, ValueRole).toString().trimmed().toLower();
}

// ---------------------------------------------------------------- delegate

HierarchicalDelegate::HierarchicalDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

HierarchicalDelegate::~HierarchicalDelegate() = default;

bool HierarchicalDelegate::isLinkCell(const QModelIndex &index)
{
    if (!index.isValid() || index.data(ViewTypeRole).toString() != QLatin1String("UrlLabel"))
        return false;
    // An address without a text would leave nothing to click on, and a text without an address
    // nothing to open, so both are required.
    const Link link = linkOf(index);
    return !link.addr.isEmpty() && !link.text.isEmpty();
}

bool HierarchicalDelegate::isOpenableUrl(const QUrl &url)
{
    return zvgui::isOpenableUrl(url);
}

void HierarchicalDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool decorated = !qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).isNull();
    if (index.data(ViewTypeRole).toString() == QLatin1String("UrlLabel")) {
        // The cell's background and icon, without a text: the link is its
        // text, drawn once below (a model that also gives the link's text as
        // the display text would have it drawn twice).
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        base.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget *widget = option.widget;
        // An option without a widget is drawn with the application's style.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        // A cell of the link type without a complete link ends up with its background and icon
        // alone.
        if (!isLinkCell(index))
            return;
        QRect r = option.rect.translated(linkIndent(decorated), 1);
        QLabel label;
        label.setText(linkHtml(linkOf(index)));
        label.setGeometry(r);
        // Keeps the cell's background, including the selection colour, visible behind the label.
        label.setStyleSheet(QStringLiteral("QLabel { background-color : transparent; }"));
        painter->save();
        // The label renders from its own origin, so the painter is moved to the place of the text
        // first.
        painter->translate(r.topLeft());
        painter->setRenderHint(QPainter::Antialiasing, true);
        label.render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    const QPixmap picture = qvariant_cast<QPixmap>(index.data(PixmapRole));
    if (picture.isNull())
        return;
    QRect r = option.rect;
    // A picture taller than the row is reduced in proportion: 100 by 40 in a row 20 high becomes
    // 100 * 20 / 40 = 50 wide. Multiplying first matters, as the division is on integers. Smaller
    // pictures keep their size and are not enlarged.
    if (r.height() < picture.height())
        r.setWidth(picture.width() * r.height() / picture.height());
    else
        r.setSize(picture.size());
    r.translate(5 + (decorated ? 20 : 0), 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPixmap(r, picture);
    painter->restore();
}

QSize HierarchicalDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!isLinkCell(index))
        return size;
    // Measured as paint draws it: the label beside the icon. Without a
    // display text the style's hint was an empty cell's, and a fitted
    // column shrank to its caption, cutting the link.
    QLabel label;
    label.setText(linkHtml(linkOf(index)));
    const QSize text = label.sizeHint();
    const bool decorated = !qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).isNull();
    size.setWidth(qMax(size.width(), linkIndent(decorated) + text.width()));
    // The extra pixel makes up for paint moving the label down by one.
    size.setHeight(qMax(size.height(), text.height() + 1));
    return size;
}

bool HierarchicalDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Links open on a left click only, and only addresses that cannot
    // start a program.
    if (isLinkCell(index) && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The whole cell counts as the link, not just the area of its text. Returning true ends
        // the handling, so the base class does not see this release.
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->pos())) {
            // The click did something either way: the user learns why
            // nothing opened.
            zvgui::openClickedLink(QUrl::fromUserInput(linkOf(index).addr), linkOf(index).addr);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The data is a series of strings written by QDataStream, and the last complete one wins: after
// "a" and "b" the result is "b". Missing data or an absent format gives an empty text.
QString HierarchicalTableView::droppedRowsText(const QMimeData *data)
{
    if (!data)
        return QString();
    QByteArray bytes = data->data(QLatin1String(JsonFormat));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QString text;
    while (!stream.atEnd()) {
        QString next;
        stream >> next;
        // A string that is cut off or damaged ends the reading, and the text read before it is
        // kept. Without this test the loop could go on with a failed stream that never reaches its
        // end.
        if (stream.status() != QDataStream::Ok)
            break;
        text = next;
    }
    return text;
}
