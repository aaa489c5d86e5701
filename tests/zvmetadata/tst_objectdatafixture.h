#pragma once

// The platform dictionaries and registers that the object data helper and
// the user settings read by alias, added to the demo database as metadata
// with their content tables, and the steps that open such a database with a
// fresh object data helper.

#include "metadatatestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "zvconstants.h"

namespace objectdatatest {

// Field types: 1950 a big integer (added here), 1101 link to the users, 10 text, 11 short name, 15 integer,
// 18 boolean, 21 timestamp. Kinds: 1 field.
inline const char *platformDictionariesSql()
{
    return R"sql(
INSERT INTO s_content_meta.t_type (id, module_id, base_type_id, alias, name_short, name_full, db_type) VALUES
    (1950, 1, 2, 'БольшоеЦелоеЧисло', 't_bigint', 'Большое целое число', 'bigint');
CREATE DOMAIN s_content.t_bigint AS bigint;
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, view_order) VALUES
    (1901, 1, 3, 'ЗначенияПараметровОкружения', 'reg_environment_values', 'Значения параметров окружения', 'reg_environment_values', 101),
    (1902, 1, 3, 'ЗначенияФункциональныхОсобенностей', 'reg_feature_values', 'Значения функциональных особенностей', 'reg_feature_values', 102),
    (1903, 1, 1, 'ОткрытыеДокументы', 'dict_open_documents', 'Открытые документы', 'dict_open_documents', 103),
    (1904, 1, 1, 'ЗагрузкиСистемный', 'dict_uploads', 'Загрузки', 'dict_uploads', 104),
    (1905, 1, 3, 'НастройкаТаблиц', 'reg_table_settings', 'Настройка таблиц', 'reg_table_settings', 105),
    (1906, 1, 1, 'НастройкиПользователей', 'dict_user_settings', 'Настройки пользователей', 'dict_user_settings', 106),
    (1907, 1, 1, 'ПользовательскиеФильтры', 'dict_user_filters', 'Пользовательские фильтры', 'dict_user_filters', 107),
    (1908, 1, 1, 'НастройкаВеденияИсторииИзменений', 'dict_history_settings', 'Настройка ведения истории изменений', 'dict_history_settings', 108),
    (1909, 1, 1, 'ДействияНадОбъектами', 'dict_object_actions', 'Действия над объектами', 'dict_object_actions', 109),
    (1910, 1, 1, 'ЖурналТестовСистемный', 'dict_test_journal', 'Журнал тестов', 'dict_test_journal', 110);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (9001, 1, 1901, 1101, 1, 'Пользователь', 'user_id', 'Пользователь', false, 1),
    (9002, 1, 1901, 18, 1, 'СтилеваяОпция', 'is_style', 'Стилевая опция', false, 2),
    (9003, 1, 1901, 10, 1, 'СериализованныеЗначения', 'serialized_values', 'Значения', true, 3),
    (9011, 1, 1902, 10, 1, 'СериализованныеЗначения', 'serialized_values', 'Значения', true, 1),
    (9021, 1, 1903, 11, 1, 'ПсевдонимТаблицы', 'table_alias', 'Псевдоним таблицы', true, 1),
    (9022, 1, 1903, 11, 1, 'УуидЗаписиТаблицы', 'record_uuid', 'УУИД записи', false, 2),
    (9023, 1, 1903, 11, 1, 'ИмяУзла', 'host_name', 'Имя узла', false, 3),
    (9024, 1, 1903, 11, 1, 'СистемноеИмяПользователя', 'os_user', 'Системное имя пользователя', false, 4),
    (9025, 1, 1903, 11, 1, 'ИмяПользователяБазыДанных', 'app_user', 'Имя пользователя базы данных', false, 5),
    (9026, 1, 1903, 21, 1, 'ВремяДоступа', 'access_time', 'Время доступа', false, 6),
    (9031, 1, 1904, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9032, 1, 1904, 1950, 1, 'ПутьКФайлу', 'file_oid', 'Объект файла', false, 2),
    (9033, 1, 1904, 15, 1, 'Размер', 'file_size', 'Размер', false, 3),
    (9034, 1, 1904, 11, 1, 'ТипФайла', 'file_type', 'Тип файла', false, 4),
    (9035, 1, 1904, 11, 1, 'КонтрольнаяСумма', 'file_sum', 'Контрольная сумма', false, 5),
    (9036, 1, 1904, 21, 1, 'ДатаЗагрузки', 'upload_time', 'Дата загрузки', false, 6),
    (9037, 1, 1904, 1950, 1, 'ЗагруженоПользователем', 'uploaded_by', 'Загружено пользователем', false, 7),
    (9038, 1, 1904, 21, 1, 'ДатаПоследнегоДоступа', 'last_access', 'Дата последнего доступа', false, 8),
    (9041, 1, 1905, 1101, 1, 'Пользователь', 'user_id', 'Пользователь', false, 1),
    (9042, 1, 1905, 10, 1, 'Таблица', 'table_name', 'Таблица', true, 2),
    (9043, 1, 1905, 10, 1, 'ШиринаСтолбцов', 'column_widths', 'Ширина столбцов', false, 3),
    (9044, 1, 1905, 10, 1, 'ПорядокОтображенияСтолбцов', 'column_order', 'Порядок столбцов', false, 4),
    (9045, 1, 1905, 10, 1, 'ВидимостьСтолбцов', 'column_visibility', 'Видимость столбцов', false, 5),
    (9046, 1, 1905, 10, 1, 'СортировкаПоСтолбцам', 'column_sorting', 'Сортировка', false, 6),
    (9047, 1, 1905, 10, 1, 'ФильтрПоСтолбцам', 'column_filters', 'Фильтр', false, 7),
    (9048, 1, 1905, 10, 1, 'РазмерИПоложениеФормJson', 'form_geometry', 'Размер и положение формы', false, 8),
    (9049, 1, 1905, 11, 1, 'ТипПлатформыQtИлиWeb', 'platform_kind', 'Тип платформы', false, 9),
    (9050, 1, 1905, 21, 1, 'МоментВремени', 'moment', 'Момент времени', false, 10),
    (9061, 1, 1906, 1101, 1, 'Пользователь', 'user_id', 'Пользователь', false, 1),
    (9062, 1, 1906, 11, 1, 'Наименование', 'name', 'Наименование', true, 2),
    (9063, 1, 1906, 10, 1, 'ДанныеНастройки', 'setting_data', 'Данные настройки', false, 3),
    (9071, 1, 1907, 1101, 1, 'Пользователь', 'user_id', 'Пользователь', false, 1),
    (9072, 1, 1907, 11, 1, 'Наименование', 'name', 'Наименование', true, 2),
    (9073, 1, 1907, 10, 1, 'НастройкиФильтрации', 'filter_settings', 'Настройки фильтрации', false, 3),
    (9074, 1, 1907, 10, 1, 'Таблица', 'table_name', 'Таблица', false, 4),
    (9075, 1, 1907, 11, 1, 'ТипПлатформыQtИлиWeb', 'platform_kind', 'Тип платформы', false, 5),
    (9081, 1, 1908, 11, 1, 'ПсевдонимСущности', 'entity_alias', 'Сущность', true, 1),
    (9082, 1, 1908, 11, 1, 'ПолеДатыСоздания', 'created_field', 'Поле даты создания', false, 2),
    (9083, 1, 1908, 11, 1, 'ПолеСоздателя', 'creator_field', 'Поле создателя', false, 3),
    (9084, 1, 1908, 11, 1, 'ПолеДатыРедактирования', 'edited_field', 'Поле даты редактирования', false, 4),
    (9085, 1, 1908, 11, 1, 'ПолеРедактора', 'editor_field', 'Поле редактора', false, 5),
    (9091, 1, 1909, 11, 1, 'Объект', 'entity', 'Объект', false, 1),
    (9092, 1, 1909, 11, 1, 'ТипДействия', 'action_type', 'Тип действия', false, 2),
    (9093, 1, 1909, 11, 1, 'Действие', 'caption', 'Действие', true, 3),
    (9094, 1, 1909, 11, 1, 'Картинка', 'image', 'Картинка', false, 4),
    (9095, 1, 1909, 11, 1, 'НаименованиеСкриптаДействия', 'script_name', 'Скрипт', false, 5),
    (9096, 1, 1909, 11, 1, 'РасширениеСкриптаДействия', 'script_ext', 'Расширение', false, 6),
    (9097, 1, 1909, 10, 1, 'Примечание', 'note', 'Примечание', false, 7),
    (9101, 1, 1910, 11, 1, 'ПорядковыйНомерТекста', 'text_number', 'Номер текста', false, 1),
    (9102, 1, 1910, 11, 1, 'НаименованиеТеста', 'name', 'Наименование теста', true, 2),
    (9103, 1, 1910, 10, 1, 'СкриптТестирования', 'script', 'Скрипт', false, 3);
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, view_order) VALUES
    (1911, 1, 1, 'Статусы', 'dict_statuses', 'Статусы', 'dict_statuses', 111),
    (1912, 1, 1, 'ГрафПереходовСтатусов', 'dict_status_graph', 'Граф переходов статусов', 'dict_status_graph', 112),
    (1913, 1, 1, 'СтатусныеМодели', 'dict_status_models', 'Статусные модели', 'dict_status_models', 113),
    (1914, 1, 4, 'СущностиСтатуснойМодели', 'part_status_entities', 'Сущности статусной модели', 'part_status_entities', 114),
    (1915, 1, 4, 'ДоступНаРедактирование', 'part_status_edit_roles', 'Доступ на редактирование', 'part_status_edit_roles', 115),
    (1916, 1, 4, 'НастройкаПравДоступа', 'part_transition_roles', 'Настройка прав доступа', 'part_transition_roles', 116),
    (1917, 1, 4, 'СоответствиеРолейИПользователей', 'part_role_users', 'Соответствие ролей и пользователей', 'part_role_users', 117);
