#!/usr/bin/env bash
# The report designer in the desktop program on a real X screen. As the
# administrator: "Сервис → Редактор отчетов" lists the reports, the stock
# report opens in its record form with the designer page, which shows the
# record, its decoded request and the user (screenshot); the report runs in
# the executor by id and by alias; the query constructor hands the edited
# request back with its quotes and line break; a change typed into
# the page and the form's save write the record and its part tables
# (psql); a save whose parameter step the database refuses changes nothing
# and ends the form's wait with the error box. As the storekeeper: no
# "Редактор отчетов" in the menu. Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue reportdesigner "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail report-designer "$@"; }
# The report's record and rows as one line each.
reportState() {  # report id
  sql "SELECT name || '|' || alias FROM s_content.dict_reports WHERE id = $1"
  sql "SELECT name || '|' || query_text FROM s_content.dict_report_queries WHERE report_id = $1 ORDER BY name"
  sql "SELECT name || '|' || coalesce(default_value, '') FROM s_content.part_report_query_params WHERE link = $1 ORDER BY name"
}
road_web_pages
L="^Редактор отчетов$"
E="^Исполнитель отчетов$"
# Opens the report of that list row (0 the first) in its record form; the
# page has shown the record once its name field holds the report's name.
openReport() {  # row, window name pattern
  ui menu-items -w "$mainTitle" Сервис | grep -qx "Редактор отчетов" \
    || fail "no \"Сервис → Редактор отчетов\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  menu "Сервис" "Редактор отчетов" || fail "no menu element Сервис → Редактор отчетов"
  ui wait-window "$L" -t 20 >/dev/null || fail "the reports list did not open: $(windows)"
  ui click-cell -w "$L" "$1" 0 ТаблицаСправочника || fail "no row $1 in the reports list"
  ui press -w "$L" Изменить || fail "no command Изменить on the reports list"
  form="$2"
  ui wait-window "$form" -t 30 >/dev/null || fail "the report's form did not open: $(windows)"
  waitPage ReportsItem "document.getElementById('name_full').value != ''" "the designer page shows no report"
}
# The executor a page button opened, shown and closed with Escape.
closeExecutor() {  # what opened it, screenshot
  ui wait-window "$E" -t 30 >/dev/null || fail "$1 opened no executor: $(windows)"
  waitPage UserReportsFR "document.readyState == 'complete' && document.body.innerText.indexOf('Чай чёрный') >= 0" \
    "the executor $1 opened shows no stock row"
  shot "$2"
  ui focus -w "$E" Сформировать || fail "the executor takes no keys"
  xdotool key Escape
  ui wait-gone "$E" -t 15 || fail "the executor window did not close"
}

startAndLogin admin || fail "no login or main window"
grep -q "libreportdesignerwebengine.so" "$tmp/app.log" || fail "the designer plug-in was not loaded"
grep -q "libquerymasterwebengine.so" "$tmp/app.log" || fail "the query constructor plug-in was not loaded"

# ---- the stock report in the designer ------------------------------------------------
openReport 0 "Остатки товаров"
shot "report-designer-stock"
noErrorBoxesSince 0 "error boxes at the opening"

# ---- the report run from the designer ---------------------------------------------------
# The page's buttons are clicked where the page places them (see pageClick).
pageClick ReportsItem "#runReport" "$form"
closeExecutor "\"Выполнить отчет\"" "report-designer-run"
noErrorBoxesSince 0 "error boxes at the run"
# The same report by its alias.
pageClick ReportsItem "#runByAlias" "$form"
closeExecutor "\"Выполнить по псевдониму\"" "report-designer-run-by-alias"
noErrorBoxesSince 0 "error boxes at the run by alias"

# ---- the query constructor: the request edited and handed back -----------------------
queryBefore="$(sql "SELECT convert_from(decode(query_text, 'base64'), 'UTF8') FROM s_content.dict_report_queries WHERE report_id = 1")"
Q="^Конструктор запроса$"
pageClick ReportsItem "#constructRequest" "$form"
ui wait-window "$Q" -t 20 >/dev/null || fail "the query constructor did not open: $(windows)"
waitPage queryMaster "document.getElementById('query').value != ''" "the constructor shows no request"
shot "report-designer-constructor"
pageClick queryMaster "#query" "$Q"
waitPage queryMaster "document.activeElement && document.activeElement.id == 'query'" "the request's text takes no keys"
xdotool key ctrl+End Return
xdotool type --delay 30 "/* 'check' */"
waitPage queryMaster "/check' \\*\\/\$/.test(document.getElementById('query').value)" "the typed comment is not in the request"
shot "report-designer-constructor-edited"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the constructor did not close on accept"
waitPage ReportsItem "/check' \\*\\/\$/.test(currentText())" "the request did not come back into the designer page"
shot "report-designer-query-back"

