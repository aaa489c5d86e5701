-- The demo project, applied on top of the platform script: a small stock
-- keeping application with its metadata (module 2, the project package),
-- its content tables, users, a role with rights, options and a functional
-- feature. Used by the tests and by the run command.
--
-- The content tables are written here in exactly the form the schema
-- generator gives them (sequence, id and uuid columns on the system
-- domains, link columns with their foreign keys, history triggers); once
-- the generator exists they can come from it instead.
--
-- One transaction: a failure leaves the database as the platform script
-- left it.

-- psql (which applies the script, also when a clean database is restored
-- from it) stops at the first error and reports the failure.
\set ON_ERROR_STOP on
SET client_encoding = 'UTF8';
SET client_min_messages = warning;

BEGIN;

DO $check$
BEGIN
    IF to_regnamespace('s_meta') IS NULL THEN
        RAISE EXCEPTION 'The platform script has not been applied to database "%"', current_database();
    END IF;
    IF EXISTS (SELECT 1 FROM s_meta.t_table WHERE alias = 'Номенклатура') THEN
        RAISE EXCEPTION 'The demo project is already in database "%". Nothing was changed.', current_database()
            USING ERRCODE = 'unique_violation';
    END IF;
END
$check$;

-- ---------------------------------------------------------------------------
-- Metadata (editing metabase; published at the end)
-- ---------------------------------------------------------------------------

-- Dictionaries, a function table, a part table and a register. Ids follow
-- the order in which the content tables can be made (a table after those
-- it links to).
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                            write_history, write_version, purpose, view_order) VALUES
    (1001, 2, 1, 'Пользователи', 'dict_users', 'Пользователи', 'dict_users', true, false, '', 1),
    (1002, 2, 1, 'Организации', 'dict_organizations', 'Организации', 'dict_organizations', true, false, '', 2),
    (1003, 2, 1, 'Номенклатура', 'dict_goods', 'Номенклатура', 'dict_goods', true, false, 'hierarchical', 3),
    (1004, 2, 1, 'Склады', 'dict_stores', 'Склады', 'dict_stores', false, false, '', 4),
    (1005, 2, 1, 'АктивныеПользователи', 'dict_active_users', 'Активные пользователи', 'dict_active_users', false, true, '', 5),
    (1006, 2, 2, 'Заказы', 'func_orders', 'Заказы покупателей', 'func_orders', true, false, 'performscommit', 6),
    (1007, 2, 4, 'СтрокиЗаказа', 'part_order_lines', 'Строки заказа', 'part_order_lines', false, false, '', 7),
    (1008, 2, 3, 'ОстаткиТоваров', 'reg_stock', 'Остатки товаров', 'reg_stock', false, false, '', 8),
    (1010, 2, 1, 'ПодсистемыМеню', 'dict_menu_subsystems', 'Подсистемы меню', 'dict_menu_subsystems', false, false, '', 10);

-- A linked type per table that others link to.
INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1101, 2, 26, 1001, 'СсылкаНаПользователи', 'link', 'Ссылка на пользователя', 'bigint'),
    (1102, 2, 26, 1002, 'СсылкаНаОрганизации', 'link', 'Ссылка на организацию', 'bigint'),
    (1103, 2, 26, 1003, 'СсылкаНаНоменклатура', 'link', 'Ссылка на номенклатуру', 'bigint'),
    (1104, 2, 26, 1004, 'СсылкаНаСклады', 'link', 'Ссылка на склад', 'bigint'),
    (1106, 2, 26, 1006, 'СсылкаНаЗаказы', 'link', 'Ссылка на заказ', 'bigint');

-- ---- a complex common type ------------------------------------------------------
-- "Объект учёта": a value that is an organisation or goods; the complex-type
-- field editor offers the two member types.
INSERT INTO s_meta.t_type (id, module_id, base_type_id, alias, name_short, name_full, db_type) VALUES
    (1120, 2, 28, 'ОбъектУчета', 'accounting_object', 'Объект учёта', 'bigint');
INSERT INTO s_meta.t_complex_type (id, module_id, parent_type_id, type_id, type_order) VALUES
    (1121, 2, 1120, 1102, 1),
    (1122, 2, 1120, 1103, 2);
-- ---- end of the complex common type ---------------------------------------------

-- Fields. Types: 3 system link (an id without a foreign key), 10 text,
-- 11 short name, 15 integer, 17 money, 18 boolean, 19 date, 20 time,
-- 21 timestamp. Field kinds: 1 field, 2 read-only field, 3 system.
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, necessary_field, unique_field, for_text_search, purpose, view_order,
                                  delete_action) VALUES
    (2001, 2, 1001, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, true, '', 1, ''),
    (2002, 2, 1001, 11, 1, 'Логин', 'login', 'Логин', false, true, true, false, '', 2, ''),
    (2003, 2, 1001, 18, 1, 'Администратор', 'is_admin', 'Администратор', false, false, false, false, '', 3, ''),
    (2004, 2, 1001, 10, 4, 'Пароль', 'password_hash', 'Хеш пароля', false, false, false, false, '', 4, ''),
    (2005, 2, 1001, 11, 4, 'Соль', 'salt', 'Соль пароля', false, false, false, false, '', 5, ''),
    (2006, 2, 1001, 21, 1, 'АктивенС', 'active_from', 'Активен с', false, false, false, false, '', 6, ''),
    (2007, 2, 1001, 21, 1, 'АктивенПо', 'active_till', 'Активен по', false, false, false, false, '', 7, ''),
    (2011, 2, 1002, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, true, '', 1, ''),
    (2012, 2, 1002, 11, 1, 'ИНН', 'inn', 'ИНН', false, false, true, false, '', 2, ''),
    (2021, 2, 1003, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, true, '', 1, ''),
    (2022, 2, 1003, 1103, 1, 'Родитель', 'parent', 'Родитель', false, false, false, false, '', 2, 'CASCADE'),
    (2023, 2, 1003, 17, 1, 'Цена', 'price', 'Цена', false, false, false, false, '', 3, ''),
    (2024, 2, 1003, 18, 1, 'ЭтоГруппа', 'is_group', 'Это группа', false, false, false, false, '', 4, ''),
    (2031, 2, 1004, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, false, '', 1, ''),
    (2041, 2, 1005, 1101, 1, 'Пользователь', 'user_id', 'Пользователь', false, true, false, false, '', 1, 'CASCADE'),
    (2042, 2, 1005, 11, 1, 'ИмяУзла', 'host_name', 'Имя узла', false, false, false, false, '', 2, ''),
    (2043, 2, 1005, 11, 1, 'Наименование', 'name', 'Пользователь системы', true, false, false, false, '', 3, ''),
    (2044, 2, 1005, 11, 1, 'АдресУзла', 'host_address', 'Адрес узла', false, false, false, false, '', 4, ''),
    (2045, 2, 1005, 21, 2, 'ВремяПоследнегоОбновления', 'last_update', 'Время последнего обновления', false, false, false, false, '', 5, ''),
    (2046, 2, 1005, 21, 1, 'ВремяОтключения', 'disconnect_time', 'Время отключения', false, false, false, false, '', 6, ''),
    (2047, 2, 1005, 10, 1, 'СообщениеДляУведомления', 'notify_message', 'Сообщение для уведомления', false, false, false, false, '', 7, ''),
    (2048, 2, 1005, 20, 1, 'ПредупредитьЗа', 'warn_before', 'Предупредить за', false, false, false, false, '', 8, ''),
    (2049, 2, 1005, 10, 1, 'ТекстПредупреждения', 'warning_text', 'Текст предупреждения', false, false, false, false, '', 9, ''),
    (2050, 2, 1005, 21, 1, 'ВремяУведомления', 'notify_time', 'Время уведомления', false, false, false, false, '', 10, ''),
    (2051, 2, 1006, 11, 1, 'Номер', 'number', 'Номер', true, true, false, false, '', 1, ''),
    (2052, 2, 1006, 19, 1, 'Дата', 'order_date', 'Дата', false, true, false, false, '', 2, ''),
    (2053, 2, 1006, 1102, 1, 'Организация', 'organization', 'Организация', false, true, false, false, '', 3, ''),
    (2054, 2, 1006, 18, 2, 'Проведен', 'committed', 'Проведен', false, false, false, false, '', 4, ''),
    (2061, 2, 1007, 1106, 3, 'Ссылка', 'link', 'Заказ', false, true, false, false, '', 0, 'CASCADE'),
    (2062, 2, 1007, 15, 2, 'ПорядковыйНомер', 'serialNumber', 'Номер строки', false, false, false, false, '', 1, ''),
    (2063, 2, 1007, 1103, 1, 'Номенклатура', 'goods', 'Номенклатура', true, true, false, false, '', 2, ''),
    (2064, 2, 1007, 15, 1, 'Количество', 'quantity', 'Количество', false, true, false, false, '', 3, ''),
    (2065, 2, 1007, 17, 1, 'Цена', 'price', 'Цена', false, false, false, false, '', 4, ''),
    (2071, 2, 1008, 1104, 1, 'Склад', 'store', 'Склад', false, true, false, false, 'dimension', 1, ''),
    (2072, 2, 1008, 1103, 1, 'Номенклатура', 'goods', 'Номенклатура', true, true, false, false, 'dimension', 2, ''),
    (2073, 2, 1008, 15, 1, 'Количество', 'quantity', 'Количество', false, false, false, false, 'value', 3, ''),
    (2074, 2, 1008, 1106, 2, 'Регистратор', 'registrar', 'Регистратор', false, false, false, false, '', 4, 'CASCADE'),
    (2091, 2, 1010, 11, 1, 'ПсевдонимПодсистемы', 'subsystem_alias', 'Псевдоним подсистемы', true, true, false, false, '', 1, ''),
    (2092, 2, 1010, 11, 1, 'Продукт', 'product', 'Продукт', false, false, false, false, '', 2, ''),
    (2093, 2, 1010, 3, 1, 'Роль', 'role_id', 'Роль', false, false, false, false, '', 3, '');

