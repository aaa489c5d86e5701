#include "objects/objectbasecreator.h"

#include "objects/objectbase.h"
#include "objects/objectcomponent.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "systemutils.h"
#include "objects/objects_p.h"

#include <QDir>
#include <QLibrary>
#include <QPluginLoader>

#include <algorithm>

using zvobjects::codecText;

namespace {


// The registry: object class to creator, ordered by key, not owning.
QMap<QString, QPointer<ObjectBaseCreator>> &registry()
{
    static QMap<QString, QPointer<ObjectBaseCreator>> creators;
    return creators;
}

// The built-in creators of the two groups, by their fixed place in the
// group; a place stays empty until the part of the library that builds its
// class fills it, so the order (and with it the precedence) never changes.
// Factories by position; libraries register theirs independently, so two
// may name the same position: both are kept (in registration order there),
// neither replaces the other.
struct InternalGroups
{
    QMultiMap<int, ObjectBaseCreator::CreatorFactory> important;
    QMultiMap<int, ObjectBaseCreator::CreatorFactory> internal;
};

InternalGroups &internalGroups()
{
    static InternalGroups groups;
    return groups;
}

// The plug-ins whose metadata names the classes they serve ("objectClasses"
// in their JSON) are not loaded at start: they wait here, in the order the
// storage search found them, until their class is asked for, registered by
// someone else, or the whole registry is listed. A plug-in is loaded at the
// first of these, before the registry answers, so every answer (and which
// creator of a class wins) is the one it would be had all of them been
// loaded at start.
struct WaitingPlugin
{
    QString file;
    QStringList classes;
    bool loaded = false;
};

struct WaitingPlugins
{
    QList<WaitingPlugin> plugins;
    QHash<QString, int> byFile;
    QMultiHash<QString, int> byClass;
};

WaitingPlugins &waiting()
{
    static WaitingPlugins plugins;
    return plugins;
}

void insertCreator(const QPointer<ObjectBaseCreator> &creator, bool replace);
void loadWaitingPlugin(int index);

// Loads one plug-in file and registers its creator; the classes are those
// its metadata declared, the ones a waiting plug-in was resolved for.
void loadCreatorPlugin(const QString &file, const QStringList &classes)
{
    ZV_LOG(Log::Messages) << "ObjectBaseCreator::Load plugin" << file;
    QPluginLoader loader(file);
    QObject *instance = loader.instance();
    if (!instance) {
        ZV_LOG(Log::ErrorMessages) << "ObjectBaseCreator::Can't load plugin" << loader.errorString();
        return;
    }
    auto *creator = static_cast<ObjectBaseCreator *>(instance->qt_metacast(ObjectBaseCreator_iid));
    if (!creator) {
        ZV_LOG(Log::ErrorMessages) << "ObjectBaseCreator::Plugin class not recognized" << instance;
        return;
    }
    if (classes.contains(creator->getObjectClass())) {
        insertCreator(QPointer<ObjectBaseCreator>(creator), false);
        return;
    }
    // The metadata named another class: the creator goes in as a late one
    // would, after whatever else waits for its class.
    if (!classes.isEmpty())
        ZV_LOG(Log::ErrorMessages) << "ObjectBaseCreator::Plugin" << file << "declares" << classes << "but serves"
                                   << creator->getObjectClass();
    ObjectBaseCreator::addObjectCreator(QPointer<ObjectBaseCreator>(creator), false);
}

// Loads every waiting plug-in that serves the class, earliest found first.
void resolveClass(const QString &objectClass)
{
    WaitingPlugins &all = waiting();
    if (all.byClass.isEmpty())
        return;
    QList<int> indexes = all.byClass.values(objectClass);
    if (indexes.isEmpty())
        return;
    std::sort(indexes.begin(), indexes.end());
    for (int index : indexes)
        loadWaitingPlugin(index);
}

void resolveAll()
{
    WaitingPlugins &all = waiting();
    for (int index = 0; index < all.plugins.size(); ++index) {
        if (!all.plugins.at(index).loaded)
            loadWaitingPlugin(index);
    }
}

// Loads the plug-in the way the storage search would have, the ones found
// before it for the same classes first.
void loadWaitingPlugin(int index)
{
    WaitingPlugins &all = waiting();
    if (all.plugins.at(index).loaded)
        return;
    const QStringList classes = all.plugins.at(index).classes;
    for (const QString &objectClass : classes) {
        QList<int> earlier = all.byClass.values(objectClass);
        std::sort(earlier.begin(), earlier.end());
        for (int other : earlier) {
            if (other < index)
                loadWaitingPlugin(other);
        }
    }
    all.plugins[index].loaded = true;
    for (const QString &objectClass : classes)
        all.byClass.remove(objectClass, index);
    const QString file = all.plugins.at(index).file;
    loadCreatorPlugin(file, classes);
}

void refreshApplication()
{
    if (systemUtils)
        systemUtils->refreshApplication();
}

QVariant propertyValue(const ObjectPropertyList &list, const QString &name, const QVariant &defaultValue,
                       const QString &target = QString())
{
    const auto property =
        qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(list, name, target));
    return property ? property->value : defaultValue;
}

