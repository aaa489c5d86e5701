/*
 * Gives tree widgets typed sorting, text filtering, nested trees inside rows and moving of rows by
 * dragging, and gives model-based tree views a matching look. A drag begins in startDrag; mimeData
 * notes the rows and a random mark, movingItems finds them again by that mark, and dropEvent moves
 * them through dropPlace, canDropMimeData and dropMimeData. The drop leaves the rows in
 * droppedItems, from which startDrag selects them again once the drag has ended. Nested trees hold
 * their outer tree and row, so changes of height pass outward, while filtering and clearing of the
 * selection go inward.
 */
#include "advancedtreewidget.h"

#include "systemutils.h"

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QJsonDocument>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSet>
#include <QTextCodec>
#include <QTreeWidgetItemIterator>

namespace {

// Item data is found by these numbers alone, so the code that fills the items must use the same
// ones; changing one here loses the stored values.
const int GroupBoxRole = Qt::UserRole + 10;
const int PropertiesRole = Qt::UserRole + 30;
const int RowDataRole = Qt::UserRole + 70;
const int DataRole = Qt::UserRole + 80;
const int InternalIdRole = Qt::UserRole + 120;
const int IconPathRole = Qt::UserRole + 190;

// The mark by which a drop finds the rows a drag of the same tree carries.
const char *const movingMarkFormat = "application/x-zv-tree-rows-moving";

// An item and all the items below it.
void collectSubtree(QTreeWidgetItem *item, QList<QTreeWidgetItem *> &items)
{
    // Parents come before their children, and the items are added to what the list already holds.
    items << item;
    for (int i = 0; i < item->childCount(); ++i)
        collectSubtree(item->child(i), items);
}

// A shaded band across the viewport showing where a drop lands.
void paintDropBand(QWidget *viewport, const QRect &band, int topAlpha, int bottomAlpha)
{
    // With no row under the mouse the callers pass a band of zero width, and nothing is painted.
    if (band.width() == 0)
        return;
    QPainter painter(viewport);
    QLinearGradient gradient(band.center().x(), band.top(), band.center().x(), band.bottom());
    gradient.setColorAt(0, QColor(0, 0, 0, topAlpha));
    gradient.setColorAt(1, QColor(0, 0, 0, bottomAlpha));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(band);
}

QString textCodec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

} // namespace

// ---------------------------------------------------------------- items

AdvancedTreeWidgetItem::AdvancedTreeWidgetItem(AdvancedTreeWidget *tree)
    : QTreeWidgetItem(tree, QTreeWidgetItem::Type)
    , tree(tree)
{
}

AdvancedTreeWidgetItem::AdvancedTreeWidgetItem(QTreeWidget *tree)
    : QTreeWidgetItem(tree, QTreeWidgetItem::Type)
{
}

AdvancedTreeWidgetItem::AdvancedTreeWidgetItem(QTreeWidgetItem *parent)
    : QTreeWidgetItem(parent, QTreeWidgetItem::Type)
{
}

// The base copy takes over neither the children nor the place in a tree. The copied pointer still
// lets the new item sort by the column types of the source's tree.
AdvancedTreeWidgetItem::AdvancedTreeWidgetItem(const AdvancedTreeWidgetItem &other)
    : QTreeWidgetItem(other)
    , tree(other.tree)
{
}

AdvancedTreeWidgetItem &AdvancedTreeWidgetItem::operator=(const AdvancedTreeWidgetItem &other)
{
    QTreeWidgetItem::operator=(other);
    tree = other.tree;
    return *this;
}

AdvancedTreeWidget *AdvancedTreeWidgetItem::sortTree() const
{
    return tree ? tree : qobject_cast<AdvancedTreeWidget *>(treeWidget());
}

bool AdvancedTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    AdvancedTreeWidget *owner = sortTree();
    if (!owner)
        return QTreeWidgetItem::operator<(other);
    // The type given to the column decides the order: in an Int column "9" comes before "10",
    // while as text "10" would come first. Text that is not a number counts as 0, and other types
    // compare without regard to case.
    const int column = owner->sortColumn();
    const QString a = text(column);
    const QString b = other.text(column);
    switch (owner->columnType(column)) {
    case QVariant::Bool:
    case QVariant::Int:
    case QVariant::UInt:
        return a.toInt() < b.toInt();
    case QVariant::Double:
        return a.toDouble() < b.toDouble();
    default:
        return a.toLower() < b.toLower();
    }
}

// ---------------------------------------------------------------- tree

