#!/usr/bin/env bash
# Two users' programs at once on one demo database, on a real X screen.
#
#   two_users_road.sh view     the storekeeper holds the edit lock of the
#                              delivery П-0001; the administrator's "Изменить"
#                              offers "Открыть в режиме просмотра" and the form
#                              so opened writes none of the lines: no
#                              Добавить/Изменить/Удалить on them, a double click
#                              and typing in a quantity go nowhere (psql). Once
#                              the lock is gone, "Просмотр" writes nothing
#                              either, and "Изменить" stores a changed quantity.
#   two_users_road.sh commit   each user has opened and closed the order
#                              З-0001's form; then they take turns: the
#                              administrator cancels its commit, the storekeeper
#                              commits it again after "Обновить", the
#                              administrator cancels it again, the storekeeper
#                              commits it again; each command works on the order
#                              as the other left it (psql), no "изменена другим
#                              пользователем" box.
#
# Screenshots go to <build>/test-screenshots (two-users-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?part: view or commit}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "two-users-$part" "$@"
fail() { road_fail "two-users-$part" "$@"; }

deliveries="^Поставки$"
delivery="^Поставки: П-0001"
lines="ТаблицаТабличнойЧасти"
ownLines="SELECT string_agg(goods || ':' || quantity, ',' ORDER BY id) FROM s_content.part_delivery_lines WHERE link = 1"
orders="^Заказы покупателей$"
mark="SELECT committed FROM s_content.func_orders WHERE id = 1"

# Opens "Склад → Поставки" with П-0001 as the current row.
openDeliveries() {  # user
  menu "Склад" "Поставки" || fail "$1: no menu element Склад → Поставки"
  ui wait-window "$deliveries" -t 30 >/dev/null || fail "$1: the deliveries did not open: $(windows)"
  [ "$(ui cell -w "$deliveries" 0 0 ТаблицаСправочника -t 30)" = "П-0001" ] || fail "$1: row 0 of the deliveries is not П-0001"
  ui select-row -w "$deliveries" 0 ТаблицаСправочника || fail "$1: no first row in the deliveries"
}

# The state of a command of the delivery's lines: "enabled", "disabled" or
# "missing".
lineCommand() {  # name
  local line
  line="$(ui dump -w "$delivery" 2>/dev/null | sed -n "/tool bar 'Строки поставки'/,/filler 'Строки поставки'/p" \
    | grep "push button '$1' \[" | head -n1)"
  [ -n "$line" ] || { echo missing; return; }
  case "$line" in *enabled*) echo enabled ;; *) echo disabled ;; esac
}

# The administrator's delivery form, open for viewing: no command on the
# lines writes, and a quantity typed into a line goes nowhere.
viewWritesNothing() {  # how it was opened
  local c before i
  before="$(sql "$ownLines")"
  ui find -w "$delivery" "$lines" -t 30 >/dev/null || fail "$1: the form shows no lines"
  ui click-cell -w "$delivery" 0 1 "$lines" || fail "$1: no first line"
  for c in Добавить Изменить Удалить; do
    [ "$(lineCommand "$c")" != enabled ] || fail "$1: the lines offer $c in a form opened for viewing"
  done
  shot "two-users-$part-viewed"
  ui click-cell -w "$delivery" 0 1 "$lines" --double || fail "$1: no quantity cell in the first line"
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 60 "99"
  xdotool key Return
  ui click-cell -w "$delivery" 1 1 "$lines" || fail "$1: no second line"
  xdotool key Delete
  closeBoxesNo
  # Nothing may come of it: a few seconds for a write that should not come.
  for ((i = 0; i < 12; i++)); do
    [ "$(sql "$ownLines")" = "$before" ] || fail "$1: the viewed delivery's lines were written: $(sql "$ownLines") (before $before)"
    sleep 0.25
  done
  [ "$(ui row-count -w "$delivery" "$lines" -t 5)" = 2 ] || fail "$1: the form no longer shows the two lines"
}

