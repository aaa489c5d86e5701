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
usersGranted() {
  sql "SELECT count(*) FROM s_service.access_objects o JOIN s_service.access_actions a ON a.id = o.id_action
        WHERE o.id_role = 2 AND o.nameentity = 'dict_users' AND o.access"
}

startAndLogin admin || fail "no login or main window"
grep -q "libaccessrightsvirtualparttableframe.so" "$tmp/app.log" || fail "the frame plug-in was not loaded"
[ "$(usersGranted)" = 0 ] || fail "the storekeeper has rights on dict_users before the road"
rowsBefore="$(roleRows)"

read -r barIndex itemIndex <<< "$(menuIndex "Администрирование" "Роли")"
[ -n "${itemIndex:-}" ] || fail "no \"Администрирование → Роли\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
openMenuItem "$barIndex" "$itemIndex"
waitWindow "^Роли" 20 || fail "the roles list did not open"
list=$wid
sleep 1.5
shot "role-rights-list"

# The second role (the storekeeper) opened for editing.
focusWindow "$list"
xdotool key Down; sleep 0.3
xdotool key Return
waitWindow "Кладовщик" 20 || fail "the storekeeper's role did not open"
form=$wid
sleep 2
shot "role-rights-form"
noErrorBoxesSince 0 "error boxes"

# "Справочники" expanded, "Пользователи" found by typing its name.
focusWindow "$form"
xdotool mousemove --window "$form" 70 149 click 1; sleep 0.5
xdotool key Right; sleep 0.5
xdotool type --delay 60 "Пользователи"; sleep 1
shot "role-rights-users"
xdotool mousemove --window "$form" 520 143 click 1; sleep 0.5
xdotool key space; sleep 0.5
shot "role-rights-granted"
boxes0="$(boxCount)"
xdotool mousemove --window "$form" 210 15 click 1; sleep 3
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
focusWindow "$form"
xdotool mousemove --window "$form" 560 303 click 1; sleep 0.5
xdotool key space; sleep 0.5
shot "role-rights-changed"
boxes0="$(boxCount)"
xdotool mousemove --window "$form" 210 15 click 1; sleep 3
alive || fail "the program ended at the refused save"
shot "role-rights-refused"
# The database's own error box comes first, then the frame's.
for ((i = 0; i < 8; i++)); do
  tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grep -q "Ошибка сохранения(1)" && break
  closeBoxes 1; sleep 1
done
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grep -q "Ошибка сохранения(1)" \
  || fail "no save error shown (boxes: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;'))"
closeBoxes 3
[ "$(roleRows)" = "$rowsSaved" ] || fail "the refused save changed the role's rows ($rowsSaved before, $(roleRows) after)"
[ "$(usersGranted)" = 8 ] || fail "the refused save took rights away ($(usersGranted) of 8 left)"
sql "DROP TRIGGER road_refuse_insert ON s_service.access_objects; DROP FUNCTION public.road_refuse_insert();" >/dev/null
# Closing the form asks whether to save: the changes are still there.
boxes0="$(boxCount)"
focusWindow "$form"
xdotool mousemove --window "$form" 297 15 click 1; sleep 1.5
shot "role-rights-close-question"
tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grep -q "Сохранить изменения" \
  || fail "closing the form after the refused save asked nothing"
closeBoxesNo
sleep 1
stopProgram

# The storekeeper's next login: "Пользователи" is in his menu.
startAndLogin storekeeper || fail "the storekeeper could not log in"
shot "role-rights-storekeeper"
grep -q "^item	Справочники	Пользователи$" "$tmp/menu.log" \
  || fail "the storekeeper's menu has no \"Пользователи\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
stopProgram
echo "PASS"
