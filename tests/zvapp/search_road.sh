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
# hit of that table. The pages go with the program's temporary directory
# when it ends. Screenshots go to <build>/test-screenshots.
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
# The result page's elements are on the accessibility bus too (Qt WebEngine
# publishes a page when asked to): the texts of the page, one name a line.
export QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1
pageTexts() { ui page-texts -w "^Поиск$" -t 5 2>/dev/null || true; }
# The program's temporary files in a directory of this road's own: another
# road running at the same time writes pages of the same names.
export TMPDIR="$tmp/programtmp"; mkdir -p "$TMPDIR"
page() { { find "$TMPDIR" -name searchResults.html -newer "$tmp/mark" -printf '%T@ %p\n' 2>/dev/null || true; } | sort -n | tail -n1 | cut -d' ' -f2-; }
# Puts a text into the search window's field and runs the search with
# Return; waits until the program has logged the search, written a new page
# and shows a text holding $2 on it.
search() {  # text, a text the page shows
  local seen i
  seen="$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)"
  touch "$tmp/mark"
  ui set-text -w "^Поиск$" -r text "Что найти" "$1" >/dev/null || fail "the search field does not take \"$1\""
  ui focus -w "^Поиск$" -r text "Что найти" >/dev/null || fail "the search field takes no focus"
  xdotool key Return
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)" -gt "$seen" ] && [ -s "$(page)" ] && break
    sleep 0.25
  done
  [ "$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)" -gt "$seen" ] \
    || fail "the program did not search for \"$1\": $(grep -a 'Search for' "$tmp/app.log" | tail -n 3)"
  [ -s "$(page)" ] || fail "no result page for \"$1\""
  for ((i = 0; i < waitPolls; i++)); do
    pageTexts | grepAll -F "$2" && return 0
    sleep 0.25
  done
  fail "the result page for \"$1\" does not show \"$2\": $(pageTexts | tr '\n' '|')"
}
openSearch() {
  menu "Сервис" "Поиск" || fail "no menu element Сервис → Поиск"
  ui wait-window "^Поиск$" -t 30 >/dev/null || fail "\"Сервис → Поиск\" opened no search window: $(windows)"
  ui find -w "^Поиск$" -r text "Что найти" -t 20 >/dev/null || fail "the search window has no search field"
}
closeSearch() {
  ui focus -w "^Поиск$" -r text "Что найти" >/dev/null || fail "the search field takes no focus"
  xdotool key Escape
  ui wait-gone "^Поиск$" -t 10 || fail "the search window did not close on Escape"
}

startAndLogin admin || fail "no main window"
noErrorBox "login"
sql "INSERT INTO s_content.dict_organizations (name, inn) VALUES
       ('ИП Иванов Пётр Сергеевич', '7701006401'), ('<script>alert(1)</script>', '7701006402')" >/dev/null
shot "search-menu"
openSearch
shot "search-window"

# ---- "иван" and "Иванов П." ----------------------------------------------------------
for text in "иван" "Иванов П."; do
  search "$text" "Иванов Пётр"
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
# Shown as its text: the page shows the record's name with its brackets.
search "alert" "<script>alert(1)</script>"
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
search "Василёк" "ни одного результата"
p="$(page)"
if grep -q 'dict_table-1002#dict_item-2#on' "$p"; then fail "the current data still shows the old name"; fi
ui press -w "^Поиск$" "В истории изменений" || fail "no check box В истории изменений"
ui state -w "^Поиск$" -r "check box" "В истории изменений" checked -t 10 || fail "history mode could not be checked"
search "Василёк" "Василёк"
shot "search-history"
p="$(page)"
grep -q 'dict_table-1002#dict_item-2#on' "$p" || fail "history mode does not find the old name: $(cat "$p")"
grep -q '<b>Василёк</b>' "$p" || fail "history mode does not highlight the old name"
noErrorBox "history"
closeSearch
# The pages lie in the program's own temporary directory, which goes with
# the program's end.
own="$(dirname "$p")"
[ "$(dirname "$own")" = "$TMPDIR" ] || fail "the page is not in a directory of the program's own: $p"
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end by itself: $exitStatus"
[ -d "$own" ] && fail "the program left its temporary directory with the found data: $(ls -A "$own")"

# ---- the storekeeper -------------------------------------------------------------------
[ "$(sql "SELECT count(*) FROM s_content.dict_users WHERE name ILIKE '%иван%'")" -gt 0 ] || fail "no matching user rows"
startAndLogin storekeeper || fail "no main window for the storekeeper"
noErrorBox "storekeeper login"
openSearch
search "иван" "Иванов"
shot "search-storekeeper"
p="$(page)"
if grep -q 'Пользователи' "$p"; then fail "the storekeeper sees hits of Пользователи: $(cat "$p")"; fi
grep -q 'ИП <b>Иванов</b> Пётр Сергеевич' "$p" || fail "the storekeeper misses the organisation he may read: $(cat "$p")"
noErrorBox "storekeeper search"
closeSearch
stopProgram

echo "search road passed"