-- A register row is unique per store and goods.
UPDATE s_meta.t_table_field SET unique_field = true, properties = 'uniqueFieldGroups:stockkey_useUniqueFieldGroupsInDb'
 WHERE id IN (2071, 2072);

INSERT INTO s_meta.t_table_field_group (id, module_id, table_id, alias, name_full, view_order) VALUES
    (2501, 2, 1003, 'Основное', 'Основное', 1);
UPDATE s_meta.t_table_field SET table_field_group_id = 2501 WHERE id IN (2021, 2023);

-- The part table belongs to the orders through its "link" field; the
-- orders commit into the stock register.
UPDATE s_meta.t_table SET link_field_id = 2061 WHERE id = 1007;
INSERT INTO s_meta.t_table_table (module_id, parent_table_id, table_id, view_order) VALUES (2, 1006, 1008, 1);

INSERT INTO s_meta.t_table_default_field (id, module_id, table_id, uuid, name_full, for_insert) VALUES
    (2601, 2, 1004, 'b6f0a2d4-0c61-4b1e-9f44-2d1b5b0c0001', 'Основной склад', true);

INSERT INTO s_meta.t_table_index (id, module_id, table_id, name_short, description, access_method) VALUES
    (2701, 2, 1006, 'idx_orders_date', 'Заказы по дате', 'btree');
INSERT INTO s_meta.t_table_index_field (module_id, table_index_id, table_field_id, view_order, sort_direction) VALUES
    (2, 2701, 2052, 1, 'DESC');

INSERT INTO s_meta.t_table_filter (module_id, table_id, value_query, value_query_comment, resettable, use_in_data_units) VALUES
    (2, 1003, 'Номенклатура.ЭтоГруппа = FALSE', 'Только элементы', true, false);
INSERT INTO s_meta.t_table_field_filter (module_id, table_field_id, expression_table_field_id, value_query,
                                         value_query_comment, operator, is_default) VALUES
    (2, 2063, 2024, 'FALSE', 'Без групп', '=', true);

-- A procedure and a report.
INSERT INTO s_meta.t_procedure (id, module_id, name_short, name_full, description, image) VALUES
    (3001, 2, 'ПересчетОстатков', 'Пересчет остатков', 'Пересчитывает остатки по проведенным заказам', 'menu/play');
-- The procedures the mail daemon runs around a journal message (scripts in
-- qtscripts/business/Процедура.<alias>.js): attachments and attributes of an
-- outgoing message, the answer to an incoming one, and events when a
-- delivery is confirmed or times out.
INSERT INTO s_meta.t_procedure (id, module_id, name_short, name_full, description) VALUES
    (3011, 2, 'PrepareOutgoingMessage', 'Подготовка исходящего сообщения', 'Вложения и дополнительные атрибуты сообщения'),
    (3012, 2, 'ProcessIncomingMessage', 'Обработка входящего сообщения', 'Ответ на принятое сообщение'),
    (3013, 2, 'ProcessOutgoingConfirmation', 'Подтверждение доставки', 'Событие о доставленном сообщении'),
    (3014, 2, 'ProcessDeliveryTimeExceed', 'Сообщение не доставлено', 'Событие о недоставленном сообщении');
INSERT INTO s_meta.t_report (id, module_id, name_short, name_full, description) VALUES
    (3101, 2, 'ОтчетОстатки', 'Остатки товаров', 'Остатки товаров по складам');

-- A subscription run by the application, on the orders.
INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full, script_name, script_text, create_trigger) VALUES
    (3201, 2, 5, 'checkOrderNumber', 'Проверка номера заказа', 'checkOrderNumber', '', false);
INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id, view_order) VALUES (2, 3201, 1006, 0);

-- The menu: a root subsystem with two sections.
INSERT INTO s_meta.t_subsystem (id, module_id, name_short, name_full, view_order) VALUES
    (4001, 2, 'Главная', 'Главное меню', 0),
    (4002, 2, 'Справочники', 'Справочники', 1),
    (4003, 2, 'Склад', 'Склад', 2);
INSERT INTO s_meta.t_subsystem_structure (module_id, subsystem_id, childsubsystem_id, table_id, procedure_id, report_id,
                                          caption, menu_caption, view_order) VALUES
    (2, 4001, 4002, NULL, NULL, NULL, 'Справочники', 'Справочники', 1),
    (2, 4001, 4003, NULL, NULL, NULL, 'Склад', 'Склад', 2),
    (2, 4002, NULL, 1002, NULL, NULL, 'Организации', 'Организации', 1),
    (2, 4002, NULL, 1003, NULL, NULL, 'Номенклатура', 'Номенклатура', 2),
    (2, 4002, NULL, 1004, NULL, NULL, 'Склады', 'Склады', 3),
    (2, 4002, NULL, 1001, NULL, NULL, 'Пользователи', 'Пользователи', 4),
    (2, 4003, NULL, 1006, NULL, NULL, 'Заказы', 'Заказы покупателей', 1),
    (2, 4003, NULL, 1008, NULL, NULL, 'Остатки', 'Остатки товаров', 2),
    (2, 4003, NULL, NULL, 3001, NULL, 'Пересчет', 'Пересчет остатков', 3),
    (2, 4003, NULL, NULL, NULL, 3101, 'Отчет', 'Остатки товаров', 4);
UPDATE s_meta.t_project_settings SET menu_subsystem_id = 4001;

-- Options and a functional feature.
INSERT INTO s_meta.t_option (id, module_id, type_id, alias, name_full, default_value, is_const, is_system) VALUES
    (5001, 2, 15, 'ТаймаутОбновленияАктивныеПользователи', 'Период проверки активных пользователей, мс', '60000', false, true),
    (5002, 2, 18, 'ЗапрещенаОдновременнаяАвторизация', 'Запретить вход одного пользователя с двух узлов', 'false', false, true),
    (5003, 2, 11, 'ВалютаУчета', 'Валюта учета', 'RUB', true, false),
    -- Login: the list of logins shown or hidden, and the login server's
    -- name and port in the command protocol and the clients' name pattern
    -- (empty or 0: "LoginServer", 3103, "LoginClient*").
    (5004, 2, 18, 'СкрыватьСписокПользователей', 'Скрывать список пользователей при входе', 'false', false, true),
    (5005, 2, 11, 'ИмяСервераАвторизации', 'Имя сервера авторизации', '', false, true),
    (5006, 2, 15, 'ПортСервераАвторизации', 'Порт сервера авторизации', '0', false, true),
    (5007, 2, 11, 'ИмяКлиентаАвторизации', 'Имя клиента авторизации', '', false, true);
