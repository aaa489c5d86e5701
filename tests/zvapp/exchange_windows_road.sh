#!/usr/bin/env bash
# The exchange windows in the desktop program on a real X screen, as the
# administrator, from "Сервис → Обмен данными" → "Добавить".
#
# "editors": the demo protocol "Обмен номенклатурой" given a parameter
# "comment" of the formatted text type (psql), a big editor: its cell in
# "Выгрузка данных" shows the value's text, a press on it opens the pop-up
# "Редактирование значения", the text typed there and confirmed is the
# cell's; cancelled, the cell keeps it. "Быстрая выгрузка данных": the
# tab's "Объект выгрузки:" chosen in the alias picker's "Выбор объекта",
# which offers the demo's classifiers ("Валюты", "Единицы измерения") and
# no other dictionary ("Пользователи", "Номенклатура"); "Валюты" taken, the
# tab shows its list, without an export command of its own; "Единицы
# измерения" taken then, the tab shows its list alone (the list of "Валюты"
# closed, no "Доллар США" left).
#
# "cancel": the project allows every object (option
# "БыстраяВыгрузкаПараметры" = "ВсеОбъекты"), the goods and the
# organizations fast-exported into one package of two files, its goods file
# made 150,000 goods long (Python); both dictionaries emptied (psql); "Загрузка данных" of the package, "Отмена" pressed on the wait
# dialog while the goods load: the run stops with an information box, the
# organizations (the second file) are not loaded, and the goods are either
# all there (the cancel came between the files) or none (it came inside
# the first file), as the journal row says.
#
# Screenshots go to <build>/test-screenshots (exchange-windows-*). Runs
# itself under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
part="${1:-editors}"
road_prologue "exchangewindows-$part" "$@"
fail() { road_fail "exchange-windows-$part" "$@"; }

F="^Быстрая выгрузка данных$"
W="^Выгрузка данных$"
L="^Загрузка данных$"

