#!/usr/bin/env bash
# An office template filled where no program is set up to open its kind of
# file, in the desktop program on a real X screen, as the administrator and
# as the storekeeper: "Справочники → Склады", the record "Склад №2",
# "Печать", both print forms ("Выбрать все"), "Сформировать". The desktop of
# the road's own XDG data home has no program for workbooks or documents
# (no desktop entry, no mailcap entry, no browser): each of the two files
# gets its box "Не удалось открыть файл" saying in Russian why (no program
# is set up for files of the type; no English words of xdg-open), the same
# for the workbook and the document, each with "Сохранить как…", which
# copies the file where the file dialog says (the copy is the filled file:
# python reads the workbook's and the document's XML). Screenshots go to
# <build>/test-screenshots (template-open-*).
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue template-open "$@"
fail() { road_fail template-open "$@"; }
# No program of the machine stands in: no mailcap entries, no browser.
: > "$tmp/mailcap"
export MAILCAPS="$tmp/mailcap" BROWSER=""
mkdir -p "$XDG_DATA_HOME/applications" "$tmp/saved"
B="^Не удалось открыть файл$"


printedAs() {  # user
  local user="$1" R="^Склады: Склад №2" C="^Выбор отчетов для печати$" P="^Параметры шаблона$" row i
  startAndLogin "$user" || fail "$user: no main window"
  local since; since="$(boxCount)"
  menu "Справочники" "Склады" || fail "$user: no menu element Справочники → Склады"
  ui wait-window "^Склады$" -t 20 >/dev/null || fail "$user: no stores list: $(windows)"
  row="$(ui cells -w "^Склады$" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Склад №2" { print NR - 1; exit }')"
  [ -n "$row" ] || fail "$user: the stores list has no Склад №2"
  ui click-cell -w "^Склады$" "$row" 0 ТаблицаСправочника || fail "$user: no row of Склад №2"
  ui press -w "^Склады$" "~^(Изменить|Просмотр)$" || fail "$user: no command to open the store"
  ui wait-window "$R" -t 20 >/dev/null || fail "$user: no form of the store record: $(windows)"
  ui press -w "$R" Печать || fail "$user: no command Печать on the store's form"
  ui wait-window "$C" -t 20 >/dev/null || fail "$user: \"Печать\" asked for no template: $(windows)"
  ui click-cell -w "$C" 0 0 || fail "$user: no row Выбрать все"
  xdotool key space
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(ui checked -w "$C" -t 10 | cut -f2 | tr -d '\n')" = 111 ] && break
    sleep 0.25
  done
  ui press -w "$C" OK || fail "$user: no button OK in the template choice"
  ui wait-window "$P" -t 20 >/dev/null || fail "$user: no parameters dialog: $(windows)"
  ui press -w "$P" Сформировать || fail "$user: no button Сформировать"

  # One box per file, one after the other: the workbook's, the document's.
  local kinds=""
  for n in 1 2; do
    ui wait-window "$B" -t 60 >/dev/null || fail "$user: box $n of the files not opened did not come: $(windows); boxes: $(tail -n +"$((since + 1))" "$tmp/boxes.log" | boxSummary)"
    shot "template-open-$user-box$n"
    local text; text="$(tail -n 1 "$tmp/boxes.log")"
    echo "$user: box $n: $(printf '%s' "$text" | cut -f3,4 | tr '\t' ' ')"
    case "$text" in
      *"не настроена программа для открытия файлов типа .xlsx"*) kind=xlsx ;;
      *"не настроена программа для открытия файлов типа .docx"*) kind=docx ;;
      *) fail "$user: box $n does not say why in Russian: $text" ;;
    esac
    printf '%s' "$text" | grepAll -i "xdg-open\|no method\|available" && fail "$user: box $n shows the opener's own words: $text"
    kinds="$kinds $kind"
    ui press -w "$B" "Сохранить как…" || fail "$user: no button Сохранить как… in box $n"
    fileDialog "^Сохранить как$" "$tmp/saved/$user.$kind"
    for ((i = 0; i < waitPolls; i++)); do
      [ -s "$tmp/saved/$user.$kind" ] && break
      sleep 0.25
    done
    [ -s "$tmp/saved/$user.$kind" ] || fail "$user: Сохранить как… wrote no $tmp/saved/$user.$kind"
  done
  [ "$(echo $kinds | tr ' ' '\n' | sort | tr '\n' ' ')" = "docx xlsx " ] || fail "$user: the boxes were for$kinds, not for the workbook and the document"
  # The storekeeper sees the stock of one organization's orders only: his
  # workbook of Склад №2 has the header and no goods rows.
  /usr/bin/python3 - "$tmp/saved/$user.xlsx" "$tmp/saved/$user.docx" "$user" <<'PY' || fail "$user: the saved copies are not the filled files"
import sys, zipfile
book = zipfile.ZipFile(sys.argv[1])
strings = book.read("xl/sharedStrings.xml").decode("utf-8") if "xl/sharedStrings.xml" in book.namelist() else ""
sheet = book.read("xl/worksheets/sheet1.xml").decode("utf-8")
assert "Товар" in strings + sheet, "the workbook has no header"
assert sys.argv[3] != "admin" or "Чай чёрный" in strings + sheet, "the workbook has no goods row"
assert "#{" not in strings + sheet, "a placeholder is left in the workbook"
document = zipfile.ZipFile(sys.argv[2]).read("word/document.xml").decode("utf-8")
assert "Склад №2" in document, "the document does not name the store"
print("saved copies hold the filled workbook and document")
PY
  ui wait-gone "$B" -t 10 || fail "$user: a box stayed open"
  [ -z "$(errorBoxesSince "$since" | grep -v "Не удалось открыть файл" || true)" ] \
    || fail "$user: other error boxes: $(errorBoxesSince "$since" | boxSummary)"
  grep -q "GuiHelper::shellreveal failed" "$tmp/app.log" || echo "$user: (the opener's output is not in the program's log)"
  stopProgram
}

printedAs admin
printedAs storekeeper
echo "template open road passed"
