#pragma once

// Helpers shared by the further form widgets.

#include "containers/containers_p.h"

#include "objectproperty.h"

namespace zvwidgets {

using zvcontainers::addValueProperty;
using zvcontainers::codecText;
using zvcontainers::CreatorPlace;
using zvcontainers::makeCreator;

// The value property of that name aimed at the object (or general), or null.
inline QSharedPointer<ObjectQVariantProperty> valueProperty(const ObjectPropertyList &list, const QString &name,
                                                            const QString &objectName)
{
    return qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(list, name, objectName));
}

} // namespace zvwidgets
