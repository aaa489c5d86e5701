/*
 * Turns a form template, kept in a file or in a dictionary row, into an object class that other
 * forms can use. The loaders collect templates from the two storages and the dictionary, and
 * loadComponentCreator parses each one and offers it to the shared registry under its class.
 * Registration asks for no replacement, so the loading order decides which source of a class is
 * offered first. On use, construct copies the held template and passes the copy to the common
 * object builder. The component object that stands in the form draws nothing itself and forwards
 * widget, layout and child placement to its child object widgets.
 */
#include "objects/objectcomponent.h"

#include "objectguihelper/objectguihelper.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "systemutils.h"
#include "objects/objects_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using zvobjects::codecText;

namespace {


// Used in three places that must agree: the initial icon of a component object, the default shown
// in its property list, and the icon written into a template that names none.
const char defaultIconName[] = "components/components_object_widget";

// The nine built-in dialogs, read early as temporary components.
const char *const internalComponentFiles[] = {
    "%1/ОкноВходаВКомплекс.gui",      "%1/ОкноИнформацииОПрограмме.gui", "%1/ДиалогВыбораПроекта.gui",
    "%1/ДиалогВыбораПользователя.gui", "%1/ДиалогИмпортаПроекта.gui",     "%1/ДиалогЭкспортаПроекта.gui",
    "%1/ДиалогНастройкиПроекта.gui",   "%1/ДиалогВыбораБД.gui",           "%1/ДиалогНастройкиБД.gui",
    // The items of the main window's collection panels.
    "%1/ЭлементКоллекцииЛевогоМеню.gui", "%1/ЭлементКоллекцииЦентральнойОбласти.gui",
    // The navigation panel a table joins by name.
    "%1/ПанельНавигации.gui"};

// The same subdirectory name is spelled out again where dictionary rows get their paths, so both
// have to change together.
QString componentsDir(int storage)
{
    return QStringLiteral("%1/%2").arg(systemUtils->getTemplatesDir(storage), QStringLiteral("components"));
}

// A component alias from the templates dictionary names a file inside the
// components directory; anything that could leave it is refused.
bool isSafeAlias(const QString &alias)
{
    // Single dots pass, since they carry the class suffix: "a.b" is accepted, while "a..b", "a/b"
    // and an empty alias are refused.
    return !alias.isEmpty() && !alias.contains(QLatin1Char('/')) && !alias.contains(QLatin1Char('\\'))
        && !alias.contains(QLatin1String(".."));
}

} // namespace

// ---- the component object ----------------------------------------------------------------------

ObjectComponent::ObjectComponent(const ObjectPropertyList &_properties)
    : componentIconName(QLatin1String(defaultIconName))
{
    setObjectName(QStringLiteral("ObjectComponent"));
    // Inside a constructor the call resolves to this class's version, so an override in a subclass
    // does not run here. The icon is set in the initializer list first and therefore survives when
    // the properties name none.
    setProperties(_properties);
}

QString ObjectComponent::getObjectClassAlias() const
{
    return codecText("СоставнойКомпонент");
}

// Works on a copy, so the stored map is not changed by reading it. A class already named in the
// map wins over the object's own class.
QVariantMap ObjectComponent::fastOverloadWithClass() const
{
    QVariantMap overload = fastOverload;
    if (!overload.contains(QStringLiteral("componentClass")))
        overload.insert(QStringLiteral("componentClass"), getObjectClass());
    return overload;
}

// Writing to JSON and reading back gives the values the same types they would have after a load
// from the property text, so callers see one form whether or not the map has been saved.
QVariantMap ObjectComponent::fastOverloadAsRead() const
{
    return systemUtils->variantMapFromJson(systemUtils->variantMapToJson(fastOverloadWithClass(), true));
}

