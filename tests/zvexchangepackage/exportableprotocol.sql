-- The demo protocol "Обмен номенклатурой" made exportable for the exchange
-- procedure's tests. As the demo has it, its goods rule selects only the
-- record ids while its search field "Наименование" must be among the
-- exported columns, and its group "Реквизиты товара" is read as a table
-- part without a query; the export stops at either ("Не найдено поле
-- поиска ...", "Ошибка выполнения запроса"); and the version 2.1 writer
-- names a property's element after the field rule's name, so that names
-- with blanks ("Наименование товара") make a file no XML reader opens. Here
-- the rule selects the fields its properties read, the price stands beside
-- the name and the field rules are named by their tags.
UPDATE s_content.dict_entity_conversion_rules
   SET export_query = 'SELECT Номенклатура.Код, Номенклатура.Наименование, Номенклатура.Цена FROM Справочник.Номенклатура AS Номенклатура'
 WHERE id = 1;
UPDATE s_content.dict_field_conversion_rules SET parent_id = NULL WHERE id = 2;
DELETE FROM s_content.dict_field_conversion_rules WHERE id = 5;
UPDATE s_content.dict_field_conversion_rules SET name = tag_name WHERE tag_name <> '' AND parent_conversion_rule_id IN (1, 2);
