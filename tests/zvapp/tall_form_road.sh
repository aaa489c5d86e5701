#!/usr/bin/env bash
# A record form taller than its window, on a real X screen, as the
# administrator: "Сервис → Каталог классификаторов", the record "Виды
# продукции" (the demo's tallest form: two command bars over its fields and
# part tables) in a window made low. Its fields scroll while both command
# bars stay where they are: "Сохранить и закрыть" and "Дубликаты"
# keep their places as the form scrolls to its end, the full name field moves
# away, and "Сохранить" still saves (psql). Before, the bars scrolled away
# with the fields. Screenshots go to <build>/test-screenshots (tall-form-*).
# Runs itself under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue tallform "$@"
fail() { road_fail tall-form "$@"; }

list="^Каталог классификаторов$"
V="^Каталог классификаторов: Виды продукции\*?$"
startAndLogin admin || fail "no login or main window"
boxes0="$(boxCount)"
read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Каталог классификаторов")"
[ -n "${itemIndex:-}" ] || fail "no \"Сервис → Каталог классификаторов\""
openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Сервис → Каталог классификаторов"
ui wait-window "$list" -t 30 >/dev/null || fail "the catalogue did not open: $(windows)"
row=""
for ((i = 0; i < waitPolls; i++)); do
  row="$(ui cells -w "$list" ТаблицаСправочника -t 10 | awk -F'\t' '$3 == "Виды продукции" { print NR - 1; exit }')"
  [ -n "$row" ] && break
  sleep 0.25
done
[ -n "$row" ] || fail "the catalogue does not list Виды продукции"
ui click-cell -w "$list" "$row" 2 ТаблицаСправочника || fail "no row of Виды продукции"
ui press -w "$list" Изменить || fail "no command Изменить on the catalogue"
ui wait-window "$V" -t 30 >/dev/null || fail "the record did not open: $(windows)"
ui find -w "$V" baseFieldFrame_НаименованиеПолное -t 20 >/dev/null || fail "no field of the full name"

# The window made low: the form scrolls.
formWindow="$(xdotool search --onlyvisible --name "Виды продукции" | tail -n1)"
[ -n "$formWindow" ] || fail "no X window of the record"
xdotool windowmove "$formWindow" 0 0 windowsize "$formWindow" 1000 360 2>/dev/null || true
place() { ui place -w "$V" "$@" -t 10; }
top="$(place baseFieldFrame_НаименованиеПолное)" || fail "no field of the full name"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(place baseFieldFrame_НаименованиеПолное)" = "$top" ] && break
  top="$(place baseFieldFrame_НаименованиеПолное)"
  sleep 0.25
done
save="$(place "Сохранить и закрыть")" || fail "no button Сохранить и закрыть"
duplicates="$(place "Дубликаты")" || fail "no button Дубликаты"
shot "tall-form-top"

# To the end of the form: its scroll bar at its maximum.
ui set-value -w "$V" -r "scroll bar" -i -1 "~." max >/dev/null 2>&1 \
  || ui set-value -w "$V" -r "scroll bar" -i -1 "" max >/dev/null \
  || fail "no scroll bar on the low form: $(ui dump -w "$V" 2>&1 | grep -c 'scroll bar') scroll bars"
moved=""
for ((i = 0; i < waitPolls; i++)); do
  moved="$(place baseFieldFrame_НаименованиеПолное 2>/dev/null)"
  [ "$moved" != "$top" ] && break
  sleep 0.25
done
[ "$moved" != "$top" ] || fail "the fields did not scroll (the full name field stays at $top)"
shot "tall-form-scrolled"
[ "$(place "Сохранить и закрыть")" = "$save" ] \
  || fail "the command bar scrolled away: Сохранить и закрыть at $(place "Сохранить и закрыть"), was $save"
[ "$(place "Дубликаты")" = "$duplicates" ] \
  || fail "the classifier's command bar scrolled away: at $(place "Дубликаты"), was $duplicates"

# The bar still works at the end of the form: a changed full name saved.
ui focus -w "$V" baseFieldFrame_НаименованиеПолное || fail "no field of the full name"
xdotool key ctrl+a
pasteText "Классификатор видов продукции (низкое окно)"
xdotool key Tab
ui press -w "$V" Сохранить || fail "no button Сохранить"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(sql "SELECT full_name FROM s_content.dict_classifiers WHERE id = 7300")" = "Классификатор видов продукции (низкое окно)" ] && break
  sleep 0.25
done
[ "$(sql "SELECT full_name FROM s_content.dict_classifiers WHERE id = 7300")" = "Классификатор видов продукции (низкое окно)" ] \
  || fail "Сохранить did not store the full name"
shot "tall-form-saved"
noErrorBoxesSince "$boxes0" "error boxes on the tall form"
closeWindow "$V" || fail "the record did not close"
alive || fail "the program ended"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "tall form road: ok"
