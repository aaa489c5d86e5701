#!/usr/bin/env bash
# An exchange file the desktop program writes loads back unarchived, on a
# real X screen, as the administrator: "Сервис → Обмен данными", "Добавить"
# → "Выгрузка данных" by the demo protocol "Перенос номенклатуры" into a
# plain ".xml" file ("Архивировать" not ticked); the goods emptied (psql);
# "Добавить" → "Загрузка данных" of that file: "Загрузка выполнена
# успешно!" and the same goods back (psql: names, prices, group marks), a
# "Загрузка данных" journal row. Before, the load stopped at "Не найдено
# свойство в правиле обмена ЭтоГруппа(Товар)". Screenshots go to
# <build>/test-screenshots (exchange-plain-*). Runs itself under an X server
# of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue exchangeplain "$@"
fail() { road_fail exchange-plain "$@"; }

goodsRows="SELECT string_agg(name || '=' || coalesce(price::text, '-') || '=' || is_group, ';' ORDER BY name) FROM s_content.dict_goods"

# The file dialog titled $1: the path put into "Имя файла:", Return.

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

startAndLogin admin || fail "no login or main window"
ui menu-items -w "$mainTitle" Сервис | grep -qx "Обмен данными" \
  || fail "no element \"Обмен данными\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
mkdir -p "$tmp/out"

menu "Сервис" "Обмен данными" || fail "no menu element Сервис → Обмен данными"
J="обмена данными"
ui wait-window "$J" -t 30 >/dev/null || fail "no journal window: $(windows)"
ui find -w "$J" ТаблицаСправочника -t 30 >/dev/null || fail "the journal shows no list"

# The journal window shows as many rows as the journal holds (it is
# refreshed after a run started from it).
journalShowsAll() {  # what was run
  local stored shown k
  stored="$(sql "SELECT count(*) FROM s_content.func_data_exchange")"
  for ((k = 0; k < waitPolls; k++)); do
    shown="$(ui row-count -w "$J" ТаблицаСправочника -t 5)"
    [ "$shown" = "$stored" ] && return 0
    sleep 0.25
  done
  fail "the journal window shows $shown rows after the $1, the journal holds $stored"
}

# "Добавить" on the journal, the operation $1 chosen in "Выберите операцию"
# ($2 Down keys from the first), and waits for one more window titled $1.
operation() {  # operation, its place in the choice
  local before k c="^Выберите операцию$"
  before="$(ui windows | grep -cx "$1")"
  ui press -w "$J" Добавить || fail "no command Добавить on the journal"
  ui wait-window "$c" -t 20 >/dev/null || fail "no operation choice: $(windows)"
  ui focus -w "$c" -r "combo box" - || fail "no operation list in the choice"
  for ((k = 0; k < $2; k++)); do xdotool key Down; done
  ui find -w "$c" -r "combo box" "$1" -t 10 >/dev/null || fail "the operation \"$1\" is not chosen"
  shot "exchange-plain-choice-$2"
  ui press -w "$c" OK || fail "no button OK in the operation choice"
  for ((k = 0; k < waitPolls; k++)); do
    [ "$(ui windows | grep -cx "$1")" -gt "$before" ] && break
    sleep 0.25
  done
  [ "$(ui windows | grep -cx "$1")" -gt "$before" ] || fail "no window \"$1\": $(windows) $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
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

# The import window's "..." and the package's path in the file dialog.
L="^Загрузка данных$"
pickFile() {  # path
  nudge
  newest press "$L" "..." || fail "no file button in the import window"
  fileDialog "^Выберите путь к файлу$" "$1"
  [ "$(newest text "$L")" = "$1" ] || fail "the import window does not hold the file $1: $(newest text "$L")"
}

# ---- the export into a plain file -----------------------------------------------------
operation "Выгрузка данных" 0
W="^Выгрузка данных$"
ui focus -w "$W" "Протокол обмена" || fail "no protocol field"
pasteText "Перенос"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui text -w "$W" -r text "Протокол обмена" -t 5)" = "Перенос номенклатуры" ] && break
  if ui state -w "$W" -r text "Протокол обмена" '!focused' -p 0.2 2>/dev/null; then
    xdotool key Down Return
  fi
  sleep 0.25
done
[ "$(ui text -w "$W" -r text "Протокол обмена" -t 5)" = "Перенос номенклатуры" ] || fail "the protocol field does not hold \"Перенос номенклатуры\""
ui state -w "$W" Архивировать '!checked' -t 5 || fail "Архивировать is ticked"
ui press -w "$W" "..." || fail "no file button in the export window"
fileDialog "^Выберите путь к файлу$" "$tmp/out/goods.xml"
pressAndWait Выгрузить "$W"
shot "exchange-plain-exported"
echo "$boxText" | grep -q "Выгрузка выполнена успешно!" || fail "the export did not succeed: $boxText"
closeBoxes 3
plain="$(ls "$tmp"/out/*.xml 2>/dev/null | head -n1)"
[ -n "$plain" ] || fail "no exchange file in $tmp/out: $(ls "$tmp/out")"
grep -q "<ЭтоГруппа" "$plain" || fail "the file writes no element ЭтоГруппа: $(head -c 600 "$plain")"

before="$(sql "$goodsRows")"
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" -gt 0 ] || fail "the demo has no goods"
sql "TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods CASCADE" >/dev/null \
  || fail "the goods could not be emptied"
rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"

# ---- the import of that file ---------------------------------------------------------
operation "Загрузка данных" 2
pickFile "$plain"
shot "exchange-plain-chosen"
pressAndWait "Загрузить данные" "$L"
shot "exchange-plain-loaded"
echo "$boxText" | grep -q "Загрузка выполнена успешно!" || fail "the plain file did not load: $boxText"
closeBoxes 3
after="$(sql "$goodsRows")"
[ "$after" = "$before" ] || fail "the goods after the import: $after (before: $before)"
rows="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"
[ "$rows" = "$((rows0 + 1))" ] || fail "import journal rows: $rows0 before, $rows after"
stopProgram "exchange-plain-exit"
echo "exchange plain file road: ok"
