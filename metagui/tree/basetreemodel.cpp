// The item model of the tree view: nodes, sorting, rows from tree row maps,
// item data maps, the filter and the drag payload.
#include "tree/basetreemodel.h"
#include "tree/treerows_p.h"

#include "objectguihelper/objectguihelper.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QAtomicInteger>
#include <QDataStream>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRegExp>

#include <algorithm>
#include <set>

namespace {

// Handles are numbered once for the whole program, so a payload written by
// another model never names an item of this one.
QAtomicInteger<quint64> nextHandle(0);

// The format by which a drop is recognised; its content is the handle of the dragged item as
// decimal text.
const char *const movingFormat = "mime_for_moving";

// Without the helper the map carries just the three attributes below.
QVariantMap fontMap(const QFont &font)
{
    if (objectGuiHelper)
        return objectGuiHelper->getFontMap(font);
    return QVariantMap{{QStringLiteral("bold"), font.bold()},
                       {QStringLiteral("italic"), font.italic()},
                       {QStringLiteral("capitalization"), int(font.capitalization())}};
}

QIcon iconOf(const QString &name)
{
    return styleHelper ? styleHelper->getIcon(name) : QIcon();
}

// An empty path gives a null pixmap, which the icon methods below test for.
QString imagePath(const QString &name)
{
    return systemUtils ? systemUtils->getImage(name) : QString();
}

bool topLevelRow(const QVariantMap &row)
{
    return !row.contains(QStringLiteral("group")) || row.value(QStringLiteral("group")).toString().isEmpty();
}

// Only an explicit "autoGroup": false makes a row wait for its group. Without the key a missing
// group is made for it.
bool waitsForGroup(const QVariantMap &row)
{
    return row.contains(QStringLiteral("autoGroup")) && !row.value(QStringLiteral("autoGroup")).toBool();
}

// "w,h" percent texts of the additional icons: 50,50 when empty, 0,0 when
// the text does not match.
void readPercents(const QVariantMap &map, const QString &key, int &first, int &second)
{
    first = 50, second = 50;
    const QString text = map.value(key).toString();
    if (text.isEmpty())
        return;
    // The captures 2 and 3 are the blanks around the comma, so the numbers are 1 and 4: "30 , 70"
    // gives 30 and 70, "30;70" gives 0 and 0.
    QRegExp pattern(QStringLiteral("^(\\d+)( *)?,( *)?(\\d+)$"), Qt::CaseSensitive, QRegExp::RegExp2);
    if (pattern.exactMatch(text)) {
        first = pattern.cap(1).toInt();
        second = pattern.cap(4).toInt();
    } else {
        first = 0, second = 0;
    }
}

} // namespace

// Shared by the models of the program and filled by the first one constructed.
QMap<QString, Qt::ItemFlag> BaseTreeModel::itemFlagNames;

// ---- node ------------------------------------------------------------------------------------------

TreeModelItem::TreeModelItem()
    : handle(++nextHandle)
{
}

// Frees the whole subtree, since the children delete theirs in turn. It does not touch the
// parent's list or the model's lookups; deleteItem and its caller see to those first.
TreeModelItem::~TreeModelItem()
{
    qDeleteAll(children);
}

// Visibility is a field of its own and answers for column 0 only. Other values are searched in the
// cell's short list of role and value pairs; a missing cell or role gives an invalid QVariant.
QVariant TreeModelItem::value(int column, int role) const
{
    if (column == 0 && role == BaseTreeModel::VisibleRole)
        return visible;
    if (column < 0 || column >= int(cells.size()))
        return QVariant();
    for (const auto &entry : cells[size_t(column)]) {
        if (entry.first == role)
            return entry.second;
    }
    return QVariant();
}

// Tells a stored value from a missing one even when the stored value is invalid; collectRows
// leaves out keys by it.
bool TreeModelItem::hasValue(int column, int role) const
{
    if (column == 0 && role == BaseTreeModel::VisibleRole)
        return true;
    if (column < 0 || column >= int(cells.size()))
        return false;
    for (const auto &entry : cells[size_t(column)]) {
        if (entry.first == role)
            return true;
    }
    return false;
}

// Replaces the value of a role already there, so a cell holds a role once. It sends no signal:
// callers work inside a model reset or, as setData does, announce the change themselves.
void TreeModelItem::setValue(int column, int role, const QVariant &value)
{
    if (column == 0 && role == BaseTreeModel::VisibleRole) {
        visible = value.toBool();
        return;
    }
    if (column < 0)
        return;
    // Cells are made up to the column asked for: setting column 3 of an item with one cell leaves
    // four, two of them empty. An item may thus have fewer cells than the model has columns.
    if (column >= int(cells.size()))
        cells.resize(size_t(column) + 1);
    for (auto &entry : cells[size_t(column)]) {
        if (entry.first == role) {
            entry.second = value;
            return;
        }
    }
    cells[size_t(column)].emplace_back(role, value);
}

// The item's own mark only. Whether it really has a place in the view depends on its ancestors
// too, which indexOfItem checks.
bool TreeModelItem::isVisible() const
{
    return visible;
}

// ---- model -----------------------------------------------------------------------------------------

BaseTreeModel::BaseTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    setObjectName(QStringLiteral("BaseTreeModel"));
    if (itemFlagNames.isEmpty())
        zvtreerows::fillItemFlagNames(itemFlagNames);
}

BaseTreeModel::~BaseTreeModel()
{
    clear();
}

// Sets the parent and makes the item known by its handle, but does not put it among the siblings;
// the caller appends it to the right list.
void BaseTreeModel::adoptItem(TreeModelItem *item, TreeModelItem *parentItem)
{
    item->parent = parentItem;
    handles.insert(item->handle, item);
    idIndexValid = false;
}

// Takes the item and its descendants out of every lookup of the model:
// handles, the id index, the group maps.
void BaseTreeModel::forgetItem(TreeModelItem *item)
{
    handles.remove(item->handle);
    for (TreeModelItem *child : item->children)
        forgetItem(child);
    // Searched by value because the name is not known here: a linked group is registered under its
    // "linkedGroupName", not its own name.
    for (auto it = groupItems.begin(); it != groupItems.end();) {
        if (it.value() == item)
            it = groupItems.erase(it);
        else
            ++it;
    }
    groupChildItems.remove(item);
    idIndexValid = false;
}

// The caller must have taken the item out of its siblings' list before, or a dangling pointer
// would stay there. The lookups are cleared first because that walk still needs the living
// children.
void BaseTreeModel::deleteItem(TreeModelItem *item)
{
    forgetItem(item);
    // The item may still stand in its group's child list. Its descendants need no such search, as
    // the lists they stand in belong to groups that forgetItem has just removed.
    if (!groupChildItems.isEmpty()) {
        for (auto it = groupChildItems.begin(); it != groupChildItems.end(); ++it)
            it.value().removeAll(item);
    }
    delete item;
}

// A reference to the living list, so inserting or removing through it changes the tree itself.
QList<TreeModelItem *> &BaseTreeModel::siblingsOf(TreeModelItem *item)
{
    return item->parent ? item->parent->children : topLevelItems;
}

