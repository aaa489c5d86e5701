/*
 * Shows modules and metabase objects as a checkable tree and converts the marks to and from a
 * ModuleFilter. Each show event rebuilds the tree: the module rows come first, because
 * selectedModules, taken from them, decides which component objects get a row. A click spreads its
 * mark through the branch, and a changed choice of modules rebuilds the component branches. Accept
 * walks the tree into a new filter, which isObjectChecked and getFilter read at the next build to
 * restore marks. Null objectHelper and systemUtils are tolerated: the first leaves the tree
 * without object rows, the second only drops the wait dialog.
 */
#include "modulediagramfilterwidget.h"

#include "itemdelegates.h"
#include "modulediagramwidgethelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One folder row of the tree: the purpose of the folder, the purpose of the objects in it, and
// whether it belongs to the service branch.
struct Folder
{
    bool service;
    const char *folder;
    const char *object;
};

// The order here is the order of the folders within their branch, since only the module rows are
// sorted.
const Folder Folders[] = {
    {false, "dict_tables", "dict_table"},       {false, "register_tables", "register_table"},
    {false, "function_tables", "function_table"}, {false, "procedures", "procedure"},
    {false, "options", "option"},               {false, "reports", "report"},
    {false, "subsystems", "subsystem"},         {false, "projects_settings", "project_settings"},
    {false, "common_types", "common_type"},     {false, "subscriptions", "subscription"},
    {true, "interface_types", "interface_type"}, {true, "table_types", "table_type"},
    {true, "field_types", "field_type"},        {true, "system_types", "system_type"},
    {true, "linked_types", "linked_type"},      {true, "base_types", "base_type"},
    {true, "color_schemes", "color_scheme"},
};

// The wait dialog of a build lets the GUI process events: the tree takes
// no click or key until it is whole (a click then rebuilt the branches
// under the loop that was still building them, and keys after it were
// undone by the build's last steps). It shows itself disabled meanwhile
// and keeps the keyboard focus it had.
class InputPause
{
public:
    // The members take the old state before the body disables the widget. The order matters for
    // focus, because disabling a focused widget makes Qt move or clear its focus.
    explicit InputPause(QWidget *widget)
        : widget(widget)
        , enabled(widget->isEnabled())
        , focused(widget->window()->focusWidget() == widget)
    {
        widget->setEnabled(false);
    }
    ~InputPause()
    {
        // Restores the former state instead of enabling outright, which makes nesting work:
        // buildComponentsList inside buildTree finds the tree disabled and leaves it so, and only
        // the outer pause enables it again.
        widget->setEnabled(enabled);
        // The widget must be enabled first, as a disabled one can't take the focus.
        if (focused)
            widget->setFocus(Qt::OtherFocusReason);
    }
    InputPause(const InputPause &) = delete;
    InputPause &operator=(const InputPause &) = delete;

private:
    QWidget *widget;
    bool enabled;
    bool focused;
};