AdvancedTreeWidget::AdvancedTreeWidget(QWidget *parent, const QString &name)
    : QTreeWidget(parent)
{
    setObjectName(name);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(true);
    setAllColumnsShowFocus(true);
}

AdvancedTreeWidget::AdvancedTreeWidget(AdvancedTreeWidget *parentTree, QTreeWidgetItem *parentItem,
                                       bool &autoResize, const QString &name)
    : QTreeWidget(parentTree)
    , parentTree(parentTree)
    , parentItem(parentItem)
{
    setObjectName(name);
    setContentHeightAutoResize(autoResize);
    // With autoResize on, changeHeight makes the tree as high as its rows, so it needs no scroll
    // bars of its own inside the outer row.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    header()->hide();
    setDragEnabled(true);
    if (!parentTree)
        connect(this, &QTreeWidget::itemPressed, this, &AdvancedTreeWidget::setSelectedItem);
}

void AdvancedTreeWidget::addColumn(const QString &title, QVariant::Type &type, const QList<QVariant> &extraValues)
{
    // The count is raised first so that the header item has the column to write to. The extra
    // values lie at Qt::UserRole, Qt::UserRole + 1 and so on, where getData reads them by index. A
    // new QTreeWidget already has one column, so without a prior change of the count the first
    // call adds column 1.
    const int column = columnCount();
    setColumnCount(column + 1);
    QTreeWidgetItem *head = headerItem();
    head->setText(column, title);
    for (int i = 0; i < extraValues.size(); ++i)
        head->setData(column, Qt::UserRole + i, extraValues.at(i));
    columnTypes[column] = type;
}

void AdvancedTreeWidget::setDataType(int column, QVariant::Type &type)
{
    columnTypes[column] = type;
}

QVariant AdvancedTreeWidget::getData(int column, int i) const
{
    return headerItem()->data(column, Qt::UserRole + i);
}

void AdvancedTreeWidget::sortColumns(int from)
{
    QHeaderView *head = header();
    const int count = columnCount();
    // Only the visual order changes; data and columnTypes keep their logical columns. The title is
    // looked up afresh each time because every move shifts the sections. With from 1, the titles
    // A, D, C, B become A, B, D, C after the first pass and A, B, C, D after the second.
    auto title = [&](int visual) { return headerItem()->text(head->logicalIndex(visual)); };
    for (int a = from; a < count; ++a)
        for (int v = count - 1; v > a; --v)
            if (title(v) < title(v - 1))
                head->moveSection(v, v - 1);
}

bool AdvancedTreeWidget::filterByText(const QString &text, int column)
{
    bool any = false;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        // Every item is visited even after a match, since each one has to be shown or hidden. The
        // result tells an outer tree whether the row holding this one should stay visible.
        const bool visible = checkItemAccordanceByText(item, text, column);
        if (item->treeWidget())
            item->setHidden(!visible);
        any = any || visible;
    }
    return any;
}

bool AdvancedTreeWidget::checkItemAccordanceByText(QTreeWidgetItem *item, const QString &text, int column)
{
    if (QTreeWidget *owner = item->treeWidget()) {
        // A row that shows a nested tree stays visible when anything in that tree matches; the
        // nested tree has then filtered its own rows. The hidden state set here is provisional, as
        // the caller sets it again from the result.
        auto *nested = qobject_cast<AdvancedTreeWidget *>(owner->itemWidget(item, column));
        const bool nestedMatch = nested && nested->filterByText(text, column);
        item->setHidden(!nestedMatch);
        if (nestedMatch)
            return true;
    }
    if (item->childCount() > 0) {
        bool anyChild = false;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            const bool visible = checkItemAccordanceByText(child, text, column);
            child->setHidden(!visible);
            anyChild = anyChild || visible;
        }
        // One visible child keeps its parent visible. With "na" a group "Fields" with the children
        // "name" and "code" shows the group and "name". With "fie" the group matches by its own
        // text while both children are hidden.
        if (anyChild)
            return true;
    }
    return item->text(column).toUpper().contains(text.toUpper());
}

void AdvancedTreeWidget::clearItemSelectionDown(QTreeWidgetItem *item)
{
    // itemWidget finds only widgets of the tree it is called on, so this has to run on the tree
    // that owns the item. Nested trees are looked for in column 0.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (auto *nested = qobject_cast<AdvancedTreeWidget *>(itemWidget(child, 0)))
            clearTreeSelectionDown(nested);
        clearItemSelectionDown(child);
    }
}

