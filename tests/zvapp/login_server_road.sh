#!/usr/bin/env bash
# The program logging in through the login server over TLS, on a real X
# screen, in mode "app" (the demo's mode). First the start cancelled:
# "Отмена" in the login window, then the window closed by its title bar,
# each ending the program with status 1. The login server's host
# (zvloginserver-host) runs on the demo database: first with a certificate
# file that does not exist, which ends it with 1 and the reason on its
# standard error, nothing listening; then with a certificate and key made
# for 127.0.0.1. The project names the server, "loginServerTls" and the
# certificate as "loginServerCaFile". A wrong password is refused in the
# login window and recorded in the user log under the client's address
# (127.0.0.1), not under this machine's name; the right one logs the
# administrator in (his session row in psql). Screenshots go to
# <build>/test-screenshots (login-server-*). Runs itself on an X screen of
# its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue loginserver "$@"
fail() { [ -n "${server:-}" ] && kill "$server" 2>/dev/null; road_fail login-server "$@"; }
login="^Вход в комплекс$"
sock="$tmp/cluster/run"
host="$bin/bin/zvloginserver-host"
[ -x "$host" ] || fail "no $host"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
listening() { python3 -c "import socket, sys; s = socket.socket(); s.settimeout(1); sys.exit(s.connect_ex(('127.0.0.1', $port)))"; }
failures() { sql "SELECT count(*) FROM s_content.dict_user_log WHERE action = 'Ошибка входа в систему' AND host_name = '$1'"; }

# The cluster and the demo database: a first start, left at its login window.
bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
pid=$!
ui wait-window "$login" -t 120 >/dev/null || fail "no login window at the first start"
ui press -w "$login" -t 10 Отмена || fail "no button Отмена"
for ((i = 0; i < waitPolls; i++)); do alive || break; sleep 0.25; done
alive && fail "the program did not end on Отмена"
wait "$pid"
code=$?
[ "$code" = 1 ] || fail "the program ended with $code on Отмена"
pid=""

# The login window closed by its title bar's close button (the window
# system's close request): the start is cancelled as by "Отмена".
bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
pid=$!
ui wait-window "$login" -t 120 >/dev/null || fail "no login window at the second start"
ui close "$login" -t 15 || fail "the login window did not close"
for ((i = 0; i < waitPolls; i++)); do alive || break; sleep 0.25; done
alive && fail "the program did not end when its login window was closed"
wait "$pid"
code=$?
[ "$code" = 1 ] || fail "the program ended with $code when its login window was closed"
pid=""

# The login server: its account's password (the socket's peer check does
# not need it, the host's start does), its port.
sql "ALTER ROLE \"$(id -un)\" PASSWORD 'road-login-server'" >/dev/null || fail "no password for the server's account"
sql "UPDATE s_content_meta.t_option SET default_value = '$port' WHERE alias = 'ПортСервераАвторизации'" >/dev/null
mkdir -p "$tmp/tls"
openssl genrsa -traditional -out "$tmp/tls/server.key" 2048 2>/dev/null || fail "openssl genrsa failed"
openssl req -new -x509 -key "$tmp/tls/server.key" -out "$tmp/tls/server.crt" -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 2>/dev/null || fail "openssl req failed"
hostArgs=(--nr -dr QPSQL -h "$sock" -p 5432 -d zv_demo -U "$(id -un)" -P road-login-server --LFN "$tmp/server.log")

# A certificate that is not there: no server, the reason on standard error.
"$host" "${hostArgs[@]}" --login-cert "$tmp/tls/absent.crt" --login-key "$tmp/tls/server.key" \
  > "$tmp/server-absent.out" 2> "$tmp/server-absent.err"
code=$?
[ "$code" = 1 ] || fail "the server with a missing certificate ended with $code"
grep -qF "Сервер авторизации не запущен" "$tmp/server-absent.err" && grep -qF "absent.crt" "$tmp/server-absent.err" \
  || fail "no reason for the refused start: $(cat "$tmp/server-absent.err")"
listening && fail "something listens on $port after the refused start"