bool isCompound(ObjectBase *object)
{
    return object->getObjectType() == QLatin1String("component")
        || object->getObjectClassAlias() == codecText("СоставнойКомпонент");
}

} // namespace

bool answersInterface(QObject *object, const char *iid)
{
    return object && object->qt_metacast(iid) != nullptr;
}

// ---- the creator base ------------------------------------------------------------------------

ObjectBaseCreator::ObjectBaseCreator()
    : objectIconName(QStringLiteral("components/components_object_widget")), objectGroup(codecText("Основные виджеты"))
{
    setObjectName(QStringLiteral("ObjectBaseCreator"));
}

ObjectBaseCreator::~ObjectBaseCreator() = default;

QString ObjectBaseCreator::getObjectClass() const
{
    return objectClass;
}

QString ObjectBaseCreator::getObjectDescription() const
{
    return objectDescription;
}

QString ObjectBaseCreator::getObjectIconName() const
{
    return objectIconName;
}

QString ObjectBaseCreator::getObjectGroup() const
{
    return objectGroup;
}

ObjectBaseTemplate *ObjectBaseCreator::getObjectTemplate() const
{
    return objectTemplate;
}

bool ObjectBaseCreator::isContainerRequired() const
{
    return false;
}

bool ObjectBaseCreator::haveAutoConnections() const
{
    return false;
}

ObjectBase *ObjectBaseCreator::construct(const ObjectPropertyList &properties)
{
    Q_UNUSED(properties)
    return new ObjectBase();
}

// ---- the registry ----------------------------------------------------------------------------

namespace {

void insertCreator(const QPointer<ObjectBaseCreator> &creator, bool replace)
{
    if (!creator)
        return;
    const QString key = creator->getObjectClass();
    auto &creators = registry();
    auto found = creators.find(key);
    if (found == creators.end()) {
        ZV_LOG(Log::Messages) << "ObjectBaseCreator::Add object creator" << key;
        creators.insert(key, creator);
    } else if (found.value().data() != creator.data()) {
        // A creator that no longer exists gives way like a temporary one.
        const QPointer<ObjectBaseCreator> registered = found.value();
        if (replace || !registered || registered->isTemporaryComponent()) {
            ZV_LOG(Log::Messages) << "ObjectBaseCreator::Replace object creator" << key;
            if (registered)
                delete registered.data();
            creators.insert(key, creator);
        }
    }
    refreshApplication();
}

} // namespace

void ObjectBaseCreator::addObjectCreator(const QPointer<ObjectBaseCreator> &creator, bool replace)
{
    if (!creator)
        return;
    resolveClass(creator->getObjectClass());
    insertCreator(creator, replace);
}

QPointer<ObjectBaseCreator> ObjectBaseCreator::getObjectCreator(const QString &objectClass)
{
    resolveClass(objectClass);
    return registry().value(objectClass);
}

QList<QPointer<ObjectBaseCreator>> ObjectBaseCreator::getObjectCreators()
{
    resolveAll();
    return registry().values();
}

bool ObjectBaseCreator::removeComponentCreator(const QPointer<ObjectBaseCreator> &creator)
{
    if (!creator)
        return false;
    resolveClass(creator->getObjectClass());
    auto &creators = registry();
    auto found = creators.find(creator->getObjectClass());
    // Only the registered creator itself is removed: a refused one of the
    // same class must not take the working class with it.
    if (found == creators.end() || found.value().data() != creator.data())
        return false;
    creators.erase(found);
    delete creator.data();
    return true;
}

void ObjectBaseCreator::registerInternalCreatorFactory(bool important, int position, CreatorFactory factory)
{
    if (important)
        internalGroups().important.insert(position, factory);
    else
        internalGroups().internal.insert(position, factory);
}

