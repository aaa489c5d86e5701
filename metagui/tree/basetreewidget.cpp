// The tree widget component: properties, item settings, rows with group
// trees, item data, the current item, selection and check boxes.
#include "tree/basetreewidget.h"
#include "tree/treerows_p.h"

#include "containers/containers_p.h"
#include "fieldshelper/fieldshelper.h"
#include "objectguihelper/objectguihelper.h"

#include "advancedtreewidget.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QCryptographicHash>
#include <QHeaderView>
#include <QPainter>
#include <QSet>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>

using zvcontainers::addValueProperty;
using zvcontainers::codecText;

namespace {

// Passed by address to the registration below, so registering builds no creator at that point.
ObjectBaseCreator *makeBaseTreeWidgetCreator()
{
    return new BaseTreeWidgetCreator();
}

// Among the first creators: the start-up's project dialog shows its
// projects in a tree before the other creators are loaded.
const bool registered = [] {
    // The lambda runs while static objects are initialised, before main, so it hands over a
    // function pointer and nothing that would need a running application. The constant exists to
    // carry this side effect.
    ObjectBaseCreator::registerInternalCreatorFactory(true, 20, &makeBaseTreeWidgetCreator);
    return true;
}();

// Stored under NameRole of the dummy child that an unfilled group carries. isPlaceholder
// recognises the child by this text alone, so it must not be used as the name of a real row.
const char *const placeholderName = "isFictitious";

// A row without "group" gives an empty key, and both ways of adding rows take an empty key as
// "belongs to the top level".
QString groupKey(const QVariantMap &row)
{
    return row.value(QStringLiteral("group")).toString();
}

} // namespace

// Shared by all instances. The first constructor to find it empty fills it, and
// setTreeItemSettings uses it to turn a row's "flags" map into Qt item flags.
QMap<QString, Qt::ItemFlag> BaseTreeWidget::treeItemFlags;

// The tree, its connections and the flag names are set up before setProperties applies the
// caller's properties, so whatever that call touches finds them ready.
BaseTreeWidget::BaseTreeWidget(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseTreeWidget"));
    treeWidget = new AdvancedTreeWidget(nullptr, QStringLiteral("advancedTreeWidget"));
    if (guiHelper)
        guiHelper->initTreeWidget(treeWidget);
    if (styleHelper)
        styleHelper->setStyleSheet(treeWidget, QStringLiteral("baseTreeWidget"));
    treeWidget->setDragEnabled(true);
    // internalMoveMode still has its initial value here. refreshWidget sets both the member and
    // these two settings again when the property is present, so the two places have to agree.
    treeWidget->setAcceptDrops(internalMoveMode);
    treeWidget->setDragDropMode(internalMoveMode ? QAbstractItemView::InternalMove : QAbstractItemView::DragOnly);
    treeWidget->setSortingEnabled(false);
    connect(treeWidget, &QTreeWidget::itemPressed, this, &BaseTreeWidget::on_itemPressed);
    connect(treeWidget, &QTreeWidget::itemClicked, this, &BaseTreeWidget::onItemClicked);
    connect(treeWidget, &QTreeWidget::itemDoubleClicked, this, &BaseTreeWidget::itemDoubleClicked);
    connect(treeWidget, &QTreeWidget::itemActivated, this, &BaseTreeWidget::onItemActivated);
    // Connected in the constructor so that it runs before itemChecked, which is connected later on
    // request. Qt calls slots in the order of their connection, and itemChecked relies on the
    // freedInChange mark that on_itemChanged leaves.
    connect(treeWidget, &QTreeWidget::itemChanged, this, &BaseTreeWidget::on_itemChanged);
    connect(treeWidget, &QTreeWidget::currentItemChanged, this, &BaseTreeWidget::onCurrentChanged);
    connect(treeWidget, &AdvancedTreeWidget::itemsMoved, this, [this] {
        dataChangedFlag = true;
        emit dataChanged(true);
    });
    treeWidget->installEventFilter(this);
    if (treeItemFlags.isEmpty())
        setTreeItemFlagsMap();
    setProperties(properties);
}

BaseTreeWidget::~BaseTreeWidget()
{
    // Pending children belong to no tree, so deleting the tree would not free them. It comes
    // before the tree is released because freePending asks every group item which tree it is in,
    // and those items must still exist.
    freePending();
    if (treeWidget)
        treeWidget->deleteLater();
}

void BaseTreeWidget::setTreeItemFlagsMap()
{
    zvtreerows::fillItemFlagNames(treeItemFlags);
}

bool BaseTreeWidget::eventFilter(QObject *watched, QEvent *event)
{
    // These events report QObject children of the tree. Rows are QTreeWidgetItem objects, which
    // are not QObjects, so their changes come through the itemChanged and itemsMoved connections
    // instead.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        dataChangedFlag = true;
        emit dataChanged(true);
    }
    return ObjectWidget::eventFilter(watched, event);
}

QString BaseTreeWidget::getObjectClassAlias() const
{
    return codecText("Дерево");
}

// Settings that the tree itself holds are read from it, with false when there is no tree; the
// others come from the members that refreshWidget fills.
ObjectPropertyList BaseTreeWidget::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "baseTreeWidgetSortEnable", treeWidget ? treeWidget->isSortingEnabled() : false,
                     "Автоматическая сортировка", false, group, "string");
    addValueProperty(this, list, "baseTreeWidgetHeaderHidden", treeWidget ? treeWidget->isHeaderHidden() : false,
                     "Скрыть заголовок", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetSimplifiedMode", simplifiedMode, "Упрощенный режим", false, group,
                     "bool");
    addValueProperty(this, list, "baseTreeWidgetGroupsMode", groupsMode, "Отображения в виде дерева групп", false,
                     group, "bool");
    addValueProperty(this, list, "baseTreeWidgetInternalMoveMode", internalMoveMode,
                     "Возможность переноса элементов внутри дерева", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetOnlyLocalMoved", treeWidget ? treeWidget->hasOnlyLocalMoves() : false,
                     "Перенос элементов только внутри своей группы", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetStretchLastSection", stretchLastSection,
                     "Растяжение последней колонки на всё доступное место", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetExpandItems", expandItems,
                     "Свойство раскрытия групповых элементов дерева", true, group, "bool");
    return list;
}

QWidget *BaseTreeWidget::getWidget() const
{
    return treeWidget.data();
}

// The destructor may ask for the same deletion again; a repeated deleteLater still deletes the
// tree once.
void BaseTreeWidget::destructWidget()
{
    if (treeWidget)
        treeWidget->deleteLater();
}

// A property that is absent leaves its setting as it was. The order matters: modes, expansion and
// sorting come before the rows, since adding rows reads them; the current item comes after the
// rows, since it is searched among them; root decoration comes after them too, since haveGroups is
// set while rows are placed.
void BaseTreeWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (!treeWidget)
        return;
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetColumns"))) {
        // Without systemUtils the list is empty and the tree ends up with no columns. The column's
        // caption goes into the header text, its name under DataRole of the same header cell.
        const QVariantList columns = systemUtils ? systemUtils->variantListFromJson(p->value.toString()) : QVariantList();
        treeWidget->setColumnCount(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariantMap column = columns.at(i).toMap();
            treeWidget->headerItem()->setText(i, column.value(QStringLiteral("caption")).toString());
            treeWidget->headerItem()->setData(i, DataRole, column.value(QStringLiteral("name")));
        }
    }
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetSimplifiedMode"))) {
        simplifiedMode = p->value.toBool();
        if (simplifiedMode)
            treeWidget->setObjectName(QStringLiteral("advancedGroupTreeWidget"));
    }
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetGroupsMode"))) {
        groupsMode = p->value.toBool();
        // Runs after the simplified-mode step, so with both modes on this object name is the one
        // that stays.
        if (groupsMode)
            treeWidget->setObjectName(QStringLiteral("advancedGroupsTreeWidget"));
    }
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetInternalMoveMode"))) {
        internalMoveMode = p->value.toBool();
        treeWidget->setAcceptDrops(internalMoveMode);
        treeWidget->setDragDropMode(internalMoveMode ? QAbstractItemView::InternalMove : QAbstractItemView::DragOnly);
    }
    // A dragged row may be dropped only under its own parent.
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetOnlyLocalMoved")))
        treeWidget->setOnlyLocalMoves(p->value.toBool());
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetStretchLastSection")))
        setStretchLastSection(p->value.toBool());
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetExpandItems")))
        expandItems = p->value.toBool();
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetSortEnable"))) {
        // Kept in a member as well as in the tree, because createAdvancedGroupTreeWidget gives
        // nested trees made later the same sorting.
        sortEnabled = p->value.toBool();
        treeWidget->setSortingEnabled(sortEnabled);
        if (sortEnabled && treeWidget->isEnabled())
            treeWidget->sortByColumn(0, Qt::AscendingOrder);
    }
    // The template's rows are loaded when their text is new: a form refreshed
    // again would show every row twice.
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetRows"))) {
        const QString text = p->value.toString();
        const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
        // An MD5 digest has 16 bytes and cannot equal the empty rowsHash, so the first refresh,
        // and the first one after clear(), loads the rows even if their text is empty.
        if (digest != rowsHash) {
            // Stored before the rows are added, so a refresh that happens during the adding finds
            // this text already taken and does not add it a second time.
            rowsHash = digest;
            addRowsToTree(systemUtils ? systemUtils->variantListFromJson(text) : QVariantList());
        }
    }
    loadCurrentItemFromProperty();
    treeWidget->setRootIsDecorated(haveGroups);
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetHeaderHidden")))
        treeWidget->setHeaderHidden(p->value.toBool());
    refreshWidgetFinished();
}

