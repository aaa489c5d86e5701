#!/usr/bin/env bash
# The data menu of the menu type "entities" on a real X screen, as the
# administrator: the demo set to that type before the login, the menu bar's
# "Данные" offers per kind of object the objects that open something, and
# every entry offered opens a window (or says what it does in a box that is
# no error): no "Шаблон графического интерфейса не найден", no SQL error,
# no crash. The kinds without a form of their objects (the options, the
# types, ...) are no submenu, and the procedures the mail daemon runs
# around a journal message are not offered. Each opened window is closed
# again (Escape). Before, some 175 of 318 entries opened nothing but the
# template box, and a mail-daemon procedure failed with an SQL error.
#
# Arguments: the parts to walk, each "Kind" (every entry of the submenu of
# that caption) or "Kind:FROM-TO" (entries FROM to TO, from 1); "all" walks
# every submenu. The checks of the menu's shape are made by every run.
# Screenshots of the failing steps go to <build>/test-screenshots
# (entities-*). Runs itself under xvfb-run when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue entities-menu "$@"
fail() { road_fail entities "$@"; }
walkParts=("$@")
[ ${#walkParts[@]} -gt 0 ] || walkParts=(all)

setMenuType() {
  sql "UPDATE s_content_meta.t_project_settings SET menu_type = 'entities';
       UPDATE s_meta.t_project_settings SET menu_type = 'entities'" >/dev/null
}
beforeLogin=setMenuType

startAndLogin admin || fail "no login or main window"
grep -q $'^bar\tДанные$' "$tmp/menu.log" || fail "no menu Данные: $(grep $'^bar' "$tmp/menu.log" | tr '\t\n' ' ;')"
entries="$(awk -F'\t' '$1 == "item" && $2 == "Данные" && NF == 4 && $4 != "-" { print $3 "\t" $4 }' "$tmp/menu.log")"
kinds="$(awk -F'\t' '$1 == "menu" && $2 == "Данные" && NF == 3 { print $3 }' "$tmp/menu.log")"
echo "kinds: $(tr '\n' ';' <<< "$kinds")"
echo "entries: $(grep -c . <<< "$entries")"
# What opens stays: the demo's dictionaries, documents, reports and the
# procedures with a form of their own.
for kind in Справочники "Функциональные задачи" "Регистры сведений" Процедуры Отчеты; do
  grep -qx "$kind" <<< "$kinds" || fail "no submenu $kind in Данные: $(tr '\n' ';' <<< "$kinds")"
done
for entry in $'Справочники\tСклады' $'Процедуры\tПересчет остатков' $'Отчеты\tОстатки товаров'; do
  grep -qxF "$entry" <<< "$entries" || fail "Данные does not offer $(tr '\t' '>' <<< "$entry")"
done
# What opens nothing is not offered.
for kind in Опции "Системные типы" "Общие типы" "Ссылочные типы" "Базовые типы" "Виды полей" "Виды таблиц"; do
  grep -qx "$kind" <<< "$kinds" && fail "Данные offers the kind $kind, whose objects have no form"
done
for entry in "Подготовка исходящего сообщения" "Обработка входящего сообщения" "Подтверждение доставки" \
             "Сообщение не доставлено"; do
  grep -qF $'\t'"$entry" <<< "$entries" && fail "Данные offers the mail daemon's procedure $entry"
done

failures=()
walked=0
declare -A number seen
while IFS=$'\t' read -r kind entry; do
  [ -n "$kind" ] || continue
  n=$(( ${number["$kind"]:-0} + 1 ))
  number["$kind"]=$n
  nth=${seen["$kind|$entry"]:-0}
  seen["$kind|$entry"]=$((nth + 1))
  inParts "$kind" "$n" || continue
  walked=$((walked + 1))
  visibleWindows > "$tmp/before"
  boxes0="$(boxCount)"
  reason=""
  if ! ui menu -w "$mainTitle" -i "$nth" -t 20 "Данные" "$kind" "$entry"; then
    reason="could not be chosen from the menu"
  else
    waitForReaction "$tmp/before" 15 "$boxes0"
    case $? in
      1) reason="nothing opened (no window, no message)" ;;
      2) reason="the program ended (crash)" ;;
    esac
    [ -z "$(errorBoxesSince "$boxes0")" ] || reason="${reason:+$reason; }$(errorBoxText "$boxes0")"
  fi
  [ -n "$reason" ] && shot "entities-$(tr ' /' '__' <<< "$kind")-$n"
  closeBoxes 5
  closeWindowsSince "$tmp/before"
  # A window that keeps Escape for itself (an editor's text) is closed by
  # the window protocol's request, as its title bar's button would.
  for w in $(visibleWindows | comm -13 "$tmp/before" - | sort -rn); do
    name="$(xdotool getwindowname "$w" 2>/dev/null)"
    [ -n "$name" ] || continue
    ui close "^$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|]/\\&/g')\$" -p 10 >/dev/null 2>&1 || true
    closeBoxesNo
  done
  if [ -n "$reason" ]; then
    failures+=("$kind → $entry: $reason")
    echo "FAIL  $kind → $entry: $reason"
  else
    echo "ok    $kind → $entry"
  fi
  if ! alive; then
    pid=""
    startAndLogin admin || fail "no main window after a restart"
  fi
done <<< "$entries"
echo "walked: $walked"
[ "$walked" -gt 0 ] || fail "no entry of the parts ${walkParts[*]} in Данные"
stopProgram
[ ${#failures[@]} = 0 ] || fail "entries that open nothing or fail: $(printf '%s; ' "${failures[@]}")"
echo "PASS"
