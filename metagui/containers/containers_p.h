#pragma once

// Helpers shared by the container and label components.

#include "objects/objects_p.h"
#include "objectproperty.h"

class ObjectBase;
class ObjectBaseCreator;

#include <QStringList>
#include <QVariant>

namespace zvcontainers {

using zvobjects::codecText;

// Declares one editable value setting of a component in its property list.
void addValueProperty(const QObject *owner, ObjectPropertyList &list, const char *name, const QVariant &value,
                      const char *caption, const QVariant &defaultValue, const QString &group,
                      const char *editType, const QStringList &values = QStringList());

// The names of the component's descendants of that class, as an editor offers
// them for a setting naming a partner object.
QStringList childObjectNames(const ObjectBase *component, const char *objectClass);

// A choice of a list setting: the stored value, "#" and the caption.
QString choice(const char *value, const char *caption);

// Registers a built-in creator class at its fixed place of its group.
struct CreatorPlace
{
    CreatorPlace(bool important, int position, ObjectBaseCreator *(*factory)());
};

} // namespace zvcontainers

namespace zvcontainers {

template<class Creator>
ObjectBaseCreator *makeCreator()
{
    return new Creator();
}

} // namespace zvcontainers

// The body of a creator declared with ZV_DECLARE_CONTAINER_CREATOR; a null
// group keeps the base group.
#define ZV_DEFINE_CONTAINER_CREATOR(Name, klass, description, icon, group, construction)                            \
    Name::Name()                                                                                                      \
    {                                                                                                                 \
        objectClass = QStringLiteral(klass);                                                                          \
        objectDescription = zvcontainers::codecText(description);                                                     \
        objectIconName = QStringLiteral(icon);                                                                        \
        const char *groupText = group;                                                                                \
        if (groupText)                                                                                                \
            objectGroup = zvcontainers::codecText(groupText);                                                         \
    }                                                                                                                 \
    ObjectBase *Name::construct(const ObjectPropertyList &properties)                                                 \
    {                                                                                                                 \
        return construction;                                                                                          \
    }
