#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL 15 server for the tests.
#   eval "$(scripts/pg-throwaway.sh start)"   # prints export lines
#   scripts/pg-throwaway.sh stop "$ZV_TEST_DB_DIR"
#   scripts/pg-throwaway.sh halt DIR; scripts/pg-throwaway.sh resume DIR
#                                             # a server down for a while
# The cluster lives in a temporary directory, listens on 127.0.0.1 at a free
# port and on a unix socket in that directory, and runs as the postgres user
# when started by root (the server refuses to run as root).
set -euo pipefail

PGBIN=/usr/lib/postgresql/15/bin

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  local dir port password
  dir=$(mktemp -d /tmp/zvpg.XXXXXX)
  password="zvtest-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  printf '%s\n' "$password" > "$dir/pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$dir"; fi
  as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pwfile" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  cat >> "$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 300
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 128MB
CONF
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  rm -f "$dir/pwfile"
  cat <<ENV
export ZV_TEST_DB_DIR='$dir'
export ZV_TEST_DB_HOST='127.0.0.1'
export ZV_TEST_DB_PORT='$port'
export ZV_TEST_DB_USER='postgres'
export ZV_TEST_DB_PASSWORD='$password'
export ZV_TEST_DB_SOCKET_DIR='$dir'
ENV
}

stop() {
  local dir="${1:-}"
  [ -n "$dir" ] && [ -d "$dir" ] || return 0
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}

# The server stopped as an administrator stops it (its sessions told and
# ended), its cluster kept; resume starts it again on the same port.
halt() {
  local dir="${1:-}"
  [ -n "$dir" ] && [ -d "$dir/data" ] || { echo "no cluster in '$dir'" >&2; exit 2; }
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
}

resume() {
  local dir="${1:-}"
  [ -n "$dir" ] && [ -d "$dir/data" ] || { echo "no cluster in '$dir'" >&2; exit 2; }
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  halt) halt "${2:-}" ;;
  resume) resume "${2:-}" ;;
  *) echo "usage: $0 start | stop DIR | halt DIR | resume DIR" >&2; exit 2 ;;
esac
