#!/usr/bin/env bash
# A new order typed in its form and saved twice, on a real X screen, as the
# administrator: "Склад" → "Заказы" → "Добавить", the number, the date and
# the organisation typed, two lines added in the lines table, "Сохранить".
# PostgreSQL then has the order with its two lines, and the form's lines
# table shows exactly those lines (their typed quantities, no line of another
# order; the link of a line to its order is no column of the lines). The second line's quantity is changed and "Сохранить"
# pressed again: the line has the new quantity, the new order still has
# its two lines, and the lines of every other order (З-0001's among them)
# are as they were. Screenshots go to <build>/test-screenshots (order-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue order "$@"
fail() { road_fail order "$@"; }


# Chooses the record of a link field by typed text: the text is pasted into
# the focused field and the first suggestion taken once the list shows it
# (Down, Return), until the check ($2..., a command) sees the choice.
chooseLink() {  # text check...
  local text="$1" i
  shift
  pasteText "$text"
  for ((i = 0; i < waitPolls; i++)); do
    xdotool key Down Return
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
orgChosen() { ui text -w "$form" baseFieldFrame_Организация -p 1 2>/dev/null | grepAll "Ромашка"; }
# The lines' columns: 0 the line number, 1 the goods, 2 the quantity, 3 the price.
goodsChosen() { ui cell -w "$form" "$line" 1 ТаблицаТабличнойЧасти -p 1 2>/dev/null | grepAll "$goods"; }

startAndLogin admin || fail "no login or main window"
others="SELECT string_agg(id || ':' || link || ':' || goods || ':' || quantity, ',' ORDER BY id)
          FROM s_content.part_order_lines WHERE link IN (SELECT id FROM s_content.func_orders WHERE number <> 'Z-0777')"
before="$(sql "$others")"
[ -n "$before" ] || fail "no lines of other orders in the demo database"

menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
ui wait-window "^Заказы покупателей$" -t 30 >/dev/null || fail "the orders list did not open"
ui press -w "^Заказы покупателей$" Добавить || fail "no command Добавить on the orders list"
form=": Новая запись"
ui wait-window "$form" -t 30 >/dev/null || fail "no form for a new order"
ui focus -w "$form" baseFieldFrame_Номер || fail "no number field"
xdotool type --delay 40 "Z-0777"
xdotool key Tab
xdotool type --delay 60 "01042026"
xdotool key Tab
chooseLink "ООО" orgChosen || fail "the organisation was not chosen"

# Two lines: goods chosen by name, quantity and price typed.
line=0
for entry in "Чай|5|10.5" "Кофе|6|20"; do
  IFS='|' read -r goods quantity price <<< "$entry"
  # The form's only "Добавить" shown is the one of the lines' tool bar.
  ui press -w "$form" Добавить || fail "no command Добавить on the lines"
  # The new line opens in place; the goods field is the one before the
  # quantity.
  ui click-cell -w "$form" "$line" 2 ТаблицаТабличнойЧасти || fail "no quantity cell in line $line"
  xdotool key shift+Tab
  # Return takes the suggestion and ends the line's editing.
  chooseLink "$goods" goodsChosen || fail "the goods of line $line were not chosen"
  ui click-cell -w "$form" "$line" 2 ТаблицаТабличнойЧасти --double || fail "no quantity cell in line $line"
  xdotool key ctrl+a
  xdotool type --delay 60 "$quantity"
  xdotool key Tab
  xdotool key ctrl+a
  xdotool type --delay 60 "$price"
  shot "order-line-$line"
  line=$((line + 1))
done
shot "order-typed"
ui press -w "$form" Сохранить || fail "no button Сохранить"
own="SELECT string_agg(l.id || ':' || l.quantity, ',' ORDER BY l.serialNumber)
       FROM s_content.part_order_lines l JOIN s_content.func_orders o ON o.id = l.link WHERE o.number = 'Z-0777'"
got="$(waitAnswer "SELECT count(*) FROM s_content.part_order_lines l JOIN s_content.func_orders o ON o.id = l.link
                WHERE o.number = 'Z-0777'" 30 2)" || fail "the order and its two lines were not stored: $got lines"
stored="$(sql "$own")"
form="Z-0777"
ui wait-window "$form" -t 20 >/dev/null || fail "the form is not titled with the saved order: $(windows)"
# The lines table: the new order's own two lines.
shownLines() { ui cells -w "$form" ТаблицаТабличнойЧасти -t 10; }
for ((i = 0; i < waitPolls; i++)); do
  shown="$(shownLines)"
  [ "$(printf '%s\n' "$shown" | grep -c .)" = 2 ] && break
  sleep 0.25
done
shot "order-saved-once"
[ "$(printf '%s\n' "$shown" | grep -c .)" = 2 ] || fail "the lines table shows other than two lines after the save: $shown"
printf '%s\n' "$shown" | cut -f3 | tr '\n' ' ' | grepAll "^5 6 $" || fail "the shown quantities are not the typed ones: $shown"
[ "$(sql "$others")" = "$before" ] || fail "the first save changed lines of other orders"

# The second line changed in place and saved again.
ui click-cell -w "$form" 1 2 ТаблицаТабличнойЧасти --double || fail "no quantity cell in the second line"
xdotool key ctrl+a
xdotool type --delay 60 "17"
shot "order-line-edited"
ui press -w "$form" Сохранить || fail "no button Сохранить for the second save"
expected="$(printf '%s' "$stored" | sed -E 's/,([0-9]+):[0-9]+$/,\1:17/')"
got="$(waitAnswer "$own" 30 "$expected")" || fail "the second save did not store the line: $got (expected $expected)"
[ "$(sql "$others")" = "$before" ] || fail "the second save changed lines of other orders: $(sql "$others") (before $before)"
shown="$(shownLines)"
shot "order-saved-twice"
[ "$(printf '%s\n' "$shown" | grep -c .)" = 2 ] || fail "the lines table shows other than two lines after the second save: $shown"
printf '%s\n' "$shown" | cut -f3 | tr '\n' ' ' | grepAll "^5 17 $" || fail "the shown quantities are not 5 and 17 after the second save: $shown"

stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
