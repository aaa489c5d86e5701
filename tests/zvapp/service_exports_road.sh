#!/usr/bin/env bash
# The service exports in the desktop program on a real X screen, as the
# administrator: "Сервис → Выгрузка метаданных" opens the chooser with
# every object ticked; everything is unticked, three dictionaries are
# ticked, "Выгрузить" asks for the file, and the workbook written there
# opens in openpyxl and in LibreOffice with the header and, below each of
# the three objects, one row per field of it (psql); "Операция завершена"
# closes the run. "Сервис → Импорт данных из CSV" opens the import window
# with its lists; "Сервис → Выгрузка сущности в CSV" writes the
# organisations with the separator "|;|", and that file imported in the
# window gives back the rows psql read before. "Сервис → Форма 1": all three records chosen, the list's
# command "Передача в КОВАР" writes them into a registry made by
# python3-dbf (read back by it: the names, ROWIDs 1 to 3, four authors)
# and reports a line per record. Screenshots go to
# <build>/test-screenshots (service-exports-*). Runs itself under an X
# server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue serviceexports "$@"
fail() { road_fail service-exports "$@"; }
# The place of an element of "Сервис" in the menu the program built.
serviceItem() {
  awk -F'\t' -v want="$1" '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-" { if ($3 == want) { print k + 0; exit } k++ }' \
    "$tmp/menu.log"
}

startAndLogin admin || fail "no login or main window"
mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Сервис" ] && barIndex=$n; done
[ "$barIndex" -ge 0 ] || fail "no menu \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
exportItem="$(serviceItem "Выгрузка метаданных")"
[ -n "$exportItem" ] || fail "no element \"Выгрузка метаданных\" in \"Сервис\""

# ---- the chooser ----------------------------------------------------------------
openMenuItem "$barIndex" "$exportItem"
waitWindow "^Выбор объектов для выгрузки$" 30 || fail "no chooser: $(windows)"
chooser=$wid
xdotool windowmove "$chooser" 0 0; xdotool windowsize "$chooser" 500 900; sleep 1.5
shot "service-exports-chooser"
noErrorBoxesSince 0 "error boxes"

# The tree: "Модули" (open), "Компоненты", "Служебные компоненты". The
# modules are closed with the keyboard, "Компоненты" is unticked by its
# check box (every object below goes with it) and opened.
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove "$((X + 120))" "$((Y + 14))" click 1; sleep 0.4
xdotool key Home; sleep 0.2; xdotool key Left; sleep 0.5
# Rows of 20 pixels from y 14, check boxes at x 33 on the top level.
xdotool mousemove "$((X + 33))" "$((Y + 34))" click 1; sleep 0.6
shot "service-exports-unticked"
xdotool key Home Down; sleep 0.2; xdotool key asterisk; sleep 1
# The first three dictionaries of the folder (rows 3 to 5 once everything
# is open; check boxes of the third level at x 73): a click on a check box
# ticks the folder above it too.
for row in 3 4 5; do xdotool mousemove "$((X + 73))" "$((Y + 14 + 20 * row))" click 1; sleep 0.6; done
shot "service-exports-ticked"
xdotool mousemove --window "$chooser" 373 882 click 1
waitWindow "^Выберите путь к файлу$" 20 || fail "no save dialog: $(windows)"
dialog=$wid
sleep 1
out="$tmp/metadata-road.xlsx"
focusWindow "$dialog"
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 20 "$out"; sleep 0.3
shot "service-exports-save"
xdotool key Return
for ((i = 0; i < 120; i++)); do
  grep -q "Операция завершена" "$tmp/boxes.log" 2>/dev/null && break
  sleep 0.25
done
sleep 1
shot "service-exports-done"
grep -q "Операция завершена" "$tmp/boxes.log" || fail "no closing message: $(cat "$tmp/boxes.log" 2>/dev/null)"
noErrorBoxesSince 0 "error boxes"
# The closing box has a title of its own.
waitWindow "^Выгрузка метаданных в Excel$" 5 && { focusWindow "$wid"; xdotool key Return; sleep 0.5; }
closeBoxes 3
[ -s "$out" ] || fail "no workbook at $out"

# ---- the workbook -------------------------------------------------------------------
# openpyxl: the header, three top rows (the ticked dictionaries) and below
# each of them one "Поле" row per field psql lists for that dictionary.
got="$(/usr/bin/python3 - "$out" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = list(ws.iter_rows(values_only=True))
header = rows[0]
assert header[:3] == ('Тип элемента', 'Наименование', 'Имя в БД'), header
assert len(header) == 9, header
current, found = None, {}
for number, r in enumerate(rows[1:], start=2):
    level = ws.row_dimensions[number].outline_level
    kind = (r[0] or '').strip()
    if not level:
        assert kind == 'Справочники', r
        current = r[1]; found[current] = []
    elif kind == 'Поле' and level == 1:
        found[current].append(r[1])
