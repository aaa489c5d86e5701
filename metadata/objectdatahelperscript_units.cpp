// The "objectDataHelper" script module: the shared conversions, the module
// frame and the content data units (obtain, refresh, page, read, change,
// describe).
#include "objectdatahelperscripthelpermodule.h"
#include "objectdatahelperscript_p.h"

#include "datahelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"
#include "queryinfowrapper.h"

#include <QMetaType>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

#include <cmath>
#include <limits>

namespace {

// The data units the module hands out are read under the user's rights:
// listed for the limited level, as the module's meta queries are.
[[maybe_unused]] const bool unitsListed = [] {
    // Runs while the program's static objects are built, so the class is listed without an
    // explicit call; the constant only gives the lambda something to initialise and its value is
    // not read.
    ScriptHelper::registerReachable(&ObjectDataUnit::staticMetaObject, ScriptHelper::limitedLevel);
    return true;
}();

// Empty items a script asks a unit to make (or to give beyond the items
// it holds) past this number are a script error: 2147483647 of them ended
// the program in an allocation that cannot succeed.
constexpr int maxMadeItems = 1000000;

// True when count is within maxMadeItems; otherwise the script gets a
// RangeError naming the call and the count.
bool madeItemsAllowed(const QScriptValue &unitValue, const char *call, qint64 count)
{
    // The limit itself still passes: 1000000 is allowed and 1000001 is refused. Negative counts
    // pass too, so callers that hand the count on clamp it to 0 themselves.
    if (count <= maxMadeItems)
        return true;
    // throwError only records the exception in the running script context; the C++ code goes on.
    // Callers must therefore return as soon as they get false. A value without engine is refused
    // just the same, but with no error for a script to see.
    if (QScriptEngine *engine = unitValue.engine())
        engine->currentContext()->throwError(QScriptContext::RangeError,
                                             QStringLiteral("objectDataHelper.%1: число записей %2 больше допустимого (%3)")
                                                 .arg(QLatin1String(call))
                                                 .arg(count)
                                                 .arg(maxMadeItems));
    return false;
}

} // namespace

namespace zvscriptdata {

// The cast gives null for a null pointer and for an object of another class, so one test of the
// result covers every unsuitable argument. The pointer is borrowed: callers test it, use it within
// the call and do not delete it.
ObjectDataUnit *unitOf(const QScriptValue &value)
{
    if (!value.isQObject())
        return nullptr;
    return qobject_cast<ObjectDataUnit *>(value.toQObject());
}

// Dropping the empty texts shifts the later ones, so positions in the list need not match those in
// the array: ["a", "", 5] gives "a" and "5". An undefined element has no text and is dropped as
// well.
QStringList stringListOf(const QScriptValue &value)
{
    QStringList list;
    if (!value.isArray())
        return list;
    const QVariantList items = value.toVariant().toList();
    for (const QVariant &item : items) {
        const QString text = item.toString();
        if (!text.isEmpty())
            list.append(text);
    }
    return list;
}

// Turns a plain script object into named binds, one for each property with a non-empty name.
// Arrays, functions and wrapped C++ objects also answer true to isObject, hence the separate
// tests; for them, and for undefined, the list is empty.
QueryBindValueList bindValuesOf(const QScriptValue &value)
{
    QueryBindValueList binds;
    if (!value.isObject() || value.isArray() || value.isQObject() || value.isFunction())
        return binds;
    const QVariantMap map = value.toVariant().toMap();   // QMap: ascending names
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isEmpty())
            binds.append(QueryBindValue(it.key(), it.value(), QueryBindValue::Default));
    }
    return binds;
}

// Every type ends in either an exact id or 0, never in a rounded or wrapped one, so callers can
// treat 0 as "no id". Types without a case of their own go through their text form; an invalid
// variant has an empty text and so gives 0.
quint64 idOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The upper bound is 2^64, the first value a quint64 cannot hold; converting a double
        // outside that range is undefined in C++, so the range is tested before the cast. 12.0
        // gives 12, while 12.5, -1 and infinity give 0.
        if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0 || std::floor(d) != d)
            return 0;
        return quint64(d);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        // A negative number would wrap in the unsigned cast, -1 becoming 18446744073709551615, so
        // it is turned into 0 first.
        return value.toLongLong() < 0 ? 0 : quint64(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    default: {
        bool ok = false;
        // The whole trimmed text must be a number in base 10: " 42 " gives 42, while "12a", "0x1F"
        // and a number too large for 64 bits leave ok false and give 0.
        const quint64 id = value.toString().trimmed().toULongLong(&ok, 10);
        return ok ? id : 0;
    }
    }
}

// Only numbers, texts and wrapped variants are considered; booleans, null, undefined and ordinary
// objects give 0. A script number is a double and loses exactness above 2^53, so a larger id
// arrives intact only as text or inside a variant.
quint64 idOf(const QScriptValue &value)
{
    if (value.isNumber())
        return idOf(QVariant(value.toNumber()));
    if (value.isString())
        return idOf(QVariant(value.toString()));
    if (value.isVariant())
        return idOf(value.toVariant());
    return 0;
}

quint32 oidOf(const QScriptValue &value)
{
    const quint64 id = idOf(value);
    // The range is tested before narrowing, because a plain cast would keep only the low 32 bits:
    // 4294967297 would become 1, the oid of a different object. With the test it becomes 0, while
    // 4294967295 still passes.
    return id > std::numeric_limits<quint32>::max() ? 0 : quint32(id);
}

