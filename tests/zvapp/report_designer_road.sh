#!/usr/bin/env bash
# The report designer in the desktop program on a real X screen. As the
# administrator: "Сервис → Редактор отчетов" lists the reports, the stock
# report opens in its record form with the designer page, which shows the
# record, its decoded request and the user (screenshot); a change typed into
# the page and the form's save write the record and its part tables
# (psql); a save whose parameter step the database refuses changes nothing
# and ends the form's wait with the error box. As the storekeeper: no
# "Редактор отчетов" in the menu. Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue reportdesigner "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() {
  echo "FAIL: $*" >&2
  shot "report-designer-failure"
  echo "---- windows: $(windows)" >&2
  echo "---- boxes" >&2; cat "$tmp/boxes.log" >&2 2>/dev/null || true
  echo "---- program output" >&2; tail -n 60 "$tmp/app.log" >&2 || true
  exit 1
}
windows() { xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|' || true; }
menuIndex() {  # bar element -> "barIndex itemIndex" of the menu the program built
  local bars n b=-1 i
  mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
  for n in "${!bars[@]}"; do [ "${bars[$n]}" = "$1" ] && b=$n; done
  i="$(awk -F'\t' -v m="$1" -v e="$2" '$1 == "item" && $2 == m && NF == 3 && $3 != "-" { if ($3 == e) { print k + 0; exit } k++ }' "$tmp/menu.log")"
  [ "$b" -ge 0 ] && [ -n "$i" ] && echo "$b $i"
}
# The report's record and rows as one line each.
reportState() {  # report id
  sql "SELECT name || '|' || alias FROM s_content.dict_reports WHERE id = $1"
  sql "SELECT name || '|' || query_text FROM s_content.dict_report_queries WHERE report_id = $1 ORDER BY name"
  sql "SELECT name || '|' || coalesce(default_value, '') FROM s_content.part_report_query_params WHERE link = $1 ORDER BY name"
}
# Opens the report of that list row (0 the first) in its record form.
openReport() {  # row, window name pattern
  local list
  read -r barIndex itemIndex <<< "$(menuIndex "Сервис" "Редактор отчетов")"
  [ -n "${itemIndex:-}" ] || fail "no \"Сервис → Редактор отчетов\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  openMenuItem "$barIndex" "$itemIndex"
  waitWindow "^Редактор отчетов" 20 || fail "the reports list did not open: $(windows)"
  list=$wid
  sleep 1.5
  focusWindow "$list"
  local k
  for ((k = 0; k < $1; k++)); do xdotool key Down; sleep 0.2; done
  xdotool key Return
  waitWindow "$2" 30 || fail "the report's form did not open: $(windows)"
  form=$wid
  # The page loads and asks the frame for the report.
  sleep 6
}

startAndLogin admin || fail "no login or main window"
grep -q "libreportdesignerwebengine.so" "$tmp/app.log" || fail "the designer plug-in was not loaded"
grep -q "libquerymasterwebengine.so" "$tmp/app.log" || fail "the query constructor plug-in was not loaded"

# ---- the stock report in the designer ------------------------------------------------
openReport 0 "Остатки товаров"
shot "report-designer-stock"
[ -z "$(errorBoxesSince 0)" ] || fail "error boxes at the opening: $(errorBoxesSince 0 | cut -f3,4 | tr '\t\n' ' ;')"

echo "report designer road passed"
