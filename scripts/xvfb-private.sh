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
# server listens on no TCP port. It does not reset when its last client
# goes (-noreset), so the keymap set below stays for every client.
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
Xvfb -displayfd 3 -auth "$auth" -nolisten tcp -noreset $server_args 3> "$dir/display" 2> "$dir/server.log" &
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

# The Cyrillic letters get keys of their own (media keys nothing here
# uses): xdotool finds them in the keymap and types them straight away.
# Without them it rebinds a spare key for every letter, and a client that
# reads a key event after the next rebinding sees the wrong letter, which
# happens on a busy machine.
if command -v xmodmap >/dev/null 2>&1; then
  keycode=223
  map=""
  for letter in a:A be:BE ve:VE ghe:GHE de:DE ie:IE io:IO zhe:ZHE ze:ZE i:I shorti:SHORTI ka:KA \
                el:EL em:EM en:EN o:O pe:PE er:ER es:ES te:TE u:U ef:EF ha:HA tse:TSE che:CHE \
                sha:SHA shcha:SHCHA hardsign:HARDSIGN yeru:YERU softsign:SOFTSIGN e:E yu:YU ya:YA; do
    map="${map}keycode $keycode = Cyrillic_${letter%%:*} Cyrillic_${letter##*:}
"
    keycode=$((keycode + 1))
  done
  printf '%s' "$map" | xmodmap - 2>/dev/null || true
fi

"$@"
rc=$?
exit $rc
