#!/usr/bin/env bash
# Lists, password fields and tall forms in the desktop program on a real X
# screen. One part per argument (each its own ctest entry):
#   columns  as the administrator, "Справочники → Организации": the columns
#            fit their captions and the rows shown (the name column not cut),
#            a width dragged in the header stays after "Обновить" and on the
#            next open, stored once, in the column widths of the list's own
#            setting (psql: no second ".columnWidths" row) (screenshots).
#   order    as the administrator, "Справочники → Организации": the INN
#            column dragged by its header before the name stays first after
#            "Обновить" and on the next open, stored in the column order of
#            the list's own setting (psql) (screenshots).
#   secrets  as the administrator, a stored password digest shows "******"
#            in the list "Сервис → Подключения к серверам" and its record
#            opens (screenshots); the storekeeper has no such list.
#   forms    as the administrator, "Сервис → Параметры" (the system values,
#            a form taller than the screen) and the record "Метры" of
#            "Справочники → Размерности" open within the screen and
#            scroll; as the storekeeper the same record (screenshots).
# Screenshots go to <build>/test-screenshots (lists-*). Runs itself on an X
# screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:-columns}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "lists-$part" "$@"
fail() { road_fail "lists-$part" "$@"; }

# "x y width height" of the cell (row, column) of the window's list.
cellPlace() { ui cell-place -w "$1" "$2" "$3" ТаблицаСправочника -t 20; }
# The X geometry of the newest visible window titled $1: "width height x y".
windowGeometry() {
  local id
  id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1)"
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$WIDTH $HEIGHT $X $Y"
}
# The window titled $1 lies within the 1280x1024 screen.
withinScreen() {  # title pattern, what
  local g w h x y
  g="$(windowGeometry "$1")" || fail "$2: no window $1: $(windows)"
  read -r w h x y <<< "$g"
  echo "$2: ${w}x${h} at $x,$y"
  [ "$h" -le 1024 ] && [ "$w" -le 1280 ] && [ "$y" -ge 0 ] && [ $((y + h)) -le 1024 ] \
    || fail "$2: the window ${w}x${h} at $x,$y does not fit the screen"
}

columns() {
  local L="^Организации$" place x y w h w1 x2 i
  startAndLogin admin || fail "no login or main window for admin"
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
  ui wait-window "$L" -t 30 >/dev/null || fail "no organizations list: $(windows)"
  ui cells -w "$L" ТаблицаСправочника --rows 1 -t 30 >/dev/null || fail "the organizations list shows no rows"
  read -r x y w h <<< "$(cellPlace "$L" 0 0)"
  echo "column 0: $w px"
  [ "$w" -gt 60 ] || fail "the name column is $w px wide"
  shot "lists-columns"
  noErrorBox "the organizations list"
  # A drag of the divider after the first column, 90 px to the right,
  # just above the first row (in the header).
  nudge
  xdotool mousemove --sync $((x + w - 1)) $((y - 8)) mousedown 1 \
    mousemove --sync $((x + w + 40)) $((y - 8)) mousemove --sync $((x + w + 89)) $((y - 8)) mouseup 1
  for ((i = 0; i < waitPolls; i++)); do
    read -r _ _ w1 _ <<< "$(cellPlace "$L" 0 0)"
    [ "$w1" -ne "$w" ] && break
    sleep 0.25
  done
  echo "column 0 after the drag: $w1 px"
  [ "$w1" -ge $((w + 80)) ] && [ "$w1" -le $((w + 100)) ] || fail "the drag made the column $w1 px (from $w)"
  shot "lists-columns-dragged"
  ui press -w "$L" Обновить || fail "no command Обновить on the list"
  sleep 1
  read -r _ _ w2 _ <<< "$(cellPlace "$L" 0 0)"
  [ "$w2" = "$w1" ] || fail "after Обновить the column is $w2 px, not $w1"
  closeWindow "$L" || fail "the organizations list did not close"
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации (again)"
  ui wait-window "$L" -t 30 >/dev/null || fail "the organizations list did not open again"
  ui cells -w "$L" ТаблицаСправочника --rows 1 -t 30 >/dev/null || fail "the list opened again shows no rows"
  read -r _ _ w3 _ <<< "$(cellPlace "$L" 0 0)"
  echo "column 0 on the next open: $w3 px"
  [ "$w3" = "$w1" ] || fail "the next open shows the column $w3 px wide, not the dragged $w1"
  # One store: the list's own setting holds the dragged width.
  local stored
  stored="$(sql "SELECT string_agg(table_name || '=' || coalesce(column_widths, ''), '|') FROM s_content.reg_table_settings
                  WHERE table_name LIKE '%columnWidths'")"
  [ -z "$stored" ] || fail "a second store of widths: $stored"
  stored="$(sql "SELECT column_widths FROM s_content.reg_table_settings WHERE column_widths LIKE '%Наименование%'")"
  python3 -c 'import json, sys
w = int(sys.argv[1])
ok = any(abs(int(json.loads(line).get("Наименование", -9)) - w) <= 2 for line in sys.stdin if line.strip())
sys.exit(0 if ok else 1)' "$w1" <<<"$stored" || fail "no column widths setting holds the dragged width $w1: $stored"
  shot "lists-columns-reopened"
  noErrorBox "the organizations list opened again"
  stopProgram
}

