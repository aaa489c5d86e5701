#!/usr/bin/env bash
# The plan of works in the desktop program on a real X screen, as the
# administrator: the start-up loads the plan chart plug-in; "Сервис →
# График работ" opens the procedure's form, whose script reads the plan
# (3 groups, 10 tasks, 2 events of "ПланРабот") and its dependencies into
# the chart (screenshot: plan and fact bars, the four status colours);
# loading writes nothing (plan dates and the 3 dependency rows unchanged,
# psql); "Обновить" loads again and writes nothing either; dragging a task's
# bar writes both of its plan dates, moved by the same time (psql).
# Screenshots go to <build>/test-screenshots (plan-chart-*). Runs itself
# on an Xvfb of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue planchart "$@"
fail() {
  echo "FAIL: $*" >&2
  shot "plan-chart-failure"
  echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true
  exit 1
}
planRows() { sql "SELECT string_agg(id || ':' || plan_start || '/' || plan_end, ',' ORDER BY id) FROM s_content.dict_work_plan"; }

startAndLogin admin || fail "no login or main window"
grep -q "libplanchart.so" "$tmp/app.log" || fail "the plan chart plug-in was not loaded"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan WHERE is_group")" = 3 ] || fail "the demo plan has no 3 groups"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan WHERE NOT is_group AND plan_end IS NOT NULL")" = 10 ] \
  || fail "the demo plan has no 10 tasks"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan WHERE NOT is_group AND plan_end IS NULL")" = 2 ] \
  || fail "the demo plan has no 2 events"
stored="$(planRows)"

mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Сервис" ] && barIndex=$n; done
[ "$barIndex" -ge 0 ] || fail "no menu \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
itemIndex="$(awk -F'\t' '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-" { if ($3 == "График работ") { print k + 0; exit } k++ }' "$tmp/menu.log")"
[ -n "$itemIndex" ] || fail "no element \"График работ\" in \"Сервис\""

openMenuItem "$barIndex" "$itemIndex" || fail "no menu element Сервис → График работ"
chart="^График работ$"
ui wait-window "$chart" -t 30 >/dev/null || fail "the procedure's form did not open"
alive || fail "the program ended when the form opened"
grep -q "Шаблон графического интерфейса не найден\|Ошибка разбора" "$tmp/app.log" && fail "the form's template was not read"
# The chart's task list (its tree) holds the plan's 15 rows (3 groups, 10
# tasks, 2 events) once the script has loaded it.
planCount() { ui row-count -w "$chart" -r tree - -t 10; }
for ((i = 0; i < waitPolls; i++)); do
  [ "$(planCount)" = 15 ] && break
  sleep 0.25
done
[ "$(planCount)" = 15 ] || fail "the chart does not list the plan's 15 rows: $(planCount)"
noErrorBoxesSince 0 "error boxes"
# Widened, so the whole plan shows.
form="$(xdotool search --onlyvisible --name "$chart" | tail -n1)"
xdotool windowsize "$form" 1270 1000 2>/dev/null || true
[ "$(planRows)" = "$stored" ] || fail "loading the plan wrote plan dates"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan_links")" = 3 ] || fail "loading the plan wrote dependencies"

