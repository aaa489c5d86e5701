#pragma once

// The GUI controller's answer to a business logic's GUI refresh, as the
// form tests relay it: the method named in "refreshMethod" called on the
// "refreshReceiver" object with the refresh's properties.

#include "objects/objectholdingproperties.h"

#include "systemutils.h"

namespace zvformtest {

inline void callRefreshReceiver(const ObjectPropertyList &properties)
{
    const auto receiver = qSharedPointerObjectCast<ObjectQObjectProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("refreshReceiver")));
    const auto method = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("refreshMethod")));
    if (receiver && receiver->object && method)
        systemUtils->execMethod(receiver->object.data(), method->value.toString(), Q_ARG(ObjectPropertyList, properties));
}

} // namespace zvformtest
