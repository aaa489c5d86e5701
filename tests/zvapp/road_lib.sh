# Shared steps of the desktop program's road tests (sourced, not run).
# The caller sets src and bin, sources this file and calls road_prologue
# with the road's name and its own arguments: the script then runs on an
# Xvfb screen of its own (scripts/xvfb-private.sh), with tmp (a private
# directory) and shots (the screenshot directory) set. The program is
# started by scripts/run.sh on a cluster of its own under $tmp; every
# message box it opens is logged to $tmp/boxes.log and the menu it builds
# to $tmp/menu.log.

road_prologue() {  # road name, the script's arguments
  local name="$1"
  shift
  if [ -z "${ZV_APP_ROAD_ON_X:-}" ]; then
    export ZV_APP_ROAD_ON_X=1
    exec sh "$src/scripts/xvfb-private.sh" -s "-screen 0 1280x1024x24" bash "$0" "$@"
  fi
  unset QT_QPA_PLATFORM
  shots="$bin/test-screenshots"
  mkdir -p "$shots"
  tmp="$(mktemp -d "/tmp/zvapp-$name.XXXXXX")"
  chmod 755 "$tmp"
  export XDG_DATA_HOME="$tmp/xdg" ZV_RUN_DATA_DIR="$tmp/cluster" ZV_SKIP_SETUP=1 ZV_SKIP_BUILD=1 \
         ZV_BUILD_DIR="$bin" ZV_DEMO_USERS_PASSWORD="demo-Pass7" \
         ZV_LOG_MESSAGE_BOXES="$tmp/boxes.log" ZV_LOG_MENU="$tmp/menu.log"
  trap road_cleanup EXIT
}

pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)"
pid=""
wid=""

road_pg() {  # pg_ctl arguments, as the cluster's owner
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$tmp/cluster/data" "$@"
  else
    "$pgbin/pg_ctl" -D "$tmp/cluster/data" "$@"
  fi
}

road_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  # The program's output and logs stay beside the screenshots.
  local name; name="$(basename "$tmp" | cut -d. -f1)"
  for f in app.log boxes.log menu.log; do
    [ -f "$tmp/$f" ] && cp "$tmp/$f" "$shots/$name-$f" 2>/dev/null || true
  done
  road_pg -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}

sql() { psql -h "$tmp/cluster/run" -d zv_demo -tAc "$1"; }

shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }

# The names of the visible windows, joined with "|".
windows() { xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|' || true; }

# Ends the road: the message, a screenshot "<name>-failure", the visible
# windows, the logged boxes and the program's last output.
road_fail() {  # screenshot name, message
  local name="$1"
  shift
  echo "FAIL: $*" >&2
  shot "$name-failure"
  echo "---- windows: $(windows)" >&2
  echo "---- boxes" >&2; cat "$tmp/boxes.log" >&2 2>/dev/null || true
  echo "---- program output" >&2; tail -n 60 "$tmp/app.log" >&2 || true
  exit 1
}

# Puts text into the focused field through the clipboard: xdotool loses
# Cyrillic letters when it types them on a busy Xvfb.
pasteText() {
  printf '%s' "$1" | xclip -selection clipboard -i
  sleep 0.2
  xdotool key ctrl+v
}

# Clicks a menu of the main window: x of the menu's title, y of its item.
menu() {
  xdotool windowraise "$main"; sleep 0.3
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool mousemove --window "$main" "$1" 12 click 1; sleep 0.7
  xdotool mousemove --window "$main" $(($1 + 30)) "$2" click 1
}

# The position of a menu element in the menu the program built (its log):
# "barIndex itemIndex", nothing when there is no such element.
menuIndex() {  # bar title, element
  local bars n b=-1 i
  mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
  for n in "${!bars[@]}"; do [ "${bars[$n]}" = "$1" ] && b=$n; done
  i="$(awk -F'\t' -v m="$1" -v e="$2" '$1 == "item" && $2 == m && NF == 3 && $3 != "-" { if ($3 == e) { print k + 0; exit } k++ }' "$tmp/menu.log")"
  [ "$b" -ge 0 ] && [ -n "$i" ] && echo "$b $i"
}

waitWindow() {  # name pattern, seconds; sets wid
  local i
  for ((i = 0; i < $2 * 4; i++)); do
    wid="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$wid" ] && return 0
    sleep 0.25
  done
  return 1
}

visibleWindows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort -u || true; }

focusWindow() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
}

alive() { [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; }

boxCount() { [ -f "$tmp/boxes.log" ] && wc -l < "$tmp/boxes.log" || echo 0; }

# Boxes logged after line $1 that count as errors: error boxes, and any box
# saying something was not found or went wrong.
errorBoxesSince() {
  [ -f "$tmp/boxes.log" ] || return 0
  tail -n +"$(($1 + 1))" "$tmp/boxes.log" | awk -F'\t' '$1 == 3 || /не найден|Ошибка|ошибка/'
}

# The error boxes of the log on one line: "title text; title text; ...".
boxSummary() {
  cut -f3,4 | tr '\t\n' ' ;'
}
errorBoxText() {  # since
  errorBoxesSince "$1" | boxSummary
}
# Fails the road (through its own fail) with what when an error box was
# shown after the first $1 lines of the box log.
noErrorBoxesSince() {  # since what
  [ -z "$(errorBoxesSince "$1")" ] || fail "$2: $(errorBoxText "$1")"
}

# Fails the road when a window titled as an error or a missing part is on
# the screen (titles containing $2 too, when given) or the program is gone.
noErrorWindow() {  # where [another title part]
  local names; names="$(windows)"
  case "$names" in
    *Ошибка*|*Внимание*|*"не найден"*|*Error*) fail "$1: an error box is shown: $names" ;;
  esac
  if [ -n "${2:-}" ] && [[ "$names" == *"$2"* ]]; then fail "$1: an error box is shown: $names"; fi
  alive || fail "$1: the program is gone"
  return 0
}

