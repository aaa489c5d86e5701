#!/usr/bin/env bash
# The developers' console on a real X screen. The administrator presses the
# grave-accent key in the main window: the console "Консоль" opens and the
# program asks for an object by purpose and alias ("dict_table",
# "Склады"), which opens the list; in the console a line runs and its
# answer is shown, a line needing the administrator's script level too, and
# a script's question through the message dialog with four buttons; the
# questions cancelled open nothing and report nothing.
# The storekeeper, who has no right to the procedure "Console", gets the
# refusal and neither the console nor the question. Runs itself under a
# private Xvfb when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue console-road "$@"
fail() { road_fail console "$@"; }

# The grave-accent key in the main window.
consoleKey() {
  focusWindow "$main"
  ui focus -w "$mainTitle" "О программе" >/dev/null 2>&1 || true
  xdotool key grave
}

# One answer of the console: the line typed, "Выполнить", the answer label.
consoleAnswer() {  # line, expected answer
  ui focus -w "^Консоль$" СтрокаКонсоли || fail "no line field in the console"
  xdotool key ctrl+a BackSpace
  pasteText "$1"
  ui press -w "^Консоль$" "Выполнить" || fail "no button Выполнить in the console"
  ui find -w "^Консоль$" -r label "$2" -t 15 >/dev/null \
    || fail "the console did not answer '$2' to '$1'"
}

startAndLogin admin || fail "no login or main window for the administrator"
boxes0="$(boxCount)"
consoleKey
ui wait-window "^Консоль$" -t 30 >/dev/null || fail "the grave-accent key opened no console"
ui wait-window "^Выбор назначения$" -t 30 >/dev/null || fail "the console asked for no object"
ui find -w "^Выбор назначения$" -r label "Назначение" -t 10 >/dev/null || fail "the first question is not the purpose"
shot "console-purpose"
pasteText dict_table
xdotool key Return
ui find -w "^Выбор назначения$" -r label "Псевдоним" -t 15 >/dev/null || fail "the console asked for no alias"
pasteText "Склады"
xdotool key Return
ui wait-window "^Склады$" -t 30 >/dev/null || fail "the purpose and alias did not open the list Склады"
shot "console-stores"
closeWindow "^Склады$" || fail "the list Склады did not close"
consoleAnswer "var total = 40; total + 2" "42"
consoleAnswer "total * 2" "80"
consoleAnswer "scriptHelper.getModule('dbUtils') ? 'given' : 'refused'" "given"
shot "console-admin"
# A script's question through the GUI helper's message dialog: every button
# it is given, the question's icon, the default button counting down; the
# button pressed is the console's answer.
ui focus -w "^Консоль$" СтрокаКонсоли || fail "no line field in the console"
xdotool key ctrl+a BackSpace
pasteText "scriptHelper.getModule('objectGuiHelper').showQuestionMessage('Что сделать с заказом?', 'Выберите действие', '', 'Вопрос консоли', ['Сохранить', 'Отменить', 'Отложить', 'Удалить'], 30, 4)"
ui press -w "^Консоль$" "Выполнить" || fail "no button Выполнить in the console"
ui wait-window "^Вопрос консоли$" -t 20 >/dev/null || fail "the script's question did not show"
for b in "~^Сохранить \\([0-9]+\\)$" Отменить Отложить Удалить; do
  ui find -w "^Вопрос консоли$" -r "push button" "$b" -t 10 >/dev/null || fail "the question has no button $b"
done
shot "console-question"
ui press -w "^Вопрос консоли$" -r "push button" "Отложить" || fail "the question's button Отложить could not be pressed"
ui wait-gone "^Вопрос консоли$" -t 15 || fail "the question stayed after the answer"
ui find -w "^Консоль$" -r label "2" -t 15 >/dev/null || fail "the console did not answer the pressed button's index 2"
noErrorBoxesSince "$boxes0" "the administrator's console"
ui press -w "^Консоль$" "Закрыть" || fail "the console has no button Закрыть"
ui wait-gone "^Консоль$" -t 15 || fail "the console did not close"
# Both questions cancelled: no object opens, and nothing is reported.
boxes0="$(boxCount)"
consoleKey
ui find -w "^Выбор назначения$" -r label "Назначение" -t 30 >/dev/null || fail "the second console asked for no object"
xdotool key Escape
ui find -w "^Выбор назначения$" -r label "Псевдоним" -t 15 >/dev/null || fail "the second console asked for no alias"
xdotool key Escape
ui wait-gone "^Выбор назначения$" -t 15 || fail "the cancelled question stayed"
ui wait-window "^Консоль$" -t 15 >/dev/null || fail "the second console did not open"
if ui wait-window "^(Ошибка|Внимание|Нет прав)$" -p 3 >/dev/null 2>&1; then fail "cancelled questions brought a box"; fi
noErrorBoxesSince "$boxes0" "the cancelled questions"
shot "console-cancelled"
ui press -w "^Консоль$" "Закрыть" || fail "the second console has no button Закрыть"
ui wait-gone "^Консоль$" -t 15 || fail "the second console did not close"
stopProgram
[ "$exitStatus" = 0 ] || fail "the administrator's program ended with $exitStatus"

startAndLogin storekeeper || fail "no login or main window for the storekeeper"
boxes0="$(boxCount)"
consoleKey
waitBoxLine() {  # pattern, seconds
  local i
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "$1" && return 0
    sleep 0.25
  done
  return 1
}
waitBoxLine "У Вас нет прав на выполнение процедуры" 30 || fail "the storekeeper's console key gave no refusal: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
ui wait-window "^Нет прав$" -t 15 >/dev/null || fail "the refusal shows no box"
shot "console-storekeeper-refused"
ui close-boxes -w "^Нет прав$" --most 2 -t 10 >/dev/null || fail "the refusal box could not be closed"
if ui wait-window "^(Консоль|Выбор назначения)$" -p 3 >/dev/null 2>&1; then
  fail "the storekeeper got the console or its question"
fi
stopProgram
[ "$exitStatus" = 0 ] || fail "the storekeeper's program ended with $exitStatus"
echo "PASS: the administrator's console opens an object and runs lines; the storekeeper is refused"
