#!/usr/bin/env bash
# The import half of the exchange procedure in the desktop program on a
# real X screen, as the administrator: "Сервис → Обмен данными", "Добавить"
# → "Выгрузка данных" by the demo protocol "Перенос номенклатуры" into a
# package; the goods emptied (psql); "Добавить" → "Загрузка данных", the
# package chosen in the file dialog, "Загрузить данные": the goods are back
# (psql: the same rows) with a "Загрузка данных" journal row; the package
# with one byte changed is refused with its reason on screen (the hash) and
# nothing is loaded, and so is one with an element its protocol's schema
# does not allow and its hash made again (the XSD); "Добавить" → "Быстрая выгрузка данных" with the goods
# and the organizations in two tabs into one ".zip" (unzip: two exchange
# files and the manifest). The storekeeper has no "Обмен данными" in his
# menu. Screenshots go to <build>/test-screenshots (exchange-import-*).
# Runs itself under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue exchangeimport "$@"
fail() { road_fail exchange-import "$@"; }

goodsRows="SELECT string_agg(name || '=' || coalesce(price::text, '-') || '=' || is_group, ';' ORDER BY name) FROM s_content.dict_goods"

startAndLogin admin || fail "no login or main window"
read -r bar item <<<"$(menuIndex "Сервис" "Обмен данными")"
[ -n "${item:-}" ] || fail "no element \"Обмен данными\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
mkdir -p "$tmp/out"

openMenuItem "$bar" "$item"
waitWindow "обмена данными" 30 || fail "no journal window: $(windows)"
journal=$wid
sleep 1.5

# Insert on the journal, the operation number $1 (0 the export, 1 the fast
# export, 2 the import) of "Выберите операцию"; sets window to the window
# titled $2.
# A window that refused its file stays open with the same title: the new
# one is the window of that title that was not there before.
operation() {
  visibleWindows > "$tmp/before.lst"
  focusWindow "$journal"
  xdotool key Insert
  waitWindow "^Выберите операцию$" 20 || fail "no operation choice: $(windows)"
  local choice=$wid k w
  sleep 1
  focusWindow "$choice"
  for ((k = 0; k < $1; k++)); do xdotool key Down; sleep 0.3; done
  shot "exchange-import-choice-$1"
  xdotool key Return
  window=""
  for ((k = 0; k < 80; k++)); do
    [ -n "$window" ] && break
    sleep 0.25
    for w in $(visibleWindows | comm -13 "$tmp/before.lst" -); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && window=$w
    done
  done
  [ -n "$window" ] || fail "no window \"$2\": $(windows) $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
  xdotool windowmove "$window" 0 0; xdotool windowsize "$window" 700 650; xdotool windowraise "$window"; sleep 1.5
}

# The file dialog that is open: the path typed, Return.
chooseInDialog() {
  waitWindow "^Выберите путь к файлу$" 20 || fail "no file dialog: $(windows)"
  local dialog=$wid
  sleep 1
  focusWindow "$dialog"
  xdotool key ctrl+a; sleep 0.2
  xdotool type --delay 20 "$1"; sleep 0.3
  xdotool key Return; sleep 1.5
}

# Clicks at $1,$2 of the window and waits for a new message box; its text
# (the boxes' log lines since) goes to $boxText.
pressAndWait() {
  local before i
  before="$(boxCount)"
  xdotool mousemove --window "$window" "$1" "$2" click 1
  for ((i = 0; i < 240; i++)); do
    [ "$(boxCount)" -gt "$before" ] && break
    sleep 0.25
  done
  sleep 1
  boxText="$(tail -n +"$((before + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
}

# The import window's "..." and "Загрузить данные", placed by the window's
# size (the right end of the first row, the bottom right corner).
pickFile() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" "$((WIDTH - 20))" 22 click 1
}
pressLoad() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  pressAndWait "$((WIDTH - 75))" "$((HEIGHT - 22))"
}

# ---- the package: an export by "Перенос номенклатуры" ------------------------------
operation 0 "Выгрузка данных"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 300))" "$((Y + ${ZV_ROAD_PROTOCOL_Y:-150}))" click 1; sleep 0.5
pasteText "Перенос"; sleep 2
xdotool key Down; sleep 0.4; xdotool key Return; sleep 1.5
shot "exchange-import-export-protocol"
xdotool mousemove --window "$window" "${ZV_ROAD_ARCHIVE_X:-245}" "${ZV_ROAD_ARCHIVE_Y:-22}" click 1; sleep 0.5
xdotool mousemove --window "$window" "${ZV_ROAD_FILE_X:-680}" "${ZV_ROAD_FILE_Y:-52}" click 1
chooseInDialog "$tmp/out/goods.zip"
pressAndWait "${ZV_ROAD_RUN_X:-640}" "${ZV_ROAD_RUN_Y:-625}"
shot "exchange-import-exported"
echo "$boxText" | grep -q "Выгрузка выполнена успешно!" || fail "the export did not succeed: $boxText"
closeBoxes 3
package="$(ls "$tmp"/out/*.zip 2>/dev/null | head -n1)"
[ -n "$package" ] || fail "no package in $tmp/out: $(ls "$tmp/out")"
unzip -l "$package" | grep -q " exfiles/exchange.xml$" || fail "no exchange file in $package"
focusWindow "$window"; xdotool key Escape; sleep 1