void AdvancedTreeWidget::clearTreeSelectionDown(AdvancedTreeWidget *tree)
{
    if (!tree)
        return;
    if (tree->selectionModel())
        tree->selectionModel()->clearSelection();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (auto *nested = qobject_cast<AdvancedTreeWidget *>(tree->itemWidget(item, 0)))
            clearTreeSelectionDown(nested);
        tree->clearItemSelectionDown(item);
    }
}

AdvancedTreeWidget *AdvancedTreeWidget::getTopTree()
{
    AdvancedTreeWidget *tree = this;
    QSet<AdvancedTreeWidget *> seen;
    // The set of trees already passed ends the walk even if the parent pointers form a ring.
    while (tree->parentTree && !seen.contains(tree)) {
        seen.insert(tree);
        tree = tree->parentTree;
    }
    return tree;
}

void AdvancedTreeWidget::setContentHeightAutoResize(bool on)
{
    // Switching on does not size the tree by itself; changeHeight does so when a row opens or
    // closes. Switching off leaves the last fixed height in place.
    if (on == contentHeightAutoResize && on)
        return;
    contentHeightAutoResize = on;
    if (on) {
        connect(this, &QTreeWidget::itemExpanded, this, &AdvancedTreeWidget::changeHeight, Qt::UniqueConnection);
        connect(this, &QTreeWidget::itemCollapsed, this, &AdvancedTreeWidget::changeHeight, Qt::UniqueConnection);
    } else {
        disconnect(this, &QTreeWidget::itemExpanded, this, &AdvancedTreeWidget::changeHeight);
        disconnect(this, &QTreeWidget::itemCollapsed, this, &AdvancedTreeWidget::changeHeight);
    }
}

