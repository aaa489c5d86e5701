#!/usr/bin/env bash
# An executor of a template with values of its own, in the desktop program
# on a real X screen, as the administrator: "Сервис → Исполнители
# шаблонов", the executor "Остатки Склада №2", "Отчеты по шаблонам": the
# parameters dialog offers the executor's title; a new title is entered and
# "Сформировать" fills the workbook with it (opened through shellreveal in a
# stub program for xlsx, read by LibreOffice); the executor's parameter row
# holds the new value and view (psql), and the next run offers it.
# Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue template-executor "$@"
fail() { road_fail template-executor "$@"; }

viewerStub "$sheetType"
title() { sql "SELECT param_type || '|' || value_view FROM s_content.dict_template_executor_params WHERE executor_id = 6801 AND param_alias = 'Заголовок'"; }

startAndLogin admin || fail "no main window"
[ "$(title)" = "КраткоеНаименование#Остатки склада#{}|Остатки склада" ] || fail "the executor's title is not the demo's: $(title)"

# ---- "Сервис → Исполнители шаблонов", the executor ---------------------------------
L="^Исполнители шаблонов$"
P="^Параметры шаблона$"
menu "Сервис" "Исполнители шаблонов" || fail "no menu element Сервис → Исполнители шаблонов"
ui wait-window "$L" -t 20 >/dev/null || fail "no executors list: $(windows)"
row="$(ui cells -w "$L" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Остатки Склада №2" { print NR - 1; exit }')"
[ -n "$row" ] || fail "the list has no Остатки Склада №2: $(ui cells -w "$L" ТаблицаСправочника | tr '\t\n' ' ;')"
ui click-cell -w "$L" "$row" 0 ТаблицаСправочника || fail "no row of the executor"
shot "template-executor-list"

# ---- "Отчеты по шаблонам": the executor's values, a new title ------------------------
runExecutor() {
  ui press -w "$L" "Отчеты по шаблонам" || fail "no command Отчеты по шаблонам on the executors list"
  ui wait-window "$P" -t 20 >/dev/null || fail "no parameters dialog: $(windows)"
}
runExecutor
field="baseFieldFrame for Заголовок"
[ "$(ui text -w "$P" "$field")" = "Остатки склада" ] || fail "the dialog offers \"$(ui text -w "$P" "$field")\", not the executor's title"
shot "template-executor-params"
# The parameters' fields at the top of the dialog, the buttons below them
# at its foot (they floated in the room above the fields).
read -r _ fy _ fh <<< "$(ui place -w "$P" "$field")"
read -r _ by _ _ <<< "$(ui place -w "$P" -r "push button" Сформировать)"
read -r _ dy _ dh <<< "$(ui place -w "$P" -r dialog "~." -t 5 2>/dev/null)"
[ -n "${fy:-}" ] && [ -n "${by:-}" ] && [ "$by" -ge $((fy + fh)) ] \
  || fail "the dialog's buttons are not below its fields: field at $fy+$fh, Сформировать at $by"
[ -z "${dy:-}" ] || [ "$by" -ge $((dy + dh / 2)) ] || fail "Сформировать is not at the dialog's foot: $by in $dy+$dh"
ui focus -w "$P" "$field" || fail "no field Заголовок in the parameters dialog"
xdotool key ctrl+a
# Cyrillic typed by xdotool loses letters on Xvfb: the title is pasted.
pasteText "Остатки к ревизии"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui text -w "$P" "$field")" = "Остатки к ревизии" ] && break
  sleep 0.25
done
[ "$(ui text -w "$P" "$field")" = "Остатки к ревизии" ] || fail "the title field does not hold the pasted title"
shot "template-executor-entered"
ui press -w "$P" Сформировать || fail "no button Сформировать"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(opened)" -ge 1 ] && break
  sleep 0.25
done
shot "template-executor-after"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes while filling: $(errorBoxesSince 0)"
book="$(head -n1 "$tmp/opened.txt" 2>/dev/null || true)"
[ -n "$book" ] && [ -s "$book" ] || fail "no workbook was opened: $(cat "$tmp/opened.txt" 2>/dev/null)"
waitSql "SELECT param_type || '|' || value_view FROM s_content.dict_template_executor_params WHERE executor_id = 6801 AND param_alias = 'Заголовок'" \
  "КраткоеНаименование#Остатки к ревизии#{}|Остатки к ревизии" 10 || fail "the executor's title was not written back: $(title)"
[ "$(sql "SELECT param_type || '|' || value_view FROM s_content.dict_template_executor_params WHERE executor_id = 6801 AND param_alias = 'Документ'")" = "СсылкаНаСклады#2#{}|Склад №2" ] \
  || fail "the executor's store changed: $(sql "SELECT param_type || '|' || value_view FROM s_content.dict_template_executor_params WHERE executor_id = 6801 AND param_alias = 'Документ'")"
sql "SELECT name || ' | ' || param_alias || ' | ' || param_type || ' | ' || value_view FROM s_content.dict_template_executor_params WHERE executor_id = 6801 ORDER BY id" \
  > "$shots/template-executor-rows.txt"

mkdir -p "$tmp/csv"
HOME="$tmp" soffice --headless --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 --outdir "$tmp/csv" "$book" \
  >/dev/null 2>&1 || fail "LibreOffice did not convert the workbook"
csv="$tmp/csv/$(basename "${book%.xlsx}").csv"
cp "$csv" "$shots/template-executor.csv" 2>/dev/null || true
head -n1 "$csv" | grepAll '^Остатки к ревизии: Склад №2' || fail "the workbook's title is not the entered one: $(head -n1 "$csv")"

# ---- the next run offers the value entered last --------------------------------------
ui press -w "$P" Отмена >/dev/null 2>&1 || true
for ((i = 0; i < waitPolls; i++)); do
  ui find -w "$P" "$field" -p 1 >/dev/null 2>&1 || break
  sleep 0.25
done
runExecutor
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui text -w "$P" "$field")" = "Остатки к ревизии" ] && break
  sleep 0.25
done
[ "$(ui text -w "$P" "$field")" = "Остатки к ревизии" ] || fail "the next run offers \"$(ui text -w "$P" "$field")\", not the title entered last"
shot "template-executor-params-again"
ui press -w "$P" Отмена >/dev/null 2>&1 || true
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes: $(errorBoxesSince 0)"
alive || fail "the program is gone"
echo "template executor road passed"
