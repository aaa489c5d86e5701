#!/usr/bin/env bash
# A list's own filter and search in the desktop program on a real X screen,
# as the administrator and as the storekeeper (who reads the orders of one
# organisation only). "Склад → Заказы": "Фильтр по значению" on an order's
# number keeps that order alone, is kept for the user (psql: his row of
# "НастройкаТаблиц") and is there again when the list opens anew; it is the
# user's own (the other user's list is not filtered by it); "Снять фильтр"
# takes it away for good. "Поиск" of the list (its key Ctrl+F, and "Ещё" →
# "Поиск" through the bar's overflow menu) opens the search kept to the
# list's table ("Поиск: Заказы покупателей"):
# "З-000" finds the orders the user may read and nothing of other tables,
# and the found order's link opens its form. Screenshots go to
# <build>/test-screenshots (listsearch-*).
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue listsearch "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
export QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1
fail() { road_fail listsearch "$@"; }
noErrorBox() {  # where
  noErrorWindow "$1" "пока недоступ"
  [ -z "$(errorBoxesSince 0)" ] || fail "$1: error boxes: $(errorBoxesSince 0)"
  [ -z "$(grep -a 'пока недоступ' "$tmp/boxes.log" 2>/dev/null || true)" ] || fail "$1: a feature is announced as a later one"
  return 0
}
export TMPDIR="$tmp/programtmp"; mkdir -p "$TMPDIR"
page() { { find "$TMPDIR" -name searchResults.html -newer "$tmp/mark" -printf '%T@ %p\n' 2>/dev/null || true; } | sort -n | tail -n1 | cut -d' ' -f2-; }
list="^Заказы покупателей$"
finder="^Поиск: Заказы покупателей$"
numbers() { ui cells -w "$list" ТаблицаСправочника -t 20 | cut -f1 | grep -v '^$' | sort | tr '\n' ' '; }
waitNumbers() {  # expected (sorted, blank after each), seconds
  local i got=""
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    got="$(numbers)"
    [ "$got" = "$1" ] && return 0
    sleep 0.25
  done
  echo "$got"
  return 1
}
openOrders() {
  menu "Склад" "Заказы" || fail "no menu element Склад → Заказы"
  ui wait-window "$list" -t 30 >/dev/null || fail "the orders list did not open: $(windows)"
}
# The user's kept filter of the orders list (a row of "НастройкаТаблиц").
keptFilters() {  # user id
  sql "SELECT count(*) FROM s_content.reg_table_settings
        WHERE user_id = $1 AND table_name LIKE 's_content.func_orders%' AND column_filters LIKE '%cmSQL%'"
}
waitKept() {  # user id, expected count, seconds
  local i
  for ((i = 0; i < $(waitTicks "$3"); i++)); do
    [ "$(keptFilters "$1")" = "$2" ] && return 0
    sleep 0.25
  done
  return 1
}
filterOn() {  # order number
  local row
  row="$(ui cells -w "$list" ТаблицаСправочника -t 20 | awk -F'\t' -v t="$1" '$1 == t { print NR - 1; exit }')"
  [ -n "$row" ] || fail "the orders list has no row $1"
  ui click-cell -w "$list" "$row" 0 ТаблицаСправочника || fail "the row $1 could not be clicked"
  ui press -w "$list" "Фильтр по значению" || fail "no command Фильтр по значению"
}
# Runs a search in the list's search window; waits for the page.
search() {  # text, a text the page shows
  local seen i
  seen="$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)"
  touch "$tmp/mark"
  ui set-text -w "$finder" -r text "Что найти" "$1" >/dev/null || fail "the search field does not take \"$1\""
  ui focus -w "$finder" -r text "Что найти" >/dev/null || fail "the search field takes no focus"
  xdotool key Return
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(grep -ac "Search for \"$1\"" "$tmp/app.log" || true)" -gt "$seen" ] && [ -s "$(page)" ] && break
    sleep 0.25
  done
  [ -s "$(page)" ] || fail "no result page for \"$1\""
  for ((i = 0; i < waitPolls; i++)); do
    ui page-texts -w "$finder" -t 5 2>/dev/null | grepAll -F "$2" && return 0
    sleep 0.25
  done
  fail "the result page for \"$1\" does not show \"$2\""
}
# The middle of the page's link named $2 ("x y"), waiting up to $3 seconds.
webLink() {  # window, link name, seconds
  local i line
  for ((i = 0; i < $(waitTicks "$3") / 2; i++)); do
    line="$(ui links -w "$1" -t 5 2>/dev/null | awk -F'\t' -v n="$2" '$1 == n || $1 == "\"" n "\"" { print $2 " " $3; exit }')"
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.5
  done
  return 1
}
closeSearch() {
  ui focus -w "$finder" -r text "Что найти" >/dev/null || fail "the search field takes no focus"
  xdotool key Escape
  ui wait-gone "$finder" -t 10 || fail "the search window did not close on Escape"
}

