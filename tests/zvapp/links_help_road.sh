#!/usr/bin/env bash
# The references finder and the help window in the desktop program on a real
# X screen, as the administrator. "Найти ссылки" on the organisation
# "ООО «Ромашка»" lists every order of it (both, read back by psql) and a
# link of the page opens the orders' list at the order; F1 on the record
# form opens the help window at the organisation's article, "Помощь →
# Справка" and F1 in the main window (as the administrator and as the
# storekeeper) at the main window's article, and the window's index filter
# and text search find the article; a search text of two letters is refused
# with a Russian note, the button keeping its caption. Screenshots go to <build>/test-screenshots
# (links-*, help-*). The web pages' links are found on the accessibility
# bus too (Qt WebEngine publishes a page's elements when asked to).
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue links-help "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail links-help "$@"; }
noErrorBox() {  # where
  noErrorWindow "$1" "пока недоступ"
  [ -z "$(errorBoxesSince 0)" ] || fail "$1: error boxes: $(errorBoxesSince 0)"
  [ -z "$(grep -a 'пока недоступ' "$tmp/boxes.log" 2>/dev/null || true)" ] || fail "$1: a feature is announced as a later one"
  return 0
}
export QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1
# The links of a web page and the selected rows of a table, from the bus.
web() {  # links WINDOW | selected WINDOW TABLE
  case "$1" in
    links) ui links -w "$2" -t 5 2>/dev/null ;;
    selected) ui selected -w "$2" "$3" -t 5 2>/dev/null ;;
  esac
}
# Waits up to $3 seconds for the link named $2 on the page of window $1;
# prints "x y" (its middle on the screen), the one on the line of the link
# named $4 when given (the same height).
webLink() {  # window, link name, seconds[, link on the same line]
  local i links line x y
  for ((i = 0; i < $(waitTicks "$3") / 2; i++)); do
    links="$(web links "$1")"
    if [ -n "${4:-}" ]; then
      y="$(awk -F'\t' -v n="$4" '$1 == n { print $3; exit }' <<< "$links")"
      line="$(awk -F'\t' -v n="$2" -v y="$y" '$1 == n && $3 == y { print $2 " " $3; exit }' <<< "$links")"
    else
      line="$(awk -F'\t' -v n="$2" '$1 == n { print $2 " " $3; exit }' <<< "$links")"
    fi
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.5
  done
  return 1
}
# Closes a window by Escape given to its element $2 (role $3); waits until
# it is gone.
# (A window the program opened from a web page may keep its focus on none
# of its elements: it is then raised and activated by its title.)
escapeWindow() {  # window pattern, element name, role
  if ! ui focus -w "$1" -r "$3" "$2" -t 5 >/dev/null 2>&1; then
    waitWindow "$1" 5 || return 1
    xdotool windowraise "$wid"
    focusWindow "$wid"
  fi
  xdotool key Escape
  ui wait-gone "$1" -t 10
}
# The program's temporary files in a directory of this road's own: another
# road running at the same time writes pages of the same names.
export TMPDIR="$tmp/programtmp"; mkdir -p "$TMPDIR"
newest() { { find "$TMPDIR" -name "$1" -newer "$tmp/mark" -printf '%T@ %p\n' 2>/dev/null || true; } | sort -n | tail -n1 | cut -d' ' -f2-; }

startAndLogin admin || fail "no main window"
noErrorBox "login"
sql "INSERT INTO s_content.func_orders (number, order_date, organization, committed)
       VALUES ('З-0002', DATE '2026-03-01', 1, false)" >/dev/null
orders="$(sql "SELECT string_agg(id::text, ' ' ORDER BY id) FROM s_content.func_orders WHERE organization = 1")"
[ "$(wc -w <<< "$orders")" = 2 ] || fail "the organisation has not two orders: $orders"

# ---- the organisation's record form ------------------------------------------------
menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
ui wait-window "^Организации$" -t 30 >/dev/null || fail "no organisations list: $(windows)"
row="$(ui cells -w "^Организации$" ТаблицаСправочника -t 30 | grep -n "^ООО «Ромашка»" | cut -d: -f1 | head -n1)"
[ -n "$row" ] || fail "the organisations list does not show ООО «Ромашка»"
ui click-cell -w "^Организации$" "$((row - 1))" 0 ТаблицаСправочника || fail "the row of ООО «Ромашка» could not be clicked"
ui press -w "^Организации$" Изменить || fail "no command Изменить on the organisations list"
record="^Организации: ООО «Ромашка»"
ui wait-window "$record" -t 30 >/dev/null || fail "no form of the organisation: $(windows)"
ui find -w "$record" baseFieldFrame_Наименование -t 20 >/dev/null || fail "the organisation's form has no name field"
shot "links-record"
noErrorBox "record form"