void check(QTreeWidgetItem *item, bool on)
{
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

struct ModuleDiagramFilterWidget::Ui
{
    QTreeWidget *treeObjects;
    QPushButton *pbReset;
    QPushButton *pbAccept;
    QPushButton *pbCancel;
};

ModuleDiagramFilterWidget::ModuleDiagramFilterWidget(bool withAllItems, const QString &windowTitle,
                                                     const QString &acceptText, QSharedPointer<ModuleFilter> filter,
                                                     quint64 moduleId, QWidget *parent,
                                                     const QStringList &componentPurposes)
    : QWidget(parent)
    , ui(new Ui)
    , withAllItems(withAllItems)
    , componentPurposes(componentPurposes)
    , filter(filter)
{
    // Both argument types of applyDiagramFilter are registered so that queued connections can
    // carry them.
    qRegisterMetaType<ModuleDiagramFilterWidget::ReturnStatus>();
    qRegisterMetaType<QSharedPointer<ModuleFilter>>();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ModuleDiagramFilterWidget"));
    resize(500, 500);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(3);
    vertical->setContentsMargins(3, 3, 3, 3);
    ui->treeObjects = new QTreeWidget(this);
    ui->treeObjects->setObjectName(QStringLiteral("treeObjects"));
    ui->treeObjects->setColumnCount(1);
    ui->treeObjects->headerItem()->setText(0, QStringLiteral("1"));
    ui->treeObjects->header()->hide();
    vertical->addWidget(ui->treeObjects);
    auto *horizontal = new QHBoxLayout();
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    ui->pbReset = new QPushButton(QStringLiteral("Сбросить"), this);
    ui->pbReset->setObjectName(QStringLiteral("pbReset"));
    ui->pbAccept = new QPushButton(QStringLiteral("Применить"), this);
    ui->pbAccept->setObjectName(QStringLiteral("pbAccept"));
    ui->pbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ui->pbCancel->setObjectName(QStringLiteral("pbCancel"));
    horizontal->addWidget(ui->pbReset);
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontal->addWidget(ui->pbAccept);
    horizontal->addWidget(ui->pbCancel);
    vertical->addLayout(horizontal);
    setWindowTitle(QStringLiteral("Фильтр"));
    // Connects the on_pbReset_clicked, on_pbAccept_clicked and on_pbCancel_clicked slots by
    // matching object names, so the buttons need their parent and name before this call. Renaming
    // a button or a slot breaks its connection without a compile error. The tree's slot doesn't
    // follow the pattern and is connected by hand below.
    QMetaObject::connectSlotsByName(this);

    ui->pbReset->hide();
    setWindowTitle(windowTitle);
    ui->pbAccept->setText(acceptText);
    auto *captions = new LineEditDelegate(this);
    captions->setReadOnly(true);
    ui->treeObjects->setItemDelegateForColumn(0, captions);
    connect(ui->treeObjects, &QTreeWidget::clicked, this, &ModuleDiagramFilterWidget::on_treeViewClicked);
    // A starting module keeps selectedModules from being empty, so the first build doesn't replace
    // it with the ids of all modules.
    if (moduleId != 0)
        selectedModules.insert(moduleId);
}

ModuleDiagramFilterWidget::~ModuleDiagramFilterWidget()
{
    delete ui;
}

void ModuleDiagramFilterWidget::showResetButton()
{
    ui->pbReset->show();
}

// The tree is built from the current filter at each show event, so marks changed before a cancel
// don't survive to the next showing.
void ModuleDiagramFilterWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildTree();
}

void ModuleDiagramFilterWidget::buildTree()
{
    const InputPause pause(ui->treeObjects);
    ui->treeObjects->clear();
    // clear() has deleted the items behind these pointers; null tells buildComponentsList to
    // create the two branches anew.
    componentsRoot = nullptr;
    serviceComponentsRoot = nullptr;
    modulesRoot = new QTreeWidgetItem(ui->treeObjects, {QStringLiteral("Модули")});
    modulesRoot->setFlags(modulesRoot->flags() | Qt::ItemIsEditable);
    check(modulesRoot, true);
    modulesRoot->setData(0, KindRole, int(ModulesKind));
    createItemsForTypeObjectsChild(QStringLiteral("module"), QStringLiteral("modules"), modulesRoot);
    // With a filter the module rows carry its marks, and selectedModules must follow them before
    // the component branches are built. Without one, it keeps the starting module or the full set
    // of ids.
    if (filter)
        updateModuleList();
    buildComponentsList();
    ui->treeObjects->setColumnWidth(0, 230);
    ui->treeObjects->collapseAll();
    modulesRoot->setExpanded(true);
    modulesRoot->sortChildren(0, Qt::AscendingOrder);
}

// Runs both as the last part of buildTree and alone after a change of modules. In the second case
// the two branch rows stay and only their children are replaced.
void ModuleDiagramFilterWidget::buildComponentsList()
{
    const InputPause pause(ui->treeObjects);
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение данных"), 0);
    }
    if (componentsRoot) {
        removeItemsChild(componentsRoot);
    } else {
        componentsRoot = new QTreeWidgetItem(ui->treeObjects, {QStringLiteral("Компоненты")});
        componentsRoot->setFlags(componentsRoot->flags() | Qt::ItemIsEditable);
        check(componentsRoot, true);
        componentsRoot->setData(0, KindRole, int(ComponentsKind));
    }
    if (serviceComponentsRoot) {
        removeItemsChild(serviceComponentsRoot);
    } else {
        serviceComponentsRoot = new QTreeWidgetItem(ui->treeObjects, {QStringLiteral("Служебные компоненты")});
        serviceComponentsRoot->setFlags(componentsRoot->flags() | Qt::ItemIsEditable);
        check(serviceComponentsRoot, true);
        serviceComponentsRoot->setData(0, KindRole, int(ComponentsKind));
        // This purpose becomes the object name of the branch's node in the filter.
        serviceComponentsRoot->setData(0, PurposeRole, QStringLiteral("data_types"));
    }
    for (const Folder &f : Folders)
        createItemsForTypeObjects(QLatin1String(f.object), QLatin1String(f.folder),
                                  f.service ? serviceComponentsRoot : componentsRoot);
    // Must follow the loop: it clears the whole service branch, whatever marks isObjectChecked and
    // the "Все" rows got while the folders were built.
    setChecked(serviceComponentsRoot, Qt::Unchecked);
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

