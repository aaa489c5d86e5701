#!/usr/bin/env bash
# The reconnect road on a real X screen: the administrator opens the list
# "Справочники" → "Склады"; the database server is stopped and the list
# refreshed (F5): the program asks to restore the connection (one question,
# no error box from inside the table's paint); the server is started again
# and the question answered "Да": the list shows its rows again (a store
# renamed meanwhile in PostgreSQL shows its new name), a second refresh
# shows another renaming, a record opens, and the program ends normally. Runs itself under xvfb-run
# when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue reconnect-road "$@"
fail() { echo "FAIL: $*" >&2; echo "---- boxes" >&2; cat "$tmp/boxes.log" >&2 2>/dev/null;
         echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true; exit 1; }

# Waits up to $2 seconds until the stores' list shows a row $1.
waitListRow() {  # row text, seconds
  local i
  for ((i = 0; i < $(waitTicks "$2") / 2; i++)); do
    alive || return 1
    ui cells -w "^Склады$" ТаблицаСправочника -t 5 2>/dev/null | grepAll -xF "$1" && return 0
    sleep 0.5
  done
  return 1
}
startAndLogin admin || fail "no login or main window"
grep -q $'^item\tСправочники\tСклады$' "$tmp/menu.log" || fail "no element Склады in the menu Справочники"
menu "Справочники" "Склады" || fail "the menu element Справочники → Склады could not be opened"
ui wait-window "^Склады$" -t 30 >/dev/null || fail "the menu did not open the list Склады"
first="$(sql "SELECT name FROM s_content.dict_stores WHERE id = 1")"
waitListRow "$first" 30 || fail "the list does not show the store $first"
shot "reconnect-list"
rows="$(sql "SELECT count(*) FROM s_content.dict_stores")"

# The server goes away; the list is refreshed.
road_pg -m fast -w stop >/dev/null 2>&1 || fail "could not stop the server"
boxes0="$(boxCount)"
ui focus -w "^Склады$" ТаблицаСправочника || fail "the list's table takes no focus"
xdotool key F5
question=""
for ((i = 0; i < waitPolls / 2; i++)); do
  alive || fail "the program ended after the refresh without the database (crash)"
  question="$(ui wait-window "^Внимание$" -p 0.5 2>/dev/null || true)"
  [ -n "$question" ] && break
done
[ -n "$question" ] || fail "no reconnect question after the refresh"
ui find -w "^Внимание$" -r label "~Соединение с базой данных потеряно" -t 10 >/dev/null \
  || fail "the question is not the reconnect question"
shot "reconnect-question"
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" | grepAll "Соединение с базой данных потеряно" \
  || fail "the question is not the reconnect question"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes while the database was down: $(errorBoxesSince "$boxes0")"

# The server comes back, a store is renamed in it; "Да": the list is read
# anew.
road_pg -l "$tmp/cluster/server.log" -w start >/dev/null 2>&1 || fail "could not start the server"
sql "UPDATE s_content.dict_stores SET name = name || ' (после связи)' WHERE id = 1" >/dev/null \
  || fail "the store could not be renamed after the server came back"
ui press -w "^Внимание$" Да || fail "no button Да on the reconnect question"
ui wait-gone "^Внимание$" -t 20 || true
waitListRow "$first (после связи)" 40 || {
  alive || fail "the program ended after the reconnection (crash)"
  closeBoxes 5
  waitListRow "$first (после связи)" 20 || fail "the list does not show its rows again after the reconnection"
}
alive || fail "the program ended after the reconnection (crash)"
closeBoxes 5
shot "reconnect-reloaded"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes at the reconnection: $(errorBoxesSince "$boxes0")"
questions="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" | grep -c "Соединение с базой данных потеряно" || true)"
[ "$questions" -le 3 ] || fail "the reconnect question was asked $questions times"

# The reloaded list works: another refresh shows another renaming, and a
# record opens.
boxes1="$(boxCount)"
sql "UPDATE s_content.dict_stores SET name = '$first' WHERE id = 1" >/dev/null
ui focus -w "^Склады$" ТаблицаСправочника || fail "the list's table takes no focus after the reconnection"
xdotool key F5
waitListRow "$first" 30 || fail "the second refresh did not read the list anew"
alive || fail "the second refresh ended the program (crash)"
[ "$(boxCount)" = "$boxes1" ] || fail "boxes at the second refresh: $(tail -n +"$((boxes1 + 1))" "$tmp/boxes.log")"
ui press -w "^Склады$" Изменить || fail "no command Изменить on the list"
ui wait-window "^Склады: " -t 30 >/dev/null || fail "no record form after the reconnection"
ui find -w "^Склады: " baseFieldFrame_Наименование -t 20 >/dev/null || fail "the record form has no name field"
shot "reconnect-record"
ui focus -w "^Склады: " baseFieldFrame_Наименование || fail "the record form takes no focus"
xdotool key Escape
waitClosed "^Склады: " 10 || fail "the record form did not close on Escape"
[ "$(sql "SELECT count(*) FROM s_content.dict_stores")" = "$rows" ] || fail "the stores changed"
stopProgram
echo "PASS"
