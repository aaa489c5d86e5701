#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the desktop program
# (zvapp) on a demo database.
#
#   bash scripts/run.sh [-h HOST -p PORT -d DATABASE] [other zvapp options]
#
# Without -h/-p/-d the program runs on a PostgreSQL cluster of its own under
# the user's data directory ($XDG_DATA_HOME/zv/pgcluster, by default
# ~/.local/share/zv/pgcluster), made on first use and kept between runs. It
# listens only on a socket in that directory (no TCP port), and only this
# user may connect. The demo database is created there once; its demo users
# (admin, storekeeper, ...) get a password chosen at random on that first
# run, printed once and never stored by this script. Set
# ZV_DEMO_USERS_PASSWORD before the first run to choose it yourself.
#
# With -h/-p/-d the program connects to your own server and database (made
# with scripts/create-demo-db.sh, for example); -U/-P give the database
# user and password as the program's options say.
#
# Environment: ZV_BUILD_DIR (build directory, default build), ZV_SKIP_SETUP=1
# (do not run scripts/setup.sh), ZV_SKIP_BUILD=1 (use the built program as
# it is), ZV_RUN_DATA_DIR (the cluster's directory).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

own_server=0
for arg in "$@"; do
  case "$arg" in -h|-p|-d) own_server=1 ;; esac
done

if [ "${ZV_SKIP_SETUP:-0}" != 1 ]; then
  bash scripts/setup.sh
fi
BUILD_DIR="${ZV_BUILD_DIR:-build}"
if [ "${ZV_SKIP_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target zvapp
fi
case "$BUILD_DIR" in /*) app="$BUILD_DIR/bin/zvapp" ;; *) app="$root/$BUILD_DIR/bin/zvapp" ;; esac
[ -x "$app" ] || { echo "run.sh: $app was not built" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "run.sh: no display. Run it on a virtual X screen:" >&2
  echo "    xvfb-run -a -s '-screen 0 1280x1024x24' bash scripts/run.sh $*" >&2
  exit 2
fi

if [ "$own_server" = 1 ]; then
  exec "$app" "$@"
fi

# ---- the local cluster ------------------------------------------------------
pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
[ -n "$pgbin" ] || { echo "run.sh: PostgreSQL server binaries not found" >&2; exit 1; }
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
dbuser="$(id -un)"
dbname="zv_demo"
as_owner=()
if [ "$(id -u)" = 0 ]; then
  # PostgreSQL refuses to run as root: the server runs as the "postgres"
  # account, in a directory that account can reach; its superuser is named
  # "root" so that root connects over the socket by peer authentication.
  # Its commands start in "/": the checkout may lie where that account
  # cannot enter (/root, mode 0700), and initdb and pg_ctl would complain
  # about the directory they were started in.
  as_owner=(env -C / runuser -u postgres --)
  cluster="${ZV_RUN_DATA_DIR:-/var/lib/zv/pgcluster-root}"
else
  cluster="${ZV_RUN_DATA_DIR:-$data_home/zv/pgcluster}"
fi
pgdata="$cluster/data"
sockdir="$cluster/run"
mkdir -p "$cluster" "$sockdir"
chmod 700 "$cluster" "$sockdir"
if [ "$(id -u)" = 0 ]; then chown postgres "$cluster" "$sockdir"; fi

if [ ! -s "$pgdata/PG_VERSION" ]; then
  echo "run.sh: creating the local PostgreSQL cluster in $pgdata"
  "${as_owner[@]}" "$pgbin/initdb" -D "$pgdata" -U "$dbuser" --auth-local=peer --auth-host=reject \
    -E UTF8 --locale=C.UTF-8 >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log" >&2; exit 1; }
  cat >> "$pgdata/postgresql.conf" <<EOF
# Set by scripts/run.sh: no TCP port, only a socket in a private directory.
listen_addresses = ''
unix_socket_directories = '$sockdir'
unix_socket_permissions = 0700
port = 5432
EOF
fi
port="$(sed -n "s/^port *= *\([0-9]*\).*/\1/p" "$pgdata/postgresql.conf" | tail -n1)"
port="${port:-5432}"
if ! "${as_owner[@]}" "$pgbin/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$pgdata" -l "$cluster/server.log" -w start >/dev/null \
    || { cat "$cluster/server.log" >&2; exit 1; }
fi
export PGHOST="$sockdir" PGPORT="$port" PGUSER="$dbuser"
unset PGPASSWORD PGDATABASE

if ! psql -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = '$dbname'" | grep -q 1; then
  password="${ZV_DEMO_USERS_PASSWORD:-}"
  chosen=0
  if [ -z "$password" ]; then
    password="$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)"
    chosen=1
  fi
  echo "run.sh: creating the demo database $dbname"
  ZV_DEMO_USERS_PASSWORD="$password" bash "$root/scripts/create-demo-db.sh" -d "$dbname" >/dev/null
  if [ "$chosen" = 1 ]; then
    echo "------------------------------------------------------------------"
    echo " The demo users (admin, storekeeper, ...) have the password:"
    echo "     $password"
    echo " It is shown only this once; note it now."
    echo "------------------------------------------------------------------"
  fi
fi

# The program connects as the cluster's owner over the private socket and
# asks for the demo user in its login window (authorization mode "app").
projects_dir="$data_home/Vorn/HALCYON_TQ9"
projects_file="$projects_dir/zvprojects.user.xml"
project_name="Демонстрационный проект (локально)"
if [ ! -e "$projects_file" ]; then
  mkdir -p "$projects_dir"
  cat > "$projects_file" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<Projects version="0.1" lastprojectname="$project_name">
 <Project>
  <projectName>$project_name</projectName>
  <packageName>DEMO</packageName>
  <productName>zvapp</productName>
  <hostName>$sockdir</hostName>
  <port>$port</port>
  <driver>QPSQL</driver>
  <databaseName>$dbname</databaseName>
  <userName>$dbuser</userName>
  <password></password>
  <modeAuthorization>app</modeAuthorization>
  <lastUserName>admin</lastUserName>
 </Project>
</Projects>
EOF
fi

exec "$app" --pn "$project_name" "$@"