# ---- "Найти ссылки": the orders of the organisation ----------------------------------
touch "$tmp/mark"
ui press -w "$record" "Найти ссылки" || fail "no command Найти ссылки on the organisation's form"
ui wait-window "^Ссылки на объект" -t 30 >/dev/null || fail "\"Найти ссылки\" opened no references window: $(windows)"
# The page is shown once its links are on the bus.
webLink "^Ссылки на объект" '"З-0002"' 40 >/dev/null || fail "the references page shows no link of the order З-0002: $(web links "^Ссылки на объект" | cut -f1 | tr '\n' ' ')"
shot "links-organisation"
noErrorBox "references"
p="$(newest foundLinksResults.html)"
[ -n "$p" ] || fail "no references page written"
for id in $orders; do
  # An order is a record of a function table, not of a dictionary.
  grep -q "href=\"file:///#function_table-1006#function_item-$id#on\"" "$p" || fail "order $id is not on the references page: $(cat "$p")"
done
grep -q 'З-0002' "$p" || fail "the new order's caption is not on the page"

# The table link ("on") of the second order opens the orders' list at it:
# the link "Справочник.Заказы покупателей" on the line of "З-0002", clicked
# at the middle the bus gives for it. A click the page does not take yet
# (a loaded machine) is given again while no window came.
opened=""
for attempt in 1 2 3; do
  [ -z "$opened" ] || break
  read -r lx ly <<< "$(webLink "^Ссылки на объект" '"Справочник.Заказы покупателей"' 20 '"З-0002"')"
  [ -n "${ly:-}" ] || fail "the references page has no orders' link on the line of З-0002"
  ui focus -w "^Ссылки на объект" -r "document web" - -t 10 >/dev/null || true
  xdotool mousemove --sync "$lx" "$ly" click 1   # the link's middle, from the bus
  ui wait-window "^Заказы покупателей$" -t 20 >/dev/null && opened=1
  [ "$(boxCount)" -gt 0 ] && fail "the order link opened a box: $(cat "$tmp/boxes.log")"
done
[ -n "$opened" ] || fail "the order link opened nothing: $(windows)"
ui cells -w "^Заказы покупателей$" ТаблицаСправочника -t 30 | grepAll "^З-0002" || fail "the orders' list does not show З-0002"
selected=""
for ((i = 0; i < waitPolls; i++)); do
  selected="$(web selected "^Заказы покупателей$" ТаблицаСправочника | cut -f1 | tr '\n' ' ')"
  [ "$selected" = "З-0002 " ] && break
  sleep 0.25
done
shot "links-orders-at-record"
noErrorBox "order link"
echo "link opened: Заказы покупателей at '$selected'"
[ "$selected" = "З-0002 " ] || fail "the orders' list is not at the order З-0002: selected '$selected'"
# (A list opened from a link stays open on Escape: its controller hands the
# key to the one that opened it.)
ui focus -w "^Заказы покупателей$" ТаблицаСправочника -t 5 >/dev/null 2>&1 && xdotool key Escape

# The record link ("off") of the order opens the order's own form (the
# function table's, with its command "Уведомления"), not a dictionary's.
opened=""
for attempt in 1 2 3; do
  [ -z "$opened" ] || break
  read -r lx ly <<< "$(webLink "^Ссылки на объект" '"З-0002"' 20)"
  [ -n "${ly:-}" ] || fail "the references page has no record link З-0002"
  ui focus -w "^Ссылки на объект" -r "document web" - -t 10 >/dev/null || true
  xdotool mousemove --sync "$lx" "$ly" click 1
  ui wait-window "^Заказы покупателей: З-0002$" -t 20 >/dev/null && opened=1
  [ "$(boxCount)" -gt 0 ] && fail "the order's record link opened a box: $(cat "$tmp/boxes.log")"
done
[ -n "$opened" ] || fail "the order's record link opened no order form: $(windows)"
ui find -w "^Заказы покупателей: З-0002$" Уведомления -t 20 >/dev/null \
  || fail "the order opened from the references page has no command Уведомления (not the order's form)"
shot "links-order-form"
noErrorBox "order record link"
ui focus -w "^Заказы покупателей: З-0002$" Уведомления -t 5 >/dev/null 2>&1 && xdotool key Escape
waitClosed "^Заказы покупателей: З-0002$" 5 || true
ui wait-gone "^Заказы покупателей: З-0002$" -t 10 || fail "the order's form did not close on Escape"
escapeWindow "^Ссылки на объект" - "document web" || fail "the references window did not close on Escape"

