// Fields of metadata tables: the plain field and group lists of a table,
// the purposes of fields and records, captions, the filters gathered from
// the object tree, link tables and link fields of part tables, primary
// tables of untouchable copies, the history table, the members of complex
// fields and the column combinations of unique groups.

#include "objecthelper.h"
#include "objecthelper_p.h"

#include "systemutils.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

using namespace ObjectHelperPrivate;

// The first alias names a table: it is looked up by that text and also qualifies the columns built
// in getHistoryTableFieldsQuery, so the two uses must stay in step. The next two are the alias
// part under which the object cache keeps the link field and the link table of a pair of objects,
// and the last is passed to getObject for filters.
const QString historyTableAlias = QStringLiteral("ИсторияИзменений");
const QString linkFieldCacheAlias = QStringLiteral("Ссылка");
const QString linkTableCacheAlias = QStringLiteral("СвязаннаяТаблица");
const QString filterCacheAlias = QStringLiteral("Фильтр");

// Runs a statement of the meta schema on the default connection with its
// bind values and hands the rows to read when it succeeds.
bool readRows(ObjectHelper *helper, const QString &statement, const QueryBindValueList &binds,
              const std::function<void(QSqlQuery &)> &read)
{
    // Without a database object the answer is the same false as for a failed statement, so callers
    // handle both as "not read".
    if (!dbUtils)
        return false;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    // A single arg() fills every %1 with the meta schema and nothing else. Any other marker has to
    // be replaced by the caller before the text comes here, as the field and group lists do with
    // %2.
    const bool ok =
        dbUtils->execQuery(statement.arg(helper->getCurrentMetaSchema()), binds, query, true, connectionName);
    // The callback runs only after success and before the query is cleared. It must copy out what
    // it needs, and when it is not called the caller's variables keep their starting values.
    if (ok)
        read(query);
    // Reached after success and failure alike, so the query is released on both paths.
    dbUtils->clearQuery(query, connectionName);
    return ok;
}

// Children of one purpose found under every container of another purpose
// below an object (containers are walked in turn, children in their order).
QList<ObjectHelper::ObjectInfo> childrenThroughContainers(ObjectHelper *helper,
                                                          const ObjectHelper::ObjectInfo &objectInfo,
                                                          const QString &containerPurpose,
                                                          const QString &childPurpose)
{
    // The model keeps children in a container node, for example table -> table_filters ->
    // table_filter, so two levels are walked. An object without such a container gives an empty
    // list, and children of several containers are appended one after another.
    QList<ObjectHelper::ObjectInfo> result;
    const QList<ObjectHelper::ObjectInfo> containers = helper->findObjectChilds(
        objectInfo, ObjectHelper::ObjectInfo(containerPurpose), false, DBUtils::defaultConnectionName);
    for (const ObjectHelper::ObjectInfo &container : containers)
        result.append(helper->findObjectChilds(container, ObjectHelper::ObjectInfo(childPurpose), false,
                                               DBUtils::defaultConnectionName));
    return result;
}

// The fixed answer for a table without a link. keptLinkField takes an empty FieldInfo as a failed
// read, so this field has to stay non-empty; otherwise a table without a link would be read again
// on each call.
FieldInfo linkFieldFallback()
{
    return FieldInfo(QStringLiteral("link"), QStringLiteral("Ссылка"), QStringLiteral("tableSchema"),
                     QStringLiteral("tableName"), QStringLiteral("tableMetaAlias"), QStringLiteral("tablePurpose"),
                     QStringLiteral("Ссылка"), QStringLiteral("Ссылка"), FieldType(QStringLiteral("link")), true, true,
                     QVariant(), QString(), QString(), false, false, QString(), QString(), QString(), 0, false, false,
                     false, 0, QString(), QString(), QString(), false, QString(), false, false, false, 0);
}

} // namespace

// ---- plain field and group lists -------------------------------------------------------------

