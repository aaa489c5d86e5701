// The list window of a hierarchical dictionary: the groups tree beside the
// table, and the form's view modes.
#include "treetable/dicttreetablewindow.h"

#include "controller/basecontroller.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "groupstree/basegroupstree.h"
#include "table/basetable.h"

#include "log.h"
#include "systemutils.h"
#include "objectbasetemplate.h"

#include <QAction>
#include <QActionGroup>
#include <QLayout>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using zvcontroller::codecText;

namespace {

const zvcontainers::CreatorPlace dictTreeTableWindowPlace(false, 64,
                                                          &zvcontainers::makeCreator<DictTreeTableWindowCreator>);

ObjectBaseTemplate *childOfClass(ObjectBaseTemplate *node, const char *objectClass)
{
    if (!node)
        return nullptr;
    for (ObjectBaseTemplate *child : node->getAllChildObjectTemplates()) {
        if (child && child->getObjectClass() == QLatin1String(objectClass))
            return child;
    }
    return nullptr;
}

bool openedInEditor(const ObjectBase *object)
{
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(object->getAllProperties(), QStringLiteral("openInTemplateEditor")));
    return p && p->value.toBool();
}

} // namespace

DictTreeTableWindow::DictTreeTableWindow(const ObjectPropertyList &properties)
    : DictTableWindow(properties)
{
    setObjectName(QStringLiteral("DictTreeTableWindow"));
    buildModeActions();
    routeRecordActions();
}

DictTreeTableWindow::~DictTreeTableWindow() = default;

QString DictTreeTableWindow::treeObjectName()
{
    return codecText("ДеревоГруппСправочника");
}

QString DictTreeTableWindow::treeDataSourceObjectName()
{
    return codecText("ИсточникДанныхГруппСправочника");
}

QString DictTreeTableWindow::getObjectClassAlias() const
{
    return codecText("ОкноИерархическогоСправочника");
}

void DictTreeTableWindow::setObjectTemplate(ObjectBaseTemplate *_objectTemplate)
{
    // The groups tree and its data source are children of the template like
    // the table: the tree's data source reads the same dictionary as the
    // list's (the business logic's data source template gives its
    // properties). A template opened for editing is kept as it was read.
    if (_objectTemplate && !openedInEditor(this) && !childOfClass(_objectTemplate, "baseGroupsTree")) {
        auto *source = new ObjectBaseTemplate();
        source->setObjectName(treeDataSourceObjectName());
        source->setObjectType(QStringLiteral("dataSource"));
        source->setObjectClass(QStringLiteral("baseDataSource"));
        if (ObjectBaseTemplate *main = childOfClass(_objectTemplate, "baseDataSource")) {
            for (const ObjectPropertyPointer &property : main->getObjectProperties())
                source->addObjectProperty(property, false);
        }
        _objectTemplate->addChildObjectTemplate(source);
        auto *tree = new ObjectBaseTemplate();
        tree->setObjectName(treeObjectName());
        tree->setObjectType(QStringLiteral("widget"));
        tree->setObjectClass(QStringLiteral("baseGroupsTree"));
        _objectTemplate->addChildObjectTemplate(tree);
    }
    DictTableWindow::setObjectTemplate(_objectTemplate);
}