# "Обновить" loads again (and scrolls the wider chart to the plan's first
# day) and writes nothing either.
ui press -w "$chart" Обновить || fail "no button Обновить on the chart's form"
alive || fail "the program ended when the plan was loaded again"
[ "$(planCount)" = 15 ] || fail "the chart lost the plan's rows when loaded again: $(planCount)"
# The canvas paints after the load: the screenshot is taken once the task
# colour shows in the row of the last task.
taskRow="$(ui cells -w "$chart" -r tree - | awk -F'\t' '$1 == "Обучение персонала" { print NR - 1; exit }')"
[ -n "$taskRow" ] || fail "the chart does not list the task Обучение персонала"
# The middle of the task's bar: its row's place from the bus (the chart's
# rows stand beside the rows of its task list), the bar along that row
# found by the theme's task colour in a screenshot of the canvas.
barPoint() {
  shot "plan-chart-form"
  /usr/bin/python3 - "$shots/plan-chart-form.png" "$chart" "$taskRow" <<'PY'
import re, sys
import pyatspi
from PIL import Image
path, pattern, row = sys.argv[1], sys.argv[2], int(sys.argv[3])

def find(acc, role, depth=0):
    if acc is None or depth > 30:
        return None
    if acc.getRoleName() == role:
        return acc
    for c in acc:
        found = find(c, role, depth + 1)
        if found is not None:
            return found
    return None

tree = None
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "zvapp":
        for w in app:
            if re.search(pattern, w.name or "") and w.getState().contains(pyatspi.STATE_SHOWING):
                tree = find(w, "tree")
if tree is None:
    sys.exit(1)
cell = tree.queryTable().getAccessibleAt(row, 0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
left = tree.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
img = Image.open(path).convert("RGB")
w, h = img.size
best = []
for y in range(cell.y, min(cell.y + cell.height, h)):
    xs = [x for x in range(left.x + left.width, w) if img.getpixel((x, y)) == (0x7c, 0xc4, 0x7f)]
    if len(xs) > len(best):
        best, besty = xs, y
if len(best) > 20:
    print((min(best) + max(best)) // 2, cell.y + cell.height // 2)
PY
}
bx=""
for ((i = 0; i < waitPolls; i++)); do
  read -r bx by < <(barPoint)
  [ -n "${bx:-}" ] && break
  sleep 0.25
done
[ -n "${bx:-}" ] || fail "no task bar found on the chart in the row of Обучение персонала"
[ "$(planRows)" = "$stored" ] || fail "loading the plan again wrote plan dates"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan_links")" = 3 ] || fail "loading the plan again wrote dependencies"

# Drag the bar of the last task ("Обучение персонала", id 15) two days to
# the right: both of its plan dates move by the same time, no other record
# changes.
planOf() { sql "SELECT extract(epoch FROM plan_start)::bigint || ' ' || extract(epoch FROM plan_end)::bigint FROM s_content.dict_work_plan WHERE id = 15"; }
before="$(planOf)"
others="$(sql "SELECT string_agg(id || ':' || plan_start || '/' || plan_end, ',' ORDER BY id) FROM s_content.dict_work_plan WHERE id <> 15")"
ui focus -w "$chart" Обновить >/dev/null 2>&1 || true
# A real drag on the canvas from the bar's middle (computed above).
xdotool mousemove --sync "$bx" "$by" sleep 0.3 mousedown 1 sleep 0.3 mousemove $((bx + 16)) "$by" sleep 0.2 \
  mousemove $((bx + 32)) "$by" sleep 0.2 mousemove $((bx + 48)) "$by" sleep 0.3 mouseup 1
# The chart writes a moved bar as its start, then its end change: wait for
# both (a bar that only grew at one end would fail below at the deadline).
read -r b1 b2 <<< "$before"
after="$before"
for ((i = 0; i < waitPolls; i++)); do
  after="$(planOf)"
  read -r a1 a2 <<< "$after"
  [ "$a1" != "$b1" ] && [ "$a2" != "$b2" ] && break
  alive || break
  sleep 0.25
done
alive || fail "the program ended when a bar was dragged"
shot "plan-chart-moved"
read -r b1 b2 <<< "$before"
read -r a1 a2 <<< "$after"
[ "$a1" != "$b1" ] && [ "$a2" != "$b2" ] || fail "dragging the bar did not write both dates ($before -> $after)"
[ $((a2 - a1)) = $((b2 - b1)) ] || fail "the drag changed the task's length ($before -> $after)"
[ $((a1 - b1)) -gt 0 ] || fail "the bar moved the wrong way ($before -> $after)"
[ "$(sql "SELECT string_agg(id || ':' || plan_start || '/' || plan_end, ',' ORDER BY id) FROM s_content.dict_work_plan WHERE id <> 15")" = "$others" ] \
  || fail "the drag changed other records"

ui focus -w "$chart" Обновить >/dev/null 2>&1 || true
xdotool key Escape
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well after the exit question: $exitStatus"
echo "PASS"
