#!/usr/bin/env bash
# The references finder and the help window in the desktop program on a real
# X screen, as the administrator. "Найти ссылки" on the organisation
# "ООО «Ромашка»" lists every order of it (both, read back by psql) and a
# link of the page opens the orders' list at the order; F1 on the record
# form opens the help window at the organisation's article, "Помощь →
# Справка" at the main window's article, and the window's index filter and
# text search find the article. Screenshots go to <build>/test-screenshots
# (links-*, help-*).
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
# Raises a window (the screen has no window manager) and gives it the focus.
front() { xdotool windowraise "$1" 2>/dev/null || true; sleep 0.3; focusWindow "$1"; }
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
# The list is sorted by name: "АО «Василёк»", then "ООО «Ромашка»".
menu 105 40
waitWindow "^Организации$" 20 || fail "no organisations list: $(windows)"
list=$wid
sleep 1.5
focusWindow "$list"
xdotool mousemove --window "$list" 600 136 click 1; sleep 0.5
xdotool mousemove --window "$list" 130 18 click 1
waitWindow "^Организации: ООО «Ромашка»" 20 || fail "no form of the organisation: $(windows)"
record=$wid
sleep 1.5
shot "links-record"
noErrorBox "record form"

# ---- "Найти ссылки": the orders of the organisation ----------------------------------
touch "$tmp/mark"; sleep 1
focusWindow "$record"
xdotool mousemove --window "$record" 717 14 click 1
waitWindow "^Ссылки на объект" 30 || fail "\"Найти ссылки\" opened no references window: $(windows)"
links=$wid
sleep 3
shot "links-organisation"
noErrorBox "references"
p="$(newest foundLinksResults.html)"
[ -n "$p" ] || fail "no references page written"
for id in $orders; do
  grep -q "href=\"file:///#dict_table-1006#dict_item-$id#on\"" "$p" || fail "order $id is not on the references page: $(cat "$p")"
done
grep -q 'З-0002' "$p" || fail "the new order's caption is not on the page"

# The table link ("on") of the second order opens the orders' list at it.
before="$tmp/before-link"; visibleWindows > "$before"
focusWindow "$links"
# (The fourth hit line: the page lists deliveries, orders and the objects'
# authors that refer to the organisation.)
xdotool mousemove --window "$links" 190 161 click 1
waitForReaction "$before" 30 0 || fail "the order link opened nothing: $(windows)"
[ -n "$wid" ] || fail "the order link opened a box: $(cat "$tmp/boxes.log")"
ordersList=$wid
sleep 2
shot "links-orders-at-record"
noErrorBox "order link"
echo "link opened: $(xdotool getwindowname "$ordersList")"
case "$(xdotool getwindowname "$ordersList")" in
  *Заказы*) ;;
  *) fail "the order link opened another window: $(xdotool getwindowname "$ordersList")" ;;
esac
front "$ordersList"
xdotool key Escape; sleep 1
front "$links"
xdotool key Escape; sleep 1
if xdotool search --onlyvisible --name "^Ссылки на объект" >/dev/null 2>&1; then
  fail "the references window did not close on Escape"
fi

# ---- F1 on the record form: the help window at the organisation's article ----------
front "$record"
xdotool mousemove --window "$record" 400 300 click 1; sleep 0.3
xdotool key F1
waitWindow "^Справка$" 30 || fail "F1 on the record form opened no help window: $(windows)"
help=$wid
sleep 3
shot "help-record-form"
noErrorBox "help of the record form"
front "$help"
xdotool key Escape; sleep 1
if xdotool search --onlyvisible --name "^Справка$" >/dev/null 2>&1; then fail "the help window did not close on Escape"; fi

# ---- "Помощь → Справка": the main window's article, the index and the text search ---
front "$record"
xdotool key Escape; sleep 1
closeBoxesNo
front "$list"
xdotool key Escape; sleep 1
# "Файл", "Справочники", "Склад", "Администрирование", "Сервис", "Помощь".
menu 470 40
waitWindow "^Справка$" 30 || fail "\"Помощь → Справка\" opened no help window: $(windows)"
help=$wid
sleep 3
shot "help-main-window"
noErrorBox "help of the main window"
# The index ("Указатель"), filtered by a part of a title.
front "$help"
xdotool mousemove --window "$help" 160 16 click 1; sleep 0.5
xdotool mousemove --window "$help" 150 52 click 1; sleep 0.3
pasteText "Номен"; sleep 1
shot "help-index-filter"
# The text search ("Поиск") in the pages.
xdotool mousemove --window "$help" 345 16 click 1; sleep 0.5
xdotool mousemove --window "$help" 150 52 click 1; sleep 0.3
pasteText "ИНН"; sleep 0.3
xdotool key Return; sleep 1.5
shot "help-text-search"
noErrorBox "help searches"
front "$help"
xdotool key Escape; sleep 1
stopProgram

echo "links and help road passed"