INSERT INTO s_meta.t_functional_feature (id, module_id, name_short, name_full, description, use_access_rights, default_value) VALUES
    (5101, 2, 'ИспользоватьСклады', 'Использовать склады', 'Учет остатков по складам', true, true);
INSERT INTO s_meta.t_functional_feature_structure (module_id, functional_feature_id, subsystem_id, view_order) VALUES
    (2, 5101, 4003, 1);
INSERT INTO s_meta.t_functional_feature_structure (module_id, functional_feature_id, table_id, view_order) VALUES
    (2, 5101, 1004, 2);

-- ---------------------------------------------------------------------------
-- Business-logic demo: the suppliers dictionary with a contacts part table,
-- written through the record flow by the storekeeper; its business script,
-- object script and a subscription lie in qtscripts of this storage.
-- ---------------------------------------------------------------------------
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                            write_history, write_version, purpose, view_order) VALUES
    (1051, 2, 1, 'Поставщики', 'dict_suppliers', 'Поставщики', 'dict_suppliers', true, false, '', 11),
    (1052, 2, 4, 'КонтактыПоставщика', 'part_supplier_contacts', 'Контакты поставщика', 'part_supplier_contacts',
     false, false, '', 12);
INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1151, 2, 26, 1051, 'СсылкаНаПоставщики', 'link', 'Ссылка на поставщика', 'bigint');
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, necessary_field, unique_field, for_text_search, purpose, view_order,
                                  delete_action) VALUES
    (2151, 2, 1051, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, false, '', 1, ''),
    (2152, 2, 1051, 11, 1, 'ИНН', 'inn', 'ИНН', false, false, false, false, '', 2, ''),
    (2153, 2, 1051, 15, 1, 'Рейтинг', 'rating', 'Рейтинг', false, false, false, false, '', 3, ''),
    (2154, 2, 1051, 18, 1, 'Зафиксирован', 'committed', 'Зафиксирован', false, false, false, false, '', 4, ''),
    (2155, 2, 1051, 10, 1, 'Примечание', 'note', 'Примечание', false, false, false, false, '', 5, ''),
    (2156, 2, 1052, 1151, 3, 'Ссылка', 'link', 'Поставщик', false, true, false, false, '', 0, 'CASCADE'),
    (2157, 2, 1052, 11, 1, 'Контакт', 'contact', 'Контакт', true, false, false, false, '', 1, ''),
    (2158, 2, 1052, 11, 1, 'Телефон', 'phone', 'Телефон', false, false, false, false, '', 2, '');
UPDATE s_meta.t_table SET link_field_id = 2156 WHERE id = 1052;
INSERT INTO s_meta.t_table_field_group (id, module_id, table_id, alias, name_full, view_order) VALUES
    (2551, 2, 1051, 'Реквизиты', 'Реквизиты', 1),
    (2552, 2, 1051, 'Оценка', 'Оценка', 2);
UPDATE s_meta.t_table_field SET table_field_group_id = 2551 WHERE id IN (2151, 2152);
UPDATE s_meta.t_table_field SET table_field_group_id = 2552 WHERE id IN (2153, 2155);
INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full, script_name,
                                   script_text, create_trigger) VALUES
    (3251, 2, 5, 'checkSupplier', 'Проверка поставщика', 'checkSupplier', '', false);
INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id, view_order) VALUES (2, 3251, 1051, 0);

-- Field editors: spell checking of text fields (off until switched on).
INSERT INTO s_meta.t_functional_feature (id, module_id, name_short, name_full, description, use_access_rights, default_value) VALUES
    (5411, 2, 'RunSpellCheck', 'Проверка орфографии', 'Проверка орфографии в текстовых полях', false, false);

-- ---- Script module checks: hierarchy codes and universal storage ----------
-- A rubricator whose records compute their codes by hierarchy, a
-- measurement dictionary whose scripts split input formats and render
-- views, the universal storage settings that name a measurement, and a
-- table of measured things whose attributes "Длина" and "Масса" keep their
-- setting ("УХ_Н_"), value ("УХ_З_") and view ("УХ_П_").
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                            write_history, write_version, purpose, view_order) VALUES
    (1061, 2, 1, 'Рубрикатор', 'dict_rubricator', 'Рубрикатор', 'dict_rubricator', false, false,
     'hierarchical_calcCodesByHierarchy_codeField:Шифр', 61),
    (1062, 2, 1, 'Размерности', 'dict_measurements', 'Размерности', 'dict_measurements', false, false, '', 62),
    (1063, 2, 1, 'НастройкиУниверсальногоХранилища', 'dict_us_settings', 'Настройки универсального хранилища',
     'dict_us_settings', false, false, '', 63),
    (1064, 2, 1, 'ИзмеряемыеОбъекты', 'dict_measured_objects', 'Измеряемые объекты', 'dict_measured_objects',
     false, false, '', 64);
INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1162, 2, 26, 1062, 'СсылкаНаРазмерности', 'link', 'Ссылка на размерность', 'bigint'),
    (1163, 2, 26, 1063, 'СсылкаНаНастройкиУниверсальногоХранилища', 'link', 'Ссылка на настройку хранилища', 'bigint');
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, necessary_field, unique_field, for_text_search, purpose, view_order,
                                  delete_action) VALUES
    (2161, 2, 1061, 11, 1, 'Наименование', 'name', 'Наименование', true, false, false, false, '', 1, ''),
    (2162, 2, 1061, 15, 1, 'ИдентификаторРодительскойЗаписи', 'parent_id', 'Родитель', false, false, false, false, '', 2, ''),
    (2163, 2, 1061, 11, 1, 'Шифр', 'code', 'Шифр', false, false, false, false, '', 3, ''),
    (2164, 2, 1061, 10, 1, 'КодыПоИерархии', 'codes', 'Коды по иерархии', false, false, false, false, '', 4, ''),
    (2171, 2, 1062, 11, 1, 'Наименование', 'name', 'Наименование', true, false, false, false, '', 1, ''),
    (2172, 2, 1062, 27, 1, 'Скрипт', 'script', 'Скрипт', false, false, false, false, '', 2, ''),
    (2176, 2, 1063, 11, 1, 'Наименование', 'name', 'Наименование', true, false, false, false, '', 1, ''),
    (2177, 2, 1063, 11, 1, 'Алиас', 'alias', 'Алиас', false, false, true, false, '', 2, ''),
    (2178, 2, 1063, 1162, 1, 'Размерность', 'measurement', 'Размерность', false, false, false, false, '', 3, ''),
    (2179, 2, 1063, 10, 1, 'ФорматВвода', 'input_format', 'Формат ввода', false, false, false, false, '', 4, ''),
    (2180, 2, 1063, 10, 1, 'ФорматВывода', 'output_format', 'Формат вывода', false, false, false, false, '', 5, ''),
    (2181, 2, 1064, 11, 1, 'Наименование', 'name', 'Наименование', true, false, false, false, '', 1, ''),
    (2182, 2, 1064, 1163, 1, 'УХ_Н_Длина', 'us_setting_length', 'Настройка длины', false, false, false, false, '', 2, ''),
    (2183, 2, 1064, 10, 1, 'УХ_З_Длина', 'us_value_length', 'Значение длины', false, false, false, false, '', 3, ''),
    (2184, 2, 1064, 10, 1, 'УХ_П_Длина', 'us_view_length', 'Длина', false, false, false, false, '', 4, ''),
    (2185, 2, 1064, 1163, 1, 'УХ_Н_Масса', 'us_setting_mass', 'Настройка массы', false, false, false, false, '', 5, ''),
    (2186, 2, 1064, 10, 1, 'УХ_З_Масса', 'us_value_mass', 'Значение массы', false, false, false, false, '', 6, ''),
    (2187, 2, 1064, 10, 1, 'УХ_П_Масса', 'us_view_mass', 'Масса', false, false, false, false, '', 7, '');
