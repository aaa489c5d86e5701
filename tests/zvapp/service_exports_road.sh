#!/usr/bin/env bash
# The service exports in the desktop program on a real X screen, as the
# administrator: "Сервис → Выгрузка метаданных" opens the chooser with
# every object ticked; everything is unticked, three dictionaries are
# ticked ("Организации", "Склады", "Поставщики"), "Выгрузить" asks for the
# file, and the workbook written there opens in openpyxl and in LibreOffice
# with the header and, below each of the three objects, one row per field
# of it (psql); "Операция завершена" closes the run. "Сервис → Импорт
# данных из CSV" opens the import window with its lists. Screenshots go to
# <build>/test-screenshots (service-exports-*). Runs itself under an X
# server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue serviceexports "$@"
fail() {
  echo "FAIL: $*" >&2
  shot "service-exports-failure"
  echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true
  exit 1
}
windows() { xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|' || true; }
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
[ -n "$(errorBoxesSince 0)" ] && fail "error boxes: $(errorBoxesSince 0 | cut -f3,4 | tr '\t\n' ' ;')"

# The tree: "Модули" (open), "Компоненты", "Служебные компоненты". The
# modules are closed with the keyboard, "Компоненты" is unticked by its
# check box (every object below goes with it) and opened; the three
# dictionaries and their folder are found by typing their names and
# ticked with the space bar.
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove "$((X + 120))" "$((Y + 14))" click 1; sleep 0.4
xdotool key Home; sleep 0.2; xdotool key Left; sleep 0.5
# Rows of 20 pixels from y 14, check boxes at x 33 on the top level.
xdotool mousemove "$((X + 33))" "$((Y + 34))" click 1; sleep 0.6
shot "service-exports-unticked"
xdotool key Home Down; sleep 0.2; xdotool key asterisk; sleep 1
tick() { sleep 1; xdotool type --delay 40 "$1"; sleep 0.4; xdotool key space; sleep 0.4; }
tick "Организации"; tick "Склады"; tick "Поставщики"; tick "ПапкаСправочник"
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
[ -n "$(errorBoxesSince 0)" ] && fail "error boxes: $(errorBoxesSince 0 | cut -f3,4 | tr '\t\n' ' ;')"
# The closing box has a title of its own.
waitWindow "^Выгрузка метаданных в Excel$" 5 && { focusWindow "$wid"; xdotool key Return; sleep 0.5; }
closeBoxes 3
[ -s "$out" ] || fail "no workbook at $out"

# ---- the workbook -------------------------------------------------------------------
# openpyxl: the header, three top rows (the ticked dictionaries) and below
# each of them one "Поле" row per field psql lists for it.
fields() {
  sql "SELECT f.name_full FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t ON t.id = f.table_id
        WHERE t.alias = '$1' ORDER BY f.view_order, f.id" | paste -sd'|'
}
expected="$(printf '%s\n' "Организации=$(fields Организации)" "Склады=$(fields Склады)" "Поставщики=$(fields Поставщики)" | sort)"
got="$(/usr/bin/python3 - "$out" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = list(ws.iter_rows(values_only=True))
header = rows[0]
assert header[:3] == ('Тип элемента', 'Наименование', 'Имя в БД'), header
assert len(header) == 9, header
current, found = None, {}
for r in rows[1:]:
    level = ws.row_dimensions[rows.index(r) + 1].outline_level
    kind = (r[0] or '').strip()
    if kind == 'Справочники' and not level:
        current = r[1]; found[current] = []
    elif kind == 'Поле' and current and level == 1:
        found[current].append(r[1])
for name in sorted(found):
    print(name + '=' + '|'.join(found[name]))
PY
)" || fail "openpyxl could not read the workbook"
[ "$(echo "$got" | sort)" = "$expected" ] || fail "the workbook's rows: $got / expected: $expected"
# LibreOffice opens it too: the header of nine columns.
( cd "$tmp" && soffice -env:UserInstallation="file://$tmp/lo" --headless \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" --outdir "$tmp" "$out" >/dev/null 2>&1 )
head -n1 "$tmp/metadata-road.csv" | grep -q "^Тип элемента,Наименование,Имя в БД,Псевдоним в БД,Описание,Наименование сущности,Тип поля,Тип поля в БД,Формула" \
  || fail "LibreOffice did not read the header: $(head -n2 "$tmp/metadata-road.csv" 2>/dev/null)"

# ---- the CSV import window -------------------------------------------------------
importItem="$(serviceItem "Импорт данных из CSV")"
[ -n "$importItem" ] || fail "no element \"Импорт данных из CSV\" in \"Сервис\""
boxes0="$(boxCount)"
openMenuItem "$barIndex" "$importItem"
waitWindow "^Импорт данных из csv\.$" 20 || fail "no import window: $(windows) $(tail -n 2 "$tmp/boxes.log")"
sleep 1
shot "service-exports-import"
[ -n "$(errorBoxesSince "$boxes0")" ] && fail "error boxes: $(errorBoxesSince "$boxes0" | cut -f3,4 | tr '\t\n' ' ;')"
alive || fail "the program ended"
echo "service exports road: ok"
