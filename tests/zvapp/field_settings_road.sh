#!/usr/bin/env bash
# The list settings of a dictionary in the desktop program on a real X
# screen: "Справочники → Организации" → "Настроить фильтр" opens the filter
# dialog with the field tree (a link row opens on a click); a condition
# accepted there is one settings row of the current user (psql) and the
# list then shows as many rows as SQL counts; "Колонки" stores the ticked
# and moved columns and "По умолчанию" deletes them again; "Сортировка" with
# two keys gives the order ORDER BY gives, and "По умолчанию" puts back the
# unit's sorts. The stores get their own filter dialog; a condition on the
# orders' part table keeps the orders SQL finds with such a line. As the
# administrator and as the storekeeper. Screenshots go
# to <build>/test-screenshots. Runs itself under xvfb-run when no X display
# is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue fieldsettings "$@"
fail() { road_fail fieldsettings "$@"; }
openOrganizations() {
  menu 105 39
  waitWindow "^Организации$" 20 || fail "no organisations list: $(windows)"
  list=$wid
  # Wide enough for every command of the bar.
  xdotool windowsize "$list" 1270 600; sleep 1
}
# The rows the list shows: the numbers of its vertical header (rows of 22
# pixels from y 73 of the screen), counted on a screenshot.
listRows() {
  local n=0 y min
  import -window root "$tmp/rows.png" 2>/dev/null
  for ((n = 0; n < 20; n++)); do
    y=$((73 + 22 * n))
    min="$(convert "$tmp/rows.png" -crop 14x18+3+"$y" -colorspace Gray -format '%[fx:minima]' info: 2>/dev/null || echo 1)"
    awk -v m="$min" 'BEGIN { exit !(m < 0.45) }' || break
  done
  echo "$n"
}
userId() { sql "SELECT id FROM s_content.dict_users WHERE login = '$1'"; }
# The list window's command at x (its bar at the top).
command() {
  xdotool windowraise "$list"; sleep 0.2
  xdotool windowactivate --sync "$list" 2>/dev/null || true
  xdotool mousemove --window "$list" "$1" 18 click 1
}

startAndLogin admin || fail "no main window for admin"
openOrganizations
shot "fieldsettings-list"
admin="$(userId admin)"
# ---- sort: "Наименование" then "ИНН" ------------------------------------------
# The text of a list cell as black on white (the current row's colour gone).
cell() {  # screenshot, row (0-based), column x, width, output
  convert "$1" -crop "$4"x18+"$3"+$((74 + 22 * $2)) -colorspace Gray -threshold 50% "$5"
}
# Two cell texts are the same when at most a few edge pixels differ (the
# current row's background shades the glyphs' edges).
same() {
  local diff; diff="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"
  awk -v d="${diff%% *}" 'BEGIN { exit !(d + 0 <= 25) }'
}
import -window root "$tmp/unsorted.png"
byId="$(sql "SELECT string_agg(id::text, ',' ORDER BY id) FROM s_content.dict_organizations")"
byName="$(sql "SELECT string_agg(id::text, ',' ORDER BY name, inn) FROM s_content.dict_organizations")"
[ "$byId" = "1,2" ] && [ "$byName" = "2,1" ] || fail "the demo organisations changed: $byId / $byName"
command 904
waitWindow "^Сортировка: Организации$" 20 || fail "no sort dialog: $(windows)"
sleep 1
xdotool mousemove 261 250 click --repeat 2 --delay 120 1; sleep 0.5   # Наименование
xdotool mousemove 261 272 click --repeat 2 --delay 120 1; sleep 0.5   # ИНН
shot "fieldsettings-sort-keys"
xdotool mousemove 918 718 click 1; sleep 2                            # Применить
xdotool search --onlyvisible --name "^Сортировка:" >/dev/null 2>&1 && fail "the sort dialog stays open"
shot "fieldsettings-sorted"
stored="$(sql "SELECT user_id || '|' || column_sorting FROM s_content.reg_table_settings WHERE coalesce(column_sorting, '') <> ''")"
case "$stored" in
  "$admin|"*'"Наименование"'*'"ИНН"'*) ;;
  *) fail "the two sort keys are not stored for the administrator: '$stored'" ;;
