#!/usr/bin/env bash
# A record's commands as a new user meets them, on a real X screen; every
# write checked in PostgreSQL.
#
#   record_commands_road.sh formcommit  (administrator) the order З-0001 open
#       in its form: "Отменить фиксацию" and "Зафиксировать" on the list, each
#       followed by an edit and "Сохранить" in the form; the save keeps the
#       mark the command stored and the form shows it.
#   record_commands_road.sh rights  the storekeeper (no DELETE right on the
#       orders or their lines) finds "Удалить" disabled on the orders and on
#       the lines of his order's form, and the Delete key on a line leaves it
#       shown and stored; his classifier catalogue form offers "Создать
#       классификатор", "Дубликаты" and "Удалить справочник" disabled. The
#       administrator has them enabled.
#   record_commands_road.sh freefilter  a free condition ("Произвольный")
#       typed into the filter editor of "Склады" is stored and applied: the
#       list shows the one row it names, "Снять фильтр" is offered, the
#       editor shows the condition again, and "Снять фильтр" brings the rows
#       back; as the administrator and the storekeeper.
#   record_commands_road.sh newrecord  a new order ("Добавить") filled in and
#       stored by "Сохранить": "Печать" and "В избранное" stay on its bar,
#       as the administrator and the storekeeper (psql: stored once).
#   record_commands_road.sh copy  "Копировать" and Ctrl+D on "Организации"
#       open the current record as an unsaved copy, saved as a new row with
#       the copied values (psql); the storekeeper, who may not add
#       organisations, finds "Копировать" disabled and Ctrl+D opens nothing.
#
# Screenshots go to <build>/test-screenshots (record-commands-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?part: formcommit, rights, freefilter, copy or newrecord}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "record-commands-$part" "$@"
fail() { road_fail "record-commands-$part" "$@"; }

orders="^Заказы покупателей$"
order="^Заказы покупателей: З-"
mark="SELECT committed FROM s_content.func_orders WHERE id = 1"

# "enabled", "disabled" or "missing": a push button of a window (the first
# of that name in the tree's order, or the one under the tool bar $3).
commandState() {  # window, name [, tool bar]
  local line
  if [ -n "${3:-}" ]; then
    line="$(ui dump -w "$1" 2>/dev/null | sed -n "/tool bar '$3'/,/filler '$3'/p" | grep "push button '$2' \[" | head -n1)"
  else
    line="$(ui dump -w "$1" 2>/dev/null | grep "push button '$2' \[" | head -n1)"
  fi
  [ -n "$line" ] || { echo missing; return; }
  case "$line" in *enabled*) echo enabled ;; *) echo disabled ;; esac
}
expectCommand() {  # who, window, name, state [, tool bar]
  local got i
  for ((i = 0; i < waitPolls; i++)); do
    got="$(commandState "$2" "$3" "${5:-}")"
    [ "$got" = "$4" ] && return 0
    sleep 0.25
  done
  fail "$1: $3 is $got, not $4"
}
# Opens "Склад → Заказы" with З-0001 as the current row.
openOrders() {  # user
  menu "Склад" "Заказы" || fail "$1: no menu element Склад → Заказы"
  ui wait-window "$orders" -t 30 >/dev/null || fail "$1: the orders list did not open"
  ui cells -w "$orders" ТаблицаСправочника -t 20 | grepAll "З-0001" || fail "$1: З-0001 is not listed"
  ui select-row -w "$orders" 0 ТаблицаСправочника || fail "$1: no first row"
}
openOrderForm() {  # user
  ui press -w "$orders" Изменить || fail "$1: no command Изменить on the orders"
  ui wait-window "$order" -t 30 >/dev/null || fail "$1: the order's form did not open: $(windows)"
  ui find -w "$order" baseFieldFrame_Номер -t 20 >/dev/null || fail "$1: the order's form shows no number"
}
# The tick of the order form's "Зафиксирован": 1 or 0.
formMark() {
  ui dump -w "$order" 2>/dev/null | sed -n "/baseFieldFrame_Зафиксирован/,/check box/p" | grep "check box" \
    | grepAll checked && echo 1 || echo 0
}
waitFormMark() {  # expected
  local i
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(formMark)" = "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

case "$part" in
formcommit)
  startAndLogin admin || fail "no login or main window for the administrator"
  boxes0="$(boxCount)"
  [ "$(sql "$mark")" = t ] || fail "the demo's order З-0001 is not committed: $(sql "$mark")"
  openOrders admin
  openOrderForm admin
  # A list command on the record its form holds, then a save in that form.
  step=0
  for turn in "Отменить фиксацию:f:0" "Зафиксировать:t:1"; do
    IFS=: read -r command stored tick <<<"$turn"
    step=$((step + 1))
    ui select-row -w "$orders" 0 ТаблицаСправочника || fail "no first row in the orders"
    ui press -w "$orders" -r "push button" "$command" || fail "$command is not offered on З-0001"
    waitSql "$mark" "$stored" 20 || fail "$command did not store $stored: $(sql "$mark") $(errorBoxText "$boxes0")"
    ui focus -w "$order" baseFieldFrame_Номер || fail "no number field in the order's form"
    xdotool key End
    xdotool type --delay 60 "$step"
    ui press -w "$order" Сохранить || fail "no Сохранить in the order's form"
    number="З-0001"; [ "$step" = 2 ] && number="З-000112"; [ "$step" = 1 ] && number="З-00011"
    waitSql "SELECT number FROM s_content.func_orders WHERE id = 1" "$number" 20 \
      || fail "the save after $command stored no number $number: $(sql "SELECT number FROM s_content.func_orders WHERE id = 1") $(errorBoxText "$boxes0")"
    [ "$(sql "$mark")" = "$stored" ] || fail "the save after $command wrote the commit mark $(sql "$mark"), not $stored"
    waitFormMark "$tick" || fail "the form's Зафиксирован shows $(formMark) after $command and the save, psql $(sql "$mark")"
    shot "record-commands-formcommit-$step"
  done
  noErrorBoxesSince "$boxes0" "admin: commit commands and saves"
  closeAnswering "$order"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
  ;;

