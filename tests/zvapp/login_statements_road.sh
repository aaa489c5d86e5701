#!/usr/bin/env bash
# The statements the login sends after its press: the program is started
# through scripts/run.sh (its own cluster and demo database) with its phase
# lines on, presses its own login button once the login window's wait work
# is done (ZV_STARTUP_LOGIN, ZV_STARTUP_PASSWORD), and ends itself once its
# main window is up (ZV_STARTUP_QUIT). The phase lines carry the statements
# the database layer has sent so far; from "login pressed" to "event loop"
# (the main window shown) the administrator's and the storekeeper's logins
# each send at most 60, and the work that does not depend on the user
# (plug-ins, the metabase's caches, the LISTENs) is done before the press. Each user's
# first start (the caches' stored forms written) is not counted. A count,
# not a time.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue login-statements "$@"
limit=60

login() {  # user, log file
  ZV_STARTUP_PHASES=1 ZV_STARTUP_LOGIN="$1" ZV_STARTUP_PASSWORD=demo-Pass7 ZV_STARTUP_QUIT=1 \
    timeout 180 bash "$src/scripts/run.sh" > "$2" 2>&1
}

# The statements sent from one phase to another ("" when one is missing).
sentBetween() {  # log file, from, to
  awk -v from="$2" -v to="$3" '
    $1 == "zv-phase" {
      # name, clock, resident, objects, statements, processor time
      name = $2; for (i = 3; i <= NF - 5; i++) name = name " " $i
      if (NF >= 7) count[name] = $(NF - 1)
    }
    END { if ((from in count) && (to in count)) print count[to] - count[from] }' "$1"
}

for user in admin storekeeper; do
  # A user's first start reads and stores what the stored caches lack for
  # him (the descriptions of the tables his menu names): not counted.
  login "$user" "$tmp/$user-first.log" || { tail -n 40 "$tmp/$user-first.log" >&2; echo "FAIL: the first start of $user did not end well" >&2; exit 1; }
  log="$tmp/$user.log"
  login "$user" "$log" || { tail -n 40 "$log" >&2; echo "FAIL: the login of $user did not end well" >&2; exit 1; }
  grep -q "^zv-phase event loop " "$log" || { tail -n 40 "$log" >&2; echo "FAIL: no main window for $user" >&2; exit 1; }
  sent="$(sentBetween "$log" "login pressed" "event loop")"
  [ -n "$sent" ] || { grep "^zv-phase" "$log" >&2; echo "FAIL: no statement counts in the phases of $user" >&2; exit 1; }
  echo "$user: $sent statements after the press"
  [ "$sent" -le "$limit" ] || { grep "^zv-phase" "$log" >&2; echo "FAIL: $user's login sent $sent statements after the press (at most $limit)" >&2; exit 1; }
  # The plug-ins, the metabase's caches and the LISTENs of the main
  # window (on the connection an application login keeps) came before the
  # press.
  pressedAt="$(grep -n "^zv-phase login pressed " "$log" | head -n1 | cut -d: -f1)"
  for phase in "business logic plug-ins" "form plug-ins" "object cache" "notifications"; do
    at="$(grep -n "^zv-phase $phase " "$log" | head -n1 | cut -d: -f1)"
    [ -n "$at" ] && [ "$at" -lt "$pressedAt" ] || { grep "^zv-phase" "$log" >&2; echo "FAIL: \"$phase\" not done before the press for $user" >&2; exit 1; }
  done
done
echo "PASS"
