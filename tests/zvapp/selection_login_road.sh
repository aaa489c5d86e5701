#!/usr/bin/env bash
# The login window and the list windows that choose, on a real X screen, as
# a new user finds them; one part a run (the argument):
#   login      typing a letter into the user field offers no login (the
#              platform hides the list); with the project's option
#              "СкрыватьСписокПользователей" set to false it offers only the
#              logins beginning with it; a click into the password field
#              puts the focus there and the password is typed into it, not
#              after the login; admin and storekeeper come in (their rows
#              among the active users in psql).
#   select     an order's "Организация" chosen through its "…": the list
#              offers "Выбрать", Enter and a double click take the row,
#              Escape closes without a choice; the order stored with it
#              (psql); the storekeeper picks his organization for a new
#              order the same way.
#   hierarchy  "Каталог товаров" in "Иерархия": a double click and Enter on
#              a record of the tree open that record (its name in psql),
#              not the hidden list's; "Переместить в группу" opens the move
#              form, "Выбрать" on a group moves the record (its parent in
#              psql).
#   groups     "Номенклатура" and "Каталог товаров" (hierarchies) offer
#              "Добавить группу", and a group added there is a group row
#              (psql); the storekeeper, who only reads the goods, has it
#              disabled and nothing is written.
# Screenshots go to <build>/test-screenshots (selection-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?part: login, select, hierarchy or groups}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "selection-$part" "$@"
fail() { road_fail "selection-$part" "$@"; }
login="^Вход в комплекс$"

# Starts the program up to its login window.
startToLogin() {
  : > "$tmp/menu.log"
  bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
  pid=$!
  ui wait-window "$login" -t 120 >/dev/null || fail "no login window"
}

# Logs in from the login window that is up: the user typed anew.
loginAs() {  # user
  ui focus -w "$login" ПолеВводаПароля || fail "no password field"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 demo-Pass7
  typedInto "$login" ПолеВводаПароля 10 || fail "the password field does not hold the password typed"
  ui focus -w "$login" ПолеВводаЛогина || fail "no user field"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$1"
  xdotool key Return
  ui wait-gone "$login" -t 5 || ui press -w "$login" -t 5 Войти || true
  mainTitle="пользователь - $1\$"
  ui wait-window "$mainTitle" -t 90 >/dev/null || fail "no main window for $1"
  waitWindow "$mainTitle" 30 || fail "no main window for $1"
  main=$wid
  waitMenuBar 60 || fail "no menu for $1"
  ui find -w "$mainTitle" -r "menu bar" -t 30 >/dev/null || fail "no menu bar for $1"
}

activeUser() {  # login
  sql "SELECT count(*) FROM s_content.dict_active_users a JOIN s_content.dict_users u ON u.id = a.user_id
        WHERE u.login = '$1'"
}

# The logins the user field holds as its entries (the list its completion
# offers from), joined by spaces.
fieldLogins() {
  ui cells -w "$login" -r list -t 10 2>/dev/null | tr '\n' ' ' | sed 's/ *$//'
}

# The completion's list is a window of its own without a name (the bus does
# not publish it): the program's visible X windows are counted.
programWindows() { xdotool search --onlyvisible --classname zvapp 2>/dev/null | wc -l; }

# Waits up to $1 seconds (raised to the road's deadline) for the count of
# the program's windows to become $2; windowCountComesWithin looks $1
# seconds and no longer (for a window that must not come).
windowCountIs() { [ "$(programWindows)" = "$1" ]; }
windowCountBecomes() {  # seconds, count
  waitUntil "$1" windowCountIs "$2"
}
windowCountComesWithin() {  # seconds, count
  local i
  for ((i = 0; i < $1 * 4; i++)); do
    windowCountIs "$2" && return 0
    sleep 0.25
  done
  return 1
}