// ---- item settings ---------------------------------------------------------------------------------

bool BaseTreeWidget::isPlaceholder(const QTreeWidgetItem *item)
{
    // A null item counts as no placeholder, so callers may pass the result of a lookup directly.
    return item && item->data(0, NameRole).toString() == QLatin1String(placeholderName);
}

// Gives a group a child while its real children still wait in groupChildItems. The group item owns
// it, and replaceGroupItemWithGroupTree deletes it when it fills the group.
void BaseTreeWidget::addPlaceholder(QTreeWidgetItem *item)
{
    auto *placeholder = new QTreeWidgetItem(item);
    placeholder->setData(0, NameRole, QString::fromLatin1(placeholderName));
}

QIcon BaseTreeWidget::overloadIcon(const QString &path)
{
    QPixmap base(systemUtils ? systemUtils->getImage(path) : QString());
    // Also covers a missing systemUtils: the empty path loads a null pixmap and the method returns
    // here. That is why systemUtils is used below without another check.
    if (base.isNull())
        return QIcon();
    // Both the size and the offset of the mark come from the height. For a 32 by 32 image half is
    // 16, so a 16 by 16 mark is drawn at (16, 16) and fills the lower right quarter.
    const int half = base.height() / 2;
    QPixmap mark(systemUtils->getImage(QStringLiteral("tree/item_is_overload")));
    if (!mark.isNull()) {
        mark = mark.scaled(half, half, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QPainter painter(&base);
        painter.drawPixmap(half, half, mark);
    }
    return QIcon(base);
}

// Simplified mode formats the item and ignores parentItem, because the caller has already attached
// it. Otherwise the method also registers groups in the two group maps and records the item as a
// pending child of parentItem; it does not attach the item to that parent.
void BaseTreeWidget::setTreeItemSettings(QTreeWidgetItem *item, QVariantMap itemSettings, QTreeWidgetItem *parentItem)
{
    if (!item)
        return;
    const bool isGroup = itemSettings.value(QStringLiteral("isGroup")).toBool();
    if (simplifiedMode) {
        if (itemSettings.contains(QStringLiteral("name")))
            item->setText(0, itemSettings.value(QStringLiteral("name")).toString());
        QString icon = itemSettings.value(QStringLiteral("icon")).toString();
        if (isGroup) {
            // The stored map is what getItemData and getCurrentItemGroupMark later read "isGroup"
            // from.
            item->setData(0, ItemSettingsRole, itemSettings);
            if (expandItems && treeWidget)
                item->setExpanded(true);
            QFont font = item->font(0);
            font.setWeight(QFont::Bold);
            item->setFont(0, font);
            // The default icon depends on the key being absent. A row that gives "icon" with an
            // empty value keeps that empty value and gets no folder icon.
            if (!itemSettings.contains(QStringLiteral("icon")))
                icon = iconConstant(QStringLiteral("folderClosed"), QStringLiteral("tree/folder_closed"));
        } else if (!itemSettings.contains(QStringLiteral("icon"))) {
            icon = iconConstant(QStringLiteral("folderFile"), QStringLiteral("tree/folder_file"));
        }
        if (styleHelper)
            item->setIcon(0, styleHelper->getIcon(icon));
        // A "flags" map replaces the item's flags as a whole. A group without one keeps Qt's
        // defaults. A plain row without one loses ItemIsDropEnabled, so nothing can be dropped
        // onto it, and ItemIsUserCheckable, so a click does not toggle a check box.
        if (itemSettings.contains(QStringLiteral("flags"))) {
            item->setFlags(Qt::ItemFlags(
                zvtreerows::flagsFromMap(itemSettings.value(QStringLiteral("flags")).toMap(), treeItemFlags)));
        } else if (!isGroup) {
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        }
        // Must follow setFlags: setDisabled changes the enabled bit of the same flags, and a later
        // setFlags would overwrite it.
        if (itemSettings.contains(QStringLiteral("isEnabled")))
            item->setDisabled(!itemSettings.value(QStringLiteral("isEnabled")).toBool());
        return;
    }
    const QString name = itemSettings.value(QStringLiteral("name")).toString();
    if (isGroup) {
        item->setText(0, name);
        item->setData(0, ItemSettingsRole, itemSettings);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // The exclusive or flips the bit. A new QTreeWidgetItem has ItemIsDragEnabled set, so one
        // call clears it and the group cannot be dragged. This holds for fresh items, which is
        // what both callers pass; a second call on the same item would set the bit again.
        item->setFlags(item->flags() ^ Qt::ItemIsDragEnabled);
        addPlaceholder(item);
        QFont font = item->font(0);
        font.setWeight(QFont::Bold);
        item->setFont(0, font);
        // From here on a row whose "group" equals this name finds the item as its parent.
        groupItems.insert(name, item);
        // The empty list is more than a start value: having an entry in groupChildItems is how the
        // filling code tells a group from a plain row, and how onExpandGroupItem knows that
        // something may still be waiting.
        groupChildItems.insert(item, QList<QTreeWidgetItem *>());
    } else if (itemSettings.value(QStringLiteral("isLinkedGroup")).toBool()) {
        item->setText(0, name);
        item->setData(0, ItemSettingsRole, itemSettings);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        addPlaceholder(item);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        // A linked group is registered under "linkedGroupName", not under the name it shows. Rows
        // meant for it must give that linked name as their "group". Unlike an ordinary group it
        // keeps the drag flag.
        groupItems.insert(itemSettings.value(QStringLiteral("linkedGroupName")).toString(), item);
        groupChildItems.insert(item, QList<QTreeWidgetItem *>());
    } else {
        item->setText(0, name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    }
    // The item has no Qt parent yet and belongs to no tree. Until replaceGroupItemWithGroupTree
    // attaches it, this list is what keeps track of it, and forgetItem and freePending delete such
    // items through it.
    if (parentItem)
        groupChildItems[parentItem].append(item);
    const QString icon = itemSettings.value(QStringLiteral("icon")).toString();
    if (itemSettings.value(QStringLiteral("isOverload")).toBool() && itemSettings.contains(QStringLiteral("icon"))) {
        item->setIcon(0, overloadIcon(icon));
        // The role keeps the path of the plain image, without a trace of the mark, so getItemData
        // reports the same "iconPath" for an overloaded row as for an ordinary one.
        item->setData(0, IconPathRole, icon);
    } else if (itemSettings.contains(QStringLiteral("icon"))) {
        if (styleHelper)
            item->setIcon(0, styleHelper->getIcon(icon));
        item->setData(0, IconPathRole, icon);
    }
}

// The theme keeps its icon names in the constants file "icons" (the table
// model reads its folder icons there too); the object's own constants win.
QString BaseTreeWidget::iconConstant(const QString &name, const QString &defaultName) const
{
    // Without the style helper there is no theme to ask, so the object's own constants and then
    // the default decide.
    if (!styleHelper)
        return constants.value(name, defaultName).toString();
    return styleHelper->getConstant(name, defaultName, QStringLiteral("icons"), constants).toString();
}

// ---- adding rows -----------------------------------------------------------------------------------

QTreeWidgetItem *BaseTreeWidget::makeAutoGroup(const QVariantMap &row, const QString &key)
{
    // Makes and registers a top-level group for a row whose group is not known yet. The caption is
    // "autoGroupCaption" when given, otherwise the key; rows find the group by the key in both
    // cases.
    auto *item = new QTreeWidgetItem();
    treeWidget->addTopLevelItem(item);
    item->setData(0, NameRole, row.value(QStringLiteral("group")));
    item->setText(0, row.contains(QStringLiteral("autoGroupCaption")) ? row.value(QStringLiteral("autoGroupCaption")).toString()
                                                                      : key);
    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    addPlaceholder(item);
    // Marks the item as a group for the methods that read "isGroup" from the settings. The row
    // that caused the group is not stored here, since its settings describe the child.
    item->setData(0, ItemSettingsRole, QVariantMap{{QStringLiteral("isGroup"), true}});
    if (row.contains(QStringLiteral("autoGroupData")))
        item->setData(0, DataRole, row.value(QStringLiteral("autoGroupData")));
    if (row.contains(QStringLiteral("autoGroupId")))
        item->setData(0, ItemIdRole, row.value(QStringLiteral("autoGroupId")));
    QFont font = item->font(0);
    font.setWeight(75);
    item->setFont(0, font);
    groupItems.insert(key, item);
    groupChildItems.insert(item, QList<QTreeWidgetItem *>());
    return item;
}

// Top-level rows go into the tree at once. Rows with a group are first only recorded in
// groupChildItems, then sorted into the given order, and attached at the end when the groups of
// the main tree are filled. Simplified mode takes another path and uses none of this.
void BaseTreeWidget::addRowsToTree(QVariantList rowsList)
{
    if (!treeWidget)
        return;
    if (styleHelper)
        styleHelper->refreshStyleSheet(treeWidget);
    if (simplifiedMode) {
        addRowsToSimplifiedTree(rowsList);
        return;
    }
    std::vector<int> remaining(size_t(rowsList.size()));
    for (int i = 0; i < rowsList.size(); ++i)
        remaining[size_t(i)] = i;
    // Where each child made here stood among the rows given: a row placed
    // by a later pass (it came before its group) still goes among its
    // siblings in that order.
    QHash<QTreeWidgetItem *, int> givenAt;
    QSet<QTreeWidgetItem *> parentsFilled;
    int counter = 0;
    // Each pass places the rows whose group is known and leaves the rest for the next pass. Say
    // row 0 belongs to "A" with autoGroup false and row 1 is the group "A": the first pass places
    // row 1 and leaves row 0, the second places row 0 under "A".
    while (!remaining.empty()) {
        std::vector<int> left;
        for (int i : remaining) {
            // Refreshes the wait dialog on the first row and then once per thousand, for example
            // at counts 0, 1000 and 2000, so that a long load does not pay for it on every row.
            if (systemUtils && (counter++ % 1000) == 0)
                systemUtils->refreshWaitDialog(-1, true);
            const QVariantMap row = rowsList.at(i).toMap();
            const QString key = groupKey(row);
            QTreeWidgetItem *item = nullptr;
            QTreeWidgetItem *parent = nullptr;
            if (key.isEmpty()) {
                item = new QTreeWidgetItem();
                treeWidget->addTopLevelItem(item);
            } else {
                parent = groupItems.value(key, nullptr);
                // An unknown group is created at once unless the row says autoGroup false. A row
                // that stands before its group in the list and should wait for it must therefore
                // carry autoGroup false; an absent key means "create".
                if (!parent && !(row.contains(QStringLiteral("autoGroup")) && !row.value(QStringLiteral("autoGroup")).toBool()))
                    parent = makeAutoGroup(row, key);
                if (!parent) {
                    left.push_back(i);
                    continue;
                }
                item = new QTreeWidgetItem();
            }
            setTreeItemSettings(item, row, parent);
            if (parent) {
                givenAt.insert(item, i);
                parentsFilled.insert(parent);
            }
            if (row.contains(QStringLiteral("data")))
                item->setData(0, DataRole, row.value(QStringLiteral("data")));
            if (row.contains(QStringLiteral("id")))
                item->setData(0, ItemIdRole, row.value(QStringLiteral("id")));
            const QVariantList columns = row.value(QStringLiteral("columns")).toList();
            // Runs after setTreeItemSettings, so the first column's caption replaces the name
            // shown so far. The row's name goes under NameRole of every listed column, which is
            // where namedChild and setCurrentItem look for it.
            for (int j = 0; j < columns.size(); ++j) {
                item->setText(j, columns.at(j).toMap().value(QStringLiteral("caption")).toString());
                item->setData(j, NameRole, row.value(QStringLiteral("name")));
            }
        }
        // The pass placed nothing, so another one would go the same way and the loop would not
        // end. The remaining rows are reported. The return skips the filling below, so children
        // recorded so far stay pending in groupChildItems.
        if (left.size() == remaining.size()) {
            QVariantList rows;
            for (int i : left)
                rows << rowsList.at(i);
            showErrorAddingRowsToTree(rows);
            return;
        }
        remaining.swap(left);
    }
    for (QTreeWidgetItem *parent : qAsConst(parentsFilled)) {
        auto found = groupChildItems.find(parent);
        if (found == groupChildItems.end())
            continue;
        // The children made here stand at the end of the list, after those
        // of earlier calls.
        QList<QTreeWidgetItem *> &children = found.value();
        auto firstNew = std::find_if(children.begin(), children.end(),
                                     [&givenAt](QTreeWidgetItem *child) { return givenAt.contains(child); });
        // Example: rows 0 and 3 belong to the same group, and row 0 had to wait for a later pass.
        // The list then reads 3, 0 and becomes 0, 3. Children of earlier calls stand before
        // firstNew and keep their places.
        std::stable_sort(firstNew, children.end(), [&givenAt](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return givenAt.value(a, -1) < givenAt.value(b, -1);
        });
    }
    // Every group of the main tree is filled with what waits for it, and
    // opened again when the form asks so, also one filled by an earlier call
    // (it has nothing waiting; the user may have collapsed it since).
    const QList<QTreeWidgetItem *> groups = groupItems.values();
    for (QTreeWidgetItem *group : groups) {
        // A group that is itself pending has no tree yet and is filled by the recursion from its
        // parent. One that already stands in a nested tree is passed over too: children recorded
        // for it wait until it is next expanded and onExpandGroupItem fills it.
        if (group->treeWidget() != treeWidget.data())
            continue;
        // The list is passed by value because the call removes the group's entry from
        // groupChildItems.
        replaceGroupItemWithGroupTree(group, treeWidget, groupChildItems.value(group));
        if (systemUtils && (counter++ % 1000) == 0)
            systemUtils->refreshWaitDialog(-1, true);
    }
    // Connected after the filling, so the expansions made during the first load do not reach the
    // slot. This method can run many times, and the unique connection keeps the slot from being
    // called more than once per expansion.
    connect(treeWidget, &QTreeWidget::itemExpanded, this, &BaseTreeWidget::onExpandGroupItem, Qt::UniqueConnection);
    if (styleHelper)
        styleHelper->refreshStyleSheet(treeWidget);
    treeWidget->resizeColumnToContents(0);
}

// Builds the tree shown inside a box item, with the sorting of the main tree. Presses and
// activations go to the same slots as those of the main tree. The caller connects itemExpanded
// itself, once the nested tree has been filled.
AdvancedTreeWidget *BaseTreeWidget::createAdvancedGroupTreeWidget(QTreeWidgetItem *boxItem, AdvancedTreeWidget *tree,
                                                                 const bool &isGroup)
{
    bool autoResize = true;
    auto *nested = new AdvancedTreeWidget(tree, boxItem, autoResize,
                                          isGroup ? QStringLiteral("advancedGroupTreeWidget")
                                                  : QStringLiteral("advancedLinkedGroupTreeWidget"));
    nested->setSortingEnabled(sortEnabled);
    if (nested->isEnabled() && sortEnabled)
        nested->sortByColumn(0, Qt::AscendingOrder);
    connect(nested, &QTreeWidget::itemPressed, this, &BaseTreeWidget::on_itemPressed);
    connect(nested, &QTreeWidget::itemActivated, this, &BaseTreeWidget::onItemActivated);
    return nested;
}

// Attaches the pending children to groupItem, which must already stand in tree. A plain child
// becomes an ordinary child item. A child that is a group gets a box item whose cell shows a
// nested tree with that child as its single top-level item. For "A" with row "x" and group "B",
// "A" receives "x" and a box, and "B" lives in the box's tree.
void BaseTreeWidget::replaceGroupItemWithGroupTree(QTreeWidgetItem *groupItem, AdvancedTreeWidget *tree,
                                                   QList<QTreeWidgetItem *> children)
{
    if (!groupItem || !tree)
        return;
    // takeChild detaches the placeholder and hands it over, hence the delete. A group filled
    // earlier has real children and fails this test, so more children can be added to it by the
    // same method.
    if (groupItem->childCount() == 1 && isPlaceholder(groupItem->child(0)))
        delete groupItem->takeChild(0);
    for (QTreeWidgetItem *child : children) {
        if (groupChildItems.contains(child)) {
            if (child->childCount() == 1 && isPlaceholder(child->child(0)))
                delete child->takeChild(0);
            const bool nestedGroup = child->data(0, ItemSettingsRole).toMap().value(QStringLiteral("isGroup")).toBool();
            auto *box = new QTreeWidgetItem(groupItem);
            box->setText(0, child->text(0));
            // The box is just a frame for the nested tree: it cannot be selected and shows no
            // expand arrow. The GroupBoxRole mark lets the press handler and the data readers pass
            // it over.
            box->setFlags(box->flags() & ~Qt::ItemIsSelectable);
            box->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            box->setData(0, GroupBoxRole, QStringLiteral("groupBoxItem"));
            AdvancedTreeWidget *nested = createAdvancedGroupTreeWidget(box, tree, nestedGroup);
            // The child enters the nested tree before the recursion below, which passes that tree
            // on as the one the child stands in and needs this for setItemWidget on deeper boxes.
            nested->addTopLevelItem(child);
            tree->setItemWidget(box, 0, nested);
            // A linked group is not filled here. Its entry stays in groupChildItems, and its arrow
            // is still shown through ShowIndicator, so onExpandGroupItem fills it when it is
            // expanded.
            if (nestedGroup)
                replaceGroupItemWithGroupTree(child, nested, groupChildItems.value(child));
            // Comes after the recursion so that expanding the child during the filling does not
            // call the slot. The tree is new, so no duplicate connection can arise.
            connect(nested, &QTreeWidget::itemExpanded, this, &BaseTreeWidget::onExpandGroupItem);
            nested->changeHeight(nullptr);
        } else {
            groupItem->addChild(child);
        }
    }
    // Removed before the group is expanded. On later loads itemExpanded is already connected, and
    // with the entry still present onExpandGroupItem would start filling the same group again from
    // inside this call.
    groupChildItems.remove(groupItem);
    if (expandItems)
        groupItem->setExpanded(true);
}

// Called for expansions in the main tree and in nested ones. An entry in groupChildItems means the
// group has not been filled since it was registered or given new children; without an entry it is
// an ordinary expansion and nothing happens.
void BaseTreeWidget::onExpandGroupItem(QTreeWidgetItem *groupItem)
{
    if (simplifiedMode || !groupItem || !groupChildItems.contains(groupItem))
        return;
    // The tree the item stands in, which may be a nested one. The children have to be attached
    // there and not in the main tree.
    auto *tree = qobject_cast<AdvancedTreeWidget *>(groupItem->treeWidget());
    if (!tree)
        return;
    groupItem->setExpanded(false);
    replaceGroupItemWithGroupTree(groupItem, tree, groupChildItems.value(groupItem));
    // Every nested tree has a selection of its own, so the old selection is cleared from the top
    // tree down before one item is selected below.
    if (AdvancedTreeWidget *top = treeWidget ? treeWidget->getTopTree() : nullptr)
        top->clearTreeSelectionDown(top);
    auto *nested = qobject_cast<AdvancedTreeWidget *>(tree->itemWidget(groupItem, 0));
    if (nested && nested->topLevelItemCount() == 1)
        nested->setSelectedItem(nested->topLevelItem(0), 0);
    else
        tree->setSelectedItem(groupItem, 0);
    if (styleHelper && treeWidget)
        styleHelper->refreshStyleSheet(treeWidget);
}

// Attaches rows directly to their parent items, without nested trees or the group maps. A row that
// must not create its group waits in "waiting" under the group's name; once that name exists it
// moves to "ready", a set ordered by row number. The names are kept for this call alone, so a
// group and its rows should arrive together.
void BaseTreeWidget::addRowsToSimplifiedTree(QVariantList rowsList)
{
    if (!treeWidget)
        return;
    QHash<QString, QTreeWidgetItem *> names;
    QHash<QString, std::vector<int>> waiting;
    std::set<int> ready;
    auto place = [&](int i) {
        const QVariantMap row = rowsList.at(i).toMap();
        const QString key = groupKey(row);
        QTreeWidgetItem *item = nullptr;
        if (key.isEmpty()) {
            item = new QTreeWidgetItem();
            treeWidget->addTopLevelItem(item);
        } else {
            QTreeWidgetItem *parent = names.value(key, nullptr);
            if (!parent) {
                parent = new QTreeWidgetItem();
                treeWidget->addTopLevelItem(parent);
                if (expandItems)
                    parent->setExpanded(true);
                // The group's name goes under NameRole because getRowsFromItem later reads the
                // "group" of each child from its parent's NameRole.
                parent->setData(0, NameRole, row.value(QStringLiteral("group")));
                parent->setText(0, key);
                QFont font = parent->font(0);
                font.setWeight(75);
                parent->setFont(0, font);
                haveGroups = true;
                names.insert(key, parent);
                // A group created on demand satisfies the waiting rows just as a given one does,
                // so they are released here as well.
                auto it = waiting.find(key);
                if (it != waiting.end()) {
                    ready.insert(it->begin(), it->end());
                    waiting.erase(it);
                }
            }
            item = new QTreeWidgetItem(parent);
        }
        // The parent passed is null because the item is already attached, and simplified mode
        // keeps no list of pending children.
        setTreeItemSettings(item, row, nullptr);
        if (row.value(QStringLiteral("isGroup")).toBool()) {
            haveGroups = true;
            const QString name = row.value(QStringLiteral("name")).toString();
            names.insert(name, item);
            // Example: row 0 belongs to "G" with autoGroup false, row 1 is the group "G". Row 0 is
            // put in waiting["G"]; placing row 1 registers "G" and moves 0 to ready, and the loop
            // below then places row 0 under it.
            auto it = waiting.find(name);
            if (it != waiting.end()) {
                ready.insert(it->begin(), it->end());
                waiting.erase(it);
            }
        }
        if (row.contains(QStringLiteral("id")))
            item->setData(0, ItemIdRole, row.value(QStringLiteral("id")));
        if (row.contains(QStringLiteral("internalId")))
            item->setData(0, InternalIdRole, row.value(QStringLiteral("internalId")));
        const QVariantList columns = row.value(QStringLiteral("columns")).toList();
        for (int j = 0; j < columns.size(); ++j) {
            const QVariantMap column = columns.at(j).toMap();
            item->setText(j, column.value(QStringLiteral("caption")).toString());
            item->setData(j, NameRole, row.value(QStringLiteral("name")));
            // Qt draws a check box once a check state has been set, so a column without
            // "isChecked" shows none, while one with false shows an empty box.
            if (column.contains(QStringLiteral("isChecked")))
                item->setCheckState(j, column.value(QStringLiteral("isChecked")).toBool() ? Qt::Checked : Qt::Unchecked);
        }
    };
    for (int i = 0; i < rowsList.size(); ++i) {
        const QVariantMap row = rowsList.at(i).toMap();
        const QString key = groupKey(row);
        if (!key.isEmpty() && row.contains(QStringLiteral("autoGroup")) && !row.value(QStringLiteral("autoGroup")).toBool()
            && !names.contains(key)) {
            waiting[key].push_back(i);
            continue;
        }
        place(i);
        // A released row may itself be a group and release more rows, so this runs until the set
        // is empty. Taking the smallest number first keeps released rows in the order they were
        // given.
        while (!ready.empty()) {
            const int next = *ready.begin();
            ready.erase(ready.begin());
            place(next);
        }
    }
    if (!waiting.isEmpty()) {
        std::vector<int> unplaced;
        for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
            unplaced.insert(unplaced.end(), it->begin(), it->end());
        // The hash yields its groups in no particular order; sorting the row numbers lists the
        // unplaced rows as they were given.
        std::sort(unplaced.begin(), unplaced.end());
        QVariantList rows;
        for (int i : unplaced)
            rows << rowsList.at(i);
        showErrorAddingRowsToTree(rows);
        return;
    }
    if (styleHelper)
        styleHelper->refreshStyleSheet(treeWidget);
    FieldsHelper::resizeAllColumnsToContents(static_cast<QTreeWidget *>(treeWidget.data()), false, 250);
    if (expandItems)
        treeWidget->expandAll();
}

void BaseTreeWidget::showErrorAddingRowsToTree(QVariantList rowsList)
{
    QString details = zvtreerows::unplacedRows(rowsList, simplifiedMode);
    // The registered groups are listed outside simplified mode, since that mode does not fill the
    // two group maps.
    if (!simplifiedMode)
        details += zvtreerows::registeredGroups(groupItems, groupChildItems,
                                                [](QTreeWidgetItem *child) { return child->text(0); });
    zvtreerows::showAddingError(details);
}

// ---- keeping the group maps sound --------------------------------------------------------------------

void BaseTreeWidget::forgetItem(QTreeWidgetItem *item)
{
    // Removes the item and everything below it from the group maps, which hold plain pointers and
    // would otherwise dangle. It has to run before the item is deleted, and it leaves the deletion
    // of the item itself to the caller.
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        forgetItem(item->child(i));
    // The items of a nested tree shown in this item go with it.
    for (int c = 0; c < item->columnCount(); ++c) {
        QTreeWidget *owner = item->treeWidget();
        if (auto *nested = owner ? qobject_cast<QTreeWidget *>(owner->itemWidget(item, c)) : nullptr) {
            for (int i = 0; i < nested->topLevelItemCount(); ++i)
                forgetItem(nested->topLevelItem(i));
        }
    }
    // The whole map is searched by value, because the key may be the group's name, a linked name
    // or the key of a created group, and the item does not tell which.
    for (auto it = groupItems.begin(); it != groupItems.end();) {
        if (it.value() == item)
            it = groupItems.erase(it);
        else
            ++it;
    }
    auto own = groupChildItems.find(item);
    if (own != groupChildItems.end()) {
        // Pending children belong to no tree: they go with their group.
        const QList<QTreeWidgetItem *> pending = own.value();
        // The list is copied and the entry erased first, because the recursive call below changes
        // groupChildItems and would make the iterator invalid.
        groupChildItems.erase(own);
        for (QTreeWidgetItem *child : pending) {
            if (!child->treeWidget() && !child->parent()) {
                forgetItem(child);
                delete child;
            }
        }
    }
    // The item may itself be waiting in another group's list, from where it would later be
    // attached or deleted.
    for (auto it = groupChildItems.begin(); it != groupChildItems.end(); ++it)
        it.value().removeAll(item);
}

// The maps are cleaned while the item can still be walked. The counter goes up before the delete,
// so a handler run by signals of the deletion already sees that items were freed. Deleting a
// QTreeWidgetItem also takes it out of its parent or tree.
void BaseTreeWidget::deleteItem(QTreeWidgetItem *item)
{
    forgetItem(item);
    ++itemsFreed;
    delete item;
}

// Deletes the items that no tree and no parent owns, then forgets all groups. It reads every key
// and child, so it must be called while the tree's own items are still alive.
void BaseTreeWidget::freePending()
{
    // A set, because a pending group occurs twice: in its parent's list and as a key of its own.
    // Collected in a plain list it would be deleted twice.
    QSet<QTreeWidgetItem *> free;
    for (auto it = groupChildItems.cbegin(); it != groupChildItems.cend(); ++it) {
        for (QTreeWidgetItem *child : it.value()) {
            if (!child->treeWidget() && !child->parent())
                free.insert(child);
        }
        if (!it.key()->treeWidget() && !it.key()->parent())
            free.insert(it.key());
    }
    groupItems.clear();
    groupChildItems.clear();
    qDeleteAll(free);
}

// Resetting the digest lets the same rows text load again. freePending must come before the tree
// is cleared, since it reads group items that the tree owns. Raising itemsFreed tells the change
// handlers further up the call stack that their items are gone.
void BaseTreeWidget::clear()
{
    rowsHash.clear();
    freePending();
    ++itemsFreed;
    if (treeWidget)
        treeWidget->clear();
}

// ---- removing, inserting, reading rows back -------------------------------------------------------

// The first item of the list (a group's children or the top level) whose
// name is the row's; null when none.
static QTreeWidgetItem *namedChild(QTreeWidgetItem *group, QTreeWidget *tree, const QString &name)
{
    const int count = group ? group->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = group ? group->child(i) : tree->topLevelItem(i);
        if (item->data(0, BaseTreeWidget::NameRole).toString() == name)
            return item;
    }
    return nullptr;
}

// Compares the visible text of the first column, not NameRole, and returns the first match from
// the top.
static QTreeWidgetItem *topLevelByText(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

void BaseTreeWidget::removeRowsFromTree(QVariantList rowsList)
{
    if (simplifiedMode) {
        removeRowsFromSimplifiedTree(rowsList);
        return;
    }
    if (!treeWidget)
        return;
    for (const QVariant &value : rowsList) {
        const QVariantMap row = value.toMap();
        const QString key = groupKey(row);
        // The top level is searched by visible text first; the group map then also finds groups
        // that stand in nested trees. When both lookups give null, as is usual for a row without a
        // group, namedChild searches the top level.
        QTreeWidgetItem *group = topLevelByText(treeWidget, key);
        if (!group)
            group = groupItems.value(key, nullptr);
        if (QTreeWidgetItem *item = namedChild(group, treeWidget, row.value(QStringLiteral("name")).toString())) {
            deleteItem(item);
            // The group outlives its child, so it can still be used here. It ends up expanded,
            // even if the user had collapsed it.
            if (group) {
                group->setExpanded(false);
                group->setExpanded(true);
            }
        }
        treeWidget->resize(treeWidget->size());
        treeWidget->resizeColumnToContents(0);
    }
}

// Groups are looked up by their text at the top level alone, because simplified mode registers
// none. Deleting a group's item deletes its children with it.
void BaseTreeWidget::removeRowsFromSimplifiedTree(QVariantList rowsList)
{
    if (!treeWidget)
        return;
    for (const QVariant &value : rowsList) {
        const QVariantMap row = value.toMap();
        QTreeWidgetItem *group = topLevelByText(treeWidget, groupKey(row));
        if (QTreeWidgetItem *item = namedChild(group, treeWidget, row.value(QStringLiteral("name")).toString()))
            deleteItem(item);
    }
}

// An empty map or a negative index adds nothing. An index at or past the end appends: with 3
// items, index 7 puts the new one at position 3.
void BaseTreeWidget::insertTopLevelItem(int index, QVariantMap rowMap)
{
    if (!treeWidget || rowMap.isEmpty() || index < 0)
        return;
    auto *item = new QTreeWidgetItem();
    setTreeItemSettings(item, rowMap, nullptr);
    if (rowMap.contains(QStringLiteral("data")))
        item->setData(0, DataRole, rowMap.value(QStringLiteral("data")));
    if (rowMap.contains(QStringLiteral("id")))
        item->setData(0, ItemIdRole, rowMap.value(QStringLiteral("id")));
    const QVariantList columns = zvtreerows::columnEntries(rowMap);
    for (int j = 0; j < columns.size(); ++j) {
        const QVariantMap column = columns.at(j).toMap();
        if (column.contains(QStringLiteral("caption")))
            item->setText(j, column.value(QStringLiteral("caption")).toString());
        if (rowMap.contains(QStringLiteral("name")))
            item->setData(j, NameRole, rowMap.value(QStringLiteral("name")));
    }
    // The item joins the tree last. While it stands outside, setting its texts and data sends no
    // itemChanged, so its preparation is not reported as a series of changes.
    if (index < treeWidget->topLevelItemCount())
        treeWidget->insertTopLevelItem(index, item);
    else
        treeWidget->addTopLevelItem(item);
}

// Updates an existing item: keys missing from rowMap leave their part of it unchanged, and an
// index out of range does nothing. The item is in the tree, so each value that differs is reported
// as a change.
void BaseTreeWidget::setTopLevelItemData(int index, QVariantMap rowMap)
{
    if (simplifiedMode || rowMap.isEmpty() || !treeWidget || index < 0 || index >= treeWidget->topLevelItemCount())
        return;
    QTreeWidgetItem *item = treeWidget->topLevelItem(index);
    if (rowMap.contains(QStringLiteral("name")))
        item->setText(0, rowMap.value(QStringLiteral("name")).toString());
    if (rowMap.contains(QStringLiteral("data")))
        item->setData(0, DataRole, rowMap.value(QStringLiteral("data")));
    if (rowMap.contains(QStringLiteral("id")))
        item->setData(0, ItemIdRole, rowMap.value(QStringLiteral("id")));
    const QVariantList columns = zvtreerows::columnEntries(rowMap);
    for (int j = 0; j < columns.size(); ++j) {
        const QVariantMap column = columns.at(j).toMap();
        if (column.contains(QStringLiteral("caption")))
            item->setText(j, column.value(QStringLiteral("caption")).toString());
        if (rowMap.contains(QStringLiteral("name")))
            item->setData(j, NameRole, rowMap.value(QStringLiteral("name")));
        // A column's own "data" is written after the row's. If the row gives 5 and its first
        // column gives 7, DataRole of column 0 ends up as 7.
        if (column.contains(QStringLiteral("data")))
            item->setData(j, DataRole, column.value(QStringLiteral("data")));
    }
}

// Filled in simplified mode alone; otherwise the list is empty. Rows come from top to bottom with
// a group before its children, so the groups are known when the list is read in order.
QVariantList BaseTreeWidget::getRowsFromTree()
{
    QVariantList rows;
    if (!simplifiedMode || !treeWidget)
        return rows;
    for (int i = 0; i < treeWidget->topLevelItemCount(); ++i)
        getRowsFromItem(treeWidget->topLevelItem(i), nullptr, rows);
    return rows;
}

void BaseTreeWidget::getRowsFromItem(QTreeWidgetItem *item, QTreeWidgetItem *parentItem, QVariantList &rowsList)
{
    if (!item)
        return;
    // The group is the name of the item's present parent, so a row that was dragged elsewhere
    // reports its new group. A top-level row gets a null value.
    rowsList << QVariantMap{{QStringLiteral("name"), item->data(0, NameRole)},
                            {QStringLiteral("group"), parentItem ? parentItem->data(0, NameRole) : QVariant()}};
    for (int i = 0; i < item->childCount(); ++i)
        getRowsFromItem(item->child(i), item, rowsList);
}

// ---- item data ---------------------------------------------------------------------------------------

QList<AdvancedTreeWidget *> BaseTreeWidget::groupItemTrees() const
{
    // Holds one entry per registered group, so the main tree can occur several times, once for
    // each group standing in it; callers have to allow for that. A pending group has no tree, and
    // the cast of null drops it.
    QList<AdvancedTreeWidget *> trees;
    for (QTreeWidgetItem *item : groupItems) {
        if (auto *tree = qobject_cast<AdvancedTreeWidget *>(item->treeWidget()))
            trees << tree;
    }
    return trees;
}

// Collects one map per column and calls itself for the children. A null item and a box item give
// an empty map.
QVariantMap BaseTreeWidget::getItemData(QTreeWidgetItem *item)
{
    if (!item || (!simplifiedMode && item->data(0, GroupBoxRole).toString() == QLatin1String("groupBoxItem")))
        return QVariantMap();
    QVariantList columns;
    const bool isGroup = item->data(0, ItemSettingsRole).toMap().value(QStringLiteral("isGroup")).toBool();
    // "checked" is true for a full check mark. A partly checked box and a column without a box
    // both report false.
    for (int i = 0; i < item->columnCount(); ++i) {
        QVariantMap column{{QStringLiteral("text"), item->text(i)},
                           {QStringLiteral("rowData"), item->data(i, NameRole)},
                           {QStringLiteral("data"), item->data(i, DataRole)},
                           {QStringLiteral("id"), item->data(i, ItemIdRole)},
                           {QStringLiteral("internalId"), item->data(i, InternalIdRole)},
                           {QStringLiteral("checked"), item->checkState(i) == Qt::Checked},
                           {QStringLiteral("iconPath"), item->data(i, IconPathRole)},
                           {QStringLiteral("isGroup"), isGroup}};
        // The group the item stands in now (a drag may have changed it).
        if (QTreeWidgetItem *parent = item->parent()) {
            // An item at the top level of any tree, a nested one included, has no parent item, so
            // it gets neither of these two keys.
            column.insert(QStringLiteral("groupId"), parent->data(0, ItemIdRole));
            column.insert(QStringLiteral("groupRowData"), parent->data(i, NameRole));
        }
        const QFont font = item->font(i);
        column.insert(QStringLiteral("font"),
                      objectGuiHelper ? objectGuiHelper->getFontMap(font)
                                      : QVariantMap{{QStringLiteral("bold"), font.bold()},
                                                    {QStringLiteral("italic"), font.italic()},
                                                    {QStringLiteral("capitalization"), int(font.capitalization())}});
        columns << column;
    }
    QVariantList children;
    // The box items under a group contribute empty maps, so the list keeps one entry per child.
    // What the nested trees hold is added by getAllItemsData.
    for (int i = 0; i < item->childCount(); ++i)
        children << getItemData(item->child(i));
    return QVariantMap{{QStringLiteral("columnsData"), columns},
                       {QStringLiteral("isEnabled"), !item->isDisabled()},
                       {QStringLiteral("childrenData"), children}};
}

QVariantList BaseTreeWidget::getAllItemsData()
{
    QVariantList result;
    if (!treeWidget)
        return result;
    for (int i = 0; i < treeWidget->topLevelItemCount(); ++i)
        result << getItemData(treeWidget->topLevelItem(i));
    if (simplifiedMode)
        return result;
    for (AdvancedTreeWidget *tree : groupItemTrees()) {
        // The main tree's items are already in the result, and it may stand in the list several
        // times. Leaving it out keeps them from being repeated.
        if (tree == treeWidget.data())
            continue;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            result << getItemData(tree->topLevelItem(i));
    }
    return result;
}

QVariantMap BaseTreeWidget::getCurrentItemData()
{
    return treeWidget ? getItemData(treeWidget->currentItem()) : QVariantMap();
}

// One entry per column in the form that setCurrentItem matches against; saveCurrentItemToProperty
// stores this list. With no current item it is empty.
QVariantList BaseTreeWidget::getCurrentItem()
{
    QVariantList result;
    QTreeWidgetItem *item = treeWidget ? treeWidget->currentItem() : nullptr;
    for (int i = 0; item && i < item->columnCount(); ++i)
        result << QVariantMap{{QStringLiteral("text"), item->text(i)}, {QStringLiteral("data"), item->data(i, NameRole)}};
    return result;
}

// Zero stands both for "no current item" and for an item without an id.
int BaseTreeWidget::getCurrentItemId()
{
    QTreeWidgetItem *item = treeWidget ? treeWidget->currentItem() : nullptr;
    return item ? item->data(0, ItemIdRole).toInt() : 0;
}

QVariant BaseTreeWidget::getCurrentItemInternalId()
{
    QTreeWidgetItem *item = treeWidget ? treeWidget->currentItem() : nullptr;
    return item ? item->data(0, InternalIdRole) : QVariant(0);
}

bool BaseTreeWidget::getCurrentItemGroupMark()
{
    QTreeWidgetItem *item = treeWidget ? treeWidget->currentItem() : nullptr;
    return item && item->data(0, ItemSettingsRole).toMap().value(QStringLiteral("isGroup")).toBool();
}

// Searches the main tree's selection first, then those of the nested trees, and returns the first
// item that is not a box. The main tree may be searched again through groupItemTrees, which cannot
// change which item comes first.
QVariantMap BaseTreeWidget::getFirstSelectedItemData(int column)
{
    if (simplifiedMode || !treeWidget)
        return QVariantMap();
    QList<QTreeWidgetItem *> selected = treeWidget->selectedItems();
    for (AdvancedTreeWidget *tree : groupItemTrees())
        selected << tree->selectedItems();
    for (QTreeWidgetItem *item : selected) {
        if (item && item->data(0, GroupBoxRole).toString() != QLatin1String("groupBoxItem"))
            return QVariantMap{{QStringLiteral("text"), item->text(column)},
                               {QStringLiteral("rowData"), item->data(column, NameRole)},
                               {QStringLiteral("data"), item->data(column, DataRole)},
                               {QStringLiteral("id"), item->data(column, ItemIdRole)}};
    }
    return QVariantMap();
}

// Reads the selection of the main tree alone; items selected in nested trees are not part of the
// result.
QVariantList BaseTreeWidget::getSelectedItemsData(int column)
{
    QVariantList result;
    if (!treeWidget)
        return result;
    for (QTreeWidgetItem *item : treeWidget->selectedItems())
        result << QVariantMap{{QStringLiteral("text"), item->text(column)},
                              {QStringLiteral("rowData"), item->data(column, NameRole)},
                              {QStringLiteral("data"), item->data(column, DataRole)},
                              {QStringLiteral("id"), item->data(column, ItemIdRole)}};
    return result;
}

QTreeWidgetItem *BaseTreeWidget::findById(QTreeWidgetItem *item, DBSerial id) const
{
    if (!item)
        return nullptr;
    // An item without an id counts as id 0 (as in the tree view's model).
    if (item->data(0, ItemIdRole).toULongLong() == id)
        return item;
    for (int i = 0; i < item->childCount(); ++i) {
        if (QTreeWidgetItem *found = findById(item->child(i), id))
            return found;
    }
    return nullptr;
}

// Searches the main tree, then the trees of the groups, each item before its children, and returns
// the first match. It gives null in simplified mode, so the methods that take an item id do
// nothing there.
QTreeWidgetItem *BaseTreeWidget::getItemById(DBSerial itemId)
{
    if (simplifiedMode || !treeWidget)
        return nullptr;
    QList<QTreeWidget *> trees{treeWidget.data()};
    for (AdvancedTreeWidget *tree : groupItemTrees())
        trees << tree;
    for (QTreeWidget *tree : trees) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (QTreeWidgetItem *found = findById(tree->topLevelItem(i), itemId))
                return found;
        }
    }
    return nullptr;
}

