// The procedure "MetaToIs": the metadata of the dictionaries into the
// entities and entity fields of an information structure.
#include "metatoinfostructprocedurebusinesslogic.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"
#include "queryexecutor.h"
#include "systemutils.h"

namespace {

using ClassField = InformationStructureHelper::ClassField;
using ObjectInfo = ObjectHelper::ObjectInfo;

// This name and the next are keys into fieldClasses, so they must be spelled as in the
// Наименование column of Справочник.КлассПоля. A name the map lacks gives the class id 0 in the
// binds.
const QString attributeClassName = QStringLiteral("Реквизит");
const QString tablePartClassName = QStringLiteral("Табличная часть");
// Alias and caption alike of a field that no dictionary's metadata supplies: it is added to the
// entity itself and to each of its part tables. saveEntityField recognises it by this alias and
// skips the metadata type look-up.
const QString uuidAlias = QStringLiteral("УУИД");
// The type given to the uuidAlias field. It goes through baseFieldTypeId like any other type name,
// so its row is created if the base type dictionary has none.
const QString uuidTypeName = QStringLiteral("Уникальный идентификатор");

// Shows nothing when there is no systemUtils; the callers return right after it either way, so
// control flow does not depend on the message.
void showError(const QString &text)
{
    if (systemUtils)
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
}

// Wraps an id for a bind as an explicit quint64. Zero stays a real 0 here and does not become
// NULL, so a link that may be missing needs nullId() instead.
QVariant id(quint64 value)
{
    return QVariant::fromValue<quint64>(value);
}

// A null bigint for the bind of a missing link.
QVariant nullId()
{
    // A QVariant made from a type alone is null but still knows that type, so the bind is a typed
    // NULL rather than an invalid value.
    return QVariant(QVariant::LongLong);
}

// The text by which metadata and structure are matched: the aliases made here are compared with
// those the structure helper returns. A changed alias therefore looks like one entity or field
// gone and another one new. Empty without objectHelper.
QString alias(const ObjectInfo &object)
{
    return objectHelper ? objectHelper->fillObjectAlias(object, ObjectInfo(), false, DBUtils::defaultConnectionName)
                        : QString();
}

// The display name written to Наименование. It plays no part in matching, so a changed caption
// just updates the existing row.
QString caption(const ObjectInfo &object)
{
    return objectHelper ? objectHelper->fillObjectCaption(object, false, DBUtils::defaultConnectionName) : QString();
}

// Finds the children of one purpose below the parent; the second argument carries a purpose and no
// id, so it acts as a filter. Without objectHelper the list is empty, which the callers can't tell
// from a parent with no children.
QList<ObjectInfo> childObjects(const ObjectInfo &parent, const QString &purpose)
{
    return objectHelper ? objectHelper->findObjectChilds(parent, ObjectInfo(purpose), false,
                                                         DBUtils::defaultConnectionName)
                        : QList<ObjectInfo>();
}

// The children of purpose `leaf` of the container of purpose `container`
// that carries the object's id.
QList<ObjectInfo> childrenIn(const ObjectInfo &object, const QString &container, const QString &leaf)
{
    // Dictionary 57, for example, has its part tables below the parent (part_tables, 57) and its
    // own fields below (table_fields, 57): same id, different purpose.
    return childObjects(ObjectInfo(container, object.objectId, 0), leaf);
}

} // namespace

// The helper made here for structure 0 is a placeholder; run() replaces it before its first use.
MetaToInfoStructProcedureBusinessLogic::MetaToInfoStructProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                               const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
    , structureHelper(0)
{
    setObjectName(QStringLiteral("MetaToInfoStructProcedureBusinessLogic"));
}

// Runs one statement on the default connection, the same one run() opens its transaction on, so
// that a rollback covers it. With `code` given, the statement must end in `returning Код`, and the
// value returned is stored there. On failure `code` is left as it was.
bool MetaToInfoStructProcedureBusinessLogic::exec(const QString &text, const QueryBindValueList &binds, quint64 *code)
{
    if (!queryExecutor)
        return false;
    const QueryExecutor::QueryParams params =
        code ? QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}) : QueryExecutor::QueryParams(0);
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        text, params, false, binds, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return false;
    // A statement that succeeds without returning a row gives code 0 and still returns true. That
    // is why the inserts below test both the result and the id.
    if (code)
        *code = result.isEmpty() ? 0 : result.getRecordValue(QStringLiteral("Код"), QVariant()).toULongLong();
    return true;
}

