#!/usr/bin/env bash
# A universal storage value in the desktop program on a real X screen. As
# the storekeeper: "Справочники → Измеряемые изделия" opens the list, the
# record "Стол обеденный" opens with its size built from the measurement
# script's parts (labels "Длина", "× ширина", "мм" and two integer inputs
# holding 1200 and 800; screenshot), the length typed anew recalculates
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

read -r barIndex itemIndex <<< "$(menuIndex "Справочники" "Измеряемые изделия")"
[ -n "${itemIndex:-}" ] || fail "no \"Справочники → Измеряемые изделия\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
openMenuItem "$barIndex" "$itemIndex"
waitWindow "^Измеряемые изделия$" 20 || fail "the measured items did not open: $(windows)"
list=$wid
sleep 1.5
shot "measured-objects-list"

# The first record opened for editing.
focusWindow "$list"
xdotool key Return
waitWindow "Стол обеденный" 20 || fail "the record did not open: $(windows)"
form=$wid
sleep 2
shot "measured-objects-record"
noErrorBoxesSince 0 "error boxes"
grep -q "UniversalStorageViewFieldEdit::" "$tmp/app.log" \
  && fail "the editor logged a failure: $(grep "UniversalStorageViewFieldEdit::" "$tmp/app.log" | head -n 3)"

# The length typed anew (the first input of the row), then "Сохранить".
[ "$(item us_value_size)" = "1200x800" ] || fail "the demo record's value is not 1200x800 before the road"
focusWindow "$form"
xdotool mousemove --window "$form" 320 152 click --repeat 3 1; sleep 0.4
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 60 1500; sleep 1
shot "measured-objects-edited"
boxes0="$(boxCount)"
xdotool mousemove --window "$form" 208 15 click 1; sleep 3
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
