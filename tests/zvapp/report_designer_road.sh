#!/usr/bin/env bash
# The report designer in the desktop program on a real X screen. As the
# administrator: "Сервис → Редактор отчетов" lists the reports, the stock
# report opens in its record form with the designer page, which shows the
# record, its decoded request and the user (screenshot); the report runs in
# the executor by id and by alias; the query constructor hands the edited
# request back with its quotes and line break; a change typed into
# the page and the form's save write the record and its part tables
# (psql); a new parameter takes a reference type from the page's types and
# its default record through the type's dictionary (its uuid and name as
# psql has them); "Проверить запрос" of the wide goods report shows the
# group's missing price as an empty cell and a flag as "Да"/"Нет"; a save whose parameter step the database refuses changes nothing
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
# Opens the report whose name starts with $1 (its list row found by the
# name, whatever the list's order; a save below adds " (v2)") in its record
# form; the page has shown the record once its name field holds the
# report's name.
# A list still open from before is used as it is (a second one of the same
# title would leave the keys' window in doubt).
openReport() {  # report name (also the form's window name pattern)
  if ! ui wait-window "$L" -p 0 >/dev/null 2>&1; then
    ui menu-items -w "$mainTitle" Сервис | grepAll -x "Редактор отчетов" \
      || fail "no \"Сервис → Редактор отчетов\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
    menu "Сервис" "Редактор отчетов" || fail "no menu element Сервис → Редактор отчетов"
    ui wait-window "$L" -t 20 >/dev/null || fail "the reports list did not open: $(windows)"
  fi
  local row="" k
  for ((k = 0; k < waitPolls; k++)); do
    row="$(ui cells -w "$L" ТаблицаСправочника -t 10 \
           | awk -F'\t' -v name="$1" '{ for (c = 1; c <= NF; c++) if (index($c, name) == 1) { print NR - 1; exit } }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the reports list has no \"$1\": $(ui cells -w "$L" ТаблицаСправочника | tr '\t\n' ' ;')"
  ui click-cell -w "$L" "$row" 0 ТаблицаСправочника || fail "no row of \"$1\" in the reports list"
  ui press -w "$L" Изменить || fail "no command Изменить on the reports list"
  form="$1"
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
openReport "Остатки товаров"
shot "report-designer-stock"
noErrorBoxesSince 0 "error boxes at the opening"
# The usage row names its user (kept as his id), the type is the record's.
waitPage ReportsItem "document.querySelector('#usage tbody').innerText.indexOf('Кладовщик') >= 0" \
  "the usage row does not name the storekeeper: $(pageEval ReportsItem "document.querySelector('#usage tbody').innerText")"
[ "$(pageEval ReportsItem "document.getElementById('report_type_view').textContent")" = "Системный отчет" ] \
  || fail "the stock report's type: $(pageEval ReportsItem "document.getElementById('report_type_view').textContent")"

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
# (a line comment: the meta-query language has no block comments, and the
# constructor hands on only a text the language takes)
pasteText "-- 'check'"
waitPage queryMaster "/-- 'check'\$/.test(document.getElementById('query').value)" "the typed comment is not in the request"
shot "report-designer-constructor-edited"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the constructor did not close on accept"
waitPage ReportsItem "/-- 'check'\$/.test(currentText())" "the request did not come back into the designer page"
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
for ((i = 0; i < waitPolls; i++)); do
  [ "$(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")" = "Остатки товаров (v2)" ] && break
  [ -n "$(errorBoxesSince "$boxes0")" ] && break
  sleep 0.25
done
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
# A success reads as one: "Отчет сохранен" in the success colour (not the
# error's red), the header with the report's name.
waitPage ReportsItem "document.getElementById('status').textContent == 'Отчет сохранен'" "no \"Отчет сохранен\" after the save"
[ "$(pageEval ReportsItem "document.getElementById('status').className + '|' + getComputedStyle(document.getElementById('status')).color")" \
  = "ok|rgb(26, 127, 55)" ] || fail "the save's note is not shown as a success: $(pageEval ReportsItem "getComputedStyle(document.getElementById('status')).color")"
[ "$(pageEval ReportsItem "document.getElementById('caption').textContent")" = "Отчет: Остатки товаров (v2)" ] \
  || fail "the page's header after the save: $(pageEval ReportsItem "document.getElementById('caption').textContent")"
shot "report-designer-saved"
[ "$(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")" = "Остатки товаров (v2)" ] \
  || fail "the record was not saved: $(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")"
queryAfter="$(sql "SELECT convert_from(decode(query_text, 'base64'), 'UTF8') FROM s_content.dict_report_queries WHERE report_id = 1")"
[ "$queryAfter" = "$queryBefore"$'\n'"-- 'check'" ] \
  || fail "the request did not come back intact: [$queryAfter]"
[ "$(sql "SELECT user_id || '|' || may_view || '|' || may_edit FROM s_content.part_report_usage WHERE link = 1")" = "$usageBefore" ] \
  || fail "the usage rows changed: $(sql "SELECT count(*) FROM s_content.part_report_usage WHERE link = 1")"

# Escape closes the form (a question about unsaved changes answered "Нет").
closeForm() {
  ui focus -w "$form" Сохранить || fail "the report's form takes no keys"
  xdotool key Escape
  for ((i = 0; i < waitPolls / 2; i++)); do
    closeBoxesNo
    ui wait-gone "$form" -p 0.5 2>/dev/null && return 0
  done
  fail "the report's form did not close on Escape"
}
closeForm

# ---- the constructor: SQL's "<>" named, a field put in with its separator, a refused text ----
openReport "Остатки товаров"
pageClick ReportsItem "#constructRequest" "$form"
ui wait-window "$Q" -t 20 >/dev/null || fail "the query constructor did not open: $(windows)"
waitPage queryMaster "document.getElementById('query').value != ''" "the constructor shows no request"
# "Проверить" of a text the language does not take: the query executor's
# error box (answered), then on the page its parse error, whose detail holds
# the query and the translator's reason ($1 a part of it).
checkRefused() {  # part of the detail, what
  local boxes; boxes="$(boxCount)"
  pageClick queryMaster "#check" "$Q"
  waitBoxAfter "Ошибка разбора запроса" 20 "$boxes" || fail "\"Проверить\" of $2 showed no error box: $(windows)"
  ui close-boxes --most 1 -t 10 >/dev/null || true
  waitPage queryMaster "document.getElementById('error').textContent.indexOf('Ошибка разбора запроса\\nМетазапрос: ') == 0 && document.getElementById('error').textContent.indexOf('$1') > 0" \
    "\"Проверить\" of $2: [$(pageEval queryMaster "document.getElementById('error').textContent")]"
  checked="$(pageEval queryMaster "document.getElementById('error').textContent")"
  pageEval queryMaster "(function () { document.getElementById('error').textContent = ''; return 'ok'; })()" >/dev/null
}
# "Принять" of the same text: refused with the reason the check ended in, no
# box, the dialog open.
acceptRefused() {  # what
  local boxes reason; boxes="$(boxCount)"
  pageClick queryMaster "#accept" "$Q"
  waitPage queryMaster "document.getElementById('error').textContent.indexOf('Текст запроса не разобран: ') == 0" \
    "\"Принять\" of $1: [$(pageEval queryMaster "document.getElementById('error').textContent")]"
  reason="$(pageEval queryMaster "document.getElementById('error').textContent")"
  reason="${reason#Текст запроса не разобран: }"
  [ -n "$reason" ] && [ "${checked%"$reason"}" != "$checked" ] \
    || fail "the two buttons give different reasons for $1: [$checked] [$reason]"
  noErrorBoxesSince "$boxes" "error boxes at the refused accept of $1"
}
# A condition with SQL's "<>" typed (pasted) as the user does: the language
# has no such sign, and both buttons say so and which sign to use.
kept="Основной склад"
pageClick queryMaster "#query" "$Q"
waitPage queryMaster "document.activeElement && document.activeElement.id == 'query'" "the request's text takes no keys"
xdotool key ctrl+a
pasteText "SELECT Склады.Наименование AS Наименование FROM Склады AS Склады WHERE Склады.Наименование <> '$kept'"
waitPage queryMaster "document.getElementById('query').value.indexOf('<>') > 0" "the pasted request is not in the text"
checkRefused "знак «<>» не поддерживается, используйте «!=»" "a text with \"<>\""
[ "$(pageEval queryMaster "document.getElementById('answer').textContent" | head -n1)" = "Строк: 0" ] \
  || fail "the check of a text with \"<>\" still lists rows: $(pageEval queryMaster "document.getElementById('answer').textContent")"
acceptRefused "a text with \"<>\""
boxesNotEqual="$(boxCount)"
ui wait-window "$Q" -t 2 >/dev/null || fail "the constructor closed on a text with \"<>\""
shot "report-designer-constructor-sql-not-equal"
# The same condition with the language's "!=".
query="SELECT Склады.Наименование AS Наименование FROM Склады AS Склады WHERE Склады.Наименование != '$kept'"
pageEval queryMaster "(function () { document.getElementById('error').textContent = ''; return 'ok'; })()" >/dev/null
pageClick queryMaster "#query" "$Q"
xdotool key ctrl+a
pasteText "$query"
waitPage queryMaster "document.getElementById('query').value.indexOf('!=') > 0" "the pasted request is not in the text"
pageClick queryMaster "#check" "$Q"
waitPage queryMaster "/^Строк: /.test(document.getElementById('answer').textContent)" "\"Проверить\" showed no rows"
want="$(sql "SELECT count(*) FROM s_content.dict_stores WHERE name <> '$kept'")"
got="$(pageEval queryMaster "document.getElementById('answer').textContent")"
[ "$(head -n1 <<<"$got")" = "Строк: $want" ] || fail "\"!=\" in the check: [$got], psql counts $want"
grep -qF "$kept" <<<"$got" && fail "the check lists the row its condition excludes: $got"
[ -z "$(pageEval queryMaster "document.getElementById('error').textContent")" ] \
  || fail "the check of a good request says: $(pageEval queryMaster "document.getElementById('error').textContent")"
shot "report-designer-constructor-not-equal"
# A field clicked with the caret at the end joins the select list.
pageEval queryMaster "(function () { var a = document.getElementById('query'); a.focus();
    a.selectionStart = a.selectionEnd = a.value.indexOf(' FROM'); return 'ok'; })()" >/dev/null
