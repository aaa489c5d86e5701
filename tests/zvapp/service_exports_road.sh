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
# The elements of "Сервис" in the menu the program built.
serviceHas() { ui menu-items -w "$mainTitle" Сервис | grepAll -x "$1"; }

# The place of a cell of the first table or tree of a window on the
# screen, from the bus: "x y width height".
treeCellBox() {  # window pattern, row, column
  ZV_UI_DIR="$src/tests/zvapp" /usr/bin/python3 - "$@" <<'PY'
import os, sys, time
sys.path.insert(0, os.environ["ZV_UI_DIR"])
import pyatspi
import ui
pattern, row, col = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
deadline = time.monotonic() + 20
while True:
    for w in ui.top_windows(pattern):
        for a in ui.walk(w):
            if ui.role_of(a) in ("table", "tree", "tree table"):
                t = a.queryTable()
                if row < t.nRows:
                    e = t.getAccessibleAt(row, col).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    if e.width > 0:
                        print(e.x, e.y, e.width, e.height)
                        sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit("no cell %d,%d in %r" % (row, col, pattern))
    time.sleep(0.2)
PY
}
# The rows of a window's tree or list with their check marks: "name<TAB>1"
# for a ticked row, "name<TAB>0" for the others.
checkedRows() { ui checked -w "$1" -t 10; }
# A click on the check box of a row of the chooser's tree. The check box is
# painted inside the row's cell (no element of its own on the bus): it is
# clicked 9 pixels right of the left end of the cell the bus places, where
# the tree draws it.
tickRow() {  # row
  local x y w h
  read -r x y w h <<<"$(treeCellBox "$C" "$1" 0)" || fail "no row $1 in the chooser"
  [ -n "${h:-}" ] || fail "no place of row $1 in the chooser"
  nudge
  xdotool mousemove --sync "$((x + 9))" "$((y + h / 2))" click 1
}
# Waits until row $2 of the tree is ticked ($3 = 1) or not ($3 = 0).
waitTick() {  # window pattern, row, mark
  local i mark=""
  for ((i = 0; i < 120; i++)); do
    mark="$(checkedRows "$1" | sed -n "$(($2 + 1))p" | cut -f2)"
    [ "$mark" = "$3" ] && return 0
    sleep 0.25
  done
  fail "row $2 of the chooser is marked '$mark', not $3: $(checkedRows "$1" | head -n 8 | tr '\t\n' '=;')"
}
# The separator question: "|;|" typed, OK.
separator() {
  local s="^Выбор разделителя\.$"
  ui wait-window "$s" -t 20 >/dev/null || fail "no separator question $1: $(windows)"
  ui focus -w "$s" -r text "Введите разделитель" || fail "no separator field"
  xdotool key ctrl+a
  xdotool type --delay 40 "|;|"
  [ "$(ui text -w "$s" -r text "Введите разделитель")" = "|;|" ] || fail "the separator field does not hold |;|"
  ui press -w "$s" OK || fail "no button OK in the separator question"
}
waitBox() {  # text, seconds
  local i
  for ((i = 0; i < $2 * 4; i++)); do
    grep -q "$1" "$tmp/boxes.log" 2>/dev/null && return 0
    sleep 0.25
  done
  return 1
}

startAndLogin admin || fail "no login or main window"
serviceHas "Выгрузка метаданных" || fail "no element \"Выгрузка метаданных\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"

# ---- the chooser ----------------------------------------------------------------
C="^Выбор объектов для выгрузки$"
menu "Сервис" "Выгрузка метаданных" || fail "no menu element Сервис → Выгрузка метаданных"
ui wait-window "$C" -t 30 >/dev/null || fail "no chooser: $(windows)"
# The chooser fills its tree behind a wait dialog with the tree taking no
# input; keys and clicks go to it once it is shown and enabled again.
waitWindow "$C" 60 || fail "the chooser is not shown: $(windows)"
ui state -w "$C" -r tree - enabled -t 60 >/dev/null || fail "the chooser's tree takes no input"
ui cells -w "$C" -t 30 | grepAll -x "Компоненты" || fail "the chooser has no Компоненты"
shot "service-exports-chooser"
noErrorBoxesSince 0 "error boxes"

