#include "objects/objectbase.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"
#include "objects/objectdatasource.h"
#include "objects/objectscriptproperty.h"
#include "objects/objectwidget.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "objecttemplateproperties.h"
#include "systemutils.h"
#include "objects/objects_p.h"

#include <QMetaType>

using zvobjects::codecText;

namespace {


const char baseClassAlias[] = "БазовыйОбъект";

} // namespace

void registerObjectBaseMetaTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qRegisterMetaType<ObjectPropertyList>("ObjectPropertyList");
    qRegisterMetaType<ObjectPropertyPointer>("ObjectPropertyPointer");
    qRegisterMetaType<ObjectBasePointer>("ObjectBasePointer");
    qRegisterMetaType<QList<ObjectBasePointer>>("QList<ObjectBasePointer>");
    qRegisterMetaType<ObjectScriptPropertyPointer>("ObjectScriptPropertyPointer");
    qRegisterMetaType<ObjectWidgetPointer>("ObjectWidgetPointer");
    qRegisterMetaType<QList<ObjectWidgetPointer>>("QList<ObjectWidgetPointer>");
    qRegisterMetaType<ObjectWidget *>("ObjectWidget*");
    qRegisterMetaType<ObjectBase *>("ObjectBase*");
    // Qt itself converts a declared guarded pointer to a QObject pointer.
}

// ---- construction and destruction ----------------------------------------------------------

ObjectBase::ObjectBase()
{
    registerObjectBaseMetaTypes();
    setObjectName(QStringLiteral("ObjectBase"));
    if (objectGuiHelper) {
        connect(this, &ObjectBase::createObjectStartSignal, objectGuiHelper,
                &ObjectGuiHelper::createObjectStartSignal);
        connect(this, &ObjectBase::createObjectFinishSignal, objectGuiHelper,
                &ObjectGuiHelper::createObjectFinishSignal);
    }
}

ObjectBase::~ObjectBase()
{
    // Children first, depth first; one deleted elsewhere reads null.
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            delete child.data();
    }
    if (objectTemplate) {
        ObjectBaseTemplate::deleteTree(objectTemplate);
        objectTemplate = nullptr;
    }
}

// ---- identity ---------------------------------------------------------------------------------

QString ObjectBase::getObjectName() const
{
    ObjectBaseTemplate *node = getObjectTemplate();
    return node ? node->getObjectName() : QString();
}

QString ObjectBase::getObjectType() const
{
    ObjectBaseTemplate *node = getObjectTemplate();
    return node ? node->getObjectType() : QString();
}

QString ObjectBase::getObjectClass() const
{
    ObjectBaseTemplate *node = getObjectTemplate();
    return node ? node->getObjectClass() : QString();
}

QString ObjectBase::getObjectClassAlias() const
{
    return codecText(baseClassAlias);
}

ObjectBaseTemplate *ObjectBase::getObjectTemplate() const
{
    return objectTemplate;
}

void ObjectBase::setObjectTemplate(ObjectBaseTemplate *_objectTemplate)
{
    // A template held before is not deleted here: the caller that replaces
    // a template with another one frees the former one.
    objectTemplate = _objectTemplate;
}

// ---- tree links ----------------------------------------------------------------------------

ObjectBase *ObjectBase::getRootObject() const
{
    return rootObject.data();
}

void ObjectBase::setRootObject(ObjectBase *_rootObject)
{
    rootObject = _rootObject;
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            child->setRootObject(_rootObject);
    }
}

ObjectBase *ObjectBase::getParentObject() const
{
    return parentObject.data();
}

void ObjectBase::setParentObject(ObjectBase *_parentObject)
{
    parentObject = _parentObject;
}

bool ObjectBase::isChildObjectsCreated() const
{
    return childObjectsCreated;
}

void ObjectBase::setChildObjectsCreated(bool _childObjectsCreated)
{
    childObjectsCreated = _childObjectsCreated;
}

void ObjectBase::setPropertiesForCreatingChildObjects(const ObjectPropertyList &_properties,
                                                      const QVariantMap &_fastOverloadObjectsPropertiesMap,
                                                      const QString &_fullObjectName)
{
    propertiesForCreatingChildObjects = _properties;
    fastOverloadObjectsPropertiesMap = _fastOverloadObjectsPropertiesMap;
    fullObjectName = _fullObjectName;
}