// Works in three stages: parameters, question and look-ups, which write nothing; then run() inside
// one transaction that is committed or rolled back here; then the refresh of the calling form's
// list. A new check that can fail or wait for the user belongs in the first stage.
void MetaToInfoStructProcedureBusinessLogic::executeOperation(const QString &operation,
                                                              const ObjectPropertyList &properties)
{
    if (operation != QStringLiteral("GET")) {
        operationUnknown();
        return;
    }

    // 1. The parameters.
    RunSettings settings;
    // Stays true when the caller does not pass the property, so the form's list is refreshed by
    // default.
    bool refreshList = true;
    if (const auto p = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("needUpdateEntitiesList")))
        refreshList = p->toVariant().toBool();
    // The explicit id wins over objectInfo by being present, not by its value:
    // informationStructureId = 0 together with an objectInfo of id 12 gives 0 and ends in the
    // error below.
    if (const auto p = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("informationStructureId"))) {
        settings.structureId = p->toVariant().toULongLong();
    } else if (const auto p = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("objectInfo"))) {
        settings.structureId = p->objectInfo.objectId;
    }
    QString question;
    // Kept apart from the text, so that a warningMessage that is present but empty still replaces
    // the default question.
    bool hasQuestion = false;
    if (const auto p = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("warningMessage"))) {
        question = p->toVariant().toString();
        hasQuestion = true;
    }
    if (const auto p = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("tableAliases"))) {
        // Set even for an empty list, because run() reads it as "take just these". An empty list
        // thus takes no dictionary at all, whereas a missing property takes every dictionary.
        settings.hasTableAliases = true;
        for (const QVariant &value : p->toVariant().toList())
            settings.tableAliases.append(value.toString());
    }
    if (const auto p = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("needUpdateEntityesDeleteMarks")))
        settings.updateEntityDeleteMarks = p->toVariant().toBool();
    ObjectWidget *root = nullptr;
    if (const auto p = findPropertyAs<ObjectWidgetProperty>(properties, QStringLiteral("rootObjectWidget")))
        root = p->heldObjectWidget.data();

    // 2-3. The structure record.
    if (settings.structureId == 0) {
        showError(QStringLiteral("Ошибка получения записи справочника <b>Информационные структуры</b>"));
        return;
    }
    // With no objectDataHelper this gives null and the operation ends below. The later calls, here
    // and in the two load methods, use the helper without a check and rely on that.
    ObjectDataUnit *structures =
        objectDataHelper
            ? objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.ИнформационныeСтруктуры"), true)
            : nullptr;
    if (!structures) {
        showError(QStringLiteral("Ошибка получения справочника <b>Информационные структуры</b>"));
        return;
    }
    structures->refresh(QStringList{QStringLiteral("ИнформационныeСтруктуры.Код = '%1'").arg(settings.structureId)},
                        QStringList(), QStringList(), QStringList(), true);
    // The name serves the question, the log and the error text; the statements work with
    // settings.structureId. It is empty when the filter finds no record.
    const QString structureName = structures->getDataItemsCount() > 0
                                      ? structures->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString()
                                      : QString();

    // 4. The question. It is asked before anything is opened, so that no
    // transaction waits for the user.
    if (!hasQuestion)
        question = QStringLiteral("Данное действие приведет к полной перестройке списка сущностей<br>информационной "
                                  "структуры <b>%1</b><br>Продолжить выполнение?")
                       .arg(structureName);
    // The answer 0 is the refusal. Without systemUtils nobody can be asked and the operation goes
    // on.
    if (systemUtils
        && systemUtils->showQuestionMessage(question, QString(), QString(), QString(), QStringList(), 0, 4, true) == 0)
        return;

    ZV_LOG(Log::Messages) << "MetaToInfoStructProcedureBusinessLogic::Execute operation for" << structureName
                          << settings.structureId;

    // 6-7. The part table of field types and the field dictionary must be
    // there (the rows are written by statements).
    if (!objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.ПоляСущностейИс.ТипПоля"), true)) {
        showError(QStringLiteral("Ошибка получения справочника <b>ПоляСущностейИс.ТипПоля</b>"));
        return;
    }
    if (!objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.ПоляСущностейИс"), true)) {
        showError(QStringLiteral("Ошибка получения справочника <b>Поля сущностей информационной структуры</b>"));
        return;
    }
    // 8-9. Field classes and base field types.
    if (!loadFieldClasses() || !loadBaseFieldTypes())
        return;

    // 10-19. One transaction.
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    // run() opens the transaction and leaves it open whatever its result, so closing it is up to
    // this method. Thanks to that, run() and the methods it calls can simply return false at any
    // point and everything written so far is taken back.
    if (!run(settings)) {
        if (dbUtils)
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        return;
    }
    const bool done = dbUtils && dbUtils->commitTransaction(DBUtils::defaultConnectionName);
    // The wait dialog is closed before the result is looked at, so that it is gone when an error
    // message or the list refresh follows.
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    if (!done) {
        // PostgreSQL answers a commit of a failed transaction with a
        // rollback: nothing was written.
        if (dbUtils)
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        showError(QStringLiteral("Ошибка записи списка сущностей информационной структуры <b>%1</b>").arg(structureName));
        return;
    }

    // 20. The entity list of the calling form.
    if (!refreshList)
        return;
    // By now the data is committed. A missing form, helper or widget therefore leads to a message
    // about the list alone and undoes nothing.
    ObjectWidget *list = objectGuiHelper && root
                             ? objectGuiHelper->getObjectWidgetByName(root, QStringLiteral("virtualPartTableWidget"),
                                                                      QStringLiteral("ВТЧСущностиСтруктуры"))
                             : nullptr;
    if (list)
        list->refreshWidget();
    else
        showError(QStringLiteral("Ошибка получения списка сущностей на форме записи справочника <b>Информационные "
                                 "структуры</b>"));
}

