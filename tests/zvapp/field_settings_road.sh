#!/usr/bin/env bash
# The list settings of a dictionary in the desktop program on a real X
# screen: "Справочники → Организации" → "Настроить фильтр" opens the filter
# dialog with the field tree (a link row opens on a click); a condition
# accepted there is one settings row of the current user (psql) and the
# list then shows as many rows as SQL counts; "Колонки" stores the ticked
# and moved columns and "По умолчанию" deletes them again; "Сортировка" with
# two keys gives the order ORDER BY gives, and "По умолчанию" (applied) puts back the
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
userId() { sql "SELECT id FROM s_content.dict_users WHERE login = '$1'"; }
# The columns of a list's table as the bus gives them: "caption<TAB>shown"
# (shown: its first row's cell has a place on the screen), one a line.
cat > "$tmp/columns.py" <<'PY'
import re, sys, pyatspi
app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "zvapp")
win = next(w for w in app if re.search(sys.argv[1], w.name or "") and w.getState().contains(pyatspi.STATE_SHOWING))
table = pyatspi.findAllDescendants(win, lambda a: a.getRoleName() == "table" and a.name == sys.argv[2])[0].queryTable()
for c in range(table.nColumns):
    cell = table.getAccessibleAt(0, c)
    e = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    shown = cell.getState().contains(pyatspi.STATE_SHOWING) and e.width > 0
    print("%s\t%s" % (table.getColumnDescription(c), "shown" if shown else "hidden"))
PY
columns() { /usr/bin/python3 "$tmp/columns.py" "$@" 2>/dev/null | tr '\t\n' ':|' || true; }
# The list's commands that are on its bars (shown ones) lie inside the
# window, and no command of the everyday and settings sets is left out.
cat > "$tmp/commands.py" <<'PY'
import re, sys, time, pyatspi
app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "zvapp")
win = next(w for w in app if re.search(sys.argv[1], w.name or "") and w.getState().contains(pyatspi.STATE_SHOWING))
box = win.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
wanted = ["Добавить", "Изменить", "Просмотр", "Удалить", "Обновить", "Фильтр по значению", "Снять фильтр",
          "Настроить фильтр", "Сортировка", "Колонки", "Экспорт", "Ещё"]
buttons = {}
for a in pyatspi.findAllDescendants(win, lambda a: a.getRoleName() == "push button"):
    if a.getState().contains(pyatspi.STATE_SHOWING):
        buttons[a.name] = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
bad = [n for n in wanted if n not in buttons]
for name, e in buttons.items():
    if e.x < box.x or e.x + e.width > box.x + box.width or e.width <= 0:
        bad.append("%s at %d+%d of %d+%d" % (name, e.x, e.width, box.x, box.width))
if bad:
    print("; ".join(bad), file=sys.stderr)
    sys.exit(1)
