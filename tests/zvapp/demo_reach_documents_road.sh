#!/usr/bin/env bash
# The demo's documents, reports and script fields where a user finds them,
# in the desktop program on a real X screen. One part per ctest entry (each
# under three minutes), the part's name the script's first argument:
#   script   (administrator) "Справочники → Размерности", the record
#            "Метры": the script field's "Редактировать" opens the script
#            editor window with the field's script; a line typed there and
#            "Сохранить" bring it back into the field, and the record's save
#            stores it (psql).
#   print    (administrator) "Склад → Справка об остатках": the report's
#            uploaded workbook filled with its queries' first rows
#            (openpyxl); "Склад → Заказы", the order З-0001, "Печать": the
#            bill "Счет по заказу" with a row per line and the total in
#            figures and in words, dates and money in Russian formats
#            (python-docx).
#   notify   "Склад → Поставки", the delivery П-0002, "Уведомления": the
#            events of the delivery that concern the user, as the
#            administrator (8801, 8803: his own) and as the storekeeper
#            (8801 addressed to him, 8802 his own).
# Screenshots go to <build>/test-screenshots (demo-reach-documents-*). Runs
# itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:-script}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "demoreach-$part" "$@"
fail() { road_fail "demo-reach-documents-$part" "$@"; }

# Opens the record of the list $2 (menu bar $1) whose first column is $3;
# sets form to the record window's pattern.
openRecord() {  # bar, list, row text, record window pattern
  menu "$1" "$2" || fail "no menu element $1 → $2"
  list="^$2$"
  [ "$2" = "Заказы" ] && list="^Заказы покупателей$"
  ui wait-window "$list" -t 30 >/dev/null || fail "the list $2 did not open: $(windows)"
  local row="" i
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$list" ТаблицаСправочника -t 10 | awk -F'\t' -v n="$3" '$1 == n { print NR - 1; exit }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the list $2 has no $3: $(ui cells -w "$list" ТаблицаСправочника | tr '\t\n' ' ;')"
  ui click-cell -w "$list" "$row" 0 ТаблицаСправочника || fail "no row of $3"
  ui press -w "$list" Изменить || fail "no command Изменить on the list $2"
  form="$4"
  ui wait-window "$form" -t 30 >/dev/null || fail "the record $3 did not open: $(windows)"
}

openerStubs() { viewerStub "$sheetType" "$documentType"; }

case "$part" in
script)
  road_web_pages
  script() { sql "SELECT script FROM s_content.dict_measurements WHERE id = 1"; }
  startAndLogin admin || fail "no login or main window"
  before="$(script)"
  case "$before" in *getFieldEditParts*) ;; *) fail "the demo record holds no script before the road" ;; esac
  openRecord "Справочники" "Размерности" "Метры" "Метры"
  waitPage scripteditor "typeof editor == 'object' && editor.getValue().indexOf('getFieldEditParts') >= 0" \
    "the code editor does not show the record's script"
  shot "demo-reach-documents-script-record"
  boxes0="$(boxCount)"
  ui press -w "$form" -r "push button" Редактировать || fail "no button Редактировать on the script field"
  S="^Редактор скриптов$"
  ui wait-window "$S" -t 30 >/dev/null || fail "\"Редактировать\" opened no script editor window: $(windows)"
  # The window shows the field's script at once (no "Отобразить"); a line
  # pasted at its start.
  ui find -w "$S" -r text - -t 30 >/dev/null || fail "the script editor window shows no text"
  ui focus -w "$S" -r text - || fail "the script editor window shows no text"
  xdotool key ctrl+Home
  pasteText "// edited in the window"
  xdotool key Return
  shot "demo-reach-documents-script-window"
  ui press -w "$S" -r "push button" -i 0 Сохранить || fail "no button Сохранить in the script editor window"
  ui wait-gone "$S" -t 15 || fail "the script editor window stayed open"
  # Back in the field (the code editor's page), then stored by the record's
  # save.
  waitPage scripteditor "editor.getValue().indexOf('// edited in the window\\n') == 0" \
    "the window's text did not come back into the code editor"
  shot "demo-reach-documents-script-back"
  ui press -w "$form" Сохранить || fail "no command Сохранить on the record"
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(script | head -n1)" = "// edited in the window" ] && break
    [ -n "$(errorBoxesSince "$boxes0")" ] && break
    sleep 0.25
  done
  noErrorBoxesSince "$boxes0" "the save failed"
  after="$(script)"
  [ "$after" = "// edited in the window
$before" ] || fail "the stored script is not the window's: $(echo "$after" | head -n 3 | tr '\n' '|')"
  alive || fail "the program ended"
  stopProgram
  ;;
print)
  road_web_pages
  openerStubs
  startAndLogin admin || fail "no login or main window"
  # ---- "Склад → Справка об остатках": the report's workbook -------------------------
  boxes0="$(boxCount)"
  menu "Склад" "Справка об остатках" || fail "no menu element Склад → Справка об остатках"
  E="^Исполнитель отчетов$"
  ui wait-window "$E" -t 30 >/dev/null || fail "no report executor window: $(windows)"
  book="$tmp/Справка об остатках.xlsx"
  fileDialog "^Выберите путь к файлу$" "$book"
  for ((i = 0; i < waitPolls; i++)); do
    [ -s "$book" ] && break
    sleep 0.25
  done
  [ -s "$book" ] || fail "the report's workbook was not written: $(windows) $(errorBoxText "$boxes0")"
  shot "demo-reach-documents-report"
  noErrorBoxesSince "$boxes0" "error boxes at the report"
  cells="$(/usr/bin/python3 - "$book" <<'PY'
