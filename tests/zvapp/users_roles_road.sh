#!/usr/bin/env bash
# An administrator makes a user who can work, on a real X screen: in
# "Справочники → Пользователи" "Добавить" opens the users' form; the name,
# the login and the password (typed twice into the masked entries) are
# saved: PostgreSQL holds a digest, never the typed text, and the user of
# the rights under the same id. "Добавить" on the form's roles adds the
# role "Кладовщик", stored at once as his row of the rights. The role's form
# ("Администрирование → Роли", Кладовщик) lists him among its users. He then
# logs in with that password to the storekeeper's menu without an error
# box. The administrator's form of him again: his name changed with the
# password entries left empty (nobody reads the digest) keeps the stored
# digest and salt; a new password typed there is stored as a new PBKDF2
# digest with the old salt cleared, he logs in with it, and his old
# password is refused. Last, "ivanov" (a demo user
# without a role) logs in to an empty menu with no more than one box and no
# "Ошибка разбора запроса". Screenshots go to <build>/test-screenshots
# (users-roles-*). Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue usersroles "$@"
fail() { road_fail users-roles "$@"; }

password='Petrov-Pass9'
user() { sql "SELECT $1 FROM s_content.dict_users WHERE login = 'petrov'"; }
rolesOf() {
  sql "SELECT coalesce(string_agg(r.name_full, ',' ORDER BY r.id), '') FROM s_service.access_roles_user_rel ur
         JOIN s_service.access_role r ON r.id = ur.id_role
        WHERE ur.id_user = (SELECT id FROM s_content.dict_users WHERE login = '$1')"
}

startAndLogin admin || fail "no login or main window"
[ -z "$(user id)" ] || fail "a user petrov is there before the road"
menu "Справочники" "Пользователи" || fail "no menu element Справочники → Пользователи"
ui wait-window "^Пользователи$" -t 30 >/dev/null || fail "the users did not open: $(windows)"
ui press -w "^Пользователи$" Добавить || fail "no command Добавить on the users"
form=": Новая запись"
ui wait-window "$form" -t 30 >/dev/null || fail "no form for a new user: $(windows)"
ui find -w "$form" baseFieldFrame_Пароль -t 20 >/dev/null || fail "the users' form has no field Пароль"
boxes0="$(boxCount)"
ui focus -w "$form" baseFieldFrame_Наименование || fail "no name field"
pasteText "Петров Пётр"
ui focus -w "$form" baseFieldFrame_Логин || fail "no login field"
xdotool type --delay 40 "petrov"
# The password and its repetition: Tab goes from the one to the other.
# Each entry holds what was typed before the keys go on (the save's click
# would come before the last keys; the entries' lengths are on the bus).
ui focus -w "$form" baseFieldFrame_Пароль || fail "the password entry takes no keys"
xdotool type --delay 40 "$password"
ui entry -w "$form" baseFieldFrame_Пароль --field 0 --chars "${#password}" --focused >/dev/null \
  || fail "the password entry does not hold the password typed"
xdotool key Tab
ui entry -w "$form" baseFieldFrame_Пароль --field 1 --focused >/dev/null || fail "Tab did not go to the repetition"
xdotool type --delay 40 "$password"
ui entry -w "$form" baseFieldFrame_Пароль --field 1 --chars "${#password}" --focused >/dev/null \
  || fail "the repetition does not hold the password typed"
ui find -w "$form" -r label "~Пароли совпадают" >/dev/null || fail "no verdict that the entries agree"
shot "users-roles-typed"
ui press -w "$form" Сохранить || fail "no command Сохранить on the users' form"
waitSql "SELECT count(*) FROM s_content.dict_users WHERE login = 'petrov'" 1 30 \
  || fail "the user was not stored (boxes: $(errorBoxText "$boxes0"))"
noErrorBoxesSince "$boxes0" "the user's save"
case "$(user password_hash)" in
  'pbkdf2-sha256$'*) ;;
  *) fail "the password column holds \"$(user password_hash)\", not a digest" ;;
esac
[ "$(user "position('$password' IN password_hash)")" = 0 ] || fail "the password is stored as typed"
[ "$(sql "SELECT login FROM s_service.access_users WHERE id = $(user id)")" = petrov ] \
  || fail "the new user is no user of the rights"
form="Петров Пётр"
ui wait-window "$form" -t 20 >/dev/null || fail "the form is not titled with the saved user: $(windows)"

# His role: a line of the form's roles, chosen by name and stored at once.
ui press -w "$form" Добавить || fail "no command Добавить on the user's roles"
chosen=0
pasteText "Кладов"
for ((i = 0; i < waitPolls; i++)); do
  xdotool key Down Return
  [ "$(rolesOf petrov)" = "Кладовщик" ] && { chosen=1; break; }
  sleep 0.25
