#!/usr/bin/env bash
# The demo's documents, registers, procedures, reports and hierarchies in
# the desktop program on a real X screen, as the administrator: every
# element of the menus "Справочники" and "Склад" opens its window without
# an error box (the report opens the report executor's window);
# a goods record opens (its generated form has a virtual part table); the
# order "З-0001" opens with its lines, three of them are changed in the
# table and written with one save of the order (PostgreSQL has the old
# values until then and all three after it); in the catalogue a record
# added while a group is shown shows the group by its name (the group mark
# labelled "Это группа"), is stored by Ctrl+S with that group as its parent
# and is listed in it; "Вид" → "Иерархический список" shows that group's level
# with the group above its rows, and the group above leads up to the top
# level. Screenshots go to <build>/test-screenshots.
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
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
# Raises the window titled by the pattern and gives it the keys: a click
# on a table cell (ui click-cell) lands on whatever window is on top there.
toFront() {  # window pattern
  local w
  w="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1)"
  [ -n "$w" ] || return 1
  xdotool windowraise "$w" 2>/dev/null
  focusWindow "$w"
}
# Waits until the table lists a row whose first cell is the text.
waitRow() {  # window pattern, table, text, seconds
  local i
  for ((i = 0; i < $(waitTicks "$4"); i++)); do
    [ -n "$(rowOf "$1" "$2" "$3")" ] && return 0
    sleep 0.25
  done
  return 1
}
# What the bus says of a table that ui.py does not: whether a row of it is
# open in place (a part table opened for editing in its row takes the
# other rows out of the selection: their cells are no longer selectable),
# and where a cell is on the screen. Waits up to the deadline.
tableProbe() {  # what (open ROW | free | place ROW COL), window pattern, table, seconds
  /usr/bin/python3 - "$@" <<'PY'
import re, sys, time
import pyatspi
what, args = sys.argv[1], sys.argv[2:]
if what == "open":
    row, pattern, name, seconds = int(args[0]), args[1], args[2], float(args[3])
elif what == "place":
    row, col, pattern, name, seconds = int(args[0]), int(args[1]), args[2], args[3], float(args[4])
else:
    pattern, name, seconds = args[0], args[1], float(args[2])

def table():
    def find(acc, depth=0):
        if acc is None or depth > 30:
            return None
        if acc.getRoleName() == "table" and acc.name == name:
            return acc
        for c in acc:
            found = find(c, depth + 1)
            if found is not None:
                return found
        return None
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zvapp":
            for w in app:
                if re.search(pattern, w.name or "") and w.getState().contains(pyatspi.STATE_SHOWING):
                    t = find(w)
                    if t is not None:
                        return t
    return None

def selectable(t, r):
    return t.getAccessibleAt(r, 0).getState().contains(pyatspi.STATE_SELECTABLE)

deadline = time.monotonic() + seconds
last = "no table %r in a window %r" % (name, pattern)
while True:
    try:
        t = table()
        if t is not None:
            ti = t.queryTable()
            if what == "place":
                e = ti.getAccessibleAt(row, col).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if e.width > 0 and e.height > 0:
                    print(e.x, e.y, e.width, e.height)
                    sys.exit(0)
                last = "cell %d,%d has no place" % (row, col)
            else:
                others = [r for r in range(ti.nRows) if what == "free" or r != row]
                locked = [r for r in others if not selectable(ti, r)]
                if what == "open" and others and len(locked) == len(others):
                    sys.exit(0)
                if what == "free" and not locked:
                    sys.exit(0)
                last = "rows not selectable: %s of %s" % (locked, others)
    except Exception as e:
        last = "bus: %s" % e
    if time.monotonic() >= deadline:
        print("table %r: %s not reached within %gs (%s)" % (name, what, seconds, last), file=sys.stderr)
        sys.exit(1)
    time.sleep(0.15)
PY
}

startAndLogin admin || fail "no login or main window"
# The order gets a third line before it is opened.
sql "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES (1, 3, 2, 7, 99.00)" \
  >/dev/null || fail "no third line"
# The demo's order is committed, and a committed order opens for viewing
# only: the road changes its lines, so the commit is taken back first.
sql "UPDATE s_content.func_orders SET committed = false WHERE id = 1" >/dev/null || fail "order not uncommitted"

