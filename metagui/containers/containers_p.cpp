#include "containers/containers_p.h"

#include "objects/objectbasecreator.h"

namespace zvcontainers {

void addValueProperty(const QObject *owner, ObjectPropertyList &list, const char *name, const QVariant &value,
                      const char *caption, const QVariant &defaultValue, const QString &group,
                      const char *editType, const QStringList &values)
{
    ObjectQVariantProperty::addOrEditProperty(owner, list, QLatin1String(name), value, codecText(caption),
                                              defaultValue, group, QLatin1String(editType), values, true);
}

QString choice(const char *value, const char *caption)
{
    return QLatin1String(value) + QLatin1Char('#') + codecText(caption);
}

CreatorPlace::CreatorPlace(bool important, int position, ObjectBaseCreator *(*factory)())
{
    ObjectBaseCreator::registerInternalCreatorFactory(important, position, factory);
}

} // namespace zvcontainers