pageEval queryMaster "(function () { var d = Array.prototype.find.call(document.querySelectorAll('#tables div'),
    function (e) { return e.textContent == 'Склады'; }); if (!d) return ''; d.id = 'roadStores'; return 'ok'; })()" >/dev/null
pageClick queryMaster "#roadStores" "$Q"
waitPage queryMaster "Array.prototype.some.call(document.querySelectorAll('#tables div.field'), function (e) { return /\\(uuid\\)$/.test(e.textContent); })" \
  "the stores' fields are not listed"
pageEval queryMaster "(function () { var d = Array.prototype.find.call(document.querySelectorAll('#tables div.field'),
    function (e) { return /\\(uuid\\)$/.test(e.textContent); }); d.id = 'roadUuid'; return 'ok'; })()" >/dev/null
pageClick queryMaster "#roadUuid" "$Q"
waitPage queryMaster "document.getElementById('query').value.indexOf('AS Наименование, Склады.uuid FROM') > 0" \
  "the field went in without its comma: $(pageEval queryMaster "document.getElementById('query').value")"
pageClick queryMaster "#check" "$Q"
waitPage queryMaster "/^Строк: $want/.test(document.getElementById('answer').textContent)" \
  "the request with the field put in does not run: $(pageEval queryMaster "document.getElementById('error').textContent")"