ObjectBase *ObjectBase::getComponentObject() const
{
    if (ObjectBase *parent = parentObject.data()) {
        if (qobject_cast<ObjectComponent *>(parent))
            return parent;
        return parent->getComponentObject();
    }
    return rootObject.data();
}

// ---- child lists ---------------------------------------------------------------------------

QList<ObjectBasePointer> ObjectBase::getOwnChildObjects() const
{
    return childObjects;
}

QList<ObjectBasePointer> ObjectBase::getChildObjects() const
{
    QList<ObjectBasePointer> result;
    for (const ObjectBasePointer &child : childObjects) {
        if (!child)
            continue;
        result.append(child);
        result.append(child->getChildObjects());
    }
    return result;
}

QList<ObjectBasePointer> ObjectBase::getAllChildObjects() const
{
    QList<ObjectBasePointer> result;
    result.append(ObjectBasePointer(const_cast<ObjectBase *>(this)));
    result.append(getChildObjects());
    return result;
}

QHash<QString, ObjectBasePointer> ObjectBase::getChildObjectsHash(const QString &parentObjectKey) const
{
    // A child takes the place of an earlier one of its name; what lies below
    // it is added beside what is there, so no object of the tree is lost.
    QMultiHash<QString, ObjectBasePointer> result;
    for (const ObjectBasePointer &child : childObjects) {
        if (!child)
            continue;
        const QString key = QStringLiteral("%1.%2").arg(parentObjectKey, child->getObjectName());
        result.replace(key, child);
        const QHash<QString, ObjectBasePointer> below = child->getChildObjectsHash(key);
        for (auto it = below.cbegin(); it != below.cend(); ++it)
            result.insert(it.key(), it.value());
    }
    return result;
}

QList<ObjectBasePointer> ObjectBase::getChildObjectsOfComponentObject(bool reverseOrder) const
{
    QList<ObjectBasePointer> result;
    if (!reverseOrder) {
        for (const ObjectBasePointer &child : childObjects) {
            if (!child)
                continue;
            result.append(child);
            auto *component = qobject_cast<ObjectComponent *>(child.data());
            if (component && (component->isUnique() || component->isEmbedded()))
                continue;
            result.append(child->getChildObjectsOfComponentObject(false));
        }
        return result;
    }
    ObjectBase *component = getComponentObject();
    if (!component || component == this)
        return result;
    result.append(component->getChildObjectsOfComponentObject(false));
    result.append(component->getChildObjectsOfComponentObject(true));
    return result;
}

QList<QObject *> ObjectBase::findAllChildObjects(QObject *object)
{
    QList<QObject *> result;
    if (!object)
        return result;
    for (QObject *child : object->children()) {
        result.append(child);
        result.append(findAllChildObjects(child));
    }
    return result;
}

// ---- look-up -------------------------------------------------------------------------------

// The walk along a dotted name: each segment but the last is found anywhere
// below the current object, the last one below the object reached. A failed
// walk is retried once with the whole name as one segment (separator " "),
// never again, so that a name that cannot be found ends in null.
bool ObjectBase::findUnresolved(ObjectBase *start, const QString &_objectName, const QString &_objectClass,
                                const QString &separator, bool all, ObjectBase **result) const
{
    const QStringList segments = _objectName.split(separator);
    ObjectBase *current = start;
    for (int i = 0; i + 1 < segments.size(); ++i) {
        current = all ? current->findObjectInAllChildObjects(segments.at(i), QStringLiteral("*"), QStringLiteral("."))
                      : current->findObjectInChildObjects(segments.at(i), QStringLiteral("*"), QStringLiteral("."));
        if (!current)
            return false;
    }
    const QString last = segments.isEmpty() ? _objectName : segments.last();
    *result = findBelow(current, last, _objectClass, all);
    return true;
}

// The first object in depth-first order (the start itself first when asked)
// with that name and class. The own children are walked first, without
// building a list; only when that finds nothing is getChildObjects asked,
// so that an object which an override lists (and does not hold) is found
// too, while a look-up that succeeds on the own children costs no list.
ObjectBase *ObjectBase::findBelow(const ObjectBase *start, const QString &name, const QString &objectClass,
                                  bool includeStart)
{
    const bool anyName = name == QLatin1String("*");
    const bool anyClass = objectClass == QLatin1String("*");
    const auto matches = [&](const ObjectBase *object) {
        return (anyName || object->getObjectName() == name) && (anyClass || object->getObjectClass() == objectClass);
    };
    if (includeStart && matches(start))
        return const_cast<ObjectBase *>(start);
    if (ObjectBase *found = findInOwnChildren(start, matches))
        return found;
    for (const ObjectBasePointer &listed : start->getChildObjects()) {
        if (listed && matches(listed.data()))
            return listed.data();
    }
    return nullptr;
}

