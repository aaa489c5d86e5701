#!/usr/bin/env bash
# "Сервис" → "Выгрузка метаданных" on a real X screen, as the administrator,
# and the session after it: the chooser's "Выгрузить" and the save dialog
# write the workbook; then "Параметры" shows the options and its
# "Сохранить" leaves the stored option values as they were (psql),
# "Функциональные возможности" shows the features, and "Справочники" →
# "Склады" (behind the feature "ИспользоватьСклады") opens without a
# refusal. Screenshots go to <build>/test-screenshots (export-*).
# Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue export "$@"
fail() { road_fail export "$@"; }

startAndLogin admin || fail "no login or main window"
sql "INSERT INTO s_content.reg_environment_values (user_id, serialized_values, is_style)
     VALUES (1, '{\"ПодписьВОтчетах\":\"Подпись до выгрузки\"}', false)" >/dev/null || fail "no stored option value"
values="SELECT string_agg(coalesce(user_id, 0) || ':' || is_style || ':' || serialized_values, ',' ORDER BY id)
          FROM s_content.reg_environment_values"
before="$(sql "$values")"
touch "$tmp/marker"
boxes0="$(boxCount)"

menu "Сервис" "Выгрузка метаданных" || fail "no menu element Сервис → Выгрузка метаданных"
ui wait-window "^Выбор объектов для выгрузки$" -t 30 >/dev/null || fail "no chooser: $(windows)"
shot "export-chooser"
ui press -w "^Выбор объектов для выгрузки$" Выгрузить || fail "no button Выгрузить"
ui wait-window "^Выберите путь к файлу$" -t 20 >/dev/null || fail "no save dialog: $(windows)"
shot "export-save-dialog"
ui press -w "^Выберите путь к файлу$" "~^(&?Сохранить|&?Save)$" || fail "no button to save in the dialog"
# The export runs on the GUI thread: its end is waited for in the box log
# (questions on the bus would only slow it down), then the box answered.
for ((i = 0; i < 600; i++)); do
  grep -q "Операция завершена" "$tmp/boxes.log" 2>/dev/null && break
  alive || fail "the program ended during the export"
  sleep 0.25
done
grep -q "Операция завершена" "$tmp/boxes.log" || fail "the export did not end with Операция завершена"
ui close-boxes -w "^Выгрузка метаданных в Excel$" --most 1 -t 20 >/dev/null || fail "the end of the export is not shown"
file="$(find / -xdev -name 'metadata_*.xlsx' -newer "$tmp/marker" 2>/dev/null | head -n1)"
[ -n "$file" ] && [ -s "$file" ] || fail "no workbook written"
noErrorBoxesSince "$boxes0" "the export"

# The options after it: shown, and their save keeps the stored values.
menu "Сервис" "Параметры" || fail "no menu element Сервис → Параметры"
ui press "Пользовательские" -t 20 || fail "no question of the kind of options"
ui wait-window "^Параметры$" -t 30 >/dev/null || fail "no options dialog: $(windows)"
ui find -w "^Параметры$" -r label "Подпись в отчетах:" -t 20 >/dev/null \
  || fail "the options dialog is empty after the export"
shot "export-options"
ui press -w "^Параметры$" Сохранить || fail "no button Сохранить in the options dialog"
ui press -w "^Параметры$" Закрыть -p 5 >/dev/null 2>&1 || true
waitClosed "^Параметры$" 10 || true
after="$(sql "$values")"
printf '%s' "$after" | grepAll "Подпись до выгрузки" || fail "the options' save lost the stored values: $after (before $before)"

menu "Сервис" "Функциональные возможности" || fail "no menu element Сервис → Функциональные возможности"
ui wait-window "^Функциональные возможности$" -t 30 >/dev/null || fail "no features dialog: $(windows)"
ui find -w "^Функциональные возможности$" -r label "Использовать склады:" -t 20 >/dev/null \
  || fail "the features dialog is empty after the export"
shot "export-features"
ui press -w "^Функциональные возможности$" Закрыть || fail "no button Закрыть in the features dialog"
waitClosed "^Функциональные возможности$" 10 || true

boxes1="$(boxCount)"
menu "Справочники" "Склады" || fail "no menu element Справочники → Склады"
ui wait-window "^Склады$" -t 30 >/dev/null || fail "the stores did not open after the export: $(windows) $(errorBoxText "$boxes1")"
shot "export-stores"
noErrorBoxesSince "$boxes1" "the stores after the export"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