void ObjectBaseCreator::loadImportantInternalObjectCreators()
{
    ZV_LOG(Log::Messages) << "ObjectBaseCreator::Add important internal object creators";
    for (CreatorFactory factory : internalGroups().important)
        addObjectCreator(QPointer<ObjectBaseCreator>(factory()), false);
}

void ObjectBaseCreator::loadInternalObjectCreators()
{
    ZV_LOG(Log::Messages) << "ObjectBaseCreator::Add internal object creators";
    for (CreatorFactory factory : internalGroups().internal)
        addObjectCreator(QPointer<ObjectBaseCreator>(factory()), false);
}

void ObjectBaseCreator::loadObjectCreators()
{
    for (int storage = 1; storage >= 0; --storage) {
        const QString path = QStringLiteral("%1/%2").arg(systemUtils->getDataDir(storage),
                                                         QStringLiteral("plugins/widgets"));
        ZV_LOG(Log::Messages) << "ObjectBaseCreator::Loading object creators plugins from data storage"
                              << systemUtils->getDataStorageName(storage) << "from path" << path;
        QDir dir;
        if (!dir.cd(path)) {
            ZV_LOG(Log::ErrorMessages) << "ObjectBaseCreator::Can't change dir" << path;
            continue;
        }
        const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (!QLibrary::isLibrary(entry.fileName()))
                continue;
            const QString file = entry.absoluteFilePath();
            WaitingPlugins &all = waiting();
            // A plug-in met again (a second search) is loaded again as
            // before only once it left the waiting list.
            if (const int known = all.byFile.value(file, -1); known >= 0 && !all.plugins.at(known).loaded)
                continue;
            if (!all.byFile.contains(file)) {
                const QStringList classes = zvobjects::declaredNames(file, QStringLiteral("objectClasses"));
                if (!classes.isEmpty()) {
                    ZV_LOG(Log::Messages) << "ObjectBaseCreator::Plugin waits for its classes" << file << classes;
                    const int index = all.plugins.size();
                    all.plugins.append(WaitingPlugin{file, classes, false});
                    all.byFile.insert(file, index);
                    for (const QString &objectClass : classes)
                        all.byClass.insert(objectClass, index);
                    continue;
                }
            }
            loadCreatorPlugin(file, QStringList());
        }
    }
    loadInternalObjectCreators();
}

// ---- building objects from templates -----------------------------------------------------------

