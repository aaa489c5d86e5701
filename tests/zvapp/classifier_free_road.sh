#!/usr/bin/env bash
# Free classification in the desktop program on a real X screen, as the
# administrator: "Сервис → Каталог классификаторов", the demo's "Виды
# продукции" allows free classification by "Контрагенты". "Создать
# классификатор" on it first refuses ("Контрагенты" is not created yet);
# once "Контрагенты" is made, the full name is changed in the form without
# saving and "Создать классификатор" makes "ВидыПродукции" with that name
# and its part table "Классификация" after the template "Классификация154"
# (both meta schemas, the value field offering "КлассификаторКонтрагентов",
# psql). Put in the menu, the position "Молочная продукция" opens with the
# part table on its form, its row opened in place. Then the value offers two
# classifiers ("Контрагенты" and "Валюты"): a row of each is shown, and a
# stored row and a new one opened in place show the classifier's choice
# beside the value (the cell's own text was drawn under the editor, the
# classifier's name over the value's buttons). Screenshots go to
# <build>/test-screenshots (classifier-free-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue classifierfree "$@"
forms=("$bin/storage/app/templates/ЭлементСправочника.КлассификаторКонтрагентов.gui"
       "$bin/storage/app/templates/ЭлементСправочника.ВидыПродукции.gui")
cleanup_forms() { for f in "${forms[@]}"; do rm -f "$f" "$f.new"; done; road_cleanup; }
trap cleanup_forms EXIT
fail() { road_fail classifier-free "$@"; }

list="^Каталог классификаторов$"
openCatalogue() {
  read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Каталог классификаторов")"
  [ -n "${itemIndex:-}" ] || fail "no \"Сервис → Каталог классификаторов\""
  openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Сервис → Каталог классификаторов"
  ui wait-window "$list" -t 30 >/dev/null || fail "the catalogue did not open: $(windows)"
}
openRecord() {  # the record's name
  local row="" i
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$list" ТаблицаСправочника -t 10 | awk -F'\t' -v n="$1" '$3 == n { print NR - 1; exit }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the catalogue does not list \"$1\""
  ui click-cell -w "$list" "$row" 2 ТаблицаСправочника || fail "no row of \"$1\""
  ui press -w "$list" Изменить || fail "no command Изменить on the catalogue"
  ui wait-window "^Каталог классификаторов: $1\*?$" -t 30 >/dev/null || fail "the record $1 did not open: $(windows)"
}
# "Создать классификатор" on the open record: answers the question of the
# main information structure, waits for the success or an error box.
create() {  # form pattern, shot name
  local boxes0 asked="" i
  boxes0="$(boxCount)"
  ui press -w "$1" "Создать классификатор" || fail "no button Создать классификатор"
  for ((i = 0; i < 240; i++)); do
    [ -n "$(sed -n "$((boxes0 + 1)),\$p" "$tmp/boxes.log" 2>/dev/null | grep "Классификатор успешно создан")" ] && break
    [ -n "$(errorBoxesSince "$boxes0")" ] && break
    if [ -z "$asked" ] && sed -n "$((boxes0 + 1)),\$p" "$tmp/boxes.log" 2>/dev/null | grepAll "основную информационную структуру"; then
      asked=1
      ui wait-window "^Внимание$" -t 10 >/dev/null
      ui press -w "^Внимание$" Да || fail "no button Да on the question"
    fi
    sleep 0.25
  done
  ui wait-window "^(Внимание|Информация|Ошибка)$" -t 10 >/dev/null
  shot "$2"
  created="$boxes0"
}

startAndLogin admin || fail "no login or main window"
openCatalogue
shot "classifier-free-catalogue"

# ---- refused while "Контрагенты" is not created ------------------------------------
V="^Каталог классификаторов: Виды продукции\*?$"
openRecord "Виды продукции"
shot "classifier-free-record"
create "$V" "classifier-free-refused"
errorBoxText "$created" | grepAll "выбраны не созданные" || fail "no refusal for the classifier not created: $(tail -n 3 "$tmp/boxes.log")"
errorBoxText "$created" | grepAll "КлассификаторКонтрагентов" || fail "the refusal does not name КлассификаторКонтрагентов"
closeBoxes 3
[ "$(sql "SELECT count(*) FROM s_meta.t_table WHERE alias = 'ВидыПродукции'")" = 0 ] || fail "a refused creation left a dictionary"
closeWindow "$V"

# ---- "Контрагенты" made -------------------------------------------------------------
K="^Каталог классификаторов: Контрагенты\*?$"
openRecord "Контрагенты"
create "$K" "classifier-free-counterparties"
noErrorBoxesSince "$created" "the creation of Контрагенты failed"
closeBoxes 3
closeWindow "$K"