// The number is made without the engine, so the value returned has none until it is stored in an
// object of one. An id above 2^53 is rounded to the nearest double: 9007199254740993 comes out as
// 9007199254740992.
QScriptValue idValue(QScriptEngine *engine, quint64 id)
{
    Q_UNUSED(engine)
    return QScriptValue(double(id));
}

// The engine must not be null; the callers test it first. The keys "id" and "dfmap" are the ones
// setContentDataUnitDataItems reads back, so a change to their names has to be made in both
// places.
QScriptValue dataItemValue(QScriptEngine *engine, const ObjectDataUnit::DataItem &item)
{
    QScriptValue entry = engine->newObject();
    entry.setProperty(QStringLiteral("id"), idValue(engine, item.getId()));
    entry.setProperty(QStringLiteral("dfmap"), engine->toScriptValue(item.getDataFieldsMap()));
    return entry;
}

// Undefined, null, plain texts and arrays give an empty object info, which is how the optional
// parent and unique arguments of the unit getters may be left out.
ObjectInfo objectInfoOf(const QScriptValue &value)
{
    if (!value.isObject() || value.isArray())
        return ObjectInfo();
    ObjectInfoProperty property(QStringLiteral("objectInfo"));
    property.fromVariant(value.toVariant());
    // Ids above 2^53 may come as text; the map reader takes them as numbers.
    const QVariantMap map = value.toVariant().toMap();
    // The long key wins by being present, not by being usable: {"objectId": 7, "oid": 5} gives 7,
    // and {"objectId": "", "oid": 5} gives 0. With neither key the value is invalid and idOf makes
    // it 0.
    const QVariant id = map.contains(QStringLiteral("objectId")) ? map.value(QStringLiteral("objectId"))
                                                                 : map.value(QStringLiteral("oid"));
    // Set after fromVariant, so this id replaces whatever the property reader stored; the other
    // members keep what the reader took from the map.
    property.objectInfo.objectId = idOf(id);
    return property.objectInfo;
}

QVariantMap objectInfoMap(const ObjectInfo &objectInfo)
{
    ObjectInfoProperty property(QStringLiteral("objectInfo"), objectInfo);
    return property.toVariant().toMap();
}

// There are two kinds of nothing here: without an engine the result is an invalid script value,
// with one it is the engine's undefined. A variant that is valid but null is left to the engine's
// own conversion.
QScriptValue toScript(QScriptEngine *engine, const QVariant &value)
{
    if (!engine)
        return QScriptValue();
    if (!value.isValid())
        return engine->undefinedValue();
    return engine->toScriptValue(value);
}

// Both purposes are wrapped in object infos that name nothing but the purpose, so the alias alone
// selects the object. Without the object helper the result is an empty info, which callers get in
// the same form as a found one.
ObjectInfo lookupByAlias(const QString &alias, const QString &purpose, const QString &parentPurpose)
{
    if (!objectHelper)
        return ObjectInfo();
    return objectHelper->getObjectByAlias(alias, ObjectInfo(purpose), ObjectInfo(parentPurpose));
}

// Gives the full field map twice, as an object under "map" and as text under "json", beside single
// members picked out for direct access. The keys are what scripts read, so renaming one breaks
// them.
QVariantMap fieldMap(const FieldInfo &fieldInfo)
{
    const QVariantMap map = fieldInfo.toMap();
    QVariantMap result;
    result.insert(QStringLiteral("map"), map);
    // The global helpers may be null; the keys "json" and "currentTypeName" are then still
    // present, with an empty text, so scripts need not test whether they exist.
    result.insert(QStringLiteral("json"), systemUtils ? systemUtils->variantMapToJson(map, true) : QString());
    result.insert(QStringLiteral("name"), fieldInfo.fieldName);
    result.insert(QStringLiteral("metaAlias"), fieldInfo.fieldMetaAlias);
    result.insert(QStringLiteral("typeAlias"), fieldInfo.fieldType.typeAlias);
    result.insert(QStringLiteral("comment"), fieldInfo.comment);
    result.insert(QStringLiteral("description"), fieldInfo.description);
    result.insert(QStringLiteral("currentValue"), fieldInfo.currentValue);
    result.insert(QStringLiteral("currentView"), fieldInfo.currentView);
    result.insert(QStringLiteral("currentType"), fieldInfo.currentType);
    result.insert(QStringLiteral("currentTypeName"),
                  objectHelper && !fieldInfo.fieldType.typeAlias.isEmpty()
                      ? objectHelper->getTypeNameByAlias(fieldInfo.fieldType.typeAlias)
                      : QString());
    return result;
}

// Builds a dense array in the order of the list, each element made by fieldMap; an empty list
// gives an empty array, and only a missing engine gives an invalid value.
QScriptValue fieldMaps(QScriptEngine *engine, const QList<FieldInfo> &fieldInfos)
{
    if (!engine)
        return QScriptValue();
    QScriptValue array = engine->newArray(uint(fieldInfos.size()));
    quint32 index = 0;
    for (const FieldInfo &field : fieldInfos)
        array.setProperty(index++, engine->toScriptValue(fieldMap(field)));
    return array;
}

