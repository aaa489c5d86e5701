#pragma once

// Two demo databases for the metadata exchange tests: A holds an extra
// module (a dictionary whose field links to the dictionary itself, and a
// part table whose link field belongs to it); B is the same platform and
// project (its metabase rows carry A's uuids) without that module.

#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "testdatabase.h"
#include "zvconstants.h"

#include <QDebug>

#include <QString>
#include <QStringList>

namespace metaexchangetest {

const QStringList exchangeTables{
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

// The module of A: a dictionary with a parent field of its own link type,
// and its part table whose link field is the part's field "Ссылка".
const char *const moduleSql = R"sql(
INSERT INTO s_meta.t_module (id, module_id, name_short, name_full, alias, version, platform) VALUES
    (50, NULL, 'stock2', 'Склад 2', 'Склад2', '1', 'HALCYON');
UPDATE s_meta.t_module SET module_id = 50 WHERE id = 50;
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity) VALUES
    (5001, 50, 1, 'Ячейки', 'dict_cells', 'Ячейки склада', 'dict_cells'),
    (5002, 50, 4, 'СодержимоеЯчейки', 'tp_cell_content', 'Содержимое ячейки', 'tp_cell_content');
INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (5101, 50, 26, 5001, 'СсылкаНаЯчейки', 'link', 'Ссылка на ячейку', 'bigint');
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_order) VALUES
    (5201, 50, 5001, 11, 1, 'Наименование', 'name', 'Наименование ячейки', 1),
    (5202, 50, 5001, 5101, 1, 'Родитель', 'parent', 'Родительская ячейка', 2),
    (5203, 50, 5002, 5101, 1, 'Ссылка', 'link', 'Ячейка', 1),
    (5204, 50, 5002, 11, 1, 'Товар', 'goods', 'Товар ячейки', 2);
UPDATE s_meta.t_table SET link_field_id = 5203 WHERE id = 5002;
)sql";

// The globals on that database, with the platform's data units (the system
// log is written through one).
inline bool openExchangeDatabase(zvtest::TestDatabase &db)
{
    QString error;
    if (!zvtest::openObjectDataDatabase(db.name(), &error)) {
        qWarning() << error;
        return false;
    }
    objectDataHelper->loadProjectSettings();
    objectDataHelper->loadDataUnitsFromFile(QString::fromLatin1(zv::platformDataUnitsName));
    objectDataHelper->init(QString());
    return true;
}

inline QString uuidOf(zvtest::TestDatabase &db, const QString &table, int id)
{
    return db.query(QStringLiteral("SELECT uuid FROM s_meta.%1 WHERE id = %2").arg(table).arg(id)).value(0);
}

// Every (table, uuid) of the exchanged metabase tables, sorted.
inline QStringList metabaseUuids(zvtest::TestDatabase &db)
{
    QStringList parts;
    for (const QString &table : exchangeTables)
        parts << QStringLiteral("SELECT '%1' || ':' || uuid FROM s_meta.%1").arg(table);
    QStringList rows = db.query(parts.join(QStringLiteral(" UNION ALL ")));
    rows.sort();
    return rows;
}

// Creates both databases, gives B A's metabase uuids and A the module.
inline bool prepareDatabases(zvtest::TestDatabase &a, zvtest::TestDatabase &b, QString *error)
{
    if (!zvtest::createPlatformDatabase(a, true, error) || !zvtest::createPlatformDatabase(b, true, error))
        return false;
    QStringList updates;
    for (const QString &table : exchangeTables) {
        const QStringList rows = a.query(QStringLiteral("SELECT id || ',''' || uuid || '''' FROM s_meta.%1").arg(table));
        if (rows.isEmpty())
            continue;
        // Both the edited and the live metabase.
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")})
            updates << QStringLiteral("UPDATE %3.%1 t SET uuid = v.u FROM (VALUES (%2)) v(i, u) WHERE t.id = v.i;")
                           .arg(table, rows.join(QStringLiteral("), (")), schema);
    }
    return b.runSql(updates.join(QLatin1Char('\n')), error) && a.runSql(QString::fromUtf8(moduleSql), error) &&
           a.runSql(QStringLiteral("SELECT s_content_meta.f_sync_id_sequences('s_meta')"), error) &&
           b.runSql(QStringLiteral("SELECT s_content_meta.f_sync_id_sequences('s_meta')"), error);
}

} // namespace metaexchangetest
