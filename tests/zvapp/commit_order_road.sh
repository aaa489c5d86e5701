#!/usr/bin/env bash
# Committing an order and cancelling its commit from the orders list on a
# real X screen. The storekeeper may commit orders but not cancel a
# commit: the list offers him "Зафиксировать" (disabled on the committed
# З-0001) and no "Отменить фиксацию", neither on the bar nor in the
# table's context menu. The administrator cancels the commit of З-0001
# from the context menu and commits it again from the bar; PostgreSQL has
# the mark each time. Screenshots go to <build>/test-screenshots
# (commit-order-*; the context menus are seen there, a popup menu is not on
# the accessibility bus). Runs itself under xvfb-run when no X display is
# there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue commit-order "$@"
fail() { road_fail commit-order "$@"; }

list="^Заказы покупателей$"
mark="SELECT committed FROM s_content.func_orders WHERE id = 1"

# Opens the orders list with З-0001 as its current row.
openOrders() {  # user
  menu "Склад" "Заказы" || fail "$1: no menu element Склад → Заказы"
  ui wait-window "$list" -t 30 >/dev/null || fail "$1: the orders list did not open"
  ui cells -w "$list" ТаблицаСправочника -t 20 | grepAll "З-0001" || fail "$1: З-0001 is not listed"
  ui select-row -w "$list" 0 ТаблицаСправочника || fail "$1: no first row"
}

# The table's context menu on the first row. A popup menu is not on the
# accessibility bus: the road sees it on the screenshot and works it with
# the keys (Up from no item is the last one).
contextMenu() {  # user
  local place x y w h
  place="$(ui cell-place -w "$list" 0 0 ТаблицаСправочника)" || fail "$1: the first row has no place"
  read -r x y w h <<<"$place"
  nudge
  local before; before="$(xWindowCount)"
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 3
  waitPopup "$before" || fail "$1: the right click opened no menu"
}

startAndLogin storekeeper || fail "no login or main window for the storekeeper"
[ "$(sql "$mark")" = "t" ] || fail "the demo's order З-0001 is not committed: $(sql "$mark")"
openOrders storekeeper
ui state -w "$list" -r "push button" "Зафиксировать" showing -t 10 >/dev/null \
  || fail "storekeeper: the list offers no Зафиксировать"
ui state -w "$list" -r "push button" "Зафиксировать" '!enabled' -t 10 >/dev/null \
  || fail "storekeeper: Зафиксировать is enabled on a committed order"
ui gone -w "$list" -r "push button" "Отменить фиксацию" -t 5 \
  || fail "storekeeper: the list offers Отменить фиксацию"
contextMenu storekeeper
shot "commit-order-storekeeper-menu"
xdotool key Escape
[ "$(sql "$mark")" = "t" ] || fail "storekeeper: the order's mark changed"
stopProgram
[ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"

startAndLogin admin || fail "no login or main window for the administrator"
boxesBefore="$(boxCount)"
openOrders admin
ui state -w "$list" -r "push button" "Отменить фиксацию" enabled -t 10 >/dev/null \
  || fail "admin: Отменить фиксацию is not offered on the committed order"
contextMenu admin
shot "commit-order-admin-menu"
# The last item of the menu: "Отменить фиксацию".
xdotool key Up Return
waitSql "$mark" "f" 20 || { closeBoxes; fail "admin: the commit was not cancelled: $(sql "$mark") $(boxSummary)"; }
ui state -w "$list" -r "push button" "Зафиксировать" enabled -t 10 >/dev/null \
  || fail "admin: Зафиксировать is not enabled after the cancel"
shot "commit-order-admin-cancelled"
ui press -w "$list" -r "push button" "Зафиксировать" || fail "admin: no command Зафиксировать"
waitSql "$mark" "t" 20 || fail "admin: the order was not committed again: $(sql "$mark") $(boxSummary)"
ui state -w "$list" -r "push button" "Отменить фиксацию" enabled -t 10 >/dev/null \
  || fail "admin: Отменить фиксацию is not enabled after the commit"
shot "commit-order-admin-committed"
noErrorBoxesSince "$boxesBefore" "admin: commit and cancel"
stopProgram
[ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
echo "PASS"
