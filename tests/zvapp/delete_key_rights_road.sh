#!/usr/bin/env bash
# The Delete key on the orders' list by the user's rights, on a real X
# screen: the storekeeper (no right to delete orders, "Удалить" greyed out)
# presses Delete on З-0001 and is told at once that he may not delete
# ("нет права удалять"), with no question "Удалить запись «…»?" and no box
# after it; the administrator pressing Delete is asked "Удалить запись
# «З-0001»?" and "Нет" keeps it. PostgreSQL keeps every order. Before, the
# storekeeper was asked with an enabled "Удалить" and then refused with no
# reason. Screenshots go to <build>/test-screenshots (delete-key-*). Runs
# itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue deletekey "$@"
fail() { road_fail delete-key "$@"; }

list="^Заказы покупателей$"
orders="SELECT count(*) || ':' || string_agg(number, ',' ORDER BY id) FROM s_content.func_orders"
# The boxes logged after line $1: "type title text" per box, ";" between.
boxesSince() { tail -n +"$(($1 + 1))" "$tmp/boxes.log" 2>/dev/null | cut -f1,3,4 | tr '\t\n' ' ;'; }
# Waits until a box is logged after line $1.
waitBox() {  # since
  local i
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(boxCount)" -gt "$1" ] && return 0
    sleep 0.25
  done
  return 1
}
# Logs in as $1, opens the orders, makes З-0001 current and presses Delete
# in the list; sets since to the box log's length before the key.
deleteKey() {  # user
  startAndLogin "$1" || fail "no login or main window for $1"
  # The database is there once the program runs.
  [ -n "$before" ] || before="$(sql "$orders")"
  [ -n "$before" ] || fail "no orders in the demo"
  menu "Склад" "Заказы" || fail "no menu element Склад → Заказы for $1"
  ui wait-window "$list" -t 30 >/dev/null || fail "the orders did not open for $1: $(windows)"
  [ "$(ui cell -w "$list" 0 0 ТаблицаСправочника -t 30)" = "З-0001" ] || fail "row 0 of the orders is not З-0001"
  ui click-cell -w "$list" 0 0 ТаблицаСправочника || fail "no row 0 in the orders"
  ui focus -w "$list" ТаблицаСправочника || fail "the orders' table takes no focus"
  since="$(boxCount)"
  xdotool key Delete
  waitBox "$since" || fail "the Delete key of $1 showed no box: $(windows)"
  shot "delete-key-$1"
}

before=""
deleteKey storekeeper
sleep 1
shown="$(boxesSince "$since")"
echo "storekeeper: $shown"
case "$shown" in
  *"Удалить запись"*) fail "the storekeeper was asked to delete: $shown" ;;
esac
grep -q "нет права удалять" <<< "$shown" || fail "the storekeeper is not told why he cannot delete: $shown"
[ "$(boxCount)" = "$((since + 1))" ] || fail "more than one box for the storekeeper's Delete: $shown"
closeBoxes 1
sleep 0.5
[ "$(boxCount)" = "$((since + 1))" ] || fail "a box followed the storekeeper's answer: $(boxesSince "$since")"
[ "$(sql "$orders")" = "$before" ] || fail "the storekeeper's Delete changed the orders: $(sql "$orders")"
noErrorBox "the storekeeper's Delete key"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus (storekeeper)"

deleteKey admin
shown="$(boxesSince "$since")"
echo "admin: $shown"
grep -q "Удалить запись «З-0001»?" <<< "$shown" || fail "the administrator is not asked about З-0001: $shown"
closeBoxesNo
sleep 0.5
[ "$(sql "$orders")" = "$before" ] || fail "Нет deleted an order: $(sql "$orders")"
noErrorBox "the administrator's Delete key"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
