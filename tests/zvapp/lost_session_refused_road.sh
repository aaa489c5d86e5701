#!/usr/bin/env bash
# An order saved while its database session is lost, and the reconnection
# refused, on a real X screen, as the administrator: "Склад → Заказы", the
# order З-0001, its number typed on ("З-0001N") and its first line's
# quantity set to 98, then "Сохранить". The session that holds the save's
# transaction is ended by the server at the first line write (a one-shot
# trigger on the lines' table calling pg_terminate_backend), the program
# asks to restore the connection and "Нет" is pressed: the program ends.
# Until it has ended one box tells what happened, in words (no box with an
# empty error code, none blaming the record's lock on another user);
# nothing of the save is stored, and the record's lock row is gone from
# "ОткрытыеДокументы" once the program has ended. Screenshots go to
# <build>/test-screenshots (lostrefused-*).
# With the argument "unreachable" the database takes no new session from
# the question on (ALLOW_CONNECTIONS false), so that the end cannot remove
# the lock: its row is left when the program has ended, and the next start
# of the program, the database open again, removes it (a live row of
# seconds, which no lapse would remove yet).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
variant="${1:-reachable}"
road_prologue "lostrefused-$variant" "$@"
fail() { road_fail "lostrefused-$variant" "$@"; }
case "$variant" in reachable | unreachable) ;; *) fail "unknown variant $variant" ;; esac
allowSessions() {  # true or false
  psql -h "$tmp/cluster/run" -d postgres -tAc "ALTER DATABASE zv_demo ALLOW_CONNECTIONS $1" >/dev/null
}

lines="ТаблицаТабличнойЧасти"
startAndLogin admin || fail "no login or main window"
orderId="$(sql "SELECT id FROM s_content.func_orders WHERE number = 'З-0001'")"
[ -n "$orderId" ] || fail "no order З-0001 in the demo"
orderUuid="$(sql "SELECT uuid FROM s_content.func_orders WHERE id = $orderId")"
numberSql="SELECT number FROM s_content.func_orders WHERE id = $orderId"
linesSql="SELECT string_agg(goods || ':' || quantity, ',' ORDER BY id) FROM s_content.part_order_lines
            WHERE link = $orderId"
locksSql="SELECT count(*) FROM s_content.dict_open_documents WHERE record_uuid::text = '$orderUuid'"
linesBefore="$(sql "$linesSql")"
[ -n "$linesBefore" ] || fail "no lines of З-0001 in the demo"
trapOrderLineSession

openFirstOrder "$locksSql"
typeOnOrder N 0 98
shot "lostrefused-typed"

since="$(boxCount)"
ui press -w "$form" Сохранить || fail "no button Сохранить on the order"
ui wait-window "^Внимание$" -t 60 >/dev/null || fail "no reconnect question after the session ended: $(windows)"
ui find -w "^Внимание$" -r label "~Соединение с базой данных потеряно" -t 10 >/dev/null \
  || fail "the question is not the reconnect question: $(windows)"
shot "lostrefused-question"
if [ "$variant" = unreachable ]; then
  allowSessions false || fail "the database could not be closed to new sessions"
fi
ui press -w "^Внимание$" Нет || fail "no button Нет on the reconnect question"
# Every box answered until the program has ended; none may be left open.
for ((i = 0; i < 240; i++)); do
  alive || break
  closeBoxes 3
  sleep 0.25
done
shot "lostrefused-ended"
alive && fail "the program did not end after the reconnection was refused: $(windows)"
wait "$pid" 2>/dev/null
pid=""
# The boxes of the save but its reconnect question.
after="$(tail -n +"$((since + 1))" "$tmp/boxes.log" 2>/dev/null | grep -vF "восстановить соединение?")"
echo "boxes after the answer:"
printf '%s\n' "$after"
[ "$(printf '%s' "$after" | grep -c .)" -le 1 ] || fail "more than one box after the answer: $after"
case "$after" in
  *"код ошибки: )"* | *"код ошибки: "$'\t'* | *"код ошибки: " ) fail "a box names no error code: $after" ;;
  *"другим пользователем"*) fail "the record's lock is blamed on another user: $after" ;;
esac
[ -n "$after" ] || fail "the end of the program was not told"
if [ "$variant" = unreachable ]; then
  allowSessions true || fail "the database could not be opened again"
  [ "$(sql "$locksSql")" = 1 ] || fail "the end that reached no database removed the lock row: $(sql "$locksSql")"
fi
[ "$(sql "$numberSql")" = "З-0001" ] || fail "the order's number was stored: $(sql "$numberSql")"
[ "$(sql "$linesSql")" = "$linesBefore" ] || fail "the order's lines changed: $(sql "$linesSql") (before $linesBefore)"
if [ "$variant" = unreachable ]; then
  startAndLogin admin || fail "no login at the next start"
  waitSql "$locksSql" 0 30 || fail "the next start left the lock row the end could not remove: $(sql "$locksSql")"
  stopProgram
else
  [ "$(sql "$locksSql")" = 0 ] || fail "the order's lock row is left after the program ended: $(sql "$locksSql")"
fi
echo "PASS"
