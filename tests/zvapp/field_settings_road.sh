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
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue fieldsettings "$@"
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
admin="$(userId admin)"
# ---- sort: "Наименование" then "ИНН" ------------------------------------------
# The text of a list cell as black on white (the current row's colour gone).
cell() {  # screenshot, row (0-based), column x, width, output
  convert "$1" -crop "$4"x18+"$3"+$((74 + 22 * $2)) -colorspace Gray -threshold 50% "$5"
}
# Two cell texts are the same when at most a few edge pixels differ (the
# current row's background shades the glyphs' edges).
same() {
  local diff; diff="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"
  awk -v d="${diff%% *}" 'BEGIN { exit !(d + 0 <= 25) }'
}
import -window root "$tmp/unsorted.png"
byId="$(sql "SELECT string_agg(id::text, ',' ORDER BY id) FROM s_content.dict_organizations")"
byName="$(sql "SELECT string_agg(id::text, ',' ORDER BY name, inn) FROM s_content.dict_organizations")"
[ "$byId" = "1,2" ] && [ "$byName" = "2,1" ] || fail "the demo organisations changed: $byId / $byName"
command 904
waitWindow "^Сортировка: Организации$" 20 || fail "no sort dialog: $(windows)"
sleep 1
xdotool mousemove 261 250 click --repeat 2 --delay 120 1; sleep 0.5   # Наименование
xdotool mousemove 261 272 click --repeat 2 --delay 120 1; sleep 0.5   # ИНН
shot "fieldsettings-sort-keys"
xdotool mousemove 918 718 click 1; sleep 2                            # Применить
xdotool search --onlyvisible --name "^Сортировка:" >/dev/null 2>&1 && fail "the sort dialog stays open"
shot "fieldsettings-sorted"
stored="$(sql "SELECT user_id || '|' || column_sorting FROM s_content.reg_table_settings WHERE coalesce(column_sorting, '') <> ''")"
case "$stored" in
  "$admin|"*'"Наименование"'*'"ИНН"'*) ;;
  *) fail "the two sort keys are not stored for the administrator: '$stored'" ;;
esac
# ORDER BY name, inn puts the second organisation first: the rows swapped.
for r in 0 1; do
  cell "$tmp/unsorted.png" "$r" 40 130 "$tmp/before$r.png"
  cell "$shots/fieldsettings-sorted.png" "$r" 40 130 "$tmp/after$r.png"
done
same "$tmp/before1.png" "$tmp/after0.png" && same "$tmp/before0.png" "$tmp/after1.png" \
  || fail "the list is not in the order ORDER BY name, inn gives"
echo "sort: kind 3 stored for user $admin, the list in the order of ORDER BY name, inn"
command 904
waitWindow "^Сортировка: Организации$" 20 || fail "no sort dialog the second time"
sleep 1
shot "fieldsettings-sort-again"
xdotool mousemove 279 718 click 1; sleep 2                            # По умолчанию
stored="$(sql "SELECT coalesce(column_sorting, '') FROM s_content.reg_table_settings WHERE user_id = $admin")"
case "$stored" in *'"ИНН"'*) fail "the default sorts kept the user's keys: $stored" ;; esac
shot "fieldsettings-sort-default"
echo "sort: default puts back the unit's sorts"

# ---- filter: ИНН = 7701000002 -------------------------------------------------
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
rows="$(sql "SELECT user_id || ':' || count(*) FROM s_content.reg_table_settings
             WHERE coalesce(column_filters, '') LIKE '%7701000002%' GROUP BY user_id")"
[ "$rows" = "$admin:1" ] || fail "the filter is not one row of the administrator: '$rows'"
expected="$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE inn = '7701000002'")"
shown="$(listRows)"
[ "$shown" = "$expected" ] || fail "the list shows $shown rows, SQL counts $expected"
echo "filter: one settings row of user $admin, the list shows $shown rows as SQL counts"

# ---- columns: "ИНН" moved to the top, "Наименование" unticked ----------------
command 992
waitWindow "^Отображаемые поля: Организации$" 20 || fail "no columns dialog: $(windows)"
sleep 1
shot "fieldsettings-columns-dialog"
xdotool mousemove 431 300 click 1; sleep 0.3     # ИНН
xdotool mousemove 860 272 click 1; sleep 0.3     # Вверх
xdotool mousemove 380 291 click 1; sleep 0.3     # the tick of Наименование, now second
shot "fieldsettings-columns-changed"
xdotool mousemove 768 718 click 1; sleep 2       # Применить
xdotool search --onlyvisible --name "^Отображаемые поля" >/dev/null 2>&1 && fail "the columns dialog stays open"
shot "fieldsettings-columns-applied"
stored="$(sql "SELECT user_id || '|' || column_visibility || '|' || column_order FROM s_content.reg_table_settings
               WHERE coalesce(column_visibility, '') <> ''")"
