// The "objectDataHelper" script module: field maps of tables, data units
// and meta queries, change-history fields, and the data items of
// object-item sets.
#include "objectdatahelperscripthelpermodule.h"
#include "objectdatahelperscript_p.h"

#include "datahelper.h"
#include "objectdatahelper.h"
#include "objectitem.h"
#include "queryinfowrapper.h"
#include "translator.h"

using namespace zvscriptdata;

namespace {

// An object-item set from its map form; items may be shared pointers (the
// form passed within the process) or item maps (a script's own objects).
ObjectItems objectItemsOf(const QVariantMap &map)
{
    ObjectItems items;
    // An absent key gives an invalid variant, which converts to empty text, an empty map or an
    // empty list. A map without these keys therefore ends as a set with no items instead of an
    // error.
    items.dataPurpose = map.value(QStringLiteral("dp")).toString();
    items.objectInfo.fromMap(map.value(QStringLiteral("oi")).toMap());
    const QVariantList list = map.value(QStringLiteral("oilist")).toList();
    for (const QVariant &value : list) {
        ObjectItemSharedPointer item = value.value<ObjectItemSharedPointer>();
        // The pointer form is tried first. An entry of another type yields a null pointer there,
        // and only then is it read as an item map into a newly made object item.
        if (!item && value.canConvert<QVariantMap>()) {
            item.reset(new ObjectItem);
            item->fromMap(value.toMap());
        }
        // An entry in neither form is dropped without a trace, so positions close up: from an
        // item, the number 5 and another item, the set holds two items at positions 0 and 1.
        if (item)
            items.objectItems.append(item);
    }
    return items;
}

// The unit of the items' table among the calling script's own (its level's).
ObjectDataUnit *unitOfItems(const ObjectItems &items, QScriptEngine *engine)
{
    if (!objectDataHelper || !engine)
        return nullptr;
    const int level = scriptLevelOf(engine);
    ObjectDataUnit *unit = nullptr;
    // The set's own object info comes first. The data purpose is used only when that info is
    // empty, and it has to name a registered unit, whose purpose and id then stand in for the
    // missing info. With neither of them the unit stays null, which callers must test for.
    if (!items.objectInfo.isEmpty()) {
        unit = objectDataHelper->getScriptDataUnit(level, items.objectInfo, ObjectInfo(), ObjectInfo(), false);
    } else if (!items.dataPurpose.isEmpty() && dataHelper) {
        if (const DataHelper::DataUnit *registered = dataHelper->getDataUnit(items.dataPurpose))
            unit = objectDataHelper->getScriptDataUnit(
                level, ObjectInfo(registered->objectPurpose, registered->objectId), ObjectInfo(), ObjectInfo(), false);
    }
    // A unit that already reports itself refreshed is handed out as it is, so several calls for
    // the same items do not refresh it each time.
    if (unit && !unit->isRefreshed())
        unit->refresh(false);
    return unit;
}

} // namespace

// Takes a field either as a FieldInfo or in its map form. A value of another type, an invalid one
// included, is answered with the map of a default FieldInfo, so the script gets a map in each
// case.
QVariantMap ObjectDataHelperScriptHelperModule::getObjectField(QVariant fieldInfo)
{
    if (fieldInfo.userType() == qMetaTypeId<FieldInfo>())
        return fieldMap(fieldInfo.value<FieldInfo>());
    return fieldMap(fieldInfo.userType() == QMetaType::QVariantMap ? FieldInfo(fieldInfo.toMap()) : FieldInfo());
}