QIcon AdvancedTreeWidget::getColorIcon(const QString &name)
{
    QString bare = name;
    bare.remove(QLatin1Char('"'));
    QPixmap pixmap(16, 16);
    QColor colour;
    colour.setNamedColor(bare);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

int AdvancedTreeWidget::getHeightRec(QTreeWidgetItem *item)
{
    if (!item)
        return 0;
    int height = rowHeight(indexFromItem(item, 0));
    // A closed group counts as its own row only. With rows of 20 pixels an open group of two plain
    // children takes 60, a closed one 20.
    if (item->treeWidget() && item->isExpanded())
        for (int i = 0; i < item->childCount(); ++i)
            height += getHeightRec(item->child(i));
    return height;
}

int AdvancedTreeWidget::getHeightForItem(QTreeWidgetItem *item)
{
    return item ? rowHeight(indexFromItem(item, 0)) : 0;
}

void AdvancedTreeWidget::changeHeight(QTreeWidgetItem *)
{
    if (!contentHeightAutoResize || topLevelItemCount() == 0)
        return;
    int sum = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        sum += getHeightRec(topLevelItem(i));
    // No row has a height yet; fixing the tree at almost nothing would hide it, so the old height
    // stays.
    if (sum == 0)
        return;
    if (!header()->isHidden())
        sum += header()->sizeHint().height();
    // Equal minimum and maximum fix the height: three rows of 20 with the header hidden make 61.
    sum += 1;
    setMinimumHeight(sum);
    setMaximumHeight(sum);
    // The outer row must have its new size hint before the outer tree adds up its own rows below.
    // In this way one opened group makes each enclosing tree with auto-resize grow in turn, from
    // the inside out.
    if (parentItem && parentItem->treeWidget())
        parentItem->setSizeHint(0, QSize(parentItem->treeWidget()->rect().width(), sum));
    if (parentTree) {
        if (parentTree->contentHeightAutoResize)
            parentTree->changeHeight(parentItem);
        parentTree->updateGeometries();
    }
}

void AdvancedTreeWidget::setSelectedItem(QTreeWidgetItem *item, int)
{
    // Starts at the outermost tree, so that a row selected in another nested tree does not stay
    // selected beside the new one. A null item clears everything and emits no signal.
    clearTreeSelectionDown(getTopTree());
    if (!item)
        return;
    clearSelection();
    if (item->treeWidget())
        item->setSelected(true);
    emit on_itemSelectionChanged();
}

QVariantMap AdvancedTreeWidget::getItemData(QTreeWidgetItem *item) const
{
    QVariantMap map;
    // Such a row yields an empty map; as a child it still takes its place in childrenData, so
    // receivers must expect empty entries.
    if (!item || item->data(0, GroupBoxRole).toString() == QLatin1String("groupBoxItem"))
        return map;
    const bool isGroup = item->data(0, PropertiesRole).toMap().value(QStringLiteral("isGroup")).toBool();
    QVariantList columns;
    for (int c = 0; c < item->columnCount(); ++c) {
        QVariantMap column;
        column.insert(QStringLiteral("text"), item->text(c));
        column.insert(QStringLiteral("rowData"), item->data(c, RowDataRole));
        column.insert(QStringLiteral("data"), item->data(c, DataRole));
        column.insert(QStringLiteral("id"), item->data(c, Qt::UserRole));
        column.insert(QStringLiteral("internalId"), item->data(c, InternalIdRole));
        column.insert(QStringLiteral("checked"), item->checkState(c) == Qt::Checked);
        column.insert(QStringLiteral("iconPath"), item->data(c, IconPathRole));
        column.insert(QStringLiteral("isGroup"), isGroup);
        columns << column;
    }
    QVariantList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << getItemData(item->child(i));
    map.insert(QStringLiteral("columnsData"), columns);
    map.insert(QStringLiteral("isEnabled"), !item->isDisabled());
    map.insert(QStringLiteral("childrenData"), children);
    return map;
}

QMimeData *AdvancedTreeWidget::mimeData(const QList<QTreeWidgetItem *> items) const
{
    QMimeData *data = QTreeWidget::mimeData(items);
    if (!data)
        data = new QMimeData();
    QByteArray names;
    {
        QDataStream stream(&names, QIODevice::WriteOnly);
        for (QTreeWidgetItem *item : items) {
            // Three strings are written for each row: its row data, its text and its group, where
            // a top-level row gets a fixed caption. No count goes before them, so a reader must
            // take them in this order up to the end.
            const QString group = item->parent() ? item->parent()->data(0, RowDataRole).toString()
                                                 : textCodec("Поля таблицы");
            stream << item->data(0, RowDataRole).toString() << item->text(0) << group;
        }
    }
    QVariantList maps;
    for (QTreeWidgetItem *item : items)
        maps << getItemData(item);
    QByteArray json;
    {
        QDataStream stream(&json, QIODevice::WriteOnly);
        // The JSON is written as a QString through QDataStream, so the payload is not plain JSON
        // text and has to be read back through a QDataStream.
        stream << (systemUtils ? systemUtils->variantListToJson(maps, true)
                               : QString::fromUtf8(QJsonDocument::fromVariant(maps).toJson(QJsonDocument::Compact)));
    }
    data->setData(QStringLiteral("itemNames"), names);
    data->setData(QStringLiteral("mime_json"), json);
    // The rows are kept here and the payload carries only a fresh random
    // mark: a drop of another tree or program names no row of this one.
    draggedItems.clear();
    for (QTreeWidgetItem *item : items) {
        if (item && !draggedItems.contains(item))
            draggedItems << item;
    }
    // Zero stands for no drag having been marked, so a random zero is drawn again.
    dragMark = 0;
    while (dragMark == 0)
        dragMark = QRandomGenerator::global()->generate64();
    data->setData(QLatin1String(movingMarkFormat), QByteArray::number(dragMark));
    return data;
}

QList<QTreeWidgetItem *> AdvancedTreeWidget::movingItems(const QMimeData *data) const
{
    if (!data || dragMark == 0 || !data->hasFormat(QLatin1String(movingMarkFormat)))
        return {};
    bool ok = false;
    // Text that does not parse as a number is refused as well; ok is set by the conversion, so it
    // is tested after it.
    if (data->data(QLatin1String(movingMarkFormat)).toULongLong(&ok) != dragMark || !ok)
        return {};
    // Only rows still in this tree: a row deleted since the drag began is
    // compared by address, never touched.
    QSet<const QTreeWidgetItem *> live;
    for (QTreeWidgetItemIterator it(const_cast<AdvancedTreeWidget *>(this)); *it; ++it)
        live.insert(*it);
    QList<QTreeWidgetItem *> result;
    for (QTreeWidgetItem *item : draggedItems) {
        if (live.contains(item))
            result << item;
    }
    // A row whose parent moves too goes with its parent.
    for (int i = result.size() - 1; i >= 0; --i) {
        // Going from the last row down keeps the remaining positions valid after removeAt. If a
        // group G, its child a and a's child b are all dragged, b and then a are dropped from the
        // list, and only G is moved.
        for (QTreeWidgetItem *up = result.at(i)->parent(); up; up = up->parent()) {
            if (result.contains(up)) {
                result.removeAt(i);
                break;
            }
        }
    }
    return result;
}

bool AdvancedTreeWidget::canDropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data,
                                         Qt::DropAction action) const
{
    if (action == Qt::IgnoreAction)
        return false;
    // A top-level row has a null parent(), so the root is written as null too; the comparisons
    // with parent below rely on it.
    if (parent == invisibleRootItem())
        parent = nullptr;
    const QList<QTreeWidgetItem *> moving = movingItems(data);
    // Data without this tree's mark is refused here; dropMimeData hands it to QTreeWidget before
    // it gets to this test.
    if (moving.isEmpty())
        return false;
    QTreeWidgetItem *holder = parent ? parent : invisibleRootItem();
    if (parent && (parent->treeWidget() != this || parent->isDisabled()))
        return false;
    if (!(holder->flags() & Qt::ItemIsDropEnabled))
        return false;
    const auto hasItemWidgets = [this](QTreeWidgetItem *top) {
        QList<QTreeWidgetItem *> items;
        collectSubtree(top, items);
        for (QTreeWidgetItem *item : qAsConst(items)) {
            for (int column = 0; column < columnCount(); ++column) {
                if (itemWidget(item, column))
                    return true;
            }
        }
        return false;
    };
    for (QTreeWidgetItem *item : moving) {
        if (item->isDisabled() || !(item->flags() & Qt::ItemIsDragEnabled))
            return false;
        // With onlyLocalMoves rows can change their order within their group but not leave it.
        if (onlyLocalMoves && item->parent() != parent)
            return false;
        // Climbs from the target to the top: a row dropped into itself or its own subtree would be
        // cut off from the tree.
        for (QTreeWidgetItem *up = parent; up; up = up->parent()) {
            if (up == item)
                return false;
        }
        // A nested tree shown in a row would not survive the move.
        if (hasItemWidgets(item))
            return false;
    }
    // The disabled rows (a table's frozen columns) keep their places, in
    // the group the rows leave as in the one they go to.
    const auto childrenOf = [](QTreeWidgetItem *item) {
        QList<QTreeWidgetItem *> children;
        for (int i = 0; i < item->childCount(); ++i)
            children << item->child(i);
        return children;
    };
    QList<QTreeWidgetItem *> holders{holder};
    for (QTreeWidgetItem *item : moving) {
        QTreeWidgetItem *from = item->parent() ? item->parent() : invisibleRootItem();
        if (!holders.contains(from))
            holders << from;
    }
    for (QTreeWidgetItem *group : qAsConst(holders)) {
        const QList<QTreeWidgetItem *> before = childrenOf(group);
        QList<QTreeWidgetItem *> after;
        int at = index < 0 || index > before.size() ? before.size() : index;
        for (int i = 0; i < before.size(); ++i) {
            if (moving.contains(before.at(i))) {
                if (group == holder && i < at)
                    --at;
            } else {
                after << before.at(i);
            }
        }
        if (group == holder) {
            for (int i = 0; i < moving.size(); ++i)
                after.insert(at + i, moving.at(i));
        }
        // A disabled row has to keep its index. With the rows F, a, b and F disabled, moving b to
        // index 0 would push F from 0 to 1 and is refused; moving it to index 1 leaves F at 0 and
        // is allowed.
        for (int i = 0; i < before.size(); ++i) {
            if (before.at(i)->isDisabled() && after.indexOf(before.at(i)) != i)
                return false;
        }
    }
    return true;
}

