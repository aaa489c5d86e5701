#!/usr/bin/env bash
# The classifier comparison in the desktop program on a real X screen, as
# the administrator: "Сервис → Сравнение единиц измерения" runs the demo
# procedure whose business script hands the units of measure to the
# platform's "TableCompare" (the plug-in classifierdiffprocedurebusinesslogic):
# its dialog "Подготовка таблиц к сравнению" opens with the classifier on both
# sides and every plain field mapped to itself (screenshot); "Сравнить" opens
# the comparison window with the classifier's current positions on both
# sides (screenshot; psql's count of them is printed beside it). No error box
# comes up and the program goes on. Screenshots go to <build>/test-screenshots (classifier-*). Runs itself
# under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue classifier "$@"
fail() { road_fail classifier "$@"; }

startAndLogin admin || fail "no login or main window"
place="$(menuIndex "Сервис" "Сравнение единиц измерения")"
[ -n "$place" ] || fail "no element \"Сравнение единиц измерения\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
boxes="$(boxCount)"
# shellcheck disable=SC2086
openMenuItem $place
waitWindow "^Подготовка таблиц к сравнению$" 30 || fail "the comparison dialog did not open: $(windows)"
dialog=$wid
sleep 1.5
shot "classifier-dialog"
alive || fail "the program ended when the dialog opened"
[ -n "$(errorBoxesSince "$boxes")" ] && fail "error boxes: $(errorBoxesSince "$boxes" | cut -f3,4 | tr '\t\n' ' ;')"

# "Сравнить" at the right end of the bottom row.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
focusWindow "$dialog"
xdotool mousemove "$((X + WIDTH - 45))" "$((Y + HEIGHT - 22))" click 1
waitWindow "^Результаты сравнения таблиц$" 30 || fail "no comparison window after \"Сравнить\": $(windows)"
window=$wid
sleep 1.5
shot "classifier-compared"
alive || fail "the program ended when the comparison ran"
[ -n "$(errorBoxesSince "$boxes")" ] && fail "error boxes: $(errorBoxesSince "$boxes" | cut -f3,4 | tr '\t\n' ' ;')"
current="$(sql "SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 6901 AND is_archived IS NOT TRUE")"
[ "$current" -gt 0 ] || fail "the demo's units of measure are not there"
echo "current positions of the units of measure (psql): $current"

focusWindow "$window"
xdotool key Escape
sleep 1
focusWindow "$dialog"
xdotool key Escape
sleep 0.8
stopProgram
echo "PASS"
