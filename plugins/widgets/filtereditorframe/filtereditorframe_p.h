#pragma once

#include "objectproperty.h"

#include <QString>
#include <QVariant>

// What the parts of the filter editor share.
namespace zvfilterframe {

extern const char *const mimeJson;
const QString blockClass = QStringLiteral("conditionBlockFrame");
const QString elementClass = QStringLiteral("filterFrame");
const QString operatorAnd = QStringLiteral("operatorAnd");
const QString operatorOr = QStringLiteral("operatorOr");
const QString operatorNot = QStringLiteral("operatorNot");

// The value of a general value property of the list (targeted at the object
// name where one is), and whether the list has it.
QVariant propertyValue(const ObjectPropertyList &list, const QString &name, const QString &objectName, bool *found);
ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value);

} // namespace zvfilterframe