ObjectBase *ObjectBaseCreator::createObject(ObjectBaseTemplate *objectTemplate, const ObjectPropertyList &properties,
                                            const QVariantMap &overloads, const QString &parentName, bool *canceled)
{
    if (!objectTemplate)
        return nullptr;
    QVariantMap overrides = overloads;
    ZV_LOG(Log::Objects) << "ObjectBaseCreator::Create object"
                         << "type" << objectTemplate->getObjectType() << "class" << objectTemplate->getObjectClass()
                         << "name" << objectTemplate->getObjectName();

    ObjectPropertyList compound = objectTemplate->getCompoundObjectProperties(properties);

    const QString requirement = propertyValue(compound, QStringLiteral("requirementsForCreate"), QString()).toString();
    const auto tableFeatures = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(compound, QStringLiteral("tableFeatures"), QString()));
    if (!requirement.isEmpty() && tableFeatures) {
        const QMap<QString, bool> features =
            ObjectBase::getFeatures(ObjectBase::getTableFeatures(tableFeatures->value.toString()));
        if (!ObjectBase::checkRequirements(features, requirement)) {
            ZV_LOG(Log::Objects) << "ObjectBaseCreator::Create object canceled"
                                 << "type" << objectTemplate->getObjectType() << "class"
                                 << objectTemplate->getObjectClass() << "name" << objectTemplate->getObjectName()
                                 << "requirements" << requirement;
            if (canceled)
                *canceled = true;
            return nullptr;
        }
    }

    ObjectBase *object = nullptr;
    bool builtByCreator = false;
    if (objectTemplate->isComponent()) {
        object = new ObjectComponent(compound);
        object->setObjectTemplate(objectTemplate);
    } else {
        QStringList keys{objectTemplate->getObjectClass()};
        keys.append(propertyValue(compound, QStringLiteral("objectAlias"), QString())
                        .toString()
                        .split(QLatin1Char('.'), Qt::SkipEmptyParts));
        QString usedKey;
        bool present = false;
        for (int count = keys.size(); count >= 1; --count) {
            const QString key = keys.mid(0, count).join(QLatin1Char('.'));
            resolveClass(key);
            if (registry().contains(key)) {
                usedKey = key;
                present = true;
                break;
            }
        }
        if (!present) {
            const QString text = codecText("Для объекта %1 не найден класс %2")
                                     .arg(objectTemplate->getObjectName(), objectTemplate->getObjectClass());
            ZV_LOG(Log::ErrorMessages) << "ObjectBaseCreator::Create object FAIL: " << text;
            systemUtils->showErrorMessage(codecText("Ошибка разбора шаблона объекта"), QString(), text, QString(), 0,
                                          3);
            return nullptr;
        }
        const QPointer<ObjectBaseCreator> creator = registry().value(usedKey);
        if (creator) {
            compound.append(ObjectPropertyPointer(
                new ObjectQVariantProperty(QStringLiteral("objectName"), objectTemplate->getObjectName(), true)));
            if (!overrides.isEmpty()) {
                compound.append(ObjectPropertyPointer(
                    new ObjectQVariantProperty(QStringLiteral("childOverloadMap"), overrides, true)));
                compound.append(ObjectPropertyPointer(
                    new ObjectQVariantProperty(QStringLiteral("fullParentName"), parentName, true)));
            }
            object = creator->construct(compound);
            if (object && !object->isValid()) {
                delete object;
                object = nullptr;
            }
        }
        if (!object) {
            ZV_LOG(Log::ErrorMessages) << "ObjectBaseCreator::Create object FAIL"
                                       << "type" << objectTemplate->getObjectType() << "class"
                                       << objectTemplate->getObjectClass() << "name"
                                       << objectTemplate->getObjectName();
            refreshApplication();
            return nullptr;
        }
        // A component creator built the object from a template of its own;
        // this template is the one the object keeps from now on.
        ObjectBaseTemplate *former = object->getObjectTemplate();
        // A compound object took the overrides addressed to it in its
        // creator: a rename among them was made on the creator's template,
        // and this one takes it over, or the object would answer to its
        // name from before.
        if (former && former != objectTemplate && isCompound(object)
            && former->getObjectName() != objectTemplate->getObjectName())
            objectTemplate->setObjectName(former->getObjectName());
        object->setObjectTemplate(objectTemplate);
        if (former && former != objectTemplate)
            ObjectBaseTemplate::deleteTree(former);
        builtByCreator = true;
    }

    emit object->createObjectStartSignal(object);

    QString fullName = parentName.isEmpty() ? objectTemplate->getObjectName()
                                            : QStringLiteral("%1.%2").arg(parentName, objectTemplate->getObjectName());
    const bool compoundObject = isCompound(object);
    if (!(builtByCreator && compoundObject) && overrides.contains(fullName)) {
        const QVariantMap entry = overrides.value(fullName).toMap();
        ObjectPropertyList collected;
        const ObjectPropertyList editable = object->getEditableProperties();
        for (auto it = entry.cbegin(); it != entry.cend(); ++it) {
            if (it.key() == QLatin1String("objectName")) {
                ObjectBaseTemplate *node = object->getObjectTemplate();
                node->setObjectName(it.value().toString());
                object->setObjectTemplate(node);
                continue;
            }
            for (const ObjectPropertyPointer &property : editable) {
                if (property && property->name == it.key()) {
                    FieldInfo field = property->toFieldInfo();
                    field.currentValue = it.value();
                    property->fromFieldInfo(field);
                    collected.append(property);
                    break;
                }
            }
        }
        if (!collected.isEmpty())
            object->setEditableProperties(collected);
        overrides.remove(fullName);
    }
    if (compoundObject) {
        fullName.clear();
        overrides.clear();
        // A component's map read from itself; another compound object's
        // from its properties, if one of them is the map.
        QVariantMap map;
        if (const auto *component = qobject_cast<const ObjectComponent *>(object)) {
            map = component->fastOverloadAsRead();
        } else {
            const auto fastOverload = qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(
                object->getEditableProperties(), QStringLiteral("fastOverload"), object->getObjectName()));
            if (fastOverload)
                map = systemUtils->variantMapFromJson(fastOverload->value.toString());
        }
        const QVariantMap objectProperties = map.value(QStringLiteral("objectProperties")).toMap();
        if (!objectProperties.isEmpty())
            overrides = objectProperties;
    }

    if (propertyValue(properties, QStringLiteral("needCreateChildObjectWidget"), true).toBool()) {
        if (compoundObject
            || propertyValue(object->getAllProperties(), QStringLiteral("createChildObjectsWhenCreating"), true)
                   .toBool()) {
            if (!createChildObjects(object, objectTemplate, properties, overrides, fullName)) {
                // The template stays the caller's when no object comes back.
                object->setObjectTemplate(nullptr);
                delete object;
                ZV_LOG(Log::Messages) << "ObjectBaseCreator::Create child object FAIL";
                refreshApplication();
                return nullptr;
            }
        } else {
            object->setPropertiesForCreatingChildObjects(properties, overrides, fullName);
        }
    }

    ZV_LOG(Log::Objects) << "ObjectBaseCreator::Create object finished, result" << object << objectTemplate->getObjectType()
                         << objectTemplate->getObjectClass() << object->getObjectName();
    refreshApplication();
    emit object->createObjectFinishSignal(object);
    return object;
}