void DictTreeTableWindow::buildModeActions()
{
    QToolBar *bar = getToolBar();
    if (!bar)
        return;
    // The view modes are a drop-down "Вид" beside "Обновить": the bar of a
    // hierarchy is long (groups, moves, deletion marks) and its end goes
    // behind the bar's overflow button in a window of the usual width.
    auto *menu = new QMenu(bar);
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("viewModesButton"));
    button->setText(codecText("Вид"));
    button->setToolTip(codecText("Дерево и список, список, иерархия или иерархический список"));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    QAction *before = nullptr;
    const QList<QAction *> onBar = bar->actions();
    for (int i = 0; i < onBar.size(); ++i) {
        if (onBar.at(i)->objectName() == QLatin1String("actionRefresh") && i + 1 < onBar.size())
            before = onBar.at(i + 1);
    }
    if (before)
        bar->insertWidget(before, button);
    else
        bar->addWidget(button);
    modeActions = new QActionGroup(this);
    modeActions->setExclusive(true);
    const struct
    {
        const char *name;
        const char *text;
        void (DictTreeTableWindow::*slot)();
    } modes[] = {
        {"actionExplorerMode", "Дерево и список", &DictTreeTableWindow::setExplorerMode},
        {"actionListMode", "Список", &DictTreeTableWindow::setListMode},
        {"actionHierarchyMode", "Иерархия", &DictTreeTableWindow::setHierarchyMode},
        {"actionHierarchicalListMode", "Иерархический список", &DictTreeTableWindow::setHierarchicalListMode},
    };
    for (const auto &mode : modes) {
        QAction *action = menu->addAction(codecText(mode.text));
        action->setObjectName(QLatin1String(mode.name));
        action->setCheckable(true);
        modeActions->addAction(action);
        connect(action, &QAction::triggered, this, mode.slot);
    }
    if (QAction *first = bar->findChild<QAction *>(QStringLiteral("actionExplorerMode")))
        first->setChecked(true);
}

void DictTreeTableWindow::refreshWidget()
{
    const QPointer<DictTreeTableWindow> alive(this);
    DictTableWindow::refreshWidget();
    if (!alive)
        return;
    if (!openedInEditor(this))
        bindTree();
}

void DictTreeTableWindow::bindTree()
{
    if (groupsTree)
        return;
    groupsTree = qobject_cast<BaseGroupsTree *>(
        zvcontroller::objectByName(this, QStringLiteral("baseGroupsTree"), QStringLiteral("*")));
    treeDataSource = qobject_cast<BaseDataSource *>(
        zvcontroller::objectByName(this, QStringLiteral("baseDataSource"), treeDataSourceObjectName()));
    controller = qobject_cast<BaseController *>(
        zvcontroller::objectByName(this, QStringLiteral("baseController"), QStringLiteral("*")));
    if (!groupsTree || !treeDataSource) {
        ZV_LOG(Log::Messages) << "DictTreeTableWindow::No groups tree or its data source for" << getObjectName();
        return;
    }
    // The tree asks its own data source for the groups and reports the
    // chosen group to the controller, which restricts the list.
    ObjectBase::makeAutoConnections(groupsTree, treeDataSource, QString());
    if (controller)
        ObjectBase::makeAutoConnections(groupsTree, controller, QString());
    groupsTree->connectCallHandlers(false);
    treeDataSource->connectCallHandlers(false);
    if (controller) {
        controller->connectCallHandlers(false);
        if (BaseDataSource *list = getDataSource())
            connect(list, &BaseDataSource::selectItem, controller,
                    QOverload<DBSerial, int>::of(&BaseController::itemSelected), Qt::UniqueConnection);
    }
    // In the hierarchical list the table's own group rows lead up and down
    // the hierarchy: an activated group (a parent above the rows, or a
    // group among them) shows that group's level.
    if (controller && getTable())
        connect(getTable(), &BaseTable::groupSelected, this, &DictTreeTableWindow::showListGroup,
                Qt::UniqueConnection);
    // A reload of the table in its tree mode reloads the tree's current level.
    if (getTable())
        connect(getTable(), &BaseTable::refreshTree, groupsTree.data(), &BaseGroupsTree::refreshCurrentGroup,
                Qt::UniqueConnection);
    // A record of the tree double-clicked (the tree shows records in
    // "Иерархия"); a group opens and closes as in any tree. Enter comes to
    // the window's keys.
    if (QTreeWidget *tree = groupsTree->tree())
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
            if (item && !item->data(0, BaseGroupsTree::GroupMarkRole).toBool())
                treeRecordActivated(item->data(0, BaseGroupsTree::IdRole).toULongLong(), isReadOnly());
        });
    groupsTree->setBaseGroupsTreeStretchLastSection(true);
    connect(groupsTree.data(), QOverload<DBSerial, int>::of(&BaseGroupsTree::itemSelected), this,
            &DictTreeTableWindow::updateRecordActions, Qt::UniqueConnection);
    placeInSplitter();
    // The window was refreshed before the tree was joined: load it now.
    treeDataSource->refreshDataSource();
    updateModeActions();
}