QList<FieldInfo> ObjectHelper::getTableFields(const ObjectInfo &tableObjectInfo, QVariantMap params)
{
    // The inner joins drop a field whose type or base type row is absent, while the LEFT JOIN
    // keeps fields that belong to no group, with an empty group alias. The statement sets no order
    // of rows; the position of a field travels in viewOrder.
    QList<FieldInfo> result;
    // The id is written into the text here; readRows fills the meta schema.
    const QString statement =
        QStringLiteral(
            "SELECT t_table_field.id AS field_id, t_table_field.name_short AS field_name, t_table_field.name_full AS "
            "field_comment, t_table_field.alias AS field_alias, t_table_field.view_order AS field_view_order, "
            "t_table_field_group.alias AS field_field_group_alias, t_base_type.name_short AS base_type, "
            "t_table_field.table_field_group_id AS field_parent_group_id, t_table_field.view_setting AS "
            "field_view_setting, t_table_field.purpose AS field_purpose FROM %1.t_table_field t_table_field JOIN "
            "%1.t_type t_type ON (t_type.id = t_table_field.type_id) JOIN %1.t_base_type t_base_type ON "
            "(t_base_type.id = t_type.base_type_id) LEFT JOIN %1.t_table_field_group t_table_field_group ON "
            "(t_table_field_group.id = t_table_field.table_field_group_id) WHERE t_table_field.table_id = %2")
            .replace(QLatin1String("%2"), QString::number(tableObjectInfo.objectId));
    // A failed read (the empty list) counts, so that a caller that keeps the
    // list can tell it from a table without fields.
    if (!readRows(this, statement, QueryBindValueList(), [&](QSqlQuery &query) {
        while (query.next()) {
            FieldInfo field(query.value(1).toString(), QVariant(), QString(), QString());
            field.fieldMetaAlias = query.value(3).toString();
            field.comment = fillTableFieldComment(query.value(2).toString(), field.fieldMetaAlias, params);
            field.fieldType = FieldType(query.value(6).toString());
            field.viewOrder = query.value(4).toInt();
            field.fieldGroupMetaAlias = query.value(5).toString();
            field.properties.insert(QStringLiteral("id"), idVariant(idOf(query.value(0))));
            // The purpose follows from the kind of table and, for registers, from the purpose
            // stored with the field: a "dimension" row of a register_table becomes
            // register_dimension_field.
            field.properties.insert(QStringLiteral("pr"),
                                    getTableFieldPurpose(tableObjectInfo, query.value(9).toString()));
            // Fields and groups fill the same property keys, and this flag tells them apart: false
            // here, true in getTableFieldGroups. The "gid" below holds the id of the group the
            // field lies in.
            field.properties.insert(QStringLiteral("ig"), false);
            field.properties.insert(QStringLiteral("gid"), idVariant(idOf(query.value(7))));
            field.properties.insert(QStringLiteral("dvs"), query.value(8).toString());
            result.append(field);
            refreshApplication();
        }
    }))
        ++metabaseReadFailures;
    return result;
}

QVariant ObjectHelper::getTableFields(QVariantMap queryMap)
{
    // Map form of the call above: "toi" carries the table and "p" the display parameters. Both
    // keys must match what the sender writes, since an absent key reads as an empty map and not as
    // an error.
    return FieldInfo::fieldInfosToVariantList(getTableFields(ObjectInfo(queryMap.value(QStringLiteral("toi")).toMap()),
                                                             queryMap.value(QStringLiteral("p")).toMap()));
}

QList<FieldInfo> ObjectHelper::getTableFieldGroups(const ObjectInfo &tableObjectInfo, QVariantMap params)
{
    // Groups nest, so the table is joined to itself to fetch the alias of the parent group. The
    // LEFT JOIN keeps top-level groups, whose parent alias is then empty.
    QList<FieldInfo> result;
    const QString statement =
        QStringLiteral(
            "SELECT t_table_field_group.id AS group_id, t_table_field_group.name_full AS group_comment, "
            "t_table_field_group.alias AS group_alias, t_table_field_group.view_order AS group_view_order, "
            "t_parent_table_field_group.alias AS group_field_group_alias, t_table_field_group.table_field_group_id "
            "AS field_parent_group_id, t_table_field_group.view_setting AS group_view_setting FROM "
            "%1.t_table_field_group t_table_field_group LEFT JOIN %1.t_table_field_group t_parent_table_field_group "
            "ON (t_parent_table_field_group.id = t_table_field_group.table_field_group_id) WHERE "
            "t_table_field_group.table_id = %2")
            .replace(QLatin1String("%2"), QString::number(tableObjectInfo.objectId));
    // As with the fields, a failed read raises metabaseReadFailures, because the empty list alone
    // looks the same as a table without groups.
    if (!readRows(this, statement, QueryBindValueList(), [&](QSqlQuery &query) {
        while (query.next()) {
            // A group is read without a short name, so its full name serves as the field name as
            // well as the source of the comment.
            FieldInfo group(query.value(1).toString(), QVariant(), QString(), QString());
            group.fieldMetaAlias = query.value(2).toString();
            group.comment = fillTableFieldComment(query.value(1).toString(), group.fieldMetaAlias, params);
            group.viewOrder = query.value(3).toInt();
            group.fieldGroupMetaAlias = query.value(4).toString();
            group.properties.insert(QStringLiteral("id"), idVariant(idOf(query.value(0))));
            group.properties.insert(QStringLiteral("pr"), QStringLiteral("table_field_group"));
            group.properties.insert(QStringLiteral("ig"), true);
            group.properties.insert(QStringLiteral("gid"), idVariant(idOf(query.value(5))));
            group.properties.insert(QStringLiteral("dvs"), query.value(6).toString());
            result.append(group);
            refreshApplication();
        }
    }))
        ++metabaseReadFailures;
    return result;
}