// Adds a folder row and its objects below the branch. An empty componentPurposes sets no limit;
// otherwise a folder whose object purpose is not in the list gets no row.
void ModuleDiagramFilterWidget::createItemsForTypeObjects(const QString &objectPurpose, const QString &folderPurpose,
                                                          QTreeWidgetItem *branch)
{
    if (!componentPurposes.isEmpty() && !componentPurposes.contains(objectPurpose))
        return;
    auto *folder = new QTreeWidgetItem(branch);
    folder->setText(0, objectHelper ? objectHelper->getObjectTypeAlias(folderPurpose) : folderPurpose);
    folder->setData(0, KindRole, branch->data(0, KindRole));
    folder->setData(0, ParentPurposeRole, QStringLiteral("root"));
    folder->setData(0, PurposeRole, folderPurpose);
    folder->setData(0, HasObjectsRole, true);
    check(folder, isObjectChecked(QStringLiteral("root"), folderPurpose, 0, 0));
    createItemsForTypeObjectsChild(objectPurpose, folderPurpose, folder);
    // A folder with no rows is marked as such, which later makes createFilterForItem add a
    // placeholder. The "Все" row counts as a child, so this happens only when withAllItems is off.
    if (folder->childCount() == 0) {
        folder->setData(0, HasObjectsRole, false);
        check(folder, false);
    }
    if (systemUtils)
        systemUtils->refreshWaitDialog(-1, true);
}

// Fills one folder, or the module branch, with a row per object. The kind of the folder row
// decides the treatment: component objects are limited to the selected modules, module rows are
// not.
void ModuleDiagramFilterWidget::createItemsForTypeObjectsChild(const QString &objectPurpose,
                                                               const QString &folderPurpose, QTreeWidgetItem *folder)
{
    ModuleDiagramWidgetHelper::insertPurposes(folderPurpose, objectPurpose);
    const int kind = folder->data(0, KindRole).toInt();
    QTreeWidgetItem *all = nullptr;
    if (kind == ComponentsKind && withAllItems) {
        all = new QTreeWidgetItem(folder, {QStringLiteral("Все")});
        all->setFlags(folder->flags() | Qt::ItemIsEditable);
        all->setData(0, KindRole, int(AllItemKind));
        all->setData(0, ParentPurposeRole, folderPurpose);
        all->setData(0, PurposeRole, objectPurpose);
        all->setData(0, HasObjectsRole, true);
        const QSharedPointer<ModuleComponentFilter> node = getFilter(folderPurpose);
        // Checked when the filter has no node for this folder or the node names whole modules;
        // unchecked when the node has an empty modulesList and so relies on single objects.
        check(all, !(node && node->modulesList.isEmpty()));
    }
    if (!objectHelper)
        return;
    const QList<ObjectHelper::ObjectInfo> objects = objectHelper->findObjectChilds(
        ObjectHelper::ObjectInfo(folderPurpose, 0, 0), ObjectHelper::ObjectInfo(objectPurpose, 0, 0), false);
    QSet<quint64> moduleIds;
    bool created = false;
    for (const ObjectHelper::ObjectInfo &object : objects) {
        const quint64 moduleId = quint64(object.moduleId);
        // For example, with modules 1 and 2 selected, an object of module 3 gets no row.
        if (kind == ComponentsKind && !selectedModules.contains(moduleId))
            continue;
        // For a module row the object id is itself the module id, the same value updateModuleList
        // collects.
        if (kind == ModulesKind)
            moduleIds.insert(quint64(object.objectId));
        auto *item = new QTreeWidgetItem(folder, {objectHelper->fillObjectCaption(object, false)});
        item->setFlags(folder->flags() | Qt::ItemIsEditable);
        item->setData(0, KindRole, kind);
        item->setData(0, ObjectIdRole, QVariant::fromValue<quint64>(quint64(object.objectId)));
        item->setData(0, ParentPurposeRole, folderPurpose);
        item->setData(0, PurposeRole, objectPurpose);
        item->setData(0, ModuleIdRole, QVariant::fromValue<quint64>(moduleId));
        check(item, isObjectChecked(folderPurpose, objectPurpose, quint64(object.objectId), moduleId));
        item->setData(0, HasObjectsRole, true);
        created = true;
    }
    // With no object row below it, "Все" would select nothing, so its mark is cleared.
    if (all && !created)
        check(all, false);
    // An empty selection means no module was chosen yet, and all of them count as selected; a
    // starting module or an earlier choice is kept.
    if (kind == ModulesKind && selectedModules.isEmpty())
        selectedModules = moduleIds;
    if (systemUtils)
        systemUtils->refreshWaitDialog(-1, true);
}

