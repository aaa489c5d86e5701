/*
 * Walks the object tree once per chosen module and turns what the filter lets through into linked
 * diagram nodes. buildDataModel sets activeModuleId and starts processObject at the "root" object;
 * the recursion goes down the object tree and the filter tree side by side and links a node to its
 * parent after its own children are done. Each walk also feeds the shared purpose registry through
 * insertPurposes.
 */
#include "modulediagramwidgethelper.h"

#include "fieldinfo.h"
#include "systemutils.h"

namespace {

QSharedPointer<ModuleDiagramItem> newNode(const QString &title, const QString &type, quint64 itemId)
{
    auto node = QSharedPointer<ModuleDiagramItem>::create();
    node->title = title;
    node->type = type;
    node->userData.insert(QStringLiteral("itemId"), QVariant::fromValue<quint64>(itemId));
    return node;
}

} // namespace

ModuleDiagramWidgetHelper::ModuleDiagramWidgetHelper(QSharedPointer<ModuleFilter> filter)
    : filter(filter)
{
}

bool ModuleDiagramWidgetHelper::buildDataModel()
{
    // The root is replaced before the checks, so after a false return getModel gives a bare root
    // and not the tree of an earlier build.
    model = newNode(QStringLiteral("Модули"), QString(), 0);
    if (!filter || !objectHelper)
        return false;
    const QSharedPointer<ModuleComponentFilter> components = filter->componentFilter;
    for (quint64 moduleId : qAsConst(filter->modules)) {
        activeModuleId = moduleId;
        // Id 0 means "no module" in processObject; as the active id it would link the objects that
        // belong to no module.
        if (moduleId == 0)
            continue;
        const QString caption = objectHelper->fillObjectCaption(
            ObjectHelper::ObjectInfo(QStringLiteral("module"), DBSerial(moduleId), 0), true);
        // With no parent node the walk links its top to nothing and hands it back here. It is null
        // when the filter's root is switched off or "root" has no unit.
        const QSharedPointer<ModuleDiagramItem> top = processObject(
            ObjectHelper::ObjectInfo(QStringLiteral("root"), 0, 0), QSharedPointer<ModuleDiagramItem>(), components,
            true, true);
        if (!top)
            continue;
        // The node was made for the "root" object, so its caption and id 0 give way to the
        // module's.
        top->title = caption;
        top->userData.insert(QStringLiteral("itemId"), QVariant::fromValue<quint64>(moduleId));
        ModuleDiagramItem::link(model, top);
    }
    return true;
}

QSharedPointer<ModuleDiagramItem> ModuleDiagramWidgetHelper::processObject(
    const ObjectHelper::ObjectInfo &object, QSharedPointer<ModuleDiagramItem> parentNode,
    QSharedPointer<ModuleComponentFilter> filterNode, bool switchedOn, bool withProgress)
{
    // An existing filter node decides by its own flag; switchedOn counts only where the filter has
    // no node. A null return cuts off the whole subtree.
    if ((!filterNode && !switchedOn) || (filterNode && !filterNode->enabled))
        return QSharedPointer<ModuleDiagramItem>();
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(object);
    if (unit.isEmpty())
        return QSharedPointer<ModuleDiagramItem>();
    QSharedPointer<ModuleDiagramItem> node =
        newNode(objectHelper->fillObjectCaption(object, true), unit.purpose, quint64(object.objectId));
    if (withProgress && systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение данных"), unit.childUnits.size());
    int count = 0;
    for (const ObjectHelper::ObjectChildUnit &child : unit.childUnits) {
        ++count;
        // Recorded before any filter test, so pairs the filter hides are registered too.
        insertPurposes(object.objectPurpose, child.purpose);
        if (!child.selectQuery.isEmpty()) {
            const QList<ObjectHelper::ObjectInfo> children =
                objectHelper->findObjectChilds(object, ObjectHelper::ObjectInfo(child.purpose, 0, 0), false);
            for (const ObjectHelper::ObjectInfo &c : children) {
                QSharedPointer<ModuleComponentFilter> element;
                bool on = switchedOn;
                if (filterNode) {
                    element = findFilterElement(filterNode->childs, c.objectPurpose, quint64(c.objectId));
                    // An object the filter doesn't mention follows its parent, which is enabled at
                    // this point.
                    on = element ? element->enabled : filterNode->enabled;
                }
                processObject(c, node, element, on, false);
            }
        } else {
            QSharedPointer<ModuleComponentFilter> element;
            bool on = switchedOn;
            if (filterNode) {
                // Filter nodes of folders are matched with id 0, though the folder itself is
                // walked with its owner's id.
                element = findFilterElement(filterNode->childs, child.purpose, 0);
                on = element ? element->enabled : filterNode->enabled;
            }
            // Modules come from the filter's id set in buildDataModel, not from this walk.
            if (child.purpose == QLatin1String("modules"))
                continue;
            processObject(ObjectHelper::ObjectInfo(child.purpose, object.objectId, 0), node, element, on, false);
        }
        if (withProgress && systemUtils)
            systemUtils->refreshWaitDialog(count, true);
    }
    // Objects of other modules are never linked; objects without a module
    // (folders among them) only when something below them is.
    if (parentNode
        && (quint64(object.moduleId) == activeModuleId || (object.moduleId == 0 && !node->children.isEmpty())))
        ModuleDiagramItem::link(parentNode, node);
    return node;
}

// Looks at the given nodes only, without going deeper; getFilterFor is the search through a whole
// subtree.
QSharedPointer<ModuleComponentFilter> ModuleDiagramWidgetHelper::findFilterElement(
    QList<QSharedPointer<ModuleComponentFilter>> nodes, const QString &purpose, quint64 objectId)
{
    for (const QSharedPointer<ModuleComponentFilter> &n : nodes)
        if (n && n->object == purpose && n->objectId == objectId)
            return n;
    return QSharedPointer<ModuleComponentFilter>();
}

QSharedPointer<ModuleComponentFilter> ModuleDiagramWidgetHelper::getFilterFor(QSharedPointer<ModuleComponentFilter> node,
                                                                           const QString &parentPurpose,
                                                                           const QString &purpose, quint64 objectId)
{
    if (!node)
        return node;
    // A null parentPurpose matches any parent, while an empty but non-null one has to equal
    // parentObject.
    if ((parentPurpose.isNull() || parentPurpose == node->parentObject) && purpose == node->object
        && objectId == node->objectId)
        return node;
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(node->childs))
        if (auto found = getFilterFor(child, parentPurpose, purpose, objectId))
            return found;
    return QSharedPointer<ModuleComponentFilter>();
}

QVariant ModuleDiagramWidgetHelper::getFieldValue(const QList<FieldInfo> &fields, const QString &name) const
{
    for (const FieldInfo &field : fields)
        if (field.fieldName == name)
            return field.currentValue;
    return QVariant();
}
