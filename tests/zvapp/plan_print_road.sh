#!/usr/bin/env bash
# The plan chart's print preview in the desktop program on a real X screen,
# as the administrator: "Сервис → График работ" loads the plan, "Печать"
# opens the preview (screenshot plan-print-preview: the framed landscape
# pages, the task list beside the first slice of the time line, the days'
# names in Russian); closing it leaves the chart and the program as they
# were. Screenshots go to <build>/test-screenshots. Runs itself on an Xvfb
# of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue planprint "$@"
fail() { road_fail "plan-print" "$@"; }

startAndLogin admin || fail "no login or main window"
mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Сервис" ] && barIndex=$n; done
[ "$barIndex" -ge 0 ] || fail "no menu \"Сервис\""
itemIndex="$(awk -F'\t' '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-" { if ($3 == "График работ") { print k + 0; exit } k++ }' "$tmp/menu.log")"
[ -n "$itemIndex" ] || fail "no element \"График работ\" in \"Сервис\""
openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Сервис → График работ"
chart="^График работ$"
ui wait-window "$chart" -t 30 >/dev/null || fail "the procedure's form did not open"
planCount() { ui row-count -w "$chart" -r tree - -t 10; }
for ((i = 0; i < waitPolls; i++)); do
  [ "$(planCount)" = 15 ] && break
  sleep 0.25
done
[ "$(planCount)" = 15 ] || fail "the chart does not list the plan's 15 rows: $(planCount)"
form="$(xdotool search --onlyvisible --name "$chart" | tail -n1)"
xdotool windowsize "$form" 1270 1000 2>/dev/null || true
shot "plan-print-chart"
preview="^Предварительный просмотр печати диаграммы$"
ui press -w "$chart" Печать || fail "no button Печать on the chart's form"
ui wait-window "$preview" -t 60 >/dev/null || fail "no print preview: $(windows)"
waitWindow "$preview" 20 || fail "the print preview is not shown"
xdotool windowsize "$wid" 1200 900 2>/dev/null || true
# The preview has laid its pages out when its bar counts them.
ui find -w "$preview" -r label "~^/ [0-9]+$" -t 30 >/dev/null || fail "the preview shows no page count"
shot "plan-print-preview"
alive || fail "the program ended in the print preview"
ui close "$preview" || fail "the print preview did not close"
[ "$(planCount)" = 15 ] || fail "the chart lost its rows after the preview"
noErrorBox "the print preview"
stopProgram
echo "plan print road: the preview opened and closed, the chart kept its plan"
