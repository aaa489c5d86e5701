#!/usr/bin/env bash
# A record form left with an unfinished line, on a real X screen, as the
# administrator: "Склад → Заказы", the order З-0001 (lines kept in the
# form until the save) and "Склад → Поставки", the delivery П-0001 (lines
# stored one by one). "Добавить" opens a new line in place and nothing is
# typed into it. "Закрыть" then asks what to do with the line (its text
# names the missing goods): "Вернуться к строке" keeps the form and the
# line; "Удалить строку" drops the line and the form closes, asking
# nothing more (the line was its only change), as it does after a new line
# dropped with Escape; a number typed before the line stays a change to
# ask about, a line's change saved before it none. "Сохранить и
# закрыть" asks the same, and "Удалить строку" saves the order without the
# line and closes. PostgreSQL keeps each record's lines as they were, no
# line without goods. Before, both buttons answered "Не заполнены
# обязательные поля" every time and the form could not be closed by them.
# Screenshots go to <build>/test-screenshots (unfinished-*). Runs itself
# under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue unfinished "$@"
fail() { road_fail unfinished "$@"; }

lines="ТаблицаТабличнойЧасти"
# The text of the newest box logged after line $1.
boxTextSince() { tail -n +"$(($1 + 1))" "$tmp/boxes.log" 2>/dev/null | tail -n 1 | cut -f3,4 | tr '\t' ' '; }
# Waits for the question about the unfinished line (shown after box line
# $1) and presses its button $2.
answerLine() {  # since button
  local i
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(boxCount)" -gt "$1" ] && break
    sleep 0.25
  done
  [ "$(boxCount)" -gt "$1" ] || fail "no question about the unfinished line: $(windows)"
  text="$(boxTextSince "$1")"
  echo "box: $text"
  case "$text" in
    *Номенклатура*) ;;
    *) fail "the question does not name the missing goods: $text" ;;
  esac
  shot "unfinished-$shotName"
  ui press -w "^(Внимание|Вопрос)$" "$2" -t 20 || fail "no button $2 in the box: $text"
}
# Opens row 0 of the list $1 (its first cell $2) as a form titled by $3.
openFirst() {  # list title, first cell, form pattern
  menu "Склад" "$4" || fail "no menu element Склад → $4"
  ui wait-window "$1" -t 30 >/dev/null || fail "the list $4 did not open: $(windows)"
  [ "$(ui cell -w "$1" 0 0 ТаблицаСправочника -t 30)" = "$2" ] || fail "row 0 of $4 is not $2"
  ui click-cell -w "$1" 0 0 ТаблицаСправочника || fail "no row 0 in $4"
  xdotool key Return
  form="$3"
  ui wait-window "$form" -t 30 >/dev/null || fail "$2 did not open: $(windows)"
}
addLine() {  # rows before
  ui press -w "$form" Добавить || fail "no command Добавить on the lines"
  waitRows $(($1 + 1)) || fail "Добавить opened no new line: $(rowsShown) rows"
}

startAndLogin admin || fail "no login or main window"
orderLines="SELECT string_agg(goods || ':' || quantity, ',' ORDER BY id) FROM s_content.part_order_lines
              WHERE link = (SELECT id FROM s_content.func_orders WHERE number = 'З-0001')"
deliveryLines="SELECT string_agg(goods || ':' || coalesce(quantity, 0), ',' ORDER BY id)
                 FROM s_content.part_delivery_lines WHERE link = 1"
noGoods="SELECT (SELECT count(*) FROM s_content.part_order_lines WHERE goods IS NULL)
              + (SELECT count(*) FROM s_content.part_delivery_lines WHERE goods IS NULL)"
orderBefore="$(sql "$orderLines")"
deliveryBefore="$(sql "$deliveryLines")"
[ -n "$orderBefore" ] && [ -n "$deliveryBefore" ] || fail "no lines of З-0001 or П-0001 in the demo"
orderRows="$(printf '%s' "$orderBefore" | tr ',' '\n' | grep -c .)"