QVariant BaseTreeWidget::getItemDataByItemId(DBSerial id, int column, int role)
{
    QTreeWidgetItem *item = getItemById(id);
    // The role is given as an offset from Qt::UserRole: 2 means Qt::UserRole + 2. The setter below
    // counts the same way.
    return item ? item->data(column, Qt::UserRole + role) : QVariant();
}

void BaseTreeWidget::setItemDataByItemId(DBSerial id, int column, int role, QVariant data)
{
    if (QTreeWidgetItem *item = getItemById(id))
        item->setData(column, Qt::UserRole + role, data);
}

void BaseTreeWidget::setItemTextByItemId(DBSerial id, int column, QString text)
{
    if (QTreeWidgetItem *item = getItemById(id))
        item->setText(column, text);
}

void BaseTreeWidget::setItemIconByItemId(DBSerial id, int column, QString path, bool isReloaded)
{
    QTreeWidgetItem *item = getItemById(id);
    if (!item)
        return;
    // The two branches resolve the path differently: with the mark it goes through systemUtils to
    // an image, otherwise through the style helper to an icon.
    item->setIcon(column, isReloaded ? overloadIcon(path) : (styleHelper ? styleHelper->getIcon(path) : QIcon()));
}

// ---- current item and view ---------------------------------------------------------------------------

