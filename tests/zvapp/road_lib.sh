# Shared steps of the desktop program's road tests (sourced, not run).
# The caller sets src and bin, sources this file and calls road_prologue
# with the road's name and its own arguments: the script then runs on an
# Xvfb screen of its own (scripts/xvfb-private.sh), with tmp (a private
# directory) and shots (the screenshot directory) set. The program is
# started by scripts/run.sh on a cluster of its own under $tmp; every
# message box it opens is logged to $tmp/boxes.log and the menu it builds
# to $tmp/menu.log.
#
# What a road presses it finds by role and name on the accessibility bus
# (`ui`, tests/zvapp/ui.py: menus, buttons, fields, table cells), and it
# waits for states with a deadline (a window shown, a box closed, a row
# present); xdotool only types into the field `ui focus` gave the keys.
#
# Deadlines: a state that comes after a process start, a database round
# trip or a window opening takes seconds on a loaded machine that an idle
# one needs none for. Every wait for a state therefore lasts up to
# $roadWait seconds (ZV_ROAD_WAIT, 60 by default) or the longer time its
# caller asks for: `ui -t` is raised to it, waitUntil and the helpers here
# take it, and a poll loop of a road counts to $waitPolls (its polls of
# 0.25 s). A wait that ends when its state comes costs a passing road
# nothing. Only a look for what may rightly not come (`ui -p SECONDS`, a
# loop of its own) keeps a short time.

export ZV_ROAD_WAIT="${ZV_ROAD_WAIT:-60}"
roadWait="$ZV_ROAD_WAIT"
waitPolls=$((roadWait * 4))

# The polls of 0.25 s of a wait of $1 seconds, raised to the road's deadline.
waitTicks() {  # seconds
  local s="${1%.*}"
  [ "${s:-0}" -gt "$roadWait" ] || s="$roadWait"
  echo $((s * 4))
}

# Runs the command (in this shell: what it sets stays set) every 0.25 s
# until it succeeds, for up to $1 seconds raised to the road's deadline.
# The deadline is the clock's: a command that takes seconds itself (a probe
# of the accessibility bus on a loaded machine) does not stretch it.
# grep -q over the whole of its input. grep -q leaves at the first match; a
# writer that writes on after it (Python line by line, ui.py among them, any
# output longer than one buffer) then dies of the broken pipe, and pipefail
# takes the pipeline as failed although the line was there (under load the
# first use road failed "the CSV does not hold П-0001" on a CSV holding it).
# The input is read to its end first; the arguments are grep's without -q.
grepAll() {
  local input
  input="$(cat; printf x)"
  input="${input%x}"
  # No input is no line (a here string would make it one empty line).
  [ -n "$input" ] || { grep -q "$@" < /dev/null; return; }
  grep -q "$@" <<< "${input%$'\n'}"
}

waitUntil() {  # seconds, command...
  local s="${1%.*}" end
  [ "${s:-0}" -gt "$roadWait" ] || s="$roadWait"
  shift
  end=$((SECONDS + s))
  while :; do
    "$@" && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.25
  done
}

# The place of the item named $1 among the items of the "Сервис" menu, as
# the menu log lists them.
serviceItem() {
  awk -F'\t' -v want="$1" '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-" { if ($3 == want) { print k + 0; exit } k++ }' \
    "$tmp/menu.log"
}

# Waits up to $2 seconds for a box saying $1 after line $3 of the box log.
waitBoxAfter() {  # text, seconds, boxes before
  local i
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    tail -n +"$(($3 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "$1" && return 0
    sleep 0.25
  done
  return 1
}

road_prologue() {  # road name, the script's arguments
  local name="$1"
  shift
  if [ -z "${ZV_APP_ROAD_ON_X:-}" ]; then
    export ZV_APP_ROAD_ON_X=1
    # A session bus of its own: the accessibility bus hangs on it.
    exec sh "$src/scripts/xvfb-private.sh" -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$0" "$@"
  fi
  unset QT_QPA_PLATFORM
  road_a11y_bus || { echo "FAIL: the accessibility bus did not start" >&2; exit 1; }
  shots="$bin/test-screenshots"
  mkdir -p "$shots"
  tmp="$(mktemp -d "/tmp/zvapp-$name.XXXXXX")"
  chmod 755 "$tmp"
  # The programs' temporary files go below the road's directory, which
  # the clean-up removes: a program the road leaves running is killed and
  # does not remove its own.
  export TMPDIR="$tmp/tmp"
  mkdir -p "$TMPDIR"
  export XDG_DATA_HOME="$tmp/xdg" ZV_RUN_DATA_DIR="$tmp/cluster" ZV_SKIP_SETUP=1 ZV_SKIP_BUILD=1 \
         ZV_BUILD_DIR="$bin" ZV_DEMO_USERS_PASSWORD="demo-Pass7" \
         ZV_LOG_MESSAGE_BOXES="$tmp/boxes.log" ZV_LOG_MENU="$tmp/menu.log"
  trap road_cleanup EXIT
}