INSERT INTO s_content_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1951, 1, 26, 1911, 'СсылкаНаСтатусы', 'link', 'Ссылка на статус', 'bigint'),
    (1952, 1, 26, 1912, 'СсылкаНаГрафПереходовСтатусов', 'link', 'Ссылка на переход', 'bigint'),
    (1953, 1, 26, 1913, 'СсылкаНаСтатусныеМодели', 'link', 'Ссылка на модель', 'bigint');
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (9111, 1, 1911, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9112, 1, 1911, 15, 1, 'СтатуснаяМодель', 'model', 'Модель', false, 2),
    (9113, 1, 1911, 11, 1, 'КодСтатуса', 'code', 'Код статуса', false, 3),
    (9114, 1, 1911, 18, 1, 'ДоступНаРедактирование', 'edit_limited', 'Доступ на редактирование', false, 4),
    (9121, 1, 1912, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9122, 1, 1912, 15, 1, 'СтатуснаяМодель', 'model', 'Модель', false, 2),
    (9123, 1, 1912, 1951, 1, 'Откуда', 'from_status', 'Откуда', false, 3),
    (9124, 1, 1912, 1951, 1, 'Куда', 'to_status', 'Куда', false, 4),
    (9125, 1, 1912, 11, 1, 'ОткудаКодСтатуса', 'from_code', 'Откуда (код)', false, 5),
    (9126, 1, 1912, 18, 1, 'ЗапрашиватьПодтверждение', 'confirm', 'Запрашивать подтверждение', false, 6),
    (9131, 1, 1913, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9141, 1, 1914, 1953, 3, 'Ссылка', 'link', 'Модель', false, 0),
    (9142, 1, 1914, 11, 1, 'ПсевдонимСущности', 'entity_alias', 'Сущность', true, 1),
    (9143, 1, 1914, 11, 1, 'ПолеСущности', 'entity_field', 'Поле сущности', false, 2),
    (9151, 1, 1915, 1951, 3, 'Ссылка', 'link', 'Статус', false, 0),
    (9152, 1, 1915, 15, 1, 'Роль', 'role_id', 'Роль', true, 1),
    (9161, 1, 1916, 1952, 3, 'Ссылка', 'link', 'Переход', false, 0),
    (9162, 1, 1916, 15, 1, 'Роль', 'role_id', 'Роль', true, 1),
    (9171, 1, 1917, 1953, 3, 'Ссылка', 'link', 'Модель', false, 0),
    (9172, 1, 1917, 15, 1, 'Роль', 'role_id', 'Роль', true, 1),
    (9173, 1, 1917, 15, 1, 'Пользователь', 'user_id', 'Пользователь', false, 2),
    (9199, 2, 1003, 1951, 1, 'Статус', 'status', 'Статус', false, 9);