QVariant ObjectHelper::getTableFieldGroups(QVariantMap queryMap)
{
    return FieldInfo::fieldInfosToVariantList(getTableFieldGroups(
        ObjectInfo(queryMap.value(QStringLiteral("toi")).toMap()), queryMap.value(QStringLiteral("p")).toMap()));
}

ObjectHelper::ObjectInfo ObjectHelper::getTableField(const ObjectInfo &objectInfo, QString fieldPurpose)
{
    // The result carries a purpose and no id: it describes the kind of field to look for, not one
    // particular field.
    return ObjectInfo(getTableFieldPurpose(objectInfo, fieldPurpose));
}

DataHelper::TaskPurpose ObjectHelper::getTableFieldPurpose(const ObjectInfo &objectInfo, QString fieldPurpose)
{
    const QString &purpose = objectInfo.objectPurpose;
    if (purpose == QLatin1String("dict_table") || purpose == QLatin1String("function_table"))
        return QStringLiteral("table_field");
    // Only the exact text "dimension" makes a dimension field. Any other purpose of a register
    // field, the empty one included, counts as a value field.
    if (purpose == QLatin1String("register_table"))
        return fieldPurpose == QLatin1String("dimension") ? QStringLiteral("register_dimension_field")
                                                         : QStringLiteral("register_value_field");
    if (purpose == QLatin1String("part_table"))
        return QStringLiteral("part_table_field");
    if (purpose == QLatin1String("virtual_part_table"))
        return QStringLiteral("virtual_part_table_field");
    // Other kinds of table have no field purpose here. Callers get a null string and must expect
    // it.
    return QString();
}

ObjectHelper::ObjectInfo ObjectHelper::getTableItem(const ObjectInfo &objectInfo)
{
    return ObjectInfo(getTableItemPurpose(objectInfo));
}

DataHelper::TaskPurpose ObjectHelper::getTableItemPurpose(const ObjectInfo &objectInfo)
{
    // Built once, on the first call. A purpose that is not in the table yields an empty string, so
    // a new kind of table needs an entry here as well as a branch in getTableFieldPurpose.
    static const QHash<QString, QString> items{{QStringLiteral("dict_table"), QStringLiteral("dict_item")},
                                               {QStringLiteral("function_table"), QStringLiteral("function_item")},
                                               {QStringLiteral("register_table"), QStringLiteral("register_item")},
                                               {QStringLiteral("part_table"), QStringLiteral("part_item")},
                                               {QStringLiteral("virtual_part_table"),
                                                QStringLiteral("virtual_part_item")}};
    return items.value(objectInfo.objectPurpose);
}

QString ObjectHelper::fillTableFieldComment(QString fieldComment, QString fieldMetaAlias, QVariantMap params)
{
    const bool showAliases = params.value(QStringLiteral("showAliases")).toBool();
    const bool showNamesAndAliases = params.value(QStringLiteral("showNamesAndAliases")).toBool();
    // For the alias Code and the comment "Item code", both flags give "Code (Item code)",
    // showNamesAndAliases alone gives "Item code (Code)", showAliases alone gives "Code", and no
    // flag gives "Item code". The two-argument arg() fills both markers in one pass, so a percent
    // sign inside a comment is not taken for a marker.
    if (showNamesAndAliases)
        return showAliases ? QStringLiteral("%1 (%2)").arg(fieldMetaAlias, fieldComment)
                           : QStringLiteral("%1 (%2)").arg(fieldComment, fieldMetaAlias);
    return showAliases ? fieldMetaAlias : fieldComment;
}

// ---- filters ----------------------------------------------------------------------------------

QList<FieldInfo> ObjectHelper::getTableFieldFilters(const ObjectInfo &tableFieldObjectInfo, bool getDefaultFilters)
{
    QList<FieldInfo> result;
    // Container and child purpose have to be switched together: the default filters live under
    // their own container, and a mixed pair would find nothing.
    const QString containerPurpose =
        getDefaultFilters ? QStringLiteral("table_field_default_filters") : QStringLiteral("table_field_filters");
    const QString childPurpose =
        getDefaultFilters ? QStringLiteral("table_field_default_filter") : QStringLiteral("table_field_filter");
    const QList<ObjectInfo> filters =
        childrenThroughContainers(this, tableFieldObjectInfo, containerPurpose, childPurpose);
    // Each filter is fetched with the field as its parent, whereas getTableFilters passes the
    // table as parent for the filters of the table itself.
    for (const ObjectInfo &filter : filters)
        result.append(getObject(filterCacheAlias, filter, tableFieldObjectInfo, true));
    return result;
}

