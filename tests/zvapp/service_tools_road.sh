#!/usr/bin/env bash
# The service tools in the desktop program on a real X screen, as the
# administrator: "Сервис → Задачи" lists the demo's waiting task, the
# list's command "Выполнить задачу" runs it (the message "Задача выполнена
# успешно"; psql: status "Выполнена", time and comment, the three journal
# lines of its scripts, shown in "Сервис → Журнал демонстрационной
# задачи"); a second run of the same task is refused. "Сервис → Параметры"
# (the user's values): "Тема" set to "contrast" and saved re-applies the
# theme at once (screenshots before and after; psql: the user's row); the
# system values: the theme "default" saved lands in the row of no user and
# the user's row keeps his own.
# "Сервис → Журнал сообщений" opens the log window, which shows the lines
# the program writes afterwards (screenshot). "Сервис → Настройки задач"
# opens the demo setting's record with its three scripts. Screenshots go to <build>/test-screenshots (service-tools-*).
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
# Waits up to $2 seconds for a box saying $1 after line $3 of the box log.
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
  local boxes; boxes="$(boxCount)"
  openMenuItem "$barIndex" "$(serviceItem "Параметры")"
  # The administrator is asked which values: the question box stands in
  # the middle of the main window, "Пользовательские", "Системные",
  # "Отмена".
  waitBox "Выберите тип параметров" 20 "$boxes" || fail "no question which values: $(windows)"
  sleep 1
  shot "service-tools-options-question"
  if [ "$1" = system ]; then xdotool mousemove 667 490 click 1; else xdotool mousemove 531 490 click 1; fi
  waitWindow "^Параметры$" 20 || fail "no option dialog: $(windows)"
  options=$wid
  xdotool windowmove "$options" 0 0; xdotool windowsize "$options" 640 420; sleep 1.5
}
openOptions user
shot "service-tools-options-before"
theme0="$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND serialized_values LIKE '%contrast%'")"
[ "$theme0" = 0 ] || fail "the theme is set already"
# "Тема оформления" is the second field (the user's options: "Подпись в
# отчетах", "Тема оформления").
xdotool mousemove --window "$options" 423 405 click 1; sleep 0.3
xdotool key ctrl+a; xdotool type --delay 40 contrast; sleep 0.3
xdotool mousemove --window "$options" 45 176 click 1; sleep 2.5
shot "service-tools-options-after"
[ "$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style AND serialized_values LIKE '%\"Тема\":\"contrast\"%'")" = 1 ] \
  || fail "the theme is not in the user's row: $(sql "SELECT user_id, serialized_values FROM s_content.reg_environment_values")"
grep -q "reloadAppTheme to \"contrast\"" "$tmp/app.log" || fail "the theme was not re-applied"
xdotool mousemove --window "$options" 131 176 click 1; sleep 1

openOptions system
xdotool windowsize "$options" 700 1000; sleep 1.5
shot "service-tools-options-system"
# "Тема оформления" is the last field of the system values too (the rows
# fill the dialog's height, the last one at its bottom): the system's theme
# "default" saved lands in the row of no user, the user's own row keeps
# "contrast", and the theme is re-applied again.
xdotool mousemove --window "$options" 452 988 click 1; sleep 0.3
xdotool key ctrl+a; xdotool type --delay 40 default; sleep 0.3
xdotool mousemove --window "$options" 45 12 click 1; sleep 2.5
shot "service-tools-options-system-saved"
[ "$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE coalesce(user_id, 0) = 0 AND NOT is_style AND serialized_values LIKE '%\"Тема\":\"default\"%'")" = 1 ] \
  || fail "the system value is not in the row of no user: $(sql "SELECT user_id, serialized_values FROM s_content.reg_environment_values" | tr '\n' ';')"
[ "$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style AND serialized_values LIKE '%\"Тема\":\"contrast\"%'")" = 1 ] \
  || fail "the system value changed the user's row"
[ "$(grep -c "reloadAppTheme to \"default\"" "$tmp/app.log")" -ge 1 ] || fail "the theme was not re-applied by the system save"
xdotool mousemove --window "$options" 131 12 click 1; sleep 1

# ---- the log window ------------------------------------------------------------------
openMenuItem "$barIndex" "$(serviceItem "Журнал сообщений")"
waitWindow "^Журнал сообщений$" 20 || fail "no log window: $(windows)"
logWindow=$wid
xdotool windowmove "$logWindow" 0 0; xdotool windowsize "$logWindow" 1000 500; sleep 0.5
# Something for the log: the journal list opened and closed again.
openMenuItem "$barIndex" "$(serviceItem "Журнал демонстрационной задачи")"
waitWindow "^Журнал демонстрационной задачи$" 30 || fail "no journal list the second time"
journal=$wid
sleep 1
xdotool windowraise "$logWindow"; sleep 1
shot "service-tools-log-window"
xdotool windowclose "$logWindow" 2>/dev/null || true
xdotool windowclose "$journal" 2>/dev/null || true
sleep 1

# ---- the demo setting's record: its three scripts -------------------------------------
openMenuItem "$barIndex" "$(serviceItem "Настройки задач")"
waitWindow "^Настройки формирования задач$" 30 || fail "no settings list: $(windows)"
settings=$wid
xdotool windowmove "$settings" 0 0; xdotool windowsize "$settings" 1270 500; sleep 1.5
focusWindow "$settings"
xdotool mousemove --window "$settings" 100 103 click 1; sleep 0.3
xdotool mousemove --window "$settings" 100 103 click --repeat 2 1; sleep 3
shot "service-tools-setting"
grep -q "Демонстрационная задача" <<<"$(windows)" || fail "the setting's record did not open: $(windows)"
for w in $(visibleWindows); do
  [ "$w" = "$main" ] || xdotool windowclose "$w" 2>/dev/null || true
done
sleep 1
noErrorBoxesSince 0 "error boxes"
stopProgram "service-tools-exit"
echo "PASS: service tools road"
