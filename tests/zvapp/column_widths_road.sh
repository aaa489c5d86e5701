#!/usr/bin/env bash
# The widths of the list columns in the desktop program on a real X screen,
# as the administrator. "Справочники → Организации": the room the columns
# leave goes to the name, not to the last column: Наименование is more than
# twice as wide as ИНН and the two fill the list. "Склад → Заказы", the order
# З-0001: in its lines the goods column (Номенклатура) is wider than
# Количество and Цена, and the goods' editor opened in place (Enter) shows
# the name beside its buttons (screenshots). Before, ИНН and Цена took the
# rest of the window and the goods column was about 135 px. Screenshots go
# to <build>/test-screenshots (column-widths-*). Runs itself under xvfb-run
# when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue column-widths "$@"
fail() { road_fail column-widths "$@"; }

# "x y width height" of the cell (row, column) of a window's table.
cellPlace() { ui cell-place -w "$1" "$2" "$3" "$4" -t 20; }

startAndLogin admin || fail "no login or main window"

# ---- the organizations: the name takes the room ----------------------------
L="^Организации$"
menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
ui wait-window "$L" -t 30 >/dev/null || fail "no organizations list: $(windows)"
ui cells -w "$L" ТаблицаСправочника --rows 1 -t 30 >/dev/null || fail "the organizations list shows no rows"
read -r nx _ nw _ <<< "$(cellPlace "$L" 0 0 ТаблицаСправочника)"
read -r ix _ iw _ <<< "$(cellPlace "$L" 0 1 ТаблицаСправочника)"
echo "organizations: Наименование $nw px at $nx, ИНН $iw px at $ix"
shot "column-widths-organizations"
noErrorBox "the organizations list"
[ -n "$nw" ] && [ -n "$iw" ] || fail "no cells of the organizations list"
[ "$nw" -gt $((2 * iw)) ] || fail "Наименование is $nw px beside an ИНН of $iw px"
[ "$iw" -le 300 ] || fail "ИНН takes $iw px"
closeWindow "$L" || fail "the organizations list did not close"

# ---- an order's lines: the goods column holds its editor -------------------
O="^Заказы покупателей$"
menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
ui wait-window "$O" -t 30 >/dev/null || fail "no orders list: $(windows)"
ui cells -w "$O" ТаблицаСправочника --rows 1 -t 30 >/dev/null || fail "the orders list shows no rows"
ui click-cell -w "$O" 0 0 ТаблицаСправочника || fail "no row of the orders"
ui press -w "$O" Изменить || fail "no command Изменить on the orders list"
order="^Заказы покупателей: З-"
ui wait-window "$order" -t 30 >/dev/null || fail "no order form: $(windows)"
lines=ТаблицаТабличнойЧасти
ui cells -w "$order" "$lines" --rows 1 -t 30 >/dev/null || fail "the order form shows no lines"
# The lines' cells: 0 the line's number, 1 the goods, 2 the quantity, 3 the price.
read -r _ _ gw _ <<< "$(cellPlace "$order" 0 1 "$lines")"
read -r _ _ qw _ <<< "$(cellPlace "$order" 0 2 "$lines")"
read -r _ _ pw _ <<< "$(cellPlace "$order" 0 3 "$lines")"
echo "order lines: Номенклатура $gw px, Количество $qw px, Цена $pw px"
shot "column-widths-order-lines"
noErrorBox "the order form"
[ -n "$gw" ] && [ -n "$qw" ] && [ -n "$pw" ] || fail "no cells of the order lines"
[ "$gw" -gt "$qw" ] && [ "$gw" -gt "$pw" ] || fail "Номенклатура $gw px beside Количество $qw px and Цена $pw px"
[ "$gw" -ge 300 ] || fail "the goods column is $gw px"
# The first line opened in place: its goods' editor with the buttons.
ui click-cell -w "$order" 0 1 "$lines" || fail "no goods cell in the first line"
xdotool key Return
sleep 1
shot "column-widths-order-line-editor"
noErrorBox "the order line opened in place"
xdotool key Escape
stopProgram
echo "column widths road passed"
