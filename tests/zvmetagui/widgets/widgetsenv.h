#pragma once

#include "formtestutil.h"

#include "objectproperty.h"

#include <QString>
#include <QVariant>

class ObjectBase;

// What the tests of the further form widgets share.
namespace zvwidgetstest {

using zvformtest::buildForm;
using zvformtest::savePng;

// The globals of a form test with the GUI helpers and every built-in creator.
void initGlobals(int level = 0x00ff0000);

// A general value property.
ObjectPropertyPointer value(const QString &name, const QVariant &value);

// An object of a registered class built through its creator.
ObjectBase *construct(const QString &objectClass, const ObjectPropertyList &properties = ObjectPropertyList());

// The value of a property of a component's reported list.
QVariant reported(const ObjectPropertyList &list, const QString &name);

} // namespace zvwidgetstest
