// The groups tree: the component, its properties, the set-up from the data
// source, loading of groups level by level and the navigation.
#include "groupstree/basegroupstree.h"

#include "containers/containers_p.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "fieldshelper/fielddelegate.h"
#include "fieldshelper/fieldshelper.h"
#include "objectguihelper/objectguihelper.h"

#include "datahelper.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QResizeEvent>

using zvcontainers::addValueProperty;
using zvcontainers::codecText;

namespace {

ObjectBaseCreator *makeBaseGroupsTreeCreator()
{
    return new BaseGroupsTreeCreator();
}

// The constant exists for its initializer: the lambda runs while static objects are set up and
// registers the creator's factory, so no other code has to call it.
const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 64, &makeBaseGroupsTreeCreator);
    return true;
}();

// Text kept in IdRole of a placeholder child, which gives a group its expand arrow before its
// children are loaded. Converted to a number it yields 0, the same as a root without a record, so
// code that searches or counts children compares the text first.
const char *const fakeId = "fake";

QString parentAlias()
{
    return codecText("ИдентификаторРодительскойЗаписи");
}

QString groupAlias()
{
    return codecText("ПризнакГруппы");
}

// The root's caption of a tree that cannot be built.
QString missingFieldsCaption(const QString &caption)
{
    return codecText("%1 (иерархия недоступна: в таблице нет полей %2 и %3)")
        .arg(caption, parentAlias(), groupAlias());
}

} // namespace

BaseGroupsTree::BaseGroupsTree(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseGroupsTree"));
    frame = new QFrame();
    frameLayout = new QHBoxLayout(frame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    treeWidget = new HierarchicalTreeWidget(frame);
    treeWidget->setObjectName(QStringLiteral("groupsTreeWidget"));
    treeWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    treeWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    if (guiHelper)
        guiHelper->initGroupsTreeWidget(treeWidget);
    connect(treeWidget, &QTreeWidget::itemActivated, this, &BaseGroupsTree::onTreeWidgetItemActivated);
    connect(treeWidget, &QWidget::customContextMenuRequested, this,
            &BaseGroupsTree::onTreeWidgetCustomContextMenuRequested);
    connect(treeWidget, &QTreeWidget::itemExpanded, this, &BaseGroupsTree::onGroupsTreeWidgetItemExpanded);
    connect(treeWidget, &QTreeWidget::currentItemChanged, this, &BaseGroupsTree::onGroupsTreeWidgetCurrentItemChanged);
    connect(treeWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BaseGroupsTree::onSelectionModelSelectedItemChanged);
    frameLayout->addWidget(treeWidget);
    // Feeds eventFilter(), which lets the fields helper refit its widgets whenever the tree widget
    // is resized.
    treeWidget->installEventFilter(this);
    // The widgets are built before the properties are applied. As this call is made from the
    // constructor, this class's version runs, never one of a derived class.
    setProperties(properties);
}

// The frame is handed to the event loop for deletion, so an event it is handling can finish, and
// the tree widget goes with it as its child. The delegate and the fields helper are not children
// of the frame and are deleted here at once.
BaseGroupsTree::~BaseGroupsTree()
{
    if (frame)
        frame->deleteLater();
    if (fieldDelegate)
        delete fieldDelegate.data();
    delete groupsFieldsHelper;
}

// Gives 0 for a null item and for a placeholder, whose text is no number. A root without a record
// also has 0, so a result of 0 alone does not tell these cases apart.
DBSerial BaseGroupsTree::itemId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, IdRole).toULongLong() : 0;
}

QSharedPointer<ObjectQVariantProperty> BaseGroupsTree::ownProperty(const QString &name) const
{
    return widgetProperty(name);
}

// Only watches the event: the resize is acted on and the event still goes to the base class, whose
// answer decides whether it is consumed.
bool BaseGroupsTree::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && groupsFieldsHelper)
        groupsFieldsHelper->resizeWidgets();
    return ObjectWidget::eventFilter(watched, event);
}

QString BaseGroupsTree::getObjectClassAlias() const
{
    return codecText("ДеревоГрупп");
}

// visibleFields is a list here but is published as one comma-joined text, which setProperties()
// splits again. The partner names and the stretch setting are added only when there is a
// component, because the choices offered for the partners are taken from its objects.
ObjectPropertyList BaseGroupsTree::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "visibleFields", visibleFields.join(QLatin1Char(',')), "Поля для отображения",
                     QString(), group, "string");
    addValueProperty(this, list, "showAllItems", showAllItems, "Отображать все группы и записи", false, group, "bool");
    addValueProperty(this, list, "useItemActivatedSignalOnly", useItemActivatedSignalOnly,
                     "Использовать только сигнал активации записи вместо обработки", false, group, "bool");
    addValueProperty(this, list, "needGroupRecordEmbeddedForm", needGroupRecordEmbeddedForm,
                     "Создавать для групп встроенные формы записи", true, group, "bool");
    addValueProperty(this, list, "contextMenuItems", contextMenuItems, "Список элементов меню", QString(), group,
                     "string");
    addValueProperty(this, list, "rootWhereCondition", rootWhereCondition, "Условие отбора дочерних записей корня",
                     QString(), group, "string");
    // The partners are offered by name from the component's objects of
    // their class, as the table offers its own.
    if (ObjectBase *component = getComponentObject()) {
        const auto names = [component](const char *objectClass) {
            return zvcontainers::childObjectNames(component, objectClass);
        };
        addValueProperty(this, list, "groupsTreeDataSource", groupsTreeDataSource, "Источник данных дерева групп",
                         QString(), group, "editablelist", names("baseDataSource"));
        addValueProperty(this, list, "groupsTreeNavigationPanel", groupsTreeNavigationPanel,
                         "Панель навигации дерева групп", QString(), group, "editablelist", names("navigationPanel"));
        addValueProperty(this, list, "groupsTreeController", groupsTreeController, "Контроллер дерева групп",
                         QString(), group, "editablelist", names("baseController"));
        addValueProperty(this, list, "baseGroupsTreeStretchLastSection", stretchLastSection,
                         "Растяжение последней колонки на всё доступное место", false, group, "bool");
    }
    return list;
}

// A property missing from the list leaves its member as it was, so a partial list changes only
// what it names. The stretch setting is not read here; refreshWidget() applies it to the header.
void BaseGroupsTree::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    if (const auto p = ownProperty(QStringLiteral("rootWhereCondition"))) {
        // An empty condition is passed over, so it cannot wipe one set earlier. The
        // "rootWhereCondition" parameter of initialized() differs: when present it replaces the
        // condition even if it is empty.
        if (!p->value.toString().isEmpty())
            rootWhereCondition = p->value.toString();
    }
    // Empty parts are dropped, so "a,,b" gives the two names a and b, and an empty text gives an
    // empty list.
    if (const auto p = ownProperty(QStringLiteral("visibleFields")))
        visibleFields = p->value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (const auto p = ownProperty(QStringLiteral("showAllItems")))
        showAllItems = p->value.toBool();
    if (const auto p = ownProperty(QStringLiteral("useItemActivatedSignalOnly")))
        useItemActivatedSignalOnly = p->value.toBool();
    if (const auto p = ownProperty(QStringLiteral("needGroupRecordEmbeddedForm")))
        needGroupRecordEmbeddedForm = p->value.toBool();
    if (const auto p = ownProperty(QStringLiteral("contextMenuItems")))
        contextMenuItems = p->value.toString();
    if (const auto p = ownProperty(QStringLiteral("groupsTreeDataSource")))
        groupsTreeDataSource = p->value.toString();
    if (const auto p = ownProperty(QStringLiteral("groupsTreeNavigationPanel")))
        groupsTreeNavigationPanel = p->value.toString();
    if (const auto p = ownProperty(QStringLiteral("groupsTreeController")))
        groupsTreeController = p->value.toString();
}

QWidget *BaseGroupsTree::getWidget() const
{
    return frame.data();
}

void BaseGroupsTree::refreshWidget()
{
    if (const auto p = ownProperty(QStringLiteral("baseGroupsTreeStretchLastSection")))
        setBaseGroupsTreeStretchLastSection(p->value.toBool());
    ObjectWidget::refreshWidget();
}

// The deletion waits for the event loop, so the widget can finish what it is doing. The destructor
// tests the frame again because this may have run before it.
void BaseGroupsTree::destructWidget()
{
    if (frame)
        frame->deleteLater();
}

void BaseGroupsTree::setBaseGroupsTreeStretchLastSection(bool needToStretch)
{
    // The setting is remembered as well as applied, because recreateGroupsFieldsHelper() sets the
    // header up again and reads it from here.
    stretchLastSection = needToStretch;
    if (treeWidget)
        treeWidget->header()->setStretchLastSection(needToStretch);
}