// Reads the selection anew from the marks of the module rows, the direct children of modulesRoot.
void ModuleDiagramFilterWidget::updateModuleList()
{
    selectedModules.clear();
    if (!modulesRoot)
        return;
    for (int i = 0; i < modulesRoot->childCount(); ++i)
        if (modulesRoot->child(i)->checkState(0) == Qt::Checked)
            selectedModules.insert(modulesRoot->child(i)->data(0, ObjectIdRole).toULongLong());
}

// Decides the mark of a new row, and the order of the tests is the rule: no filter checks
// everything, a module ticked since then overrides the filter, a list of modules decides by
// module, and only then do single objects count. What the filter doesn't mention is unchecked.
bool ModuleDiagramFilterWidget::isObjectChecked(const QString &folderPurpose, const QString &objectPurpose,
                                                quint64 objectId, quint64 moduleId) const
{
    if (!filter)
        return true;
    // The filter dates from before the click and may not know this module. If it was built for
    // modules 1 and 2 and the user ticks 3, the objects of 3 appear checked.
    if (newlyCheckedModules.contains(moduleId))
        return true;
    const QSharedPointer<ModuleComponentFilter> node = getFilter(folderPurpose);
    if (!node)
        return false;
    // With modulesList {1, 2} an object of module 1 is checked and one of module 3 is not,
    // whatever its own id.
    if (!node->modulesList.isEmpty())
        return node->modulesList.contains(moduleId);
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(node->childs))
        if (child && child->object == objectPurpose && child->parentObject == folderPurpose
            && child->objectId == objectId)
            return child->enabled;
    return false;
}

// Finds the node of a folder among the direct children of the filter's root, or the root itself
// for "root". Deeper nodes are not searched, and a null result means the filter says nothing of
// the folder.
QSharedPointer<ModuleComponentFilter> ModuleDiagramFilterWidget::getFilter(const QString &folderPurpose) const
{
    if (!filter || !filter->componentFilter)
        return QSharedPointer<ModuleComponentFilter>();
    if (folderPurpose == QLatin1String("root"))
        return filter->componentFilter;
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(filter->componentFilter->childs))
        if (child && child->object == folderPurpose)
            return child;
    return QSharedPointer<ModuleComponentFilter>();
}

void ModuleDiagramFilterWidget::on_treeViewClicked(QModelIndex _modelIndex)
{
    if (!_modelIndex.isValid())
        return;
    // Making the index current lets currentItem() return the item that belongs to it.
    ui->treeObjects->setCurrentIndex(_modelIndex);
    QTreeWidgetItem *item = ui->treeObjects->currentItem();
    if (!item)
        return;
    // The clicked row's mark goes to its whole branch before the module rows are read below.
    setChecked(item, item->checkState(0));
    if (item->data(0, KindRole).toInt() == ModulesKind) {
        const quint64 id = item->data(0, ObjectIdRole).toULongLong();
        if (item->checkState(0) == Qt::Checked)
            newlyCheckedModules.insert(id);
        else
            newlyCheckedModules.remove(id);
        // The component branches are built again only when the choice of
        // modules changed: a click on a module's name that leaves its mark
        // as it was would otherwise put back every mark the user had taken
        // off below "Компоненты".
        const QSet<quint64> before = selectedModules;
        updateModuleList();
        if (selectedModules != before)
            buildComponentsList();
    } else if (item->checkState(0) == Qt::Checked) {
        // Ancestors are checked along with a checked row but stay as they are when it is cleared.
        setParentChecked(item);
    }
}

// Builds a filter whose root node holds the component folders, then the service branch as one
// node, then a "modules" node with a child per selected module. Works before the first show too:
// without a component branch the root starts empty.
void ModuleDiagramFilterWidget::buildFilter()
{
    filter.reset();
    bool all = false;
    QSharedPointer<ModuleComponentFilter> root =
        componentsRoot ? createFilterForItem(componentsRoot, QSharedPointer<ModuleComponentFilter>(), all)
                       : QSharedPointer<ModuleComponentFilter>::create();
    // The "Компоненты" row has no purpose of its own; its node takes the name getFilter knows and
    // is enabled whatever the row's mark.
    root->object = QStringLiteral("root");
    root->enabled = true;
    if (serviceComponentsRoot) {
        all = false;
        root->childs << createFilterForItem(serviceComponentsRoot, QSharedPointer<ModuleComponentFilter>(), all);
    }
    filter = QSharedPointer<ModuleFilter>::create();
    filter->modules = selectedModules;
    auto modules = QSharedPointer<ModuleComponentFilter>::create();
    modules->object = QStringLiteral("modules");
    modules->parentObject = QStringLiteral("root");
    for (quint64 id : qAsConst(selectedModules)) {
        // The node's enabled flag keeps the default of its type, and isObjectChecked returns that
        // flag for the module row at the next build.
        auto module = QSharedPointer<ModuleComponentFilter>::create();
        module->object = QStringLiteral("module");
        module->parentObject = QStringLiteral("modules");
        module->objectId = id;
        modules->childs << module;
    }
    root->childs << modules;
    filter->componentFilter = root;
}

