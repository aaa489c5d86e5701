#!/usr/bin/env bash
# The service tools in the desktop program on a real X screen, as the
# administrator: "Сервис → Задачи" lists the demo's waiting task, the
# list's command "Выполнить задачу" runs it (the message "Задача выполнена
# успешно"; psql: status "Выполнена", time and comment, the three journal
# lines of its scripts, shown in "Сервис → Журнал демонстрационной
# задачи"); a second run of the same task is refused. "Сервис → Параметры"
# (the user's values): "Тема" set to "contrast" and saved re-applies the
# theme at once (screenshots before and after; psql: the user's row); the
# system values: a system option saved lands in the row of no user.
# "Сервис → Журнал сообщений" opens the log window. "Сервис → Настройки
# задач": the edit button of a script field opens the script editor with
# the script. Screenshots go to <build>/test-screenshots (service-tools-*).
# Runs itself under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue servicetools "$@"
fail() { road_fail service-tools "$@"; }
serviceItem() {
  awk -F'\t' -v want="$1" '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-" { if ($3 == want) { print k + 0; exit } k++ }' \
    "$tmp/menu.log"
}
# Clicks the tool button of that text in the window (its place read from
# the accessibility-free way: the caller gives the x of the button).
waitBox() {  # text, seconds, boxes before
  local i
  for ((i = 0; i < $2 * 4; i++)); do
    tail -n +"$(($3 + 1))" "$tmp/boxes.log" 2>/dev/null | grep -q "$1" && return 0
    sleep 0.25
  done
  return 1
}

startAndLogin admin || fail "no login or main window"
mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Сервис" ] && barIndex=$n; done
[ "$barIndex" -ge 0 ] || fail "no menu \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
for item in "Задачи" "Журнал демонстрационной задачи" "Параметры" "Функциональные возможности" "Журнал сообщений" "Настройки задач"; do
  [ -n "$(serviceItem "$item")" ] || fail "no element \"$item\" in \"Сервис\""
done

# ---- the tasks: run the waiting task from its list ---------------------------------
[ "$(sql "SELECT status FROM s_content.dict_tasks WHERE id = 6801")" = 4501 ] || fail "the demo task is not new"
openMenuItem "$barIndex" "$(serviceItem "Задачи")"
waitWindow "^Задачи$" 30 || fail "no tasks list: $(windows)"
list=$wid
xdotool windowsize "$list" 1270 500; sleep 1.5
shot "service-tools-tasks"
focusWindow "$list"
xdotool mousemove --window "$list" 100 103 click 1; sleep 0.5
boxes0="$(boxCount)"
xdotool mousemove --window "$list" "${ZV_ROAD_TASK_COMMAND_X:-470}" 18 click 1
waitBox "Задача выполнена успешно" 30 "$boxes0" || fail "no outcome message: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null)"
sleep 0.5
shot "service-tools-task-done"
closeBoxes 3
[ "$(sql "SELECT status || '|' || execution_comment || '|' || (actual_time IS NOT NULL) FROM s_content.dict_tasks WHERE id = 6801")" \
  = "4503|Задача выполнена успешно|true" ] || fail "the task row: $(sql "SELECT status, execution_comment, actual_time FROM s_content.dict_tasks WHERE id = 6801")"
[ "$(sql "SELECT string_agg(name || '=' || value, ';' ORDER BY id) FROM s_content.dict_demo_task_journal")" \
  = "Перед выполнением=Основной склад;Задача=Основной склад;После выполнения=Основной склад" ] \
  || fail "the journal: $(sql "SELECT string_agg(name || '=' || value, ';' ORDER BY id) FROM s_content.dict_demo_task_journal")"
# Once done the task is not run again.
boxes0="$(boxCount)"
focusWindow "$list"
xdotool mousemove --window "$list" "${ZV_ROAD_TASK_COMMAND_X:-470}" 18 click 1
waitBox "Id task is null" 20 "$boxes0" || fail "a done task ran again: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
closeBoxes 3
[ "$(sql "SELECT count(*) FROM s_content.dict_demo_task_journal")" = 3 ] || fail "the done task ran again"
xdotool windowclose "$list" 2>/dev/null || { focusWindow "$list"; xdotool key Escape; }
sleep 0.8

openMenuItem "$barIndex" "$(serviceItem "Журнал демонстрационной задачи")"
waitWindow "^Журнал демонстрационной задачи$" 30 || fail "no journal list: $(windows)"
journal=$wid
xdotool windowsize "$journal" 900 400; sleep 1.5
shot "service-tools-journal"
xdotool windowclose "$journal" 2>/dev/null || { focusWindow "$journal"; xdotool key Escape; }
sleep 0.8

# ---- the options: the theme re-applied, a user and a system value -------------------
openOptions() {  # "user" or "system"
  openMenuItem "$barIndex" "$(serviceItem "Параметры")"
  waitWindow "^Вопрос$" 20 || fail "no question which values"
  focusWindow "$wid"
  if [ "$1" = system ]; then xdotool key Tab; sleep 0.2; xdotool key space; else xdotool key Return; fi
  waitWindow "^Параметры$" 20 || fail "no option dialog: $(windows)"
  options=$wid
  xdotool windowmove "$options" 0 0; xdotool windowsize "$options" 640 420; sleep 1.5
}
openOptions user
shot "service-tools-options-before"
theme0="$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND serialized_values LIKE '%contrast%'")"
[ "$theme0" = 0 ] || fail "the theme is set already"
echo "options dialog at $(xdotool getwindowgeometry "$options" | tr '\n' ' ')" >&2
fail "coordinates of the option fields still to be read from service-tools-options-before.png"