QueryPointer parsedMetaQuery(const QString &text, bool complete)
{
    if (text.trimmed().isEmpty())
        return QueryPointer();
    Translator local;
    // The shared translator is used when there is one; the local one stands in otherwise and lives
    // only until this function returns.
    Translator *translator = objectTranslator ? objectTranslator : &local;
    Translator::ResultTranslate result = translator->translateToObject(text);
    if (!result.success || !result.query)
        return QueryPointer();
    // The translated result is dropped on purpose: the call is made for the source names it fills
    // into the query object itself, which is returned just below.
    if (complete)
        translator->translate(result.query, QVariantMap());
    return result.query;
}

// Without the script helper the level is read from the engine's dynamic property "scriptLevel". A
// property that was never set converts to 0, the same answer as for no engine, so an engine of
// unknown level gets the lowest rank in the comparisons made with this value.
int scriptLevelOf(QScriptEngine *engine)
{
    if (!engine)
        return 0;
    if (scriptHelper)
        return scriptHelper->getScriptLevel(engine);
    return engine->property("scriptLevel").toInt();
}

} // namespace zvscriptdata

using namespace zvscriptdata;

namespace {

// Shared by both field setters. An argument that was not a map reaches this point as an empty one,
// so the field is then read from no entries at all.
ObjectDataUnit::DataItem::DataField dataFieldFromMap(const QVariantMap &map)
{
    ObjectDataUnit::DataItem::DataField field;
    field.fromMap(map);
    return field;
}

// A unit refreshed once, with empty lists and no count, when it never was.
void refreshOnce(ObjectDataUnit *unit)
{
    // A unit refreshed before is left as it is, so obtaining it again does not replace its
    // conditions or items; a script that wants fresh data calls one of the refresh methods.
    if (unit && !unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
}

} // namespace

ObjectDataHelperScriptHelperModule::ObjectDataHelperScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectDataHelperScriptHelperModule"));
    // The names given must match the type names as they stand in the method signatures, since Qt
    // finds the types of arguments and results by that text. The data field type is what
    // getContentDataUnitDataField returns.
    qRegisterMetaType<DBSerial>("DBSerial");
    qRegisterMetaType<ObjectDataUnit::DataItem::DataField>("ObjectDataUnit::DataItem::DataField");
}

// A plain flag, not a counter: one stop ends the operation however many starts came before it.
// Each method that starts an operation must therefore reach a stop on every path, which the
// getters do through returnDataUnit.
void ObjectDataHelperScriptHelperModule::startDataUnitsOperation()
{
    dataUnitsOperation = true;
}

void ObjectDataHelperScriptHelperModule::stopDataUnitsOperation()
{
    dataUnitsOperation = false;
}

bool ObjectDataHelperScriptHelperModule::haveDataUnitsOperation()
{
    return dataUnitsOperation;
}

// The common end of the unit getters. The engine comes from the getter's first argument, so that
// argument must belong to the calling script's engine. A null unit, or an argument without engine,
// gives an invalid value, and the operation is ended in that case too.
QScriptValue ObjectDataHelperScriptHelperModule::returnDataUnit(ObjectDataUnit *unit, const QScriptValue &mainArgument)
{
    QScriptEngine *engine = mainArgument.engine();
    if (unit && engine) {
        // The refresh comes before the flag is cleared, so haveDataUnitsOperation still answers
        // true while the unit loads for the first time.
        refreshOnce(unit);
        stopDataUnitsOperation();
        return ScriptHelper::wrapObject(engine, unit);
    }
    stopDataUnitsOperation();
    return QScriptValue();
}

