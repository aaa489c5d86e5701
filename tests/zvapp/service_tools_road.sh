#!/usr/bin/env bash
# The service tools in the desktop program on a real X screen, as the
# administrator: "Сервис → Задачи" lists the demo's waiting task, the
# list's command "Выполнить задачу" runs it (the message "Задача выполнена
# успешно"; psql: status "Выполнена", time and comment, the three journal
# lines of its scripts, shown in "Сервис → Журнал демонстрационной
# задачи"; the list shows the new status at once); a second run of the same task is refused. "Сервис → Параметры"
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
openMenuItem "$barIndex" "$(serviceItem "Задачи")" || fail "no menu element Сервис → Задачи"
ui wait-window "^Задачи$" -t 30 >/dev/null || fail "no tasks list: $(windows)"
ui cells -w "^Задачи$" ТаблицаСправочника -t 20 | grepAll "^Демонстрационная задача" || fail "the tasks list does not show the demo task"
shot "service-tools-tasks"
ui click-cell -w "^Задачи$" 0 0 ТаблицаСправочника || fail "no row of the demo task"
boxes0="$(boxCount)"
ui press -w "^Задачи$" "Выполнить задачу" || fail "no command Выполнить задачу on the tasks list"
waitBoxAfter "Задача выполнена успешно" 30 "$boxes0" || fail "no outcome message: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null)"
ui wait-window "^Информация$" -t 10 >/dev/null
shot "service-tools-task-done"
closeBoxes 3
[ "$(sql "SELECT status || '|' || execution_comment || '|' || (actual_time IS NOT NULL) FROM s_content.dict_tasks WHERE id = 6801")" \
  = "4503|Задача выполнена успешно|true" ] || fail "the task row: $(sql "SELECT status, execution_comment, actual_time FROM s_content.dict_tasks WHERE id = 6801")"
[ "$(sql "SELECT string_agg(name || '=' || value, ';' ORDER BY id) FROM s_content.dict_demo_task_journal")" \
  = "Перед выполнением=Основной склад;Задача=Основной склад;После выполнения=Основной склад" ] \
  || fail "the journal: $(sql "SELECT string_agg(name || '=' || value, ';' ORDER BY id) FROM s_content.dict_demo_task_journal")"
# The list shows the task's new status without a refresh by hand.
for ((i = 0; i < waitPolls; i++)); do
  ui cells -w "^Задачи$" ТаблицаСправочника -t 5 2>/dev/null | grep "^Демонстрационная задача" | grepAll "Выполнена" && break
  sleep 0.25
done
ui cells -w "^Задачи$" ТаблицаСправочника -t 5 | grep "^Демонстрационная задача" | grepAll "Выполнена" \
  || fail "the tasks list does not show the new status: $(ui cells -w "^Задачи$" ТаблицаСправочника -t 5 | head -n 3)"
shot "service-tools-task-status"
# Once done the task is not run again.
boxes0="$(boxCount)"
ui press -w "^Задачи$" "Выполнить задачу" || fail "no command Выполнить задачу the second time"
waitBoxAfter "Id task is null" 20 "$boxes0" || fail "a done task ran again: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
closeBoxes 3
[ "$(sql "SELECT count(*) FROM s_content.dict_demo_task_journal")" = 3 ] || fail "the done task ran again"
closeWindow "^Задачи$" || fail "the tasks list did not close"

openMenuItem "$barIndex" "$(serviceItem "Журнал демонстрационной задачи")" || fail "no menu element of the journal"
ui wait-window "^Журнал демонстрационной задачи$" -t 30 >/dev/null || fail "no journal list: $(windows)"
[ "$(ui cells -w "^Журнал демонстрационной задачи$" ТаблицаСправочника -t 20 | cut -f1 | tr '\n' ';')" \
  = "Перед выполнением;Задача;После выполнения;" ] \
  || fail "the journal list does not show the three lines: $(ui cells -w "^Журнал демонстрационной задачи$" ТаблицаСправочника | tr '\n' ';')"
