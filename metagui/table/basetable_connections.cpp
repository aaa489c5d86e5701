// The template properties of the table and how it joins the data source,
// the navigation panel and the controller its properties name: the
// connection files of the storage give the signals and slots of each pair.
#include "table/basetable.h"

#include "containers/containers_p.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetablemodel.h"

#include "datahelper.h"
#include "guihelper.h"
#include "log.h"

#include <QHeaderView>

using zvcontainers::addValueProperty;
using zvcontainers::codecText;

namespace {

// Qt's string-based connections tell a signal from a slot by a leading digit, the one the SIGNAL()
// macro adds: "scroll(int,int)" becomes "2scroll(int,int)".
QString signalOf(const char *signature)
{
    return QLatin1Char('2') + QLatin1String(signature);
}

// The same for SLOT(), whose digit is 1: "scroll(int,int)" becomes "1scroll(int,int)". Both
// helpers return a plain QString, so mixing them up still compiles and shows only when the
// connection is made.
QString slotOf(const char *signature)
{
    return QLatin1Char('1') + QLatin1String(signature);
}

} // namespace

// The text also serves as the group of the table's own properties in getProperties().
QString BaseTable::getObjectClassAlias() const
{
    return codecText("Таблица");
}

// The base class's list comes first and the table's own properties are appended to it.
// setProperties() and refreshWidget() look the values up by the same name strings, so a property
// renamed here has to be renamed there too; a name that is not found raises no error and leaves
// the member at its old value.
ObjectPropertyList BaseTable::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "forbiddenAddActionWithUnsavedParent", forbidAddWithUnsavedParent,
                     "Запретить добавление записей при несохраненном родителе", false, group, "bool");
    addValueProperty(this, list, "multiSelection", multiSelection, "Множественное выделение", false, group, "bool");
    addValueProperty(this, list, "showGroups", showGroups, "Отображать иконки групп и записей", false, group, "bool");
    addValueProperty(this, list, "showTree", showTree, "Отображать родительские группы", false, group, "bool");
    // This property has no member behind it: the value is read from the stored property each time,
    // here and in updateSelectedFieldKinds().
    addValueProperty(this, list, "needSystemFields", propertyFlag("needSystemFields", false),
                     "Загружать системные поля", false, group, "bool");
    addValueProperty(this, list, "useItemActivatedSignalOnly", useItemActivatedSignalOnly,
                     "Использовать только сигнал активации записи вместо обработки", false, group, "bool");
    addValueProperty(this, list, "useGroupActivatedSignalOnly", useGroupActivatedSignalOnly,
                     "Использовать только сигнал активации группы вместо обработки", false, group, "bool");
    addValueProperty(this, list, "contextMenuItems", contextMenuItems, "Список элементов меню", QString(), group,
                     "string");
    addValueProperty(this, list, "useStretchLastSection", useStretchLastSection,
                     "Растяжение последней секции", false, group, "bool");
    addValueProperty(this, list, "allowedPerformDropEventOnRow", allowedPerformDropEventOnRow,
                     "Разрешено выполнения операции drop по сроке таблицы", false, group, "bool");
    // The partners are offered only inside a component, where they can be
    // found by name.
    if (ObjectBase *component = getComponentObject()) {
        // Collects the names of the component's child objects of one class, which become the
        // choices of the editable lists below.
        const auto names = [component](const char *objectClass) {
            return zvcontainers::childObjectNames(component, objectClass);
        };
        addValueProperty(this, list, "tableDataSource", dataSourceName, "Источник данных таблицы", QString(), group,
                         "editablelist", names("baseDataSource"));
        addValueProperty(this, list, "tableNavigationPanel", navigationPanelName, "Панель навигации таблицы",
                         QString(), group, "editablelist", names("navigationPanel"));
        addValueProperty(this, list, "tableController", controllerName, "Контроллер таблицы", QString(), group,
                         "editablelist", names("baseController"));
    }
    return list;
}

// One reason is enough to have the model select the system fields. With showGroups and
// needSystemFields both false, a "useDeleteMarks" entry in features still turns them on. The
// result is worked out only when this is called, so a change to any of the three inputs needs
// another call.
void BaseTable::updateSelectedFieldKinds()
{
    if (tableModel)
        tableModel->setSystemFieldsSelected(showGroups || propertyFlag("needSystemFields", false)
                                            || features.contains(QStringLiteral("useDeleteMarks")));
}

