#!/usr/bin/env bash
# Values shown as the lists show them, in the desktop program on a real X
# screen, as the administrator (the storekeeper is offered neither list).
# "Справочники → Каталог товаров" as a hierarchical list ("Вид" →
# "Иерархический список") on the group "Бытовая химия": the group standing
# above its rows shows its time stamp ("Версия записи", set by psql) as the
# rows show theirs (dd.MM.yyyy hh:mm:ss, no ISO text) on the rows' own
# background, its flag drawn as a check box as the rows draw theirs
# (the program's log of the strip's cells; screenshot).
# Then, as the administrator, "Сервис → Сравнение единиц измерения",
# "Сравнить": the comparison window shows the flags and dates of the units
# as the lists do (a check mark or nothing, dd.MM.yyyy; never "true",
# "false" or "2020-01-01"). Writes nothing but the road's own time stamps.
# Screenshots go to <build>/test-screenshots (display-formats-*).
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue display-formats "$@"
fail() { road_fail display-formats "$@"; }
catalogue="^Каталог товаров$"

hierarchicalList() {  # user
  local user="$1" groupRow i strip
  menu "Справочники" "Каталог товаров" || fail "$user: no menu element Справочники → Каталог товаров"
  ui wait-window "$catalogue" -t 30 >/dev/null || fail "$user: no catalogue: $(windows)"
  ui click-cell -w "$catalogue" -r tree 0 0 || fail "$user: no root in the catalogue's tree"
  xdotool key Right
  for ((i = 0; i < waitPolls; i++)); do
    groupRow="$(ui cells -w "$catalogue" -r tree -t 5 | awk -F'\t' '$1 == "Бытовая химия" { print NR - 1; exit }')"
    [ -n "$groupRow" ] && break
    sleep 0.25
  done
  [ -n "$groupRow" ] || fail "$user: the tree's root did not open to its groups"
  ui click-cell -w "$catalogue" -r tree "$groupRow" 0 || fail "$user: no group Бытовая химия in the tree"
  # The hierarchical list: the fifth element of "Вид", kept in the user's
  # settings (psql).
  ui press -w "$catalogue" Вид || fail "$user: no command Вид on the catalogue"
  ui state -w "$catalogue" Вид pressed -t 10 || fail "$user: Вид opened no menu"
  xdotool key Down Down Down Down Return
  ui state -w "$catalogue" Вид '!pressed' -t 10 || fail "$user: the menu of Вид stayed open"
  waitSql "SELECT setting_data FROM s_content.dict_user_settings WHERE name LIKE '%dict_catalogue%.representation'" \
    showHierarchicalMode 10 || fail "$user: the hierarchical list was not chosen"
  ui gone -w "$catalogue" -r tree - -t 15 || fail "$user: the tree stayed in the hierarchical list"
  # The strip above the rows is no table of the bus (a view inside the
  # table's own): what its cells show the program logs with it.
  for ((i = 0; i < waitPolls; i++)); do
    strip="$(grep "BaseTable::Parent groups" "$tmp/app.log" | tail -n1 | sed 's/.*(\("[^)]*\))$/\1/' || true)"
    [[ "$strip" == *"Бытовая химия"* ]] && break
    sleep 0.25
  done
  shot "display-formats-$user-hierarchical-list"
  echo "$user: the group above the rows: $strip"
  [[ "$strip" == '"Бытовая химия'* ]] || fail "$user: the strip above the rows is not the group: $strip"
  [[ "$strip" =~ [0-9]{4}-[0-9]{2}-[0-9]{2} ]] && fail "$user: the group shows an ISO time stamp: $strip"
  [[ "$strip" == *'\t05.03.2024 10:20:30'* ]] || fail "$user: the group's time stamp is not shown as the rows show it: $strip"
  # Its flag "Группа" drawn as the rows draw theirs (a check box).
  [[ "$strip" == *'\t[x]\t'* ]] || fail "$user: the group's flag is not drawn as the rows draw theirs: $strip"
  closeWindow "$catalogue"
}

# The group's time stamp: the catalogue keeps record versions, and its
# version trigger stays out of a session in the replica role (an ALTER
# TABLE would wait for the program's readers).
sqlStamp() {
  sql "SET session_replication_role = replica;
       UPDATE s_content.dict_catalogue SET version_stamp = '2024-03-05 10:20:30' WHERE name = 'Бытовая химия';" >/dev/null
}

startAndLogin admin || fail "no main window"
sqlStamp
[ "$(sql "SELECT to_char(version_stamp, 'YYYY-MM-DD HH24:MI:SS') FROM s_content.dict_catalogue WHERE name = 'Бытовая химия'")" = "2024-03-05 10:20:30" ] \
  || fail "the group's time stamp was not set"
hierarchicalList admin

# ---- the comparison window of the units of measure --------------------------------
place="$(menuIndex "Сервис" "Сравнение единиц измерения")"
[ -n "$place" ] || fail "no element Сервис → Сравнение единиц измерения"
# shellcheck disable=SC2086
openMenuItem $place || fail "no menu element Сервис → Сравнение единиц измерения"
dialog="^Подготовка таблиц к сравнению$"
window="^Результаты сравнения таблиц$"
ui wait-window "$dialog" -t 30 >/dev/null || fail "the comparison dialog did not open: $(windows)"
ui press -w "$dialog" Сравнить || fail "no button Сравнить"
ui wait-window "$window" -t 30 >/dev/null || fail "no comparison window: $(windows)"
cells=""
for ((i = 0; i < waitPolls; i++)); do
  cells="$(ui cells -w "$window" -r table -i 0 - -t 5 2>/dev/null || true)"
  printf '%s' "$cells" | grepAll "Штука" && break
  sleep 0.25
done
shot "display-formats-compare"
echo "the comparison's first side:"; printf '%s\n' "$cells" | head -n 8
printf '%s' "$cells" | grepAll "Штука" || fail "the comparison shows no unit Штука: $cells"
printf '%s' "$cells" | tr '\t' '\n' | grepAll -Ex 'true|false' && fail "the comparison shows a flag as true/false: $cells"
printf '%s' "$cells" | grepAll '[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}' && fail "the comparison shows an ISO date: $cells"
printf '%s' "$cells" | awk -F'\t' '$0 ~ /Штука/' | tr '\t' '\n' | grepAll -x "01.01.2020" \
  || fail "the comparison does not show Штука's start date as 01.01.2020: $(printf '%s' "$cells" | grep Штука)"
ui press -w "$window" Закрыть || fail "no button Закрыть on the comparison window"
ui wait-gone "$window" -t 15 || fail "the comparison window did not close"
ui focus -w "$dialog" Сравнить >/dev/null && xdotool key Escape
ui wait-gone "$dialog" -t 15 || fail "Escape did not close the comparison dialog"
noErrorBoxesSince 0 "error boxes"
stopProgram

# The storekeeper holds no right to the catalogue nor to the comparison:
# his menu offers neither (his login and menu, psql's rights).
startAndLogin storekeeper || fail "no main window for the storekeeper"
[ -z "$(menuIndex "Справочники" "Каталог товаров")" ] || fail "the storekeeper is offered the catalogue"
[ -z "$(menuIndex "Сервис" "Сравнение единиц измерения")" ] || fail "the storekeeper is offered the comparison"
stopProgram
echo "display formats road passed"