PY
commandsInside() { /usr/bin/python3 "$tmp/commands.py" "$1"; }
firstColumn() { ui cells -w "^$1\$" ТаблицаСправочника -t 10 2>/dev/null | cut -f1 | tr '\n' ','; }
# Opens a list from the menu at the screen's width: every command of its
# bars is shown, a list with the commit commands too (its settings and
# record commands go to a second bar), inside the window.
openList() {  # bar, item, title
  menu "$1" "$2" || fail "no menu element $1 → $2"
  ui wait-window "^$3\$" -t 30 >/dev/null || fail "no list $3: $(windows)"
  waitWindow "^$3\$" 10 || fail "no list window $3"
  xdotool windowsize "$wid" 1280 600
  ui state -w "^$3\$" -r "push button" Колонки showing -t 20 >/dev/null || fail "the list $3 shows no command Колонки"
  commandsInside "^$3\$" || fail "the list $3 does not show all its commands at 1280 px: $(commandsInside "^$3\$" 2>&1)"
  ui find -w "^$3\$" ТаблицаСправочника -t 20 >/dev/null || fail "the list $3 has no table"
}
# A double click on the field $3 of the dialog's tree $2 adds its condition
# (or its sort key).
addField() {  # dialog, tree, field
  local r; r="$(rowOf "$1" "$2" "$3")"
  [ -n "$r" ] || fail "the tree $2 has no field $3: $(treeColumn "$1" "$2")"
  ui click-cell -w "$1" "$r" 0 "$2" --double || fail "the field $3 could not be clicked"
}
# Types the value of the condition just added (the last field of the
# editor: the group's caption may be a field above it).
typeValue() {  # dialog, value
  local n=0
  while ui find -w "$1" -r text - -i "$n" -p 1 >/dev/null 2>&1; do n=$((n + 1)); done
  [ "$n" -gt 0 ] || fail "the condition has no value field"
  n=$((n - 1))
  ui focus -w "$1" -r text - -i "$n" || fail "the condition's value field takes no focus"
  xdotool type --delay 40 "$2"
  waitFor "$2" 10 ui text -w "$1" -r text - -i "$n" -t 5 || fail "the value field does not hold $2"
}
orgs="Организации"
filterOrgs="^Редактор фильтров: Организации\$"

startAndLogin admin || fail "no main window for admin"
openList Справочники Организации "$orgs"
waitFor 2 30 rowCount "$orgs" || fail "the organisations list does not show its two rows"
shot "fieldsettings-list"
admin="$(userId admin)"
# ---- sort: "Наименование" then "ИНН" ------------------------------------------
byId="$(sql "SELECT string_agg(id::text, ',' ORDER BY id) FROM s_content.dict_organizations")"
byName="$(sql "SELECT string_agg(id::text, ',' ORDER BY name, inn) FROM s_content.dict_organizations")"
[ "$byId" = "1,2" ] && [ "$byName" = "2,1" ] || fail "the demo organisations changed: $byId / $byName"
unsorted="$(firstColumn "$orgs")"
sortDialog="^Сортировка\$"
dialogOf "$orgs" Сортировка "Сортировка"
addField "$sortDialog" ДеревоПолейСортировки Наименование
addField "$sortDialog" ДеревоПолейСортировки ИНН
shot "fieldsettings-sort-keys"
closeDialog "$sortDialog" Применить
shot "fieldsettings-sorted"
stored="$(sql "SELECT user_id || '|' || column_sorting FROM s_content.reg_table_settings WHERE coalesce(column_sorting, '') <> ''")"
case "$stored" in
  "$admin|"*'"Наименование"'*'"ИНН"'*) ;;
  *) fail "the two sort keys are not stored for the administrator: '$stored'" ;;
esac
# ORDER BY name, inn puts the second organisation first: the rows swapped.
expectedOrder="$(sql "SELECT string_agg(name, ',' ORDER BY name, inn) FROM s_content.dict_organizations"),"
waitFor "$expectedOrder" 20 firstColumn "$orgs" \
  || fail "the list is not in the order ORDER BY name, inn gives: $(firstColumn "$orgs") (before: $unsorted, SQL: $expectedOrder)"
# The list started by its default sort, the name, which the two keys keep.
[ "$unsorted" = "$expectedOrder" ] || fail "the list did not start by its default sort (the name): $unsorted"
echo "sort: kind 3 stored for user $admin, the list in the order of ORDER BY name, inn"
dialogOf "$orgs" Сортировка "Сортировка"
shot "fieldsettings-sort-again"
# "По умолчанию" puts the unit's own sorts into the editor; "Применить"
# stores them.
ui press -w "$sortDialog" "По умолчанию" || fail "no button По умолчанию in the sort dialog"
shot "fieldsettings-sort-default-editor"
closeDialog "$sortDialog" Применить
stored="$(sql "SELECT coalesce(column_sorting, '') FROM s_content.reg_table_settings WHERE user_id = $admin")"
case "$stored" in *'"ИНН"'*) fail "the default sorts kept the user's keys: $stored" ;; esac
shot "fieldsettings-sort-default"
echo "sort: default puts back the unit's sorts"

