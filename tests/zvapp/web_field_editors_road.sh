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

openRecord() {  # user tag
  read -r barIndex itemIndex <<< "$(menuIndex "Справочники" "Размерности")"
  [ -n "${itemIndex:-}" ] || fail "$1: no \"Справочники → Размерности\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  openMenuItem "$barIndex" "$itemIndex"
  waitWindow "^Размерности$" 20 || fail "$1: the measurements did not open: $(windows)"
  list=$wid
  sleep 1.5
  shot "web-field-editors-$1-list"
  focusWindow "$list"
  xdotool key Return
  waitWindow "Метры" 30 || fail "$1: the record did not open: $(windows)"
  form=$wid
  # The pages load their editors.
  sleep 4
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
focusWindow "$form"
xdotool mousemove --window "$form" 988 900 click 1
waitWindow "^Конструктор запроса$" 30 || fail "\"Выбрать\" opened no query constructor: $(windows)"
constructor=$wid
sleep 3
shot "web-field-editors-admin-constructor"
focusWindow "$constructor"
xdotool mousemove --window "$constructor" 630 92 click 1; sleep 0.4
xdotool key ctrl+End; sleep 0.2
pasteText " УПОРЯДОЧИТЬ ПО о.Наименование"; sleep 0.5
shot "web-field-editors-admin-constructor-edited"
xdotool mousemove --window "$constructor" 489 199 click 1; sleep 2
xdotool search --onlyvisible --name "^Конструктор запроса$" >/dev/null 2>&1 && fail "the query constructor did not close on \"Принять\""
alive || fail "the program ended with the query constructor"
shot "web-field-editors-admin-query-back"

# A line typed at the start of the script; Escape in the code editor keeps
# the form open; "Сохранить" stores the script.
focusWindow "$form"
xdotool mousemove --window "$form" 627 69 click 1; sleep 0.5
xdotool key ctrl+Home; sleep 0.2
xdotool type --delay 60 "// road edit"; sleep 0.2
xdotool key Return; sleep 0.3
xdotool key Escape; sleep 1
xdotool search --onlyvisible --name "Метры" >/dev/null 2>&1 || fail "Escape in the code editor closed the form"
shot "web-field-editors-admin-typed"
boxes0="$(boxCount)"
xdotool mousemove --window "$form" 210 11 click 1; sleep 3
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