before="$(sql "$goodsRows")"
count="$(sql "SELECT count(*) FROM s_content.dict_goods")"
[ "$count" -gt 0 ] || fail "the demo has no goods"
sql "TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods CASCADE" >/dev/null \
  || fail "the goods could not be emptied"
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = 0 ] || fail "the goods are still there"
rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"

# ---- the import of the package ------------------------------------------------------
operation 2 "Загрузка данных"
shot "exchange-import-window"
pickFile
chooseInDialog "$package"
shot "exchange-import-chosen"
pressLoad
shot "exchange-import-loaded"
echo "$boxText" | grep -q "Загрузка выполнена успешно!" || fail "the import did not succeed: $boxText"
closeBoxes 3
after="$(sql "$goodsRows")"
[ "$after" = "$before" ] || fail "the goods after the import: $after (before: $before)"
rows="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"
[ "$rows" = "$((rows0 + 1))" ] || fail "import journal rows: $rows0 before, $rows after"
row="$(sql "SELECT coalesce(protocol_id::text, '-') || '|' || result || '|' || file_name FROM s_content.func_data_exchange
            WHERE operation = 'Загрузка данных' ORDER BY id DESC LIMIT 1")"
[ "$row" = "7701|Загрузка выполнена успешно!|$package" ] || fail "the import journal row: $row"

# ---- a changed package is refused -------------------------------------------------
sql "TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods CASCADE" >/dev/null
changed="$tmp/out/changed.zip"
/usr/bin/python3 - "$package" "$changed" <<'PY' || fail "the changed package could not be made"
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as z, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as out:
    for info in z.infolist():
        data = z.read(info.filename)
        if info.filename == 'exfiles/exchange.xml':
            changed = data.replace('Кофе'.encode(), 'Кафе'.encode(), 1)
            assert changed != data, 'nothing to change'
            data = changed
        out.writestr(info, data)
PY
operation 2 "Загрузка данных"
pickFile
chooseInDialog "$changed"
shot "exchange-import-changed-chosen"
pressLoad
shot "exchange-import-changed-refused"
echo "$boxText" | grep -q "Не совпадает хеш сумма файла" || fail "the changed package was not refused by its hash: $boxText"
closeBoxes 3
shot "exchange-import-changed-window"
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = 0 ] || fail "the changed package loaded goods"
refused="$(sql "SELECT result FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных' ORDER BY id DESC LIMIT 1")"
case "$refused" in "Ошибка при загрузке! Не совпадает хеш сумма файла"*) ;; *) fail "the refusal's journal row: $refused" ;; esac
focusWindow "$window"; xdotool key Escape; sleep 1
closeBoxesNo

# ---- a changed package with its hash made again fails the protocol's schema ----------
# An element the schema does not allow, and the hash computed anew as the
# exchange library makes it: md5(md5hex(bytes with the placeholder) + salt).
invalid="$tmp/out/invalid.zip"
/usr/bin/python3 - "$package" "$invalid" "$src/exchange/exchangedata_hash.cpp" <<'PY' || fail "the package for the schema could not be made"
import hashlib, re, sys, zipfile
src, dst, code = sys.argv[1], sys.argv[2], open(sys.argv[3], 'rb').read()
salt = re.search(rb'digestSalt = QByteArrayLiteral\("([^"]+)"\)', code).group(1)
with zipfile.ZipFile(src) as z, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as out:
    for info in z.infolist():
        data = z.read(info.filename)
        if info.filename == 'exfiles/exchange.xml':
            found = re.search(rb'hash2="([0-9a-f]{32})"', data)
            data = data.replace(found.group(1), b'#' * 28 + b'hash', 1)
            end = data.rindex(b'</root>')
            data = data[:end] + '<Лишнее>1</Лишнее>'.encode() + data[end:]
            digest = hashlib.md5(hashlib.md5(data).hexdigest().encode() + salt).hexdigest().encode()
            data = data.replace(b'#' * 28 + b'hash', digest, 1)
        out.writestr(info, data)