template<class Matches>
ObjectBase *ObjectBase::findInOwnChildren(const ObjectBase *start, const Matches &matches)
{
    for (const ObjectBasePointer &child : start->childObjects) {
        if (!child)
            continue;
        if (matches(child.data()))
            return child.data();
        if (ObjectBase *found = findInOwnChildren(child.data(), matches))
            return found;
    }
    return nullptr;
}

ObjectBase *ObjectBase::findObjectInChildObjects(const QString &_objectName, const QString &_objectClass,
                                                 const QString &objectNameSeparator) const
{
    ObjectBase *self = const_cast<ObjectBase *>(this);
    ObjectBase *result = nullptr;
    if (findUnresolved(self, _objectName, _objectClass, objectNameSeparator, false, &result))
        return result;
    if (objectNameSeparator == QLatin1String(" "))
        return nullptr;
    ObjectBase *found = findObjectInChildObjects(_objectName, _objectClass, QStringLiteral(" "));
    return found ? findBelow(found, _objectName, _objectClass, false) : nullptr;
}

ObjectBase *ObjectBase::findObjectInAllChildObjects(const QString &_objectName, const QString &_objectClass,
                                                    const QString &objectNameSeparator)
{
    ObjectBase *result = nullptr;
    if (findUnresolved(this, _objectName, _objectClass, objectNameSeparator, true, &result))
        return result;
    if (objectNameSeparator == QLatin1String(" "))
        return nullptr;
    ObjectBase *found = findObjectInAllChildObjects(_objectName, _objectClass, QStringLiteral(" "));
    return found ? findBelow(found, _objectName, _objectClass, false) : nullptr;
}

ObjectBase *ObjectBase::findObjectInTree(const QString &_objectName, const QString &_objectClass)
{
    if (ObjectBase *found = findObjectInAllChildObjects(_objectName, _objectClass, QStringLiteral(".")))
        return found;
    if (ObjectBase *parent = parentObject.data())
        return parent->findObjectInTree(_objectName, _objectClass);
    return nullptr;
}

// ---- adding and creating children ----------------------------------------------------------

ObjectBasePointer ObjectBase::addChildObject(const ObjectBasePointer &_childObject)
{
    if (!_childObject)
        return ObjectBasePointer();
    for (const ObjectBasePointer &child : childObjects) {
        if (child.data() == _childObject.data())
            return ObjectBasePointer();
    }
    childObjects.append(_childObject);
    return _childObject;
}

QList<ObjectBasePointer> ObjectBase::addChildObjects(const QList<ObjectBasePointer> &_childObjects)
{
    QList<ObjectBasePointer> added;
    for (const ObjectBasePointer &child : _childObjects) {
        if (!child)
            continue;
        const ObjectBasePointer accepted = addChildObject(child);
        if (accepted)
            added.append(accepted);
    }
    return added;
}

void ObjectBase::createChildObjects(bool withoutRefreshObject)
{
    Q_UNUSED(withoutRefreshObject)
    ObjectBaseCreator::createChildObjects(this, getObjectTemplate(), propertiesForCreatingChildObjects,
                                          fastOverloadObjectsPropertiesMap, fullObjectName);
    emit createChildObjectsFinished();
}

bool ObjectBase::checkAndCreateChildObjects(bool isForSimpleSyntax)
{
    bool result = false;
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (!child)
            continue;
        if (child->isChildObjectsCreated()) {
            if (child->checkAndCreateChildObjects(false))
                result = true;
        } else {
            child->createChildObjects(false);
            if (child && !child->childObjects.isEmpty())
                result = true;
        }
    }
    if (isForSimpleSyntax && childObjects.isEmpty()) {
        createChildObjects(true);
        return !childObjects.isEmpty();
    }
    return result;
}

void ObjectBase::clearChildObjects()
{
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            delete child.data();
    }
    childObjects.clear();
}

