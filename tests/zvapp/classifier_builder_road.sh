#!/usr/bin/env bash
# The create-classifier procedure in the desktop program on a real X screen,
# as the administrator: "Сервис → Каталог классификаторов" lists the demo's
# catalogue, its record "Контрагенты" opens with the button "Создать
# классификатор", and the button makes the dictionary
# "КлассификаторКонтрагентов": in both meta schemas, with the check
# constraint and the partial unique index on the positions (pg_constraint,
# pg_indexes), the access rows of the two role groups, the entity of the
# main information structure ("MetaToIs", its question answered), the item
# form file and its row of "Шаблоны", and "Классификатор успешно создан". Put in
# the menu, the new dictionary opens with the classifier's three positions
# (screenshot), and its first position in the item form the creation wrote.
# Screenshots go to <build>/test-screenshots
# (classifier-builder-*). Runs itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue classifierbuilder "$@"
form_file="$bin/storage/app/templates/ЭлементСправочника.КлассификаторКонтрагентов.gui"
# The item form is written into the build's application storage: it goes
# with the road.
cleanup_form() { rm -f "$form_file" "$form_file.new"; road_cleanup; }
trap cleanup_form EXIT
fail() { road_fail classifier-builder "$@"; }

startAndLogin admin || fail "no login or main window"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Каталог классификаторов")"
[ -n "${itemIndex:-}" ] || fail "no \"Сервис → Каталог классификаторов\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Сервис → Каталог классификаторов"
list="^Каталог классификаторов$"
ui wait-window "$list" -t 30 >/dev/null || fail "the catalogue did not open: $(windows)"

# The record "Контрагенты" (the last by code) opened for editing, its row
# found by its name.
[ "$(sql "SELECT name FROM s_content.dict_classifiers ORDER BY id DESC LIMIT 1")" = "Контрагенты" ] \
  || fail "\"Контрагенты\" is not the catalogue's last record"
row=""
for ((i = 0; i < waitPolls; i++)); do
  row="$(ui cells -w "$list" ТаблицаСправочника -t 10 | awk -F'\t' '$3 == "Контрагенты" { print NR - 1; exit }')"
  [ -n "$row" ] && break
  sleep 0.25
done
[ -n "$row" ] || fail "the catalogue does not list \"Контрагенты\": $(ui cells -w "$list" ТаблицаСправочника | tr '\n' ';')"
shot "classifier-builder-catalogue"
ui click-cell -w "$list" "$row" 2 ТаблицаСправочника || fail "no row of \"Контрагенты\""
ui press -w "$list" Изменить || fail "no command Изменить on the catalogue"
form="^Каталог классификаторов: Контрагенты\*?$"
ui wait-window "$form" -t 30 >/dev/null || fail "the record did not open: $(windows)"
shot "classifier-builder-record"
noErrorBoxesSince 0 "error boxes"

# "Создать классификатор" on the command bar; the question of "MetaToIs"
# (the main information structure) is answered "Да".
createClassifier classifier-builder-question
[ -n "${asked:-}" ] || fail "no question of the main information structure: $(tail -n 3 "$tmp/boxes.log")"
ui wait-window "^(Внимание|Информация|Ошибка)$" -t 10 >/dev/null
shot "classifier-builder-created"
noErrorBoxesSince "$boxes0" "the creation failed"
grep -q "Классификатор успешно создан" "$tmp/boxes.log" || fail "no message of the creation: $(tail -n 3 "$tmp/boxes.log")"
closeBoxes 3
ui wait-gone "^(Внимание|Информация)$" -t 10 || fail "the message of the creation stayed"
# The form shows the record as the creation left it.
ui find -w "$form" "Создать классификатор" >/dev/null || fail "the record's form is gone after the creation"
shot "classifier-builder-record-after"

# ---- what the creation left in the database -------------------------------------
for schema in s_meta s_content_meta; do
  n="$(sql "SELECT count(*) FROM $schema.t_table WHERE alias = 'КлассификаторКонтрагентов' AND name_short = 'location_classifiers'")"
  [ "$n" = 1 ] || fail "no dictionary in $schema"
done
fields="$(sql "SELECT string_agg(f.alias, ',' ORDER BY f.view_order) FROM s_content_meta.t_table_field f
               JOIN s_content_meta.t_table t ON t.id = f.table_id WHERE t.alias = 'КлассификаторКонтрагентов'")"
echo "fields: $fields"
[ "$fields" = "Классификатор,Наименование,КодПозицииКлассификатора,ИНН,Адрес,ПризнакАрхивнойЗаписи,ДатаПрекращенияДействия" ] \
  || fail "the fields of the dictionary: $fields"