// ---- obtaining and releasing ------------------------------------------------------

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnit(QScriptValue objectInfoPropertyValue,
                                                                    QScriptValue parentObjectInfoPropertyValue,
                                                                    QScriptValue uniqueObjectInfoPropertyValue)
{
    // The flag is raised before the unit is looked for and lowered in returnDataUnit, so every
    // return of a unit getter must go through that method, also when there is no unit.
    startDataUnitsOperation();
    QScriptEngine *engine = objectInfoPropertyValue.engine();
    // The script level is handed over with the request, and deleteContentDataUnit later compares
    // the unit's owner with the one derived from the level. The closing false asks for the content
    // unit; getMetaDataUnit makes the same call with true.
    ObjectDataUnit *unit = objectDataHelper && engine
                               ? objectDataHelper->getScriptDataUnit(scriptLevelOf(engine),
                                                                     objectInfoOf(objectInfoPropertyValue),
                                                                     objectInfoOf(parentObjectInfoPropertyValue),
                                                                     objectInfoOf(uniqueObjectInfoPropertyValue), false)
                               : nullptr;
    return returnDataUnit(unit, objectInfoPropertyValue);
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitByAlias(QScriptValue objectAlias,
                                                                           QScriptValue objectPurpose,
                                                                           QScriptValue parentObjectPurpose,
                                                                           QScriptValue uniqueObjectPurpose,
                                                                           bool getPrimaryTableInsteadOfVirtualPartTable)
{
    startDataUnitsOperation();
    ObjectDataUnit *unit = nullptr;
    QScriptEngine *engine = objectAlias.engine();
    if (objectHelper && objectDataHelper && engine) {
        // The parent purpose serves only this search by alias. It is not passed on below, where
        // the unit is asked for with an empty parent object info.
        ObjectInfo object = lookupByAlias(objectAlias.toString(), objectPurpose.toString(), parentObjectPurpose.toString());
        // On request a virtual part table is swapped for the table that links it with its parent,
        // so the unit is then opened on that link table. The parent has to be found first, since
        // getLinkTable needs both ends. Objects of another purpose are left alone.
        if (getPrimaryTableInsteadOfVirtualPartTable && object.objectPurpose == QLatin1String("virtual_part_table")) {
            const ObjectInfo parent = objectHelper->getObjectParent(object, DBUtils::defaultConnectionName);
            object = objectHelper->getLinkTable(parent, object);
        }
        // The tests are needed because toString turns undefined into the text "undefined" and null
        // into "null", which would then be taken for a purpose. An argument left out must give an
        // empty one instead.
        const QString unique = uniqueObjectPurpose.isValid() && !uniqueObjectPurpose.isUndefined()
                                       && !uniqueObjectPurpose.isNull()
                                   ? uniqueObjectPurpose.toString()
                                   : QString();
        unit = objectDataHelper->getScriptDataUnit(scriptLevelOf(engine), object, ObjectInfo(), ObjectInfo(unique),
                                                   false);
    }
    return returnDataUnit(unit, objectAlias);
}

QScriptValue ObjectDataHelperScriptHelperModule::getMetaDataUnit(QScriptValue objectInfoPropertyValue,
                                                                 QScriptValue parentObjectInfoPropertyValue)
{
    // Follows the same path as getContentDataUnit, but asks for the meta unit and passes an empty
    // unique info, so a script has no way to name a unique object here.
    startDataUnitsOperation();
    QScriptEngine *engine = objectInfoPropertyValue.engine();
    ObjectDataUnit *unit = objectDataHelper && engine
                               ? objectDataHelper->getScriptDataUnit(scriptLevelOf(engine),
                                                                     objectInfoOf(objectInfoPropertyValue),
                                                                     objectInfoOf(parentObjectInfoPropertyValue),
                                                                     ObjectInfo(), true)
                               : nullptr;
    return returnDataUnit(unit, objectInfoPropertyValue);
}

void ObjectDataHelperScriptHelperModule::deleteContentDataUnit(QScriptValue scriptContentDataUnit)
{
    startDataUnitsOperation();
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (unit && engine && objectDataHelper) {
        // Below the trusted level a script gives back only a unit of its
        // own namespace (one that scripts of its level obtained); the
        // program's units and those of another level stay, their use
        // count untouched.
        const int level = scriptLevelOf(engine);
        // The ownership test starts at level 1, so an engine whose level is unknown, and therefore
        // 0, cannot release a unit by a matching owner. The owner is worked out again from the
        // level and the unit's unique info and must equal the stored one. A refusal is written to
        // the log; the script gets no error.
        if (level >= ScriptHelper::trustedLevel
            || (level >= 1 && unit->scriptOwner == ObjectDataHelper::scriptUnitOwner(level, unit->uniqueObjectInfo)))
            objectDataHelper->deleteObjectDataUnit(unit, false, true);
        else
            ZV_LOG(Log::ErrorMessages) << "ObjectDataHelperScriptHelperModule::Data unit not the script's own, kept"
                                       << "(script level" << level << ")" << unit->objectInfo.objectPurpose
                                       << unit->objectInfo.objectId;
    }
    stopDataUnitsOperation();
}

// ---- refreshing and paging ----------------------------------------------------------

void ObjectDataHelperScriptHelperModule::refreshContentDataUnit(QScriptValue scriptContentDataUnit,
                                                                QScriptValue scriptWhereConditions,
                                                                QScriptValue scriptBindValues,
                                                                QScriptValue scriptSortOrders,
                                                                QScriptValue scriptFieldTypes,
                                                                QScriptValue scriptFieldMetaAliases)
{
    // All arguments are converted before the unit is looked up. Converting a script object can run
    // script getters, so taking the pointer last means it is fresh when it is used. An argument
    // that is not an array counts as an empty list, and the closing true asks for the count query.
    const QStringList where = stringListOf(scriptWhereConditions);
    const QueryBindValueList binds = bindValuesOf(scriptBindValues);
    const QStringList sorts = stringListOf(scriptSortOrders);
    const QStringList types = stringListOf(scriptFieldTypes);
    const QStringList aliases = stringListOf(scriptFieldMetaAliases);
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->refresh(where, binds, sorts, types, aliases, true);
}

// In this form the third argument is the sort orders, not the bind values. A bind object passed
// here by mistake is not an array, so it is read as an empty list and raises no error.
void ObjectDataHelperScriptHelperModule::refreshContentDataUnit(QScriptValue scriptContentDataUnit,
                                                                QScriptValue scriptWhereConditions,
                                                                QScriptValue scriptSortOrders,
                                                                QScriptValue scriptFieldTypes,
                                                                QScriptValue scriptFieldMetaAliases)
{
    const QStringList where = stringListOf(scriptWhereConditions);
    const QStringList sorts = stringListOf(scriptSortOrders);
    const QStringList types = stringListOf(scriptFieldTypes);
    const QStringList aliases = stringListOf(scriptFieldMetaAliases);
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->refresh(where, QueryBindValueList(), sorts, types, aliases, true);
}

void ObjectDataHelperScriptHelperModule::refreshContentDataUnitWithCount(QScriptValue scriptContentDataUnit,
                                                                         bool performCountQuery)
{
    // All four lists are empty, so conditions, sort orders and field choices given to an earlier
    // refresh are not passed on again; the caller decides only about the count query.
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), performCountQuery);
}

