#!/usr/bin/env bash
# The classifier comparison in the desktop program on a real X screen, as
# the administrator: "Сервис → Сравнение единиц измерения" runs the demo
# procedure whose business script hands the units of measure to the
# platform's "TableCompare" (the plug-in classifierdiffprocedurebusinesslogic):
# its dialog "Подготовка таблиц к сравнению" opens with the classifier on both
# sides and every plain field mapped to itself (screenshot); "Сравнить" opens
# the comparison window with the classifier's current positions on both
# sides (screenshot; psql's count of them is printed beside it). No error box
# comes up and the program goes on. Then "Сервис → Протоколы обмена": the
# demo protocol's record form and its button "Сформировать XSD", whose stored
# schema psql reads back and xmllint checks. Screenshots go to <build>/test-screenshots (classifier-*). Runs itself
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
noErrorBoxesSince "$boxes" "error boxes"

# "Сравнить" at the right end of the bottom row.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
focusWindow "$dialog"
xdotool mousemove "$((X + WIDTH - 45))" "$((Y + HEIGHT - 22))" click 1
waitWindow "^Результаты сравнения таблиц$" 30 || fail "no comparison window after \"Сравнить\": $(windows)"
window=$wid
sleep 1.5
shot "classifier-compared"
alive || fail "the program ended when the comparison ran"
noErrorBoxesSince "$boxes" "error boxes"
current="$(sql "SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 6901 AND is_archived IS NOT TRUE")"
[ "$current" -gt 0 ] || fail "the demo's units of measure are not there"
echo "current positions of the units of measure (psql): $current"

focusWindow "$window"
xdotool key Escape
sleep 1
focusWindow "$dialog"
xdotool key Escape
sleep 0.8

# ---- "Сервис → Протоколы обмена": the protocol's schema from its form -----------
# The demo protocol "Выгрузка справочников" (its row found by its place
# among the protocols ordered by code) opens in its record form; "Сформировать XSD" on the command bar runs
# "GenerateConvertationXsd", which stores the schema in the record. psql reads
# it back and xmllint checks it is well-formed XML.
[ -z "$(sql "SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 6901")" ] \
  || fail "the demo protocol has a schema before the button"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Протоколы обмена")"
[ -n "${itemIndex:-}" ] || fail "no \"Сервис → Протоколы обмена\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
openMenuItem "$barIndex" "$itemIndex"
waitWindow "^Протоколы обмена$" 30 || fail "the protocols did not open: $(windows)"
list=$wid
sleep 1.5
focusWindow "$list"
row="$(sql "SELECT count(*) FROM s_content.dict_exchange_protocols WHERE id < 6901")"
xdotool key ctrl+Home; sleep 0.3
for ((k = 0; k < row; k++)); do xdotool key Down; sleep 0.15; done
sleep 0.3
xdotool key Return
waitWindow "Выгрузка справочников" 30 || fail "the protocol did not open: $(windows)"
form=$wid
xdotool windowmove "$form" 0 0; xdotool windowsize "$form" 1200 800; sleep 2
shot "classifier-protocol-record"
boxes="$(boxCount)"
focusWindow "$form"
xdotool mousemove --window "$form" "${ZV_ROAD_XSD_BUTTON_X:-760}" 15 click 1
for ((i = 0; i < 120; i++)); do
  grep -q "XSD описание успешно сформировано" "$tmp/boxes.log" 2>/dev/null && break
  [ -n "$(errorBoxesSince "$boxes")" ] && break
  sleep 0.25
done
sleep 1
shot "classifier-protocol-xsd"
noErrorBoxesSince "$boxes" "the schema failed"
grep -q "XSD описание успешно сформировано" "$tmp/boxes.log" || fail "no message of the schema: $(tail -n 3 "$tmp/boxes.log")"
closeBoxes 3
sleep 1
sql "SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 6901" > "$tmp/protocol.xsd"
[ -s "$tmp/protocol.xsd" ] || fail "the protocol's schema is not stored"
xmllint --noout "$tmp/protocol.xsd" || fail "the stored schema is not well-formed XML"
grep -q "<xs:element name=\"root\"" "$tmp/protocol.xsd" && grep -q "name=\"Товар\"" "$tmp/protocol.xsd" \
  || fail "the stored schema lacks the element \"root\" or the goods rule's \"Товар\""
echo "stored schema of the demo protocol: $(wc -c < "$tmp/protocol.xsd") bytes"
alive || fail "the program ended"
stopProgram
echo "PASS"