// An index of another model gives null, as its internal pointer would not be one of these items.
TreeModelItem *BaseTreeModel::itemFromIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeModelItem *>(index.internalPointer());
}

// Finds the row by searching the siblings, so the cost grows with their number and with the depth.
// A hidden item gives an invalid index.
QModelIndex BaseTreeModel::indexOfItem(TreeModelItem *item, int column) const
{
    if (!item || !item->isVisible())
        return QModelIndex();
    const QList<TreeModelItem *> &list = item->parent ? item->parent->children : topLevelItems;
    const int row = list.indexOf(item);
    if (row < 0 || column < 0 || column >= modelColumnCount)
        return QModelIndex();
    // Every ancestor must be shown too, or the item has no place in the view.
    if (item->parent && !indexOfItem(item->parent, 0).isValid())
        return QModelIndex();
    return createIndex(row, column, item);
}

QModelIndex BaseTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex compares with rowCount, which leaves out hidden items; they stand after the shown
    // ones and so get no index.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (parent.isValid()) {
        TreeModelItem *parentItem = itemFromIndex(parent);
        if (!parentItem || row >= parentItem->children.size())
            return QModelIndex();
        return createIndex(row, column, parentItem->children.at(row));
    }
    if (row >= topLevelItems.size())
        return QModelIndex();
    return createIndex(row, column, topLevelItems.at(row));
}

// The parent's index is given in column 0, which is where the children hang in a Qt tree model.
QModelIndex BaseTreeModel::parent(const QModelIndex &child) const
{
    TreeModelItem *item = itemFromIndex(child);
    if (!item || !item->parent)
        return QModelIndex();
    TreeModelItem *parentItem = item->parent;
    const QList<TreeModelItem *> &list = parentItem->parent ? parentItem->parent->children : topLevelItems;
    return createIndex(list.indexOf(parentItem), 0, parentItem);
}

// Finds the border by a binary search, which is right only while shown items stand before hidden
// ones: [shown, shown, hidden] gives 2. Whoever changes visibility has to sort again before the
// view asks, as setFilter does.
int BaseTreeModel::rowCount(const QModelIndex &parent) const
{
    const QList<TreeModelItem *> *list = &topLevelItems;
    if (parent.isValid()) {
        TreeModelItem *item = itemFromIndex(parent);
        if (!item)
            return 0;
        list = &item->children;
    }
    // Shown items come first: the count is the place of the first hidden one.
    auto firstHidden = std::partition_point(list->cbegin(), list->cend(),
                                            [](const TreeModelItem *item) { return item->visible; });
    return int(firstHidden - list->cbegin());
}

int BaseTreeModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return modelColumnCount;
}

// Values are stored under the roles the view asks for, so text, font, icon and check state go out
// as they are.
QVariant BaseTreeModel::data(const QModelIndex &index, int role) const
{
    TreeModelItem *item = itemFromIndex(index);
    if (!item)
        return QVariant();
    return item->value(index.column(), role);
}

bool BaseTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TreeModelItem *item = itemFromIndex(index);
    if (!item)
        return false;
    item->setValue(index.column(), role, value);
    // The index maps ids to items, so a changed id makes it stale; the next findItemById builds it
    // anew.
    if (role == ItemIdRole)
        idIndexValid = false;
    emit dataChanged(index, index, QVector<int>{role});
    return true;
}

QVariant BaseTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Captions are the same for both orientations. The count of columns can exceed the captions,
    // since finishRow may raise it; such a column has an empty caption.
    Q_UNUSED(orientation)
    if (role == Qt::DisplayRole && section >= 0 && section < modelColumnCount && section < columnCaptions.size())
        return QVariant(columnCaptions.at(section));
    return QVariant();
}

QStringList BaseTreeModel::mimeTypes() const
{
    return QStringList{QLatin1String(movingFormat)};
}

Qt::DropActions BaseTreeModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions BaseTreeModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags BaseTreeModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the free area of the view: a drop there goes to the top level
    // and is offered only with rootDropEnabled.
    if (!index.isValid())
        return rootDropEnabled ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    TreeModelItem *item = itemFromIndex(index);
    return item ? Qt::ItemFlags(item->flags) : Qt::NoItemFlags;
}

void BaseTreeModel::addColumn(const QString &caption, const QHash<int, QVariant> &data)
{
    // A reset, since the new column concerns the rows on every level of the tree.
    beginResetModel();
    columnCaptions.append(caption);
    columnData.append(data);
    modelColumnCount = columnCaptions.size();
    endResetModel();
}

// The items keep their cells; with a column count of 0 nothing of them is shown until columns are
// added again.
void BaseTreeModel::clearColumns()
{
    beginResetModel();
    modelColumnCount = 0;
    columnCaptions.clear();
    columnData.clear();
    endResetModel();
}

// Empties the columns along with the items, so they have to be added anew before rows can be seen.
void BaseTreeModel::clear()
{
    beginResetModel();
    // Deleting the top items frees the whole tree. The lookups are emptied as a whole below, so
    // the items need not be forgotten one by one.
    qDeleteAll(topLevelItems);
    topLevelItems.clear();
    handles.clear();
    idIndex.clear();
    idIndexValid = false;
    sortOrder = Qt::AscendingOrder;
    haveGroups = false;
    modelColumnCount = 0;
    maxTopPosition = 0;
    columnCaptions.clear();
    columnData.clear();
    groupItems.clear();
    groupChildItems.clear();
    endResetModel();
}

// ---- sorting ---------------------------------------------------------------------------------------

void BaseTreeModel::sort(int column, Qt::SortOrder order)
{
    sortOrder = order;
    // A reset is announced instead of a layout change, so indexes the view held before, its
    // selection included, are no longer valid.
    beginResetModel();
    sortItems(column, order, topLevelItems);
    idIndexValid = false;
    // Without sorting by value the items were renumbered from 0: five of them end at 4, and the
    // next one appended gets 5.
    if (!sortEnabled)
        maxTopPosition = topLevelItems.size() - 1;
    endResetModel();
}

