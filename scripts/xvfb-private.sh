#!/bin/sh
# Runs a command on an Xvfb screen of its own and stops the server after it.
# Usage: xvfb-private.sh [-a] [-s "server arguments"] command [arguments]
# (the options of xvfb-run that the tests use; -a is the default here).
#
# The server chooses a free display number itself (-displayfd) and tells
# it back, so tests started side by side never race for one number the way
# "xvfb-run -a" does (both pick the same free number, one server fails and
# its command ends up on the other's display). Clients need a random cookie
# (the server loads every entry of its authority file, whatever display it
# names; the client's entry is added once the number is known), and the
# server listens on no TCP port.
server_args="-screen 0 1280x1024x24"
while [ $# -gt 0 ]; do
  case "$1" in
    -a) shift ;;
    -s) server_args="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: xvfb-private.sh [-s \"server arguments\"] command [arguments]" >&2
  exit 2
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/xvfb-private.XXXXXX")" || exit 2
auth="$dir/Xauthority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
xauth -q -f "$auth" add :0 . "$cookie" 2>/dev/null
: > "$dir/display"

# shellcheck disable=SC2086  # the server arguments are words
Xvfb -displayfd 3 -auth "$auth" -nolisten tcp $server_args 3> "$dir/display" 2> "$dir/server.log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

i=0
while ! grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ $i -ge 600 ]; then
    echo "xvfb-private.sh: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 2
  fi
  sleep 0.05
  i=$((i + 1))
done
display=":$(head -n1 "$dir/display")"
xauth -q -f "$auth" add "$display" . "$cookie" 2>/dev/null
DISPLAY="$display"
XAUTHORITY="$auth"
export DISPLAY XAUTHORITY

"$@"
rc=$?
exit $rc
