#!/usr/bin/env bash
# A record form read again from the database, on a real X screen, with two
# users' programs on one demo database.
#
#   form_reread_road.sh order   the storekeeper has changed two lines of the
#                               open order З-0072 (9 and 8, not saved; psql
#                               holds 5 and 6) when the administrator
#                               commits it from his list and cancels the
#                               commit. The storekeeper's "Сохранить" asks
#                               "Данные формы устарели!…": "Нет" keeps his
#                               lines as typed; changed again, "Да" shows
#                               the lines as stored (5 and 6) and the
#                               commands on them. psql keeps 5 and 6
#                               throughout.
#   form_reread_road.sh committed  the storekeeper has changed line 1 of
#                               the open order З-0072 (8, not saved; psql
#                               holds 5) when the administrator commits it
#                               from his list. The storekeeper's
#                               "Сохранить" asks "Данные формы устарели!…":
#                               "Нет" leaves the form as he had it (8,
#                               "Зафиксирован" not ticked, the commands of
#                               an open order); saved again knowingly, the
#                               write is refused for the commit (EDITCOMMIT)
#                               and the form is still as he had it. psql
#                               keeps 5 and 6 and the mark throughout.
#   form_reread_road.sh user    the administrator opens the storekeeper in
#                               "Справочники → Пользователи" and adds the
#                               role "Администратор" as a line (stored at
#                               once; the database marks the user
#                               "Администратор", the record changes under
#                               the form by its own line). "Сохранить" of
#                               a changed name stores it without a
#                               question. Renamed by another client, the
#                               next "Сохранить" asks "Данные формы
#                               устарели!…" and stores nothing: "Нет"
#                               keeps the form as it is; renamed again,
#                               "Да" reads the form again and its roles
#                               are the storekeeper's own (psql);
#                               "Удалить" on the first line deletes his
#                               line, never the administrator's. Before
#                               that the added line is deleted again
#                               (psql: not "Администратор"), and a changed
#                               name's "Сохранить" stores it without a
#                               question.
#
# Screenshots go to <build>/test-screenshots (form-reread-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?part: order, committed or user}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "form-reread-$part" "$@"
fail() { road_fail "form-reread-$part" "$@"; }

orders="^Заказы покупателей$"
form="З-0072"
lines="ТаблицаТабличнойЧасти"
stored="SELECT string_agg(quantity::text, ',' ORDER BY serialNumber) FROM s_content.part_order_lines WHERE link = 72"
mark="SELECT committed FROM s_content.func_orders WHERE id = 72"

# The quantities the form's lines show, joined by commas.
shownQuantities() { ui cells -w "$form" "$lines" -t 10 2>/dev/null | cut -f3 | paste -sd, -; }
quantitiesShown() { [ "$(shownQuantities)" = "$1" ]; }
# The state of a command of the order's lines: "enabled", "disabled" or
# "missing".
lineCommand() {  # name
  local line
  line="$(ui dump -w "$form" 2>/dev/null | sed -n "/tool bar 'Строки заказа'/,/filler 'Строки заказа'/p" \
    | grep "push button '$1' \[" | head -n1)"
  [ -n "$line" ] || { echo missing; return; }
  case "$line" in *enabled*) echo enabled ;; *) echo disabled ;; esac
}
# Opens "Склад → Заказы" with З-0072 as the current row.
openOrders() {  # user
  menu "Склад" "Заказы" || fail "$1: no menu element Склад → Заказы"
  ui wait-window "$orders" -t 30 >/dev/null || fail "$1: the orders list did not open: $(windows)"
  openRow "$1"
}
# Makes З-0072 the current row of the orders list.
openRow() {  # user
  local row=""
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$orders" ТаблицаСправочника -t 10 2>/dev/null | awk -F'\t' '{ for (i = 1; i <= NF; i++) if ($i == "З-0072") { print NR - 1; exit } }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "$1: З-0072 is not listed"
  ui click-cell -w "$orders" "$row" 0 ТаблицаСправочника || fail "$1: no row of З-0072"
  orderRow="$row"
}
# The storekeeper's "Сохранить": the stale form's question, answered.
saveAnswering() {  # answer: yes or no
  local question since
  since="$(boxCount)"
  ui press -w "$form" -r "push button" Сохранить || fail "storekeeper: no command Сохранить"
  ui wait-window "^Внимание$" -t 30 >/dev/null \
    || fail "storekeeper: Сохранить asked nothing: $(windows); boxes: $(tail -n +"$((since + 1))" "$tmp/boxes.log" | boxSummary)"
  shot "form-reread-order-question-$1"
  if [ "$1" = no ]; then
    question="$(ui close-boxes --no --most 1 -t 20)" || fail "storekeeper: no question to answer Нет"
  else
    question="$(ui close-boxes --most 1 -t 20)" || fail "storekeeper: no question to answer Да"
  fi
  case "$question" in *"Данные формы устарели!"*) ;; *) fail "storekeeper: Сохранить asked another question: $question" ;; esac
}

