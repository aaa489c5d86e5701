#!/usr/bin/env bash
# The classifier catalogue's and the information structures' commands in
# the desktop program on a real X screen. One part per ctest entry (each
# under three minutes), the part's name the script's first argument:
#   protocol   (administrator) "Сервис → Каталог классификаторов", the
#              record "Единицы измерения", "Протокол обмена": the units are
#              an entity of the main structure, so a protocol with their
#              rule is written (psql); "Сервис → Информационные структуры",
#              "Демо: учет запасов", "Обновить по метаданным" ("MetaToIs",
#              its question answered): the demo's dictionaries become
#              entities of it, the entities of other tables keep their
#              marks (psql).
#   builder    the record "Контрагенты": the administrator makes its
#              dictionary ("Создать классификатор") and opens its duplicates
#              ("Дубликаты", "Выполнить": the two spellings of ООО
#              Ромашка grouped) and merges them (one archived, its
#              successor row); the storekeeper views the same record and
#              finds the deletion, the duplicates and the creation disabled
#              (the procedure's right), the dictionary and its records stay
#              (psql); the administrator finds it in his menu at the next
#              login and deletes it ("Удалить справочник", the question
#              answered): gone from both metabases, the record "Не создан"
#              (psql), and "Создать классификатор" makes it again.
# Screenshots go to <build>/test-screenshots (demo-reach-classifiers-*).
# Runs itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:-protocol}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "demoreach-$part" "$@"
form_file="$bin/storage/app/templates/ЭлементСправочника.КлассификаторКонтрагентов.gui"
# The item form the creation writes into the build's storage goes with the
# road.
cleanup_form() { rm -f "$form_file" "$form_file.new"; road_cleanup; }
trap cleanup_form EXIT
fail() { road_fail "demo-reach-classifiers-$part" "$@"; }

# Opens the record $3 (its name in column $4 of the list) of "$1 → $2"; sets
# list and form.
openRecord() {  # bar, list, name, column, record window pattern
  menu "$1" "$2" || fail "no menu element $1 → $2"
  list="^$2$"
  ui wait-window "$list" -t 30 >/dev/null || fail "the list $2 did not open: $(windows)"
  local row="" i
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$list" ТаблицаСправочника -t 10 | awk -F'\t' -v n="$3" -v c="$4" '$c == n { print NR - 1; exit }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the list $2 has no $3: $(ui cells -w "$list" ТаблицаСправочника | tr '\t\n' ' ;')"
  ui click-cell -w "$list" "$row" "$(($4 - 1))" ТаблицаСправочника || fail "no row of $3"
  ui press -w "$list" "${6:-Изменить}" || fail "no command ${6:-Изменить} on the list $2"
  form="$5"
  ui wait-window "$form" -t 30 >/dev/null || fail "the record $3 did not open: $(windows)"
}
# Waits for a message box whose logged text holds $2 (since box $1).
waitBox() {  # since, text part, seconds
  local i
  for ((i = 0; i < $(waitTicks "${3:-60}"); i++)); do
    tail -n +"$(($1 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll -- "$2" && return 0
    sleep 0.25
  done
  return 1
}

