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

# The fast export below takes the demo's own dictionaries: the project
# allows every object.
allObjects() {
  sql "UPDATE s_content_meta.t_option SET default_value = 'ВсеОбъекты' WHERE alias = 'БыстраяВыгрузкаПараметры';
       UPDATE s_meta.t_option SET default_value = 'ВсеОбъекты' WHERE alias = 'БыстраяВыгрузкаПараметры'" >/dev/null
}
beforeLogin=allObjects
startAndLogin admin || fail "no login or main window"
beforeLogin=
ui menu-items -w "$mainTitle" Сервис | grepAll -x "Обмен данными" \
  || fail "no element \"Обмен данными\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
mkdir -p "$tmp/out"

openJournal

# The journal window shows as many rows as the journal holds (it is
# refreshed after a run started from it).
journalShowsAll() {  # what was run
  local stored shown k
  stored="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
  for ((k = 0; k < waitPolls; k++)); do
    shown="$(ui row-count -w "$J" ТаблицаСправочника -t 5)"
    [ "$shown" = "$stored" ] && return 0
    sleep 0.25
  done
  fail "the journal window shows $shown rows after the $1, the journal holds $stored"
}

# The operation choice photographed as exchange-import-choice-<place>
# (road_lib.sh's operation, newest, pressAndWait and pickFile).
choiceShot=exchange-import-choice
L="$importWindow"

# ---- the package: an export by "Перенос номенклатуры" ------------------------------
operation "Выгрузка данных" 0
W="^Выгрузка данных$"
chooseProtocol "Перенос" "Перенос номенклатуры"
shot "exchange-import-export-protocol"
ui press -w "$W" Архивировать || fail "no check box Архивировать"
ui state -w "$W" Архивировать checked -t 5 || fail "Архивировать is not ticked"
ui press -w "$W" "..." || fail "no file button in the export window"
fileDialog "^Выберите путь к файлу$" "$tmp/out/goods.zip"
pressAndWait Выгрузить "$W"
shot "exchange-import-exported"
echo "$boxText" | grepAll "Выгрузка выполнена успешно!" || fail "the export did not succeed: $boxText"
closeBoxes 3
journalShowsAll export
package="$(ls "$tmp"/out/*.zip 2>/dev/null | head -n1)"
[ -n "$package" ] || fail "no package in $tmp/out: $(ls "$tmp/out")"
listing="$(unzip -l "$package" 2>&1)"
grep -q " exfiles/exchange.xml$" <<< "$listing" || fail "no exchange file in $package: $listing"

before="$(sql "$goodsRows")"
count="$(sql "SELECT count(*) FROM s_content.dict_goods")"
[ "$count" -gt 0 ] || fail "the demo has no goods"
sql "TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods CASCADE" >/dev/null \
  || fail "the goods could not be emptied"
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = 0 ] || fail "the goods are still there"
rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"

# ---- the import of the package ------------------------------------------------------
operation "Загрузка данных" 2
shot "exchange-import-window"
pickFile "$package"
shot "exchange-import-chosen"
pressAndWait "Загрузить данные" "$L"
shot "exchange-import-loaded"
echo "$boxText" | grepAll "Загрузка выполнена успешно!" || fail "the import did not succeed: $boxText"
closeBoxes 3
after="$(sql "$goodsRows")"
[ "$after" = "$before" ] || fail "the goods after the import: $after (before: $before)"
rows="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"
[ "$rows" = "$((rows0 + 1))" ] || fail "import journal rows: $rows0 before, $rows after"
row="$(sql "SELECT coalesce(protocol_id::text, '-') || '|' || result || '|' || file_name FROM s_content.func_data_exchange
            WHERE operation = 'Загрузка данных' ORDER BY id DESC LIMIT 1")"