shot "report-designer-constructor-field"
withField="$(pageEval queryMaster "document.getElementById('query').value")"
# A text the language does not take. "Проверить" runs it through the query
# executor: its error box, and on the page its parse error with the query
# and the reason. "Принять" refuses it with the same reason; the dialog
# stays open.
noErrorBoxesSince "$boxesNotEqual" "error boxes in the constructor"
pageClick queryMaster "#query" "$Q"
xdotool key ctrl+a
pasteText "SELECT Склады.Наименование AS FROM"
waitPage queryMaster "document.getElementById('query').value == 'SELECT Склады.Наименование AS FROM'" "the bad text is not in the field"
checkRefused "Метазапрос: SELECT Склады.Наименование AS FROM\\nТекст ошибки: " "a bad text"
acceptRefused "a bad text"
boxesRefused="$(boxCount)"
ui wait-window "$Q" -t 2 >/dev/null || fail "the constructor closed on a bad text"
shot "report-designer-constructor-refused"
# The good text accepted reaches the designer as it was typed.
pageClick queryMaster "#query" "$Q"
xdotool key ctrl+a
pasteText "$withField"
waitPage queryMaster "document.getElementById('query').value.indexOf('!=') > 0" "the request is not back in the field"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the constructor did not close on accept: $(pageEval queryMaster "document.getElementById('error').textContent")"
waitPage ReportsItem "currentText() == $(printf '%s' "$withField" | python3 -c 'import json,sys; print(json.dumps(sys.stdin.read()))')" \
  "the accepted request did not come back as typed: $(pageEval ReportsItem "currentText()")"