rights)
  lines="SELECT string_agg(id::text, ',' ORDER BY id) FROM s_content.part_order_lines WHERE link = 1"
  # The storekeeper changes an order only while it is not committed.
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  sql "UPDATE s_content.func_orders SET committed = false WHERE id = 1" >/dev/null
  before="$(sql "$lines")"
  [ -n "$before" ] || fail "the demo's order has no lines"
  boxes0="$(boxCount)"
  openOrders storekeeper
  expectCommand storekeeper "$orders" Удалить disabled
  openOrderForm storekeeper
  ui state -w "$order" -r "push button" Сохранить enabled -t 20 >/dev/null || fail "storekeeper: the uncommitted order did not open for editing"
  rows="$(ui row-count -w "$order" ТаблицаТабличнойЧасти -t 20)"
  ui click-cell -w "$order" 0 0 ТаблицаТабличнойЧасти || fail "storekeeper: no first line"
  expectCommand storekeeper "$order" Удалить disabled "Строки заказа"
  xdotool key Delete
  # A key after it: once the move it makes shows, the Delete has been
  # handled (a question the Delete raised would take the key instead; it is
  # answered with its refusing button).
  xdotool key Down
  handled=0
  for ((i = 0; i < waitPolls; i++)); do
    ui selected -w "$order" ТаблицаТабличнойЧасти 2>/dev/null | grepAll $'^2\t' && { handled=1; break; }
    boxShown && { closeBoxesNo; handled=1; break; }
    sleep 0.25
  done
  [ "$handled" = 1 ] || fail "storekeeper: the lines took no key after Delete: $(ui selected -w "$order" ТаблицаТабличнойЧасти 2>&1)"
  [ "$(ui row-count -w "$order" ТаблицаТабличнойЧасти -t 5)" = "$rows" ] || fail "storekeeper: the Delete key took a line off the form"
  [ "$(sql "$lines")" = "$before" ] || fail "storekeeper: the lines changed: $(sql "$lines") (before $before)"
  shot "record-commands-rights-storekeeper-lines"
  noErrorBoxesSince "$boxes0" "storekeeper: Delete on a line"
  closeAnswering "$order"
  closeAnswering "$orders"
  # The classifier catalogue: he reads the record, its own commands are not his.
  menu "Сервис" "Каталог классификаторов" || fail "storekeeper: no menu element Сервис → Каталог классификаторов"
  cat="^Каталог классификаторов$"
  ui wait-window "$cat" -t 30 >/dev/null || fail "storekeeper: the catalogue did not open"
  ui cells -w "$cat" ТаблицаСправочника -t 20 >/dev/null || fail "storekeeper: the catalogue shows no rows"
  ui select-row -w "$cat" 0 ТаблицаСправочника || fail "storekeeper: no first row in the catalogue"
  ui press -w "$cat" Просмотр || fail "storekeeper: no Просмотр on the catalogue"
  ui wait-window "^Каталог классификаторов: " -t 30 >/dev/null || fail "storekeeper: no catalogue record opened: $(windows)"
  for c in "Создать классификатор" Дубликаты "Удалить справочник"; do
    expectCommand storekeeper "^Каталог классификаторов: " "$c" disabled
  done
  shot "record-commands-rights-storekeeper-classifier"
  closeAnswering "^Каталог классификаторов: "
  stopProgram
  [ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"

  startAndLogin admin || fail "no login or main window for the administrator"
  openOrders admin
  expectCommand admin "$orders" Удалить enabled
  openOrderForm admin
  ui click-cell -w "$order" 0 0 ТаблицаТабличнойЧасти || fail "admin: no first line"
  expectCommand admin "$order" Удалить enabled "Строки заказа"
  closeAnswering "$order"
  menu "Сервис" "Каталог классификаторов" || fail "admin: no menu element Сервис → Каталог классификаторов"
  ui wait-window "$cat" -t 30 >/dev/null || fail "admin: the catalogue did not open"
  ui select-row -w "$cat" 0 ТаблицаСправочника || fail "admin: no first row in the catalogue"
  ui press -w "$cat" Изменить || fail "admin: no Изменить on the catalogue"
  ui wait-window "^Каталог классификаторов: " -t 30 >/dev/null || fail "admin: no catalogue record opened: $(windows)"
  expectCommand admin "^Каталог классификаторов: " "Создать классификатор" enabled
  closeAnswering "^Каталог классификаторов: "
  [ "$(sql "$lines")" = "$before" ] || fail "the lines changed: $(sql "$lines") (before $before)"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
  ;;

freefilter)
  stores="^Склады$"
  editor="^Редактор фильтров: Склады$"
  condition="Склады.Наименование = 'Склад №2'"
  storeRows() { ui cells -w "$stores" ТаблицаСправочника -t 10 2>/dev/null | cut -f1 | paste -sd, -; }
  waitRows() {  # expected
    local i
    for ((i = 0; i < waitPolls; i++)); do
      [ "$(storeRows)" = "$1" ] && return 0
      sleep 0.25
    done
    return 1
  }
  # The text of the last text field of the editor (the condition added last).
  lastText() {
    local n=0
    while ui find -w "$editor" -r text - -i "$n" -p 1 >/dev/null 2>&1; do n=$((n + 1)); done
    [ "$n" -gt 0 ] && ui text -w "$editor" -r text - -i "$((n - 1))" -t 5
  }
  for user in admin storekeeper; do
    startAndLogin "$user" || fail "no login or main window for $user"
    boxes0="$(boxCount)"
    all="$(sql "SELECT string_agg(name, ',' ORDER BY name) FROM s_content.dict_stores")"
    menu "Справочники" "Склады" || fail "$user: no menu element Справочники → Склады"
    ui wait-window "$stores" -t 30 >/dev/null || fail "$user: the stores did not open"
    waitRows "$all" || fail "$user: the stores list shows $(storeRows), psql has $all"
    ui press -w "$stores" "Настроить фильтр" || fail "$user: no command Настроить фильтр"
    ui wait-window "$editor" -t 30 >/dev/null || fail "$user: the filter editor did not open: $(windows)"
    row="$(ui cells -w "$editor" ДеревоОператоров -t 20 | cut -f1 | grep -nx "Произвольный" | cut -d: -f1)"
    [ -n "$row" ] || fail "$user: the operators offer no Произвольный"
    ui click-cell -w "$editor" "$((row - 1))" 0 ДеревоОператоров --double || fail "$user: Произвольный could not be clicked"
    ui find -w "$editor" -r label "Произвольный:" -t 20 >/dev/null || fail "$user: no free condition after the double click"
    n=0
    while ui find -w "$editor" -r text - -i "$n" -p 1 >/dev/null 2>&1; do n=$((n + 1)); done
    ui focus -w "$editor" -r text - -i "$((n - 1))" || fail "$user: the free condition has no text field"
    pasteText "$condition" || fail "$user: the condition could not be typed"
    [ "$(lastText)" = "$condition" ] || fail "$user: the condition field holds '$(lastText)'"
    shot "record-commands-freefilter-$user-typed"
    ui press -w "$editor" Применить || fail "$user: no Применить in the filter editor"
    ui wait-gone "$editor" -t 20 || fail "$user: the filter editor stayed open: $(errorBoxText "$boxes0")"
    waitSql "SELECT count(*) FROM s_content.reg_table_settings s JOIN s_content.dict_users u ON u.id = s.user_id
             WHERE u.login = '$user' AND s.column_filters LIKE '%\"af\":true%' AND s.column_filters LIKE '%Склад №2%'" 1 20 \
      || fail "$user: the free condition is not stored"
    waitRows "Склад №2" || fail "$user: the free condition is not applied: the list shows $(storeRows)"
    expectCommand "$user" "$stores" "Снять фильтр" enabled
    shot "record-commands-freefilter-$user-applied"
    ui press -w "$stores" "Настроить фильтр" || fail "$user: no command Настроить фильтр"
    ui wait-window "$editor" -t 30 >/dev/null || fail "$user: the filter editor did not open again"
    ui find -w "$editor" -r label "Произвольный:" -t 20 >/dev/null || fail "$user: the editor does not show the free condition again"
    [ "$(lastText)" = "$condition" ] || fail "$user: the free condition came back as '$(lastText)'"
    ui press -w "$editor" Отмена || fail "$user: no Отмена in the filter editor"
    ui wait-gone "$editor" -t 20 || fail "$user: the filter editor stayed open after Отмена"
    ui press -w "$stores" "Снять фильтр" || fail "$user: Снять фильтр could not be pressed"
    waitRows "$all" || fail "$user: Снять фильтр left $(storeRows)"
    noErrorBoxesSince "$boxes0" "$user: the free condition"
    stopProgram
    [ "$exitStatus" = 0 ] || fail "$user: exit status $exitStatus"
  done
  ;;