ObjectPropertyList ObjectComponent::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    // The qualified call bypasses virtual dispatch: the property group keeps this caption even
    // when a subclass returns another alias.
    const QString group = ObjectComponent::getObjectClassAlias();
    const QStringList none;
    QStringList names;
    // The names of the template's children become the choices offered for the inner container.
    // Without a template the list of choices is empty.
    if (ObjectBaseTemplate *node = getObjectTemplate())
        names = ObjectBaseTemplate::getChildrenNames(node, QStringLiteral("*"));
    const QVariantMap overload = fastOverloadWithClass();
    const auto add = [&](const char *name, const QVariant &value, const char *caption, const QVariant &defaultValue,
                         const char *editType, const QStringList &values) {
        ObjectQVariantProperty::addOrEditProperty(this, list, QLatin1String(name), value, codecText(caption),
                                                  defaultValue, group, QLatin1String(editType), values, true);
    };
    add("componentDescription", componentDescription, "Описание компонента", QString(), "string", none);
    add("componentIconName", componentIconName, "Картинка компонента", QLatin1String(defaultIconName), "string", none);
    add("componentGroup", componentGroup, "Группа компонента", QString(), "string", none);
    add("componentObjectForChilds", componentObjectForChilds, "Контейнер дочерних компонентов", QString(),
        "editablelist", names);
    add("unique", unique, "Свойство уникальности компонента", false, "bool", none);
    add("embedded", embedded, "Свойство встроенного компонента", false, "bool", none);
    add("fastOverload", systemUtils->variantMapToJson(overload, true), "Быстрая перегрузка",
        systemUtils->variantMapToJson(QVariantMap(), true), "json", none);
    return list;
}

// A field is overwritten when its property is found; otherwise it keeps the value it had, so a
// partial list does not reset the rest. The base call comes first because the lookups below take
// no list and read what the object already holds.
void ObjectComponent::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    if (const auto property = findValueProperty(QStringLiteral("componentDescription")))
        componentDescription = property->value.toString();
    if (const auto property = findValueProperty(QStringLiteral("componentIconName")))
        componentIconName = property->value.toString();
    if (const auto property = findValueProperty(QStringLiteral("componentGroup")))
        componentGroup = property->value.toString();
    if (const auto property = findValueProperty(QStringLiteral("componentObjectForChilds")))
        componentObjectForChilds = property->value.toString();
    if (const auto property = findValueProperty(QStringLiteral("unique")))
        unique = property->value.toBool();
    if (const auto property = findValueProperty(QStringLiteral("embedded")))
        embedded = property->value.toBool();
    if (const auto property = findValueProperty(QStringLiteral("fastOverload")))
        fastOverload = systemUtils->variantMapFromJson(property->value.toString());
}

// Picks the object that receives children placed into the component. The named container is
// searched for among the child objects; if the name is absent, matches nothing, or matches
// something that is not an object widget, the first child is used. With no children, or a first
// child already gone, the result is null.
ObjectWidget *ObjectComponent::getObjectWidgetForChilds() const
{
    if (const auto property = findValueProperty(QStringLiteral("componentObjectForChilds"))) {
        const QString name = property->value.toString();
        if (auto *found = qobject_cast<ObjectWidget *>(
                findObjectInChildObjects(name, QStringLiteral("*"), QStringLiteral("."))))
            return found;
    }
    const QList<ObjectWidgetPointer> children = getChildObjectWidgets();
    if (!children.isEmpty() && children.first())
        return children.first().data();
    return nullptr;
}

// Asks the chosen container for its own inner widget, so a component nested as the container
// passes the question further down. Callers must accept null.
QWidget *ObjectComponent::getWidgetForChilds() const
{
    ObjectWidget *forChilds = getObjectWidgetForChilds();
    return forChilds ? forChilds->getWidgetForChilds() : nullptr;
}

QLayout *ObjectComponent::getLayout() const
{
    ObjectWidget *forChilds = getObjectWidgetForChilds();
    return forChilds ? forChilds->getLayout() : nullptr;
}

// Looks at the first child alone and not at the named container: this is the widget that
// represents the component outside, while children may go somewhere deeper.
QWidget *ObjectComponent::getWidget() const
{
    const QList<ObjectWidgetPointer> children = getChildObjectWidgets();
    if (!children.isEmpty() && children.first())
        return children.first()->getWidget();
    return nullptr;
}

// The map is keyed by description, so of two components with the same description the one met
// later replaces the earlier. Creators that have been destroyed leave null pointers in the list
// and are passed over.
QMap<QString, QString> ObjectComponent::getTransformationClasses() const
{
    QMap<QString, QString> result;
    for (const QPointer<ObjectBaseCreator> &creator : ObjectBaseCreator::getObjectCreators()) {
        if (creator && answersInterface(creator.data(), ObjectComponentCreator_iid))
            result.insert(creator->getObjectDescription(), creator->getObjectClass());
    }
    return result;
}