case "$part" in
login)
  # The platform hides the list: one letter offers nothing.
  startToLogin
  [ -z "$(fieldLogins)" ] || fail "the user field holds logins before anyone came in: $(fieldLogins)"
  ui focus -w "$login" ПолеВводаЛогина || fail "no user field"
  windows0="$(programWindows)"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 s
  if windowCountComesWithin 3 $((windows0 + 1)); then fail "a list came up under the user field"; fi
  shot "selection-login-hidden"
  # A click into the password field: the focus goes there, the password
  # into it, the user field keeps its letter.
  ui click -w "$login" ПолеВводаПароля || fail "no password field to click"
  ui state -w "$login" -r "password text" -t 5 "" focused >/dev/null || fail "the click did not put the focus into the password field"
  xdotool type --delay 30 pw
  [ "$(ui text -w "$login" ПолеВводаЛогина -t 5)" = s ] || fail "the user field holds '$(ui text -w "$login" ПолеВводаЛогина)', not the letter typed"
  loginAs admin
  [ "$(activeUser admin)" = 1 ] || fail "the administrator is not among the active users"
  stopProgram
  # The project shows the list: only the logins beginning with the letter.
  sql "UPDATE s_content_meta.t_option SET default_value = 'false' WHERE alias = 'СкрыватьСписокПользователей';
       UPDATE s_meta.t_option SET default_value = 'false' WHERE alias = 'СкрыватьСписокПользователей'" >/dev/null \
    || fail "the option could not be set"
  startToLogin
  [ "$(fieldLogins)" = "admin ivanov storekeeper" ] || fail "the shown list holds '$(fieldLogins)'"
  ui focus -w "$login" ПолеВводаЛогина || fail "no user field"
  windows0="$(programWindows)"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 s
  windowCountBecomes 10 $((windows0 + 1)) || fail "no list came up under the user field for 's'"
  # (Only "storekeeper" in it: the screenshot; the editor's test counts it.)
  shot "selection-login-shown"
  ui click -w "$login" ПолеВводаПароля || fail "no password field to click"
  windowCountBecomes 5 "$windows0" || fail "the list stayed up after the click"
  ui state -w "$login" -r "password text" -t 5 "" focused >/dev/null || fail "the click did not put the focus into the password field"
  xdotool type --delay 30 demo-Pass7
  [ "$(ui text -w "$login" ПолеВводаЛогина -t 5)" = s ] || fail "the click picked a user: '$(ui text -w "$login" ПолеВводаЛогина)'"
  shot "selection-login-after-click"
  ui focus -w "$login" ПолеВводаЛогина || fail "no user field"
  xdotool key End
  xdotool type --delay 40 torekeeper
  xdotool key Escape
  ui press -w "$login" -t 5 Войти || fail "no button Войти"
  mainTitle="пользователь - storekeeper\$"
  ui wait-window "$mainTitle" -t 90 >/dev/null || fail "the storekeeper did not come in with the password typed after the click"
  waitWindow "$mainTitle" 30; main=$wid
  waitMenuBar 60 || fail "no menu for the storekeeper"
  [ "$(activeUser storekeeper)" = 1 ] || fail "the storekeeper is not among the active users"
  stopProgram
  ;;