ObjectBase *ObjectBaseCreator::createChildObjects(ObjectBase *object, ObjectBaseTemplate *objectTemplate,
                                                  const ObjectPropertyList &properties, const QVariantMap &overloads,
                                                  const QString &fullName)
{
    if (!object || !objectTemplate)
        return nullptr;
    const ObjectPropertyList ownProperties = objectTemplate->getObjectProperties();
    QList<ObjectBaseTemplate *> copies;
    for (ObjectBaseTemplate *child : objectTemplate->getChildObjectTemplates()) {
        if (!child || !child->isVisible())
            continue;
        if (child->isContainer()) {
            const ObjectPropertyList containerProperties = child->getObjectProperties();
            for (ObjectBaseTemplate *grandchild : child->getChildObjectTemplates()) {
                if (!grandchild || grandchild->getObjectIsTemplate())
                    continue;
                auto *copy = new ObjectBaseTemplate(grandchild);
                for (const ObjectPropertyPointer &property : containerProperties)
                    copy->addObjectProperty(property, false);
                copy->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(
                                            QStringLiteral("containterObjectName"), child->getObjectName(), true)),
                                        false);
                copies.append(copy);
            }
            continue;
        }
        auto *copy = new ObjectBaseTemplate(child);
        for (const ObjectPropertyPointer &property : properties) {
            if (property && !property->privateProperty)
                copy->addObjectProperty(property, true);
        }
        for (const ObjectPropertyPointer &property : ownProperties) {
            if (property && !property->privateProperty)
                copy->addObjectProperty(property, true);
        }
        copies.append(copy);
    }

    const ObjectPropertyList parentProperties = object->getAllProperties();
    const auto createWhenCreating = ObjectProperty::findInList(
        parentProperties, QStringLiteral("createChildObjectsWhenCreating"), QString());
    const bool compoundParent = isCompound(object);
    QList<ObjectBasePointer> built;
    for (int i = 0; i < copies.size(); ++i) {
        ObjectBaseTemplate *copy = copies.at(i);
        if (copy->getObjectIsTemplate() || (copy->isDefault() && !copy->isPresent())) {
            ObjectBaseTemplate::deleteTree(copy);
            continue;
        }
        ObjectPropertyList list;
        for (const ObjectPropertyPointer &property : parentProperties) {
            if (property && !property->privateProperty)
                ObjectBaseTemplate::addObjectPropertyToList(list, property, true);
        }
        for (const ObjectPropertyPointer &property : copy->getObjectProperties())
            ObjectBaseTemplate::addObjectPropertyToList(list, property, true);
        if (compoundParent && createWhenCreating)
            ObjectBaseTemplate::addObjectPropertyToList(list, createWhenCreating, false);
        list.append(ObjectPropertyPointer(new ObjectBaseProperty(QStringLiteral("parentObject"), object, true)));
        bool canceled = false;
        ObjectBase *child = createObject(copy, list, overloads, fullName, &canceled);
        if (child) {
            child->setParentObject(object);
            built.append(child);
            continue;
        }
        ObjectBaseTemplate::deleteTree(copy);
        if (canceled)
            continue;
        // One child failed: the children built so far and the copies not
        // yet used are released, nothing is left half attached.
        for (const ObjectBasePointer &done : built) {
            if (done)
                delete done.data();
        }
        for (int j = i + 1; j < copies.size(); ++j)
            ObjectBaseTemplate::deleteTree(copies.at(j));
        return nullptr;
    }
    object->addChildObjects(built);
    object->setChildObjectsCreated(true);
    refreshApplication();
    return object;
}

// ---- widget, data-source and controller creators ---------------------------------------------

ObjectWidgetCreator::ObjectWidgetCreator()
{
    setObjectName(QStringLiteral("ObjectWidgetCreator"));
}

