// Assembly of the schema model from a meta schema, and the ordering of its
// tables so that every table comes after the tables it links to.
#include "objecthelper.h"
#include "objecthelper_p.h"

#include "dbutils.h"
#include "fieldinfo.h"
#include "log.h"
#include "querybindvalue.h"
#include "systemutils.h"

#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <functional>

namespace {

// Runs one metadata statement and hands every row to the reader; the
// pending events are processed after each row so that the interface stays
// alive during a long assembly. A failed statement has already been shown
// by the database layer, contributes nothing and marks the schema as not
// read whole.
// The rows are all taken before the reader sees them, so a reader may run
// statements of its own (captions, components of complex fields).
void readRowsInto(const QString &connectionName, const QString &sql, const QueryBindValueList &bindValues,
                  const std::function<void(const QSqlRecord &)> &reader, bool *whole)
{
    // QSqlQuery::record() hands back a copy of the current row, so the list stays valid after the
    // query is cleared below. On a failed statement the list stays empty and the reader is not
    // called at all.
    QList<QSqlRecord> rows;
    QSqlQuery query(dbUtils->getDb(connectionName));
    if (dbUtils->execQuery(sql, bindValues, query, true, connectionName)) {
        while (query.next()) {
            rows.append(query.record());
            systemUtils->refreshApplication();
        }
    } else {
        *whole = false;
    }
    // The query is cleared after a failure too, and before the first reader runs. A reader that
    // runs a statement on the same connection therefore does not do so while this result is still
    // being fetched.
    dbUtils->clearQuery(query, connectionName);
    for (const QSqlRecord &row : qAsConst(rows))
        reader(row);
}

// Joins the ids with commas for an SQL IN list, so ids 4 and 9 become "4,9". An empty list would
// give "IN ()", which is a syntax error in SQL, so the callers test for an empty list before they
// build such a statement.
QString idList(const QList<DBSerial> &ids)
{
    return dbUtils->idListToStringList(ids).join(QLatin1Char(','));
}

// NULL becomes 0, and the rest of the assembly reads 0 as "no such object": a column whose
// typeTableId is 0 is treated as one that links to no table.
DBSerial toId(const QVariant &value)
{
    return value.isNull() ? 0 : value.toULongLong();
}

// QSqlRecord::value() gives an invalid value for a label the row does not have, and that turns
// into an empty string here. A label renamed in a statement but not in its reader therefore leaves
// the member empty instead of stopping the assembly, so change both together.
QString text(const QSqlRecord &query, const char *column)
{
    return query.value(QLatin1String(column)).toString();
}

// Used for names, aliases and comments, where blanks at the ends would end up in comparisons and
// in names built from them. Script texts and uuids are read with text() and keep their exact
// content.
QString trimmed(const QSqlRecord &query, const char *column)
{
    return query.value(QLatin1String(column)).toString().trimmed();
}

// The uuid travels inside the object info as a property as well as in the uuid member of the model
// entry. The callers fill that member first and pass it in, so the two hold the same value.
ObjectHelper::ObjectInfo identity(const QString &purpose, DBSerial id, const QString &uuid)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("uuid"), uuid);
    return ObjectHelper::ObjectInfo(purpose, id, 0, properties);
}

// The type and linked-table members that a column and a component of a
// complex field read alike.
void readColumnType(const QSqlRecord &query, ObjectHelper::MetaBaseField &field)
{
    // The labels read here are a contract with two statements, the one for columns and the one for
    // components of a complex type. A member added here needs its label in both, or it stays empty
    // for one of the two kinds.
    field.typeUuid = text(query, "type_uuid");
    field.typeName = text(query, "type_name");
    field.typeTableId = toId(query.value(QStringLiteral("type_table_id")));
    field.typeTableUuid = text(query, "type_table_uuid");
    field.typeTableSchema = text(query, "type_table_schema");
    field.typeTableName = text(query, "type_table_name");
    field.typeTableIdField = text(query, "type_table_id_field");
    // The name falls back to "id" when the linked table has no field flagged as its id field. It
    // is also set for a column without a link, so a filled typeTableIdField does not show that the
    // column links anywhere; typeTableId does.
    if (field.typeTableIdField.isEmpty())
        field.typeTableIdField = QStringLiteral("id");
    field.typeTableAlias = text(query, "type_table_alias");
}

} // namespace

ObjectHelper::MetaBaseSchema ObjectHelper::getMetaBaseSchema(QString metaSchema,
                                                             QList<ObjectHelper::MetaBaseChange> &unrealChanges,
                                                             QVariantMap params)
{
    // The meta schema has to be set before the assembly starts, because prepareMetaBaseSchema()
    // takes it from getCurrentMetaSchema() and not from an argument. It stays the current one
    // after this method returns.
    setCurrentMetaSchema(metaSchema);
    MetaBaseSchema schema;
    prepareMetaBaseSchema(schema, unrealChanges, params);
    return schema;
}

