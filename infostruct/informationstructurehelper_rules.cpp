/*
 * Reads the conversion rules for entities and for fields from two dictionaries and answers lookups
 * over them. Loading appends rows to migrationEntityRules and migrationFieldRules; the getters
 * then scan these lists in memory. The lists are tied by id: a field rule's parentConversionRuleId
 * is the id of the entity rule it belongs to. In interactive mode, loading entity rules goes
 * straight on to their field rules and the entities they name. The search-field methods go from an
 * entity to its rule, then to the field rules marked performSearch, and from there to the external
 * field.
 */
#include "informationstructurehelper.h"

#include "infostructcommon.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

using namespace zvinfostruct;
using ObjectInfo = ObjectHelper::ObjectInfo;

// Looks in the dictionary's own list of field aliases. The load query below names this column only
// when hasNotAddToXsdField is set, so a dictionary that lacks it can still be read.
bool InformationStructureHelper::testNotAddToXsdField()
{
    return dictionaryFieldAliases(QStringLiteral("ПравилаПреобразованияСущностей"))
        .contains(QStringLiteral("НеДобавлятьВXsd"));
}

// Zero lifts a filter: entityId 0 reads the rules of all entities, protocolId 0 those of all
// protocols. With entityId 15 and protocolId 3, a rule must have entity 15 on either side and also
// belong to protocol 3. Rows are appended without clearing the list or looking for ids already
// there.
void InformationStructureHelper::loadMigrationEntityRules(quint64 entityId)
{
    QStringList conditions;
    // The brackets are needed because AND binds tighter than OR: without them the protocol
    // condition would apply to the external side alone. One arg call fills both %1 places.
    if (entityId != 0)
        conditions.append(QStringLiteral("( ПравилаПреобразованияСущностей.СущностьБД=%1 OR "
                                         "ПравилаПреобразованияСущностей.СущностьВнешняя=%1 )")
                              .arg(entityId));
    if (protocolId != 0)
        conditions.append(QStringLiteral("ПравилаПреобразованияСущностей.ПротоколОбмена=%1").arg(protocolId));
    // %1 stands for a whole column with its trailing comma and sits before the last column, so an
    // empty string still leaves a well-formed list.
    QString text =
        QStringLiteral(
            "SELECT ПравилаПреобразованияСущностей.Код AS Код, ПравилаПреобразованияСущностей.Наименование AS "
            "Наименование, ПравилаПреобразованияСущностей.ПротоколОбмена AS ПротоколОбмена, "
            "ПравилаПреобразованияСущностей.СущностьБД AS СущностьБД, ПравилаПреобразованияСущностей.СущностьВнешняя AS "
            "СущностьВнешняя, ПравилаПреобразованияСущностей.ПравилоВыгрузки AS ПравилоВыгрузки, "
            "ПравилаПреобразованияСущностей.ЗамещатьСуществующиеОбъекты AS ЗамещатьСуществующиеОбъекты, "
            "ПравилаПреобразованияСущностей.ИмяТега AS ИмяТега, "
            "ПравилаПреобразованияСущностей.СопоставлятьПоУУИД AS СопоставлятьПоУУИД, %1 "
            "ПравилаПреобразованияСущностей.НеСоздаватьНовыйОбъектЕслиОнНеНайден AS "
            "НеСоздаватьНовыйОбъектЕслиОнНеНайден FROM Справочник.ПравилаПреобразованияСущностей AS "
            "ПравилаПреобразованияСущностей")
            .arg(hasNotAddToXsdField ? QStringLiteral("ПравилаПреобразованияСущностей.НеДобавлятьВXsd AS НеДобавлятьВXsd,")
                                     : QString());
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(5));
    if (!result.result) {
        fail(QStringLiteral("Ошибка получения справочника <b>ПравилаПреобразованияСущностей</b>\n%1\n%2")
                 .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    // No matching rules is not an error: the flag stays as it was and nothing is appended.
    if (result.isEmpty())
        return;
    if (showWaitDialog && systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение правил преобразования сущностей..."), result.size());
    // Gathered while reading, used after the loop. Rules with entity pairs 10/20 and 10/30 give
    // entityIds 10, 20, 30: each once, in the order first met.
    QSet<quint64> ruleIds;
    QList<quint64> entityIds;
    for (const QVariant &row : result.records) {
        if (showWaitDialog && systemUtils)
            systemUtils->refreshWaitDialog(0, true);
        EntityRulePointer rule(new MigrationEntityRule);
        rule->id = result.getRecordValue(QStringLiteral("Код"), row).toULongLong();
        rule->name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        rule->tagName = result.getRecordValue(QStringLiteral("ИмяТега"), row).toString();
        rule->exchangeProtocolId = result.getRecordValue(QStringLiteral("ПротоколОбмена"), row).toULongLong();
        rule->dbEntityId = result.getRecordValue(QStringLiteral("СущностьБД"), row).toULongLong();
        rule->externalEntityId = result.getRecordValue(QStringLiteral("СущностьВнешняя"), row).toULongLong();
        rule->isExportRule = result.getRecordValue(QStringLiteral("ПравилоВыгрузки"), row).toBool();
        rule->doNotCreateIfNotFound =
            result.getRecordValue(QStringLiteral("НеСоздаватьНовыйОбъектЕслиОнНеНайден"), row).toBool();
        rule->replaceExistingObjects = result.getRecordValue(QStringLiteral("ЗамещатьСуществующиеОбъекты"), row).toBool();
        // The flag is tested first, so a column left out of the query is not asked for by name;
        // the value is then false.
        rule->notAddToXsd =
            hasNotAddToXsdField && result.getRecordValue(QStringLiteral("НеДобавлятьВXsd"), row).toBool();
        rule->matchByUuid = result.getRecordValue(QStringLiteral("СопоставлятьПоУУИД"), row).toBool();
        migrationEntityRules.append(rule);
        ruleIds.insert(rule->id);
        for (quint64 id : {rule->dbEntityId, rule->externalEntityId})
            if (!entityIds.contains(id))
                entityIds.append(id);
    }
    if (!interactiveReadMode)
        return;
    // ruleIds is not empty here, because an empty result has already returned; an empty set would
    // read the field rules of every entity rule. If this read fails, the entities are still
    // checked.
    loadMigrationFieldRules(ruleIds);
    for (quint64 id : qAsConst(entityIds))
        checkEntity(id);
}

// An empty set means no filter, so the whole dictionary is read. Rows are appended to those
// already held, so passing the same entity rule id again adds its field rules a second time.
void InformationStructureHelper::loadMigrationFieldRules(const QSet<quint64> &entityRuleIds)
{
    QString text = QStringLiteral(
        "SELECT ПравилаПреобразованияПолей.Код AS Код, ПравилаПреобразованияПолей.ИдентификаторРодительскойЗаписи AS "
        "ИдентификаторРодительскойЗаписи, ПравилаПреобразованияПолей.Наименование AS Наименование, "
        "ПравилаПреобразованияПолей.ПолеБД AS ПолеБД, ПравилаПреобразованияПолей.ПолеВнешнейСущности AS "
        "ПолеВнешнейСущности, ПравилаПреобразованияПолей.ПравилоПреобразования AS ПравилоПреобразования, "
        "ПравилаПреобразованияПолей.ПравилоПреобразованияРодительское AS ПравилоПреобразованияРодительское, "
        "ПравилаПреобразованияПолей.ОсуществлятьПоиск AS ОсуществлятьПоиск, ПравилаПреобразованияПолей.ПризнакГруппы "
        "AS ПризнакГруппы, ПравилаПреобразованияПолей.ИмяТега AS ИмяТега FROM Справочник.ПравилаПреобразованияПолей AS "
        "ПравилаПреобразованияПолей");
    if (!entityRuleIds.isEmpty())
        text += QStringLiteral(" WHERE ПравилаПреобразованияПолей.ПравилоПреобразованияРодительское IN (%1)")
                    .arg(joinIds(entityRuleIds, QStringLiteral(" , ")));
    // The same ten names, in the same order, as the aliases in the SELECT above; the rows below
    // are read by these names.
    const QStringList names{QStringLiteral("Код"),
                            QStringLiteral("ИдентификаторРодительскойЗаписи"),
                            QStringLiteral("Наименование"),
                            QStringLiteral("ПолеБД"),
                            QStringLiteral("ПолеВнешнейСущности"),
                            QStringLiteral("ПравилоПреобразования"),
                            QStringLiteral("ПравилоПреобразованияРодительское"),
                            QStringLiteral("ОсуществлятьПоиск"),
                            QStringLiteral("ПризнакГруппы"),
                            QStringLiteral("ИмяТега")};
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(3, names));
    if (!result.result) {
        fail(QStringLiteral("Ошибка получения справочника <b>ПравилаПреобразованияПолей</b>\n%1\n%2")
                 .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    if (result.isEmpty())
        return;
    if (showWaitDialog && systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение правил преобразования полей..."), result.size());
    for (const QVariant &row : result.records) {
        if (showWaitDialog && systemUtils)
            systemUtils->refreshWaitDialog(0, true);
        FieldRulePointer rule(new MigrationFieldRule);
        rule->id = result.getRecordValue(QStringLiteral("Код"), row).toULongLong();
        // parentId refers to another field rule in this same dictionary, while
        // parentConversionRuleId refers to the entity rule that owns the row. Ids of the two kinds
        // must not be mixed.
        rule->parentId = result.getRecordValue(QStringLiteral("ИдентификаторРодительскойЗаписи"), row).toULongLong();
        rule->name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        rule->dbFieldId = result.getRecordValue(QStringLiteral("ПолеБД"), row).toULongLong();
        rule->externalFieldId = result.getRecordValue(QStringLiteral("ПолеВнешнейСущности"), row).toULongLong();
        rule->conversionRuleId = result.getRecordValue(QStringLiteral("ПравилоПреобразования"), row).toULongLong();
        rule->parentConversionRuleId =
            result.getRecordValue(QStringLiteral("ПравилоПреобразованияРодительское"), row).toULongLong();
        rule->performSearch = result.getRecordValue(QStringLiteral("ОсуществлятьПоиск"), row).toBool();
        rule->isGroup = result.getRecordValue(QStringLiteral("ПризнакГруппы"), row).toBool();
        rule->tagName = result.getRecordValue(QStringLiteral("ИмяТега"), row).toString();
        migrationFieldRules.append(rule);
    }
}

// Returns the first match in load order, or a null pointer. The result shares its rule with the
// list, so a change made through it shows in later lookups.
InformationStructureHelper::EntityRulePointer InformationStructureHelper::getMigrationEntityRule(quint64 id) const
{
    for (const EntityRulePointer &rule : migrationEntityRules)
        if (rule && rule->id == id)
            return rule;
    return EntityRulePointer();
}

// Here 0 is an ordinary value that selects rules without a protocol, whereas a protocolId of 0
// while loading means all protocols. Rules filtered out on loading cannot be found here.
QList<InformationStructureHelper::EntityRulePointer>
InformationStructureHelper::getMigrationEntityRulesByExchangeProtocol(quint64 id) const
{
    QList<EntityRulePointer> rules;
    for (const EntityRulePointer &rule : migrationEntityRules)
        if (rule && rule->exchangeProtocolId == id)
            rules.append(rule);
    return rules;
}

// Gives direct children only, so a deeper tree is walked by calling again with each child's id. A
// parentId of 0 gives the top-level rules of all loaded entity rules together, not those of one.
QList<InformationStructureHelper::FieldRulePointer>
InformationStructureHelper::getMigrationFieldRulesByParentId(quint64 parentId) const
{
    QList<FieldRulePointer> rules;
    for (const FieldRulePointer &rule : migrationFieldRules)
        if (rule && rule->parentId == parentId)
            rules.append(rule);
    return rules;
}

// The list is flat: parentId is not looked at, so nested rules are included when they carry the
// same entity rule id.
QList<InformationStructureHelper::FieldRulePointer>
InformationStructureHelper::getMigrationFieldRulesByParentRuleId(quint64 ruleId) const
{
    QList<FieldRulePointer> rules;
    for (const FieldRulePointer &rule : migrationFieldRules)
        if (rule && rule->parentConversionRuleId == ruleId)
            rules.append(rule);
    return rules;
}

// Matches the external side only; a rule that has the entity as dbEntityId is not found. If
// several rules fit, the first one loaded wins, and the load query sets no ORDER BY.
InformationStructureHelper::EntityRulePointer InformationStructureHelper::ruleOfExternalEntity(quint64 entityId,
                                                                                               quint64 protocol) const
{
    for (const EntityRulePointer &rule : migrationEntityRules)
        if (rule && rule->exchangeProtocolId == protocol && rule->externalEntityId == entityId)
            return rule;
    return EntityRulePointer();
}

InformationStructureHelper::FieldPointer InformationStructureHelper::findFieldByRule(const EntityRulePointer &rule)
{
    if (!rule)
        return FieldPointer();
    // The first field rule marked for search decides: the lookup result for its external field is
    // returned as it is, even when null, and later search rules are not tried.
    for (const FieldRulePointer &fieldRule : qAsConst(migrationFieldRules))
        if (fieldRule && fieldRule->parentConversionRuleId == rule->id && fieldRule->performSearch)
            return getEntityField(fieldRule->externalFieldId);
    return FieldPointer();
}

InformationStructureHelper::FieldPointer InformationStructureHelper::getFindField(EntityPointer &entity, quint64 protocol)
{
    if (!entity)
        return FieldPointer();
    // Has to come before the rule lookup, which sees only what is already in memory.
    checkEntity(entity->id);
    return findFieldByRule(ruleOfExternalEntity(entity->id, protocol));
}

// Makes no checkEntity call, so it relies on rules and fields loaded earlier. An unknown rule id
// and a rule without a search field both give a null pointer.
InformationStructureHelper::FieldPointer InformationStructureHelper::getFindField(quint64 ruleId)
{
    return findFieldByRule(getMigrationEntityRule(ruleId));
}

// Goes through all search rules and skips those whose external field is not found. With search
// rules for fields 51 and 52, where 51 is not found, this returns the field 52, while getFindField
// returns null.
QList<InformationStructureHelper::FieldPointer> InformationStructureHelper::getFindFields(EntityPointer &entity,
                                                                                         quint64 protocol)
{
    QList<FieldPointer> fields;
    if (!entity)
        return fields;
    checkEntity(entity->id);
    const EntityRulePointer rule = ruleOfExternalEntity(entity->id, protocol);
    if (!rule)
        return fields;
    for (const FieldRulePointer &fieldRule : qAsConst(migrationFieldRules)) {
        if (!fieldRule || fieldRule->parentConversionRuleId != rule->id || !fieldRule->performSearch)
            continue;
        if (const FieldPointer field = getEntityField(fieldRule->externalFieldId))
            fields.append(field);
    }
    return fields;
}