// Resolves the main table's alias, switches to the part table when a part alias is given and found
// among the main table's children, then reads the field maps from a unit of the script's level. A
// main or part alias that cannot be resolved gives undefined, not an empty list.
QScriptValue ObjectDataHelperScriptHelperModule::getTableFields(QScriptValue mainTableAlias, QScriptValue partTableAlias)
{
    // Only a real string counts as an alias. Plain toString() would turn an omitted argument into
    // the text "undefined" and look that up as a name.
    const QString mainAlias = mainTableAlias.isString() ? mainTableAlias.toString() : QString();
    if (mainAlias.isEmpty() || !objectHelper || !objectDataHelper)
        return QScriptValue();
    const ObjectInfo mainTable = lookupByAlias(mainAlias, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
    if (mainTable.isEmpty())
        return QScriptValue();
    ObjectInfo target = mainTable;
    const QString partAlias = partTableAlias.isString() ? partTableAlias.toString() : QString();
    if (!partAlias.isEmpty()) {
        const ObjectInfo partTable =
            lookupByAlias(partAlias, QStringLiteral("part_table"), QStringLiteral("part_tables"));
        if (partTable.isEmpty())
            return QScriptValue();
        // The parent of this search joins the "part_tables" purpose with the main table's id. What
        // comes back are object infos, so each child's alias has to be resolved before it can be
        // compared with the text the script passed.
        const QList<ObjectInfo> children =
            objectHelper->findObjectChilds(ObjectInfo(QStringLiteral("part_tables"), mainTable.objectId),
                                           ObjectInfo(QStringLiteral("part_table")), false,
                                           DBUtils::defaultConnectionName);
        for (const ObjectInfo &child : children) {
            if (objectHelper->fillObjectAlias(child, ObjectInfo(), false, DBUtils::defaultConnectionName) == partAlias) {
                target = partTable;
                break;
            }
        }
    }
    // The engine comes from the first argument, because it is needed both for the script level
    // that selects the unit and for building the answer.
    QScriptEngine *engine = mainTableAlias.engine();
    if (!engine)
        return QScriptValue();
    // Read from a unit of the script's own: a program unit (a form's list)
    // keeps its rows and conditions.
    ObjectDataUnit *unit =
        objectDataHelper->getScriptDataUnit(scriptLevelOf(engine), target, ObjectInfo(), ObjectInfo(), false);
    if (!unit)
        return QScriptValue();
    // The refresh and the reading of the fields stand between a start and a stop call, with no
    // return in between. An early exit added here must also call stopDataUnitsOperation(). The
    // field maps are built before the stop.
    startDataUnitsOperation();
    unit->refresh(false);
    const QScriptValue fields = fieldMaps(engine, unit->getObjectFields(false));
    stopDataUnitsOperation();
    return fields;
}

// Both aliases must be strings with some text. If one is not, the link lookup is skipped and the
// script gets an empty object instead of undefined, so a caller should look for the keys it needs.
QScriptValue ObjectDataHelperScriptHelperModule::getLinkFieldInfoMap(QScriptValue tableMetaAlias,
                                                                     QScriptValue tablePartMetaAlias)
{
    QScriptEngine *engine = tableMetaAlias.engine();
    const QString tableAlias = tableMetaAlias.isString() ? tableMetaAlias.toString() : QString();
    const QString partAlias = tablePartMetaAlias.isString() ? tablePartMetaAlias.toString() : QString();
    QVariantMap map;
    if (!tableAlias.isEmpty() && !partAlias.isEmpty() && objectHelper) {
        const ObjectInfo table = lookupByAlias(tableAlias, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
        const ObjectInfo part = lookupByAlias(partAlias, QStringLiteral("part_table"), QStringLiteral("part_tables"));
        map = objectHelper->getLinkField(table, part).toMap();
    }
    return engine ? engine->toScriptValue(map) : QScriptValue();
}

// Refreshes the unit the script passed with a list of field types and returns the aliases of the
// fields it then holds. The refresh acts on that very unit, so the script's later reads from it
// see the effect too.
QVariantList ObjectDataHelperScriptHelperModule::getItemFormFieldsForObject(QScriptValue scriptContentDataUnit,
                                                                            QScriptValue fieldTypes)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return QVariantList();
    QStringList types;
    // An omitted, undefined or null argument leaves the type list empty. A script array becomes a
    // list of texts, and a single string becomes a list of one.
    if (fieldTypes.isValid() && !fieldTypes.isUndefined() && !fieldTypes.isNull())
        types = fieldTypes.toVariant().toStringList();
    unit->refresh(QStringList(), QStringList(), types, QStringList(), false);
    QVariantList aliases;
    for (const FieldInfo &field : unit->getObjectFields(false))
        aliases.append(field.fieldMetaAlias);
    return aliases;
}

// The four keys are present together or not at all: without a unit, or when the helper finds
// nothing, the map is empty. The names are output arguments of the helper, read only after it has
// returned true.
QVariantMap ObjectDataHelperScriptHelperModule::getChangesHistoryFieldsForObject(QScriptValue scriptContentDataUnit)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !objectDataHelper)
        return QVariantMap();
    QString creatingDate, creator, editingDate, editor;
    if (!objectDataHelper->getChangesHistoryFieldsForObject(unit->getObjectInfo(), unit->getParentObjectInfo(),
                                                            creatingDate, creator, editingDate, editor))
        return QVariantMap();
    return QVariantMap{{QStringLiteral("creatingDateField"), creatingDate},
                       {QStringLiteral("creatorField"), creator},
                       {QStringLiteral("editingDateField"), editingDate},
                       {QStringLiteral("editorField"), editor}};
}

// A text that does not parse gives an empty list, and so does an argument that is not a string,
// since it reaches the parser as empty text.
QVariantList ObjectDataHelperScriptHelperModule::getMetaQueryFields(QScriptValue metaQueryStr)
{
    QVariantList aliases;
    QueryPointer query = parsedMetaQuery(metaQueryStr.isString() ? metaQueryStr.toString() : QString());
    if (!query)
        return aliases;
    for (const QString &alias : query->getSelectAliases())
        aliases.append(alias);
    return aliases;
}