// Fills fieldClasses with name to id, the ids already wrapped for binding. Of two classes with one
// name the later row wins. It must run before run(), whose field statements take the class ids
// from this map.
bool MetaToInfoStructProcedureBusinessLogic::loadFieldClasses()
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.КлассПоля"), true);
    if (!unit) {
        showError(QStringLiteral("Ошибка получения справочника <b>Класс поля</b>"));
        return false;
    }
    // No conditions are passed, in contrast to the structure record above, so the whole dictionary
    // is read.
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    fieldClasses.clear();
    for (int i = 0; i < unit->getDataItemsCount(); ++i)
        fieldClasses.insert(unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString(),
                            id(unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong()));
    ZV_LOG(Log::Messages) << "MetaToInfoStructProcedureBusinessLogic::fieldClasses" << fieldClasses;
    // An empty dictionary ends the operation, since field rows can't be given a class. Base field
    // types differ: an empty list of those is accepted, because missing ones are created during
    // the run.
    if (fieldClasses.isEmpty()) {
        showError(QStringLiteral("Справочник <b>Класс поля</b> не содержит данных"));
        return false;
    }
    return true;
}

bool MetaToInfoStructProcedureBusinessLogic::loadBaseFieldTypes()
{
    // Clearing is more than tidiness: baseFieldTypeId adds ids of rows inserted inside the
    // transaction, and after a rollback those rows don't exist. Reloading at the start of each
    // operation drops such ids.
    baseFieldTypeIds.clear();
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.БазовыеТипыПолей"), true);
    if (!unit) {
        showError(QStringLiteral("Ошибка получения табличной части <b>Априорные Данные</b>"));
        return false;
    }
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    for (int i = 0; i < unit->getDataItemsCount(); ++i)
        baseFieldTypeIds.insert(unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString(),
                                unit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong());
    return true;
}