case "$part" in
protocol)
  startAndLogin admin || fail "no login or main window"
  protocols0="$(sql "SELECT count(*) FROM s_content.dict_exchange_protocols")"
  openRecord "Сервис" "Каталог классификаторов" "Единицы измерения" 3 "^Каталог классификаторов: Единицы измерения$"
  shot "demo-reach-classifiers-units-record"
  boxes0="$(boxCount)"
  ui press -w "$form" "Протокол обмена" || fail "no button Протокол обмена on the record"
  # The question of the linked entities: "Нет" (the units link to none).
  waitBox "$boxes0" "Добавить полный перечень" 30 || fail "no question of the linked entities: $(tail -n 3 "$tmp/boxes.log")"
  ui wait-window "^(Вопрос|Внимание)$" -t 10 >/dev/null || fail "the question is not shown: $(windows)"
  closeBoxesNo
  ui wait-window "^Выберите операцию$" -t 60 >/dev/null \
    || fail "the protocol was not written: $(windows) $(errorBoxText "$boxes0")"
  shot "demo-reach-classifiers-protocol-written"
  noErrorBoxesSince "$boxes0" "the protocol failed"
  closeWindow "^Выберите операцию$" || fail "the closing dialog stayed"
  [ "$(sql "SELECT count(*) FROM s_content.dict_exchange_protocols")" = "$((protocols0 + 1))" ] \
    || fail "no new protocol: $(sql "SELECT count(*) FROM s_content.dict_exchange_protocols")"
  # (the demo's own protocols have no rule of the units)
  rule="$(sql "SELECT r.name || ' / ' || p.name FROM s_content.dict_entity_conversion_rules r
                JOIN s_content.dict_exchange_protocols p ON p.id = r.protocol_id WHERE r.db_entity_id = 8801")"
  [ -n "$rule" ] || fail "no protocol has a rule of the units' entity"
  fields="$(sql "SELECT count(*) FROM s_content.dict_field_conversion_rules f
                  JOIN s_content.dict_entity_conversion_rules r ON r.id = f.parent_conversion_rule_id
                 WHERE r.db_entity_id = 8801")"
  echo "the units' rule $rule with $fields field rules"
  [ "$fields" -ge 2 ] || fail "the units' rule has $fields field rules"
  closeAnswering "$form" || fail "the record did not close"
  closeWindow "$list" || fail "the catalogue did not close"

  # ---- "Обновить по метаданным" of the main structure --------------------------------
  entities() { sql "SELECT count(*) FROM s_content.dict_is_entities WHERE structure_id = 1 AND NOT deletion_mark"; }
  entities0="$(entities)"
  openRecord "Сервис" "Информационные структуры" "Демо: учет запасов" 1 "^Информационные структуры: Демо: учет запасов$"
  shot "demo-reach-classifiers-structure-record"
  boxes0="$(boxCount)"
  ui press -w "$form" "Обновить по метаданным" || fail "no button Обновить по метаданным on the structure"
  waitBox "$boxes0" "полной перестройке" 30 || fail "no question of the rebuild: $(tail -n 3 "$tmp/boxes.log")"
  ui wait-window "^(Вопрос|Внимание)$" -t 10 >/dev/null || fail "the question is not shown: $(windows)"
  shot "demo-reach-classifiers-structure-question"
  closeBoxes 1
  waitSql "SELECT count(*) FROM s_content.dict_is_entities WHERE structure_id = 1 AND alias = 'Поставщики'" 1 60 \
    || fail "the rebuild made no entity of Поставщики: $(errorBoxText "$boxes0")"
  noErrorBoxesSince "$boxes0" "the rebuild failed"
  echo "entities of the main structure: $entities0 before, $(entities) after"
  [ "$(entities)" -gt "$entities0" ] || fail "the structure has no more entities"
  [ "$(sql "SELECT deletion_mark FROM s_content.dict_is_entities WHERE id = 4")" = f ] \
    || fail "the entity of the orders (no dictionary) was marked deleted"
  [ "$(sql "SELECT count(*) FROM s_content.dict_is_entities WHERE structure_id = 1 AND alias = 'ЕдиницыИзмерения'")" = 1 ] \
    || fail "the units' entity is not one"
  shot "demo-reach-classifiers-structure-rebuilt"
  alive || fail "the program ended"
  stopProgram
  ;;