void BaseTreeWidget::setCurrentItem(QVariantList row)
{
    if (!treeWidget)
        return;
    // Takes the first item from the top in which at least one column matches in both text and name
    // data; the other columns need not match. With no match, or an empty row, the current item
    // stays. The iterator covers the main tree and not the nested ones.
    for (QTreeWidgetItemIterator it(treeWidget); *it; ++it) {
        for (int i = 0; i < row.size(); ++i) {
            const QVariantMap column = row.at(i).toMap();
            if (QVariant((*it)->text(i)) == column.value(QStringLiteral("text"))
                && (*it)->data(i, NameRole) == column.value(QStringLiteral("data"))) {
                treeWidget->setCurrentItem(*it);
                return;
            }
        }
    }
}

void BaseTreeWidget::setCurrentItem(int row)
{
    if (treeWidget && row >= 0 && row < treeWidget->topLevelItemCount())
        treeWidget->setCurrentItem(treeWidget->topLevelItem(row));
}

void BaseTreeWidget::setCurrentItemText(int column, QString text)
{
    if (QTreeWidgetItem *item = treeWidget ? treeWidget->currentItem() : nullptr)
        item->setText(column, text);
}

void BaseTreeWidget::setCurrentItemIcon(int column, QString path)
{
    if (QTreeWidgetItem *item = treeWidget ? treeWidget->currentItem() : nullptr)
        item->setIcon(column, styleHelper ? styleHelper->getIcon(path) : QIcon());
}

