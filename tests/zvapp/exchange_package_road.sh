#!/usr/bin/env bash
# The exchange procedure in the desktop program on a real X screen, as the
# administrator: "Сервис → Обмен данными" opens the exchange journal, its
# "Добавить" (Insert) asks for the operation ("Выберите операцию", the
# export first), "Выгрузка данных" opens the export window; the demo
# protocol "Обмен номенклатурой" is chosen as the demo has it, its required
# parameter "client" typed, "Архивировать" ticked, the file named and "Выгрузить"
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

# The protocol chosen in the export window (road_lib.sh), its parameters
# shown.
protocolWithParameters() {  # typed start, the protocol's name
  chooseProtocol "$@"
  ui cells -w "$W" "Таблица параметров" | grepAll "^client" || fail "the protocol's parameters are not shown"
}

# The value cell (column 2) of parameter row $1 opened for editing: a click
# and a double click on the cell the bus places.
editValue() {  # row
  ui click-cell -w "$W" "$1" 2 "Таблица параметров" || fail "no value cell in parameter row $1"
  ui click-cell -w "$W" "$1" 2 "Таблица параметров" --double || fail "no value cell in parameter row $1"
  # Open in place: the cell's editor has the keys, not the table.
  ui state -w "$W" "Таблица параметров" '!focused' >/dev/null || fail "the value cell of parameter row $1 did not open"
}