QList<FieldInfo> ObjectHelper::getTableFilters(const ObjectInfo &tableObjectInfo)
{
    // The result holds the table's own filters first, then the default filters of its plain
    // fields, then those of its part fields. One table filter and two fields with one default
    // filter each give three entries. The non-default filters of fields are left out, as
    // getTableFieldFilters is called with true.
    QList<FieldInfo> result;
    const QList<ObjectInfo> filters = childrenThroughContainers(this, tableObjectInfo,
                                                                QStringLiteral("table_filters"),
                                                                QStringLiteral("table_filter"));
    for (const ObjectInfo &filter : filters)
        result.append(getObject(filterCacheAlias, filter, tableObjectInfo, true));
    const QList<ObjectInfo> fields = childrenThroughContainers(this, tableObjectInfo, QStringLiteral("table_fields"),
                                                               QStringLiteral("table_field"));
    for (const ObjectInfo &field : fields)
        result.append(getTableFieldFilters(field, true));
    const QList<ObjectInfo> partFields = childrenThroughContainers(
        this, tableObjectInfo, QStringLiteral("part_table_fields"), QStringLiteral("part_table_field"));
    for (const ObjectInfo &field : partFields)
        result.append(getTableFieldFilters(field, true));
    return result;
}

QString ObjectHelper::getTableFiltersForMetaSQL(const ObjectInfo &tableObjectInfo)
{
    QStringList conditions;
    const QList<FieldInfo> filters = getTableFilters(tableObjectInfo);
    for (const FieldInfo &filter : filters) {
        // Filters without an "f" property add no condition. If none has it, the joined text is
        // empty, so a caller has to test for that before it puts WHERE or AND in front.
        if (filter.properties.contains(QStringLiteral("f")))
            conditions.append(FieldInfo::getFilterContentForMetaSQL(filter));
    }
    return conditions.join(QLatin1String(" AND "));
}

// ---- link tables, link fields and primary tables ------------------------------------------------

ObjectHelper::ObjectInfo ObjectHelper::getLinkTableFromDb(const ObjectInfo &objectInfo,
                                                          const ObjectInfo &linkedObjectInfo)
{
    // The statement stays empty for any purpose other than the two part kinds. That later serves
    // as the sign that no query is needed and the linked object is its own link table.
    QString statement;
    if (linkedObjectInfo.objectPurpose == QLatin1String("part_table")) {
        // For a part the selected table is the linked table itself, since the field's table_id is
        // joined to the table bound as :linkedTableId. What the query adds is the check that the
        // part has a "link" field whose type refers to the owning object.
        statement = QStringLiteral(
            "SELECT t_table_field.table_id AS link_table_id, t_table_type.name_short AS link_table_type_alias FROM "
            "%1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) JOIN "
            "%1.t_table_field t_table_field ON (t_table_field.table_id = t_table.id) JOIN %1.t_type t_type ON "
            "(t_type.id = t_table_field.type_id) WHERE t_table_type.name_short='part' AND "
            "t_table_field.name_short='link' AND t_type.table_id = :tableId AND t_table.id=:linkedTableId");
    } else if (linkedObjectInfo.objectPurpose == QLatin1String("virtual_part_table")) {
        // A virtual part points through link_field_id at a field of another table, and that table
        // is the answer. If virtual part 30 has link_field_id 7 and field 7 belongs to table 12,
        // the link table is 12, with the purpose taken from the type of table 12.
        statement = QStringLiteral(
            "SELECT t_linked_field.table_id AS link_table_id, t_linked_table_type.name_short AS "
            "link_table_type_alias FROM %1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
            "t_table.table_type_id) JOIN %1.t_table_field t_table_field ON (t_table_field.table_id = t_table.id) "
            "JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) JOIN %1.t_table_field t_linked_field ON "
            "(t_linked_field.id = t_table.link_field_id) JOIN %1.t_table t_linked_table ON (t_linked_table.id = "
            "t_linked_field.table_id) JOIN %1.t_table_type t_linked_table_type ON (t_linked_table_type.id = "
            "t_linked_table.table_type_id) WHERE t_table_type.name_short='virtual_part' AND "
            "t_table_field.name_short='link' AND t_type.table_id = :tableId AND t_table.id=:linkedTableId");
    }
    // Starting from the linked object makes it the answer when the query succeeds but finds no
    // row, or finds a row without a table id.
    ObjectInfo result = linkedObjectInfo;
    if (statement.isEmpty())
        return result;
    const QueryBindValueList binds{
        QueryBindValue(QStringLiteral("tableId"), idVariant(objectInfo.objectId)),
        QueryBindValue(QStringLiteral("linkedTableId"), idVariant(linkedObjectInfo.objectId))};
    const bool read = readRows(this, statement, binds, [&](QSqlQuery &query) {
        if (!query.first())
            return;
        const DBSerial linkTableId = idOf(query.value(0));
        if (linkTableId != 0)
            result = ObjectInfo(getObjectPurposeByAlias(query.value(1).toString()), linkTableId);
    });
    // A read that failed answers nothing: the part itself would be taken
    // (and kept) for the link table of a virtual part.
    return read ? result : ObjectInfo();
}

