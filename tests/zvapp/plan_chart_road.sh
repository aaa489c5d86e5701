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

openMenuItem "$barIndex" "$itemIndex"
waitWindow "График работ" 20 || fail "the procedure's form did not open"
form=$wid
sleep 2.5
alive || fail "the program ended when the form opened"
grep -q "Шаблон графического интерфейса не найден\|Ошибка разбора" "$tmp/app.log" && fail "the form's template was not read"
noErrorBoxesSince 0 "error boxes"
# Widened, so the whole plan shows.
xdotool windowsize "$form" 1270 1000 2>/dev/null || true
sleep 1.5
[ "$(planRows)" = "$stored" ] || fail "loading the plan wrote plan dates"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan_links")" = 3 ] || fail "loading the plan wrote dependencies"

# "Обновить" loads again (and scrolls the wider chart to the plan's first
# day) and writes nothing either.
focusWindow "$form"
xdotool mousemove --window "$form" 30 22 click 1
sleep 1.5
alive || fail "the program ended when the plan was loaded again"
shot "plan-chart-form"
[ "$(planRows)" = "$stored" ] || fail "loading the plan again wrote plan dates"
[ "$(sql "SELECT count(*) FROM s_content.dict_work_plan_links")" = 3 ] || fail "loading the plan again wrote dependencies"

# Drag the bar of the last task ("Обучение персонала", the lowest task bar
# of the chart, found by the theme's task colour) two days to the right:
# both of its plan dates move by the same time, no other record changes.
read -r bx by < <(/usr/bin/python3 - "$shots/plan-chart-form.png" <<'PY'
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
w, h = img.size
rows = {}
for y in range(100, h - 40):
    xs = [x for x in range(300, w - 20) if img.getpixel((x, y)) == (0x7c, 0xc4, 0x7f)]
    if len(xs) > 20:
        rows[y] = xs
if rows:
    y = max(rows)
    band = [r for r in rows if y - r < 12]
    y = (min(band) + max(band)) // 2
    xs = rows[y] if y in rows else rows[max(rows)]
    print((min(xs) + max(xs)) // 2, y)
PY
)
[ -n "${bx:-}" ] || fail "no task bar found on the chart"
planOf() { sql "SELECT extract(epoch FROM plan_start)::bigint || ' ' || extract(epoch FROM plan_end)::bigint FROM s_content.dict_work_plan WHERE id = 15"; }
before="$(planOf)"
others="$(sql "SELECT string_agg(id || ':' || plan_start || '/' || plan_end, ',' ORDER BY id) FROM s_content.dict_work_plan WHERE id <> 15")"
focusWindow "$form"
xdotool mousemove "$bx" "$by" sleep 0.3 mousedown 1 sleep 0.3 mousemove $((bx + 16)) "$by" sleep 0.2 \
  mousemove $((bx + 32)) "$by" sleep 0.2 mousemove $((bx + 48)) "$by" sleep 0.3 mouseup 1
sleep 1.5
alive || fail "the program ended when a bar was dragged"
shot "plan-chart-moved"
after="$(planOf)"
read -r b1 b2 <<< "$before"
read -r a1 a2 <<< "$after"
[ "$a1" != "$b1" ] && [ "$a2" != "$b2" ] || fail "dragging the bar did not write both dates ($before -> $after)"
[ $((a2 - a1)) = $((b2 - b1)) ] || fail "the drag changed the task's length ($before -> $after)"
[ $((a1 - b1)) -gt 0 ] || fail "the bar moved the wrong way ($before -> $after)"
[ "$(sql "SELECT string_agg(id || ':' || plan_start || '/' || plan_end, ',' ORDER BY id) FROM s_content.dict_work_plan WHERE id <> 15")" = "$others" ] \
  || fail "the drag changed other records"

focusWindow "$form"
xdotool key Escape
sleep 0.8
stopProgram
echo "PASS"
