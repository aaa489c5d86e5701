/*
 * Loads one information structure from the dictionaries and answers lookups on it. A load runs in
 * steps that build on each other: the structure record registers its id in objectsHash, the entity
 * query selects by that id, and the field query follows once the entities and their table types
 * are there. Fields then get their type ids from a cache of table metadata that is filled in
 * batches to save queries. Structures loaded without error are kept in a process-wide cache behind
 * get(), while the class and base type tables are read by a constructor that finds them empty.
 */
#include "informationstructurev2.h"

#include "infostructcommon.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"

using namespace zvinfostruct;

InformationStructureV2::Registry InformationStructureV2::objectsHash;
QHash<QString, QString> InformationStructureV2::baseFieldTypes;
QHash<QString, QSharedPointer<InformationStructureV2>> InformationStructureV2::informationStructuresHash;
QMap<InformationStructureV2::ClassField, QString> InformationStructureV2::classFields;

namespace {

// The field-type query of a list of tables and their part tables, the
// aliases bound as a list.
const QString fieldTypesQuery = QStringLiteral(
    "NATIVE SELECT fields.alias AS field_alias, fields.type_id AS filed_type_id, tables.alias AS table_alias, "
    "fields.default_value AS default_value FROM s_content_meta.t_table_field fields, s_content_meta.t_table tables "
    "WHERE fields.table_id = tables.id AND tables.id IN ( SELECT named.id FROM s_content_meta.t_table named WHERE "
    "named.alias IN (:tableAliases) UNION SELECT link_fields.table_id FROM s_content_meta.t_table_field link_fields, "
    "s_content_meta.t_type types, s_content_meta.t_table part_tables, s_content_meta.t_table_type table_types WHERE "
    "link_fields.name_short = 'link' AND link_fields.table_id = part_tables.id AND part_tables.table_type_id = "
    "table_types.id AND table_types.name_short = 'part' AND link_fields.type_id = types.id AND types.table_id IN ( "
    "SELECT owners.id FROM s_content_meta.t_table owners WHERE owners.alias IN (:tableAliases)) )");

} // namespace

// An empty uuid skips load() and gives an empty structure, but the shared tables are read either
// way. If one of those reads fails, its table stays empty and the next constructor tries again.
InformationStructureV2::InformationStructureV2(const QString &uuid)
{
    if (classFields.isEmpty())
        loadClassFields();
    if (baseFieldTypes.isEmpty())
        loadBaseFieldTypes();
    if (!uuid.isEmpty())
        load(uuid);
}

// Records the outcome and hands ok back, so a method can set the error and return in one
// statement. A later call replaces the earlier text: if both the structure and the entity query
// fail, the entity message is the one that remains.
bool InformationStructureV2::exitStatus(bool ok, const QString &text)
{
    hasError = !ok;
    lastErrorText = text;
    return ok;
}

// Returns the cached structure, or loads and caches it. A structure that loads with an error is
// not cached, so the final lookup finds nothing and the caller gets a null pointer. With reload
// set, the old entry is removed first, so a failed reload also returns null and not the earlier
// copy.
QSharedPointer<InformationStructureV2> InformationStructureV2::get(const QString &uuid, bool reload)
{
    if (reload)
        informationStructuresHash.remove(uuid);
    else if (informationStructuresHash.contains(uuid))
        return informationStructuresHash.value(uuid);
    QSharedPointer<InformationStructureV2> structure(new InformationStructureV2(uuid));
    if (!structure->hasError)
        informationStructuresHash.insert(uuid, structure);
    // Reads the hash again instead of returning the local pointer: this is what turns a failed
    // load into null.
    return informationStructuresHash.value(uuid);
}

// Puts a structure built elsewhere into the cache under its own uuid, replacing the entry there.
// The caller and the cache then share one object. A null pointer is ignored, and hasError is not
// looked at.
void InformationStructureV2::push(const QSharedPointer<InformationStructureV2> &structure)
{
    if (structure)
        informationStructuresHash.insert(structure->informationStructure.uuid, structure);
}