void BaseGroupsTree::setFocus()
{
    if (treeWidget)
        treeWidget->setFocus(Qt::OtherFocusReason);
}

QList<FieldEditPointer> BaseGroupsTree::getFieldEdits() const
{
    QList<FieldEditPointer> result;
    // The delegate is created by tableFeaturesChanged() when direct editing is allowed. Without it
    // no cell has an editor to offer and the list is empty.
    if (fieldDelegate) {
        for (FieldEdit *edit : fieldDelegate->getFieldEdits())
            result.append(reinterpret_cast<FieldEditPointer>(edit));
    }
    return result;
}

void BaseGroupsTree::clear(bool doNotCommit)
{
    Q_UNUSED(doNotCommit)
    if (groupsFieldsHelper)
        groupsFieldsHelper->clear();
}

void BaseGroupsTree::setShowMultiSelectionMode(bool _multiSelection)
{
    // The tree is set to single selection in the constructor and stays so; a request for multiple
    // selection changes nothing.
    Q_UNUSED(_multiSelection)
}

void BaseGroupsTree::resized()
{
    if (groupsFieldsHelper)
        groupsFieldsHelper->resizeWidgets();
}

void BaseGroupsTree::resizeColumnsToContent()
{
    qWarning() << "BaseGroupsTree::resizeColumnsToContent: функция имеет неправильное название, не используйте эту функцию";
    resizeColumnsToContents();
}

void BaseGroupsTree::resizeColumnsToContents()
{
    if (!treeWidget)
        return;
    for (int c = 0; c < treeWidget->columnCount(); ++c)
        treeWidget->resizeColumnToContents(c);
}

void BaseGroupsTree::fieldEditChanged(bool haveChanges)
{
    // Unsaved changes are reported only for tables that buffer their items (the "useitemsbuffer"
    // feature).
    if (itemsBuffered)
        emit setDataChanged(haveChanges);
}

void BaseGroupsTree::fieldEditNeedFocus(QModelIndex index, bool scrollToByDirectOrder)
{
    Q_UNUSED(scrollToByDirectOrder)
    if (!treeWidget || !index.isValid())
        return;
    // The delegate knows cells by model index, while the tree works with items. An index that
    // belongs to no item is ignored.
    if (QTreeWidgetItem *item = treeWidget->itemFromIndex(index)) {
        treeWidget->scrollToItem(item);
        treeWidget->setCurrentItem(item);
        item->setSelected(true);
    }
}

// ---- values by name, connections -----------------------------------------------------------------------

QVariant BaseGroupsTree::getValue(const QString &name, const QString &param) const
{
    // The "autoConnected…" names are second names for the partner properties.
    // fillAutoConnectedObjectNames() asks through this method, so each partner's name is stored in
    // a single member.
    if (name == QLatin1String("groupsTreeDataSource") || name == QLatin1String("autoConnectedDataSourceNames"))
        return groupsTreeDataSource;
    if (name == QLatin1String("groupsTreeNavigationPanel")
        || name == QLatin1String("autoConnectedNavigationPanelNames"))
        return groupsTreeNavigationPanel;
    if (name == QLatin1String("groupsTreeController") || name == QLatin1String("autoConnectedControllerNames"))
        return groupsTreeController;
    // For other objects looking for their tree, the answer is this object's own name.
    if (name == QLatin1String("autoConnectedTreeNames"))
        return getObjectName();
    if (name == QLatin1String("needGroupRecordEmbeddedForm"))
        return needGroupRecordEmbeddedForm;
    return ObjectWidget::getValue(name, param);
}

void BaseGroupsTree::setValue(const QString &name, const QString &param, const QVariant &value)
{
    // Just the two flags below can be changed by name; any other name is ignored without an error
    // and is not passed to the base class.
    Q_UNUSED(param)
    if (name == QLatin1String("useItemActivatedSignalOnly"))
        useItemActivatedSignalOnly = value.toBool();
    else if (name == QLatin1String("needGroupRecordEmbeddedForm"))
        needGroupRecordEmbeddedForm = value.toBool();
}

// The name is looked up through getValue(), so an unset partner adds an empty text to the list
// rather than nothing.
void BaseGroupsTree::fillAutoConnectedObjectNames(QString autoConnectedObjectPropertyName,
                                                  QStringList *autoConnectedObjectNames)
{
    if (autoConnectedObjectNames)
        autoConnectedObjectNames->append(getValue(autoConnectedObjectPropertyName, QString()).toString());
}

// Joins the data source, the navigation panel and the controller named in the properties. Each has
// a flag that stops a second joining, and a partner that is not found leaves its flag unset, so a
// later call tries again.
void BaseGroupsTree::makeAutoConnections()
{
    ObjectBase *component = getComponentObject();
    if (!component || !objectGuiHelper)
        return;
    // Filled only by the call that finds the partner. The panel and the controller are joined to
    // the data source, and the controller to the panel, when the earlier partner was found in this
    // same call.
    ObjectBase *dataSource = nullptr, *panel = nullptr;
    // The flag may already be set by connectDataSource(). A second set of connections would make
    // every request reach the data source twice.
    if (!dataSourceConnected && !groupsTreeDataSource.isEmpty()) {
        dataSource = objectGuiHelper->getObjectByName(component, QStringLiteral("baseDataSource"), groupsTreeDataSource);
        if (dataSource) {
            ObjectBase::makeAutoConnections(this, dataSource, QString());
            dataSourceConnected = true;
        }
    }
    if (!navigationPanelConnected && !groupsTreeNavigationPanel.isEmpty()) {
        panel = objectGuiHelper->getObjectByName(component, QStringLiteral("navigationPanel"), groupsTreeNavigationPanel);
        if (panel) {
            ObjectBase::makeAutoConnections(panel, this, QString());
            if (dataSource)
                ObjectBase::makeAutoConnections(panel, dataSource, QStringLiteral("baseGroupsTree"));
            navigationPanelConnected = true;
        }
    }
    if (!controllerConnected && !groupsTreeController.isEmpty()) {
        ObjectBase *controller =
            objectGuiHelper->getObjectByName(component, QStringLiteral("baseController"), groupsTreeController);
        if (controller) {
            ObjectBase::makeAutoConnections(this, controller, QString());
            if (dataSource)
                ObjectBase::makeAutoConnections(dataSource, controller, QStringLiteral("baseGroupsTree"));
            if (panel)
                ObjectBase::makeAutoConnections(panel, controller, QStringLiteral("baseGroupsTree"));
            controllerConnected = true;
        }
    }
    connectCallHandlers(false);
}

// Wires both directions: the tree's requests go to the data source and its answers come back to
// the tree's slots. An object that is not a BaseDataSource is ignored. The overloads are spelled
// out because a bare name would be ambiguous to the compiler.
void BaseGroupsTree::connectDataSource(QObject *dataSource)
{
    auto *ds = qobject_cast<BaseDataSource *>(dataSource);
    if (!ds)
        return;
    // The answers must arrive before the asking signal returns.
    const auto direct = Qt::DirectConnection;
    connect(this, &BaseGroupsTree::select, ds,
            QOverload<QStringList, QList<QueryBindValue>, QStringList, QStringList, QString>::of(&BaseDataSource::select),
            direct);
    connect(this, &BaseGroupsTree::refresh, ds, QOverload<>::of(&BaseDataSource::refresh), direct);
    connect(this, &BaseGroupsTree::scroll, ds, &BaseDataSource::scroll, direct);
    // The signal carries a pointer to the sender's FieldInfo. scrollToItem() and
    // makeGroupIdsForItem() read its current value on the line after the emit, which works only
    // because the slot has already run by then.
    connect(this, &BaseGroupsTree::refreshField, ds, QOverload<FieldInfo *, DBSerial>::of(&BaseDataSource::refreshField),
            direct);
    connect(this, &BaseGroupsTree::refreshNewItem, ds, QOverload<QVariantMap *>::of(&BaseDataSource::refreshNewItem),
            direct);
    connect(this, &BaseGroupsTree::saveObjectItem, ds, QOverload<ObjectItem *>::of(&BaseDataSource::saveObjectItem),
            direct);
    connect(this, &BaseGroupsTree::getFieldWithValue, ds, &BaseDataSource::getFieldWithValue, direct);
    connect(this, &BaseGroupsTree::del, ds, &BaseDataSource::del, direct);
    connect(this, &BaseGroupsTree::moveToGroup, ds, QOverload<DBSerial>::of(&BaseDataSource::moveToGroup), direct);
    connect(this, &BaseGroupsTree::moveItemsToGroup, ds,
            QOverload<QList<DBSerial>>::of(&BaseDataSource::moveItemsToGroup), direct);
    connect(ds, QOverload<QString, QVariantMap>::of(&BaseDataSource::initialized), this, &BaseGroupsTree::initialized,
            direct);
    connect(ds, &BaseDataSource::tableFeaturesChanged, this, &BaseGroupsTree::tableFeaturesChanged, direct);
    connect(ds, &BaseDataSource::refreshed, this, &BaseGroupsTree::refreshed, direct);
    // The rows come back here during the load. showItems() relies on loadingParent, which
    // loadGroup() clears as soon as its request returns, so a queued connection would lose the
    // group the rows belong to.
    connect(ds, &BaseDataSource::showItems, this, &BaseGroupsTree::showItems, direct);
    connect(ds, &BaseDataSource::refreshedTree, this, &BaseGroupsTree::refreshedTree, direct);
    connect(ds, &BaseDataSource::refreshedAllTree, this, &BaseGroupsTree::refreshedAllTree, direct);
    connect(ds, &BaseDataSource::selectGroup, this, &BaseGroupsTree::selectGroup, direct);
    connect(ds, &BaseDataSource::selectCurrentGroup, this, &BaseGroupsTree::selectCurrentGroup, direct);
    // Kept for deleteRefused(), which asks for the user's rights on this source's object when the
    // controller does not give them.
    rightsSource = ds;
    dataSourceConnected = true;
}

