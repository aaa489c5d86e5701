#pragma once

#include "dbserial.h"
#include "objecthelper.h"
#include "objectproperty.h"

class ObjectDataUnit;

// Small shared pieces of the GUI helper's sources.
namespace zvguihelper {

// A UTF-8 literal of the helper's own texts.
QString text(const char *utf8);
// An object info of a purpose with ids 0 and no properties.
ObjectHelper::ObjectInfo info(const QString &purpose, DBSerial id = 0);
ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value, bool privateProperty = true);
// The metadata object of that alias ("dict_table" under "dict_tables",
// "procedure" under "procedures"); empty when there is none.
ObjectHelper::ObjectInfo findObject(const QString &alias, const QString &purpose, const QString &parentPurpose);
// The content data unit for the triple, null when there is none.
ObjectDataUnit *contentUnit(const ObjectHelper::ObjectInfo &object, const ObjectHelper::ObjectInfo &parent,
                            const ObjectHelper::ObjectInfo &unique);

} // namespace zvguihelper
