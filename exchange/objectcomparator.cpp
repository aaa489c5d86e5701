/*
 * Builds one digest per row of a metabase table on each of two sides and sorts the uuids into
 * inserts, updates and deletes. generateChangesMap resolves the table's alias once, on the default
 * connection, and calls getRowsHash for each side with that alias. getRowsHash works from the
 * metabase to the data: it finds the table, reads its field descriptions, turns them into a column
 * list with joins, and runs one select over the rows. The digest depends on the number and order
 * of the columns, so a change to how columns are gathered changes the hashes. A failed query
 * travels back through readFailed, apart from the map, because an empty map is also a valid
 * answer.
 */
#include "objectcomparator.h"

#include "dbutils.h"
#include "queryexecutor.h"
#include "sqlidentifier.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {

// Fed before every value, so that "ab"+"c" and "a"+"bc" differ.
const QByteArray valuePrefix = QByteArrayLiteral("\x1fzv:");

// Makes a name from the metabase usable as an SQL identifier whatever characters it holds. Inner
// quotes are doubled before the outer ones are put on: a"b becomes "a""b". Names that go through
// here keep their letter case in the statement.
QString quoted(const QString &identifier)
{
    return QStringLiteral("\"%1\"").arg(QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
}

// The one way to the database in this file. columns has to equal the number of expressions in the
// select list, so the two change together. Without a query executor it returns a failed result,
// which callers handle like a failed query instead of taking it for an empty table.
QueryExecutor::QueryResult run(const QString &text, int columns, const QueryBindValueList &binds,
                               const QString &connectionName)
{
    if (!queryExecutor) {
        QueryExecutor::QueryResult failed;
        failed.result = false;
        return failed;
    }
    return queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, columns), true, binds, QueryBindValueList(),
                                    true, false, connectionName);
}

// Where a link field points: the linked table and the names of its key fields, as the metabase
// gives them.
struct LinkColumns
{
    QString schema;
    QString table;
    // This and uuidField come from left joins and may be empty; addLink then falls back to "id"
    // and "uuid".
    QString idField;
    QString uuidField;
};

} // namespace