# The tree: "Модули" (open), "Компоненты", "Служебные компоненты". The
# modules are closed with the keyboard, "Компоненты" is unticked by its
# check box (every object below goes with it) and opened.
ui click-cell -w "$C" 0 0 || fail "no row Модули"
xdotool key Home Left
for ((i = 0; i < 120; i++)); do
  [ "$(ui cells -w "$C" | sed -n 2p)" = "Компоненты" ] && break
  sleep 0.25
done
[ "$(ui cells -w "$C" | sed -n 2p)" = "Компоненты" ] || fail "the modules did not close: $(ui cells -w "$C" | head -n 4 | tr '\n' ';')"
tickRow 1
waitTick "$C" 1 0
shot "service-exports-unticked"
ui click-cell -w "$C" 1 0 || fail "no row Компоненты"
xdotool key asterisk
for ((i = 0; i < 120; i++)); do
  [ "$(ui row-count -w "$C")" -gt 6 ] && break
  sleep 0.25
done
[ "$(checkedRows "$C" | sed -n 4,6p | cut -f2 | tr -d '\n')" = 000 ] \
  || fail "the objects below Компоненты are still ticked: $(checkedRows "$C" | head -n 8 | tr '\t\n' '=;')"
# The first three dictionaries of the folder (rows 3 to 5 once everything
# is open): a click on a check box ticks the folder above it too.
for row in 3 4 5; do
  tickRow "$row"
  waitTick "$C" "$row" 1
done
shot "service-exports-ticked"
ui press -w "$C" Выгрузить || fail "no button Выгрузить in the chooser"
# The save dialog stays above the program's windows (the window manager
# is told it is the program's).
waitWindow "^Выберите путь к файлу$" 20 || fail "no file dialog: $(windows)"
xprop -id "$wid" WM_TRANSIENT_FOR | grepAll "window id" \
  || fail "the save dialog belongs to no window: $(xprop -id "$wid" WM_TRANSIENT_FOR)"
out="$tmp/metadata-road.xlsx"
fileDialog "^Выберите путь к файлу$" "$out"
shot "service-exports-save"
waitBox "Операция завершена" 30
shot "service-exports-done"
grep -q "Операция завершена" "$tmp/boxes.log" || fail "no closing message: $(cat "$tmp/boxes.log" 2>/dev/null)"
noErrorBoxesSince 0 "error boxes"
# The closing box has a title of its own.
ui close-boxes -w "^Выгрузка метаданных в Excel$" -t 5 >/dev/null || true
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
head -n1 "$tmp/metadata-road.csv" | grepAll "^Тип элемента,Наименование,Имя в БД,Псевдоним в БД,Описание,Наименование сущности,Тип поля,Тип поля в БД,Формула" \
  || fail "LibreOffice did not read the header: $(head -n2 "$tmp/metadata-road.csv" 2>/dev/null)"

# ---- the CSV import window -------------------------------------------------------
# The CSV protocols, the regulation and the participant of the tests.
psql -h "$tmp/cluster/run" -d zv_demo -q -v ON_ERROR_STOP=1 -f "$src/tests/zvserviceexports/csvprotocols.sql" >/dev/null \
  || fail "the CSV protocols could not be added"
serviceHas "Импорт данных из CSV" || fail "no element \"Импорт данных из CSV\" in \"Сервис\""
boxes0="$(boxCount)"
I="^Импорт данных из csv\.$"
menu "Сервис" "Импорт данных из CSV" || fail "no menu element Сервис → Импорт данных из CSV"
ui wait-window "$I" -t 20 >/dev/null || fail "no import window: $(windows) $(tail -n 2 "$tmp/boxes.log")"
ui find -w "$I" -r "combo box" "Загрузка организаций из CSV" -t 20 >/dev/null || fail "the import window lists no regulation"
shot "service-exports-import"
noErrorBoxesSince "$boxes0" "error boxes"
alive || fail "the program ended"

