#!/usr/bin/env bash
# What a user types that is no value, on a real X screen, as the user given
# (admin or storekeeper: both keep the deliveries).
# Delivery lines ("Склад → Поставки", П-0001): "abc" typed over a line's
# quantity 50 and Return leaves 50 stored and shown (it stored 0); a
# number the integer column cannot hold, typed (99999999999, 2147483648) or
# pasted (5000000000), stays whole in the cell with the field's name and
# limits at the field, Return is refused with a box naming the field and
# the number, nothing is stored and Escape shows the stored 50 again (the
# key past the limit was refused, so the number was cut to its first
# digits and stored: 999999999, or a tenth of 5000000000). A write the
# database refuses leaves the cell showing what is stored.
# As the administrator, a new order ("Склад → Заказы → Добавить"): the date
# 31.02.2026 and an organisation name that no record has stay in their
# fields when they are left (they were emptied without a word), the save
# is refused and stores nothing; the date and the organisation corrected,
# the save stores the order with them.
# Screenshots go to <build>/test-screenshots (field-entry-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
user="${1:?user: admin or storekeeper}"
road_prologue "field-entry-$user" "$@"
fail() { road_fail "field-entry-$user" "$@"; }

deliveries="^Поставки$"
delivery="^Поставки: П-0001"
lines="ТаблицаТабличнойЧасти"
list="ТаблицаСправочника"
quantity="SELECT quantity FROM s_content.part_delivery_lines WHERE link = 1 AND goods = 2"

cellShown() { ui cell -w "$delivery" 0 1 "$lines" -t 5 2>/dev/null | tr -d ' \302\240'; }
cellIs() { [ "$(cellShown)" = "$1" ]; }
# A tool tip of the program whose text has $1 (the bus publishes the tool
# tip window with its label).
tipShown() { ui dump --all -d 4 2>/dev/null | grep -F "$1" >/dev/null; }

# Types $1 over the first line's quantity (pastes it with "paste" as $2)
# and ends the line with Return.
typeQuantity() {  # text [paste]
  ui click-cell -w "$delivery" 0 1 "$lines" --double || fail "no quantity cell in the first line"
  xdotool key ctrl+a
  if [ "${2:-}" = paste ]; then
    pasteText "$1" || fail "the clipboard took no $1"
  else
    xdotool type --delay 80 "$1"
  fi
  shot "field-entry-$user-${2:-typed}-$1"
  sawTip=0
  tipShown "«Количество»" && sawTip=1
  xdotool key Return
}

startAndLogin "$user" || fail "no login or main window for $user"
[ "$(sql "$quantity")" = 50 ] || fail "П-0001 does not start with its line of 50: $(sql "$quantity")"
boxes0="$(boxCount)"
menu "Склад" "Поставки" || fail "no menu element Склад → Поставки"
ui wait-window "$deliveries" -t 20 >/dev/null || fail "the deliveries did not open: $(windows)"
[ "$(ui cell -w "$deliveries" 0 0 "$list" -t 30)" = "П-0001" ] || fail "row 0 of the deliveries is not П-0001"
ui click-cell -w "$deliveries" 0 0 "$list" || fail "no row 0 in the deliveries"
xdotool key Return
ui wait-window "$delivery" -t 20 >/dev/null || fail "the delivery did not open: $(windows)"
waitUntil 20 cellIs 50 || fail "the first line does not show 50: '$(cellShown)'"

# Letters: no key is taken, the stored 50 stays.
typeQuantity abc
sleep 2
[ "$(sql "$quantity")" = 50 ] || fail "letters typed over 50 stored $(sql "$quantity")"
waitUntil 10 cellIs 50 || fail "after letters the cell shows '$(cellShown)', psql $(sql "$quantity")"
[ "$sawTip" = 1 ] || fail "no hint with the field's name at the refused letters"
noErrorBoxesSince "$boxes0" "letters in the quantity"

# Past the column: the number is kept whole and refused whole.
for entry in "99999999999 typed" "5000000000 paste" "2147483648 typed"; do
  number="${entry%% *}"
  how="${entry#* }"
  boxesPast="$(boxCount)"
  typeQuantity "$number" "$how"
  [ "$sawTip" = 1 ] || fail "no hint with the field's name and limits at $number ($how)"
  waitBoxAfter "«$number» — вне пределов поля" 20 "$boxesPast" \
    || fail "Return on $number ($how) said nothing of it: $(tail -n +$((boxesPast + 1)) "$tmp/boxes.log" | boxSummary)"
  tail -n +$((boxesPast + 1)) "$tmp/boxes.log" | grepAll "Количество" || fail "the box on $number does not name the field"
  closeBoxes
  shot "field-entry-$user-refused-$number"
  [ "$(sql "$quantity")" = 50 ] || fail "$number ($how) stored $(sql "$quantity")"
  xdotool key Escape
  waitUntil 10 cellIs 50 || fail "after $number and Escape the cell shows '$(cellShown)', psql $(sql "$quantity")"