UPDATE s_content_meta.t_table SET link_field_id = (id - 1900) * 10 + 9001 WHERE id BETWEEN 1914 AND 1917;
ALTER TABLE s_content.dict_goods ADD COLUMN status s_content.t_link;
DO $tables$
DECLARE
    t record;
    f record;
    ddl text;
BEGIN
    FOR t IN SELECT * FROM s_content_meta.t_table WHERE id BETWEEN 1901 AND 1999 ORDER BY id LOOP
        EXECUTE format('CREATE SEQUENCE %s.%s_id_seq', t.name_schema, t.name_short);
        ddl := format('CREATE TABLE %1$s.%2$s (id s_content.t_identity NOT NULL DEFAULT nextval(''%1$s.%2$s_id_seq'') PRIMARY KEY, '
                      'uuid s_content.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4() UNIQUE', t.name_schema, t.name_short);
        FOR f IN SELECT tf.name_short, CASE WHEN ty.table_id IS NULL THEN ty.name_short ELSE 't_link' END AS type_name
                   FROM s_content_meta.t_table_field tf
                   JOIN s_content_meta.t_type ty ON ty.id = tf.type_id WHERE tf.table_id = t.id ORDER BY tf.name_short LOOP
            ddl := ddl || format(', %s s_content.%s', f.name_short, f.type_name);
        END LOOP;
        EXECUTE ddl || ')';
    END LOOP;