// Sorts one level and then the children of its items in the same way. In both branches shown items
// go before hidden ones, whatever the order asked for, because rowCount relies on it.
void BaseTreeModel::sortItems(int column, Qt::SortOrder order, QList<TreeModelItem *> &items)
{
    if (items.isEmpty())
        return;
    if (sortEnabled) {
        // The first item of the list decides how the whole level is compared. If it holds an int,
        // the others are read as ints too, and a text that is no number counts as 0.
        const int type = int(items.first()->value(column, Qt::DisplayRole).type());
        const bool ascending = order == Qt::AscendingOrder;
        auto less = [&](TreeModelItem *a, TreeModelItem *b) {
            const bool va = a->isVisible(), vb = b->isVisible();
            if (va != vb)
                return va;
            const QVariant x = a->value(column, Qt::DisplayRole), y = b->value(column, Qt::DisplayRole);
            if (type == QVariant::Int)
                return ascending ? x.toInt() < y.toInt() : x.toInt() > y.toInt();
            if (type == QVariant::Double)
                return ascending ? x.toDouble() < y.toDouble() : x.toDouble() > y.toDouble();
            return ascending ? x.toString() < y.toString() : y.toString() < x.toString();
        };
        // Stable, so items with equal values keep the order they had.
        std::stable_sort(items.begin(), items.end(), less);
    } else {
        // With sorting off, the column and the order are ignored and the stored position decides.
        auto less = [](TreeModelItem *a, TreeModelItem *b) {
            const bool va = a->isVisible(), vb = b->isVisible();
            if (va != vb)
                return va;
            return a->value(0, PositionRole).toInt() < b->value(0, PositionRole).toInt();
        };
        std::stable_sort(items.begin(), items.end(), less);
        // Closes the gaps left by removed items: the positions 3, 7, 9 become 0, 1, 2.
        for (int i = 0; i < items.size(); ++i)
            items[i]->setValue(0, PositionRole, i);
    }
    for (TreeModelItem *item : items)
        sortItems(column, order, item->children);
}

// ---- items by id, item data maps ---------------------------------------------------------------------

TreeModelItem *BaseTreeModel::findItemById(quint64 id) const
{
    // The index is a cache rebuilt on demand, which is why a const method may change it. One
    // rebuild serves the lookups until an item comes, goes, moves or changes its id.
    auto *self = const_cast<BaseTreeModel *>(this);
    if (!idIndexValid) {
        // The first item of the depth-first order holds an id in the index,
        // so duplicated ids answer as the linear walk would.
        self->idIndex.clear();
        // Filled in reverse, so the first top item lies on top of the stack and is visited first.
        // The children are pushed backwards below for the same reason.
        std::vector<TreeModelItem *> stack(topLevelItems.rbegin(), topLevelItems.rend());
        while (!stack.empty()) {
            TreeModelItem *item = stack.back();
            stack.pop_back();
            // This id is the item's and hides the parameter inside the loop; the parameter is used
            // after the rebuild.
            const QVariant id = item->value(0, ItemIdRole);
            if (id.isValid()) {
                const quint64 key = id.toULongLong();
                if (!self->idIndex.contains(key))
                    self->idIndex.insert(key, item);
            }
            for (int i = item->children.size() - 1; i >= 0; --i)
                stack.push_back(item->children.at(i));
        }
        self->idIndexValid = true;
    }
    auto it = idIndex.constFind(id);
    if (it != idIndex.constEnd())
        return it.value();
    // Items without an id value count as id 0.
    if (id == 0) {
        // Reached only when no item holds 0 itself, so a stored 0 wins over an item without an id,
        // wherever they stand.
        std::vector<TreeModelItem *> stack(topLevelItems.rbegin(), topLevelItems.rend());
        while (!stack.empty()) {
            TreeModelItem *item = stack.back();
            stack.pop_back();
            if (item->value(0, ItemIdRole).toULongLong() == 0)
                return item;
            for (int i = item->children.size() - 1; i >= 0; --i)
                stack.push_back(item->children.at(i));
        }
    }
    return nullptr;
}

// Describes the item with one map per column and its children nested below, hidden ones included.
// getRowsFromTree gives the same tree as a flat list instead.
QVariantMap BaseTreeModel::getItemDataMap(TreeModelItem *item) const
{
    if (!item)
        return QVariantMap();
    QVariantList columns;
    // The mark comes from the row map kept in column 0 and is repeated for the other columns.
    const bool isGroup = item->value(0, ItemSettingsRole).toMap().value(QStringLiteral("isGroup")).toBool();
    for (int c = 0; c < modelColumnCount; ++c) {
        QVariantMap column;
        column.insert(QStringLiteral("text"), item->value(c, Qt::DisplayRole));
        column.insert(QStringLiteral("rowData"), item->value(c, NameRole));
        column.insert(QStringLiteral("data"), item->value(c, DataRole));
        column.insert(QStringLiteral("id"), item->value(c, ItemIdRole));
        column.insert(QStringLiteral("internalId"), item->value(c, InternalIdRole));
        // 2 is Qt::Checked; a partly checked cell and a cell without a check box both count as
        // unchecked.
        column.insert(QStringLiteral("checked"), item->value(c, Qt::CheckStateRole) == QVariant(2));
        column.insert(QStringLiteral("iconPath"), item->value(c, IconPathRole));
        // An item of the top level has no "groupId" and "groupRowData" keys at all.
        if (item->parent) {
            column.insert(QStringLiteral("groupId"), item->parent->value(c, ItemIdRole));
            column.insert(QStringLiteral("groupRowData"), item->parent->value(c, NameRole));
        }
        column.insert(QStringLiteral("isGroup"), isGroup);
        column.insert(QStringLiteral("font"), fontMap(qvariant_cast<QFont>(item->value(c, Qt::FontRole))));
        columns.append(column);
    }
    QVariantList children;
    for (TreeModelItem *child : item->children)
        children.append(getItemDataMap(child));
    return QVariantMap{{QStringLiteral("columnsData"), columns},
                       {QStringLiteral("isEnabled"), bool(item->flags & Qt::ItemIsEnabled)},
                       {QStringLiteral("childrenData"), children}};
}

// ---- drag and drop -----------------------------------------------------------------------------------

QMimeData *BaseTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // Without data the view starts no drag.
    if (indexes.isEmpty())
        return nullptr;
    QByteArray names;
    {
        QDataStream stream(&names, QIODevice::WriteOnly);
        for (const QModelIndex &index : indexes) {
            TreeModelItem *item = itemFromIndex(index);
            // A selected row brings one index per column; taking column 0 alone writes the item
            // once.
            if (!item || index.column() != 0)
                continue;
            // Four strings per item, in this order: name, caption, name of the parent (empty at
            // the top level), icon path. Whoever reads the stream must keep to it.
            stream << item->value(0, NameRole).toString() << item->value(0, Qt::DisplayRole).toString()
                   << (item->parent ? item->parent->value(0, NameRole).toString() : QString(QLatin1String("")))
                   << item->value(0, IconPathRole).toString();
        }
    }
    QVariantList maps;
    for (const QModelIndex &index : indexes) {
        if (index.column() == 0)
            maps.append(getItemDataMap(itemFromIndex(index)));
    }
    QByteArray json;
    {
        QDataStream stream(&json, QIODevice::WriteOnly);
        stream << (systemUtils ? systemUtils->variantListToJson(maps, true) : QString());
    }
    auto *mime = new QMimeData();
    mime->setData(QStringLiteral("itemNames"), names);
    mime->setData(QStringLiteral("mime_json"), json);
    TreeModelItem *first = itemFromIndex(indexes.first());
    // Only the item of the first index is named for a move. Handles start at 1, so 0 can stand for
    // none, and movableItem refuses it.
    mime->setData(QLatin1String(movingFormat), QByteArray::number(first ? first->handle : 0));
    return mime;
}

