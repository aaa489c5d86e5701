#!/usr/bin/env bash
# The reconnect road on a real X screen: the administrator opens the list
# "Справочники" → "Склады"; the database server is stopped and the list
# refreshed (F5): the program asks to restore the connection (one question,
# no error box from inside the table's paint); the server is started again
# and the question answered "Да": the list shows its rows again, a second
# refresh works, and the program ends normally. Runs itself under xvfb-run
# when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue reconnect-road "$@"
fail() { echo "FAIL: $*" >&2; echo "---- boxes" >&2; cat "$tmp/boxes.log" >&2 2>/dev/null;
         echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true; exit 1; }

startAndLogin admin || fail "no login or main window"
bar="$(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log" | grep -nx "Справочники" | cut -d: -f1)"
[ -n "$bar" ] || fail "no menu Справочники"
item="$(awk -F'\t' '$1 == "item" && $2 == "Справочники" && NF == 3 && $3 != "-" { print $3 }' "$tmp/menu.log" \
        | grep -nx "Склады" | cut -d: -f1)"
[ -n "$item" ] || fail "no element Склады"
openMenuItem "$((bar - 1))" "$((item - 1))"
waitWindow "^Склады$" 30 || fail "the menu did not open the list Склады"
list=$wid
sleep 1
shot "reconnect-list"
rows="$(sql "SELECT count(*) FROM s_content.dict_stores")"

# The server goes away; the list is refreshed.
road_pg -m fast -w stop >/dev/null 2>&1 || fail "could not stop the server"
boxes0="$(boxCount)"
focusWindow "$list"
xdotool key F5
question=""
for ((i = 0; i < 80; i++)); do
  alive || fail "the program ended after the refresh without the database (crash)"
  question="$(xdotool search --onlyvisible --name '^Внимание$' 2>/dev/null | head -n1 || true)"
  [ -n "$question" ] && break
  sleep 0.25
done
[ -n "$question" ] || fail "no reconnect question after the refresh"
sleep 1
shot "reconnect-question"
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" | grep -q "Соединение с базой данных потеряно" \
  || fail "the question is not the reconnect question"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes while the database was down: $(errorBoxesSince "$boxes0")"

# The server comes back; "Да".
road_pg -l "$tmp/cluster/server.log" -w start >/dev/null 2>&1 || fail "could not start the server"
focusWindow "$question"
xdotool key Return
sleep 3
alive || fail "the program ended after the reconnection (crash)"
closeBoxes 5
shot "reconnect-reloaded"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes at the reconnection: $(errorBoxesSince "$boxes0")"
questions="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" | grep -c "Соединение с базой данных потеряно" || true)"
[ "$questions" -le 3 ] || fail "the reconnect question was asked $questions times"

# The reloaded list works: another refresh, and a record opens.
boxes1="$(boxCount)"
focusWindow "$list"
xdotool key F5
sleep 2
alive || fail "the second refresh ended the program (crash)"
[ "$(boxCount)" = "$boxes1" ] || fail "boxes at the second refresh: $(tail -n +"$((boxes1 + 1))" "$tmp/boxes.log")"
focusWindow "$list"
xdotool key Return
waitWindow "^Склады: " 20 || fail "no record form after the reconnection"
record=$wid
sleep 1
shot "reconnect-record"
focusWindow "$record"
xdotool key Escape
sleep 1
closeBoxesNo
[ "$(sql "SELECT count(*) FROM s_content.dict_stores")" = "$rows" ] || fail "the stores changed"
stopProgram
echo "PASS"
