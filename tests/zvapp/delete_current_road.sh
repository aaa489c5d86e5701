#!/usr/bin/env bash
# Deleting in a long list on a real X screen, as the administrator:
# "Справочники" → "Организации" with 100,002 rows, a click on the first
# row, Ctrl+End to the last (the current row moves, the selection stays on
# the first row, off screen), "Удалить": the question names the last
# record ("Удалить запись «…»?"), and "Да" deletes that record; the first
# one stays (psql). Screenshots go to <build>/test-screenshots (delete-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue delete "$@"
fail() { road_fail delete "$@"; }

startAndLogin admin || fail "no login or main window"
sql "INSERT INTO s_content.dict_organizations (name, inn)
     SELECT 'Организация ' || lpad(g::text, 6, '0'), lpad(g::text, 10, '0') FROM generate_series(1, 100000) g" \
  >/dev/null || fail "the organisations were not added"
total="$(sql "SELECT count(*) FROM s_content.dict_organizations")"
[ "$total" = 100002 ] || fail "not 100,002 organisations: $total"
list="^Организации$"
menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
ui wait-window "$list" -t 30 >/dev/null || fail "the list did not open"
first="$(ui cells -w "$list" ТаблицаСправочника --rows 1 -t 30 | head -n1)"
[ -n "$first" ] || fail "the list shows no rows"
ui click-cell -w "$list" 0 0 ТаблицаСправочника || fail "no first row to click"
ui focus -w "$list" ТаблицаСправочника || fail "the list takes no focus"
xdotool key ctrl+End
last="$(sql "SELECT name FROM s_content.dict_organizations ORDER BY id DESC LIMIT 1")"
ui press -w "$list" Удалить || fail "no command Удалить"
ui wait-window "^(Вопрос|Подтверждение|Внимание)$" -t 20 >/dev/null || fail "no question before the delete: $(windows)"
shot "delete-question"
question="$(ui close-boxes --most 1 -t 20)" || fail "no question to answer"
shot "delete-done"
echo "question: $question"
name="$(printf '%s' "$question" | sed -n 's/.*Удалить запись «\(.*\)»?.*/\1/p' | head -n1)"
[ -n "$name" ] || fail "the question does not name the record: $question"
quoted="$(printf '%s' "$name" | sed "s/'/''/g")"
firstName="$(printf '%s' "$first" | tr '\t' '\n' | grep -m1 -F -x -f <(sql "SELECT name FROM s_content.dict_organizations"))"
[ -n "$firstName" ] || fail "the first row's name is not an organisation: $first"
[ "$name" != "$firstName" ] || fail "the question names the first row ($name), not the current one"
[ "$name" = "$last" ] || fail "the question names $name, not the last row $last"
left=""
for ((i = 0; i < waitPolls; i++)); do
  left="$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name = '$quoted'")"
  [ "$left" = 0 ] && break
  sleep 0.25
done
[ "$left" = 0 ] || fail "the named record $name was not deleted"
[ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name = '$(printf '%s' "$firstName" | sed "s/'/''/g")'")" = 1 ] \
  || fail "the first row $firstName was deleted"
[ "$(sql "SELECT count(*) FROM s_content.dict_organizations")" = 100001 ] || fail "not exactly one record deleted"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