// Brings the structure in line with the dictionaries: reads what it has now, inserts or updates an
// entity per dictionary, then marks or deletes what was left over. True means the writes went
// through but are not yet committed; false means the caller must roll back.
bool MetaToInfoStructProcedureBusinessLogic::run(const RunSettings &settings)
{
    if (!dbUtils || !dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return false;

    // 11. The dictionaries.
    QList<ObjectInfo> tables;
    // Named dictionaries are looked up one by one below dict_tables; otherwise the children of
    // dict_tables are taken in the order the helper returns them.
    if (settings.hasTableAliases) {
        for (const QString &tableAlias : settings.tableAliases)
            tables.append(objectHelper->getObjectByAlias(tableAlias, ObjectInfo(QStringLiteral("dict_table")),
                                                         ObjectInfo(QStringLiteral("dict_tables"))));
    } else {
        tables = childObjects(ObjectInfo(QStringLiteral("dict_tables")), QStringLiteral("dict_table"));
    }

    // 12. The structure as it is before the run.
    structureHelper = InformationStructureHelper(0);
    // The helper is built anew so that nothing of an earlier run's structure stays in it. Its own
    // wait dialog is turned off because executeOperation already shows one.
    structureHelper.setShowWaitDialog(false);
    structureHelper.setInformationStructureId(settings.structureId);
    if (structureHelper.getError())
        return false;

    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Добавление справочников..."), tables.size());
    // Taken before the first write, so it holds the entities of earlier runs. With existing {A, B,
    // C} and taken {A, C, D}, A and C are updated, D is inserted, and B is what remains for the
    // delete marks.
    const QSet<QString> existingEntities = structureHelper.getEntityAliases();
    QSet<QString> takenEntities;
    // A member filled by saveEntityField and used up at the end of this method; codes left from an
    // earlier run must not reach this run's DELETE.
    staleFieldTypeCodes.clear();
    for (int i = 0; i < tables.size(); ++i) {
        const ObjectInfo &table = tables.at(i);
        // An alias that names no dictionary takes no place.
        if (table.objectPurpose.isEmpty() || table.objectId == 0)
            continue;
        // One dictionary that fails ends the whole run; there is no partial result.
        if (!processEntity(settings.structureId, table, existingEntities, takenEntities))
            return false;
        if (systemUtils)
            systemUtils->refreshWaitDialog(i, true);
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Добавление полей справочников..."), 0);

    // 17. Entities whose dictionary was not taken.
    if (settings.updateEntityDeleteMarks) {
        // Entities are marked, not removed, so their ids survive: if the dictionary is taken again
        // later, processEntity finds the entity by alias and clears the mark. The list may stay
        // empty, and `IN ()` is a syntax error in PostgreSQL, hence the check before the
        // statement.
        QStringList codes;
        QList<QString> gone = (existingEntities - takenEntities).values();
        // A set has no fixed order; sorting gives the same statement for the same set of aliases.
        std::sort(gone.begin(), gone.end());
        for (const QString &entityAlias : qAsConst(gone)) {
            const InformationStructureHelper::EntityPointer entity = structureHelper.getEntity(entityAlias);
            if (entity && entity->id != 0)
                codes.append(QString::number(entity->id));
        }
        if (!codes.isEmpty()
            && !exec(QStringLiteral("UPDATE Справочник.СущностиИнформационнойСтруктуры SET ПометкаУдаления=true WHERE "
                                    "Код IN (%1)")
                         .arg(codes.join(QStringLiteral(" , "))),
                     QueryBindValueList()))
            return false;
    }
    // 18. The type rows of the updated fields, replaced by this run's.
    if (!staleFieldTypeCodes.isEmpty()
        && !exec(QStringLiteral("DELETE FROM Справочник.ПоляСущностейИс.ТипПоля WHERE Код IN (%1)")
                     .arg(staleFieldTypeCodes.join(QStringLiteral(" , "))),
                 QueryBindValueList()))
        return false;
    return true;
}

// Saves the entity's own row first, because the part tables and fields written after it link to
// its id. The alias finds what the structure already holds, the id goes into the statements.
bool MetaToInfoStructProcedureBusinessLogic::processEntity(quint64 structureId, const ObjectInfo &table,
                                                           const QSet<QString> &existingEntities,
                                                           QSet<QString> &takenEntities)
{
    const QString entityAlias = alias(table);
    const QString entityName = caption(table);
    // Recorded before anything is written, so that the delete marks in run() pass this entity
    // over.
    takenEntities.insert(entityAlias);
    // Zero means "insert". It also stays zero when the alias is listed but the helper returns no
    // entity for it.
    quint64 entityId = 0;
    if (existingEntities.contains(entityAlias))
        if (const InformationStructureHelper::EntityPointer entity = structureHelper.getEntity(entityAlias))
            entityId = entity->id;
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("isa"), id(structureId)),
                                   QueryBindValue(QStringLiteral("name"), entityName),
                                   QueryBindValue(QStringLiteral("alias"), entityAlias),
                                   QueryBindValue(QStringLiteral("entityid"), id(entityId))};
    if (entityId != 0) {
        if (!exec(QStringLiteral("UPDATE Спр.СущностиИнформационнойСтруктуры SET ИнформационнаяСтруктураОбъекта=:isa, "
                                 "Наименование=:name, Псевдоним=:alias, ПометкаУдаления=false WHERE Код=:entityid"),
                  binds))
            return false;
    } else {
        // The new code comes back through entityId. Zero counts as a failure, since the fields
        // would have no entity to link to.
        if (!exec(QStringLiteral("INSERT INTO Спр.СущностиИнформационнойСтруктуры (ИнформационнаяСтруктураОбъекта, "
                                 "Наименование, Псевдоним, ПометкаУдаления) VALUES (:isa, :name, :alias, false) "
                                 "returning Код"),
                  binds, &entityId)
            || entityId == 0)
            return false;
    }
    return processPartTables(structureId, entityId, entityAlias, table)
           && processOwnFields(structureId, entityId, entityAlias, table);
}

