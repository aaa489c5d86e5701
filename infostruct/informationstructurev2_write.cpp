/*
 * Writes a structure, its entities and its fields into the dictionaries of the current database.
 * Each step finds the existing record or adds a new one through writeRecord, then registers the
 * resulting id under the record's uuid in objectsHash. The next step turns its uuid references
 * into ids from there, so the order must be structure, entities, fields. A step returns false at
 * the first failure, and the registry keeps the ids of the records written up to then.
 */
#include "informationstructurev2.h"

#include "infostructcommon.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"

using namespace zvinfostruct;

namespace {

using Values = QList<QPair<QString, QVariant>>;

} // namespace

// Matches the record by uuid alone, so a structure renamed since the last write is still found and
// updated.
bool InformationStructureV2::updateInformationStructure()
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.") + informationStructuresAlias);
    if (!unit)
        return exitStatus(false, QStringLiteral("Ошибка получения модуля справочника <b>Информационныe структуры</b>"));
    quint64 id = 0;
    const WriteOutcome outcome = writeRecord(
        unit, {QStringLiteral("ИнформационныeСтруктуры.УУИД = :structureUuid")},
        {QueryBindValue(QStringLiteral("structureUuid"), informationStructure.uuid)}, QStringList(),
        Values{{QStringLiteral("Наименование"), informationStructure.name},
               {QStringLiteral("Комментарий"), informationStructure.comment},
               {QStringLiteral("УУИД"), informationStructure.uuid}},
        true, id);
    if (outcome == WriteOutcome::UpdateFailed)
        return exitStatus(false, QStringLiteral("Ошибка обновления записи в справочнике <b>Информационныe структуры</b>."));
    if (outcome == WriteOutcome::InsertFailed)
        return exitStatus(false, QStringLiteral("Ошибка добавления записи в справочник <b>Информационныe структуры</b>."));
    // updateEntityes and updateFields read the structure id from this entry. It also replaces an
    // id registered earlier for the same uuid.
    objectsHash[informationStructuresAlias][uuidKey(informationStructure.uuid)] = idValue(id);
    return true;
}

// Needs the structure's id in the registry, from updateInformationStructure or from an earlier
// load.
bool InformationStructureV2::updateEntityes()
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.СущностиИнформационнойСтруктуры"));
    if (!unit)
        return exitStatus(false,
                          QStringLiteral("Ошибка получения модуля справочника <b>Сущности информационной структуры</b>"));
    for (const EntityPointer &entity : qAsConst(entityList)) {
        if (!entity)
            continue;
        // Taken from the entity's own structure uuid, so each entity is linked to the structure it
        // names.
        const quint64 structureId = registryId(objectsHash, informationStructuresAlias, entity->informationStructureUuid);
        quint64 id = 0;
        // The match is on owner and alias, not on uuid: an entity "Order" already present in this
        // structure is found even if its uuid there is different. The structure id goes into the
        // condition as a number, while the alias is bound as a parameter.
        const WriteOutcome outcome = writeRecord(
            unit,
            {QStringLiteral("СущностиИнформационнойСтруктуры.ИнформационнаяСтруктураОбъекта = %1").arg(structureId),
             QStringLiteral("СущностиИнформационнойСтруктуры.Псевдоним = :entityAlias")},
            {QueryBindValue(QStringLiteral("entityAlias"), entity->alias)}, QStringList(),
            Values{{QStringLiteral("Наименование"), entity->name},
                   {QStringLiteral("Комментарий"), entity->comment},
                   {QStringLiteral("ИнформационнаяСтруктураОбъекта"), linkValue(structureId)},
                   {QStringLiteral("Псевдоним"), entity->alias},
                   {QStringLiteral("ПометкаУдаления"), entity->deletionMark},
                   {QStringLiteral("УУИД"), entity->uuid}},
            true, id, QStringLiteral("Справочник.СущностиИнформационнойСтруктуры"));
        if (outcome == WriteOutcome::UpdateFailed)
            return exitStatus(
                false, QStringLiteral("Ошибка обновления записи в справочнике <b>Сущности информационной структуры</b>."));
        if (outcome == WriteOutcome::InsertFailed)
            return exitStatus(
                false, QStringLiteral("Ошибка добавления записи в справочник <b>Сущности информационной структуры</b>."));
        // Keyed by the uuid held in memory, because that is the one the fields carry in
        // entityUuid. This way they find the record even when it was matched by alias.
        objectsHash[QStringLiteral("СущностиИнформационнойСтруктуры")][uuidKey(entity->uuid)] = idValue(id);
    }
    return true;
}