[ "$row" = "7701|Загрузка выполнена успешно!|$package" ] || fail "the import journal row: $row"
journalShowsAll import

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
operation "Загрузка данных" 2
pickFile "$changed"
shot "exchange-import-changed-chosen"
pressAndWait "Загрузить данные" "$L"
shot "exchange-import-changed-refused"
echo "$boxText" | grepAll "Не совпадает хеш сумма файла" || fail "the changed package was not refused by its hash: $boxText"
closeBoxes 3
shot "exchange-import-changed-window"
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = 0 ] || fail "the changed package loaded goods"
refused="$(sql "SELECT result FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных' ORDER BY id DESC LIMIT 1")"
case "$refused" in "Ошибка при загрузке! Не совпадает хеш сумма файла"*) ;; *) fail "the refusal's journal row: $refused" ;; esac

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
operation "Загрузка данных" 2
pickFile "$invalid"
shot "exchange-import-invalid-chosen"
pressAndWait "Загрузить данные" "$L"
shot "exchange-import-invalid-refused"
echo "$boxText" | grepAll "НЕ прошел валидацию по XSD схеме протокола обмена" \
  || fail "the package against the schema was not refused: $boxText"
closeBoxes 3
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = 0 ] || fail "the package against the schema loaded goods"

# ---- a manifest declaring an entity is refused as damaged when chosen -------------------
# 844 KB using a 3,000-character entity 280,000 times: it expanded past 2 GB
# and aborted the program as soon as the package was chosen.
bomb="$tmp/out/bomb.zip"
/usr/bin/python3 - "$package" "$bomb" <<'PY' || fail "the package with the hostile manifest could not be made"
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
manifest = ('<?xml version="1.0"?>\n<!DOCTYPE manifest [<!ENTITY e "' + 'x' * 3000 + '">]>\n<manifest><packageInfo>'
            + '&e;' * 280000 + '</packageInfo></manifest>').encode()
with zipfile.ZipFile(src) as z, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as out:
    for info in z.infolist():
        out.writestr(info, manifest if info.filename == 'manifest.xml' else z.read(info.filename))
PY
operation "Загрузка данных" 2
boxes0="$(boxCount)"
pickFile "$bomb"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(boxCount)" -gt "$boxes0" ] && break
  sleep 0.25
done
shot "exchange-import-bomb-refused"
boxText="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
echo "$boxText" | grepAll "Файл описания пакета manifest.xml в архиве $bomb поврежден: Объявление типа документа (DTD) в XML не допускается" \
  || fail "the hostile manifest was not refused as damaged: $boxText"
closeBoxes 3
kill -0 "$pid" 2>/dev/null || fail "the program is gone after the hostile manifest"

# ---- the fast export of two dictionaries into one package ------------------------------
sql "INSERT INTO s_content.dict_goods (name, price, is_group) VALUES ('Сахар', 3.25, false), ('Соль', 12.50, false)" >/dev/null
operation "Быстрая выгрузка данных" 1
F="^Быстрая выгрузка данных$"
shot "exchange-import-fast-window"
# The tab's dictionary: its alias put into the newest tab's object field
# (the alias picker's line); the tab shows the object's list.
pickObject() {  # object
  ui set-text -w "$F" -i -1 "Объект выгрузки:" "$1" || fail "no object field in the tab"
  ui find -w "$F" -r "page tab" "$1" -t 20 >/dev/null || fail "the tab is not the object \"$1\": $(windows)"
  ui find -w "$F" ТаблицаСправочника -t 30 >/dev/null || fail "the tab shows no list of \"$1\""
}
pickObject "Номенклатура"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui row-count -w "$F" ТаблицаСправочника)" = 2 ] && break
  sleep 0.25
