/*
 * Places children as a box layout does and, when a data source name is set, rewrites the links of
 * the data sources and controllers inside each child as it is added. The name comes from the
 * "baseDataSource" property, read in setProperties; addChildWidget then has the base class place
 * the child and hands it to linkChild. Setting a new name does not go back over children added
 * before, so the properties have to be set before the children arrive.
 */
#include "fieldframes/basecomponentlayout.h"

#include "controller/controller_p.h"

#include "objectbasetemplate.h"

using zvcontroller::codecText;

namespace {

const zvcontainers::CreatorPlace componentLayoutPlace(false, 7,
                                                      &zvcontainers::makeCreator<BaseComponentLayoutCreator>);

// Sets a value property of an object as the object reads it: its own (the
// one without a target or aimed at its name), else a new one; a property
// aimed at other objects keeps its value. The object then reads its
// properties again, so that one which already held a name uses the new one.
void setObjectWidgetProperty(ObjectBase *object, const QString &name, const QVariant &value)
{
    object->setObjectProperty(name, value);
    object->setProperties(object->getAllProperties());
}

} // namespace

BaseComponentLayout::BaseComponentLayout(const ObjectPropertyList &properties) : BaseBoxLayout(properties)
{
    setObjectName(QStringLiteral("BaseComponentLayout"));
    dataSourceName.clear();
    // While the base class constructor runs, a virtual call cannot reach this override, so the
    // properties are read once more here to pick up the data source name.
    BaseComponentLayout::setProperties(properties);
}

QString BaseComponentLayout::getObjectClassAlias() const
{
    return codecText("КомпоновщикКомпонент");
}

void BaseComponentLayout::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    // Without the property the earlier name stays; a property with an empty value clears it and so
    // turns linking off for later children.
    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(getAllProperties(), QStringLiteral("baseDataSource"), getObjectName())))
        dataSourceName = p->value.toString();
}

ObjectPropertyList BaseComponentLayout::getProperties() const
{
    ObjectPropertyList list = BaseBoxLayout::getProperties();
    // The property is offered only inside a component, because its list of choices is the data
    // sources found in that component's template.
    if (ObjectBase *component = getComponentObject()) {
        zvcontroller::addValueProperty(this, list, "baseDataSource", dataSourceName, "Источник данных компонента",
                                       QString(), getObjectClassAlias(), "editablelist",
                                       ObjectBaseTemplate::getChildrenNames(component->getObjectTemplate(),
                                                                            QStringLiteral("baseDataSource")));
    }
    return list;
}

void BaseComponentLayout::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    BaseBoxLayout::addChildWidget(childWidget, childObjectWidget);
    // A plain widget comes with a null object widget and is only placed.
    if (childObjectWidget && !dataSourceName.isEmpty())
        linkChild(childObjectWidget);
}

void BaseComponentLayout::linkChild(ObjectWidget *childObjectWidget)
{
    const QString own = getObjectName();
    // A link counts when the object has a template property of that name, looked up under this
    // layout's name and not the object's own, whose templatePropertyName is filled in. Objects
    // without such a property keep their links.
    const auto counts = [&own](ObjectBase *object, const char *name) {
        const auto link = qSharedPointerObjectCast<ObjectTemplateProperty>(
            ObjectProperty::findInList(object->getAllProperties(), QLatin1String(name), own));
        return link && !link->templatePropertyName.isEmpty();
    };
    for (const ObjectBasePointer &object : childObjectWidget->getAllChildObjects()) {
        if (!object)
            continue;
        const QString objectClass = object->getObjectClass();
        if (objectClass == QLatin1String("baseDataSource")) {
            // The two links are tested apart, since one data source may have both, and both then
            // lead to the same name.
            if (counts(object.data(), "mainDataSource"))
                setObjectWidgetProperty(object.data(), QStringLiteral("mainDataSourceObjectName"), dataSourceName);
            if (counts(object.data(), "copyDataSource"))
                setObjectWidgetProperty(object.data(), QStringLiteral("copyDataSourceObjectName"), dataSourceName);
        } else if (objectClass == QLatin1String("baseController")) {
            if (counts(object.data(), "mainController")) {
                // A linked controller is turned from a main controller to a data source: the
                // controller name is emptied before the data source name is set.
                setObjectWidgetProperty(object.data(), QStringLiteral("mainControllerObjectName"), QString());
                setObjectWidgetProperty(object.data(), QStringLiteral("mainDataSourceObjectName"), dataSourceName);
            }
        }
    }
}

ZV_DEFINE_CONTAINER_CREATOR(BaseComponentLayoutCreator, "baseComponentLayout", "Компоновщик компонент",
                            "components/components_base_component_layout", "Слои",
                            new BaseComponentLayout(properties))
