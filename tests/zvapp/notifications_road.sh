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

# The rows of "События" the user is shown for the order, as the list's
# condition selects them (ids, comma separated).
expected() {  # user id
  sql "SELECT string_agg(DISTINCT e.id::text, ',' ORDER BY e.id::text) FROM s_content.dict_events e
         LEFT JOIN s_content.part_event_recipients r ON r.link = e.id
        WHERE e.document_uuid = (SELECT uuid FROM s_content.func_orders WHERE id = 1)
          AND (e.author = $1 OR r.recipient = $1)"
}
# The names of events by their ids, sorted, one a line.
eventNames() {  # ids, comma separated
  sql "SELECT name FROM s_content.dict_events WHERE id IN ($1)" | sort
}

# Opens the order form, presses "Уведомления", reads and shoots the list
# and closes the windows again.
showNotifications() {  # user, the ids of the events the user is to see
  local user="$1" ids="$2" place shown want boxes0
  place="$(menuIndex "Склад" "Заказы")"
  [ -n "$place" ] || fail "$user: no element \"Заказы\" in \"Склад\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  # shellcheck disable=SC2086
  openMenuItem $place || fail "$user: no menu element Склад → Заказы"
  ui wait-window "^Заказы покупателей$" -t 30 >/dev/null || fail "$user: no orders list: $(windows)"
  ui cells -w "^Заказы покупателей$" ТаблицаСправочника -t 20 | grepAll "^З-0001" || fail "$user: the orders list does not show З-0001"
  ui click-cell -w "^Заказы покупателей$" 0 0 ТаблицаСправочника || fail "$user: no row of the order"
  ui press -w "^Заказы покупателей$" Изменить || fail "$user: no command Изменить on the orders list"
  ui wait-window "^Заказы покупателей: З-0001$" -t 30 >/dev/null || fail "$user: no order form: $(windows)"
  shot "notifications-$user-order"
  boxes0="$(boxCount)"
  ui press -w "^Заказы покупателей: З-0001$" Уведомления || fail "$user: no command Уведомления on the order form"
  ui wait-window "^События$" -t 30 >/dev/null || fail "$user: the command opened no events list: $(windows)"
  want="$(eventNames "$ids")"
  shown=""
  for ((i = 0; i < waitPolls; i++)); do
    shown="$(ui cells -w "^События$" ТаблицаСправочника -t 10 | cut -f1 | sort)"
    [ "$shown" = "$want" ] && break
    sleep 0.25
  done
  [ "$shown" = "$want" ] || fail "$user: the events list shows '$(echo "$shown" | tr '\n' ';')', not the events $ids ('$(echo "$want" | tr '\n' ';')')"
  shot "notifications-$user-events"
  [ -n "$(errorBoxesSince "$boxes0")" ] && fail "$user: error boxes: $(errorBoxText "$boxes0")"
  closeWindow "^События$" || fail "$user: the events list did not close"
  closeAnswering "^Заказы покупателей: З-0001$" \
    || fail "$user: the order form did not close"
  closeWindow "^Заказы покупателей$" || fail "$user: the orders list did not close"
}

startAndLogin admin || fail "no login or main window for admin"
[ "$(expected 1)" = "7500,7501" ] || fail "the administrator's events of the order: $(expected 1)"
[ "$(expected 2)" = "7501,7502" ] || fail "the storekeeper's events of the order: $(expected 2)"
showNotifications admin "$(expected 1)"
stopProgram "notifications-admin-exit"
[ "$exitStatus" = 0 ] || fail "the administrator's program did not end well: $exitStatus"

startAndLogin storekeeper || fail "no login or main window for storekeeper"
showNotifications storekeeper "$(expected 2)"
stopProgram "notifications-storekeeper-exit"
[ "$exitStatus" = 0 ] || fail "the storekeeper's program did not end well: $exitStatus"
echo "PASS: notifications road"