esac
# ORDER BY name, inn puts the second organisation first: the rows swapped.
for r in 0 1; do
  cell "$tmp/unsorted.png" "$r" 40 130 "$tmp/before$r.png"
  cell "$shots/fieldsettings-sorted.png" "$r" 40 130 "$tmp/after$r.png"
done
same "$tmp/before1.png" "$tmp/after0.png" && same "$tmp/before0.png" "$tmp/after1.png" \
  || fail "the list is not in the order ORDER BY name, inn gives"
echo "sort: kind 3 stored for user $admin, the list in the order of ORDER BY name, inn"
command 904
waitWindow "^Сортировка: Организации$" 20 || fail "no sort dialog the second time"
sleep 1
shot "fieldsettings-sort-again"
xdotool mousemove 279 718 click 1; sleep 2                            # По умолчанию
stored="$(sql "SELECT coalesce(column_sorting, '') FROM s_content.reg_table_settings WHERE user_id = $admin")"
case "$stored" in *'"ИНН"'*) fail "the default sorts kept the user's keys: $stored" ;; esac
shot "fieldsettings-sort-default"
echo "sort: default puts back the unit's sorts"

# ---- filter: ИНН = 7701000002 -------------------------------------------------
command 782
waitWindow "^Редактор фильтров: Организации$" 20 || fail "no filter dialog: $(windows)"
dialog=$wid
sleep 1.5
shot "fieldsettings-filter-dialog"
# A double click on "ИНН" adds its condition.
xdotool mousemove 221 249 click --repeat 2 --delay 120 1; sleep 1
shot "fieldsettings-filter-element"
# Its value, then "Применить".
xdotool mousemove 936 239 click 1; sleep 0.3
xdotool type --delay 40 7701000002; sleep 0.3
shot "fieldsettings-filter-value"
xdotool mousemove 958 738 click 1; sleep 2
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the filter dialog stays open"
shot "fieldsettings-filter-applied"
rows="$(sql "SELECT user_id || ':' || count(*) FROM s_content.reg_table_settings
             WHERE coalesce(column_filters, '') LIKE '%7701000002%' GROUP BY user_id")"
[ "$rows" = "$admin:1" ] || fail "the filter is not one row of the administrator: '$rows'"
expected="$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE inn = '7701000002'")"
shown="$(listRows)"
[ "$shown" = "$expected" ] || fail "the list shows $shown rows, SQL counts $expected"
echo "filter: one settings row of user $admin, the list shows $shown rows as SQL counts"

# ---- columns: "ИНН" moved to the top, "Наименование" unticked ----------------
command 992
waitWindow "^Отображаемые поля: Организации$" 20 || fail "no columns dialog: $(windows)"
sleep 1
shot "fieldsettings-columns-dialog"
xdotool mousemove 431 300 click 1; sleep 0.3     # ИНН
xdotool mousemove 860 272 click 1; sleep 0.3     # Вверх
xdotool mousemove 380 291 click 1; sleep 0.3     # the tick of Наименование, now second
shot "fieldsettings-columns-changed"
xdotool mousemove 768 718 click 1; sleep 2       # Применить
xdotool search --onlyvisible --name "^Отображаемые поля" >/dev/null 2>&1 && fail "the columns dialog stays open"
shot "fieldsettings-columns-applied"
stored="$(sql "SELECT user_id || '|' || column_visibility || '|' || column_order FROM s_content.reg_table_settings
               WHERE coalesce(column_visibility, '') <> ''")"
