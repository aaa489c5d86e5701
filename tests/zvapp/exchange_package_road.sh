#!/usr/bin/env bash
# The exchange procedure in the desktop program on a real X screen, as the
# administrator: "Сервис → Обмен данными" opens the exchange journal, its
# "Добавить" (Insert) asks for the operation ("Выберите операцию", the
# export first), "Выгрузка данных" opens the export window; the demo
# protocol "Обмен номенклатурой" (made exportable first by
# tests/zvexchangepackage/exportableprotocol.sql) is chosen, its required parameter
# "client" typed, "Архивировать" ticked, the file named and "Выгрузить"
# pressed. unzip -l lists exfiles/exchange.xml and manifest.xml, xmllint
# parses the manifest, the hash in the exchange file is the file's (the
# digest of the exchange library, computed again in Python), and the
# journal holds one row with the protocol (psql). Screenshots go to
# <build>/test-screenshots (exchange-package-*). Runs itself under an X
# server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue exchangepackage "$@"
fail() { road_fail exchange-package "$@"; }

startAndLogin admin || fail "no login or main window"
read -r bar item <<<"$(menuIndex "Сервис" "Обмен данными")"
[ -n "${item:-}" ] || fail "no element \"Обмен данными\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
# The demo protocol as the export can run it (the file says what it mends).
psql -h "$tmp/cluster/run" -d zv_demo -q -v ON_ERROR_STOP=1 -f "$src/tests/zvexchangepackage/exportableprotocol.sql" >/dev/null \
  || fail "the demo protocol could not be prepared"

# ---- the journal and the operation choice ---------------------------------------
openMenuItem "$bar" "$item"
waitWindow "обмена данными" 30 || fail "no journal window: $(windows)"
journal=$wid
sleep 1.5
shot "exchange-package-journal"
focusWindow "$journal"
xdotool key Insert
waitWindow "^Выберите операцию$" 20 || fail "no operation choice: $(windows)"
choice=$wid
sleep 1
shot "exchange-package-choice"
focusWindow "$choice"
xdotool key Return
waitWindow "^Выгрузка данных$" 20 || fail "no export window: $(windows) $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
window=$wid
xdotool windowmove "$window" 0 0; xdotool windowsize "$window" 700 650; sleep 1.5
shot "exchange-package-window"

# ---- the protocol, the parameter, the file ----------------------------------------
# The protocol line (right of "Протокол обмена:"): the name typed, the
# first match of the list taken.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 300))" "$((Y + ${ZV_ROAD_PROTOCOL_Y:-150}))" click 1; sleep 0.5
pasteText "Обмен"; sleep 2
xdotool key Down; sleep 0.4; xdotool key Return; sleep 1.5
shot "exchange-package-protocol"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The value cell of the first parameter row ("client").
xdotool mousemove "$((X + 460))" "$((Y + ${ZV_ROAD_PARAM_Y:-320}))" click 1; sleep 0.4
xdotool click --repeat 2 --delay 80 1; sleep 1
shot "exchange-package-cell"
pasteText "Ivanov"; sleep 0.3
shot "exchange-package-typed"
xdotool key Tab; sleep 0.3
xdotool key Return; sleep 0.8
shot "exchange-package-parameter"
# "Архивировать", then the file through the save dialog.
xdotool mousemove --window "$window" "${ZV_ROAD_ARCHIVE_X:-245}" "${ZV_ROAD_ARCHIVE_Y:-22}" click 1; sleep 0.5
xdotool mousemove --window "$window" "${ZV_ROAD_FILE_X:-680}" "${ZV_ROAD_FILE_Y:-52}" click 1
waitWindow "^Выберите путь к файлу$" 20 || fail "no save dialog: $(windows)"
dialog=$wid
sleep 1
focusWindow "$dialog"
mkdir -p "$tmp/out"
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 20 "$tmp/out/road.zip"; sleep 0.3
xdotool key Return; sleep 1
shot "exchange-package-ready"
boxes0="$(boxCount)"
xdotool mousemove --window "$window" "${ZV_ROAD_RUN_X:-640}" "${ZV_ROAD_RUN_Y:-625}" click 1
for ((i = 0; i < 240; i++)); do
  [ "$(boxCount)" -gt "$boxes0" ] && break
  sleep 0.25
done
sleep 1
shot "exchange-package-done"
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" | grep -q "Выгрузка выполнена успешно!" \
  || fail "the export did not succeed: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
closeBoxes 3