bool AdvancedTreeWidget::dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data,
                                      Qt::DropAction action)
{
    const QList<QTreeWidgetItem *> moving = movingItems(data);
    if (moving.isEmpty())
        return QTreeWidget::dropMimeData(parent, index, data, action);
    // Tested before anything is taken out, so a refused drop leaves the tree untouched.
    if (!canDropMimeData(parent, index, data, action))
        return false;
    if (parent == invisibleRootItem())
        parent = nullptr;
    QTreeWidgetItem *holder = parent ? parent : invisibleRootItem();
    int at = index < 0 || index > holder->childCount() ? holder->childCount() : index;
    // Taking a row out closes it and its groups: they open again after.
    QList<QTreeWidgetItem *> expanded;
    for (QTreeWidgetItem *item : moving) {
        QList<QTreeWidgetItem *> items;
        collectSubtree(item, items);
        for (QTreeWidgetItem *one : qAsConst(items)) {
            if (one->isExpanded())
                expanded << one;
        }
    }
    for (QTreeWidgetItem *item : moving) {
        QTreeWidgetItem *from = item->parent() ? item->parent() : invisibleRootItem();
        const int row = from->indexOfChild(item);
        // Each row taken from above the target in the same group moves the target up by one. With
        // a, b, c, d and a and b going to index 3, at falls to 2 and then to 1, and the result is
        // c, a, b, d. The row number is read anew for each item because earlier removals shift it.
        if (from == holder && row < at)
            --at;
        from->takeChild(row);
    }
    holder->insertChildren(at, moving);
    for (QTreeWidgetItem *item : qAsConst(expanded))
        item->setExpanded(true);
    setCurrentItem(moving.first());
    emit itemsMoved();
    return true;
}