done
shot "exchange-import-fast-goods"
# The embedded list of the goods: the row of "Соль" picked; only it is
# exported.
salt="$(ui cells -w "$F" ТаблицаСправочника | awk -F'\t' '$1 == "Соль" { print NR - 1; exit }')"
[ -n "$salt" ] || fail "the goods list has no Соль: $(ui cells -w "$F" ТаблицаСправочника | tr '\t\n' ' ;')"
ui click-cell -w "$F" "$salt" 0 ТаблицаСправочника || fail "no cell of Соль"
shot "exchange-import-fast-picked"
# "Фильтр" narrows the list to the picked record, and back.
ui press -w "$F" Фильтр || fail "no button Фильтр"
ui state -w "$F" Фильтр checked -t 5 || fail "Фильтр is not on"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui row-count -w "$F" ТаблицаСправочника)" = 1 ] && break
  sleep 0.25
done
[ "$(ui cells -w "$F" ТаблицаСправочника | cut -f1)" = "Соль" ] \
  || fail "the filter does not narrow the list to Соль: $(ui cells -w "$F" ТаблицаСправочника | tr '\t\n' ' ;')"
shot "exchange-import-fast-filtered"
ui press -w "$F" Фильтр || fail "no button Фильтр"
ui state -w "$F" Фильтр '!checked' -t 5 || fail "Фильтр is not off"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui row-count -w "$F" ТаблицаСправочника)" = 2 ] && break
  sleep 0.25
done
shot "exchange-import-fast-unfiltered"
ui press -w "$F" "+" || fail "no button + for a tab"
ui find -w "$F" -i 1 "Объект выгрузки:" -t 20 >/dev/null || fail "\"+\" added no tab"
pickObject "Организации"
# The new tab's list (the last of the window's lists) shows its rows before
# the export: on a loaded machine the goods' list of the first tab is found
# long before the organisations' one has read anything.
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui row-count -w "$F" -i -1 ТаблицаСправочника -t 5 2>/dev/null || echo 0)" -gt 0 ] && break
  sleep 0.25
done
[ "$(ui row-count -w "$F" -i -1 ТаблицаСправочника -t 5 2>/dev/null || echo 0)" -gt 0 ] \
  || fail "the organisations' tab shows no rows"
# Nothing picked in it: the record its list shows first (the current one,
# in the list's order) goes into the package.
org="$(ui cells -w "$F" -i -1 ТаблицаСправочника | head -n 1 | cut -f1)"
[ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name = '$org'")" = 1 ] \
  || fail "the organisations' tab does not start with an organisation: $(ui cells -w "$F" -i -1 ТаблицаСправочника | tr '\t\n' ' ;')"
shot "exchange-import-fast-orgs"
ui press -w "$F" "..." || fail "no file button in the fast export window"
fileDialog "^Выберите путь к файлу$" "$tmp/out/fast.zip"
shot "exchange-import-fast-ready"
pressAndWait Выгрузить "$F"
shot "exchange-import-fast-done"
echo "$boxText" | grepAll "Выгрузка выполнена успешно." || fail "the fast export did not succeed: $boxText"
closeBoxes 3
fast="$(ls "$tmp"/out/fast*.zip 2>/dev/null | head -n1)"
[ -n "$fast" ] || fail "no fast export package: $(ls "$tmp/out")"
listing="$(unzip -l "$fast")" || fail "unzip cannot list $fast"
for entry in exfiles/exfile_1.xml exfiles/exfile_2.xml manifest.xml; do
  echo "$listing" | grepAll " $entry$" || fail "no $entry in $fast: $listing"
done
unzip -p "$fast" manifest.xml | xmllint --noout --nonet - || fail "the fast export's manifest does not parse"
goodsFile="$(unzip -p "$fast" exfiles/exfile_1.xml)"
echo "$goodsFile" | grepAll "<Наименование>Соль<" || fail "the picked goods are not in the package"
echo "$goodsFile" | grepAll "Сахар" && fail "goods that were not picked are in the package"
orgsFile="$(unzip -p "$fast" exfiles/exfile_2.xml)"
echo "$orgsFile" | grepAll -F "$org" || fail "the organizations are not in the package"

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