// ---- set-up from the data source ---------------------------------------------------------------------

void BaseGroupsTree::initialized(QString _dataPurpose, QVariantMap params)
{
    // The data source that sends this, joined directly or through the
    // connection file.
    if (auto *source = qobject_cast<BaseDataSource *>(sender()))
        rightsSource = source;
    // On a repeated initialization the tree keeps its fields, items and root; only the source of
    // the rights is taken anew.
    if (params.value(QStringLiteral("reinitialize")).toBool() || !dataHelper)
        return;
    DataHelper::DataUnit *unit = dataHelper->getDataUnit(_dataPurpose);
    if (!unit)
        return;
    rootObjectId = params.value(QStringLiteral("rootObjectId")).toULongLong();
    rootChildObjectIds = params.value(QStringLiteral("rootChildObjectIds")).toString();
    if (params.contains(QStringLiteral("rootCaption")))
        rootCaption = params.value(QStringLiteral("rootCaption")).toString();
    else
        rootCaption = QStringLiteral("%1").arg(
            guiHelper ? guiHelper->getShortText(unit->titleForOneCaption, QString(), 100, false)
                      : unit->titleForOneCaption.left(100));
    // The condition is replaced only when the parameter is there, so one set through the
    // properties survives otherwise.
    if (params.contains(QStringLiteral("rootWhereCondition")))
        rootWhereCondition = params.value(QStringLiteral("rootWhereCondition")).toString();
    if (params.contains(QStringLiteral("linkFieldMetaAlias"))) {
        const QString link = params.value(QStringLiteral("linkFieldMetaAlias")).toString();
        // The loop takes references, so the change is made in the shared data unit itself. It
        // comes before copyDataUnit(), which lets the groups' copy start from the changed field.
        for (FieldInfo &field : unit->fields) {
            if (field.fieldMetaAlias == link) {
                field.fieldType.fieldKind = QStringLiteral("system");
                break;
            }
        }
    }
    dataPurpose = _dataPurpose;
    tableSuffix = params.value(QStringLiteral("tableSuffix")).toString();
    // The tree works on its own copy of the data unit: a purpose "goods" gets the copy
    // "goods_groups". The field list is cut down in that copy further below, while the unit used
    // for the full list keeps all its fields.
    groupsDataPurpose = QStringLiteral("%1_groups").arg(dataPurpose);
    groupsTableSuffix = QStringLiteral("%1_groups").arg(tableSuffix);
    dataHelper->copyDataUnit(dataPurpose, groupsDataPurpose);
    DataHelper::DataUnit *copy = dataHelper->getDataUnit(groupsDataPurpose);
    if (!copy)
        return;
    otherFields.clear();
    // Emptied first, so that a field the new table lacks stays empty instead of keeping the
    // previous table's definition. The check for missing hierarchy fields depends on this.
    viewField = parentField = groupMarkField = FieldInfo();
    for (const FieldInfo &field : copy->fields) {
        // The view field is tested first, so a field that serves as the table's view is taken as
        // that even if its alias matches one of the hierarchy fields.
        if (field.fieldMetaAlias == copy->tableViewMetaAlias)
            viewField = field;
        else if (field.fieldMetaAlias == parentAlias())
            parentField = field;
        else if (field.fieldMetaAlias == groupAlias())
            groupMarkField = field;
        else
            otherFields.append(field);
    }
    // A table marked hierarchical without the hierarchy fields has no
    // tree: the root says so and no query is made (it would name no field).
    hierarchyFieldsMissing = parentField.fieldMetaAlias.isEmpty() || groupMarkField.fieldMetaAlias.isEmpty();
    if (hierarchyFieldsMissing) {
        ZV_LOG(Log::ErrorMessages) << "BaseGroupsTree::No hierarchy fields in" << copy->tableMetaAlias;
        rootCaption = missingFieldsCaption(rootCaption);
    }
    // The view field becomes an ordinary visible field, while the two hierarchy fields are marked
    // as system ones. The queries still need them: one picks the children of a group, the other
    // tells groups from records.
    viewField.fieldType.fieldKind = QStringLiteral("field");
    parentField.fieldType.fieldKind = QStringLiteral("system");
    groupMarkField.fieldType.fieldKind = QStringLiteral("system");
    // From here the copy has exactly these three fields, and the helper for the normal mode is
    // built from it. In listHiddenMode the helper uses the full unit instead.
    copy->fields = QList<FieldInfo>{viewField, parentField, groupMarkField};
    idField = FieldInfo();
    idField.tableMetaAlias = copy->tableMetaAlias;
    idField.fieldMetaAlias = copy->tableIdMetaAlias;
    // The helper must exist before refreshTree(), which returns without doing anything when there
    // is none.
    recreateGroupsFieldsHelper();
    // The old selection no longer means anything for the new data, so listeners hear that nothing
    // is selected before the root is built and chosen.
    emit itemSelected(false);
    if (listHiddenMode) {
        emit featureChanged(QStringLiteral("isItemSelected"), false);
        emit featureChanged(QStringLiteral("isItemCommited"), false);
    }
    refreshTree();
}

// Builds the columns again, from the full data unit in listHiddenMode and from the three-field
// groups copy otherwise. It must run whenever the mode or the data purpose changes, because the
// helper is tied to the unit it was made for.
void BaseGroupsTree::recreateGroupsFieldsHelper()
{
    delete groupsFieldsHelper;
    // Cleared right after the deletion, so that nothing called while the new helper is being made
    // can reach the old one.
    groupsFieldsHelper = nullptr;
    if (listHiddenMode)
        groupsFieldsHelper = FieldsHelper::fillFieldsHelper(dataPurpose, treeWidget, nullptr, nullptr, nullptr,
                                                            tableSuffix, QString(),
                                                            &ObjectDataHelper::checkAccessibleFieldsStatic,
                                                            QList<FieldInfo>(), false, false);
    else
        groupsFieldsHelper = FieldsHelper::fillFieldsHelper(groupsDataPurpose, treeWidget, nullptr, nullptr, nullptr,
                                                            groupsTableSuffix, QString(),
                                                            &ObjectDataHelper::checkAccessibleFieldsStatic,
                                                            QList<FieldInfo>(), false, false);
    if (objectGuiHelper)
        connect(groupsFieldsHelper, &FieldsHelper::setUseMetaBaseUtilsForWidget, objectGuiHelper,
                &ObjectGuiHelper::setUseMetaBaseUtilsForWidget);
    groupsFieldsHelper->setupFields();
    QHeaderView *header = treeWidget->header();
    header->setSectionsClickable(true);
    if (stretchLastSection)
        header->setStretchLastSection(true);
    // The header outlives the helper. Without this, every rebuild would add one more set of
    // connections, and after two rebuilds a single click would sort three times. The lambda is
    // dropped too, since it was connected with this object as its context.
    disconnect(header, nullptr, this, nullptr);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { onTreeWidgetSectionClicked(section, int(QApplication::keyboardModifiers())); });
    connect(header, &QHeaderView::sectionMoved, this, &BaseGroupsTree::onTreeWidgetSectionMoved);
    connect(header, &QHeaderView::sectionResized, this, &BaseGroupsTree::onTreeWidgetSectionResized);
    // The default sorting comes last, when the fields are set up and the header is ready to take
    // it.
    setDefaultSorts();
}