# The accessibility bus on the road's session bus: the program publishes
# its windows, menus, buttons, fields and cells there (Qt does so on its
# own once the bus is there and QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set),
# and ui.py finds them by role and name.
road_a11y_bus() {
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  local i
  for ((i = 0; i < waitPolls * 5; i++)); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# ui.py: what the program shows, found by role and name (see its help).
ui() { /usr/bin/python3 "$src/tests/zvapp/ui.py" "$@"; }

# "xdotool mousemove --sync" waits some 15 s when the pointer is already
# where it is sent: a road clicking a place it computed (inside a canvas or
# a web page) nudges the pointer aside first. ui.py sees to its own clicks.
nudge() { xdotool mousemove_relative -- 1 1 >/dev/null 2>&1 || true; }

# The titles of the program's message boxes (as ui.py's close-boxes knows them).
boxTitles='^(Ошибка|Внимание|Информация|Вопрос|Подтверждение|Предупреждение)$'

pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)"
pid=""
wid=""
main=""
mainTitle="."

road_pg() {  # pg_ctl arguments, as the cluster's owner
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$tmp/cluster/data" "$@"
  else
    "$pgbin/pg_ctl" -D "$tmp/cluster/data" "$@"
  fi
}

road_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  local other
  for other in "${userPid[@]}"; do
    [ -n "$other" ] && kill "$other" 2>/dev/null || true
  done
  # The program's output and logs stay beside the screenshots.
  local name; name="$(basename "$tmp" | cut -d. -f1)"
  for f in app.log boxes.log menu.log; do
    [ -f "$tmp/$f" ] && cp "$tmp/$f" "$shots/$name-$f" 2>/dev/null || true
  done
  road_pg -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}

sql() { psql -h "$tmp/cluster/run" -d zv_demo -tAc "$1"; }

# Waits up to $3 seconds (raised to the road's deadline) until the query
# $1 gives $2.
sqlGives() { [ "$(sql "$1")" = "$2" ]; }
waitSql() {  # query, expected, seconds
  waitUntil "$3" sqlGives "$1" "$2"
}

# The place of a table cell on the screen, from the bus: "x y width height",
# once the cell is laid out (within 20 s).
cellBox() {  # window pattern, table name, row, column
  ZV_UI_DIR="$src/tests/zvapp" /usr/bin/python3 - "$@" <<'PY'
import os, sys, time
sys.path.insert(0, os.environ["ZV_UI_DIR"])
import pyatspi
import ui
pattern, name, row, col = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
deadline = time.monotonic() + 20
while True:
    for w in ui.top_windows(pattern):
        for a in ui.walk(w):
            if ui.role_of(a) == "table" and ui.name_of(a) == name:
                e = a.queryTable().getAccessibleAt(row, col).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if e.width > 0:
                    print(e.x, e.y, e.width, e.height)
                    sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit("no cell %d,%d of the table %r in %r" % (row, col, name, pattern))
    time.sleep(0.2)
PY
}

# Whether the element number $2 (from 1) of the group $1 (a menu bar, a
# kind of entry) is in this run's parts, the road's arguments in
# walkParts: "all", a group ("Склад"), or a group's range ("Склад:3-5",
# "Склад:7-" to the end).
inParts() {  # group, number
  local part group range from to
  for part in "${walkParts[@]}"; do
    [ "$part" = all ] && return 0
    group="${part%%:*}"
    [ "$group" = "$1" ] || continue
    [ "$part" = "$group" ] && return 0
    range="${part#*:}"
    from="${range%%-*}"; to="${range#*-}"
    [ -n "$to" ] || to=1000000
    [ "$2" -ge "$from" ] && [ "$2" -le "$to" ] && return 0
  done
  return 1
}

# Waits up to $2 seconds (raised to the road's deadline) until the query $1
# answers $3; prints the last answer when it never does.
waitAnswer() {  # query, seconds, expected
  local i got=""
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    got="$(sql "$1")"
    [ "$got" = "$3" ] && return 0
    sleep 0.25
  done
  echo "$got"
  return 1
}

# Waits up to $2 seconds (raised to the road's deadline) until the command
# ($3...) prints $1.
waitFor() {  # expected, seconds, command...
  local want="$1" secs="$2" i
  shift 2
  for ((i = 0; i < $(waitTicks "$secs"); i++)); do
    [ "$("$@" 2>/dev/null)" = "$want" ] && return 0
    sleep 0.25
  done
  return 1
}

