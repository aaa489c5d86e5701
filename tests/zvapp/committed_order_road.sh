#!/usr/bin/env bash
# The committed order З-0001 on a real X screen. The storekeeper (he may
# commit orders, not change committed ones) opens it from "Склад" →
# "Заказы": the form only shows it, no "Сохранить" and no
# "Сохранить и закрыть", the lines table offers no "Добавить", and what he
# types into the number goes nowhere; PostgreSQL has the order as before.
# The administrator opens the same order with its save buttons.
# Screenshots go to <build>/test-screenshots (committed-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue committed "$@"
fail() { road_fail committed "$@"; }

# Opens З-0001 from the orders list; sets form to its window's pattern.
openOrder() {  # user
  menu "Склад" "Заказы" || fail "$1: no menu element Склад → Заказы"
  ui wait-window "^Заказы покупателей$" -t 30 >/dev/null || fail "$1: the orders list did not open"
  ui cells -w "^Заказы покупателей$" ТаблицаСправочника -t 20 | grepAll "З-0001" || fail "$1: З-0001 is not listed"
  ui select-row -w "^Заказы покупателей$" 0 ТаблицаСправочника || fail "$1: no first row"
  ui press -w "^Заказы покупателей$" Изменить || fail "$1: no command Изменить"
  form="З-0001"
  ui wait-window "$form" -t 30 >/dev/null || fail "$1: the order's form did not open: $(windows)"
  ui find -w "$form" baseFieldFrame_Номер -t 20 >/dev/null || fail "$1: the form has no number field"
}

stamp="SELECT number || ':' || committed || ':' || xmin FROM s_content.func_orders WHERE id = 1"
lines="SELECT string_agg(id || ':' || quantity, ',' ORDER BY id) FROM s_content.part_order_lines WHERE link = 1"

startAndLogin storekeeper || fail "no login or main window for the storekeeper"
before="$(sql "$stamp")"
linesBefore="$(sql "$lines")"
case "$before" in З-0001:true:*) ;; *) fail "the demo's order З-0001 is not committed: $before" ;; esac
openOrder storekeeper
shot "committed-storekeeper"
for button in "Сохранить" "Сохранить и закрыть"; do
  ui state -w "$form" -r "push button" "$button" '!showing' -t 10 >/dev/null \
    || fail "storekeeper: the committed order offers $button"
done
ui state -w "$form" -r "push button" -i 1 Добавить '!enabled' -t 10 >/dev/null \
  || ui state -w "$form" -r "push button" Добавить '!enabled' -t 5 >/dev/null \
  || fail "storekeeper: the committed order's lines can be added to"
ui focus -w "$form" baseFieldFrame_Номер || fail "storekeeper: no number field"
xdotool type --delay 60 "99"
shot "committed-storekeeper-typed"
ui text -w "$form" baseFieldFrame_Номер -t 5 | grepAll -x "З-0001" || fail "storekeeper: the number field took the typing"
xdotool key Escape
waitClosed "$form" 15 || fail "storekeeper: the form did not close"
[ "$(sql "$stamp")" = "$before" ] || fail "storekeeper: the committed order was written: $(sql "$stamp") (before $before)"
[ "$(sql "$lines")" = "$linesBefore" ] || fail "storekeeper: the committed order's lines were written"
stopProgram
[ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"

startAndLogin admin || fail "no login or main window for the administrator"
openOrder admin
ui state -w "$form" -r "push button" "Сохранить" showing -t 10 >/dev/null \
  || fail "admin: the committed order offers no Сохранить"
shot "committed-admin"
xdotool key Escape
waitClosed "$form" 15 || true
stopProgram
[ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
echo "PASS"
