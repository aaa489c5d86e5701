// The tree view component: properties, rows, items by id, the current item,
// check-state propagation, filter, header and icons.
#include "tree/basetreeview.h"

#include "containers/containers_p.h"
#include "fieldshelper/fieldshelper.h"
#include "objectguihelper/objectguihelper.h"
#include "tree/basetreemodel.h"

#include "advancedtreewidget.h"
#include "hierarchicalheader.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QCryptographicHash>
#include <QHeaderView>
#include <QMetaEnum>
#include <QRegExp>

using zvcontainers::addValueProperty;
using zvcontainers::codecText;

namespace {

// Registration passes a pointer to this function instead of a creator object, so nothing is
// constructed at the point where the constant below is initialised.
ObjectBaseCreator *makeBaseTreeViewCreator()
{
    return new BaseTreeViewCreator();
}

// Among the first creators: the start-up's project dialog shows its
// projects in a tree before the other creators are loaded.
const bool registered = [] {
    // The call sits in the initialiser of a constant so that it runs during static initialisation,
    // without any function of this file being called first.
    ObjectBaseCreator::registerInternalCreatorFactory(true, 21, &makeBaseTreeViewCreator);
    return true;
}();

// The position of a name is the numeric value of QAbstractItemView::DragDropMode, from NoDragDrop
// = 0 to InternalMove = 4. getProperties indexes the array by mode and refreshWidget turns a found
// position back into a mode, so reordering it would change what stored settings mean.
const char *const dragDropModeNames[] = {"NoDragDrop", "DragOnly", "DropOnly", "DragDrop", "InternalMove"};

// Reads the form that textOfSize writes: "(15, 15)" gives captures 1 and 4 as 15 and 15, while
// captures 2 and 3 only take optional spaces around the comma. "(24,24)" is accepted too; a text
// without the parentheses or with a sign gives 0 by 0.
QSize sizeFromText(const QString &text)
{
    QRegExp pattern(QStringLiteral("^\\((\\d+)( *)?,( *)?(\\d+)\\)$"), Qt::CaseSensitive, QRegExp::RegExp2);
    if (!pattern.exactMatch(text))
        return QSize(0, 0);
    return QSize(pattern.cap(1).toInt(), pattern.cap(4).toInt());
}

// The counterpart of sizeFromText. The itemsIconSize property goes out through this function and
// comes back through that one, so the two formats have to change together.
QString textOfSize(const QSize &size)
{
    return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

} // namespace

// Builds the view and its model, wires their signals to this component and only then takes in the
// properties. The model is a child of the view and is destroyed with it.
BaseTreeView::BaseTreeView(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseTreeView"));
    treeView = new AdvancedTreeView(nullptr, QStringLiteral("advancedTreeWidget"));
    if (styleHelper)
        styleHelper->setStyleSheet(treeView, QStringLiteral("BaseTreeView"));
    treeModel = new BaseTreeModel(treeView);
    // setModel creates the view's selection model, so it has to come before the two connections to
    // selectionModel() below. Setting another model later would bring a new selection model
    // without those connections.
    treeView->setModel(treeModel);
    treeView->setDragEnabled(true);
    treeView->setAcceptDrops(internalMoveMode);
    // In Qt this call sets the drag and the accept-drops switches as well, so the mode has the
    // last word over the two lines before it: DragOnly leaves dragging on and dropping off until
    // refreshWidget reads another mode.
    treeView->setDragDropMode(QAbstractItemView::DragOnly);
    treeView->setSortingEnabled(false);
    // The icon size of the property's default until a refresh reads it.
    treeView->setIconSize(QSize(15, 15));
    connect(treeView, &QAbstractItemView::pressed, this, &BaseTreeView::onPressed);
    connect(treeView, &QAbstractItemView::clicked, this, &BaseTreeView::onClicked);
    connect(treeView, &QAbstractItemView::doubleClicked, this, &BaseTreeView::itemDoubleClicked);
    connect(treeView, &QAbstractItemView::activated, this, &BaseTreeView::onActivated);
    connect(treeView, &QTreeView::expanded, this, &BaseTreeView::onExpanded);
    connect(treeView, &QTreeView::collapsed, this, &BaseTreeView::onCollapsed);
    // Goes through the method instead of a plain connect, so that checkHandlingConnected agrees
    // with the real connection from the start.
    connectToHandleItemChecked(true);
    connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &BaseTreeView::onCurrentChanged);
    connect(treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BaseTreeView::onSelectionChanged);
    connect(treeModel, &BaseTreeModel::itemMoved, this,
            [this](quint64 itemId, quint64 groupId) { emit itemMoved(itemId, groupId); });
    treeView->installEventFilter(this);
    // Comes last, so that the view, the model and the connections already exist when the
    // properties are taken in.
    ObjectWidget::setProperties(properties);
}

// The view is a separate widget and may already be gone, hence the test. deleteLater puts its
// destruction off to the event loop, so a view still in the middle of delivering an event is not
// destroyed under it.
BaseTreeView::~BaseTreeView()
{
    if (treeView)
        treeView->deleteLater();
}

// Watches the view itself: a child object added to it or removed from it counts as a data change.
// The event is then passed to the base class, whose answer decides whether it goes on to the view.
bool BaseTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        dataChangedFlag = true;
        emit dataChanged(true);
    }
    return ObjectWidget::eventFilter(watched, event);
}

QString BaseTreeView::getObjectClassAlias() const
{
    return codecText("Дерево");
}