// The one test behind canDropMimeData and dropMimeData, so the view offers just the drops that
// pass here. The result tells success; target alone does not, since null in it also means the top
// level.
TreeModelItem *BaseTreeModel::movableItem(const QMimeData *data, Qt::DropAction action, int row, int column,
                                          const QModelIndex &parent, TreeModelItem **target) const
{
    *target = nullptr;
    if (!data || !data->hasFormat(QLatin1String(movingFormat)) || action == Qt::IgnoreAction)
        return nullptr;
    // Row -1 is a drop on the parent itself and means the place after its last shown child.
    if (row == -1)
        row = rowCount(parent);
    bool ok = false;
    const quint64 handle = data->data(QLatin1String(movingFormat)).toULongLong(&ok, 10);
    if (!ok || handle == 0)
        return nullptr;
    // Only an item of this model that is alive now can move: a number from
    // another model, another program or a deleted item names nothing here.
    TreeModelItem *moved = itemByHandle(handle);
    if (!moved)
        return nullptr;
    if (parent.isValid()) {
        *target = itemFromIndex(parent);
        // The index belongs to another model.
        if (!*target)
            return nullptr;
    }
    // An item cannot go into itself or below itself.
    for (TreeModelItem *up = *target; up; up = up->parent) {
        if (up == moved)
            return nullptr;
    }
    // The item now standing at the place of the drop must be enabled. After the last row there is
    // none, and the test falls away.
    const QModelIndex atDrop = index(row, column < 0 ? 0 : column, parent);
    if (TreeModelItem *there = itemFromIndex(atDrop)) {
        if (!(there->flags & Qt::ItemIsEnabled))
            return nullptr;
    }
    // Hidden items have no place in the view and cannot be dragged.
    if (!indexOfItem(moved, 0).isValid())
        return nullptr;
    // With local moves only, an item stays under its own parent.
    if (onlyLocalMoved && moved->parent != *target)
        return nullptr;
    return moved;
}

bool BaseTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent) const
{
    TreeModelItem *target = nullptr;
    return movableItem(data, action, row, column, parent, &target) != nullptr;
}

bool BaseTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                 const QModelIndex &parent)
{
    TreeModelItem *target = nullptr;
    TreeModelItem *moved = movableItem(data, action, row, column, parent, &target);
    if (!moved)
        return false;
    // Worked out again because movableItem changed only its own copy of the row.
    if (row == -1)
        row = rowCount(parent);
    const QModelIndex movedIndex = indexOfItem(moved, 0);
    QList<TreeModelItem *> &from = siblingsOf(moved);
    const int r = from.indexOf(moved);
    // Under the same parent, taking the item out moves the later rows up by one. With A, B, C, D
    // and A dropped before row 3 the shift is 1, and A goes in at 2: B, C, A, D.
    int shift = 0;
    if (moved->parent == target) {
        shift = r < row ? 1 : 0;
        // Dropping the item right before or right after itself leaves it where it is: for row 0
        // both 0 and 1. That counts as done, without a move or a signal.
        if (r == row - shift)
            return true;
    }
    // Check marks are taken off at the old place and set again at the new one, both through
    // setData, so those who listen to dataChanged can count them under the right parent.
    QList<int> checkedColumns;
    for (int c = 0; c < modelColumnCount; ++c) {
        if (moved->value(c, CheckableRole).toBool() && moved->value(c, Qt::CheckStateRole) == QVariant(2)) {
            checkedColumns << c;
            setData(index(r, c, movedIndex.parent()), 0, Qt::CheckStateRole);
        }
    }
    // Qt wants the target row as numbered before the item is taken out, hence row and not row -
    // shift.
    if (!beginMoveRows(movedIndex.parent(), r, r, parent, row))
        return false;
    from.removeAt(r);
    QList<TreeModelItem *> &to = target ? target->children : topLevelItems;
    to.insert(qBound(0, row - shift, to.size()), moved);
    moved->parent = target;
    // The ids are the same, but the order of the walk is not: of two items with one id another may
    // now come first.
    idIndexValid = false;
    endMoveRows();
    for (int c : checkedColumns)
        setData(index(row - shift, c, parent), 2, Qt::CheckStateRole);
    // Sent after the move is complete. The second id is 0 for the top level and also for a parent
    // without an id.
    emit itemMoved(moved->value(0, ItemIdRole).toULongLong(), target ? target->value(0, ItemIdRole).toULongLong() : 0);
    return true;
}

// ---- rows ------------------------------------------------------------------------------------------

int BaseTreeModel::flagsFromMap(const QVariantMap &flagsMap)
{
    return zvtreerows::flagsFromMap(flagsMap, itemFlagNames);
}