case "$stored" in
  "$admin|"*'"ИНН":{"order":0,"visible":true}'*'"Наименование":{"order":1,"visible":false}'*"|"*'"ИНН":{"order":0'*) ;;
  *) fail "the displayed fields are not stored for the administrator: '$stored'" ;;
esac
echo "columns: kinds 1 and 2 stored for user $admin"
# The filter dialog's field tree follows the display order: "ИНН" is the
# first column now, the hidden "Наименование" comes after it.
treeRow() {  # screenshot, row (0-based), output: the text of a field tree row
  convert "$1" -crop 200x18+205+$((218 + 22 * $2)) -colorspace Gray -threshold 50% "$3"
}
command 782
waitWindow "^Редактор фильтров: Организации$" 20 || fail "no filter dialog after the columns changed"
sleep 1.5
shot "fieldsettings-filter-display-order"
for r in 0 1; do
  treeRow "$shots/fieldsettings-filter-dialog.png" "$r" "$tmp/tree-before$r.png"
  treeRow "$shots/fieldsettings-filter-display-order.png" "$r" "$tmp/tree-after$r.png"
done
same "$tmp/tree-before1.png" "$tmp/tree-after0.png" && same "$tmp/tree-before0.png" "$tmp/tree-after1.png" \
  || fail "the filter dialog's field tree is not in the display order (ИНН first)"
xdotool mousemove 1044 738 click 1; sleep 1                                  # Отмена
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the filter dialog stays open after Отмена"
echo "filter dialog: its field tree follows the display order"
command 992
waitWindow "^Отображаемые поля: Организации$" 20 || fail "no columns dialog the second time"
sleep 1
shot "fieldsettings-columns-again"
xdotool mousemove 428 718 click 1; sleep 2       # По умолчанию
stored="$(sql "SELECT coalesce(column_visibility, '') FROM s_content.reg_table_settings WHERE user_id = $admin")"
# The user's choice is gone; what the fields helper keeps is the unit's own
# default (every column shown in its view order).
case "$stored" in
  ""|*'"ИНН":{"order":20,"visible":true}'*'"Наименование":{"order":10,"visible":true}'*) ;;
  *) fail "the default columns did not come back: $stored" ;;
esac
shot "fieldsettings-columns-default"
# On the screen the list has its first columns again: the header's two
# captions are where they were before any setting (the sort mark of the
# first column left out).
header() {  # screenshot, output prefix
  convert "$1" -crop 140x22+20+47 -colorspace Gray -threshold 50% "$2-1.png"
  convert "$1" -crop 1000x22+185+47 -colorspace Gray -threshold 50% "$2-2.png"
}
header "$shots/fieldsettings-list.png" "$tmp/header-before"
header "$shots/fieldsettings-columns-default.png" "$tmp/header-after"
same "$tmp/header-before-1.png" "$tmp/header-after-1.png" && same "$tmp/header-before-2.png" "$tmp/header-after-2.png" \
  || fail "the list's default columns did not come back on the screen"
echo "columns: reset deletes them, the default columns are back"