-- ---- end of the script module checks' metadata ------------------------------

-- ---- Form data source checks: a hierarchical catalogue ---------------------
-- A dictionary with the fields by which forms recognise a hierarchy
-- ("ИдентификаторРодительскойЗаписи", "ПризнакГруппы"), deletion marks,
-- serial numbers and a record version; its changes are announced to the
-- other connections ("VersionChanged").
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                            write_history, write_version, purpose, view_order) VALUES
    (1065, 2, 1, 'КаталогТоваров', 'dict_catalogue', 'Каталог товаров', 'dict_catalogue', false, true,
     'hierarchical', 65);
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, necessary_field, unique_field, for_text_search, purpose, view_order,
                                  delete_action) VALUES
    (2191, 2, 1065, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, false, '', 1, ''),
    (2192, 2, 1065, 15, 1, 'ИдентификаторРодительскойЗаписи', 'parent_id', 'Группа', false, false, false, false, '', 2, ''),
    (2193, 2, 1065, 18, 1, 'ПризнакГруппы', 'is_group', 'Группа', false, false, false, false, '', 3, ''),
    (2194, 2, 1065, 18, 1, 'ПометкаУдаления', 'deletion_mark', 'Пометка удаления', false, false, false, false, '', 4, ''),
    (2195, 2, 1065, 15, 2, 'ПорядковыйНомер', 'serial_number', 'Порядковый номер', false, false, false, false, '', 5, ''),
    (2196, 2, 1065, 21, 2, 'Версия', 'version_stamp', 'Версия записи', false, false, false, false, '', 6, ''),
    (2197, 2, 1065, 17, 1, 'Цена', 'price', 'Цена', false, false, false, false, '', 7, '');
-- ---- end of the form data source checks' metadata ---------------------------

-- ---- Exchange checks: deliveries with a complex field, a file and a virtual part --
-- "Поставки" (deliveries): the counterpart is an organisation or goods (the
-- complex common type "ОбъектУчета": one column per component), the
-- document a file among the uploads, the lines (part "СтрокиПоставки") name
-- goods. The goods see those lines as their virtual part
-- "ПоставкиНоменклатуры" (rows of the lines whose goods field names them).
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                            write_history, write_version, purpose, view_order) VALUES
    (1091, 2, 1, 'Поставки', 'dict_deliveries', 'Поставки', 'dict_deliveries', false, false, '', 91),
    (1092, 2, 4, 'СтрокиПоставки', 'part_delivery_lines', 'Строки поставки', 'part_delivery_lines', false, false, '', 92),
    (1093, 2, 5, 'ПоставкиНоменклатуры', 'virt_goods_deliveries', 'Поставки номенклатуры', 'virt_goods_deliveries',
     false, false, '', 93);
INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1191, 2, 26, 1091, 'СсылкаНаПоставки', 'link', 'Ссылка на поставку', 'bigint'),
    (1192, 2, 27, 104, 'ФайлЗагрузки', 'file', 'Файл среди загрузок', 'bigint');
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, necessary_field, unique_field, for_text_search, purpose, view_order,
                                  delete_action) VALUES
    (2961, 2, 1091, 11, 1, 'Наименование', 'name', 'Наименование', true, true, false, false, '', 1, ''),
    (2962, 2, 1091, 1120, 1, 'Контрагент', 'counterpart', 'Контрагент', false, false, false, false, '', 2, ''),
    (2963, 2, 1091, 1192, 1, 'Документ', 'document', 'Документ', false, false, false, false, '', 3, 'SET NULL'),
    (2964, 2, 1092, 1191, 3, 'Ссылка', 'link', 'Поставка', false, true, false, false, '', 0, 'CASCADE'),
    (2965, 2, 1092, 1103, 1, 'Номенклатура', 'goods', 'Номенклатура', true, true, false, false, '', 1, ''),
    (2966, 2, 1092, 15, 1, 'Количество', 'quantity', 'Количество', false, false, false, false, '', 2, ''),
    (2967, 2, 1093, 1103, 3, 'Ссылка', 'link', 'Номенклатура', false, false, false, false, '', 0, '');
UPDATE s_meta.t_table SET link_field_id = 2964 WHERE id = 1092;
UPDATE s_meta.t_table SET link_field_id = 2965 WHERE id = 1093;
-- ---- end of the exchange checks' metadata -------------------------------------

-- ---- Mail journals and the options of the mail daemon and the update client --
-- The inbox and outbox journals that the mail daemon reads and writes (the
-- letter after "Сетевой" in the two address fields is the Latin A), the
-- options of the daemon's server and clients, and those of the update
-- client. The daemon's server listens on 127.0.0.1 in the demo.
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                            write_history, write_version, purpose, view_order) VALUES
    (1081, 2, 1, 'ЖурналВходящихСообщений', 'dict_mail_inbox', 'Журнал входящих сообщений', 'dict_mail_inbox',
     false, false, '', 81),
    (1082, 2, 1, 'ЖурналИсходящихСообщений', 'dict_mail_outbox', 'Журнал исходящих сообщений', 'dict_mail_outbox',
     false, false, '', 82);
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, necessary_field, unique_field, for_text_search, purpose, view_order,
                                  delete_action) VALUES
    (2801, 2, 1081, 11, 1, 'УУИДСообщения', 'message_uuid', 'УУИД сообщения', false, false, false, false, '', 1, ''),
    (2802, 2, 1081, 11, 1, 'НаименованиеСообщения', 'message_name', 'Наименование сообщения', true, false, false, false, '', 2, ''),
    (2803, 2, 1081, 11, 1, 'НаименованиеТаблицыДокумента', 'document_table', 'Таблица документа', false, false, false, false, '', 3, ''),
    (2804, 2, 1081, 10, 1, 'ДанныеСообщения', 'message_data', 'Данные сообщения', false, false, false, false, '', 4, ''),
    (2805, 2, 1081, 11, 1, 'Отправитель', 'sender', 'Отправитель', false, false, false, false, '', 5, ''),
    (2806, 2, 1081, 11, 1, 'СетевойAдресОтправителя', 'sender_address', 'Сетевой адрес отправителя', false, false, false, false, '', 6, ''),
    (2807, 2, 1081, 11, 1, 'Получатель', 'receiver', 'Получатель', false, false, false, false, '', 7, ''),
    (2808, 2, 1081, 11, 1, 'СетевойAдресПолучателя', 'receiver_address', 'Сетевой адрес получателя', false, false, false, false, '', 8, ''),
    (2809, 2, 1081, 21, 1, 'ВремяНачалаОбработки', 'processing_start', 'Время начала обработки', false, false, false, false, '', 9, ''),
    (2810, 2, 1081, 21, 1, 'ВремяЗавершенияОбработки', 'processing_end', 'Время завершения обработки', false, false, false, false, '', 10, ''),
    (2811, 2, 1081, 18, 1, 'ПризнакПолучения', 'received', 'Получено', false, false, false, false, '', 11, ''),
    (2812, 2, 1081, 18, 1, 'ПризнакЗавершенияОбработки', 'processed', 'Обработка завершена', false, false, false, false, '', 12, ''),
    (2813, 2, 1081, 21, 1, 'Версия', 'row_version', 'Версия', false, false, false, false, '', 13, ''),
    (2814, 2, 1081, 10, 1, 'Атрибуты', 'attributes', 'Атрибуты', false, false, false, false, '', 14, ''),
    (2821, 2, 1082, 11, 1, 'УУИДСообщения', 'message_uuid', 'УУИД сообщения', false, false, false, false, '', 1, ''),
    (2822, 2, 1082, 11, 1, 'НаименованиеСообщения', 'message_name', 'Наименование сообщения', true, false, false, false, '', 2, ''),
    (2823, 2, 1082, 11, 1, 'НаименованиеТаблицыДокумента', 'document_table', 'Таблица документа', false, false, false, false, '', 3, ''),
    (2824, 2, 1082, 10, 1, 'ДанныеСообщения', 'message_data', 'Данные сообщения', false, false, false, false, '', 4, ''),
    (2825, 2, 1082, 11, 1, 'Отправитель', 'sender', 'Отправитель', false, false, false, false, '', 5, ''),
    (2826, 2, 1082, 11, 1, 'СетевойAдресОтправителя', 'sender_address', 'Сетевой адрес отправителя', false, false, false, false, '', 6, ''),
    (2827, 2, 1082, 11, 1, 'Получатель', 'receiver', 'Получатель', false, false, false, false, '', 7, ''),
    (2828, 2, 1082, 11, 1, 'СетевойAдресПолучателя', 'receiver_address', 'Сетевой адрес получателя', false, false, false, false, '', 8, ''),
    (2829, 2, 1082, 21, 1, 'ВремяНачалаОбработки', 'processing_start', 'Время начала обработки', false, false, false, false, '', 9, ''),
    (2830, 2, 1082, 21, 1, 'КрайнийСрокЗавершенияОбработки', 'processing_deadline', 'Крайний срок обработки', false, false, false, false, '', 10, ''),
    (2831, 2, 1082, 21, 1, 'ВремяЗавершенияОбработки', 'processing_end', 'Время завершения обработки', false, false, false, false, '', 11, ''),
    (2832, 2, 1082, 18, 1, 'ПризнакДоставки', 'delivered', 'Доставлено', false, false, false, false, '', 12, ''),
    (2833, 2, 1082, 18, 1, 'ПризнакЗавершенияОбработки', 'processed', 'Обработка завершена', false, false, false, false, '', 13, ''),
    (2834, 2, 1082, 21, 1, 'Версия', 'row_version', 'Версия', false, false, false, false, '', 14, ''),
    (2835, 2, 1082, 10, 1, 'Атрибуты', 'attributes', 'Атрибуты', false, false, false, false, '', 15, ''),
    (2836, 2, 1082, 10, 1, 'ДополнительныеАтрибуты', 'extra_attributes', 'Дополнительные атрибуты', false, false, false, false, '', 16, '');