void DictTreeTableWindow::placeInSplitter()
{
    QWidget *central = getWidgetForChilds();
    QWidget *treeWidget = groupsTree ? groupsTree->getWidget() : nullptr;
    QWidget *tableWidget = getTable() ? getTable()->getWidget() : nullptr;
    if (!central || !treeWidget || !tableWidget || splitter)
        return;
    splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("dictTreeTableSplitter"));
    splitter->setChildrenCollapsible(false);
    if (QLayout *layout = central->layout()) {
        layout->removeWidget(treeWidget);
        layout->removeWidget(tableWidget);
        layout->addWidget(splitter);
    }
    splitter->addWidget(treeWidget);
    splitter->addWidget(tableWidget);
    // Widgets put into a shown window are shown by hand.
    splitter->show();
    treeWidget->show();
    tableWidget->show();
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
}

void DictTreeTableWindow::updateModeActions()
{
    if (!controller)
        return;
    const QMap<QString, bool> map = controller->getViewModeFeaturesMap();
    const bool treeShown = !map.value(QStringLiteral("isInListViewMode"))
                           && !map.value(QStringLiteral("isInHierarchicalListViewMode"));
    const bool listShown = !map.value(QStringLiteral("isInHierarchyViewMode"));
    if (groupsTree && groupsTree->getWidget())
        groupsTree->getWidget()->setVisible(treeShown);
    if (getTable() && getTable()->getWidget())
        getTable()->getWidget()->setVisible(listShown);
    // The hierarchical list is the table in its tree mode: the groups from
    // the top down to the shown one stand above that group's rows.
    if (getTable())
        getTable()->setShowTree(map.value(QStringLiteral("isInHierarchicalListViewMode"))
                                && groupsTree && groupsTree->hasHierarchyFields());
    QToolBar *bar = getToolBar();
    if (!bar)
        return;
    const struct
    {
        const char *feature;
        const char *action;
    } modes[] = {{"isInExplorerViewMode", "actionExplorerMode"},
                 {"isInListViewMode", "actionListMode"},
                 {"isInHierarchyViewMode", "actionHierarchyMode"},
                 {"isInHierarchicalListViewMode", "actionHierarchicalListMode"}};
    for (const auto &mode : modes) {
        if (map.value(QLatin1String(mode.feature))) {
            if (QAction *action = bar->findChild<QAction *>(QLatin1String(mode.action)))
                action->setChecked(true);
        }
    }
}

// The controller's mode switches give the list its selection without
// loading it (the views are told what to show); the window loads it.
void DictTreeTableWindow::reloadList()
{
    if (BaseDataSource *list = getDataSource())
        list->refresh();
    updateRecordActions();
}

void DictTreeTableWindow::showTreeGroup()
{
    // The list shows the group chosen in the tree (the top level without one).
    if (!controller)
        return;
    const DBSerial group = groupsTree && groupsTree->hasHierarchyFields()
                               ? (groupsTree->getCurrentItemGroupMark() ? groupsTree->getCurrentRowId()
                                                                        : groupsTree->getCurrentItemParentId())
                               : 0;
    controller->groupSelected(group);
    updateRecordActions();
}

void DictTreeTableWindow::setExplorerMode()
{
    if (controller) {
        controller->setNoHiddenMode();
        showTreeGroup();
    }
    updateModeActions();
}

void DictTreeTableWindow::setListMode()
{
    // Every record below the root.
    if (controller) {
        controller->setTreeHiddenMode(true);
        reloadList();
    }
    updateModeActions();
}

void DictTreeTableWindow::setHierarchyMode()
{
    if (controller) {
        controller->setListHiddenMode(true);
        showTreeGroup();
    }
    updateModeActions();
}