// Stores a part table as a group row (ПризнакГруппы=true, no parent) and its fields as attribute
// rows whose parent is that group. The group is written first because its id is needed for the
// fields. Leftovers are marked at two levels: fields inside the loop, whole groups after it.
bool MetaToInfoStructProcedureBusinessLogic::processPartTables(quint64 structureId, quint64 entityId,
                                                               const QString &entityAlias, const ObjectInfo &table)
{
    // Groups are asked for by their class and an empty parent alias, which keeps them apart from
    // attributes even where an alias is the same.
    const QSet<QString> existingGroups =
        structureHelper.getFieldsAliases(entityAlias, InformationStructureHelper::TablePart, QString());
    QSet<QString> takenGroups;
    for (const ObjectInfo &part : childrenIn(table, QStringLiteral("part_tables"), QStringLiteral("part_table"))) {
        const QString partAlias = alias(part);
        const QString partName = caption(part);
        takenGroups.insert(partAlias);
        // As with entities, zero leads to an insert, which then puts the new id here for the
        // fields below.
        quint64 groupId = 0;
        if (existingGroups.contains(partAlias))
            if (const auto field = structureHelper.getEntityField(entityAlias, partAlias,
                                                                  InformationStructureHelper::TablePart, QString()))
                groupId = field->id;
        const QueryBindValueList binds{QueryBindValue(QStringLiteral("informationStructureEntityId"), id(entityId)),
                                       QueryBindValue(QStringLiteral("isa"), id(structureId)),
                                       QueryBindValue(QStringLiteral("name"), partName),
                                       QueryBindValue(QStringLiteral("alias"), partAlias),
                                       QueryBindValue(QStringLiteral("classfield"),
                                                      id(fieldClasses.value(tablePartClassName).toULongLong())),
                                       QueryBindValue(QStringLiteral("fieldid"), id(groupId))};
        if (groupId != 0) {
            if (!exec(QStringLiteral("UPDATE Спр.ПоляСущностейИс SET СущностьИс=:informationStructureEntityId, Ис=:isa, "
                                     "Наименование=:name, Псевдоним=:alias, КлассПоля=:classfield, "
                                     "ИдентификаторРодительскойЗаписи=null, ПризнакГруппы=true, ПометкаУдаления=false "
                                     "WHERE Код=:fieldid"),
                      binds))
                return false;
        } else if (!exec(QStringLiteral("INSERT INTO Спр.ПоляСущностейИс (СущностьИс, Ис, Наименование, Псевдоним, "
                                        "КлассПоля, ИдентификаторРодительскойЗаписи, ПризнакГруппы, ПометкаУдаления) "
                                        "VALUES (:informationStructureEntityId, :isa, :name, :alias, :classfield, null, "
                                        "true, false) returning Код"),
                         binds, &groupId)
                   || groupId == 0) {
            return false;
        }

        // Narrowed to this part table by its alias: the same field alias may occur in another part
        // table or among the entity's own fields, and must not count as existing here.
        const QSet<QString> existingFields =
            structureHelper.getFieldsAliases(entityAlias, InformationStructureHelper::Attribute, partAlias);
        QSet<QString> takenFields;
        for (const ObjectInfo &field :
             childrenIn(part, QStringLiteral("part_table_fields"), QStringLiteral("part_table_field"))) {
            // Skipped fields don't enter takenFields either. If the structure still holds a field
            // with one of these aliases in this part table, the difference below marks it as
            // deleted.
            const QString fieldAlias = alias(field);
            // The link to the owner record and the row's own code are not
            // fields of the entity.
            if (fieldAlias == QStringLiteral("Ссылка") || fieldAlias == QStringLiteral("Код"))
                continue;
            if (!saveEntityField(structureId, entityId, entityAlias, fieldAlias, caption(field), groupId,
                                 existingFields, takenFields, partAlias))
                return false;
        }
        // Saved with the same sets as the real fields, so its alias counts as taken and the
        // marking that follows leaves it alone.
        if (!saveEntityField(structureId, entityId, entityAlias, uuidAlias, uuidAlias, groupId, existingFields,
                             takenFields, partAlias))
            return false;
        // With existing {Товар, Цена, УУИД} and taken {Товар, УУИД}, just Цена is marked. This has
        // to come after the uuidAlias field is saved, or that field would be marked as well.
        if (!markFieldsDeleted(existingFields - takenFields, entityAlias, InformationStructureHelper::Attribute,
                               partAlias))
            return false;
    }
    // Marks the rows of the groups themselves; the field rows below such a group are not touched
    // by this call.
    return markFieldsDeleted(existingGroups - takenGroups, entityAlias, InformationStructureHelper::TablePart,
                             QString());
}