select)
  orders="^Заказы покупателей$"
  order="^Заказы покупателей: З-0001"
  orgs="^Организации$"
  orderOrg() { sql "SELECT organization FROM s_content.func_orders WHERE id = 1"; }
  # The order's "…" of "Организация" opens the organizations to choose from.
  openChoice() {
    ui click -w "$order" -i "$chooseIndex" Выбрать || fail "no button Выбрать at the order's organization"
    ui wait-window "$orgs" -t 30 >/dev/null || fail "the organization's … opened no list"
    ui find -w "$orgs" -r "push button" Выбрать -t 10 >/dev/null || fail "the selection list offers no Выбрать"
  }
  saveOrder() {  # the organization expected in psql
    ui press -w "$order" Сохранить || fail "no command Сохранить on the order"
    local i
    for ((i = 0; i < waitPolls; i++)); do [ "$(orderOrg)" = "$1" ] && return 0; sleep 0.25; done
    fail "the order's organization is $(orderOrg) in psql, not $1"
  }
  startToLogin
  loginAs admin
  menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
  ui wait-window "$orders" -t 30 >/dev/null || fail "the orders did not open"
  ui press -w "$orders" Изменить || fail "no command Изменить on the orders"
  ui wait-window "$order" -t 30 >/dev/null || fail "no order form"
  # The date's "…" comes first in the form.
  chooseIndex="$(ui dump -w "$order" 2>/dev/null | grep "push button 'Выбрать' \[" | grep -c showing)"
  chooseIndex=$((chooseIndex - 1))
  [ "$(orderOrg)" = 1 ] || fail "the demo order is not of organization 1"
  # The list goes by the name: АО «Василёк» (2) in row 0, ООО «Ромашка»
  # (1) in row 1. "Выбрать" on the row of 2.
  openChoice
  shot "selection-select-list"
  ui click-cell -w "$orgs" 0 0 || fail "no second organization in the list"
  ui press -w "$orgs" Выбрать || fail "Выбрать is not pressable"
  ui wait-gone "$orgs" -t 10 || fail "Выбрать did not close the selection list"
  saveOrder 2
  shot "selection-select-chosen"
  # Enter on the first row.
  openChoice
  ui click-cell -w "$orgs" 1 0 || fail "no first organization in the list"
  xdotool key Return
  ui wait-gone "$orgs" -t 10 || fail "Enter did not close the selection list"
  [ -z "$(ui windows 2>/dev/null | grep '^Организации: ')" ] || fail "Enter opened the organization's form"
  saveOrder 1
  # A double click on the second row.
  openChoice
  ui click-cell -w "$orgs" 0 0 --double || fail "no second organization to double-click"
  ui wait-gone "$orgs" -t 10 || fail "a double click did not close the selection list"
  [ -z "$(ui windows 2>/dev/null | grep '^Организации: ')" ] || fail "a double click opened the organization's form"
  saveOrder 2
  # Escape: no choice.
  openChoice
  ui click-cell -w "$orgs" 1 0 || fail "no first organization in the list"
  xdotool key Escape
  ui wait-gone "$orgs" -t 10 || fail "Escape did not close the selection list"
  saveOrder 2
  # Back to the first, for the storekeeper (he sees its orders only).
  openChoice
  ui click-cell -w "$orgs" 1 0 --double || fail "no first organization to double-click"
  ui wait-gone "$orgs" -t 10 || fail "a double click did not close the selection list"
  saveOrder 1
  stopProgram
  # The storekeeper: the same list offers him "Выбрать"; Escape leaves the
  # order as it is; Enter on his organization keeps it. (The demo's order
  # is committed, and a committed record opens read-only for him: the
  # committed-order road walks that; here it is an open order.)
  sql "UPDATE s_content.func_orders SET committed = false WHERE id = 1" >/dev/null || fail "the order could not be reopened"
  startToLogin
  loginAs storekeeper
  menu "Склад" "Заказы" || fail "no menu element Склад → Заказы for the storekeeper"
  ui wait-window "$orders" -t 30 >/dev/null || fail "the orders did not open for the storekeeper"
  ui press -w "$orders" Изменить || fail "no command Изменить on the storekeeper's orders"
  ui wait-window "$order" -t 30 >/dev/null || fail "no order form for the storekeeper"
  openChoice
  shot "selection-select-storekeeper"
  xdotool key Escape
  ui wait-gone "$orgs" -t 10 || fail "Escape did not close the storekeeper's selection list"
  openChoice
  ui click-cell -w "$orgs" 1 0 || fail "no organization in the storekeeper's list"
  xdotool key Return
  ui wait-gone "$orgs" -t 10 || fail "Enter did not close the storekeeper's selection list"
  saveOrder 1
  stopProgram
  ;;
hierarchy)
  cat="^Каталог товаров$"
  # The row of a name in the n-th tree of the catalogue windows (waits for it).
  treeRow() { treeRowOf "$cat" "$1" "${2:-0}"; }  # name [tree index]
  openInTree() {  # name [tree index]: a double click on its row
    local row
    row="$(treeRow "$1" "${2:-0}")" || fail "no row '$1' in the tree"
    ui click-cell -w "$cat" -r tree -i "${2:-0}" "$row" 0 --double || fail "no cell of '$1' to double-click"
  }
  recordForms() { ui windows 2>/dev/null | grep -c '^Каталог товаров: '; }
  startToLogin
  loginAs admin
  menu "Справочники" "Каталог товаров" || fail "no menu element Справочники → Каталог товаров"
  ui wait-window "$cat" -t 30 >/dev/null || fail "the catalogue did not open"
  ui click -w "$cat" Вид || fail "no drop-down Вид"
  # The drop-down's menu is not on the bus: its third entry by the keys.
  xdotool key Down Down Down Return
  # (In "Иерархия" the tree shows the records too: checked below.)
  # Down to the records of "Чай и кофе" (a double click opens a group).
  openInTree "Продукты питания"
  openInTree "Чай и кофе"
  treeRow "Чай зелёный" >/dev/null || fail "the tree shows no records in Иерархия"
  shot "selection-hierarchy-tree"
  # A double click on a record opens it.
  green="$(sql "SELECT name FROM s_content.dict_catalogue WHERE id = 6")"
  openInTree "$green"
  ui wait-window "^Каталог товаров: $green" -t 30 >/dev/null || fail "a double click on '$green' opened no form of it"
  [ "$(recordForms)" = 1 ] || fail "more than the one record form: $(ui windows | tr '\n' '|')"
  shot "selection-hierarchy-double-click"
  ui focus -w "^Каталог товаров: $green" baseFieldFrame_Наименование || fail "no name field on the record form"
  xdotool key Escape
  ui wait-gone "^Каталог товаров: " -t 15 || fail "the record form did not close"
  # Enter on another record opens that one.
  black="$(sql "SELECT name FROM s_content.dict_catalogue WHERE id = 7")"
  row="$(treeRow "$black")" || fail "no row '$black'"
  ui click-cell -w "$cat" -r tree "$row" 0 || fail "no cell of '$black'"
  xdotool key Return
  ui wait-window "^Каталог товаров: $black" -t 30 >/dev/null || fail "Enter on '$black' opened no form of it: $(ui windows | tr '\n' '|')"
  [ "$(recordForms)" = 1 ] || fail "Enter opened more than the record's form: $(ui windows | tr '\n' '|')"
  shot "selection-hierarchy-enter"
  ui focus -w "^Каталог товаров: $black" baseFieldFrame_Наименование || fail "no name field on the record form"
  xdotool key Escape
  ui wait-gone "^Каталог товаров: " -t 15 || fail "the record form did not close"
  # "Переместить в группу" on that record: the move form, "Выбрать" on
  # "Бытовая химия" moves it there.
  [ "$(sql "SELECT parent_id FROM s_content.dict_catalogue WHERE id = 7")" = 3 ] || fail "record 7 is not in group 3"
  row="$(treeRow "$black")" || fail "no row '$black'"
  ui click-cell -w "$cat" -r tree "$row" 0 || fail "no cell of '$black'"
  # The command is on the list's second bar; in a window too narrow for
  # that bar it is behind the bar's extension button (the first, unnamed
  # one), a menu the bus does not publish: "Колонки", "Добавить группу",
  # "Переместить в группу".
  ui dump -w "$cat" | grepAll "push button 'Переместить в группу' \[enabled" || fail "no command Переместить в группу"
  if commandOnBar "$cat" "Переместить в группу"; then
    ui press -w "$cat" "Переместить в группу" || fail "Переместить в группу takes no press"
  else
    before="$(xWindowCount)"
    ui click -w "$cat" -r "push button" "" || fail "no extension button on the bar"
    waitPopup "$before" || fail "the extension button opened no menu"
    xdotool key Down Down Down Return
  fi
  ui find -w "$cat" -r "push button" Выбрать -t 30 >/dev/null || fail "the move form offers no Выбрать"
  ui find -w "$cat" -r "push button" "В корень" -t 5 >/dev/null || fail "the move form offers no В корень"
  openInTree "Каталог товаров" 1
  row="$(treeRow "Бытовая химия" 1)" || fail "no group Бытовая химия in the move form"
  ui click-cell -w "$cat" -r tree -i 1 "$row" 0 || fail "no cell of Бытовая химия in the move form"
  shot "selection-hierarchy-move-form"
  ui press -w "$cat" Выбрать || fail "Выбрать is not pressable in the move form"
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(sql "SELECT parent_id FROM s_content.dict_catalogue WHERE id = 7")" = 2 ] && break
    sleep 0.25
  done
  [ "$(sql "SELECT parent_id FROM s_content.dict_catalogue WHERE id = 7")" = 2 ] \
    || fail "the record was not moved into Бытовая химия (parent $(sql "SELECT parent_id FROM s_content.dict_catalogue WHERE id = 7"))"
  ui find -w "$cat" -r "push button" Выбрать -p 1 >/dev/null 2>&1 && fail "the move form stayed open"
  shot "selection-hierarchy-moved"
  stopProgram
  ;;