import sys
import openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for row in sheet.iter_rows(min_row=1, max_row=4, max_col=2, values_only=True):
    print("|".join("" if v is None else str(v) for v in row))
PY
)" || fail "openpyxl did not read the workbook"
  printf '%s\n' "$cells" > "$shots/demo-reach-documents-report.txt"
  expected="Справка об остатках|
Склад|Основной склад
Позиций|2
Количество|12"
  [ "$cells" = "$expected" ] || fail "the workbook's cells differ:
$cells"
  closeBoxesNo
  closeWindow "$E" || fail "the report executor did not close"

  # ---- the order's "Печать": the bill with its total in words --------------------------
  openRecord "Склад" "Заказы" "З-0001" "^Заказы покупателей: З-0001$"
  boxes0="$(boxCount)"
  ui press -w "$form" Печать || fail "no command Печать on the order form"
  C="^Выбор отчетов для печати$"
  # (a single print form is filled at once, without the choice)
  if ui wait-window "$C" -t 15 >/dev/null 2>&1; then
    shot "demo-reach-documents-bill-choice"
    ui click-cell -w "$C" 0 0 || fail "no row in the template choice"
    xdotool key space
    ui press -w "$C" OK || fail "no button OK in the template choice"
  fi
  P="^Параметры шаблона$"
  if ui wait-window "$P" -t 10 >/dev/null 2>&1; then
    shot "demo-reach-documents-bill-params"
    ui press -w "$P" Сформировать || fail "no button Сформировать"
  fi
  for ((i = 0; i < waitPolls; i++)); do
    grep -q '\.docx$' "$tmp/opened.txt" 2>/dev/null && break
    sleep 0.25
  done
  document="$(grep '\.docx$' "$tmp/opened.txt" | head -n1 || true)"
  [ -n "$document" ] || fail "no bill was opened: $(windows) $(errorBoxText "$boxes0")"
  shot "demo-reach-documents-bill"
  noErrorBoxesSince "$boxes0" "error boxes at the bill"
  words="$(/usr/bin/python3 "$src/tests/zvtemplatefiller/readdocx.py" "$document")" || fail "python-docx did not read the bill"
  printf '%s\n' "$words" > "$shots/demo-reach-documents-bill.txt"
  echo "$words"
  # Russian formats: the date as "15.01.2026", money as "1 205,00".
  echo "$words" | grepAll -E "^p Счет по заказу З-0001 от [0-9]{2}\.[0-9]{2}\.[0-9]{4}$" \
    || fail "the bill names no order, or not its date as dd.mm.yyyy: $(echo "$words" | grep 'Счет')"
  echo "$words" | grepAll "^row А|Чай чёрный|10|120,50|1 205,00$" || fail "the bill has no row of the tea"
  echo "$words" | grepAll "^row Б|Кофе молотый|2|450,00|900,00$" || fail "the bill has no row of the coffee"
  echo "$words" | grepAll "^p Итого: 2 105,00$" || fail "the bill's total is not 2 105,00"
  echo "$words" | grepAll "^p Сумма прописью: 2105 (две тысячи сто пять) рублей, 00 копеек" \
    || fail "the bill's total in words: $(echo "$words" | grep прописью)"
  grep -q '#{' <<<"$words" && fail "a placeholder is left in the bill"
  alive || fail "the program ended"
  stopProgram
  ;;
notify)
  # The events of the delivery П-0002 the user is to see (ids, comma
  # separated), as the list's condition selects them.
  expected() {  # user id
    sql "SELECT string_agg(DISTINCT e.id::text, ',' ORDER BY e.id::text) FROM s_content.dict_events e
           LEFT JOIN s_content.part_event_recipients r ON r.link = e.id
          WHERE e.document_uuid = (SELECT uuid FROM s_content.dict_deliveries WHERE id = 2)
            AND (e.author = $1 OR r.recipient = $1)"
  }
  showNotifications() {  # user, user id
    local want shown i
    want="$(sql "SELECT name FROM s_content.dict_events WHERE id IN ($(expected "$2"))" | sort)"
    openRecord "Склад" "Поставки" "П-0002" "^Поставки: П-0002"
    boxes0="$(boxCount)"
    ui press -w "$form" Уведомления || fail "$1: no command Уведомления on the delivery's form"
    ui wait-window "^События$" -t 30 >/dev/null || fail "$1: the command opened no events list: $(windows)"
    shown=""
    for ((i = 0; i < waitPolls; i++)); do
      shown="$(ui cells -w "^События$" ТаблицаСправочника -t 10 | cut -f1 | sort)"
      [ "$shown" = "$want" ] && break
      sleep 0.25
    done
    [ "$shown" = "$want" ] || fail "$1: the events list shows '$(echo "$shown" | tr '\n' ';')', not '$(echo "$want" | tr '\n' ';')'"
    shot "demo-reach-documents-$1-delivery-events"
    noErrorBoxesSince "$boxes0" "$1: error boxes at the events"
    closeWindow "^События$" || fail "$1: the events list did not close"
  }
  startAndLogin admin || fail "no login or main window"
  [ "$(expected 1)" = "8801,8803" ] || fail "the administrator's events of the delivery: $(expected 1)"
  [ "$(expected 2)" = "8801,8802" ] || fail "the storekeeper's events of the delivery: $(expected 2)"
  showNotifications admin 1
  stopProgram
  # The storekeeper: the event addressed to him and his own, not the
  # administrator's 8803 nor the events of the order.
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  showNotifications storekeeper 2
  stopProgram
  ;;
*)
  fail "no part $part"
  ;;
esac