noErrorBoxesSince "$boxesRefused" "error boxes at the accept"
closeForm

# ---- a parameter: its type chosen among the types, its default record from the dictionary ----
openReport "Остатки товаров"
orgType="$(sql "SELECT ty.uuid FROM s_content_meta.t_type ty JOIN s_content_meta.t_table t ON t.id = ty.table_id WHERE t.alias = 'Организации' ORDER BY ty.id LIMIT 1")"
[ -n "$orgType" ] || fail "no type of the organizations in psql"
pageClick ReportsItem "#addParam" "$form"
waitPage ReportsItem "document.querySelectorAll('#params tbody tr').length > 0" "no parameter row was added"
offered="$(pageEval ReportsItem "(function () { var r = document.querySelector('#params tbody').lastElementChild;
    var s = r.querySelector('.type'); return Array.prototype.some.call(s.options, function (o) { return o.value == '$orgType'; })
      + '|' + r.querySelector('.choose').disabled; })()")"
# The organizations' type is offered; no type chosen yet, no record to choose.
[ "$offered" = "true|true" ] || fail "the new parameter's types and choice: [$offered]"
pageEval ReportsItem "(function () { var r = document.querySelector('#params tbody').lastElementChild;
    var s = r.querySelector('.type'); s.value = '$orgType'; s.dispatchEvent(new Event('change'));
    r.querySelector('.choose').id = 'roadChoose'; return 'ok'; })()" >/dev/null
waitPage ReportsItem "!document.getElementById('roadChoose').disabled" "a reference type offers no choice of its record"
O="^Организации$"
boxes0="$(boxCount)"
pageClick ReportsItem "#roadChoose" "$form"
ui wait-window "$O" -t 30 >/dev/null || fail "the parameter's … opened no list of organizations: $(windows)"
ui click-cell -w "$O" 1 0 || fail "no second organization in the list"
ui press -w "$O" Выбрать || fail "Выбрать is not pressable in the organizations"
ui wait-gone "$O" -t 10 || fail "Выбрать did not close the organizations"
waitPage ReportsItem "document.getElementById('roadChoose').parentNode.querySelector('.default_value').value != ''" \
  "the chosen organization is not the parameter's default"
chosen="$(pageEval ReportsItem "(function () { var p = collect().params; var r = p[String(Object.keys(p).length - 1)];
    return r.type + '|' + r.type_uuid + '|' + r.default_value_id + '|' + r.default_value_uuid + '|' + r.default_value; })()")"
chosenId="$(cut -d'|' -f3 <<<"$chosen")"
[ -n "$chosenId" ] && [ "$chosen" = "$orgType|$orgType|$chosenId|$(sql "SELECT uuid || '|' || name FROM s_content.dict_organizations WHERE id = $chosenId")" ] \
  || fail "the chosen default: [$chosen]"
shot "report-designer-parameter-chosen"
noErrorBoxesSince "$boxes0" "error boxes at the parameter's choice"
closeForm

# ---- the check's rows: an empty price is an empty cell, a flag reads as the field shows it ----
# "Проверить запрос" of the wide goods report: the group «Продукты» has no
# price nor group and is a group, the tea has both and is none.
openReport "Номенклатура"
pageClick ReportsItem "#checkRequest" "$form"
waitPage ReportsItem "document.getElementById('preview').textContent.indexOf('Чай чёрный') >= 0" \
  "\"Проверить запрос\" showed no goods: $(pageEval ReportsItem "document.getElementById('preview').textContent")"
checkedCells() {  # goods name
  pageEval ReportsItem "(function () { var t = document.querySelector('#preview table');
    var keys = Array.prototype.map.call(t.rows[0].cells, function (c) { return c.textContent; });
    var row = Array.prototype.find.call(t.rows, function (r) { return r.cells[keys.indexOf('Наименование')].textContent == '$1'; });
    return ['Цена', 'ЭтоГруппа', 'Группа'].map(function (k) { return k + '=' + (row ? row.cells[keys.indexOf(k)].textContent : '?'); }).join('|'); })()"
}
[ "$(checkedCells Продукты)" = "Цена=|ЭтоГруппа=Да|Группа=" ] \
  || fail "the check's row of the group «Продукты»: [$(checkedCells Продукты)]"