# "Выгрузить", and the box that tells how it went (its text in $boxText).
runExport() {
  local before i
  before="$(boxCount)"
  ui press -w "$W" Выгрузить || fail "no button Выгрузить"
  for ((i = 0; i < 240; i++)); do
    [ "$(boxCount)" -gt "$before" ] && break
    sleep 0.25
  done
  boxText="$(tail -n +"$((before + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
}

startAndLogin admin || fail "no login or main window"
ui menu-items -w "$mainTitle" Сервис | grepAll -x "Обмен данными" \
  || fail "no element \"Обмен данными\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"

# ---- the journal and the operation choice ---------------------------------------
menu "Сервис" "Обмен данными" || fail "no menu element Сервис → Обмен данными"
ui wait-window "обмена данными" -t 30 >/dev/null || fail "no journal window: $(windows)"
ui find -w "обмена данными" ТаблицаСправочника -t 30 >/dev/null || fail "the journal shows no list"
shot "exchange-package-journal"
ui press -w "обмена данными" Добавить || fail "no command Добавить on the journal"
ui wait-window "^Выберите операцию$" -t 20 >/dev/null || fail "no operation choice: $(windows)"
ui find -w "^Выберите операцию$" -r "combo box" "Выгрузка данных" -t 5 >/dev/null || fail "the export is not the first operation"
shot "exchange-package-choice"
ui press -w "^Выберите операцию$" OK || fail "no button OK on the operation choice"
W="^Выгрузка данных$"
ui wait-window "$W" -t 20 >/dev/null || fail "no export window: $(windows) $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
ui find -w "$W" Выгрузить >/dev/null || fail "the export window has no Выгрузить"
shot "exchange-package-window"

# ---- the protocol, the parameter, the file ----------------------------------------
protocolWithParameters "Обмен" "Обмен номенклатурой"
shot "exchange-package-protocol"
editValue 0
shot "exchange-package-cell"
pasteText "Ivanov"
shot "exchange-package-typed"
xdotool key Tab
for ((i = 0; i < waitPolls; i++)); do
  ui cell -w "$W" 0 2 "Таблица параметров" | grepAll -x Ivanov && break
  sleep 0.25
done
ui cell -w "$W" 0 2 "Таблица параметров" | grepAll -x Ivanov || fail "the parameter client does not hold Ivanov: $(ui cells -w "$W" "Таблица параметров" | tr '\t\n' ' ;')"
shot "exchange-package-parameter"
# "Архивировать", then the file through the save dialog.
ui press -w "$W" Архивировать || fail "no check box Архивировать"
ui state -w "$W" Архивировать checked -t 5 || fail "Архивировать is not ticked"
ui press -w "$W" "..." || fail "no file button"
mkdir -p "$tmp/out"
fileDialog "^Выберите путь к файлу$" "$tmp/out/road.zip"
shot "exchange-package-ready"
runExport
shot "exchange-package-done"
echo "$boxText" | grepAll "Выгрузка выполнена успешно!" || fail "the export did not succeed: $boxText"
closeBoxes 3

# ---- the package from outside ----------------------------------------------------------
zipfile="$(ls "$tmp"/out/*.zip 2>/dev/null | head -n1)"
[ -n "$zipfile" ] || fail "no package in $tmp/out: $(ls "$tmp/out")"
listing="$(unzip -l "$zipfile")" || fail "unzip cannot list $zipfile"
echo "$listing" | grepAll " exfiles/exchange.xml$" || fail "no exfiles/exchange.xml: $listing"
echo "$listing" | grepAll " manifest.xml$" || fail "no manifest.xml: $listing"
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
# Choosing the protocol again reads its parameters anew.
protocolWithParameters "Обмен" "Обмен номенклатурой"
editValue 0
pasteText "Ivanov"
xdotool key Tab
for ((i = 0; i < waitPolls; i++)); do
  ui cell -w "$W" 0 2 "Таблица параметров" | grepAll -x Ivanov && break
  sleep 0.25
done
ui cell -w "$W" 0 2 "Таблица параметров" | grepAll -x Ivanov || fail "the parameter client does not hold Ivanov the second time"
# The list cell: its editor's button "..." opens "Выбор значения". The cell's
# editor is not on the bus (a table publishes its cells only): the button is
# clicked at the right end of the cell the bus places, where the editor
# puts it.
editValue 1
shot "exchange-package-list-cell"
read -r cx cy cw ch <<<"$(cellBox "$W" "Таблица параметров" 1 2)" || fail "no place of the list cell"
nudge
xdotool mousemove --sync "$((cx + cw - 14))" "$((cy + ch / 2))" click 1
V="^Выбор значения$"
ui wait-window "$V" -t 20 >/dev/null || fail "no value dialog: $(windows)"
shot "exchange-package-values"
# Each value: "+" for its row (the first row is there), the row's field
# given the keys, the value, and Tab, which leaves the editor with its value.
n=0
for v in 11 12 13; do
  n=$((n + 1))
  if [ "$n" -gt 1 ]; then
    ui press -w "$V" "+" || fail "no button + in the value dialog"
    ui find -w "$V" -r text -i "$((n - 1))" - -t 10 >/dev/null || fail "\"+\" added no row $n"
  fi
  ui focus -w "$V" -r text -i "$((n - 1))" - || fail "no field for value $n"
  xdotool key ctrl+a
  xdotool type --delay 40 "$v"
  xdotool key Tab
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(ui text -w "$V" -r text -i "$((n - 1))" -)" = "$v" ] && break
    sleep 0.25
  done
done
for n in 0 1 2; do
  [ "$(ui text -w "$V" -r text -i "$n" -)" = "$((11 + n))" ] || fail "the value dialog's row $n: $(ui text -w "$V" -r text -i "$n" -)"
done
shot "exchange-package-values-filled"
ui press -w "$V" OK || fail "no button OK in the value dialog"
ui wait-gone "$V" -t 10 || fail "the value dialog stayed open"
shot "exchange-package-list"
# Tab in the cell's editor hands the list over (the window given the keys
# first: the dialog's end leaves no window active).
waitWindow "$W" 10 && focusWindow "$wid"
xdotool key Tab
for ((i = 0; i < waitPolls; i++)); do
  ui cell -w "$W" 1 2 "Таблица параметров" | grepAll -x "11, 12, 13" && break
  sleep 0.25
done
ui cell -w "$W" 1 2 "Таблица параметров" | grepAll -x "11, 12, 13" \
  || fail "the list parameter does not hold 11, 12, 13: $(ui cells -w "$W" "Таблица параметров" | tr '\t\n' ' ;')"
runExport
shot "exchange-package-list-done"
echo "$boxText" | grepAll "Выгрузка выполнена успешно!" || fail "the list export did not succeed: $boxText"
closeBoxes 3
for v in 11 12 13; do
  [ -f "$tmp/out/Ivanov_$v.zip" ] || fail "no package for $v: $(ls "$tmp/out")"
done
rows2="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
[ "$rows2" = "$((rows1 + 3))" ] || fail "journal rows of the list export: $rows1 before, $rows2 after"

alive || fail "the program ended"
stopProgram
echo "exchange package road: $zipfile, journal row $row, three list exports"