// Takes over the features of the table. Each flag is worked out from the list alone, so a feature
// no longer listed is switched off. Nothing happens before initialized() has made the fields
// helper, so the features have to arrive after it.
void BaseGroupsTree::tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount)
{
    Q_UNUSED(tableFrozenColumnCount)
    if (!groupsFieldsHelper)
        return;
    showAllStructure = tableFeatures.contains(QStringLiteral("showAllStructure"));
    directEditAllowed = tableFeatures.contains(QStringLiteral("directedit"));
    // The one feature with a reversed sense: editing in a form is allowed unless the list
    // restricts it.
    formEditAllowed = !tableFeatures.contains(QStringLiteral("formeditrestricted"));
    embeddedFormEditAllowed = tableFeatures.contains(QStringLiteral("embeddedformedit"));
    itemsBuffered = tableFeatures.contains(QStringLiteral("useitemsbuffer"));
    groupsFieldsHelper->setNoSelect(tableFeatures.contains(QStringLiteral("noselect")));
    groupsFieldsHelper->setNoSort(tableFeatures.contains(QStringLiteral("nosort")));
    groupsFieldsHelper->setNoFilter(tableFeatures.contains(QStringLiteral("nofilter")));
    groupsFieldsHelper->setShowColumnNumbers(tableFeatures.contains(QStringLiteral("shownumbers")));
    // The delegates depend on the features, so both kinds are dropped and one is made anew. At
    // most one of them exists afterwards.
    if (fieldDelegate)
        delete fieldDelegate.data();
    plainDelegate.reset();
    if (directEditAllowed) {
        auto *delegate = new FieldDelegate();
        fieldDelegate = delegate;
        delegate->setRootWidget(getRootWidget());
        connect(delegate, &FieldDelegate::fieldEditValueChanged, this, &BaseGroupsTree::fieldEditValueChanged);
        connect(delegate, &FieldDelegate::fieldEditChanged, this, &BaseGroupsTree::fieldEditChanged);
        connect(delegate, &FieldDelegate::fieldEditNeedFocus, this, &BaseGroupsTree::fieldEditNeedFocus);
        treeWidget->setItemDelegate(delegate);
        // Tells listeners the present editing state, so that an action offering direct editing can
        // match it.
        emit featureChanged(QStringLiteral("actionDirectEdit"), editing);
    } else {
        // An item view does not take ownership of its delegate, so this object keeps the plain one
        // and frees it on the next change of features or with itself.
        plainDelegate.reset(new HierarchicalDelegate());
        treeWidget->setItemDelegate(plainDelegate.data());
    }
}

// ---- loading -----------------------------------------------------------------------------------------

void BaseGroupsTree::refreshTree()
{
    if (!groupsFieldsHelper)
        return;
    // Clearing and choosing the root report the change: a handler may close
    // the form, deleting the tree at once.
    const QPointer<BaseGroupsTree> alive(this);
    groupsFieldsHelper->clear();
    if (alive)
        treeWidget->clear();
    if (!alive)
        return;
    // The tree has one top item, which stands for the root and not for a row of the table. It
    // carries rootObjectId, which is 0 when the tree starts at no particular record, and is marked
    // as a group so that it can be chosen and loaded like one.
    auto *root = new HierarchicalTreeWidgetItem(treeWidget.data());
    root->setData(0, FieldCellRoles::ValueRole, rootCaption);
    root->setData(0, Qt::DisplayRole, rootCaption);
    root->setData(0, Qt::ToolTipRole, rootCaption);
    root->setData(0, FieldCellRoles::ValueTypeRole, codecText("Строка"));
    root->setData(0, IdRole, QVariant::fromValue<DBSerial>(rootObjectId));
    fillItemProperties(root, false, false, false, true, false);
    // No query is made for the children yet. The placeholder gives the root its arrow, and
    // expanding it calls loadGroup(), which replaces the placeholder with real rows.
    auto *placeholder = new HierarchicalTreeWidgetItem(static_cast<QTreeWidgetItem *>(root));
    placeholder->setData(0, IdRole, QString::fromLatin1(fakeId));
    // Making the root current runs onGroupsTreeWidgetCurrentItemChanged(), which reports the root
    // as the chosen group through sendCurrentGroupId().
    treeWidget->setCurrentItem(root);
    if (alive && listHiddenMode) {
        const bool filters = groupsFieldsHelper->haveEditableFilters();
        emit haveFilters(filters);
        emit featureChanged(QStringLiteral("haveFilters"), filters);
    }
}

void BaseGroupsTree::refreshCurrentGroup()
{
    // Reads the current item's parent again, so the item itself and its siblings are refreshed.
    // With no parent, the root is reloaded.
    reloadGroup(parentGroupId());
}

void BaseGroupsTree::refreshed(int itemsCount)
{
    // The parent is set only while loadGroup() waits for its rows. A refresh of the same source
    // for another reason must not add rows to the tree and is ignored.
    if (!loadingParent)
        return;
    // Asks for the whole answer at once: 5 rows are requested as 0 to 4, and they come back
    // through showItems().
    if (itemsCount > 0)
        emit scroll(0, itemsCount - 1);
    else if (listHiddenMode)
        selectItem(0, 0, false);
}

// Builds and sends the query for one level of the tree, the children of loadingParent. The
// condition depends on whether that parent has an id, and the result arrives through refreshed()
// and showItems() before this method returns. Without the hierarchy fields it does nothing.
void BaseGroupsTree::fillGroupItemChilds()
{
    if (!groupsFieldsHelper || hierarchyFieldsMissing)
        return;
    const bool showAll = showAllItems || listHiddenMode;
    // With no group being loaded the root's id is used. An id of 0 means there is no parent record
    // to compare with, so the top level is described in another way below.
    const DBSerial parentId = loadingParent ? itemId(loadingParent) : rootObjectId;
    // The user's filters and the additional selection apply at every level. A group that fails a
    // filter is therefore absent, and what lies inside it cannot be reached through the tree.
    QStringList where{groupsFieldsHelper->filterForSelect(), groupsFieldsHelper->additionalSelectionForSelect()};
    QList<QueryBindValue> binds;
    if (parentId != 0) {
        where << QStringLiteral("%1.%2 = :parentGroupId").arg(parentField.tableMetaAlias, parentField.fieldMetaAlias);
        // The id travels as a bound value, not as part of the query text.
        binds << QueryBindValue(QStringLiteral("parentGroupId"), QVariant::fromValue<DBSerial>(parentId));
    } else if (!rootWhereCondition.isEmpty()) {
        where << rootWhereCondition;
    } else {
        // The ids go into the query text re-written from numbers only.
        QStringList ids;
        // For a root without a record, the explicit condition comes first, then this list of ids,
        // then the records without a parent. For example, ids 7 and 9 give a condition ending in
        // "IN (7,9)"; an empty list falls through to the parent test.
        for (DBSerial id : BaseDataSource::parseIdList(rootChildObjectIds))
            ids << QString::number(id);
        if (!ids.isEmpty())
            where << QStringLiteral("%1.%2 IN (%3)").arg(idField.tableMetaAlias, idField.fieldMetaAlias,
                                                       ids.join(QLatin1Char(',')));
        else if (showAllStructure)
            where << QStringLiteral("(%1.%2 IS NULL OR %1.%2.УУИД IS NULL)")
                         .arg(parentField.tableMetaAlias, parentField.fieldMetaAlias);
        else
            where << QStringLiteral("%1.%2 IS NULL").arg(parentField.tableMetaAlias, parentField.fieldMetaAlias);
    }
    // When only groups are shown, records are left out in the query itself. showItem() counts on
    // this and takes every row it receives for a group.
    if (!showAll)
        where << QStringLiteral("CAST (%1.%2 AS bool) = TRUE")
                     .arg(groupMarkField.tableMetaAlias, groupMarkField.fieldMetaAlias);
    // With records in the tree, groups go above them: descending order puts true before false, and
    // rows without a mark come last. The user's sorting then applies within each part.
    QStringList sorts;
    if (showAll)
        sorts << QStringLiteral("%1.%2 %3").arg(groupMarkField.tableMetaAlias, groupMarkField.fieldMetaAlias,
                                                QStringLiteral("DESC NULLS LAST"));
    sorts << groupsFieldsHelper->sortsForSelect();
    // The kinds of field the query must return. The declared kind of the view field is added
    // because initialized() overwrote its working kind.
    QStringList types{QStringLiteral("field"), QStringLiteral("readonlyfield"), QStringLiteral("viewfield"),
                      viewField.fieldType.declaredFieldKind};
    // The rows must bring the group mark when groups and records are mixed, since showItem() reads
    // it to tell them apart.
    if (showAll)
        types << parentField.fieldType.declaredFieldKind << groupMarkField.fieldType.declaredFieldKind;
    for (int c = 0; c < treeWidget->columnCount(); ++c) {
        const FieldInfo field = groupsFieldsHelper->getField(c);
        // A hidden column is not drawn, but its kind is still added to the selection, so that its
        // value is loaded with the row.
        if (field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden"))) {
            treeWidget->setColumnHidden(c, true);
            types << field.fieldType.declaredFieldKind;
        }
    }
    // The order matters: select hands over the conditions and refresh runs the query with them.
    // Both reach the data source directly, so the rows are in the tree when the second emit
    // returns.
    emit select(where, binds, sorts, types, getObjectName());
    emit refresh();
}

