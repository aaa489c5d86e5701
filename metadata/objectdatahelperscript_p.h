#pragma once

// Argument and result conversions shared by the source files of the
// "objectDataHelper" script module. Not installed; private to zvmetadata.

#include "fieldinfo.h"
#include "objectdatahelperscripthelpermodule.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "translator.h"

#include <QScriptEngine>
#include <QScriptValue>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zvscriptdata {

typedef ObjectHelper::ObjectInfo ObjectInfo;

// The unit a script value wraps, or null (also for a destroyed unit).
ObjectDataUnit *unitOf(const QScriptValue &value);

// An array of texts; elements converted to text, empty ones dropped; a
// value that is not an array gives an empty list.
QStringList stringListOf(const QScriptValue &value);

// A record id: a non-negative integral number, or text of decimal digits;
// anything else is 0.
quint64 idOf(const QVariant &value);
quint64 idOf(const QScriptValue &value);
// A large-object oid: an id that fits 32 bits, else 0.
quint32 oidOf(const QScriptValue &value);

// An id as a script number (exact up to 2^53).
QScriptValue idValue(QScriptEngine *engine, quint64 id);

// A data item as scripts see it: {"id": record id, "dfmap": field name ->
// data-field map}.
QScriptValue dataItemValue(QScriptEngine *engine, const ObjectDataUnit::DataItem &item);

// An object-info argument (long keys before short ones), and an object
// info in the form handed to scripts ("op", "oid", "mid", "p",
// "objectPurpose", "objectId").
ObjectInfo objectInfoOf(const QScriptValue &value);
QVariantMap objectInfoMap(const ObjectInfo &objectInfo);

// A variant as a script value of the engine; an invalid variant is
// undefined. Lists become arrays, maps objects.
QScriptValue toScript(QScriptEngine *engine, const QVariant &value);

// The object of a purpose under a parent purpose found by alias.
ObjectInfo lookupByAlias(const QString &alias, const QString &purpose, const QString &parentPurpose);

// The map form of one field description handed to scripts.
QVariantMap fieldMap(const FieldInfo &fieldInfo);
QScriptValue fieldMaps(QScriptEngine *engine, const QList<FieldInfo> &fieldInfos);

// A meta-query text parsed into a query object (null when it does not
// parse); with complete, translated once as well, so that every source has
// its name (a table written without alias is named by its table).
QueryPointer parsedMetaQuery(const QString &text, bool complete = false);

// The trust level of an engine (0 without engine).
int scriptLevelOf(QScriptEngine *engine);

} // namespace zvscriptdata