// The fallback stands in only for a property that is absent. One that is present and false gives
// false even when the fallback is true.
bool BaseTable::propertyFlag(const char *name, bool fallback) const
{
    const auto property = widgetProperty(QLatin1String(name));
    return property ? property->value.toBool() : fallback;
}

// The base class takes the list first, because everything below reads through widgetProperty() and
// not from _properties itself.
void BaseTable::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    // Both lambdas leave the member as it is when the property is absent, so defaults and earlier
    // values survive a list that does not name them.
    const auto text = [this](const char *name, QString &field) {
        if (const auto p = widgetProperty(QLatin1String(name)))
            field = p->value.toString();
    };
    const auto flag = [this](const char *name, bool &field) {
        if (const auto p = widgetProperty(QLatin1String(name)))
            field = p->value.toBool();
    };
    flag("forbiddenAddActionWithUnsavedParent", forbidAddWithUnsavedParent);
    // Read into a copy so that a change can be noticed: setShowMultiSelectionMode() runs only when
    // the new value differs from multiSelection. Reading straight into the member would make the
    // comparison below always equal, and the switch would never be carried out.
    bool multi = multiSelection;
    flag("multiSelection", multi);
    flag("showGroups", showGroups);
    flag("showTree", showTree);
    flag("useItemActivatedSignalOnly", useItemActivatedSignalOnly);
    flag("useGroupActivatedSignalOnly", useGroupActivatedSignalOnly);
    text("contextMenuItems", contextMenuItems);
    text("tableDataSource", dataSourceName);
    text("tableNavigationPanel", navigationPanelName);
    text("tableController", controllerName);
    if (multi != multiSelection)
        setShowMultiSelectionMode(multi);
    // The row icons and colours: the table's constants before the theme's.
    if (tableModel) {
        tableModel->setConstants(constants);
        // This and the next call depend on showGroups, so they have to come after the flags have
        // been read.
        tableModel->setGroupsFirst(showGroups);
        updateSelectedFieldKinds();
    }
}

// useStretchLastSection and allowedPerformDropEventOnRow are taken from the properties here and
// not in setProperties(), so a new value for them takes effect with the next refresh. The view's
// settings are made before the base class refreshes the widget.
void BaseTable::refreshWidget()
{
    if (const auto property = widgetProperty(QStringLiteral("useStretchLastSection"))) {
        useStretchLastSection = property->value.toBool();
        if (tableView)
            tableView->horizontalHeader()->setStretchLastSection(useStretchLastSection);
    }
    // Passes in the mode the table already holds, which has it applied again.
    setSelectionMode(selectionMode);
    if (const auto property = widgetProperty(QStringLiteral("allowedPerformDropEventOnRow")))
        allowedPerformDropEventOnRow = property->value.toBool();
    if (tableView)
        tableView->setDropOnRowsEnabled(allowedPerformDropEventOnRow);
    ObjectWidget::refreshWidget();
}

// Section 0 must exist for the resizing below, hence the early return for a header that has no
// columns yet.
void BaseTable::showWidget()
{
    ObjectWidget::showWidget();
    if (!tableView || tableView->horizontalHeader()->count() == 0)
        return;
    QHeaderView *header = tableView->horizontalHeader();
    // The header ignores a resize to the size a section already has, so the first column is made
    // one pixel narrower and then put back, for example 120 to 119 to 120. The width ends
    // unchanged, but the header has gone through real size changes and laid its sections out
    // again.
    const int width = header->sectionSize(0);
    header->resizeSection(0, width - 1);
    header->resizeSection(0, width);
}

// Each partner's name answers to two keys, the property's own and the "autoConnected..." one that
// can be asked for through fillAutoConnectedObjectNames(). For "autoConnectedTableNames" the table
// is itself the partner and gives its own object name. Other keys go to the base class.
QVariant BaseTable::getValue(const QString &name, const QString &param) const
{
    if (name == QLatin1String("tableDataSource") || name == QLatin1String("autoConnectedDataSourceNames"))
        return dataSourceName;
    if (name == QLatin1String("tableNavigationPanel") || name == QLatin1String("autoConnectedNavigationPanelNames"))
        return navigationPanelName;
    if (name == QLatin1String("tableController") || name == QLatin1String("autoConnectedControllerNames"))
        return controllerName;
    if (name == QLatin1String("autoConnectedTableNames"))
        return getObjectName();
    return ObjectWidget::getValue(name, param);
}

