#!/usr/bin/env bash
# The web field editors in the desktop program on a real X screen. As the
# administrator: "Справочники → Размерности" opens the list, the record
# "Метры" opens with its script in the code editor, its description (with
# a table) in the HTML editor and its meta query beside "Выбрать"
# (screenshots); "Выбрать" opens the query constructor on that query, whose
# extended text comes back into the field; a line typed at the start of the
# script and the new query are saved (psql). As the
# storekeeper, who reads "Размерности": the same record opens with the
# script shown. The program logs no failure of the editors' page waits.
# Screenshots go to <build>/test-screenshots (web-field-editors-*). Runs
# itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue webfieldeditors "$@"
fail() { road_fail web-field-editors "$@"; }
script() { sql "SELECT script FROM s_content.dict_measurements WHERE id = 1"; }
editorFailures() { grep -E "(CodeEditorFieldEdit|RichHtmlFieldEdit)::(the page load|a page script) ended" "$tmp/app.log" | head -n 3; }

# ---- the pages of the web views -----------------------------------------------
# The page's content is not on the accessibility bus (the web view is one
# element there): the road asks the page itself through the web engine's
# debugging port (the program's pages are listed there with their address)
# what it shows and where its elements are.
webPort="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$webPort"
pagePy="$(cat <<'PY'
import base64, json, os, socket, struct, sys, urllib.request

def recv_exact(s, n):
    out = b""
    while len(out) < n:
        chunk = s.recv(n - len(out))
        if not chunk:
            raise EOFError
        out += chunk
    return out

def evaluate(page, expression):
    hostport, path = page["webSocketDebuggerUrl"][5:].split("/", 1)
    host, wsport = hostport.split(":")
    s = socket.create_connection((host, int(wsport)), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, hostport, key)).encode())
    head = b""
    while b"\r\n\r\n" not in head:
        head += recv_exact(s, 1)
    data = json.dumps({"id": 1, "method": "Runtime.evaluate",
                       "params": {"expression": expression, "returnByValue": True}}).encode()
    mask = os.urandom(4)
    n = len(data)
    frame = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
    s.sendall(frame + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
    while True:
        message = b""
        while True:
            b0, b1 = recv_exact(s, 2)
            size = b1 & 0x7f
            if size == 126:
                size = struct.unpack(">H", recv_exact(s, 2))[0]
            elif size == 127:
                size = struct.unpack(">Q", recv_exact(s, 8))[0]
            message += recv_exact(s, size)
            if b0 & 0x80:
                break
        answer = json.loads(message.decode())
        if answer.get("id") == 1:
            return answer.get("result", {}).get("result", {}).get("value")

def page_of(port, address):
    """The shown page of that address: a closed form's page may linger
    hidden beside the page of the form shown now."""
    with urllib.request.urlopen("http://127.0.0.1:%s/json" % port, timeout=5) as r:
        pages = [p for p in json.load(r) if p.get("type") == "page" and address in p.get("url", "")]
    shown = [p for p in pages if evaluate(p, "document.visibilityState") == "visible"]
    return (shown or pages or [None])[0]

try:
    page = page_of(sys.argv[1], sys.argv[2])
    value = evaluate(page, sys.argv[3]) if page else None
except Exception:
    value = None
print("" if value is None else value if isinstance(value, str) else json.dumps(value, ensure_ascii=False))
PY
)"
# The value of a script expression in the page whose address contains $1
# (nothing when there is no such page yet).
pageEval() { /usr/bin/python3 -c "$pagePy" "$webPort" "$1" "$2"; }
# Waits until the expression $2 is true in the page $1; $3 says what for.
waitPage() {  # page address part, expression, what
  local i
  for ((i = 0; i < 160; i++)); do
    [ "$(pageEval "$1" "Boolean($2)")" = true ] && return 0
    sleep 0.25
  done
  fail "$3 (the page $1 within 40 s)"
}
# The place of the web view of the window $1 on the screen, from the bus:
# "x y" of its top left corner (its window raised and given the keys). Of
# several views the one of the size $2 ("width height", the page's own).
viewPlace() {  # window pattern, size
  ZV_UI_DIR="$src/tests/zvapp" /usr/bin/python3 - "$1" "$2" <<'PY'
import os, sys, time
sys.path.insert(0, os.environ["ZV_UI_DIR"])
import pyatspi
import ui
size = tuple(int(v) for v in sys.argv[2].split())
deadline = time.monotonic() + 20
while True:
    views = []
    for w in ui.top_windows(sys.argv[1]):
        for a in ui.walk(w):
            # The page's root has no place of its own: the view around it has.
            view = a.parent if ui.role_of(a) == "document web" else None
            if view is not None and ui.has_place(view):
                views.append((view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS), view))
    if views:
        fitting = [v for v in views if (v[0].width, v[0].height) == size] or views
        ui.activate_window(fitting[0][1], always_raise=True)
        print(fitting[0][0].x, fitting[0][0].y)
        sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit("no web view in the window %r" % sys.argv[1])
    time.sleep(0.2)