if [ "$part" = user ]; then
  users="^Пользователи$"
  form="^Пользователи: Кладовщик"
  rolesOf() { sql "SELECT coalesce(string_agg(r.name_full, ',' ORDER BY r.name_full), '') FROM s_service.access_roles_user_rel ur
                     JOIN s_service.access_role r ON r.id = ur.id_role WHERE ur.id_user = $1"; }
  # The role names the form's lines show, sorted, joined by commas.
  shownRoles() {
    ui cells -w "$form" "$lines" -t 10 2>/dev/null \
      | awk -F'\t' 'NR == FNR { name[$0] = 1; next } { for (i = 1; i <= NF; i++) if ($i in name) { print $i; break } }' \
          <(sql "SELECT name_full FROM s_service.access_role") - \
      | sort | paste -sd, -
  }
  rolesShown() { [ "$(shownRoles)" = "$1" ]; }
  # Сохранить on the stale form: its question answered.
  staleSave() {  # yes or no
    local question
    ui press -w "$form" -r "push button" Сохранить || fail "no command Сохранить"
    ui wait-window "^Внимание$" -t 30 >/dev/null || fail "Сохранить asked nothing ($1): $(windows)"
    if [ "$1" = no ]; then
      question="$(ui close-boxes --no --most 1 -t 20)" || fail "no question to answer Нет"
    else
      question="$(ui close-boxes --most 1 -t 20)" || fail "no question to answer Да"
    fi
    case "$question" in *"Данные формы устарели!"*) ;; *) fail "Сохранить asked another question: $question" ;; esac
  }
  startAndLogin admin || fail "no login or main window for the administrator"
  adminRoles="$(rolesOf 1)"
  keeperRoles="$(rolesOf 2)"
  [ -n "$adminRoles" ] && [ -n "$keeperRoles" ] || fail "the demo users lack their roles: '$adminRoles' '$keeperRoles'"
  menu "Справочники" "Пользователи" || fail "no menu element Справочники → Пользователи"
  ui wait-window "$users" -t 30 >/dev/null || fail "the users did not open: $(windows)"
  row=""
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$users" ТаблицаСправочника -t 10 2>/dev/null | awk -F'\t' '{ for (i = 1; i <= NF; i++) if ($i == "Кладовщик") { print NR - 1; exit } }')"
    [ -n "$row" ] && break
    sleep 0.25
  done
  [ -n "$row" ] || fail "the storekeeper is not listed"
  ui click-cell -w "$users" "$row" 0 ТаблицаСправочника || fail "no row of the storekeeper"
  ui press -w "$users" Изменить || fail "no command Изменить on the users"
  ui wait-window "$form" -t 30 >/dev/null || fail "the storekeeper's form did not open: $(windows)"
  waitUntil 20 rolesShown "$keeperRoles" || fail "the form shows the roles '$(shownRoles)', psql '$keeperRoles'"
  boxes0="$(boxCount)"
  # The role with all rights as a line of the form, stored at once.
  ui press -w "$form" Добавить || fail "no command Добавить on the roles"
  pasteText "Админ"
  chosen=0
  for ((i = 0; i < waitPolls; i++)); do
    xdotool key Down Return
    rolesOf 2 | tr ',' '\n' | grepAll -x "Администратор" && { chosen=1; break; }
    sleep 0.25
  done
  [ "$chosen" = 1 ] || fail "the role line was not stored: '$(rolesOf 2)' (boxes: $(errorBoxText "$boxes0"))"
  waitSql "SELECT is_admin FROM s_content.dict_users WHERE id = 2" t 20 || fail "the database did not mark him Администратор"
  keeperRoles="$(rolesOf 2)"
  shot "form-reread-user-role-added"
  # The record changed under the form by its own line: a changed name's
  # Сохранить stores it without a question.
  ui focus -w "$form" baseFieldFrame_Наименование || fail "no name field"
  xdotool key ctrl+a
  pasteText "Кладовщик Иванов"
  xdotool key Tab
  ui press -w "$form" -r "push button" Сохранить || fail "no command Сохранить"
  waitSql "SELECT name FROM s_content.dict_users WHERE id = 2" "Кладовщик Иванов" 20 \
    || fail "Сохранить after the role line did not store the name: $(sql "SELECT name FROM s_content.dict_users WHERE id = 2"); $(windows)"
  ui wait-window "^Внимание$" -p 2 >/dev/null 2>&1 && fail "Сохранить after the form's own role line asked: $(windows)"
  [ "$(sql "SELECT is_admin FROM s_content.dict_users WHERE id = 2")" = t ] || fail "the save lost the flag Администратор"
  shot "form-reread-user-own-line-saved"
  # The same line deleted again ("Удалить", "Да"): the database takes the
  # flag back, again the form's own write; a changed name's Сохранить
  # stores it without a question.
  adminRow="$(ui cells -w "$form" "$lines" -t 10 2>/dev/null \
    | awk -F'\t' '{ for (i = 1; i <= NF; i++) if ($i == "Администратор") { print NR - 1; exit } }')"
  [ -n "$adminRow" ] || fail "the form does not show the line Администратор: '$(shownRoles)'"
  ui click-cell -w "$form" "$adminRow" 0 "$lines" || fail "no line Администратор"
  ui press -w "$form" Удалить || fail "no command Удалить on the roles"
  ui wait-window "^(Вопрос|Подтверждение|Внимание)$" -t 20 >/dev/null || fail "no question before the delete: $(windows)"
  closeBoxes 1
  waitSql "SELECT is_admin FROM s_content.dict_users WHERE id = 2" f 20 \
    || fail "deleting the line did not take the flag back: roles '$(rolesOf 2)'"
  rolesOf 2 | tr ',' '\n' | grepAll -x "Администратор" && fail "the line Администратор is still stored"
  keeperRoles="$(rolesOf 2)"
  ui focus -w "$form" baseFieldFrame_Наименование || fail "no name field"
  xdotool key ctrl+a
  pasteText "Кладовщик Смирнов"
  xdotool key Tab
  ui press -w "$form" -r "push button" Сохранить || fail "no command Сохранить"
  ui wait-window "^Внимание$" -p 5 >/dev/null 2>&1 \
    && fail "Сохранить after the form's own deleted line asked: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" | boxSummary)"
  waitSql "SELECT name FROM s_content.dict_users WHERE id = 2" "Кладовщик Смирнов" 20 \
    || fail "Сохранить after the deleted line did not store the name: $(sql "SELECT name FROM s_content.dict_users WHERE id = 2"); $(windows)"
  [ "$(sql "SELECT is_admin FROM s_content.dict_users WHERE id = 2")" = f ] || fail "the save set the flag Администратор again"
  shot "form-reread-user-own-delete-saved"
  # Another client renames him: the next Сохранить asks; "Нет" keeps the
  # form as it is.
  sql "UPDATE s_content.dict_users SET name = 'Кладовщик Петров' WHERE id = 2" >/dev/null || fail "no rename by psql"
  ui focus -w "$form" baseFieldFrame_Наименование || fail "no name field"
  xdotool key ctrl+a
  pasteText "Кладовщик Сидоров"
  xdotool key Tab
  staleSave no
  waitUntil 10 rolesShown "$keeperRoles" || fail "after Нет the roles shown are '$(shownRoles)', not '$keeperRoles'"
  ui text -w "$form" baseFieldFrame_Наименование -t 5 | grepAll -x "Кладовщик Сидоров" \
    || fail "Нет read the form again: the name shows '$(ui text -w "$form" baseFieldFrame_Наименование -t 5)'"
  [ "$(sql "SELECT name FROM s_content.dict_users WHERE id = 2")" = "Кладовщик Петров" ] || fail "the stale save stored the name"
  shot "form-reread-user-kept"
  # Renamed by another client again: "Да" reads the form again.
  sql "UPDATE s_content.dict_users SET name = 'Кладовщик Петров' WHERE id = 2" >/dev/null || fail "no rename by psql"
  form="^Пользователи: Кладовщик"
  staleSave yes
  waitUntil 20 rolesShown "$keeperRoles" \
    || fail "after Да the roles shown are '$(shownRoles)', the storekeeper's '$keeperRoles' (psql)"
  [ "$(sql "SELECT name FROM s_content.dict_users WHERE id = 2")" = "Кладовщик Петров" ] || fail "the stale save stored the name"
  ui text -w "$form" baseFieldFrame_Наименование -t 5 | grepAll -x "Кладовщик Петров" \
    || fail "Да did not read the form again: the name shows '$(ui text -w "$form" baseFieldFrame_Наименование -t 5)'"
  shot "form-reread-user-read-again"
  # Удалить on the first line deletes one of his lines.
  ui click-cell -w "$form" 0 0 "$lines" || fail "no first role line"
  ui press -w "$form" Удалить || fail "no command Удалить on the roles"
  ui wait-window "^(Вопрос|Подтверждение|Внимание)$" -t 20 >/dev/null || fail "no question before the delete: $(windows)"
  closeBoxes 1
  waitUntil 20 sqlGives "SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = 2" \
    "$(( $(printf '%s' "$keeperRoles" | tr ',' '\n' | grep -c .) - 1 ))" \
    || fail "Удалить did not delete a line of the storekeeper: '$(rolesOf 2)'"
  [ "$(rolesOf 1)" = "$adminRoles" ] || fail "Удалить deleted the administrator's role: '$(rolesOf 1)', was '$adminRoles'"
  noErrorBoxesSince "$boxes0" "the storekeeper's form"
  closeAnswering "$form"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
  echo "PASS"
  exit 0