QVariantMap ObjectComparator::getRowsHash(QString &tableAlias, QString &metaSchema, const QString &connectionName,
                                          bool *readFailed)
{
    // Takes the writes when the caller passed no readFailed, so the code below can set failed
    // without testing the pointer.
    bool unused = false;
    bool &failed = readFailed ? *readFailed : unused;
    // Starts as a failure, so the returns before the table lookup has succeeded need not set it.
    // It is cleared once that lookup has worked, and each later query that fails has to set it
    // again.
    failed = true;
    // The meta schema name goes into the statements below without quotes, so it has to pass this
    // test before any of them is built.
    if (!zvdb::isPlainIdentifier(metaSchema))
        return {};
    // Values are read by position further down: 0 is the type alias, 1 the table id, 2 the table
    // alias, 3 the schema, 4 the table name, 5 the untouchable flag. A column added in the middle
    // shifts the indexes after it.
    const QueryExecutor::QueryResult tableRows = run(
        QStringLiteral("NATIVE SELECT t_type.alias AS type_alias, t_table.id AS table_id,t_table.alias AS table_alias, "
                       "t_table.name_schema AS table_schema, t_table.name_short AS table_name, t_table.untouchable AS "
                       "untouchable FROM %1.t_table t_table LEFT JOIN %1.t_type t_type ON (t_type.table_id = "
                       "t_table.id) LEFT JOIN %1.t_table_type t_table_type ON (t_table_type.id = "
                       "t_table.table_type_id) LEFT JOIN %1.t_table_field t_table_field ON (t_table_field.id = "
                       "t_table.link_field_id) WHERE t_table.alias=:alias")
            .arg(metaSchema),
        6, QueryBindValueList{QueryBindValue(QStringLiteral("alias"), tableAlias)}, connectionName);
    if (!tableRows.result)
        return {};
    // A table this side's metabase does not know has no rows here.
    failed = false;
    if (tableRows.records.isEmpty())
        return {};
    // The left join to t_type can repeat the table once per type that refers to it. The table's
    // own columns are the same in each repeat, so the first record is enough.
    const QVariant first = tableRows.records.first();
    const qulonglong tableId = tableRows.getRecordValue(1, first).toULongLong();
    const QString alias = tableRows.getRecordValue(2, first).toString();
    const QString schema = tableRows.getRecordValue(3, first).toString();
    const QString table = tableRows.getRecordValue(4, first).toString();
    const QString untouchable = tableRows.getRecordValue(5, first).toString();
    // A table described without a schema or a name cannot be selected from. It counts as having no
    // rows, not as a failure, since failed is already false here.
    if (schema.isEmpty() || table.isEmpty())
        return {};
    const QString qTable = quoted(table);

    QString filter;
    // Rows of this table carry the id of a classifier, and only those of the classifier whose
    // metaview is the requested alias are compared. The classifier's id is looked up on each side
    // separately, because local ids may differ between the two.
    if (table == QLatin1String("location_classifiers")) {
        const QueryExecutor::QueryResult classifier =
            run(QStringLiteral("NATIVE SELECT dict_classifiers.id AS id FROM %1.dict_classifiers dict_classifiers "
                               "WHERE dict_classifiers.metaview=:tableMetaAlias")
                    .arg(quoted(schema)),
                1, QueryBindValueList{QueryBindValue(QStringLiteral("tableMetaAlias"), alias)}, connectionName);
        if (!classifier.result) {
            failed = true;
            return {};
        }
        // With no classifier or several for the alias there is no single id to filter by. The side
        // then reports no rows, and failed stays false.
        if (classifier.records.size() != 1)
            return {};
        filter = QStringLiteral("%1.id_classifier=%2")
                     .arg(qTable)
                     .arg(classifier.getRecordValue(0, classifier.records.first()).toULongLong());
    }

    // Ordering by the field's uuid rather than its local id keeps the column order, and with it
    // the digest, independent of the order in which a side created its fields. Positions 10 to 13
    // hold the linked table's schema, name, id field and uuid field; the query for complex parts
    // below keeps them at the same positions.
    const QueryExecutor::QueryResult fields = run(
        QStringLiteral(
            "NATIVE SELECT t_field_type.name_short AS field_type, t_type.alias AS type_alias, t_base_type.name_short "
            "AS base_type, t_table_field.name_short AS field_name, t_table_field.alias AS field_alias, "
            "t_table_field.id AS field_id, t_table_field.view_field AS view_field, t_table_field.calc_field AS "
            "calc_field, t_table_field.name_full AS field_comment, t_table_field.description AS field_description, "
            "t_link_table.name_schema, t_link_table.name_short, t_link_id_table_field.name_short, "
            "t_link_uuid_table_field.name_short FROM %1.t_table_field t_table_field JOIN %1.t_type t_type ON "
            "(t_type.id = t_table_field.type_id) JOIN %1.t_base_type t_base_type ON (t_base_type.id = "
            "t_type.base_type_id) JOIN %1.t_field_type t_field_type ON (t_field_type.id = "
            "t_table_field.field_type_id) JOIN %1.t_table t_table ON (t_table.id = t_table_field.table_id) LEFT JOIN "
            "%1.t_table_field_group t_table_field_group ON (t_table_field_group.id = "
            "t_table_field.table_field_group_id) LEFT JOIN %1.t_table t_link_table ON (t_link_table.id = "
            "t_type.table_id) LEFT JOIN %1.t_table_field t_link_id_table_field ON (t_link_id_table_field.table_id = "
            "t_link_table.id AND t_link_id_table_field.id_field = true) LEFT JOIN %1.t_table_field "
            "t_link_uuid_table_field ON (t_link_uuid_table_field.table_id = t_link_table.id AND "
            "t_link_uuid_table_field.uuid_field = true) WHERE t_table_field.table_id=:id ORDER BY "
            "t_table_field.uuid")
            .arg(metaSchema),
        14, QueryBindValueList{QueryBindValue(QStringLiteral("id"), tableId)}, connectionName);

    if (!fields.result) {
        failed = true;
        return {};
    }
    QStringList columns;
    QStringList joins;
    // Index in columns of the value shown as the row's "view". It stays 0 when no field is marked,
    // so the first column serves.
    int viewPosition = 0;
    // Adds a link as the uuid of the record it points to, never as the stored local id. The number
    // of joins so far goes into the alias, so two links to one table stay apart: users_join0 and
    // users_join1, with the result columns users_join0_uuid and users_join1_uuid.
    auto addLink = [&](const LinkColumns &link, const QString &column) {
        const int n = joins.size();
        const QString idField = link.idField.isEmpty() ? QStringLiteral("id") : link.idField;
        const QString uuidField = link.uuidField.isEmpty() ? QStringLiteral("uuid") : link.uuidField;
        const QString joinAlias = quoted(QStringLiteral("%1_join%2").arg(link.table).arg(n));
        columns.append(QStringLiteral("%1.%2 AS %3")
                           .arg(joinAlias, quoted(uuidField),
                                quoted(QStringLiteral("%1_join%2_%3").arg(link.table).arg(n).arg(uuidField))));
        // A left join keeps rows whose link is empty or finds no record. An inner join would drop
        // them from the map, and they would be reported as missing on this side.
        joins.append(QStringLiteral("LEFT JOIN %1.%2 %3 ON (%3.%4 = %5.%6)")
                         .arg(quoted(link.schema), quoted(link.table), joinAlias, quoted(idField), qTable,
                              quoted(column)));
    };
    if (fields.result) {
        for (const QVariant &row : fields.records) {
            // Taken before the field's own columns are appended, so it is the index the next one
            // will get. With two columns already gathered it is 2; a complex field appends several
            // and shows its first part.
            if (fields.getRecordValue(6, row).toBool())
                viewPosition = columns.size();
            // Calculated fields are neither selected nor part of the digest.
            if (fields.getRecordValue(7, row).toBool())
                continue;
            const QString baseType = fields.getRecordValue(2, row).toString();
            const QString fieldName = fields.getRecordValue(3, row).toString();
            // This column stays out of the digest, so uploads that differ only in it compare
            // equal.
            if (table == QLatin1String("uploads") && fieldName == QLatin1String("full_path"))
                continue;
            if (baseType == QLatin1String("link") || baseType == QLatin1String("file")) {
                addLink(LinkColumns{fields.getRecordValue(10, row).toString(), fields.getRecordValue(11, row).toString(),
                                    fields.getRecordValue(12, row).toString(), fields.getRecordValue(13, row).toString()},
                        fieldName);
            } else if (baseType == QLatin1String("complex")) {
                // A complex field is stored as several columns, one per part of its type. The
                // parts are read in type_order, which fixes their order in the digest just as the
                // uuid does for whole fields.
                const QueryExecutor::QueryResult parts = run(
                    QStringLiteral(
                        "NATIVE SELECT t_complex_type.type_order AS type_order, t_base_type.name_short AS base_type, "
                        "t_type.name_short AS type_name, t_type.name_full AS type_comment, t_type.description AS "
                        "type_description, t_type.alias AS type_alias, t_type.format AS type_format, t_type.table_id "
                        "AS type_table_id, t_table_field.alias AS field_alias, t_field_type.name_short AS field_type, "
                        "t_link_table.name_schema AS link_name_schema, t_link_table.name_short AS link_name_short, "
                        "t_link_id_table_field.name_short AS link_name_id, t_link_uuid_table_field.name_short AS "
                        "link_name_uuid FROM %1.t_complex_type t_complex_type JOIN %1.t_type t_type ON (t_type.id = "
                        "t_complex_type.type_id) JOIN %1.t_base_type t_base_type ON (t_base_type.id = "
                        "t_type.base_type_id) JOIN %1.t_table_field t_table_field ON (t_table_field.type_id = "
                        "t_complex_type.parent_type_id) JOIN %1.t_field_type t_field_type ON (t_field_type.id = "
                        "t_table_field.field_type_id) JOIN %1.t_table t_table ON (t_table.id = "
                        "t_table_field.table_id) LEFT JOIN %1.t_table t_link_table ON (t_link_table.id = "
                        "t_type.table_id) LEFT JOIN %1.t_table_field t_link_id_table_field ON "
                        "(t_link_id_table_field.table_id = t_link_table.id AND t_link_id_table_field.id_field = true) "
                        "LEFT JOIN %1.t_table_field t_link_uuid_table_field ON (t_link_uuid_table_field.table_id = "
                        "t_link_table.id AND t_link_uuid_table_field.uuid_field = true) WHERE "
                        "t_table_field.name_short=:field_name AND t_table.name_short=:table_name AND "
                        "t_table.untouchable=:table_untouchable ORDER BY type_order")
                        .arg(metaSchema),
                    14,
                    QueryBindValueList{QueryBindValue(QStringLiteral("field_name"), fieldName),
                                       QueryBindValue(QStringLiteral("table_name"), table),
                                       QueryBindValue(QStringLiteral("table_untouchable"), untouchable)},
                    connectionName);
                // Without its parts the field would drop out of every digest:
                // rows that differ in it would compare equal.
                if (!parts.result) {
                    failed = true;
                    return {};
                }
                for (const QVariant &part : parts.records) {
                    // The stored column is the field name with the part's order number: part 2 of
                    // a field "price" is the column price_2.
                    const QString column =
                        QStringLiteral("%1_%2").arg(fieldName, parts.getRecordValue(0, part).toString());
                    const QString partBase = parts.getRecordValue(1, part).toString();
                    if (partBase == QLatin1String("link") || partBase == QLatin1String("file")) {
                        addLink(LinkColumns{parts.getRecordValue(10, part).toString(),
                                            parts.getRecordValue(11, part).toString(),
                                            parts.getRecordValue(12, part).toString(),
                                            parts.getRecordValue(13, part).toString()},
                                column);
                    } else {
                        columns.append(QStringLiteral("%1.%2 AS %3")
                                           .arg(qTable, quoted(column), quoted(table + QLatin1Char('_') + column)));
                    }
                }
            } else {
                columns.append(QStringLiteral("%1.%2 AS %3")
                                   .arg(qTable, quoted(fieldName), quoted(table + QLatin1Char('_') + fieldName)));
            }
        }
    }
    // The select below puts a comma before the column list, so an empty list would not make a
    // valid statement.
    if (columns.isEmpty())
        return {};
    // id and uuid come first and are not in columns, hence the size plus 2 here and the index plus
    // 2 when the values are read. They are addressed by these literal names, so the compared table
    // itself must have both columns.
    const QueryExecutor::QueryResult rows =
        run(QStringLiteral("NATIVE SELECT %3.id AS id, %3.uuid AS uuid, %1 FROM %2.%3 AS %3 %4 %5")
                .arg(columns.join(QStringLiteral(", ")), quoted(schema), qTable, joins.join(QLatin1Char(' ')),
                     filter.isEmpty() ? QString() : QStringLiteral("WHERE %1").arg(filter)),
            columns.size() + 2, QueryBindValueList(), connectionName);
    if (!rows.result) {
        failed = true;
        return {};
    }
    QVariantMap result;
    for (const QVariant &row : rows.records) {
        QCryptographicHash digest(QCryptographicHash::Sha1);
        QVariantMap entry;
        entry.insert(QStringLiteral("id"), rows.getRecordValue(0, row).toULongLong());
        // Every column feeds the prefix, even when its value is null, so a field known to one side
        // only changes the digest of each row there. Paired rows then show up as updates. A null
        // and an empty text feed the same bytes and compare equal.
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = rows.getRecordValue(i + 2, row);
            if (i == viewPosition)
                entry.insert(QStringLiteral("view"), value);
            // A date and time counts as its instant (in UTC): the local
            // clock shows the hour a clock change repeats twice, and two
            // values an hour apart read the same there.
            const QString text = value.type() == QVariant::DateTime
                                     ? value.toDateTime().toUTC().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"))
                                     : value.toString();
            digest.addData(valuePrefix);
            digest.addData(text.toUtf8());
        }
        entry.insert(QStringLiteral("hash"), digest.result().toHex());
        // Keyed by the text of the uuid; of several rows with one uuid the last one read stays.
        result.insert(rows.getRecordValue(1, row).toString(), entry);
    }
    return result;
}