bool ObjectComponent::isCanAddChild() const
{
    return true;
}

// Resolves a flag in three steps: a true field wins at once, then the object's own property, then
// the template's. The template is consulted only when the object has no such property, so an
// explicit false on the object beats a true in the template. A flag found nowhere is false.
bool ObjectComponent::checkScopeFlag(bool field, const QString &name) const
{
    if (field)
        return true;
    ObjectPropertyList list = properties;
    if (!ObjectProperty::findInList(list, name, QString()) && getObjectTemplate())
        list = getObjectTemplate()->getObjectProperties();
    const auto property =
        qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(list, name, QString()));
    return property ? property->value.toBool() : false;
}

bool ObjectComponent::isUnique() const
{
    return checkScopeFlag(unique, QStringLiteral("unique"));
}

bool ObjectComponent::isEmbedded() const
{
    return checkScopeFlag(embedded, QStringLiteral("embedded"));
}

// ---- the component creator -----------------------------------------------------------------------

ObjectComponentCreator::ObjectComponentCreator()
{
    setObjectName(QStringLiteral("ObjectComponentCreator"));
}

// The creator owns its parsed template tree. Clearing the pointer keeps the base destructor, which
// runs next, from seeing a freed tree.
ObjectComponentCreator::~ObjectComponentCreator()
{
    ObjectBaseTemplate::deleteTree(objectTemplate);
    objectTemplate = nullptr;
}

QString ObjectComponentCreator::getComponentFilePath() const
{
    return componentFilePath;
}

QString ObjectComponentCreator::getObjectForChilds() const
{
    return objectForChilds;
}

// Builds an unregistered creator that the caller then owns, or returns null when the file cannot
// be opened. Text that is not empty is parsed instead of the file, which is then not opened; the
// path still supplies the class suffix and is remembered.
ObjectComponentCreator *ObjectComponentCreator::createComponentCreator(const QString &filePath, const QString &text,
                                                                       bool temporary)
{
    QByteArray bytes;
    if (!text.isEmpty()) {
        bytes = text.toUtf8();
    } else {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            ZV_LOG(Log::ErrorMessages) << "ObjectGuiHelper::Can't open component file" << filePath;
            return nullptr;
        }
        bytes = file.readAll();
    }
    // Everything between the first dot and the extension becomes a class suffix.
    // "Panel.Left.Small.gui" has the base name "Panel.Left.Small"; dropping the first part leaves
    // "Left.Small". "Panel.gui" leaves nothing.
    QStringList parts = QFileInfo(filePath).completeBaseName().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeFirst();
    const QString suffix = parts.join(QLatin1Char('.'));

    auto *creator = new ObjectComponentCreator();
    creator->objectTemplate = ObjectBaseTemplate::parseObjectTemplate(bytes, true);
    // The class comes from the template's root, not from the file name. With a root class X and
    // the suffix "Left" the creator answers to "X.Left", so several files can share a root class
    // and still have separate registry keys.
    creator->objectClass = creator->objectTemplate->getObjectClass();
    if (!suffix.isEmpty())
        creator->objectClass += QLatin1Char('.') + suffix;
    creator->componentFilePath = filePath;

    const ObjectPropertyList rootProperties = creator->objectTemplate->getObjectProperties();
    const auto textOf = [&rootProperties](const QString &name, bool *found) {
        // The found flag separates a property that is present but empty from one that is missing;
        // the returned string is empty in both cases.
        const auto property =
            qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(rootProperties, name));
        *found = !property.isNull();
        return property ? property->value.toString() : QString();
    };
    const struct
    {
        const char *name;
        QString *field;
        const char *fallback;
    } settings[] = {{"componentDescription", &creator->objectDescription, "Новый компонент"},
                    {"componentIconName", &creator->objectIconName, defaultIconName},
                    {"componentGroup", &creator->objectGroup, "Составные виджеты"}};
    // A value present in the template, even an empty one, is copied to the creator's field. A
    // missing one is added to the template root with its fallback, so objects built from later
    // copies carry it.
    for (const auto &setting : settings) {
        bool found = false;
        const QString value = textOf(QLatin1String(setting.name), &found);
        if (found)
            *setting.field = value;
        else
            creator->objectTemplate->addObjectProperty(
                ObjectPropertyPointer(
                    new ObjectQVariantProperty(QLatin1String(setting.name), codecText(setting.fallback), true)),
                false);
    }
    bool found = false;
    const QString forChilds = textOf(QStringLiteral("componentObjectForChilds"), &found);
    if (found)
        creator->objectForChilds = forChilds;
    creator->temporaryComponent = temporary;
    ZV_LOG(Log::Messages) << "ObjectComponentCreator::Created component creator"
                          << "type" << creator->objectClass << "description" << creator->objectDescription
                          << "iconName" << creator->objectIconName << "widgetGroup" << creator->objectGroup
                          << "componentFilePath" << creator->componentFilePath << "objectForChilds"
                          << creator->objectForChilds << "template type" << creator->objectTemplate->getObjectType()
                          << "template name" << creator->objectTemplate->getObjectName() << "temporary component"
                          << temporary;
    return creator;
}