check="$(sql "SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = 'cl_id_7301_check_null'")"
echo "constraint: $check"
echo "$check" | grepAll "7301" || fail "no check constraint cl_id_7301_check_null"
index="$(sql "SELECT indexdef FROM pg_indexes WHERE indexname = 'unique_index_classifier_7301_location_classifiers'")"
echo "index: $index"
echo "$index" | grepAll "(position_code) WHERE" || fail "no partial unique index: $index"
reading="$(sql "SELECT string_agg(a.abbreviation, ',' ORDER BY a.abbreviation) FROM s_content.reg_access_objects r
                JOIN s_content.dict_access_actions a ON a.id = r.action_id
                WHERE r.object_name = 'location_classifiers' AND r.role_id = 2")"
[ "$reading" = "SELECT,VIEW" ] || fail "the reading role's rights: $reading"
[ "$(sql "SELECT count(*) FROM s_content.reg_access_objects WHERE object_name = 'location_classifiers' AND role_id = 1")" = \
  "$(sql "SELECT count(*) FROM s_content.dict_access_actions")" ] || fail "the managing role lacks rights"
[ -s "$form_file" ] || fail "no item form at $form_file"
grep -q 'name="Реквизиты"' "$form_file" || fail "the item form has no group \"Реквизиты\""
[ "$(sql "SELECT count(*) FROM s_content.dict_templates WHERE object_alias = 'ЭлементСправочника.КлассификаторКонтрагентов'")" = 1 ] \
  || fail "no row of \"Шаблоны\""
uuid="$(sql "SELECT uuid FROM s_content_meta.t_table WHERE alias = 'КлассификаторКонтрагентов'")"
[ "$(sql "SELECT table_uuid || '/' || state FROM s_content.dict_classifiers WHERE id = 7301")" = "$uuid/Создан" ] \
  || fail "the catalogue record was not marked created"
# The entry of the main information structure ("MetaToIs").
[ "$(sql "SELECT count(*) FROM s_content.dict_is_entities e JOIN s_content.dict_information_structures s
           ON s.id = e.structure_id WHERE s.uuid = 'c3e0f37e-0001-4c1a-9a37-000000000001'
           AND e.alias = 'КлассификаторКонтрагентов'")" = 1 ] || fail "no entity of the main information structure"

# ---- the new dictionary in the menu -----------------------------------------------
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well after the creation: $exitStatus"
for schema in s_meta s_content_meta; do
  sql "INSERT INTO $schema.t_subsystem_structure (module_id, subsystem_id, table_id, caption, menu_caption, view_order)
       SELECT 2, 4011, id, 'Контрагенты (классификатор)', 'Контрагенты (классификатор)', 7301 FROM $schema.t_table
        WHERE alias = 'КлассификаторКонтрагентов'" >/dev/null || fail "the menu entry could not be added"
done
sql "DELETE FROM s_service.object_cache" >/dev/null 2>&1 || true
startAndLogin admin || fail "no second login"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Контрагенты (классификатор)")"
[ -n "${itemIndex:-}" ] || fail "the new dictionary is not in the menu: $(tr '\t\n' '/;' < "$tmp/menu.log")"
boxes0="$(boxCount)"
openMenuItem "$barIndex" "$itemIndex" || fail "no menu element of the new dictionary"
dictionary="^Контрагенты$"
ui wait-window "$dictionary" -t 30 >/dev/null || fail "the new dictionary did not open: $(windows)"
# The classifier's three positions.
positions=""
for ((i = 0; i < waitPolls; i++)); do
  positions="$(ui row-count -w "$dictionary" ТаблицаСправочника -t 10)"
  [ "$positions" = 3 ] && break
  sleep 0.25
done
[ "$positions" = 3 ] || fail "the new dictionary does not list the three positions: $(ui cells -w "$dictionary" ТаблицаСправочника | tr '\n' ';')"
ui cells -w "$dictionary" ТаблицаСправочника | grepAll "ООО Ромашка" || fail "the new dictionary does not list ООО Ромашка"
shot "classifier-builder-dictionary"
noErrorBoxesSince "$boxes0" "error boxes at the list"
# The position "ООО Ромашка" in the item form the creation wrote: a framed
# group per field group.
row="$(ui cells -w "$dictionary" ТаблицаСправочника | awk '/ООО Ромашка/ { print NR - 1; exit }')"
ui click-cell -w "$dictionary" "$row" 0 ТаблицаСправочника || fail "no row of the position"
ui press -w "$dictionary" Изменить || fail "no command Изменить on the new dictionary"
ui wait-window "ООО Ромашка" -t 30 >/dev/null || fail "the position did not open: $(windows)"
ui find -w "ООО Ромашка" "~Реквизиты" -t 10 >/dev/null || fail "the position's form has no group Реквизиты"
shot "classifier-builder-position"
noErrorBoxesSince "$boxes0" "error boxes at the position"
grep -q "ЭлементСправочника.КлассификаторКонтрагентов.gui" "$tmp/app.log" \
  || echo "note: the log does not name the item form file"
alive || fail "the program ended"
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well after the exit question: $exitStatus"
echo "PASS"