void DictTreeTableWindow::setHierarchicalListMode()
{
    // The hierarchy in one list: the level of the group shown so far (the
    // tree's, or the list's own), the groups above it over its rows; a group
    // activated goes down into it, a group above goes up.
    if (controller) {
        const DBSerial group = getDataSource() ? getDataSource()->getCurrentGroupId() : 0;
        controller->setHierarchicalMode();
        updateModeActions();
        showListGroup(group);
        return;
    }
    updateModeActions();
}

void DictTreeTableWindow::showListGroup(DBSerial groupId)
{
    if (!controller || !controller->getViewModeFeaturesMap().value(QStringLiteral("isInHierarchicalListViewMode")))
        return;
    // The tree keeps up, so that the explorer view comes back on the same
    // group.
    if (groupsTree && groupsTree->hasHierarchyFields() && groupId != 0)
        groupsTree->scrollToItem(groupId, -1);
    // The data source's current group ends the chain of groups above the
    // rows (read again when the rows come) and takes the records added here.
    if (getDataSource())
        getDataSource()->setCurrentGroupId(groupId);
    controller->groupSelected(groupId);
}

void DictTreeTableWindow::openGroup(DBSerial groupId)
{
    if (controller && controller->getViewModeFeaturesMap().value(QStringLiteral("isInHierarchicalListViewMode"))) {
        showListGroup(groupId);
        return;
    }
    if (groupsTree && groupsTree->hasHierarchyFields() && groupId != 0)
        groupsTree->scrollToItem(groupId, -1);
    DictTableWindow::openGroup(groupId);
}

bool DictTreeTableWindow::inHierarchyMode() const
{
    return controller && groupsTree && controller->getViewModeFeaturesMap().value(QStringLiteral("isInHierarchyViewMode"));
}

DBSerial DictTreeTableWindow::getCurrentObjectId() const
{
    // With the list hidden the record is the one chosen in the tree.
    if (inHierarchyMode()) {
        const DBSerial id = groupsTree->getCurrentRowId();
        return id == groupsTree->getRootObjectId() ? 0 : id;
    }
    return DictTableWindow::getCurrentObjectId();
}

bool DictTreeTableWindow::treeHasFocus() const
{
    // The widget of the window that had the focus last (the window need not
    // be the active one).
    QWidget *tree = groupsTree ? groupsTree->tree() : nullptr;
    QWidget *window = getWidget() ? getWidget()->window() : nullptr;
    QWidget *focused = window ? window->focusWidget() : nullptr;
    return tree && focused && (focused == tree || tree->isAncestorOf(focused));
}

DBSerial DictTreeTableWindow::chosenObjectId() const
{
    if (!inHierarchyMode() && !(groupsTree && groupsTree->getWidget() && groupsTree->getWidget()->isVisible()
                                 && treeHasFocus()))
        return DictTableWindow::getCurrentObjectId();
    const DBSerial id = groupsTree->getCurrentRowId();
    return id == groupsTree->getRootObjectId() ? 0 : id;
}

void DictTreeTableWindow::treeRecordActivated(DBSerial objectId, bool readOnly)
{
    if (objectId == 0)
        return;
    if (isSelectMode()) {
        acceptSelection();
        return;
    }
    openRecord(objectId, readOnly);
}

int DictTreeTableWindow::processKeyPress(int key, int modifiers)
{
    // With the list hidden, Enter opens the tree's record (the hidden list's
    // current record is not the one the user sees).
    const bool plain = (modifiers & ~int(Qt::KeypadModifier)) == 0;
    if (plain && !isSelectMode() && inHierarchyMode() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        editRecord();
        return 3;
    }
    // The Delete key deletes the record the user sees, the tree's.
    if (plain && inHierarchyMode() && key == Qt::Key_Delete) {
        deleteRecord();
        return 3;
    }
    if (inHierarchyMode() && key == Qt::Key_D
        && (modifiers & ~int(Qt::KeypadModifier)) == int(Qt::ControlModifier)) {
        copyRecord();
        return 3;
    }
    return DictTableWindow::processKeyPress(key, modifiers);
}