// The four tables have to be emptied together. loadClassFields fills both classFields and the
// class ids in objectsHash, but only runs while classFields is empty, so clearing the registry
// alone would leave updateFields without class ids. Structures still held by callers live on, yet
// their getEntityFields has no class uuids to compare with until another constructor reloads them.
void InformationStructureV2::clear()
{
    objectsHash.clear();
    baseFieldTypes.clear();
    informationStructuresHash.clear();
    classFields.clear();
}

// The entity query runs even if the structure query failed. Errors are checked after both, and the
// fields are read only when both succeeded.
void InformationStructureV2::load(const QString &uuid)
{
    loadInformationStructure(uuid);
    loadInformationStructureEntityList(uuid);
    if (hasError)
        return;
    QStringList aliases;
    for (const EntityPointer &entity : qAsConst(entityList))
        if (entity)
            aliases.append(entity->alias);
    // Fetches the types for the tables of all the entities in one query. Without it
    // getEntityFieldTypeId would query once for each table while the fields are read. A failure
    // here sets the error but does not stop the field load, and get() will then not cache the
    // structure.
    loadFieldsTypeCache(aliases);
    loadEntityFields();
}

void InformationStructureV2::loadInformationStructure(const QString &uuid)
{
    const QStringList names{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("УУИД"),
                            QStringLiteral("Комментарий")};
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral("SELECT ИнформационныeСтруктуры.Код AS Код, ИнформационныeСтруктуры.Наименование AS Наименование, "
                       "ИнформационныeСтруктуры.УУИД AS УУИД, ИнформационныeСтруктуры.Комментарий AS Комментарий FROM "
                       "Справочник.ИнформационныeСтруктуры AS ИнформационныeСтруктуры WHERE "
                       "ИнформационныeСтруктуры.УУИД = :structureUuid"),
        QueryExecutor::QueryParams(3, names), false, {QueryBindValue(QStringLiteral("structureUuid"), uuid)});
    if (!result.result) {
        exitStatus(false, QStringLiteral("Ошибка получения справочника <b>Информационныe Структуры</b>\n%1\n%2")
                              .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    // With no rows the record keeps its defaults, id 0 and empty strings, and no error is set
    // here. With several rows the last one stays in informationStructure, while each is
    // registered.
    for (const QVariant &row : result.records) {
        informationStructure.id = result.getRecordValue(QStringLiteral("Код"), row).toULongLong();
        informationStructure.name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        informationStructure.comment = result.getRecordValue(QStringLiteral("Комментарий"), row).toString();
        informationStructure.uuid = result.getRecordValue(QStringLiteral("УУИД"), row).toString();
        // The registration has to happen before the entity query, which takes the structure id
        // from objectsHash and not from informationStructure. Keys go through uuidKey here, so
        // code that indexes the registry directly must convert the uuid the same way.
        objectsHash[informationStructuresAlias][uuidKey(informationStructure.uuid)] =
            QVariant::fromValue(informationStructure.id);
    }
}

// Needs loadInformationStructure to have run first, for the registered id and for the uuid copied
// into each entity. It appends to entityList and does not clear it. Entities marked for deletion
// are loaded too, with deletionMark set.
void InformationStructureV2::loadInformationStructureEntityList(const QString &uuid)
{
    const quint64 id = registryId(objectsHash, informationStructuresAlias, uuid);
    const QStringList names{QStringLiteral("Код"),       QStringLiteral("Наименование"),
                            QStringLiteral("УУИД"),      QStringLiteral("ПометкаУдаления"),
                            QStringLiteral("Псевдоним"), QStringLiteral("Комментарий")};
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral("SELECT СущностиИнформационнойСтруктуры.Код AS Код, СущностиИнформационнойСтруктуры.Наименование "
                       "AS Наименование, СущностиИнформационнойСтруктуры.УУИД AS УУИД, "
                       "СущностиИнформационнойСтруктуры.ПометкаУдаления AS ПометкаУдаления, "
                       "СущностиИнформационнойСтруктуры.Псевдоним AS Псевдоним, "
                       "СущностиИнформационнойСтруктуры.Комментарий AS Комментарий FROM "
                       "Справочник.СущностиИнформационнойСтруктуры AS СущностиИнформационнойСтруктуры WHERE "
                       "СущностиИнформационнойСтруктуры.ИнформационнаяСтруктураОбъекта = %1")
            .arg(id),
        QueryExecutor::QueryParams(3, names));
    if (!result.result) {
        exitStatus(false, QStringLiteral("Ошибка получения справочника <b>СущностиИнформационнойСтруктуры</b>\n%1\n%2")
                              .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    entityList.reserve(entityList.size() + result.size());
    for (const QVariant &row : result.records) {
        EntityPointer entity(new InformationStructureEntity);
        entity->informationStructureUuid = informationStructure.uuid;
        entity->name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        entity->alias = result.getRecordValue(QStringLiteral("Псевдоним"), row).toString();
        entity->comment = result.getRecordValue(QStringLiteral("Комментарий"), row).toString();
        entity->uuid = result.getRecordValue(QStringLiteral("УУИД"), row).toString();
        entity->deletionMark = result.getRecordValue(QStringLiteral("ПометкаУдаления"), row).toBool();
        entityList.append(entity);
    }
}

// Works in three passes over the rows: build every field, fetch the types of the part tables in
// one query, then give each field its type id. The passes can't be merged, because a row may name
// a parent that comes later in the result.
void InformationStructureV2::loadEntityFields()
{
    const QStringList names{QStringLiteral("Код"),          QStringLiteral("ИдентификаторРодительскойЗаписи"),
                            QStringLiteral("УУИД"),         QStringLiteral("КлассПоля"),
                            QStringLiteral("СвязанноеПоле"), QStringLiteral("ПризнакГруппы"),
                            QStringLiteral("Псевдоним"),    QStringLiteral("Комментарий"),
                            QStringLiteral("СущностьИс"),   QStringLiteral("Формат"),
                            QStringLiteral("БазовыйТип"),   QStringLiteral("БазовыйТипСущность")};
    // References are read as the uuid of the record they point to, so they can be compared with
    // the uuids held in memory. The LEFT JOIN keeps fields that have no ТипПоля row; an inner join
    // would drop them.
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral(
            "SELECT ПоляСущностейИс.Код AS Код, ПоляСущностейИс.ИдентификаторРодительскойЗаписи.УУИД AS "
            "ИдентификаторРодительскойЗаписи, ПоляСущностейИс.УУИД AS УУИД, ПоляСущностейИс.КлассПоля.УУИД AS "
            "КлассПоля, ПоляСущностейИс.СвязанноеПоле.УУИД AS СвязанноеПоле, ПоляСущностейИс.ПризнакГруппы AS "
            "ПризнакГруппы, ПоляСущностейИс.Псевдоним AS Псевдоним, ПоляСущностейИс.Комментарий AS Комментарий, "
            "ПоляСущностейИс.СущностьИс.УУИД AS СущностьИс, ПоляСущностейИс.Формат AS Формат, ТипПоля.БазовыйТип AS "
            "БазовыйТип, ТипПоля.Сущность AS БазовыйТипСущность FROM Справочник.ПоляСущностейИс AS ПоляСущностейИс "
            "LEFT JOIN Справочник.ПоляСущностейИс.ТипПоля AS ТипПоля ON ТипПоля.Ссылка = ПоляСущностейИс.Код WHERE "
            "ПоляСущностейИс.Ис = %1")
            .arg(informationStructure.id),
        QueryExecutor::QueryParams(3, names));
    if (!result.result) {
        exitStatus(false, QStringLiteral("Ошибка получения справочника <b>ПоляСущностейИс</b>\n%1\n%2")
                              .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    // Holds just the fields of this call, so that fields already in fieldList do not get their
    // types looked up again. Both lists point to the same records, so a type id set through one
    // shows in the other.
    QVector<FieldPointer> newFields;
    newFields.reserve(result.size());
    fieldList.reserve(fieldList.size() + result.size());
    for (const QVariant &row : result.records) {
        FieldPointer field(new EntityField);
        field->parentUuid = result.getRecordValue(QStringLiteral("ИдентификаторРодительскойЗаписи"), row).toString();
        field->uuid = result.getRecordValue(QStringLiteral("УУИД"), row).toString();
        field->fieldClassUuid = result.getRecordValue(QStringLiteral("КлассПоля"), row).toString();
        field->linkedFieldUuid = result.getRecordValue(QStringLiteral("СвязанноеПоле"), row).toString();
        field->alias = result.getRecordValue(QStringLiteral("Псевдоним"), row).toString();
        field->format = result.getRecordValue(QStringLiteral("Формат"), row).toString();
        field->comment = result.getRecordValue(QStringLiteral("Комментарий"), row).toString();
        field->entityUuid = result.getRecordValue(QStringLiteral("СущностьИс"), row).toString();
        field->isGroup = result.getRecordValue(QStringLiteral("ПризнакГруппы"), row).toBool();
        readBaseTypes(result, row, *field);
        fieldList.append(field);
        newFields.append(field);
    }
    // The alias of the parent group is the alias of its part table. The list may repeat it: three
    // fields under one group add it three times, which the IN condition and the set
    // typeCacheTables both tolerate.
    QStringList partTables;
    for (const FieldPointer &field : qAsConst(newFields)) {
        if (field->parentUuid.isEmpty())
            continue;
        if (const FieldPointer parent = getEntityFieldByUuid(field->parentUuid))
            partTables.append(parent->alias);
    }
    // By now all parents are in fieldList, so this covers the part tables in use, and the loop
    // below finds them in the cache. If the query fails, the aliases stay unrecorded and the loop
    // tries each table by itself.
    loadFieldsTypeCache(partTables);
    for (FieldPointer &field : newFields)
        loadEntityFieldTypeId(field);
}

// Chooses the table that a field belongs to. A field "Qty" of entity "Order" is looked up as
// Order/Qty, but under a parent group "Rows" as Rows/Qty. If the entity or the parent is not in
// the lists, typeId stays 0.
void InformationStructureV2::loadEntityFieldTypeId(FieldPointer &field)
{
    const EntityPointer entity = getEntityByUuid(field->entityUuid);
    if (!entity)
        return;
    QString tableAlias = entity->alias;
    QString purpose = QStringLiteral("dict_table");
    if (!field->parentUuid.isEmpty()) {
        const FieldPointer parent = getEntityFieldByUuid(field->parentUuid);
        if (!parent)
            return;
        tableAlias = parent->alias;
        purpose = QStringLiteral("part_table");
    }
    field->typeId = getEntityFieldTypeId(purpose, tableAlias, field->alias);
}

// Returns the type id for a table and field alias, loading the table's types on first use. The
// result is 0 when no cached entry matches, which includes the case where the query failed; that
// failure also sets the error state.
quint64 InformationStructureV2::getEntityFieldTypeId(const QString &, const QString &tableAlias,
                                                     const QString &fieldAlias)
{
    if (!typeCacheTables.contains(tableAlias))
        loadFieldsTypeCache(QStringList{tableAlias});
    const FieldTypeCacheEntry *entry = findFieldType(fieldsTypeCache, tableAlias, fieldAlias);
    return entry ? entry->typeId : 0;
}

// Adds the field types of the given tables to fieldsTypeCache in one query. An empty list counts
// as success without a query, which is the normal case for a structure with no entities or no part
// tables.
bool InformationStructureV2::loadFieldsTypeCache(const QStringList &tableAliases)
{
    if (tableAliases.isEmpty())
        return true;
    // The one bound list serves both halves of the UNION. The first half takes the named tables,
    // the second the part tables whose 'link' field has a type belonging to a named table, so
    // asking for an owner also brings the fields of its parts.
    const QueryExecutor::QueryResult result =
        runQuery(fieldTypesQuery, QueryExecutor::QueryParams(1, 4), true,
                 {QueryBindValue(QStringLiteral("tableAliases"), QVariant(tableAliases), QueryBindValue::TypeQueryBind(3))});
    if (!result.result) {
        exitStatus(false, QStringLiteral("Ошибка загрузки типов полей сущностей информационной системы"));
        return false;
    }
    appendFieldTypeRows(result, fieldsTypeCache);
    // Records the aliases asked for, even those that returned no rows, so an unknown table is not
    // queried again for each field. Part tables that came along with their owner are not recorded
    // until they are asked for by name.
    for (const QString &alias : tableAliases)
        typeCacheTables.insert(alias);
    return true;
}

// Fills the map from base type uuid to name. It is static and has no instance to report an error
// on, so a failed query just leaves the map empty for a later attempt.
void InformationStructureV2::loadBaseFieldTypes()
{
    if (!baseFieldTypes.isEmpty())
        return;
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral("SELECT БазовыеТипыПолей.УУИД AS УУИД, БазовыеТипыПолей.Наименование AS Наименование FROM "
                       "Справочник.БазовыеТипыПолей AS БазовыеТипыПолей"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("УУИД"), QStringLiteral("Наименование")}));
    if (!result.result)
        return;
    for (const QVariant &row : result.records)
        baseFieldTypes.insert(result.getRecordValue(QStringLiteral("УУИД"), row).toString(),
                              result.getRecordValue(QStringLiteral("Наименование"), row).toString());
}

// Recognises the field classes by their names in the dictionary and keeps their uuids, since
// fields refer to a class by uuid. For example, the row named "Табличная часть" gives number 2,
// and its uuid is stored under TablePart.
void InformationStructureV2::loadClassFields()
{
    if (!classFields.isEmpty())
        return;
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral("SELECT КлассПоля.Код AS Код, КлассПоля.УУИД AS УУИД, КлассПоля.Наименование AS Наименование "
                       "FROM Справочник.КлассПоля AS КлассПоля"),
        QueryExecutor::QueryParams(
            3, QStringList{QStringLiteral("Код"), QStringLiteral("УУИД"), QStringLiteral("Наименование")}));
    if (!result.result)
        return;
    for (const QVariant &row : result.records) {
        const QString uuid = result.getRecordValue(QStringLiteral("УУИД"), row).toString();
        const QString name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        // 0 can stand for an unrecognised name because the ClassField values begin at 1.
        int number = 0;
        if (name == QStringLiteral("Реквизит"))
            number = Attribute;
        else if (name == QStringLiteral("Табличная часть"))
            number = TablePart;
        else if (name == QStringLiteral("Виртуальная табличная часть") || name == QStringLiteral("Связаная таблица"))
            number = VirtualTablePart;
        else if (name == QStringLiteral("Аббревиатура"))
            number = Abbreviation;
        if (number != 0)
            classFields[ClassField(number)] = uuid;
        // Registered for every row, including names that match no ClassField, so that updateFields
        // can still link a field to such a class.
        objectsHash[QStringLiteral("КлассПоля")][uuidKey(uuid)] =
            QVariant::fromValue(result.getRecordValue(QStringLiteral("Код"), row).toULongLong());
    }
}