fi

case "$part" in order | committed) ;; *) fail "no part $part" ;; esac
startUser admin || fail "no login or main window for the administrator"
sql "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed)
       VALUES (72, 'З-0072', DATE '2026-03-01', 1, false);
     INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price)
       VALUES (72, 1, 2, 5, 10), (72, 2, 3, 6, 10)" >/dev/null || fail "the order З-0072 could not be added"
startUser storekeeper || fail "no login or main window for the storekeeper"
[ "$(sql "$stored")" = "5,6" ] || fail "З-0072 does not hold its two lines: $(sql "$stored")"
[ "$(sql "$mark")" = f ] || fail "З-0072 starts committed"

# The storekeeper opens the order and changes both lines (not saved yet).
useUser storekeeper
openOrders storekeeper
boxes0="$(boxCount)"
ui press -w "$orders" Изменить || fail "storekeeper: no command Изменить"
ui wait-window "$form" -t 30 >/dev/null \
  || fail "storekeeper: the order's form did not open (row $orderRow of $(ui cells -w "$orders" ТаблицаСправочника -t 5 | tr '\t\n' ' ;')): $(windows)"
waitUntil 20 quantitiesShown "5,6" || fail "storekeeper: the form shows the lines $(shownQuantities), psql 5,6"
# The tick of the order form's "Зафиксирован": 1 or 0.
formMark() {
  ui dump -w "$form" 2>/dev/null | sed -n "/baseFieldFrame_Зафиксирован/,/check box/p" | grep "check box" \
    | grepAll checked && echo 1 || echo 0
}
# The state of a push button of the form's own bar (the first so named).
formCommand() {  # name
  local line
  line="$(ui dump -w "$form" 2>/dev/null | grep "push button '$1' \[" | head -n1)"
  [ -n "$line" ] || { echo missing; return; }
  case "$line" in *enabled*) echo enabled ;; *) echo disabled ;; esac
}
# As the storekeeper had the form: line 1 typed, not committed, the
# commands of an open order.
formAsTyped() {  # what came before
  waitUntil 10 quantitiesShown "8,6" || fail "storekeeper: $1 changed the lines shown: $(shownQuantities)"
  [ "$(formMark)" = 0 ] || fail "storekeeper: after $1 the form shows Зафиксирован ticked, his form never committed it"
  [ "$(lineCommand Добавить)" = enabled ] || fail "storekeeper: after $1 Добавить is $(lineCommand Добавить)"
  [ "$(formCommand Сохранить)" = enabled ] || fail "storekeeper: after $1 Сохранить is $(formCommand Сохранить)"
  [ "$(sql "$stored")" = "5,6" ] || fail "storekeeper: $1 stored lines: $(sql "$stored")"
  [ "$(sql "$mark")" = t ] || fail "the commit mark is not the administrator's: $(sql "$mark")"
}
if [ "$part" = committed ]; then
  ui click-cell -w "$form" 0 2 "$lines" --double || fail "storekeeper: no quantity cell in line 0"
  xdotool key ctrl+a
  xdotool type --delay 60 8
  xdotool key Return
  waitUntil 20 quantitiesShown "8,6" || fail "storekeeper: the typed quantity does not show: $(shownQuantities)"
  [ "$(formMark)" = 0 ] || fail "storekeeper: the open order shows Зафиксирован ticked"
  useUser admin
  menu "Склад" "Заказы" || fail "admin: no menu element Склад → Заказы"
  ui wait-window "$orders" -t 30 >/dev/null || fail "admin: the orders list did not open: $(windows)"
  openRow admin
  ui press -w "$orders" -r "push button" "Зафиксировать" -t 30 || fail "admin: Зафиксировать is not offered on З-0072"
  waitSql "$mark" t 20 || fail "admin: Зафиксировать did not store the mark: $(sql "$mark")"
  useUser storekeeper
  saveAnswering no
  formAsTyped "Нет"
  shot "form-reread-committed-kept"
  # Saved again knowingly: refused for the commit, in its own words.
  since="$(boxCount)"
  ui press -w "$form" -r "push button" Сохранить || fail "storekeeper: no command Сохранить"
  waitBoxAfter "EDITCOMMIT" 30 "$since" \
    || fail "storekeeper: the second Сохранить was not refused for the commit: $(tail -n +"$((since + 1))" "$tmp/boxes.log" | boxSummary)"
  shot "form-reread-committed-refused"
  closeBoxes 2
  formAsTyped "the refused save"
  closeAnswering "$form"
  stopUser storekeeper
  [ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"
  stopUser admin
  [ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
  echo "PASS"
  exit 0
fi
for change in "0 9" "1 8"; do
  set -- $change
  ui click-cell -w "$form" "$1" 2 "$lines" --double || fail "storekeeper: no quantity cell in line $1"
  xdotool key ctrl+a
  xdotool type --delay 60 "$2"
  xdotool key Return
done
waitUntil 20 quantitiesShown "9,8" || fail "storekeeper: the typed quantities do not show: $(shownQuantities)"
[ "$(sql "$stored")" = "5,6" ] || fail "storekeeper: the lines were stored before Сохранить: $(sql "$stored")"
[ "$(lineCommand Добавить)" = enabled ] || fail "storekeeper: Добавить is $(lineCommand Добавить) on an open order's lines"
shot "form-reread-order-typed"

# The administrator commits the order from his list and cancels the commit
# again: the order is changed under the storekeeper's form.
changeOrder() {
  useUser admin
  ui press -w "$orders" Обновить || fail "admin: no command Обновить"
  openRow admin
  ui press -w "$orders" -r "push button" "Зафиксировать" -t 30 || fail "admin: Зафиксировать is not offered on З-0072"
  waitSql "$mark" t 20 || fail "admin: Зафиксировать did not store the mark: $(sql "$mark")"
  ui press -w "$orders" Обновить || fail "admin: no command Обновить"
  openRow admin
  ui press -w "$orders" -r "push button" "Отменить фиксацию" -t 30 || fail "admin: Отменить фиксацию is not offered on З-0072"
  waitSql "$mark" f 20 || fail "admin: Отменить фиксацию did not store the mark: $(sql "$mark")"
  useUser storekeeper
}
useUser admin
menu "Склад" "Заказы" || fail "admin: no menu element Склад → Заказы"
ui wait-window "$orders" -t 30 >/dev/null || fail "admin: the orders list did not open: $(windows)"
changeOrder

# "Нет" keeps the storekeeper's form as it is and stores nothing.
saveAnswering no
waitUntil 10 quantitiesShown "9,8" || fail "storekeeper: Нет changed the lines shown: $(shownQuantities)"
[ "$(sql "$stored")" = "5,6" ] || fail "storekeeper: the stale save stored lines: $(sql "$stored")"
shot "form-reread-order-kept"
# Changed again under the form: "Да" reads it again, lines included.
changeOrder
saveAnswering yes
waitUntil 20 quantitiesShown "5,6" \
  || fail "storekeeper: after Да the form shows the lines $(shownQuantities), psql $(sql "$stored")"
[ "$(lineCommand Добавить)" = enabled ] || fail "storekeeper: Добавить is $(lineCommand Добавить) after Да"
[ "$(sql "$stored")" = "5,6" ] || fail "the lines changed: $(sql "$stored")"
noErrorBoxesSince "$boxes0" "storekeeper: the reread"
shot "form-reread-order-read-again"
closeAnswering "$form"
stopUser storekeeper
[ "$exitStatus" = 0 ] || fail "storekeeper: exit status $exitStatus"
stopUser admin
[ "$exitStatus" = 0 ] || fail "admin: exit status $exitStatus"
echo "PASS"
