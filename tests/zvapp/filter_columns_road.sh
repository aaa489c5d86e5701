#!/usr/bin/env bash
# The filter editor's options and link groups and the list's "Колонки" in
# the desktop program on a real X screen. Part "filter" (administrator):
# "Справочники → Организации" → "Настроить фильтр": a condition on ИНН
# takes the option "ИНН основной организации" from the options tree (a
# double click); the stored filter refers to the option (psql) and the list
# shows the rows SQL counts with the option's value; in the goods' dialog
# the opened link row "Родитель" keeps the goods' field group "Основное"
# with both its fields, the first of which comes before the group in the
# rows (it shares the group's view order);
# the connections' list shows an interval of 3661 seconds as "01:01:01".
# Part "columns" (administrator, then storekeeper): unticking every column
# is refused with "Выберите как минимум одно поле для отображения!" and
# stores nothing (psql); "ИНН" moved up is stored and the list shows it
# first, also after the program is started again; the storekeeper's order
# is a row of his own. Screenshots go to <build>/test-screenshots. Runs
# itself under xvfb-run when no X display is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:-filter}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "filtercolumns-$part" "$@"
fail() { road_fail "filtercolumns-$part" "$@"; }
userId() { sql "SELECT id FROM s_content.dict_users WHERE login = '$1'"; }
# The shown columns of a list's table in their order on the screen (by the
# place of their first row's cell), "caption," each.
cat > "$tmp/order.py" <<'PY'
import re, sys, pyatspi
app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "zvapp")
win = next(w for w in app if re.search(sys.argv[1], w.name or "") and w.getState().contains(pyatspi.STATE_SHOWING))
table = pyatspi.findAllDescendants(win, lambda a: a.getRoleName() == "table" and a.name == sys.argv[2])[0].queryTable()
shown = []
for c in range(table.nColumns):
    cell = table.getAccessibleAt(0, c)
    e = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if cell.getState().contains(pyatspi.STATE_SHOWING) and e.width > 0:
        shown.append((e.x, table.getColumnDescription(c)))
print("".join(name + "," for _, name in sorted(shown)))
PY
order() { /usr/bin/python3 "$tmp/order.py" "$@" 2>/dev/null || true; }
openList() {  # bar, item, title
  menu "$1" "$2" || fail "no menu element $1 → $2"
  ui wait-window "^$3\$" -t 30 >/dev/null || fail "no list $3: $(windows)"
  waitWindow "^$3\$" 10 || fail "no list window $3"
  xdotool windowsize "$wid" 1270 600
  ui state -w "^$3\$" -r "push button" Колонки showing -t 20 >/dev/null || fail "the list $3 shows no command Колонки"
  ui find -w "^$3\$" ТаблицаСправочника -t 20 >/dev/null || fail "the list $3 has no table"
}
doubleClickRow() {  # dialog, tree, text
  local r; r="$(rowOf "$1" "$2" "$3")"
  [ -n "$r" ] || fail "the tree $2 has no row $3: $(treeColumn "$1" "$2")"
  ui click-cell -w "$1" "$r" 0 "$2" --double || fail "the row $3 of $2 could not be clicked"
}
# The text of the last text field of a window (the value of the condition
# added last).
lastText() {  # window
  local n=0
  while ui find -w "$1" -r text - -i "$n" -p 1 >/dev/null 2>&1; do n=$((n + 1)); done
  [ "$n" -gt 0 ] && ui text -w "$1" -r text - -i "$((n - 1))" -t 5
}
orgs="Организации"
filterOrgs="^Редактор фильтров: Организации\$"
columnsDialog="^Выбор полей для отображения: Организации\$"