sqlInit() {
  sql "INSERT INTO s_content.func_orders (number, order_date, organization, committed) VALUES
         ('З-0002', DATE '2026-03-01', 2, false), ('З-0003', DATE '2026-03-02', 1, false)" >/dev/null
}

# ---- the administrator ------------------------------------------------------------------
startAndLogin admin || fail "no main window"
sqlInit
noErrorBox "login"
openOrders
waitNumbers "З-0001 З-0002 З-0003 " 20 >/dev/null || fail "admin: the list is not the three orders: $(numbers)"
[ "$(keptFilters 1)" = 0 ] || fail "admin: a filter is kept before any was set"
filterOn "З-0002"
got="$(waitNumbers "З-0002 " 20)" || fail "admin: the filter by value does not keep З-0002 alone: $got"
waitKept 1 1 10 || fail "admin: the filter by value is not kept for the user"
shot "listsearch-admin-filtered"
noErrorBox "admin filter"
closeWindow "$list" || fail "admin: the orders list did not close"
openOrders
got="$(waitNumbers "З-0002 " 20)" || fail "admin: the list opened anew without the kept filter: $got"
shot "listsearch-admin-reopened"

# "Поиск" with Ctrl+F: the search kept to the orders.
ui focus -w "$list" ТаблицаСправочника -t 15 >/dev/null || fail "admin: the orders table takes no focus"
xdotool key ctrl+f
ui wait-window "$finder" -t 30 >/dev/null || fail "admin: Ctrl+F opened no search of the list: $(windows)"
ui find -w "$finder" -r text "Что найти" -t 20 >/dev/null || fail "the search window has no search field"
search "З-000" "З-0003"
p="$(page)"
for n in З-0001 З-0002 З-0003; do grep -q ">$n<" "$p" || fail "admin: the search misses $n: $(cat "$p")"; done
tables="$(grep -o 'В таблице "[^"]*"' "$p" | sort -u)"
[ "$tables" = 'В таблице "Заказы покупателей"' ] || fail "admin: the search went beyond the orders: $tables"
shot "listsearch-admin-search"
noErrorBox "admin search"
# The found order's link opens its form.
read -r lx ly <<< "$(webLink "$finder" 'З-0003' 20)"
[ -n "${ly:-}" ] || fail "admin: the page has no link of З-0003: $(ui links -w "$finder" -t 5 2>/dev/null | cut -f1 | tr '\n' '|')"
opened=""
for attempt in 1 2 3; do
  [ -z "$opened" ] || break
  ui focus -w "$finder" -r "document web" - -t 10 >/dev/null || true
  xdotool mousemove --sync "$lx" "$ly" click 1   # the link's middle, from the bus
  ui wait-window "З-0003" -t 20 >/dev/null && opened=1
done
[ -n "$opened" ] || fail "admin: the found order's link opened nothing: $(windows)"
ui find -w "З-0003" baseFieldFrame_Номер -t 20 >/dev/null || fail "admin: the order's form has no number field"
shot "listsearch-admin-found-record"
noErrorBox "admin found record"
ui focus -w "З-0003" baseFieldFrame_Номер >/dev/null && xdotool key Escape
ui wait-gone "З-0003" -t 15 || closeWindow "З-0003" || fail "admin: the order's form did not close"
closeSearch
stopProgram

# ---- the storekeeper --------------------------------------------------------------------
startAndLogin storekeeper || fail "no main window for the storekeeper"
noErrorBox "storekeeper login"
openOrders
# The administrator's filter is his own: the storekeeper sees his orders.
got="$(waitNumbers "З-0001 З-0003 " 20)" || fail "storekeeper: the list is not his two orders: $got"
[ "$(keptFilters 2)" = 0 ] || fail "storekeeper: a filter is kept before he set one"
filterOn "З-0003"
got="$(waitNumbers "З-0003 " 20)" || fail "storekeeper: the filter by value does not keep З-0003 alone: $got"
waitKept 2 1 10 || fail "storekeeper: the filter is not kept for him"
shot "listsearch-storekeeper-filtered"
ui press -w "$list" "Снять фильтр" || fail "no command Снять фильтр"
got="$(waitNumbers "З-0001 З-0003 " 20)" || fail "storekeeper: Снять фильтр does not bring his orders back: $got"
waitKept 2 0 10 || fail "storekeeper: the filter is still kept after Снять фильтр"
[ "$(keptFilters 1)" = 1 ] || fail "the administrator's kept filter went with the storekeeper's"
noErrorBox "storekeeper filter"

# "Ещё" → "Поиск": in a narrow window "Ещё" is behind the bar's overflow
# button (the first, unnamed one). Its menu is not on the bus; "Ещё" is its last
# entry (the bar ends with "Экспорт", "Ещё"), and in "Ещё" the last two
# entries are "Поиск", "Справка".
# Where the window is wide enough for the list's second bar, "Ещё" is on
# it: a click opens its menu, whose last two entries are the same.
ui click-cell -w "$list" 0 0 ТаблицаСправочника || fail "storekeeper: the orders table takes no click"
ui dump -w "$list" | grepAll "push button 'Ещё'" || fail "storekeeper: the bar has no Ещё"
before="$(xWindowCount)"
if commandOnBar "$list" Ещё; then
  ui click -w "$list" -r "push button" Ещё || fail "storekeeper: Ещё takes no click"
  waitPopup "$before" || fail "storekeeper: Ещё opened no menu"
  xdotool key Up Up Return
else
  ui click -w "$list" -r "push button" "" || fail "storekeeper: no overflow button on the bar"
  waitPopup "$before" || fail "storekeeper: the overflow button opened no menu"
  xdotool key Up Right
  waitPopup "$((before + 1))" || fail "storekeeper: Ещё in the overflow menu opened no menu"
  xdotool key Up Up Return
fi
ui wait-window "$finder" -t 30 >/dev/null || fail "storekeeper: Ещё → Поиск opened no search of the list: $(windows)"
ui find -w "$finder" -r text "Что найти" -t 20 >/dev/null || fail "the search window has no search field"
search "З-000" "З-0003"
p="$(page)"
for n in З-0001 З-0003; do grep -q ">$n<" "$p" || fail "storekeeper: the search misses his $n: $(cat "$p")"; done
if grep -q ">З-0002<" "$p"; then fail "storekeeper: the search shows the order he may not read"; fi
tables="$(grep -o 'В таблице "[^"]*"' "$p" | sort -u)"
[ "$tables" = 'В таблице "Заказы покупателей"' ] || fail "storekeeper: the search went beyond the orders: $tables"
shot "listsearch-storekeeper-search"
noErrorBox "storekeeper search"
closeSearch
stopProgram

echo "list filter and search road passed"