// Handles the fields that belong to the dictionary directly. Parent id 0 and an empty parent alias
// stand for "no part table" throughout, in the look-ups as well as in saveEntityField.
bool MetaToInfoStructProcedureBusinessLogic::processOwnFields(quint64 structureId, quint64 entityId,
                                                              const QString &entityAlias, const ObjectInfo &table)
{
    const QSet<QString> existingFields =
        structureHelper.getFieldsAliases(entityAlias, InformationStructureHelper::Attribute, QString());
    QSet<QString> takenFields;
    for (const ObjectInfo &field : childrenIn(table, QStringLiteral("table_fields"), QStringLiteral("table_field"))) {
        if (!saveEntityField(structureId, entityId, entityAlias, alias(field), caption(field), 0, existingFields,
                             takenFields, QString()))
            return false;
    }
    if (!saveEntityField(structureId, entityId, entityAlias, uuidAlias, uuidAlias, 0, existingFields, takenFields,
                         QString()))
        return false;
    QList<QString> gone = (existingFields - takenFields).values();
    if (gone.isEmpty())
        return true;
    std::sort(gone.begin(), gone.end());
    // One statement, every alias a bound value of its own. Only the
    // entity's own fields: a part-table field of the same alias is the
    // part table's business.
    QStringList names;
    // For gone = {Адрес, Имя} the text gets `IN (:a0, :a1)` and the list gains a0 = Адрес and a1 =
    // Имя. The names in the text and in the binds must be built from the same index.
    QueryBindValueList binds{
        QueryBindValue(QStringLiteral("isq"), id(entityId)),
        QueryBindValue(QStringLiteral("class_field"), id(fieldClasses.value(attributeClassName).toULongLong()))};
    for (int i = 0; i < gone.size(); ++i) {
        names.append(QStringLiteral(":a%1").arg(i));
        binds.append(QueryBindValue(QStringLiteral("a%1").arg(i), gone.at(i)));
    }
    // The IS NULL test works because saveEntityField stores a null parent for own fields. If it
    // stored 0 instead, this statement would match none of them.
    return exec(QStringLiteral("UPDATE Справочник.ПоляСущностейИс SET ПометкаУдаления=true WHERE Псевдоним IN (%1) AND "
                               "СущностьИс=:isq AND КлассПоля=:class_field AND ИдентификаторРодительскойЗаписи IS NULL")
                    .arg(names.join(QStringLiteral(", "))),
                binds);
}

