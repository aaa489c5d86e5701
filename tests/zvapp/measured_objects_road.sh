#!/usr/bin/env bash
# A universal storage value in the desktop program on a real X screen. As
# the storekeeper: "Справочники → Измеряемые изделия" opens the list, the
# record "Стол обеденный" opens with its size built from the measurement
# script's parts (labels "Длина", "× ширина", "мм" and two integer inputs
# holding 1200 and 800; screenshot), the raw value shown but taking no
# typed text (only the bounded inputs write it), the length typed anew recalculates
# value and view, and the save stores them in their columns (psql:
# us_value_size "1500x800", us_view_size "1500 × 800 мм"); the program
# logs no script error. Screenshots go to <build>/test-screenshots
# (measured-objects-*). Runs itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue measuredobjects "$@"
fail() { road_fail measured-objects "$@"; }
item() { sql "SELECT $1 FROM s_content.dict_measured_items WHERE id = 1"; }

startAndLogin storekeeper || fail "no login or main window"
grep -q "libuniversalviewfieldedit.so" "$tmp/app.log" || fail "the universal storage view plug-in was not loaded"

grep -q $'^item\tСправочники\tИзмеряемые изделия$' "$tmp/menu.log" \
  || fail "no \"Справочники → Измеряемые изделия\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
menu "Справочники" "Измеряемые изделия" || fail "the menu element Справочники → Измеряемые изделия could not be opened"
ui wait-window "^Измеряемые изделия$" -t 30 >/dev/null || fail "the measured items did not open: $(windows)"
ui cells -w "^Измеряемые изделия$" ТаблицаСправочника -t 30 | grepAll "^Стол обеденный" \
  || fail "the list does not show the record Стол обеденный"
shot "measured-objects-list"

# The record "Стол обеденный" opened for editing, its row found by its name.
row="$(ui cells -w "^Измеряемые изделия$" ТаблицаСправочника | awk '/^Стол обеденный/ { print NR - 1; exit }')"
[ -n "$row" ] || fail "no row of Стол обеденный"
ui click-cell -w "^Измеряемые изделия$" "$row" 0 ТаблицаСправочника || fail "no cell of Стол обеденный"
ui press -w "^Измеряемые изделия$" Изменить || fail "no command Изменить on the list"
form="^Измеряемые изделия: Стол обеденный\*?$"
ui wait-window "$form" -t 30 >/dev/null || fail "the record did not open: $(windows)"
# The row built from the measurement script's parts: its captions and its
# two inputs (named by the caption before them) holding length and width.
ui find -w "$form" -r label "Длина " -t 30 >/dev/null || fail "the size row has no caption Длина"
ui find -w "$form" -r label " × ширина " -t 5 >/dev/null || fail "the size row has no caption × ширина"
ui find -w "$form" -r label " мм" -t 5 >/dev/null || fail "the size row has no caption мм"
length="$(ui text -w "$form" -r text Длина -t 5)" || fail "the size row has no input Длина"
width="$(ui text -w "$form" -r text "× ширина" -t 5)" || fail "the size row has no input × ширина"
[ "$length" = 1200 ] && [ "$width" = 800 ] || fail "the inputs hold '$length' and '$width', not 1200 and 800"
shot "measured-objects-record"
# The raw value is shown, not typed: only the bounded inputs write it.
value="$(ui text -w "$form" baseFieldFrame_УХ_З_Размер -t 5)" || fail "no value field on the form"
[ "$value" = "1200x800" ] || fail "the value field shows '$value', not 1200x800"
ui focus -w "$form" baseFieldFrame_УХ_З_Размер || fail "the value field takes no focus"
xdotool key End
xdotool type --delay 40 "9"
sleep 0.5
[ "$(ui text -w "$form" baseFieldFrame_УХ_З_Размер -t 5)" = "1200x800" ] \
  || fail "the value field took typed text: $(ui text -w "$form" baseFieldFrame_УХ_З_Размер -t 5)"
noErrorBoxesSince 0 "error boxes"
grep -q "UniversalStorageViewFieldEdit::" "$tmp/app.log" \
  && fail "the editor logged a failure: $(grep "UniversalStorageViewFieldEdit::" "$tmp/app.log" | head -n 3)"

# The length typed anew (the first input of the row), then "Сохранить".
[ "$(item us_value_size)" = "1200x800" ] || fail "the demo record's value is not 1200x800 before the road"
ui focus -w "$form" -r text Длина || fail "the input Длина takes no focus"
xdotool key ctrl+a
xdotool type --delay 60 1500
ui text -w "$form" -r text Длина -t 5 | grepAll -x 1500 || fail "the input Длина does not hold the typed 1500"
# The value field follows the typed length.
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui text -w "$form" baseFieldFrame_УХ_З_Размер -t 5)" = "1500x800" ] && break
  sleep 0.25
done
[ "$(ui text -w "$form" baseFieldFrame_УХ_З_Размер -t 5)" = "1500x800" ] \
  || fail "the value field was not recalculated: $(ui text -w "$form" baseFieldFrame_УХ_З_Размер -t 5)"
shot "measured-objects-edited"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the record form"
waitSql "SELECT us_value_size FROM s_content.dict_measured_items WHERE id = 1" "1500x800" 20
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
shot "measured-objects-saved"
value="$(item us_value_size)"
view="$(item us_view_size)"
echo "stored: value \"$value\", view \"$view\""
[ "$value" = "1500x800" ] || fail "the value column holds \"$value\", not 1500x800"
[ "$view" = "1500 × 800 мм" ] || fail "the view column holds \"$view\", not \"1500 × 800 мм\""
[ "$(item us_setting_size)" = 1 ] || fail "the setting changed: $(item us_setting_size)"
grep -q "UniversalStorageViewFieldEdit::" "$tmp/app.log" \
  && fail "the editor logged a failure: $(grep "UniversalStorageViewFieldEdit::" "$tmp/app.log" | head -n 3)"
stopProgram
echo "PASS"
