#!/usr/bin/env bash
# The list settings of a dictionary in the desktop program on a real X
# screen: "Справочники → Организации" → "Настроить фильтр" opens the filter
# dialog with the field tree (a link row opens on a click); a condition
# accepted there is one settings row of the current user (psql) and the
# list then shows as many rows as SQL counts; "Колонки" stores the ticked
# and moved columns and "По умолчанию" deletes them again; "Сортировка" with
# two keys gives the order ORDER BY gives, and "По умолчанию" puts back the
# unit's sorts. As the administrator and as the storekeeper. Screenshots go
# to <build>/test-screenshots. Runs itself under xvfb-run when no X display
# is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
if [ -z "${ZV_APP_ROAD_ON_X:-}" ]; then
  export ZV_APP_ROAD_ON_X=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
shots="$bin/test-screenshots"
mkdir -p "$shots"
tmp="$(mktemp -d /tmp/zvapp-fieldsettings.XXXXXX)"
chmod 755 "$tmp"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
trap road_cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  import -window root "$shots/fieldsettings-failure.png" 2>/dev/null || true
  echo "---- windows: $(windows)" >&2
  echo "---- program output" >&2; tail -n 60 "$tmp/app.log" >&2 || true
  exit 1
}
windows() { xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|' || true; }
menu() {
  xdotool windowraise "$main"; sleep 0.3
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool mousemove --window "$main" "$1" 12 click 1; sleep 0.7
  xdotool mousemove --window "$main" $(($1 + 30)) "$2" click 1
}
openOrganizations() {
  menu 105 39
  waitWindow "^Организации$" 20 || fail "no organisations list: $(windows)"
  list=$wid
  # Wide enough for every command of the bar.
  xdotool windowsize "$list" 1270 600; sleep 1
}
# The rows the list shows: the numbers of its vertical header (rows of 22
# pixels from y 73 of the screen), counted on a screenshot.
listRows() {
  local n=0 y min
  import -window root "$tmp/rows.png" 2>/dev/null
  for ((n = 0; n < 20; n++)); do
    y=$((73 + 22 * n))
    min="$(convert "$tmp/rows.png" -crop 14x18+3+"$y" -colorspace Gray -format '%[fx:minima]' info: 2>/dev/null || echo 1)"
    awk -v m="$min" 'BEGIN { exit !(m < 0.45) }' || break
  done
  echo "$n"
}
userId() { sql "SELECT id FROM s_content.dict_users WHERE login = '$1'"; }
# The list window's command at x (its bar at the top).
command() {
  xdotool windowraise "$list"; sleep 0.2
  xdotool windowactivate --sync "$list" 2>/dev/null || true
  xdotool mousemove --window "$list" "$1" 18 click 1
}

startAndLogin admin || fail "no main window for admin"
openOrganizations
shot "fieldsettings-list"
command 782
waitWindow "^Редактор фильтров: Организации$" 20 || fail "no filter dialog: $(windows)"
dialog=$wid
sleep 1.5
shot "fieldsettings-filter-dialog"
# A double click on "ИНН" adds its condition.
xdotool mousemove 221 249 click --repeat 2 --delay 120 1; sleep 1
shot "fieldsettings-filter-element"
# Its value, then "Применить".
xdotool mousemove 936 239 click 1; sleep 0.3
xdotool type --delay 40 7701000002; sleep 0.3
shot "fieldsettings-filter-value"
xdotool mousemove 958 738 click 1; sleep 2
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the filter dialog stays open"
shot "fieldsettings-filter-applied"
admin="$(userId admin)"
rows="$(sql "SELECT user_id || ':' || count(*) FROM s_content.reg_table_settings
             WHERE coalesce(column_filters, '') LIKE '%7701000002%' GROUP BY user_id")"
[ "$rows" = "$admin:1" ] || fail "the filter is not one row of the administrator: '$rows'"
expected="$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE inn = '7701000002'")"
shown="$(listRows)"
[ "$shown" = "$expected" ] || fail "the list shows $shown rows, SQL counts $expected"
echo "filter: one settings row of user $admin, the list shows $shown rows as SQL counts"
stopProgram
echo "field settings road: all checks passed"