# ---- F1 on the record form: the help window at the organisation's article ----------
ui focus -w "$record" baseFieldFrame_Наименование || fail "the organisation's form takes no focus"
xdotool key F1
ui wait-window "^Справка$" -t 30 >/dev/null || fail "F1 on the record form opened no help window: $(windows)"
ui find -w "^Справка$" -r "document web" Организации -t 30 >/dev/null \
  || fail "F1 on the record form did not open the organisation's article"
shot "help-record-form"
noErrorBox "help of the record form"
escapeWindow "^Справка$" - "page tab list" || fail "the help window did not close on Escape"

# ---- "Помощь → Справка": the main window's article, the index and the text search ---
ui focus -w "$record" baseFieldFrame_Наименование || fail "the organisation's form takes no focus"
xdotool key Escape
waitClosed "$record" 5 || true
ui wait-gone "$record" -t 10 || fail "the organisation's form did not close on Escape"
ui focus -w "^Организации$" ТаблицаСправочника -t 5 >/dev/null 2>&1 && xdotool key Escape
menu "Помощь" "Справка" || fail "no menu element Помощь → Справка"
ui wait-window "^Справка$" -t 30 >/dev/null || fail "\"Помощь → Справка\" opened no help window: $(windows)"
ui find -w "^Справка$" -r "document web" "Работа с программой" -t 30 >/dev/null \
  || fail "\"Помощь → Справка\" did not open the main window's article"
shot "help-main-window"
noErrorBox "help of the main window"
# The index ("Указатель"), filtered by a part of a title.
ui press -w "^Справка$" -r "page tab" Указатель || fail "no tab Указатель in the help window"
ui find -w "^Справка$" -r "page tab list" Указатель -t 10 >/dev/null || fail "the tab Указатель did not open"
ui focus -w "^Справка$" -r text Указатель || fail "the index has no filter field"
pasteText "Номен"
for ((i = 0; i < waitPolls; i++)); do
  [ "$(ui cells -w "^Справка$" -r tree - -t 5 | tr '\n' '|')" = "Номенклатура|" ] && break
  sleep 0.25
done
shot "help-index-filter"
[ "$(ui cells -w "^Справка$" -r tree - -t 5 | tr '\n' '|')" = "Номенклатура|" ] \
  || fail "the index filtered by Номен does not show Номенклатура alone: $(ui cells -w "^Справка$" -r tree - -t 5 | tr '\n' '|')"
# The text search ("Поиск") in the pages.
ui press -w "^Справка$" -r "page tab" Поиск || fail "no tab Поиск in the help window"
ui find -w "^Справка$" -r "page tab list" Поиск -t 10 >/dev/null || fail "the tab Поиск did not open"
ui focus -w "^Справка$" -r text Поиск || fail "the text search has no field"
# Two letters are too few: the button says so ("not enough characters").
pasteText "ИН"
xdotool key Return
ui find -w "^Справка$" -r "push button" "not enough characters" -t 10 >/dev/null \
  || fail "a two-letter search does not say on its button that there are not enough characters"
shot "help-short-search"
ui set-text -w "^Справка$" -r text Поиск "" || fail "the text search field could not be cleared"
ui focus -w "^Справка$" -r text Поиск || fail "the text search has no field"
pasteText "ИНН"
xdotool key Return
ui find -w "^Справка$" -r "push button" поиск -t 10 >/dev/null \
  || fail "the search button does not say поиск after a search of three letters"
for ((i = 0; i < waitPolls; i++)); do
  ui cells -w "^Справка$" -r tree - -t 5 | grepAll -x "Организации" && break
  sleep 0.25
done
shot "help-text-search"
ui cells -w "^Справка$" -r tree - -t 5 | grepAll -x "Организации" \
  || fail "the text search for ИНН does not find the article Организации: $(ui cells -w "^Справка$" -r tree - -t 5 | tr '\n' '|')"
noErrorBox "help searches"
escapeWindow "^Справка$" - "page tab list" || fail "the help window did not close on Escape"

# ---- F1 in the main window: the main window's article --------------------------------
# (as the administrator, then as the storekeeper)
f1Help() {  # user
  xdotool windowraise "$main"
  focusWindow "$main"
  xdotool key F1
  ui wait-window "^Справка$" -t 30 >/dev/null || fail "F1 in the main window of $1 opened no help window: $(windows)"
  ui find -w "^Справка$" -r "document web" "Работа с программой" -t 30 >/dev/null \
    || fail "F1 in the main window of $1 did not open the main window's article"
  shot "help-main-window-f1-$1"
  noErrorBox "F1 in the main window of $1"
  escapeWindow "^Справка$" - "page tab list" || fail "the help window did not close on Escape"
}
f1Help admin
stopProgram
startAndLogin storekeeper || fail "no main window of the storekeeper"
f1Help storekeeper
stopProgram

echo "links and help road passed"