// Inserts or updates one attribute row, then writes its type row. parentId and parentAlias
// describe the same part table and must be given together: the id goes into the row, the alias
// into the look-ups. The alias is added to takenAliases, which the caller subtracts from the
// existing ones afterwards.
bool MetaToInfoStructProcedureBusinessLogic::saveEntityField(quint64 structureId, quint64 entityId,
                                                             const QString &entityAlias, const QString &fieldAlias,
                                                             const QString &fieldName, quint64 parentId,
                                                             const QSet<QString> &existingAliases,
                                                             QSet<QString> &takenAliases, const QString &parentAlias)
{
    takenAliases.insert(fieldAlias);
    quint64 fieldId = 0;
    if (existingAliases.contains(fieldAlias))
        if (const auto field = structureHelper.getEntityField(entityAlias, fieldAlias,
                                                              InformationStructureHelper::Attribute, parentAlias))
            fieldId = field->id;
    const QueryBindValueList binds{
        QueryBindValue(QStringLiteral("informationStructureEntityId"), id(entityId)),
        QueryBindValue(QStringLiteral("isa"), id(structureId)),
        QueryBindValue(QStringLiteral("name"), fieldName),
        QueryBindValue(QStringLiteral("alias"), fieldAlias),
        QueryBindValue(QStringLiteral("classfield"), id(fieldClasses.value(attributeClassName).toULongLong())),
        QueryBindValue(QStringLiteral("idparentrecord"), parentId != 0 ? id(parentId) : nullId()),
        QueryBindValue(QStringLiteral("fieldid"), id(fieldId))};
    // Found fields keep their code, so links to them stay valid. The update also clears the delete
    // mark, which brings back a field that had disappeared in an earlier run.
    if (fieldId != 0) {
        if (!exec(QStringLiteral("UPDATE Спр.ПоляСущностейИс SET СущностьИс=:informationStructureEntityId, Ис=:isa, "
                                 "Наименование=:name, Псевдоним=:alias, КлассПоля=:classfield, "
                                 "ИдентификаторРодительскойЗаписи=:idparentrecord, ПризнакГруппы=false, "
                                 "ПометкаУдаления=false WHERE Код=:fieldid"),
                  binds))
            return false;
        // The codes of the field's present type rows are collected before the new one is inserted
        // further down. The DELETE at the end of run() goes by these codes, so it removes the old
        // rows and leaves the new one. Reading them after the insert would delete that one too.
        const QueryExecutor::QueryResult old = queryExecutor->execQuery(
            QStringLiteral("SELECT ТипПоля.Код AS Код FROM Справочник.ПоляСущностейИс.ТипПоля AS ТипПоля WHERE "
                           "ТипПоля.Ссылка=:link_id"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), false,
            QueryBindValueList{QueryBindValue(QStringLiteral("link_id"), id(fieldId))}, QueryBindValueList(), true,
            false, DBUtils::defaultConnectionName);
        if (old.result)
            for (const QVariant &row : old.records)
                staleFieldTypeCodes.append(QString::number(old.getRecordValue(QStringLiteral("Код"), row).toULongLong()));
    } else if (!exec(QStringLiteral("INSERT INTO Спр.ПоляСущностейИс (СущностьИс, Ис, Наименование, Псевдоним, КлассПоля, "
                                    "ИдентификаторРодительскойЗаписи, ПризнакГруппы, ПометкаУдаления) VALUES "
                                    "(:informationStructureEntityId, :isa, :name, :alias, :classfield, "
                                    ":idparentrecord, false, false) returning Код"),
                     binds, &fieldId)
               || fieldId == 0) {
        return false;
    }

    // The field's type.
    QString typeName;
    QString linkedTable;
    // This field has no counterpart in the metadata to ask for a type, so its type name is fixed.
    // linkedTable stays empty and the entity link is null.
    if (fieldAlias == uuidAlias) {
        typeName = uuidTypeName;
    } else {
        // A part table's field is looked up under the part table's alias, an own field under the
        // entity's.
        const quint64 typeId = structureHelper.getEntityFieldTypeId(
            QStringLiteral("dict_table"), parentAlias.isEmpty() ? entityAlias : parentAlias, fieldAlias);
        const ObjectHelper::TypeCache type = structureHelper.getFieldTypeCache(typeId);
        typeName = type.nameFull;
        linkedTable = type.tableAlias;
    }
    const quint64 baseType = baseFieldTypeId(typeName);
    // A type without a name gives 0: the field is kept, just without a type row. For an updated
    // field the old type rows are still removed at the end of the run.
    if (baseType == 0)
        return true;
    // Filled in when the type refers to a table whose entity the structure helper knows; otherwise
    // NULL is written, not 0.
    QVariant linkedEntity = nullId();
    if (!linkedTable.isEmpty())
        if (const InformationStructureHelper::EntityPointer entity = structureHelper.getEntity(linkedTable))
            linkedEntity = id(entity->id);
    return exec(QStringLiteral("INSERT INTO Спр.ПоляСущностейИс.ТипПоля (Ссылка, БазовыйТип, Сущность) VALUES (:link, "
                               ":basetype, :entity)"),
                QueryBindValueList{QueryBindValue(QStringLiteral("link"), id(fieldId)),
                                   QueryBindValue(QStringLiteral("basetype"), id(baseType)),
                                   QueryBindValue(QStringLiteral("entity"), linkedEntity)});
}