// Makes two passes: the first writes the fields without their references to each other and
// collects ids, the second fills in those references. It needs the entity ids from updateEntityes
// and the class ids that loadClassFields registers.
bool InformationStructureV2::updateFields()
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.ПоляСущностейИс"));
    if (!unit)
        return exitStatus(false, QStringLiteral("Ошибка получения модуля справочника <b>Поля сущностей ИС</b>"));
    const QString fieldsKey = QStringLiteral("ПоляСущностейИс");
    // Leaves out ИдентификаторРодительскойЗаписи and СвязанноеПоле, which belong to the second
    // pass.
    const QStringList firstPassFields{QStringLiteral("Код"),       QStringLiteral("ПризнакГруппы"),
                                      QStringLiteral("Псевдоним"), QStringLiteral("Формат"),
                                      QStringLiteral("СущностьИс"), QStringLiteral("Комментарий"),
                                      QStringLiteral("КлассПоля"), QStringLiteral("УУИД"),
                                      QStringLiteral("Ис")};
    for (const FieldPointer &field : qAsConst(fieldList)) {
        if (!field)
            continue;
        const quint64 entityId =
            registryId(objectsHash, QStringLiteral("СущностиИнформационнойСтруктуры"), field->entityUuid);
        // A field must have an entity, since the entity id is part of the condition that finds the
        // record. The error stops the whole write, not just this field.
        if (entityId == 0)
            return exitStatus(false, QStringLiteral("Не найдена сущность ИС по УУИД = %1.").arg(field->entityUuid));
        // No check follows, so a class missing from the registry does not stop the write. The
        // value goes through linkValue, as does the structure id, whereas entityId is known to be
        // non-zero here and goes through idValue.
        const quint64 classId = registryId(objectsHash, QStringLiteral("КлассПоля"), field->fieldClassUuid);
        // "Ис" names the structure of the field's entity, which the readers
        // select the fields of a structure by.
        const EntityPointer entity = getEntityByUuid(field->entityUuid);
        // The entity may have its id in the registry without being in entityList. In that case the
        // uuid of this structure is used.
        const quint64 structureId =
            registryId(objectsHash, informationStructuresAlias,
                       entity ? entity->informationStructureUuid : informationStructure.uuid);
        quint64 id = 0;
        const WriteOutcome outcome =
            writeRecord(unit,
                        {QStringLiteral("ПоляСущностейИс.СущностьИс = %1").arg(entityId),
                         QStringLiteral("ПоляСущностейИс.Псевдоним = :fieldAlias")},
                        {QueryBindValue(QStringLiteral("fieldAlias"), field->alias)}, firstPassFields,
                        Values{{QStringLiteral("ПризнакГруппы"), field->isGroup},
                               {QStringLiteral("Псевдоним"), field->alias},
                               {QStringLiteral("Формат"), field->format},
                               {QStringLiteral("СущностьИс"), idValue(entityId)},
                               {QStringLiteral("Ис"), linkValue(structureId)},
                               {QStringLiteral("Комментарий"), field->comment},
                               {QStringLiteral("КлассПоля"), linkValue(classId)},
                               {QStringLiteral("УУИД"), field->uuid}},
                        false, id, QStringLiteral("Справочник.ПоляСущностейИс"));
        if (outcome == WriteOutcome::UpdateFailed)
            return exitStatus(false, QStringLiteral("Ошибка обновления записи в справочнике <b>Поля сущностей ИС</b>."));
        if (outcome == WriteOutcome::InsertFailed)
            return exitStatus(false, QStringLiteral("Ошибка добавления записи в справочник <b>Поля сущностей ИС</b>."));
        // The second pass resolves parent and linked fields through these entries, so every field
        // must be registered before it starts.
        objectsHash[fieldsKey][uuidKey(field->uuid)] = idValue(id);
    }
    // The parent and the linked field may come later in the list, so they
    // are set once every field has its id.
    for (const FieldPointer &field : qAsConst(fieldList)) {
        if (!field)
            continue;
        // Reads the record again by uuid with just the id and the two reference columns, so the
        // update below is concerned with the references and not with the values from the first
        // pass.
        unit->refresh({QStringLiteral("ПоляСущностейИс.УУИД = :fieldUuid")},
                      {QueryBindValue(QStringLiteral("fieldUuid"), field->uuid)}, QStringList(), QStringList(),
                      {QStringLiteral("Код"), QStringLiteral("ИдентификаторРодительскойЗаписи"),
                       QStringLiteral("СвязанноеПоле")},
                      true);
        if (unit->getDataItemsCount() == 0)
            continue;
        const quint64 id = unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
        const QHash<QString, QVariant> fieldIds = objectsHash.value(fieldsKey);
        // Handles three cases. An empty uuid clears the reference, a registered uuid sets the id,
        // and a uuid not in the registry leaves the value that was read. For example, a field
        // moved from a group to the top level has an empty parentUuid, and its old parent is
        // cleared.
        auto setReference = [&](const QString &name, const QString &uuid) {
            if (uuid.isEmpty())
                unit->setObjectFieldValue(name, QVariant(), 0, false);
            else if (fieldIds.contains(uuidKey(uuid)))
                unit->setObjectFieldValue(name, fieldIds.value(uuidKey(uuid)), 0, false);
        };
        setReference(QStringLiteral("ИдентификаторРодительскойЗаписи"), field->parentUuid);
        setReference(QStringLiteral("СвязанноеПоле"), field->linkedFieldUuid);
        // Runs for fields without references too; otherwise a parent or link left from an earlier
        // write would stay in the record.
        if (objectDataHelper->updateObject(unit->getDataPurpose(), id, unit->getObjectFieldsWithValues(0), false).result
            != QStringLiteral("SUCCESS"))
            return exitStatus(false, QStringLiteral("Ошибка обновления записи в справочнике <b>Поля сущностей ИС</b>."));
    }
    return true;
}
