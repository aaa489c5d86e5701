#!/usr/bin/env bash
# The demo's documents, registers, procedures, reports and hierarchies in
# the desktop program on a real X screen, as the administrator: every
# element of the menus "Справочники" and "Склад" opens its window without
# an error box (the report opens the report executor's window);
# a goods record opens (its generated form has a virtual part table); the
# order "З-0001" opens with its lines, three of them are changed in the
# table and written with one save of the order (PostgreSQL has the old
# values until then and all three after it); in the catalogue a record
# added while a group is shown is stored with that group as its parent and
# is listed in it; "Вид" → "Иерархический список" shows that group's level
# with the group above its rows, and the group above leads up to the top
# level. Screenshots go to <build>/test-screenshots.
# Runs itself under xvfb-run when no X display is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue documents "$@"
fail() { road_fail documents "$@"; }
# No message box of an error or a missing part is on the screen.
noErrorBox() {  # where
  noErrorWindow "$1"
  grep -q "Шаблон графического интерфейса не найден\|Ошибка разбора шаблона\|Ошибка разбора запроса" "$tmp/app.log" \
    && fail "$1: the program reported: $(grep -m1 "Шаблон графического интерфейса не найден\|Ошибка разбора" "$tmp/app.log")"
  return 0
}
# The catalogue window's "Вид" button (x on the command bar) and the row of
# the group above the records in the hierarchical list (y).
viewModesX=440
parentGroupRowY=84
# The main window's menu (x of the menu title) and its item (y of the item).

bash "$src/scripts/run.sh" > "$tmp/app.log" 2>&1 &
pid=$!
waitWindow "Вход в комплекс" 60 || fail "no login window"
sleep 1
login=$wid
xdotool mousemove --window "$login" 361 129 click 1; sleep 0.5
xdotool type --delay 30 demo-Pass7; sleep 0.3
xdotool mousemove --window "$login" 363 76 click 1; sleep 0.5
xdotool type --delay 30 admin; sleep 0.3
xdotool key Return; sleep 0.3
xdotool mousemove --window "$login" 357 236 click 1
waitWindow "Демонстрационный проект, пользователь - admin" 30 || fail "no main window"
main=$wid
waitMenuBar 60 || fail "no menu bar"
sleep 1
# The order gets a third line before it is opened.
sql "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES (1, 3, 2, 7, 99.00)" \
  >/dev/null || fail "no third line"
# The demo's order is committed, and a committed order opens for viewing
# only: the road changes its lines, so the commit is taken back first.
sql "UPDATE s_content.func_orders SET committed = false WHERE id = 1" >/dev/null || fail "order not uncommitted"

# ---- every menu element opens its window --------------------------------------
# Menus: "Справочники" at x 105, "Склад" at x 187; items 28 px apart from y 39.
for entry in "105|39|^Организации$|organizations" "105|66|^Номенклатура$|goods" "105|94|^Склады$|stores" \
             "105|122|^Пользователи$|users" "105|150|^Каталог товаров$|catalogue" \
             "187|66|^Остатки товаров$|stock" "187|94|^Пересчет остатков$|recalculation"; do
  IFS='|' read -r x y title name <<<"$entry"
  menu "$x" "$y"
  waitWindow "$title" 20 || fail "menu element $name did not open '$title': $(windows)"
  sleep 1.5
  import -window root "$shots/documents-menu-$name.png"
  noErrorBox "menu element $name"
done
# The report: the report executor's window with the stock report (its page
# is checked by report_road.sh); Escape closes it.
menu 187 122
waitWindow "^Исполнитель отчетов$" 30 || fail "the report opened no executor: $(windows)"
sleep 3
import -window root "$shots/documents-menu-report.png"
focusWindow "$wid"
xdotool key Escape; sleep 1
noErrorBox "report"

# ---- a goods record (generated form with a virtual part table) --------------------
goods="$(xdotool search --onlyvisible --name "^Номенклатура$" | head -n1)"
xdotool windowraise "$goods"; sleep 0.3
xdotool windowactivate --sync "$goods" 2>/dev/null || true
xdotool mousemove --window "$goods" 600 113 click 1; sleep 0.5
xdotool mousemove --window "$goods" 130 18 click 1
waitWindow "^Номенклатура: " 20 || fail "no goods record form: $(windows)"
sleep 1.5
import -window root "$shots/documents-goods-record.png"
noErrorBox "goods record"
xdotool key Escape; sleep 1
noErrorBox "goods record closed"

# ---- the order: three lines changed, one save -----------------------------------
menu 187 39
waitWindow "^Заказы покупателей$" 20 || fail "no orders list"
orders=$wid
sleep 1.5
import -window root "$shots/documents-orders.png"
noErrorBox "orders list"
xdotool windowraise "$orders"; xdotool windowactivate --sync "$orders" 2>/dev/null || true
# The first order is chosen, then "Изменить".
xdotool mousemove --window "$orders" 60 84 click 1; sleep 0.5
xdotool mousemove --window "$orders" 130 18 click 1
waitWindow "^Заказы покупателей: З-0001$" 20 || fail "no order form: $(windows)"
order=$wid
sleep 1.5
import -window root "$shots/documents-order.png"
noErrorBox "order form"
lines="$(sql "SELECT count(*) FROM s_content.part_order_lines WHERE link = 1")"
[ "$lines" = 3 ] || fail "order lines before: $lines"
# The quantities of the three lines, typed in the table (column x 587,
# rows from y 280 under the command bar, 22 px apart), which keeps them in
# the form.
xdotool windowactivate --sync "$order" 2>/dev/null || true
row=0
for value in 11 22 33; do
  y=$((280 + row * 22))
  # Enter opens the row in place, the click puts the cursor in its
  # quantity, Enter writes the row into the form.
  xdotool mousemove --window "$order" 587 "$y" click 1; sleep 0.5
  xdotool key Return; sleep 0.8
  xdotool mousemove --window "$order" 587 "$y" click 1; sleep 0.4
  xdotool key ctrl+a; xdotool type --delay 60 "$value"; sleep 0.3
  xdotool key Return; sleep 0.8
  row=$((row + 1))