groups)
  goods="^Номенклатура$"
  cat="^Каталог товаров$"
  # "Добавить группу" is on the list's second bar where the table has
  # groups, pressed there when it is shown. In a window too narrow for that
  # bar its end is behind its extension button (the first, unnamed one), a
  # menu the bus does not publish: its second entry is "Добавить группу"
  # where the table has groups ("Колонки", then the group commands, then
  # the drop-downs "Экспорт" and "Ещё").
  viaExtension=""
  secondOfTheBarsEnd() {  # window
    viaExtension=""
    if commandOnBar "$1" "Добавить группу"; then
      ui press -w "$1" "Добавить группу" || fail "Добавить группу takes no press in $1"
    elif ui state -w "$1" -r "push button" "" showing -p 2 >/dev/null 2>&1; then
      viaExtension=1
      local before; before="$(xWindowCount)"
      ui click -w "$1" -r "push button" "" || fail "no extension button on the bar of $1"
      waitPopup "$before" || fail "the extension button of $1 opened no menu"
      xdotool key Down Down Return
    fi
  }
  # "Добавить группу" in the list of the window, a group named so saved
  # there, and its row in the content table is a group (psql).
  addGroup() {  # window pattern, form title, content table, group name
    secondOfTheBarsEnd "$1"
    ui wait-window "$2" -t 30 >/dev/null || fail "Добавить группу opened no group form in $1: $(ui windows | tr '\n' '|')"
    ui focus -w "$2" baseFieldFrame_Наименование || fail "no name field on the group form of $1"
    xdotool type --delay 60 "$4"
    shot "selection-groups-$3-group"
    ui press -w "$2" "Сохранить и закрыть" || fail "no Сохранить и закрыть on the group form of $1"
    for ((i = 0; i < waitPolls; i++)); do
      [ "$(sql "SELECT is_group FROM s_content.$3 WHERE name = '$4'")" = t ] && break
      sleep 0.25
    done
    [ "$(sql "SELECT is_group FROM s_content.$3 WHERE name = '$4'")" = t ] \
      || fail "the group added in $1 is no group row: '$(sql "SELECT is_group FROM s_content.$3 WHERE name = '$4'")'"
  }
  startToLogin
  loginAs admin
  menu "Справочники" "Номенклатура" || fail "no menu element Справочники → Номенклатура"
  ui wait-window "$goods" -t 30 >/dev/null || fail "the goods did not open"
  ui cells -w "$goods" ТаблицаСправочника -t 30 >/dev/null || fail "the goods list shows no rows"
  addGroup "$goods" "^Номенклатура: " dict_goods "Road goods group"
  closeWindow "$goods" || fail "the goods window did not close"
  # The catalogue has groups: "Добавить группу" there makes a group row.
  menu "Справочники" "Каталог товаров" || fail "no menu element Справочники → Каталог товаров"
  ui wait-window "$cat" -t 30 >/dev/null || fail "the catalogue did not open"
  addGroup "$cat" "^Каталог товаров: " dict_catalogue "Road group"
  stopProgram
  # The storekeeper reads the goods only: the group command is there,
  # disabled, and nothing is written.
  rows="$(sql "SELECT count(*) FROM s_content.dict_goods")"
  startToLogin
  loginAs storekeeper
  menu "Справочники" "Номенклатура" || fail "no menu element Справочники → Номенклатура for the storekeeper"
  ui wait-window "$goods" -t 30 >/dev/null || fail "the goods did not open for the storekeeper"
  ui cells -w "$goods" ТаблицаСправочника -t 30 >/dev/null || fail "the goods list shows no rows to the storekeeper"
  ui dump -w "$goods" | grepAll "push button 'Добавить группу' \[" || fail "the goods bar has no Добавить группу for the storekeeper"
  ui dump -w "$goods" | grep "push button 'Добавить группу' \[" | grepAll enabled \
    && fail "the goods bar offers the storekeeper Добавить группу enabled"
  shot "selection-groups-storekeeper-goods"
  [ "$(sql "SELECT count(*) FROM s_content.dict_goods")" = "$rows" ] || fail "a goods row was written"
  stopProgram
  ;;
*)
  fail "unknown part $part"
  ;;
esac
echo "PASS"
