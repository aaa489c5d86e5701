#!/usr/bin/env bash
# An order saved while its database session is lost, on a real X screen,
# as the administrator: "Склад → Заказы", the order З-0001, its number
# typed on ("З-0001L") and its first line's quantity set to 99, then
# "Сохранить". The session that holds the save's transaction is ended by
# the server at the first line write (a one-shot trigger on the lines'
# table calling pg_terminate_backend), the program asks to restore the
# connection and "Да" is pressed. Nothing of the save is stored (the old
# number, the old lines, no change history row), the loss is told once in
# words and an error box tells the save failed, and the form keeps its
# changes: its title holds the typed number with its "*". "Сохранить"
# again then stores the whole save and the "*" goes. Screenshots go to
# <build>/test-screenshots (lostsave-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue lostsave "$@"
fail() { road_fail lostsave "$@"; }

lines="ТаблицаТабличнойЧасти"
startAndLogin admin || fail "no login or main window"
orderId="$(sql "SELECT id FROM s_content.func_orders WHERE number = 'З-0001'")"
[ -n "$orderId" ] || fail "no order З-0001 in the demo"
numberSql="SELECT number FROM s_content.func_orders WHERE id = $orderId"
linesSql="SELECT string_agg(goods || ':' || quantity, ',' ORDER BY id) FROM s_content.part_order_lines
            WHERE link = $orderId"
historySql="SELECT count(*) FROM s_content.dict_change_history"
linesBefore="$(sql "$linesSql")"
historyBefore="$(sql "$historySql")"
[ -n "$linesBefore" ] || fail "no lines of З-0001 in the demo"
trapOrderLineSession

openFirstOrder
typeOnOrder L 0 99
shot "lostsave-typed"

since="$(boxCount)"
ui press -w "$form" Сохранить || fail "no button Сохранить on the order"
ui wait-window "^Внимание$" -t 60 >/dev/null || fail "no reconnect question after the session ended: $(windows)"
ui find -w "^Внимание$" -r label "~Соединение с базой данных потеряно" -t 10 >/dev/null \
  || fail "the question is not the reconnect question: $(windows)"
shot "lostsave-question"
ui press -w "^Внимание$" Да || fail "no button Да on the reconnect question"
# Every box of the failure answered until the save's own reason is told.
saveRefused() {
  closeBoxes 10
  tail -n +"$((since + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll -E "не сохранен|не добавлен|не удалось"
}
waitUntil 60 saveRefused || fail "the failed save was not told: $(tail -n +"$((since + 1))" "$tmp/boxes.log")"
closeBoxes 10
told="$(errorBoxText "$since")"
echo "told: $told"
shot "lostsave-told"
case "$told" in
  *"код ошибки: )"*) fail "a box of the failure names no error code: $told" ;;
esac
[[ "$told" == *"потеряно во время транзакции"* ]] || fail "the loss of the save's work is not named: $told"
# Told once, whoever meets the lost transaction first (the save's statement,
# the active users' check run after the reconnection).
[ "$(errorBoxesSince "$since" | grep -c "потеряно во время транзакции")" = 1 ] \
  || fail "the loss of the save's work is told more than once: $told"
[ "$(sql "$numberSql")" = "З-0001" ] || fail "the order's number was stored: $(sql "$numberSql")"
[ "$(sql "$linesSql")" = "$linesBefore" ] || fail "the order's lines changed: $(sql "$linesSql") (before $linesBefore)"
[ "$(sql "$historySql")" = "$historyBefore" ] || fail "the change history has rows of the failed save"
titleMarked || fail "the failed save took the title's '*': $(windows)"

# The trap is spent: the same changes saved again are stored whole.
ui press -w "$form" Сохранить || fail "no button Сохранить on the order for the second save"
waitSql "$numberSql" "З-0001L" 30 || fail "the second save did not store the number: $(sql "$numberSql")"
firstQuantity="SELECT quantity FROM s_content.part_order_lines WHERE link = $orderId ORDER BY id LIMIT 1"
waitSql "$firstQuantity" 99 30 || fail "the second save did not store the line: $(sql "$linesSql")"
[ "$(sql "SELECT count(*) FROM s_content.part_order_lines WHERE link = $orderId")" \
  = "$(printf '%s' "$linesBefore" | tr ',' '\n' | grep -c .)" ] || fail "the second save changed the lines' count: $(sql "$linesSql")"
waitUntil 10 titleUnmarked || fail "the saved order's title keeps its '*': $(windows)"
shot "lostsave-saved"
closeBoxes 5
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