// Turns a row and its branch into nodes and appends the result to parentNode, if there is one.
// allChecked is set only by a checked "Все" row and tells the caller that its whole folder is
// covered by modules instead of single objects.
QSharedPointer<ModuleComponentFilter> ModuleDiagramFilterWidget::createFilterForItem(
    QTreeWidgetItem *item, QSharedPointer<ModuleComponentFilter> parentNode, bool &allChecked)
{
    auto node = QSharedPointer<ModuleComponentFilter>::create();
    node->enabled = item->checkState(0) == Qt::Checked;
    node->objectId = item->data(0, ObjectIdRole).toULongLong();
    node->parentObject = item->data(0, ParentPurposeRole).toString();
    node->object = item->data(0, PurposeRole).toString();
    // The row adds no node; it stores the selected modules in the folder's node. With modules 1
    // and 2 the folder gets modulesList {1, 2} and no children.
    if (item->data(0, KindRole).toInt() == AllItemKind && node->enabled) {
        if (parentNode)
            parentNode->modulesList = selectedModules;
        allChecked = true;
        return node;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        bool childAll = false;
        createFilterForItem(item->child(i), node, childAll);
        // "Все" is the first row of its folder, so the object rows after it aren't visited, and
        // their own marks don't count while it is checked.
        if (childAll) {
            node->childs.clear();
            break;
        }
    }
    if (parentNode)
        parentNode->childs << node;
    // Marks a node that has no objects at all. Object rows and folders covered by "Все" have
    // HasObjectsRole set and stay without children; a service branch left without folders by
    // componentPurposes gets the placeholder.
    if (node->childs.isEmpty() && !item->data(0, HasObjectsRole).toBool()) {
        auto placeholder = QSharedPointer<ModuleComponentFilter>::create();
        placeholder->enabled = false;
        placeholder->objectId = ModuleComponentFilter::PlaceholderId;
        node->childs << placeholder;
    }
    return node;
}

// The new filter contains the newly checked modules, so their override is dropped. The signal goes
// out after close() and carries the filter just built.
void ModuleDiagramFilterWidget::on_pbAccept_clicked()
{
    newlyCheckedModules.clear();
    buildFilter();
    close();
    emit applyDiagramFilter(filter, ReturnAccept);
}

void ModuleDiagramFilterWidget::on_pbCancel_clicked()
{
    newlyCheckedModules.clear();
    close();
    updateModuleList();
    emit applyDiagramFilter(filter, ReturnCancel);
}

// With the filter gone, isObjectChecked returns true for each row at the next build.
void ModuleDiagramFilterWidget::on_pbReset_clicked()
{
    newlyCheckedModules.clear();
    filter.reset();
    close();
    emit applyDiagramFilter(QSharedPointer<ModuleFilter>(), ReturnReset);
}

// Other keys that reach the widget go no further, because the event stays accepted and the base
// class isn't called.
void ModuleDiagramFilterWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)
        on_pbCancel_clicked();
}

void ModuleDiagramFilterWidget::setChecked(QTreeWidgetItem *item, Qt::CheckState state)
{
    item->setCheckState(0, state);
    for (int i = 0; i < item->childCount(); ++i)
        setChecked(item->child(i), state);
}

// The loop begins with the given item and ends above the top-level row.
void ModuleDiagramFilterWidget::setParentChecked(QTreeWidgetItem *item)
{
    for (; item; item = item->parent())
        item->setCheckState(0, Qt::Checked);
}

// Takes the first child each time: deleting an item removes it from its parent, so the count falls
// until the loop ends.
void ModuleDiagramFilterWidget::removeItemsChild(QTreeWidgetItem *item)
{
    while (item->childCount() > 0)
        removeItem(item->child(0));
}

// Deletes the item itself after its branch, so pointers to it are invalid afterwards.
void ModuleDiagramFilterWidget::removeItem(QTreeWidgetItem *item)
{
    removeItemsChild(item);
    delete item;
}