void ObjectBase::refreshObject()
{
    // A handler run by a child's refresh may delete this object with the
    // whole form (a form's script): the refresh ends there.
    const QPointer<ObjectBase> alive(this);
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (auto *widget = qobject_cast<ObjectWidget *>(child.data()))
            widget->refreshWidget();
        if (!alive)
            return;
    }
    for (const ObjectBasePointer &child : snapshot) {
        if (auto *controller = qobject_cast<ObjectController *>(child.data()))
            controller->execController();
        if (!alive)
            return;
    }
    for (const ObjectBasePointer &child : snapshot) {
        if (auto *dataSource = qobject_cast<ObjectDataSource *>(child.data()))
            dataSource->refreshDataSource();
        if (!alive)
            return;
    }
    for (const ObjectBasePointer &child : snapshot) {
        if (auto *dataSource = qobject_cast<ObjectDataSource *>(child.data()))
            dataSource->linkDataSource();
        if (!alive)
            return;
    }
}

bool ObjectBase::isValid() const
{
    return true;
}

bool ObjectBase::isCanAddChild() const
{
    return false;
}

QMap<QString, QString> ObjectBase::getTransformationClasses() const
{
    return QMap<QString, QString>();
}

// ---- passed down the tree ------------------------------------------------------------------

QStringList ObjectBase::prepareDataForSave(ObjectPropertyList &_properties)
{
    QStringList result;
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            result.append(child->prepareDataForSave(_properties));
    }
    return result;
}

void ObjectBase::updateDataAfterSave(const ObjectPropertyList &_properties)
{
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            child->updateDataAfterSave(_properties);
    }
}

void ObjectBase::setReadOnly(bool _isReadOnly)
{
    const QList<ObjectBasePointer> snapshot = childObjects;
    for (const ObjectBasePointer &child : snapshot) {
        if (child)
            child->setReadOnly(_isReadOnly);
    }
}

void ObjectBase::emitUserSignal(int role, const QVariant &data)
{
    emit userSignal(role, data);
}

// ---- form switches -------------------------------------------------------------------------

// A switch of the whole form: the object's own property, else the root's.
bool ObjectBase::formSwitch(const QString &name) const
{
    auto property = findPropertyAs<ObjectQVariantProperty>(getAllProperties(), name);
    if (!property && getRootObject())
        property = findPropertyAs<ObjectQVariantProperty>(getRootObject()->getAllProperties(), name);
    return property ? property->value.toBool() : false;
}

bool ObjectBase::isModal() const
{
    return formSwitch(QStringLiteral("modal"));
}

bool ObjectBase::isSilentMode() const
{
    return formSwitch(QStringLiteral("silentMode"));
}

// ---- properties ----------------------------------------------------------------------------

QSharedPointer<ObjectQVariantProperty> ObjectBase::findValueProperty(const QString &name, bool withTarget) const
{
    return qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, name, withTarget ? getObjectName() : QString()));
}

ObjectPropertyList ObjectBase::getAllProperties() const
{
    return properties;
}

ObjectPropertyList ObjectBase::getProperties() const
{
    ObjectPropertyList result;
    for (const ObjectPropertyPointer &property : getAllProperties()) {
        if (property && property->privateProperty)
            result.append(property);
    }
    const QString group = ObjectBase::getObjectClassAlias();
    const QStringList noValues;
    ObjectQVariantProperty::addOrEditProperty(this, result, QStringLiteral("requirementsForCreate"),
                                              requirementsForCreate,
                                              codecText("Требования возможности создания объекта"), QString(), group,
                                              QStringLiteral("string"), noValues, true);
    ObjectQVariantProperty::addOrEditProperty(this, result, QStringLiteral("requirements"), requirements,
                                              codecText("Требования видимости объекта"), QString(), group,
                                              QStringLiteral("string"), noValues, true);
    ObjectQVariantProperty::addOrEditProperty(this, result, QStringLiteral("requirementsForEnabled"),
                                              requirementsForEnabled, codecText("Требования доступности объекта"),
                                              QString(), group, QStringLiteral("string"), noValues, true);
    ObjectQVariantProperty::addOrEditProperty(this, result, QStringLiteral("createChildObjectsWhenCreating"),
                                              createChildObjectsWhenCreating,
                                              codecText("Создавать дочерние объекты при создании объекта"), true, group,
                                              QStringLiteral("bool"), noValues, true);
    return result;
}

ObjectPropertyList ObjectBase::getEditableProperties() const
{
    ObjectPropertyList result;
    for (const ObjectPropertyPointer &property : getProperties()) {
        if (property && property->editableProperty)
            result.append(property);
    }
    return result;
}