# ---- filter: ИНН = 7701000002 -------------------------------------------------
dialogOf "$orgs" "Настроить фильтр" "Редактор фильтров: Организации"
treeBefore="$(treeColumn "$filterOrgs" ДеревоОсновногоСправочника)"
shot "fieldsettings-filter-dialog"
addField "$filterOrgs" ДеревоОсновногоСправочника ИНН
ui find -w "$filterOrgs" -r label ИНН -t 10 >/dev/null || fail "no condition of ИНН after the double click"
shot "fieldsettings-filter-element"
typeValue "$filterOrgs" 7701000002
shot "fieldsettings-filter-value"
closeDialog "$filterOrgs" Применить
rows=""
for ((i = 0; i < waitPolls; i++)); do
  rows="$(sql "SELECT user_id || ':' || count(*) FROM s_content.reg_table_settings
               WHERE coalesce(column_filters, '') LIKE '%7701000002%' GROUP BY user_id")"
  [ -n "$rows" ] && break
  sleep 0.25
done
[ "$rows" = "$admin:1" ] || fail "the filter is not one row of the administrator: '$rows'"
expected="$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE inn = '7701000002'")"
waitFor "$expected" 20 rowCount "$orgs" || fail "the list shows $(rowCount "$orgs") rows, SQL counts $expected"
shot "fieldsettings-filter-applied"
echo "filter: one settings row of user $admin, the list shows $expected rows as SQL counts"

# ---- columns: "ИНН" moved to the top, "Наименование" unticked ----------------
columnsDialog="^Выбор полей для отображения: Организации\$"
dialogOf "$orgs" Колонки "Выбор полей для отображения: Организации"
shot "fieldsettings-columns-dialog"
r="$(rowOf "$columnsDialog" ДеревоПолей ИНН)"
[ -n "$r" ] || fail "the columns dialog has no ИНН"
ui click-cell -w "$columnsDialog" "$r" 0 ДеревоПолей || fail "the row ИНН could not be clicked"
ui press -w "$columnsDialog" Вверх || fail "no button Вверх"
waitFor "ИНН,Наименование," 10 treeColumn "$columnsDialog" ДеревоПолей \
  || fail "Вверх did not move ИНН to the top: $(treeColumn "$columnsDialog" ДеревоПолей)"
# The tick of "Наименование", now second: the row made current, Space.
ui click-cell -w "$columnsDialog" 1 0 ДеревоПолей || fail "the row Наименование could not be clicked"
xdotool key space
shot "fieldsettings-columns-changed"
closeDialog "$columnsDialog" Применить
# On the screen the list shows ИНН alone: the unticked field is no column.
waitFor "ИНН:shown|" 20 columns "^$orgs\$" ТаблицаСправочника \
  || fail "the list does not show the chosen columns: $(columns "^$orgs\$" ТаблицаСправочника)"
shot "fieldsettings-columns-applied"
stored="$(sql "SELECT user_id || '|' || column_visibility || '|' || column_order FROM s_content.reg_table_settings
               WHERE coalesce(column_visibility, '') <> ''")"
case "$stored" in
  "$admin|"*'"ИНН":{"order":10,"visible":true}'*'"Наименование":{"order":20,"visible":false}'*"|"*'"ИНН":{"order":10'*) ;;
  *) fail "the displayed fields are not stored for the administrator: '$stored'" ;;
esac
echo "columns: kinds 1 and 2 stored for user $admin"
# The filter dialog's field tree keeps the fields' view order: "ИНН" is the
# first column now, the tree still has "Наименование" (hidden) before it.
[ "$treeBefore" = "Наименование,ИНН," ] || fail "the filter dialog's field tree was not Наименование, ИНН at first: $treeBefore"
dialogOf "$orgs" "Настроить фильтр" "Редактор фильтров: Организации"
waitFor "Наименование,ИНН," 20 treeColumn "$filterOrgs" ДеревоОсновногоСправочника \
  || fail "the filter dialog's field tree is not in the view order (Наименование first): $(treeColumn "$filterOrgs" ДеревоОсновногоСправочника)"