# The order: Закрыть, back to the line, then Закрыть and the line dropped.
openFirst "^Заказы покупателей$" "З-0001" "З-0001" "Заказы"
waitRows "$orderRows" || fail "the order's lines are not shown: $(rowsShown)"
addLine "$orderRows"
since="$(boxCount)"
ui press -w "$form" Закрыть || fail "no button Закрыть on the order"
shotName="order-close"
answerLine "$since" "Вернуться к строке"
sleep 0.5
ui wait-window "$form" -t 5 >/dev/null || fail "Вернуться к строке closed the form"
waitRows $((orderRows + 1)) || fail "Вернуться к строке dropped the line: $(rowsShown) rows"
since="$(boxCount)"
ui press -w "$form" Закрыть || fail "no button Закрыть on the order the second time"
shotName="order-close-drop"
answerLine "$since" "Удалить строку"
# The line was the form's only change: nothing is left to save, and the
# form closes without asking "Сохранить изменения?".
since="$(boxCount)"
waitClosed "$form" 20 || fail "Удалить строку did not let the form close: $(windows)"
[ "$(boxCount)" = "$since" ] || fail "closing asked again after the line was dropped: $(boxTextSince "$since")"
[ "$(sql "$orderLines")" = "$orderBefore" ] || fail "the order's lines changed: $(sql "$orderLines") (before $orderBefore)"

# The order again: the new line dropped with Escape, then Закрыть closes
# the form at once.
ui close "^Заказы покупателей$" -t 15 >/dev/null 2>&1 || true
openFirst "^Заказы покупателей$" "З-0001" "З-0001" "Заказы"
waitRows "$orderRows" || fail "the order's lines are not shown: $(rowsShown)"
addLine "$orderRows"
xdotool key Escape
waitRows "$orderRows" || fail "Escape did not drop the new line: $(rowsShown) rows"
since="$(boxCount)"
ui press -w "$form" Закрыть || fail "no button Закрыть on the order after Escape"
waitClosed "$form" 20 || fail "Закрыть did not close the form after Escape: $(windows)"
[ "$(boxCount)" = "$since" ] || fail "closing asked after the new line was dropped with Escape: $(boxTextSince "$since")"

# The order again: a number typed before the new line is a change the
# dropped line leaves; Закрыть asks to save it, "Нет" keeps the stored one.
ui close "^Заказы покупателей$" -t 15 >/dev/null 2>&1 || true
openFirst "^Заказы покупателей$" "З-0001" "З-0001" "Заказы"
waitRows "$orderRows" || fail "the order's lines are not shown: $(rowsShown)"
ui focus -w "$form" baseFieldFrame_Номер || fail "no field Номер on the order"
xdotool key End
xdotool type --delay 80 "Q"
xdotool key Tab
titleMarked() { windows | tr '|' '\n' | grep "З-0001Q" | grepAll -F "*"; }
waitUntil 10 titleMarked || fail "the typed number gives the title no '*': $(windows)"
addLine "$orderRows"
xdotool key Escape
waitRows "$orderRows" || fail "Escape did not drop the new line: $(rowsShown) rows"
titleMarked || fail "the dropped line took the '*' of the typed number: $(windows)"
since="$(boxCount)"
ui press -w "$form" Закрыть || fail "no button Закрыть on the order with a typed number"
boxesSince() { [ "$(boxCount)" -gt "$1" ]; }
waitUntil 20 boxesSince "$since" || fail "Закрыть asked nothing about the typed number: $(windows)"
case "$(boxTextSince "$since")" in
  *"Сохранить изменения"*) ;;
  *) fail "Закрыть asked something else: $(boxTextSince "$since")" ;;
esac
shot "unfinished-order-number-kept"
# Answered "Нет".
waitClosed "$form" 20 || fail "Нет did not close the order: $(windows)"
[ "$(sql "SELECT count(*) FROM s_content.func_orders WHERE number = 'З-0001'")" = 1 ] \
  || fail "the order's number changed: $(sql "SELECT string_agg(number, ',') FROM s_content.func_orders")"

