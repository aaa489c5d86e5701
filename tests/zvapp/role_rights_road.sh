#!/usr/bin/env bash
# The rights of a role edited in the program on a real X screen. As the
# administrator: "Администрирование → Роли" opens the roles, the record of
# "Кладовщик" opens with the access-rights frame (screenshot); the
# storekeeper has no right on "Пользователи" yet; in the frame
# "Справочники → Пользователи" is chosen and "Выбрать все" checked, the
# form is saved: the rows of the role in s_service.access_objects (the rows
# the translator applies) now grant every action on dict_users. Then an
# insert refused by the database (a trigger of the road's own database)
# while saving another change: the error box, the role keeps all its rows
# (psql count), and the form is still changed (closing it asks whether to
# save). At the storekeeper's next login "Пользователи" is in his menu.
# Screenshots go to <build>/test-screenshots (role-rights-*). Runs itself
# under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue rolerights "$@"
fail() { road_fail role-rights "$@"; }
roleRows() { sql "SELECT count(*) FROM s_service.access_objects WHERE id_role = 2"; }
# The rows of the form's tree $2 (0: the objects, 1: their actions) with
# their states: "row<TAB>name<TAB>selected,checked" (the bus's table cells;
# ui.py reads no cell states).
cat > "$tmp/tree.py" <<'PY'
import re, sys, pyatspi
app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "zvapp")
win = next(w for w in app if re.search(sys.argv[1], w.name or "") and w.getState().contains(pyatspi.STATE_SHOWING))
tree = pyatspi.findAllDescendants(win, lambda a: a.getRoleName() == "tree")[int(sys.argv[2])].queryTable()
for r in range(tree.nRows):
    cell = tree.getAccessibleAt(r, 0)
    st = cell.getState()
    print("%d\t%s\t%s" % (r, cell.name, ",".join(n for n, s in (("selected", pyatspi.STATE_SELECTED),
          ("checked", pyatspi.STATE_CHECKED)) if st.contains(s))))
PY
treeRows() { /usr/bin/python3 "$tmp/tree.py" "$@" 2>/dev/null || true; }
# Waits up to $4 seconds until row $3 of tree $2 in window $1 has the
# states $5 (e.g. "selected,checked", "selected").
waitTreeRow() {  # window, tree, row name, seconds, states
  local i
  for ((i = 0; i < $(waitTicks "$4"); i++)); do
    treeRows "$1" "$2" | awk -F'\t' -v n="$3" -v s="$5" '$2 == n && $3 == s { f = 1 } END { exit !f }' && return 0
    sleep 0.25
  done
  return 1
}
usersGranted() {
  sql "SELECT count(*) FROM s_service.access_objects o JOIN s_service.access_actions a ON a.id = o.id_action
        WHERE o.id_role = 2 AND o.nameentity = 'dict_users' AND o.access"
}

startAndLogin admin || fail "no login or main window"
grep -q "libaccessrightsvirtualparttableframe.so" "$tmp/app.log" || fail "the frame plug-in was not loaded"
[ "$(usersGranted)" = 0 ] || fail "the storekeeper has rights on dict_users before the road"
rowsBefore="$(roleRows)"
grantedQuery="SELECT count(*) FROM s_service.access_objects o JOIN s_service.access_actions a ON a.id = o.id_action
              WHERE o.id_role = 2 AND o.nameentity = 'dict_users' AND o.access"

grep -q $'^item\tАдминистрирование\tРоли$' "$tmp/menu.log" \
  || fail "no \"Администрирование → Роли\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
menu "Администрирование" "Роли" || fail "the menu element Администрирование → Роли could not be opened"
ui wait-window "^Роли$" -t 30 >/dev/null || fail "the roles list did not open"
row="$(ui cells -w "^Роли$" ТаблицаСправочника -t 30 | grep -n "^Кладовщик" | cut -d: -f1 | head -n1)"
[ -n "$row" ] || fail "the roles list does not show Кладовщик: $(ui cells -w "^Роли$" ТаблицаСправочника -t 5 | tr '\n' '|')"
shot "role-rights-list"

# The storekeeper's role opened for editing.
ui click-cell -w "^Роли$" "$((row - 1))" 0 ТаблицаСправочника || fail "the storekeeper's row could not be clicked"
ui press -w "^Роли$" Изменить || fail "no command Изменить on the roles list"
form="^Роли: Кладовщик\*?$"
ui wait-window "$form" -t 30 >/dev/null || fail "the storekeeper's role did not open"
# The frame: the tree of objects (its kinds at the top) and their actions.
ui cells -w "$form" -r tree - -t 30 | grepAll -x "Справочники" || fail "the access-rights frame shows no Справочники"
shot "role-rights-form"
noErrorBoxesSince 0 "error boxes"

# "Справочники" expanded, the current row moved down to "Пользователи"
# with the keys (the tree scrolls along).
ui click-cell -w "$form" -r tree 0 0 - || fail "the row Справочники could not be clicked"
waitTreeRow "$form" 0 "Справочники" 10 selected || fail "the row Справочники did not become the current one"
xdotool key Right
users=""
for ((i = 0; i < waitPolls; i++)); do
  users="$(treeRows "$form" 0 | awk -F'\t' '$2 == "Пользователи" { print $1; exit }')"
  [ -n "$users" ] && break
  sleep 0.25