// Turns a base type uuid into its record id in the current database, adding the record if it is
// missing. It tries the registry, then the dictionary, and only then inserts. The result is 0 if
// the uuid is not in baseFieldTypes, if the dictionary can't be reached or if the insert fails.
quint64 InformationStructureV2::getBaseType(const QString &uuid)
{
    const QString key = uuidKey(uuid);
    const QString dictionary = QStringLiteral("БазовыеТипыПолей");
    // Uses value() because operator[] on the registry would add an empty table for a dictionary
    // not seen before.
    if (objectsHash.value(dictionary).contains(key))
        return objectsHash.value(dictionary).value(key).toULongLong();
    if (!baseFieldTypes.contains(uuid) || !objectDataHelper)
        return 0;
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.БазовыеТипыПолей"), true);
    if (!unit)
        return 0;
    unit->refresh(QStringList{QStringLiteral("БазовыеТипыПолей.УУИД = :baseTypeUuid")},
                  {QueryBindValue(QStringLiteral("baseTypeUuid"), uuid)}, QStringList(), QStringList(), QStringList(),
                  true);
    quint64 id = 0;
    if (unit->getDataItemsCount() > 0) {
        id = unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
    } else {
        unit->setObjectFieldValue(QStringLiteral("Наименование"), baseFieldTypes.value(uuid), 0, true);
        // The new record keeps the uuid it was asked for under, so the query above finds it next
        // time and no second record is added.
        unit->setObjectFieldValue(QStringLiteral("УУИД"), uuid, 0, false);
        const ObjectOperationResult result = objectDataHelper->insertObjectWithUUID(
            unit->getDataPurpose(), id, unit->getObjectFieldsWithValues(0), false);
        // Returns before the registry is written, so a failed insert is not remembered and a later
        // call tries again.
        if (result.result != QStringLiteral("SUCCESS"))
            return 0;
    }
    objectsHash[dictionary][key] = QVariant::fromValue(id);
    return id;
}