# The rows of the list titled $1; the first column of a window's tree or
# table, each text followed by a comma.
rowCount() { ui row-count -w "^$1\$" ТаблицаСправочника -t 10 2>/dev/null; }
treeColumn() { ui cells -w "$1" "$2" -t 10 2>/dev/null | cut -f1 | tr '\n' ','; }
# The row (from 0) of a tree or table whose first cell is $3; nothing when
# there is none.
rowOf() {  # window, table, text
  local r
  r="$(ui cells -w "$1" "$2" -t 20 | cut -f1 | grep -nxF "$3" | head -n1 | cut -d: -f1)"
  [ -n "$r" ] && echo $((r - 1))
}
# Presses a command of the list $1 and waits for the dialog titled $3.
dialogOf() {  # list title, command, dialog title
  ui press -w "^$1\$" "$2" || fail "no command $2 on the list $1"
  ui wait-window "^$3\$" -t 30 >/dev/null || fail "no dialog $3: $(windows)"
}
# Presses a dialog's button and waits until the dialog is gone.
closeDialog() {  # dialog title pattern, button
  ui press -w "$1" "$2" || fail "no button $2 in the dialog $1"
  ui wait-gone "$1" -t 20 || fail "the dialog $1 stays open after $2"
}

# "Создать классификатор" on the classifier record form $form, the question
# of the main information structure answered "Да" (its screenshot taken as
# $1 when given); sets asked when the question came. Waits for the
# creation's message or an error box (the caller judges which).
createClassifier() {  # [screenshot of the question]
  local i
  boxes0="$(boxCount)"
  asked=""
  ui press -w "$form" "Создать классификатор" || fail "no button Создать классификатор on the record"
  for ((i = 0; i < 240; i++)); do
    grep -q "Классификатор успешно создан" "$tmp/boxes.log" 2>/dev/null && break
    [ -n "$(errorBoxesSince "$boxes0")" ] && break
    if [ -z "$asked" ] && grep -q "основную информационную структуру" "$tmp/boxes.log" 2>/dev/null; then
      asked=1
      ui wait-window "^Внимание$" -t 10 >/dev/null
      [ -n "${1:-}" ] && shot "$1"
      ui press -w "^Внимание$" Да || fail "no button Да on the question of the main information structure"
    fi
    sleep 0.25
  done
}

# The rows the table named $lines shows in the window $form (the road's
# record form and its lines), and a wait until it shows $1 of them.
rowsShown() { ui row-count -w "$form" "$lines" -t 5 2>/dev/null; }
rowsAre() { [ "$(rowsShown)" = "$1" ]; }
waitRows() { waitUntil 0 rowsAre "$1"; }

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
# Cyrillic letters when it types them on a busy Xvfb. The keys go once the
# clipboard gives the text back (xclip serves it from a process of its own).
clipboardHolds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
pasteText() {
  printf '%s' "$1" | xclip -selection clipboard -i
  waitUntil "$roadWait" clipboardHolds "$1" || { echo "pasteText: the clipboard does not hold the text" >&2; return 1; }
  xdotool key ctrl+v
}

# Opens a menu element of the main window: "Справочники" "Склады"
# (the bar's title, then each item), each clicked where it is shown.
menu() { ui menu -w "$mainTitle" "$@"; }

# The position of a menu element in the menu the program built (its log):
# "barIndex itemIndex", nothing when there is no such element.
menuIndex() {  # bar title, element
  local bars n b=-1 i
  mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
  for n in "${!bars[@]}"; do [ "${bars[$n]}" = "$1" ] && b=$n; done
  i="$(awk -F'\t' -v m="$1" -v e="$2" '$1 == "item" && $2 == m && NF == 3 && $3 != "-" { if ($3 == e) { print k + 0; exit } k++ }' "$tmp/menu.log")"
  [ "$b" -ge 0 ] && [ -n "$i" ] && echo "$b $i"
}

visibleWindowId() {  # name pattern; sets wid
  wid="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
  [ -n "$wid" ]
}
waitWindow() {  # name pattern, seconds (raised to the road's deadline); sets wid
  waitUntil "$2" visibleWindowId "$1"
}

# Closes the windows titled by the pattern as their title bar's close
# button would (the screen has no window manager to draw one), and waits
# until they are gone.
closeWindow() { ui close "$1" -t 15; }

