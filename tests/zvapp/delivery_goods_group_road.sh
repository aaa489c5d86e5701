#!/usr/bin/env bash
# A delivery line's goods chosen in the goods' selection window, on a real X
# screen, as the user given (admin or storekeeper: he keeps the deliveries,
# and their lines with them): "Склад → Поставки", the record "П-0001",
# "Добавить" on its lines and the "Выбрать" of the new line's goods. In the
# selection window a double click on the group «Продукты» opens the group
# (its records are the rows, the window stays, nothing is chosen); a double
# click on a record of it chooses that record, and the line stored holds the
# record, never a group (psql, by the goods' group flag). Then the same with
# Enter on a second new line. Before, the group was the choice: the window
# closed and the line named «Продукты».
# Screenshots go to <build>/test-screenshots (delivery-goods-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
user="${1:?user: admin or storekeeper}"
road_prologue "delivery-goods-$user" "$@"
fail() { road_fail "delivery-goods-$user" "$@"; }

deliveries="^Поставки$"
form="^Поставки: П-0001"
goods="^Номенклатура$"
lines="ТаблицаТабличнойЧасти"
list="ТаблицаСправочника"
own="SELECT string_agg(goods || ':' || coalesce(quantity, 0), ',' ORDER BY id)
       FROM s_content.part_delivery_lines WHERE link = 1"
groupLines="SELECT count(*) FROM s_content.part_delivery_lines l
              JOIN s_content.dict_goods g ON g.id = l.goods WHERE g.is_group"

# The row of the selection list whose first cell that names goods is $1.
listRow() {  # name
  ui cells -w "$goods" "$list" -t 10 2>/dev/null | awk -F'\t' -v t="$1" '{ for (i = 1; i <= NF; i++) if ($i == t) { print NR - 1; exit } }'
}
# The goods names the selection list shows, sorted, joined by commas.
listNames() {
  ui cells -w "$goods" "$list" -t 10 2>/dev/null \
    | awk -F'\t' 'NR == FNR { name[$0] = 1; next } { for (i = 1; i <= NF; i++) if ($i in name) { print $i; break } }' \
        <(sql "SELECT name FROM s_content.dict_goods") - \
    | sort -u | paste -sd, -
}
sqlNames() { sql "SELECT name FROM s_content.dict_goods WHERE $1" | sort -u | paste -sd, -; }
listIs() { [ "$(listNames)" = "$1" ]; }

# Opens the delivery П-0001 from "Склад → Поставки".
openDelivery() {
  menu "Склад" "Поставки" || fail "no menu element Склад → Поставки"
  ui wait-window "$deliveries" -t 20 >/dev/null || fail "the deliveries did not open: $(windows)"
  [ "$(ui cell -w "$deliveries" 0 0 "$list" -t 30)" = "П-0001" ] || fail "row 0 of the deliveries is not П-0001"
  ui click-cell -w "$deliveries" 0 0 "$list" || fail "no row 0 in the deliveries"
  xdotool key Return
  ui wait-window "$form" -t 20 >/dev/null || fail "the delivery did not open: $(windows)"
}

# "Добавить" on the lines: the new line's goods field in place, and its
# "Выбрать" opens the goods' selection window (on the top level).
openChoiceOnNewLine() {  # row of the new line
  ui press -w "$form" Добавить || fail "no command Добавить on the lines"
  waitUntil 20 rowsAre "$(($1 + 1))" || fail "Добавить opened no new line: $(rowsShown) rows"
  ui click-cell -w "$form" "$1" 1 "$lines" || fail "no quantity cell in the new line"
  # Back into the goods cell: its editor takes the focus, and its "Выбрать"
  # (no child of the table on the bus) is found beside it.
  ui press-by-focus -w "$form" -r "push button" shift+Tab Выбрать \
    || fail "no Выбрать at the new line's goods"
  ui wait-window "$goods" -t 30 >/dev/null || fail "the goods' Выбрать opened no selection window: $(windows)"
  ui find -w "$goods" -r "push button" Выбрать -t 10 >/dev/null || fail "the goods window is no selection window"
  waitUntil 20 listIs "$(sqlNames "parent IS NULL")" \
    || fail "the selection window does not start on the top level: '$(listNames)'"
}