InformationStructureV2::EntityPointer InformationStructureV2::getEntityByAlias(const QString &alias) const
{
    for (const EntityPointer &entity : entityList)
        if (entity && entity->alias == alias)
            return entity;
    return EntityPointer();
}

InformationStructureV2::EntityPointer InformationStructureV2::getEntityByUuid(const QString &uuid)
{
    for (const EntityPointer &entity : qAsConst(entityList))
        if (entity && entity->uuid == uuid)
            return entity;
    return EntityPointer();
}

// Scans the list and returns the first match, or null. The callers here test for an empty uuid
// first, as an empty argument would match a field whose own uuid is empty.
InformationStructureV2::FieldPointer InformationStructureV2::getEntityFieldByUuid(QString uuid) const
{
    for (const FieldPointer &field : fieldList)
        if (field && field->uuid == uuid)
            return field;
    return FieldPointer();
}

// Selects by entity, direct parent and class together. An empty parentUuid gives the top-level
// fields, not all fields of the entity. If the class table has no entry for fieldClass, classUuid
// is empty and only fields without a class match.
QList<InformationStructureV2::FieldPointer> InformationStructureV2::getEntityFields(EntityPointer &entity,
                                                                                   const QString &parentUuid,
                                                                                   ClassField fieldClass)
{
    QList<FieldPointer> fields;
    if (!entity)
        return fields;
    const QString classUuid = classFields.value(fieldClass);
    for (const FieldPointer &field : qAsConst(fieldList))
        if (field && field->entityUuid == entity->uuid && field->parentUuid == parentUuid
            && field->fieldClassUuid == classUuid)
            fields.append(field);
    return fields;
}