done
[ "$chosen" = 1 ] || fail "the role was not stored: '$(rolesOf petrov)' (boxes: $(errorBoxText "$boxes0"))"
shot "users-roles-role"
noErrorBoxesSince "$boxes0" "the role's line"
[ "$(user is_admin)" = f ] || fail "the storekeeper's role made him an administrator"
ui press -w "$form" Закрыть || fail "no command Закрыть on the user's form"
closeBoxesNo
ui wait-gone "$form" -t 20 || fail "the user's form did not close"

# The role lists its users.
menu "Администрирование" "Роли" || fail "no menu element Администрирование → Роли"
ui wait-window "^Роли$" -t 30 >/dev/null || fail "the roles did not open"
row="$(ui cells -w "^Роли$" ТаблицаСправочника -t 30 | grep -n "^Кладовщик" | cut -d: -f1 | head -n1)"
[ -n "$row" ] || fail "the roles list does not show Кладовщик"
ui click-cell -w "^Роли$" "$((row - 1))" 0 ТаблицаСправочника || fail "the storekeeper's row could not be clicked"
ui press -w "^Роли$" Изменить || fail "no command Изменить on the roles"
role="^Роли: Кладовщик$"
ui wait-window "$role" -t 30 >/dev/null || fail "the storekeeper's role did not open"
members=""
for ((i = 0; i < waitPolls; i++)); do
  members="$(ui cells -w "$role" ТаблицаТабличнойЧасти -t 5 2>/dev/null | tr '\t\n' ' ;')"
  [[ "$members" == *"Петров Пётр"* && "$members" == *"Кладовщик"* ]] && break
  sleep 0.25
done
shot "users-roles-role-users"
[[ "$members" == *"Петров Пётр"* ]] || fail "the role's form does not list the new user: $members"
noErrorBoxesSince "$boxes0" "the role's form"
stopProgram

# He logs in with his password to the storekeeper's menu.
startAndLogin petrov "$password" || fail "the new user could not log in (boxes: $(errorBoxText 0))"
shot "users-roles-petrov"
grep -q $'^item\tСклад\tЗаказы$' "$tmp/menu.log" \
  || fail "the new user's menu has no Склад → Заказы: $(tr '\t\n' '/;' < "$tmp/menu.log")"
if grep -q $'^item\tАдминистрирование\t' "$tmp/menu.log"; then fail "the new user sees the administration"; fi
noErrorBoxesSince "$loginBoxes" "the new user's login"
stopProgram

# The administrator's form of an existing user reads no password (its
# entries come empty): a change of the name saved with them left empty
# keeps the stored digest and salt, and he still logs in with his
# password; a new password typed there is stored as a new digest, the old
# salt cleared, and he logs in with that one and no more with the old.
digest0="$(user password_hash)"
salt0="$(user "coalesce(salt, '')")"
startAndLogin admin || fail "no login or main window for the second visit"
menu "Справочники" "Пользователи" || fail "no menu element Справочники → Пользователи"
ui wait-window "^Пользователи$" -t 30 >/dev/null || fail "the users did not open: $(windows)"
row="$(rowOf "^Пользователи$" ТаблицаСправочника "Петров Пётр")"
[ -n "$row" ] || fail "the users' list does not show Петров Пётр"
ui click-cell -w "^Пользователи$" "$row" 0 ТаблицаСправочника || fail "the new user's row could not be clicked"
ui press -w "^Пользователи$" Изменить || fail "no command Изменить on the users"
form="Петров Пётр"
ui wait-window "$form" -t 30 >/dev/null || fail "the user's form did not open: $(windows)"
boxes0="$(boxCount)"
ui focus -w "$form" baseFieldFrame_Наименование || fail "no name field"
xdotool key ctrl+a BackSpace
pasteText "Петров Пётр Ильич"
ui press -w "$form" Сохранить || fail "no command Сохранить on the user's form"
waitSql "SELECT name FROM s_content.dict_users WHERE login = 'petrov'" "Петров Пётр Ильич" 30 \
  || fail "the name was not stored (boxes: $(errorBoxText "$boxes0"))"