// Turns a mouse position into a target: a null parent is the top level and an index of -1 means
// the end. False is returned only outside the viewport; whether the drop is allowed is left to
// canDropMimeData.
bool AdvancedTreeWidget::dropPlace(const QPoint &pos, QTreeWidgetItem **parent, int *index) const
{
    *parent = nullptr;
    *index = -1;
    if (!viewport()->rect().contains(pos))
        return false;
    const QModelIndex at = indexAt(pos);
    const QRect rect = at.isValid() ? visualRect(at) : QRect();
    QTreeWidgetItem *item = at.isValid() ? itemFromIndex(at) : nullptr;
    // Below the rows: appended at the top level.
    if (!item || !rect.contains(pos))
        return true;
    // The bands of the view's own drop rule: a margin above and below the
    // row, the row itself when it takes drops.
    const int margin = qBound(2, qRound(qreal(rect.height()) / 5.5), 12);
    // A row 20 pixels high has a margin of 4: offsets 0 to 3 from its top count as above, 16 to 19
    // as below, and the rest as on the row. The bounds of 2 and 12 keep the margins usable on very
    // low and very high rows.
    enum { Above, Below, On } place = On;
    if (pos.y() - rect.top() < margin)
        place = Above;
    else if (rect.bottom() - pos.y() < margin)
        place = Below;
    // A row that takes no drops has no middle zone; its two halves mean above and below.
    if (place == On && !(item->flags() & Qt::ItemIsDropEnabled))
        place = pos.y() < rect.center().y() ? Above : Below;
    if (place == On) {
        *parent = item;
        return true;
    }
    // Dropping above takes the row's own index, below the one after it. For a top-level row the
    // index is sought in the invisible root while parent stays null.
    QTreeWidgetItem *holder = item->parent() ? item->parent() : invisibleRootItem();
    *parent = item->parent();
    *index = holder->indexOfChild(item) + (place == Below ? 1 : 0);
    return true;
}

void AdvancedTreeWidget::startDrag(Qt::DropActions supportedActions)
{
    dragging = true;
    droppedItems.clear();
    // This call returns only when the drag is over, so dropEvent may already have moved rows of
    // this tree. What follows works on the finished state.
    QAbstractItemView::startDrag(supportedActions);
    dragging = false;
    dropRefused = false;
    // Rows this drag moved within the tree are current and selected again.
    QList<QTreeWidgetItem *> moved;
    if (!droppedItems.isEmpty()) {
        QSet<const QTreeWidgetItem *> live;
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            live.insert(*it);
        for (QTreeWidgetItem *item : qAsConst(droppedItems)) {
            if (live.contains(item))
                moved << item;
        }
    }
    droppedItems.clear();
    if (!moved.isEmpty()) {
        // Goes before the selecting, because making a row current can replace the selection.
        setCurrentItem(moved.first());
        for (QTreeWidgetItem *item : qAsConst(moved))
            item->setSelected(true);
    }
    viewport()->update();
}

void AdvancedTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    QAbstractItemView::dragEnterEvent(event);
    if (event->isAccepted())
        dragEntered = true;
}

void AdvancedTreeWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    QAbstractItemView::dragLeaveEvent(event);
    dragEntered = false;
    dropRefused = false;
}

void AdvancedTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event);
    const bool wasRefused = dropRefused;
    dropRefused = false;
    // QTreeWidget has given its answer by now, and drags from elsewhere keep it. For rows of this
    // tree the exact place is tested with the rules of the drop itself, so the cursor already
    // shows a refusal while moving.
    if (event->isAccepted() && !movingItems(event->mimeData()).isEmpty()) {
        QTreeWidgetItem *parent = nullptr;
        int index = -1;
        if (!dropPlace(event->pos(), &parent, &index)
            || !canDropMimeData(parent, index, event->mimeData(), Qt::MoveAction)) {
            event->ignore();
            dropRefused = true;
        }
    }
    // Repainted only when the answer changes, to show or remove the band.
    if (dropRefused != wasRefused)
        viewport()->update();
}