// Looks in the cache, then in the database, and stores what was read. The read flag exists because
// the fallback for a failed read is the linked object, which is also the valid answer for a table
// without a link; the returned value alone cannot tell the two apart.
ObjectHelper::ObjectInfo ObjectHelper::keptLinkTable(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo,
                                                     bool *read)
{
    *read = true;
    const ObjectInfo cached = objectCacheCopy(linkTableCacheAlias, objectInfo, linkedObjectInfo).resultObjectInfo;
    if (isPresent(cached))
        return cached;
    const ObjectInfo result = getLinkTableFromDb(objectInfo, linkedObjectInfo);
    // Not read (a statement that failed, a server that did not answer):
    // the answer of a table without a link, read again next time.
    if (!isPresent(result)) {
        *read = false;
        return linkedObjectInfo;
    }
    // Reached only with a present result, so a failed read never gets into the cache. A table
    // without a link is kept too, as the linked object itself.
    updateObjectCache(linkTableCacheAlias, objectInfo, linkedObjectInfo,
                      [&result](ObjectCache &entry) { entry.resultObjectInfo = result; });
    return result;
}

ObjectHelper::ObjectInfo ObjectHelper::getLinkTable(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo)
{
    // The flag is dropped here: callers of this form get the linked object after a failed read and
    // cannot see the difference. Code that keeps or passes on the answer should call
    // keptLinkTable, as getLinkFieldFromDb does.
    bool read = true;
    return keptLinkTable(objectInfo, linkedObjectInfo, &read);
}

QVariant ObjectHelper::getLinkTable(QVariantMap queryMap)
{
    // A failed read answers an empty map, so that a client of the
    // application server does not keep the fallback either.
    bool read = true;
    const ObjectInfo linkTable = keptLinkTable(ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                                               ObjectInfo(queryMap.value(QStringLiteral("loi")).toMap()), &read);
    return read ? QVariant(linkTable.toMap(false)) : QVariant(QVariantMap());
}

FieldInfo ObjectHelper::getLinkFieldFromDb(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo)
{
    // Works in two steps: the database gives the short name of the link field, then the full
    // description is picked by that name from the fields of the link table's data unit. An empty
    // FieldInfo is reserved for a read that failed.
    QString statement;
    if (linkedObjectInfo.objectPurpose == QLatin1String("part_table")) {
        // The condition fixes the name, so for a part the query can only answer "link" or no row.
        // It shows whether the part is really linked to this object.
        statement = QStringLiteral(
            "SELECT t_table_field.name_short AS link_field_name FROM %1.t_table t_table JOIN %1.t_table_type "
            "t_table_type ON (t_table_type.id = t_table.table_type_id) JOIN %1.t_table_field t_table_field ON "
            "(t_table_field.table_id = t_table.id) JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) "
            "WHERE t_table_type.name_short='part' AND t_table_field.name_short='link' AND t_type.table_id = "
            ":tableId AND t_table.id=:linkedTableId");
    } else if (linkedObjectInfo.objectPurpose == QLatin1String("virtual_part_table")) {
        // For a virtual part the name comes from the field that link_field_id points at, which may
        // be called something other than "link". The conditions match those in getLinkTableFromDb,
        // and the two must change together, or the name and the table would come from different
        // links.
        statement = QStringLiteral(
            "SELECT t_linked_field.name_short AS link_field_name FROM %1.t_table t_table JOIN %1.t_table_type "
            "t_table_type ON (t_table_type.id = t_table.table_type_id) JOIN %1.t_table_field t_table_field ON "
            "(t_table_field.table_id = t_table.id) JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) "
            "JOIN %1.t_table_field t_linked_field ON (t_linked_field.id = t_table.link_field_id) WHERE "
            "t_table_type.name_short='virtual_part' AND t_table_field.name_short='link' AND t_type.table_id = "
            ":tableId AND t_table.id=:linkedTableId");
    }
    // Stays null when no statement applies or no row is found. No named field equals it, so the
    // loop below falls through to the fixed field.
    QString linkFieldName;
    if (!statement.isEmpty()) {
        const QueryBindValueList binds{
            QueryBindValue(QStringLiteral("tableId"), idVariant(objectInfo.objectId)),
            QueryBindValue(QStringLiteral("linkedTableId"), idVariant(linkedObjectInfo.objectId))};
        const bool read = readRows(this, statement, binds, [&](QSqlQuery &query) {
            if (query.first())
                linkFieldName = query.value(0).toString();
        });
        // A read that failed answers nothing, rather than the fixed field
        // with placeholder names a table without a link gets.
        if (!read)
            return FieldInfo();
    }
    // keptLinkTable is used for its flag. With the plain getLinkTable, a failed read would
    // silently give the linked table, and the field would be searched among the wrong fields and
    // then cached.
    bool linkTableRead = true;
    const ObjectInfo linkTable = keptLinkTable(objectInfo, linkedObjectInfo, &linkTableRead);
    if (!linkTableRead)
        return FieldInfo();
    const QString unitPurpose = getDataUnit(linkTable, ObjectInfo());
    const QList<FieldInfo> fields = getObjectFields(ObjectInfo(unitPurpose));
    for (const FieldInfo &field : fields) {
        if (field.fieldName == linkFieldName)
            return field;
    }
    // Also the answer when a name was read but the data unit has no field of that name.
    return linkFieldFallback();
}