builder)
  # (the storekeeper, who may not change the catalogue, views the record)
  catalogueRecord() { openRecord "Сервис" "Каталог классификаторов" "Контрагенты" 3 "^Каталог классификаторов: Контрагенты" "$@"; }
  dictionaryCount() { sql "SELECT count(*) FROM s_meta.t_table WHERE alias = 'КлассификаторКонтрагентов'"; }
  duplicates() {  # user
    ui press -w "$form" "Дубликаты" || fail "$1: no button Дубликаты"
    D="^Дублирование"
    ui wait-window "$D" -t 30 >/dev/null || fail "$1: no duplicates window: $(windows)"
    ui press -w "$D" Выполнить || fail "$1: no button Выполнить"
    local i n=0
    for ((i = 0; i < waitPolls; i++)); do
      n="$(ui row-count -w "$D" "Записи классификатора" -t 5 2>/dev/null || echo 0)"
      [ "${n:-0}" -ge 2 ] && break
      sleep 0.25
    done
    [ "${n:-0}" -ge 2 ] || fail "$1: the duplicates are not grouped: $(ui cells -w "$D" "Записи классификатора" | tr '\t\n' ' ;')"
    ui cells -w "$D" "Записи классификатора" | grepAll "Ромашка" || fail "$1: the groups hold no Ромашка"
    shot "demo-reach-classifiers-$1-duplicates"
  }

  startAndLogin admin || fail "no login or main window"
  catalogueRecord
  createClassifier
  noErrorBoxesSince "$boxes0" "the creation failed"
  grep -q "Классификатор успешно создан" "$tmp/boxes.log" || fail "no message of the creation"
  closeBoxes 3
  [ "$(dictionaryCount)" = 1 ] || fail "no dictionary made"
  # Its menu row, beside the catalogue's, in the live metabase.
  [ "$(sql "SELECT count(*) FROM s_content_meta.t_subsystem_structure s JOIN s_content_meta.t_table t ON t.id = s.table_id
             WHERE t.alias = 'КлассификаторКонтрагентов'")" = 1 ] || fail "the new classifier has no menu row"
  duplicates admin
  # The second record of the group merged into the first: its action cell's
  # choice, the last one ("Объединить"); "Сохранить" archives it with its
  # successor row.
  ui click-cell -w "$D" 1 3 "Записи классификатора" --double || fail "no action cell"
  xdotool key End Return
  ui state -w "$D" Сохранить enabled -t 10 || fail "choosing an action enabled no Сохранить"
  boxes0="$(boxCount)"
  ui press -w "$D" Сохранить || fail "no button Сохранить in the duplicates window"
  waitBox "$boxes0" "Выполнено" 30 || fail "the merge did not end: $(tail -n 3 "$tmp/boxes.log")"
  shot "demo-reach-classifiers-admin-merged"
  noErrorBoxesSince "$boxes0" "the merge failed"
  closeBoxes 2
  [ "$(sql "SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 7301 AND is_archived")" = 1 ] \
    || fail "the merge archived not one record"
  [ "$(sql "SELECT count(*) FROM s_content.dict_position_mapping")" -ge 1 ] || fail "the merge wrote no successor row"
  closeWindow "$D" || fail "the duplicates window did not close"
  closeAnswering "$form" || fail "the record did not close"
  stopProgram

  # The storekeeper: the deletion and the merge refused.
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  catalogueRecord Просмотр
  shot "demo-reach-classifiers-storekeeper-record"
  # Both commands run the procedure "CreateClassifier", which his rights
  # refuse: the form offers them disabled (the registry would refuse them
  # before any of its code).
  for cmd in "Удалить справочник" "Дубликаты" "Создать классификатор"; do
    ui find -w "$form" "$cmd" -t 30 >/dev/null || fail "storekeeper: no button $cmd"
    ui state -w "$form" "$cmd" '!enabled' -t 10 || fail "storekeeper: $cmd is offered enabled"
  done
  [ "$(dictionaryCount)" = 1 ] || fail "the storekeeper deleted the dictionary"
  [ "$(sql "SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 7301 AND is_archived")" = 1 ] \
    || fail "the storekeeper changed the archive marks"
  closeAnswering "$form" || fail "storekeeper: the record did not close"
  stopProgram

  # The administrator: the new classifier is in his menu at the next
  # login; he deletes the dictionary (asked first), the record
  # says "Не создан", and "Создать классификатор" makes it again.
  startAndLogin admin || fail "no second login of the administrator"
  grep -q $'^item\tСервис\tКонтрагенты$' "$tmp/menu.log" \
    || fail "no \"Сервис → Контрагенты\" for the new classifier (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  catalogueRecord
  boxes0="$(boxCount)"
  ui press -w "$form" "Удалить справочник" || fail "no button Удалить справочник"
  waitBox "$boxes0" "Удалить справочник классификатора" 30 || fail "no question before the deletion: $(tail -n 3 "$tmp/boxes.log")"
  [ "$(dictionaryCount)" = 1 ] || fail "the dictionary went before the question was answered"
  ui wait-window "^(Вопрос|Внимание)$" -t 10 >/dev/null || fail "the question is not shown: $(windows)"
  shot "demo-reach-classifiers-delete-question"
  closeBoxes 1
  waitSql "SELECT count(*) FROM s_meta.t_table WHERE alias = 'КлассификаторКонтрагентов'" 0 60 \
    || fail "the dictionary was not deleted: $(errorBoxText "$boxes0")"
  [ "$(sql "SELECT count(*) FROM s_content_meta.t_table WHERE alias = 'КлассификаторКонтрагентов'")" = 0 ] \
    || fail "the live metabase keeps the dictionary"
  waitSql "SELECT coalesce(table_uuid, '') || '|' || state FROM s_content.dict_classifiers WHERE id = 7301" "|Не создан" 60 \
    || fail "the record after the deletion: $(sql "SELECT coalesce(table_uuid, '') || '|' || state FROM s_content.dict_classifiers WHERE id = 7301")"
  shot "demo-reach-classifiers-deleted"
  [ "$(boxCount)" = "$((boxes0 + 1))" ] || fail "a box besides the question: $(tail -n 3 "$tmp/boxes.log")"
  ui gone "^(Вопрос|Внимание)$" -t 10 >/dev/null 2>&1 || fail "a box stays after the deletion: $(windows) $(tail -n 3 "$tmp/boxes.log")"
  [ "$(sql "SELECT coalesce(table_uuid, '') || '|' || state FROM s_content.dict_classifiers WHERE id = 7301")" = "|Не создан" ] \
    || fail "the record after the deletion: $(sql "SELECT coalesce(table_uuid, '') || '|' || state FROM s_content.dict_classifiers WHERE id = 7301")"
  noErrorBoxesSince "$boxes0" "the deletion failed"
  boxes0="$(boxCount)"
  ui press -w "$form" "Создать классификатор" || fail "no button Создать классификатор after the deletion"
  asked=""
  for ((i = 0; i < 240; i++)); do
    tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Классификатор успешно создан" && break
    [ -n "$(errorBoxesSince "$boxes0")" ] && break
    if [ -z "$asked" ] && tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "основную информационную структуру"; then
      asked=1
      ui wait-window "^Внимание$" -t 10 >/dev/null
      ui press -w "^Внимание$" Да || fail "no button Да on the question of the main structure (again)"
    fi
    sleep 0.25
  done
  waitBox "$boxes0" "Классификатор успешно создан" 5 || fail "no re-creation: $(tail -n 3 "$tmp/boxes.log")"
  noErrorBoxesSince "$boxes0" "the re-creation failed"
  closeBoxes 3
  [ "$(dictionaryCount)" = 1 ] || fail "no dictionary made again"
  alive || fail "the program ended"
  stopProgram
  ;;
*)
  fail "no part $part"
  ;;
esac
echo "PASS: $part"
