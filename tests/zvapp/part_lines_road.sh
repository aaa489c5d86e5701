#!/usr/bin/env bash
# The lines of a dictionary record edited in its form, on a real X screen,
# as the administrator: "Склад → Поставки", the record "П-0001" and its part
# table "Строки поставки" (no line form, lines stored at once). "Добавить"
# opens a new line in place: the goods chosen by name and the quantity typed
# are stored in PostgreSQL as a third line of П-0001; "Изменить" on the
# first line opens it in place and a new quantity is stored; "Удалить" asks
# first: "Нет" keeps the line, "Да" deletes it. No error box on the way, and
# the lines of the other delivery stay as they were. Before, "Добавить" and
# "Изменить" did nothing and "Удалить" deleted at once. Screenshots go to
# <build>/test-screenshots (part-lines-*). Runs itself under xvfb-run when no
# X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue partlines "$@"
fail() { road_fail part-lines "$@"; }

lines="ТаблицаТабличнойЧасти"
own="SELECT string_agg(goods || ':' || coalesce(quantity, 0), ',' ORDER BY id)
       FROM s_content.part_delivery_lines WHERE link = 1"
others="SELECT string_agg(id || ':' || goods || ':' || coalesce(quantity::text, '-'), ',' ORDER BY id)
          FROM s_content.part_delivery_lines WHERE link <> 1"

startAndLogin admin || fail "no login or main window"
before="$(sql "$own")"
otherLines="$(sql "$others")"
[ "$before" = "2:50,3:5" ] || fail "П-0001 does not start with its two demo lines: $before"
coffee="$(sql "SELECT id FROM s_content.dict_goods WHERE name LIKE 'Кофе%' AND NOT is_group ORDER BY id LIMIT 1")"
coffeeName="$(sql "SELECT name FROM s_content.dict_goods WHERE id = $coffee")"
[ -n "$coffee" ] || fail "no goods \"Кофе…\" in the demo"
boxes0="$(boxCount)"

menu "Склад" "Поставки" || fail "no menu element Склад → Поставки"
ui wait-window "^Поставки$" -t 20 >/dev/null || fail "the deliveries did not open: $(windows)"
[ "$(ui cell -w "^Поставки$" 0 0 ТаблицаСправочника -t 30)" = "П-0001" ] || fail "row 0 of the deliveries is not П-0001"
ui click-cell -w "^Поставки$" 0 0 ТаблицаСправочника || fail "no row 0 in the deliveries"
xdotool key Return
form="^Поставки: П-0001"
ui wait-window "$form" -t 20 >/dev/null || fail "the delivery did not open: $(windows)"
waitRows 2 || fail "the lines table does not show the two lines: $(rowsShown)"
shot "part-lines-opened"

# Добавить: a new line in place (the table's cells as the bus gives them: 0 the goods, 1 the quantity;
# the line's link to its delivery is no column).
ui press -w "$form" Добавить || fail "no command Добавить on the lines"
waitRows 3 || fail "Добавить opened no new line: $(rowsShown) rows (boxes: $(errorBoxesSince "$boxes0"))"
ui click-cell -w "$form" 2 1 "$lines" || fail "no quantity cell in the new line"
xdotool key shift+Tab
pasteText "Кофе"
chosen=0
for ((i = 0; i < waitPolls; i++)); do
  # Return takes the suggestion and ends the line's editing: stored at once.
  xdotool key Down Return
  ui cell -w "$form" 2 0 "$lines" -p 1 2>/dev/null | grepAll -F "$coffeeName" && { chosen=1; break; }
  sleep 0.25
done
[ "$chosen" = 1 ] || fail "the goods of the new line were not chosen: $(ui cells -w "$form" "$lines" | tr '\t\n' ' ;')"
got="$(waitAnswer "$own" 20 "2:50,3:5,$coffee:0")" || fail "the new line was not stored: $got"
ui click-cell -w "$form" 2 1 "$lines" --double || fail "no quantity cell in the new line"
xdotool key ctrl+a
xdotool type --delay 60 "12"
shot "part-lines-added"
xdotool key Return
got="$(waitAnswer "$own" 20 "2:50,3:5,$coffee:12")" || fail "the new line's quantity was not stored: $got"

# Изменить: the first line opened in place, a new quantity stored.
ui click-cell -w "$form" 0 0 "$lines" || fail "no first line"
ui press -w "$form" Изменить || fail "no command Изменить on the lines"
ui click-cell -w "$form" 0 1 "$lines" || fail "no quantity cell in the first line"
xdotool key ctrl+a
xdotool type --delay 60 "77"
shot "part-lines-edited"
xdotool key Return
got="$(waitAnswer "$own" 20 "2:77,3:5,$coffee:12")" || fail "the first line's new quantity was not stored: $got"

# Удалить asks: "Нет" keeps the line, "Да" deletes it.
ui click-cell -w "$form" 1 0 "$lines" || fail "no second line"
ui press -w "$form" Удалить || fail "no command Удалить on the lines"
ui wait-window "^(Вопрос|Подтверждение|Внимание)$" -t 20 >/dev/null || fail "no question before the line's delete: $(windows)"
shot "part-lines-delete-question"
ui close-boxes --no --most 1 -t 20 >/dev/null || fail "the question could not be answered Нет"
sleep 0.5
[ "$(sql "$own")" = "2:77,3:5,$coffee:12" ] || fail "Нет deleted the line: $(sql "$own")"
ui click-cell -w "$form" 1 0 "$lines" || fail "no second line"
ui press -w "$form" Удалить || fail "no command Удалить on the lines"
question="$(ui close-boxes --most 1 -t 20)" || fail "no question to answer Да"
echo "question: $question"
grep -q "удалить" <<< "$question" || fail "the question does not ask to delete: $question"
got="$(waitAnswer "$own" 20 "2:77,$coffee:12")" || fail "Да did not delete the line: $got"
waitRows 2 || fail "the table still shows the deleted line: $(rowsShown) rows"
shot "part-lines-deleted"

[ "$(sql "$others")" = "$otherLines" ] || fail "the lines of the other delivery changed: $(sql "$others")"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes: $(errorBoxesSince "$boxes0")"
alive || fail "the program ended"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