ObjectPropertyList BaseTreeView::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    // The range test protects the array access; a mode outside 0 to 4 is reported as text instead
    // of being used as an index.
    const QString modeName = dragDropMode >= 0 && dragDropMode <= 4 ? QLatin1String(dragDropModeNames[dragDropMode])
                                                                    : QStringLiteral("Out of range");
    addValueProperty(this, list, "baseTreeWidgetSortEnable", treeView ? treeView->isSortingEnabled() : false,
                     "Автоматическая сортировка", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetHeaderHidden", treeView ? treeView->isHeaderHidden() : false,
                     "Скрыть заголовок", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetSimplifiedMode", simplifiedMode, "Упрощенный режим", false, group,
                     "bool");
    addValueProperty(this, list, "baseTreeWidgetGroupsMode", groupsMode, "Отображения в виде дерева групп", false,
                     group, "bool");
    addValueProperty(this, list, "baseTreeWidgetInternalMoveMode", internalMoveMode,
                     "Возможность переноса элементов внутри дерева", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetDragDropMode", modeName, "Режим Drag'n'Drop", 1, group, "string");
    addValueProperty(this, list, "baseTreeWidgetStretchLastSection", stretchLastSection,
                     "Растяжение последней колонки на всё доступное место", false, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetExpandItems", expandItems,
                     "Свойство раскрытия групповых элементов дерева", true, group, "bool");
    addValueProperty(this, list, "needToAutoCheckToDepth", needToAutoCheckToDepth,
                     "Свойство проброса установки галки в глубину", true, group, "bool");
    addValueProperty(this, list, "needToAutoUncheckToDepth", needToAutoUncheckToDepth,
                     "Свойство проброса снятия галки в глубину", true, group, "bool");
    addValueProperty(this, list, "needToAutoCheckInHeight", needToAutoCheckInHeight,
                     "Свойство проброса установки галки в высоту", true, group, "bool");
    addValueProperty(this, list, "needToAutoUncheckInHeight", needToAutoUncheckInHeight,
                     "Свойство проброса снятия галки в высоту", true, group, "bool");
    addValueProperty(this, list, "baseTreeWidgetExpandToDepthLevel", expandToDepthLevel,
                     "Уровень раскрытия групповых элементов дерева", -1, group, "integer");
    addValueProperty(this, list, "itemsIconSize", textOfSize(treeView ? treeView->iconSize() : QSize(15, 15)),
                     "Размер иконки элементов", textOfSize(QSize(15, 15)), group, "string");
    return list;
}

ObjectPropertyList BaseTreeView::getFastConnectionSignalProperties() const
{
    ObjectPropertyList list = ObjectWidget::getFastConnectionSignalProperties();
    const QString group = getObjectClassAlias();
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("itemSelected(DBSerial,int)"),
                                            codecText("Сигнал выбора записи"),
                                            codecText("Возникает при выборе записи"), group, true, true);
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("onCurrentItemChanged(QModelIndex,QModelIndex)"),
                                            codecText("Сигнал изменения текущей записи"),
                                            codecText("Возникает при изменении текущей записи"), group, true, true);
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("itemActivated(DBSerial,int)"),
                                            codecText("Сигнал активации записи"),
                                            codecText("Возникает при активации записи"), group, true, true);
    return list;
}

QWidget *BaseTreeView::getWidget() const
{
    return treeView.data();
}

// The destructor asks for the same deletion. Qt allows deleteLater to be called repeatedly on one
// object, which is still deleted once.
void BaseTreeView::destructWidget()
{
    if (treeView)
        treeView->deleteLater();
}

QSharedPointer<ObjectQVariantProperty> BaseTreeView::ownProperty(const QString &name) const
{
    return widgetProperty(name);
}

// Brings view and model in line with the stored properties. Steps depend on each other: columns
// come before rows, the simplified mode before the choice of row loader, and sorting before the
// current item is looked up. A property that is absent mostly leaves the present setting alone;
// the icon size instead falls back to 15 by 15.
void BaseTreeView::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (!treeView)
        return;
    QList<int> hiddenColumns;
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetColumns"))) {
        const QByteArray text = property->value.toString().toUtf8();
        const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
        // The digest only serves to notice a changed text. With the same text the columns are left
        // as they are, so repeated refreshes neither rebuild them nor undo changes made since.
        if (digest != columnsHash) {
            treeModel->clearColumns();
            const QVariantList columns = systemUtils ? systemUtils->variantListFromJson(QString::fromUtf8(text))
                                                     : QVariantList();
            for (int i = 0; i < columns.size(); ++i) {
                const QVariantMap column = columns.at(i).toMap();
                const QString caption = column.value(QStringLiteral("caption")).toString();
                // Key 336 is BaseTreeModel::DataRole, so the column's name is kept under that
                // role, while the caption is what addColumn gets as its first argument.
                QHash<int, QVariant> data{{1, caption}, {336, column.value(QStringLiteral("name"))}};
                treeModel->addColumn(caption, data);
                if (!column.value(QStringLiteral("visible"), true).toBool())
                    hiddenColumns << i;
            }
            columnsHash = digest;
        }
    }
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetSimplifiedMode")))
        simplifiedMode = property->value.toBool();
    if (simplifiedMode) {
        treeView->setObjectName(QStringLiteral("advancedGroupTreeView"));
        treeModel->simplifiedMode = true;
    }
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetGroupsMode")))
        groupsMode = property->value.toBool();
    if (groupsMode)
        treeView->setObjectName(QStringLiteral("advancedGroupsTreeView"));
    const auto moveProperty = ownProperty(QStringLiteral("baseTreeWidgetInternalMoveMode"));
    const auto modeProperty = ownProperty(QStringLiteral("baseTreeWidgetDragDropMode"));
    if (moveProperty || modeProperty) {
        // When both properties are present the mode name wins, because it is read second and
        // recomputes internalMoveMode. Example: a true move flag first gives mode 4, then the name
        // "DragOnly" sets the mode to 1 and internalMoveMode to false.
        if (moveProperty) {
            internalMoveMode = moveProperty->value.toBool();
            dragDropMode = internalMoveMode ? QAbstractItemView::InternalMove : QAbstractItemView::DragOnly;
        }
        if (modeProperty) {
            const QByteArray name = modeProperty->value.toString().toUtf8();
            // Set before the search, so a name that is not in the table ends up as DragOnly.
            dragDropMode = QAbstractItemView::DragOnly;
            for (int i = 0; i < 5; ++i) {
                if (name == dragDropModeNames[i])
                    dragDropMode = i;
            }
            internalMoveMode = dragDropMode == QAbstractItemView::InternalMove;
        }
        // Relies on the order of the enum: DropOnly (2), DragDrop (3) and InternalMove (4) accept
        // drops, NoDragDrop (0) and DragOnly (1) do not.
        treeView->setAcceptDrops(dragDropMode >= QAbstractItemView::DropOnly);
        treeModel->rootDropEnabled = dragDropMode == QAbstractItemView::InternalMove;
        treeView->setDragDropMode(QAbstractItemView::DragDropMode(dragDropMode));
    }
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetStretchLastSection"))) {
        stretchLastSection = property->value.toBool();
        treeView->header()->setStretchLastSection(stretchLastSection);
    }
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetExpandItems")))
        expandItems = property->value.toBool();
    if (const auto property = ownProperty(QStringLiteral("needToAutoCheckToDepth")))
        needToAutoCheckToDepth = property->value.toBool();
    if (const auto property = ownProperty(QStringLiteral("needToAutoUncheckToDepth")))
        needToAutoUncheckToDepth = property->value.toBool();
    if (const auto property = ownProperty(QStringLiteral("needToAutoCheckInHeight")))
        needToAutoCheckInHeight = property->value.toBool();
    if (const auto property = ownProperty(QStringLiteral("needToAutoUncheckInHeight")))
        needToAutoUncheckInHeight = property->value.toBool();
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetExpandToDepthLevel")))
        expandToDepthLevel = property->value.toInt();
    if (const auto property = ownProperty(QStringLiteral("itemsIconSize")))
        treeView->setIconSize(sizeFromText(property->value.toString()));
    else
        treeView->setIconSize(QSize(15, 15));
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetOnlyLocalMoved")))
        treeModel->onlyLocalMoved = property->value.toBool();
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetRows"))) {
        const QByteArray text = property->value.toString().toUtf8();
        const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
        // Rows are loaded again only when the property's text has changed. Rows that were added or
        // edited through the methods below therefore survive a refresh with the same text; clear()
        // empties the hash to force a new load.
        if (digest != rowsHash) {
            const QVariantList rows = systemUtils ? systemUtils->variantListFromJson(QString::fromUtf8(text))
                                                  : QVariantList();
            if (simplifiedMode)
                addRowsToSimplifiedTree(rows);
            else
                addRowsToTree(rows, true);
            rowsHash = digest;
        }
    }
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetSortEnable"))) {
        treeModel->sortEnabled = property->value.toBool();
        treeModel->sort(0, Qt::AscendingOrder);
    }
    // The saved current item is found by comparing cell texts and data, so the rows have to be
    // loaded by now.
    loadCurrentItemFromProperty();
    // Read after the rows have been loaded, because the mark belongs to the model's present
    // content: without groups the top level shows no expand controls.
    treeView->setRootIsDecorated(treeModel->haveGroups);
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetHeaderHidden")))
        treeView->setHeaderHidden(property->value.toBool());
    // A negative level opens everything. Otherwise the level counts from 0 at the top: 0 opens the
    // top-level items, so that their children show, and 1 opens those children as well.
    if (expandItems) {
        if (expandToDepthLevel < 0)
            treeView->expandAll();
        else
            treeView->expandToDepth(expandToDepthLevel);
    }
    // The list is filled only when the columns were rebuilt in this pass. On other refreshes it is
    // empty, and a column shown or hidden in the meantime keeps its state.
    for (int column : hiddenColumns)
        treeView->setColumnHidden(column, true);
    refreshWidgetFinished();
}