# ---- the package from outside ----------------------------------------------------------
zipfile="$(ls "$tmp"/out/*.zip 2>/dev/null | head -n1)"
[ -n "$zipfile" ] || fail "no package in $tmp/out: $(ls "$tmp/out")"
listing="$(unzip -l "$zipfile")" || fail "unzip cannot list $zipfile"
echo "$listing" | grep -q " exfiles/exchange.xml$" || fail "no exfiles/exchange.xml: $listing"
echo "$listing" | grep -q " manifest.xml$" || fail "no manifest.xml: $listing"
unzip -p "$zipfile" manifest.xml | xmllint --noout --nonet - || fail "the manifest does not parse"
uuid="$(unzip -p "$zipfile" manifest.xml | xmllint --xpath 'string(/manifest/files/file/protocolUuid)' -)"
[ "$uuid" = "d4e0f37e-0001-4c1a-9a37-000000000001" ] || fail "the manifest's protocol: $uuid"
unzip -p "$zipfile" exfiles/exchange.xml > "$tmp/exchange.xml"
# The digest as the exchange library makes it: md5(md5hex(bytes with the
# placeholder) + salt), over the file with the hash put back to the placeholder.
/usr/bin/python3 - "$tmp/exchange.xml" "$src/exchange/exchangedata_hash.cpp" <<'PY' || fail "the package's hash does not check"
import hashlib, re, sys
data = open(sys.argv[1], 'rb').read()
salt = re.search(rb'digestSalt = QByteArrayLiteral\("([^"]+)"\)', open(sys.argv[2], 'rb').read()).group(1)
found = re.search(rb'hash2="([0-9a-f]{32})"', data)
assert found, 'no hash in the file'
hashed = data.replace(found.group(1), b'#' * 28 + b'hash', 1)
digest = hashlib.md5(hashlib.md5(hashed).hexdigest().encode() + salt).hexdigest()
assert digest == found.group(1).decode(), (digest, found.group(1))
PY
rows="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
[ "$rows" = "$((rows0 + 1))" ] || fail "journal rows: $rows0 before, $rows after"
row="$(sql "SELECT operation || '|' || coalesce(protocol_id::text, '-') FROM s_content.func_data_exchange ORDER BY id DESC LIMIT 1")"
[ "$row" = "Выгрузка данных|1" ] || fail "the journal row: $row"

# ---- a list parameter of three values -------------------------------------------------
# "org" (a number) split value by value (not merged) and named into the
# file: the list editor's dialog gets 11, "+", 12, "+", 13; one
# "Выгрузить" makes three packages and three journal rows.
sql "UPDATE s_content.part_protocol_parameters SET merge_values = false WHERE name = 'org';
     UPDATE s_content.dict_exchange_protocols SET file_name_template = '{\$client}_{\$org}' WHERE id = 1" >/dev/null \
  || fail "the list parameter could not be prepared"
rows1="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
focusWindow "$window"
# Choosing the protocol again reads its parameters anew.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 300))" "$((Y + ${ZV_ROAD_PROTOCOL_Y:-150}))" click 1; sleep 0.3
xdotool key ctrl+a BackSpace; sleep 0.3
pasteText "Обмен"; sleep 2
xdotool key Down; sleep 0.4; xdotool key Return; sleep 1.5
xdotool mousemove "$((X + 460))" "$((Y + ${ZV_ROAD_PARAM_Y:-320}))" click 1; sleep 0.4
xdotool click --repeat 2 --delay 80 1; sleep 1
pasteText "Ivanov"; sleep 0.3
xdotool key Tab; sleep 0.3; xdotool key Return; sleep 0.8
# The list cell: its editor's button opens "Выбор значения".
xdotool mousemove "$((X + 460))" "$((Y + ${ZV_ROAD_LIST_Y:-351}))" click 1; sleep 0.4
xdotool click --repeat 2 --delay 80 1; sleep 1
shot "exchange-package-list-cell"
xdotool mousemove "$((X + ${ZV_ROAD_LIST_BUTTON_X:-663}))" "$((Y + ${ZV_ROAD_LIST_Y:-351}))" click 1
waitWindow "^Выбор значения$" 20 || fail "no value dialog: $(windows)"
values=$wid
sleep 1
shot "exchange-package-values"
eval "$(xdotool getwindowgeometry --shell "$values")"
vx=$X; vy=$Y
# Each value: "+" for its row (the first row is there), a click into that
# row's editor, the value, and Tab, which leaves the editor with its value.
n=0
for v in 11 12 13; do
  n=$((n + 1))
  [ "$n" -gt 1 ] && { xdotool mousemove "$((vx + ${ZV_ROAD_PLUS_X:-30}))" "$((vy + ${ZV_ROAD_PLUS_Y:-31}))" click 1; sleep 0.8; }
  xdotool mousemove "$((vx + 300))" "$((vy + ${ZV_ROAD_ROW_Y:-63} + 24 * (n - 1)))" click 1; sleep 0.3
  xdotool key ctrl+a; sleep 0.1
  xdotool type --delay 40 "$v"; sleep 0.3
  xdotool key Tab; sleep 0.4
done
shot "exchange-package-values-filled"
focusWindow "$values"
xdotool key Return; sleep 1
shot "exchange-package-list"
focusWindow "$window"
xdotool key Tab; sleep 0.3
boxes1="$(boxCount)"
xdotool mousemove --window "$window" "${ZV_ROAD_RUN_X:-640}" "${ZV_ROAD_RUN2_Y:-465}" click 1
for ((i = 0; i < 240; i++)); do
  [ "$(boxCount)" -gt "$boxes1" ] && break
  sleep 0.25
done
sleep 1
shot "exchange-package-list-done"
tail -n +"$((boxes1 + 1))" "$tmp/boxes.log" | grep -q "Выгрузка выполнена успешно!" \
  || fail "the list export did not succeed: $(tail -n +"$((boxes1 + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
closeBoxes 3
for v in 11 12 13; do
  [ -f "$tmp/out/Ivanov_$v.zip" ] || fail "no package for $v: $(ls "$tmp/out")"
done
rows2="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
[ "$rows2" = "$((rows1 + 3))" ] || fail "journal rows of the list export: $rows1 before, $rows2 after"

alive || fail "the program ended"
stopProgram
echo "exchange package road: $zipfile, journal row $row, three list exports"