// Tells which of the given items have children, with one query for the whole batch rather than one
// per item. If 12 has two subgroups and 13 has none, the result is just 12. Bad input or a missing
// helper gives an empty list, and then no item gets an arrow.
QList<DBSerial> BaseGroupsTree::getFatherIds(QStringList itemsIds)
{
    QList<DBSerial> result;
    if (itemsIds.isEmpty() || !groupsFieldsHelper || !dataHelper || !queryExecutor || hierarchyFieldsMissing)
        return result;
    DataHelper::DataUnit *unit = dataHelper->getDataUnit(groupsFieldsHelper->getPurpose());
    if (!unit)
        return result;
    // Only decimal ids reach the query text.
    QStringList ids;
    for (const QString &text : itemsIds) {
        bool ok = false;
        const DBSerial id = text.toULongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    if (ids.isEmpty())
        return result;
    const bool showAll = showAllItems || listHiddenMode;
    // Children count by the same rule as in fillGroupItemChilds(). When only groups are shown, a
    // group that holds nothing but records gets no arrow, because expanding it would show nothing.
    const QString groupCondition =
        showAll ? QString() : codecText("AND %1Child.ПризнакГруппы = TRUE ").arg(unit->tableMetaAlias);
    // The join gives one row for each child, the test for a child id drops items without any, and
    // the grouping folds the rest to one row for each parent.
    const QString query =
        codecText("SELECT %1.%2 AS Код FROM Справочник.%1 AS %1 LEFT JOIN Справочник.%1 AS %1Child ON %1.%2 = "
                  "%1Child.ИдентификаторРодительскойЗаписи WHERE %1.%2 IN (%3) AND %1Child.%2 IS NOT NULL %4GROUP BY "
                  "(%1.Код)")
            .arg(unit->tableMetaAlias, unit->tableIdMetaAlias, ids.join(QLatin1Char(',')), groupCondition);
    QVariant rows;
    queryExecutor->execQuery(rows, query, false, QueryBindValueList(), QueryBindValueList(), true, false);
    // The one column of the answer: by its name, or as the first field.
    for (const QVariant &row : rows.toList()) {
        // The column may be returned under its name or as "field_0", so both keys are tried.
        const QVariantMap map = row.toMap();
        result << map.value(codecText("Код"), map.value(QStringLiteral("field_0"))).toULongLong();
    }
    return result;
}

void BaseGroupsTree::showItems(QVariantList items)
{
    if (!groupsFieldsHelper)
        return;
    // The ids are gathered in a first pass, so that getFatherIds() can ask about all rows together
    // before any of them is drawn.
    QStringList ids;
    for (const QVariant &value : items) {
        ObjectDataUnit::DataItem item;
        item.fromMap(value.toMap(), false);
        ids << QString::number(item.getId());
    }
    const QList<DBSerial> fatherIds = getFatherIds(ids);
    for (const QVariant &value : items)
        showItem(value.toMap(), fatherIds);
    // Sent once after the batch rather than for each row.
    emit itemsChanged();
}

// Adds one row under loadingParent and returns its item, or null without a fields helper. The
// fatherIds decide whether the item can be expanded, so they must cover the batch the row came in.
QTreeWidgetItem *BaseGroupsTree::showItem(QVariantMap itemMap, QList<DBSerial> fatherIds)
{
    if (!groupsFieldsHelper)
        return nullptr;
    ObjectDataUnit::DataItem item;
    item.fromMap(itemMap, false);
    // Five parallel lists indexed by column. Each pass of the loop has to append exactly one entry
    // to every list, or the cells after it would take values, types or editors of another column.
    QStringList texts, widgets, keys;
    QVariantList values, types;
    for (int i = 0; i < groupsFieldsHelper->fieldsForSelectCount(); ++i) {
        const FieldInfo field = groupsFieldsHelper->getField(i);
        const ObjectDataUnit::DataItem::DataField data = item.getDataField(field.dataUnitFieldMetaAlias(true));
        // The value may have a type of its own, and the text and the cell widget follow that type.
        // The cache key below is made from the declared field, which getCurrentRowItemValue() uses
        // to find the column.
        const FieldInfo typed = objectHelper ? objectHelper->getFieldInfoByType(field, data.getType()) : field;
        texts << FieldInfo::convertFieldValueForShow(data.getValue(), data.getView(), data.getType(), typed);
        values << data.getValue();
        types << data.getType();
        FieldInfo cellField = typed;
        cellField.fieldMetaAlias = field.dataUnitFieldMetaAlias(true);
        widgets << FieldsHelper::getCellWidget(cellField);
        keys << (dataHelper ? dataHelper->addFieldToCache(field) : QString());
    }
    auto *parentItem = static_cast<HierarchicalTreeWidgetItem *>(loadingParent);
    HierarchicalTreeWidgetItem *treeItem =
        FieldsHelper::addItem(texts, values, types, widgets, keys, treeWidget, parentItem);
    treeItem->setData(0, IdRole, QVariant::fromValue<DBSerial>(item.getId()));
    const bool showAll = showAllItems || listHiddenMode;
    // Without records in the tree the query has returned nothing but groups, so the mark is taken
    // as true without looking in the row.
    const bool groupMark = showAll ? item.getDataField(groupAlias()).getValue().toBool() : true;
    const QString commitedAlias = codecText("Зафиксирован");
    // Whether the row has this field at all tells if its table knows commits. A table without it
    // gets neither the committed nor the uncommitted icon.
    const bool performsCommit = item.findDataField(commitedAlias);
    const bool commited = item.getDataField(commitedAlias).getValue().toBool();
    const bool deleted = item.getDataField(codecText("ПометкаУдаления")).getValue().toBool();
    fillItemProperties(treeItem, deleted, performsCommit, commited, groupMark, false);
    // Only a group that has children gets a placeholder and with it an arrow. The children are
    // read when it is expanded.
    if (groupMark && fatherIds.contains(item.getId())) {
        auto *placeholder = new HierarchicalTreeWidgetItem(treeItem);
        placeholder->setData(0, IdRole, QString::fromLatin1(fakeId));
    }
    return treeItem;
}

// Stores the flags that the other methods read back from the item's roles and picks the icon that
// matches them. loadGroup() calls it again for the same item to show the folder as open, and
// passes the stored flags on so that they are not lost.
void BaseGroupsTree::fillItemProperties(QTreeWidgetItem *item, bool deleteMark, bool performsCommit, bool commited,
                                        bool groupMark, bool isOpen)
{
    if (!item)
        return;
    item->setData(0, DeleteMarkRole, deleteMark);
    item->setData(0, PerformsCommitRole, performsCommit);
    item->setData(0, CommitedRole, commited);
    item->setData(0, GroupMarkRole, groupMark);
    // The editable flag is left out, so the view does not open an editor on an item by itself.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The theme keeps its image names in the constants file "icons" (the
    // table and the tree widget read theirs there too); the object's own
    // constants win.
    const auto iconConstant = [this](const QString &constant, const QString &defaultName) {
        if (!styleHelper)
            return constants.value(constant, defaultName).toString();
        return styleHelper->getConstant(constant, defaultName, QStringLiteral("icons"), constants).toString();
    };
    // The open folder wins over the closed one, and the file icon is for records. The suffixes are
    // added in a fixed order: a committed record marked for deletion looks for the default name
    // "tree/folder_file-commited-deleted".
    QString name;
    if (isOpen)
        name = iconConstant(QStringLiteral("folderOpened"), QStringLiteral("tree/folder_opened"));
    else if (groupMark)
        name = iconConstant(QStringLiteral("folderClosed"), QStringLiteral("tree/folder_closed"));
    else {
        name = iconConstant(QStringLiteral("folderFile"), QStringLiteral("tree/folder_file"));
        if (performsCommit)
            name += commited ? QStringLiteral("-commited") : QStringLiteral("-uncommited");
    }
    if (deleteMark)
        name += QStringLiteral("-deleted");
    if (styleHelper) {
        // A theme without the marked variant shows the plain image.
        QIcon icon = styleHelper->getIcon(name);
        // Only the last suffix is cut off, so in the same example the second try is
        // "tree/folder_file-commited" and the commit state is still visible.
        if (icon.isNull() && deleteMark)
            icon = styleHelper->getIcon(name.left(name.size() - int(qstrlen("-deleted"))));
        item->setIcon(0, icon);
    }
}

// Searches the item first and then its children in depth. Groups not yet loaded contain no more
// than a placeholder, so a record inside them is not found.
QTreeWidgetItem *BaseGroupsTree::findItem(QTreeWidgetItem *item, DBSerial objectId) const
{
    if (!item)
        return nullptr;
    // A placeholder converts to 0 and would otherwise match a search for a root whose id is 0.
    if (item->data(0, IdRole).toString() != QLatin1String(fakeId) && itemId(item) == objectId)
        return item;
    for (int i = 0; i < item->childCount(); ++i) {
        if (QTreeWidgetItem *found = findItem(item->child(i), objectId))
            return found;
    }
    return nullptr;
}

QTreeWidgetItem *BaseGroupsTree::findGroupItem(DBSerial groupId, QTreeWidgetItem *parentItem) const
{
    // With a starting item the search stays within it and what lies below it, the item itself
    // included. Otherwise all top items are searched.
    if (parentItem)
        return findItem(parentItem, groupId);
    if (!treeWidget)
        return nullptr;
    for (int i = 0; i < treeWidget->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem *found = findItem(treeWidget->topLevelItem(i), groupId))
            return found;
    }
    return nullptr;
}

