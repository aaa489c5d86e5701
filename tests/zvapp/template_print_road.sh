#!/usr/bin/env bash
# An office template as the print form of a dictionary, in the desktop
# program on a real X screen, as the administrator: "Справочники → Склады",
# the record "Склад №2" (the list's first row), "Печать": the template executor fills the
# asks which of the store's two print forms to fill ("Выбрать все"): the
# template executor fills the demo's xlsx template "Остатки склада" and
# docx template "Карточка склада" and opens both through fileopener in the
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

# The desktop's program for xlsx workbooks: a stub that writes down what it
# opens.
mkdir -p "$XDG_DATA_HOME/applications" "$tmp/stub"
cat > "$tmp/stub/sheetviewer" <<STUB
#!/bin/sh
printf '%s\\n' "\$1" >> "$tmp/opened.txt"
STUB
chmod 755 "$tmp/stub/sheetviewer"
printf '[Desktop Entry]\nType=Application\nName=Sheet stub\nExec=%s %%f\nMimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n' \
  "$tmp/stub/sheetviewer" > "$XDG_DATA_HOME/applications/zvsheetstub.desktop"
printf '[Desktop Entry]\nType=Application\nName=Document stub\nExec=%s %%f\nMimeType=application/vnd.openxmlformats-officedocument.wordprocessingml.document;\n' \
  "$tmp/stub/sheetviewer" > "$XDG_DATA_HOME/applications/zvdocstub.desktop"
printf '[Default Applications]\napplication/vnd.openxmlformats-officedocument.spreadsheetml.sheet=zvsheetstub.desktop\napplication/vnd.openxmlformats-officedocument.wordprocessingml.document=zvdocstub.desktop\n' \
  > "$XDG_DATA_HOME/applications/defaults.list"

startAndLogin admin || fail "no main window"

# ---- "Справочники → Склады", the first row ("Склад №2"), "Изменить" ----------------
menu 105 94
waitWindow "^Склады$" 20 || fail "no stores list: $(windows)"
stores=$wid
sleep 1.5
shot "template-print-stores"
focusWindow "$stores"
xdotool mousemove --window "$stores" 600 113 click 1; sleep 0.5
xdotool mousemove --window "$stores" 130 18 click 1
waitWindow "^Склады: Склад №2" 20 || fail "no form of the store record: $(windows)"
record=$wid
sleep 1.5
shot "template-print-record"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes before printing: $(errorBoxesSince 0)"

# ---- "Печать": both templates ------------------------------------------------------
focusWindow "$record"
xdotool mousemove --window "$record" 532 14 click 1
waitWindow "^Выбор отчетов для печати$" 20 || fail "\"Печать\" asked for no template: $(windows)"
choice=$wid
sleep 1
shot "template-print-choice"
focusWindow "$choice"
# "Выбрать все" ticked (Space ticks it and with it both templates), then OK.
# The list takes the focus by a click below its rows; Home is its first row.
xdotool mousemove --window "$choice" 150 300 click 1; sleep 0.4
xdotool key Home; sleep 0.3
xdotool key space; sleep 0.5
shot "template-print-chosen"
xdotool key Return
# The workbook's parameter: its title, entered in the parameters dialog
# (the dialog stands at a fixed place of the screen: its field "Заголовок"
# and its button "Сформировать").
waitWindow "^Параметры шаблона$" 20 || fail "no parameters dialog: $(windows)"
sleep 1
shot "template-print-params"
xdotool mousemove 731 557 click 1; sleep 0.3
xdotool key ctrl+a; sleep 0.2
# Cyrillic typed by xdotool loses letters on Xvfb: the title is pasted.
printf '%s' "Остатки на сегодня" | xclip -selection clipboard -i
xdotool key ctrl+v; sleep 0.4
xdotool mousemove 429 438 click 1
for ((i = 0; i < 120; i++)); do
  [ "$(wc -l < "$tmp/opened.txt" 2>/dev/null || echo 0)" -ge 2 ] && break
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
expected='Остатки на сегодня: Склад №2,,
Товар,Количество,Заказ
Кофе молотый,5,
    заказ,2,З-0001
Чай чёрный,10,
    заказ,10,З-0001
Итого,27,'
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
focusWindow "$record"
xdotool mousemove --window "$record" 532 14 click 1
waitWindow "^Выбор отчетов для печати$" 20 || fail "\"Печать\" asked for no template the second time: $(windows)"
sleep 1
focusWindow "$wid"
# The workbook alone: the row under "Выбрать все".
xdotool mousemove --window "$wid" 150 300 click 1; sleep 0.4
xdotool key Home; sleep 0.3
xdotool key Down; sleep 0.3
xdotool key space; sleep 0.4
shot "template-print-chosen-again"
xdotool key Return
waitWindow "^Параметры шаблона$" 20 || fail "no parameters dialog the second time: $(windows)"
sleep 1
shot "template-print-params-again"
xdotool mousemove 429 438 click 1
for ((i = 0; i < 120; i++)); do
  [ -s "$tmp/opened.txt" ] && break
  sleep 0.25
done
again="$(head -n1 "$tmp/opened.txt" 2>/dev/null || true)"
[ -n "$again" ] || fail "the second workbook was not opened"
rm -rf "$tmp/csv2"; mkdir -p "$tmp/csv2"
HOME="$tmp" soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 --outdir "$tmp/csv2" "$again" \
  >/dev/null 2>&1 || fail "LibreOffice did not convert the second workbook"
head -n1 "$tmp/csv2/$(basename "${again%.xlsx}").csv" | grep -q '^Остатки на сегодня: Склад №2' \
  || fail "the saved title did not come back: $(head -n1 "$tmp/csv2/"*.csv)"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes: $(errorBoxesSince 0)"
alive || fail "the program is gone"
echo "template print road passed"