# The texts of the first row of the organizations list, tab-separated.
firstRow() { ui cells -w "$1" ТаблицаСправочника --rows 1 -t 30; }

order() {
  local L="^Организации$" x0 y0 w0 x1 y1 w1 row i stored
  startAndLogin admin || fail "no login or main window for admin"
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
  ui wait-window "$L" -t 30 >/dev/null || fail "no organizations list: $(windows)"
  row="$(firstRow "$L")" || fail "the organizations list shows no rows"
  echo "first row: $row"
  local name inn
  IFS=$'\t' read -r name inn _ <<< "$row"
  [ -n "$name" ] || fail "the first row has no name: $row"
  shot "lists-order"
  read -r x0 y0 w0 _ <<< "$(cellPlace "$L" 0 0)"
  read -r x1 y1 w1 _ <<< "$(cellPlace "$L" 0 1)"
  # The INN header (just above the first row) dragged to the left edge of
  # the name header.
  nudge
  xdotool mousemove --sync $((x1 + w1 / 2)) $((y1 - 8)) mousedown 1 \
    mousemove --sync $((x1 + w1 / 2 - 30)) $((y1 - 8)) mousemove --sync $((x0 + 5)) $((y0 - 8)) \
    mousemove --sync $((x0 + 2)) $((y0 - 8)) mouseup 1
  for ((i = 0; i < waitPolls; i++)); do
    row="$(firstRow "$L")"
    [ "${row%%$'\t'*}" = "$inn" ] && break
    sleep 0.25
  done
  echo "first row after the drag: $row"
  [ "${row%%$'\t'*}" = "$inn" ] || fail "the drag did not put the INN first: $row"
  shot "lists-order-dragged"
  ui press -w "$L" Обновить || fail "no command Обновить on the list"
  sleep 1
  row="$(firstRow "$L")"
  [ "${row%%$'\t'*}" = "$inn" ] || fail "after Обновить the first column is back: $row"
  closeWindow "$L" || fail "the organizations list did not close"
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации (again)"
  ui wait-window "$L" -t 30 >/dev/null || fail "the organizations list did not open again"
  row="$(firstRow "$L")" || fail "the list opened again shows no rows"
  echo "first row on the next open: $row"
  [ "${row%%$'\t'*}" = "$inn" ] || fail "the next open shows the old order: $row"
  stored="$(sql "SELECT column_order FROM s_content.reg_table_settings WHERE column_order LIKE '%ИНН%'")"
  python3 -c 'import json, sys
ok = False
for line in sys.stdin:
    if not line.strip():
        continue
    entries = json.loads(line).get("selectFields", {})
    if entries.get("ИНН", {}).get("order") == 0 and entries.get("Наименование", {}).get("order") == 1:
        ok = True
sys.exit(0 if ok else 1)' <<<"$stored" || fail "no column order setting puts the INN first: $stored"
  shot "lists-order-reopened"
  noErrorBox "the organizations list opened again"
  stopProgram
}

digest='pbkdf2-sha256$120000$U0FMVC1PRi1ST0FE$S0VZLU9GLVJPQUQtS0VZLU9GLVJPQUQ='
storeDigest() { sql "UPDATE s_content.dict_server_links SET password = '$digest'" >/dev/null; }