INSERT INTO s_meta.t_option (id, module_id, type_id, alias, name_full, default_value, is_const, is_system) VALUES
    (5201, 2, 11, 'ИмяКлиентаПочтовогоДемона', 'Имя клиента почтового демона', 'MailDaemonClient*', false, true),
    (5202, 2, 11, 'ИмяСервераПочтовогоДемона', 'Имя сервера почтового демона', 'MailDaemon', false, true),
    (5203, 2, 11, 'АдресСервераПочтовогоДемона', 'Адрес сервера почтового демона', '127.0.0.1', false, true),
    (5204, 2, 15, 'ПортСервераПочтовогоДемона', 'Порт сервера почтового демона', '3100', false, true),
    (5205, 2, 18, 'ИспользоватьSSL', 'Защищенное соединение почтового демона', 'false', false, true),
    (5206, 2, 11, 'СертификатSSL', 'Файл сертификата почтового демона', '', false, true),
    (5207, 2, 11, 'ЗакрытыйКлючRSA', 'Файл закрытого ключа почтового демона', '', false, true),
    (5208, 2, 15, 'ПериодПроверки', 'Период проверки исходящих сообщений, мс', '1000', false, true),
    (5209, 2, 11, 'КлиентыЗапросаДанныхОбмена', 'Клиенты, которым почтовый демон выдает данные обмена (имена через запятую)', '', false, true),
    (5211, 2, 11, 'ИмяСервераОбновлений', 'Имя сервера обновлений', 'server_name', false, true),
    (5212, 2, 11, 'АдресСервераОбновлений', 'Адрес сервера обновлений', '127.0.0.1', false, true),
    (5213, 2, 15, 'ПортСервераОбновлений', 'Порт сервера обновлений', '24024', false, true),
    (5214, 2, 18, 'ИспользоватьЗащищенноеСоединение', 'Защищенное соединение с сервером обновлений', 'false', false, true);
-- ---- end of the mail journals and options -----------------------------------

DO $publish$
BEGIN
    PERFORM s_content_meta.f_sync_id_sequences('s_meta');
    PERFORM s_content_meta.f_copy_metadata();
END
$publish$;

-- ---------------------------------------------------------------------------
-- Content schema, as the schema generator makes it from the metadata
-- ---------------------------------------------------------------------------

-- A domain per type that has none yet (the platform script made those of
-- its own types).
SELECT s_content_meta.f_make_content_domains();

-- Per table, in id order (every table after those it links to), the
-- statements of the schema generator (s_content_meta.f_make_content_table).
DO $tables$
DECLARE
    t record;
BEGIN
    FOR t IN SELECT tb.id FROM s_content_meta.t_table tb
              WHERE tb.module_id = 2 AND tb.untouchable = '' ORDER BY tb.id LOOP
        PERFORM s_content_meta.f_make_content_table(t.id);
    END LOOP;
END
$tables$;

-- ---------------------------------------------------------------------------
-- Content rows
-- ---------------------------------------------------------------------------
-- No password is set: the demo runs with database authorization, and an
-- administrator gives the application users their passwords.
INSERT INTO s_content.dict_users (id, name, login, is_admin) VALUES
    (1, 'Администратор', 'admin', true),
    (2, 'Кладовщик', 'storekeeper', false);
INSERT INTO s_content.dict_menu_subsystems (subsystem_alias, product, role_id) VALUES
    ('Подсистемы.Главная', NULL, NULL);
INSERT INTO s_content.dict_organizations (id, name, inn) VALUES
    (1, 'ООО «Ромашка»', '7701000001'),
    (2, 'АО «Василёк»', '7701000002');
INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES
    (1, 'Продукты', NULL, NULL, true),
    (2, 'Чай чёрный', 1, 120.50, false),
    (3, 'Кофе молотый', 1, 450.00, false);
INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES
    (1, 'З-0001', DATE '2026-01-15', 1, true);
INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES
    (1, 1, 2, 10, 120.50),
    (1, 2, 3, 2, 450.00);
-- Deliveries: one from an organisation, one standing for goods, each with
-- lines.
INSERT INTO s_content.dict_deliveries (id, name, counterpart_1, counterpart_2) VALUES
    (1, 'П-0001', 1, NULL),
    (2, 'П-0002', NULL, 2);
INSERT INTO s_content.part_delivery_lines (link, goods, quantity) VALUES
    (1, 2, 50), (1, 3, 5), (2, 3, 7);
SELECT setval('s_content.dict_deliveries_id_seq', 2);
INSERT INTO s_content.reg_stock (store, goods, quantity, registrar) VALUES
    (1, 2, 10, 1),
    (1, 3, 2, 1);
SELECT setval('s_content.dict_users_id_seq', 2), setval('s_content.dict_organizations_id_seq', 2),
       setval('s_content.dict_goods_id_seq', 3), setval('s_content.func_orders_id_seq', 1);

-- ---- Script module checks: rows ------------------------------------------
-- Rubrics 1 (01) > 2 (02) > 3 (05), and 1 > 4; a second root 5 (10).
INSERT INTO s_content.dict_rubricator (id, name, parent_id, code) VALUES
    (1, 'Экономика', NULL, '01'), (2, 'Торговля', 1, '02'), (3, 'Оптовая торговля', 2, '05'),
    (4, 'Услуги', 1, '07'), (5, 'Производство', NULL, '10');