# The host's start in its steps, each waited for on the host's own state
# with a deadline a loaded machine needs (a start reads the whole metadata
# cache): its connection to the database, its listening socket, its
# session among the active users. A host that ends fails the road at once;
# a step that does not come is named, with the host's last words.
startWait=$((roadWait * 3))
clients() { sql "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()"; }
sessions() { sql "SELECT count(*) FROM s_content.dict_active_users"; }
clients0="$(clients)"
sessionsBefore="$(sessions)"
"$host" "${hostArgs[@]}" --login-cert "$tmp/tls/server.crt" --login-key "$tmp/tls/server.key" \
  > "$tmp/server.out" 2>&1 &
server=$!
hostWords() { echo "(its output: $(tail -5 "$tmp/server.out" | tr '\n' ' '); its log: $(tail -3 "$tmp/server.log" 2>/dev/null | tr '\n' ' '))"; }
hostStep() {  # a step's state, the host alive
  if ! kill -0 "$server" 2>/dev/null; then
    wait "$server"
    local code=$?
    server=""
    fail "the login server ended with $code in its start $(hostWords)"
  fi
  "$@"
}
connected() { [ "$(clients)" -gt "$clients0" ]; }
registered() { [ "$(sessions)" -gt "$sessionsBefore" ]; }
started=$SECONDS
waitUntil "$startWait" hostStep connected \
  || fail "the login server's start: no connection to the database after $((SECONDS - started)) s $(hostWords)"
waitUntil "$startWait" hostStep listening \
  || fail "the login server's start: connected to the database, but nothing listens on $port after $((SECONDS - started)) s $(hostWords)"
waitUntil "$startWait" hostStep registered \
  || fail "the login server's start: listening on $port, but no session row among the active users after $((SECONDS - started)) s $(hostWords)"

# The project now goes through the login server over TLS.
projects="$XDG_DATA_HOME/Vorn/HALCYON_TQ9/zvprojects.user.xml"
[ -f "$projects" ] || fail "no project list written by run.sh"
sed -i "s|<modeAuthorization>app</modeAuthorization>|<modeAuthorization>app</modeAuthorization>\
<loginServerAddr>127.0.0.1:$port</loginServerAddr><loginServerTls>true</loginServerTls>\
<loginServerCaFile>$tmp/tls/server.crt</loginServerCaFile>|" "$projects"
grep -qF "<loginServerTls>true</loginServerTls>" "$projects" || fail "the project list was not changed"
localFailures0="$(failures "$(hostname)")"
# The server's own session is among the active users already.
sessions0="$(sql "SELECT count(*) FROM s_content.dict_active_users")"
remoteFailures0="$(failures 127.0.0.1)"

bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
pid=$!
ui wait-window "$login" -t 120 >/dev/null || fail "no login window with the login server"
typeLogin() {  # login password
  ui focus -w "$login" ПолеВводаПароля || fail "no password field"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 "$2"
  typedInto "$login" ПолеВводаПароля "${#2}" || fail "the password field does not hold the password typed"
  ui focus -w "$login" ПолеВводаЛогина || fail "no login field"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$1"
  ui press -w "$login" -t 10 Войти || fail "no button Войти"
}
typeLogin admin wrong-password
waitSql "SELECT count(*) FROM s_content.dict_user_log WHERE action = 'Ошибка входа в систему' AND host_name = '127.0.0.1'" \
  "$((remoteFailures0 + 1))" 30 || fail "the wrong password is not recorded under 127.0.0.1: $(failures 127.0.0.1)"
[ "$(failures "$(hostname)")" = "$localFailures0" ] || fail "the wrong password counted against this machine"
ui wait-window "$login" -t 30 >/dev/null || fail "the login window did not come back after the wrong password"
alive || fail "the program ended after the wrong password"
shot "login-server-refused"
typeLogin admin demo-Pass7
mainTitle="пользователь - admin\$"
ui wait-window "$mainTitle" -t 90 >/dev/null || fail "no main window after the login through the server"
waitMenuBar 60 || fail "the main window built no menu"
ui find -w "$mainTitle" -r "menu bar" -t 30 >/dev/null || fail "no menu bar in the main window"
waitSql "SELECT count(*) FROM s_content.dict_active_users" "$((sessions0 + 1))" 30 \
  || fail "no session row of the admin: $(sql "SELECT count(*) FROM s_content.dict_active_users") after $sessions0"
shot "login-server-main"
stopProgram
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=""
echo "login server road: a missing certificate refused at the start, the wrong password counted under the client's address, the admin in over TLS"
