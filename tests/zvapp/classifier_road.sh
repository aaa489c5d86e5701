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
openMenuItem $place || fail "no menu element Сервис → Сравнение единиц измерения"
dialog="^Подготовка таблиц к сравнению$"
ui wait-window "$dialog" -t 30 >/dev/null || fail "the comparison dialog did not open: $(windows)"
# The classifier on both sides: the target's and the source's choice.
for side in 0 1; do
  ui find -w "$dialog" -r "combo box" -i "$side" "Единицы измерения" -t 20 >/dev/null \
    || fail "the comparison dialog does not show the units of measure on both sides"
done
shot "classifier-dialog"
alive || fail "the program ended when the dialog opened"
noErrorBoxesSince "$boxes" "error boxes"

current="$(sql "SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 6901 AND is_archived IS NOT TRUE")"
[ "$current" -gt 0 ] || fail "the demo's units of measure are not there"
ui press -w "$dialog" Сравнить || fail "no button Сравнить on the comparison dialog"
window="^Результаты сравнения таблиц$"
ui wait-window "$window" -t 30 >/dev/null || fail "no comparison window after \"Сравнить\": $(windows)"
# Each side counts the classifier's current positions over its table.
for side in 0 1; do
  ui find -w "$window" -r label -i "$side" "~^\($current запис" -t 20 >/dev/null \
    || fail "a side of the comparison does not show the $current current positions: $(ui find -w "$window" -r label -i "$side" "~запис" -p 2 | cut -f2)"
done
shot "classifier-compared"
alive || fail "the program ended when the comparison ran"
noErrorBoxesSince "$boxes" "error boxes"
echo "current positions of the units of measure (psql): $current"

ui press -w "$window" Закрыть || fail "no button Закрыть on the comparison window"
ui wait-gone "$window" -t 15 || fail "the comparison window did not close"
ui focus -w "$dialog" Сравнить >/dev/null || fail "the comparison dialog takes no keys"
xdotool key Escape
ui wait-gone "$dialog" -t 15 || fail "Escape did not close the comparison dialog"

# ---- "Сервис → Протоколы обмена": the protocol's schema from its form -----------
# The demo protocol "Выгрузка справочников" (its row found by its name)
# opens in its record form; "Сформировать XSD" on the command bar runs
# "GenerateConvertationXsd", which stores the schema in the record. psql reads
# it back and xmllint checks it is well-formed XML.
[ -z "$(sql "SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 6901")" ] \
  || fail "the demo protocol has a schema before the button"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Протоколы обмена")"
[ -n "${itemIndex:-}" ] || fail "no \"Сервис → Протоколы обмена\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Сервис → Протоколы обмена"
list="^Протоколы обмена$"
ui wait-window "$list" -t 30 >/dev/null || fail "the protocols did not open: $(windows)"
name="$(sql "SELECT name FROM s_content.dict_exchange_protocols WHERE id = 6901")"
row=""
for ((i = 0; i < waitPolls; i++)); do
  row="$(ui cells -w "$list" ТаблицаСправочника -t 10 | awk -F'\t' -v t="$name" '$1 == t { print NR - 1; exit }')"
  [ -n "$row" ] && break
  sleep 0.25
done
[ -n "$row" ] || fail "the protocols list does not show \"$name\""
ui click-cell -w "$list" "$row" 0 ТаблицаСправочника || fail "no row of the protocol"
ui press -w "$list" Изменить || fail "no command Изменить on the protocols list"
form="^Протоколы обмена: $name\*?$"
ui wait-window "$form" -t 30 >/dev/null || fail "the protocol did not open: $(windows)"
shot "classifier-protocol-record"
boxes="$(boxCount)"
ui press -w "$form" "Сформировать XSD" || fail "no button Сформировать XSD on the protocol's form"
for ((i = 0; i < waitPolls; i++)); do
  grep -q "XSD описание успешно сформировано" "$tmp/boxes.log" 2>/dev/null && break
  [ -n "$(errorBoxesSince "$boxes")" ] && break
  sleep 0.25
done
ui wait-window "^(Информация|Ошибка|Внимание)$" -t 10 >/dev/null
shot "classifier-protocol-xsd"
noErrorBoxesSince "$boxes" "the schema failed"
grep -q "XSD описание успешно сформировано" "$tmp/boxes.log" || fail "no message of the schema: $(tail -n 3 "$tmp/boxes.log")"
closeBoxes 3
stored=""
for ((i = 0; i < waitPolls; i++)); do
  stored="$(sql "SELECT length(xsd_schema) FROM s_content.dict_exchange_protocols WHERE id = 6901")"
  [ -n "$stored" ] && [ "$stored" != 0 ] && break
  sleep 0.25
done
sql "SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 6901" > "$tmp/protocol.xsd"
[ -s "$tmp/protocol.xsd" ] || fail "the protocol's schema is not stored"
xmllint --noout "$tmp/protocol.xsd" || fail "the stored schema is not well-formed XML"
grep -q "<xs:element name=\"root\"" "$tmp/protocol.xsd" && grep -q "name=\"Товар\"" "$tmp/protocol.xsd" \
  || fail "the stored schema lacks the element \"root\" or the goods rule's \"Товар\""
echo "stored schema of the demo protocol: $(wc -c < "$tmp/protocol.xsd") bytes"
alive || fail "the program ended"
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well after the exit question: $exitStatus"
echo "PASS"