END
$tables$;
)sql";
}

// A demo database with the platform dictionaries, opened on the default
// connection, with a fresh object data helper that has read the platform's
// data units and the project settings of the storage.
// extraSql runs after the platform dictionaries are added and before the
// metabase caches are read.
inline bool openObjectDataDatabase(zvtest::TestDatabase &db, QString *error, const QString &extraSql = QString())
{
    zvmetadatatest::initGlobals();
    if (!zvtest::createPlatformDatabase(db, true, error))
        return false;
    if (!db.runSql(QString::fromUtf8(platformDictionariesSql()), error))
        return false;
    if (!extraSql.isEmpty() && !db.runSql(extraSql, error))
        return false;
    if (!zvmetadatatest::openConnection(db.name(), DBUtils::defaultConnectionName, error))
        return false;
    if (!zvmetadatatest::openDemoDatabaseOpened(error))
        return false;
    createObjectDataHelper();
    objectDataHelper->loadProjectSettings();
    objectDataHelper->loadDataUnitsFromFile(QString::fromLatin1(zv::platformDataUnitsName));
    objectDataHelper->init(QString());
    return true;
}

inline ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

// The data purpose of a dictionary's content data unit, refreshed once.
inline QString dataPurposeOf(const QString &alias)
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary(alias), ObjectHelper::ObjectInfo(),
                                                                ObjectHelper::ObjectInfo());
    if (!unit)
        return QString();
    if (!unit->isRefreshed())
        unit->refresh(false);
    return unit->getDataPurpose();
}

inline void setCurrentUser(quint64 id, const QString &appName)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = appName;
    globalProjectSettings.setUser(user);
}

} // namespace objectdatatest
