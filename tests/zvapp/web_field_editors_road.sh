#!/usr/bin/env bash
# The web field editors in the desktop program on a real X screen. As the
# administrator: "Справочники → Размерности" opens the list, the record
# "Метры" opens with its script in the code editor, its description (with
# a table) in the HTML editor and its meta query beside "Выбрать"
# (screenshots); "Выбрать" opens the query constructor on that query, whose
# extended text comes back into the field; a line typed at the start of the
# script and the new query are saved (psql). As the
# storekeeper, who reads "Размерности": the same record opens with the
# script shown. The program logs no failure of the editors' page waits.
# Screenshots go to <build>/test-screenshots (web-field-editors-*). Runs
# itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue webfieldeditors "$@"
fail() { road_fail web-field-editors "$@"; }
script() { sql "SELECT script FROM s_content.dict_measurements WHERE id = 1"; }
editorFailures() { grep -E "(CodeEditorFieldEdit|RichHtmlFieldEdit)::(the page load|a page script) ended" "$tmp/app.log" | head -n 3; }

road_web_pages
openRecord() {  # user tag
  ui menu-items -w "$mainTitle" Справочники | grepAll -x "Размерности" \
    || fail "$1: no \"Справочники → Размерности\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  menu "Справочники" "Размерности" || fail "$1: no menu element Справочники → Размерности"
  ui wait-window "^Размерности$" -t 20 >/dev/null || fail "$1: the measurements did not open: $(windows)"
  row="$(ui cells -w "^Размерности$" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Метры" { print NR - 1; exit }')"
  [ -n "$row" ] || fail "$1: the measurements list has no Метры"
  shot "web-field-editors-$1-list"
  ui click-cell -w "^Размерности$" "$row" 0 ТаблицаСправочника || fail "$1: no row of Метры"
  xdotool key Return
  form="Метры"
  ui wait-window "$form" -t 30 >/dev/null || fail "$1: the record did not open: $(windows)"
  # The pages load their editors: the script shown in the code editor, the
  # description's table in the HTML editor.
  waitPage scripteditor "typeof editor == 'object' && editor.getValue().indexOf('getFieldEditParts') >= 0" \
    "$1: the code editor does not show the record's script"
  waitPage htmleditor "document.querySelector('iframe') && document.querySelector('iframe').contentDocument.querySelector('table')" \
    "$1: the HTML editor does not show the description's table"
  shot "web-field-editors-$1-record"
  [ -n "$(errorBoxesSince 0)" ] && fail "$1: error boxes: $(errorBoxText 0)"
  [ -z "$(editorFailures)" ] || fail "$1: an editor's wait failed: $(editorFailures)"
}

startAndLogin admin || fail "no login or main window"
before="$(script)"
case "$before" in *getFieldEditParts*) ;; *) fail "the demo record holds no script before the road" ;; esac
for lib in libcodeeditorfieldedit.so librichhtmlfieldedit.so libmetaquerytextfieldedit.so; do
  grep -q "$lib" "$tmp/app.log" || fail "the plug-in $lib was not loaded"
done
openRecord admin

# "Выбрать" beside the meta query opens the query constructor with the
# field's query; the query extended there and "Принять" bring the new text
# back into the field.
query() { sql "SELECT objects_query FROM s_content.dict_measurements WHERE id = 1"; }
queryBefore="$(query)"
[ -n "$queryBefore" ] || fail "the demo record holds no meta query before the road"
ui press -w "$form" Выбрать || fail "no button Выбрать beside the meta query"
Q="^Конструктор запроса$"
ui wait-window "$Q" -t 30 >/dev/null || fail "\"Выбрать\" opened no query constructor: $(windows)"
waitPage queryMaster "document.getElementById('query').value != ''" "the constructor shows no query"
shot "web-field-editors-admin-constructor"
# The page's elements are clicked where the page places them (pageClick).
pageClick queryMaster "#query" "$Q"
waitPage queryMaster "document.activeElement && document.activeElement.id == 'query'" "the query's text takes no keys"
xdotool key ctrl+End
pasteText " УПОРЯДОЧИТЬ ПО о.Наименование"
waitPage queryMaster "document.getElementById('query').value.endsWith(' УПОРЯДОЧИТЬ ПО о.Наименование')" "the pasted order is not in the query"
shot "web-field-editors-admin-constructor-edited"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the query constructor did not close on \"Принять\""
alive || fail "the program ended with the query constructor"
shot "web-field-editors-admin-query-back"

# A line typed at the start of the script; Escape in the code editor keeps
# the form open; "Сохранить" stores the script.
pageClick scripteditor "#editor .ace_content" "$form"
waitPage scripteditor "editor.isFocused()" "the code editor takes no keys"
xdotool key ctrl+Home
xdotool type --delay 60 "// road edit"
xdotool key Return
waitPage scripteditor "editor.getValue().indexOf('// road edit\\n') == 0" "the typed line is not at the start of the script"
xdotool key Escape
# What must not happen (the form closing) is given a second.
sleep 1
ui wait-window "$form" -t 2 >/dev/null || fail "Escape in the code editor closed the form"
shot "web-field-editors-admin-typed"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the record's form"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(script | head -n1)" = "// road edit" ] && [ "$(query)" != "$queryBefore" ] && break
  [ -n "$(errorBoxesSince "$boxes0")" ] && break
  sleep 0.25
done
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
after="$(script)"
[ "$after" = "// road edit
$before" ] || fail "the stored script is not the edited one: $(echo "$after" | head -n 3 | tr '\n' '|')"
[ "$(query)" = "$queryBefore УПОРЯДОЧИТЬ ПО о.Наименование" ] \
  || fail "the stored meta query is not the constructor's: $(query)"
shot "web-field-editors-admin-saved"
[ -z "$(editorFailures)" ] || fail "admin: an editor's wait failed: $(editorFailures)"
stopProgram

# The storekeeper reads the measurements: the record shows its script.
startAndLogin storekeeper || fail "no login or main window for the storekeeper"
openRecord storekeeper
stopProgram
echo "PASS"