secrets() {
  local L="^Подключения к серверам$" cells
  beforeLogin=storeDigest
  startAndLogin admin || fail "no login or main window for admin"
  beforeLogin=""
  [ "$(sql "SELECT count(*) FROM s_content.dict_server_links WHERE password LIKE 'pbkdf2-sha256\$%'")" -ge 1 ] \
    || fail "no stored digest for the road"
  menu "Сервис" "Подключения к серверам" || fail "no menu element Сервис → Подключения к серверам"
  ui wait-window "$L" -t 30 >/dev/null || fail "the connections did not open: $(windows)"
  cells="$(ui cells -w "$L" ТаблицаСправочника -t 30)"
  echo "connections: $(printf '%s' "$cells" | tr '\t\n' ' ;')"
  printf '%s' "$cells" | grepAll -F '******' || fail "the list shows no \"******\" for the password: $cells"
  printf '%s' "$cells" | grepAll -E 'pbkdf2|U0FMVC1PRi1ST0FE' && fail "the list shows the digest: $cells"
  shot "lists-secrets-list"
  ui click-cell -w "$L" 0 0 ТаблицаСправочника || fail "no connection in the list"
  xdotool key Return
  local form="^Подключения к серверам: "
  ui wait-window "$form" -t 20 >/dev/null || fail "the connection did not open: $(windows)"
  ui find -w "$form" baseFieldFrame_Пароль -t 20 >/dev/null || fail "the connection has no field Пароль"
  shot "lists-secrets-record"
  noErrorBox "the connection's record"
  stopProgram
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  [ -z "$(menuIndex "Сервис" "Подключения к серверам")" ] || fail "the storekeeper sees the connections"
  shot "lists-secrets-storekeeper"
  stopProgram
}

# Opens "Справочники → Размерности" and the record "Метры"; checks that it
# fits the screen.
measureRecord() {  # who
  local row
  menu "Справочники" "Размерности" || fail "$1: no menu element Справочники → Размерности"
  ui wait-window "^Размерности$" -t 20 >/dev/null || fail "$1: the measurements did not open: $(windows)"
  row="$(ui cells -w "^Размерности$" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Метры" { print NR - 1; exit }')"
  [ -n "$row" ] || fail "$1: the measurements list has no Метры"
  ui click-cell -w "^Размерности$" "$row" 0 ТаблицаСправочника || fail "$1: no row of Метры"
  xdotool key Return
  ui wait-window "Метры" -t 30 >/dev/null || fail "$1: the record did not open: $(windows)"
  ui find -w "Метры" Сохранить -t 30 >/dev/null || true
  withinScreen "Метры" "$1: the record Метры"
  shot "lists-forms-$1-measure"
}

forms() {
  local boxes i
  startAndLogin admin || fail "no login or main window for admin"
  boxes="$(boxCount)"
  menu "Сервис" "Параметры" || fail "no menu element Сервис → Параметры"
  # The administrator is asked which values.
  for ((i = 0; i < waitPolls; i++)); do
    tail -n +"$((boxes + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Выберите тип параметров" && break
    sleep 0.25
  done
  ui wait-window "^Внимание$" -t 10 >/dev/null || fail "no question which values: $(windows)"
  ui press -w "^Внимание$" Системные || fail "no button Системные on the question"
  ui wait-window "^Параметры$" -t 20 >/dev/null || fail "no option dialog: $(windows)"
  ui find -w "^Параметры$" Сохранить -t 20 >/dev/null || fail "the options have no Сохранить"
  withinScreen "^Параметры$" "the system options"
  # The form is taller than the window: a vertical scroll bar shows.
  for ((i = 0; i < waitPolls; i++)); do
    ui dump -w "^Параметры$" 2>/dev/null | grepAll "scroll bar .*showing" && break
    sleep 0.25
  done
  ui dump -w "^Параметры$" 2>/dev/null | grepAll "scroll bar .*showing" || fail "the system options show no scroll bar"
  shot "lists-forms-options"
  ui press -w "^Параметры$" Закрыть || fail "no button Закрыть on the options"
  ui wait-gone "^Параметры$" -t 15 || fail "the options did not close"
  measureRecord admin
  noErrorBox "the administrator's forms"
  stopProgram
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  measureRecord storekeeper
  noErrorBox "the storekeeper's forms"
  stopProgram
}

case "$part" in
  columns) columns ;;
  order) order ;;
  secrets) secrets ;;
  forms) forms ;;
  *) fail "no part $part" ;;
esac
echo "PASS"