// Matches selected fields with the tables they come from and returns their field maps. The outer
// loop runs over the sources, so the answer is grouped by table and does not keep the select
// order: with sources A and B, selecting B.x and then A.y gives A.y before B.x.
QVariantList ObjectDataHelperScriptHelperModule::getQueryObjectFields(QScriptValue metaQueryStr)
{
    QVariantList result;
    QueryPointer query = parsedMetaQuery(metaQueryStr.isString() ? metaQueryStr.toString() : QString(), true);
    if (!query || !objectHelper)
        return result;
    const QList<QueryInfoWrapper::QuerySource> sources = query->getSources();
    const QList<QList<QueryInfoWrapper::ElementExpression>> elements = query->getElementsSelect();
    for (const QueryInfoWrapper::QuerySource &source : sources) {
        if (source.type != QLatin1String("table"))
            continue;
        const ObjectInfo table = lookupByAlias(source.name, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
        const FieldInfo description =
            objectHelper->getObject(source.name, table, ObjectInfo(QStringLiteral("dict_tables")), true);
        for (const QList<QueryInfoWrapper::ElementExpression> &element : elements) {
            // An element made of several expressions, or of one that is not a field, has no single
            // table field to describe and is left out of the answer.
            if (element.size() != 1 || element.first().type != QLatin1String("field"))
                continue;
            // The parsed query names its fields; the name stands for the
            // dotted path as written.
            const QString path = query->getStringUnitsField(element.first().value);
            // The last segment is the field and the rest must contain the source's name.
            // "Goods.Name" leaves "Goods" and matches the source Goods, while a bare "Name" leaves
            // nothing and matches no source.
            QStringList parts = (path.isEmpty() ? element.first().value : path).split(QLatin1Char('.'));
            const QString fieldName = parts.takeLast();
            if (!parts.contains(source.name))
                continue;
            for (const FieldInfo &field : description.childFields) {
                if (field.fieldMetaAlias == fieldName) {
                    result.append(fieldMap(field));
                    break;
                }
            }
        }
    }
    return result;
}

// withStates has two effects: items in every state are let through, and each entry gets its state
// as a number under "rstate". Without it only Changed and Edited items are returned.
QScriptValue ObjectDataHelperScriptHelperModule::objectItemsDataItems(const QScriptValue &scriptObjectItems,
                                                                      bool withStates)
{
    const ObjectItems items = objectItemsOf(scriptObjectItems.toVariant().toMap());
    QScriptEngine *engine = scriptObjectItems.engine();
    ObjectDataUnit *unit = unitOfItems(items, engine);
    // unitOfItems() also returns null for a null engine, so past this check the engine can be used
    // without a test of its own.
    if (!unit)
        return QScriptValue();
    QScriptValue result = engine->newObject();
    const QStringList unitFields = unit->getObjectFieldMetaAliases(true);
    for (int i = 0; i < items.objectItems.size(); ++i) {
        const ObjectItemSharedPointer &objectItem = items.objectItems.at(i);
        if (!withStates && objectItem->state != Changed && objectItem->state != Edited)
            continue;
        // A new item of the unit with the carried cells only (no defaults
        // of the fields the object item leaves out).
        ObjectDataUnit::DataItem dataItem;
        dataItem.setObjectDataUnit(unit);
        const QHash<QString, ObjectItem::DataField> fields = objectItem->getDataFields();
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            // Only cells whose alias the unit knows are copied; an object item may carry others,
            // and those are left out.
            if (unitFields.contains(it.key()))
                dataItem.setDataField(it.key(), it.value());
        }
        QScriptValue entry = dataItemValue(engine, dataItem);
        if (withStates)
            entry.setProperty(QStringLiteral("rstate"), QScriptValue(int(objectItem->state)));
        // The key is the item's position in the set, not a running count. If items 0 and 2 are
        // Changed and item 1 is skipped, the object has the keys "0" and "2". It is a plain object
        // without a length, so scripts must go through its keys.
        result.setProperty(QString::number(i), entry);
    }
    return result;
}

QScriptValue ObjectDataHelperScriptHelperModule::getObjectItemsDataItems(QScriptValue scriptObjectItems)
{
    return objectItemsDataItems(scriptObjectItems, false);
}

QScriptValue ObjectDataHelperScriptHelperModule::getObjectItemsDataItemsWithStates(QScriptValue scriptObjectItems)
{
    return objectItemsDataItems(scriptObjectItems, true);
}

// The alias is read from the registered data unit behind the items' unit, even when the set
// carries only a data purpose. A unit with no registered counterpart gives undefined.
QScriptValue ObjectDataHelperScriptHelperModule::getObjectItemsTableMetaAlias(QScriptValue scriptObjectItems)
{
    const ObjectItems items = objectItemsOf(scriptObjectItems.toVariant().toMap());
    if (!scriptObjectItems.engine())
        return QScriptValue();
    ObjectDataUnit *unit = unitOfItems(items, scriptObjectItems.engine());
    const DataHelper::DataUnit *registered = unit ? unit->getDataUnit() : nullptr;
    return registered ? QScriptValue(registered->tableMetaAlias) : QScriptValue();
}