PY
}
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
openRecord() {  # user tag
  ui menu-items -w "$mainTitle" Справочники | grep -qx "Размерности" \
    || fail "$1: no \"Справочники → Размерности\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  menu "Справочники" "Размерности" || fail "$1: no menu element Справочники → Размерности"
  ui wait-window "^Размерности$" -t 20 >/dev/null || fail "$1: the measurements did not open: $(windows)"
  row="$(ui cells -w "^Размерности$" ТаблицаСправочника -t 30 | awk -F'\t' '$1 == "Метры" { print NR - 1; exit }')"
  [ -n "$row" ] || fail "$1: the measurements list has no Метры"
  shot "web-field-editors-$1-list"
  ui click-cell -w "^Размерности$" "$row" 0 ТаблицаСправочника || fail "$1: no row of Метры"
  xdotool key Return
  form="Метры"
  ui wait-window "$form" -t 30 >/dev/null || fail "$1: the record did not open: $(windows)"
  # The pages load their editors: the script shown in the code editor, the
  # description's table in the HTML editor.
  waitPage scripteditor "typeof editor == 'object' && editor.getValue().indexOf('getFieldEditParts') >= 0" \
    "$1: the code editor does not show the record's script"
  waitPage htmleditor "document.querySelector('iframe') && document.querySelector('iframe').contentDocument.querySelector('table')" \
    "$1: the HTML editor does not show the description's table"
  shot "web-field-editors-$1-record"
  [ -n "$(errorBoxesSince 0)" ] && fail "$1: error boxes: $(errorBoxText 0)"
  [ -z "$(editorFailures)" ] || fail "$1: an editor's wait failed: $(editorFailures)"
}

startAndLogin admin || fail "no login or main window"
before="$(script)"
case "$before" in *getFieldEditParts*) ;; *) fail "the demo record holds no script before the road" ;; esac
for lib in libcodeeditorfieldedit.so librichhtmlfieldedit.so libmetaquerytextfieldedit.so; do
  grep -q "$lib" "$tmp/app.log" || fail "the plug-in $lib was not loaded"
done
openRecord admin

# "Выбрать" beside the meta query opens the query constructor with the
# field's query; the query extended there and "Принять" bring the new text
# back into the field.
query() { sql "SELECT objects_query FROM s_content.dict_measurements WHERE id = 1"; }
queryBefore="$(query)"
[ -n "$queryBefore" ] || fail "the demo record holds no meta query before the road"
ui press -w "$form" Выбрать || fail "no button Выбрать beside the meta query"
Q="^Конструктор запроса$"
ui wait-window "$Q" -t 30 >/dev/null || fail "\"Выбрать\" opened no query constructor: $(windows)"
waitPage queryMaster "document.getElementById('query').value != ''" "the constructor shows no query"
shot "web-field-editors-admin-constructor"
# The page's elements are clicked where the page places them (pageClick).
pageClick queryMaster "#query" "$Q"
waitPage queryMaster "document.activeElement && document.activeElement.id == 'query'" "the query's text takes no keys"
xdotool key ctrl+End
pasteText " УПОРЯДОЧИТЬ ПО о.Наименование"
waitPage queryMaster "document.getElementById('query').value.endsWith(' УПОРЯДОЧИТЬ ПО о.Наименование')" "the pasted order is not in the query"
shot "web-field-editors-admin-constructor-edited"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the query constructor did not close on \"Принять\""
alive || fail "the program ended with the query constructor"
shot "web-field-editors-admin-query-back"

# A line typed at the start of the script; Escape in the code editor keeps
# the form open; "Сохранить" stores the script.
pageClick scripteditor "#editor .ace_content" "$form"
waitPage scripteditor "editor.isFocused()" "the code editor takes no keys"
xdotool key ctrl+Home
xdotool type --delay 60 "// road edit"
xdotool key Return
waitPage scripteditor "editor.getValue().indexOf('// road edit\\n') == 0" "the typed line is not at the start of the script"
xdotool key Escape
# What must not happen (the form closing) is given a second.
sleep 1
ui wait-window "$form" -t 2 >/dev/null || fail "Escape in the code editor closed the form"
shot "web-field-editors-admin-typed"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the record's form"
for ((i = 0; i < 80; i++)); do
  [ "$(script | head -n1)" = "// road edit" ] && [ "$(query)" != "$queryBefore" ] && break
  [ -n "$(errorBoxesSince "$boxes0")" ] && break
  sleep 0.25
done
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
after="$(script)"
[ "$after" = "// road edit
$before" ] || fail "the stored script is not the edited one: $(echo "$after" | head -n 3 | tr '\n' '|')"
[ "$(query)" = "$queryBefore УПОРЯДОЧИТЬ ПО о.Наименование" ] \
  || fail "the stored meta query is not the constructor's: $(query)"
shot "web-field-editors-admin-saved"
[ -z "$(editorFailures)" ] || fail "admin: an editor's wait failed: $(editorFailures)"
stopProgram

# The storekeeper reads the measurements: the record shows its script.
startAndLogin storekeeper || fail "no login or main window for the storekeeper"
openRecord storekeeper
stopProgram
echo "PASS"