filterPart() {
  startAndLogin admin || fail "no main window for admin"
  openList Справочники Организации "$orgs"
  waitFor 2 30 rowCount "$orgs" || fail "the organisations list does not show its two rows"
  admin="$(userId admin)"
  option="$(sql "SELECT default_value FROM s_meta.t_option WHERE alias = 'ИННОсновнойОрганизации'")"
  [ "$option" = 7701000002 ] || fail "the demo has no option ИННОсновнойОрганизации: '$option'"

  # ---- a condition whose value is an option ---------------------------------
  dialogOf "$orgs" "Настроить фильтр" "Редактор фильтров: Организации"
  doubleClickRow "$filterOrgs" ДеревоОсновногоСправочника ИНН
  ui find -w "$filterOrgs" -r label ИНН -t 10 >/dev/null || fail "no condition of ИНН after the double click"
  # The options are many: the tree finds the row by its first letters, Enter
  # takes it (as a double click does).
  ui click-cell -w "$filterOrgs" 0 0 ДеревоОпций || fail "the options tree could not be clicked"
  xdotool type --delay 60 "ИНН осн"
  waitFor "ИНН основной организации" 10 bash -c "/usr/bin/python3 '$src/tests/zvapp/ui.py' selected -w '$filterOrgs' ДеревоОпций -t 5 | cut -f1 | head -n1" \
    || fail "the options tree did not find the row: $(ui selected -w "$filterOrgs" ДеревоОпций -t 5)"
  xdotool key Return
  waitFor "Значение опции «ИНН основной организации»" 10 lastText "$filterOrgs" \
    || fail "the condition's value is not the option: $(lastText "$filterOrgs")"
  ui find -w "$filterOrgs" -r "push button" "Убрать опцию" -t 10 >/dev/null || fail "no button to take the option away"
  shot "filtercolumns-option-condition"
  closeDialog "$filterOrgs" Применить
  stored=""
  for ((i = 0; i < waitPolls; i++)); do
    stored="$(sql "SELECT user_id FROM s_content.reg_table_settings
                   WHERE column_filters LIKE '%@ИННОсновнойОрганизации@%' AND column_filters LIKE '%\"cet\":\"option\"%'")"
    [ -n "$stored" ] && break
    sleep 0.25
  done
  [ "$stored" = "$admin" ] || fail "the filter on the option is not one row of the administrator: '$stored'"
  expected="$(sql "SELECT count(*) FROM s_content.dict_organizations
                   WHERE inn = (SELECT default_value FROM s_meta.t_option WHERE alias = 'ИННОсновнойОрганизации')")"
  [ "$expected" = 1 ] || fail "SQL counts $expected organisations with the option's INN"
  waitFor "$expected" 20 rowCount "$orgs" || fail "the list shows $(rowCount "$orgs") rows, SQL counts $expected"
  shot "filtercolumns-option-applied"
  echo "option: the filter refers to the option, the list shows the $expected row SQL finds with its value"
  # Opened again, the condition is the option still (rebuilt from its
  # reference), not the reference's text.
  dialogOf "$orgs" "Настроить фильтр" "Редактор фильтров: Организации"
  waitFor "Значение опции «ИНН основной организации»" 10 lastText "$filterOrgs" \
    || fail "the saved condition came back as: $(lastText "$filterOrgs")"
  shot "filtercolumns-option-reopened"
  closeDialog "$filterOrgs" Отмена

  # ---- an opened link row keeps the linked dictionary's groups --------------
  goods="Номенклатура"
  filterGoods="^Редактор фильтров: Номенклатура\$"
  openList Справочники Номенклатура "$goods"
  dialogOf "$goods" "Настроить фильтр" "Редактор фильтров: Номенклатура"
  # Основное (1) with Наименование (1) and Цена (3), Родитель (2), Это
  # группа (4); the link row waits closed.
  waitFor "Основное,Наименование,Цена,Родитель,Это группа," 10 treeColumn "$filterGoods" ДеревоОсновногоСправочника \
    || fail "the goods' tree does not show Основное with its fields: $(treeColumn "$filterGoods" ДеревоОсновногоСправочника)"
  r="$(rowOf "$filterGoods" ДеревоОсновногоСправочника Родитель)"
  [ -n "$r" ] || fail "the goods' field tree has no Родитель"
  ui click-cell -w "$filterGoods" "$r" 0 ДеревоОсновногоСправочника || fail "the row Родитель could not be clicked"
  xdotool key Right
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(treeColumn "$filterGoods" ДеревоОсновногоСправочника | tr ',' '\n' | grep -cx Основное || true)" -ge 2 ] && break
    sleep 0.25
  done
  tree="$(treeColumn "$filterGoods" ДеревоОсновногоСправочника)"
  [ "$tree" = "Основное,Наименование,Цена,Родитель,Основное,Родитель,Это группа,Это группа," ] \
    || fail "the opened Родитель does not show the goods' rows with the group Основное: $tree"
  # The group opens to its fields, the one that came before it too.
  inner="$(ui cells -w "$filterGoods" ДеревоОсновногоСправочника -t 5 | cut -f1 | grep -nx Основное | sed -n 2p | cut -d: -f1)"
  ui click-cell -w "$filterGoods" "$((inner - 1))" 0 ДеревоОсновногоСправочника || fail "the group Основное could not be clicked"
  xdotool key Right
  waitFor "Основное,Наименование,Цена,Родитель,Основное,Наименование,Цена,Родитель,Это группа,Это группа," 10 \
    treeColumn "$filterGoods" ДеревоОсновногоСправочника \
    || fail "the linked group Основное does not open to Наименование and Цена: $(treeColumn "$filterGoods" ДеревоОсновногоСправочника)"
  shot "filtercolumns-link-groups"
  alive || fail "the program is gone after the link row opened"
  closeDialog "$filterGoods" Отмена
  echo "link groups: the opened Родитель shows the goods' group Основное with both its fields"
  # ---- an interval in a list reads as time, not as seconds -------------------
  [ "$(sql "SELECT poll_interval FROM s_content.dict_server_links WHERE id = 1")" = 3661 ] \
    || fail "the demo connection's interval is not 3661 seconds"
  menu "Сервис" "Подключения к серверам" || fail "no menu element Сервис → Подключения к серверам"
  ui wait-window "^Подключения к серверам$" -t 20 >/dev/null || fail "the connections did not open: $(windows)"
  cells="$(ui cells -w "^Подключения к серверам$" ТаблицаСправочника -t 20 | head -n1)"
  [[ "$cells" == *"01:01:01"* ]] || fail "the list does not show the interval as 01:01:01: $cells"
  [[ "$cells" != *3661* ]] || fail "the list shows the interval in seconds: $cells"
  shot "filtercolumns-interval"
  noErrorBox "the filter part"
  echo "interval: the list shows 3661 seconds as 01:01:01"
  stopProgram
}

