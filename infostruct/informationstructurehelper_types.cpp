/*
 * Loads field types and field classes and resolves a field to its metabase type id. Type rows are
 * fetched per table on first use: typeCacheTables records the aliases already read, and
 * fieldsTypeCache holds the rows, searched by table alias and field alias. loadEntityFieldTypeId
 * works out which table a field belongs to and stores the type id in the field. That id is then
 * the key for getFieldTypeCache, which loads nothing itself.
 */
#include "informationstructurehelper.h"

#include "infostructcommon.h"

using namespace zvinfostruct;

// Names are compared whole and case-sensitively, so they must match the dictionary text letter for
// letter. Two names share VirtualTablePart.
int InformationStructureHelper::classFieldOfName(const QString &name)
{
    if (name == QStringLiteral("Реквизит"))
        return Attribute;
    if (name == QStringLiteral("Табличная часть"))
        return TablePart;
    if (name == QStringLiteral("Виртуальная табличная часть") || name == QStringLiteral("Связаная таблица"))
        return VirtualTablePart;
    if (name == QStringLiteral("Аббревиатура"))
        return Abbreviation;
    return 0;
}

// Keys are record ids, which need not equal the enum numbers: a record with id 12 named "Табличная
// часть" gives classFields[12] = TablePart. Records with other names get no entry.
void InformationStructureHelper::loadClassFields()
{
    const QueryExecutor::QueryResult result =
        runQuery(QStringLiteral("SELECT КлассПоля.Код AS Код, КлассПоля.Наименование AS Наименование FROM "
                                "Справочник.КлассПоля AS КлассПоля"),
                 QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код"), QStringLiteral("Наименование")}));
    if (!result.result) {
        fail(QStringLiteral("Ошибка получения справочника <b>Класс Поля</b>\n%1\n%2")
                 .arg(result.errorStr, result.errorDetailStr));
        return;
    }
    for (const QVariant &row : result.records) {
        const int number = classFieldOfName(result.getRecordValue(QStringLiteral("Наименование"), row).toString());
        if (number != 0)
            classFields[result.getRecordValue(QStringLiteral("Код"), row).toULongLong()] = ClassField(number);
    }
}

bool InformationStructureHelper::loadFieldsTypeCache(const QStringList &tableAliases)
{
    // Without aliases the IN lists below would be empty, which is not valid SQL; having nothing to
    // read counts as success.
    if (tableAliases.isEmpty())
        return true;
    // Every field of the named tables and of their part tables (a part
    // table's "link" field has a type whose table is the named table).
    const QString list = sqlLiteralList(tableAliases);
    const QString text = QStringLiteral(
        "NATIVE SELECT fields.alias AS field_alias, fields.type_id AS filed_type_id, tables.alias AS table_alias, "
        "fields.default_value AS default_value FROM s_content_meta.t_table_field fields, s_content_meta.t_table tables "
        "WHERE fields.table_id=tables.id AND tables.id IN ( SELECT tables.id FROM s_content_meta.t_table tables WHERE "
        "tables.alias IN (%1) UNION SELECT fields.table_id FROM s_content_meta.t_table_field fields, "
        "s_content_meta.t_type types, s_content_meta.t_table tables, s_content_meta.t_table_type table_types WHERE "
        "fields.name_short = 'link' AND fields.table_id = tables.id AND tables.table_type_id = table_types.id AND "
        "table_types.name_short = 'part' AND fields.type_id = types.id AND types.table_id IN ( SELECT tables.id FROM "
        "s_content_meta.t_table tables WHERE tables.alias IN (%1)) )")
                             .replace(QStringLiteral("%1"), list);
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(1, 4), true);
    if (!result.result) {
        fail(QStringLiteral("Ошибка загрузки типов полей сущностей информационной системы"));
        return false;
    }
    appendFieldTypeRows(result, fieldsTypeCache);
    // Reached only after a successful read, so a failed one is tried again at the next lookup. An
    // alias that brought no rows is entered too. Part tables that came along are not, so a lookup
    // by a part table's own alias runs its own load.
    for (const QString &alias : tableAliases)
        typeCacheTables.insert(alias);
    return true;
}

// When the entity or the parent is not found, typeId keeps its former value; when the type is not
// found, it becomes 0.
void InformationStructureHelper::loadEntityFieldTypeId(FieldPointer &field)
{
    if (!field)
        return;
    const EntityPointer entity = getEntity(field->entityId);
    if (!entity)
        return;
    QString tableAlias = entity->alias;
    QString purpose = QStringLiteral("dict_table");
    // A field with a parent is looked up in the parent's table: if its parentId is 31 and field 31
    // has the alias "Товары", the table alias is "Товары", not the entity's.
    if (field->parentId != 0) {
        const FieldPointer parent = getEntityField(field->parentId);
        if (!parent)
            return;
        tableAlias = parent->alias;
        purpose = QStringLiteral("part_table");
    }
    field->typeId = getEntityFieldTypeId(purpose, tableAlias, field->alias);
}

// The purpose argument is ignored; the two aliases alone form the key. The result is 0 both after
// a failed load and for an unknown field.
quint64 InformationStructureHelper::getEntityFieldTypeId(const QString &, const QString &tableAlias,
                                                         const QString &fieldAlias)
{
    if (!typeCacheTables.contains(tableAlias))
        loadFieldsTypeCache(QStringList{tableAlias});
    const FieldTypeCacheEntry *entry = findFieldType(fieldsTypeCache, tableAlias, fieldAlias);
    return entry ? entry->typeId : 0;
}

// The linked table's alias is taken from the field's cached default value. No entry gives an empty
// string.
QString InformationStructureHelper::getEntityFieldLinkTableAlias(const QString &, const QString &tableAlias,
                                                                 const QString &fieldAlias)
{
    if (!typeCacheTables.contains(tableAlias))
        loadFieldsTypeCache(QStringList{tableAlias});
    const FieldTypeCacheEntry *entry = findFieldType(fieldsTypeCache, tableAlias, fieldAlias);
    return entry ? entry->defaultValue : QString();
}

ObjectHelper::TypeCache InformationStructureHelper::getFieldTypeCache(const FieldPointer &field) const
{
    return field ? getFieldTypeCache(field->typeId) : ObjectHelper::TypeCache();
}

ObjectHelper::TypeCache InformationStructureHelper::getFieldTypeCache(quint64 typeId) const
{
    // value() returns a default TypeCache for an unknown id and adds nothing to the map.
    return typeCaches.value(typeId);
}

// Being static, it cannot set the error flag: a failed query and an empty one both give an empty
// list.
QVector<InformationStructureHelper::MetabaseType> InformationStructureHelper::getMetabaseTypes()
{
    QVector<MetabaseType> types;
    const QueryExecutor::QueryResult result =
        runQuery(QStringLiteral("NATIVE SELECT types.alias AS alias, types.id AS id, types.name_full AS name_full FROM "
                                "s_content_meta.t_type types"),
                 QueryExecutor::QueryParams(1, 3), true);
    if (!result.result || result.isEmpty())
        return types;
    types.resize(result.size());
    for (int i = 0; i < result.size(); ++i) {
        const QVariant &row = result.records.at(i);
        // Columns are read by position, in SELECT order: 0 alias, 1 id, 2 name_full. Reordering
        // the query means changing these numbers.
        types[i].id = result.getRecordValue(1, row).toULongLong();
        types[i].nameFull = result.getRecordValue(2, row).toString();
        types[i].alias = result.getRecordValue(0, row).toString();
    }
    return types;
}