// Stores the current item as JSON text in a property, which is added if the object lacks it.
// loadCurrentItemFromProperty reads it back at the end of a refresh, once the rows exist.
void BaseTreeWidget::saveCurrentItemToProperty()
{
    const QString text = systemUtils ? systemUtils->variantListToJson(getCurrentItem(), true) : QString();
    if (const auto p = widgetProperty(QStringLiteral("baseTreeWidgetCurrentRow")))
        p->value = text;
    else
        addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetCurrentRow"), text)));
}

void BaseTreeWidget::loadCurrentItemFromProperty()
{
    const auto p = widgetProperty(QStringLiteral("baseTreeWidgetCurrentRow"));
    if (p && !p->value.isNull() && systemUtils)
        setCurrentItem(systemUtils->variantListFromJson(p->value.toString()));
}

void BaseTreeWidget::scrollToCurrentItem()
{
    if (treeWidget && treeWidget->currentItem())
        treeWidget->scrollToItem(treeWidget->currentItem(), QAbstractItemView::PositionAtCenter);
}

void BaseTreeWidget::resizeColumnToContents(int column)
{
    if (treeWidget)
        treeWidget->resizeColumnToContents(column);
}

void BaseTreeWidget::resizeColumnsToContents()
{
    for (int c = 0; treeWidget && c < treeWidget->columnCount(); ++c)
        treeWidget->resizeColumnToContents(c);
}