shot "fieldsettings-filter-view-order"
closeDialog "$filterOrgs" Отмена
echo "filter dialog: its field tree keeps the view order"
dialogOf "$orgs" Колонки "Выбор полей для отображения: Организации"
shot "fieldsettings-columns-again"
closeDialog "$columnsDialog" "По умолчанию"
stored="$(sql "SELECT coalesce(column_visibility, '') FROM s_content.reg_table_settings WHERE user_id = $admin")"
# The user's choice is gone; what the fields helper keeps is the unit's own
# default (every column shown in its view order).
case "$stored" in
  ""|*'"ИНН":{"order":20,"visible":true}'*'"Наименование":{"order":10,"visible":true}'*) ;;
  *) fail "the default columns did not come back: $stored" ;;
esac
# On the screen the list has its first columns again: both shown, in their
# first order.
waitFor "Наименование:shown|ИНН:shown|" 20 columns "^$orgs\$" ТаблицаСправочника \
  || fail "the list's default columns did not come back on the screen: $(columns "^$orgs\$" ТаблицаСправочника)"
shot "fieldsettings-columns-default"
# Opened again, the dialog shows the default choice too: both ticked, in
# their first order.
dialogOf "$orgs" Колонки "Выбор полей для отображения: Организации"
waitFor "Наименование,ИНН," 20 treeColumn "$columnsDialog" ДеревоПолей \
  || fail "the columns dialog after the reset is not in the default order: $(treeColumn "$columnsDialog" ДеревоПолей)"
ticks="$(ui checked -w "$columnsDialog" -t 10 | grep -E "^(Наименование|ИНН)	" | tr '\t\n' ':|')"
[ "$ticks" = "Наименование:1|ИНН:1|" ] || fail "the columns dialog after the reset shows the old choice: $ticks"
shot "fieldsettings-columns-default-dialog"
closeDialog "$columnsDialog" Отмена
echo "columns: reset deletes them, the default columns are back, in the dialog too"

# ---- a link row opens on demand (goods: the self-link "Родитель") ------------
goods="Номенклатура"
filterGoods="^Редактор фильтров: Номенклатура\$"
openList Справочники Номенклатура "$goods"
# The goods are a hierarchy: the group "Продукты" holds the tea and the coffee.
chooseTreeGroup "^$goods\$" Номенклатура Продукты || fail "no group Продукты in the goods' tree"
waitFor 2 30 rowCount "$goods" || fail "the goods list does not show the two rows of Продукты: $(rowCount "$goods")"
dialogOf "$goods" "Настроить фильтр" "Редактор фильтров: Номенклатура"
# (The goods have a virtual part, the delivery lines naming them: the
# part tables' tree is shown under the field tree.)
ui find -w "$filterGoods" ДеревоТабличныхЧастейОсновногоСправочника -t 20 >/dev/null || fail "the goods' dialog shows no part tables' tree"
shot "fieldsettings-link-closed"
r="$(rowOf "$filterGoods" ДеревоОсновногоСправочника Родитель)"
[ -n "$r" ] || fail "the goods' field tree has no Родитель: $(treeColumn "$filterGoods" ДеревоОсновногоСправочника)"
ui click-cell -w "$filterGoods" "$r" 0 ДеревоОсновногоСправочника || fail "the row Родитель could not be clicked"
xdotool key Right
# The opened row shows the goods' fields under it, its own "Родитель" too.
before="$(treeColumn "$filterGoods" ДеревоОсновногоСправочника)"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(treeColumn "$filterGoods" ДеревоОсновногоСправочника | tr ',' '\n' | grep -cx Родитель)" -ge 2 ] && break
  sleep 0.25