# Moves ИНН to the top of the columns dialog and applies; checks the stored
# order of the user $1 and the list's order on the screen.
moveInnUp() {  # user id
  dialogOf "$orgs" Колонки "Выбор полей для отображения: Организации"
  r="$(rowOf "$columnsDialog" ДеревоПолей ИНН)"
  [ -n "$r" ] || fail "the columns dialog has no ИНН"
  ui click-cell -w "$columnsDialog" "$r" 0 ДеревоПолей || fail "the row ИНН could not be clicked"
  ui press -w "$columnsDialog" Вверх || fail "no button Вверх"
  waitFor "ИНН,Наименование," 10 treeColumn "$columnsDialog" ДеревоПолей \
    || fail "Вверх did not move ИНН to the top: $(treeColumn "$columnsDialog" ДеревоПолей)"
  closeDialog "$columnsDialog" Применить
  stored="$(sql "SELECT column_order FROM s_content.reg_table_settings WHERE user_id = $1 AND coalesce(column_order, '') <> ''")"
  # ИНН stands before Наименование in the stored order (the numbers may
  # be spaced).
  python3 -c 'import json, sys
f = json.loads(sys.argv[1])["selectFields"]
sys.exit(0 if f["ИНН"]["order"] < f["Наименование"]["order"] else 1)' "$stored" 2>/dev/null \
    || fail "the order is not stored for user $1: '$stored'"
  waitFor "ИНН,Наименование," 20 order "^$orgs\$" ТаблицаСправочника \
    || fail "the list does not show ИНН first: $(order "^$orgs\$" ТаблицаСправочника)"
}

