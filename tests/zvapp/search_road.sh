#!/usr/bin/env bash
# The search over the demo's data in the desktop program on a real X screen.
# As the administrator: "Сервис → Поиск" with "иван" and with "Иванов П."
# finds "Иванов Пётр" (Пользователи) and an organisation of that name, the
# matches in bold, grouped per table and record (screenshots search-ivan,
# search-ivanov-p); an organisation named "<script>alert(1)</script>" is
# shown as that text and its page runs no script (no script dialog, the page
# file holds the escaped text only); history mode finds a name that is only
# left in the change history. As the storekeeper, who may not read
# "Пользователи" although rows there match (psql), the same search shows no
# hit of that table. Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue search "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail search "$@"; }
noErrorBox() {  # where
  noErrorWindow "$1" "JavaScript"
  [ -z "$(errorBoxesSince 0)" ] || fail "$1: error boxes: $(errorBoxesSince 0)"
  return 0
}
# The main window's menu (x of the menu title) and its item (y of the item).
# The result page the program wrote last (its temporary directory).
# The program's temporary files in a directory of this road's own: another
# road running at the same time writes pages of the same names.
export TMPDIR="$tmp/programtmp"; mkdir -p "$TMPDIR"
page() { { find "$TMPDIR" -name searchResults.html -newer "$tmp/mark" -printf '%T@ %p\n' 2>/dev/null || true; } | sort -n | tail -n1 | cut -d' ' -f2-; }
# Puts a text into the search window (pasted: typing loses Cyrillic letters
# on a busy Xvfb) and runs the search; waits for a new page. The program
# logs the text it searched for, and a text that came out wrong is put in
# again.
search() {  # text
  local attempt i seen
  for ((attempt = 0; attempt < 3; attempt++)); do
    seen="$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)"
    touch "$tmp/mark"; sleep 1
    focusWindow "$searchWin"
    xdotool mousemove --window "$searchWin" 200 22 click 1; sleep 0.3
    xdotool key ctrl+a BackSpace; sleep 0.2
    pasteText "$1"; sleep 0.4
    xdotool key Return
    for ((i = 0; i < 60; i++)); do
      [ -n "$(page)" ] && break
      sleep 0.25
    done
    [ -n "$(page)" ] || fail "no result page for \"$1\""
    sleep 2.5
    [ "$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)" -gt "$seen" ] && return 0
  done
  fail "the search text \"$1\" could not be typed: $(grep -a 'Search for' "$tmp/app.log" | tail -n 3)"
}
openSearch() {  # x of "Сервис" in the user's menu bar
  menu "$1" 40
  waitWindow "^Поиск$" 30 || fail "\"Сервис → Поиск\" opened no search window: $(windows)"
  searchWin=$wid
  sleep 2
}

startAndLogin admin || fail "no main window"
noErrorBox "login"
sql "INSERT INTO s_content.dict_organizations (name, inn) VALUES
       ('ИП Иванов Пётр Сергеевич', '7701006401'), ('<script>alert(1)</script>', '7701006402')" >/dev/null
shot "search-menu"
# "Файл", "Справочники", "Склад", "Администрирование", "Сервис", "Помощь".
openSearch 400
shot "search-window"

# ---- "иван" and "Иванов П." ----------------------------------------------------------
for text in "иван" "Иванов П."; do
  search "$text"
  name="search-ivan"; [ "$text" = "иван" ] || name="search-ivanov-p"
  shot "$name"
  p="$(page)"
  grep -q 'В таблице "Пользователи"' "$p" || fail "\"$text\": no hit in Пользователи: $(cat "$p")"
  grep -q 'dict_table-1001#dict_item-6400#off">Иванов Пётр<' "$p" || fail "\"$text\": Иванов Пётр is not a record of the page"
  grep -q '<b>Иванов</b>' "$p" || fail "\"$text\": the match is not highlighted"
  [ "$(grep -c 'В таблице "Организации"' "$p")" = 1 ] || fail "\"$text\": the organisation hits are not one group"
  noErrorBox "search $text"
done

# ---- a record holding a script ---------------------------------------------------------
search "alert"
shot "search-script-as-text"
p="$(page)"
grep -q '&lt;script&gt;alert(1)&lt;/script&gt;' "$p" || fail "the script text is not on the page: $(cat "$p")"
if grep -q '<script' "$p"; then fail "the page holds a script element"; fi
noErrorBox "script record"

# ---- history mode ----------------------------------------------------------------------
sql "UPDATE s_content.dict_organizations SET name = 'АО «Незабудка»' WHERE id = 2" >/dev/null
[ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name LIKE '%Василёк%'")" = 0 ] || fail "the old name is still there"
[ "$(sql "SELECT count(*) FROM s_content.dict_change_history WHERE changed_data::text LIKE '%Василёк%'")" -gt 0 ] \
  || fail "the old name is not in the change history"
search "Василёк"
p="$(page)"
if grep -q 'dict_table-1002#dict_item-2#on' "$p"; then fail "the current data still shows the old name"; fi
focusWindow "$searchWin"
xdotool mousemove --window "$searchWin" "${ZV_SEARCH_ROAD_HISTORY_X:-560}" 22 click 1; sleep 0.4
search "Василёк"
shot "search-history"
p="$(page)"
grep -q 'dict_table-1002#dict_item-2#on' "$p" || fail "history mode does not find the old name: $(cat "$p")"
grep -q '<b>Василёк</b>' "$p" || fail "history mode does not highlight the old name"
noErrorBox "history"
focusWindow "$searchWin"
xdotool key Escape; sleep 1
stopProgram

# ---- the storekeeper -------------------------------------------------------------------
[ "$(sql "SELECT count(*) FROM s_content.dict_users WHERE name ILIKE '%иван%'")" -gt 0 ] || fail "no matching user rows"
startAndLogin storekeeper || fail "no main window for the storekeeper"
noErrorBox "storekeeper login"
# His bar has no "Администрирование".
openSearch 245
search "иван"
shot "search-storekeeper"
p="$(page)"
if grep -q 'Пользователи' "$p"; then fail "the storekeeper sees hits of Пользователи: $(cat "$p")"; fi
grep -q 'ИП <b>Иванов</b> Пётр Сергеевич' "$p" || fail "the storekeeper misses the organisation he may read: $(cat "$p")"
noErrorBox "storekeeper search"
focusWindow "$searchWin"
xdotool key Escape; sleep 1
stopProgram

echo "search road passed"