// Fills the model in a fixed order: types, tables, columns, default fields, indexes, triggers,
// stored procedures. The order matters where a later step looks up the result of an earlier one:
// columns need the tables, and indexes need the columns. Problems are appended to unrealChanges,
// which is not cleared here, so a caller can collect the messages of several assemblies in one
// list.
void ObjectHelper::prepareMetaBaseSchema(ObjectHelper::MetaBaseSchema &metaBaseSchema,
                                         QList<ObjectHelper::MetaBaseChange> &unrealChanges, QVariantMap params)
{
    bool readWhole = true;
    // Wraps readRowsInto() so that the statements run below share one readWhole flag. A new
    // statement should go through this wrapper, otherwise its failure would not lead to the
    // message at the end.
    auto readRows = [&readWhole](const QString &connection, const QString &sql, const QueryBindValueList &binds,
                                 const std::function<void(const QSqlRecord &)> &reader) {
        readRowsInto(connection, sql, binds, reader, &readWhole);
    };
    // With no parameters the assembly reads over the default connection. Parameters that are not
    // empty have to carry "connectionName", since there is no fallback to the default name in that
    // case.
    const QString connectionName = params.isEmpty() ? DBUtils::defaultConnectionName
                                                    : params.value(QStringLiteral("connectionName")).toString();
    // The presence of "driver" decides who owns the connection. With it, the connection is opened
    // here and closed at the end; without it, "connectionName" refers to a connection the caller
    // has opened and keeps.
    const bool ownConnection = params.contains(QStringLiteral("driver"));
    if (ownConnection) {
        QString errorStr;
        if (!dbUtils->openDB(params.value(QStringLiteral("driver")).toString(),
                             params.value(QStringLiteral("hostName")).toString(),
                             params.value(QStringLiteral("port")).toInt(),
                             params.value(QStringLiteral("databaseName")).toString(),
                             params.value(QStringLiteral("userName")).toString(),
                             params.value(QStringLiteral("password")).toString(), errorStr, connectionName)) {
            ZV_LOG(Log::ErrorMessages) << "ObjectHelper::Can't prepare meta base schema" << errorStr;
            // The schema is left as it was passed in, and the caller learns of the failure through
            // the same message that a partly failed reading gives. One check on unrealChanges thus
            // covers both cases.
            unrealChanges.append(MetaBaseChange(ObjectHelperPrivate::schemaNotReadWholeMessage()));
            return;
        }
    }
    const QString meta = getCurrentMetaSchema();
    // A schema name cannot be bound as a statement parameter, so it is put into the text. Every
    // "%1" is replaced, as the name appears many times in one statement. The lambda holds a
    // reference to meta and must not outlive this method.
    auto sql = [&meta](const QString &text) { return QString(text).replace(QLatin1String("%1"), meta); };
    // The schema name goes in first and the id list second, in place of "%2". The list must not be
    // empty, which is why each use below is preceded by a test for that.
    auto sqlWithIds = [&sql](const QString &text, const QList<DBSerial> &ids) {
        return sql(text).replace(QLatin1String("%2"), idList(ids));
    };

    // Types: the system types, then the common types.
    QList<DBSerial> typeIds;
    const QList<ObjectInfo> systemTypes = findObjectChilds(ObjectInfo(QStringLiteral("system_types")),
                                                           ObjectInfo(QStringLiteral("system_type")), false,
                                                           connectionName);
    const QList<ObjectInfo> commonTypes = findObjectChilds(ObjectInfo(QStringLiteral("common_types")),
                                                           ObjectInfo(QStringLiteral("common_type")), false,
                                                           connectionName);
    for (const ObjectInfo &type : systemTypes + commonTypes)
        typeIds.append(type.objectId);
    // With no types found, the statement is skipped and the types of the model stay as they were.
    // The reading of tables goes on regardless.
    if (!typeIds.isEmpty()) {
        // The first matching branch of the CASE gives the purpose. A complex base type wins over
        // everything else, and a link to a table wins over the permission: a type with a table_id
        // and the permission 'system' comes out as 'linked_type', not as 'system_type'.
        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT CASE WHEN t_base_type.name_short = 'complex' THEN 'complex_type' WHEN t_type.table_id IS "
                     "NOT NULL THEN 'linked_type' WHEN t_type.permission = 'system' THEN 'system_type' ELSE "
                     "'common_type' END AS type_purpose, t_type.id AS type_id, t_type.uuid AS type_uuid, t_type.alias "
                     "AS type_alias, t_type.name_short AS type_db_name, t_type.db_type AS type_db_type, "
                     "t_type.name_full AS type_comment FROM %1.t_type t_type JOIN %1.t_base_type t_base_type ON "
                     "(t_base_type.id = t_type.base_type_id) WHERE t_type.id IN (%2)"),
                            typeIds),
                 QueryBindValueList(), [&metaBaseSchema](const QSqlRecord &query) {
                     MetaBaseType type;
                     type.uuid = text(query, "type_uuid");
                     type.objectInfo = identity(text(query, "type_purpose"), toId(query.value(QStringLiteral("type_id"))),
                                                type.uuid);
                     type.alias = trimmed(query, "type_alias");
                     type.name = trimmed(query, "type_db_name");
                     type.dbType = trimmed(query, "type_db_type");
                     type.comment = trimmed(query, "type_comment");
                     metaBaseSchema.types.append(type);
                 });
    }

    // Tables: dictionaries, function tables and registers, then the part
    // tables that belong to an owner through their "link" field.
    QList<DBSerial> tableIds;
    // Both statements below use this reader, which takes the id by position, so the id has to stay
    // their first column. It appends, so the order in which the statements run is the starting
    // order of the tables.
    auto readIds = [&tableIds](const QSqlRecord &query) { tableIds.append(toId(query.value(0))); };
    readRows(connectionName,
             sql(QStringLiteral("SELECT t_table.id AS table_id FROM %1.t_table t_table JOIN %1.t_table_type "
                                "t_table_type ON (t_table_type.id = t_table.table_type_id) WHERE "
                                "t_table_type.name_short = 'dict' OR t_table_type.name_short = 'function' OR "
                                "t_table_type.name_short = 'register' ORDER BY t_table.id")),
             QueryBindValueList(), readIds);
    // A part table without a field named 'link' is not returned here and so does not enter the
    // model. The join yields one row per matching field, and the QSet further down makes sure an
    // id enters the model once even if it is listed twice. Part tables follow their view_order,
    // with the id settling ties.
    readRows(connectionName,
             sql(QStringLiteral("SELECT t_table.id AS table_id FROM %1.t_table t_table JOIN %1.t_table_type "
                                "t_table_type ON (t_table_type.id = t_table.table_type_id) JOIN %1.t_table_field "
                                "t_table_field ON (t_table_field.table_id = t_table.id) JOIN %1.t_type t_type ON "
                                "(t_type.id = t_table_field.type_id) WHERE t_table_type.name_short = 'part' AND "
                                "t_table_field.name_short = 'link' ORDER BY t_table.view_order::integer, t_table.id")),
             QueryBindValueList(), readIds);

    QList<MetaBaseTableForSort> tablesForSort;
    for (DBSerial tableId : qAsConst(tableIds)) {
        MetaBaseTableForSort tableForSort;
        tableForSort.tableId = tableId;
        // Collects the tables this one links to, directly or through the components of a complex
        // type. A field whose complex type has components linking to tables 5 and 7 adds both 5
        // and 7. Calculated fields that are not saved are left out by the same condition as in the
        // column statement below; the two conditions have to stay alike, or tables would be
        // ordered by links that their columns do not have.
        readRows(connectionName,
                 sql(QStringLiteral(
                     "SELECT CASE WHEN t_type.table_id IS NOT NULL THEN t_type.table_id ELSE "
                     "t_type_for_t_complex_type.table_id END AS type_table_id FROM %1.t_table_field t_table_field "
                     "JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) LEFT JOIN %1.t_base_type "
                     "t_base_type ON (t_base_type.id = t_type.base_type_id AND t_base_type.name_short = 'complex') "
                     "LEFT JOIN %1.t_complex_type t_complex_type ON (t_type.id = t_complex_type.parent_type_id) LEFT "
                     "JOIN %1.t_type t_type_for_t_complex_type ON (t_type_for_t_complex_type.id = "
                     "t_complex_type.type_id) WHERE t_table_field.table_id = :id AND ((t_table_field.calc_field IS "
                     "NULL OR t_table_field.calc_field!='true') OR (t_table_field.save_calc_value='true')) AND "
                     "(t_type.table_id IS NOT NULL OR t_type_for_t_complex_type.table_id IS NOT NULL)")),
                 QueryBindValueList() << QueryBindValue(QStringLiteral("id"), QVariant::fromValue<qulonglong>(tableId)),
                 [&tableForSort](const QSqlRecord &query) {
                     tableForSort.references.append(toId(query.value(0)));
                 });
        tablesForSort.append(tableForSort);
    }
    // From here on the order of tableIds is the order in which tables enter the model. The sort
    // leaves out what it cannot place, so its result may be shorter than the list that went in.
    tableIds = sortMetaBaseTables(tablesForSort, unrealChanges);
    // The tables of a cycle (and those linking to them) cannot be made; they
    // come last, marked untouchable, so that no script creates, drops or
    // changes them while the metadata still holds them.
    QSet<DBSerial> unplaced;
    // Takes up the tables the sort left out, in their original order. With tables 3, 5 and 8,
    // where 5 and 8 link to each other, the sort returns only 3; the loop then appends 5 and 8 and
    // remembers both in unplaced, which gives 3, 5, 8.
    for (const MetaBaseTableForSort &table : qAsConst(tablesForSort)) {
        if (!tableIds.contains(table.tableId)) {
            unplaced.insert(table.tableId);
            tableIds.append(table.tableId);
        }
    }

    if (!tableIds.isEmpty()) {
        // The statement has no ORDER BY, and an IN list promises no order, so the rows are parked
        // in a map by id. The loop after the statement takes them out in the sorted order of
        // tableIds.
        QMap<DBSerial, MetaBaseTable> tablesRead;
        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT t_table_type.name_short || '_table' AS table_purpose, t_table.id AS table_id, "
                     "t_table.uuid AS table_uuid, t_table.alias AS table_alias, t_table.name_short AS table_name, "
                     "t_table.name_schema AS table_schema, t_table.name_full AS table_comment, "
                     "t_table.table_type_id AS table_type, t_table_type.alias AS table_type_alias, "
                     "t_table.untouchable AS table_untouchable, t_table.write_history AS table_write_history, "
                     "t_table.write_version AS table_write_version, t_table.module_id AS table_module_id, "
                     "t_table.position_inheritance AS table_position_inheritance, t_table.purpose AS "
                     "table_purpose, (SELECT COUNT(*) FROM %1.t_table_table t_table_table WHERE "
                     "t_table_table.parent_table_id = t_table.id) AS table_childs FROM %1.t_table t_table JOIN "
                     "%1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) WHERE t_table.id "
                     "IN (%2)"),
                            tableIds),
                 QueryBindValueList(), [&tablesRead, &unplaced](const QSqlRecord &query) {
                     // Two columns share the label table_purpose: read by position.
                     MetaBaseTable table;
                     // The positions run from 0 to 15 and follow the SELECT list exactly. A column
                     // inserted in the middle of the statement shifts every position after it, so
                     // a new one is best added at the end.
                     const DBSerial id = toId(query.value(1));
                     table.uuid = query.value(2).toString();
                     table.objectInfo = identity(query.value(0).toString(), id, table.uuid);
                     table.alias = query.value(3).toString().trimmed();
                     table.name = query.value(4).toString().trimmed();
                     table.schema = query.value(5).toString().trimmed();
                     table.comment = query.value(6).toString().trimmed();
                     table.tableTypeId = query.value(7).toInt();
                     table.tableTypeAlias = query.value(8).toString();
                     // NULL and an empty text leave the table open to changes, while a text of
                     // whatever content marks it untouchable. A table from unplaced is marked
                     // regardless of what the metadata says.
                     table.untouchable = !query.value(9).toString().isEmpty() || unplaced.contains(id);
                     table.writeHistory = query.value(10).toBool();
                     table.writeVersion = query.value(11).toBool();
                     table.moduleId = toId(query.value(12));
                     table.positionInheritance = query.value(13).toBool();
                     table.tablePurpose = query.value(14).toString();
                     table.childTableCount = query.value(15).toInt();
                     tablesRead.insert(id, table);
                 });
        // A schema that holds an earlier assembly is appended to: its tables
        // stay, and the id maps to this assembly's entry, which takes this
        // assembly's columns, rows and indexes. Only an id twice in this
        // list is taken once.
        QSet<DBSerial> appended;
        for (DBSerial tableId : qAsConst(tableIds)) {
            const auto it = tablesRead.constFind(tableId);
            // An id without a row is passed over, as happens when the statement for the tables
            // failed. Its columns, default fields and indexes then find no table to go to.
            if (it == tablesRead.constEnd() || appended.contains(tableId))
                continue;
            appended.insert(tableId);
            metaBaseSchema.tables.append(it.value());
            // The map holds positions in the tables list, so the entry has to be made after the
            // append: the first table of an empty schema gets position 0. Reordering the list or
            // removing from it later would make these positions point at other tables.
            metaBaseSchema.tableById.insert(tableId, metaBaseSchema.tables.size() - 1);
        }

        // Columns; a complex field is replaced by its components.
        struct ColumnRow
        {
            DBSerial tableId = 0;
            MetaBaseField field;
            bool complex = false;
            DBSerial typeId = 0;
        };
        QList<ColumnRow> columnRows;
        // Reads the columns of all the tables at once; sorting by name gives each table its
        // columns in name order. An empty purpose gives 'table_field', while a purpose of 'sum'
        // would give 'register_sum_field'. The subselect for the id field must find at most one
        // row per linked table, since SQL rejects a scalar subselect that returns several, and the
        // whole column statement would then fail.
        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT t_table_field.table_id AS field_table_id, CASE WHEN t_table_field.purpose = '' THEN "
                     "'table_field' ELSE 'register_' || t_table_field.purpose || '_field' END AS field_purpose, "
                     "t_table_field.id AS field_id, t_table_field.uuid AS field_uuid, t_table_field.alias AS "
                     "field_alias, t_table_field.name_short AS field_name, t_table_field.name_full AS "
                     "field_comment, t_type.uuid AS type_uuid, t_type.name_short AS type_name, t_type.table_id AS "
                     "type_table_id, (SELECT t_table.uuid FROM %1.t_table t_table WHERE t_table.id = "
                     "t_type.table_id) AS type_table_uuid, (SELECT t_table.name_schema FROM %1.t_table t_table "
                     "WHERE t_table.id = t_type.table_id) AS type_table_schema, (SELECT t_table.name_short FROM "
                     "%1.t_table t_table WHERE t_table.id = t_type.table_id) AS type_table_name, (SELECT "
                     "t_table_field.name_short FROM %1.t_table_field t_table_field WHERE t_table_field.table_id = "
                     "t_type.table_id AND t_table_field.id_field = TRUE) AS type_table_id_field, (SELECT "
                     "t_table_type.alias||'.'||t_table.alias FROM %1.t_table_type t_table_type JOIN %1.t_table "
                     "t_table ON (t_table_type.id = t_table.table_type_id) WHERE t_table.id = t_type.table_id) AS "
                     "type_table_alias, t_table_field.delete_action AS field_delete_action, "
                     "t_table_field.for_text_search AS field_for_text_search, t_table_field.view_field AS "
                     "field_view_field, t_table_field.unique_field AS field_unique_field, t_table_field.properties "
                     "AS field_properties, t_base_type.name_short AS base_type, t_type.id AS type_id FROM "
                     "%1.t_table_field t_table_field JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) "
                     "JOIN %1.t_base_type t_base_type ON (t_base_type.id = t_type.base_type_id) WHERE "
                     "t_table_field.table_id IN (%2) AND ((t_table_field.calc_field IS NULL OR "
                     "t_table_field.calc_field!='true') OR (t_table_field.save_calc_value='true')) ORDER BY "
                     "t_table_field.name_short ASC"),
                            tableIds),
                 QueryBindValueList(), [&columnRows](const QSqlRecord &query) {
                     ColumnRow row;
                     row.tableId = toId(query.value(QStringLiteral("field_table_id")));
                     MetaBaseField &field = row.field;
                     field.uuid = text(query, "field_uuid");
                     field.objectInfo = identity(text(query, "field_purpose"),
                                                 toId(query.value(QStringLiteral("field_id"))), field.uuid);
                     field.alias = trimmed(query, "field_alias");
                     field.name = trimmed(query, "field_name");
                     field.comment = trimmed(query, "field_comment");
                     // Has to come before forTextSearch is set, which depends on the typeTableId
                     // filled in here.
                     readColumnType(query, field);
                     field.deleteAction = text(query, "field_delete_action");
                     // A column that links to a table is not searched as text, whatever its flag
                     // says.
                     field.forTextSearch = field.typeTableId == 0
                                           && query.value(QStringLiteral("field_for_text_search")).toBool();
                     field.viewField = query.value(QStringLiteral("field_view_field")).toBool();
                     field.uniqueField = query.value(QStringLiteral("field_unique_field")).toBool();
                     const QString properties = text(query, "field_properties");
                     // The property is a comma-separated list: "a, b" gives the groups "a" and
                     // "b", with the blanks trimmed off below.
                     const QStringList groups =
                         FieldInfo::getPropertyValue(properties, QStringLiteral("uniqueFieldGroups"))
                             .toString()
                             .split(QLatin1Char(','), Qt::SkipEmptyParts);
                     for (const QString &group : groups)
                         field.uniqueFieldGroups.append(group.trimmed());
                     // A column without named groups gets a single group with an empty name, so
                     // the list has at least one entry for whoever walks through it.
                     if (field.uniqueFieldGroups.isEmpty())
                         field.uniqueFieldGroups.append(QString());
                     field.useUniqueFieldGroupsInDb =
                         FieldInfo::hasProperty(properties, QStringLiteral("useUniqueFieldGroupsInDb"));
                     row.complex = text(query, "base_type") == QLatin1String("complex");
                     row.typeId = toId(query.value(QStringLiteral("type_id")));
                     columnRows.append(row);
                 });
        // The columns are placed after all rows are read, in the order the statement gave. The
        // components of a complex column thus land at the place the column itself would have had.
        for (const ColumnRow &row : qAsConst(columnRows)) {
            // The pointer leads into the schema's own table and stays good because no table is
            // added while the columns are placed. Code that appends tables inside this loop would
            // make it dangle.
            MetaBaseTable *table = metaBaseSchema.findTable(row.tableId);
            if (!table)
                continue;
            if (!row.complex) {
                table->fields.append(row.field);
                continue;
            }
            // One statement per complex column, looked up by the id of its type. A complex type
            // without components leaves the table without a column for that field.
            readRows(connectionName,
                     sql(QStringLiteral(
                         "SELECT t_complex_type.type_order AS type_order, t_type.uuid AS type_uuid, "
                         "t_type.name_short AS type_name, t_type.table_id AS type_table_id, (SELECT t_table.uuid "
                         "FROM %1.t_table t_table WHERE t_table.id = t_type.table_id) AS type_table_uuid, (SELECT "
                         "t_table.name_schema FROM %1.t_table t_table WHERE t_table.id = t_type.table_id) AS "
                         "type_table_schema, (SELECT t_table.name_short FROM %1.t_table t_table WHERE t_table.id = "
                         "t_type.table_id) AS type_table_name, (SELECT t_table_field.name_short FROM "
                         "%1.t_table_field t_table_field WHERE t_table_field.table_id = t_type.table_id AND "
                         "t_table_field.id_field = TRUE) AS type_table_id_field, (SELECT "
                         "t_table_type.alias||'.'||t_table.alias FROM %1.t_table_type t_table_type JOIN %1.t_table "
                         "t_table ON (t_table_type.id = t_table.table_type_id) WHERE t_table.id = t_type.table_id) "
                         "AS type_table_alias FROM %1.t_complex_type t_complex_type JOIN %1.t_type t_type ON "
                         "(t_type.id = t_complex_type.type_id) WHERE t_complex_type.parent_type_id=:id ORDER BY "
                         "type_order")),
                     QueryBindValueList() << QueryBindValue(QStringLiteral("id"),
                                                            QVariant::fromValue<qulonglong>(row.typeId)),
                     [&row, table](const QSqlRecord &query) {
                         // Starting from a copy, the component keeps the uuid, the object info,
                         // the alias and the unique settings of the complex field. The shared uuid
                         // is essential: the index reader below uses it to find all the columns
                         // that came from one field.
                         MetaBaseField component = row.field;
                         const int order = query.value(QStringLiteral("type_order")).toInt();
                         // A field "subject" with components of order 1 and 2 becomes the columns
                         // "subject_1" and "subject_2". Both arguments go into one arg() call, so
                         // a percent sign in the field's name is not taken for a place marker.
                         component.name = QStringLiteral("%1_%2").arg(row.field.name, QString::number(order));
                         component.comment = QStringLiteral("%1 часть %2").arg(row.field.comment, QString::number(order));
                         // Replaces the type and link members copied from the complex field, since
                         // every component has a type of its own and may link to a different
                         // table.
                         readColumnType(query, component);
                         component.complexPart = true;
                         table->fields.append(component);
                     });
        }

        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT t_table_default_field.table_id AS default_field_table_id, 'table_default_field' AS "
                     "default_field_purpose, t_table_default_field.id AS default_field_id, "
                     "t_table_default_field.uuid AS default_field_uuid, t_table_default_field.name_full AS "
                     "default_field_comment, t_table_default_field.for_insert AS default_field_for_insert FROM "
                     "%1.t_table_default_field t_table_default_field WHERE t_table_default_field.table_id IN (%2)"),
                            tableIds),
                 QueryBindValueList(), [&metaBaseSchema](const QSqlRecord &query) {
                     MetaBaseTable *table =
                         metaBaseSchema.findTable(toId(query.value(QStringLiteral("default_field_table_id"))));
                     if (!table)
                         return;
                     MetaBaseDefaultField row;
                     row.uuid = text(query, "default_field_uuid");
                     row.objectInfo = identity(text(query, "default_field_purpose"),
                                               toId(query.value(QStringLiteral("default_field_id"))), row.uuid);
                     row.comment = text(query, "default_field_comment");
                     row.forInsert = query.value(QStringLiteral("default_field_for_insert")).toBool();
                     table->defaultFields.append(row);
                 });

        // Indexes: one row per indexed column. A row that cannot be realised
        // ends the reading of indexes.
        bool indexesStopped = false;
        // Runs after the columns, because an indexed field is turned into column names by
        // searching table->fields. The LEFT JOIN keeps index rows that name no table field, which
        // the reader handles separately. Sorting by view order matters as well: the fields are
        // appended to their index in the order in which the rows arrive.
        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT t_table_index.table_id AS table_index_table_id, 'table_index' AS table_index_purpose, "
                     "t_table_index.id AS table_index_id, t_table_index.uuid AS table_index_uuid, "
                     "t_table_index.name_short AS table_index_name_short, t_table_index.description AS "
                     "table_index_description, t_table_index.access_method AS table_index_access_method, "
                     "'table_index_field' AS table_index_field_purpose, t_table_index_field.id AS "
                     "table_index_field_id, t_table_index_field.uuid AS table_index_field_uuid, t_table_field.uuid as "
                     "table_index_field_field_uuid, t_table_field.name_short as table_index_field_field_name_short, "
                     "t_table_field.name_full AS table_index_field_field_name_full, "
                     "t_table_index_field.table_field_name AS table_index_field_table_field_name, "
                     "t_table_index_field.view_order AS table_index_field_view_order, "
                     "t_table_index_field.sort_direction AS table_index_field_sort_direction FROM "
                     "%1.t_table_index t_table_index JOIN %1.t_table_index_field t_table_index_field ON "
                     "(t_table_index_field.table_index_id = t_table_index.id) LEFT JOIN %1.t_table_field "
                     "t_table_field ON (t_table_field.id = t_table_index_field.table_field_id) WHERE "
                     "t_table_index.table_id IN (%2) ORDER BY table_index_field_view_order"),
                            tableIds),
                 QueryBindValueList(), [this, &metaBaseSchema, &unrealChanges, &indexesStopped](const QSqlRecord &query) {
                     // The reader cannot break off the loop in readRowsInto(), so the remaining
                     // rows are passed over one by one. Indexes gathered up to this point stay in
                     // the model, and the message in unrealChanges tells that the list is not
                     // complete.
                     if (indexesStopped)
                         return;
                     const DBSerial tableId = toId(query.value(QStringLiteral("table_index_table_id")));
                     MetaBaseTable *table = metaBaseSchema.findTable(tableId);
                     if (!table) {
                         unrealChanges.append(MetaBaseChange(
                             QStringLiteral("Для индекса не найдена таблица с идентификатором %1!").arg(tableId)));
                         indexesStopped = true;
                         return;
                     }
                     QStringList names;
                     const QString fieldUuid = text(query, "table_index_field_field_uuid");
                     if (!fieldUuid.isEmpty()) {
                         // A plain field matches one column, a complex one matches all its
                         // components, since they carry the same uuid. A calculated field that is
                         // not saved matches none, because the column statement left it out; names
                         // then stays empty and the row is reported below.
                         for (const MetaBaseField &field : qAsConst(table->fields)) {
                             if (field.uuid == fieldUuid)
                                 names.append(field.name);
                         }
                     } else {
                         // An index row not tied to a field of the metadata can give the column
                         // name as text. That name is used as it is, without checking that the
                         // table has such a column.
                         const QString freeName = text(query, "table_index_field_table_field_name");
                         if (!freeName.isEmpty())
                             names.append(freeName);
                     }
                     if (names.isEmpty()) {
                         const QString caption = fillObjectCaption(ObjectInfo(QStringLiteral("dict_table"), tableId),
                                                                   false, DBUtils::defaultConnectionName);
                         const QString fieldName = text(query, "table_index_field_field_name_short");
                         // A field name in the row means that the field exists in the metadata but
                         // has no column in the model, which is reported as an index over a
                         // calculated field. Without a name the row points to no field at all and
                         // gets the second message.
                         if (!fieldName.isEmpty())
                             unrealChanges.append(MetaBaseChange(
                                 QStringLiteral("В справочнике %1 (%2) у индекса задано вычисляемое поле %3 (%4)!")
                                     .arg(caption, table->name, text(query, "table_index_field_field_name_full"),
                                          fieldName)));
                         else
                             unrealChanges.append(MetaBaseChange(
                                 QStringLiteral("В справочнике %1 (%2) у индекса не задано поле!")
                                     .arg(caption, table->name)));
                         indexesStopped = true;
                         return;
                     }
                     // Sorting ties the numbers given below to the column names and not to the
                     // order in which the columns stand in the table.
                     if (names.size() > 1)
                         std::sort(names.begin(), names.end());
                     // An index over a complex field becomes one index per component. An index
                     // "ix" on "subject" with two components gives "ix_1" on "subject_1" and
                     // "ix_2" on "subject_2". A single column keeps the index name unchanged.
                     for (int n = 1; n <= names.size(); ++n) {
                         MetaBaseTableIndex index;
                         index.uuid = text(query, "table_index_uuid");
                         index.objectInfo = identity(text(query, "table_index_purpose"),
                                                     toId(query.value(QStringLiteral("table_index_id"))), index.uuid);
                         index.name = text(query, "table_index_name_short");
                         index.description = text(query, "table_index_description");
                         index.accessMethod = text(query, "table_index_access_method");
                         if (names.size() > 1) {
                             index.name += QStringLiteral("_%1").arg(n);
                             index.description += QStringLiteral(" для поля %1").arg(n);
                         }
                         MetaBaseTableIndexField indexField;
                         indexField.uuid = text(query, "table_index_field_uuid");
                         indexField.objectInfo =
                             identity(text(query, "table_index_field_purpose"),
                                      toId(query.value(QStringLiteral("table_index_field_id"))), indexField.uuid);
                         indexField.columnName = names.at(n - 1);
                         indexField.viewOrder = query.value(QStringLiteral("table_index_field_view_order")).toInt();
                         indexField.sortDirection = text(query, "table_index_field_sort_direction");
                         // The default is written out in full, so an index field in the model has
                         // a sort direction even when the metadata names none.
                         if (indexField.sortDirection.isEmpty())
                             indexField.sortDirection = QStringLiteral("ASC NULLS FIRST");
                         // Rows with the same index name within a table belong to one index. The
                         // first row creates it with its description and access method, and later
                         // rows add just their field: rows for columns "a" and "b" of index "ix"
                         // end as one index with two fields. For this the name must already carry
                         // its component number, so the search has to come after the suffix is
                         // added.
                         auto existing = std::find_if(table->indexes.begin(), table->indexes.end(),
                                                      [&index](const MetaBaseTableIndex &other) {
                                                          return other.name == index.name;
                                                      });
                         if (existing != table->indexes.end()) {
                             existing->fields.append(indexField);
                         } else {
                             index.fields.append(indexField);
                             table->indexes.append(index);
                         }
                     }
                 });
    }

    // Triggers and stored procedures do not hang on tables in the model, so they are read outside
    // the block above, even when no table was found. Only subscriptions flagged to create a
    // trigger are taken.
    QList<DBSerial> triggerIds;
    readRows(connectionName,
             sql(QStringLiteral("SELECT t_subscription.id AS subscription_id FROM %1.t_subscription t_subscription "
                                "WHERE t_subscription.create_trigger = TRUE ORDER BY t_subscription.id")),
             QueryBindValueList(), [&triggerIds](const QSqlRecord &query) { triggerIds.append(toId(query.value(0))); });
    if (!triggerIds.isEmpty()) {
        // The tables of a subscription are gathered by STRING_AGG into one text, so that a
        // subscription stays a single row however many tables it has.
        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT 'subscription' AS subscription_purpose, t_subscription.id AS subscription_id, "
                     "t_subscription.uuid AS subscription_uuid, t_subscription.name_short AS subscription_name, "
                     "t_subscription.name_full AS subscription_comment, t_subscription_event_type.name_short AS "
                     "subscription_event_type, t_subscription.script_text AS subscription_script_text, (SELECT "
                     "STRING_AGG(t_subscription_table.table_id::text, ',') FROM %1.t_subscription_table WHERE "
                     "t_subscription_table.subscription_id = t_subscription.id) AS subscription_tables FROM "
                     "%1.t_subscription t_subscription JOIN %1.t_subscription_event_type t_subscription_event_type "
                     "ON (t_subscription_event_type.id = t_subscription.subscription_event_type_id) WHERE "
                     "t_subscription.id IN (%2)"),
                            triggerIds),
                 QueryBindValueList(), [&metaBaseSchema](const QSqlRecord &query) {
                     MetaBaseTrigger trigger;
                     trigger.uuid = text(query, "subscription_uuid");
                     trigger.objectInfo = identity(text(query, "subscription_purpose"),
                                                   toId(query.value(QStringLiteral("subscription_id"))), trigger.uuid);
                     // The statement selects no alias for a subscription; its full name serves as
                     // both the alias and the comment.
                     trigger.alias = trimmed(query, "subscription_comment");
                     trigger.name = trimmed(query, "subscription_name");
                     trigger.comment = trimmed(query, "subscription_comment");
                     trigger.eventType = text(query, "subscription_event_type");
                     trigger.scriptText = text(query, "subscription_script_text");
                     // "4,9" gives the ids 4 and 9. For a subscription without tables STRING_AGG
                     // returns NULL, which reads as an empty text, and skipping empty parts then
                     // leaves the list empty instead of holding a single 0.
                     const QStringList tables =
                         text(query, "subscription_tables").split(QLatin1Char(','), Qt::SkipEmptyParts);
                     for (const QString &table : tables)
                         trigger.tableIds.append(table.toULongLong());
                     metaBaseSchema.triggers.append(trigger);
                 });
    }

    QList<DBSerial> procedureIds;
    readRows(connectionName,
             sql(QStringLiteral("SELECT t_stored_procedure.id AS stored_procedure_id FROM %1.t_stored_procedure "
                                "t_stored_procedure ORDER BY t_stored_procedure.id")),
             QueryBindValueList(), [&procedureIds](const QSqlRecord &query) { procedureIds.append(toId(query.value(0))); });
    if (!procedureIds.isEmpty()) {
        // As with the triggers, the ids are fetched first and the details second, and the second
        // statement is left out when there is nothing to fetch.
        readRows(connectionName,
                 sqlWithIds(QStringLiteral(
                     "SELECT 'stored_procedure' AS stored_procedure_purpose, t_stored_procedure.id AS "
                     "stored_procedure_id, t_stored_procedure.uuid AS stored_procedure_uuid, "
                     "t_stored_procedure.alias AS stored_procedure_alias, t_stored_procedure.name_short AS "
                     "stored_procedure_name, t_stored_procedure.name_schema AS stored_procedure_schema, "
                     "t_stored_procedure.name_full AS stored_procedure_comment, t_stored_procedure.script_name AS "
                     "stored_procedure_script_name, t_stored_procedure.script_text AS stored_procedure_script_text "
                     "FROM %1.t_stored_procedure t_stored_procedure WHERE t_stored_procedure.id IN (%2)"),
                            procedureIds),
                 QueryBindValueList(), [&metaBaseSchema](const QSqlRecord &query) {
                     MetaBaseStoredProcedure procedure;
                     procedure.uuid = text(query, "stored_procedure_uuid");
                     procedure.objectInfo =
                         identity(text(query, "stored_procedure_purpose"),
                                  toId(query.value(QStringLiteral("stored_procedure_id"))), procedure.uuid);
                     procedure.alias = trimmed(query, "stored_procedure_alias");
                     procedure.name = trimmed(query, "stored_procedure_name");
                     procedure.schema = trimmed(query, "stored_procedure_schema");
                     procedure.comment = trimmed(query, "stored_procedure_comment");
                     // The script is kept as stored, blanks and line breaks included, unlike the
                     // name, schema, alias and comment, which are trimmed.
                     procedure.scriptText = text(query, "stored_procedure_script_text");
                     metaBaseSchema.storedProcedures.append(procedure);
                 });
    }

    // Added once, however many statements failed. The parts that could be read remain in the
    // model, so a caller has to look at unrealChanges before treating the model as complete: a
    // table missing after a failed statement is not a table that was removed from the metadata.
    if (!readWhole)
        unrealChanges.append(MetaBaseChange(ObjectHelperPrivate::schemaNotReadWholeMessage()));
    // Closing comes last, after the final statement has been read and cleared. A connection that
    // was passed in by name alone is left open for its owner.
    if (ownConnection)
        dbUtils->closeDB(connectionName);
}