# Closes the message boxes that are open (Return on each), at most $1.
closeBoxes() {
  local n box
  for ((n = 0; n < ${1:-5}; n++)); do
    box="$(xdotool search --onlyvisible --name '^(Ошибка|Внимание|Информация|Вопрос|Подтверждение)$' 2>/dev/null | head -n1 || true)"
    [ -z "$box" ] && return 0
    focusWindow "$box"
    xdotool key Return
    sleep 0.5
  done
}

# Starts the program and logs in as $1 (the demo password); sets main to the
# main window. The login field is preselected with the last user: it is
# cleared and typed anew.
startAndLogin() {
  local user="$1" login
  : > "$tmp/menu.log"
  loginBoxes="$(boxCount)"
  bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
  pid=$!
  waitWindow "Вход в комплекс" 90 || return 1
  login=$wid
  sleep 1
  shot "road-$user-login"
  xdotool mousemove --window "$login" 361 129 click 1; sleep 0.4
  xdotool type --delay 30 demo-Pass7; sleep 0.3
  xdotool mousemove --window "$login" 363 76 click 1; sleep 0.4
  xdotool key ctrl+a BackSpace; sleep 0.2
  xdotool type --delay 40 "$user"; sleep 0.3
  xdotool key Return; sleep 0.3
  loginClickAt=$(date +%s%N)
  xdotool mousemove --window "$login" 357 236 click 1
  waitWindow "пользователь - $user\$" 60 || return 1
  main=$wid
  waitMenuBar 60 || return 1
  sleep 1.5
  return 0
}

# The main window shows before its menu bar is built: waits until the
# program has logged its menu (a loaded machine takes seconds for it).
waitMenuBar() {  # seconds
  local i
  for ((i = 0; i < $1 * 4; i++)); do
    grep -q $'^bar\t' "$tmp/menu.log" 2>/dev/null && { sleep 0.5; return 0; }
    sleep 0.25
  done
  return 1
}

# Ends the program through "Файл" → "Завершение работы" and the question
# (a screenshot of the question goes to $1 when given). Sets exitStatus to
# the program's exit status, or to "killed" when it did not end by itself
# within 15 seconds.
exitStatus=""
stopProgram() {
  exitStatus=""
  alive || { pid=""; return 0; }
  closeBoxes 5
  xdotool windowraise "$main" 2>/dev/null || true
  sleep 0.3
  focusWindow "$main"
  xdotool mousemove --window "$main" 27 12 click 1; sleep 0.7
  xdotool mousemove --window "$main" 100 95 click 1; sleep 1.5
  [ -n "${1:-}" ] && shot "$1"
  xdotool key Return
  local i
  for ((i = 0; i < 60; i++)); do
    alive || break
    sleep 0.25
  done
  if alive; then
    kill "$pid" 2>/dev/null || true
    sleep 1
    wait "$pid" 2>/dev/null || true
    exitStatus=killed
  else
    wait "$pid" 2>/dev/null
    exitStatus=$?
  fi
  pid=""
}

# Presses the keys that open a menu element: "Файл" is clicked, Right moves
# to the bar menu number $1 (0 is "Файл"), Down to the item number $2
# (counted without separators), Return triggers it.
openMenuItem() {
  local k
  # The screen has no window manager: a list window opened at the top left
  # covers the main window's menu bar until the main window is raised.
  xdotool windowraise "$main" 2>/dev/null || true
  sleep 0.3
  focusWindow "$main"
  xdotool mousemove --window "$main" 27 12 click 1; sleep 0.5
  for ((k = 0; k < $1; k++)); do xdotool key Right; sleep 0.15; done
  sleep 0.3
  for ((k = 0; k < $2; k++)); do xdotool key Down; sleep 0.1; done
  sleep 0.2
  xdotool key Return
}

# The newest visible window not in the list $1 (a file of window ids) that
# has a title and is still there a moment later: the wait window a list
# shows while it loads comes and goes within that moment and is no window
# the element opened.
newWindow() {
  local w
  for w in $(visibleWindows | comm -13 "$1" - | sort -rn); do
    [ -n "$(xdotool getwindowname "$w" 2>/dev/null)" ] || continue
    sleep 0.4
    if visibleWindows | grep -qx "$w"; then
      echo "$w"
      return 0
    fi
  done
}

# Waits up to $2 seconds for a window not in file $1 or a box after line $3.
waitForReaction() {
  local i w
  for ((i = 0; i < $2 * 4; i++)); do
    alive || return 2
    w="$(newWindow "$1")"
    if [ -n "$w" ]; then wid=$w; return 0; fi
    [ "$(boxCount)" -gt "$3" ] && { wid=""; return 0; }
    sleep 0.25
  done
  return 1
}

# Escape on every open box (a question answered by its escape button).
closeBoxesNo() {
  local n box
  for ((n = 0; n < 5; n++)); do
    box="$(xdotool search --onlyvisible --name '^(Ошибка|Внимание|Информация|Вопрос|Подтверждение)$' 2>/dev/null | head -n1 || true)"
    [ -z "$box" ] && return 0
    focusWindow "$box"
    xdotool key Escape
    sleep 0.5
  done
}


# Closes every visible window not in the list file $1 (Escape on each,
# newest first; a question it raises answered by its escape button).
closeWindowsSince() {
  local round w
  for ((round = 0; round < 6; round++)); do
    alive || return 0
    w="$(visibleWindows | comm -13 "$1" - | tail -n1)"
    [ -n "$w" ] || return 0
    focusWindow "$w"
    xdotool key Escape
    sleep 0.8
    closeBoxesNo
  done
}
