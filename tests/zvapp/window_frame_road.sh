#!/usr/bin/env bash
# The main window's place over restarts, on an X screen with a window
# manager (openbox, which frames the window with a title bar): the window
# moved by the manager stays where it was left over two restarts (its frame
# neither climbs by the title bar nor moves at all), and a place stored off
# the screen (the settings file written by hand) is pulled back so that
# the whole frame, title bar included, is on the screen. Screenshots go to
# <build>/test-screenshots (frame-*). Runs itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue frame "$@"
fail() { road_fail frame "$@"; }

command -v openbox >/dev/null || fail "no openbox (scripts/setup.sh installs it)"
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; road_cleanup' EXIT
# The manager is there once it owns the screen's manager selection.
wmRunning() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grepAll "window id"; }
waitUntil 30 wmRunning || fail "openbox did not start: $(cat "$tmp/openbox.log")"

# The frame of the main window: "x y width height" of the manager's frame
# window around it (the client's parent below the root), as the screen
# shows it.
frameOf() {  # client window id
  local w="$1" parent root
  root="$(xwininfo -root | awk '/Window id:/ { print $4 }')"
  while :; do
    parent="$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/ { print $4 }')"
    [ -n "$parent" ] || return 1
    [ "$((parent))" = "$((root))" ] && break
    w="$parent"
  done
  xwininfo -id "$w" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
                          /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# The frame once it rests: two looks a moment apart that agree (the manager
# places and decorates the window a while after it is shown).
frameOfWindow() {
  local a b i
  a="$(frameOf "$main")" || return 1
  for ((i = 0; i < waitPolls; i++)); do
    sleep 0.25
    b="$(frameOf "$main")" || return 1
    [ "$a" = "$b" ] && { echo "$a"; return 0; }
    a="$b"
  done
  return 1
}
framed() { [ "$(frameOf "$main" | awk '{ print $4 }')" -gt 0 ] 2>/dev/null; }

start() {  # what
  startAndLogin admin || fail "$1: no login or main window"
  waitUntil 20 framed || fail "$1: the main window has no frame"
}

settingsFile() { find "$tmp/xdg" -name zvdbviewer.conf 2>/dev/null | head -n1; }

start "first start"
read -r fx fy fw fh <<< "$(frameOfWindow)" || fail "no frame of the main window"
echo "first start: frame $fx,$fy ${fw}x$fh"
# Moved by the manager to a place of the user's.
xdotool windowmove --sync "$main" 160 140 >/dev/null 2>&1 || fail "the main window could not be moved"
movedAway() { [ "$(frameOf "$main" | awk '{ print $1 "," $2 }')" != "$fx,$fy" ]; }
waitUntil 20 movedAway || fail "the manager did not move the main window from $fx,$fy"
read -r px py pw ph <<< "$(frameOfWindow)" || fail "no frame after the move"
echo "moved: frame $px,$py ${pw}x$ph"
shot "frame-moved"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
[ -n "$(settingsFile)" ] || fail "no settings file of the main window under $tmp/xdg"

for n in 1 2; do
  start "restart $n"
  read -r x y w h <<< "$(frameOfWindow)" || fail "restart $n: no frame of the main window"
  echo "restart $n: frame $x,$y ${w}x$h"
  shot "frame-restart-$n"
  [ "$x,$y" = "$px,$py" ] || fail "restart $n: the frame is at $x,$y, it was left at $px,$py"
  [ "${w}x$h" = "${pw}x$ph" ] || fail "restart $n: the frame is ${w}x$h, it was ${pw}x$ph"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "restart $n: exit status $exitStatus"
done

# A place off the screen, above and left of it.
file="$(settingsFile)"
/usr/bin/python3 - "$file" <<'PY' || fail "the settings file could not be changed: $(cat "$file")"
import json, sys
with open(sys.argv[1], encoding='utf-8') as f:
    data = json.load(f)
# The main window's entry (under its form's name) holds its frame's place.
entries = [e for e in data.values() if isinstance(e, dict) and 'pos.x' in e and 'pos.y' in e]
assert entries, data
for entry in entries:
    entry['pos.x'], entry['pos.y'] = -2500, -1800
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    json.dump(data, f)
PY
start "off the screen"
read -r x y w h <<< "$(frameOfWindow)" || fail "off the screen: no frame of the main window"
echo "stored off the screen: frame $x,$y ${w}x$h"
shot "frame-pulled-back"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] \
  || fail "the frame ${w}x$h at $x,$y is not on the 1280x1024 screen"
# The menu can be reached: the main window's menu works.
menu "Справочники" "Склады" || fail "the menu of the pulled-back window cannot be reached"
ui wait-window "^Склады$" -t 30 >/dev/null || fail "Справочники → Склады did not open"
noErrorBox "the main window pulled back"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "PASS"