// Finds the id of a base type by name, or creates the type. Zero means there is no id to link to,
// and the caller then writes no type row.
quint64 MetaToInfoStructProcedureBusinessLogic::baseFieldTypeId(const QString &typeName)
{
    if (typeName.isEmpty())
        return 0;
    const auto known = baseFieldTypeIds.constFind(typeName);
    if (known != baseFieldTypeIds.constEnd())
        return known.value();
    // Created inside the run's transaction: a failed run takes it back.
    quint64 code = 0;
    if (!exec(QStringLiteral("INSERT INTO Спр.БазовыеТипыПолей (Наименование) VALUES (:name) returning Код"),
              QueryBindValueList{QueryBindValue(QStringLiteral("name"), typeName)}, &code)
        || code == 0)
        return 0;
    // Remembered so that the next field of this type reuses the row. If the first field of a type
    // gets code 41, the second finds 41 in the map; without this line it would insert a second row
    // with the same name.
    baseFieldTypeIds.insert(typeName, code);
    return code;
}

// Marks the given aliases one statement at a time by row id, for one class and one parent. The id
// comes from the structure helper, so no further condition is needed to tell fields with equal
// aliases apart. An empty set does nothing and succeeds.
bool MetaToInfoStructProcedureBusinessLogic::markFieldsDeleted(const QSet<QString> &aliases, const QString &entityAlias,
                                                               ClassField fieldClass, const QString &parentAlias)
{
    QList<QString> sorted = aliases.values();
    std::sort(sorted.begin(), sorted.end());
    for (const QString &fieldAlias : qAsConst(sorted)) {
        const auto field = structureHelper.getEntityField(entityAlias, fieldAlias, fieldClass, parentAlias);
        // An alias without a stored row has nothing to mark; it is passed over and does not fail
        // the run.
        if (!field || field->id == 0)
            continue;
        if (!structureHelper.getEntity(entityAlias))
            continue;
        if (!exec(QStringLiteral("UPDATE Спр.ПоляСущностейИс SET ПометкаУдаления=true WHERE Код=:fieldid"),
                  QueryBindValueList{QueryBindValue(QStringLiteral("fieldid"), id(field->id))}))
            return false;
    }
    return true;
}

// ---- the creator -------------------------------------------------------------------------------

QString MetaToInfoStructProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Empty when there is no objectHelper.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString MetaToInfoStructProcedureBusinessLogicCreator::getDestinationAlias()
{
    // Fixed text, not translated or derived: it has to equal the alias of the procedure object
    // this logic is meant for.
    return QStringLiteral("MetaToIs");
}

BaseBusinessLogic *MetaToInfoStructProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                         const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // The creator keeps no pointer to the new object, so its lifetime is not managed here.
    return new MetaToInfoStructProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