# Presses $1 in the window $2 and waits for a new message box; its text
# (the boxes' log lines since) goes to $boxText.
pressAndWait() {  # element, window pattern, seconds
  local before i
  before="$(boxCount)"
  ui press -w "$2" "$1" || fail "no \"$1\" in $2"
  for ((i = 0; i < $(waitTicks "${3:-60}"); i++)); do
    [ "$(boxCount)" -gt "$before" ] && break
    sleep 0.25
  done
  boxText="$(tail -n +"$((before + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
}

# The cell's editor shows the value's text with the edit icon (the
# editor's frame is not on the bus: the cell's place is); a press on it
# opens the pop-up, unless the double click that opened the cell's editor
# already pressed it.
# The double click on a value cell opened it: its editor has the keys (the
# table has them no more), or its pop-up is shown already.
cellOpened() {
  ui wait-window "$P" -p 0.1 >/dev/null 2>&1 || ui state -w "$W" "Таблица параметров" '!focused' -p 0.1 >/dev/null 2>&1
}
openPopup() {
  ui wait-window "$P" -p 3 >/dev/null 2>&1 && return 0
  local cx cy cw ch
  read -r cx cy cw ch <<<"$(cellBox "$W" "Таблица параметров" "$row" 2)" || return 1
  nudge
  xdotool mousemove --sync "$((cx + cw / 3))" "$((cy + ch / 2))" click 1
  ui wait-window "$P" -t 20 >/dev/null
}

# The names the window's accessible tree shows, one a line.
names() { ui dump -w "$1" 2>/dev/null | sed -n 's/.*"\(.*\)".*/\1/p'; }

editorsPart() {
  beforeLogin=prepareBigParameter
  startAndLogin admin || fail "no login or main window"
  openJournal

  # ---- a big editor in the parameters table -----------------------------------------
  operation "Выгрузка данных" 0
  chooseProtocol "Обмен" "Обмен номенклатурой"
  local row
  row="$(ui cells -w "$W" "Таблица параметров" | awk -F'\t' '$1 == "comment" { print NR - 1; exit }')"
  [ -n "$row" ] || fail "no parameter comment: $(ui cells -w "$W" "Таблица параметров" | tr '\t\n' ' ;')"
  shot "exchange-windows-parameters"
  # The cell's editor: the value's text and the edit icon where the editor
  # would be; a press on it opens the pop-up.
  P="^Редактирование значения$"
  ui click-cell -w "$W" "$row" 2 "Таблица параметров" || fail "no value cell of comment"
  ui click-cell -w "$W" "$row" 2 "Таблица параметров" --double || fail "no value cell of comment"
  waitUntil 0 cellOpened || fail "the double click opened neither the cell's editor nor its pop-up"
  shot "exchange-windows-big-cell"
  openPopup || fail "no pop-up of the big editor: $(windows)"
  shot "exchange-windows-big-popup"
  # The pop-up gives its editor the keys.
  xdotool type --delay 40 "Road note"
  shot "exchange-windows-big-typed"
  ui press -w "$P" "Подтверждение изменений" || fail "no confirming button in the pop-up"
  ui wait-gone "$P" -t 10 || fail "the pop-up stayed open"
  for ((i = 0; i < waitPolls; i++)); do
    ui cell -w "$W" "$row" 2 "Таблица параметров" | grepAll -x "Road note" && break
    sleep 0.25
  done
  ui cell -w "$W" "$row" 2 "Таблица параметров" | grepAll -x "Road note" \
    || fail "the comment cell does not hold the typed text: $(ui cells -w "$W" "Таблица параметров" | tr '\t\n' ' ;')"
  shot "exchange-windows-big-confirmed"
  # Again, and cancelled: the cell keeps the text.
  ui click-cell -w "$W" "$row" 2 "Таблица параметров" --double || fail "no value cell of comment"
  waitUntil 0 cellOpened || fail "the double click opened neither the cell's editor nor its pop-up the second time"
  openPopup || fail "no pop-up the second time: $(windows)"
  xdotool type --delay 40 " changed"
  ui press -w "$P" "Отмена изменений" || fail "no cancelling button in the pop-up"
  ui wait-gone "$P" -t 10 || fail "the pop-up stayed open after the cancel"
  ui click-cell -w "$W" 0 0 "Таблица параметров" || true
  ui cell -w "$W" "$row" 2 "Таблица параметров" | grepAll -x "Road note" \
    || fail "the cancel changed the comment: $(ui cells -w "$W" "Таблица параметров" | tr '\t\n' ' ;')"
  shot "exchange-windows-big-cancelled"
  closeWindow "$W" || fail "the export window did not close"

  # ---- the fast export's object through the alias picker ----------------------------
  operation "Быстрая выгрузка данных" 1
  shot "exchange-windows-fast"
  pickerOffers
  echo "$offered" | grepAll -x "Валюты" || fail "Выбор объекта offers no Валюты: $(echo "$offered" | tr '\n' ';')"
  echo "$offered" | grepAll -x "Единицы измерения" || fail "Выбор объекта offers no Единицы измерения: $(echo "$offered" | tr '\n' ';')"
  [ "$(echo "$offered" | wc -l)" = 4 ] || fail "Выбор объекта offers more than the two classifiers: $(echo "$offered" | tr '\n' ';')"
  pickOffered "Валюты"
  ui find -w "$F" ТаблицаСправочника -t 30 >/dev/null || fail "the tab shows no list of Валюты"
  # The list in the tab only picks records: its command bar ("Колонки")
  # offers no export of its own.
  ui find -w "$F" -r "push button" Колонки -t 30 >/dev/null || fail "the tab's list shows no command bar"
  ui gone -w "$F" -r "push button" Экспорт -t 5 || fail "the tab's list offers an export of its own"
  shot "exchange-windows-fast-currencies"
  # Another object: the list of the first leaves the tab, one list is
  # left, that of the units.
  ui cells -w "$F" ТаблицаСправочника -t 20 | grepAll "Доллар США" || fail "the list of Валюты shows no Доллар США"
  pickerOffers
  pickOffered "Единицы измерения" "ЕдиницыИзмерения"
  local units=""
  for ((i = 0; i < waitPolls; i++)); do
    units="$(ui cells -w "$F" ТаблицаСправочника -p 2 2>/dev/null)"
    [ -n "$units" ] && ! echo "$units" | grepAll "Доллар США" && break
    sleep 0.25
  done
  shot "exchange-windows-fast-units"
  echo "$units" | grepAll "Доллар США" && fail "the list of Валюты stayed in the tab: $(echo "$units" | tr '\t\n' ' ;')"
  [ -n "$units" ] || fail "the tab shows no list of Единицы измерения"
  ui find -w "$F" -i 1 ТаблицаСправочника -p 2 >/dev/null 2>&1 && fail "the tab holds two lists"
  alive || fail "the program ended"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "the program did not end cleanly: $exitStatus"
  echo "exchange windows road (editors): the big editor's pop-up confirmed and cancelled, the picker offers the classifiers, a second object replaces the first one's list"
}

# "Выбрать" beside "Объект выгрузки:" in the fast export window: the objects
# "Выбор объекта" offers, "Справочники" opened, go to $offered.
pickerOffers() {
  ui press -w "$F" Выбрать || fail "no Выбрать beside Объект выгрузки:"
  O="^Выбор объекта$"
  ui wait-window "$O" -t 30 >/dev/null || fail "no Выбор объекта: $(windows)"
  # The tree of the objects: "Метаданные", "Справочники" (a double click
  # opens it), and under it the dictionaries it offers.
  ui cells -w "$O" - -t 20 | grepAll -x "Справочники" || fail "Выбор объекта offers no dictionaries: $(ui cells -w "$O" - | tr '\n' ';')"
  local r
  for ((i = 0; i < waitPolls / 2; i++)); do
    offered="$(ui cells -w "$O" -)"
    [ "$(echo "$offered" | wc -l)" -gt 2 ] && break
    r="$(echo "$offered" | awk '$0 == "Справочники" { print NR - 1; exit }')"
    ui click-cell -w "$O" "$r" 0 - --double >/dev/null 2>&1 || true
    sleep 0.5
  done
  shot "exchange-windows-picker"
}

# The object $1 of those offered taken with OK: the tab is named by its
# alias ($2, else $1).
pickOffered() {
  local r
  r="$(echo "$offered" | awk -v name="$1" '$0 == name { print NR - 1; exit }')"
  [ -n "$r" ] || fail "Выбор объекта offers no $1: $(echo "$offered" | tr '\n' ';')"
  ui click-cell -w "$O" "$r" 0 - || fail "no row $1"
  ui state -w "$O" OK enabled -t 10 || fail "OK is not enabled for $1"
  ui press -w "$O" OK || fail "no OK in Выбор объекта"
  ui wait-gone "$O" -t 10 || fail "Выбор объекта stayed open"
  ui find -w "$F" -r "page tab" "${2:-$1}" -t 20 >/dev/null || fail "the tab is not ${2:-$1}: $(windows)"
}

prepareBigParameter() {
  sql "INSERT INTO s_content.dict_field_base_types (name) VALUES ('Форматированный текст');
       INSERT INTO s_content.part_protocol_parameters (link, uuid, name, required, is_list, merge_values, on_export,
                                                       on_import, type_id)
       SELECT 1, 'd4e0f37e-0002-4c1a-9a37-0000000000f1', 'comment', false, false, false, true, false, id
         FROM s_content.dict_field_base_types WHERE name = 'Форматированный текст'" >/dev/null
}

prepareAllObjects() {
  sql "UPDATE s_content_meta.t_option SET default_value = 'ВсеОбъекты' WHERE alias = 'БыстраяВыгрузкаПараметры';
       UPDATE s_meta.t_option SET default_value = 'ВсеОбъекты' WHERE alias = 'БыстраяВыгрузкаПараметры'" >/dev/null
}

cancelPart() {
  beforeLogin=prepareAllObjects
  startAndLogin admin || fail "no login or main window"
  mkdir -p "$tmp/out"
  openJournal
  operation "Быстрая выгрузка данных" 1
  ui set-text -w "$F" "Объект выгрузки:" "Номенклатура" || fail "no object field"
  ui find -w "$F" -r "page tab" "Номенклатура" -t 30 >/dev/null || fail "the tab is not Номенклатура"
  ui press -w "$F" "+" || fail "no button + for a tab"
  ui find -w "$F" -i 1 "Объект выгрузки:" -t 20 >/dev/null || fail "\"+\" added no tab"
  ui set-text -w "$F" -i -1 "Объект выгрузки:" "Организации" || fail "no object field in the second tab"
  ui find -w "$F" -r "page tab" "Организации" -t 30 >/dev/null || fail "the second tab is not Организации"
  ui press -w "$F" "..." || fail "no file button in the fast export window"
  fileDialog "^Выберите путь к файлу$" "$tmp/out/two.zip"
  shot "exchange-windows-cancel-export"
  pressAndWait Выгрузить "$F" 120
  echo "$boxText" | grepAll "Выгрузка выполнена успешно." || fail "the fast export did not succeed: $boxText"
  closeBoxes 3
  local package
  package="$(ls "$tmp"/out/two*.zip 2>/dev/null | head -n1)"
  [ -n "$package" ] || fail "no package: $(ls "$tmp/out")"
  # Listed first: grep -q stops reading at the match, and under pipefail
  # the listing's broken pipe would fail the check.
  local listing
  listing="$(unzip -l "$package")" || fail "unzip cannot list $package"
  grep -q " exfiles/exfile_2.xml$" <<<"$listing" || fail "the package has no second file: $listing"
  # The goods file made large: its one record (the list's current row is
  # the tab's pick) written as 150,000 goods of their own, so that the
  # import takes long enough for a press of "Отмена".
  /usr/bin/python3 - "$package" <<'PY' || fail "the package could not be made large"
import re, sys, uuid, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    entries = [(info, z.read(info.filename)) for info in z.infolist()]
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
    for info, data in entries:
        if info.filename == 'exfiles/exfile_1.xml':
            text = data.decode('utf-8')
            record = ('<Номенклатура><УУИД>%s</УУИД><Наименование>Товар %d</Наименование><ИдентификаторРодительскойЗаписи></ИдентификаторРодительскойЗаписи>'
                      '<Цена>%d</Цена><ПризнакГруппы>false</ПризнакГруппы></Номенклатура>\n')
            goods = ''.join(record % (uuid.uuid4(), n, n % 1000) for n in range(1, 150001))
            text, count = re.subn(r'<content>.*</content>', lambda m: '<content>\n' + goods + '</content>', text, flags=re.S)
            assert count == 1, 'no content in the goods file'
            data = text.encode('utf-8')
        out.writestr(info, data)
PY
  local goods
  goods=150000
  closeWindow "$F" || true

  sql "TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, s_content.dict_organizations CASCADE" \
    >/dev/null || fail "the goods and organizations could not be emptied"
  local rows0
  rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"
  operation "Загрузка данных" 2
  ui press -w "$L" "..." || fail "no file button in the import window"
  fileDialog "^Выберите путь к файлу$" "$package"
  shot "exchange-windows-cancel-chosen"
  local before
  before="$(boxCount)"
  ui press -w "$L" "Загрузить данные" || fail "no Загрузить данные"
  ui wait-window "^Внимание$" -t 30 >/dev/null || fail "no wait dialog: $(windows)"
  ui find -w "^Внимание$" Отмена -t 10 >/dev/null || fail "the wait dialog has no Отмена"
  shot "exchange-windows-cancel-wait"
  ui press -w "^Внимание$" Отмена -t 10 || fail "Отмена could not be pressed (the import ended first?)"
  for ((i = 0; i < 240; i++)); do
    [ "$(boxCount)" -gt "$before" ] && break
    sleep 0.25
  done
  boxText="$(tail -n +"$((before + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
  shot "exchange-windows-cancelled"
  local loaded loadedOrgs result
  loaded="$(sql "SELECT count(*) FROM s_content.dict_goods")"
  loadedOrgs="$(sql "SELECT count(*) FROM s_content.dict_organizations")"
  result="$(sql "SELECT result FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных' ORDER BY id DESC LIMIT 1")"
  [ "$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")" = "$((rows0 + 1))" ] \
    || fail "no journal row of the cancelled import"
  [ "$loadedOrgs" = 0 ] || fail "the second file was loaded after the cancel: $loadedOrgs organizations"
  case "$result" in
    "Ошибка при загрузке! Загрузка прервана пользователем!")
      [ "$loaded" = 0 ] || fail "cancelled inside the goods, $loaded goods stayed" ;;
    "Ошибка при загрузке! Опрерация отменена пользователем")
      [ "$loaded" = "$goods" ] || fail "cancelled between the files, $loaded goods of $goods" ;;
    *) fail "the journal row of the cancelled import: $result (box: $boxText)" ;;
  esac
  # A box line: type (1 information, 3 error), title, text.
  case "$boxText" in "1 Информация "*) ;; *) fail "the cancel was not told as an information: $boxText" ;; esac
  case "$boxText" in *";3 "*) fail "the cancel was told as an error: $boxText" ;; esac
  closeBoxes 3
  ui windows | grepAll -x "Загрузка данных" || fail "the import window closed after the cancel"
  shot "exchange-windows-cancel-window"
  alive || fail "the program ended"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "the program did not end cleanly: $exitStatus"
  echo "exchange windows road (cancel): $result, $loaded goods of $goods, no organizations"
}

case "$part" in
  editors) editorsPart ;;
  cancel) cancelPart ;;
  *) fail "unknown part $part" ;;
esac