ObjectPropertyList ObjectBase::getAllPropertiesOfAllChildObjects()
{
    ObjectPropertyList result;
    for (const ObjectBasePointer &object : getAllChildObjects()) {
        if (object)
            result.append(object->getAllProperties());
    }
    return result;
}

ObjectPropertyList ObjectBase::getFastConnectionSignalProperties() const
{
    ObjectPropertyList result;
    ObjectSignalProperty::addOrEditProperty(this, result, QStringLiteral("2createChildObjectsFinished()"),
                                            codecText("Сигнал завершения создания дочерних объектов"),
                                            codecText("Возникает когда завершено создание дочерних объектов"),
                                            ObjectBase::getObjectClassAlias(), true, true);
    return result;
}

void ObjectBase::setProperties(const ObjectPropertyList &_properties)
{
    properties = _properties;
    const auto reset = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("isResetProperties"), QString()));
    if (reset && reset->value.toBool())
        return;

    signalProperties.clear();
    scriptProperties.clear();
    clearScriptsCache();
    for (const ObjectPropertyPointer &property : qAsConst(properties)) {
        if (!property)
            continue;
        if (auto signal = qSharedPointerObjectCast<ObjectSignalProperty>(property)) {
            signal->owner = this;
            signalProperties.append(signal);
        }
        if (auto templateScript = qSharedPointerObjectCast<ObjectTemplateScriptProperty>(property)) {
            ObjectScriptPropertyPointer script;
            if (!templateScript->fileName.isEmpty())
                script.reset(new ObjectScriptProperty(templateScript->name, templateScript->fileName,
                                                      templateScript->functionName, templateScript->properties,
                                                      templateScript->privateProperty));
            else
                script.reset(new ObjectScriptProperty(templateScript->name, templateScript->description,
                                                      templateScript->text, templateScript->privateProperty));
            script->owner = this;
            scriptProperties.append(script);
        }
        if (auto handler = qSharedPointerObjectCast<ObjectCallHandlerProperty>(property)) {
            if (handler->callObject)
                addCallHandler(handler->callSignature, handler->callObject, handler->handler,
                               handler->handlerObjectName, handler->handlerProperties,
                               handler->handlerScriptFileName);
            else if (handler->handlerObject)
                addCallHandler(handler->call, handler->callObjectName, handler->handlerSignature,
                               handler->handlerObject);
            else
                addCallHandler(handler->call, handler->callObjectName, handler->handler, handler->handlerObjectName,
                               handler->handlerProperties, handler->handlerScriptFileName);
        }
    }
    for (const char *name : {"requirementsForCreate", "requirements", "requirementsForEnabled"}) {
        const auto property = findValueProperty(QLatin1String(name));
        if (!property)
            continue;
        const QString value = property->value.toString();
        if (qstrcmp(name, "requirementsForCreate") == 0)
            requirementsForCreate = value;
        else if (qstrcmp(name, "requirements") == 0)
            requirements = value;
        else
            requirementsForEnabled = value;
    }
    if (const auto property = findValueProperty(QStringLiteral("createChildObjectsWhenCreating")))
        createChildObjectsWhenCreating = property->value.toBool();
}

void ObjectBase::setEditableProperties(const ObjectPropertyList &_properties)
{
    bool taken = false;
    for (const ObjectPropertyPointer &property : _properties) {
        if (!property || !property->editableProperty)
            continue;
        bool replaced = false;
        for (ObjectPropertyPointer &entry : properties) {
            if (entry && entry->editableProperty && entry->name == property->name) {
                entry = property;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            properties.append(property);
        taken = true;
    }
    if (taken)
        setProperties(properties);
}

void ObjectBase::addProperty(const ObjectPropertyPointer &_property)
{
    properties.append(_property);
}

void ObjectBase::removeProperty(const ObjectPropertyPointer &_property)
{
    for (int i = properties.size() - 1; i >= 0; --i) {
        if (properties.at(i).data() == _property.data())
            properties.removeAt(i);
    }
}

void ObjectBase::resetProperties()
{
    if (!qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("isResetProperties"), QString())))
        addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("isResetProperties"), true, true)));
    setProperties(properties);
}

void ObjectBase::setObjectProperty(const QString &name, const QVariant &value)
{
    auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getAllProperties(), name, getObjectName()));
    if (property) {
        property->value = value;
        return;
    }
    addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(name, value, true)));
}

QVariant ObjectBase::getObjectProperty(const QString &name) const
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getAllProperties(), name, getObjectName()));
    return property ? property->value : QVariant();
}