void BaseTreeWidget::setStretchLastSection(bool needToStretch)
{
    stretchLastSection = needToStretch;
    if (treeWidget)
        treeWidget->header()->setStretchLastSection(needToStretch);
}

void BaseTreeWidget::setRootIsDecorated(bool isDecorated)
{
    if (treeWidget)
        treeWidget->setRootIsDecorated(isDecorated);
}

void BaseTreeWidget::setSelectionMode(QString name)
{
    // The names stand in the order of Qt's SelectionMode values, so the index is the mode:
    // "ExtendedSelection" is at 3 and becomes mode 3. Reordering the list would select wrong
    // modes. An unknown name changes nothing.
    static const char *const names[] = {"NoSelection", "SingleSelection", "MultiSelection", "ExtendedSelection",
                                        "ContiguousSelection"};
    for (int i = 0; i < 5 && treeWidget; ++i) {
        if (name == QLatin1String(names[i]))
            treeWidget->setSelectionMode(QAbstractItemView::SelectionMode(i));
    }
}

void BaseTreeWidget::search(QVariantMap searchMap)
{
    if (treeWidget)
        treeWidget->filterByText(searchMap.value(QStringLiteral("text")).toString(), 0);
}

// ---- signals of the trees ----------------------------------------------------------------------------

void BaseTreeWidget::onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // When the current item becomes null, as after clearing the tree, the first signal is sent and
    // itemSelected is not. An item without an id is reported as 0.
    const QPointer<BaseTreeWidget> alive(this);
    emit onCurrentItemChanged(current, previous);
    // A handler that reloads the tree frees the item: only the item still
    // current (a live one) is read. One that closed the form deleted the
    // component with it.
    if (alive && current && treeWidget && treeWidget->currentItem() == current)
        emit itemSelected(current->data(0, ItemIdRole).toULongLong(), treeWidget->currentColumn());
}

