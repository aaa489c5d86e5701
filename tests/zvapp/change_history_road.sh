#!/usr/bin/env bash
# The change history of a record, in the desktop program on a real X screen,
# as the administrator and as the storekeeper. The administrator changes
# the ИНН of "ООО «Ромашка»" in its form ("Справочники → Организации",
# "Изменить", Escape, "Да"): psql finds the history row; then the name is
# changed in the database (psql), after the ИНН. The record's "История
# изменений" lists the changes with the fields' titles ("ИНН: 7701000001 →
# 7701000099", no table or column names), and its row opens the record as it
# was after that change, read-only, in "Версия записи: Организации": the new
# ИНН with the name it had then (not the later one), and the change as
# "ИНН | 7701000001 | 7701000099". "Просмотр", a double click and Enter on
# the row each open it. Opening a version writes nothing (psql counts the
# history rows). A line of the order З-0001 changed to other goods (psql)
# is in the order's history by the goods' names, and its version opens
# with the goods by name. The storekeeper, who may view organizations but holds no
# right to the history dictionary, is offered no history on the record he
# views. Screenshots go to
# <build>/test-screenshots (change-history-*).
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue change-history "$@"
fail() { road_fail change-history "$@"; }
L="^Организации$"
R="^Организации: ООО «Ромашка»"
H="^История изменений$"
V="^Версия записи: Организации$"
historyRows() { sql "SELECT count(*) FROM s_content.dict_change_history WHERE alias = 'Организации' AND id_record = 1"; }

# Opens the record of "ООО «Ромашка»" from the list with the command $1.
openRecord() {  # command
  local row i
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
  ui wait-window "$L" -t 20 >/dev/null || fail "no organizations list: $(windows)"
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$L" ТаблицаСправочника -t 10 | awk -F'\t' '$1 ~ /^ООО «Ромашка/ { print NR - 1; exit }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the organizations list has no ООО «Ромашка»"
  ui click-cell -w "$L" "$row" 0 ТаблицаСправочника || fail "no row of ООО «Ромашка»"
  ui press -w "$L" "$1" || fail "no command $1 on the organizations list"
  ui wait-window "$R" -t 20 >/dev/null || fail "no form of the organization: $(windows)"
}

# The row of the history whose changed data shows the ИНН change, and the
# checks of the version it opens with the way $1 ("Просмотр", "double",
# "Enter").
versionBy() {  # way, user
  local way="$1" user="$2" row cells
  row="$(ui cells -w "$H" - -t 20 | awk -F'\t' '{ for (i = 1; i <= NF; i++) if ($i == "ИНН: 7701000001 → 7701000099") { print NR - 1; exit } }')"
  [ -n "$row" ] || fail "$user: the history lists no change \"ИНН: 7701000001 → 7701000099\": $(ui cells -w "$H" - | tr '\t\n' '|;')"
  case "$way" in
    Просмотр) ui click-cell -w "$H" "$row" 0 - || fail "$user: no history row"
              ui press -w "$H" Просмотр || fail "$user: no command Просмотр on the history" ;;
    double) ui click-cell -w "$H" "$row" 0 - --double || fail "$user: no history row to double-click" ;;
    Enter) ui click-cell -w "$H" "$row" 0 - || fail "$user: no history row"
           xdotool key Return ;;
  esac
  ui wait-window "$V" -t 20 >/dev/null || fail "$user: $way on the history row opened no version: $(windows)"
  cells="$(ui cells -w "$V" ТаблицаВерсииЗаписи -t 10 | tr '\t\n' '=;')"
  case "$cells" in
    *"ИНН=7701000099;"*) ;;
    *) fail "$user: the version does not show the new ИНН: $cells" ;;
  esac
  case "$cells" in
    *"Наименование=ООО «Ромашка»;"*) ;;
    *) fail "$user: the version does not show the name as it was: $cells" ;;
  esac
  cells="$(ui cells -w "$V" ТаблицаИзменений -t 10 | tr '\t\n' '=;')"
  [ "$cells" = "ИНН=7701000001=7701000099;" ] || fail "$user: the version's changes are $cells"
  shot "change-history-$user-version-$way"
  ui focus -w "$V" Закрыть || fail "$user: the version takes no keys"
  xdotool key Escape
  ui wait-gone "$V" -t 15 || fail "$user: the version did not close"
}

readHistory() {  # user, command that opens the record
  local user="$1" before
  openRecord "$2"
  ui press -w "$R" "История изменений" || fail "$user: no command История изменений on the record's form"
  ui wait-window "$H" -t 30 >/dev/null || fail "$user: no history window: $(windows)"
  shot "change-history-$user-list"
  local listed; listed="$(ui cells -w "$H" - -t 20 | tr '\t\n' '|;')"
  case "$listed" in
    *"s_content"*|*'"inn"'*|*'"o"'*) fail "$user: the history shows the raw changed data: $listed" ;;
  esac
  case "$listed" in
    *"Наименование: ООО «Ромашка» → ООО «Ромашка и К»"*) ;;
    *) fail "$user: the history does not list the name's change by its title: $listed" ;;
  esac
  before="$(historyRows)"
  versionBy Просмотр "$user"
  versionBy double "$user"
  versionBy Enter "$user"
  [ "$(historyRows)" = "$before" ] || fail "$user: opening versions wrote history rows"
  noErrorBoxesSince 0 "$user: error boxes"
  closeWindow "$H"
  stopProgram
}