void DictTreeTableWindow::updateRecordActions()
{
    if (!inHierarchyMode())
        return;
    const bool haveRow = getCurrentObjectId() != 0;
    for (const char *name : {"actionEdit", "actionView"}) {
        if (QAction *action = getAction(QLatin1String(name)))
            action->setEnabled(haveRow && (qstrcmp(name, "actionView") == 0 || !isReadOnly()));
    }
    // Not offered where the rights refuse it (as on the list).
    if (QAction *action = getAction(QStringLiteral("actionDelete")))
        action->setEnabled(haveRow && !isReadOnly() && hasRight("DELETE"));
    if (QAction *action = getAction(QStringLiteral("actionCopy")))
        action->setEnabled(haveRow && mayAdd());
}

void DictTreeTableWindow::routeRecordActions()
{
    // The record commands of the command bar act on the tree's record in
    // the hierarchy mode, on the list's otherwise.
    const struct
    {
        const char *name;
        void (DictTreeTableWindow::*slot)();
    } commands[] = {{"actionAdd", &DictTreeTableWindow::addRecord},
                    {"actionCopy", &DictTreeTableWindow::copyRecord},
                    {"actionEdit", &DictTreeTableWindow::editRecord},
                    {"actionView", &DictTreeTableWindow::viewRecord},
                    {"actionDelete", &DictTreeTableWindow::deleteRecord},
                    {"actionMoveToGroup", &DictTreeTableWindow::moveRecords}};
    for (const auto &command : commands) {
        QAction *action = getAction(QLatin1String(command.name));
        if (!action)
            continue;
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, command.slot);
    }
}

void DictTreeTableWindow::addRecord()
{
    if (inHierarchyMode() && getDataSource()) {
        // The new record goes into the tree's group (the chosen record's
        // group when a record is chosen).
        const DBSerial group = groupsTree->getCurrentItemGroupMark() ? groupsTree->getCurrentRowId()
                                                                     : groupsTree->getCurrentItemParentId();
        getDataSource()->setCurrentGroupId(group == groupsTree->getRootObjectId() ? 0 : group);
    }
    onAdd();
}

void DictTreeTableWindow::copyRecord()
{
    if (!inHierarchyMode()) {
        onCopy();
        return;
    }
    const DBSerial id = getCurrentObjectId();
    if (id != 0 && mayAdd())
        openRecord(0, false, false, id);
}

void DictTreeTableWindow::editRecord()
{
    if (!inHierarchyMode()) {
        onEdit();
        return;
    }
    const DBSerial id = getCurrentObjectId();
    if (id != 0)
        openRecord(id, isReadOnly());
}

void DictTreeTableWindow::viewRecord()
{
    if (!inHierarchyMode()) {
        onView();
        return;
    }
    const DBSerial id = getCurrentObjectId();
    if (id != 0)
        openRecord(id, true);
}

void DictTreeTableWindow::moveRecords()
{
    // The tree's record in "Иерархия", else the list's chosen ones.
    const QList<DBSerial> ids = inHierarchyMode() ? QList<DBSerial>{getCurrentObjectId()} : getSelectedObjectIds();
    if (getDataSource() && !isReadOnly() && !ids.isEmpty() && !ids.contains(0) && getDataSource()->isHierarchical())
        getDataSource()->moveItemsToGroup(ids);
}

void DictTreeTableWindow::deleteRecord()
{
    if (!inHierarchyMode()) {
        onDelete();
        return;
    }
    // The tree's record, refused at once as the list's would be.
    const DBSerial id = getCurrentObjectId();
    if (id == 0 || !systemUtils || deleteRefused())
        return;
    if (systemUtils->showQuestionMessage(deleteQuestion({id}), QString(), QString(), QString(), QStringList(), 0, 4,
                                         true)
        == 0)
        return;
    if (deleteRecords({id}) && groupsTree)
        groupsTree->refreshCurrentGroup();
}

ZV_DEFINE_CONTAINER_CREATOR(DictTreeTableWindowCreator, "dictTreeTableWindow", "Окно иерархического справочника",
                            "components/components_base_main_window", "Окна", new DictTreeTableWindow(properties))
