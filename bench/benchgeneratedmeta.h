#pragma once

// A generated metabase of many dictionaries for the metadata benches:
// tables 200001.. of the demo module, a link type per table, fields of the
// usual types and a link to the table before; published and made as content
// tables with the platform's own functions, as a project would be.
#include <QString>

namespace benchgeneratedmeta {

// The first generated table's id is firstTableId + 1.
constexpr quint64 firstTableId = 200000;

// The metabase rows of the generated tables and their publishing, without
// their content tables (contentTables makes them).
inline QString generatedMetabaseRows(int tables, int fields)
{
    return QStringLiteral(
               "INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,"
               " write_history, write_version, purpose, view_order)"
               " SELECT 200000 + n, 2, 1, 'Генерированная' || n, 'dict_gen_' || n, 'Генерированная таблица ' || n,"
               " 'dict_gen_' || n, false, false, '', 1000 + n FROM generate_series(1, %1) n;"
               "INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type)"
               " SELECT 210000 + n, 2, 26, 200000 + n, 'СсылкаНаГенерированная' || n, 'link',"
               " 'Ссылка на таблицу ' || n, 'bigint' FROM generate_series(1, %1) n;"
               "INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short,"
               " name_full, view_field, necessary_field, unique_field, for_text_search, purpose, view_order,"
               " delete_action)"
               " SELECT 300000 + n * 100 + f, 2, 200000 + n,"
               "  CASE WHEN f = 1 THEN 11 WHEN f = 2 AND n > 1 THEN 210000 + n - 1"
               "       ELSE (ARRAY[10, 11, 15, 17, 18, 19, 21])[1 + f % 7] END,"
               "  1, 'Поле' || f, 'field_' || f, 'Поле ' || f, f = 1, f = 1, false, false, '', f,"
               "  CASE WHEN f = 2 AND n > 1 THEN 'SET NULL' ELSE '' END"
               " FROM generate_series(1, %1) n, generate_series(1, %2) f;"
               "DO $publish$ BEGIN"
               " PERFORM s_content_meta.f_sync_id_sequences('s_meta');"
               " PERFORM s_content_meta.f_copy_metadata();"
               " PERFORM s_content_meta.f_make_content_domains();"
               " END $publish$;")
        .arg(tables)
        .arg(fields);
}

// The content tables of generated tables first..last (from 1): a few
// thousand a transaction at most, since each one made holds its locks to
// the transaction's end.
inline QString contentTables(int first, int last)
{
    return QStringLiteral("DO $publish$ BEGIN"
                          " PERFORM s_content_meta.f_make_content_table(id) FROM s_content_meta.t_table"
                          "  WHERE id BETWEEN %1 AND %2 ORDER BY id;"
                          " END $publish$;")
        .arg(firstTableId + first)
        .arg(firstTableId + last);
}

// All of it in one script.
inline QString generatedMetabase(int tables, int fields)
{
    return generatedMetabaseRows(tables, fields) + contentTables(1, tables);
}

} // namespace benchgeneratedmeta
