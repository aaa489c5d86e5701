#!/usr/bin/env bash
# The report executor in the desktop program on a real X screen, as the
# administrator: "Склад → Отчет" opens the executor's window with the stock
# report's tab, whose page shows the stock rows ("Чай чёрный", 10); "Печать"
# on a Номенклатура record opens that record's mapped report (the goods card
# with the record as its parameter); the executor writes its workbook of the
# shown report (a zip file written by a process that runs the web engine) and
# the workbook holds the stock row; the PDF of the report is opened through
# shellreveal in the program the desktop associates with PDF files (a stub
# desktop entry of the road's own XDG data home, which records the path).
# Screenshots go to <build>/test-screenshots.
# Runs itself under xvfb-run when no X display is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue report "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail report "$@"; }
road_web_pages
E="^Исполнитель отчетов$"

pdfViewerStub

startAndLogin admin || fail "no main window"
noErrorBox "login"

# ---- "Склад → Отчет": the executor with the stock report ------------------------
menu "Склад" "Отчет" || fail "no menu element Склад → Отчет"
ui wait-window "$E" -t 30 >/dev/null || fail "no report executor window: $(windows)"
# The stock report's tab under the report's name (not its alias), and the
# buttons once the page is there.
ui find -w "$E" -r "page tab" "Остатки товаров" -t 30 >/dev/null \
  || fail "the executor shows no tab of the stock report under its name: $(ui dump -w "$E" | grep -o "page tab '[^']*'")"
ui gone -w "$E" -r "page tab" "ОтчетОстатки" -p 2 || fail "a tab shows the report's alias"
ui find -w "$E" -r "document web" - -t 30 >/dev/null || fail "the executor shows no page"
waitPage UserReportsFR "document.readyState == 'complete' && document.body.innerText.indexOf('Чай чёрный') >= 0" \
  "the stock report's page shows no stock row"
ui state -w "$E" "Excel (все)" enabled -t 30 || fail "the executor's Excel (все) is not enabled"
shot "report-stock"
noErrorBox "stock report"

# ---- the workbook of the shown report -------------------------------------------
# "Excel (все)": the page hands its rows over, the program writes the
# workbook (zip) in the process that runs the web engine.
book="$tmp/stock.xlsx"
ui press -w "$E" "Excel (все)" || fail "no button Excel (все)"
fileDialog "^Выберите путь к файлу$" "$book"
for ((i = 0; i < waitPolls; i++)); do
  [ -s "$book" ] && break
  sleep 0.25
done
[ -s "$book" ] || fail "no workbook written at $book"
shot "report-stock-workbook"
closeBoxesNo
/usr/bin/python3 - "$book" <<'PY' || fail "the workbook does not hold the stock rows"
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[c.value for c in row] for row in sheet.iter_rows()]
print(rows)
assert ["Основной склад", "Чай чёрный", 10] in [r[:3] for r in rows], rows
assert isinstance(rows[1][2], int), rows
PY
noErrorBox "workbook"

# ---- the PDF file of the shown report --------------------------------------------
# "PDF": the page hands its laid-out rows over (the print work file), the
# program draws them into the file.
pdf="$tmp/stock.pdf"
# "Показать/Открыть pdf-файл?" → "Открыть файл": shellreveal hands the file
# to the desktop's program for PDF files.
reportPdf "$E" "$pdf" admin
[ "$(cat "$tmp/opened.txt" 2>/dev/null)" = "$pdf" ] || fail "the PDF was not the only file opened: $(cat "$tmp/opened.txt" 2>/dev/null)"
closeBoxesNo
[ "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" = 1 ] || fail "the PDF has not one page: $(pdfinfo "$pdf")"
pdftotext "$pdf" - | grepAll "Чай чёрный" || fail "the PDF lacks the stock row: $(pdftotext "$pdf" - | head -20)"
pdftoppm -png -r 50 -f 1 -l 1 "$pdf" "$shots/report-stock-pdf" || true
noErrorBox "pdf"

# The window closes on Escape like the program's other windows.
ui focus -w "$E" Сформировать || fail "the executor takes no keys"
xdotool key Escape
ui wait-gone "$E" -t 15 || fail "the executor window did not close on Escape"
noErrorBox "executor closed"

# ---- "Печать" on a Номенклатура record ------------------------------------------
menu "Справочники" "Номенклатура" || fail "no menu element Справочники → Номенклатура"
ui wait-window "^Номенклатура$" -t 20 >/dev/null || fail "no goods list: $(windows)"
# The row of "Чай чёрный" (in the goods' group "Продукты"), then "Изменить".
chooseTreeGroup "^Номенклатура$" Номенклатура Продукты || fail "no group Продукты in the goods' tree"
for ((i = 0; i < waitPolls; i++)); do
  row="$(ui cells -w "^Номенклатура$" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Чай чёрный" { print NR - 1; exit }')"
  [ -n "$row" ] && break
  sleep 0.25
done
[ -n "$row" ] || fail "the goods list has no Чай чёрный: $(ui cells -w "^Номенклатура$" ТаблицаСправочника | tr '\t\n' ' ;')"
shot "report-goods-list"
ui click-cell -w "^Номенклатура$" "$row" 0 ТаблицаСправочника || fail "no row of Чай чёрный"
ui press -w "^Номенклатура$" Изменить || fail "no command Изменить on the goods list"
ui wait-window "^Номенклатура: Чай чёрный" -t 20 >/dev/null || fail "no form of the goods record: $(windows)"
ui find -w "^Номенклатура: Чай чёрный" Печать >/dev/null || fail "the goods form has no Печать"
shot "report-goods-record"
noErrorBox "goods record"
ui press -w "^Номенклатура: Чай чёрный" Печать || fail "no command Печать on the goods form"
ui wait-window "$E" -t 30 >/dev/null || fail "\"Печать\" opened no report executor: $(windows)"
ui find -w "$E" -r "document web" - -t 30 >/dev/null || fail "the goods card shows no page"
waitPage UserReportsFR "document.readyState == 'complete' && document.body.innerText.indexOf('Чай чёрный') >= 0" \
  "the goods card's page does not show the record"
ui state -w "$E" "Excel (все)" enabled -t 30 || fail "the goods card's executor is not ready"
shot "report-goods-card"
noErrorBox "goods card"
ui focus -w "$E" Сформировать && xdotool key Escape
ui wait-gone "$E" -t 15 || fail "the goods card's executor did not close on Escape"

echo "report road passed"
