#!/usr/bin/env bash
# The main window's panel and the option dialog in the desktop program on a
# real X screen, as the administrator and as the storekeeper. The panel's
# tiles carry their captions whole (the accessible name and the shown text
# of "Администрирование" alike); "Сервис" on the panel lists every element
# of the section (the captions psql gives for the user's rights) and its
# last tile is reached by the panel's scroll bar and opens its window.
# "Сервис → Параметры" shows its fields from the top with the command row
# below the last of them. Screenshots go to <build>/test-screenshots
# (service-panel-*).
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue servicepanel "$@"
fail() { road_fail service-panel "$@"; }

# The captions of the tiles of "Сервис" the user may see: the elements of
# the menu log, in the order of the section (the menu shows the caption,
# the tile the menu caption when there is one).
serviceCaptions() {
  local items; items="$(awk -F'\t' '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-" { print $3 }' "$tmp/menu.log")"
  sql "SELECT caption || E'\t' || coalesce(nullif(menu_caption, ''), caption) FROM s_meta.t_subsystem_structure
        WHERE subsystem_id = 4011 ORDER BY view_order" \
    | while IFS=$'\t' read -r caption tileCaption; do
        grep -qxF "$caption" <<<"$items" && echo "$tileCaption"
      done
}
# The y of the bottom of an element and the y of its top: "top bottom".
span() {  # window, name, [role]
  local x y w h
  read -r x y w h <<<"$(ui place -w "$1" ${3:+-r "$3"} "$2" -t 10)" || return 1
  echo "$y $((y + h))"
}

panelRoad() {  # user
  local user="$1" caption captions last n=0 text
  startAndLogin "$user" || fail "no main window of $user"
  # The top level: a caption longer than a line's room is never clipped.
  if [ "$user" = admin ]; then
    text="$(ui text -w "$mainTitle" -r label "Администрирование" -t 20)" || fail "no tile Администрирование"
    [ "$text" = "Администрирование" ] || fail "the tile Администрирование shows '$text'"
  fi
  shot "service-panel-$user-main"
  ui click -w "$mainTitle" -r label "Сервис" || fail "no tile Сервис on the panel"
  mapfile -t captions < <(serviceCaptions)
  [ "${#captions[@]}" -gt 0 ] || fail "no element of Сервис for $user"
  ui find -w "$mainTitle" -r label "${captions[0]}" -t 20 >/dev/null || fail "the panel did not open Сервис"
  for caption in "${captions[@]}"; do
    ui find -w "$mainTitle" -r label "$caption" -t 5 >/dev/null || fail "no tile '$caption' in Сервис of $user"
    n=$((n + 1))
  done
  echo "$user: $n tiles in Сервис"
  [ "$n" = "$(awk -F'\t' '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-"' "$tmp/menu.log" | wc -l)" ] \
    || fail "Сервис of $user has $n tiles for $(awk -F'\t' '$1 == "item" && $2 == "Сервис" && NF == 3 && $3 != "-"' "$tmp/menu.log" | wc -l) menu elements"
  shot "service-panel-$user-service"
  last="${captions[$((${#captions[@]} - 1))]}"
  # More tiles than the window's height: the panel scrolls to its last one.
  if ui find -w "$mainTitle" -r "scroll bar" - -p 3 >/dev/null 2>&1; then
    ui set-value -w "$mainTitle" -r "scroll bar" - max || fail "the panel's scroll bar does not move"
    shot "service-panel-$user-scrolled"
  fi
  visibleWindows > "$tmp/before"
  ui press -w "$mainTitle" -r label "$last" || fail "the last tile '$last' cannot be pressed"
  waitForReaction "$tmp/before" 30 "$(boxCount)" || fail "the last tile '$last' opened nothing: $(windows)"
  shot "service-panel-$user-last"
  noErrorBoxesSince 0 "the last tile '$last'"
  closeWindowsSince "$tmp/before"
  closeBoxesNo
}

optionsRoad() {  # user
  local boxes frames field top bottom lowest=0 buttonTop
  boxes="$(boxCount)"
  menu "Сервис" "Параметры" || fail "no menu element Сервис → Параметры"
  if [ "$1" = admin ]; then
    ui wait-window "^Внимание$" -t 20 >/dev/null || fail "no question which values"
    ui press -w "^Внимание$" Пользовательские || fail "no button Пользовательские"
  fi
  ui wait-window "^Параметры$" -t 20 >/dev/null || fail "no option dialog for $1: $(windows)"
  mapfile -t frames < <(ui dump -w "^Параметры$" -d 30 | grep -o "frame 'baseFieldFrame for [^']*'" | sed "s/^frame '//; s/'$//")
  [ "${#frames[@]}" -gt 0 ] || fail "the option dialog of $1 shows no field"
  for field in "${frames[@]}"; do
    read -r top bottom <<<"$(span "^Параметры$" "$field")" || fail "no place of $field"
    [ "$bottom" -gt "$lowest" ] && lowest=$bottom
  done
  read -r buttonTop _ <<<"$(span "^Параметры$" Сохранить "push button")" || fail "no button Сохранить"
  read -r firstTop _ <<<"$(span "^Параметры$" "${frames[0]}")"
  shot "service-panel-$1-options"
  [ "$buttonTop" -ge "$lowest" ] || fail "the dialog's buttons ($buttonTop) are above its last field ($lowest)"
  echo "$1: ${#frames[@]} fields from y $firstTop to $lowest, buttons at $buttonTop"
  noErrorBoxesSince "$boxes" "the option dialog of $1"
  closeWindow "^Параметры$" || fail "the option dialog did not close"
}

panelRoad admin
optionsRoad admin
stopProgram
panelRoad storekeeper
optionsRoad storekeeper
stopProgram
echo "service panel road passed"