void AdvancedTreeWidget::dropEvent(QDropEvent *event)
{
    dragEntered = false;
    dropRefused = false;
    const QList<QTreeWidgetItem *> moving = movingItems(event->mimeData());
    if (!moving.isEmpty()) {
        // Rows of this tree: moved here, under the rules of canDropMimeData.
        QTreeWidgetItem *parent = nullptr;
        int index = -1;
        const bool moved = (event->possibleActions() & Qt::MoveAction) && dropPlace(event->pos(), &parent, &index)
            && dropMimeData(parent, index, event->mimeData(), Qt::MoveAction);
        // The rows are in their new place already. The drag that carried
        // them still ends as a move, after which the view takes the
        // selected rows away as moved out: nothing stays selected until
        // the drag is over (startDrag selects them again).
        if (moved) {
            selectionModel()->clearSelection();
            droppedItems = moving;
        }
        event->setDropAction(moved ? Qt::CopyAction : Qt::IgnoreAction);
        if (moved)
            event->accept();
        else
            event->ignore();
        // QTreeWidget::dropEvent is not called on this path, so the auto-scroll and the dragging
        // state it would end are ended here.
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        return;
    }
    if (event->source() == this) {
        QTreeWidgetItem *target = itemAt(event->pos());
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid() && (!target || target->isDisabled())) {
            event->setDropAction(Qt::IgnoreAction);
            return;
        }
    }
    QTreeWidget::dropEvent(event);
}

void AdvancedTreeWidget::keyboardSearch(const QString &search)
{
    QTreeWidgetItem *before = currentItem();
    QTreeView::keyboardSearch(search);
    QTreeWidgetItem *after = currentItem();
    // A row found by typing goes the same way as other selections: the nested trees lose theirs
    // and on_itemSelectionChanged is emitted.
    if (after && after != before)
        setSelectedItem(after, 0);
}