columnsPart() {
  startAndLogin admin || fail "no main window for admin"
  admin="$(userId admin)"
  openList Справочники Организации "$orgs"
  waitFor 2 30 rowCount "$orgs" || fail "the organisations list does not show its two rows"
  waitFor "Наименование,ИНН," 20 order "^$orgs\$" ТаблицаСправочника \
    || fail "the list's first order is not Наименование, ИНН: $(order "^$orgs\$" ТаблицаСправочника)"
  # ---- every column unticked: refused, nothing stored ------------------------
  storedBefore="$(sql "SELECT count(*) || ':' || coalesce(string_agg(column_visibility || column_order, ''), '')
                       FROM s_content.reg_table_settings WHERE user_id = $admin")"
  dialogOf "$orgs" Колонки "Выбор полей для отображения: Организации"
  tickOf() { ui checked -w "$columnsDialog" -t 5 2>/dev/null | grep -x "$1	." | cut -f2; }
  # Наименование, the first row: made current by a click, Space; then ИНН,
  # the row below it: Down, Space.
  ui click-cell -w "$columnsDialog" "$(rowOf "$columnsDialog" ДеревоПолей Наименование)" 0 ДеревоПолей \
    || fail "the row Наименование could not be clicked"
  xdotool key space
  waitFor 0 10 tickOf Наименование || fail "the tick of Наименование did not go: $(ui checked -w "$columnsDialog" -t 5 | tr '\t\n' ':,')"
  xdotool key Down
  waitFor ИНН 10 bash -c "/usr/bin/python3 '$src/tests/zvapp/ui.py' selected -w '$columnsDialog' ДеревоПолей -t 5 | cut -f1 | head -n1" \
    || fail "Down did not make ИНН current"
  xdotool key space
  waitFor 0 10 tickOf ИНН || fail "the tick of ИНН did not go: $(ui checked -w "$columnsDialog" -t 5 | tr '\t\n' ':,')"
  shot "filtercolumns-columns-none"
  boxes="$(boxCount)"
  ui press -w "$columnsDialog" Применить || fail "no button Применить"
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(boxCount)" -gt "$boxes" ] && break
    sleep 0.25
  done
  box="$(tail -n +"$((boxes + 1))" "$tmp/boxes.log" | cut -f3 | tr '\n' ' ')"
  [[ "$box" == *"Выберите как минимум одно поле для отображения!"* ]] \
    || fail "no refusal of a list without columns: '$box'"
  shot "filtercolumns-columns-refused"
  closeBoxes
  afterRefusal="$(boxCount)"
  ui wait-window "$columnsDialog" -t 10 >/dev/null || fail "the columns dialog closed after the refusal"
  [ "$(sql "SELECT count(*) || ':' || coalesce(string_agg(column_visibility || column_order, ''), '')
            FROM s_content.reg_table_settings WHERE user_id = $admin")" = "$storedBefore" ] \
    || fail "the refused choice was stored"
  closeDialog "$columnsDialog" Отмена
  waitFor "Наименование,ИНН," 20 order "^$orgs\$" ТаблицаСправочника \
    || fail "the list lost its columns after the refusal: $(order "^$orgs\$" ТаблицаСправочника)"
  echo "columns: a choice without a column is refused and nothing is stored"
  # ---- ИНН moved up: stored and shown, also after a restart -------------------
  moveInnUp "$admin"
  shot "filtercolumns-columns-moved"
  echo "columns: ИНН moved up is stored and the list shows it first"
  stopProgram
  startAndLogin admin || fail "no main window for admin after the restart"
  openList Справочники Организации "$orgs"
  waitFor "ИНН,Наименование," 30 order "^$orgs\$" ТаблицаСправочника \
    || fail "after the restart the list does not show ИНН first: $(order "^$orgs\$" ТаблицаСправочника)"
  shot "filtercolumns-columns-restarted"
  echo "columns: after the restart the list shows the stored order"
  stopProgram
  # ---- the storekeeper: his own order, his own row ----------------------------
  startAndLogin storekeeper || fail "no main window for the storekeeper"
  keeper="$(userId storekeeper)"
  openList Справочники Организации "$orgs"
  waitFor "Наименование,ИНН," 30 order "^$orgs\$" ТаблицаСправочника \
    || fail "the storekeeper's list takes the administrator's order: $(order "^$orgs\$" ТаблицаСправочника)"
  moveInnUp "$keeper"
  shot "filtercolumns-columns-storekeeper"
  [ "$(sql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id IN ($admin, $keeper)
            AND (column_order::jsonb #>> '{selectFields,ИНН,order}')::int
                < (column_order::jsonb #>> '{selectFields,Наименование,order}')::int")" = 2 ] \
    || fail "the two users' orders are not one row each"
  noErrorBoxesSince "$afterRefusal" "the columns part"
  echo "columns: the storekeeper's order is a row of his own and his list shows it"
  stopProgram
}

case "$part" in
  filter) filterPart ;;
  columns) columnsPart ;;
  *) echo "unknown part $part" >&2; exit 2 ;;
esac
echo "filter and columns road ($part): all checks passed"
