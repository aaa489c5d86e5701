#!/usr/bin/env bash
# "Копировать" on a real X screen, every write checked in PostgreSQL.
#
#   copy_record_road.sh order  the committed order З-0001 (two lines) copied
#       from "Склад" → "Заказы" by the administrator: the copy's form shows
#       both lines and no commit mark; its number set to Z-0888 and saved
#       untouched, the copy is stored with both lines, not committed, and
#       the form still shows the two lines. The storekeeper copies it too
#       (Z-0889), changes one line's quantity and saves: both lines stored,
#       the changed one with its new quantity. З-0001 keeps its lines.
#   copy_record_road.sh delivery  the delivery П-0001 (lines stored row by
#       row) copied by the administrator and saved as П-0888: both lines
#       stored with the copy.
#   copy_record_road.sh user  the administrator copies "storekeeper" in
#       "Справочники" → "Пользователи": the copy's password field is empty;
#       saved with the login "clerk", the new row holds no password digest
#       and no salt (such a user cannot log in until he is given a password).
#
# Screenshots go to <build>/test-screenshots (copy-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?part: order, delivery or user}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "copy-$part" "$@"
fail() { road_fail "copy-$part" "$@"; }

# The rows a table shows, one per line.
shownRows() { ui cells -w "$1" ТаблицаТабличнойЧасти -t 10 2>/dev/null | grep -c . || true; }
waitShownRows() {  # window, count
  local i
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(shownRows "$1")" = "$2" ] && return 0
    sleep 0.25
  done
  return 1
}
# Copies the row of the list $2 (opened from the menu $1) whose cells hold
# the text $3 and waits for the copy's form; sets copyForm.
copyRow() {  # menu "Bar|Item", list pattern, text of the row, who
  local bar="${1%%|*}" item="${1#*|}" row
  menu "$bar" "$item" || fail "$4: no menu element $bar → $item"
  ui wait-window "$2" -t 30 >/dev/null || fail "$4: the list $item did not open"
  ui cell -w "$2" 0 0 ТаблицаСправочника -t 30 >/dev/null || fail "$4: the list $item shows no row"
  row="$(ui cells -w "$2" ТаблицаСправочника -t 10 | grep -n -- "$3" | head -n1 | cut -d: -f1)"
  [ -n "$row" ] || fail "$4: $3 is not listed in $item"
  ui click-cell -w "$2" "$((row - 1))" 0 ТаблицаСправочника || fail "$4: the row of $3 takes no click"
  ui press -w "$2" Копировать || fail "$4: no command Копировать on $item"
  copyForm="${2%\$}: Новая запись"
  ui wait-window "$copyForm" -t 30 >/dev/null || fail "$4: Копировать opened no copy: $(windows)"
}

case "$part" in
order)
  orders="^Заказы покупателей$"
  linesOf="SELECT coalesce(string_agg(l.goods || ':' || l.quantity, ',' ORDER BY l.serialNumber), '')
             FROM s_content.part_order_lines l JOIN s_content.func_orders o ON o.id = l.link WHERE o.number = "
  startAndLogin admin || fail "no login or main window for the administrator"
  source1="$(sql "${linesOf}'З-0001'")"
  [ "$source1" = "2:10,3:2" ] || fail "the demo's order З-0001 has other lines: $source1"
  [ "$(sql "SELECT committed FROM s_content.func_orders WHERE number = 'З-0001'")" = t ] \
    || fail "the demo's order З-0001 is not committed"
  boxes0="$(boxCount)"
  copyRow "Склад|Заказы" "$orders" "З-0001" admin
  case "$(ui text -w "$copyForm" baseFieldFrame_Номер -t 10)" in "З-0001"*) ;;
    *) fail "admin: the copy's number is '$(ui text -w "$copyForm" baseFieldFrame_Номер -t 10)'" ;; esac
  waitShownRows "$copyForm" 2 || fail "admin: the copy's form shows $(shownRows "$copyForm") lines, not 2"
  shot "copy-order-admin-form"
  ui set-text -w "$copyForm" baseFieldFrame_Номер Z-0888 || fail "admin: the copy's number takes no text"
  ui press -w "$copyForm" Сохранить || fail "admin: no Сохранить on the copy"
  waitSql "SELECT count(*) FROM s_content.func_orders WHERE number = 'Z-0888'" 1 30 \
    || fail "admin: the copy was not stored $(errorBoxText "$boxes0")"
  waitSql "${linesOf}'Z-0888'" "2:10,3:2" 20 \
    || fail "admin: the untouched copy was stored with lines '$(sql "${linesOf}'Z-0888'")'"
  [ "$(sql "SELECT committed FROM s_content.func_orders WHERE number = 'Z-0888'")" = f ] \
    || fail "admin: the copy of a committed order was stored committed"
  saved="^Заказы покупателей: Z-0888"
  ui wait-window "$saved" -t 20 >/dev/null || fail "admin: the form is not titled with the saved copy: $(windows)"
  waitShownRows "$saved" 2 || fail "admin: after the save the form shows $(shownRows "$saved") lines, not 2"
  shot "copy-order-admin-saved"
  noErrorBoxesSince "$boxes0" "admin: the copy"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"

  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  boxes0="$(boxCount)"
  copyRow "Склад|Заказы" "$orders" "З-0001" storekeeper
  waitShownRows "$copyForm" 2 || fail "storekeeper: the copy's form shows $(shownRows "$copyForm") lines, not 2"
  ui set-text -w "$copyForm" baseFieldFrame_Номер Z-0889 || fail "storekeeper: the copy's number takes no text"
  # One line changed in place: the first line's quantity (column 2).
  ui click-cell -w "$copyForm" 0 2 ТаблицаТабличнойЧасти --double || fail "storekeeper: no quantity cell"
  xdotool key ctrl+a
  xdotool type --delay 60 "7"
  xdotool key Return
  shot "copy-order-storekeeper-form"
  ui press -w "$copyForm" Сохранить || fail "storekeeper: no Сохранить on the copy"
  waitSql "${linesOf}'Z-0889'" "2:7,3:2" 30 \
    || fail "storekeeper: the copy was stored with lines '$(sql "${linesOf}'Z-0889'")' $(errorBoxText "$boxes0")"
  shot "copy-order-storekeeper-saved"
  noErrorBoxesSince "$boxes0" "storekeeper: the copy"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"
  [ "$(sql "${linesOf}'З-0001'")" = "$source1" ] || fail "the copied order's lines changed: $(sql "${linesOf}'З-0001'")"
  ;;

