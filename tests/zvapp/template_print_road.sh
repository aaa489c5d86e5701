#!/usr/bin/env bash
# An office template as the print form of a dictionary, in the desktop
# program on a real X screen, as the administrator: "Справочники → Склады",
# the record "Склад №2" (the list's first row), "Печать": the template executor fills the
# asks which of the store's two print forms to fill ("Выбрать все"): the
# template executor fills the demo's xlsx template "Остатки склада" and
# docx template "Карточка склада" and opens both through shellreveal in the
# desktop's programs for their types (stub desktop entries of the road's own
# XDG data home, which record the paths). LibreOffice's CSV of the workbook
# shows each goods row followed by its order rows, no placeholder left, the
# delete-marked row gone and the total below the grown rows; python-docx
# reads the document's table with a lettered row per goods and no comment
# left. The workbook's title is a parameter entered in the parameters
# dialog; it is saved for the user and the record and comes back at the
# next "Печать". Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue template-print "$@"
fail() { road_fail template-print "$@"; }

viewerStub "$sheetType" "$documentType"

startAndLogin admin || fail "no main window"

# The rows of a window's tree or list with their check marks: "name<TAB>1"
# for a ticked row, "name<TAB>0" for the others.
checkedRows() { ui checked -w "$1" -t 10; }
# Waits until the rows' marks are $2 (the marks of the rows joined: "111").
waitChecked() {  # window pattern, marks
  local i marks=""
  for ((i = 0; i < waitPolls; i++)); do
    marks="$(checkedRows "$1" | cut -f2 | tr -d '\n')"
    [ "$marks" = "$2" ] && return 0
    sleep 0.25
  done
  fail "the marks of the templates are $marks, not $2: $(checkedRows "$1" | tr '\t\n' '=;')"
}

# ---- "Справочники → Склады", the row "Склад №2", "Изменить" ----------------------
menu "Справочники" "Склады" || fail "no menu element Справочники → Склады"
ui wait-window "^Склады$" -t 20 >/dev/null || fail "no stores list: $(windows)"
row="$(ui cells -w "^Склады$" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Склад №2" { print NR - 1; exit }')"
[ -n "$row" ] || fail "the stores list has no Склад №2: $(ui cells -w "^Склады$" ТаблицаСправочника | tr '\t\n' ' ;')"
shot "template-print-stores"
ui click-cell -w "^Склады$" "$row" 0 ТаблицаСправочника || fail "no row of Склад №2"
ui press -w "^Склады$" Изменить || fail "no command Изменить on the stores list"
R="^Склады: Склад №2"
ui wait-window "$R" -t 20 >/dev/null || fail "no form of the store record: $(windows)"
ui find -w "$R" Печать >/dev/null || fail "the store's form has no Печать"
shot "template-print-record"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes before printing: $(errorBoxesSince 0)"

# ---- "Печать": both templates ------------------------------------------------------
C="^Выбор отчетов для печати$"
P="^Параметры шаблона$"
ui press -w "$R" Печать || fail "no command Печать on the store's form"
ui wait-window "$C" -t 20 >/dev/null || fail "\"Печать\" asked for no template: $(windows)"
shot "template-print-choice"
# "Выбрать все" ticked (Space ticks it and with it both templates), then OK.
ui click-cell -w "$C" 0 0 || fail "no row Выбрать все"
xdotool key space
waitChecked "$C" 111
shot "template-print-chosen"
ui press -w "$C" OK || fail "no button OK in the template choice"
# The workbook's parameter: its title, entered in the parameters dialog.
ui wait-window "$P" -t 20 >/dev/null || fail "no parameters dialog: $(windows)"
shot "template-print-params"
ui focus -w "$P" "baseFieldFrame for Заголовок" || fail "no field Заголовок in the parameters dialog"
xdotool key ctrl+a
# Cyrillic typed by xdotool loses letters on Xvfb: the title is pasted.
pasteText "Остатки на сегодня"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui text -w "$P" "baseFieldFrame for Заголовок")" = "Остатки на сегодня" ] && break
  sleep 0.25
done
[ "$(ui text -w "$P" "baseFieldFrame for Заголовок")" = "Остатки на сегодня" ] || fail "the title field does not hold the pasted title"
ui press -w "$P" Сформировать || fail "no button Сформировать"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(opened)" -ge 2 ] && break
  sleep 0.25
