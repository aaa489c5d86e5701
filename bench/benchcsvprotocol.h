#pragma once

#include "benchdemodb.h"

#include <QString>
#include <QTextStream>

// The exchange protocol the CSV benches import by: protocol 20 imports
// goods searched by name, the parent a link into the same dictionary found
// by name (created when missing).
namespace {

const char *protocolSql = R"sql(
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (20, 'CSV товары', 1, 1, 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES (201, 'Номенклатура', 20, 1, 1, true, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (201, 'Наименование', 201, 1, 1, true, false), (202, 'ИдентификаторРодительскойЗаписи', 201, 2, 2, false, false),
    (203, 'Цена', 201, 3, 3, false, false);
)sql";

// The demo database with the protocol above; false (and a line on out) when
// either cannot be made.
bool openDemoWithProtocol(zvtest::TestDatabase &db, QTextStream &out)
{
    if (!benchdemodb::openDemo(db, out))
        return false;
    QString error;
    if (!db.runSql(QString::fromUtf8(protocolSql), &error)) {
        out << "protocol: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace
