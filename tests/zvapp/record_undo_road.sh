#!/usr/bin/env bash
# A store's record form on a real X screen, as the administrator: opened
# from "Справочники → Склады" with "Изменить", it holds no change, so
# "Отменить" and "Вернуть" are disabled; a typed name enables "Отменить"
# (not "Вернуть"), "Отменить" brings the stored name back and enables
# "Вернуть". The title names the stored record, with no "*" until the name
# is typed; then it carries the mark of unsaved changes, lost again once
# every change is undone, and the form then closes without asking to save
# (a new record's mark, "Новая запись*", "Добавить" shows). Nothing is
# stored (psql).
# Screenshots go to <build>/test-screenshots (record-undo-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue record-undo "$@"
fail() { road_fail record-undo "$@"; }

stores="^Склады$"
form="^Склады: "
# The state of a command of the record form: "enabled", "disabled" or
# "missing".
commandState() {  # name
  local line
  line="$(ui dump -w "$form" 2>/dev/null | grep "push button '$1' \[" | head -n1)"
  [ -n "$line" ] || { echo missing; return; }
  case "$line" in *enabled*) echo enabled ;; *) echo disabled ;; esac
}
statesAre() {  # undo redo
  [ "$(commandState Отменить)" = "$1" ] && [ "$(commandState Вернуть)" = "$2" ]
}
# The store's title carries the mark of unsaved changes.
titleMarked() { windows | tr '|' '\n' | grep "^Склады: " | grepAll -F "*"; }
states() { echo "Отменить $(commandState Отменить), Вернуть $(commandState Вернуть)"; }

startAndLogin admin || fail "no login or main window for the administrator"
name="$(sql "SELECT name FROM s_content.dict_stores ORDER BY id LIMIT 1")"
[ -n "$name" ] || fail "the demo has no store"
all="SELECT string_agg(name, ',' ORDER BY id) FROM s_content.dict_stores"
before="$(sql "$all")"
menu "Справочники" "Склады" || fail "no menu element Справочники → Склады"
ui wait-window "$stores" -t 30 >/dev/null || fail "the stores did not open: $(windows)"
ui cells -w "$stores" ТаблицаСправочника -t 30 | grepAll -F "$name" || fail "the list does not show the store $name"
ui click-cell -w "$stores" 0 0 ТаблицаСправочника || fail "no first row of the stores"
ui press -w "$stores" Изменить || fail "no command Изменить on the stores"
ui wait-window "$form" -t 30 >/dev/null || fail "no record form for the store: $(windows)"
boxes0="$(boxCount)"
waitUntil 10 statesAre disabled disabled || fail "the record just opened offers $(states)"
titleMarked && fail "the stored record's title has a '*' before any change: $(windows)"
shot "record-undo-opened"

ui focus -w "$form" baseFieldFrame_Наименование || fail "no name field on the record form"
xdotool key ctrl+a
xdotool type --delay 60 "Sklad Undo 1"
xdotool key Tab
waitUntil 10 statesAre enabled disabled || fail "after typing the form offers $(states)"
waitUntil 10 titleMarked || fail "the changed stored record's title has no '*': $(windows)"
shot "record-undo-typed"
# Typing reports its first key at once and the rest later: two changes at
# most, undone one by one.
for ((n = 0; n < 4; n++)); do
  [ "$(commandState Отменить)" = enabled ] || break
  ui press -w "$form" -r "push button" Отменить || fail "Отменить takes no press"
  sleep 0.5
done
waitUntil 10 statesAre disabled enabled || fail "after Отменить the form offers $(states)"
ui text -w "$form" baseFieldFrame_Наименование -t 5 | grepAll -xF "$name" \
  || fail "Отменить did not bring back '$name': $(ui text -w "$form" baseFieldFrame_Наименование -t 5)"
[ "$(sql "$all")" = "$before" ] || fail "the stores changed: $(sql "$all") (before $before)"
# Every change undone: the title loses its mark and the form closes by its
# close button without asking to save.
titleUnmarked() { ! titleMarked; }
waitUntil 10 titleUnmarked || fail "the title keeps its '*' with every change undone: $(windows)"
boxes1="$(boxCount)"
ui close "$form" -t 10 >/dev/null 2>&1
if [ "$(boxCount)" != "$boxes1" ]; then
  asked="$(tail -n +"$((boxes1 + 1))" "$tmp/boxes.log" | tr '\t\n' ' ;')"
  shot "record-undo-asked"
  closeAnswering "$form"
  fail "closing the form with every change undone asks: $asked"
fi
windowGone "$form" || fail "the form with every change undone did not close: $(windows)"

# A new record's title carries the mark.
ui press -w "$stores" Добавить || fail "no command Добавить on the stores"
ui wait-window "Новая запись\\*" -t 30 >/dev/null || fail "the new record's title has no 'Новая запись*': $(windows)"
form="Новая запись"
waitUntil 10 statesAre disabled disabled || fail "the new record offers $(states)"
closeAnswering "$form"
noErrorBoxesSince "$boxes0" "the store's form"
[ "$(sql "$all")" = "$before" ] || fail "the stores changed: $(sql "$all") (before $before)"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
