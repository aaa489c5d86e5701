#!/usr/bin/env bash
# Every menu element of the demo, as the administrator and as the
# storekeeper, on a real X screen: scripts/run.sh makes its own cluster and
# demo database; for each user the program is started and logged in (no
# error box at the login, the user's name on the main window, his row among
# the active users), the menu the program built must be the one the demo
# database gives this user (read from the metabase and his rights), and then
# each element is opened from the menu: it must open a window (or say what
# it does in a box that is not an error), a list window opens its first
# record ("Просмотр"), the record form is closed (Escape) and then the list.
# Any error box, any box saying something was not found or a crash fails
# the element, and so does a dictionary ("Справочники") whose first record
# does not open; an element where no new window is seen, and a record form
# not reached in the other lists (the storekeeper's stock register may show
# him no rows), are reported at the end. Procedures and reports open their
# window or box and have no record to view. Each user's login must be in
# the user log (written with his own rights) and among the active users.
#
# The walk is split so that no run takes long: the script's arguments are
# the user and the parts of his menu to walk, each "Bar" (all its elements)
# or "Bar:FROM-TO" (elements FROM to TO, counted from 1; TO may be left
# out); "all" walks the whole menu. The menu's check against the demo
# database and the login checks are made by every run.
#
# Screenshots of every step are kept in <build>/test-screenshots (road-*).
# Elements still expected to fail are listed below: they are tried and
# reported, and fail the test only when they crash the program in a way
# that stops the road. Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue menu-road "$@"
walkWho="${1:-admin}"
shift || true
walkParts=("$@")
[ ${#walkParts[@]} -gt 0 ] || walkParts=(all)

# ---- elements still expected to fail ------------------------------------------------
# "user|menu|element|what is wrong" — the mending branch's item of issue 51.
# Remove an entry when the branch that mends it is merged (the road reports
# "XPASS" for an entry that no longer fails).
EXPECTED_FAIL=(
)
# ---- end of the list -----------------------------------------------------------------

failures=()
xpasses=()
notes=()
expected() {  # user menu element -> 0 when listed
  local entry u m e
  for entry in ${EXPECTED_FAIL[@]+"${EXPECTED_FAIL[@]}"}; do
    IFS='|' read -r u m e _ <<< "$entry"
    if { [ "$u" = "*" ] || [ "$u" = "$1" ]; } && [ "$m" = "$2" ] && [ "$e" = "$3" ]; then
      return 0
    fi
  done
  return 1
}
report() {  # user menu element ok(0/1) reason
  if [ "$4" = 0 ] && [ "$noted" = 1 ]; then
    echo "note  $1: $2 → $3 (see the notes at the end)"
  elif [ "$4" = 0 ]; then
    if expected "$1" "$2" "$3"; then
      xpasses+=("$1: $2 → $3")
      echo "XPASS $1: $2 → $3 (listed as expected to fail)"
    else
      echo "ok    $1: $2 → $3"
    fi
  elif expected "$1" "$2" "$3"; then
    echo "XFAIL $1: $2 → $3: $5"
  else
    failures+=("$1: $2 → $3: $5")
    echo "FAIL  $1: $2 → $3: $5"
  fi
}
fatal() { echo "FAIL: $*" >&2; echo "---- program output" >&2; tail -n 40 "$tmp/app.log" >&2 || true; exit 1; }

startAndLogin "$walkWho" || fatal "$walkWho: no login or main window"

# Waits up to $2 seconds for the record form of the list named $1 (or a box
# after line $3); sets wid (empty for a box).
waitForRecord() {
  local i w pattern
  pattern="^$(printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g'): "
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    alive || return 2
    w="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1 || true)"
    [ -n "$w" ] || w="$(newWindow "$tmp/before2")"
    if [ -n "$w" ]; then wid=$w; return 0; fi
    [ "$(boxCount)" -gt "$3" ] && { wid=""; return 0; }
    sleep 0.25
  done
  return 1
}

walkUser() {
  local user="$1" expectedMenu actualMenu line bar item nth number tag listName listPattern itemPattern before after boxes0 reason ok list record n
  [ -n "$(sql "SELECT 1 FROM s_content.dict_active_users a JOIN s_content.dict_users u ON u.id = a.user_id
               WHERE u.login = '$user'")" ] || failures+=("$user: no active-user row after the login")
  # The login is in the user log, written with the user's own rights.
  [ "$(sql "SELECT count(*) FROM s_content.dict_user_log l JOIN s_content.dict_users u ON u.id = l.user_id
            WHERE u.login = '$user' AND l.action = 'Вход в систему'")" -gt 0 ] \
    || failures+=("$user: no login record in the user log")
  n="$(errorBoxesSince "$loginBoxes")"
  [ -z "$n" ] || failures+=("$user: error boxes at the login: $(echo "$n" | boxSummary)")
  grep -q "^label	." "$tmp/menu.log" || failures+=("$user: no user name on the main window")
  shot "road-$user-main"

  # The menu of the demo database for this user: "bar<TAB>element", and
  # with kinds=yes a third column saying what the element opens (a table's
  # list, a procedure, a report).
  menuOf() {
    psql -h "$tmp/cluster/run" -d zv_demo -tA -v user="$user" -v kinds="$1" -f - <<'EOF'
WITH u AS (SELECT id FROM s_service.access_users WHERE login = :'user'),
roles AS (SELECT r.id, r.super_role FROM s_service.access_role r
          JOIN s_service.access_roles_user_rel x ON x.id_role = r.id WHERE x.id_user = (SELECT id FROM u)),
may AS (SELECT ao.nameentity FROM s_service.access_objects ao JOIN s_service.access_actions a ON a.id = ao.id_action
        WHERE a.abbreviation = 'VIEW' AND ao.access AND ao.id_role IN (SELECT id FROM roles))
SELECT top.caption || E'\t' || el.caption || CASE WHEN :'kinds' = 'yes' THEN E'\t'
       || CASE WHEN t.id IS NOT NULL THEN 'table' WHEN p.id IS NOT NULL THEN 'procedure' ELSE 'report' END ELSE '' END
  FROM s_content_meta.t_subsystem_structure top
  JOIN s_content_meta.t_subsystem sub ON sub.id = top.childsubsystem_id
  JOIN s_content_meta.t_subsystem_structure el ON el.subsystem_id = top.childsubsystem_id AND el.childsubsystem_id IS NULL
  LEFT JOIN s_content_meta.t_table t ON t.id = el.table_id
  LEFT JOIN s_content_meta.t_procedure p ON p.id = el.procedure_id
  LEFT JOIN s_content_meta.t_report rp ON rp.id = el.report_id
 WHERE top.subsystem_id = (SELECT menu_subsystem_id FROM s_content_meta.t_project_settings LIMIT 1)
   AND (COALESCE((SELECT bool_or(super_role) FROM roles), false)
        OR (sub.name_short IN (SELECT nameentity FROM may)
            AND COALESCE(t.name_entity, p.name_short, rp.name_short) IN (SELECT nameentity FROM may)))
 ORDER BY top.view_order, el.view_order;
EOF
  }
  expectedMenu="$(menuOf no)"
  kindOf=()
  while IFS=$'\t' read -r bar item kind; do
    [ -n "$bar" ] && kindOf["$bar|$item"]="$kind"
  done < <(menuOf yes)
  actualMenu="$(awk -F'\t' '$1 == "item" && $2 != "Файл" && $2 != "Помощь" && $2 != "Отладка" && NF == 3 { print $2 "\t" $3 }' "$tmp/menu.log")"
  if [ "$expectedMenu" != "$actualMenu" ]; then
    failures+=("$user: the menu differs from the demo database's (expected: $(echo "$expectedMenu" | tr '\t\n' '/;'), shown: $(echo "$actualMenu" | tr '\t\n' '/;'))")
  fi

  # Each element by its bar and its name (the n-th of that name in its
  # menu where a name comes twice); its number in the bar picks the part.
  while IFS=$'\t' read -r bar item; do
    [ -n "$bar" ] || continue
    nth=${seenCount["$bar|$item"]:-0}
    seenCount["$bar|$item"]=$((nth + 1))
    number=$(( ${barCount["$bar"]:-0} + 1 ))
    barCount["$bar"]=$number
    inParts "$bar" "$number" || continue
    walked=$((walked + 1))
    if [ -z "${barNo["$bar"]:-}" ]; then barNo["$bar"]=$barsSeen; barsSeen=$((barsSeen + 1)); fi
    tag="road-$user-${barNo["$bar"]}-$number"

    visibleWindows > "$tmp/before"
    boxes0="$(boxCount)"
    noted=0
    wid=""
    reason=""
    if ! ui menu -w "$mainTitle" -i "$nth" -t 20 "$bar" "$item"; then
      report "$user" "$bar" "$item" 1 "the element could not be opened from the menu"
      closeWindowsSince "$tmp/before"
      continue
    fi
    waitForReaction "$tmp/before" 15 "$boxes0"
    case $? in
      # Reported, not failed, until the walk's navigation is proven on every
      # element (see the notes at the end); error boxes and crashes fail.
      1) notes+=("$user: $bar → $item: nothing seen to open (no new window, no message)"); noted=1 ;;
      2) reason="the program ended (crash)" ;;
    esac
    list="$wid"
    # A box (the report tells that its executor is not there) and the
    # window of a procedure are no list with records to view.
    [ "$(boxCount)" -gt "$boxes0" ] && list=""
    [ "${kindOf["$bar|$item"]:-table}" = table ] || list=""
    # A table's list is titled with the element's name: the window seen
    # first may be the wait window a long list shows while it counts its
    # rows, which goes once they are there.
    if [ -n "$list" ]; then
      itemPattern="^$(printf '%s' "$item" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$"
      if ui wait-window "$itemPattern" -p 30 >/dev/null 2>&1 && waitWindow "$itemPattern" 10; then
        list=$wid
      fi
    fi
    shot "$tag-opened"
    [ -z "$(errorBoxesSince "$boxes0")" ] || reason="${reason:+$reason; }$(errorBoxText "$boxes0")"
    closeBoxes 5
    alive || reason="${reason:+$reason; }the program ended (crash)"

    # A list window: its first record, then back.
    if [ -z "$reason" ] && [ -n "$list" ] && alive; then
      visibleWindows > "$tmp/before2"
      boxes0="$(boxCount)"
      # "Просмотр" of the list's tool bar: the current (first) record read
      # only, which every user who sees the list may open.
      listName="$(xdotool getwindowname "$list" 2>/dev/null || true)"
      [ -n "$listName" ] || listName="$item"
      listPattern="^$(printf '%s' "$listName" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$"
      # The list's rows come after its window: the command waits for them.
      ui find -w "$listPattern" -r table -p 20 >/dev/null 2>&1 || true
      if ui press -w "$listPattern" -p 20 Просмотр; then
        waitForRecord "$listName" 20 "$boxes0"
      else
        false
      fi
      case $? in
        # Every dictionary of the demo has records, and each user may view
        # the ones his menu shows: there the record form must come.
        1) if [ "$bar" = "Справочники" ]; then
             reason="${reason:+$reason; }\"Просмотр\" opened no record form"
           else
             notes+=("$user: $bar → $item: \"Просмотр\" opened no record form"); noted=1
           fi ;;
        2) reason="${reason:+$reason; }the program ended at the record form (crash)" ;;
      esac
      record="$wid"
      shot "$tag-record"
      [ -z "$(errorBoxesSince "$boxes0")" ] || reason="${reason:+$reason; }record form: $(errorBoxText "$boxes0")"
      closeBoxes 5
    fi
    # Every window the element opened is closed (Escape, a save question
    # answered by its escape button), newest first.
    closeWindowsSince "$tmp/before"
    if alive; then
      report "$user" "$bar" "$item" "$([ -z "$reason" ] && echo 0 || echo 1)" "$reason"
    else
      report "$user" "$bar" "$item" 1 "${reason:-the program ended (crash)}"
      tail -n 20 "$tmp/app.log" | sed 's/^/    | /'
      # The road goes on with a new start.
      pid=""
      startAndLogin "$user" || fatal "$user: no main window after a restart"
    fi
  done <<< "$expectedMenu"
}

declare -A seenCount kindOf barCount barNo
barsSeen=0
walked=0
walkUser "$walkWho"
[ "$walked" -gt 0 ] || failures+=("$walkWho: no menu element in the parts ${walkParts[*]}")
stopProgram
[ "$exitStatus" = 0 ] || failures+=("$walkWho: the program did not end through its exit question (status ${exitStatus:-none})")

echo "---- boxes the program opened"
cat "$tmp/boxes.log" 2>/dev/null || true
if [ ${#notes[@]} -gt 0 ]; then
  echo "Not reached (reported, not failed):"
  printf '  %s\n' "${notes[@]}"
fi
if [ ${#xpasses[@]} -gt 0 ]; then
  echo "Listed as expected to fail but passed (remove them from EXPECTED_FAIL):"
  printf '  %s\n' "${xpasses[@]}"
fi
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAIL:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "PASS"
