#!/usr/bin/env bash
# The desktop program's road on a real X screen: scripts/run.sh makes its
# own cluster and demo database in a temporary directory and starts zvapp;
# the login window takes the demo user typed with xdotool; the main window
# is titled with the project and the user and its session is a row among the
# active users; the menu opens the demo dictionary "Склады", a record is
# edited and saved and the change is in PostgreSQL; "Файл" → "Завершение
# работы" and the exit question end the program with status 0 and the row
# gone.
# Runs itself under xvfb-run when no X display is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
if [ -z "${ZV_APP_ROAD_ON_X:-}" ]; then
  export ZV_APP_ROAD_ON_X=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
shots="$bin/test-screenshots"
mkdir -p "$shots"
tmp="$(mktemp -d /tmp/zvapp-road.XXXXXX)"
chmod 755 "$tmp"
export XDG_DATA_HOME="$tmp/xdg" ZV_RUN_DATA_DIR="$tmp/cluster" ZV_SKIP_SETUP=1 ZV_SKIP_BUILD=1 \
       ZV_BUILD_DIR="$bin" ZV_DEMO_USERS_PASSWORD="demo-Pass7"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  local pgbin; pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)"
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$tmp/cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  else
    "$pgbin/pg_ctl" -D "$tmp/cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true; exit 1; }
sql() { psql -h "$tmp/cluster/run" -d zv_demo -tAc "$1"; }
waitWindow() {  # name, seconds
  local i
  for ((i = 0; i < $2 * 4; i++)); do
    wid="$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$wid" ] && return 0
    sleep 0.25
  done
  return 1
}

bash "$src/scripts/run.sh" > "$tmp/app.log" 2>&1 &
pid=$!
waitWindow "Вход в комплекс" 60 || fail "no login window"
sleep 1
import -window root "$shots/zvapp-login.png"
login=$wid
xdotool mousemove --window "$login" 361 129 click 1; sleep 0.5
xdotool type --delay 30 demo-Pass7; sleep 0.3
xdotool mousemove --window "$login" 363 76 click 1; sleep 0.5
xdotool type --delay 30 admin; sleep 0.3
xdotool key Return; sleep 0.3
xdotool mousemove --window "$login" 357 236 click 1

waitWindow "Демонстрационный проект, пользователь - admin" 30 || fail "no main window titled with project and user"
main=$wid
sleep 1
import -window root "$shots/zvapp-main.png"
rows="$(sql "SELECT count(*) FROM s_content.dict_active_users")"
[ "$rows" = 1 ] || fail "active users while running: $rows"

# The menu "Справочники" lists the demo dictionaries; "Склады" opens the
# dictionary's list, "Изменить" the form of its record. A new name, Escape
# and "Да" to the save question store it: the change is in PostgreSQL.
# (The new name is typed in Latin letters: xdotool drops Cyrillic keys it
# has to map on the fly when they come quickly.)
xdotool mousemove --window "$main" 100 12 click 1; sleep 0.7
import -window root "$shots/zvapp-menu.png"
xdotool mousemove --window "$main" 110 94 click 1
waitWindow "^Склады$" 30 || fail "the menu did not open the dictionary Склады"
list=$wid
sleep 1
import -window root "$shots/zvapp-dictionary.png"
before="$(sql "SELECT name FROM s_content.dict_stores ORDER BY id LIMIT 1")"
[ -n "$before" ] || fail "no store in the demo database"
xdotool windowactivate --sync "$list" 2>/dev/null || true
xdotool mousemove --window "$list" 130 18 click 1
waitWindow "^Склады: " 30 || fail "no record form for the store"
record=$wid
sleep 1
xdotool windowactivate --sync "$record" 2>/dev/null || true
xdotool key ctrl+a; sleep 0.2
xdotool type --delay 60 "Sklad Lesnoy 7"; sleep 0.5
import -window root "$shots/zvapp-record.png"
xdotool key Escape
waitWindow "^Внимание$" 15 || fail "no save question for the edited record"
sleep 0.7
import -window root "$shots/zvapp-save-question.png"
xdotool key Return
saved=""
for ((i = 0; i < 40; i++)); do
  saved="$(sql "SELECT name FROM s_content.dict_stores ORDER BY id LIMIT 1")"
  [ "$saved" = "Sklad Lesnoy 7" ] && break
  sleep 0.25
done
[ "$saved" = "Sklad Lesnoy 7" ] || fail "the edited store was not saved: '$saved' (before '$before')"
sleep 1
import -window root "$shots/zvapp-dictionary-saved.png"
# Back to the main window (the screen has no window manager: raised by hand).
xdotool windowraise "$main"; sleep 0.5

# "Файл" → "Завершение работы", and the exit question agreed to.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool mousemove --window "$main" 27 12 click 1; sleep 0.7
xdotool mousemove --window "$main" 100 95 click 1; sleep 1.5
import -window root "$shots/zvapp-exit-question.png"
xdotool key Return
status=0
for ((i = 0; i < 80; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the exit question"
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit status $status"
rows="$(sql "SELECT count(*) FROM s_content.dict_active_users")"
[ "$rows" = 0 ] || fail "active users after exit: $rows"
echo "PASS"