done
shot "fieldsettings-link-opened"
alive || fail "the program is gone after a link row opened"
ui find -w "$filterGoods" -p 1 >/dev/null 2>&1
[ -z "$(ui windows | grep -x "Ошибка")" ] || fail "an error box after a link row opened"
inner="$(ui cells -w "$filterGoods" ДеревоОсновногоСправочника -t 5 | cut -f1 | grep -nx Родитель | sed -n 2p | cut -d: -f1)"
[ -n "$inner" ] || fail "the link row Родитель did not open with its fields: $(treeColumn "$filterGoods" ДеревоОсновногоСправочника)"
# The self-link's own link row under it is a plain row: a Right on it
# opens nothing and the program stays.
ui click-cell -w "$filterGoods" "$((inner - 1))" 0 ДеревоОсновногоСправочника || fail "the inner row Родитель could not be clicked"
xdotool key Right
alive || fail "the program is gone after the self-link's link row"
closeDialog "$filterGoods" Отмена
# Only the user's click opened a link row: filling the trees opened none
# (the part tree's links "Поставка" and "Номенклатура" stayed closed).
opened="$(grep -a 'FilterSetupProcedureBusinessLogic::Link row opened' "$tmp/app.log" | sed 's/.*opened //' | tr '\n' '|')"
[ "$opened" = '"ДеревоОсновногоСправочника" "ИдентификаторРодительскойЗаписи"|' ] || fail "link rows opened without a click: $opened"
echo "link rows: the goods' parent opened on the click with its fields, no other row opened, the self-link under it stays a leaf"
# A condition on the goods' virtual part: the goods named by a delivery
# line of 5 pieces.
dialogOf "$goods" "Настроить фильтр" "Редактор фильтров: Номенклатура"
addField "$filterGoods" ДеревоТабличныхЧастейОсновногоСправочника Количество   # Поставки номенклатуры → Количество
ui find -w "$filterGoods" -r label "~Количество$" -t 10 >/dev/null || fail "no condition of Количество after the double click"
shot "fieldsettings-goods-virtual-element"
typeValue "$filterGoods" 5
closeDialog "$filterGoods" Применить
expected="$(sql "SELECT count(*) FROM s_content.dict_goods g
                 WHERE g.parent = 1
                   AND EXISTS (SELECT 1 FROM s_content.part_delivery_lines l WHERE l.goods = g.id AND l.quantity = 5)")"
[ "$expected" = 1 ] || fail "SQL counts $expected goods with a delivery line of 5"
waitFor "$expected" 20 rowCount "$goods" || fail "the goods list shows $(rowCount "$goods") rows, SQL counts $expected"
shot "fieldsettings-goods-virtual-applied"
echo "virtual part: a condition on the goods' delivery lines keeps $expected of the 2 goods of Продукты, as SQL counts"

# ---- a project's own filter dialog: the stores -------------------------------
# The demo registers "setFiltersDialog.Склады"; the procedure takes it for
# the stores and the generic dialog for every other table.
openList Справочники Склады Склады
dialogOf Склады "Настроить фильтр" "Редактор фильтров: Склады"
shot "fieldsettings-stores-own-dialog"
grep -q 'FilterSetupProcedureBusinessLogic::Dialog "setFiltersDialog.Склады"' "$tmp/app.log" \
  || fail "the stores' filter dialog is not their own component"
grep -q 'FilterSetupProcedureBusinessLogic::Dialog "setFiltersDialog"$' "$tmp/app.log" \
  || fail "the organisations' filter dialog was not the generic one"
closeDialog "^Редактор фильтров: Склады\$" Отмена
echo "table-specific dialog: the stores get setFiltersDialog.Склады, the organisations the generic one"

# ---- a condition on a part table: orders with a line of 2 pieces -------------
# A second order whose line has another quantity: the condition keeps one
# of the two.
sql "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed)
     VALUES (2, 'З-0002', DATE '2026-01-16', 2, false)" >/dev/null