// ---- view settings -----------------------------------------------------------------------------------

void BaseTreeView::haveDataChanges(bool *_isDataChanged)
{
    if (_isDataChanged)
        *_isDataChanged = dataChangedFlag;
}

// Changes the flag silently, without the dataChanged signal, so a form can reset it after saving
// and not be told of a new change.
void BaseTreeView::setDataChanged(bool haveChanges)
{
    dataChangedFlag = haveChanges;
}

void BaseTreeView::clear()
{
    treeModel->clear();
    // A stored digest has 16 bytes, so an empty hash matches no text. The next refreshWidget
    // therefore loads columns and rows from the properties again, even if their texts are the same
    // as before.
    columnsHash.clear();
    rowsHash.clear();
    dataChangedFlag = true;
    emit dataChanged(true);
}

void BaseTreeView::resizeColumnToContents(int column)
{
    if (treeView)
        treeView->resizeColumnToContents(column);
}

void BaseTreeView::setStretchLastSection(bool needToStretch)
{
    stretchLastSection = needToStretch;
    if (treeView)
        treeView->header()->setStretchLastSection(needToStretch);
}

void BaseTreeView::setRootIsDecorated(bool isDecorated)
{
    if (treeView)
        treeView->setRootIsDecorated(isDecorated);
}

// The sort is asked for whether the setting goes on or off, since the flag alone does not move any
// row. refreshWidget does the same with its property.
void BaseTreeView::setSortEnable(bool isSortEnable)
{
    treeModel->sortEnabled = isSortEnable;
    treeModel->sort(0, Qt::AscendingOrder);
}