# ---- every menu element opens its window --------------------------------------
for entry in "Справочники|Организации|^Организации$|organizations" "Справочники|Номенклатура|^Номенклатура$|goods" \
             "Справочники|Склады|^Склады$|stores" "Справочники|Пользователи|^Пользователи$|users" \
             "Справочники|Каталог товаров|^Каталог товаров$|catalogue" \
             "Склад|Остатки|^Остатки товаров$|stock" "Склад|Пересчет|^Пересчет остатков$|recalculation"; do
  IFS='|' read -r bar item title name <<<"$entry"
  menu "$bar" "$item" || fail "no menu element $bar → $item"
  ui wait-window "$title" -t 30 >/dev/null || fail "menu element $name did not open '$title': $(windows)"
  shot "documents-menu-$name"
  noErrorBox "menu element $name"
done
# The report: the report executor's window with the stock report (its page
# is checked by report_road.sh); Escape closes it.
menu "Склад" "Отчет" || fail "no menu element Склад → Отчет"
ui wait-window "^Исполнитель отчетов$" -t 30 >/dev/null || fail "the report opened no executor: $(windows)"
ui find -w "^Исполнитель отчетов$" -r "push button" Сформировать -t 30 >/dev/null || fail "the executor shows no command Сформировать"
shot "documents-menu-report"
ui focus -w "^Исполнитель отчетов$" Сформировать || fail "the report executor takes no keys"
xdotool key Escape
ui wait-gone "^Исполнитель отчетов$" -t 15 || fail "Escape did not close the report executor"
noErrorBox "report"

# ---- a goods record (generated form with a virtual part table) --------------------
# The goods are a hierarchy: the tea is in the group "Продукты".
toFront "^Номенклатура$" || fail "no goods list"
chooseTreeGroup "^Номенклатура$" Номенклатура Продукты || fail "no group Продукты in the goods' tree"
waitRow "^Номенклатура$" ТаблицаСправочника "Чай чёрный" 10 || true
goodsRow="$(rowOf "^Номенклатура$" ТаблицаСправочника "Чай чёрный")"
[ -n "$goodsRow" ] || fail "the goods list shows no \"Чай чёрный\""
toFront "^Номенклатура$" || fail "no goods list"
ui click-cell -w "^Номенклатура$" "$goodsRow" 0 ТаблицаСправочника || fail "no row of the goods"
ui press -w "^Номенклатура$" Изменить || fail "no command Изменить on the goods list"
ui wait-window "^Номенклатура: Чай чёрный\*?$" -t 30 >/dev/null || fail "no goods record form: $(windows)"
ui find -w "^Номенклатура: " -r table ТаблицаТабличнойЧасти >/dev/null || fail "the goods record has no part table"
shot "documents-goods-record"
noErrorBox "goods record"
ui focus -w "^Номенклатура: " baseFieldFrame_Наименование || fail "no name field on the goods record"
xdotool key Escape
ui wait-gone "^Номенклатура: " -t 15 || fail "Escape did not close the goods record"
noErrorBox "goods record closed"

# ---- the order: three lines changed, one save -----------------------------------
menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
ui wait-window "^Заказы покупателей$" -t 30 >/dev/null || fail "no orders list"
waitRow "^Заказы покупателей$" ТаблицаСправочника "З-0001" 20 || fail "the orders list shows no З-0001"
shot "documents-orders"
noErrorBox "orders list"
# The first order is chosen, then "Изменить".
toFront "^Заказы покупателей$" || fail "no orders list"
ui click-cell -w "^Заказы покупателей$" "$(rowOf "^Заказы покупателей$" ТаблицаСправочника "З-0001")" 0 ТаблицаСправочника \
  || fail "no row of the order"
