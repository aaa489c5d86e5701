-- The CSV protocols of the service exports' tests: the organisations go out
-- through one protocol (name and INN) and come back through another that
-- finds them by name (and takes the uuid column the classifier file starts
-- with); the regulation of the CSV import leads to the second; the catalogue
-- presents the organisations as a classifier of their own. The protocols
-- work on an information structure of their own. Applied to a demo database
-- by tst_db_csvexports and by the service exports road test.
INSERT INTO s_content.dict_information_structures (id, name, comment) VALUES
    (6501, 'Файлы CSV', 'Организации в файлах CSV');
INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, deletion_mark) VALUES
    (6501, 6501, 'Организации', 'Организации', false);
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, is_group, field_class_id, name, alias) VALUES
    (6501, 6501, 6501, false, 1, 'УУИД', 'УУИД'),
    (6502, 6501, 6501, false, 1, 'Наименование', 'Наименование'),
    (6503, 6501, 6501, false, 1, 'ИНН', 'ИНН');
INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES
    (6501, 1, NULL), (6502, 1, NULL), (6503, 1, NULL);
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (6501, 'CSV организации: выгрузка', 6501, 6501, 6501),
    (6502, 'CSV организации: загрузка', 6501, 6501, 6501);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
                                                    is_export_rule, replace_existing) VALUES
    (6501, 'Организации', 6501, 6501, 6501, true, true),
    (6502, 'Организации', 6502, 6501, 6501, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
                                                   perform_search, is_group) VALUES
    (6501, 'Наименование', 6501, 6502, 6502, false, false), (6502, 'ИНН', 6501, 6503, 6503, false, false),
    (6503, 'Наименование', 6502, 6502, 6502, true, false), (6504, 'ИНН', 6502, 6503, 6503, false, false),
    (6505, 'УУИД', 6502, 6501, 6501, false, false);
INSERT INTO s_content.dict_exchange_regulations (id, name) VALUES (6501, 'Загрузка организаций из CSV');
INSERT INTO s_content.part_regulation_rules (link, protocol_id) VALUES (6501, 6502);
INSERT INTO s_content.dict_exchange_participants (id, name) VALUES (6501, 'Демонстрационный поставщик');
INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias, is_group, abbreviation) VALUES
    (6501, 'Организации', 'Организации', 'Организации', false, 'ОРГ');