if [ "$part" = view ]; then
  startUser storekeeper || fail "no login or main window for the storekeeper"
  startUser admin || fail "no login or main window for the administrator"
  [ "$(sql "$ownLines")" = "2:50,3:5" ] || fail "П-0001 does not start with its two demo lines: $(sql "$ownLines")"

  # The storekeeper opens П-0001 for editing: he holds its lock.
  useUser storekeeper
  openDeliveries storekeeper
  ui press -w "$deliveries" Изменить || fail "storekeeper: no command Изменить"
  ui wait-window "$delivery" -t 30 >/dev/null || fail "storekeeper: the delivery did not open: $(windows)"
  ui state -w "$delivery" -r "push button" Сохранить enabled -t 20 >/dev/null \
    || fail "storekeeper: the delivery did not open for editing"

  # The administrator's "Изменить" on it: the lock is the storekeeper's.
  useUser admin
  openDeliveries admin
  boxes0="$(boxCount)"
  ui press -w "$deliveries" Изменить || fail "admin: no command Изменить"
  ui wait-window "^Внимание$" -t 30 >/dev/null || fail "admin: no word of the storekeeper's lock: $(windows)"
  shot "two-users-view-locked"
  ui press -w "^Внимание$" "Открыть в режиме просмотра" || fail "admin: the lock's box offers no Открыть в режиме просмотра"
  ui wait-window "$delivery" -t 30 >/dev/null || fail "admin: the delivery did not open for viewing: $(windows)"
  viewWritesNothing "admin, the storekeeper holding the lock"
  closeAnswering "$delivery"

  # The storekeeper closes his form; "Просмотр" without a lock writes nothing.
  useUser storekeeper
  closeAnswering "$delivery"
  useUser admin
  ui select-row -w "$deliveries" 0 ТаблицаСправочника || fail "admin: no first row in the deliveries"
  ui press -w "$deliveries" Просмотр || fail "admin: no command Просмотр"
  ui wait-window "$delivery" -t 30 >/dev/null || fail "admin: Просмотр opened no form: $(windows)"
  viewWritesNothing "admin, Просмотр"
  closeAnswering "$delivery"

  # Opened for editing now, the line's quantity is stored.
  ui select-row -w "$deliveries" 0 ТаблицаСправочника || fail "admin: no first row in the deliveries"
  ui press -w "$deliveries" Изменить || fail "admin: no command Изменить"
  ui wait-window "$delivery" -t 30 >/dev/null || fail "admin: the delivery did not open: $(windows)"
  [ "$(lineCommand Изменить)" != missing ] || fail "admin: the lines offer no Изменить"
  ui click-cell -w "$delivery" 0 0 "$lines" || fail "admin: no first line"
  ui press -w "$delivery" -r "push button" Изменить || fail "admin: Изменить is not enabled on the lines of his own form"
  ui click-cell -w "$delivery" 0 1 "$lines" || fail "admin: no quantity cell in the first line"
  xdotool key ctrl+a
  xdotool type --delay 60 "52"
  xdotool key Return
  waitSql "$ownLines" "2:52,3:5" 20 || fail "admin: the quantity was not stored in his own form: $(sql "$ownLines")"
  noErrorBoxesSince "$boxes0" "admin: the delivery's lines"
  closeAnswering "$delivery"
  stopUser admin
  [ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
  stopUser storekeeper
  [ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"
  echo "PASS"
  exit 0
fi

[ "$part" = commit ] || fail "no part $part"

# Opens "Склад → Заказы" with З-0001 as the current row.
openOrders() {  # user
  menu "Склад" "Заказы" || fail "$1: no menu element Склад → Заказы"
  ui wait-window "$orders" -t 30 >/dev/null || fail "$1: the orders list did not open"
  ui cells -w "$orders" ТаблицаСправочника -t 20 | grepAll "З-0001" || fail "$1: З-0001 is not listed"
  ui select-row -w "$orders" 0 ТаблицаСправочника || fail "$1: no first row"
}
# The order's form opened from the list and closed again: the user's
# program keeps the record's logic with the row it read.
openAndClose() {  # user
  ui press -w "$orders" Изменить || fail "$1: no command Изменить"
  ui wait-window "З-0001" -t 30 >/dev/null || fail "$1: the order's form did not open: $(windows)"
  ui find -w "З-0001" baseFieldFrame_Номер -t 20 >/dev/null || fail "$1: the order's form shows no number"
  closeAnswering "З-0001"
}
# After "Обновить" the list's command on З-0001; the mark it stores.
command() {  # user, command, mark expected
  local since; since="$(boxCount)"
  useUser "$1"
  ui press -w "$orders" Обновить || fail "$1: no command Обновить"
  ui cells -w "$orders" ТаблицаСправочника -t 20 | grepAll "З-0001" || fail "$1: З-0001 is not listed after Обновить"
  ui select-row -w "$orders" 0 ТаблицаСправочника || fail "$1: no first row after Обновить"
  ui press -w "$orders" -r "push button" "$2" -t 30 || fail "$1: $2 is not offered on З-0001 (psql: $(sql "$mark"))"
  if ! waitSql "$mark" "$3" 20; then
    shot "two-users-commit-$1-refused"
    closeBoxes
    fail "$1: $2 did not store $3: $(sql "$mark"); boxes: $(errorBoxText "$since")"
  fi
  noErrorBoxesSince "$since" "$1: $2"
  shot "two-users-commit-$1-$3"
}

startUser admin || fail "no login or main window for the administrator"
startUser storekeeper || fail "no login or main window for the storekeeper"
[ "$(sql "$mark")" = t ] || fail "the demo's order З-0001 is not committed: $(sql "$mark")"
useUser admin
openOrders admin
openAndClose admin
useUser storekeeper
openOrders storekeeper
openAndClose storekeeper
command admin "Отменить фиксацию" f
command storekeeper "Зафиксировать" t
command admin "Отменить фиксацию" f
command storekeeper "Зафиксировать" t
# A list opened again answers as well.
useUser admin
closeAnswering "$orders"
openOrders admin
command admin "Отменить фиксацию" f
stopUser storekeeper
[ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"
stopUser admin
[ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
echo "PASS"