noErrorBoxesSince "$boxes0" "the name's save"
[ "$(user password_hash)" = "$digest0" ] || fail "the form's save changed the digest to \"$(user password_hash)\""
[ "$(user "coalesce(salt, '')")" = "$salt0" ] || fail "the form's save changed the salt"
form="Петров Пётр Ильич"
ui wait-window "$form" -t 20 >/dev/null || fail "the form is not titled with the new name: $(windows)"
newPassword='Petrov-Pass10'
ui focus -w "$form" baseFieldFrame_Пароль || fail "the password entry takes no keys"
xdotool type --delay 40 "$newPassword"
xdotool key Tab
ui entry -w "$form" baseFieldFrame_Пароль --field 1 --focused >/dev/null || fail "Tab did not go to the repetition"
xdotool type --delay 40 "$newPassword"
ui entry -w "$form" baseFieldFrame_Пароль --field 1 --chars "${#newPassword}" --focused >/dev/null \
  || fail "the repetition does not hold the new password typed"
ui find -w "$form" -r label "~Пароли совпадают" >/dev/null || fail "no verdict that the new password's entries agree"
ui press -w "$form" Сохранить || fail "no command Сохранить for the new password"
waitSql "SELECT password_hash <> '$digest0' FROM s_content.dict_users WHERE login = 'petrov'" t 30 \
  || fail "the new password was not stored (boxes: $(errorBoxText "$boxes0"))"
noErrorBoxesSince "$boxes0" "the new password's save"
case "$(user password_hash)" in
  'pbkdf2-sha256$'*) ;;
  *) fail "the new password is stored as \"$(user password_hash)\", not a digest" ;;
esac
[ "$(user "coalesce(salt, '')")" = "" ] || fail "the old salt stayed beside the new digest"
shot "users-roles-new-password"
ui press -w "$form" Закрыть || fail "no command Закрыть on the user's form"
closeBoxesNo
ui wait-gone "$form" -t 20 || fail "the user's form did not close"
stopProgram
startAndLogin petrov "$newPassword" || fail "the user could not log in with the new password (boxes: $(errorBoxText 0))"
noErrorBoxesSince "$loginBoxes" "the login with the new password"
stopProgram

# Another password is refused: his old one.
: > "$tmp/menu.log"
loginBoxes="$(boxCount)"
bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
pid=$!
ui wait-window "^Вход в комплекс$" -t 120 >/dev/null || fail "no login window"
ui focus -w "^Вход в комплекс$" ПолеВводаПароля || fail "no password field in the login window"
xdotool type --delay 30 "$password"
typedInto "^Вход в комплекс$" ПолеВводаПароля "${#password}" || fail "the password field does not hold the password typed"
ui focus -w "^Вход в комплекс$" ПолеВводаЛогина || fail "no login field in the login window"
xdotool key ctrl+a BackSpace
xdotool type --delay 40 petrov
ui press -w "^Вход в комплекс$" -t 10 Войти || fail "no button Войти"
# The login window says so in place and stays; no main window comes.
ui find -w "^Вход в комплекс$" "Неверное имя пользователя или пароль" -t 30 >/dev/null \
  || fail "another password was not refused: $(windows)"
shot "users-roles-refused"
if ui wait-window "пользователь - petrov\$" -p 1 >/dev/null 2>&1; then fail "another password opened the main window"; fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""

# A user without a role: the empty menu, one clear box at most.
[ "$(rolesOf ivanov)" = "" ] || fail "ivanov has roles: $(rolesOf ivanov)"
startAndLogin ivanov || fail "ivanov could not log in (boxes: $(errorBoxText 0))"
# Told once, when his main window is there (the start's refusals before it).
ui wait-window "^Информация$" -t 30 >/dev/null || fail "ivanov was not told that he holds no role: $(windows)"
shot "users-roles-ivanov"
loggedBoxes="$(tail -n +"$((loginBoxes + 1))" "$tmp/boxes.log" 2>/dev/null)"
[ "$(printf '%s' "$loggedBoxes" | grep -c .)" -le 1 ] || fail "ivanov's login showed boxes: $(printf '%s\n' "$loggedBoxes" | boxSummary)"
if printf '%s' "$loggedBoxes" | grepAll "Ошибка разбора запроса"; then
  fail "ivanov's login showed a query error: $(printf '%s\n' "$loggedBoxes" | boxSummary)"
fi
printf '%s' "$loggedBoxes" | grepAll "не назначено ни одной роли" \
  || fail "ivanov's box does not say what he lacks: $(printf '%s\n' "$loggedBoxes" | boxSummary)"
closeBoxes 1
# No section of the project: only the program's own "Файл" and "Помощь".
if grep -v -e $'^bar\tФайл$' -e $'^bar\tПомощь$' "$tmp/menu.log" | grepAll $'^bar\t'; then
  fail "ivanov's menu holds sections: $(tr '\t\n' '/;' < "$tmp/menu.log")"
fi
grep -q $'^bar\tФайл$' "$tmp/menu.log" || fail "ivanov's menu has no Файл: $(tr '\t\n' '/;' < "$tmp/menu.log")"
stopProgram
echo "PASS"