# ---- a link row opens on demand (goods: the self-link "Родитель") ------------
menu 105 66
waitWindow "^Номенклатура$" 20 || fail "no goods list: $(windows)"
list=$wid
xdotool windowsize "$list" 1270 600; sleep 1.5
command 782
waitWindow "^Редактор фильтров: Номенклатура$" 20 || fail "no filter dialog of the goods: $(windows)"
sleep 1.5
# (The goods have a virtual part, the delivery lines naming them: the
# part tables' tree is shown under the field tree.)
shot "fieldsettings-link-closed"
xdotool mousemove 260 292 click 1; sleep 0.5; xdotool key Right; sleep 2   # open "Родитель"
shot "fieldsettings-link-opened"
alive || fail "the program is gone after a link row opened"
xdotool search --onlyvisible --name "^Ошибка$" >/dev/null 2>&1 && fail "an error box after a link row opened"
# The self-link's own link row under it is a plain row: a second Right on it
# opens nothing and the program stays.
xdotool mousemove 300 333 click 1; sleep 0.3; xdotool key Right; sleep 1
alive || fail "the program is gone after the self-link's link row"
xdotool mousemove 1044 738 click 1; sleep 1                                  # Отмена
# Only the user's click opened a link row: filling the trees opened none
# (the part tree's links "Поставка" and "Номенклатура" stayed closed).
opened="$(grep -a 'FilterSetupProcedureBusinessLogic::Link row opened' "$tmp/app.log" | sed 's/.*opened //' | tr '\n' '|')"
[ "$opened" = '"ДеревоОсновногоСправочника" "Родитель"|' ] || fail "link rows opened without a click: $opened"
echo "link rows: the goods' parent opened on the click with its fields, no other row opened, the self-link under it stays a leaf"
# A condition on the goods' virtual part: the goods named by a delivery
# line of 5 pieces (the goods' table lies right of their group tree).
goodsRows() {
  local n=0 y min
  import -window root "$tmp/goods-rows.png" 2>/dev/null
  for ((n = 0; n < 20; n++)); do
    y=$((105 + 22 * n))
    min="$(convert "$tmp/goods-rows.png" -crop 14x18+638+"$y" -colorspace Gray -format '%[fx:minima]' info: 2>/dev/null || echo 1)"
    awk -v m="$min" 'BEGIN { exit !(m < 0.45) }' || break
  done
  echo "$n"
}
[ "$(goodsRows)" = 3 ] || fail "the goods list does not show its three rows: $(goodsRows)"
command 782
waitWindow "^Редактор фильтров: Номенклатура$" 20 || fail "no filter dialog of the goods the second time"
sleep 1.5
xdotool mousemove 285 447 click --repeat 2 --delay 120 1; sleep 1          # Поставки номенклатуры → Количество
shot "fieldsettings-goods-virtual-element"
xdotool mousemove 1008 239 click 1; sleep 0.3
xdotool type --delay 40 5; sleep 0.3
xdotool mousemove 958 738 click 1; sleep 2
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the goods' filter dialog stays open"
shot "fieldsettings-goods-virtual-applied"
expected="$(sql "SELECT count(*) FROM s_content.dict_goods g
                 WHERE EXISTS (SELECT 1 FROM s_content.part_delivery_lines l WHERE l.goods = g.id AND l.quantity = 5)")"
shown="$(goodsRows)"
[ "$expected" = 1 ] && [ "$shown" = "$expected" ] || fail "the goods list shows $shown rows, SQL counts $expected"
echo "virtual part: a condition on the goods' delivery lines keeps $shown of 3 goods, as SQL counts"

# ---- a project's own filter dialog: the stores -------------------------------
# The demo registers "setFiltersDialog.Склады"; the procedure takes it for
# the stores and the generic dialog for every other table.
menu 105 93
waitWindow "^Склады$" 20 || fail "no stores list: $(windows)"
list=$wid
xdotool windowsize "$list" 1270 600; sleep 1.5
command 782
waitWindow "^Редактор фильтров: Склады$" 20 || fail "no filter dialog of the stores: $(windows)"
sleep 1.5
shot "fieldsettings-stores-own-dialog"
grep -q 'FilterSetupProcedureBusinessLogic::Dialog "setFiltersDialog.Склады"' "$tmp/app.log" \
  || fail "the stores' filter dialog is not their own component"
grep -q 'FilterSetupProcedureBusinessLogic::Dialog "setFiltersDialog"$' "$tmp/app.log" \
  || fail "the organisations' filter dialog was not the generic one"
xdotool mousemove 1004 738 click 1; sleep 1                                  # Отмена (a narrower dialog)
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the stores' filter dialog stays open"
echo "table-specific dialog: the stores get setFiltersDialog.Склады, the organisations the generic one"