# ---- the save: the record and its part tables ------------------------------------------
usageBefore="$(sql "SELECT user_id || '|' || may_view || '|' || may_edit FROM s_content.part_report_usage WHERE link = 1")"
# A change typed into the page's name field, then the form's "Сохранить".
typeName() {  # text
  pageClick ReportsItem "#name_full" "$form"
  waitPage ReportsItem "document.activeElement && document.activeElement.id == 'name_full'" "the name field takes no keys"
  xdotool key End
  xdotool type --delay 30 "$1"
  waitPage ReportsItem "document.getElementById('name_full').value.endsWith('$1')" "the name field does not hold the typed$1"
}
typeName " (v2)"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the report's form"
for ((i = 0; i < 80; i++)); do
  [ "$(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")" = "Остатки товаров (v2)" ] && break
  [ -n "$(errorBoxesSince "$boxes0")" ] && break
  sleep 0.25
done
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
shot "report-designer-saved"
[ "$(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")" = "Остатки товаров (v2)" ] \
  || fail "the record was not saved: $(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")"
queryAfter="$(sql "SELECT convert_from(decode(query_text, 'base64'), 'UTF8') FROM s_content.dict_report_queries WHERE report_id = 1")"
[ "$queryAfter" = "$queryBefore"$'\n'"/* 'check' */" ] \
  || fail "the request did not come back intact: [$queryAfter]"
[ "$(sql "SELECT user_id || '|' || may_view || '|' || may_edit FROM s_content.part_report_usage WHERE link = 1")" = "$usageBefore" ] \
  || fail "the usage rows changed: $(sql "SELECT count(*) FROM s_content.part_report_usage WHERE link = 1")"

# Escape closes the form (a question about unsaved changes answered "Нет").
closeForm() {
  ui focus -w "$form" Сохранить || fail "the report's form takes no keys"
  xdotool key Escape
  for ((i = 0; i < 40; i++)); do
    closeBoxesNo
    ui wait-gone "$form" -t 0.5 2>/dev/null && return 0
  done
  fail "the report's form did not close on Escape"
}
closeForm

# ---- a save whose parameter step the database refuses --------------------------------------
sql "CREATE FUNCTION public.zv_refuse_param() RETURNS trigger LANGUAGE plpgsql AS \$f\$ BEGIN
       IF NEW.link = 4 THEN RAISE EXCEPTION 'refused parameter'; END IF; RETURN NEW; END \$f\$;
     CREATE TRIGGER zv_refuse_param BEFORE INSERT ON s_content.part_report_query_params
       FOR EACH ROW EXECUTE FUNCTION public.zv_refuse_param()" >/dev/null
before="$(reportState 4)"
openReport 3 "Поиск организации"
shot "report-designer-search"
typeName " (fail)"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the report's form"
# The data layer tells its error, then the designer the failed save.
for ((i = 0; i < 80; i++)); do
  errorBoxesSince "$boxes0" | grep -q "Ошибка сохранения отчета" && break
  closeBoxesNo
  sleep 0.25
done
errorBoxesSince "$boxes0" | grep -q "Ошибка сохранения отчета" \
  || fail "the refused save showed no error: $(errorBoxText "$boxes0")"
shot "report-designer-refused"
closeBoxesNo
alive || fail "the program ended at the refused save"
[ "$(reportState 4)" = "$before" ] || fail "the refused save changed the report: $(reportState 4)"
closeForm
stopProgram

# ---- the storekeeper has no designer -------------------------------------------------------
startAndLogin storekeeper || fail "no login or main window of the storekeeper"
grep -q "^item	Сервис	Редактор отчетов$" "$tmp/menu.log" \
  && fail "the storekeeper's menu has \"Сервис → Редактор отчетов\""
stopProgram

echo "report designer road passed"
