/*
 * Reads the entities, fields and exchange rules of one information structure from the database and
 * answers lookups by id or alias from lists in memory. Normally load() reads everything at once:
 * entities first, then their fields, then the rules. In interactive read mode load() does nothing,
 * and checkEntity() reads a single entity with its fields the first time it is asked for by id.
 * The readers return nothing and report failure through fail(), so hasError has to be tested after
 * them.
 */
#include "informationstructurehelper.h"

#include "infostructcommon.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

using namespace zvinfostruct;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// The wait dialog is optional twice over: the caller can switch it off, and systemUtils may be
// null, in which case the reading goes on without it.
void setupWait(bool show, const QString &text, qint64 total)
{
    if (show && systemUtils)
        systemUtils->setupWaitDialogProgress(text, total);
}

void refreshWait(bool show, qint64 current)
{
    if (show && systemUtils)
        systemUtils->refreshWaitDialog(current, true);
}

} // namespace

// With a nonzero id the reading happens inside the constructor, before any setter can run. For
// reading on demand, pass 0, call setInteractiveReadMode() and then setInformationStructureId().
InformationStructureHelper::InformationStructureHelper(quint64 id)
    : informationStructureId(id)
{
    hasNotAddToXsdField = testNotAddToXsdField();
    // Must come before load(): loadEntityFields() translates the class code of a field through
    // classFields, and with an empty map all fields would get class 0.
    loadClassFields();
    if (objectHelper)
        typeCaches = objectHelper->getTypeCaches();
    if (id != 0)
        load(id);
}

// Keeps only the latest message; a second failure overwrites the text of the first.
void InformationStructureHelper::fail(const QString &text)
{
    hasError = true;
    lastErrorText = text;
}

// Takes effect for later calls only and discards nothing already read. The dialog goes off as
// well, since the small reads of checkEntity() happen in the middle of lookups.
void InformationStructureHelper::setInteractiveReadMode()
{
    showWaitDialog = false;
    interactiveReadMode = true;
}

void InformationStructureHelper::setInformationStructureId(quint64 id)
{
    informationStructureId = id;
    // Ids marked as read under the previous structure must not count for the new one, or
    // checkEntity() would skip their query.
    readEntityIds.clear();
    if (id != 0)
        load(id);
}

void InformationStructureHelper::load(quint64 id)
{
    // Entities are left to checkEntity() in this mode, so the lists stay as they are.
    if (interactiveReadMode)
        return;
    loadInformationStructureEntityList(id);
    if (hasError)
        return;
    if (loadFieldsInfo) {
        QSet<quint64> ids;
        QStringList aliases;
        for (const EntityPointer &entity : qAsConst(entityList)) {
            if (!entity)
                continue;
            ids.insert(entity->id);
            aliases.append(entity->alias);
        }
        // The type cache is filled for the entity tables before the fields are read, because
        // loadEntityFields() determines the field types as its last step.
        loadFieldsTypeCache(aliases);
        loadEntityFields(ids);
        if (hasError)
            return;
    }
    // Cleared before the switch is tested, so that turning loadExchangeRules off leaves no rules
    // from an earlier load.
    migrationEntityRules.clear();
    migrationFieldRules.clear();
    if (!loadExchangeRules)
        return;
    // Called with 0 here, where checkEntity() passes the id of the one entity it has just read.
    // Field rules are read only when the fields themselves were.
    loadMigrationEntityRules(0);
    if (loadFieldsInfo)
        loadMigrationFieldRules(QSet<quint64>());
}