void ObjectDataHelperScriptHelperModule::refreshContentDataUnitForInsert(QScriptValue scriptContentDataUnit,
                                                                         int dataItemsCount)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    // The count is checked before anything is changed, so a refused call leaves the unit as it
    // was. The unit is tested first, so a value that is not a unit raises no RangeError, whatever
    // the count.
    if (!unit || !madeItemsAllowed(scriptContentDataUnit, "refreshContentDataUnitForInsert", dataItemsCount))
        return;
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    // Follows the refresh, so the empty items are made on the refreshed unit. A count of 3 asks
    // for three empty items; -5 is raised to 0 and asks for none.
    unit->setDataItemsCount(qMax(0, dataItemsCount), true);
}

void ObjectDataHelperScriptHelperModule::prepareContentDataUnitDataItems(QScriptValue scriptContentDataUnit, int offset,
                                                                         int count, bool needClearOldDataItems)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return;
    // The clearing must come before the preparing; the other way round it would drop the items
    // just made ready. Without it, the newly prepared items join those the unit already holds.
    if (needClearOldDataItems)
        unit->clearDataItems(false);
    unit->prepareDataItems(offset, count);
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitDataItemsCount(QScriptValue scriptContentDataUnit,
                                                                          int dataItemsCount, bool makeEmptyDataItems)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    // The limit applies only when empty items are to be made. A bare count may exceed it, for
    // instance 2000000 with makeEmptyDataItems false, as nothing is then allocated for each item
    // by this request.
    if (!unit
        || (makeEmptyDataItems
            && !madeItemsAllowed(scriptContentDataUnit, "setContentDataUnitDataItemsCount", dataItemsCount)))
        return;
    unit->setDataItemsCount(qMax(0, dataItemsCount), makeEmptyDataItems);
}

bool ObjectDataHelperScriptHelperModule::refreshContentDataUnitItemCalcFields(QScriptValue scriptContentDataUnit,
                                                                              int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    // False is also the answer for a value that holds no unit or has no engine, so a script cannot
    // tell that case from a recalculation the unit reports as failed. The item number is passed on
    // unchecked.
    if (!unit || !scriptContentDataUnit.engine())
        return false;
    return unit->refreshItemCalcFields(itemNumber);
}

// ---- items --------------------------------------------------------------------------

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitDataItems(QScriptValue scriptContentDataUnit,
                                                                             int offset, int count)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    // Despite its name, count is the position to stop before, not a number of items: offset 2 and
    // count 5 give items 2, 3 and 4. A negative count means up to the end of the unit's items.
    const int end = count < 0 ? unit->getDataItemsCount() : count;
    // Positions past the unit's items are empty items made for the answer.
    const int start = qMax(offset, 0);
    // Only items beyond those the unit holds count against the limit. A unit of 1500000 items may
    // be read whole: the span is too long for the first test, but 1500000 - 1500000 leaves 0 to be
    // made. With 10 items and count 2000000, 1999990 would be made and the script gets a
    // RangeError. A span within the limit needs no second look, since it cannot contain more made
    // items than that.
    if (qint64(end) - start > maxMadeItems
        && !madeItemsAllowed(scriptContentDataUnit, "getContentDataUnitDataItems",
                             qint64(end) - qMax(start, qMax(unit->getDataItemsCount(), 0))))
        return QScriptValue();
    // An object and not an array: its keys are the positions in the unit, so a page starting at
    // 200 begins with key "200". setContentDataUnitDataItems takes the same form back. When start
    // is not below end the object stays empty.
    QScriptValue items = engine->newObject();
    for (int i = start; i < end; ++i) {
        items.setProperty(QString::number(i), dataItemValue(engine, unit->getObjectDataItem(i, 100)));
    }
    return items;
}

// The item has the same shape as those of getContentDataUnitDataItems, so a script can fill it in
// and hand it over under a position to setContentDataUnitDataItems.
QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitEmptyDataItem(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    return dataItemValue(engine, unit->makeEmptyDataItem());
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitDataItems(QScriptValue scriptContentDataUnit,
                                                                     QScriptValue scriptDataItems)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !scriptDataItems.isObject())
        return;
    // Ascending item numbers (the keys are decimal texts).
    QMap<int, QVariantMap> entries;
    // An array is an object for the test above, but converts to a list and not to a map, so it
    // sets nothing; the items must come keyed by position.
    const QVariantMap map = scriptDataItems.toVariant().toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries.insert(it.key().toInt(), it.value().toMap());
    // Each entry is a new item of the unit holding only the cells it names:
    // a field it leaves out reads null, not the field's default.
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        ObjectDataUnit::DataItem item;
        item.setObjectDataUnit(unit);
        // An entry without "id", or with one that idOf cannot read, becomes an item with id 0; it
        // is stored all the same.
        item.setId(idOf(it.value().value(QStringLiteral("id"))));
        item.setDataFieldsMap(it.value().value(QStringLiteral("dfmap")).toMap());
        item.setEmptyItem(false);
        unit->setObjectDataItem(item, it.key(), false);
    }
}