done
shot "template-print-after"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes while printing: $(errorBoxesSince 0)"
book="$(grep '\.xlsx$' "$tmp/opened.txt" | head -n1 || true)"
document="$(grep '\.docx$' "$tmp/opened.txt" | head -n1 || true)"
[ -n "$book" ] || fail "no workbook was opened: $(cat "$tmp/opened.txt" 2>/dev/null)"
[ -n "$document" ] || fail "no document was opened: $(cat "$tmp/opened.txt" 2>/dev/null)"
[ -s "$book" ] || fail "the workbook $book is empty or missing"

# ---- what LibreOffice reads in it ---------------------------------------------------
mkdir -p "$tmp/csv"
HOME="$tmp" soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 --outdir "$tmp/csv" "$book" \
  >/dev/null 2>&1 || fail "LibreOffice did not convert the workbook"
csv="$tmp/csv/$(basename "${book%.xlsx}").csv"
[ -s "$csv" ] || fail "no CSV of the workbook"
cp "$csv" "$shots/template-print.csv" 2>/dev/null || true
expected='Остатки на сегодня: Склад №2,,,
Товар,Количество,Заказ,В заказе
Кофе молотый,5,,
    заказ,,З-0001,2
Чай чёрный,10,,
    заказ,,З-0001,10
Итого,15,,'
actual="$(sed 's/\r$//' "$csv")"
[ "$actual" = "$expected" ] || fail "the workbook's rows differ:
$actual"
grep -q '#{' "$csv" && fail "a placeholder is left: $(grep '#{' "$csv")"
[ "$(sql "SELECT count(*) FROM s_content.dict_template_user_values WHERE dict_alias = 'Склады' AND user_id = 1 AND saved_values LIKE '%Остатки на сегодня%'")" = 1 ] \
  || fail "the entered title was not saved: $(sql 'SELECT saved_values FROM s_content.dict_template_user_values')"

# ---- what python-docx reads in the document ------------------------------------------
words="$(/usr/bin/python3 "$src/tests/zvtemplatefiller/readdocx.py" "$document")" || fail "python-docx did not read the document"
printf '%s\n' "$words" > "$shots/template-print-docx.txt"
expectedWords='p Карточка склада: Склад №2
row №|Товар|Количество
row А|Кофе молотый|5
row Б|Чай чёрный|10
p Составлено программой.
comment marks 0
comments 0
checked 0'
[ "$words" = "$expectedWords" ] || fail "the document's text differs:
$words"
# ---- "Печать" again: the title entered last comes back ------------------------------
: > "$tmp/opened.txt"
ui press -w "$R" Печать || fail "no command Печать on the store's form the second time"
ui wait-window "$C" -t 20 >/dev/null || fail "\"Печать\" asked for no template the second time: $(windows)"
# The workbook alone: the row under "Выбрать все".
ui click-cell -w "$C" 1 0 || fail "no row of the workbook's template"
xdotool key space
waitChecked "$C" 010
shot "template-print-chosen-again"
ui press -w "$C" OK || fail "no button OK in the template choice the second time"
ui wait-window "$P" -t 20 >/dev/null || fail "no parameters dialog the second time: $(windows)"
shot "template-print-params-again"
ui press -w "$P" Сформировать || fail "no button Сформировать the second time"
for ((i = 0; i < waitPolls; i++)); do
  [ -s "$tmp/opened.txt" ] && break
  sleep 0.25
done
again="$(head -n1 "$tmp/opened.txt" 2>/dev/null || true)"
[ -n "$again" ] || fail "the second workbook was not opened"
rm -rf "$tmp/csv2"; mkdir -p "$tmp/csv2"
HOME="$tmp" soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 --outdir "$tmp/csv2" "$again" \
  >/dev/null 2>&1 || fail "LibreOffice did not convert the second workbook"
head -n1 "$tmp/csv2/$(basename "${again%.xlsx}").csv" | grepAll '^Остатки на сегодня: Склад №2' \
  || fail "the saved title did not come back: $(head -n1 "$tmp/csv2/"*.csv)"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes: $(errorBoxesSince 0)"
alive || fail "the program is gone"
echo "template print road passed"