[ "$(checkedCells "Чай чёрный")" = "Цена=120.5|ЭтоГруппа=Нет|Группа=Продукты" ] \
  || fail "the check's row of the tea: [$(checkedCells "Чай чёрный")]"
shot "report-designer-check-goods"
closeForm

# ---- a new report: a user report ---------------------------------------------------------
ui press -w "$L" Добавить || fail "no command Добавить on the reports list"
form="^Редактор отчетов"
ui wait-window "$form: " -t 30 >/dev/null || fail "no form of a new report: $(windows)"
form="$(ui wait-window "$form: " -t 5)"
form="^$(sed 's/[][\.*^$()|+?{}]/\\&/g' <<<"$form")$"
waitPage ReportsItem "document.getElementById('caption').textContent == 'Новый отчет'" "a new report's page is not shown"
[ "$(pageEval ReportsItem "document.getElementById('report_type_view').textContent")" = "Пользовательский отчет" ] \
  || fail "a new report's type: $(pageEval ReportsItem "document.getElementById('report_type_view').textContent")"
shot "report-designer-new"
pageClick ReportsItem "#name_full" "$form"
waitPage ReportsItem "document.activeElement && document.activeElement.id == 'name_full'" "the name field takes no keys"
pasteText "Отчет кладовщика"
waitPage ReportsItem "document.getElementById('name_full').value == 'Отчет кладовщика'" "the new report's name is not in its field"
pageClick ReportsItem "#alias" "$form"
waitPage ReportsItem "document.activeElement && document.activeElement.id == 'alias'" "the alias field takes no keys"
xdotool type --delay 30 "UserReport1"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the new report's form"
waitSql "SELECT count(*) FROM s_content.dict_reports WHERE name = 'Отчет кладовщика'" 1 20 \
  || fail "the new report was not stored: $(errorBoxText "$boxes0")"
noErrorBoxesSince "$boxes0" "the new report's save"
[ "$(sql "SELECT t.name || '|' || coalesce(r.is_system, false) FROM s_content.dict_reports r JOIN s_content.dict_report_types t ON t.id = r.report_type WHERE r.name = 'Отчет кладовщика'")" \
  = "Пользовательский отчет|false" ] || fail "the new report's type row: $(sql "SELECT report_type, is_system FROM s_content.dict_reports WHERE name = 'Отчет кладовщика'")"
waitPage ReportsItem "document.getElementById('caption').textContent == 'Отчет: Отчет кладовщика'" \
  "the header after the first save: $(pageEval ReportsItem "document.getElementById('caption').textContent")"
[ "$(pageEval ReportsItem "document.getElementById('status').className")" = ok ] || fail "the new report's save note is not a success"
shot "report-designer-new-saved"
form="^Редактор отчетов: Отчет кладовщика\*?$"
ui wait-window "$form" -t 10 >/dev/null || fail "the saved report's form is not titled by its name: $(windows)"
closeForm
closeWindow "$L" || fail "the reports list did not close"

# ---- a save whose parameter step the database refuses --------------------------------------
sql "CREATE FUNCTION public.zv_refuse_param() RETURNS trigger LANGUAGE plpgsql AS \$f\$ BEGIN
       IF NEW.link = 4 THEN RAISE EXCEPTION 'refused parameter'; END IF; RETURN NEW; END \$f\$;
     CREATE TRIGGER zv_refuse_param BEFORE INSERT ON s_content.part_report_query_params
       FOR EACH ROW EXECUTE FUNCTION public.zv_refuse_param()" >/dev/null
before="$(reportState 4)"
openReport "Поиск организации"
shot "report-designer-search"
typeName " (fail)"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the report's form"
# The data layer tells its error, then the designer the failed save.
for ((i = 0; i < waitPolls; i++)); do
  errorBoxesSince "$boxes0" | grepAll "Ошибка сохранения отчета" && break
  closeBoxesNo
  sleep 0.25
done
errorBoxesSince "$boxes0" | grepAll "Ошибка сохранения отчета" \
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
