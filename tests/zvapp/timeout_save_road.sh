#!/usr/bin/env bash
# An order's save refused by a statement timeout and saved again, on a real
# X screen, as the storekeeper (the lost-session road's neighbour: the
# session stays, the statement fails). The program's database role gets a
# statement timeout of 200 ms (ALTER ROLE, the program started again after
# it). The demo's order З-0001, not committed here, opened from "Склад →
# Заказы"; with the argument "saved" its number ("K" typed on) and its
# second line's quantity (7) are saved once first, with "fresh" nothing.
# Then its number typed on ("S") and its first line's quantity set to 61,
# and "Сохранить" while another session holds the lines' table (LOCK TABLE
# ... ACCESS EXCLUSIVE for 4 s): a statement of the save on it is cancelled
# (57014). The user reads the box until the table is free again and closes
# it: nothing of that save is stored (the old number, the old first line,
# no change history row), a box names the code, and the form keeps its
# changes (its title holds the typed number with its "*"). "Сохранить"
# again stores the whole save, header and lines, without a word, and the
# "*" goes. Screenshots go to <build>/test-screenshots (timeoutsave-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
variant="${1:-fresh}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "timeoutsave-$variant" "$@"
fail() { road_fail "timeoutsave-$variant" "$@"; }
case "$variant" in fresh | saved) ;; *) fail "unknown variant $variant" ;; esac

lines="ТаблицаТабличнойЧасти"
# The road's own statements run without the program's timeout (a session
# setting wins over the role's).
sql() { PGOPTIONS="-c statement_timeout=0" psql -h "$tmp/cluster/run" -d zv_demo -tAc "$1"; }
startAndLogin storekeeper || fail "no first login"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status of the first start $exitStatus"
sql "UPDATE s_content.func_orders SET committed = false WHERE number = 'З-0001'" >/dev/null \
  || fail "the order could not be taken out of its commit"
sql "ALTER ROLE current_user SET statement_timeout = '200ms'" >/dev/null || fail "no timeout for the program's role"
startAndLogin storekeeper || fail "no login or main window"
orderId="$(sql "SELECT id FROM s_content.func_orders WHERE number = 'З-0001'")"
[ -n "$orderId" ] || fail "no order З-0001 in the demo"
numberSql="SELECT number FROM s_content.func_orders WHERE id = $orderId"
lineSql() { echo "SELECT quantity FROM s_content.part_order_lines WHERE link = $orderId ORDER BY id OFFSET $1 LIMIT 1"; }
firstBefore="$(sql "$(lineSql 0)")"
secondBefore="$(sql "$(lineSql 1)")"
[ -n "$secondBefore" ] || fail "З-0001 of the demo has no second line"
[ "$firstBefore" != 61 ] || fail "the first line of З-0001 holds 61 already"

openFirstOrder

number="З-0001"
if [ "$variant" = saved ]; then
  # A save of the number and the lines that goes through.
  typeOnOrder K 1 7
  number="$form"
  ui press -w "$form" Сохранить || fail "no button Сохранить on the order"
  waitSql "$(lineSql 1)" 7 30 || fail "the first save did not store the second line: $(sql "$(lineSql 1)")"
  waitSql "$numberSql" "$number" 30 || fail "the first save did not store the number: $(sql "$numberSql")"
  waitUntil 10 titleUnmarked || fail "the first save left the title's '*': $(windows)"
  secondBefore=7
fi

# Another session holds the lines' table while the save runs: the save's
# statement on it waits, and the timeout cancels it.
holdLines() {
  PGOPTIONS="-c statement_timeout=0" psql -h "$tmp/cluster/run" -d zv_demo -qtAc "BEGIN; LOCK TABLE
    s_content.part_order_lines IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(4); COMMIT;" >/dev/null 2>&1 &
  holder=$!
  waitSql "SELECT count(*) FROM pg_locks WHERE relation = 's_content.part_order_lines'::regclass
             AND mode = 'AccessExclusiveLock' AND granted" 1 10
}
historyBefore="$(sql "SELECT count(*) FROM s_content.dict_change_history")"

ui focus -w "$form" baseFieldFrame_Номер || fail "no field Номер on the order"
xdotool key End
xdotool type --delay 80 "S"
xdotool key Tab
form="${number}S"
waitUntil 10 titleMarked || fail "the typed number gives the title no '*': $(windows)"
ui click-cell -w "$form" 0 2 "$lines" --double || fail "no quantity cell in the order's first line"
xdotool key ctrl+a
xdotool type --delay 60 "61"
xdotool key Tab
shot "timeoutsave-$variant-typed"

holdLines || fail "the lines' table could not be held"
since="$(boxCount)"
ui press -w "$form" Сохранить || fail "no button Сохранить on the order"
# The box is read until the table is free again: what the save does after
# it is done with the table free.
waitBoxAfter "57014" 30 "$since" || fail "the statement timeout was not told: $(tail -n +"$((since + 1))" "$tmp/boxes.log")"
shot "timeoutsave-$variant-told"
wait "$holder"
closeBoxes 10
sleep 1
closeBoxes 10
told="$(errorBoxText "$since")"
echo "told: $told"
[ "$(sql "$numberSql")" = "$number" ] || fail "the refused save stored the number: $(sql "$numberSql")"
[ "$(sql "$(lineSql 0)")" = "$firstBefore" ] || fail "the refused save stored the first line: $(sql "$(lineSql 0)")"
[ "$(sql "SELECT count(*) FROM s_content.dict_change_history")" = "$historyBefore" ] \
  || fail "the change history has rows of the refused save"
titleMarked || fail "the refused save took the title's '*': $(windows)"

# The same changes saved again are stored whole.
since="$(boxCount)"
ui press -w "$form" Сохранить || fail "no button Сохранить on the order for the second save"
waitSql "$numberSql" "${number}S" 30 || fail "the retried save did not store the number: $(sql "$numberSql") (boxes: $(errorBoxText "$since"))"
waitSql "$(lineSql 0)" 61 30 || fail "the retried save did not store the first line: $(sql "$(lineSql 0)")"
[ "$(sql "$(lineSql 1)")" = "$secondBefore" ] || fail "the retried save changed the second line: $(sql "$(lineSql 1)")"
# One transaction wrote the header and the line (a line stored on its own,
# outside the header's transaction, has another xmin).
headerXmin="$(sql "SELECT xmin FROM s_content.func_orders WHERE id = $orderId")"
lineXmin="$(sql "SELECT xmin FROM s_content.part_order_lines WHERE link = $orderId ORDER BY id LIMIT 1")"
[ "$headerXmin" = "$lineXmin" ] || fail "the retried save wrote header and line in two transactions ($headerXmin, $lineXmin)"
waitUntil 10 titleUnmarked || fail "the saved order's title keeps its '*': $(windows)"
noErrorBoxesSince "$since" "the retried save told an error"
shot "timeoutsave-$variant-saved"
closeBoxes 5
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