// Kept in one place because two paths report it, a connection that does not open and a statement
// that fails, and both have to give the same text.
QString ObjectHelperPrivate::schemaNotReadWholeMessage()
{
    return QStringLiteral("Метаданные прочитаны не полностью: скрипт обновления базы данных не составлен");
}

// Places the tables one at a time and returns the ids in order, linked tables first. With the
// input 1, 2, 3, where 1 links to 3, table 1 is blocked, so 2 goes first; the next pass places 3
// and the last one 1, which gives 2, 3, 1. Tables in a cycle, or linking to one, are missing from
// the result and are described in unrealChanges.
QList<DBSerial> ObjectHelper::sortMetaBaseTables(const QList<ObjectHelper::MetaBaseTableForSort> &_tablesForSort,
                                                 QList<ObjectHelper::MetaBaseChange> &unrealChanges)
{
    QList<MetaBaseTableForSort> waiting = _tablesForSort;
    QList<DBSerial> result;
    // Looks at the current state of waiting through a reference, so the answer for a table changes
    // as soon as it has been placed.
    auto isWaiting = [&waiting](DBSerial tableId) {
        return std::any_of(waiting.constBegin(), waiting.constEnd(),
                           [tableId](const MetaBaseTableForSort &table) { return table.tableId == tableId; });
    };
    // The earliest table whose references are all placed goes next, so the
    // input order stands wherever the references allow it.
    bool placed = true;
    // Every round either removes one table from waiting or leaves placed at false, so the loop
    // ends even when there are cycles. The search starts again from the front after each
    // placement, because that placement may have freed an earlier table.
    while (!waiting.isEmpty() && placed) {
        placed = false;
        for (int i = 0; i < waiting.size(); ++i) {
            const MetaBaseTableForSort &table = waiting.at(i);
            const bool blocked = std::any_of(table.references.constBegin(), table.references.constEnd(),
                                             [&table, &isWaiting](DBSerial reference) {
                                                 // A link from a table to itself does not block it,
                                                 // as in a tree of parents and children. A link to a
                                                 // table that is not in the input does not block
                                                 // either, since such a table is never waiting.
                                                 return reference != table.tableId && isWaiting(reference);
                                             });
            if (!blocked) {
                // The id is taken before removeAt(), as table refers to the element that is about
                // to be removed. The break is needed for the same reason: after the removal
                // neither the reference nor the positions of the running pass hold any more.
                result.append(table.tableId);
                waiting.removeAt(i);
                placed = true;
                break;
            }
        }
    }

    // What is left could not be placed in a full pass, so each remaining table waits for another
    // remaining one. If 5 and 8 link to each other and 9 links to 8, all three are left, although
    // 9 is not part of the cycle itself.
    if (!waiting.isEmpty()) {
        auto caption = [this](DBSerial tableId) {
            return fillObjectCaption(ObjectInfo(QStringLiteral("dict_table"), tableId), false,
                                     DBUtils::defaultConnectionName);
        };
        QStringList lines;
        for (const MetaBaseTableForSort &table : qAsConst(waiting)) {
            QStringList references;
            for (DBSerial reference : table.references) {
                // Only links to tables that are still waiting are named, since the ones already
                // placed have no part in the deadlock.
                if (isWaiting(reference))
                    references.append(caption(reference));
            }
            lines.append(QStringLiteral("%1 (связи: %2)").arg(caption(table.tableId), references.join(QStringLiteral(", "))));
        }
        // The count is turned into a string so that both values go into a single arg() call. With
        // two calls in a row, a "%1" or "%2" inside a table caption could be replaced by mistake.
        unrealChanges.append(MetaBaseChange(QStringLiteral("Обнаружены циклические ссылки между таблицами (всего %1):\n%2")
                                                .arg(QString::number(waiting.size()), lines.join(QLatin1Char('\n')))));
    }
    // The caller compares this list with its input to find the tables that were left out, so they
    // must not be added here.
    return result;
}