-- Measurement scripts: getFieldEditParts splits the input format into the
-- parts of an editor, calculateView fills the output format with the value.
-- The third measurement stores links ("arbitrary": type alias, "#", id).
INSERT INTO s_content.dict_measurements (id, name, script) VALUES
    (1, 'Метры', $js$
function getFieldEditParts() {
    var parts = [], re = /\[([^\]:]*)[^\]]*\]|[^\[]+/g, m;
    while ((m = re.exec(formatVvoda)) !== null)
        parts.push(m[1] !== undefined ? {text: m[0], isPlaceholder: true, type: 'number'} : {text: m[0], isPlaceholder: false});
    return parts;
}
function calculateView() {
    return formatVyvoda.replace('[n]', String(value));
}
$js$),
    (2, 'Килограммы', $js$
function getFieldEditParts() {
    return [{text: formatVvoda, isPlaceholder: true, type: 'number'}];
}
function calculateView() {
    return formatVyvoda.replace('[n]', String(Number(value).toFixed(1)));
}
$js$),
    (3, 'Ссылка', $js$
function getFieldEditParts() {
    return [{text: 'Объект: ', isPlaceholder: false}, {text: formatVvoda, isPlaceholder: true, type: 'arbitrary'}];
}
function calculateView() {
    return 'не используется';
}
$js$);
INSERT INTO s_content.dict_us_settings (id, name, alias, measurement, input_format, output_format) VALUES
    (1, 'Длина', 'length', 1, 'Длина [n:0:1000] м', '[n] м'),
    (2, 'Масса', 'mass', 2, '[n]', '[n] кг'),
    (3, 'Склад хранения', 'store', 3, '[ref]', '');
INSERT INTO s_content.dict_measured_objects (id, name, us_setting_length, us_value_length, us_setting_mass, us_value_mass) VALUES
    (1, 'Стол', 1, '2', 2, '30'),
    (2, 'Стул', 1, '1', 2, '5'),
    (3, 'Ящик', 1, '3', 3, 'СсылкаНаСклады#1');
SELECT setval('s_content.dict_rubricator_id_seq', 5), setval('s_content.dict_measurements_id_seq', 3),
       setval('s_content.dict_us_settings_id_seq', 3), setval('s_content.dict_measured_objects_id_seq', 3);
-- ---- end of the script module checks' rows ----------------------------------

-- ---- Form data source checks: catalogue rows ------------------------------
-- Two root groups, three groups below them and 25 goods; two names carry
-- quotes and SQL-looking text for the search checks.
INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, serial_number, price) VALUES
    (1, 'Продукты питания', NULL, true, false, 1, NULL),
    (2, 'Бытовая химия', NULL, true, false, 2, NULL),
    (3, 'Чай и кофе', 1, true, false, 1, NULL),
    (4, 'Кондитерские изделия', 1, true, false, 2, NULL),
    (5, 'Моющие средства', 2, true, false, 1, NULL),
    (6, 'Чай зелёный', 3, false, false, 1, 95.00),
    (7, 'Чай чёрный крупнолистовой', 3, false, false, 2, 120.50),
    (8, 'Кофе в зёрнах', 3, false, false, 3, 640.00),
    (9, 'Кофе растворимый', 3, false, false, 4, 310.00),
    (10, 'Какао', 3, false, true, 5, 150.00),
    (11, 'Печенье овсяное', 4, false, false, 1, 60.00),
    (12, 'Печенье O''Reilly', 4, false, false, 2, 85.00),
    (13, 'Вафли O''Rourke'' OR 1=1 -- особые', 4, false, false, 3, 99.90),
    (14, 'Зефир', 4, false, false, 4, 110.00),
    (15, 'Мармелад', 4, false, false, 5, 90.00),
    (16, 'Шоколад горький', 4, false, false, 6, 130.00),
    (17, 'Шоколад молочный', 4, false, false, 7, 125.00),
    (18, 'Пряники', 4, false, false, 8, 70.00),
    (19, 'Сахар', 1, false, false, 3, 55.00),
    (20, 'Соль', 1, false, false, 4, 20.00),
    (21, 'Мука', 1, false, false, 5, 48.00),
    (22, 'Порошок стиральный', 5, false, false, 1, 380.00),
    (23, 'Средство для посуды', 5, false, false, 2, 150.00),
    (24, 'Мыло хозяйственное', 5, false, false, 3, 35.00),
    (25, 'Средство для стёкол', 5, false, false, 4, 170.00),
    (26, 'Отбеливатель', 5, false, false, 5, 95.00),
    (27, 'Губки', 2, false, false, 2, 45.00),
    (28, 'Перчатки резиновые', 2, false, false, 3, 60.00),
    (29, 'Салфетки', 2, false, false, 4, 75.00),
    (30, 'Освежитель воздуха', 2, false, false, 5, 140.00);
SELECT setval('s_content.dict_catalogue_id_seq', 30);
-- ---- end of the form data source checks' rows -------------------------------

-- ---------------------------------------------------------------------------
-- Users and rights: the administrator has the super role; the storekeeper
-- reads the dictionaries and keeps the stock (orders of one organization:
-- the same filter limits what is read and what is changed).
-- ---------------------------------------------------------------------------
INSERT INTO s_service.access_users (id, login, name_full) VALUES
    (1, 'admin', 'Администратор'),
    (2, 'storekeeper', 'Кладовщик');
INSERT INTO s_service.access_role (id, name_full, super_role) VALUES
    (1, 'Администратор', true),
    (2, 'Кладовщик', false);
INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (1, 1), (2, 2);
INSERT INTO s_service.access_filters (id, metaquery, name_full) VALUES
    (1, 'ВЫБРАТЬ з.УУИД ИЗ Заказы з ГДЕ з.Организация = 1', 'Заказы одной организации');
INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access)
SELECT 2, a.id, NULL, e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('dict_goods'), ('dict_organizations'), ('dict_stores'), ('Справочники'), ('Склад')) e(entity)
 WHERE a.abbreviation IN ('SELECT', 'VIEW');
INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access)
SELECT 2, a.id, CASE WHEN a.abbreviation = 'SELECT' OR (a.abbreviation = 'UPDATE' AND e.entity = 'func_orders') THEN 1 END,
       e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('func_orders'), ('part_order_lines'), ('reg_stock')) e(entity)
 WHERE a.abbreviation IN ('SELECT', 'INSERT', 'UPDATE', 'VIEW', 'ADD', 'EDIT', 'COMMIT');
INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access)
SELECT 2, a.id, e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('ПересчетОстатков'), ('ОтчетОстатки'), ('ИспользоватьСклады')) e(entity)
 WHERE a.abbreviation = 'VIEW';
-- The storekeeper and the platform dictionaries: reads them all; takes and
-- releases record locks; keeps his own option values, table settings,
-- saved filters and settings (a filter on the user keeps them private);
-- writes the user log and uploads files.
INSERT INTO s_service.access_filters (id, metaquery, name_full) VALUES
    (2, 'ВЫБРАТЬ н.УУИД ИЗ НастройкиПользователей н ГДЕ н.Пользователь = #currentUserId', 'Свои настройки'),
    (3, 'ВЫБРАТЬ ф.УУИД ИЗ ПользовательскиеФильтры ф ГДЕ ф.Пользователь = #currentUserId', 'Свои фильтры'),
    (4, 'ВЫБРАТЬ н.УУИД ИЗ НастройкаТаблиц н ГДЕ н.Пользователь = #currentUserId', 'Свои настройки таблиц');
INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access)
SELECT 2, a.id, CASE WHEN a.abbreviation <> 'SELECT' OR e.entity <> 'reg_table_settings' THEN e.filter END, e.entity, true
  FROM s_service.access_actions a
  JOIN (VALUES ('reg_environment_values', 'SELECT,INSERT,UPDATE', NULL::bigint),
               ('reg_feature_values', 'SELECT', NULL),
               ('dict_open_documents', 'SELECT,INSERT,DELETE', NULL),
               ('dict_uploads', 'SELECT,INSERT,UPDATE', NULL),
               ('reg_table_settings', 'SELECT,INSERT,UPDATE', 4),
               ('dict_user_settings', 'SELECT,INSERT,UPDATE', 2),
               ('dict_user_filters', 'SELECT,INSERT,UPDATE', 3),
               ('dict_history_settings', 'SELECT', NULL),
               ('dict_object_actions', 'SELECT', NULL),
               ('dict_test_journal', 'SELECT', NULL),
               ('dict_statuses', 'SELECT', NULL),
               ('dict_status_graph', 'SELECT', NULL),
               ('dict_status_models', 'SELECT', NULL),
               ('dict_position_mapping', 'SELECT', NULL),
               ('dict_user_log', 'SELECT,INSERT', NULL),
               -- the exchange dictionaries and journal: read only
               ('dict_information_structures', 'SELECT', NULL),
               ('dict_is_entities', 'SELECT', NULL),
               ('dict_field_classes', 'SELECT', NULL),
               ('dict_field_base_types', 'SELECT', NULL),
               ('dict_is_entity_fields', 'SELECT', NULL),
               ('dict_exchange_protocols', 'SELECT', NULL),
               ('dict_entity_conversion_rules', 'SELECT', NULL),
               ('dict_field_conversion_rules', 'SELECT', NULL),
               ('dict_classifiers', 'SELECT', NULL),
               ('func_data_exchange', 'SELECT', NULL),
               ('dict_checksum_settings', 'SELECT', NULL),
               ('dict_transition_keys', 'SELECT', NULL),
               -- classifier positions and the attribute catalogue: read only
               ('location_classifiers', 'SELECT', NULL),
               ('dict_emd_attributes', 'SELECT', NULL),
               -- exchange regulations and their rules: read only
               ('dict_exchange_regulations', 'SELECT', NULL),
               ('part_regulation_rules', 'SELECT', NULL)) e(entity, actions, filter)
    ON a.abbreviation = ANY (string_to_array(e.actions, ','));