ui press -w "^Заказы покупателей$" Изменить || fail "no command Изменить on the orders list"
order="^Заказы покупателей: З-0001\*?$"
ui wait-window "$order" -t 30 >/dev/null || fail "no order form: $(windows)"
lines="$(sql "SELECT count(*) FROM s_content.part_order_lines WHERE link = 1")"
[ "$lines" = 3 ] || fail "order lines before: $lines"
[ "$(ui row-count -w "$order" ТаблицаТабличнойЧасти)" = 3 ] || fail "the order form does not show its three lines"
shot "documents-order"
noErrorBox "order form"
# The quantities of the three lines (column 2), typed in the table, which
# keeps them in the form: Enter opens the row in place, a click puts the
# cursor in its quantity, Enter writes the row into the form.
ui focus -w "$order" baseFieldFrame_Номер || fail "the order form takes no keys"
row=0
for value in 11 22 33; do
  ui click-cell -w "$order" "$row" 2 ТаблицаТабличнойЧасти || fail "no quantity cell in line $row"
  xdotool key Return
  tableProbe open "$row" "$order" ТаблицаТабличнойЧасти 10 || fail "Enter did not open line $row in place"
  ui click-cell -w "$order" "$row" 2 ТаблицаТабличнойЧасти || fail "no quantity cell in the open line $row"
  xdotool key ctrl+a
  xdotool type --delay 60 "$value"
  xdotool key Return
  tableProbe free "$order" ТаблицаТабличнойЧасти 10 || fail "Enter did not write line $row into the form"
  [ "$(ui cell -w "$order" "$row" 2 ТаблицаТабличнойЧасти)" = "$value" ] \
    || fail "line $row shows the quantity '$(ui cell -w "$order" "$row" 2 ТаблицаТабличнойЧасти)', typed $value"
  row=$((row + 1))
done
shot "documents-order-edited"
before="$(sql "SELECT string_agg(quantity::text, ',' ORDER BY serialNumber) FROM s_content.part_order_lines WHERE link = 1")"
[ "$before" = "10,2,7" ] || fail "the lines were written before the order's save: $before"
ui focus -w "$order" baseFieldFrame_Номер || fail "the order form takes no keys"
xdotool key Escape
ui wait-window "^Внимание$" -t 15 >/dev/null || fail "no save question for the order: $(windows)"
shot "documents-order-save-question"
ui press -w "^Внимание$" Да || fail "no button Да on the order's save question"
after=""
for ((i = 0; i < waitPolls; i++)); do
  after="$(sql "SELECT string_agg(quantity::text, ',' ORDER BY serialNumber) FROM s_content.part_order_lines WHERE link = 1")"
  [ "$after" = "11,22,33" ] && break
  sleep 0.25
done
[ "$after" = "11,22,33" ] || fail "the three lines were not saved with the order: '$after'"
ui wait-gone "$order" -t 15 || fail "the order form stayed after its save"
noErrorBox "order saved"

# ---- the catalogue: a record added in a group -------------------------------------
catalogue="^Каталог товаров$"
ui find -w "$catalogue" -r tree - >/dev/null || fail "no catalogue with its groups tree"
shot "documents-catalogue"
noErrorBox "catalogue"
# The tree's root opened (Right on it), its group "Бытовая химия" chosen:
# the list shows that group's records.
group="$(sql "SELECT id FROM s_content.dict_catalogue WHERE name = 'Бытовая химия'")"
toFront "$catalogue" || fail "no catalogue window"
ui click-cell -w "$catalogue" -r tree 0 0 || fail "no root in the catalogue's tree"
xdotool key Right
groupRow=""
for ((i = 0; i < waitPolls; i++)); do
  groupRow="$(ui cells -w "$catalogue" -r tree -t 5 | awk -F'\t' '$1 == "Бытовая химия" { print NR - 1; exit }')"
  [ -n "$groupRow" ] && break
  sleep 0.25
done
[ -n "$groupRow" ] || fail "the tree's root did not open to its groups: $(ui cells -w "$catalogue" -r tree | tr '\n' ';')"
ui click-cell -w "$catalogue" -r tree "$groupRow" 0 || fail "no group Бытовая химия in the tree"
waitRow "$catalogue" ТаблицаСправочника "Губки" 20 || fail "the list does not show the group's records: $(ui cells -w "$catalogue" ТаблицаСправочника | cut -f1 | tr '\n' ';')"
shot "documents-catalogue-group"
ui press -w "$catalogue" Добавить || fail "no command Добавить on the catalogue"
ui wait-window "^Каталог товаров: " -t 30 >/dev/null || fail "no form for a new catalogue record: $(windows)"
shot "documents-catalogue-new"
ui focus -w "^Каталог товаров: " baseFieldFrame_Наименование || fail "no name field on the new catalogue record"
xdotool key ctrl+a
xdotool type --delay 60 "Tea road 51"
ui text -w "^Каталог товаров: " baseFieldFrame_Наименование -t 5 | grepAll -x "Tea road 51" \
  || fail "the name field does not hold the typed name"
