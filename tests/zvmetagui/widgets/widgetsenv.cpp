/*
 * Turns plain names and values into the objects and property lists that widgets are built from,
 * and reads single values back out of such lists.
 */
#include "widgetsenv.h"

#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"

namespace zvwidgetstest {

void initGlobals(int level)
{
    zvformtest::initGuiFormGlobals(level, true);
}

ObjectPropertyPointer value(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

ObjectBase *construct(const QString &objectClass, const ObjectPropertyList &properties)
{
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
    return creator ? creator->construct(properties) : nullptr;
}

QVariant reported(const ObjectPropertyList &list, const QString &name)
{
    // A property of another class fails the cast and reads as an invalid QVariant, just as a null
    // one does.
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(list, name));
    return property ? property->value : QVariant();
}

} // namespace zvwidgetstest
