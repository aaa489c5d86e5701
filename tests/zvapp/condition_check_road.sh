#!/usr/bin/env bash
# The condition editor of "Сервис → Настройки форм" in the desktop program on
# a real X screen, as the administrator: the record "Форма требования к
# остатку", "Условие отбора" → "Выбрать" opens the query constructor with
# the stored condition "Склады.Наименование != ''"; "Проверить" answers its
# rows with no error (the condition checked as the where part of a query
# over Склады, not refused as a whole query); a condition naming a field
# that does not exist is refused by "Проверить" and "Принять" alike, and the
# constructor stays open; a union after a comment (whose brackets once
# closed the condition's own) and an operator without its value are refused
# by "Проверить" with their causes; the condition with one more term is accepted, comes
# back into the field and is stored by "Сохранить" (psql). Screenshots go to
# <build>/test-screenshots (condition-check-*). Runs itself on an X screen
# of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue conditioncheck "$@"
fail() { road_fail condition-check "$@"; }

road_web_pages
startAndLogin admin || fail "no login or main window"
boxes0="$(boxCount)"
menu "Сервис" "Настройки форм" || fail "no menu element Сервис → Настройки форм"
L="^Настройки форм$"
ui wait-window "$L" -t 30 >/dev/null || fail "the form settings did not open: $(windows)"
ui cells -w "$L" ТаблицаСправочника -t 20 | grepAll "Форма требования к остатку" || fail "the list has no record"
ui click-cell -w "$L" 0 0 ТаблицаСправочника || fail "no row of the record"
ui press -w "$L" Изменить || fail "no command Изменить on the form settings"
R="Форма требования к остатку"
ui wait-window "$R" -t 30 >/dev/null || fail "the record did not open: $(windows)"
ui find -w "$R" -r "push button" Настроить -t 20 >/dev/null || fail "the record is not shown whole"

ui press -w "$R" -r "push button" -i 1 "Выбрать" || fail "no button Выбрать of the query condition"
K="^Конструктор запроса$"
ui wait-window "$K" -t 30 >/dev/null || fail "the query condition opened no constructor: $(windows)"
waitPage queryMaster "document.getElementById('query').value == \"Склады.Наименование != ''\"" \
  "the constructor does not show the stored condition"

# "Проверить" on the stored condition: its rows, no error.
pageClick queryMaster "#check" "$K"
waitPage queryMaster "document.getElementById('answer').textContent.indexOf('Строк: ') == 0" "the check gave no answer"
shot "condition-check-checked"
error="$(pageEval queryMaster "document.getElementById('error').textContent")"
[ -z "$error" ] || fail "the stored condition is refused: $error"
rows="$(pageEval queryMaster "document.getElementById('answer').textContent.split('\n')[0]")"
[ "$rows" != "Строк: 0" ] || fail "the check of the condition found no rows"

# A field that does not exist: refused by the check and by the accept.
pageEval queryMaster "(function () { document.getElementById('query').value = 'Склады.НетТакогоПоля = 1'; return 1; })()" >/dev/null
pageClick queryMaster "#check" "$K"
waitPage queryMaster "document.getElementById('error').textContent.indexOf('Текст условия не разобран') == 0" \
  "the check of a wrong condition says nothing"
pageClick queryMaster "#accept" "$K"
sleep 1
ui find -w "$K" -p 2 >/dev/null 2>&1 || [ -n "$(xdotool search --onlyvisible --name "$K" 2>/dev/null)" ] \
  || fail "the constructor closed on a wrong condition"
shot "condition-check-refused"

# A refusal names its cause: a union after a comment whose brackets would
# have closed the condition's own, an operator without its value.
refusedFor() {
  local condition="$1" reason="$2" name="$3"
  pageEval queryMaster "(function () { document.getElementById('error').textContent = ''; document.getElementById('query').value = '$condition'; return 1; })()" >/dev/null
  pageClick queryMaster "#check" "$K"
  waitPage queryMaster "document.getElementById('error').textContent.indexOf('Текст условия не разобран') == 0" \
    "the check of \"$condition\" says nothing"
  local error
  error="$(pageEval queryMaster "document.getElementById('error').textContent")"
  case "$error" in
    *"$reason"*) ;;
    *) fail "the check of \"$condition\" gives no cause \"$reason\": $error" ;;
  esac
  shot "condition-check-$name"
}
refusedFor "Склады.Код > 0 --(\\n) UNION SELECT Пользователи.Код AS Код FROM Пользователи AS Пользователи WHERE (1=1 --)" \
  "продолжение запроса («UNION»)" union-after-comment
refusedFor "Склады.Наименование = " "после «=» не задано значение" missing-value

# The condition with one more term: accepted, in the field, stored.
accepted="Склады.Наименование != '' AND Склады.Код > 0"
pageEval queryMaster "(function () { document.getElementById('query').value = \"$accepted\"; return 1; })()" >/dev/null
pageClick queryMaster "#accept" "$K"
ui wait-gone "$K" -t 20 || fail "the constructor did not close on accept: $(pageEval queryMaster "document.getElementById('error').textContent")"
ui press -w "$R" Сохранить || fail "no command Сохранить on the record"
waitSql "SELECT selection_condition FROM s_content.dict_form_settings WHERE id = 1" "$accepted" 20 \
  || fail "the accepted condition was not stored: $(sql "SELECT selection_condition FROM s_content.dict_form_settings WHERE id = 1")"
shot "condition-check-saved"
noErrorBoxesSince "$boxes0" "error boxes at the condition"
closeAnswering "$R" || fail "the record did not close"
closeWindow "$L" || fail "the form settings did not close"
stopProgram
echo "condition check road: ok"