copy)
  orgs="^Организации$"
  copyForm="^Организации: Новая запись"
  org="SELECT name || '|' || coalesce(inn, '') FROM s_content.dict_organizations"
  startAndLogin admin || fail "no login or main window for the administrator"
  boxes0="$(boxCount)"
  count0="$(sql "SELECT count(*) FROM s_content.dict_organizations")"
  menu "Справочники" "Организации" || fail "admin: no menu element Справочники → Организации"
  ui wait-window "$orgs" -t 30 >/dev/null || fail "admin: the organisations did not open"
  # The list goes by its default sort, the name: АО «Василёк» (code 2)
  # above ООО «Ромашка» (code 1).
  [ "$(ui cell -w "$orgs" 0 0 ТаблицаСправочника -t 30)" = "АО «Василёк»" ] || fail "admin: row 0 is not АО «Василёк»"
  [ "$(ui cell -w "$orgs" 1 0 ТаблицаСправочника -t 30)" = "ООО «Ромашка»" ] || fail "admin: row 1 is not ООО «Ромашка»"
  # "Копировать": the copy saved with an INN of its own (the INN is unique).
  ui click-cell -w "$orgs" 1 0 ТаблицаСправочника || fail "admin: no second row"
  ui press -w "$orgs" Копировать || fail "admin: no command Копировать on the organisations"
  ui wait-window "$copyForm" -t 30 >/dev/null || fail "admin: Копировать opened no new record: $(windows)"
  name="$(ui text -w "$copyForm" baseFieldFrame_Наименование -t 10)"
  case "$name" in "ООО «Ромашка»"*) ;; *) fail "admin: the copy's name is '$name'" ;; esac
  [ "$(ui text -w "$copyForm" baseFieldFrame_ИНН -t 10)" = 7701000001 ] || fail "admin: the copy does not carry the INN"
  [ "$(sql "SELECT count(*) FROM s_content.dict_organizations")" = "$count0" ] || fail "admin: the copy was stored before its save"
  shot "record-commands-copy-admin-form"
  ui set-text -w "$copyForm" baseFieldFrame_ИНН 7701000009 || fail "admin: the copy's INN takes no text"
  ui press -w "$copyForm" "Сохранить и закрыть" || fail "admin: no Сохранить и закрыть on the copy"
  waitSql "SELECT count(*) FROM s_content.dict_organizations WHERE inn = '7701000009' AND name = \$\$$name\$\$" 1 20 \
    || fail "admin: the copy was not stored: $(sql "$org" | paste -sd, -) $(errorBoxText "$boxes0")"
  [ "$(sql "SELECT name || '|' || inn FROM s_content.dict_organizations WHERE id = 1")" = "ООО «Ромашка»|7701000001" ] \
    || fail "admin: the copied record changed"
  ui wait-gone "$copyForm" -t 20 || fail "admin: the copy's form stayed open"
  # Ctrl+D on the list: a copy of the current record too, left unsaved.
  ui click-cell -w "$orgs" 0 0 ТаблицаСправочника || fail "admin: no first row"
  xdotool key ctrl+d
  ui wait-window "$copyForm" -t 30 >/dev/null || fail "admin: Ctrl+D opened no new record: $(windows)"
  case "$(ui text -w "$copyForm" baseFieldFrame_Наименование -t 10)" in "АО «Василёк»"*) ;;
    *) fail "admin: Ctrl+D copied '$(ui text -w "$copyForm" baseFieldFrame_Наименование -t 10)'" ;; esac
  closeAnswering "$copyForm"
  [ "$(sql "SELECT count(*) FROM s_content.dict_organizations")" = "$((count0 + 1))" ] || fail "admin: an unsaved copy was stored"
  noErrorBoxesSince "$boxes0" "admin: the copies"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"

  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  count1="$(sql "SELECT count(*) FROM s_content.dict_organizations")"
  menu "Справочники" "Организации" || fail "storekeeper: no menu element Справочники → Организации"
  ui wait-window "$orgs" -t 30 >/dev/null || fail "storekeeper: the organisations did not open"
  ui click-cell -w "$orgs" 0 0 ТаблицаСправочника || fail "storekeeper: no first row"
  expectCommand storekeeper "$orgs" Копировать disabled
  boxes1="$(boxCount)"
  xdotool key ctrl+d
  # The list says why nothing opens, and no record form comes.
  waitBoxAfter "открыт только для просмотра: добавлять записи в нём нельзя" 20 "$boxes1" \
    || fail "storekeeper: Ctrl+D on the organisations told nothing: $(errorBoxText "$boxes1")"
  closeBoxes
  ui wait-window "$copyForm" -p 1 >/dev/null 2>&1 && fail "storekeeper: Ctrl+D opened a new record"
  [ "$(sql "SELECT count(*) FROM s_content.dict_organizations")" = "$count1" ] || fail "storekeeper: an organisation was stored"
  # His orders he may add to: there the copy is offered.
  closeAnswering "$orgs" || fail "storekeeper: the organisations list did not close: $(windows)"
  openOrders storekeeper
  expectCommand storekeeper "$orders" Копировать enabled
  stopProgram
  [ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"
  ;;

newrecord)
  # A new order stored by its first "Сохранить" offers what a stored one
  # does: printing and favourites stay on its bar.
  for user in admin storekeeper; do
    startAndLogin "$user" || fail "no login or main window for $user"
    boxes0="$(boxCount)"
    number="N-77-$user"
    stored="SELECT count(*) FROM s_content.func_orders WHERE number = '$number'"
    menu "Склад" "Заказы" || fail "$user: no menu element Склад → Заказы"
    ui wait-window "$orders" -t 30 >/dev/null || fail "$user: the orders list did not open"
    ui press -w "$orders" Добавить || fail "$user: no command Добавить on the orders"
    form=": Новая запись"
    ui wait-window "$form" -t 30 >/dev/null || fail "$user: no form for a new order: $(windows)"
    for command in Печать "В избранное"; do
      ui state -w "$form" -r "push button" "$command" showing -t 20 >/dev/null \
        || fail "$user: the new order's bar shows no $command"
    done
    ui focus -w "$form" baseFieldFrame_Номер || fail "$user: no number field"
    xdotool type --delay 40 "$number"
    xdotool key Tab
    xdotool type --delay 80 "01032026"
    xdotool key Tab
    xdotool key ctrl+a
    pasteText "ООО" || fail "$user: the clipboard took no text"
    chosen=0
    for ((i = 0; i < waitPolls; i++)); do
      xdotool key Down Return
      ui text -w "$form" baseFieldFrame_Организация -p 1 2>/dev/null | grepAll "Ромашка" && { chosen=1; break; }
      sleep 0.25
    done
    [ "$chosen" = 1 ] || fail "$user: no organisation chosen from the list"
    ui press -w "$form" Сохранить || fail "$user: no button Сохранить"
    waitSql "$stored" 1 30 || fail "$user: the new order was not stored: $(errorBoxText "$boxes0")"
    form="^Заказы покупателей: $number"
    ui wait-window "$form" -t 20 >/dev/null || fail "$user: the form is not titled with the stored order: $(windows)"
    shot "record-commands-newrecord-$user"
    for command in Печать "В избранное"; do
      ui state -w "$form" -r "push button" "$command" showing -t 20 >/dev/null \
        || fail "$user: after the first save the order's bar shows no $command"
    done
    noErrorBoxesSince "$boxes0" "$user: the new order"
    closeAnswering "$form"
    [ "$(sql "$stored")" = 1 ] || fail "$user: the order is stored other than once"
    stopProgram
    [ "$exitStatus" = 0 ] || fail "$user: exit status $exitStatus"
  done
  ;;

*)
  fail "no part $part"
  ;;
esac
echo "PASS: $part"