// Climbs from currentItem and returns the item on that path whose direct parent is parentGroupId.
// On the path 0, 3, 8 a parent of 0 gives 3 and a parent of 3 gives 8. If the path does not pass
// through that parent, the root's id is returned.
DBSerial BaseGroupsTree::findParentGroup(DBSerial parentGroupId, QTreeWidgetItem *currentItem) const
{
    for (QTreeWidgetItem *item = currentItem; item; item = item->parent()) {
        if (item->parent() && itemId(item->parent()) == parentGroupId)
            return itemId(item);
    }
    return rootObjectId;
}

void BaseGroupsTree::makeGroupIdsForGroupItem(QTreeWidgetItem *groupItem, QList<DBSerial> &groupIds) const
{
    // Each ancestor is put in front, so the list reads from the root down to the item, as in 0, 3,
    // 8. Ids already in the list stay behind them.
    for (QTreeWidgetItem *item = groupItem; item; item = item->parent())
        groupIds.prepend(itemId(item));
}

// Loads the children of a group once. The group must already be in the tree; an unknown id is
// ignored. To read a loaded group again, use reloadGroup(), which puts the placeholder back first.
void BaseGroupsTree::loadGroup(DBSerial groupId)
{
    QTreeWidgetItem *group = findGroupItem(groupId);
    if (!group)
        return;
    for (int i = 0; i < group->childCount(); ++i) {
        // One child that is not the placeholder means the rows are already here. A second load
        // would add them all again.
        if (group->child(i)->data(0, IdRole).toString() != QLatin1String(fakeId))
            return;
    }
    // After the loop, a single child can only be the placeholder. It is removed before the query,
    // so that the rows do not end up beside it.
    if (group->childCount() == 1)
        delete group->takeChild(0);
    fillItemProperties(group, group->data(0, DeleteMarkRole).toBool(), group->data(0, PerformsCommitRole).toBool(),
                       group->data(0, CommitedRole).toBool(), true, true);
    // The rows arrive through signals that carry no parent, so showItem() finds it in this member.
    // It is set just for the duration of the request, and refreshed() uses it to tell this load
    // from other refreshes.
    loadingParent = group;
    fillGroupItemChilds();
    loadingParent = nullptr;
}

// Empties a group and reads its children again. The tree has no current item afterwards, so
// callers that want one choose it themselves, as selectCurrentGroup() does.
void BaseGroupsTree::reloadGroup(DBSerial groupId)
{
    QTreeWidgetItem *group = findGroupItem(groupId);
    if (!group)
        return;
    // Leaving the group reports the change: a handler may close the form.
    const QPointer<BaseGroupsTree> alive(this);
    // The current item may be one of the children about to be deleted. Letting go of it first
    // keeps the view from moving to a neighbour at each deletion and reporting every move.
    treeWidget->setCurrentItem(nullptr);
    if (!alive)
        return;
    while (group->childCount() > 0)
        delete group->takeChild(group->childCount() - 1);
    // Puts the group back into its unloaded state, which is what loadGroup() expects to find.
    auto *placeholder = new HierarchicalTreeWidgetItem(group);
    placeholder->setData(0, IdRole, QString::fromLatin1(fakeId));
    loadGroup(groupId);
}

void BaseGroupsTree::refreshedTree(int itemsCount)
{
    Q_UNUSED(itemsCount)
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    // A record has no children to read, so the refresh concerns only a current group. The group
    // stays current here, unlike in reloadGroup().
    if (!current || !current->data(0, GroupMarkRole).toBool())
        return;
    // Read before the children are replaced; the two calls below look the group up again by this
    // id.
    const DBSerial id = itemId(current);
    while (current->childCount() > 0)
        delete current->takeChild(current->childCount() - 1);
    auto *placeholder = new HierarchicalTreeWidgetItem(current);
    placeholder->setData(0, IdRole, QString::fromLatin1(fakeId));
    loadGroup(id);
    // The rows are already loaded at this point, so the expansion finds them and its slot returns
    // without a second query.
    expandGroup(id);
}

// Rebuilds the tree from the root and returns to the given record: its groups are opened one after
// another, and then the record itself is made current.
void BaseGroupsTree::refreshedAllTree(DBSerial objectId, int column)
{
    // Each step chooses a group: a handler may close the form, deleting the
    // tree at once.
    const QPointer<BaseGroupsTree> alive(this);
    refreshTree();
    if (alive)
        scrollToItem(objectId, -1);
    if (alive)
        selectItem(objectId, column, false);
}

void BaseGroupsTree::expandGroup(DBSerial expandedGroupId)
{
    QTreeWidgetItem *group = findGroupItem(expandedGroupId);
    // Expanding sends itemExpanded, whose slot calls loadGroup(). This is how the methods that
    // open a path bring in the next level.
    if (group && !group->isExpanded())
        group->setExpanded(true);
}

// Opens the group with all its ancestors, starting from the top through the recursion. It works on
// items already in the tree; scrollToItem() is the one that loads a path step by step.
void BaseGroupsTree::expandGroupItem(DBSerial groupId)
{
    QTreeWidgetItem *group = findGroupItem(groupId);
    if (!group)
        return;
    if (group->parent())
        expandGroupItem(itemId(group->parent()));
    if (!group->isExpanded())
        group->setExpanded(true);
}

// ---- navigation --------------------------------------------------------------------------------------

DBSerial BaseGroupsTree::currentGroupId() const
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    // This is the id of the current item even when it is a record. Code that needs a group tests
    // the group mark first, as sendCurrentGroupId() and selectCurrentGroup() do.
    return current ? itemId(current) : rootObjectId;
}

QTreeWidgetItem *BaseGroupsTree::parentGroupItem() const
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    return current ? current->parent() : nullptr;
}

DBSerial BaseGroupsTree::parentGroupId() const
{
    QTreeWidgetItem *parent = parentGroupItem();
    return parent ? itemId(parent) : rootObjectId;
}

bool BaseGroupsTree::currentGroupMark() const
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    return current ? current->data(0, GroupMarkRole).toBool() : false;
}

bool BaseGroupsTree::currentItemIsSelected() const
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    // The root does not count as a selected item, because it is the top of the tree and not one of
    // its rows.
    return current && itemId(current) != rootObjectId;
}

bool BaseGroupsTree::itemIsSelected(QTreeWidgetItem *item) const
{
    // The tree's own current item is checked first, whichever item was passed.
    if (!currentItemIsSelected())
        return false;
    // In move mode only a group can be a target, so a record does not count as selected there.
    return !moveMode || (item && item->data(0, GroupMarkRole).toBool());
}

DBSerial BaseGroupsTree::getCurrentRowId() const
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    // The answer is 0 when nothing is current. For the root it is rootObjectId, so a caller that
    // must leave the root out uses currentItemIsSelected().
    if (!current || treeWidget->columnCount() == 0)
        return 0;
    return itemId(current);
}

QVariant BaseGroupsTree::getCurrentRowIdForScript() const
{
    return QVariant::fromValue<qulonglong>(getCurrentRowId());
}

QVariant BaseGroupsTree::getCurrentRowItemValue(QString fieldMetaAlias) const
{
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    if (!groupsFieldsHelper || !current || !dataHelper)
        return QVariant();
    for (int c = 0; c < treeWidget->columnCount(); ++c) {
        // The column is found by the field key stored in each cell, not by a fixed position, so
        // the lookup follows whatever columns the current mode has built. The result is the stored
        // value, not the text on screen, and an invalid value if no column matches.
        const FieldInfo cached = dataHelper->fieldsCache.value(current->data(c, FieldCellRoles::FieldKeyRole).toString());
        if (cached.fieldMetaAlias == fieldMetaAlias)
            return current->data(c, FieldCellRoles::ValueRole);
    }
    return QVariant();
}

