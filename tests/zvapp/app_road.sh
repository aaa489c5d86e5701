#!/usr/bin/env bash
# The desktop program's road on a real X screen: scripts/run.sh makes its
# own cluster and demo database in a temporary directory and starts zvapp;
# the login window takes the demo user typed with xdotool; the main window
# is titled with the project and the user and its session is a row among the
# active users; the menu opens the demo dictionary "Склады", a record is
# edited and saved and the change is in PostgreSQL; "Файл" → "Завершение
# работы" and the exit question end the program with status 0 and the row
# gone. Screenshots go to <build>/test-screenshots (zvapp-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue road "$@"
fail() { echo "FAIL: $*" >&2; echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true; exit 1; }

startAndLogin admin || fail "no login or main window"
shot "zvapp-main"
case "$(xdotool getwindowname "$main" 2>/dev/null)" in
  "Демонстрационный проект"*", пользователь - admin") ;;
  *) fail "the main window is not titled with the project and the user: $(xdotool getwindowname "$main")" ;;
esac
rows="$(sql "SELECT count(*) FROM s_content.dict_active_users")"
[ "$rows" = 1 ] || fail "active users while running: $rows"

# The menu "Справочники" lists the demo dictionaries; "Склады" opens the
# dictionary's list, "Изменить" the form of its record. A new name, Escape
# and "Да" to the save question store it: the change is in PostgreSQL.
ui menu-items -w "$mainTitle" Справочники | grepAll -x "Склады" || fail "the menu Справочники has no Склады"
menu "Справочники" "Склады" || fail "no menu element Справочники → Склады"
ui wait-window "^Склады$" -t 30 >/dev/null || fail "the menu did not open the dictionary Склады"
before="$(sql "SELECT name FROM s_content.dict_stores ORDER BY id LIMIT 1")"
[ -n "$before" ] || fail "no store in the demo database"
ui cells -w "^Склады$" ТаблицаСправочника -t 30 | grepAll -F "$before" || fail "the list does not show the store $before"
shot "zvapp-dictionary"
ui press -w "^Склады$" Изменить || fail "no command Изменить on the list"
ui wait-window "^Склады: " -t 30 >/dev/null || fail "no record form for the store"
ui focus -w "^Склады: " baseFieldFrame_Наименование || fail "no name field on the record form"
xdotool key ctrl+a
xdotool type --delay 60 "Sklad Lesnoy 7"
ui text -w "^Склады: " baseFieldFrame_Наименование -t 5 | grepAll -x "Sklad Lesnoy 7" || fail "the name field does not hold the typed name"
shot "zvapp-record"
xdotool key Escape
ui wait-window "^Внимание$" -t 15 >/dev/null || fail "no save question for the edited record"
shot "zvapp-save-question"
ui press -w "^Внимание$" Да || fail "no button Да on the save question"
saved=""
for ((i = 0; i < waitPolls; i++)); do
  saved="$(sql "SELECT name FROM s_content.dict_stores ORDER BY id LIMIT 1")"
  [ "$saved" = "Sklad Lesnoy 7" ] && break
  sleep 0.25
done
[ "$saved" = "Sklad Lesnoy 7" ] || fail "the edited store was not saved: '$saved' (before '$before')"
ui cells -w "^Склады$" ТаблицаСправочника -t 5 >/dev/null
shot "zvapp-dictionary-saved"

# "Файл" → "Завершение работы", and the exit question agreed to.
stopProgram "zvapp-exit-question"
[ "$exitStatus" = killed ] && fail "the program did not end after the exit question"
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
rows="$(sql "SELECT count(*) FROM s_content.dict_active_users")"
[ "$rows" = 0 ] || fail "active users after exit: $rows"
echo "PASS"