// Changes are seen from the primary side: what it has and the second lacks is an insert, what only
// the second has is a delete.
QVariantMap ObjectComparator::generateChangesMap(ObjectHelper::ObjectInfo &objectInfo, const QVariantMap &params)
{
    QString primarySchema = params.value(QStringLiteral("metaSchemaPrimary")).toString();
    QString secondSchema = params.value(QStringLiteral("metaSchemaSecond")).toString();
    const QString secondConnection = params.value(QStringLiteral("connectionNameSecond")).toString();
    QString alias = objectHelper ? objectHelper->fillObjectAlias(objectInfo, ObjectHelper::ObjectInfo(), false,
                                                                 DBUtils::defaultConnectionName)
                                 : QString();
    bool primaryFailed = false;
    bool secondFailed = false;
    const QVariantMap primary = getRowsHash(alias, primarySchema, DBUtils::defaultConnectionName, &primaryFailed);
    QVariantMap second = getRowsHash(alias, secondSchema, secondConnection, &secondFailed);
    // Checked before any pairing, since an unread side looks just like an empty one. If both sides
    // failed, the message names the primary.
    if (primaryFailed || secondFailed) {
        const QString side = primaryFailed ? QStringLiteral("%1, %2").arg(DBUtils::defaultConnectionName, primarySchema)
                                           : QStringLiteral("%1, %2").arg(secondConnection, secondSchema);
        return QVariantMap{{QStringLiteral("insertUuids"), QVariantList()},
                           {QStringLiteral("updateUuids"), QVariantList()},
                           {QStringLiteral("deleteUuids"), QVariantList()},
                           {QStringLiteral("error"),
                            QStringLiteral("Не удалось прочитать строки таблицы \"%1\" (%2)").arg(alias, side)}};
    }
    QVariantList inserts;
    QVariantList updates;
    QVariantList deletes;
    // The id is local to the side the row came from: the primary for inserts and updates, the
    // second for deletes.
    auto entryOf = [](const QString &uuid, const QVariantMap &row) {
        return QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                           {QStringLiteral("uuid"), uuid},
                           {QStringLiteral("view"), row.value(QStringLiteral("view"))}};
    };
    // Each uuid found on both sides is erased from second, so what remains afterwards exists only
    // there. With a and b on the primary and b and c on the second, a is an insert, b is compared
    // and erased, and c is left as a delete.
    for (auto it = primary.constBegin(); it != primary.constEnd(); ++it) {
        const QVariantMap row = it.value().toMap();
        const auto other = second.find(it.key());
        if (other != second.end()) {
            if (other->toMap().value(QStringLiteral("hash")) != row.value(QStringLiteral("hash")))
                updates.append(entryOf(it.key(), row));
            second.erase(other);
        } else {
            inserts.append(entryOf(it.key(), row));
        }
    }
    for (auto it = second.constBegin(); it != second.constEnd(); ++it)
        deletes.append(entryOf(it.key(), it.value().toMap()));
    return QVariantMap{{QStringLiteral("insertUuids"), inserts},
                       {QStringLiteral("updateUuids"), updates},
                       {QStringLiteral("deleteUuids"), deletes}};
}