# The order again: Сохранить и закрыть, the line dropped, the rest saved.
ui close "^Заказы покупателей$" -t 15 >/dev/null 2>&1 || true
openFirst "^Заказы покупателей$" "З-0001" "З-0001" "Заказы"
waitRows "$orderRows" || fail "the order's lines are not shown again: $(rowsShown)"
addLine "$orderRows"
since="$(boxCount)"
ui press -w "$form" "Сохранить и закрыть" || fail "no button Сохранить и закрыть on the order"
shotName="order-save-close"
answerLine "$since" "Удалить строку"
waitClosed "$form" 20 || fail "Сохранить и закрыть did not close the form after the line was dropped: $(windows)"
[ "$(sql "$orderLines")" = "$orderBefore" ] || fail "the saved order's lines changed: $(sql "$orderLines")"

# The order again: a line's quantity changed and saved (stored), then a
# new line dropped with Escape: nothing is left to save, and Закрыть closes
# the form at once (the lines' mark of the saved change stayed and asked).
ui close "^Заказы покупателей$" -t 15 >/dev/null 2>&1 || true
openFirst "^Заказы покупателей$" "З-0001" "З-0001" "Заказы"
waitRows "$orderRows" || fail "the order's lines are not shown for the line's change: $(rowsShown)"
firstQuantity="SELECT quantity FROM s_content.part_order_lines
                 WHERE link = (SELECT id FROM s_content.func_orders WHERE number = 'З-0001') ORDER BY id LIMIT 1"
newQuantity=$(($(sql "$firstQuantity") + 7))
ui click-cell -w "$form" 0 2 "$lines" --double || fail "no quantity cell in the order's first line"
xdotool key ctrl+a
xdotool type --delay 60 "$newQuantity"
orderMarked() { windows | tr '|' '\n' | grep "З-0001" | grepAll -F "*"; }
waitUntil 10 orderMarked || fail "the changed line gives the title no '*': $(windows)"
ui press -w "$form" Сохранить || fail "no button Сохранить on the order with a changed line"
waitSql "$firstQuantity" "$newQuantity" 30 >/dev/null || fail "the line's quantity was not stored: $(sql "$firstQuantity")"
orderUnmarked() { ! orderMarked; }
waitUntil 10 orderUnmarked || fail "the saved order's title keeps its '*': $(windows)"
addLine "$orderRows"
xdotool key Escape
waitRows "$orderRows" || fail "Escape did not drop the new line after the save: $(rowsShown) rows"
shot "unfinished-order-saved-line-dropped"
orderMarked && fail "the new line dropped after a save gives the title a '*': $(windows)"
since="$(boxCount)"
ui press -w "$form" Закрыть || fail "no button Закрыть on the saved order"
waitClosed "$form" 20 || fail "Закрыть did not close the saved order after the dropped line: $(windows)"
[ "$(boxCount)" = "$since" ] || fail "closing the saved order asked after a new line was dropped: $(boxTextSince "$since")"
[ "$(sql "$firstQuantity")" = "$newQuantity" ] || fail "the stored quantity changed: $(sql "$firstQuantity")"

# The delivery (lines stored one by one): Закрыть drops the new line.
openFirst "^Поставки$" "П-0001" "^Поставки: П-0001" "Поставки"
deliveryRows="$(printf '%s' "$deliveryBefore" | tr ',' '\n' | grep -c .)"
waitRows "$deliveryRows" || fail "the delivery's lines are not shown: $(rowsShown)"
addLine "$deliveryRows"
since="$(boxCount)"
ui press -w "$form" Закрыть || fail "no button Закрыть on the delivery"
shotName="delivery-close"
answerLine "$since" "Удалить строку"
waitClosed "$form" 20 || fail "Удалить строку did not let the delivery's form close: $(windows)"
[ "$(sql "$deliveryLines")" = "$deliveryBefore" ] \
  || fail "the delivery's lines changed: $(sql "$deliveryLines") (before $deliveryBefore)"
[ "$(sql "$noGoods")" = 0 ] || fail "a line without goods was stored"
noErrorBox "the unfinished lines"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