# ---- a condition on a part table: orders with a line of 2 pieces -------------
# A second order whose line has another quantity: the condition keeps one
# of the two.
sql "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed)
     VALUES (2, 'З-0002', DATE '2026-01-16', 2, false)" >/dev/null
sql "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES (2, 1, 3, 7, 450.00)" >/dev/null
menu 187 39
waitWindow "^Заказы покупателей$" 20 || fail "no orders list: $(windows)"
list=$wid
xdotool windowsize "$list" 1270 600; sleep 1.5
[ "$(listRows)" = 2 ] || fail "the orders list does not show both orders"
command 782
waitWindow "^Редактор фильтров: Заказы покупателей$" 20 || fail "no filter dialog of the orders: $(windows)"
sleep 1.5
shot "fieldsettings-orders-part-tree"
xdotool mousemove 285 469 click --repeat 2 --delay 120 1; sleep 1           # Строки заказа → Количество
shot "fieldsettings-orders-part-element"
xdotool mousemove 1008 239 click 1; sleep 0.3                                # its value (a longer caption)
xdotool type --delay 40 2; sleep 0.3
xdotool mousemove 958 738 click 1; sleep 2
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the orders' filter dialog stays open"
shot "fieldsettings-orders-part-applied"
expected="$(sql "SELECT count(*) FROM s_content.func_orders o
                 WHERE EXISTS (SELECT 1 FROM s_content.part_order_lines l WHERE l.link = o.id AND l.quantity = 2)")"
shown="$(listRows)"
[ "$expected" = 1 ] && [ "$shown" = "$expected" ] || fail "the orders list shows $shown rows, SQL counts $expected"
stored="$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $admin
               AND column_filters LIKE '%\"dpa\":\"СтрокиЗаказа\"%'")"
[ "$stored" = 1 ] || fail "the part condition is not one settings row of the administrator: $stored"
echo "part tables: a condition on the order lines keeps $shown of 2 orders, as SQL counts"

# ---- the storekeeper: the administrator's settings are not his ---------------
# The demo's rights let him keep table settings in rows of his own ("Свои
# настройки таблиц", checked against the new row itself): his accepted filter
# is one row of his, and the administrator's row stays as it was.
stopProgram
startAndLogin storekeeper || fail "no main window for the storekeeper"
openOrganizations
shown="$(listRows)"
[ "$shown" = 2 ] || fail "the storekeeper's list takes the administrator's filter: $shown rows"
command 782
waitWindow "^Редактор фильтров: Организации$" 20 || fail "no filter dialog for the storekeeper: $(windows)"
sleep 1.5
xdotool mousemove 221 249 click --repeat 2 --delay 120 1; sleep 1
xdotool mousemove 936 239 click 1; sleep 0.3
xdotool type --delay 40 7701000001; sleep 0.3
shot "fieldsettings-storekeeper-filter"
xdotool mousemove 958 738 click 1; sleep 2
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the storekeeper's filter dialog stays open"
shot "fieldsettings-storekeeper-applied"
rows="$(sql "SELECT string_agg(user_id || ':' || (column_filters LIKE '%7701000002%'), ',' ORDER BY user_id)
             FROM s_content.reg_table_settings WHERE coalesce(column_filters, '') <> ''
             AND table_name = (SELECT table_name FROM s_content.reg_table_settings
                               WHERE column_filters LIKE '%7701000002%')")"
storekeeperId="$(userId storekeeper)"
[ "$rows" = "$admin:true,$storekeeperId:false" ] || fail "the storekeeper's filter reached another row: '$rows'"
[ "$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $storekeeperId
          AND column_filters LIKE '%7701000001%'")" = 1 ] || fail "the storekeeper's own filter is not his one row"
echo "storekeeper: his filter is one row of his, the administrator's row unchanged ($rows)"
stopProgram
echo "field settings road: all checks passed"