void AdvancedTreeWidget::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void AdvancedTreeWidget::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if ((!dragging && !dragEntered) || dropRefused)
        return;
    // A paint event carries no mouse position, so the row is found from the global cursor. The
    // band is painted after the rows and lies over them.
    QTreeWidgetItem *item = itemAt(viewport()->mapFromGlobal(QCursor::pos()));
    const QRect r = item ? visualItemRect(item) : QRect();
    switch (dropIndicatorPosition()) {
    case QAbstractItemView::OnItem:
        if (item && (item->flags() & Qt::ItemIsDropEnabled))
            paintDropBand(viewport(), r, 0, 150);
        break;
    case QAbstractItemView::AboveItem:
        paintDropBand(viewport(), QRect(r.left(), r.top(), r.width(), 8), 150, 0);
        break;
    case QAbstractItemView::BelowItem: {
        QTreeWidgetItem *holder = item ? (item->parent() ? item->parent() : invisibleRootItem()) : nullptr;
        if (item && (holder->flags() & Qt::ItemIsDropEnabled))
            paintDropBand(viewport(), QRect(r.left(), r.bottom() - 8, r.width(), 8), 0, 150);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- view

AdvancedTreeView::AdvancedTreeView(QWidget *parent, const QString &name)
    : QTreeView(parent)
{
    setObjectName(name);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(true);
    setAllColumnsShowFocus(true);
}

void AdvancedTreeView::setSelectedItem(const QModelIndex &modelIndex, int)
{
    if (!modelIndex.isValid() || !model() || !selectionModel())
        return;
    selectionModel()->clearSelection();
    // The selection spans column 0 to the last one, so the whole row is selected whichever cell
    // was given. The current index is not changed here; keyboardSearch sets it first.
    const QModelIndex parent = modelIndex.parent();
    const int last = model()->columnCount() - 1;
    const QItemSelection selection(model()->index(modelIndex.row(), 0, parent),
                                   model()->index(modelIndex.row(), qMax(0, last), parent));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    emit onItemSelectionChanged();
}

void AdvancedTreeView::keyboardSearch(const QString &search)
{
    // The keys typed within the application's interval make one text, a
    // key typed again and again steps from match to match, and a new text
    // starts below the current row, as in the views' own search. That
    // search stops at the first match, though, and leaves the current row
    // where it was when that match is disabled: the rows are walked here,
    // so that a disabled or unselectable match is passed over.
    if (!model())
        return;
    const bool timed = searchTime.isValid();
    const qint64 elapsed = timed ? searchTime.restart() : 0;
    if (!timed)
        searchTime.start();
    const QModelIndex start = currentIndex();
    bool skipRow = false;
    // After a pause the text starts anew, and the row below the current one is tried first. Within
    // the interval the current row stays a candidate: with "apple" current after "a", typing "p"
    // searches for "ap" and stays there.
    if (search.isEmpty() || !timed || elapsed > QApplication::keyboardInputInterval()) {
        searchInput = search;
        skipRow = start.isValid();
    } else {
        searchInput += search;
    }
    QString text = searchInput;
    // A text made of one repeated character is cut to that character: "aaa" searches for "a" from
    // the next row on, so each press goes one match further.
    if (text.size() > 1 && text.count(text.at(text.size() - 1)) == text.size()) {
        text = text.left(1);
        skipRow = true;
    }
    if (text.isEmpty())
        return;
    QModelIndexList rows;
    // indexBelow follows the rows as displayed, so those inside closed groups are not searched.
    for (QModelIndex row = model()->index(0, 0, rootIndex()); row.isValid(); row = indexBelow(row))
        rows << row;
    if (rows.isEmpty())
        return;
    const int column = start.isValid() ? start.column() : 0;
    // The current row is missing from the list when it lies in a closed group; the search then
    // begins at the first row.
    int from = start.isValid() ? rows.indexOf(start.sibling(start.row(), 0)) : 0;
    if (from < 0)
        from = 0;
    else if (skipRow && start.isValid())
        ++from;
    // Each row is tried once, wrapping at the end: of 5 rows with from at 3 the order is 3, 4, 0,
    // 1, 2. When the last row is skipped, from equals the row count and the remainder makes it 0.
    for (int k = 0; k < rows.size(); ++k) {
        const QModelIndex row = rows.at((from + k) % rows.size());
        const QModelIndex cell = row.sibling(row.row(), column);
        if (!cell.data(Qt::DisplayRole).toString().startsWith(text, Qt::CaseInsensitive))
            continue;
        const Qt::ItemFlags flags = cell.flags();
        if (!(flags & Qt::ItemIsEnabled) || !(flags & Qt::ItemIsSelectable))
            continue;
        // Back on the row the search started from: nothing new.
        if (cell == start)
            return;
        setCurrentIndex(cell);
        setSelectedItem(cell, 0);
        return;
    }
}

void AdvancedTreeView::startDrag(Qt::DropActions supportedActions)
{
    dragging = true;
    QTreeView::startDrag(supportedActions);
    dragging = false;
    // The drag has ended, perhaps outside the view; repainting removes a band still on the screen.
    viewport()->update();
}

void AdvancedTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    QTreeView::dragEnterEvent(event);
    if (event->isAccepted())
        dragEntered = true;
}

void AdvancedTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QTreeView::dragLeaveEvent(event);
    dragEntered = false;
    viewport()->update();
}

void AdvancedTreeView::dropEvent(QDropEvent *event)
{
    QTreeView::dropEvent(event);
    dragEntered = false;
    viewport()->update();
}

void AdvancedTreeView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void AdvancedTreeView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if ((!dragging && !dragEntered) || !model())
        return;
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    QRect first, last;
    if (index.isValid()) {
        const int lastColumn = model()->columnCount() - 1;
        // The first and last cells of the row give the two ends of the band, so it covers all the
        // columns and not just the cell under the mouse.
        first = visualRect(model()->index(index.row(), 0, index.parent()));
        last = visualRect(model()->index(index.row(), qMax(0, lastColumn), index.parent()));
    }
    // A drop between rows goes into their parent, so the parent's flags decide whether a band is
    // shown. For top-level rows the model is asked about the invalid root index.
    const bool parentDrop = index.isValid() && (model()->flags(index.parent()) & Qt::ItemIsDropEnabled);
    switch (dropIndicatorPosition()) {
    case QAbstractItemView::OnItem:
        if (index.isValid() && (index.flags() & Qt::ItemIsDropEnabled))
            paintDropBand(viewport(), QRect(first.topLeft(), last.bottomRight()), 0, 150);
        break;
    case QAbstractItemView::AboveItem:
        if (parentDrop)
            paintDropBand(viewport(), QRect(QPoint(first.left(), first.top()), QPoint(last.right(), last.top() + 8)),
                          150, 0);
        break;
    case QAbstractItemView::BelowItem:
        if (parentDrop)
            paintDropBand(viewport(),
                          QRect(QPoint(first.left(), first.bottom() - 8), QPoint(last.right(), last.bottom())), 0, 150);
        break;
    default:
        break;
    }
}