sql "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES (2, 1, 3, 7, 450.00)" >/dev/null
ordersList="Заказы покупателей"
filterOrders="^Редактор фильтров: Заказы покупателей\$"
openList Склад Заказы "$ordersList"
waitFor 2 30 rowCount "$ordersList" || fail "the orders list does not show both orders"
dialogOf "$ordersList" "Настроить фильтр" "Редактор фильтров: Заказы покупателей"
shot "fieldsettings-orders-part-tree"
addField "$filterOrders" ДеревоТабличныхЧастейОсновногоСправочника Количество   # Строки заказа → Количество
ui find -w "$filterOrders" -r label "~Количество$" -t 10 >/dev/null || fail "no condition of Количество after the double click"
shot "fieldsettings-orders-part-element"
typeValue "$filterOrders" 2
closeDialog "$filterOrders" Применить
expected="$(sql "SELECT count(*) FROM s_content.func_orders o
                 WHERE EXISTS (SELECT 1 FROM s_content.part_order_lines l WHERE l.link = o.id AND l.quantity = 2)")"
[ "$expected" = 1 ] || fail "SQL counts $expected orders with a line of 2"
waitFor "$expected" 20 rowCount "$ordersList" || fail "the orders list shows $(rowCount "$ordersList") rows, SQL counts $expected"
shot "fieldsettings-orders-part-applied"
stored="$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $admin
               AND column_filters LIKE '%\"dpa\":\"СтрокиЗаказа\"%'")"
[ "$stored" = 1 ] || fail "the part condition is not one settings row of the administrator: $stored"
echo "part tables: a condition on the order lines keeps $expected of 2 orders, as SQL counts"

# ---- the storekeeper: the administrator's settings are not his ---------------
# The demo's rights let him keep table settings in rows of his own ("Свои
# настройки таблиц", checked against the new row itself): his accepted filter
# is one row of his, and the administrator's row stays as it was.
stopProgram
startAndLogin storekeeper || fail "no main window for the storekeeper"
openList Справочники Организации "$orgs"
waitFor 2 30 rowCount "$orgs" || fail "the storekeeper's list takes the administrator's filter: $(rowCount "$orgs") rows"
dialogOf "$orgs" "Настроить фильтр" "Редактор фильтров: Организации"
addField "$filterOrgs" ДеревоОсновногоСправочника ИНН
ui find -w "$filterOrgs" -r label ИНН -t 10 >/dev/null || fail "no condition of ИНН after the storekeeper's double click"
typeValue "$filterOrgs" 7701000001
shot "fieldsettings-storekeeper-filter"
closeDialog "$filterOrgs" Применить
storekeeperId="$(userId storekeeper)"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $storekeeperId
            AND column_filters LIKE '%7701000001%'")" = 1 ] && break
  sleep 0.25
done
waitFor 1 20 rowCount "$orgs" || fail "the storekeeper's list shows $(rowCount "$orgs") rows with his filter"
shot "fieldsettings-storekeeper-applied"
rows="$(sql "SELECT string_agg(user_id || ':' || (column_filters LIKE '%7701000002%'), ',' ORDER BY user_id)
             FROM s_content.reg_table_settings WHERE coalesce(column_filters, '') <> ''
             AND table_name = (SELECT table_name FROM s_content.reg_table_settings
                               WHERE column_filters LIKE '%7701000002%')")"
[ "$rows" = "$admin:true,$storekeeperId:false" ] || fail "the storekeeper's filter reached another row: '$rows'"
[ "$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $storekeeperId
          AND column_filters LIKE '%7701000001%'")" = 1 ] || fail "the storekeeper's own filter is not his one row"
echo "storekeeper: his filter is one row of his, the administrator's row unchanged ($rows)"
stopProgram
echo "field settings road: all checks passed"