// Same scheme as keptLinkTable, with an empty FieldInfo as the sign of a failed read. The fixed
// field is therefore returned in two cases: as the real answer of a table without a link, which is
// cached, and as a stopgap after a failure, which is not.
FieldInfo ObjectHelper::keptLinkField(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo, bool *read)
{
    *read = true;
    const FieldInfo cached = objectCacheCopy(linkFieldCacheAlias, objectInfo, linkedObjectInfo).fieldInfo;
    if (!cached.isEmpty())
        return cached;
    const FieldInfo result = getLinkFieldFromDb(objectInfo, linkedObjectInfo);
    // Not read: the fixed field of a table without a link, read again
    // next time.
    if (result.isEmpty()) {
        *read = false;
        return linkFieldFallback();
    }
    updateObjectCache(linkFieldCacheAlias, objectInfo, linkedObjectInfo,
                      [&result](ObjectCache &entry) { entry.fieldInfo = result; });
    return result;
}

FieldInfo ObjectHelper::getLinkField(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo)
{
    // As in getLinkTable, the outcome of the read is dropped, so a stopgap looks like a normal
    // answer to the caller.
    bool read = true;
    return keptLinkField(objectInfo, linkedObjectInfo, &read);
}

QVariant ObjectHelper::getLinkField(QVariantMap queryMap)
{
    bool read = true;
    const FieldInfo linkField = keptLinkField(ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                                              ObjectInfo(queryMap.value(QStringLiteral("loi")).toMap()), &read);
    // An empty map stands for a failed read, so that the receiver does not store the fixed field
    // as the real one.
    return read ? QVariant(linkField.toMap()) : QVariant(QVariantMap());
}

FieldInfo ObjectHelper::getPrimaryTableInfo(const FieldInfo &untouchableTableInfo)
{
    // The input is handed back unchanged when no primary table is found, so the caller always has
    // a usable description.
    FieldInfo result = untouchableTableInfo;
    const QString statement = QStringLiteral(
        "SELECT t_table.alias AS table_alias FROM %1.t_table t_table WHERE t_table.name_short=:name_short AND "
        "t_table.untouchable=''");
    QString alias;
    // Kept apart from the alias because a found row may hold an empty alias, which must not be
    // mistaken for no row.
    bool found = false;
    // The result of readRows is not needed: after a failure the callback has not run, found is
    // still false, and the answer is the same as for no match.
    readRows(this, statement, {QueryBindValue(QStringLiteral("name_short"), untouchableTableInfo.tableName)},
             [&](QSqlQuery &query) {
                 if (query.first()) {
                     found = true;
                     alias = query.value(0).toString();
                 }
             });
    if (!found)
        return result;
    // The alias is resolved below the dict_tables node, so the primary table is looked up as a
    // dict_table whatever the purpose of the table passed in.
    const ObjectInfo tables(QStringLiteral("dict_tables"));
    const ObjectInfo table = getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")), tables);
    return getObject(alias, table, tables, true);
}

QVariant ObjectHelper::getPrimaryTableInfo(QVariantMap queryMap)
{
    return getPrimaryTableInfo(FieldInfo(queryMap.value(QStringLiteral("fi")).toMap())).toMap();
}

