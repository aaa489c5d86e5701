#!/usr/bin/env bash
# The goods' groups tree on a real X screen, as the administrator and as the
# storekeeper: "Справочники" → "Номенклатура" opens with its tree of groups
# beside the list and the list on the top level (psql: no parent); a group
# chosen in the tree lists exactly its rows (psql: that parent), a nested
# group its own, the root the top level again. The administrator's bar
# offers "Добавить группу" and "Переместить в группу" there; the
# storekeeper, who only reads the goods, has them disabled. A cancelled
# "Переместить в группу" leaves the list on the group of its tree, and
# "Удалить" names a record of that group.
# Screenshots go to <build>/test-screenshots (goodsgroups-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue goodsgroups "$@"
fail() { road_fail goodsgroups "$@"; }
goods="^Номенклатура$"

# The names of goods the list shows (per row the first cell that is a
# name: the parent column names a group too), sorted, joined by commas.
listNames() {
  ui cells -w "$goods" ТаблицаСправочника -t 10 2>/dev/null \
    | awk -F'\t' 'NR == FNR { name[$0] = 1; next } { for (i = 1; i <= NF; i++) if ($i in name) { print $i; break } }' \
        <(sql "SELECT name FROM s_content.dict_goods") - \
    | sort -u | paste -sd, -
}
# The names psql has under a condition, the same way.
sqlNames() { sql "SELECT name FROM s_content.dict_goods WHERE $1" | sort -u | paste -sd, -; }
# Waits for the list to show what psql has under the condition.
listShows() {  # condition, what
  local want i got=""
  want="$(sqlNames "$1")"
  for ((i = 0; i < waitPolls; i++)); do
    got="$(listNames)"
    [ "$got" = "$want" ] && return 0
    sleep 0.25
  done
  fail "$2: the list shows '$got', psql has '$want'"
}
# The row of a name in the groups tree (the n-th tree of the goods'
# windows: 1 is the move form's), waiting for it.
treeRow() { treeRowOf "$goods" "$1" "${2:-0}"; }  # name [tree index]
chooseGroup() {  # name [tree index]
  local row
  row="$(treeRow "$1" "${2:-0}")" \
    || fail "no group '$1' in the tree: $(ui cells -w "$goods" -r tree -i "${2:-0}" -t 5 2>/dev/null | cut -f1 | paste -sd, -)"
  ui click-cell -w "$goods" -r tree -i "${2:-0}" "$row" 0 || fail "no cell of the group '$1'"
}
groupId() { sql "SELECT id FROM s_content.dict_goods WHERE name = '$1'"; }
# A command of the bar, shown; enabled or not.
commandState() {  # name: prints "enabled" or "disabled"
  local line
  line="$(ui dump -w "$goods" 2>/dev/null | grep "push button '$1' \[" | head -n1)"
  [ -n "$line" ] || { echo missing; return; }
  case "$line" in *enabled*) echo enabled ;; *) echo disabled ;; esac
}

walk() {  # user
  local user="$1"
  menu "Справочники" "Номенклатура" || fail "no menu element Справочники → Номенклатура for $user"
  ui wait-window "$goods" -t 30 >/dev/null || fail "the goods did not open for $user"
  ui find -w "$goods" -r tree -t 30 >/dev/null || fail "the goods show no groups tree to $user"
  listShows "parent IS NULL" "$user, on opening"
  # The root opens to the top groups (Right on its row).
  chooseGroup "Номенклатура"
  xdotool key Right
  treeRow "Продукты" >/dev/null || fail "the tree does not show the group Продукты to $user"
  treeRow "Хозтовары" >/dev/null || fail "the tree does not show the group Хозтовары to $user"
  shot "goodsgroups-$user-top"
  chooseGroup "Продукты"
  listShows "parent = $(groupId Продукты)" "$user, Продукты chosen"
  shot "goodsgroups-$user-products"
  # The nested group: the tree opens "Продукты" (Right on its row).
  xdotool key Right
  chooseGroup "Напитки"
  listShows "parent = $(groupId Напитки)" "$user, Напитки chosen"
  shot "goodsgroups-$user-drinks"
  chooseGroup "Хозтовары"
  listShows "parent = $(groupId Хозтовары)" "$user, Хозтовары chosen"
  chooseGroup "Номенклатура"
  listShows "parent IS NULL" "$user, the root chosen"
  [ "$(commandState "Добавить группу")" = "$2" ] \
    || fail "Добавить группу is $(commandState "Добавить группу") for $user, not $2"
  chooseGroup "Продукты"
  listShows "parent = $(groupId Продукты)" "$user, Продукты chosen again"
  ui click-cell -w "$goods" 0 0 ТаблицаСправочника || fail "no row in the goods list of $user"
  [ "$(commandState "Переместить в группу")" = "$2" ] \
    || fail "Переместить в группу is $(commandState "Переместить в группу") for $user, not $2"
  closeWindow "$goods" || fail "the goods window did not close for $user"
}