void BaseGroupsTree::setEditMode(QString _editMode)
{
    editMode = _editMode;
    ZV_LOG(Log::Objects) << "BaseGroupsTree::setEditMode" << editMode;
}

void BaseGroupsTree::setTreeHiddenMode(bool _treeHiddenMode)
{
    treeHiddenMode = _treeHiddenMode;
    // The list beside the tree depends on this mode, so it is asked for at once: without
    // conditions when the tree is hidden, by the current group otherwise.
    sendCurrentGroupId();
}

void BaseGroupsTree::setListHiddenMode(bool _listHiddenMode)
{
    listHiddenMode = _listHiddenMode;
    // Before initialized() has run there is no data purpose to build from. The mode is then only
    // remembered, and the first set-up takes it into account.
    if (!dataPurpose.isEmpty()) {
        recreateGroupsFieldsHelper();
        refreshTree();
    }
    sendCurrentGroupId();
}

void BaseGroupsTree::setRowIsCurrent(QTreeWidgetItem *item, bool setFocusOnTableView, bool selectAfterSetCurrent)
{
    if (!item || !treeWidget)
        return;
    treeWidget->scrollToItem(item);
    const QPointer<BaseGroupsTree> alive(this);
    treeWidget->setCurrentItem(item);
    if (!alive)
        return;
    if (selectAfterSetCurrent)
        item->setSelected(true);
    if (setFocusOnTableView)
        treeWidget->setFocus(Qt::OtherFocusReason);
}

// Tells the list which group to show. When the tree is hidden, it asks for the rows without any
// group condition instead. If the current item is a record, no signal is sent, so the list keeps
// the group it has.
void BaseGroupsTree::sendCurrentGroupId()
{
    if (treeHiddenMode) {
        emit select(QStringList(), QList<QueryBindValue>(), QStringList(), QStringList(), getObjectName());
        return;
    }
    QTreeWidgetItem *current = treeWidget ? treeWidget->currentItem() : nullptr;
    const bool real = currentItemIsSelected();
    const DBSerial id = real ? itemId(current) : 0;
    const int column = real ? treeWidget->currentColumn() : 0;
    const bool commited = real ? current->data(0, CommitedRole).toBool() : false;
    if (current && current->data(0, GroupMarkRole).toBool()) {
        // A handler may close the form, its close deleting the tree at once:
        // nothing more is told then.
        const QPointer<BaseGroupsTree> alive(this);
        // The root is told as a group under its own id but as an object under 0. With a
        // rootObjectId of 5 this sends groupSelected(5) and then setCurrentObjectId(0, 0), so the
        // list shows the root's rows while no record counts as chosen.
        emit groupSelected(currentGroupId());
        if (!alive)
            return;
        emit setCurrentObjectId(id, column);
        if (!alive)
            return;
        emit itemSelected(real);
        if (alive && listHiddenMode) {
            emit featureChanged(QStringLiteral("isItemSelected"), real);
            if (alive)
                emit featureChanged(QStringLiteral("isItemCommited"), commited);
        }
        if (alive)
            emit itemSelected(id, column);
    }
}

// The centre of the navigation: any change of the current item, by the user or by code, passes
// here. It saves pending edits when editing, otherwise tells the selection, the record and its
// group in that order, and last the general change signals.
void BaseGroupsTree::onGroupsTreeWidgetCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (current && previous && current == previous)
        return;
    if (directEditAllowed && editing) {
        if (current) {
            // The id is kept instead of the item, because committing may reload the tree and
            // replace its items. If the commit fails, the record is not selected again and no
            // signal follows.
            const DBSerial id = itemId(current);
            const int column = treeWidget->currentColumn();
            const QPointer<BaseGroupsTree> alive(this);
            if (commitAllRows(true, true, true) && alive)
                selectItem(id, column, false);
        }
        return;
    }
    if (groupsFieldsHelper) {
        createCellWidgets(current, previous);
        if (current) {
            // An item the form may not take (the root, a record in move
            // mode) is reported neither selected nor committed.
            const bool selected = itemIsSelected(current);
            const DBSerial id = selected ? itemId(current) : 0;
            const int column = selected ? treeWidget->currentColumn() : 0;
            const bool commited = selected && current->data(0, CommitedRole).toBool();
            // Read before the signals: a handler that reloads the tree frees
            // the item.
            const bool isNew = current->data(0, NewItemRole).toBool();
            // A handler may also close the form, its close deleting the tree
            // at once: nothing of it is read afterwards.
            const QPointer<BaseGroupsTree> alive(this);
            emit itemSelected(selected);
            if (alive && listHiddenMode) {
                emit featureChanged(QStringLiteral("isItemSelected"), selected);
                if (alive)
                    emit featureChanged(QStringLiteral("isItemCommited"), commited);
            }
            if (!alive)
                return;
            if (selected) {
                // Each of these signals may lead a handler to choose another item. That choice has
                // then been reported by a nested call, and going on would overwrite it with the
                // older id.
                if (!stillCurrent(id))
                    return;
                emit itemSelected(id, column);
                if (!alive || !stillCurrent(id))
                    return;
                emit setCurrentObjectId(id, column);
                if (!alive)
                    return;
                // A new item that is being prepared for direct editing does not change the list's
                // group.
                if (!isNew && stillCurrent(id))
                    sendCurrentGroupId();
            } else {
                // The root is not a selected record, but it is still a group whose rows the list
                // has to show.
                sendCurrentGroupId();
            }
            if (!alive)
                return;
        }
    }
    // These two signals are also sent when no item is current, so that listeners can clear what
    // they show.
    const QPointer<BaseGroupsTree> alive(this);
    emit currentItemChanged();
    if (alive)
        emit embeddedEditCurrentItemChanged();
}

void BaseGroupsTree::onGroupsTreeWidgetItemExpanded(QTreeWidgetItem *groupItem)
{
    loadGroup(itemId(groupItem));
}

// Keeps the selection on the current item, whatever the view selected. Clearing and selecting fire
// the same signal again, and the guard turns those nested calls into plain notifications; without
// it the slot would call itself without end.
void BaseGroupsTree::onSelectionModelSelectedItemChanged()
{
    if (selectionGuard) {
        emit selectedItemChanged();
        return;
    }
    selectionGuard = true;
    treeWidget->clearSelection();
    if (QTreeWidgetItem *current = treeWidget->currentItem())
        treeWidget->setSelectedItem(current);
    emit selectedItemChanged();
    selectionGuard = false;
}

bool BaseGroupsTree::stillCurrent(DBSerial id) const
{
    // A handler of the change may choose another item, which then told
    // itself: the change it answered tells nothing more. A reload leaves no
    // item current, or the same record's new item.
    const QTreeWidgetItem *now = treeWidget ? treeWidget->currentItem() : nullptr;
    return !now || itemId(now) == id;
}

// Makes a loaded item current and reports it. For an id that is 0 or not in the tree, the current
// item is cleared and the report says that nothing is selected.
void BaseGroupsTree::selectItem(DBSerial objectId, int column, bool prepareItemForDirectEdit)
{
    // An id of 0 means no record. It is not searched for, as it would find a root whose id is 0.
    QTreeWidgetItem *found = objectId != 0 ? findGroupItem(objectId) : nullptr;
    // Read before the signals (the change of the current item's among
    // them): a handler that reloads the tree frees the item.
    const bool committed = found && found->data(0, CommitedRole).toBool();
    // The change's handlers may close the form and so delete the tree.
    const QPointer<BaseGroupsTree> alive(this);
    if (found) {
        // The mark has to be set before the item becomes current, because the handler of that
        // change reads it to decide whether the list should follow.
        if (prepareItemForDirectEdit)
            found->setData(0, NewItemRole, true);
        treeWidget->setCurrentItem(found, column);
        if (!alive || !stillCurrent(objectId))
            return;
    } else if (treeWidget) {
        treeWidget->setCurrentItem(nullptr);
        if (!alive)
            return;
    }
    emit itemSelected(bool(found));
    if (alive && listHiddenMode) {
        emit featureChanged(QStringLiteral("isItemSelected"), bool(found));
        if (alive)
            emit featureChanged(QStringLiteral("isItemCommited"), committed);
    }
    if (!alive)
        return;
    emit itemSelected(found ? objectId : 0, found ? column : 0);
    if (alive && editMode == QLatin1String("embeddedformedit") && !listHiddenMode)
        emit embeddedEditCurrentItemChanged();
}