ObjectBase *ObjectWidgetCreator::construct(const ObjectPropertyList &properties)
{
    Q_UNUSED(properties)
    return nullptr;
}

bool ObjectWidgetCreator::isToolWidget() const
{
    return false;
}

void ObjectWidgetCreator::addObjectWidgetCreator(ObjectWidgetCreator *creator)
{
    addObjectCreator(QPointer<ObjectBaseCreator>(creator), false);
}

QList<ObjectWidgetCreator *> ObjectWidgetCreator::getObjectWidgetCreators()
{
    QList<ObjectWidgetCreator *> result;
    for (const QPointer<ObjectBaseCreator> &creator : getObjectCreators()) {
        if (!creator)
            continue;
        if (auto *widgetCreator = static_cast<ObjectWidgetCreator *>(creator->qt_metacast(ObjectWidgetCreator_iid)))
            result.append(widgetCreator);
    }
    return result;
}

ObjectWidget *ObjectWidgetCreator::createObjectWidget(ObjectBaseTemplate *objectTemplate,
                                                      const ObjectPropertyList &properties,
                                                      ObjectWidget *rootObjectWidget, QWidget *parentWidget,
                                                      bool needCreateChildObjectWidget)
{
    ObjectPropertyList list = properties;
    list.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("needCreateChildObjectWidget"),
                                                                 needCreateChildObjectWidget, false)));
    ObjectBase *object = ObjectBaseCreator::createObject(objectTemplate, list, QVariantMap(), QString(), nullptr);
    if (!object)
        return nullptr;
    ObjectWidget *widget = initObjectWidget(object, rootObjectWidget, parentWidget);
    // An object that is no object widget is attached to nothing: it goes,
    // and the template stays the caller's, as when building fails.
    if (!widget) {
        object->setObjectTemplate(nullptr);
        delete object;
    }
    return widget;
}

ObjectWidget *ObjectWidgetCreator::initObjectWidget(ObjectBase *object, ObjectWidget *rootObjectWidget,
                                                    QWidget *parentWidget)
{
    auto *widget = qobject_cast<ObjectWidget *>(object);
    if (!widget)
        return nullptr;
    widget->setRootWidget(rootObjectWidget ? rootObjectWidget : widget);
    widget->setParentWidget(parentWidget);
    widget->makeAutoConnections();
    widget->connectCallHandlers(true);
    return widget;
}

ObjectDataSourceCreator::ObjectDataSourceCreator()
{
    setObjectName(QStringLiteral("ObjectDataSourceCreator"));
}

void ObjectDataSourceCreator::addObjectDataSourceCreator(ObjectDataSourceCreator *creator)
{
    addObjectCreator(QPointer<ObjectBaseCreator>(creator), false);
}

ObjectControllerCreator::ObjectControllerCreator()
{
    setObjectName(QStringLiteral("ObjectControllerCreator"));
}

void ObjectControllerCreator::addObjectControllerCreator(ObjectControllerCreator *creator)
{
    addObjectCreator(QPointer<ObjectBaseCreator>(creator), false);
}

ObjectWidget *openQueryConstructor(const QString &queryText, bool conditionOnly, QObject *receiver, const char *caller)
{
    auto *dialog = new ObjectBaseTemplate();
    dialog->setObjectType(QStringLiteral("widget"));
    dialog->setObjectClass(QStringLiteral("QueryConstructDialog"));
    dialog->setObjectName(QString::fromUtf8("ОкноРедактораМетазапросов"));
    auto *query = new ObjectQVariantProperty(QStringLiteral("metaQueryStr"), queryText, false);
    query->targetNames = QStringList{QString::fromUtf8("ФреймРедактораМетазапросов")};
    ObjectPropertyList properties{ObjectPropertyPointer(query),
                                  ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true, false))};
    if (conditionOnly) {
        auto *condition = new ObjectQVariantProperty(QStringLiteral("onlyConditionNeeded"), true, false);
        condition->targetNames = query->targetNames;
        properties.append(ObjectPropertyPointer(condition));
    }
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(dialog, properties, nullptr, nullptr, true);
    if (!form) {
        ObjectBaseTemplate::deleteTree(dialog);
        ZV_LOG(Log::ErrorMessages) << caller << "::The dialog QueryConstructDialog was not made";
        return nullptr;
    }
    form->connectVirtualSignal(QStringLiteral("acceptVirtualSignal(QString)"), receiver,
                               QStringLiteral("1acceptMetaQuerySlot(QString)"));
    form->refreshWidget();
    form->showWidget();
    return form;
}