# ---- the administrator changes the ИНН in the form ------------------------------
startAndLogin admin || fail "no main window"
# The demo's own rows (its insert) come first.
base="$(historyRows)"
openRecord Изменить
ui focus -w "$R" baseFieldFrame_ИНН || fail "no field ИНН on the organization's form"
xdotool key ctrl+a
xdotool type --delay 60 7701000099
ui text -w "$R" baseFieldFrame_ИНН -t 5 | grepAll -x 7701000099 || fail "the ИНН field does not hold the typed number"
xdotool key Escape
ui wait-window "^Внимание$" -t 15 >/dev/null || fail "no save question for the organization: $(windows)"
ui press -w "^Внимание$" Да || fail "no button Да on the save question"
waitSql "SELECT inn FROM s_content.dict_organizations WHERE id = 1" 7701000099 20 || fail "the ИНН was not saved"
waitSql "SELECT count(*) FROM s_content.dict_change_history WHERE alias = 'Организации' AND id_record = 1 AND operation = 'UPDATE' AND changed_data->'s_content.dict_organizations'->'inn'->>'n' = '7701000099'" 1 20 \
  || fail "no history row of the ИНН's change: $(sql "SELECT operation, changed_data FROM s_content.dict_change_history")"
# The name changes after it.
sql "UPDATE s_content.dict_organizations SET name = 'ООО «Ромашка и К»' WHERE id = 1" >/dev/null
[ "$(historyRows)" = $((base + 2)) ] || fail "the name's change left no history row"
R="^Организации: ООО «Ромашка и К»"
closeWindow "$L"
readHistory admin Изменить

# ---- an order's line: a link by its record's view ---------------------------------
# The first line of З-0001 gets the coffee instead of the tea (psql); the
# order's history lists its lines' changes, and the line's version opens;
# a link shows the view of the record it names, not its code.
sql "UPDATE s_content.part_order_lines SET goods = 3 WHERE link = 1 AND serialNumber = 1" >/dev/null \
  || fail "the order's line could not be changed"
lineChange="SELECT count(*) FROM s_content.dict_change_history WHERE alias = 'СтрокиЗаказа' AND operation = 'UPDATE' AND changed_data->'s_content.part_order_lines'->'goods'->>'n' = '3'"
waitSql "$lineChange" 1 10 || fail "the line's change left no history row: $(sql "$lineChange" 2>&1)"
startAndLogin admin || fail "no main window"
O="^Заказы покупателей$"
menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
ui wait-window "$O" -t 30 >/dev/null || fail "no orders list: $(windows)"
row=""
for ((i = 0; i < waitPolls; i++)); do
  row="$(ui cells -w "$O" ТаблицаСправочника -t 10 | awk -F'\t' '$1 == "З-0001" { print NR - 1; exit }')"
  [ -n "$row" ] && break
  sleep 0.25
done
[ -n "$row" ] || fail "the orders list shows no З-0001"
ui click-cell -w "$O" "$row" 0 ТаблицаСправочника || fail "no row of the order"
ui press -w "$O" Изменить || fail "no command Изменить on the orders list"
ui wait-window "^Заказы покупателей: З-0001" -t 30 >/dev/null || fail "no order form: $(windows)"
ui press -w "^Заказы покупателей: З-0001" "История изменений" || fail "no command История изменений on the order"
ui wait-window "$H" -t 30 >/dev/null || fail "no history of the order: $(windows)"
row="$(ui cells -w "$H" - -t 20 | awk -F'\t' '{ for (i = 1; i <= NF; i++) if ($i == "Номенклатура: Чай чёрный → Кофе молотый") { print NR - 1; exit } }')"
[ -n "$row" ] || fail "the order's history lists no change of the line's goods: $(ui cells -w "$H" - | tr '\t\n' '|;')"
ui click-cell -w "$H" "$row" 0 - || fail "no history row of the line"
ui press -w "$H" Просмотр || fail "no command Просмотр on the order's history"
ui wait-window "^Версия записи: Строки заказа$" -t 20 >/dev/null || fail "the line's change opened no version: $(windows)"
cells="$(ui cells -w "^Версия записи: Строки заказа$" ТаблицаВерсииЗаписи -t 10 | tr '\t\n' '=;')"
[[ "$cells" == *"Номер строки=1;Номенклатура=Кофе молотый;Количество=10;"* ]] || fail "the line's version is not the line after the change, in the fields' view order: $cells"
cells="$(ui cells -w "^Версия записи: Строки заказа$" ТаблицаИзменений -t 10 | tr '\t\n' '=;')"
[ "$cells" = "Номенклатура=Чай чёрный=Кофе молотый;" ] || fail "the line's change is $cells"
shot "change-history-admin-order-line-version"
ui focus -w "^Версия записи: Строки заказа$" Закрыть && xdotool key Escape
ui wait-gone "^Версия записи: Строки заказа$" -t 15 || fail "the line's version did not close"
noErrorBoxesSince 0 "order line: error boxes"
stopProgram

# ---- the storekeeper: no right to the history ---------------------------------------
# He may view organizations but holds no right to the history dictionary
# (psql): the record he views offers no "История изменений".
[ "$(sql "SELECT count(*) FROM s_service.access_objects WHERE id_role = 2 AND nameentity = 'dict_change_history'")" = 0 ] \
  || fail "the storekeeper holds rights to the history dictionary"
startAndLogin storekeeper || fail "no main window for the storekeeper"
openRecord Просмотр
ui find -w "$R" Закрыть -t 10 >/dev/null || fail "storekeeper: the organization's form is not complete"
ui find -w "$R" "История изменений" -p 3 >/dev/null && fail "storekeeper: the form offers the history he has no right to"
shot "change-history-storekeeper-record"
noErrorBoxesSince 0 "storekeeper: error boxes"
stopProgram
echo "change history road passed"