done
[ -n "$users" ] || fail "Справочники did not open on Right: $(treeRows "$form" 0 | cut -f2 | head -n 5 | tr '\n' '|')"
xdotool key --delay 30 --repeat "$users" Down
waitTreeRow "$form" 0 "Пользователи" 10 selected \
  || fail "the current row is not Пользователи: $(treeRows "$form" 0 | awk -F'\t' '$3 != ""' | tr '\t\n' ' ;')"
waitTreeRow "$form" 1 "Выбрать все" 10 "" || fail "the actions of Пользователи are not shown: $(treeRows "$form" 1 | tr '\t\n' ' ;')"
shot "role-rights-users"
ui click-cell -w "$form" -r tree -i 1 0 0 - || fail "the row Выбрать все could not be clicked"
waitTreeRow "$form" 1 "Выбрать все" 10 selected || fail "the row Выбрать все did not become the current one"
xdotool key space
waitTreeRow "$form" 1 "Выбрать все" 10 "selected,checked" || fail "Выбрать все was not checked"
[ "$(treeRows "$form" 1 | awk -F'\t' '$3 ~ /checked/' | wc -l)" = 9 ] \
  || fail "Выбрать все did not check every action: $(treeRows "$form" 1 | tr '\t\n' ' ;')"
shot "role-rights-granted"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the role's form"
waitSql "$grantedQuery" 8 30
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
[ "$(usersGranted)" = 8 ] || fail "the storekeeper was not granted the 8 actions on dict_users ($(usersGranted))"
# The rights the frame does not show (part tables' rows, actions outside
# an object kind's list) are kept.
[ "$(sql "SELECT count(*) FROM s_service.access_objects WHERE id_role = 2 AND nameentity = 'part_order_lines' AND access")" -gt 0 ] \
  || fail "the storekeeper lost his rights on the order lines"
rowsSaved="$(roleRows)"
echo "rows of the role: before $rowsBefore, after the save $rowsSaved"

# An insert the database refuses: the old rows stay, the form stays changed.
sql "CREATE FUNCTION public.road_refuse_insert() RETURNS trigger LANGUAGE plpgsql AS
       \$\$BEGIN RAISE EXCEPTION 'road: insert refused'; END\$\$;
     CREATE TRIGGER road_refuse_insert BEFORE INSERT ON s_service.access_objects
       FOR EACH ROW EXECUTE FUNCTION public.road_refuse_insert();" >/dev/null || fail "the refusing trigger could not be made"
# The last action ("Удаление объекта") unticked.
last="$(treeRows "$form" 1 | tail -n1 | cut -f2)"
ui click-cell -w "$form" -r tree -i 1 8 0 - || fail "the action $last could not be clicked"
waitTreeRow "$form" 1 "$last" 10 "selected,checked" || fail "the action $last did not become the current one"
xdotool key space
waitTreeRow "$form" 1 "$last" 10 selected || fail "the action $last was not unticked"
shot "role-rights-changed"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the role's form for the refused save"
# The database's own error box comes first, then the frame's.
for ((i = 0; i < waitPolls; i++)); do
  alive || fail "the program ended at the refused save"
  tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Ошибка сохранения(1)" && break
  [ "$(boxCount)" -gt "$boxes0" ] && { [ "$i" = 0 ] || shot "role-rights-refused"; closeBoxes 1; }
  sleep 0.25
done
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Ошибка сохранения(1)" \
  || fail "no save error shown (boxes: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;'))"
[ -f "$shots/role-rights-refused.png" ] || shot "role-rights-refused"
closeBoxes 3
[ "$(roleRows)" = "$rowsSaved" ] || fail "the refused save changed the role's rows ($rowsSaved before, $(roleRows) after)"
[ "$(usersGranted)" = 8 ] || fail "the refused save took rights away ($(usersGranted) of 8 left)"
sql "DROP TRIGGER road_refuse_insert ON s_service.access_objects; DROP FUNCTION public.road_refuse_insert();" >/dev/null
# Closing the form asks whether to save: the changes are still there.
boxes0="$(boxCount)"
ui press -w "$form" Закрыть || fail "no command Закрыть on the role's form"
for ((i = 0; i < waitPolls; i++)); do
  tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Сохранить изменения" && break
  ui wait-gone "$form" -p 0.1 >/dev/null 2>&1 && break
  sleep 0.25
done
shot "role-rights-close-question"
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Сохранить изменения" \
  || fail "closing the form after the refused save asked nothing"
closeBoxesNo
ui wait-gone "$form" -t 20 || fail "the role's form did not close after the question"
stopProgram

# The storekeeper's next login: "Пользователи" is in his menu.
startAndLogin storekeeper || fail "the storekeeper could not log in"
shot "role-rights-storekeeper"
grep -q "^item	Справочники	Пользователи$" "$tmp/menu.log" \
  || fail "the storekeeper's menu has no \"Пользователи\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
ui menu-items -w "$mainTitle" Справочники | grepAll -x "Пользователи" || fail "the storekeeper's menu bar shows no Пользователи"
stopProgram
echo "PASS"
