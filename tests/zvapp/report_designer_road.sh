#!/usr/bin/env bash
# The report designer in the desktop program on a real X screen. As the
# administrator: "Сервис → Редактор отчетов" lists the reports, the stock
# report opens in its record form with the designer page, which shows the
# record, its decoded request and the user (screenshot); the report runs in
# the executor by id and by alias; the query constructor hands the edited
# request back with its quotes and line break; a change typed into
# the page and the form's save write the record and its part tables
# (psql); a save whose parameter step the database refuses changes nothing
# and ends the form's wait with the error box. As the storekeeper: no
# "Редактор отчетов" in the menu. Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue reportdesigner "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail report-designer "$@"; }
# The report's record and rows as one line each.
reportState() {  # report id
  sql "SELECT name || '|' || alias FROM s_content.dict_reports WHERE id = $1"
  sql "SELECT name || '|' || query_text FROM s_content.dict_report_queries WHERE report_id = $1 ORDER BY name"
  sql "SELECT name || '|' || coalesce(default_value, '') FROM s_content.part_report_query_params WHERE link = $1 ORDER BY name"
}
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
L="^Редактор отчетов$"
E="^Исполнитель отчетов$"
# Opens the report of that list row (0 the first) in its record form; the
# page has shown the record once its name field holds the report's name.
openReport() {  # row, window name pattern
  ui menu-items -w "$mainTitle" Сервис | grep -qx "Редактор отчетов" \
    || fail "no \"Сервис → Редактор отчетов\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  menu "Сервис" "Редактор отчетов" || fail "no menu element Сервис → Редактор отчетов"
  ui wait-window "$L" -t 20 >/dev/null || fail "the reports list did not open: $(windows)"
  ui click-cell -w "$L" "$1" 0 ТаблицаСправочника || fail "no row $1 in the reports list"
  ui press -w "$L" Изменить || fail "no command Изменить on the reports list"
  form="$2"
  ui wait-window "$form" -t 30 >/dev/null || fail "the report's form did not open: $(windows)"
  waitPage ReportsItem "document.getElementById('name_full').value != ''" "the designer page shows no report"
}
# The executor a page button opened, shown and closed with Escape.
closeExecutor() {  # what opened it, screenshot
  ui wait-window "$E" -t 30 >/dev/null || fail "$1 opened no executor: $(windows)"
  waitPage UserReportsFR "document.readyState == 'complete' && document.body.innerText.indexOf('Чай чёрный') >= 0" \
    "the executor $1 opened shows no stock row"
  shot "$2"
  ui focus -w "$E" Сформировать || fail "the executor takes no keys"
  xdotool key Escape
  ui wait-gone "$E" -t 15 || fail "the executor window did not close"
}

startAndLogin admin || fail "no login or main window"
grep -q "libreportdesignerwebengine.so" "$tmp/app.log" || fail "the designer plug-in was not loaded"
grep -q "libquerymasterwebengine.so" "$tmp/app.log" || fail "the query constructor plug-in was not loaded"

# ---- the stock report in the designer ------------------------------------------------
openReport 0 "Остатки товаров"
shot "report-designer-stock"
noErrorBoxesSince 0 "error boxes at the opening"

# ---- the report run from the designer ---------------------------------------------------
# The page's buttons are clicked where the page places them (see pageClick).
pageClick ReportsItem "#runReport" "$form"
closeExecutor "\"Выполнить отчет\"" "report-designer-run"
noErrorBoxesSince 0 "error boxes at the run"
# The same report by its alias.
pageClick ReportsItem "#runByAlias" "$form"
closeExecutor "\"Выполнить по псевдониму\"" "report-designer-run-by-alias"
noErrorBoxesSince 0 "error boxes at the run by alias"

# ---- the query constructor: the request edited and handed back -----------------------
queryBefore="$(sql "SELECT convert_from(decode(query_text, 'base64'), 'UTF8') FROM s_content.dict_report_queries WHERE report_id = 1")"
Q="^Конструктор запроса$"
pageClick ReportsItem "#constructRequest" "$form"
ui wait-window "$Q" -t 20 >/dev/null || fail "the query constructor did not open: $(windows)"
waitPage queryMaster "document.getElementById('query').value != ''" "the constructor shows no request"
shot "report-designer-constructor"
pageClick queryMaster "#query" "$Q"
waitPage queryMaster "document.activeElement && document.activeElement.id == 'query'" "the request's text takes no keys"
xdotool key ctrl+End Return
xdotool type --delay 30 "/* 'check' */"
waitPage queryMaster "/check' \\*\\/\$/.test(document.getElementById('query').value)" "the typed comment is not in the request"
shot "report-designer-constructor-edited"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the constructor did not close on accept"
waitPage ReportsItem "/check' \\*\\/\$/.test(currentText())" "the request did not come back into the designer page"
shot "report-designer-query-back"