delivery)
  linesOf="SELECT coalesce(string_agg(l.goods || ':' || l.quantity, ',' ORDER BY l.id), '')
             FROM s_content.part_delivery_lines l JOIN s_content.dict_deliveries d ON d.id = l.link WHERE d.name = "
  startAndLogin admin || fail "no login or main window for the administrator"
  [ "$(sql "${linesOf}'П-0001'")" = "2:50,3:5" ] || fail "the demo's delivery П-0001 has other lines"
  boxes0="$(boxCount)"
  copyRow "Склад|Поставки" "^Поставки$" "П-0001" admin
  waitShownRows "$copyForm" 2 || fail "the copy's form shows $(shownRows "$copyForm") lines, not 2"
  shot "copy-delivery-form"
  ui set-text -w "$copyForm" baseFieldFrame_Наименование П-0888 || fail "the copy's name takes no text"
  ui press -w "$copyForm" Сохранить || fail "no Сохранить on the copy"
  waitSql "${linesOf}'П-0888'" "2:50,3:5" 30 \
    || fail "the copy was stored with lines '$(sql "${linesOf}'П-0888'")' $(errorBoxText "$boxes0")"
  shot "copy-delivery-saved"
  noErrorBoxesSince "$boxes0" "the copy"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
  [ "$(sql "${linesOf}'П-0001'")" = "2:50,3:5" ] || fail "the copied delivery's lines changed"
  ;;

user)
  startAndLogin admin || fail "no login or main window for the administrator"
  # The storekeeper with a password of his own.
  [ "$(sql "WITH given AS (UPDATE s_content.dict_users SET salt = '0f0f0f0f',
                    password_hash = 'a1b2c3d4e5f60718293a4b5c6d7e8f9012345678' WHERE login = 'storekeeper' RETURNING login)
             SELECT login FROM given")" = storekeeper ] || fail "no password given to the storekeeper"
  boxes0="$(boxCount)"
  copyRow "Справочники|Пользователи" "^Пользователи$" "storekeeper" admin
  [ -z "$(ui text -w "$copyForm" baseFieldFrame_Пароль -t 10 2>/dev/null)" ] \
    || fail "the copy's form shows the password field filled"
  shot "copy-user-form"
  ui set-text -w "$copyForm" baseFieldFrame_Логин clerk || fail "the copy's login takes no text"
  ui press -w "$copyForm" Сохранить || fail "no Сохранить on the copy"
  waitSql "SELECT count(*) FROM s_content.dict_users WHERE login = 'clerk'" 1 30 \
    || fail "the copy was not stored $(errorBoxText "$boxes0")"
  [ "$(sql "SELECT coalesce(password_hash, '') || '|' || coalesce(salt, '') FROM s_content.dict_users
             WHERE login = 'clerk'")" = "|" ] || fail "the copied user holds the source's password or salt"
  shot "copy-user-saved"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
  ;;

*)
  fail "no part $part"
  ;;
esac
echo "PASS: $part"