for name in found:
    print(name + '=' + '|'.join(found[name]))
PY
)" || fail "openpyxl could not read the workbook"
[ "$(echo "$got" | grep -c .)" = 3 ] || fail "not three objects in the workbook: $(echo "$got" | tr '\n' ';')"
while IFS='=' read -r name fieldList; do
  want="$(sql "SELECT string_agg(f.name_full, '|' ORDER BY f.view_order, f.id) FROM s_content_meta.t_table_field f
                 JOIN s_content_meta.t_table t ON t.id = f.table_id WHERE t.name_full = '$name'")"
  [ "$fieldList" = "$want" ] || fail "the fields of $name in the workbook: $fieldList, psql: $want"
done <<<"$got"
# LibreOffice opens it too: the header of nine columns.
( cd "$tmp" && soffice -env:UserInstallation="file://$tmp/lo" --headless \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" --outdir "$tmp" "$out" >/dev/null 2>&1 )
head -n1 "$tmp/metadata-road.csv" | grep -q "^Тип элемента,Наименование,Имя в БД,Псевдоним в БД,Описание,Наименование сущности,Тип поля,Тип поля в БД,Формула" \
  || fail "LibreOffice did not read the header: $(head -n2 "$tmp/metadata-road.csv" 2>/dev/null)"

# ---- the CSV import window -------------------------------------------------------
# The CSV protocols, the regulation and the participant of the tests.
psql -h "$tmp/cluster/run" -d zv_demo -q -v ON_ERROR_STOP=1 -f "$src/tests/zvserviceexports/csvprotocols.sql" >/dev/null \
  || fail "the CSV protocols could not be added"
importItem="$(serviceItem "Импорт данных из CSV")"
[ -n "$importItem" ] || fail "no element \"Импорт данных из CSV\" in \"Сервис\""
boxes0="$(boxCount)"
openMenuItem "$barIndex" "$importItem"
waitWindow "^Импорт данных из csv\.$" 20 || fail "no import window: $(windows) $(tail -n 2 "$tmp/boxes.log")"
sleep 1
shot "service-exports-import"
noErrorBoxesSince "$boxes0" "error boxes"
alive || fail "the program ended"
importWindow=$wid

# ---- the entity CSV export and its way back ---------------------------------------
# "Сервис → Выгрузка сущности в CSV": the protocol chosen ("CSV организации:
# выгрузка", the second by code), the file named, the separator "|;|"; the
# INNs spoiled (psql); the file imported in the import window by the demo's
# regulation with the same separator gives the rows back.
before="$(sql "SELECT string_agg(name || '=' || coalesce(inn, ''), '|' ORDER BY id) FROM s_content.dict_organizations")"
entityItem="$(serviceItem "Выгрузка сущности в CSV")"
[ -n "$entityItem" ] || fail "no element \"Выгрузка сущности в CSV\" in \"Сервис\""
openMenuItem "$barIndex" "$entityItem"
waitWindow "^Выбор протокола обмена$" 20 || fail "no protocol choice: $(windows)"
focusWindow "$wid"; sleep 0.5
second="$(sql "SELECT id FROM s_content.dict_exchange_protocols ORDER BY id OFFSET 1 LIMIT 1")"
[ "$second" = 6501 ] || fail "the demo's CSV protocol is not the second: $second"
xdotool key Down; sleep 0.3; xdotool key Return
waitWindow "^Выберите путь к файлу$" 20 || fail "no save dialog for the entity: $(windows)"
focusWindow "$wid"; sleep 0.8
csv="$tmp/organisations-road.csv"
xdotool key ctrl+a; xdotool type --delay 20 "$csv"; sleep 0.3; xdotool key Return
waitWindow "^Выбор разделителя\.$" 20 || fail "no separator question: $(windows)"
focusWindow "$wid"; sleep 0.5
xdotool key ctrl+a; xdotool type --delay 40 "|;|"; sleep 0.3; xdotool key Return
for ((i = 0; i < 40; i++)); do grep -q "Данные успешно выгружены" "$tmp/boxes.log" && break; sleep 0.25; done
grep -q "Данные успешно выгружены" "$tmp/boxes.log" || fail "the entity export did not succeed: $(tail -n 2 "$tmp/boxes.log")"
closeBoxes 2
head -n1 "$csv" | grep -q "^Наименование|;|ИНН" || fail "the file's header: $(head -n1 "$csv")"
sql "UPDATE s_content.dict_organizations SET inn = 'x' || id" >/dev/null || fail "the INNs could not be spoiled"
# No window manager: the window is raised above the main window first.
xdotool windowraise "$importWindow"; sleep 0.3
focusWindow "$importWindow"; sleep 0.5
xdotool mousemove --window "$importWindow" 250 77 click 1; sleep 0.3
xdotool key ctrl+a; xdotool type --delay 20 "$csv"; sleep 0.3
shot "service-exports-import-file"
xdotool mousemove --window "$importWindow" 510 110 click 1
waitWindow "^Выбор разделителя\.$" 20 || fail "no separator question at the import: $(windows)"
focusWindow "$wid"; sleep 0.5
xdotool key ctrl+a; xdotool type --delay 40 "|;|"; sleep 0.3; xdotool key Return
for ((i = 0; i < 60; i++)); do grep -q "Данные успешно импортированы" "$tmp/boxes.log" && break; sleep 0.25; done
shot "service-exports-imported"
grep -q "Данные успешно импортированы" "$tmp/boxes.log" || fail "the import did not succeed: $(tail -n 2 "$tmp/boxes.log")"
closeBoxes 2
after="$(sql "SELECT string_agg(name || '=' || coalesce(inn, ''), '|' ORDER BY id) FROM s_content.dict_organizations")"
[ "$after" = "$before" ] || fail "the organisations after the import: $after, before: $before"

# ---- the registry export from the Form 1 list ------------------------------------
# A registry made by python3-dbf in the road's directory; the option names it
# (read at the next login).
/usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" make /dev/stdin <<JSON || fail "no registry tables"
{"tables": [
 {"path": "$tmp/FORMA1.DBF", "codepage": "cp1251", "fields": "ROWID N(10,0); NCA M; NCB M; NDC C(20)"},
 {"path": "$tmp/OIS.DBF", "codepage": "cp1251", "fields": "ROWID N(10,0); NAIM_OIS M; NHB N(2,0)"},
 {"path": "$tmp/Authors.DBF", "codepage": "cp1251", "type": "db3", "fields": "ROWID N(10,0); FIO C(60)"}]}
JSON
stopProgram
sql "UPDATE s_content_meta.t_option SET default_value = '$tmp/FORMA1.DBF' WHERE alias = 'ПутьККовар'" >/dev/null \
  || fail "the registry option could not be set"
startAndLogin admin || fail "no second login"
formItem="$(serviceItem "Форма 1")"
[ -n "$formItem" ] || fail "no element \"Форма 1\" in \"Сервис\""
openMenuItem "$barIndex" "$formItem"
waitWindow "^Форма 1 \(результаты\)$" 20 || fail "no Form 1 list: $(windows)"
list=$wid
xdotool windowsize "$list" 1270 600; sleep 1.5
shot "service-exports-forma1"
# All three records chosen, then the list's command "Передача в КОВАР"
# (after "Обновить" on the bar).
focusWindow "$list"
xdotool mousemove --window "$list" 100 103 click 1; sleep 0.3
xdotool key ctrl+a; sleep 0.5
boxes0="$(boxCount)"
xdotool mousemove --window "$list" 490 18 click 1
for ((i = 0; i < 60; i++)); do [ "$(boxCount)" -gt "$boxes0" ] && break; sleep 0.25; done
sleep 1
shot "service-exports-kovar"
report="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
echo "$report" | grep -q "Передача в КОВАР завершена" || fail "no registry report: $report"
[ -n "$(errorBoxesSince "$boxes0")" ] && fail "the registry export failed: $report"
closeBoxes 3
names="$(/usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" dump "$tmp/FORMA1.DBF" \
         | /usr/bin/python3 -c 'import json,sys; print("|".join(sorted(r["NCA"] + "#" + str(r["ROWID"]) for r in json.load(sys.stdin))))')"
expected="$(sql "SELECT string_agg(result_name || '#' || rn, '|' ORDER BY result_name || '#' || rn)
                   FROM (SELECT result_name, row_number() OVER (ORDER BY id) AS rn FROM s_content.dict_forma1) r")"
[ "$names" = "$expected" ] || fail "FORMA1.DBF holds $names, expected $expected"
[ "$(/usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" dump "$tmp/Authors.DBF" \
     | /usr/bin/python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')" = 4 ] || fail "Authors.DBF: not four authors"
echo "service exports road: ok"