SELECT setval(pg_get_serial_sequence('s_service.access_users', 'id'), 2),
       setval(pg_get_serial_sequence('s_service.access_role', 'id'), 2),
       setval(pg_get_serial_sequence('s_service.access_filters', 'id'), 4);

-- Task scheduler: the storekeeper reads the task dictionaries of the
-- platform (the scheduler itself runs under the database account).
INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access)
SELECT 2, a.id, e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('dict_task_creation_methods'), ('dict_task_execution_methods'), ('dict_resource_indicators'),
                     ('dict_task_settings'), ('dict_task_setting_parameters'), ('dict_tasks'),
                     ('dict_task_parameters')) e(entity)
 WHERE a.abbreviation = 'SELECT';

-- Business-logic demo: the storekeeper keeps the suppliers, adds events and
-- notifications, and reads the scripts and templates dictionaries (the user
-- log and record locks are granted with the platform dictionaries above).
INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access)
SELECT 2, a.id, e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('dict_suppliers'), ('part_supplier_contacts')) e(entity)
 WHERE a.abbreviation IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'VIEW', 'ADD', 'EDIT', 'REMOVE', 'COMMIT',
                          'CANCELCOMMIT', 'EDITCOMMIT');
INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access)
SELECT 2, a.id, e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('dict_events'), ('dict_notifications')) e(entity)
 WHERE a.abbreviation IN ('SELECT', 'INSERT');
INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access)
SELECT 2, a.id, e.entity, true
  FROM s_service.access_actions a
  CROSS JOIN (VALUES ('dict_qt_scripts'), ('dict_templates'), ('dict_notification_types'), ('dict_event_types'),
                     ('dict_notification_sources')) e(entity)
 WHERE a.abbreviation = 'SELECT';

-- GUI helper: the storekeeper reads the print-form configuration, keeps his
-- own favourites, and marks his own notifications read.
INSERT INTO s_service.access_filters (id, metaquery, name_full) VALUES
    (5, 'ВЫБРАТЬ и.УУИД ИЗ Избранное и ГДЕ и.Пользователь = #currentUserId', 'Своё избранное'),
    (6, 'ВЫБРАТЬ у.УУИД ИЗ Уведомления у ГДЕ у.Получатель = #currentUserId', 'Свои уведомления');
INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access)
SELECT 2, a.id, CASE WHEN a.abbreviation <> 'SELECT' OR e.entity = 'dict_favorites' THEN e.filter END, e.entity, true
  FROM s_service.access_actions a
  JOIN (VALUES ('dict_favorites', 'SELECT,INSERT,UPDATE,DELETE', 5::bigint),
               ('dict_notifications', 'UPDATE', 6),
               ('dict_reports', 'SELECT', NULL),
               ('dict_template_types', 'SELECT', NULL),
               ('dict_print_templates', 'SELECT', NULL),
               ('dict_print_template_queries', 'SELECT', NULL),
               ('dict_print_template_params', 'SELECT', NULL),
               ('dict_print_form_mapping', 'SELECT', NULL)) e(entity, actions, filter)
    ON a.abbreviation = ANY (string_to_array(e.actions, ','));
SELECT setval(pg_get_serial_sequence('s_service.access_filters', 'id'), 6);