// Makes a group current and opens the path to it. A group that is not in the tree yet is left
// alone, so its ancestors must have been loaded before.
void BaseGroupsTree::selectGroup(DBSerial groupId)
{
    const QPointer<BaseGroupsTree> alive(this);
    expandGroupItem(groupId);
    if (!alive)
        return;
    if (QTreeWidgetItem *group = findGroupItem(groupId)) {
        // The column the user was in is kept; without a current item there is none, and the first
        // one is used.
        const int column = treeWidget->currentItem() ? treeWidget->currentColumn() : 0;
        treeWidget->setCurrentItem(group, column);
    }
}

void BaseGroupsTree::setCurrentObjectIdInTree(DBSerial objectId, int column)
{
    // Scrolling chooses the record's group: a handler of that choice may
    // close the form, deleting the tree at once.
    const QPointer<BaseGroupsTree> alive(this);
    scrollToItem(objectId, -1);
    if (alive)
        selectItem(objectId, column, false);
}

void BaseGroupsTree::selectParentGroup()
{
    // A current group counts as already chosen, so the step up to the parent is made only from a
    // record.
    if (!currentGroupMark())
        selectGroup(parentGroupId());
}

void BaseGroupsTree::selectCurrentGroup()
{
    // The id is worked out before reloadGroup(), which leaves the tree without a current item and
    // would turn the answer into the root.
    const DBSerial group = currentGroupMark() ? currentGroupId() : parentGroupId();
    const QPointer<BaseGroupsTree> alive(this);
    reloadGroup(group);
    if (alive)
        selectItem(group, 0, false);
}

// Climbs from a record to the top by asking the data source for each parent, since the groups may
// not be in the tree yet. The ids are put in front, so the list reads from the top down.
void BaseGroupsTree::makeGroupIdsForItem(DBSerial objectId, QList<DBSerial> &groupIds)
{
    // A chain that returns to an id it has passed stops there.
    QSet<DBSerial> seen{objectId};
    DBSerial id = objectId;
    while (true) {
        FieldInfo field = parentField;
        // One request for each level; the answer is in the field's current value when the emit
        // returns.
        emit refreshField(&field, id);
        const DBSerial parent = field.currentValue.toULongLong();
        // The parent is added before the test, so the list begins with the 0 of the top level. For
        // 8 inside 3, a list holding 8 becomes 3, 8 and then 0, 3, 8.
        groupIds.prepend(parent);
        if (parent == 0 || seen.contains(parent))
            break;
        seen.insert(parent);
        id = parent;
    }
}

// Opens the path to a record and makes its direct group current, not the record; callers follow
// with selectItem(). The offset has no effect. Without the hierarchy fields there is no parent to
// ask for, so nothing is done.
void BaseGroupsTree::scrollToItem(DBSerial objectId, int offset)
{
    Q_UNUSED(offset)
    if (hierarchyFieldsMissing)
        return;
    FieldInfo field = parentField;
    emit refreshField(&field, objectId);
    const DBSerial parentId = field.currentValue.toULongLong();
    QList<DBSerial> groupIds{parentId};
    if (parentId != 0)
        makeGroupIdsForItem(parentId, groupIds);
    const QPointer<BaseGroupsTree> alive(this);
    for (DBSerial id : groupIds) {
        // Opening a group loads its children, which is why the order from the top down matters:
        // the next id can be found only after this step. An id that is not in the shown tree, such
        // as one above its root, is passed over.
        expandGroup(id);
        if (!alive)
            return;
    }
    // The last id is the direct parent, as the others were put in front of it.
    selectGroup(groupIds.isEmpty() ? rootObjectId : groupIds.last());
}

void BaseGroupsTree::onTreeWidgetItemActivated(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    itemActivated(item);
}

// Decides what a double click or the F3 and F4 keys do. Editing comes first and ends with a
// commit, then the choice of a record for another form, then opening the record. A group is not
// opened in a form.
void BaseGroupsTree::itemActivated(QTreeWidgetItem *item)
{
    const bool group = item ? item->data(0, GroupMarkRole).toBool() : false;
    if (directEditAllowed && editing) {
        const QPointer<BaseGroupsTree> alive(this);
        if (commitAllRows(true, true, true) && alive)
            onAcceptOrRejectReload();
        return;
    }
    if (selectionMode) {
        // Only a record can be accepted as the choice. The activation ends here for a group too,
        // so no form opens while choosing.
        if (!group && itemIsSelected(item))
            emit selectAccept();
        return;
    }
    if (group)
        return;
    // A handler may close the form (its close deleting it at once).
    const QPointer<BaseGroupsTree> alive(this);
    emit itemActivated();
    // With this flag the handler of the signal does the work, and the tree opens no form of its
    // own.
    if (!alive || useItemActivatedSignalOnly)
        return;
    BaseController *controller = formController();
    // In a read-only list the record opens for viewing, if the controller allows it and forms are
    // permitted. Without a controller the tree goes on to editing.
    if (controller && controller->getIsReadOnly()) {
        if (controller->getIsCanView() && formEditAllowed)
            onView();
        return;
    }
    if (formEditAllowed)
        onEditInForm();
}

// Looks the controller up by a fixed name, independent of the groupsTreeController property. The
// result is null without a component or helper, or if the object found is of another class, so
// callers have to test it.
BaseController *BaseGroupsTree::formController() const
{
    ObjectBase *component = getComponentObject();
    return component && objectGuiHelper
               ? qobject_cast<BaseController *>(objectGuiHelper->getObjectByName(
                     component, QStringLiteral("baseController"), codecText("КонтроллерСправочника")))
               : nullptr;
}

// Returns true when deletion must not go on, and by then the user has been told why. The read-only
// state is checked before the rights, so it refuses even a user who may delete.
bool BaseGroupsTree::deleteRefused()
{
    BaseController *controller = formController();
    // Names the list in the message by its window title, else by the root's caption, else by the
    // object's own name.
    const QString list = getWidget() && !getWidget()->window()->windowTitle().isEmpty()
                             ? getWidget()->window()->windowTitle()
                             : (rootCaption.isEmpty() ? getObjectName() : rootCaption);
    const auto say = [](const QString &text, const QString &informative) {
        if (systemUtils)
            systemUtils->showInformationMessage(text, informative, QString(), QString(), 0);
    };
    if (controller && controller->getIsReadOnly()) {
        say(codecText("Только просмотр"),
            codecText("Список «%1» открыт только для просмотра: удалять записи в нём нельзя.").arg(list));
        return true;
    }
    // The controller's rights when it has them, else the data source's
    // object; without either nothing is deleted.
    bool allowed = false;
    const QMap<QString, bool> features = controller ? controller->getFeaturesMap() : QMap<QString, bool>();
    // An entry for DELETE decides by itself, even when it says no. The rights on the data source's
    // object are asked only if the controller has no such entry.
    if (features.contains(QStringLiteral("DELETE")))
        allowed = features.value(QStringLiteral("DELETE"));
    else if (rightsSource)
        allowed = !securityHelper
                  || securityHelper->isAccessCurrentUser(rightsSource->getObjectInfo(),
                                                         rightsSource->getParentObjectInfo(), QStringLiteral("DELETE"));
    if (allowed)
        return false;
    say(codecText("Удаление запрещено"), codecText("У вас нет права удалять записи списка «%1».").arg(list));
    return true;
}

int BaseGroupsTree::processKeyPress(int key, int modifiers)
{
    // Leaving the editing reloads only if the rows could be released. The key counts as handled
    // either way, so that it does not reach the base class and act on something else while editing
    // is on.
    if ((key == Qt::Key_Escape || key == Qt::Key_Back) && directEditAllowed && editing) {
        if (commitAllRows(false, false, false))
            onAcceptOrRejectReload();
        return 3;
    }
    // F3 and F4 act like an activation of the current item. With a modifier, or with no current
    // item, they go to the base class like any other key.
    if ((key == Qt::Key_F3 || key == Qt::Key_F4) && modifiers == Qt::NoModifier && treeWidget
        && treeWidget->currentItem()) {
        itemActivated(treeWidget->currentItem());
        return 3;
    }
    return ObjectWidget::processKeyPress(key, modifiers);
}

// ---- creator ------------------------------------------------------------------------------------------

BaseGroupsTreeCreator::BaseGroupsTreeCreator()
{
    setObjectName(QStringLiteral("BaseGroupsTreeCreator"));
    // makeAutoConnections() passes the same class name when it joins the partners to one another,
    // so the two must stay equal.
    objectClass = QStringLiteral("baseGroupsTree");
    objectDescription = codecText("Дерево групп");
    objectIconName = QStringLiteral("components/components_base_groups_tree");
    objectGroup = codecText("Таблицы");
}

// The groups tree joins its data source and controller through the
// automatic-connection files.
bool BaseGroupsTreeCreator::haveAutoConnections() const
{
    return true;
}

ObjectBase *BaseGroupsTreeCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseGroupsTree(properties);
}
