#!/usr/bin/env bash
# The database field of the login window in mode "app" (the demo's mode), on
# a real X screen: the user's own database list offers "Демо", "Нет такой"
# (a database the server does not have) and "Копия" (a second demo
# database); the button beside the field opens the database dialog with the
# fields of an entry and its connection check, cancelled without a change. Choosing "Нет такой" is refused at once with the server's
# reason and "Войти" is disabled; choosing "Копия" connects to it and
# enables "Войти" again; the administrator logs in, and his session row is
# in the copy's active users, none in the first database's (psql).
# Screenshots go to <build>/test-screenshots (db-choice-*). Runs itself on
# an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue dbchoice "$@"
fail() { road_fail db-choice "$@"; }
login="^Вход в комплекс$"
sock="$tmp/cluster/run"
sessions() { psql -h "$sock" -d "$1" -tAc "SELECT count(*) FROM s_content.dict_active_users"; }
# Opens the database list (a combo box shown as the database it holds) and
# takes the next entry: the list is an X window of its own while it is
# open, and it has the keys.
xWindows() { xdotool search --onlyvisible --class '.' 2>/dev/null | sort -u | wc -l; }
nextDatabase() {  # the entry shown now
  local before i
  before="$(xWindows)"
  ui click -w "$login" -r "combo box" "$1" || fail "no database field showing $1"
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(xWindows)" -gt "$before" ] && break
    sleep 0.25
  done
  [ "$(xWindows)" -gt "$before" ] || fail "the database field opened no list"
  xdotool key Down Return
}

# The user's own database list, next to the project list run.sh writes.
lists="$XDG_DATA_HOME/Vorn/HALCYON_TQ9"
mkdir -p "$lists"
cat > "$lists/zvdbs.user.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Dbs version="0.1" lastDbName="Демо">
 <Db><dbName>Демо</dbName><hostName>$sock</hostName><port>5432</port><databaseName>zv_demo</databaseName></Db>
 <Db><dbName>Нет такой</dbName><hostName>$sock</hostName><port>5432</port><databaseName>zv_missing</databaseName></Db>
 <Db><dbName>Копия</dbName><hostName>$sock</hostName><port>5432</port><databaseName>zv_copy</databaseName></Db>
</Dbs>
XML

: > "$tmp/menu.log"
bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
pid=$!
ui wait-window "$login" -t 120 >/dev/null || fail "no login window"
# The second demo database, on the cluster run.sh started.
PGHOST="$sock" PGPORT=5432 PGUSER="$(id -un)" bash "$src/scripts/create-demo-db.sh" -d zv_copy \
  >> "$tmp/copy.log" 2>&1 || fail "the copy was not created: $(tail -5 "$tmp/copy.log")"
ui find -w "$login" ПолеВводаБД -t 20 >/dev/null || fail "the login window has no database field"
shot "db-choice-login"

# The database dialog from the button beside the field, with the fields of
# an entry and the check; cancelled, it changes nothing.
dbDialog="^Выбор базы данных$"
ui press -w "$login" -t 10 "Базы данных…" || fail "no button \"Базы данных…\" in the login window"
ui wait-window "$dbDialog" -t 30 >/dev/null || fail "the database dialog did not open"
for field in ИмяБД Сервер Порт БазаДанных Пароль "Проверить подключение" "Сохранить запись"; do
  ui find -w "$dbDialog" "$field" -t 10 >/dev/null || fail "the database dialog has no $field"
done
shot "db-choice-dialog"
# The check of the entry shown ("Демо", its row current), as the project's
# database user: connected.
boxesCheck="$(boxCount)"
ui press -w "$dbDialog" -t 10 "Проверить подключение" || fail "no button \"Проверить подключение\""
for ((i = 0; i < waitPolls; i++)); do
  [ "$(boxCount)" -gt "$boxesCheck" ] && break
  sleep 0.25
done
tail -n +"$((boxesCheck + 1))" "$tmp/boxes.log" | grepAll -F "Подключение к базе данных успешно выполнено" \
  || fail "the check of Демо did not connect: $(tail -n +"$((boxesCheck + 1))" "$tmp/boxes.log" | boxSummary)"
ui close-boxes -w "^Проверка подключения$" --most 1 -t 10 >/dev/null || fail "the box of the check could not be closed"
ui wait-gone "^Проверка подключения$" -t 30 || fail "the box of the check stayed open"
ui press -w "$dbDialog" -t 10 Отмена || fail "no button Отмена in the database dialog"
ui wait-gone "$dbDialog" -t 30 || fail "the database dialog stayed open"

# "Нет такой": refused with the server's reason, "Войти" disabled.
boxes0="$(boxCount)"
nextDatabase Демо
for ((i = 0; i < waitPolls; i++)); do
  [ "$(boxCount)" -gt "$boxes0" ] && break
  sleep 0.25
done
[ "$(boxCount)" -gt "$boxes0" ] || fail "choosing \"Нет такой\" showed no error"
errorBoxesSince "$boxes0" | grepAll -F "Ошибка соединения с базой данных" || fail "not the connection error: $(errorBoxesSince "$boxes0")"
shot "db-choice-refused"
closeBoxes 3
ui state -w "$login" Войти '!enabled' -t 20 || fail "\"Войти\" stayed enabled after the refused database"
alive || fail "the program ended after the refused database"

# "Копия": connected, "Войти" enabled again.
boxes1="$(boxCount)"
nextDatabase "Нет такой"
ui state -w "$login" Войти enabled -t 30 || fail "\"Войти\" was not enabled for the copy: $(errorBoxesSince "$boxes1")"
[ -z "$(errorBoxesSince "$boxes1")" ] || fail "error boxes for the copy: $(errorBoxesSince "$boxes1")"
shot "db-choice-copy"

ui focus -w "$login" ПолеВводаПароля || fail "no password field"
xdotool type --delay 30 demo-Pass7
typedInto "$login" ПолеВводаПароля 10 || fail "the password field does not hold the password typed"
ui focus -w "$login" ПолеВводаЛогина || fail "no login field"
xdotool key ctrl+a BackSpace
xdotool type --delay 40 admin
ui press -w "$login" -t 10 Войти || fail "no button Войти"
mainTitle="пользователь - admin\$"
ui wait-window "$mainTitle" -t 90 >/dev/null || fail "no main window after the login into the copy"
waitSql "SELECT count(*) FROM s_content.dict_active_users" 0 5 || fail "a session row in the first database: $(sessions zv_demo)"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(sessions zv_copy)" = 1 ] && break
  sleep 0.25
done
[ "$(sessions zv_copy)" = 1 ] || fail "no session row in the copy: $(sessions zv_copy)"
shot "db-choice-main"
stopProgram
echo "database choice road: the missing database refused with Войти disabled, the copy connected and logged into"