void BaseTreeWidget::onItemClicked(QTreeWidgetItem *favoritesItem, int column)
{
    // Clicking the item that is already current causes no currentItemChanged from the tree. This
    // sends the signal again in that case, with null as the previous item.
    Q_UNUSED(column)
    if (treeWidget && favoritesItem && favoritesItem == treeWidget->currentItem())
        emit onCurrentItemChanged(favoritesItem, nullptr);
}

void BaseTreeWidget::onItemActivated(QTreeWidgetItem *item, int column)
{
    if (item)
        emit itemActivated(item->data(0, ItemIdRole).toULongLong(), column);
}

void BaseTreeWidget::on_itemPressed(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (simplifiedMode || !item || !treeWidget || item->data(0, GroupBoxRole).toString() == QLatin1String("groupBoxItem"))
        return;
    // The main tree and the nested trees each keep their own selection. Clearing from the main
    // tree down and then selecting in the tree that owns the item leaves one selected item across
    // them all; in the other order the new selection would be lost.
    treeWidget->clearTreeSelectionDown(treeWidget);
    if (auto *owner = qobject_cast<AdvancedTreeWidget *>(item->treeWidget())) {
        owner->clearSelection();
        owner->setSelectedItem(item, 0);
    }
    emit on_itemSelectionChanged();
}