// Puts the overload mark on the lower right of the image: with one 32 pixels high the mark is
// scaled to 16 by 16 and drawn at 16, 16. Without the main image the icon is empty, without the
// mark the image stays plain.
QIcon BaseTreeModel::overloadIcon(const QString &imageName)
{
    QPixmap main(imagePath(imageName));
    if (main.isNull())
        return QIcon();
    const int h = main.height(), half = h / 2;
    QPixmap mark(imagePath(QStringLiteral("tree/item_is_overload")));
    if (!mark.isNull()) {
        mark = mark.scaled(half, half, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The painter ends with this block, before the pixmap it draws on is made into an icon.
        QPainter painter(&main);
        painter.drawPixmap(half, half, mark);
    }
    return QIcon(main);
}

// Makes the node but does not place it: the caller still has to adopt it, add it to its siblings,
// give it a position and, for tree rows, run finishRow.
TreeModelItem *BaseTreeModel::createTreeItem(const QVariantMap &rowMap, TreeModelItem *parentItem)
{
    auto *item = new TreeModelItem();
    item->parent = parentItem;
    const bool hasFlags = rowMap.contains(QStringLiteral("flags"));
    const QVariantMap flagsMap = rowMap.value(QStringLiteral("flags")).toMap();
    const QString icon = rowMap.value(QStringLiteral("icon")).toString();
    const bool isGroup = rowMap.value(QStringLiteral("isGroup")).toBool();
    // The whole row map stays with the item; getItemDataMap and collectRows later read "isGroup"
    // and "flags" from it.
    item->setValue(0, ItemSettingsRole, rowMap);
    if (simplifiedMode) {
        if (rowMap.contains(QStringLiteral("name")))
            item->setValue(0, Qt::DisplayRole, rowMap.value(QStringLiteral("name")).toString());
        if (isGroup) {
            QFont font = qApp ? QApplication::font() : QFont();
            const QVariantList columns = rowMap.value(QStringLiteral("columns")).toList();
            const QVariantMap first = columns.isEmpty() ? QVariantMap() : columns.first().toMap();
            // A group takes the font of its first column when the row gives one; otherwise it is
            // the application's font in bold.
            if (!columns.isEmpty() && !first.isEmpty() && first.contains(QStringLiteral("font")))
                ObjectGuiHelper::setFontFromMap(font, first.value(QStringLiteral("font")).toMap());
            else
                font.setWeight(75);
            item->setValue(0, Qt::FontRole, font);
        }
        // A row without "icon" gets a folder or file picture. The path stored next stays empty
        // then, so it shows that no icon was given.
        item->setValue(0, Qt::DecorationRole,
                       iconOf(rowMap.contains(QStringLiteral("icon"))
                                  ? icon
                                  : QString::fromLatin1(isGroup ? "tree/folder_closed" : "tree/folder_file")));
        item->setValue(0, IconPathRole, icon);
        // 33 is selectable and enabled (1 + 32); 37 adds dragging (4). By default a plain item can
        // be dragged and a group cannot.
        item->flags = hasFlags ? flagsFromMap(flagsMap) : (isGroup ? 33 : 37);
        // Applied after the flags, so it wins over them: 33 with "isEnabled" false becomes 1.
        if (rowMap.contains(QStringLiteral("isEnabled"))) {
            if (rowMap.value(QStringLiteral("isEnabled")).toBool())
                item->flags |= Qt::ItemIsEnabled;
            else
                item->flags &= ~int(Qt::ItemIsEnabled);
        }
    } else {
        // A row that is a group itself is not treated as a linked one, so it is registered under
        // its own name.
        const bool isLinked = !isGroup && rowMap.value(QStringLiteral("isLinkedGroup")).toBool();
        item->setValue(0, Qt::DisplayRole, rowMap.value(QStringLiteral("name")).toString());
        item->flags = hasFlags ? flagsFromMap(flagsMap) : (isGroup ? 33 : 37);
        if (isGroup) {
            QFont font = qApp ? QApplication::font() : QFont();
            font.setWeight(75);
            item->setValue(0, Qt::FontRole, font);
            // A later group of the same name takes the entry over, and the rows that follow go
            // under it.
            groupItems.insert(rowMap.value(QStringLiteral("name")).toString(), item);
            groupChildItems.insert(item, QList<TreeModelItem *>());
        } else if (isLinked) {
            groupItems.insert(rowMap.value(QStringLiteral("linkedGroupName")).toString(), item);
            groupChildItems.insert(item, QList<TreeModelItem *>());
        }
        // Records the child by group as well; the text of showErrorAddingRowsToTree is made from
        // these lists.
        if (parentItem)
            groupChildItems[parentItem].append(item);
        if (rowMap.value(QStringLiteral("isOverload")).toBool() && rowMap.contains(QStringLiteral("icon")))
            item->setValue(0, Qt::DecorationRole, overloadIcon(icon));
        else if (rowMap.contains(QStringLiteral("icon")))
            item->setValue(0, Qt::DecorationRole, iconOf(icon));
        item->setValue(0, IconPathRole, icon);
    }
    // Comes last, because it draws on the picture whose path was stored above and replaces the
    // icon set there.
    if (rowMap.contains(QStringLiteral("additionalIcons")))
        setAdditionalIcons(item, rowMap.value(QStringLiteral("additionalIcons")), QString());
    return item;
}

// Expects the item to be in the list already: a size of 1 means it is the first, and counting
// starts again at 1. Three items appended to an empty tree get 1, 2, 3.
void BaseTreeModel::setTopPosition(TreeModelItem *item)
{
    maxTopPosition = topLevelItems.size() == 1 ? 1 : maxTopPosition + 1;
    item->setValue(0, PositionRole, maxTopPosition);
}

// Makes the missing group of a row at the top level, adopted and positioned. Entering it by name
// is left to the callers, which keep different maps. The simplified tree takes nothing but the
// group's name from the row, the full one also a caption, data and an id.
TreeModelItem *BaseTreeModel::makeAutoGroup(const QVariantMap &row, const QString &name, bool simplified)
{
    auto *item = new TreeModelItem();
    item->flags = 33;
    // The group text becomes the item's name, so rows read back from the tree name the same group
    // again.
    item->setValue(0, NameRole, row.value(QStringLiteral("group")));
    if (!simplified && row.contains(QStringLiteral("autoGroupCaption")))
        item->setValue(0, Qt::DisplayRole, row.value(QStringLiteral("autoGroupCaption")).toString());
    else
        item->setValue(0, Qt::DisplayRole, name);
    if (!simplified) {
        item->setValue(0, ItemSettingsRole, QVariantMap{{QStringLiteral("isGroup"), true}});
        if (row.contains(QStringLiteral("autoGroupData")))
            item->setValue(0, DataRole, row.value(QStringLiteral("autoGroupData")));
        if (row.contains(QStringLiteral("autoGroupId")))
            item->setValue(0, ItemIdRole, row.value(QStringLiteral("autoGroupId")));
    }
    QFont font = qApp ? QApplication::font() : QFont();
    font.setWeight(75);
    item->setValue(0, Qt::FontRole, font);
    adoptItem(item, nullptr);
    topLevelItems.append(item);
    setTopPosition(item);
    return item;
}

// Fills in what the row says beyond the node itself: data, ids and the columns. It runs after
// adoptItem, which has already marked the id index as stale.
void BaseTreeModel::finishRow(TreeModelItem *item, const QVariantMap &row, bool simplified)
{
    if (row.contains(QStringLiteral("data")))
        item->setValue(0, DataRole, row.value(QStringLiteral("data")));
    if (row.contains(QStringLiteral("id")))
        item->setValue(0, ItemIdRole, row.value(QStringLiteral("id")));
    const QVariantList columns = row.value(QStringLiteral("columns")).toList();
    if (simplified) {
        if (row.contains(QStringLiteral("internalId")))
            item->setValue(0, InternalIdRole, row.value(QStringLiteral("internalId")));
        // In the simplified tree the widest row sets the number of columns: a row with 4 entries
        // in a model of 2 columns makes it 4. It does not shrink again here.
        if (columns.size() > modelColumnCount)
            modelColumnCount = columns.size();
    }
    const QVariant name = row.value(QStringLiteral("name"));
    for (int j = 0; j < columns.size(); ++j) {
        const QVariantMap entry = columns.at(j).toMap();
        // The caption in column 0 replaces the text createTreeItem took from "name". The full tree
        // keeps its type, so sortItems can compare numbers as numbers; the simplified one turns it
        // into text, where "10" sorts before "9".
        if (simplified)
            item->setValue(j, Qt::DisplayRole, entry.value(QStringLiteral("caption")).toString());
        else
            item->setValue(j, Qt::DisplayRole, entry.value(QStringLiteral("caption")));
        if (simplified && entry.contains(QStringLiteral("toolTip")))
            item->setValue(j, Qt::ToolTipRole, entry.value(QStringLiteral("toolTip")).toString());
        item->setValue(j, NameRole, name);
        if (entry.contains(QStringLiteral("font"))) {
            // Builds on the font the cell already has, so a group stays bold unless the map says
            // otherwise.
            QFont font = item->hasValue(j, Qt::FontRole) ? qvariant_cast<QFont>(item->value(j, Qt::FontRole))
                                                          : (qApp ? QApplication::font() : QFont());
            ObjectGuiHelper::setFontFromMap(font, entry.value(QStringLiteral("font")).toMap());
            item->setValue(j, Qt::FontRole, font);
        }
        // An entry without "isChecked" gets no check state and therefore no box. With it the state
        // is 2 or 0, Qt's checked and unchecked.
        if (entry.contains(QStringLiteral("isChecked"))) {
            item->setValue(j, CheckableRole, true);
            item->setValue(j, Qt::CheckStateRole, entry.value(QStringLiteral("isChecked")).toBool() ? 2 : 0);
        } else {
            item->setValue(j, CheckableRole, false);
        }
    }
}

// The counter belongs to the caller and starts at 0: the dialog is refreshed at the first row and
// then at the 1001st, the 2001st and so on.
void BaseTreeModel::refreshWaitDialogSometimes(int &counter)
{
    // The wait dialog is kept alive, not redrawn for every one of many rows.
    if (systemUtils && (counter++ % 1000) == 0)
        systemUtils->refreshWaitDialog(-1, true);
}

// Places rows in passes, because a row may stand before its group. With a child that waits for G
// and then G itself, the first pass places G and the second the child. Without allowedResetModel
// the reset and the sorting are the caller's part.
void BaseTreeModel::addRowsToTree(const QVariantList &rowsList, bool allowedResetModel)
{
    if (allowedResetModel)
        beginResetModel();
    // Indexes into the list of the rows not placed yet, in list order.
    std::vector<int> remaining(size_t(rowsList.size()));
    for (int i = 0; i < rowsList.size(); ++i)
        remaining[size_t(i)] = i;
    int counter = 0;
    while (!remaining.empty()) {
        std::vector<int> left;
        for (int i : remaining) {
            refreshWaitDialogSometimes(counter);
            const QVariantMap row = rowsList.at(i).toMap();
            TreeModelItem *item = nullptr;
            if (topLevelRow(row)) {
                item = createTreeItem(row, nullptr);
                adoptItem(item, nullptr);
                topLevelItems.append(item);
                setTopPosition(item);
            } else {
                const QString group = row.value(QStringLiteral("group")).toString();
                // The map outlives the call, so rows can go under groups added earlier.
                TreeModelItem *parentItem = groupItems.value(group, nullptr);
                if (!parentItem && !waitsForGroup(row)) {
                    parentItem = makeAutoGroup(row, group, false);
                    groupItems.insert(group, parentItem);
                    groupChildItems.insert(parentItem, QList<TreeModelItem *>());
                }
                if (!parentItem) {
                    left.push_back(i);
                    continue;
                }
                item = createTreeItem(row, parentItem);
                adoptItem(item, parentItem);
                // Counted before the item is appended, so positions among children start at 0.
                item->setValue(0, PositionRole, parentItem->children.size());
                parentItem->children.append(item);
            }
            finishRow(item, row, false);
        }
        // The pass placed nothing, so the groups still missing are not in the list. The rows left
        // are shown as an error, and those placed before stay in the tree.
        if (left.size() == remaining.size()) {
            QVariantList rows;
            for (int i : left)
                rows.append(rowsList.at(i));
            showErrorAddingRowsToTree(rows);
            if (allowedResetModel)
                endResetModel();
            return;
        }
        // At least one row was placed, so the list is shorter now and the loop comes to an end.
        remaining.swap(left);
    }
    if (allowedResetModel) {
        sortOrder = Qt::AscendingOrder;
        sortItems(0, Qt::AscendingOrder, topLevelItems);
        if (!sortEnabled)
            maxTopPosition = topLevelItems.size() - 1;
        idIndexValid = false;
        endResetModel();
    }
}

// Does the work of addRowsToTree in one scan: a row that waits is put aside under its group's name
// and released when that group appears. The names are collected anew in each call, so rows join
// groups of their own list only.
void BaseTreeModel::addRowsToSimplifiedTree(const QVariantList &rowsList)
{
    beginResetModel();
    QHash<QString, TreeModelItem *> names;
    // Rows that wait for a group that is not known yet, by group name; the
    // rows that became placeable, by list position: each pass of the scan
    // places the first placeable row, so a waiting row goes before the rest.
    QHash<QString, std::vector<int>> waiting;
    std::set<int> ready;
    std::vector<int> unplaced;
    // Places one row and, when a group comes into being on the way, moves the rows waiting for it
    // to ready.
    auto place = [&](int i) {
        const QVariantMap row = rowsList.at(i).toMap();
        const bool isGroup = row.value(QStringLiteral("isGroup")).toBool();
        TreeModelItem *parentItem = nullptr;
        if (!topLevelRow(row)) {
            const QString group = row.value(QStringLiteral("group")).toString();
            parentItem = names.value(group, nullptr);
            if (!parentItem) {
                parentItem = makeAutoGroup(row, group, true);
                haveGroups = true;
                names.insert(group, parentItem);
                // A group made for another row serves the waiting ones too.
                auto it = waiting.find(group);
                if (it != waiting.end()) {
                    ready.insert(it->begin(), it->end());
                    waiting.erase(it);
                }
            }
        }
        TreeModelItem *item = createTreeItem(row, parentItem);
        adoptItem(item, parentItem);
        if (parentItem) {
            item->setValue(0, PositionRole, parentItem->children.size());
            parentItem->children.append(item);
        } else {
            topLevelItems.append(item);
            setTopPosition(item);
        }
        if (isGroup) {
            haveGroups = true;
            const QString name = row.value(QStringLiteral("name")).toString();
            names.insert(name, item);
            auto it = waiting.find(name);
            if (it != waiting.end()) {
                ready.insert(it->begin(), it->end());
                waiting.erase(it);
            }
        }
        finishRow(item, row, true);
    };
    // place can add to ready, so the smallest position is read afresh each time and taken out
    // before the call.
    auto drainReady = [&]() {
        while (!ready.empty()) {
            const int i = *ready.begin();
            ready.erase(ready.begin());
            place(i);
        }
    };
    // Rows 0 to 3 being a child that waits for G, a top row, G and another top row, the order of
    // placing is 1, 2, 0, 3: the waiting row goes in right after its group.
    for (int i = 0; i < rowsList.size(); ++i) {
        const QVariantMap row = rowsList.at(i).toMap();
        if (!topLevelRow(row) && waitsForGroup(row)) {
            const QString group = row.value(QStringLiteral("group")).toString();
            if (!names.contains(group)) {
                waiting[group].push_back(i);
                continue;
            }
        }
        place(i);
        drainReady();
    }
    if (!waiting.isEmpty()) {
        for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
            unplaced.insert(unplaced.end(), it->begin(), it->end());
        // The hash gives the groups in no fixed order; sorting brings the rows back to the order
        // of the list for the message.
        std::sort(unplaced.begin(), unplaced.end());
        QVariantList rows;
        for (int i : unplaced)
            rows.append(rowsList.at(i));
        showErrorAddingRowsToTree(rows);
        endResetModel();
        return;
    }
    sortOrder = Qt::AscendingOrder;
    sortItems(0, Qt::AscendingOrder, topLevelItems);
    if (!sortEnabled)
        maxTopPosition = topLevelItems.size() - 1;
    idIndexValid = false;
    endResetModel();
}

// The full tree also lists the groups it knows, so a misspelt group name can be seen next to the
// real ones.
void BaseTreeModel::showErrorAddingRowsToTree(const QVariantList &rowsList)
{
    QString details = zvtreerows::unplacedRows(rowsList, simplifiedMode);
    if (!simplifiedMode)
        details += zvtreerows::registeredGroups(groupItems, groupChildItems, [](TreeModelItem *child) {
            return child->value(0, Qt::DisplayRole).toString();
        });
    zvtreerows::showAddingError(details);
}

// ---- removing, top-level items, reading back ----------------------------------------------------------

QModelIndex BaseTreeModel::findIndexByTextBelow(const QModelIndex &parent, int role, const QString &text) const
{
    // Walks shown rows only, so a hidden item is not found.
    const int rows = rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = index(r, 0, parent);
        if (!child.isValid())
            continue;
        // The text must come in upper case, as findIndexByText passes it. An item is tested before
        // its descendants, and those before its next sibling.
        if (child.data(role).toString().toUpper() == text)
            return child;
        const QModelIndex found = findIndexByTextBelow(child, role, text);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

QModelIndex BaseTreeModel::findIndexByText(int role, const QString &text) const
{
    return findIndexByTextBelow(QModelIndex(), role, text.toUpper());
}

void BaseTreeModel::removeRowsByName(const QVariantList &rowsList)
{
    for (const QVariant &value : rowsList) {
        const QVariantMap row = value.toMap();
        const QString group = row.value(QStringLiteral("group")).toString();
        const QString name = row.value(QStringLiteral("name")).toString();
        QModelIndex parentIndex;
        QList<TreeModelItem *> *list = &topLevelItems;
        if (!group.isEmpty()) {
            // The group is looked for by its caption unless the row names another role.
            const int role = row.contains(QStringLiteral("roleForSearch"))
                                 ? row.value(QStringLiteral("roleForSearch")).toInt()
                                 : int(Qt::DisplayRole);
            const QModelIndex found = findIndexByText(role, group);
            if (TreeModelItem *groupItem = itemFromIndex(found)) {
                parentIndex = found;
                list = &groupItem->children;
            }
        }
        // Takes out the first child whose stored name matches exactly, with everything below it; a
        // second one of the same name needs its own entry in the list.
        for (int i = 0; i < list->size(); ++i) {
            TreeModelItem *child = list->at(i);
            if (child->value(0, NameRole).toString() != name)
                continue;
            // A hidden item has no row in the view: it leaves without a
            // row-removal announcement, inside a reset.
            if (i < rowCount(parentIndex)) {
                beginRemoveRows(parentIndex, i, i);
                // Out of the list first, then deleted: deleteItem does not look after the
                // siblings.
                list->removeAt(i);
                deleteItem(child);
                endRemoveRows();
            } else {
                beginResetModel();
                list->removeAt(i);
                deleteItem(child);
                endResetModel();
            }
            break;
        }
    }
    // Brings the counter back to the largest position left, so the next item still goes to the
    // end. An empty tree needs nothing, because setTopPosition starts again at 1.
    if (!topLevelItems.isEmpty()) {
        maxTopPosition = 0;
        for (TreeModelItem *item : topLevelItems)
            maxTopPosition = qMax(maxTopPosition, item->value(0, PositionRole).toInt());
    }
}

void BaseTreeModel::insertTopLevelItem(int index, const QVariantMap &rowMap)
{
    // The item is built and filled inside the reset, so the view does not see it half done.
    beginResetModel();
    TreeModelItem *item = createTreeItem(rowMap, nullptr);
    adoptItem(item, nullptr);
    if (rowMap.contains(QStringLiteral("data")))
        item->setValue(0, DataRole, rowMap.value(QStringLiteral("data")));
    if (rowMap.contains(QStringLiteral("id")))
        item->setValue(0, ItemIdRole, rowMap.value(QStringLiteral("id")));
    const QVariantList columns = zvtreerows::columnEntries(rowMap);
    for (int i = 0; i < columns.size(); ++i) {
        const QVariantMap entry = columns.at(i).toMap();
        if (entry.contains(QStringLiteral("caption")))
            item->setValue(i, Qt::DisplayRole, entry.value(QStringLiteral("caption")).toString());
        if (rowMap.contains(QStringLiteral("name")))
            item->setValue(i, NameRole, rowMap.value(QStringLiteral("name")));
    }
    // A shown item goes no further than after the last shown one, so the
    // shown items keep standing before the hidden ones.
    const int shown = rowCount(QModelIndex());
    topLevelItems.insert(qMin(index, shown), item);
    endResetModel();
}

// Changes only what the map names; other values stay. The index counts in the full list, hidden
// items included, and one outside it is ignored.
void BaseTreeModel::setTopLevelItemData(int index, const QVariantMap &rowMap)
{
    if (index < 0 || index >= topLevelItems.size())
        return;
    TreeModelItem *item = topLevelItems.at(index);
    if (rowMap.contains(QStringLiteral("name")))
        item->setValue(0, Qt::DisplayRole, rowMap.value(QStringLiteral("name")).toString());
    if (rowMap.contains(QStringLiteral("data")))
        item->setValue(0, DataRole, rowMap.value(QStringLiteral("data")));
    if (rowMap.contains(QStringLiteral("id"))) {
        item->setValue(0, ItemIdRole, rowMap.value(QStringLiteral("id")));
        idIndexValid = false;
    }
    const QVariantList columns = zvtreerows::columnEntries(rowMap);
    for (int i = 0; i < columns.size(); ++i) {
        const QVariantMap entry = columns.at(i).toMap();
        if (entry.contains(QStringLiteral("caption")))
            item->setValue(i, Qt::DisplayRole, entry.value(QStringLiteral("caption")).toString());
        if (rowMap.contains(QStringLiteral("name")))
            item->setValue(i, NameRole, rowMap.value(QStringLiteral("name")));
        if (entry.contains(QStringLiteral("data")))
            item->setValue(i, DataRole, entry.value(QStringLiteral("data")));
    }
}

// Writes the item before its children, so in the resulting list a group stands ahead of its rows.
// Keys without a stored value are left out.
void BaseTreeModel::collectRows(TreeModelItem *item, QVariantList &rows) const
{
    QVariantMap row;
    row.insert(QStringLiteral("name"), item->value(0, NameRole));
    row.insert(QStringLiteral("group"), item->parent ? item->parent->value(0, NameRole) : QVariant(QString()));
    if (item->hasValue(0, DataRole))
        row.insert(QStringLiteral("data"), item->value(0, DataRole));
    if (item->hasValue(0, ItemIdRole))
        row.insert(QStringLiteral("id"), item->value(0, ItemIdRole));
    if (item->hasValue(0, InternalIdRole))
        row.insert(QStringLiteral("internalId"), item->value(0, InternalIdRole));
    if (item->hasValue(0, IconPathRole))
        row.insert(QStringLiteral("icon"), item->value(0, IconPathRole));
    if (item->hasValue(0, AdditionalIconsRole))
        row.insert(QStringLiteral("additionalIcons"), item->value(0, AdditionalIconsRole));
    // "isGroup" and "flags" come from the row the item was made of, not from its present state.
    const QVariantMap settings = item->value(0, ItemSettingsRole).toMap();
    if (settings.contains(QStringLiteral("isGroup")))
        row.insert(QStringLiteral("isGroup"), settings.value(QStringLiteral("isGroup")));
    if (settings.contains(QStringLiteral("flags")))
        row.insert(QStringLiteral("flags"), settings.value(QStringLiteral("flags")));
    QVariantList columns;
    for (int c = 0; c < modelColumnCount; ++c) {
        QVariantMap column{{QStringLiteral("caption"), item->value(c, Qt::DisplayRole)}};
        const QVariant check = item->value(c, Qt::CheckStateRole);
        // Written only for a cell with a check state, so cells without a box do not gain one when
        // the rows are loaded again.
        if (check.isValid())
            column.insert(QStringLiteral("isChecked"), check == QVariant(2));
        if (item->hasValue(c, Qt::FontRole))
            column.insert(QStringLiteral("font"), fontMap(qvariant_cast<QFont>(item->value(c, Qt::FontRole))));
        columns.append(column);
    }
    row.insert(QStringLiteral("columns"), columns);
    rows.append(row);
    for (TreeModelItem *child : item->children)
        collectRows(child, rows);
}

// Goes through the items and not the indexes, so rows hidden by the filter are included.
QVariantList BaseTreeModel::getRowsFromTree() const
{
    QVariantList rows;
    for (TreeModelItem *item : topLevelItems)
        collectRows(item, rows);
    return rows;
}

// Gives the drag payload as a map under the same three names that mimeData uses; the handle is
// decimal text here too.
QVariantMap BaseTreeModel::getMimeDataMap(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return QVariantMap();
    QVariantMap names;
    QVariantList maps;
    for (const QModelIndex &index : indexes) {
        TreeModelItem *item = itemFromIndex(index);
        if (!item || index.column() != 0)
            continue;
        names = QVariantMap{{QStringLiteral("name"), item->value(0, NameRole).toString()},
                            {QStringLiteral("caption"), item->value(0, Qt::DisplayRole).toString()},
                            {QStringLiteral("iconPath"), item->value(0, IconPathRole).toString()},
                            {QStringLiteral("group"),
                             item->parent ? item->parent->value(0, NameRole).toString() : QString()}};
        maps.append(getItemDataMap(item));
    }
    TreeModelItem *first = itemFromIndex(indexes.first());
    return QVariantMap{{QStringLiteral("itemNames"), names},
                       {QStringLiteral("mime_json"), systemUtils ? systemUtils->variantListToJson(maps, true) : QString()},
                       {QStringLiteral("mime_for_moving"), QString::number(first ? first->handle : 0)}};
}

void BaseTreeModel::setAdditionalIcons(TreeModelItem *item, const QVariant &additionalIconsData,
                                       const QString &mainIcon)
{
    if (!item)
        return;
    // With no main icon named, the one stored with the item serves, as when createTreeItem calls.
    const QString mainName = mainIcon.isEmpty() ? item->value(0, IconPathRole).toString() : mainIcon;
    QPixmap main(imagePath(mainName));
    if (!main.isNull()) {
        // The painter lives in this block only, so it has let go of the pixmap before the icon is
        // made below.
        QPainter painter(&main);
        const int w = main.width(), h = main.height();
        for (const QVariant &value : additionalIconsData.toList()) {
            const QVariantMap entry = value.toMap();
            int sw, sh, px, py;
            readPercents(entry, QStringLiteral("iconSizeToMainIconPercents"), sw, sh);
            readPercents(entry, QStringLiteral("iconPositionToMainIconPercents"), px, py);
            QPixmap image(imagePath(entry.value(QStringLiteral("icon")).toString()));
            if (image.isNull())
                continue;
            // Percent of the main picture, in whole pixels: on 32 by 32 a size of "25,25" gives 8
            // by 8, and a position of "50,50" puts it at 16, 16. Later images are drawn over
            // earlier ones.
            image = image.scaled(w * sw / 100, h * sh / 100, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            painter.drawPixmap(w * px / 100, h * py / 100, image);
        }
    }
    // The list is kept even when the main picture is missing, so collectRows can return it; the
    // item's icon is empty in that case.
    item->setValue(0, AdditionalIconsRole, additionalIconsData);
    item->setValue(0, Qt::DecorationRole, main.isNull() ? QIcon() : QIcon(main));
}

// ---- filter ----------------------------------------------------------------------------------------

void BaseTreeModel::setFilter(int column, int role, const QString &text)
{
    beginResetModel();
    // Criteria are kept by column and role, and an empty text takes one away. Removing the last
    // one of a column removes the column too.
    if (!filters.contains(column)) {
        if (text.isEmpty()) {
            endResetModel();
            return;
        }
        filters[column].insert(role, text);
    } else if (text.isEmpty()) {
        filters[column].remove(role);
        if (filters[column].isEmpty())
            filters.remove(column);
    } else {
        filters[column].insert(role, text);
    }
    for (TreeModelItem *top : topLevelItems) {
        // A top item is judged by itself first; if it does not match, a match further down still
        // shows it, so the way to the found item stays open.
        const bool matched = matchesFilter(top);
        top->setValue(0, VisibleRole, matched);
        if (filterChildren(top, matched))
            top->setValue(0, VisibleRole, true);
    }
    sortOrder = Qt::AscendingOrder;
    // Needed after any change of visibility: it moves the hidden items behind the shown ones, on
    // which rowCount and index depend.
    sortItems(0, Qt::AscendingOrder, topLevelItems);
    idIndexValid = false;
    endResetModel();
}

// Every criterion has to be met; the text may stand anywhere in the value, in any case of letters.
// Without criteria the answer is true, which is how an emptied filter shows the tree again.
bool BaseTreeModel::matchesFilter(TreeModelItem *item) const
{
    for (auto c = filters.cbegin(); c != filters.cend(); ++c) {
        for (auto r = c.value().cbegin(); r != c.value().cend(); ++r) {
            if (!item->value(c.key(), r.key()).toString().toLower().contains(r.value().toString().toLower()))
                return false;
        }
    }
    return true;
}

// Sets the visibility of everything below the item and tells whether the item has to be shown.
// Below a match everything is shown unchecked. For "app" in G with the children A (holding
// "apple") and B, A is shown because of "apple", B is hidden, and true lets the caller show G.
bool BaseTreeModel::filterChildren(TreeModelItem *item, bool parentShown)
{
    bool result = parentShown;
    for (TreeModelItem *child : item->children) {
        if (parentShown) {
            child->setValue(0, VisibleRole, true);
            filterChildren(child, true);
        } else if (matchesFilter(child)) {
            child->setValue(0, VisibleRole, true);
            result = true;
            filterChildren(child, true);
        } else {
            // Hidden first and shown again if something below matches; the recursion gets false,
            // so the deeper items are still tested one by one.
            child->setValue(0, VisibleRole, false);
            if (filterChildren(child, false)) {
                child->setValue(0, VisibleRole, true);
                result = true;
            }
        }
    }
    return result;
}