// The comparison is exact and case-sensitive: "DESC" sorts descending, while "desc", an empty text
// or anything else sorts ascending.
void BaseTreeView::setSorts(int column, QString order)
{
    treeModel->sort(column, order == QLatin1String("DESC") ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// A depth of 0 or more is applied whatever the settings say. A negative one opens the whole tree,
// but only while expandItems is on; otherwise the call does nothing.
void BaseTreeView::expandToDepth(int depth)
{
    if (!treeView)
        return;
    if (depth >= 0)
        treeView->expandToDepth(depth);
    else if (expandItems)
        treeView->expandAll();
}

// Switches the reaction to the model's change notices on or off. handleItemChecked turns it off
// while it writes check marks of related items, which would otherwise start the same handling
// again for each of them.
void BaseTreeView::connectToHandleItemChecked(bool needHandle)
{
    // The unique connection makes repeated calls with true harmless: without it each further call
    // would add a connection, and one check would be handled several times.
    if (needHandle)
        connect(treeModel, &QAbstractItemModel::dataChanged, this, &BaseTreeView::onDataChanged,
                Qt::UniqueConnection);
    else
        disconnect(treeModel, &QAbstractItemModel::dataChanged, this, &BaseTreeView::onDataChanged);
    // Hidden items produce no notice from the model, so checkOrUncheckAllItems has to consult this
    // copy of the connection's state by itself.
    checkHandlingConnected = needHandle;
}

// ---- rows --------------------------------------------------------------------------------------------

void BaseTreeView::addRowsToTree(QVariantList rowsList, bool allowedResetModel)
{
    // In simplified mode the other loader takes over and allowedResetModel has no effect.
    if (simplifiedMode) {
        addRowsToSimplifiedTree(rowsList);
        return;
    }
    treeModel->addRowsToTree(rowsList, allowedResetModel);
    if (treeView) {
        if (styleHelper)
            styleHelper->refreshStyleSheet(treeView);
        // Only the first column is fitted here; the simplified variant adjusts all columns
        // instead.
        treeView->resizeColumnToContents(0);
    }
}

void BaseTreeView::addRowsToSimplifiedTree(QVariantList rowsList)
{
    treeModel->addRowsToSimplifiedTree(rowsList);
    if (treeView) {
        if (styleHelper)
            styleHelper->refreshStyleSheet(treeView);
        FieldsHelper::resizeAllColumnsToContents(treeView, false, 250);
    }
}

void BaseTreeView::removeRowsFromTree(QVariantList rowsList)
{
    treeModel->removeRowsByName(rowsList);
    if (!simplifiedMode && treeView)
        treeView->resizeColumnToContents(0);
}

void BaseTreeView::removeRowsFromSimplifiedTree(QVariantList rowsList)
{
    treeModel->removeRowsByName(rowsList);
}

// An empty map and a negative index are ignored without notice. Unlike setTopLevelItemData, this
// works in simplified mode too.
void BaseTreeView::insertTopLevelItem(int index, QVariantMap rowMap)
{
    if (!treeView || rowMap.isEmpty() || index < 0)
        return;
    treeModel->insertTopLevelItem(index, rowMap);
}

void BaseTreeView::setTopLevelItemData(int index, QVariantMap rowMap)
{
    if (!treeView || rowMap.isEmpty() || simplifiedMode)
        return;
    treeModel->setTopLevelItemData(index, rowMap);
}

QVariantList BaseTreeView::getRowsFromTree()
{
    return treeModel->getRowsFromTree();
}

// Gives one map for each top-level item. The model's list holds the hidden items as well, after
// the shown ones, so filtered-out items are part of the answer.
QVariantList BaseTreeView::getAllItemsData()
{
    QVariantList result;
    for (TreeModelItem *item : treeModel->getTopLevelItems())
        result.append(treeModel->getItemDataMap(item));
    return result;
}

QVariant BaseTreeView::getAllItemDataByItemId(QVariant id)
{
    return treeModel->getItemDataMap(treeModel->findItemById(id.toULongLong()));
}

// The role is an offset from Qt::UserRole (256), not a full role number: 70 reads role 326, which
// is NameRole, and 100 reads 356, which is VisibleRole. Built-in roles such as the display text
// cannot be reached with an offset of 0 or more. An unknown id gives an invalid value.
QVariant BaseTreeView::getItemDataByItemId(QVariant id, int column, int role)
{
    TreeModelItem *item = treeModel->findItemById(id.toULongLong());
    return item ? item->value(column, Qt::UserRole + role) : QVariant();
}

// Takes the role as an offset from Qt::UserRole, as getItemDataByItemId does, so a value written
// with some offset is read back with the same one.
void BaseTreeView::setItemDataByItemId(QVariant id, int column, int role, QVariant data)
{
    TreeModelItem *item = treeModel->findItemById(id.toULongLong());
    if (!item)
        return;
    // A hidden item has no row and hence no valid index, so its value is written straight into the
    // node. Views and listeners are not told in that case.
    const QModelIndex index = treeModel->indexOfItem(item, column);
    if (index.isValid())
        treeModel->setData(index, data, Qt::UserRole + role);
    else
        item->setValue(column, Qt::UserRole + role, data);
}

// Collects one index for each column of the item's row, the same shape that getCurrentMimeData
// builds for the current row. A hidden item has no valid indexes, so the model then gets an empty
// list.
QVariantMap BaseTreeView::getMimeDataById(DBSerial id)
{
    TreeModelItem *item = treeModel->findItemById(id);
    if (!item || treeModel->columnCount() == 0)
        return QVariantMap();
    QModelIndexList indexes;
    for (int c = 0; c < treeModel->columnCount(); ++c) {
        const QModelIndex index = treeModel->indexOfItem(item, c);
        if (index.isValid())
            indexes << index;
    }
    return treeModel->getMimeDataMap(indexes);
}

QVariantMap BaseTreeView::getCurrentMimeData()
{
    if (!treeView || !treeView->currentIndex().isValid())
        return QVariantMap();
    const QModelIndex current = treeView->currentIndex();
    QModelIndexList indexes;
    for (int c = 0; c < treeModel->columnCount(); ++c)
        indexes << treeModel->index(current.row(), c, current.parent());
    return treeModel->getMimeDataMap(indexes);
}

// ---- header and icons --------------------------------------------------------------------------------

void BaseTreeView::addFieldsHeaderItem(QVariantMap columnMap, int &columnsCount,
                                       QList<QStandardItem *> &fieldsHeaderItems)
{
    auto *cell = new QStandardItem(columnMap.value(QStringLiteral("name")).toString());
    cell->setData(-1, HierarchicalHeaderRoles::SortNumberRole);
    // The recursion goes depth first and shares one columnsCount, so the number grows over the
    // whole header and not just for this branch.
    QList<QStandardItem *> children;
    for (const QVariant &child : columnMap.value(QStringLiteral("childs")).toList())
        addFieldsHeaderItem(child.toMap(), columnsCount, children);
    // Only cells without children stand for real columns. A caption A over B and C, followed by a
    // plain D, gives 3: B, C and D count, A does not.
    if (children.isEmpty())
        ++columnsCount;
    // Each child takes row 0 of a new column under its parent, so siblings stand side by side. The
    // parent cell owns them from here on, which is why only the cell itself goes into the caller's
    // list.
    for (QStandardItem *child : children)
        cell->insertColumn(cell->columnCount(), QList<QStandardItem *>{child});
    fieldsHeaderItems.append(cell);
}

void BaseTreeView::setHierarchicalColumns(QVariantList _columns)
{
    if (!treeView)
        return;
    // The special header is created at the first call and reused afterwards. Both objects are
    // children of the view, and setHeader makes the view use the new header in place of its own.
    if (!headerView) {
        headerView = new HierarchicalHeaderView(Qt::Horizontal, treeView);
        headerModel = new HierarchicalHeaderModel(treeView);
        headerView->setHorizontalModel(headerModel);
        treeView->setHeader(headerView);
    }
    // The cells are built in full before the header model is emptied, because the number of leaf
    // columns is known only after the whole description has been walked.
    int count = 0;
    QList<QStandardItem *> cells;
    for (const QVariant &column : _columns)
        addFieldsHeaderItem(column.toMap(), count, cells);
    headerModel->clear();
    headerModel->setColumnCount(count);
    for (int i = 0; i < cells.size(); ++i)
        headerModel->setItem(0, i, cells.at(i));
    resizeColumnsToContents();
}

void BaseTreeView::resizeColumnsToContents()
{
    if (!treeView)
        return;
    for (int i = 0; i < treeModel->columnCount(); ++i)
        treeView->resizeColumnToContents(i);
}

void BaseTreeView::setAdditionalIconsByItemId(DBSerial id, QVariant additionalIconsData, QString mainIcon)
{
    if (TreeModelItem *item = treeModel->findItemById(id))
        treeModel->setAdditionalIcons(item, additionalIconsData, mainIcon);
}

// ---- current item and selection ------------------------------------------------------------------------

QVariantList BaseTreeView::getCurrentItem()
{
    // One entry for each column, with the keys "text" and "data". setCurrentItem compares against
    // just these keys and saveCurrentItemToProperty stores the list, so renaming a key would keep
    // saved items from being found again.
    QVariantList result;
    if (!treeView || !treeView->currentIndex().isValid())
        return result;
    const QModelIndex current = treeView->currentIndex();
    for (int c = 0; c < treeModel->columnCount(); ++c) {
        const QModelIndex cell = treeModel->index(current.row(), c, current.parent());
        result.append(QVariantMap{{QStringLiteral("text"), cell.data(Qt::DisplayRole).toString()},
                                  {QStringLiteral("data"), cell.data(BaseTreeModel::NameRole)}});
    }
    return result;
}

QVariantMap BaseTreeView::getCurrentItemData()
{
    if (!treeView)
        return QVariantMap();
    return treeModel->getItemDataMap(treeModel->itemFromIndex(treeView->currentIndex()));
}

int BaseTreeView::getCurrentItemId()
{
    if (!treeView || !treeView->currentIndex().isValid())
        return 0;
    const QModelIndex current = treeView->currentIndex();
    // The id is read from column 0 whichever cell is current. With no current item the answer is
    // 0, the same number that stands for the top level in itemMoved.
    return current.sibling(current.row(), 0).data(BaseTreeModel::ItemIdRole).toInt();
}

// Reads the current cell itself, so the answer belongs to the column that is current, where
// getCurrentItemId goes to column 0. Without a current item it is 0, not an invalid value.
QVariant BaseTreeView::getCurrentItemInternalId()
{
    if (!treeView || !treeView->currentIndex().isValid())
        return QVariant(0);
    return treeView->currentIndex().data(BaseTreeModel::InternalIdRole);
}

bool BaseTreeView::getCurrentItemGroupMark()
{
    if (!treeView || !treeView->currentIndex().isValid())
        return false;
    // A missing settings map or a missing isGroup key both end as false, since the conversions of
    // an invalid value give an empty map and false.
    return treeView->currentIndex().data(BaseTreeModel::ItemSettingsRole).toMap().value(QStringLiteral("isGroup")).toBool();
}

QVariantMap BaseTreeView::getCurrentItemRowData(int column)
{
    if (!treeView || !treeView->currentIndex().isValid())
        return QVariantMap();
    const QModelIndex current = treeView->currentIndex();
    return current.sibling(current.row(), column).data(BaseTreeModel::NameRole).toMap();
}

QVariant BaseTreeView::getCurrentItemText(int column)
{
    if (!treeView || !treeView->currentIndex().isValid())
        return QVariant(QVariantMap());
    const QModelIndex current = treeView->currentIndex();
    return current.sibling(current.row(), column).data(Qt::DisplayRole);
}

// The row is counted within the current item's own parent; -1 means that nothing is current.
int BaseTreeView::getCurrentTopLevelItemRow()
{
    if (!treeView || !treeView->currentIndex().isValid())
        return -1;
    return treeView->currentIndex().row();
}

void BaseTreeView::setCurrentItem(int row)
{
    if (!treeView)
        return;
    const QModelIndex index = treeModel->index(row, 0);
    if (index.isValid())
        treeView->setCurrentIndex(index);
}

void BaseTreeView::setCurrentItem(QVariantList columnsData)
{
    setCurrentItem(columnsData, QModelIndex());
}

// Searches the shown rows below parentIndex depth first: a row is tested, then everything under
// it, then the next row. The first match becomes the current cell and ends the search at every
// level; without a match the current item stays as it was.
bool BaseTreeView::setCurrentItem(QVariantList columnsData, QModelIndex parentIndex)
{
    if (!treeView)
        return false;
    const int rows = treeModel->rowCount(parentIndex);
    // Entries beyond the model's columns are ignored, and so are columns beyond the entries. An
    // empty list gives 0 columns, so nothing can match.
    const int columns = qMin(columnsData.size(), treeModel->columnCount());
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const QVariantMap m = columnsData.at(j).toMap();
            const QModelIndex cell = treeModel->index(i, j, parentIndex);
            // One matching cell is enough for the row: with entries for columns 0 and 1, a row
            // that agrees only in column 1 is taken, and its cell in column 1 becomes current.
            // Both text and data have to agree within that cell.
            if (cell.data(Qt::DisplayRole) == m.value(QStringLiteral("text"))
                && cell.data(BaseTreeModel::NameRole) == m.value(QStringLiteral("data"))) {
                treeView->setCurrentIndex(cell);
                return true;
            }
        }
        // Children hang under the index in column 0, so that index is the parent for the next
        // level.
        if (setCurrentItem(columnsData, treeModel->index(i, 0, parentIndex)))
            return true;
    }
    return false;
}