PY
operation 2 "Загрузка данных"
pickFile
chooseInDialog "$invalid"
shot "exchange-import-invalid-chosen"
pressLoad
shot "exchange-import-invalid-refused"
echo "$boxText" | grep -q "НЕ прошел валидацию по XSD схеме протокола обмена" \
  || fail "the package against the schema was not refused: $boxText"
closeBoxes 3
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = 0 ] || fail "the package against the schema loaded goods"
focusWindow "$window"; xdotool key Escape; sleep 1
closeBoxesNo

# ---- the fast export of two dictionaries into one package ------------------------------
sql "INSERT INTO s_content.dict_goods (name, price, is_group) VALUES ('Сахар', 3.25, false), ('Соль', 12.50, false)" >/dev/null
operation 1 "Быстрая выгрузка данных"
shot "exchange-import-fast-window"
# The tab's dictionary: the combo box opened, the name typed, Return.
pickObject() {
  xdotool mousemove --window "$window" "${ZV_ROAD_OBJECT_X:-420}" "${ZV_ROAD_OBJECT_Y:-98}" click 1; sleep 0.8
  xdotool type --delay 60 "$1"; sleep 0.5
  xdotool key Return; sleep 3
}
pickObject "Номенклатура"
shot "exchange-import-fast-goods"
# The embedded list of the goods: the second row ("Соль", the list is
# ordered by name) picked; only it is exported.
xdotool mousemove --window "$window" "${ZV_ROAD_ROW_X:-500}" "${ZV_ROAD_ROW2_Y:-321}" click 1; sleep 1
shot "exchange-import-fast-picked"
# "Фильтр" narrows the list to the picked record, and back.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" "$((WIDTH - 56))" 164 click 1; sleep 2
shot "exchange-import-fast-filtered"
xdotool mousemove --window "$window" "$((WIDTH - 56))" 164 click 1; sleep 2
shot "exchange-import-fast-unfiltered"
xdotool mousemove --window "$window" "$((WIDTH - 48))" 60 click 1; sleep 1.5
pickObject "Организации"
shot "exchange-import-fast-orgs"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" "$((WIDTH - 24))" 26 click 1
chooseInDialog "$tmp/out/fast.zip"
eval "$(xdotool getwindowgeometry --shell "$window")"
shot "exchange-import-fast-ready"
pressAndWait "$((WIDTH - 52))" "$((HEIGHT - 26))"
shot "exchange-import-fast-done"
echo "$boxText" | grep -q "Выгрузка выполнена успешно." || fail "the fast export did not succeed: $boxText"
closeBoxes 3
fast="$(ls "$tmp"/out/fast*.zip 2>/dev/null | head -n1)"
[ -n "$fast" ] || fail "no fast export package: $(ls "$tmp/out")"
listing="$(unzip -l "$fast")" || fail "unzip cannot list $fast"
for entry in exfiles/exfile_1.xml exfiles/exfile_2.xml manifest.xml; do
  echo "$listing" | grep -q " $entry$" || fail "no $entry in $fast: $listing"
done
unzip -p "$fast" manifest.xml | xmllint --noout --nonet - || fail "the fast export's manifest does not parse"
goodsFile="$(unzip -p "$fast" exfiles/exfile_1.xml)"
echo "$goodsFile" | grep -q "<Наименование>Соль<" || fail "the picked goods are not in the package"
echo "$goodsFile" | grep -q "Сахар" && fail "goods that were not picked are in the package"
orgsFile="$(unzip -p "$fast" exfiles/exfile_2.xml)"
org="$(sql "SELECT name FROM s_content.dict_organizations ORDER BY id LIMIT 1")"
echo "$orgsFile" | grep -qF "$org" || fail "the organizations are not in the package"
focusWindow "$window"; xdotool key Escape; sleep 1

alive || fail "the program ended"
# The fast export window with its embedded list forms is still there: the
# program ends cleanly all the same.
stopProgram
[ "$exitStatus" = 0 ] || fail "the administrator's program did not end cleanly: $exitStatus"

# ---- the storekeeper has no exchange -----------------------------------------------
startAndLogin storekeeper || fail "no login as the storekeeper"
menuIndex "Сервис" "Обмен данными" >/dev/null && fail "the storekeeper sees \"Обмен данными\""
grep -q "Сервис" "$tmp/menu.log" || fail "the storekeeper's menu has no \"Сервис\": $(tr '\t\n' '/;' < "$tmp/menu.log")"
shot "exchange-import-storekeeper"
stopProgram
echo "exchange import road: $package imported ($count goods), the changed package refused, journal row $row"