void BaseTreeWidget::on_itemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    // The first receiver of the tree's change: the check handling comes
    // after it and is told when the handler freed the changed item.
    freedInChange = nullptr;
    dataChangedFlag = true;
    // clear() and deleteItem raise this counter, so a different value after the signal means that
    // the handler freed items, possibly the one that changed.
    const quint64 before = itemsFreed;
    const QPointer<BaseTreeWidget> alive(this);
    emit dataChanged(true);
    // The object is tested first because itemsFreed is a member. The stored pointer may be
    // dangling by now; itemChecked compares its address and does not read through it.
    if (alive && itemsFreed != before)
        freedInChange = item;
}

void BaseTreeWidget::itemChecked(QTreeWidgetItem *itemChecked, int column)
{
    // A form's handler of each change ("data changed") may reload the tree
    // or close the form: the item of a change whose handler freed items is
    // not read, and the walk ends once a handler freed items.
    if (itemChecked && itemChecked == freedInChange) {
        freedInChange = nullptr;
        return;
    }
    // Check marks spread for column 1 alone. Checking an item checks everything below it and every
    // ancestor. Clearing it clears everything below, and its parent too once no child of the
    // parent is checked.
    if (column != 1 || !itemChecked || !treeWidget)
        return;
    const QPointer<BaseTreeWidget> alive(this);
    const quint64 freed = itemsFreed;
    const auto gone = [&alive, freed, this] { return !alive || itemsFreed != freed; };
    // A partly checked item takes this branch as well and spreads a full check mark.
    if (itemChecked->checkState(1) != Qt::Unchecked) {
        for (int i = 0; i < itemChecked->childCount(); ++i) {
            QTreeWidgetItem *child = itemChecked->child(i);
            child->setCheckState(1, Qt::Checked);
            if (gone())
                return;
            // Setting a state that the child already has sends no signal, so the slot would not
            // run for it. The direct call walks the child's subtree in that case too.
            this->itemChecked(child, 1);
            if (gone())
                return;
        }
        // Disconnected for the way up: checking a parent would otherwise call this slot for it and
        // check all its children. With parent "P" over "a" and "b", checking "a" checks "P" and
        // leaves "b" as it is.
        disconnect(treeWidget, &QTreeWidget::itemChanged, this, &BaseTreeWidget::itemChecked);
        for (QTreeWidgetItem *up = itemChecked->parent(); up; up = up->parent()) {
            up->setCheckState(1, Qt::Checked);
            // Leaves the loop and not the method, so that the slot is connected again below if the
            // component still exists.
            if (gone())
                break;
        }
        if (!alive)
            return;
        connect(treeWidget, &QTreeWidget::itemChanged, this, &BaseTreeWidget::itemChecked, Qt::UniqueConnection);
        checkHandlerConnected = true;
    } else {
        for (int i = 0; i < itemChecked->childCount(); ++i) {
            QTreeWidgetItem *child = itemChecked->child(i);
            child->setCheckState(1, Qt::Unchecked);
            if (gone())
                return;
            this->itemChecked(child, 1);
            if (gone())
                return;
        }
        if (QTreeWidgetItem *parent = itemChecked->parent()) {
            // Example: "P" has "a" and "b", both checked. Clearing "a" finds "b" checked and keeps
            // "P"; clearing "b" afterwards finds none and clears "P". That change calls this slot
            // for "P" through the connection, which carries it further up.
            for (int i = 0; i < parent->childCount(); ++i) {
                if (parent->child(i)->checkState(1) == Qt::Checked)
                    return;
            }
            parent->setCheckState(1, Qt::Unchecked);
        }
    }
}

// Sets the top-level items that are not disabled. Children follow through itemChecked, which
// requires that it is connected and that the column is 1.
void BaseTreeWidget::checkOrUncheckAllItems(bool checked, int column)
{
    if (!simplifiedMode || column < 0 || !treeWidget)
        return;
    // A handler of a change may reload the tree or close the form: the
    // walk ends there.
    const QPointer<BaseTreeWidget> alive(this);
    const quint64 freed = itemsFreed;
    // The object's existence is tested first, since the other conditions read its members; they
    // are tested again before each item because each change can run a handler.
    for (int i = 0; alive && itemsFreed == freed && treeWidget && i < treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = treeWidget->topLevelItem(i);
        if (!item->isDisabled())
            item->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void BaseTreeWidget::connectToHandleItemChecked(bool needHandle)
{
    if (!simplifiedMode || !treeWidget)
        return;
    // The unique connection makes repeated calls with true harmless: without it each change would
    // be handled several times. The request has no effect outside simplified mode.
    if (needHandle)
        connect(treeWidget, &QTreeWidget::itemChanged, this, &BaseTreeWidget::itemChecked, Qt::UniqueConnection);
    else
        disconnect(treeWidget, &QTreeWidget::itemChanged, this, &BaseTreeWidget::itemChecked);
    checkHandlerConnected = needHandle;
}

void BaseTreeWidget::haveDataChanges(bool *_isDataChanged)
{
    // The flag is raised by moved items, changed item data and child events of the tree. Loading
    // rows can raise it too, because setting data on an item already in the tree counts as a
    // change; setDataChanged(false) lowers it.
    if (_isDataChanged)
        *_isDataChanged = dataChangedFlag;
}

void BaseTreeWidget::setDataChanged(bool haveChanges)
{
    dataChangedFlag = haveChanges;
}

QVariant BaseTreeWidget::getValue(const QString &name, const QString &param) const
{
    // The cast is needed because getAllItemsData is not const, although it only reads the trees.
    // Other names go to the base class.
    if (name == QLatin1String("baseTreeWidgetAllItemsData"))
        return const_cast<BaseTreeWidget *>(this)->getAllItemsData();
    return ObjectWidget::getValue(name, param);
}

BaseTreeWidgetCreator::BaseTreeWidgetCreator()
{
    setObjectName(QStringLiteral("BaseTreeWidgetCreator"));
    objectClass = QStringLiteral("baseTreeWidget");
    objectDescription = codecText("Простое дерево групп");
    objectIconName = QStringLiteral("components/components_base_tree_widget");
    objectGroup = codecText("Таблицы");
}

ObjectBase *BaseTreeWidgetCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseTreeWidget(properties);
}