# "Переместить в группу" on a row of "Продукты", the move form browsed to
# "Хозтовары" and cancelled: nothing moved (psql), the list still shows the
# rows of "Продукты" chosen in its tree, and "Удалить" names a record of
# "Продукты" (answered "Нет": nothing deleted).
cancelledMove() {
  local rows name
  menu "Справочники" "Номенклатура" || fail "no menu element Справочники → Номенклатура"
  ui wait-window "$goods" -t 30 >/dev/null || fail "the goods did not open"
  chooseGroup "Номенклатура"
  xdotool key Right
  chooseGroup "Продукты"
  listShows "parent = $(groupId Продукты)" "before the move"
  ui click-cell -w "$goods" 0 0 ТаблицаСправочника || fail "no row in the goods list"
  # The command is on the list's second bar; in a window too narrow for
  # that bar it is behind the bar's extension button (the first, unnamed
  # one), a menu the bus does not publish: "Колонки", "Добавить группу",
  # "Переместить в группу".
  if commandOnBar "$goods" "Переместить в группу"; then
    ui press -w "$goods" "Переместить в группу" || fail "Переместить в группу takes no press"
  else
    local before; before="$(xWindowCount)"
    ui click -w "$goods" -r "push button" "" || fail "no extension button on the goods bar"
    waitPopup "$before" || fail "the extension button opened no menu"
    xdotool key Down Down Down Return
  fi
  ui find -w "$goods" -r "push button" Выбрать -t 30 >/dev/null || fail "Переместить в группу opened no move form"
  chooseGroup "Номенклатура" 1
  xdotool key Right
  chooseGroup "Хозтовары" 1
  shot "goodsgroups-move-form"
  rows="$(sql "SELECT string_agg(id || ':' || coalesce(parent::text, '-'), ',' ORDER BY id) FROM s_content.dict_goods")"
  xdotool key Escape
  for ((i = 0; i < waitPolls; i++)); do
    ui find -w "$goods" -r "push button" Выбрать -p 1 >/dev/null 2>&1 || break
    sleep 0.25
  done
  ui find -w "$goods" -r "push button" Выбрать -p 1 >/dev/null 2>&1 && fail "Escape did not close the move form"
  [ "$(sql "SELECT string_agg(id || ':' || coalesce(parent::text, '-'), ',' ORDER BY id) FROM s_content.dict_goods")" = "$rows" ] \
    || fail "the cancelled move changed a parent"
  listShows "parent = $(groupId Продукты)" "after the cancelled move"
  shot "goodsgroups-move-cancelled"
  ui click-cell -w "$goods" 0 0 ТаблицаСправочника || fail "no row in the goods list after the cancelled move"
  ui press -w "$goods" Удалить || fail "no command Удалить"
  ui wait-window "^(Вопрос|Подтверждение|Внимание)$" -t 20 >/dev/null || fail "no question before the delete: $(windows)"
  question="$(ui close-boxes --no --most 1 -t 20)" || fail "no question to answer"
  name="$(printf '%s' "$question" | sed -n 's/.*Удалить запись «\(.*\)»?.*/\1/p' | head -n1)"
  [ -n "$name" ] || fail "the question does not name the record: $question"
  sqlNames "parent = $(groupId Продукты)" | tr ',' '\n' | grepAll -xF "$name" \
    || fail "Удалить names '$name', not a record of Продукты ($(sqlNames "parent = $(groupId Продукты)"))"
  [ "$(sql "SELECT string_agg(id || ':' || coalesce(parent::text, '-'), ',' ORDER BY id) FROM s_content.dict_goods")" = "$rows" ] \
    || fail "the answer Нет deleted a record"
  closeWindow "$goods" || fail "the goods window did not close"
}

startAndLogin admin || fail "no login or main window for admin"
sql "INSERT INTO s_content.dict_goods (name, parent, price, is_group) VALUES ('Напитки', 1, NULL, true);
     INSERT INTO s_content.dict_goods (name, parent, price, is_group)
       SELECT 'Сок яблочный', id, 95, false FROM s_content.dict_goods WHERE name = 'Напитки';
     INSERT INTO s_content.dict_goods (name, parent, price, is_group) VALUES ('Хозтовары', NULL, NULL, true);
     INSERT INTO s_content.dict_goods (name, parent, price, is_group)
       SELECT 'Мыло', id, 40, false FROM s_content.dict_goods WHERE name = 'Хозтовары'" >/dev/null \
  || fail "the goods could not be added"
walk admin enabled
cancelledMove
stopProgram
startAndLogin storekeeper || fail "no login or main window for storekeeper"
walk storekeeper disabled
stopProgram
echo "PASS"