int ObjectDataHelperScriptHelperModule::findContentDataUnitDataItem(QScriptValue scriptContentDataUnit,
                                                                   QScriptValue scriptDataItem,
                                                                   bool findOnlyInPreparedDataItems)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return -1;
    ObjectDataUnit::DataItem item;
    item.fromMap(scriptDataItem.toVariant().toMap(), false);
    // The id is read straight from the script value first, which accepts both {"id": 15} and
    // {"id": "15"}. Only when that gives 0 is the id used that the item itself read from the map.
    const quint64 id = idOf(scriptDataItem.property(QStringLiteral("id")));
    return unit->findDataItem(id ? id : item.getId(), findOnlyInPreparedDataItems);
}

// An id that cannot be read becomes 0 and is still searched for, so the answer for it is the
// unit's. The -1 given here stands for a value that holds no unit.
int ObjectDataHelperScriptHelperModule::findContentDataUnitDataItemById(QScriptValue scriptContentDataUnit,
                                                                       QScriptValue itemId,
                                                                       bool findOnlyInPreparedDataItems)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return -1;
    return unit->findDataItem(idOf(itemId), findOnlyInPreparedDataItems);
}

// ---- field values of an item ----------------------------------------------------------

ObjectDataUnit::DataItem::DataField ObjectDataHelperScriptHelperModule::getContentDataUnitDataField(
    QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias, int itemNumber)
{
    // The field is handed out as the C++ type itself, which setContentDataUnitDataField accepts
    // back as it is. getContentDataUnitDataFieldMap gives the same field as an object whose
    // entries a script can read. Without a unit the result is a default-made field.
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return ObjectDataUnit::DataItem::DataField();
    return unit->getObjectDataField(fieldMetaAlias.toString(), itemNumber);
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitDataFieldMap(QScriptValue scriptContentDataUnit,
                                                                                QScriptValue fieldMetaAlias,
                                                                                int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    return engine->toScriptValue(unit->getObjectDataField(fieldMetaAlias.toString(), itemNumber).toMap());
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitFieldValue(QScriptValue scriptContentDataUnit,
                                                                              QScriptValue fieldMetaAlias, int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    const QVariant value = unit->getObjectFieldValue(fieldMetaAlias.toString(), itemNumber);
    // 64-bit integers are given as plain script numbers, so arithmetic and comparison work on them
    // as usual; beyond 2^53 they are rounded to the nearest double.
    if (value.userType() == QMetaType::ULongLong || value.userType() == QMetaType::LongLong)
        return QScriptValue(value.toDouble());
    // An invalid variant counts as null as well, so a missing value reads as script null and not
    // as undefined. That keeps it apart from the invalid value returned when there is no unit.
    return value.isNull() ? engine->nullValue() : toScript(engine, value);
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitFieldView(QScriptValue scriptContentDataUnit,
                                                                             QScriptValue fieldMetaAlias, int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !scriptContentDataUnit.engine())
        return QScriptValue();
    // The view is always a text, also when the unit has nothing to show, where
    // getContentDataUnitFieldValue would give null.
    return QScriptValue(unit->getObjectFieldView(fieldMetaAlias.toString(), itemNumber));
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitFieldType(QScriptValue scriptContentDataUnit,
                                                                             QScriptValue fieldMetaAlias, int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !scriptContentDataUnit.engine())
        return QScriptValue();
    return QScriptValue(unit->getObjectFieldType(fieldMetaAlias.toString(), itemNumber));
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitDataField(QScriptValue scriptContentDataUnit,
                                                                     QScriptValue fieldMetaAlias,
                                                                     QVariant dataField, int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return;
    // A field obtained from getContentDataUnitDataField is taken out of the variant unchanged. A
    // map is always read by dataFieldFromMap, even if a conversion to the field type should be
    // registered for maps. Anything else converts to an empty map.
    const ObjectDataUnit::DataItem::DataField field =
        dataField.canConvert<ObjectDataUnit::DataItem::DataField>() && dataField.userType() != QMetaType::QVariantMap
            ? dataField.value<ObjectDataUnit::DataItem::DataField>()
            : dataFieldFromMap(dataField.toMap());
    unit->setObjectDataField(fieldMetaAlias.toString(), field, itemNumber, false);
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitDataFieldMap(QScriptValue scriptContentDataUnit,
                                                                        QScriptValue fieldMetaAlias,
                                                                        QScriptValue scriptDataField, int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return;
    // The script object is converted to a map before parsing; a plain text or number has no map
    // form and is read as an empty one.
    unit->setObjectDataField(fieldMetaAlias.toString(), dataFieldFromMap(scriptDataField.toVariant().toMap()),
                             itemNumber, false);
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitFieldValue(QScriptValue scriptContentDataUnit,
                                                                      QScriptValue fieldMetaAlias, QVariant fieldValue,
                                                                      int itemNumber)
{
    // Value, view and type are each set by their own call, and none of the three setters passes on
    // anything for the other two. A script that changes the value and wants a matching view sets
    // that as well. Without a unit the call does nothing and raises no error.
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->setObjectFieldValue(fieldMetaAlias.toString(), fieldValue, itemNumber, false);
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitFieldView(QScriptValue scriptContentDataUnit,
                                                                     QScriptValue fieldMetaAlias, QString fieldView,
                                                                     int itemNumber)
{
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->setObjectFieldView(fieldMetaAlias.toString(), fieldView, itemNumber, false);
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitFieldType(QScriptValue scriptContentDataUnit,
                                                                     QScriptValue fieldMetaAlias, QString fieldType,
                                                                     int itemNumber)
{
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->setObjectFieldType(fieldMetaAlias.toString(), fieldType, itemNumber, false);
}

bool ObjectDataHelperScriptHelperModule::isContentDataUnitFieldTypeIsLinkedType(QScriptValue scriptContentDataUnit,
                                                                                QScriptValue fieldMetaAlias)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return false;
    // Judged by the field's description and its edit type, not by the current type of some item,
    // which is why no item number is asked for.
    return FieldInfo::isLinkedType(unit->getObjectField(fieldMetaAlias.toString()).fieldType.editType);
}

// ---- field descriptions -----------------------------------------------------------

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitObjectFields(QScriptValue scriptContentDataUnit,
                                                                                int itemNumber)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    // A negative item number asks for the bare descriptions; 0 or more asks for them together with
    // the values of that item, so 0 means the first item and not "no item".
    return fieldMaps(engine, itemNumber >= 0 ? unit->getObjectFieldsWithValues(itemNumber) : unit->getObjectFields(false));
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitObjectFieldsWithDefaultValues(
    QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    // The result has the same keys as that of getContentDataUnitObjectFields, since both go
    // through fieldMaps; only the source of the values differs.
    return fieldMaps(engine, unit->getObjectFieldsWithDefaultValues());
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitObjectFieldGroups(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    return fieldMaps(engine, unit->getObjectFieldGroups());
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitObjectField(QScriptValue scriptContentDataUnit,
                                                                               QScriptValue fieldMetaAlias,
                                                                               int itemNumber, bool needAllFields)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    // needAllFields matters only with a negative item number. As soon as an item is named, the
    // list with its values is used and the flag is ignored.
    const QList<FieldInfo> fields =
        itemNumber >= 0 ? unit->getObjectFieldsWithValues(itemNumber) : unit->getObjectFields(needAllFields);
    // Fields of a unit are named by their columns; scripts name them by
    // meta alias. Either finds the field.
    const QString name = fieldMetaAlias.toString();
    // The first match in field order wins, whichever of the two names it matched by. If one
    // field's column name equals a later field's meta alias, the earlier field is returned. The
    // comparison is case-sensitive.
    for (const FieldInfo &field : fields) {
        if (field.fieldMetaAlias == name || field.fieldName == name)
            return engine->toScriptValue(fieldMap(field));
    }
    // An unknown name gives the same invalid value as a missing unit, so scripts test the result
    // before reading from it.
    return QScriptValue();
}

// ---- unit properties and switches ----------------------------------------------------

namespace {

// Pairs the name a script asks by with the label shown for it. The name is plain Latin text and
// the label is UTF-8, so the two are decoded by different functions.
struct UnitProperty
{
    const char *name;
    const char *text;
};

// Serves both as the list getContentDataUnitProperties gives out and as the set of names
// getContentDataUnitProperty accepts here. A new row also needs a branch in unitPropertyValue;
// without one its value would be the table name. The three object infos can be asked for too, but
// are not listed.
const UnitProperty unitProperties[] = {
    {"tableTypeMetaAlias", "ПсевдонимТипаТаблицы"},  {"tableMetaAlias", "ПсевдонимТаблицы"},
    {"tableIdMetaAlias", "ПсевдонимПоляКод"},        {"tableUuidMetaAlias", "ПсевдонимПоляУУИД"},
    {"tableViewMetaAlias", "ПсевдонимПоляПредставления"}, {"tableCaption", "ПодписьТаблицы"},
    {"tableSchema", "ИмяСхемыТаблицы"},              {"tableName", "ИмяТаблицы"}};

QString unitPropertyValue(const DataHelper::DataUnit &dataUnit, const QString &name)
{
    if (name == QLatin1String("tableTypeMetaAlias"))
        return dataUnit.tableTypeMetaAlias;
    if (name == QLatin1String("tableMetaAlias"))
        return dataUnit.tableMetaAlias;
    if (name == QLatin1String("tableIdMetaAlias"))
        return dataUnit.tableIdMetaAlias;
    if (name == QLatin1String("tableUuidMetaAlias"))
        return dataUnit.tableUuidMetaAlias;
    if (name == QLatin1String("tableViewMetaAlias"))
        return dataUnit.tableViewMetaAlias;
    // The title for many is preferred and the one for a single entity fills in when it is empty:
    // with "" and "Order" the caption is "Order". Both may be empty, and so then is the caption.
    if (name == QLatin1String("tableCaption"))
        return dataUnit.titleForMany.isEmpty() ? dataUnit.titleForEntity : dataUnit.titleForMany;
    if (name == QLatin1String("tableSchema"))
        return dataUnit.schemaName;
    // Reached for "tableName" and for any name without a branch above, so the caller must admit
    // only names from unitProperties.
    return dataUnit.tableName;
}

} // namespace

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitProperties(QScriptValue scriptContentDataUnit)
{
    QScriptEngine *engine = scriptContentDataUnit.engine();
    // The unit is only tested for, not read: the answer is the same for every unit, names with
    // their labels and no values.
    if (!unitOf(scriptContentDataUnit) || !engine)
        return QScriptValue();
    QVariantMap map;
    for (const UnitProperty &property : unitProperties)
        map.insert(QString::fromLatin1(property.name), QString::fromUtf8(property.text));
    return engine->toScriptValue(map);
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitProperty(QScriptValue scriptContentDataUnit,
                                                                            QScriptValue propertyName)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!unit || !engine)
        return QScriptValue();
    // Done before any property is read, so that a unit that was never loaded can still answer. A
    // unit already refreshed is not loaded again.
    if (!unit->isRefreshed())
        unit->refresh(false);
    const QString name = propertyName.toString();
    if (name == QLatin1String("objectInfo"))
        return engine->toScriptValue(objectInfoMap(unit->getObjectInfo()));
    if (name == QLatin1String("parentObjectInfo"))
        return engine->toScriptValue(objectInfoMap(unit->getParentObjectInfo()));
    if (name == QLatin1String("uniqueObjectInfo"))
        return engine->toScriptValue(objectInfoMap(unit->getUniqueObjectInfo()));
    // A listed name always gives a text, empty when the unit has no data unit to read from; a name
    // not in the table falls through to the invalid value below.
    for (const UnitProperty &property : unitProperties) {
        if (name == QLatin1String(property.name)) {
            const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
            return QScriptValue(dataUnit ? unitPropertyValue(*dataUnit, name) : QString());
        }
    }
    return QScriptValue();
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitTableView(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !scriptContentDataUnit.engine())
        return QScriptValue();
    return QScriptValue(unit->getDataUnitTableView());
}

QScriptValue ObjectDataHelperScriptHelperModule::getContentDataUnitTableFilters(QScriptValue scriptContentDataUnit)
{
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (!engine)
        return QScriptValue();
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !objectHelper)
        return QScriptValue();
    // The filters come from the object helper by the unit's object info, so conditions passed to
    // refreshContentDataUnit do not appear here. Of each filter only its current value is handed
    // out, as text.
    const QList<FieldInfo> filters = objectHelper->getTableFilters(unit->getObjectInfo());
    QScriptValue array = engine->newArray(uint(filters.size()));
    quint32 index = 0;
    for (const FieldInfo &filter : filters)
        array.setProperty(index++, QScriptValue(filter.currentValue.toString()));
    return array;
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitPrivilegeMode(QScriptValue scriptContentDataUnit,
                                                                         bool privilegeMode)
{
    QScriptEngine *engine = scriptContentDataUnit.engine();
    // Switching needs the level in both directions, on and off. Below it the call is ignored
    // without an error, so a script that depends on the mode checks it with
    // isContentDataUnitPrivilegeMode.
    if (!engine || scriptLevelOf(engine) < privilegeLevel)
        return;
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->setPrivilegeMode(privilegeMode);
}

bool ObjectDataHelperScriptHelperModule::isContentDataUnitPrivilegeMode(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    // Reading the mode needs no particular level. False also stands for a value that holds no
    // unit.
    return unit && unit->isPrivilegeMode();
}

void ObjectDataHelperScriptHelperModule::setContentDataUnitPrefilled(QScriptValue scriptContentDataUnit, bool prefilled)
{
    if (ObjectDataUnit *unit = unitOf(scriptContentDataUnit))
        unit->setPrefilled(prefilled);
}

bool ObjectDataHelperScriptHelperModule::isContentDataUnitPrefilled(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    // As with the privilege mode, false may mean that there is no unit at all.
    return unit && unit->isPrefilled();
}

// ---- meta-query texts ----------------------------------------------------------------


QScriptValue ObjectDataHelperScriptHelperModule::getDataUnitMetaQueryStr(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return QScriptValue(QString());
    // The unit's text is parsed into a query object of its own, so the clauses are removed from
    // that and the unit's query stays as it is. A unit whose text does not parse gives an empty
    // text, not undefined.
    QueryPointer query = parsedMetaQuery(unit->getMetaQueryStr(true));
    if (!query)
        return QScriptValue(QString());
    // What remains is the selected fields and the sources, a base to which a script can add its
    // own conditions, grouping and order.
    query->clearWhere();
    query->clearGroup();
    query->clearOrder();
    return QScriptValue(query->getTextMetaQuery());
}

QScriptValue ObjectDataHelperScriptHelperModule::getDataUnitCountMetaQueryStr(QScriptValue metaQueryStr)
{
    QueryPointer query = parsedMetaQuery(metaQueryStr.toString());
    if (!query)
        return QScriptValue(QString());
    // The old fields go first so that the count is the only column. A leftover grouping would give
    // one count for each group, and an order has no use for a single row. The conditions go as
    // well, so for a query over a table with a condition the text counts the table's rows
    // regardless of it.
    query->clearSelect();
    query->clearWhere();
    query->clearGroup();
    query->clearOrder();
    const ErrorCode e = query->addField(QStringLiteral("COUNT(*) AS Количество"));
    // A code above 0 means the field was not added; an empty text is returned then, the same
    // answer as for a text that does not parse.
    if (e.code > 0)
        return QScriptValue(QString());
    return QScriptValue(query->getTextMetaQuery());
}

QScriptValue ObjectDataHelperScriptHelperModule::deleteContentDataUnitObjects(QScriptValue scriptContentDataUnit,
                                                                              QScriptValue ids)
{
    // Concerns the objects named by the ids and hands both arguments on unchanged; giving back the
    // unit itself is the task of deleteContentDataUnit.
    return deleteObjects(scriptContentDataUnit, ids);
}