# ---- "Виды продукции" made from the form's values ------------------------------------
openRecord "Виды продукции"
ui focus -w "$V" baseFieldFrame_НаименованиеПолное || fail "no field of the full name"
xdotool key ctrl+a
pasteText "Виды продукции склада"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui text -w "$V" baseFieldFrame_НаименованиеПолное)" = "Виды продукции склада" ] && break
  sleep 0.25
done
[ "$(ui text -w "$V" baseFieldFrame_НаименованиеПолное)" = "Виды продукции склада" ] || fail "the full name was not entered"
xdotool key Tab
shot "classifier-free-edited"
[ "$(sql "SELECT full_name FROM s_content.dict_classifiers WHERE id = 7300")" = "Классификатор видов продукции" ] \
  || fail "the full name was saved before the creation"
create "$V" "classifier-free-created"
noErrorBoxesSince "$created" "the creation of Виды продукции failed"
grep -q "Классификатор успешно создан" "$tmp/boxes.log" || fail "no message of the creation"
closeBoxes 3

for schema in s_meta s_content_meta; do
  [ "$(sql "SELECT description FROM $schema.t_table WHERE alias = 'ВидыПродукции'")" = "Виды продукции склада" ] \
    || fail "the dictionary in $schema was not made from the form's full name"
  part="$(sql "SELECT t.alias || '|' || t.name_short FROM $schema.t_table t JOIN $schema.t_table_field f ON f.table_id = t.id
               AND f.name_short = 'link' JOIN $schema.t_type ty ON ty.id = f.type_id JOIN $schema.t_table d ON d.id = ty.table_id
               WHERE d.alias = 'ВидыПродукции'")"
  [ "$part" = "ВидыПродукции_Классификация154|tp_classification_euc" ] || fail "the part table in $schema: $part"
done
value="$(sql "SELECT f.default_value FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t ON t.id = f.table_id
              WHERE t.alias = 'ВидыПродукции_Классификация154' AND f.alias = 'СПК_Значение'")"
[ "$value" = ";КлассификаторКонтрагентов" ] || fail "the value field offers \"$value\""
[ "$(sql "SELECT full_name || '|' || state FROM s_content.dict_classifiers WHERE id = 7300")" = "Виды продукции склада|Создан" ] \
  || fail "the catalogue record: $(sql "SELECT full_name || '|' || state FROM s_content.dict_classifiers WHERE id = 7300")"
sql "SELECT f.alias || ' | ' || f.name_short || ' | ' || coalesce(f.default_value, '') FROM s_content_meta.t_table_field f
     JOIN s_content_meta.t_table t ON t.id = f.table_id WHERE t.alias = 'ВидыПродукции_Классификация154' ORDER BY f.view_order" \
  > "$shots/classifier-free-part-fields.txt"
shot "classifier-free-record-after"

# ---- the position's form shows the part table ---------------------------------------
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well: $exitStatus"
for schema in s_meta s_content_meta; do
  sql "INSERT INTO $schema.t_subsystem_structure (module_id, subsystem_id, table_id, caption, menu_caption, view_order)
       SELECT 2, 4011, id, 'Виды продукции (классификатор)', 'Виды продукции (классификатор)', 7300 FROM $schema.t_table
        WHERE alias = 'ВидыПродукции'" >/dev/null || fail "the menu entry could not be added"
done
sql "INSERT INTO s_content.tp_classification_euc (link, value_id, note) VALUES (7304, 7301, 'поставщик')" >/dev/null \
  || fail "no classification row"