shot "service-tools-journal"
closeWindow "^Журнал демонстрационной задачи$" || fail "the journal list did not close"

# ---- the options: the theme re-applied, a user and a system value -------------------
# The option fields are named after their options ("baseFieldFrame for
# Тема": "Тема оформления").
theme="baseFieldFrame for Тема"
openOptions() {  # "user" or "system"
  local boxes; boxes="$(boxCount)"
  openMenuItem "$barIndex" "$(serviceItem "Параметры")" || fail "no menu element Сервис → Параметры"
  # The administrator is asked which values: "Пользовательские",
  # "Системные", "Отмена".
  waitBoxAfter "Выберите тип параметров" 20 "$boxes" || fail "no question which values: $(windows)"
  ui wait-window "^Внимание$" -t 10 >/dev/null || fail "the question which values is not shown"
  shot "service-tools-options-question"
  if [ "$1" = system ]; then
    ui press -w "^Внимание$" Системные || fail "no button Системные on the question"
  else
    ui press -w "^Внимание$" Пользовательские || fail "no button Пользовательские on the question"
  fi
  ui wait-window "^Параметры$" -t 20 >/dev/null || fail "no option dialog: $(windows)"
  ui find -w "^Параметры$" "$theme" >/dev/null || fail "the $1 options have no field Тема"
}
openOptions user
shot "service-tools-options-before"
theme0="$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND serialized_values LIKE '%contrast%'")"
[ "$theme0" = 0 ] || fail "the theme is set already"
ui focus -w "^Параметры$" "$theme" || fail "the field Тема takes no keys"
xdotool key ctrl+a
xdotool type --delay 40 contrast
ui text -w "^Параметры$" "$theme" -t 5 | grepAll -x contrast || fail "the field Тема does not hold the typed theme"
ui press -w "^Параметры$" Сохранить || fail "no button Сохранить on the options"
for ((i = 0; i < waitPolls; i++)); do
  grep -q "reloadAppTheme to \"contrast\"" "$tmp/app.log" && break
  sleep 0.25
done
grep -q "reloadAppTheme to \"contrast\"" "$tmp/app.log" || fail "the theme was not re-applied"
[ "$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style AND serialized_values LIKE '%\"Тема\":\"contrast\"%'")" = 1 ] \
  || fail "the theme is not in the user's row: $(sql "SELECT user_id, serialized_values FROM s_content.reg_environment_values")"
ui find -w "^Параметры$" Сохранить -t 10 >/dev/null || fail "the options are gone after the theme"
shot "service-tools-options-after"
ui press -w "^Параметры$" Закрыть || fail "no button Закрыть on the options"
ui wait-gone "^Параметры$" -t 15 || fail "the options did not close"

themed="$(grep -c "reloadAppTheme to \"default\"" "$tmp/app.log")"
openOptions system
# Tall, so the last field ("Тема") shows in the screenshot.
options="$(xdotool search --onlyvisible --name "^Параметры$" | tail -n1)"
xdotool windowmove "$options" 0 0 windowsize "$options" 700 1000 2>/dev/null || true
shot "service-tools-options-system"
# "Тема оформления" among the system values too: the system's theme
# "default" saved lands in the row of no user, the user's own row keeps
# "contrast", and so does his session (the system's theme is not applied
# over his own).
ui focus -w "^Параметры$" "$theme" || fail "the system field Тема takes no keys"
xdotool key ctrl+a
xdotool type --delay 40 default
ui text -w "^Параметры$" "$theme" -t 5 | grepAll -x default || fail "the system field Тема does not hold the typed theme"
ui press -w "^Параметры$" Сохранить || fail "no button Сохранить on the system options"
saved=""
for ((i = 0; i < waitPolls; i++)); do
  saved="$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE coalesce(user_id, 0) = 0 AND NOT is_style AND serialized_values LIKE '%\"Тема\":\"default\"%'")"
  [ "$saved" = 1 ] && break
  sleep 0.25
