#!/usr/bin/env bash
# The stock comparison of two stores in the desktop program on a real X
# screen, as the administrator: the start-up registers the script module
# "tablesCompare" (no "not part of this build" line) and loads the frame
# plug-in; a second store with stock is added to the road's own demo
# database (psql); "Склад → Сравнение остатков" opens the procedure's form,
# whose script compares the two stores and shows them in the frame
# "tableDiffFrame" (screenshot); "Удалить данные сравнения" makes the
# script module free the pair while the frame shows it, and the program
# goes on ("Обновить" compares again, screenshot). Screenshots go to
# <build>/test-screenshots (tables-compare-*). Runs itself under xvfb-run
# when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue tablescompare "$@"
fail() {
  echo "FAIL: $*" >&2
  shot "tables-compare-failure"
  echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true
  exit 1
}
compared() { grep -c "TablesCompare : Сравнение заверешно" "$tmp/app.log" || true; }


startAndLogin admin || fail "no login or main window"
grep -q "not part of this build" "$tmp/app.log" && fail "the start-up still skips tables compare"
grep -q "libtablediffframe.so" "$tmp/app.log" || fail "the frame plug-in was not loaded"

# The demo's second store has the same tea and other coffee; sugar goes
# only into the first store, salt only into the second.
sql "INSERT INTO s_content.dict_goods (name, parent, price, is_group) VALUES ('Сахар', 1, 60, false), ('Соль', 1, 25, false);
     INSERT INTO s_content.reg_stock (store, goods, quantity)
     SELECT s.id, g.id, v.q FROM (VALUES ('Основной склад', 'Сахар', 7), ('Склад №2', 'Соль', 4)) v(store, goods, q)
       JOIN s_content.dict_stores s ON s.name = v.store JOIN s_content.dict_goods g ON g.name = v.goods;" >/dev/null \
  || fail "the goods of the comparison could not be added"
[ "$(sql "SELECT count(*) FROM s_content.reg_stock")" = 6 ] || fail "the stock rows are not there"

# The element's place in the menu the program built.
mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Склад" ] && barIndex=$n; done
[ "$barIndex" -ge 0 ] || fail "no menu \"Склад\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
itemIndex="$(awk -F'\t' '$1 == "item" && $2 == "Склад" && NF == 3 && $3 != "-" { if ($3 == "Сравнение остатков") { print k + 0; exit } k++ }' "$tmp/menu.log")"
[ -n "$itemIndex" ] || fail "no element \"Сравнение остатков\" in \"Склад\""

before="$(compared)"
openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Склад → Сравнение остатков"
form="^Сравнение остатков складов$"
ui wait-window "$form" -t 30 >/dev/null || fail "the procedure's form did not open"
alive || fail "the program ended when the form opened"
# The frame counts the records of each side over its table: three stock
# rows of each store.
waitCounts() {  # text of both counts, seconds
  local i
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    [ "$(ui find -w "$form" -r label -i 0 "~^\(\d+ запис" -t 5 | cut -f2)|$(ui find -w "$form" -r label -i 1 "~^\(\d+ запис" -t 5 | cut -f2)" = "$1|$1" ] \
      && return 0
    sleep 0.25
  done
  return 1
}
waitCounts "(3 записи)" 30 || fail "the frame does not show the three records of each store: $(ui find -w "$form" -r label -i 0 "~запис" | cut -f2)"
# Sugar only on the first store's side, salt only on the second's.
ui cells -w "$form" -r table -i 0 - | cut -f1 | grepAll -x "Сахар" || fail "the first store's side does not show Сахар"
ui cells -w "$form" -r table -i 1 - | cut -f1 | grepAll -x "Соль" || fail "the second store's side does not show Соль"
ui cells -w "$form" -r table -i 0 - | cut -f1 | grepAll -x "Соль" && fail "the first store's side shows Соль"
shot "tables-compare-frame"
noErrorBoxesSince 0 "error boxes"
[ "$(compared)" -gt "$before" ] || fail "the form's script compared nothing"
grep -q "Шаблон графического интерфейса не найден\|Ошибка разбора" "$tmp/app.log" && fail "the form's template was not read"

# The pair is freed while the frame shows it.
ui press -w "$form" "Удалить данные сравнения" || fail "no button Удалить данные сравнения"
waitCounts "(0 записей)" 20 || fail "the frame still counts records after the compared data was deleted"
alive || fail "the program ended when the compared data was deleted"
shot "tables-compare-deleted"
before="$(compared)"
ui press -w "$form" "Обновить" || fail "no button Обновить"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(compared)" -gt "$before" ] && break
  alive || break
  sleep 0.25
done
alive || fail "the program ended when the comparison was made again"
[ "$(compared)" -gt "$before" ] || fail "\"Обновить\" compared nothing"
waitCounts "(3 записи)" 20 || fail "the frame does not show the records compared again"
shot "tables-compare-again"
closeWindow "$form" || fail "the procedure's form did not close"
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well after the exit question: $exitStatus"
echo "PASS"