-- ---------------------------------------------------------------------------
-- Exchange: a database-side information structure over the demo's
-- dictionaries, an external structure, and an exchange protocol between
-- them with parameters, package information and conversion rules (the
-- dictionaries are the platform's). Field classes: 1 attribute, 2 table
-- part; base types: 1 string, 2 number, 5 boolean, 6 link.
-- ---------------------------------------------------------------------------
INSERT INTO s_content.dict_information_structures (id, uuid, name, comment) VALUES
    (1, 'c3e0f37e-0001-4c1a-9a37-000000000001', 'Демо: учет запасов', 'Справочники и заказы демонстрационного проекта'),
    (2, 'c3e0f37e-0001-4c1a-9a37-000000000002', 'Внешняя торговая система', 'Формат файлов обмена партнера');
INSERT INTO s_content.dict_is_entities (id, uuid, structure_id, name, alias, comment, deletion_mark) VALUES
    (1, 'c3e0f37e-0002-4c1a-9a37-000000000001', 1, 'Номенклатура', 'Номенклатура', 'Товары и группы', false),
    (2, 'c3e0f37e-0002-4c1a-9a37-000000000002', 1, 'Организации', 'Организации', '', false),
    (3, 'c3e0f37e-0002-4c1a-9a37-000000000003', 1, 'Склады', 'Склады', '', false),
    (4, 'c3e0f37e-0002-4c1a-9a37-000000000004', 1, 'Заказы покупателей', 'Заказы', '', false),
    (5, 'c3e0f37e-0002-4c1a-9a37-000000000005', 2, 'Товар', 'Товар', '', false),
    (6, 'c3e0f37e-0002-4c1a-9a37-000000000006', 2, 'Контрагент', 'Контрагент', '', false);
INSERT INTO s_content.dict_is_entity_fields (id, uuid, entity_id, parent_id, is_group, field_class_id, name, alias,
                                             comment, linked_field_id, format) VALUES
    (1, 'c3e0f37e-0003-4c1a-9a37-000000000001', 1, NULL, false, 1, 'Наименование', 'Наименование', '', NULL, ''),
    (2, 'c3e0f37e-0003-4c1a-9a37-000000000002', 1, NULL, false, 1, 'Родитель', 'Родитель', 'Группа товара', NULL, ''),
    (3, 'c3e0f37e-0003-4c1a-9a37-000000000003', 1, NULL, false, 1, 'Цена', 'Цена', '', NULL, '0.00'),
    (4, 'c3e0f37e-0003-4c1a-9a37-000000000004', 1, NULL, false, 1, 'Это группа', 'ЭтоГруппа', '', NULL, ''),
    (5, 'c3e0f37e-0003-4c1a-9a37-000000000005', 2, NULL, false, 1, 'Наименование', 'Наименование', '', NULL, ''),
    (6, 'c3e0f37e-0003-4c1a-9a37-000000000006', 2, NULL, false, 1, 'ИНН', 'ИНН', '', NULL, ''),
    (7, 'c3e0f37e-0003-4c1a-9a37-000000000007', 3, NULL, false, 1, 'Наименование', 'Наименование', '', NULL, ''),
    (8, 'c3e0f37e-0003-4c1a-9a37-000000000008', 4, NULL, false, 1, 'Номер', 'Номер', '', NULL, ''),
    (9, 'c3e0f37e-0003-4c1a-9a37-000000000009', 4, NULL, false, 1, 'Дата', 'Дата', '', NULL, 'dd.MM.yyyy'),
    (10, 'c3e0f37e-0003-4c1a-9a37-000000000010', 4, NULL, false, 1, 'Организация', 'Организация', '', 5, ''),
    (11, 'c3e0f37e-0003-4c1a-9a37-000000000011', 4, NULL, true, 2, 'Строки заказа', 'СтрокиЗаказа', '', NULL, ''),
    (12, 'c3e0f37e-0003-4c1a-9a37-000000000012', 4, 11, false, 1, 'Номенклатура', 'Номенклатура', '', NULL, ''),
    (13, 'c3e0f37e-0003-4c1a-9a37-000000000013', 4, 11, false, 1, 'Количество', 'Количество', '', NULL, ''),
    (14, 'c3e0f37e-0003-4c1a-9a37-000000000014', 4, 11, false, 1, 'Цена', 'Цена', '', NULL, '0.00'),
    (15, 'c3e0f37e-0003-4c1a-9a37-000000000015', 5, NULL, false, 1, 'Наименование', 'Наименование', '', NULL, ''),
    (16, 'c3e0f37e-0003-4c1a-9a37-000000000016', 5, NULL, false, 1, 'Артикул', 'Артикул', '', NULL, ''),
    (17, 'c3e0f37e-0003-4c1a-9a37-000000000017', 5, NULL, false, 1, 'Цена', 'Цена', '', NULL, ''),
    (18, 'c3e0f37e-0003-4c1a-9a37-000000000018', 6, NULL, false, 1, 'Наименование', 'Наименование', '', NULL, ''),
    (19, 'c3e0f37e-0003-4c1a-9a37-000000000019', 6, NULL, false, 1, 'ИНН', 'ИНН', '', NULL, '');
-- A field's structure ("Ис") is its entity's.
UPDATE s_content.dict_is_entity_fields f SET structure_id = e.structure_id
  FROM s_content.dict_is_entities e WHERE e.id = f.entity_id;
INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES
    (1, 1, NULL), (2, 6, 1), (3, 2, NULL), (4, 5, NULL), (5, 1, NULL), (6, 1, NULL), (7, 1, NULL), (8, 1, NULL),
    (10, 6, 2), (12, 6, 1), (13, 2, NULL), (14, 2, NULL), (15, 1, NULL), (16, 1, NULL), (17, 2, NULL),
    (18, 1, NULL), (19, 1, NULL);

INSERT INTO s_content.dict_exchange_protocols (id, uuid, name, comment, xsd_schema, db_structure_id, external_structure_id,
                                               add_rules_to_file, text_fields_to_base64, before_export, before_import,
                                               after_export, after_import, file_name_script, file_name_template,
                                               archived, calc_hash, abbreviation, parent_id, is_group) VALUES
    (1, 'd4e0f37e-0001-4c1a-9a37-000000000001', 'Обмен номенклатурой', 'Товары и контрагенты с партнером',
     E'<?xml version="1.0" encoding="UTF-8"?>\n<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">\n'
     '  <xs:complexType name="anyContent">\n'
     '    <xs:sequence><xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>\n'
     '    <xs:anyAttribute processContents="skip"/>\n'
     '  </xs:complexType>\n'
     '  <xs:element name="root">\n'
     '    <xs:complexType>\n'
     '      <xs:sequence>\n'
     '        <xs:element name="packageInfo" type="anyContent"/>\n'
     '        <xs:element name="rules" type="anyContent" minOccurs="0"/>\n'
     '        <xs:element name="content" type="anyContent"/>\n'
     '        <xs:element name="rules" type="anyContent" minOccurs="0"/>\n'
     '      </xs:sequence>\n'
     '      <xs:attribute name="hash" type="xs:string"/>\n'
     '      <xs:attribute name="hash2" type="xs:string"/>\n'
     '    </xs:complexType>\n'
     '  </xs:element>\n'
     '</xs:schema>\n',
     1, 2, true, false, E'// перед выгрузкой\nvar n = 1;', '', '', '', '', '{$client}_{DATE:yyyyMMdd}',
     false, true, 'ОН', NULL, false);
INSERT INTO s_content.part_protocol_parameters (link, uuid, name, required, is_list, merge_values, on_export, on_import, type_id) VALUES
    (1, 'd4e0f37e-0002-4c1a-9a37-000000000001', 'client', true, false, false, true, true, 1),
    (1, 'd4e0f37e-0002-4c1a-9a37-000000000002', 'org', false, true, true, true, false, 2);
INSERT INTO s_content.part_protocol_packageinfo (link, uuid, name, serial_number, default_value, type_id) VALUES
    (1, 'd4e0f37e-0003-4c1a-9a37-000000000001', 'version', 1, '2.1', 1),
    (1, 'd4e0f37e-0003-4c1a-9a37-000000000002', 'sender', 2, '', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, uuid, name, protocol_id, db_entity_id, external_entity_id,
                                                    is_export_rule, replace_existing, do_not_create, not_add_to_xsd,
                                                    tag_name, transition_key_group, match_by_uuid, export_by_reference,
                                                    export_query, before_export_object, after_export_object,
                                                    before_import_object, after_import_object) VALUES
    (1, 'd4e0f37e-0004-4c1a-9a37-000000000001', 'Товары', 1, 1, 5, true, true, false, false, 'Товар', 'goods', false, false,
     'SELECT Номенклатура.Код FROM Справочник.Номенклатура AS Номенклатура', '', '', '', ''),
    (2, 'd4e0f37e-0004-4c1a-9a37-000000000002', 'Контрагенты', 1, 2, 6, true, false, true, true, 'Контрагент', '', true, true,
     '', '', '', E'if (obj.ИНН == "") return false;\nreturn true;', '');
INSERT INTO s_content.dict_field_conversion_rules (id, uuid, parent_id, is_group, name, db_field_id, external_field_id,
                                                   conversion_rule_id, parent_conversion_rule_id, perform_search,
                                                   export_query, on_import_field, on_export_field, tag_name, link_field_name) VALUES
    (1, 'd4e0f37e-0005-4c1a-9a37-000000000001', NULL, false, 'Наименование товара', 1, 15, NULL, 1, true, '', '', '', 'Наименование', ''),
    (2, 'd4e0f37e-0005-4c1a-9a37-000000000002', NULL, false, 'Цена товара', 3, 17, NULL, 1, false, '', '', 'value * 1', 'Цена', ''),
    (3, 'd4e0f37e-0005-4c1a-9a37-000000000003', NULL, false, 'Наименование контрагента', 5, 18, NULL, 2, false, '', '', '', 'Наименование', ''),
    (4, 'd4e0f37e-0005-4c1a-9a37-000000000004', NULL, false, 'ИНН контрагента', 6, 19, 2, 2, true, '', '', '', 'ИНН', 'ИНН'),
    (5, 'd4e0f37e-0005-4c1a-9a37-000000000005', NULL, true, 'Реквизиты товара', NULL, NULL, NULL, 1, false, '', '', '', '', '');
UPDATE s_content.dict_field_conversion_rules SET parent_id = 5 WHERE id = 2;
SELECT setval('s_content.dict_information_structures_id_seq', 2), setval('s_content.dict_is_entities_id_seq', 6),
       setval('s_content.dict_is_entity_fields_id_seq', 19), setval('s_content.dict_exchange_protocols_id_seq', 1),
       setval('s_content.dict_entity_conversion_rules_id_seq', 2), setval('s_content.dict_field_conversion_rules_id_seq', 5);

-- ---------------------------------------------------------------------------
-- Demo user passwords (application control)
-- ---------------------------------------------------------------------------
-- The passwords are a setting of whoever loads the demo, never part of this
-- file: the psql variable demo_users_password, else the environment variable
-- ZV_DEMO_USERS_PASSWORD. Each user gets a random salt and the lower-case
-- hexadecimal SHA-1 of the salt followed by the password. Without the setting
-- the users keep no password and cannot log in as application users.
\if :{?demo_users_password}
\else
\getenv demo_users_password ZV_DEMO_USERS_PASSWORD
\endif
\if :{?demo_users_password}
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;
UPDATE s_content.dict_users SET salt = encode(public.gen_random_bytes(8), 'hex');
UPDATE s_content.dict_users SET password_hash = encode(public.digest(convert_to(salt || :'demo_users_password', 'UTF8'), 'sha1'), 'hex');
\endif

COMMIT;