void InformationStructureHelper::loadInformationStructureEntityList(quint64 id)
{
    // These names are also the AS aliases of the query and the keys given to getRecordValue(), so
    // a column has to be added or renamed in all three places.
    const QStringList names{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Псевдоним"),
                            QStringLiteral("Комментарий")};
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral("SELECT СущностиИнформационнойСтруктуры.Код AS Код, СущностиИнформационнойСтруктуры.Наименование "
                       "AS Наименование, СущностиИнформационнойСтруктуры.Псевдоним AS Псевдоним, "
                       "СущностиИнформационнойСтруктуры.Комментарий AS Комментарий FROM "
                       "Справочник.СущностиИнформационнойСтруктуры AS СущностиИнформационнойСтруктуры WHERE "
                       "СущностиИнформационнойСтруктуры.ИнформационнаяСтруктураОбъекта = %1")
            .arg(id),
        QueryExecutor::QueryParams(3, names));
    if (!result.result) {
        fail(QStringLiteral("Ошибка получения справочника <b>СущностиИнформационнойСтруктуры</b>\n%1\n%2")
                 .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    // Set up after the query, when the number of rows is known.
    setupWait(showWaitDialog, QStringLiteral("Чтение данных сущностей..."), result.size());
    int number = 0;
    for (const QVariant &row : result.records) {
        // Incremented before use, so three rows report 1, 2, 3 and the last step equals the total.
        refreshWait(showWaitDialog, ++number);
        EntityPointer entity(new InformationStructureEntity);
        entity->id = result.getRecordValue(QStringLiteral("Код"), row).toULongLong();
        entity->informationStructureId = id;
        entity->name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        entity->alias = result.getRecordValue(QStringLiteral("Псевдоним"), row).toString();
        entity->comment = result.getRecordValue(QStringLiteral("Комментарий"), row).toString();
        entityList.append(entity);
    }
}

void InformationStructureHelper::loadEntityFields(const QSet<quint64> &entityIds)
{
    // The total is 0 because the dialog opens before the query, when the number of rows is not yet
    // known.
    setupWait(showWaitDialog, QStringLiteral("Чтение данных реквизитов..."), 0);
    // The LEFT JOIN keeps fields that have no row in ТипПоля; their two base type columns are then
    // null. An inner join would lose these fields.
    QString text = QStringLiteral(
        "SELECT ПоляСущностейИс.Код AS Код, ПоляСущностейИс.ИдентификаторРодительскойЗаписи AS "
        "ИдентификаторРодительскойЗаписи, ПоляСущностейИс.Ис AS Ис, ПоляСущностейИс.КлассПоля AS КлассПоля, "
        "ПоляСущностейИс.Наименование AS Наименование, ПоляСущностейИс.ПризнакГруппы AS ПризнакГруппы, "
        "ПоляСущностейИс.Псевдоним AS Псевдоним, ПоляСущностейИс.СущностьИс AS СущностьИс, ТипПоля.БазовыйТип AS "
        "БазовыйТип, ТипПоля.Сущность AS БазовыйТипСущность FROM Справочник.ПоляСущностейИс AS ПоляСущностейИс LEFT "
        "JOIN Справочник.ПоляСущностейИс.ТипПоля AS ТипПоля ON ТипПоля.Ссылка = ПоляСущностейИс.Код ");
    // Ids {5, 7} give "IN ( 5, 7 )", in whatever order the set yields. An empty set adds no
    // condition, so the query then covers the fields of all entities.
    if (!entityIds.isEmpty())
        text += QStringLiteral(" WHERE ПоляСущностейИс.СущностьИс IN ( %1 )").arg(joinIds(entityIds, QStringLiteral(", ")));
    const QStringList names{QStringLiteral("Код"),          QStringLiteral("ИдентификаторРодительскойЗаписи"),
                            QStringLiteral("Ис"),           QStringLiteral("КлассПоля"),
                            QStringLiteral("Наименование"), QStringLiteral("ПризнакГруппы"),
                            QStringLiteral("Псевдоним"),    QStringLiteral("СущностьИс"),
                            QStringLiteral("БазовыйТип"),   QStringLiteral("БазовыйТипСущность")};
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(3, names));
    if (!result.result) {
        fail(QStringLiteral("Ошибка получения справочника <b>ПоляСущностейИс</b>\n%1\n%2")
                 .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    // Holds the same field objects as fieldList, but only those of this call, so the typing below
    // does not go over fields read earlier.
    QVector<FieldPointer> newFields;
    newFields.reserve(result.size());
    for (const QVariant &row : result.records) {
        FieldPointer field(new EntityField);
        field->id = result.getRecordValue(QStringLiteral("Код"), row).toULongLong();
        field->parentId = result.getRecordValue(QStringLiteral("ИдентификаторРодительскойЗаписи"), row).toULongLong();
        field->informationStructureId = result.getRecordValue(QStringLiteral("Ис"), row).toULongLong();
        // A class code that is not in classFields, or a null one, becomes ClassField(0).
        field->fieldClass =
            classFields.value(result.getRecordValue(QStringLiteral("КлассПоля"), row).toULongLong(), ClassField(0));
        field->name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        field->isGroup = result.getRecordValue(QStringLiteral("ПризнакГруппы"), row).toBool();
        field->alias = result.getRecordValue(QStringLiteral("Псевдоним"), row).toString();
        field->entityId = result.getRecordValue(QStringLiteral("СущностьИс"), row).toULongLong();
        readBaseTypes(result, row, *field);
        fieldList.append(field);
        newFields.append(field);
    }
    // The fields of a table part are typed from its part table, which the
    // group field names.
    QStringList partTables;
    // A separate pass after all rows are in: the query has no ORDER BY, so a child may arrive
    // before its group. A parent that is not found is skipped, and a group with three children
    // adds its alias three times.
    for (const FieldPointer &field : qAsConst(newFields)) {
        if (field->parentId == 0)
            continue;
        if (const FieldPointer parent = getEntityField(field->parentId))
            partTables.append(parent->alias);
    }
    loadFieldsTypeCache(partTables);
    // Last on purpose: it needs the cache that was just filled for the part tables.
    for (FieldPointer &field : newFields)
        loadEntityFieldTypeId(field);
}

// Makes sure that an entity is in memory in interactive mode; otherwise it returns at once. An id
// counts as read only when a row was found, so an unknown id is queried again at each call.
void InformationStructureHelper::checkEntity(quint64 entityId)
{
    if (!interactiveReadMode || readEntityIds.contains(entityId))
        return;
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(
                                                  QStringLiteral("Справочник.СущностиИнформационнойСтруктуры"), true)
                                            : nullptr;
    if (!unit) {
        fail(QStringLiteral("Ошибка получения справочника <b>Сущности Информационной Структуры</b>"));
        return;
    }
    // Both conditions must hold, so the id of an entity from another structure finds nothing.
    unit->refresh(QStringList{QStringLiteral("СущностиИнформационнойСтруктуры.ИнформационнаяСтруктураОбъекта = %1")
                                  .arg(informationStructureId),
                              QStringLiteral("СущностиИнформационнойСтруктуры.Код = %1").arg(entityId)},
                  QStringList(), QStringList(), QStringList(), true);
    const int count = unit->getDataItemsCount();
    if (count > 0)
        unit->prepareDataItems(0, count);
    // The new entities are set aside so that the unit can be released before the further queries
    // for fields and rules start.
    QVector<EntityPointer> readNow;
    for (int row = 0; row < count; ++row) {
        EntityPointer entity(new InformationStructureEntity);
        entity->name = unit->getObjectFieldValue(QStringLiteral("Наименование"), row).toString();
        entity->alias = unit->getObjectFieldValue(QStringLiteral("Псевдоним"), row).toString();
        entity->id = unit->getObjectFieldValue(QStringLiteral("Код"), row).toULongLong();
        entity->comment = unit->getObjectFieldValue(QStringLiteral("Комментарий"), row).toString();
        entity->informationStructureId = informationStructureId;
        readEntityIds.insert(entity->id);
        entityList.append(entity);
        readNow.append(entity);
    }
    // All values needed have been copied into the entities by now. This line is also reached with
    // no rows, so the unit does not outlive the call.
    objectDataHelper->deleteObjectDataUnit(unit, true, true);
    for (const EntityPointer &entity : qAsConst(readNow)) {
        loadEntityFields(QSet<quint64>{entity->id});
        if (hasError)
            return;
        if (loadExchangeRules)
            loadMigrationEntityRules(entity->id);
    }
}

InformationStructureHelper::EntityPointer InformationStructureHelper::getEntity(quint64 id)
{
    // Has to precede the search, because it may append to entityList. An id that is still not
    // found gives a null pointer.
    checkEntity(id);
    for (const EntityPointer &entity : qAsConst(entityList))
        if (entity && entity->id == id)
            return entity;
    return EntityPointer();
}

// Unlike the lookup by id, this one never reads: in interactive mode it finds only entities
// already fetched by id. The comparison is exact, and the first match wins.
InformationStructureHelper::EntityPointer InformationStructureHelper::getEntity(const QString &alias) const
{
    for (const EntityPointer &entity : entityList)
        if (entity && entity->alias == alias)
            return entity;
    return EntityPointer();
}

QSet<QString> InformationStructureHelper::getEntityAliases() const
{
    QSet<QString> aliases;
    for (const EntityPointer &entity : entityList)
        if (entity)
            aliases.insert(entity->alias);
    return aliases;
}

// The list is a copy, but its pointers lead to the helper's own entities, so a change made through
// them is seen by later lookups.
QList<InformationStructureHelper::EntityPointer> InformationStructureHelper::getEntityes() const
{
    return QList<EntityPointer>(entityList.cbegin(), entityList.cend());
}

// Searches only the fields in memory. loadEntityFields() relies on this to find the group of a
// field while it is still reading.
InformationStructureHelper::FieldPointer InformationStructureHelper::getEntityField(quint64 id) const
{
    for (const FieldPointer &field : fieldList)
        if (field && field->id == id)
            return field;
    return FieldPointer();
}

QList<InformationStructureHelper::FieldPointer>
InformationStructureHelper::getEntityFields(EntityPointer &entity, quint64 parentId, ClassField fieldClass)
{
    QList<FieldPointer> fields;
    if (!entity)
        return fields;
    // May append to fieldList, so it must run before the loop over that list.
    checkEntity(entity->id);
    // The parent must match exactly: 0 gives top-level fields only. With field 10 at the top and
    // field 11 inside it, both of the same class, 0 returns 10, and 10 returns 11.
    for (const FieldPointer &field : qAsConst(fieldList))
        if (field && field->entityId == entity->id && field->parentId == parentId && field->fieldClass == fieldClass)
            fields.append(field);
    return fields;
}

InformationStructureHelper::FieldPointer InformationStructureHelper::getEntityField(const QString &entityAlias,
                                                                                    const QString &fieldAlias,
                                                                                    ClassField fieldClass,
                                                                                    const QString &parentAlias)
{
    EntityPointer entity = getEntity(entityAlias);
    if (!entity)
        return FieldPointer();
    quint64 parentId = 0;
    // A parent alias counts only for the class Attribute; for other classes it is ignored and the
    // search stays at the top level.
    if (!parentAlias.isEmpty() && fieldClass == Attribute) {
        for (const FieldPointer &field : qAsConst(fieldList)) {
            if (field && field->entityId == entity->id && field->alias == parentAlias && field->isGroup) {
                parentId = field->id;
                break;
            }
        }
        // An unknown group ends the search. Going on with 0 would look among the top-level fields
        // and could return one that merely has the same alias.
        if (parentId == 0)
            return FieldPointer();
    }
    const QList<FieldPointer> fields = getEntityFields(entity, parentId, fieldClass);
    for (const FieldPointer &field : fields)
        if (field->alias == fieldAlias)
            return field;
    return FieldPointer();
}

// Finds the group as in the lookup of a single field, but returns the aliases as a set, so equal
// ones merge and their order is lost. An unknown entity or group gives an empty set.
QSet<QString> InformationStructureHelper::getFieldsAliases(const QString &entityAlias, ClassField fieldClass,
                                                           QString parentAlias)
{
    QSet<QString> aliases;
    EntityPointer entity = getEntity(entityAlias);
    if (!entity)
        return aliases;
    quint64 parentId = 0;
    if (!parentAlias.isEmpty() && fieldClass == Attribute) {
        for (const FieldPointer &field : qAsConst(fieldList)) {
            if (field && field->entityId == entity->id && field->alias == parentAlias && field->isGroup) {
                parentId = field->id;
                break;
            }
        }
        if (parentId == 0)
            return aliases;
    }
    const QList<FieldPointer> fields = getEntityFields(entity, parentId, fieldClass);
    for (const FieldPointer &field : fields)
        aliases.insert(field->alias);
    return aliases;
}

// Looks only in the list it is given, which may hold null pointers; qAsConst keeps the loop from
// detaching a shared list.
InformationStructureHelper::FieldPointer InformationStructureHelper::findFieldByAlias(QList<FieldPointer> &fields,
                                                                                      const QString &alias)
{
    for (const FieldPointer &field : qAsConst(fields))
        if (field && field->alias == alias)
            return field;
    return FieldPointer();
}

// Resolves the aliases in steps: first the table under its parent purpose, then the field under
// that table, then the full field description.
FieldInfo InformationStructureHelper::getFieldInfoByAlias(const QString &objectPurpose, const QString &tableAlias,
                                                          const QString &fieldAlias)
{
    if (!objectHelper)
        return FieldInfo();
    // Only "dict_table" is looked up under "dict_tables"; any other purpose falls to
    // "part_tables".
    const QString parentPurpose =
        objectPurpose == QStringLiteral("dict_table") ? QStringLiteral("dict_tables") : QStringLiteral("part_tables");
    const ObjectInfo table = objectHelper->getObjectByAlias(tableAlias, ObjectInfo(objectPurpose), ObjectInfo(parentPurpose));
    // Purpose and id of the found table are enough to serve as the parent of the field, which
    // keeps equal field aliases in different tables apart.
    const ObjectInfo tableParent(table.objectPurpose, table.objectId);
    const ObjectInfo field =
        objectHelper->getObjectByAlias(fieldAlias, ObjectInfo(QStringLiteral("table_field")), tableParent);
    return objectHelper->getObject(fieldAlias, field, table, true);
}