// ---- the history table ------------------------------------------------------------------------------

QString ObjectHelper::getHistoryTableAlias()
{
    return historyTableAlias;
}

ObjectHelper::ObjectInfo ObjectHelper::getHistoryTableObjectInfo()
{
    // The lookup goes through the shared helper when one is set, and through this object
    // otherwise, so it also works before the shared one exists.
    ObjectHelper *helper = objectHelper ? objectHelper : this;
    return helper->getObjectByAlias(historyTableAlias, ObjectInfo(QStringLiteral("dict_table")),
                                    ObjectInfo(QStringLiteral("dict_tables")));
}

QList<FieldInfo> ObjectHelper::getHistoryTableFields()
{
    const ObjectInfo table = getHistoryTableObjectInfo();
    // Stops before the field statement is run with the id of an object that was not found.
    if (!isPresent(table))
        return QList<FieldInfo>();
    return getTableFields(table, QVariantMap());
}

QString ObjectHelper::getHistoryTableFieldsQuery()
{
    QStringList names = FieldInfo::getFieldInfoListMetaAliases(getHistoryTableFields());
    // These two columns are added to the names read from the metabase, so the list is never empty,
    // even when the history table or its fields could not be read.
    names << QStringLiteral("Код") << QStringLiteral("УУИД");
    QStringList items;
    // arg() replaces both %2 markers, so a field X becomes "ИсторияИзменений.X AS X" and the
    // column keeps its alias in the result. The text is a select list only; the FROM clause has to
    // name the table by the same alias.
    for (const QString &name : qAsConst(names))
        items.append(QStringLiteral("%1.%2 AS %2").arg(historyTableAlias, name));
    return items.join(QLatin1String(", \n"));
}

bool ObjectHelper::checkTableIsForWriteHistory(QString tableAlias, QString tableDbName)
{
    // Both names must carry their ending, and the comparison is case-sensitive: a matching alias
    // with another database name is not accepted.
    return tableAlias.endsWith(QStringLiteral("История")) && tableDbName.endsWith(QLatin1String("_history"));
}

// ---- complex fields and unique combinations ------------------------------------------------------

QList<FieldInfo> ObjectHelper::getComplexFields(const FieldInfo &fieldInfo)
{
    const bool hasMark = fieldInfo.properties.contains(QStringLiteral("u"));
    // A null text would be bound as NULL, which no untouchable mark equals.
    QString untouchable = fieldInfo.properties.value(QStringLiteral("u")).toString();
    if (untouchable.isNull())
        untouchable = QStringLiteral("");
    // The key joins field, table and mark: field owner of table docs gives "owner_docs_a" with the
    // mark a and "owner_docs_f" when no mark is set. All three are needed, as copies of a table
    // can share its name and differ in the mark alone.
    const QString key = QStringLiteral("%1_%2_%3")
                            .arg(fieldInfo.fieldName, fieldInfo.tableName,
                                 hasMark ? untouchable : QStringLiteral("f"));
    // Tested against the end of the hash rather than for an empty list, so a field known to have
    // no members is a hit and is not read again.
    const auto cached = complexFieldsCaches.constFind(key);
    if (cached != complexFieldsCaches.constEnd())
        return cached.value();

    // The field's own type is the parent type, and each t_complex_type row under it names one
    // member type. ORDER BY type_order fixes the order of the members in the list.
    const QString statement = QStringLiteral(
        "SELECT t_complex_type.type_order AS type_order, t_base_type.name_short AS base_type, t_type.name_short AS "
        "type_name, t_type.name_full AS type_comment, t_type.description AS type_description, t_type.alias AS "
        "type_alias, t_type.format AS type_format, t_type.table_id AS type_table_id, t_table_field.alias AS "
        "field_alias, t_field_type.name_short AS field_type FROM %1.t_complex_type t_complex_type JOIN %1.t_type "
        "t_type ON (t_type.id = t_complex_type.type_id) JOIN %1.t_base_type t_base_type ON (t_base_type.id = "
        "t_type.base_type_id) JOIN %1.t_table_field t_table_field ON (t_table_field.type_id = "
        "t_complex_type.parent_type_id) JOIN %1.t_field_type t_field_type ON (t_field_type.id = "
        "t_table_field.field_type_id) JOIN %1.t_table t_table ON (t_table.id = t_table_field.table_id) WHERE "
        "t_table_field.name_short=:field_name AND t_table.name_short=:table_name AND "
        "t_table.untouchable=:table_untouchable ORDER BY type_order");
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("field_name"), fieldInfo.fieldName),
                                   QueryBindValue(QStringLiteral("table_name"), fieldInfo.tableName),
                                   QueryBindValue(QStringLiteral("table_untouchable"), untouchable)};
    QList<FieldInfo> members;
    const bool read = readRows(this, statement, binds, [&](QSqlQuery &query) {
        while (query.next()) {
            const QString baseType = query.value(1).toString();
            // The member name is the field name plus the type order: owner with type_order 2
            // becomes owner_2. Schema, table and the calculated mark come from the field passed
            // in, while comment, description and type come from the member's own type row.
            FieldInfo member(QStringLiteral("%1_%2").arg(fieldInfo.fieldName).arg(query.value(0).toInt()),
                             query.value(8).toString(), fieldInfo.tableSchema, fieldInfo.tableName,
                             fieldInfo.tableMetaAlias, fieldInfo.tablePurpose, query.value(3).toString(),
                             query.value(4).toString(),
                             FieldType::getTypeFromString(baseType, query.value(5).toString(),
                                                          query.value(9).toString(), QString()),
                             true, true, QVariant(), QString(), QString(), false, fieldInfo.calcField, QString(),
                             QString(), QString(), 0, false, false, false, 0, QString(), QString(), QString(), false,
                             QString(), false, false, false, 0);
            member.properties.insert(QStringLiteral("ve"), query.value(6).toString());
            // Only linked types refer to a table, so the table id and its alias are filled for
            // them alone; type_table_id is not looked at for the rest.
            if (FieldInfo::isLinkedType(baseType)) {
                const DBSerial tableId = idOf(query.value(7));
                member.properties.insert(QStringLiteral("ltid"), idVariant(tableId));
                member.properties.insert(QStringLiteral("ltma"),
                                         fillObjectAlias(ObjectInfo(QStringLiteral("dict_table"), tableId), ObjectInfo(),
                                                         false, DBUtils::defaultConnectionName));
                member.properties.insert(QStringLiteral("lfma"), QStringLiteral("@tableView@"));
            }
            members.append(member);
            refreshApplication();
        }
    });
    // A failed read is asked again next time, not kept as a field without members.
    if (!read)
        return members;
    // The index operator creates the entry if there is none, which is how a successful read
    // without members is remembered. The list is returned by value, so callers can change theirs
    // without touching the cache.
    QList<FieldInfo> &entry = complexFieldsCaches[key];
    entry.append(members);
    return entry;
}