// Finds a field by aliases. For an Attribute with a parentAlias, the group is resolved to its uuid
// first and the search stays inside it; for other classes parentAlias is ignored.
InformationStructureV2::FieldPointer InformationStructureV2::getEntityField(const QString &entityAlias,
                                                                            const QString &fieldAlias,
                                                                            ClassField fieldClass,
                                                                            const QString &parentAlias)
{
    EntityPointer entity = getEntityByAlias(entityAlias);
    if (!entity)
        return FieldPointer();
    QString parentUuid;
    if (!parentAlias.isEmpty() && fieldClass == Attribute) {
        // The entity's own group: another entity may have a part table of
        // the same alias, read before this one.
        for (const FieldPointer &field : qAsConst(fieldList)) {
            if (field && field->entityUuid == entity->uuid && field->alias == parentAlias && field->isGroup) {
                parentUuid = field->uuid;
                break;
            }
        }
        // Without this return an unknown group would leave parentUuid empty, and a top-level field
        // with the same alias could be returned in place of the missing one.
        if (parentUuid.isEmpty())
            return FieldPointer();
    }
    const QList<FieldPointer> fields = getEntityFields(entity, parentUuid, fieldClass);
    for (const FieldPointer &field : fields)
        if (field->alias == fieldAlias)
            return field;
    return FieldPointer();
}