sql "DELETE FROM s_service.object_cache" >/dev/null 2>&1 || true
startAndLogin admin || fail "no second login"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Виды продукции (классификатор)")"
[ -n "${itemIndex:-}" ] || fail "the new dictionary is not in the menu"
boxes0="$(boxCount)"
D="^Виды продукции$"
# The new dictionary from its menu element, and its position "Молочная
# продукция" opened for a change.
openPosition() {
  openMenuItem "$barIndex" "$itemIndex" || fail "no menu element of the new dictionary"
  ui wait-window "$D" -t 30 >/dev/null || fail "the new dictionary did not open: $(windows)"
  local row="" i
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$D" ТаблицаСправочника -t 10 | awk '/Молочная продукция/ { print NR - 1; exit }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the dictionary does not list Молочная продукция"
  ui click-cell -w "$D" "$row" 0 ТаблицаСправочника || fail "no row of the position"
  ui press -w "$D" Изменить || fail "no command Изменить"
  ui wait-window "Молочная продукция" -t 30 >/dev/null || fail "the position did not open: $(windows)"
}
openPosition
ui find -w "Молочная продукция" "~Классификация" -t 15 >/dev/null || fail "the position's form has no part table Классификация"
# The rows come after the table: read until the classification row is there.
partRows() { ui cells -w "Молочная продукция" ТаблицаТабличнойЧасти -t 15 > "$tmp/part.txt" 2>/dev/null && grep -q "ООО Ромашка" "$tmp/part.txt"; }
waitUntil 15 partRows || true
cp "$tmp/part.txt" "$shots/classifier-free-part-rows.txt" 2>/dev/null || true
grep -q "ООО Ромашка" "$tmp/part.txt" || fail "the part table does not show the classification row: $(tr '\t\n' ' ;' < "$tmp/part.txt")"
shot "classifier-free-position"
noErrorBoxesSince "$boxes0" "error boxes at the position"
P="Молочная продукция"
# Opened in place: the value's editor (the one classifier offers no choice).
editing() {  # the table's cell editors have the keys, not the table
  ui state -w "$P" ТаблицаТабличнойЧасти '!focused' -t 10 >/dev/null
}
ui click-cell -w "$P" 0 0 ТаблицаТабличнойЧасти --double || fail "no classification row to open"
editing || fail "the classification row did not open in place"
shot "classifier-free-row-open"
xdotool key Escape
closeAnswering "$P" || fail "the position's form did not close"
alive || fail "the program ended"
stopProgram

# ---- a value offering two classifiers ----------------------------------------------
# The value field as the builder writes it for two available classifiers
# (";A,B"), "Контрагенты" and the demo's "Валюты" (both kept among the
# positions), and a row classified by a currency.
for schema in s_meta s_content_meta; do
  sql "UPDATE $schema.t_table_field f SET default_value = ';КлассификаторКонтрагентов,Валюты' FROM $schema.t_table t
        WHERE t.id = f.table_id AND t.alias = 'ВидыПродукции_Классификация154' AND f.alias = 'СПК_Значение'" >/dev/null \
    || fail "the value field could not offer two classifiers"
done
sql "INSERT INTO s_content.tp_classification_euc (link, value_id, note) VALUES (7304, 6911, 'валюта расчетов')" >/dev/null \
  || fail "no classification row by a currency"
sql "DELETE FROM s_service.object_cache" >/dev/null 2>&1 || true
startAndLogin admin || fail "no third login"
boxes0="$(boxCount)"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Виды продукции (классификатор)")"
openPosition
rows=""
for ((i = 0; i < waitPolls; i++)); do
  rows="$(ui cells -w "$P" ТаблицаТабличнойЧасти -t 10 2>/dev/null)"
  [ "$(printf '%s\n' "$rows" | grep -c .)" = 2 ] && break
  sleep 0.25
done
printf '%s\n' "$rows" | grepAll -E $'(^|\t)ООО Ромашка\tпоставщик$' || fail "the row of a counterparty: $(printf '%s' "$rows" | tr '\t\n' ' ;')"
printf '%s\n' "$rows" | grepAll -E $'(^|\t)Российский рубль\tвалюта расчетов$' || fail "the row of a currency: $(printf '%s' "$rows" | tr '\t\n' ' ;')"
shot "classifier-free-two"
# The stored row of a currency opened in place: the classifier's choice
# (its button) beside the value, the value's own text in its editor only.
ui click-cell -w "$P" 1 0 ТаблицаТабличнойЧасти --double || fail "no classification row to open"
editing || fail "the row of a currency did not open in place"
shot "classifier-free-two-open"
xdotool key Escape
# A new row: the choice beside an empty value, no classifier's name over it.
ui press -w "$P" Добавить || fail "no command Добавить on the classification"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui row-count -w "$P" ТаблицаТабличнойЧасти -t 5 2>/dev/null)" = 3 ] && break
  sleep 0.25
done
[ "$(ui row-count -w "$P" ТаблицаТабличнойЧасти -t 5)" = 3 ] || fail "Добавить opened no new row"
editing || fail "the new row did not open in place"
shot "classifier-free-two-new"
xdotool key Escape
noErrorBoxesSince "$boxes0" "error boxes at the rows of two classifiers"
closeAnswering "$P" || fail "the position's form did not close"
[ "$(sql "SELECT count(*) FROM s_content.tp_classification_euc WHERE link = 7304")" = 2 ] \
  || fail "the rows changed: $(sql "SELECT count(*) FROM s_content.tp_classification_euc WHERE link = 7304")"
alive || fail "the program ended"
stopProgram
echo "PASS"