QVariant ObjectHelper::getComplexFields(QVariantMap queryMap)
{
    return FieldInfo::fieldInfosToVariantList(getComplexFields(FieldInfo(queryMap.value(QStringLiteral("ii")).toMap())));
}

// Names written as field#group are alternatives: each result takes one name of the group together
// with the remaining names. Code, Name#g, Kind#g becomes Code, Name and Code, Kind. With a#1, b#1,
// c#2, d#2 the first pass splits group 1 and the second group 2, which gives the four pairs a c, a
// d, b c and b d.
QList<QStringList> ObjectHelper::getUniqueFieldCombinations(QList<QStringList> uniqueField)
{
    const QChar tag = QLatin1Char('#');
    // Takes the list by value and so sorts a copy. The case-insensitive order gives combinations
    // of the same names the same sequence, whatever order they were written in.
    auto sorted = [](QStringList names) {
        std::sort(names.begin(), names.end(), SystemUtils::caseInsensitiveLessThan);
        return names;
    };
    QList<QStringList> result;
    bool expanded = false;
    for (const QStringList &combination : qAsConst(uniqueField)) {
        QString group;
        // A separate flag is needed because the group text can be empty, as in "a#", and such a
        // name still has to be expanded.
        bool tagged = false;
        for (const QString &name : combination) {
            if (name.contains(tag)) {
                group = name.section(tag, 1, 1);
                tagged = true;
                break;
            }
        }
        // A combination without tags is finished. It passes through later passes unchanged, while
        // others are still being expanded.
        if (!tagged) {
            result.append(sorted(combination));
            continue;
        }
        expanded = true;
        QStringList base;
        QStringList components;
        for (const QString &name : combination) {
            // Names of the chosen group lose their tag here, while names of other groups go into
            // base with the tag still on, which is what the next pass works on. Since at least one
            // tag goes in every expansion, the number of passes is limited.
            if (name.contains(tag) && name.section(tag, 1, 1) == group)
                components.append(name.section(tag, 0, 0));
            else
                base.append(name);
        }
        // Each component is appended to a fresh copy of base; adding to base itself would carry
        // the earlier alternatives into the later combinations.
        for (const QString &component : qAsConst(components))
            result.append(sorted(QStringList(base) << component));
    }
    // Each pass expands one group of every combination; the recursion ends
    // when no tagged name is left.
    return expanded ? getUniqueFieldCombinations(result) : result;
}