case "$stored" in
  "$admin|"*'"ИНН":{"order":0,"visible":true}'*'"Наименование":{"order":1,"visible":false}'*"|"*'"ИНН":{"order":0'*) ;;
  *) fail "the displayed fields are not stored for the administrator: '$stored'" ;;
esac
echo "columns: kinds 1 and 2 stored for user $admin"
command 992
waitWindow "^Отображаемые поля: Организации$" 20 || fail "no columns dialog the second time"
sleep 1
shot "fieldsettings-columns-again"
xdotool mousemove 428 718 click 1; sleep 2       # По умолчанию
stored="$(sql "SELECT coalesce(column_visibility, '') FROM s_content.reg_table_settings WHERE user_id = $admin")"
# The user's choice is gone; what the fields helper keeps is the unit's own
# default (every column shown in its view order).
case "$stored" in
  ""|*'"ИНН":{"order":20,"visible":true}'*'"Наименование":{"order":10,"visible":true}'*) ;;
  *) fail "the default columns did not come back: $stored" ;;
esac
shot "fieldsettings-columns-default"
echo "columns: reset deletes them"

# ---- a link row opens on demand (goods: the self-link "Родитель") ------------
menu 105 66
waitWindow "^Номенклатура$" 20 || fail "no goods list: $(windows)"
list=$wid
xdotool windowsize "$list" 1270 600; sleep 1.5
command 782
waitWindow "^Редактор фильтров: Номенклатура$" 20 || fail "no filter dialog of the goods: $(windows)"
sleep 1.5
shot "fieldsettings-link-closed"
xdotool mousemove 260 292 click 1; sleep 0.5; xdotool key Right; sleep 2   # open "Родитель"
shot "fieldsettings-link-opened"
alive || fail "the program is gone after a link row opened"
xdotool search --onlyvisible --name "^Ошибка$" >/dev/null 2>&1 && fail "an error box after a link row opened"
# The self-link's own link row under it is a plain row: a second Right on it
# opens nothing and the program stays.
xdotool mousemove 300 333 click 1; sleep 0.3; xdotool key Right; sleep 1
alive || fail "the program is gone after the self-link's link row"
xdotool mousemove 1044 738 click 1; sleep 1                                  # Отмена
echo "link rows: the goods' parent opened with its fields, the self-link under it stays a leaf"

# ---- the storekeeper: the administrator's settings are not his ---------------
# The demo's rights let him keep table settings in rows of his own ("Свои
# настройки таблиц", checked against the new row itself): his accepted filter
# is one row of his, and the administrator's row stays as it was.
stopProgram
startAndLogin storekeeper || fail "no main window for the storekeeper"
openOrganizations
shown="$(listRows)"
[ "$shown" = 2 ] || fail "the storekeeper's list takes the administrator's filter: $shown rows"
command 782
waitWindow "^Редактор фильтров: Организации$" 20 || fail "no filter dialog for the storekeeper: $(windows)"
sleep 1.5
xdotool mousemove 221 249 click --repeat 2 --delay 120 1; sleep 1
xdotool mousemove 936 239 click 1; sleep 0.3
xdotool type --delay 40 7701000001; sleep 0.3
shot "fieldsettings-storekeeper-filter"
xdotool mousemove 958 738 click 1; sleep 2
xdotool search --onlyvisible --name "^Редактор фильтров" >/dev/null 2>&1 && fail "the storekeeper's filter dialog stays open"
shot "fieldsettings-storekeeper-applied"
rows="$(sql "SELECT string_agg(user_id || ':' || (column_filters LIKE '%7701000002%'), ',' ORDER BY user_id)
             FROM s_content.reg_table_settings WHERE coalesce(column_filters, '') <> ''")"
storekeeperId="$(userId storekeeper)"
[ "$rows" = "$admin:true,$storekeeperId:false" ] || fail "the storekeeper's filter reached another row: '$rows'"
[ "$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $storekeeperId
          AND column_filters LIKE '%7701000001%'")" = 1 ] || fail "the storekeeper's own filter is not his one row"
echo "storekeeper: his filter is one row of his, the administrator's row unchanged ($rows)"
stopProgram
echo "field settings road: all checks passed"