# ---- the save: the record and its part tables ------------------------------------------
usageBefore="$(sql "SELECT user_id || '|' || may_view || '|' || may_edit FROM s_content.part_report_usage WHERE link = 1")"
# A change typed into the page's name field, then the form's "Сохранить".
typeName() {  # text
  pageClick ReportsItem "#name_full" "$form"
  waitPage ReportsItem "document.activeElement && document.activeElement.id == 'name_full'" "the name field takes no keys"
  xdotool key End
  xdotool type --delay 30 "$1"
  waitPage ReportsItem "document.getElementById('name_full').value.endsWith('$1')" "the name field does not hold the typed$1"
}
typeName " (v2)"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the report's form"
for ((i = 0; i < 80; i++)); do
  [ "$(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")" = "Остатки товаров (v2)" ] && break
  [ -n "$(errorBoxesSince "$boxes0")" ] && break
  sleep 0.25
done
alive || fail "the program ended at the save"
noErrorBoxesSince "$boxes0" "the save failed"
shot "report-designer-saved"
[ "$(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")" = "Остатки товаров (v2)" ] \
  || fail "the record was not saved: $(sql "SELECT name FROM s_content.dict_reports WHERE id = 1")"
queryAfter="$(sql "SELECT convert_from(decode(query_text, 'base64'), 'UTF8') FROM s_content.dict_report_queries WHERE report_id = 1")"
[ "$queryAfter" = "$queryBefore"$'\n'"/* 'check' */" ] \
  || fail "the request did not come back intact: [$queryAfter]"
[ "$(sql "SELECT user_id || '|' || may_view || '|' || may_edit FROM s_content.part_report_usage WHERE link = 1")" = "$usageBefore" ] \
  || fail "the usage rows changed: $(sql "SELECT count(*) FROM s_content.part_report_usage WHERE link = 1")"

# Escape closes the form (a question about unsaved changes answered "Нет").
closeForm() {
  ui focus -w "$form" Сохранить || fail "the report's form takes no keys"
  xdotool key Escape
  for ((i = 0; i < 40; i++)); do
    closeBoxesNo
    ui wait-gone "$form" -t 0.5 2>/dev/null && return 0
  done
  fail "the report's form did not close on Escape"
}
closeForm

# ---- a save whose parameter step the database refuses --------------------------------------
sql "CREATE FUNCTION public.zv_refuse_param() RETURNS trigger LANGUAGE plpgsql AS \$f\$ BEGIN
       IF NEW.link = 4 THEN RAISE EXCEPTION 'refused parameter'; END IF; RETURN NEW; END \$f\$;
     CREATE TRIGGER zv_refuse_param BEFORE INSERT ON s_content.part_report_query_params
       FOR EACH ROW EXECUTE FUNCTION public.zv_refuse_param()" >/dev/null
before="$(reportState 4)"
openReport 3 "Поиск организации"
shot "report-designer-search"
typeName " (fail)"
boxes0="$(boxCount)"
ui press -w "$form" Сохранить || fail "no command Сохранить on the report's form"
# The data layer tells its error, then the designer the failed save.
for ((i = 0; i < 80; i++)); do
  errorBoxesSince "$boxes0" | grep -q "Ошибка сохранения отчета" && break
  closeBoxesNo
  sleep 0.25
done
errorBoxesSince "$boxes0" | grep -q "Ошибка сохранения отчета" \
  || fail "the refused save showed no error: $(errorBoxText "$boxes0")"
shot "report-designer-refused"
closeBoxesNo
alive || fail "the program ended at the refused save"
[ "$(reportState 4)" = "$before" ] || fail "the refused save changed the report: $(reportState 4)"
closeForm
stopProgram

# ---- the storekeeper has no designer -------------------------------------------------------
startAndLogin storekeeper || fail "no login or main window of the storekeeper"
grep -q "^item	Сервис	Редактор отчетов$" "$tmp/menu.log" \
  && fail "the storekeeper's menu has \"Сервис → Редактор отчетов\""
stopProgram

echo "report designer road passed"