# The X windows shown: a menu or a list that pops up is a window of its own
# (and the bus does not publish every one), so its coming is seen here.
xWindowCount() { xdotool search --onlyvisible --class '.' 2>/dev/null | sort -u | wc -l; }
moreWindowsThan() { [ "$(xWindowCount)" -gt "$1" ]; }
# Waits until more X windows show than $1 (the count before a click that
# opens a menu): the keys for the menu go once it is there.
waitPopup() {  # windows before
  waitUntil "$roadWait" moreWindowsThan "$1"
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

# A road's error boxes and windows: none since the road began (where: what
# the road was doing).
noErrorBox() {  # where
  noErrorWindow "$1"
  [ -z "$(errorBoxesSince 0)" ] || fail "$1: error boxes: $(errorBoxesSince 0)"
  return 0
}

# The file dialog titled $1: the path put into "Имя файла:", Return.
fileDialog() {  # title pattern, path
  ui wait-window "$1" -t 20 >/dev/null || fail "no file dialog $1: $(windows)"
  ui set-text -w "$1" -r text "Имя файла:" "$2" || fail "no file name field in the dialog $1"
  ui focus -w "$1" -r text "Имя файла:" || fail "the file name field takes no keys"
  xdotool key Return
  ui wait-gone "$1" -t 20 || fail "the file dialog $1 stayed open"
}

# The desktop's program for files of the given types: a stub that writes
# each path it is given into $tmp/opened.txt (opened counts them).
viewerStub() {  # MIME type...
  local type n=0 defaults='[Default Applications]\n'
  mkdir -p "$XDG_DATA_HOME/applications" "$tmp/stub"
  cat > "$tmp/stub/viewer" <<STUB
#!/bin/sh
printf '%s\n' "\$1" >> "$tmp/opened.txt"
STUB
  chmod 755 "$tmp/stub/viewer"
  for type in "$@"; do
    n=$((n + 1))
    printf '[Desktop Entry]\nType=Application\nName=Viewer stub %d\nExec=%s %%f\nMimeType=%s;\n' \
      "$n" "$tmp/stub/viewer" "$type" > "$XDG_DATA_HOME/applications/zvstub$n.desktop"
    defaults="$defaults$type=zvstub$n.desktop\n"
  done
  printf "$defaults" > "$XDG_DATA_HOME/applications/defaults.list"
}
opened() { wc -l < "$tmp/opened.txt" 2>/dev/null || echo 0; }
sheetType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet
documentType=application/vnd.openxmlformats-officedocument.wordprocessingml.document

# The desktop's PDF viewer: the stub.
pdfViewerStub() { viewerStub application/pdf; }

# Answers the message boxes that are open with their accepting button
# ("ОК", "Да"), at most $1.
# The report page's "PDF": saved where the file dialog is told, then opened
# from the question that follows (by the viewer stub, see pdfViewerStub).
# The road's own fail() reports what is missing.
reportPdf() {  # page window, path, user
  local i
  ui press -w "$1" PDF || fail "$3: no button PDF"
  fileDialog "^Экспорт отчетов в Pdf$" "$2"
  for ((i = 0; i < waitPolls; i++)); do
    [ -s "$2" ] && break
    sleep 0.25
  done
  [ -s "$2" ] || fail "$3: no PDF written at $2"
  ui wait-window "^(Вопрос|Внимание)$" -t 10 >/dev/null || fail "$3: no question to open the PDF: $(windows)"
  ui press -w "^(Вопрос|Внимание)$" "Открыть файл" || fail "$3: no button Открыть файл in the question"
  for ((i = 0; i < waitPolls; i++)); do
    grep -qx "$2" "$tmp/opened.txt" 2>/dev/null && break
    sleep 0.25
  done
  grep -qx "$2" "$tmp/opened.txt" 2>/dev/null || fail "$3: the PDF was not opened by its program"
}

closeBoxes() { ui close-boxes --most "${1:-5}" -t 10 >/dev/null || true; }

# Waits until the field $2 of the window $1 (the one `ui focus` gives the
# keys) holds $3 characters, within the road's deadline. Typed keys pass the
# accessibility bus's key listeners before the field gets them; a click, or
# a focus given through the bus, does not, and comes before the last keys
# when the bus is slow. A password entry's length is on the bus, its text
# is not.
typedInto() {  # window pattern, field name, characters
  ui entry -w "$1" "$2" --chars "$3" >/dev/null
}

# Whether the login window's user field shows $1.
loginFieldHolds() { [ "$(ui text -w "^Вход в комплекс$" ПолеВводаЛогина -p 2 2>/dev/null)" = "$1" ]; }

# Starts the program and logs in as $1 (with the password $2, the demo
# password when none is given); sets main to the main window's X id and
# mainTitle to a pattern of its title. The login field is preselected with
# the last user: it is cleared and typed anew.
startAndLogin() {
  local user="$1" password="${2:-demo-Pass7}"
  : > "$tmp/menu.log"
  loginBoxes="$(boxCount)"
  bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
  pid=$!
  # Of two programs at once ui.py looks at the one started here (run.sh
  # becomes the program: its process id is the program's).
  [ "${roadTwoUsers:-0}" = 1 ] && export ZV_UI_PID="$pid"
  ui wait-window "^Вход в комплекс$" -t 120 >/dev/null || return 1
  # The demo database is there now and the project's settings are read
  # after the login: a road may change them here (beforeLogin, a command).
  if [ -n "${beforeLogin:-}" ]; then $beforeLogin || return 1; fi
  shot "road-$user-login"
  ui focus -w "^Вход в комплекс$" ПолеВводаПароля || return 1
  xdotool type --delay 30 "$password"
  # All of it in the password field before the focus moves on.
  typedInto "^Вход в комплекс$" ПолеВводаПароля "${#password}" || return 1
  ui focus -w "^Вход в комплекс$" ПолеВводаЛогина || return 1
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$user"
  # The whole name in the field before Войти is clicked.
  waitUntil "$roadWait" loginFieldHolds "$user" || return 1
  loginClickAt=$(date +%s%N)
  ui press -w "^Вход в комплекс$" -t 10 Войти || return 1
  mainTitle="пользователь - $user\$"
  ui wait-window "$mainTitle" -t 90 >/dev/null || return 1
  waitWindow "$mainTitle" 30 || return 1
  main=$wid
  waitMenuBar 60 || return 1
  ui find -w "$mainTitle" -r "menu bar" -t 30 >/dev/null || return 1
  return 0
}

# ---- two users at once -------------------------------------------------------
# A road with two users' programs side by side on one database starts each
# with startUser and turns to one with useUser: ui.py then looks only at
# that program's windows (ZV_UI_PID: the titles of their forms are the
# same), and pid and mainTitle are that program's. Both programs log their
# boxes into $tmp/boxes.log.
declare -A userPid=() userTitle=()
startUser() {  # user
  roadTwoUsers=1
  startAndLogin "$1" || return 1
  userPid[$1]="$pid"
  userTitle[$1]="$mainTitle"
}
useUser() {  # user
  pid="${userPid[$1]:-}"
  mainTitle="${userTitle[$1]:-}"
  export ZV_UI_PID="$pid"
}
# Ends the program of the user as stopProgram does (exitStatus set).
stopUser() {  # user
  useUser "$1"
  stopProgram
  userPid[$1]=""
}

# The main window shows before its menu bar is built: waits until the
# program has logged its menu (a loaded machine takes seconds for it).
menuLogged() { grep -q $'^bar\t' "$tmp/menu.log" 2>/dev/null; }
waitMenuBar() {  # seconds (raised to the road's deadline)
  waitUntil "$1" menuLogged
}

# Ends the program through "Файл" → "Завершение работы" and the question
# (a screenshot of the question goes to $1 when given). Sets exitStatus to
# the program's exit status, or to "killed" when it did not end by itself
# within the road's deadline.
exitStatus=""
stopProgram() {
  exitStatus=""
  alive || { pid=""; return 0; }
  closeBoxes 5
  if ui menu -w "$mainTitle" -t 20 "Файл" "Завершение работы" \
     && ui wait-window "^Внимание$" -t 20 >/dev/null; then
    [ -n "${1:-}" ] && shot "$1"
    # "Да (10)": the question answers itself when its count runs out.
    ui press -w "^Внимание$" -t 10 "~^Да( \\([0-9]+\\))?$" || true
  fi
  local i
  for ((i = 0; i < waitPolls; i++)); do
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

# Chooses a group in the groups tree of a hierarchical list window (the
# goods): the tree's root opened (Right on its row, once the click made it
# the tree's selected row and gave the tree the keys), then the group's row
# clicked, so that the list shows that group's rows.
# The row (from 0) whose first cell is $2 in the n-th tree ($3, from 0) of
# the windows titled $1, once the tree shows it (within the road's
# deadline).
treeRowOf() {  # window pattern, name [, tree index]
  local i row
  for ((i = 0; i < waitPolls; i++)); do
    row="$(ui cells -w "$1" -r tree -i "${3:-0}" -t 5 2>/dev/null | awk -F'\t' -v t="$2" '$1 == t { print NR - 1; exit }')"
    [ -n "$row" ] && { echo "$row"; return 0; }
    sleep 0.25
  done
  return 1
}
chooseTreeGroup() {  # window pattern, root caption, group name
  local name row
  for name in "$2" "$3"; do
    row="$(treeRowOf "$1" "$name")" || return 1
    # The click ends once the row is the view's current one in the active
    # window (a tree whose selection is by cell lists no selected rows, and
    # Qt's tree reports no focus of its own): the key goes to it.
    ui click-cell -w "$1" -r tree "$row" 0 || return 1
    [ "$name" = "$2" ] && xdotool key Right
  done
  return 0
}

# Opens the menu element at a position of menuIndex ("barIndex itemIndex",
# items counted without separators): its names are read back from the
# program's menu log and the element is clicked by name.
openMenuItem() {
  local bars bar item nth
  mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
  bar="${bars[$1]:-}"
  [ -n "$bar" ] || { echo "openMenuItem: no bar menu $1" >&2; return 1; }
  IFS=$'\t' read -r item nth < <(awk -F'\t' -v m="$bar" -v want="$2" '
      $1 == "item" && $2 == m && NF == 3 && $3 != "-" {
        if (k == want) { print $3 "\t" (seen[$3] + 0); exit }
        seen[$3]++; k++ }' "$tmp/menu.log")
  [ -n "$item" ] || { echo "openMenuItem: no item $2 in $bar" >&2; return 1; }
  ui menu -w "$mainTitle" -i "$nth" "$bar" "$item"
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
    if visibleWindows | grepAll -x "$w"; then
      echo "$w"
      return 0
    fi
  done
}

# Waits up to $2 seconds (raised to the road's deadline) for a window not in
# file $1 or a box after line $3.
waitForReaction() {
  local i n w
  n="$(waitTicks "$2")"
  for ((i = 0; i < n; i++)); do
    alive || return 2
    w="$(newWindow "$1")"
    if [ -n "$w" ]; then wid=$w; return 0; fi
    [ "$(boxCount)" -gt "$3" ] && { wid=""; return 0; }
    sleep 0.25
  done
  return 1
}

# Answers every open box with its refusing button ("Нет", "Отмена").
closeBoxesNo() { ui close-boxes --no --most 5 -t 10 >/dev/null || true; }

# Waits until no window titled by the pattern $1 shows, answering with its
# refusing button a question the closing asks ("Сохранить изменения?"), for
# up to $2 seconds (raised to the road's deadline).
boxShown() { xdotool search --onlyvisible --name "$boxTitles" >/dev/null 2>&1; }
windowGone() { ui wait-gone "$1" -p 0.1 >/dev/null 2>&1; }
waitClosed() {  # window pattern, seconds
  local i n
  n="$(waitTicks "${2:-0}")"
  for ((i = 0; i < n; i++)); do
    windowGone "$1" && return 0
    boxShown && closeBoxesNo
    sleep 0.25
  done
  return 1
}

# Closes the windows titled by the pattern as closeWindow does, answering
# with its refusing button a question their closing asks. A box that was
# open before (a notice the road left) keeps the window from closing: once
# it is answered and the window still shows, the window is closed again.
closeAnswering() {  # window pattern
  ui close "$1" -p 0.5 >/dev/null 2>&1 && return 0
  local i n
  n="$(waitTicks 0)"
  for ((i = 0; i < n; i++)); do
    windowGone "$1" && return 0
    if boxShown; then
      closeBoxesNo
      ui wait-gone "$1" -p 1 >/dev/null 2>&1 && return 0
      if ! boxShown && ui close "$1" -p 0.5 >/dev/null 2>&1; then return 0; fi
    fi
    sleep 0.25
  done
  return 1
}

# Which of two places a bar's command is in: on the bar itself ($2 showing),
# or, in a window too narrow for the bar, behind its extension button (the
# first unnamed push button). Waits until one of the two shows; succeeds
# when it is the command itself.
commandOnBar() {  # window pattern, command
  local name
  name="$(printf '%s' "$2" | sed 's/[][\\.^$*+?(){}|]/\\&/g')"
  ui state -w "$1" -r "push button" "~^($name|)\$" showing >/dev/null 2>&1 || return 1
  ui state -w "$1" -r "push button" "$2" showing -p 2 >/dev/null 2>&1
}

# Closes every visible window not in the list file $1 (Escape on each,
# newest first; a question it raises answered by its escape button).
closeWindowsSince() {
  local round w i
  for ((round = 0; round < 6; round++)); do
    alive || return 0
    w="$(visibleWindows | comm -13 "$1" - | tail -n1)"
    [ -n "$w" ] || return 0
    focusWindow "$w"
    xdotool key Escape
    # Closed, or a question asked: a window that takes no Escape is tried
    # again in the next round.
    for ((i = 0; i < 20; i++)); do
      visibleWindows | grepAll -x "$w" || break
      xdotool search --onlyvisible --name "$boxTitles" >/dev/null 2>&1 && break
      sleep 0.25
    done
    closeBoxesNo
  done
}

# ---- the pages of the web views ---------------------------------------------------
# A road that looks into a web page calls road_web_pages before the program
# starts: the page is asked through the web engine's debugging port
# (tests/zvapp/webpage.py) what it shows and where its elements are.
webPort=""
road_web_pages() {
  webPort="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  export QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$webPort"
}
# The value of a script expression in the page whose address contains $1
# (nothing when there is no such page yet).
pageEval() { /usr/bin/python3 "$src/tests/zvapp/webpage.py" eval "$webPort" "$1" "$2"; }
# Waits until the expression $2 is true in the page $1; $3 says what for.
waitPage() {  # page address part, expression, what
  local i n
  n="$(waitTicks 40)"
  for ((i = 0; i < n; i++)); do
    [ "$(pageEval "$1" "Boolean($2)")" = true ] && return 0
    sleep 0.25
  done
  fail "$3 (the page $1 within $((n / 4)) s)"
}
# The place of the web view of the window $1 on the screen, from the bus:
# "x y" of its top left corner (its window raised and given the keys). Of
# several views the one of the size $2 ("width height", the page's own).
viewPlace() { /usr/bin/python3 "$src/tests/zvapp/webpage.py" view "$1" "$2"; }
# A real click on the element $2 (a selector) of the page $1 in the window
# $3: the page scrolls it into view and tells its place in the view, the
# bus the view's place on the screen.
pageClick() {  # page address part, selector, window pattern
  local at vx vy
  at="$(pageEval "$1" "(function () { var e = document.querySelector('$2'); if (!e) return '';
      e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect();
      return Math.round(r.left + Math.min(r.width / 2, 40)) + ' ' + Math.round(r.top + r.height / 2)
        + ' ' + window.innerWidth + ' ' + window.innerHeight; })()")"
  [ -n "$at" ] || fail "no element $2 in the page $1"
  set -- "$1" "$2" "$3" $at
  read -r vx vy <<<"$(viewPlace "$3" "$6 $7")" || fail "no web view in the window $3"
  [ -n "${vy:-}" ] || fail "no place of the web view in the window $3"
  nudge
  xdotool mousemove --sync "$((vx + $4))" "$((vy + $5))" click 1
}

# "Сервис → Обмен данными": the exchange journal (window $J) with its list.
J="обмена данными"
openJournal() {
  menu "Сервис" "Обмен данными" || fail "no menu element Сервис → Обмен данными"
  ui wait-window "$J" -t 30 >/dev/null || fail "no journal window: $(windows)"
  ui find -w "$J" ТаблицаСправочника -t 30 >/dev/null || fail "the journal shows no list"
}

# The protocol field of the export window $W: its text typed (pasted), and
# the first match of the list that opens taken with Down and Return (the
# list takes the keys once it shows: the field loses the focus); a single
# match may be taken at once, without the list.
chooseProtocol() {  # typed start, the protocol's name
  ui focus -w "$W" "Протокол обмена" || fail "no protocol field"
  xdotool key ctrl+a BackSpace
  pasteText "$1"
  local i
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(ui text -w "$W" -r text "Протокол обмена" -t 5)" = "$2" ] && return 0
    if ui state -w "$W" -r text "Протокол обмена" '!focused' -p 0.2 2>/dev/null; then
      xdotool key Down Return
    fi
    sleep 0.25
  done
  [ "$(ui text -w "$W" -r text "Протокол обмена" -t 5)" = "$2" ] || fail "the protocol field does not hold \"$2\""
}

# The exchange journal (window $J), "Добавить", the operation $1 ($2 Down
# keys from the first) and one more window titled $1 (a window of that
# title may be open already). With $choiceShot set the choice is
# photographed as "$choiceShot-$2".
operation() {  # operation, its place in the choice
  local before k c="^Выберите операцию$"
  before="$(ui windows | grep -cx "$1")"
  ui press -w "$J" Добавить || fail "no command Добавить on the journal"
  ui wait-window "$c" -t 20 >/dev/null || fail "no operation choice: $(windows)"
  ui focus -w "$c" -r "combo box" - || fail "no operation list in the choice"
  for ((k = 0; k < $2; k++)); do xdotool key Down; done
  ui find -w "$c" -r "combo box" "$1" -t 10 >/dev/null || fail "the operation \"$1\" is not chosen"
  [ -n "${choiceShot:-}" ] && shot "$choiceShot-$2"
  ui press -w "$c" OK || fail "no button OK in the operation choice"
  for ((k = 0; k < waitPolls; k++)); do
    [ "$(ui windows | grep -cx "$1")" -gt "$before" ] && return 0
    sleep 0.25
  done
  fail "no window \"$1\": $(windows) $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
}

# The newest window titled $2: a window that refused its file stays open
# under the same title, and the program's windows are on the bus in the
# order they were made. "press NAME" clicks its element of that name,
# "text" prints the text of its first field (the file).
newest() {  # press|text, title pattern[, element name]
  ZV_UI_DIR="$src/tests/zvapp" /usr/bin/python3 - "$@" <<'PY'
import os, sys, time
sys.path.insert(0, os.environ["ZV_UI_DIR"])
import pyatspi
import ui
what, pattern = sys.argv[1], sys.argv[2]
name = sys.argv[3] if len(sys.argv) > 3 else None
deadline = time.monotonic() + 20
while True:
    wins = ui.top_windows(pattern)
    if wins:
        for a in ui.walk(wins[-1]):
            if what == "text" and ui.role_of(a) == "text":
                print(ui.text_of(a))
                sys.exit(0)
            if what == "press" and ui.name_of(a) == name and ui.has_place(a) \
                    and ui.has_state(a, pyatspi.STATE_ENABLED) and ui.has_state(a, pyatspi.STATE_SHOWING):
                ui.press(a)
                sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit("no %s in the newest window %r (windows: %s)"
                 % (name or "field", pattern, ", ".join(ui.name_of(w) for w in ui.top_windows())))
    time.sleep(0.2)
PY
}

# Presses $1 in the newest window titled $2 and waits for a new message box;
# its text (the boxes' log lines since) goes to $boxText.
pressAndWait() {  # element, window title pattern
  local before i
  before="$(boxCount)"
  nudge
  newest press "$2" "$1" || fail "no \"$1\" in the window"
  for ((i = 0; i < 240; i++)); do
    [ "$(boxCount)" -gt "$before" ] && break
    sleep 0.25
  done
  boxText="$(tail -n +"$((before + 1))" "$tmp/boxes.log" 2>/dev/null | tr '\t\n' ' ;')"
}

# The exchange's import window ($importWindow): its "..." and the file's
# path in the file dialog, which the window then holds.
importWindow="^Загрузка данных$"
pickFile() {  # path
  nudge
  newest press "$importWindow" "..." || fail "no file button in the import window"
  fileDialog "^Выберите путь к файлу$" "$1"
  [ "$(newest text "$importWindow")" = "$1" ] \
    || fail "the import window does not hold the file $1: $(newest text "$importWindow")"
}

# The order roads: a one-shot trap that ends the session writing the first
# order line; the order З-0001 opened from "Склад → Заказы" (form: its
# title), then its number typed on and a line's quantity set.
trapOrderLineSession() {
  sql "CREATE SEQUENCE s_content.zvroad_end_session_seq;
     CREATE FUNCTION s_content.zvroad_end_session() RETURNS trigger LANGUAGE plpgsql AS \$\$ BEGIN
       IF nextval('s_content.zvroad_end_session_seq') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;
       RETURN NEW; END \$\$;
     CREATE TRIGGER zvroad_end_session BEFORE INSERT OR UPDATE ON s_content.part_order_lines
       FOR EACH ROW EXECUTE FUNCTION s_content.zvroad_end_session();" >/dev/null \
    || fail "the trap on the order's lines could not be made"
}
titleMarked() { windows | tr '|' '\n' | grep -F "$form" | grepAll -F "*"; }
titleUnmarked() { ! titleMarked; }
openFirstOrder() {  # [lock rows query]
  menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
  ui wait-window "^Заказы покупателей$" -t 30 >/dev/null || fail "the orders list did not open"
  [ "$(ui cell -w "^Заказы покупателей$" 0 0 ТаблицаСправочника -t 30)" = "З-0001" ] || fail "row 0 of the orders is not З-0001"
  ui click-cell -w "^Заказы покупателей$" 0 0 ТаблицаСправочника || fail "no row 0 in the orders"
  xdotool key Return
  form="З-0001"
  ui wait-window "$form" -t 30 >/dev/null || fail "З-0001 did not open: $(windows)"
  if [ -n "${1:-}" ]; then
    waitSql "$1" 1 30 || fail "the opened order holds no lock row: $(sql "$1")"
  fi
}
typeOnOrder() {  # number suffix, line row, quantity
  ui focus -w "$form" baseFieldFrame_Номер || fail "no field Номер on the order"
  xdotool key End
  xdotool type --delay 80 "$1"
  xdotool key Tab
  form="З-0001$1"
  waitUntil 10 titleMarked || fail "the typed number gives the title no '*': $(windows)"
  ui click-cell -w "$form" "$2" 2 "$lines" --double || fail "no quantity cell in the order's line $2"
  xdotool key ctrl+a
  xdotool type --delay 60 "$3"
  xdotool key Tab
}