void BaseTable::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(param)
    if (name == QLatin1String("useItemActivatedSignalOnly"))
        useItemActivatedSignalOnly = value.toBool();
    else if (name == QLatin1String("useStretchLastSection")) {
        // The member is set even without a view, and an existing header follows at once.
        useStretchLastSection = value.toBool();
        if (tableView)
            tableView->horizontalHeader()->setStretchLastSection(useStretchLastSection);
    }
}

// Adds exactly one entry per call. For a partner that is not set this is an empty string, so the
// list can hold empty names.
void BaseTable::fillAutoConnectedObjectNames(QString autoConnectedObjectPropertyName,
                                             QStringList *autoConnectedObjectNames)
{
    if (autoConnectedObjectNames)
        autoConnectedObjectNames->append(getValue(autoConnectedObjectPropertyName, QString()).toString());
}

// The order of the three blocks matters: the panel is also paired with the data source, and the
// controller with both, through the pointers the earlier blocks fill in. Without a component there
// is nowhere to look for the names, and nothing is marked as connected.
void BaseTable::makeAutoConnections()
{
    ObjectBase *component = getComponentObject();
    if (!component || !objectGuiHelper)
        return;
    // Each partner is joined once; one not found yet is looked for again
    // the next time.
    ObjectBase *dataSource = nullptr;
    ObjectBase *panel = nullptr;
    if (!dataSourceConnected && !dataSourceName.isEmpty()) {
        dataSource = objectGuiHelper->getObjectByName(component, QStringLiteral("baseDataSource"), dataSourceName);
        if (dataSource) {
            ObjectBase::makeAutoConnections(this, dataSource, QString());
            // Kept for initialized(), which prefers it to sender(). If the object found is not a
            // BaseDataSource the cast gives null, and initialized() falls back to the sender.
            joinedDataSource = qobject_cast<BaseDataSource *>(dataSource);
            dataSourceConnected = true;
        }
    }
    if (!navigationPanelConnected && !navigationPanelName.isEmpty()) {
        panel = objectGuiHelper->getObjectByName(component, QStringLiteral("navigationPanel"), navigationPanelName);
        if (panel) {
            // Pairs that include the table pass an empty last argument; pairs of two partners,
            // joined on the table's behalf, pass "baseTable".
            ObjectBase::makeAutoConnections(panel, this, QString());
            if (dataSource)
                ObjectBase::makeAutoConnections(panel, dataSource, QStringLiteral("baseTable"));
            navigationPanelConnected = true;
        }
    }
    if (!controllerConnected && !controllerName.isEmpty()) {
        ObjectBase *controller =
            objectGuiHelper->getObjectByName(component, QStringLiteral("baseController"), controllerName);
        if (controller) {
            ObjectBase::makeAutoConnections(this, controller, QString());
            if (dataSource)
                ObjectBase::makeAutoConnections(dataSource, controller, QStringLiteral("baseTable"));
            if (panel)
                ObjectBase::makeAutoConnections(panel, controller, QStringLiteral("baseTable"));
            controllerConnected = true;
        }
    }
    ZV_LOG(Log::Objects) << "BaseTable::Auto connections" << getObjectName() << dataSourceConnected
                         << navigationPanelConnected << controllerConnected;
}

