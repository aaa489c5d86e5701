#!/usr/bin/env bash
# The order form's command "Уведомления" in the desktop program on a real X
# screen: the order "З-0001" opened from "Склад → Заказы", the command
# opens the list "События" with the events of that order that concern the
# user, none of another document. As the administrator: the events he
# wrote (7500, 7501); as the storekeeper: the one addressed to him (7501)
# and his own (7502), not the administrator's 7500 nor the event of
# another document addressed to him (7503). Screenshots go to
# <build>/test-screenshots (notifications-*).
# Runs itself under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue notifications "$@"
fail() { road_fail notifications "$@"; }
# The command's button on the order form's command bar (y), x per user:
# the storekeeper's bar has no "История изменений" before it.
notifyY=18

# The rows of "События" the user is shown for the order, as the list's
# condition selects them (ids, comma separated).
expected() {  # user id
  sql "SELECT string_agg(DISTINCT e.id::text, ',' ORDER BY e.id::text) FROM s_content.dict_events e
         LEFT JOIN s_content.part_event_recipients r ON r.link = e.id
        WHERE e.document_uuid = (SELECT uuid FROM s_content.func_orders WHERE id = 1)
          AND (e.author = $1 OR r.recipient = $1)"
}

# Opens the order form, presses "Уведомления", shoots the list and closes
# both windows again.
showNotifications() {  # user, x of the button
  local user="$1" notifyX="$2" place orders order events boxes0
  place="$(menuIndex "Склад" "Заказы")"
  [ -n "$place" ] || fail "$user: no element \"Заказы\" in \"Склад\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  # shellcheck disable=SC2086
  openMenuItem $place
  waitWindow "^Заказы покупателей$" 30 || fail "$user: no orders list: $(windows)"
  orders=$wid
  sleep 1.5
  focusWindow "$orders"
  xdotool mousemove --window "$orders" 60 84 click 1; sleep 0.5
  xdotool mousemove --window "$orders" 130 18 click 1
  waitWindow "^Заказы покупателей: З-0001$" 30 || fail "$user: no order form: $(windows)"
  order=$wid
  xdotool windowmove "$order" 0 0; xdotool windowsize "$order" 1270 600; sleep 1.5
  shot "notifications-$user-order"
  boxes0="$(boxCount)"
  focusWindow "$order"
  xdotool mousemove --window "$order" "$notifyX" "$notifyY" click 1
  waitWindow "^События$" 30 || fail "$user: the command opened no events list: $(windows)"
  events=$wid
  xdotool windowmove "$events" 0 300; xdotool windowsize "$events" 1270 500; sleep 2
  shot "notifications-$user-events"
  [ -n "$(errorBoxesSince "$boxes0")" ] && fail "$user: error boxes: $(errorBoxText "$boxes0")"
  xdotool windowclose "$events" 2>/dev/null || true
  sleep 0.5
  xdotool windowclose "$order" 2>/dev/null || true
  sleep 0.5
  closeBoxesNo
  xdotool windowclose "$orders" 2>/dev/null || true
  sleep 1
}

startAndLogin admin || fail "no login or main window for admin"
[ "$(expected 1)" = "7500,7501" ] || fail "the administrator's events of the order: $(expected 1)"
[ "$(expected 2)" = "7501,7502" ] || fail "the storekeeper's events of the order: $(expected 2)"
showNotifications admin 830
stopProgram "notifications-admin-exit"

startAndLogin storekeeper || fail "no login or main window for storekeeper"
showNotifications storekeeper 673
stopProgram "notifications-storekeeper-exit"
echo "PASS: notifications road"