void ObjectComponentCreator::loadComponentCreator(const QString &filePath, const QString &text, bool temporary)
{
    ZV_LOG(Log::Messages) << "ObjectComponentCreator::Load component" << filePath << temporary;
    ObjectComponentCreator *creator = createComponentCreator(filePath, text, temporary);
    if (!creator) {
        ZV_LOG(Log::Messages) << "ObjectComponentCreator::Can't create component";
        return;
    }
    // The guard turns null if the creator is destroyed during registration. It is tested before
    // the raw pointer is used, which prevents both a read of freed memory and a second delete. A
    // creator that the registry does not return for its class is deleted here, as nobody else
    // holds it.
    const QPointer<ObjectBaseCreator> guarded(creator);
    ObjectBaseCreator::addObjectCreator(guarded, false);
    // A refused creator is kept nowhere: it goes at once.
    if (guarded && ObjectBaseCreator::getObjectCreator(creator->getObjectClass()).data() != creator)
        delete creator;
}

void ObjectComponentCreator::loadTemporaryComponentCreator(const QString &filePath)
{
    loadComponentCreator(filePath, QString(), true);
}

void ObjectComponentCreator::loadImportantInternalComponentCreators()
{
    // Storage 1 goes before storage 0 here and in the directory loader, so a file in storage 1 is
    // offered ahead of its namesake in storage 0.
    for (int storage = 1; storage >= 0; --storage) {
        const QString dir = componentsDir(storage);
        for (const char *pattern : internalComponentFiles) {
            const QString path = codecText(pattern).arg(dir);
            // Testing for the file first makes an absent dialog an ordinary message; going on
            // would log it as an error when the open failed.
            if (!QFileInfo::exists(path)) {
                ZV_LOG(Log::Messages) << "ObjectComponentCreator::No component file" << path;
                continue;
            }
            loadComponentCreator(path, QString(), true);
        }
    }
}

void ObjectComponentCreator::loadComponentCreators()
{
    // Directories are read only when the helper exists and is set to use script files. The
    // dictionary is read in either case, after them.
    if (objectGuiHelper && objectGuiHelper->useScriptsFromFiles()) {
        for (int storage = 1; storage >= 0; --storage) {
            const QString path = componentsDir(storage);
            ZV_LOG(Log::Messages) << "ObjectComponentCreator::Loading components from data storage"
                                  << systemUtils->getDataStorageName(storage) << path;
            QDir dir;
            // A directory that cannot be entered skips this storage alone; the other one is still
            // tried.
            if (!dir.cd(path)) {
                ZV_LOG(Log::Messages) << "ObjectComponentCreator::Can't change dir" << path;
                continue;
            }
            // By name, so that which file of a class comes first does not
            // depend on the file system.
            for (const QFileInfo &entry : dir.entryInfoList(QDir::Files, QDir::Name))
                loadComponentCreator(entry.absoluteFilePath(), QString(), false);
        }
    }
    loadDictionaryComponentCreators();
}

