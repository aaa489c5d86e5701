/*
 * Reads the structure of metadata tables from the PostgreSQL catalogs into an
 * ObjectHelper::MetaBaseSchema. A first pass lists the columns of each wanted table, and a second
 * pass asks for the foreign keys and notes on the matching field which table it points to. Both
 * passes run through the shared queryExecutor, and a failed query in either one empties the table
 * list instead of leaving a partial one.
 */
#include "exchangedata.h"

#include "queryexecutor.h"

namespace {

// 'text' with its single quotes doubled: the names come from the program,
// and stay inside their literals all the same.
QString literalText(const QString &text)
{
    // QString::replace changes the string it is called on, so it works on a copy here: a'b comes
    // back as a''b and the caller's name stays as it was.
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

// An empty tableName means the whole built-in list, any other value just that one table. Tables
// are appended to what the schema already holds.
void ExchangeData::getMetaSchema(const QString &schemaName, ObjectHelper::MetaBaseSchema &schema,
                                 const QString &tableName)
{
    static const QStringList metabaseTables{
        QStringLiteral("t_module"),          QStringLiteral("t_module_parents"),
        QStringLiteral("t_base_type"),       QStringLiteral("t_field_type"),
        QStringLiteral("t_table_type"),      QStringLiteral("t_table"),
        QStringLiteral("t_type"),            QStringLiteral("t_option"),
        QStringLiteral("t_common_table_field"), QStringLiteral("t_table_field_group"),
        QStringLiteral("t_table_field"),     QStringLiteral("t_table_field_filter"),
        QStringLiteral("t_table_default_field"), QStringLiteral("t_table_index"),
        QStringLiteral("t_table_index_field"), QStringLiteral("t_complex_type"),
        QStringLiteral("t_procedure"),       QStringLiteral("t_report"),
        QStringLiteral("t_subscription_event_type"), QStringLiteral("t_subscription"),
        QStringLiteral("t_subscription_table"), QStringLiteral("t_subsystem"),
        QStringLiteral("t_subsystem_structure"), QStringLiteral("t_interface_type"),
        QStringLiteral("t_color_scheme"),    QStringLiteral("t_project_settings")};
    // Without an executor the schema is left exactly as it was passed in, not emptied.
    if (!queryExecutor)
        return;
    // The second argument is the number of columns in the SELECT list, 2 and 3 below, and has to
    // change together with the query text.
    auto run = [](const QString &text, int columns) {
        return queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, columns), true, QueryBindValueList(),
                                        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    };
    const QStringList names = tableName.isEmpty() ? metabaseTables : QStringList{tableName};
    for (const QString &name : names) {
        ObjectHelper::MetaBaseTable table;
        table.alias = table.name = name;
        table.schema = schemaName;
        // The two-argument form of arg() fills both places in one pass, so a name that itself
        // contains %2 is not substituted again. The id column is left out of the fields.
        const QueryExecutor::QueryResult columns = run(
            QStringLiteral("NATIVE SELECT columns.column_name, columns.data_type FROM information_schema.columns columns "
                           "WHERE columns.table_name::text = '%1' AND columns.table_schema::text = '%2'::text AND "
                           "columns.column_name<>'id' ORDER BY columns.column_name")
                .arg(literalText(name), literalText(schemaName)),
            2);
        if (!columns.result) {
            schema.tables.clear();
            return;
        }
        for (const QVariant &row : columns.records) {
            ObjectHelper::MetaBaseField field;
            field.name = columns.getRecordValue(0, row).toString();
            field.typeName = columns.getRecordValue(1, row).toString();
            table.fields.append(field);
        }
        schema.tables.append(table);
    }
    // Runs once the column pass has finished, because the keys are attached to fields already
    // collected. Only the first column pair of a key is used, conkey[1] with confkey[1];
    // PostgreSQL counts these arrays from 1.
    for (ObjectHelper::MetaBaseTable &table : schema.tables) {
        const QueryExecutor::QueryResult keys = run(
            QStringLiteral("NATIVE SELECT cls1.relname::text AS table_pk, att_fk.attname AS column_fk, att_pk.attname AS "
                           "column_pk FROM pg_constraint cnt, pg_class cls, pg_class cls1, pg_attribute att_fk, "
                           "pg_attribute att_pk, pg_namespace WHERE pg_namespace.oid = cls.relnamespace AND cnt.contype = "
                           "'f' AND cnt.conrelid = cls.oid AND cnt.confrelid = cls1.oid AND att_fk.attrelid = cls.oid AND "
                           "att_fk.attnum = cnt.conkey[1] AND att_pk.attrelid = cls1.oid AND att_pk.attnum = "
                           "cnt.confkey[1] AND pg_namespace.nspname::text = '%1' AND cls.relname = '%2';")
                .arg(literalText(table.schema), literalText(table.name)),
            3);
        // Without its keys a table's links would travel as the bare ids of
        // this database, which mean other rows (or none) in the next.
        if (!keys.result) {
            schema.tables.clear();
            return;
        }
        for (const QVariant &row : keys.records) {
            const QString column = keys.getRecordValue(1, row).toString();
            // A key on a column that is not among the fields, such as the skipped id, matches
            // nothing and is passed over.
            for (ObjectHelper::MetaBaseField &field : table.fields) {
                if (field.name == column) {
                    field.typeTableName = keys.getRecordValue(0, row).toString();
                    break;
                }
            }
        }
    }
}
