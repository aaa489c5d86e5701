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
# Opens the report of that list row (0 the first) in its record form.
openReport() {  # row, window name pattern
  local list
  read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Редактор отчетов")"
  [ -n "${itemIndex:-}" ] || fail "no \"Сервис → Редактор отчетов\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  openMenuItem "$barIndex" "$itemIndex"
  waitWindow "^Редактор отчетов" 20 || fail "the reports list did not open: $(windows)"
  list=$wid
  sleep 1.5
  focusWindow "$list"
  local k
  for ((k = 0; k < $1; k++)); do xdotool key Down; sleep 0.2; done
  xdotool key Return
  waitWindow "$2" 30 || fail "the report's form did not open: $(windows)"
  form=$wid
  # The page loads and asks the frame for the report.
  sleep 6
}

startAndLogin admin || fail "no login or main window"
grep -q "libreportdesignerwebengine.so" "$tmp/app.log" || fail "the designer plug-in was not loaded"
grep -q "libquerymasterwebengine.so" "$tmp/app.log" || fail "the query constructor plug-in was not loaded"

# ---- the stock report in the designer ------------------------------------------------
openReport 0 "Остатки товаров"
shot "report-designer-stock"
noErrorBoxesSince 0 "error boxes at the opening"

# ---- the report run from the designer ---------------------------------------------------
focusWindow "$form"
xdotool mousemove --window "$form" 68 555 click 1
waitWindow "^Исполнитель отчетов$" 30 || fail "\"Выполнить отчет\" opened no executor: $(windows)"
executor=$wid
sleep 5
shot "report-designer-run"
focusWindow "$executor"
xdotool key Escape; sleep 1
noErrorBoxesSince 0 "error boxes at the run"
if xdotool search --onlyvisible --name "^Исполнитель отчетов$" >/dev/null 2>&1; then
  fail "the executor window did not close"
fi
# The same report by its alias.
focusWindow "$form"
xdotool mousemove --window "$form" 302 555 click 1
waitWindow "^Исполнитель отчетов$" 30 || fail "\"Выполнить по псевдониму\" opened no executor: $(windows)"
executor=$wid
sleep 5
shot "report-designer-run-by-alias"
focusWindow "$executor"
xdotool key Escape; sleep 1
noErrorBoxesSince 0 "error boxes at the run by alias"

# ---- the query constructor: the request edited and handed back -----------------------
queryBefore="$(sql "SELECT convert_from(decode(query_text, 'base64'), 'UTF8') FROM s_content.dict_report_queries WHERE report_id = 1")"
focusWindow "$form"
xdotool mousemove --window "$form" 217 343 click 1
waitWindow "^Конструктор запроса$" 20 || fail "the query constructor did not open: $(windows)"
dialog=$wid
sleep 5
shot "report-designer-constructor"
focusWindow "$dialog"
xdotool mousemove --window "$dialog" 600 100 click 1; sleep 0.3
xdotool key ctrl+End; sleep 0.2
xdotool key Return; sleep 0.2
xdotool type --delay 30 "/* 'check' */"; sleep 0.5
shot "report-designer-constructor-edited"
xdotool mousemove --window "$dialog" 489 191 click 1; sleep 2
if xdotool search --onlyvisible --name "^Конструктор запроса$" >/dev/null 2>&1; then
  fail "the constructor did not close on accept"
fi
shot "report-designer-query-back"

# ---- the save: the record and its part tables ------------------------------------------
usageBefore="$(sql "SELECT user_id || '|' || may_view || '|' || may_edit FROM s_content.part_report_usage WHERE link = 1")"
focusWindow "$form"
xdotool mousemove --window "$form" 290 100 click 1; sleep 0.3
xdotool key End; sleep 0.2
xdotool type --delay 30 " (v2)"; sleep 0.5
boxes0="$(boxCount)"
xdotool mousemove --window "$form" 211 15 click 1; sleep 4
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

focusWindow "$form"
xdotool key Escape; sleep 1
closeBoxesNo

# ---- a save whose parameter step the database refuses --------------------------------------
sql "CREATE FUNCTION public.zv_refuse_param() RETURNS trigger LANGUAGE plpgsql AS \$f\$ BEGIN
       IF NEW.link = 4 THEN RAISE EXCEPTION 'refused parameter'; END IF; RETURN NEW; END \$f\$;
     CREATE TRIGGER zv_refuse_param BEFORE INSERT ON s_content.part_report_query_params
       FOR EACH ROW EXECUTE FUNCTION public.zv_refuse_param()" >/dev/null
before="$(reportState 4)"
openReport 3 "Поиск организации"
shot "report-designer-search"
focusWindow "$form"
xdotool mousemove --window "$form" 290 100 click 1; sleep 0.3
xdotool key End; sleep 0.2
xdotool type --delay 30 " (fail)"; sleep 0.5
boxes0="$(boxCount)"
xdotool mousemove --window "$form" 211 15 click 1
# The data layer tells its error, then the designer the failed save.
for ((i = 0; i < 40; i++)); do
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
focusWindow "$form"
xdotool key Escape; sleep 1
closeBoxesNo
stopProgram

# ---- the storekeeper has no designer -------------------------------------------------------
startAndLogin storekeeper || fail "no login or main window of the storekeeper"
grep -q "^item	Сервис	Редактор отчетов$" "$tmp/menu.log" \
  && fail "the storekeeper's menu has \"Сервис → Редактор отчетов\""
stopProgram

echo "report designer road passed"
