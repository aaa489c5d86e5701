#!/usr/bin/env bash
# Escape closes the program's windows, in the desktop program on a real X
# screen, as the administrator: the list "Справочники → Организации" (the
# keyboard in its table, then where the opened window put it); "Склад → Поставки", its
# list and the record "П-0001" opened from it (nothing changed: no save
# question); the exchange journal "Сервис → Обмен данными" and the three
# exchange windows "Выгрузка данных", "Быстрая выгрузка данных" and
# "Загрузка данных". No error box on the way. Screenshots go to
# <build>/test-screenshots (escape-close-*). Runs itself on an X screen of
# its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue escapeclose "$@"
fail() { road_fail "escape-close" "$@"; }

# Escape in the window $1 (the keys at the element $2 of it, the first
# table cell when $2 is empty); the window is gone within the deadline.
escapeCloses() {  # window pattern, element ("-": the keys where the window put them), what
  if [ "$2" = - ]; then
    waitWindow "$1" 10 && focusWindow "$wid"
  elif [ -n "$2" ]; then
    ui focus -w "$1" "$2" || fail "no element $2 in $3"
  else
    ui click-cell -w "$1" 0 0 ТаблицаСправочника || fail "no row in $3"
  fi
  xdotool key Escape
  ui wait-gone "$1" -t 15 || { shot "escape-close-stays"; fail "Escape did not close $3: $(windows)"; }
  echo "Escape closed $3"
}

startAndLogin admin || fail "no login or main window"
boxes0="$(boxCount)"

# ---- a list: the table has the keys, then the window as it opened ---------------------
menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
ui wait-window "^Организации$" -t 30 >/dev/null || fail "no list Организации: $(windows)"
ui cells -w "^Организации$" ТаблицаСправочника -t 30 >/dev/null || fail "the list shows no table"
shot "escape-close-list"
escapeCloses "^Организации$" "" "the list Организации (table)"
menu "Справочники" "Организации" || fail "no menu element Справочники → Организации the second time"
ui wait-window "^Организации$" -t 30 >/dev/null || fail "no list Организации the second time"
ui cells -w "^Организации$" ТаблицаСправочника -t 30 >/dev/null || fail "the list shows no table the second time"
escapeCloses "^Организации$" - "the list Организации (as opened)"

# ---- "Поставки": the list and a record of it ----------------------------------------
menu "Склад" "Поставки" || fail "no menu element Склад → Поставки"
ui wait-window "^Поставки$" -t 30 >/dev/null || fail "the deliveries did not open: $(windows)"
ui cell -w "^Поставки$" 0 0 ТаблицаСправочника -t 30 >/dev/null || fail "the deliveries show no row"
ui click-cell -w "^Поставки$" 0 0 ТаблицаСправочника || fail "no row 0 in the deliveries"
xdotool key Return
form="^Поставки: П-0001"
ui wait-window "$form" -t 30 >/dev/null || fail "the delivery did not open: $(windows)"
shot "escape-close-delivery"
waitWindow "$form" 10 && focusWindow "$wid"
questions0="$(boxCount)"
xdotool key Escape
ui wait-gone "$form" -t 15 || { shot "escape-close-stays"; fail "Escape did not close the delivery П-0001: $(windows) $(errorBoxText "$questions0")"; }
[ "$(boxCount)" = "$questions0" ] || fail "closing the unchanged delivery asked: $(errorBoxText "$questions0")"
echo "Escape closed the delivery П-0001"
escapeCloses "^Поставки$" "" "the deliveries' list"

# ---- the exchange: its journal and its three windows ------------------------------
openJournal
operation "Выгрузка данных" 0
shot "escape-close-export"
escapeCloses "^Выгрузка данных$" Справка "the window Выгрузка данных"
operation "Быстрая выгрузка данных" 1
escapeCloses "^Быстрая выгрузка данных$" Справка "the window Быстрая выгрузка данных"
operation "Загрузка данных" 2
escapeCloses "^Загрузка данных$" Справка "the window Загрузка данных"
ui find -w "$J" ТаблицаСправочника -t 10 >/dev/null || fail "the journal went with the exchange windows"
escapeCloses "$J" - "the exchange journal"

noErrorBoxesSince "$boxes0" "error boxes on the way"
alive || fail "the program ended"
stopProgram
echo "PASS"