# The group is a reference shown by its name, the group mark labelled apart.
ui find -w "^Каталог товаров: " -r label "Группа:" -t 5 >/dev/null || fail "the record form has no field Группа"
ui find -w "^Каталог товаров: " -r label "Это группа:" -t 5 >/dev/null || fail "the group mark is not labelled Это группа"
[ "$(ui find -w "^Каталог товаров: " -r label "~^Группа:$" -i 1 -p 1 2>/dev/null)" = "" ] \
  || fail "two fields of the record form are labelled Группа"
groupShown="$(ui text -w "^Каталог товаров: " baseFieldFrame_ИдентификаторРодительскойЗаписи -t 5)"
[ "$groupShown" = "Бытовая химия" ] || fail "the record's group is shown as '$groupShown', not by its name"
shot "documents-catalogue-new-group"
# Ctrl+S saves as "Сохранить" does; the form stays open.
ui focus -w "^Каталог товаров: " baseFieldFrame_Наименование || fail "no name field on the new catalogue record"
xdotool key ctrl+s
parent=""
for ((i = 0; i < waitPolls; i++)); do
  parent="$(sql "SELECT coalesce(parent_id::text, 'NULL') FROM s_content.dict_catalogue WHERE name = 'Tea road 51'")"
  [ -n "$parent" ] && break
  sleep 0.25
done
[ "$parent" = "$group" ] || fail "the new record's parent is '$parent', the group shown was $group (Ctrl+S)"
ui wait-window "^Каталог товаров: " -t 10 >/dev/null || fail "the form did not stay open after Ctrl+S: $(windows)"
ui focus -w "^Каталог товаров: " baseFieldFrame_Наименование || fail "the saved record's form takes no keys"
xdotool key Escape
waitClosed "^Каталог товаров: " 10 \
  || fail "the saved record's form did not close"
waitRow "$catalogue" ТаблицаСправочника "Tea road 51" 20 || fail "the group's list does not show the new record"
shot "documents-catalogue-saved"
noErrorBox "catalogue record saved"

# ---- the catalogue as a hierarchical list -------------------------------------------
# "Вид" → "Иерархический список": the tree goes, the list shows the level of
# the group shown ("Бытовая химия", with the new record), that group
# standing above its rows; the mode is kept in the user's settings. A double
# click on the group above goes up to the top level.
ui press -w "$catalogue" Вид || fail "no command Вид on the catalogue"
# The drop-down is not on the bus (a tool button's popup): it is open while
# the button is pressed, and it has the keys.
ui state -w "$catalogue" Вид pressed -t 10 || fail "Вид opened no menu"
shot "documents-catalogue-view-menu"
xdotool key Down Down Down Down Return
ui state -w "$catalogue" Вид '!pressed' -t 10 || fail "the menu of Вид stayed open"
mode=""
for ((i = 0; i < waitPolls; i++)); do
  mode="$(sql "SELECT setting_data FROM s_content.dict_user_settings WHERE name LIKE '%dict_catalogue%.representation'")"
  [ "$mode" = showHierarchicalMode ] && break
  sleep 0.25
done
[ "$mode" = showHierarchicalMode ] || fail "the hierarchical list was not chosen: '$mode'"
ui gone -w "$catalogue" -r tree - -t 15 || fail "the tree stayed in the hierarchical list"
waitRow "$catalogue" ТаблицаСправочника "Tea road 51" 20 || fail "the hierarchical list does not show the group's level"
shot "documents-catalogue-hierarchical-list"
noErrorBox "hierarchical list"
# The group above the rows is a strip of its own over the table's first row
# (not on the bus): its middle, one row above the first cell's place.
read -r cx cy cw ch < <(tableProbe place 0 0 "$catalogue" ТаблицаСправочника 10) || fail "no place of the list's first cell"
xdotool mousemove --sync $((cx + cw / 2)) $((cy - ch / 2)) click --repeat 2 --delay 120 1  # computed from the bus
waitRow "$catalogue" ТаблицаСправочника "Продукты питания" 20 \
  || fail "the group above did not lead to the top level: $(ui cells -w "$catalogue" ТаблицаСправочника | cut -f1 | tr '\n' ';')"
[ -z "$(rowOf "$catalogue" ТаблицаСправочника "Tea road 51")" ] || fail "the top level lists the group's record"
shot "documents-catalogue-hierarchical-top"
noErrorBox "hierarchical list, the level above"

# ---- the end ------------------------------------------------------------------------
stopProgram "documents-exit-question"
[ "$exitStatus" = killed ] && fail "the program did not end"
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