// The slow search of findIndexById: it tests this row and then its shown descendants, depth first.
// The id is compared in column 0, while the index handed back lies in the requested column.
QModelIndex BaseTreeView::findIndexBelow(const QModelIndex &index, quint64 id, int column) const
{
    if (!index.isValid())
        return QModelIndex();
    if (index.sibling(index.row(), 0).data(BaseTreeModel::ItemIdRole).toULongLong() == id)
        return index.sibling(index.row(), column);
    // Row counts and child indexes are asked of column 0, the column that carries the children,
    // even when the caller wants another one.
    const QModelIndex first = index.sibling(index.row(), 0);
    for (int j = 0; j < treeModel->rowCount(first); ++j) {
        const QModelIndex found = findIndexBelow(treeModel->index(j, column, first), id, column);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

// Only the rows the model shows count; the id index finds the item at once
// and the answer is its index when it has a place in the view.
QModelIndex BaseTreeView::findIndexById(quint64 id, int column) const
{
    // A column outside the model ends the search early with an invalid index. The setters by id
    // test for that, so a wrong column or an unknown id makes them do nothing.
    if (column < 0 || column >= treeModel->columnCount())
        return QModelIndex();
    TreeModelItem *item = treeModel->findItemById(id);
    const QModelIndex direct = treeModel->indexOfItem(item, column);
    if (direct.isValid())
        return direct;
    // The first item of that id is hidden; a shown one may follow.
    for (int i = 0; i < treeModel->rowCount(); ++i) {
        const QModelIndex found = findIndexBelow(treeModel->index(i, column), id, column);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

// Works for shown items only: a hidden one has no index, and the current item then remains
// unchanged.
void BaseTreeView::setCurrentItemById(DBSerial itemId)
{
    const QModelIndex index = findIndexById(itemId, 0);
    if (treeView && index.isValid())
        treeView->setCurrentIndex(index);
}

void BaseTreeView::setCurrentItemById(QVariant itemId)
{
    setCurrentItemById(DBSerial(itemId.toULongLong()));
}

void BaseTreeView::setCurrentItemText(int column, QString text)
{
    if (!treeView || !treeView->currentIndex().isValid())
        return;
    const QModelIndex current = treeView->currentIndex();
    treeModel->setData(current.sibling(current.row(), column), text, Qt::DisplayRole);
}

void BaseTreeView::setCurrentItemIcon(int column, QString path)
{
    if (!treeView || !treeView->currentIndex().isValid())
        return;
    const QModelIndex current = treeView->currentIndex();
    treeModel->setData(current.sibling(current.row(), column), styleHelper ? styleHelper->getIcon(path) : QIcon(),
                       Qt::DecorationRole);
}

void BaseTreeView::setCurrentItemRowData(int column, QVariantMap rowData)
{
    if (!treeView || !treeView->currentIndex().isValid())
        return;
    const QModelIndex current = treeView->currentIndex();
    treeModel->setData(current.sibling(current.row(), column), rowData, BaseTreeModel::NameRole);
}

// Stores the list of getCurrentItem as JSON text and creates the property if it is not there yet.
// loadCurrentItemFromProperty reads it back at each refresh. With nothing current an empty list is
// stored, which later matches no row.
void BaseTreeView::saveCurrentItemToProperty()
{
    const QString text = systemUtils ? systemUtils->variantListToJson(getCurrentItem(), true) : QString();
    if (const auto property = ownProperty(QStringLiteral("baseTreeWidgetCurrentRow")))
        property->value = text;
    else
        addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetCurrentRow"), text)));
}

void BaseTreeView::loadCurrentItemFromProperty()
{
    const auto property = ownProperty(QStringLiteral("baseTreeWidgetCurrentRow"));
    if (!property || property->value.isNull() || !systemUtils)
        return;
    // The second argument selects the searching overload that starts at the top level; the index
    // is not the item to be chosen.
    setCurrentItem(systemUtils->variantListFromJson(property->value.toString()), QModelIndex());
}

QVariantMap BaseTreeView::selectionRecord(const QModelIndex &index, int column) const
{
    const QModelIndex cell = index.sibling(index.row(), column);
    return QVariantMap{{QStringLiteral("text"), cell.data(Qt::DisplayRole)},
                       {QStringLiteral("rowData"), cell.data(BaseTreeModel::NameRole)},
                       {QStringLiteral("data"), cell.data(BaseTreeModel::DataRole)},
                       {QStringLiteral("id"), cell.data(BaseTreeModel::ItemIdRole)}};
}

QVariantMap BaseTreeView::getFirstSelectedItemData(int column)
{
    if (!treeView || column > treeModel->columnCount())
        return QVariantMap();
    QVariantMap result;
    // Qt's selectedRows lists only rows that are selected across all columns, so a selection of
    // single cells gives an empty map.
    for (const QModelIndex &index : treeView->selectionModel()->selectedRows(column)) {
        if (index.isValid())
            result = selectionRecord(index, column);
    }
    return result;
}

void BaseTreeView::scrollToCurrentItem(QString scrollHintStr)
{
    if (!treeView || !treeView->currentIndex().isValid())
        return;
    // Centring is the fallback: an empty or unknown hint, and "PositionAtCenter" itself, all leave
    // this value in place.
    QAbstractItemView::ScrollHint hint = QAbstractItemView::PositionAtCenter;
    if (scrollHintStr == QLatin1String("EnsureVisible"))
        hint = QAbstractItemView::EnsureVisible;
    else if (scrollHintStr == QLatin1String("PositionAtTop"))
        hint = QAbstractItemView::PositionAtTop;
    else if (scrollHintStr == QLatin1String("PositionAtBottom"))
        hint = QAbstractItemView::PositionAtBottom;
    treeView->scrollTo(treeView->currentIndex(), hint);
}

// ---- items by id ------------------------------------------------------------------------------------

void BaseTreeView::setItemTextByItemId(DBSerial id, int column, QString text)
{
    const QModelIndex index = findIndexById(id, column);
    if (index.isValid())
        treeModel->setData(index, text, Qt::DisplayRole);
}

void BaseTreeView::setItemRowDataByItemId(DBSerial id, int column, QVariantMap rowData)
{
    const QModelIndex index = findIndexById(id, column);
    if (index.isValid())
        treeModel->setData(index, rowData, BaseTreeModel::NameRole);
}

void BaseTreeView::setItemCheckStateByItemId(QVariant id, int column, int checkState)
{
    const QModelIndex index = findIndexById(id.toULongLong(), column);
    if (index.isValid())
        treeModel->setData(index, checkState, Qt::CheckStateRole);
}

void BaseTreeView::setItemFontByItemId(QVariant id, int column, QVariantMap fontPropertiesMap)
{
    const QModelIndex index = findIndexById(id.toULongLong(), column);
    if (!index.isValid())
        return;
    // Starts from the font the cell already has, so earlier changes are the base for the new ones.
    // A cell without a font starts from the application's default.
    const QVariant stored = index.data(Qt::FontRole);
    QFont font = stored.isValid() ? qvariant_cast<QFont>(stored) : QFont();
    ObjectGuiHelper::setFontFromMap(font, fontPropertiesMap);
    treeModel->setData(index, font, Qt::FontRole);
}

void BaseTreeView::setItemIconByItemId(DBSerial id, int column, QString path, bool isReloaded)
{
    const QModelIndex index = findIndexById(id, column);
    if (!index.isValid())
        return;
    // With isReloaded the icon is the named image with the overload mark painted over it;
    // otherwise it is the plain icon, or an empty one when there is no style helper.
    const QIcon icon = isReloaded ? BaseTreeModel::overloadIcon(path) : (styleHelper ? styleHelper->getIcon(path) : QIcon());
    treeModel->setData(index, icon, Qt::DecorationRole);
}

void BaseTreeView::expandItemById(DBSerial itemId)
{
    const QModelIndex index = findIndexById(itemId, 0);
    if (!treeView || !index.isValid())
        return;
    // An item shows only when all of its ancestors are open. The chain is built by climbing from
    // the item and prepending, so the topmost ancestor is opened first and the item itself last.
    QList<QModelIndex> chain;
    for (QModelIndex up = index; up.isValid(); up = up.parent())
        chain.prepend(up);
    for (const QModelIndex &step : chain)
        treeView->expand(step);
}

// ---- the view's signals -------------------------------------------------------------------------------

void BaseTreeView::onPressed(QModelIndex index)
{
    Q_UNUSED(index)
}

void BaseTreeView::onClicked(QModelIndex index)
{
    // A click on the current row is reported as a change of the current
    // item, as the tree widget does, so scripts hear every click.
    if (!treeView || !index.isValid())
        return;
    // Only row and parent are compared, so a click in another column of the current row counts as
    // well. The previous index is sent as invalid, which tells this report from a real change of
    // row; itemSelected is not sent from here.
    const QModelIndex current = treeView->currentIndex();
    if (current.isValid() && current.row() == index.row() && current.parent() == index.parent())
        emit onCurrentItemChanged(index, QModelIndex());
}

void BaseTreeView::onActivated(QModelIndex index)
{
    if (!index.isValid())
        return;
    // The id always comes from column 0, while the second value keeps the column that was actually
    // activated.
    emit itemActivated(index.sibling(index.row(), 0).data(BaseTreeModel::ItemIdRole).toULongLong(), index.column());
}

void BaseTreeView::onCurrentChanged(QModelIndex current, QModelIndex previous)
{
    // A handler that reloads the tree leaves the index naming a freed item:
    // a persistent index is let go by the model's reset. A handler that
    // chose another item had it report itself: this item is no longer the
    // current one, and telling it now would make it the form's again.
    // A handler may also close the form, its close deleting the component
    // at once: nothing of it is read afterwards.
    const QPersistentModelIndex place(current);
    const QPointer<BaseTreeView> alive(this);
    emit onCurrentItemChanged(current, previous);
    // The order of the tests matters: treeView is a member, so it may be read only after alive has
    // shown that the component still exists.
    if (alive && place.isValid() && treeView && treeView->currentIndex() == place)
        emit itemSelected(place.sibling(place.row(), 0).data(BaseTreeModel::ItemIdRole).toULongLong(),
                          place.column());
}

void BaseTreeView::onSelectionChanged(QItemSelection current, QItemSelection previous)
{
    emit itemSelectionChanged(current, previous);
}

void BaseTreeView::onExpanded(QModelIndex index)
{
    if (!needCheckCollapsedExpandedIcons || !index.isValid())
        return;
    const QModelIndex first = index.sibling(index.row(), 0);
    if (!first.isValid())
        return;
    const QPersistentModelIndex place(first);
    const QPointer<BaseTreeView> alive(this);
    emit afterExpanded(first.data(BaseTreeModel::ItemIdRole).toULongLong());
    // The handler may have reloaded the tree or deleted the component (see
    // onCurrentChanged).
    if (!alive || !place.isValid())
        return;
    // Example: an item with the icon path "folder" looks for the image "folder-expanded". If there
    // is no such image the item keeps its present icon.
    const QString name = QStringLiteral("%1-expanded").arg(place.data(BaseTreeModel::IconPathRole).toString());
    if (systemUtils && !systemUtils->getImage(name).isEmpty() && styleHelper) {
        // Written into the node and not through the model's setData, so opening a group raises no
        // change notice and does not mark the form's data as changed.
        if (TreeModelItem *item = treeModel->itemFromIndex(place))
            item->setValue(0, Qt::DecorationRole, styleHelper->getIcon(name));
    }
}

void BaseTreeView::onCollapsed(QModelIndex index)
{
    if (!needCheckCollapsedExpandedIcons || !index.isValid() || !styleHelper)
        return;
    const QModelIndex first = index.sibling(index.row(), 0);
    // Puts back the icon named by the plain path, undoing what onExpanded set. It too bypasses
    // setData, so closing a group is no data change.
    if (TreeModelItem *item = treeModel->itemFromIndex(first))
        item->setValue(0, Qt::DecorationRole, styleHelper->getIcon(first.data(BaseTreeModel::IconPathRole).toString()));
}

void BaseTreeView::propagateDown(TreeModelItem *item, int column, int state)
{
    // Hidden children count too; the values are written in place and the
    // view is told once for the whole subtree below.
    for (TreeModelItem *child : item->children) {
        // Enabled state plays no part here: a disabled child takes the new mark like the others.
        // The item the call starts from is not written, and telling the view is left to
        // handleItemChecked.
        child->setValue(column, Qt::CheckStateRole, state);
        propagateDown(child, column, state);
    }
}

// Receives the model's change notices while handling is connected. Every notice marks the data as
// changed; only a change of one single cell that names the check role goes on to
// handleItemChecked.
void BaseTreeView::onDataChanged(QModelIndex topLeftIndex, QModelIndex bottomRightIndex, QVector<int> roles)
{
    dataChangedFlag = true;
    const QPointer<BaseTreeView> alive(this);
    emit dataChanged(true);
    if (!alive)
        return;
    // A notice for a range of cells, or one with an empty role list, stops here. Without
    // haveChildCheckBoxLink each check mark stands alone and neither children nor parents follow.
    if (topLeftIndex != bottomRightIndex || !topLeftIndex.isValid() || !haveChildCheckBoxLink
        || !roles.contains(Qt::CheckStateRole))
        return;
    TreeModelItem *item = treeModel->itemFromIndex(topLeftIndex);
    if (!item)
        return;
    // The conversion to bool makes a partly checked cell (1) count as checked, so its relatives
    // are given 2.
    handleItemChecked(item, topLeftIndex.column(), topLeftIndex.data(Qt::CheckStateRole).toBool(), topLeftIndex);
}

// Tells the form of a check, then carries it down to all descendants and up to the ancestors, each
// direction and each state under its own switch. The item's own value must already be written. The
// index is invalid for a hidden item, which is how checkOrUncheckAllItems calls it.
void BaseTreeView::handleItemChecked(TreeModelItem *item, int column, bool checked, const QModelIndex &index)
{
    // Off for the whole method. The notice for the children below would come back as a single-cell
    // change if there is only one shown child, and each ancestor written by setData would start
    // its own handling and its own signal.
    connectToHandleItemChecked(false);
    // The numbers are Qt::Checked and Qt::Unchecked.
    const int state = checked ? 2 : 0;
    // The handler may reload or clear the tree (clear, addRowsToTree): the
    // item is found again by its handle afterwards, and when it is gone
    // nothing of it is touched (docs/zvmetagui-tree.md, "A check handler
    // that reloads the tree").
    const quint64 handle = item->handle;
    const bool shown = index.isValid();
    const QPointer<BaseTreeView> alive(this);
    // The id entry holds the NameRole value of the checked column, not the number stored under
    // ItemIdRole.
    emit itemCheckStateChanged(QVariantMap{{QStringLiteral("id"), item->value(column, BaseTreeModel::NameRole)}},
                               column, checked);
    // A handler that closed the form deleted the component with it.
    if (!alive)
        return;
    item = treeModel->itemByHandle(handle);
    if (!item) {
        // This early way out has to restore the connection as well, or later checks would go
        // unnoticed.
        connectToHandleItemChecked(true);
        return;
    }
    if ((needToAutoCheckToDepth && checked) || (needToAutoUncheckToDepth && !checked)) {
        if (!item->children.isEmpty()) {
            propagateDown(item, column, state);
            // One notice for the subtree: the first and the last shown child.
            // A hidden item shows no children, so there is nothing to tell.
            const QModelIndex first = shown ? treeModel->indexOfItem(item, 0) : QModelIndex();
            const int shownChildren = first.isValid() ? treeModel->rowCount(first) : 0;
            if (shownChildren > 0)
                emit treeModel->dataChanged(treeModel->index(0, column, first),
                                            treeModel->index(shownChildren - 1, column, first),
                                            QVector<int>{Qt::CheckStateRole});
        }
    }
    if ((needToAutoCheckInHeight && checked) || (needToAutoUncheckInHeight && !checked)) {
        // Walks from the parent to the top. Checking marks each ancestor. Unchecking clears an
        // ancestor only if none of its children is still checked: with A and B checked under G,
        // unchecking A leaves G at 2, and unchecking B afterwards sets G to 0 and goes on to G's
        // parent.
        for (TreeModelItem *up = item->parent; up; up = up->parent) {
            if (!checked) {
                bool anyChecked = false;
                for (TreeModelItem *child : up->children) {
                    // Hidden children are looked at too, so a checked item that a filter hides
                    // keeps its group checked. A partly checked child (1) does not.
                    if (child->value(column, Qt::CheckStateRole) == QVariant(2)) {
                        anyChecked = true;
                        break;
                    }
                }
                // Ends the climb, not just this step: an ancestor that stays checked is itself a
                // checked child of the next one, so nothing above it would change.
                if (anyChecked)
                    break;
            }
            const QModelIndex upIndex = treeModel->indexOfItem(up, column);
            // The ancestor has to be written before the loop moves up, because the next round
            // reads it as one of the children. One without an index is hidden and takes the value
            // directly.
            if (upIndex.isValid())
                treeModel->setData(upIndex, state, Qt::CheckStateRole);
            else
                up->setValue(column, Qt::CheckStateRole, state);
        }
    }
    connectToHandleItemChecked(true);
}

// Writes the top-level items only; deeper ones follow through handleItemChecked when the check
// link and the switches for that direction are on. Disabled items are passed over, and with
// processOnlyValidItems the hidden ones too.
void BaseTreeView::checkOrUncheckAllItems(bool checked, int column, bool processOnlyValidItems)
{
    if (column < 0)
        return;
    // Each item's check is told to the form, whose handler may reload the
    // tree: the items are kept by handle and looked up again one by one.
    // A handler that closes the form deletes the component: the walk ends.
    QList<quint64> handles;
    for (TreeModelItem *item : treeModel->getTopLevelItems())
        handles << item->handle;
    const QPointer<BaseTreeView> alive(this);
    for (quint64 handle : qAsConst(handles)) {
        if (!alive)
            return;
        TreeModelItem *item = treeModel->itemByHandle(handle);
        // Handles are never reused, so after a reload the remaining ones find nothing and are
        // skipped. Items created by the handler are not visited in this walk.
        if (!item)
            continue;
        if (!(item->flags & Qt::ItemIsEnabled))
            continue;
        if (processOnlyValidItems && !item->isVisible())
            continue;
        const QModelIndex index = treeModel->indexOfItem(item, column);
        if (index.isValid()) {
            // For a shown item the rest happens inside this call: the model's notice reaches
            // onDataChanged, which sets the flag and passes the check on.
            treeModel->setData(index, checked ? 2 : 0, Qt::CheckStateRole);
        } else {
            // A hidden item has no index for the model to report: its value
            // is written in place and handled as the model's notice would be,
            // the change flag included.
            item->setValue(column, Qt::CheckStateRole, checked ? 2 : 0);
            if (checkHandlingConnected) {
                dataChangedFlag = true;
                emit dataChanged(true);
                if (alive && haveChildCheckBoxLink)
                    handleItemChecked(item, column, checked, QModelIndex());
            }
        }
    }
}

// ---- filter -----------------------------------------------------------------------------------------

void BaseTreeView::search(QVariantMap searchMap)
{
    // Only the first column's text is searched. A map without "text" gives an empty filter text.
    treeModel->setFilter(0, Qt::DisplayRole, searchMap.value(QStringLiteral("text")).toString());
    // Opens the whole tree whatever expandToDepthLevel says, so that matches inside closed groups
    // come into view.
    if (expandItems && treeView)
        treeView->expandAll();
}

void BaseTreeView::filterByText(QString text, int column)
{
    treeModel->setFilter(column, Qt::DisplayRole, text);
}

void BaseTreeView::filterByRole(QString text, int column, int role)
{
    // Here the role is a full role number, not an offset as in getItemDataByItemId: filtering by
    // NameRole takes 326, while reading the same value there takes 70.
    treeModel->setFilter(column, role, text);
}

// ---- values by name -----------------------------------------------------------------------------------

QVariant BaseTreeView::getValue(const QString &name, const QString &param) const
{
    // The cast is needed because getAllItemsData is not const; it only collects maps from the
    // model. Other names are answered by the base class.
    if (name == QLatin1String("baseTreeWidgetAllItemsData"))
        return const_cast<BaseTreeView *>(this)->getAllItemsData();
    return ObjectWidget::getValue(name, param);
}

// Sets switches by name; a name that is not listed is ignored and not passed to the base class.
// The four needToAuto switches are also properties, so where such a property exists the next
// refreshWidget overwrites the value set here.
void BaseTreeView::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(param)
    const bool flag = value.toBool();
    // This switch has no counterpart among the properties that refreshWidget reads, so a refresh
    // leaves it as it was set here. The same holds for needCheckCollapsedExpandedIcons.
    if (name == QLatin1String("haveChildCheckBoxLink"))
        haveChildCheckBoxLink = flag;
    else if (name == QLatin1String("needToAutoCheckToDepth"))
        needToAutoCheckToDepth = flag;
    else if (name == QLatin1String("needToAutoUncheckToDepth"))
        needToAutoUncheckToDepth = flag;
    else if (name == QLatin1String("needToAutoCheckInHeight"))
        needToAutoCheckInHeight = flag;
    else if (name == QLatin1String("needToAutoUncheckInHeight"))
        needToAutoUncheckInHeight = flag;
    else if (name == QLatin1String("needCheckCollapsedExpandedIcons"))
        needCheckCollapsedExpandedIcons = flag;
}

// ---- creator ----------------------------------------------------------------------------------------

BaseTreeViewCreator::BaseTreeViewCreator()
{
    setObjectName(QStringLiteral("BaseTreeViewCreator"));
    objectClass = QStringLiteral("baseTreeView");
    objectDescription = codecText("Простое дерево групп view");
    objectIconName = QStringLiteral("components/components_base_tree_widget");
    objectGroup = codecText("Таблицы");
}

// Hands out a new component at each call and keeps no pointer to it, so its lifetime is up to the
// caller.
ObjectBase *BaseTreeViewCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseTreeView(properties);
}
