/*
 * Implements the helpers the container and label components share: describing a setting in a
 * property list, listing partner objects and registering creators.
 */
#include "containers/containers_p.h"

#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"

namespace zvcontainers {

void addValueProperty(const QObject *owner, ObjectPropertyList &list, const char *name, const QVariant &value,
                      const char *caption, const QVariant &defaultValue, const QString &group,
                      const char *editType, const QStringList &values)
{
    ObjectQVariantProperty::addOrEditProperty(owner, list, QLatin1String(name), value, codecText(caption),
                                              defaultValue, group, QLatin1String(editType), values, true);
}

QStringList childObjectNames(const ObjectBase *component, const char *objectClass)
{
    QStringList result;
    for (const ObjectBasePointer &object : component->getAllChildObjects()) {
        // Null entries are skipped and the class name must match exactly, so an object of a
        // derived class with its own class name is not offered.
        if (object && object->getObjectClass() == QLatin1String(objectClass))
            result << object->getObjectName();
    }
    return result;
}

QString choice(const char *value, const char *caption)
{
    // For example, the value "top" with the caption "Top" gives "top#Top".
    return QLatin1String(value) + QLatin1Char('#') + codecText(caption);
}

CreatorPlace::CreatorPlace(bool important, int position, ObjectBaseCreator *(*factory)())
{
    // Nothing is built here; the factory pointer is just handed to the registry.
    ObjectBaseCreator::registerInternalCreatorFactory(important, position, factory);
}

} // namespace zvcontainers