done
import -window root "$shots/documents-order-edited.png"
before="$(sql "SELECT string_agg(quantity::text, ',' ORDER BY serialNumber) FROM s_content.part_order_lines WHERE link = 1")"
[ "$before" = "10,2,7" ] || fail "the lines were written before the order's save: $before"
xdotool key Escape
waitWindow "^Внимание$" 15 || fail "no save question for the order: $(windows)"
sleep 0.7
import -window root "$shots/documents-order-save-question.png"
xdotool key Return
after=""
for ((i = 0; i < 40; i++)); do
  after="$(sql "SELECT string_agg(quantity::text, ',' ORDER BY serialNumber) FROM s_content.part_order_lines WHERE link = 1")"
  [ "$after" = "11,22,33" ] && break
  sleep 0.25
done
[ "$after" = "11,22,33" ] || fail "the three lines were not saved with the order: '$after'"
sleep 1
noErrorBox "order saved"

# ---- the catalogue: a record added in a group -------------------------------------
menu 105 150
waitWindow "^Каталог товаров$" 20 || fail "no catalogue"
catalogue=$wid
sleep 1.5
xdotool windowraise "$catalogue"; xdotool windowactivate --sync "$catalogue" 2>/dev/null || true
import -window root "$shots/documents-catalogue.png"
noErrorBox "catalogue"
# The tree's root opened (its arrow), its first group "Бытовая химия"
# chosen: the list shows that group's records.
xdotool mousemove --window "$catalogue" 10 85 click 1; sleep 1
xdotool mousemove --window "$catalogue" 120 107 click 1; sleep 1.5
import -window root "$shots/documents-catalogue-group.png"
group="$(sql "SELECT id FROM s_content.dict_catalogue WHERE name = 'Бытовая химия'")"
xdotool mousemove --window "$catalogue" 40 18 click 1
waitWindow "^Каталог товаров: " 20 || fail "no form for a new catalogue record: $(windows)"
record=$wid
sleep 1.5
xdotool windowactivate --sync "$record" 2>/dev/null || true
import -window root "$shots/documents-catalogue-new.png"
xdotool mousemove --window "$record" 400 60 click 1; sleep 0.3
xdotool key ctrl+a; xdotool type --delay 60 "Tea road 51"; sleep 0.5
xdotool key Escape
waitWindow "^Внимание$" 15 || fail "no save question for the new catalogue record: $(windows)"
sleep 0.5
xdotool key Return
parent=""
for ((i = 0; i < 40; i++)); do
  parent="$(sql "SELECT coalesce(parent_id::text, 'NULL') FROM s_content.dict_catalogue WHERE name = 'Tea road 51'")"
  [ -n "$parent" ] && break
  sleep 0.25
done
[ "$parent" = "$group" ] || fail "the new record's parent is '$parent', the group shown was $group"
sleep 1.5
xdotool windowraise "$catalogue"; sleep 0.5
import -window root "$shots/documents-catalogue-saved.png"
noErrorBox "catalogue record saved"

# ---- the catalogue as a hierarchical list -------------------------------------------
# "Вид" → "Иерархический список": the tree goes, the list shows the level of
# the group shown ("Бытовая химия", with the new record), that group
# standing above its rows; the mode is kept in the user's settings. A double
# click on the group above goes up to the top level.
xdotool windowactivate --sync "$catalogue" 2>/dev/null || true
xdotool mousemove --window "$catalogue" "$viewModesX" 18 click 1; sleep 0.7
import -window root "$shots/documents-catalogue-view-menu.png"
xdotool key Down Down Down Down Return; sleep 1.5
import -window root "$shots/documents-catalogue-hierarchical-list.png"
noErrorBox "hierarchical list"
mode=""
for ((i = 0; i < 20; i++)); do
  mode="$(sql "SELECT setting_data FROM s_content.dict_user_settings WHERE name LIKE '%dict_catalogue%.representation'")"
  [ "$mode" = showHierarchicalMode ] && break
  sleep 0.25
done
[ "$mode" = showHierarchicalMode ] || fail "the hierarchical list was not chosen: '$mode'"
xdotool mousemove --window "$catalogue" 120 "$parentGroupRowY" click --repeat 2 --delay 120 1; sleep 1.5
import -window root "$shots/documents-catalogue-hierarchical-top.png"
noErrorBox "hierarchical list, the level above"

# ---- the end ------------------------------------------------------------------------
xdotool windowraise "$main"; sleep 0.5
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 27 12 click 1; sleep 0.7
xdotool mousemove --window "$main" 100 95 click 1; sleep 1.5
xdotool key Return
for ((i = 0; i < 80; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS"
