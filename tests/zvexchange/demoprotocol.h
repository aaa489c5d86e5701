// The demo protocol of the exchange tests (id 10): the demo's goods,
// organizations and orders with their lines; orders are exported with their
// lines, organizations only through links.
#pragma once

// Fills the conversion rule tables from the top down: protocol 10, its package fields, the entity
// rules, then the field rules that point at them. The protocol row copies its schema from protocol
// 1; without that row the SELECT yields nothing and protocol 10 is not created, while the later
// inserts still name it. Entity and field rules number separately, so 101 occurs in both: field
// rule 110 sits in entity rule 103 and converts its value by entity rule 101. The closing UPDATE
// nests 110 and 111 under group 109.
inline const char *protocolSql = R"sql(
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
SELECT 10, 'Выгрузка', 'ВЫГ', true, true, xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 1;
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (10, 'versionRules', 1, '2.1', 1), (10, 'sender', 2, 'нет', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (101, 'Номенклатура', 10, 1, 1, true, true, true, true),
    (102, 'Организации', 10, 2, 2, false, true, true, true),
    (103, 'Заказы', 10, 4, 4, true, true, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (101, 'Наименование', 101, 1, 1, NULL, false, NULL), (102, 'Родитель', 101, 2, 2, 101, false, NULL),
    (103, 'Цена', 101, 3, 3, NULL, false, NULL),
    (104, 'Наименование', 102, 5, 5, NULL, false, NULL), (105, 'ИНН', 102, 6, 6, NULL, false, NULL),
    (106, 'Номер', 103, 8, 8, NULL, false, NULL), (107, 'Дата', 103, 9, 9, NULL, false, NULL),
    (108, 'Организация', 103, 10, 10, 102, false, NULL),
    (109, 'СтрокиЗаказа', 103, 11, 11, NULL, true, 'Ссылка'),
    (110, 'Номенклатура', 103, 12, 12, 101, false, NULL), (111, 'Количество', 103, 13, 13, NULL, false, NULL);
UPDATE s_content.dict_field_conversion_rules SET parent_id = 109 WHERE id IN (110, 111);
)sql";