// Runs in two ways. A first call, or one from another source, announces the caption, marks the
// link field and binds the source to the table. A call with "reinitialize" from the source the
// model already reads only renews the settings and the condition, and returns without joining or
// binding again.
void BaseTable::initialized(QString dataPurpose, QVariantMap params, QList<FieldInfo> filterFieldInfos)
{
    // sender() is set only while a signal is being delivered to this slot. In a direct call
    // without a joined source it gives null, and the method stops after the caption and the link
    // field.
    auto *source = joinedDataSource ? joinedDataSource.data() : qobject_cast<BaseDataSource *>(sender());
    const bool reinitialize = params.value(QStringLiteral("reinitialize")).toBool();
    // The unit stays null when reinitializing or without a data helper, which skips the whole
    // block.
    if (DataHelper::DataUnit *unit = !reinitialize && dataHelper ? dataHelper->getDataUnit(dataPurpose) : nullptr) {
        // The list's caption for whoever shows it (a label joined to it).
        emit showTableCaption(guiHelper ? guiHelper->getShortText(unit->titleForOneCaption, QString(), 100, false)
                                        : unit->titleForOneCaption.left(100));
        // The field that links the rows to their owner record is the
        // platform's to fill: shown, never typed into.
        const QString link = params.value(QStringLiteral("linkFieldMetaAlias")).toString();
        if (!link.isEmpty()) {
            // Iterates by reference, so the kind is changed in the data unit itself and not in a
            // copy. The first field that matches ends the search.
            for (FieldInfo &field : unit->fields) {
                if (!field.properties.value(QStringLiteral("cf")).toBool() && field.fieldMetaAlias == link) {
                    field.fieldType.fieldKind = QStringLiteral("system");
                    break;
                }
            }
        }
    }
    if (!source)
        return;
    // A missing parameter converts to 0.
    rootObjectId = params.value(QStringLiteral("rootObjectId")).toULongLong();
    // The flag alone is not enough: if the model reads from a different source, or there is no
    // model yet, the full joining and binding below still takes place.
    if (reinitialize && tableModel && tableModel->dataSource() == source) {
        // The parameters and the opener's condition again, for the next read.
        applySourceSettings(dataPurpose, params, filterFieldInfos);
        if (tableModel && fieldsHelper)
            tableModel->setSetupCondition(helperCondition(), false);
        return;
    }
    // The signals come through the connection files (paste, multiple
    // insert and export joined here); the model reads the rows of the
    // source itself.
    connectPasteAndExport(source);
    bindDataSource(source);
}

void BaseTable::connectDataSourceSignals(BaseDataSource *dataSource)
{
    // The pairs are matched by text at run time, so the compiler does not notice a signal or slot
    // whose name or argument types have changed. Such a change has to be repeated in these lists.
    if (!dataSource)
        return;
    // The signals that only ask the data source something or change rows
    // of the table; the ones that open forms (add, edit, view, copy) come
    // from the connection files of a form. A pair joined twice is joined
    // once (the call handlers drop an earlier one the same way).
    const QList<QPair<const char *, const char *>> toSource{
        {"refreshNewItem(QVariantMap*)", "refreshNewItem(QVariantMap*)"},
        {"del(DBSerial,bool*)", "del(DBSerial,bool*)"},
        {"delMark(DBSerial)", "delMark(DBSerial)"},
        {"commit(DBSerial)", "commit(DBSerial)"},
        {"cancelCommit(DBSerial)", "cancelCommit(DBSerial)"},
        {"moveRow(DBSerial,bool)", "moveRow(DBSerial,bool)"},
        {"moveToGroup(DBSerial)", "moveToGroup(DBSerial)"},
        {"moveItemsToGroup(QList<DBSerial>)", "moveItemsToGroup(QList<DBSerial>)"},
        {"fillSerialNumbers()", "fillSerialNumbers()"},
        {"getItemRow(DBSerial,int*)", "getItemRow(DBSerial,int*)"},
        {"getField(QString,FieldInfo*)", "getField(QString,FieldInfo*)"},
        {"getFieldWithValue(QString,FieldInfo*,DBSerial)", "getFieldWithValue(QString,FieldInfo*,DBSerial)"},
        {"askGroupMark(bool*,bool*)", "askGroupMark(bool*,bool*)"},
        {"setCurrentObjectId(DBSerial,int)", "setCurrentObjectId(DBSerial,int)"},
        {"refreshBasement()", "refreshBasement()"},
        {"refreshTree()", "refreshTree()"},
        {"scroll(int,int)", "scroll(int,int)"},
        {"refreshFixedGroupItems(QVariantList*)", "refreshFixedGroupItems(QVariantList*)"},
        {"setDataChanged(bool)", "setDataChanged(bool)"}};
    // Several of these signals carry a pointer for the answer. getItemOffset(), for example, emits
    // getItemRow(objectId, &itemPos) and reads itemPos on the next line, so the slot has to run
    // within the emit; with no slot joined the 0 set beforehand is returned.
    for (const auto &pair : toSource)
        ObjectBase::connectCallHandler(signalOf(pair.first), this, slotOf(pair.second), dataSource);
    const QList<QPair<const char *, const char *>> fromSource{
        {"tableFeaturesChanged(QStringList,int)", "tableFeaturesChanged(QStringList,int)"},
        {"showBasement(QVariantMap)", "showBasement(QVariantMap)"},
        {"showItems(QVariantList)", "showItems(QVariantList)"}};
    // The other direction: here the data source is the sender and the table the receiver.
    for (const auto &pair : fromSource)
        ObjectBase::connectCallHandler(signalOf(pair.first), dataSource, slotOf(pair.second), this);
}
