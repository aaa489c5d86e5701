#!/usr/bin/env bash
# The complex-typed field "Контрагент" of the demo's deliveries (common type
# "ОбъектУчета": an organisation or goods, one column per member in
# s_content.dict_deliveries) in the desktop program on a real X screen, as
# the administrator: "Склад → Поставки", the record "П-0001", whose
# counterpart is an organisation, shows it with the type button beside it
# (screenshot); the button's menu offers the two member types (screenshot);
# choosing the goods empties the value and gives an editor of goods, in
# which goods are chosen by their name; "Сохранить" stores them in the goods
# column and clears the organisation column (psql). Screenshots go to
# <build>/test-screenshots (complex-field-*). Runs itself on an X screen of
# its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue complexfield "$@"
fail() { road_fail complex-field "$@"; }
columns() { sql "SELECT coalesce(counterpart_1::text, '-') || ' ' || coalesce(counterpart_2::text, '-')
                   FROM s_content.dict_deliveries WHERE name = 'П-0001'"; }
field="baseFieldFrame_Контрагент"
typeButton="Выбрать тип значения из списка"

startAndLogin admin || fail "no login or main window"
organisation="$(sql "SELECT name FROM s_content.dict_organizations WHERE id = 1")"
goodsId="$(sql "SELECT id FROM s_content.dict_goods WHERE name LIKE 'Кофе%' ORDER BY id LIMIT 1")"
goodsName="$(sql "SELECT name FROM s_content.dict_goods WHERE id = $goodsId")"
[ "$(columns)" = "1 -" ] || fail "П-0001 does not start with the organisation: $(columns)"
[ -n "$goodsId" ] || fail "no goods \"Кофе…\" in the demo"

menu "Склад" "Поставки" || fail "no menu element Склад → Поставки"
ui wait-window "^Поставки$" -t 20 >/dev/null || fail "the deliveries did not open: $(windows)"
[ "$(ui cell -w "^Поставки$" 0 0 ТаблицаСправочника -t 30)" = "П-0001" ] \
  || fail "row 0 of the deliveries is not П-0001: $(ui cells -w "^Поставки$" ТаблицаСправочника | tr '\t\n' ' ;')"
ui click-cell -w "^Поставки$" 0 0 ТаблицаСправочника || fail "no row 0 in the deliveries"
xdotool key Return
form="^Поставки: П-0001"
ui wait-window "$form" -t 20 >/dev/null || fail "the delivery did not open: $(windows)"
ui find -w "$form" "$field" -t 20 >/dev/null || fail "the delivery has no field Контрагент"
shown=""
for ((i = 0; i < waitPolls; i++)); do
  shown="$(ui text -w "$form" "$field" -p 1 2>/dev/null)"
  grep -qF "$organisation" <<< "$shown" && break
  sleep 0.25
done
grep -qF "$organisation" <<< "$shown" || fail "Контрагент does not show the organisation $organisation: '$shown'"
ui find -w "$form" "$typeButton" -t 10 >/dev/null || fail "no type button beside Контрагент"
shot "complex-field-organisation"

# The type menu: the member types by their captions, the organisation
# first (checked), the goods second (member order). The menu is not on the
# bus (a tool button's popup run modally): it is an X window of its own
# while it is open, and it has the keys; the goods are chosen with them.
boxes0="$(boxCount)"
xWindows() { xdotool search --onlyvisible --class '.' 2>/dev/null | sort -u | wc -l; }
before="$(xWindows)"
ui press -w "$form" "$typeButton" || fail "the type button cannot be pressed"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(xWindows)" -gt "$before" ] && break
  sleep 0.25
done
[ "$(xWindows)" -gt "$before" ] || fail "the type button opened no menu"
shot "complex-field-type-menu"
xdotool key Down Down Return
# The goods editor takes the focus, empty: the goods are chosen by name.
for ((i = 0; i < waitPolls; i++)); do
  shown="$(ui text -w "$form" "$field" -p 1 2>/dev/null)"
  grep -qF "$organisation" <<< "$shown" || break
  sleep 0.25
done
grep -qF "$organisation" <<< "$shown" && fail "choosing the goods kept the organisation: '$shown'"
pasteText "Кофе"
chosen=0
for ((i = 0; i < waitPolls; i++)); do
  xdotool key Down Return
  ui text -w "$form" "$field" -p 1 2>/dev/null | grepAll -F "$goodsName" && { chosen=1; break; }
  sleep 0.25
done
[ "$chosen" = 1 ] || fail "the goods $goodsName were not chosen: '$(ui text -w "$form" "$field")'"
shot "complex-field-goods"

ui press -w "$form" Сохранить || fail "no command Сохранить on the form"
waitSql "SELECT coalesce(counterpart_1::text, '-') || ' ' || coalesce(counterpart_2::text, '-')
           FROM s_content.dict_deliveries WHERE name = 'П-0001'" "- $goodsId" 20 \
  || fail "the goods were not stored in their column: $(columns) (boxes: $(errorBoxesSince "$boxes0"))"
alive || fail "the program ended at the save"
[ -z "$(errorBoxesSince "$boxes0")" ] || fail "error boxes: $(errorBoxesSince "$boxes0")"
shot "complex-field-saved"

stopProgram
echo "complex field road: the organisation shown with its type menu, the goods chosen and stored in their column"