done
noErrorBoxesSince "$boxes0" "numbers past the column"
[ "$(sql "$quantity")" = 50 ] || fail "a number past the column changed psql: $(sql "$quantity")"
shot "field-entry-$user-quantities"

# A write the database refuses (a trigger of the road's own): the box tells
# why, and the cell shows what psql stores again, not the refused number.
sql "CREATE FUNCTION s_content.road_refuse13() RETURNS trigger LANGUAGE plpgsql AS \$\$
       BEGIN IF NEW.quantity = 13 THEN RAISE EXCEPTION 'тринадцать не принимается'; END IF; RETURN NEW; END \$\$;
     CREATE TRIGGER road_refuse13 BEFORE UPDATE ON s_content.part_delivery_lines
       FOR EACH ROW EXECUTE FUNCTION s_content.road_refuse13();" >/dev/null || fail "no refusing trigger"
boxes2="$(boxCount)"
typeQuantity 13
waitUntil 20 boxShown || fail "the refused write of 13 said nothing"
closeBoxes
[ "$(sql "$quantity")" = 50 ] || fail "the refused write changed psql: $(sql "$quantity")"
waitUntil 10 cellIs 50 || fail "after the refused write the cell shows '$(cellShown)' while psql holds $(sql "$quantity")"
[ "$(boxCount)" -gt "$boxes2" ] || fail "no box logged for the refused write"
shot "field-entry-$user-refused"
sql "DROP TRIGGER road_refuse13 ON s_content.part_delivery_lines" >/dev/null
boxes0="$(boxCount)"
ui press -w "$delivery" Сохранить -p 2 >/dev/null 2>&1 || true
closeWindow "$delivery" >/dev/null 2>&1 || true
closeBoxes

if [ "$user" = admin ]; then
  order="SELECT count(*) FROM s_content.func_orders WHERE number = 'Z-0778'"
  stored="SELECT order_date || '|' || organization FROM s_content.func_orders WHERE number = 'Z-0778'"
  menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
  ui wait-window "^Заказы покупателей$" -t 30 >/dev/null || fail "the orders list did not open"
  ui press -w "^Заказы покупателей$" Добавить || fail "no command Добавить on the orders list"
  form=": Новая запись"
  ui wait-window "$form" -t 30 >/dev/null || fail "no form for a new order"
  ui focus -w "$form" baseFieldFrame_Номер || fail "no number field"
  xdotool type --delay 40 "Z-0778"
  xdotool key Tab
  xdotool type --delay 80 "31022026"
  xdotool key Tab
  pasteText "Нет такой фирмы" || fail "the clipboard took no text"
  # The search after the typing pause finds nothing; Tab leaves the field
  # as a user does.
  sleep 1.5
  xdotool key Tab
  sleep 1
  shot "field-entry-$user-order-typed"
  dateText="$(ui text -w "$form" baseFieldFrame_Дата -t 5)"
  [ "$dateText" = "31.02.2026" ] || fail "the impossible date was not kept in its field: '$dateText'"
  orgText="$(ui text -w "$form" baseFieldFrame_Организация -t 5)"
  [ "$orgText" = "Нет такой фирмы" ] || fail "the unknown organisation was not kept in its field: '$orgText'"
  boxes1="$(boxCount)"
  ui press -w "$form" Сохранить || fail "no button Сохранить"
  waitUntil 20 boxShown || fail "the save of an impossible date and an unknown organisation said nothing"
  closeBoxes
  [ "$(sql "$order")" = 0 ] || fail "the order was stored with an impossible date or an unknown organisation: $(sql "$stored")"
  [ "$(ui text -w "$form" baseFieldFrame_Дата -t 5)" = "31.02.2026" ] || fail "the refused save emptied the date"

  # Corrected: a real date and an organisation of the list.
  ui focus -w "$form" baseFieldFrame_Дата || fail "no date field"
  xdotool key ctrl+a
  xdotool type --delay 80 "28022026"
  xdotool key Tab
  xdotool key ctrl+a
  pasteText "ООО" || fail "the clipboard took no text"
  chosen=0
  for ((i = 0; i < waitPolls; i++)); do
    xdotool key Down Return
    ui text -w "$form" baseFieldFrame_Организация -p 1 2>/dev/null | grepAll "Ромашка" && { chosen=1; break; }
    sleep 0.25
  done
  [ "$chosen" = 1 ] || fail "no organisation chosen from the list"
  ui press -w "$form" Сохранить || fail "no button Сохранить for the corrected order"
  romashka="$(sql "SELECT id FROM s_content.dict_organizations WHERE name LIKE '%Ромашка%' ORDER BY id LIMIT 1")"
  waitSql "$stored" "2026-02-28|$romashka" 30 || fail "the corrected order was not stored: '$(sql "$stored")'"
  shot "field-entry-$user-order-saved"
  noErrorBoxesSince "$boxes1" "the corrected order"
fi

stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
[ "$(sql "$quantity")" = 50 ] || fail "the quantity changed after the end: $(sql "$quantity")"
echo "PASS"
