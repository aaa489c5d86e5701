#!/usr/bin/env bash
# The report executor in the desktop program on a real X screen, as the
# administrator: "Склад → Отчет" opens the executor's window with the stock
# report's tab, whose page shows the stock rows ("Чай чёрный", 10); "Печать"
# on a Номенклатура record opens that record's mapped report (the goods card
# with the record as its parameter); the executor writes its workbook of the
# shown report (a zip file written by a process that runs the web engine) and
# the workbook holds the stock row; the PDF of the report is opened through
# fileopener in the program the desktop associates with PDF files (a stub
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
noErrorBox() {  # where
  noErrorWindow "$1"
  [ -z "$(errorBoxesSince 0)" ] || fail "$1: error boxes: $(errorBoxesSince 0)"
  return 0
}
# The main window's menu (x of the menu title) and its item (y of the item).

# The desktop's program for PDF files: a stub that writes down what it opens.
mkdir -p "$XDG_DATA_HOME/applications" "$tmp/stub"
cat > "$tmp/stub/pdfviewer" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >> "$tmp/opened.txt"
STUB
chmod 755 "$tmp/stub/pdfviewer"
printf '[Desktop Entry]\nType=Application\nName=PDF stub\nExec=%s %%f\nMimeType=application/pdf;\n' \
  "$tmp/stub/pdfviewer" > "$XDG_DATA_HOME/applications/zvpdfstub.desktop"
printf '[Default Applications]\napplication/pdf=zvpdfstub.desktop\n' > "$XDG_DATA_HOME/applications/defaults.list"

startAndLogin admin || fail "no main window"
noErrorBox "login"

# ---- "Склад → Отчет": the executor with the stock report ------------------------
menu 187 122
waitWindow "^Исполнитель отчетов$" 30 || fail "no report executor window: $(windows)"
executor=$wid
# The page loads, asks for its data and draws the table.
sleep 6
shot "report-stock"
noErrorBox "stock report"
xdotool getwindowgeometry "$executor" >/dev/null || fail "the executor window went away"

# ---- the workbook of the shown report -------------------------------------------
# "Excel (все)": the page hands its rows over, the program writes the
# workbook (zip) in the process that runs the web engine.
book="$tmp/stock.xlsx"
focusWindow "$executor"
xdotool mousemove --window "$executor" 345 15 click 1
waitWindow "^Выберите путь к файлу$" 20 || fail "no file dialog for the workbook: $(windows)"
dialog=$wid
sleep 1
focusWindow "$dialog"
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 20 "$book"; sleep 0.3
xdotool key Return
for ((i = 0; i < 80; i++)); do
  [ -s "$book" ] && break
  sleep 0.25
done
[ -s "$book" ] || fail "no workbook written at $book"
sleep 1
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
focusWindow "$executor"
xdotool mousemove --window "$executor" 516 15 click 1
waitWindow "^Сохранить отчет в PDF$" 30 || fail "no file dialog for the PDF: $(windows)"
dialog=$wid
sleep 1
focusWindow "$dialog"
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 20 "$pdf"; sleep 0.3
xdotool key Return
for ((i = 0; i < 80; i++)); do
  [ -s "$pdf" ] && break
  sleep 0.25
done
[ -s "$pdf" ] || fail "no PDF written at $pdf"
sleep 1
# "Показать/Открыть pdf-файл?" → "Открыть файл": fileopener hands the file
# to the desktop's program for PDF files.
waitWindow "^(Вопрос|Внимание)$" 10 || fail "no question to open the PDF: $(windows)"
focusWindow "$wid"
xdotool key Return
for ((i = 0; i < 40; i++)); do
  [ -s "$tmp/opened.txt" ] && break
  sleep 0.25
done
[ "$(cat "$tmp/opened.txt" 2>/dev/null)" = "$pdf" ] || fail "the PDF was not opened by its program: $(cat "$tmp/opened.txt" 2>/dev/null)"
closeBoxesNo
[ "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" = 1 ] || fail "the PDF has not one page: $(pdfinfo "$pdf")"
pdftotext "$pdf" - | grep -q "Чай чёрный" || fail "the PDF lacks the stock row: $(pdftotext "$pdf" - | head -20)"
pdftoppm -png -r 50 -f 1 -l 1 "$pdf" "$shots/report-stock-pdf" || true
noErrorBox "pdf"

# The window closes on Escape like the program's other windows.
focusWindow "$executor"
xdotool key Escape; sleep 1.5
if xdotool search --onlyvisible --name "^Исполнитель отчетов$" >/dev/null 2>&1; then
  fail "the executor window did not close on Escape"
fi
noErrorBox "executor closed"

# ---- "Печать" on a Номенклатура record ------------------------------------------
menu 105 66
waitWindow "^Номенклатура$" 20 || fail "no goods list: $(windows)"
goods=$wid
sleep 1.5
shot "report-goods-list"
focusWindow "$goods"
# The second row, "Чай чёрный", then "Изменить".
xdotool mousemove --window "$goods" 600 136 click 1; sleep 0.5
xdotool mousemove --window "$goods" 130 18 click 1
waitWindow "^Номенклатура: Чай чёрный" 20 || fail "no form of the goods record: $(windows)"
record=$wid
sleep 1.5
shot "report-goods-record"
noErrorBox "goods record"
focusWindow "$record"
xdotool mousemove --window "$record" 532 14 click 1
waitWindow "^Исполнитель отчетов$" 30 || fail "\"Печать\" opened no report executor: $(windows)"
sleep 6
shot "report-goods-card"
noErrorBox "goods card"
focusWindow "$wid"
xdotool key Escape; sleep 1

echo "report road passed"