done
shot "service-tools-options-system-saved"
[ "$saved" = 1 ] \
  || fail "the system value is not in the row of no user: $(sql "SELECT user_id, serialized_values FROM s_content.reg_environment_values" | tr '\n' ';')"
[ "$(sql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id = 1 AND NOT is_style AND serialized_values LIKE '%\"Тема\":\"contrast\"%'")" = 1 ] \
  || fail "the system value changed the user's row"
[ "$(grep -c "reloadAppTheme to \"default\"" "$tmp/app.log")" = "$themed" ] \
  || fail "the system save applied the system's theme over the administrator's own"
ui press -w "^Параметры$" Закрыть || fail "no button Закрыть on the system options"
ui wait-gone "^Параметры$" -t 15 || fail "the system options did not close"

# ---- the log window ------------------------------------------------------------------
openMenuItem "$barIndex" "$(serviceItem "Журнал сообщений")" || fail "no menu element Сервис → Журнал сообщений"
ui wait-window "^Журнал сообщений$" -t 20 >/dev/null || fail "no log window: $(windows)"
logWindow="$(xdotool search --onlyvisible --name "^Журнал сообщений$" | tail -n1)"
xdotool windowmove "$logWindow" 0 0 windowsize "$logWindow" 1000 500 2>/dev/null || true
logLines() { ui text -w "^Журнал сообщений$" -r text "Строки журнала" -t 10 | grep -c "ЖурналДемонстрационнойЗадачи"; }
before="$(logLines)"
# Something for the log: the journal list opened again; its loading lines
# come up in the log window.
openMenuItem "$barIndex" "$(serviceItem "Журнал демонстрационной задачи")" || fail "no menu element of the journal the second time"
ui wait-window "^Журнал демонстрационной задачи$" -t 30 >/dev/null || fail "no journal list the second time"
shown=""
for ((i = 0; i < waitPolls; i++)); do
  shown="$(logLines)"
  [ "$shown" -gt "$before" ] && break
  sleep 0.25
done
[ "$shown" -gt "$before" ] || fail "the log window does not show the lines written after it opened ($before, then $shown)"
xdotool windowraise "$logWindow"
shot "service-tools-log-window"
closeWindow "^Журнал сообщений$" || fail "the log window did not close"
closeWindow "^Журнал демонстрационной задачи$" || fail "the journal list did not close the second time"

# ---- the demo setting's record: its three scripts -------------------------------------
openMenuItem "$barIndex" "$(serviceItem "Настройки задач")" || fail "no menu element Сервис → Настройки задач"
ui wait-window "^Настройки формирования задач$" -t 30 >/dev/null || fail "no settings list: $(windows)"
ui cells -w "^Настройки формирования задач$" ТаблицаСправочника -t 20 | grepAll "^Демонстрационная задача" \
  || fail "the settings list does not show the demo setting"
ui click-cell -w "^Настройки формирования задач$" 0 0 ТаблицаСправочника --double || fail "no row of the demo setting"
ui wait-window "^Настройки формирования задач: Демонстрационная задача$" -t 30 >/dev/null \
  || fail "the setting's record did not open: $(windows)"
for script in СкриптПередВыполнением СкриптЗадачи СкриптПослеВыполнения; do
  ui find -w "Демонстрационная задача$" "baseFieldFrame_$script" -t 10 >/dev/null || fail "the setting's record has no field $script"
done
[ "$(sql "SELECT count(*) FROM s_content.dict_task_settings WHERE name = 'Демонстрационная задача'
            AND script_before <> '' AND script_task <> '' AND script_after <> ''")" = 1 ] \
  || fail "the demo setting has not its three scripts"
shot "service-tools-setting"
closeWindow "Демонстрационная задача$" || fail "the setting's record did not close"
closeBoxesNo
closeWindow "^Настройки формирования задач$" || fail "the settings list did not close"
noErrorBoxesSince 0 "error boxes"
stopProgram "service-tools-exit"
[ "$exitStatus" = 0 ] || fail "the program did not end well after the exit question: $exitStatus"
echo "PASS: service tools road"