void ObjectComponentCreator::loadDictionaryComponentCreators()
{
    if (!objectHelper || !objectDataHelper)
        return;
    const QString alias = QStringLiteral("Шаблоны");
    const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    // An object id of zero means the dictionary was not found, and there is nothing to load.
    if (dictionary.objectId == 0)
        return;
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return;
    // The unit is brought up first if it has no data yet; the refresh below then narrows it to the
    // component rows.
    if (!unit->isRefreshed() || !unit->getDataUnit())
        unit->refresh(false);
    const QStringList where{QStringLiteral("%1.ПризнакКомпоненты = :isComponent").arg(alias)};
    // Overloaded rows sort ahead of plain ones, so they are registered first. NULLS LAST is needed
    // because some databases place nulls first in a descending sort, which would put unmarked rows
    // at the front.
    const QStringList sort{QStringLiteral("%1.ПризнакПерегруженногоФайла %2").arg(alias, QStringLiteral("DESC NULLS LAST"))};
    unit->refresh(where, QueryBindValueList{QueryBindValue(QStringLiteral("isComponent"), true)}, sort, QStringList(),
                  QStringList(), true);
    const int count = unit->getDataItemsCount();
    // The whole range of rows is prepared before the loop reads fields by row number.
    unit->prepareDataItems(0, count);
    for (int row = 0; row < count; ++row) {
        const QString objectAlias = unit->getObjectFieldValue(QStringLiteral("ПсевдонимОбъекта"), row).toString();
        // Checked before the alias is put into a path, since a row with empty text makes the
        // creator open the file at that path.
        if (!isSafeAlias(objectAlias)) {
            ZV_LOG(Log::ErrorMessages) << "ObjectComponentCreator::Component alias refused" << objectAlias;
            continue;
        }
        const bool overloaded = unit->getObjectFieldValue(QStringLiteral("ПризнакПерегруженногоФайла"), row).toBool();
        // An overloaded row with the alias "Menu" gives "components/Menu.gui" under the templates
        // directory of storage 1, a plain row the same under storage 0.
        const QString path = QStringLiteral("%1/components/%2.gui")
                                 .arg(systemUtils->getTemplatesDir(overloaded ? 1 : 0), objectAlias);
        loadComponentCreator(path, unit->getObjectFieldValue(QStringLiteral("ТекстСкрипта"), row).toString(), false);
    }
}

ObjectBase *ObjectComponentCreator::construct(const ObjectPropertyList &properties)
{
    if (!objectTemplate)
        return nullptr;
    // The name is set before the template is copied below, so that the copy carries it.
    if (const auto name = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("objectName"), QString())))
        objectTemplate->changeObjectName(name->value.toString());
    // Drops null entries and the flag on creating child widgets, which is not passed on to the
    // object being built. The overload map and the parent name stay in the list and are also
    // handed over as separate arguments.
    ObjectPropertyList filtered;
    for (const ObjectPropertyPointer &property : properties) {
        if (property && property->name != QLatin1String("needCreateChildObjectWidget"))
            filtered.append(property);
    }
    QVariantMap childOverloads;
    QString fullParentName;
    if (const auto map = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("childOverloadMap"), QString())))
        childOverloads = map->value.toMap();
    if (const auto parent = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("fullParentName"), QString())))
        fullParentName = parent->value.toString();
    // A component whose template names its own class (a file that did not
    // parse gives a message-box node of the class it was registered under)
    // would build itself without end.
    static QSet<const ObjectComponentCreator *> constructing;
    if (constructing.contains(this)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectComponentCreator::Component builds itself" << objectClass;
        return nullptr;
    }
    // The mark covers indirect loops too: if A contains B and B contains A, the inner A is
    // refused. Every path from here must reach the removal below; a return in between would leave
    // this creator refusing all later builds.
    constructing.insert(this);
    auto *copy = new ObjectBaseTemplate(objectTemplate);
    ObjectBase *object = ObjectBaseCreator::createObject(copy, filtered, childOverloads, fullParentName, nullptr);
    // The copy is freed here only when no object came of it. After a successful build it must stay
    // alive for the object.
    if (!object)
        ObjectBaseTemplate::deleteTree(copy);
    constructing.remove(this);
    return object;
}