# ---- the entity CSV export and its way back ---------------------------------------
# "Сервис → Выгрузка сущности в CSV": the protocol chosen ("CSV организации:
# выгрузка", the second by code), the file named, the separator "|;|"; the
# INNs spoiled (psql); the file imported in the import window by the demo's
# regulation with the same separator gives the rows back.
before="$(sql "SELECT string_agg(name || '=' || coalesce(inn, ''), '|' ORDER BY id) FROM s_content.dict_organizations")"
serviceHas "Выгрузка сущности в CSV" || fail "no element \"Выгрузка сущности в CSV\" in \"Сервис\""
second="$(sql "SELECT id FROM s_content.dict_exchange_protocols ORDER BY id OFFSET 1 LIMIT 1")"
[ "$second" = 6501 ] || fail "the demo's CSV protocol is not the second: $second"
P="^Выбор протокола обмена$"
menu "Сервис" "Выгрузка сущности в CSV" || fail "no menu element Сервис → Выгрузка сущности в CSV"
ui wait-window "$P" -t 20 >/dev/null || fail "no protocol choice: $(windows)"
ui focus -w "$P" -r "combo box" - || fail "no protocol list in the choice"
xdotool key Down
ui find -w "$P" -r "combo box" "~\\($second\\)$" -t 10 >/dev/null || fail "the protocol $second is not chosen"
ui press -w "$P" OK || fail "no button OK in the protocol choice"
csv="$tmp/organisations-road.csv"
fileDialog "^Выберите путь к файлу$" "$csv"
separator "at the export"
waitBox "Данные успешно выгружены" 10 || fail "the entity export did not succeed: $(tail -n 2 "$tmp/boxes.log")"
closeBoxes 2
head -n1 "$csv" | grepAll "^Наименование|;|ИНН" || fail "the file's header: $(head -n1 "$csv")"
sql "UPDATE s_content.dict_organizations SET inn = 'x' || id" >/dev/null || fail "the INNs could not be spoiled"
# The file's field is the window's only field.
ui set-text -w "$I" -r text - "$csv" || fail "no file field in the import window"
shot "service-exports-import-file"
ui press -w "$I" Импорт || fail "no button Импорт in the import window"
separator "at the import"
waitBox "Данные успешно импортированы" 15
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
serviceHas "Форма 1" || fail "no element \"Форма 1\" in \"Сервис\""
F="^Форма 1 \(результаты\)$"
menu "Сервис" "Форма 1" || fail "no menu element Сервис → Форма 1"
ui wait-window "$F" -t 20 >/dev/null || fail "no Form 1 list: $(windows)"
[ "$(ui row-count -w "$F" ТаблицаСправочника -t 30)" = 3 ] || fail "the Form 1 list does not show three records"
shot "service-exports-forma1"
# All three records chosen, then the list's command "Передача в КОВАР".
shownRows="$(ui cells -w "$F" ТаблицаСправочника)"
ui click-cell -w "$F" 0 0 ТаблицаСправочника || fail "no first row in the Form 1 list"
xdotool key ctrl+a
boxes0="$(boxCount)"
ui press -w "$F" "Передача в КОВАР" || fail "no command Передача в КОВАР"
for ((i = 0; i < 60; i++)); do [ "$(boxCount)" -gt "$boxes0" ] && break; sleep 0.25; done
shot "service-exports-kovar"
report="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
echo "$report" | grepAll "Передача в КОВАР завершена" || fail "no registry report: $report"
[ -n "$(errorBoxesSince "$boxes0")" ] && fail "the registry export failed: $report"
closeBoxes 3
names="$(/usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" dump "$tmp/FORMA1.DBF" \
         | /usr/bin/python3 -c 'import json,sys; print("|".join(sorted(r["NCA"] + "#" + str(r["ROWID"]) for r in json.load(sys.stdin))))')"
# The records are numbered in the order the list shows them (the user's
# order, by name unless he sorted it otherwise).
expected="$(sql "SELECT result_name FROM s_content.dict_forma1" | while IFS= read -r name; do
              awk -F'\t' -v n="$name" '{ for (c = 1; c <= NF; c++) if ($c == n) { print n "#" NR; exit } }' <<<"$shownRows"
            done | LC_ALL=C sort | paste -sd'|')"
[ "$names" = "$expected" ] || fail "FORMA1.DBF holds $names, expected $expected"
[ "$(/usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" dump "$tmp/Authors.DBF" \
     | /usr/bin/python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')" = 4 ] || fail "Authors.DBF: not four authors"
echo "service exports road: ok"