# Activates the row named $1 of the selection list: a double click, or a
# click and Enter.
activate() {  # name how
  local row
  row="$(listRow "$1")"
  [ -n "$row" ] || fail "no row '$1' in the selection list: $(ui cells -w "$goods" "$list" -t 5 | tr '\t\n' ' ;')"
  if [ "$2" = double ]; then
    ui click-cell -w "$goods" "$row" 0 "$list" --double || fail "no cell of '$1' to double-click"
  else
    ui click-cell -w "$goods" "$row" 0 "$list" || fail "no cell of '$1' to click"
    xdotool key Return
  fi
}

# The group «Продукты» activated opens it; its record $2 activated is the
# line's goods; the line stored as $3 with the quantity $4 typed.
chooseThroughGroup() {  # how record expected-lines quantity
  local how="$1" record="$2" want="$3"
  activate Продукты "$how"
  if ! waitUntil 20 listIs "$(sqlNames "parent = $group")"; then
    # The group taken as the choice: the line ended and what it stores told.
    if ui wait-gone "$goods" -p 1 >/dev/null 2>&1; then
      ui click-cell -w "$form" "$row" 1 "$lines" --double >/dev/null 2>&1 && xdotool key Return
      waitSql "SELECT count(*) > $row FROM s_content.part_delivery_lines WHERE link = 1" t 20 || true
      fail "$how on Продукты chose the group instead of opening it; psql stores the lines (goods:group?) $(sql \
        "SELECT string_agg(l.goods || ':' || g.is_group, ',' ORDER BY l.id) FROM s_content.part_delivery_lines l
           JOIN s_content.dict_goods g ON g.id = l.goods WHERE l.link = 1")"
    fi
    fail "$how on Продукты did not open the group: the list shows '$(listNames)'"
  fi
  ui wait-window "$goods" -p 1 >/dev/null || fail "$how on Продукты closed the selection window"
  [ "$(sql "$groupLines")" = 0 ] || fail "$how on Продукты stored the group as a line's goods"
  shot "delivery-goods-$user-$how-group-opened"
  activate "$record" "$how"
  ui wait-gone "$goods" -t 20 || fail "$how on '$record' did not close the selection window"
  # The quantity typed and Return: the line's editing ends, stored at once.
  ui click-cell -w "$form" "$row" 1 "$lines" --double || fail "no quantity cell in the new line"
  xdotool key ctrl+a
  xdotool type --delay 60 "$4"
  xdotool key Return
  waitSql "$own" "$want" 20 || fail "the line was not stored as $want: $(sql "$own")"
  ui cell -w "$form" "$row" 0 "$lines" -t 10 | grepAll -xF "$record" \
    || fail "$how on '$record' did not put it into the line: $(ui cells -w "$form" "$lines" | tr '\t\n' ' ;')"
  ui press -w "$form" Сохранить -p 2 >/dev/null 2>&1 || true
  shot "delivery-goods-$user-$how-chosen"
}

startAndLogin "$user" || fail "no login or main window for $user"
group="$(sql "SELECT id FROM s_content.dict_goods WHERE name = 'Продукты' AND is_group AND parent IS NULL")"
[ -n "$group" ] || fail "the demo has no top group Продукты"
tea="$(sql "SELECT id FROM s_content.dict_goods WHERE name = 'Чай чёрный' AND NOT is_group AND parent = $group")"
coffee="$(sql "SELECT id FROM s_content.dict_goods WHERE name = 'Кофе молотый' AND NOT is_group AND parent = $group")"
[ -n "$tea" ] && [ -n "$coffee" ] || fail "the group Продукты lacks its demo records"
[ "$(sql "$own")" = "2:50,3:5" ] || fail "П-0001 does not start with its two demo lines: $(sql "$own")"
boxes0="$(boxCount)"
openDelivery
waitUntil 20 rowsAre 2 || fail "the lines table does not show the two lines: $(rowsShown)"
shot "delivery-goods-$user-delivery"
row=2
openChoiceOnNewLine "$row"
shot "delivery-goods-$user-selection"
chooseThroughGroup double "Кофе молотый" "2:50,3:5,$coffee:12" 12
row=3
openChoiceOnNewLine "$row"
chooseThroughGroup enter "Чай чёрный" "2:50,3:5,$coffee:12,$tea:4" 4
[ "$(sql "$groupLines")" = 0 ] || fail "a group is stored as a line's goods"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes: $(errorBoxesSince "$boxes0")"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
[ "$(sql "$own")" = "2:50,3:5,$coffee:12,$tea:4" ] || fail "the lines changed after the end: $(sql "$own")"
echo "PASS"
