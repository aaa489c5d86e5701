#!/usr/bin/env bash
# The system values of "Сервис → Параметры" in the desktop program on a real
# X screen, with no system row stored (the demo as shipped) and the
# administrator's own "ИНН основной организации" abc123 (psql, before the
# login): "Системные" shows the option's default 7701000002, not his value;
# "Порт сервера обновлений" 99999 is refused with a message naming the
# option and nothing is stored (psql); 24025 is stored, and the row of no
# user holds the port alone, none of his values (psql). His own dialog still
# shows abc123. The storekeeper is not asked which values and sees no system
# option. Screenshots go to <build>/test-screenshots (system-options-*).
# Runs itself under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue systemoptions "$@"
fail() { road_fail system-options "$@"; }
systemRows="SELECT coalesce(string_agg(serialized_values, '|' ORDER BY id), '') FROM s_content.reg_environment_values WHERE user_id IS NULL"

ownValues() {
  sql "DELETE FROM s_content.reg_environment_values;
       INSERT INTO s_content.reg_environment_values (user_id, is_style, serialized_values)
       VALUES (1, false, '{\"ИННОсновнойОрганизации\": \"abc123\"}')" >/dev/null
}
beforeLogin=ownValues
startAndLogin admin || fail "no login or main window"
beforeLogin=
[ "$(sql "$systemRows")" = "" ] || fail "a system row is stored already: $(sql "$systemRows")"
mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Сервис" ] && barIndex=$n; done
[ "$barIndex" -ge 0 ] || fail "no menu \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
[ -n "$(serviceItem "Параметры")" ] || fail "no element \"Параметры\" in \"Сервис\""

inn="baseFieldFrame for ИННОсновнойОрганизации"
port="baseFieldFrame for ПортСервераОбновлений"
openOptions() {  # "user" or "system"
  local boxes; boxes="$(boxCount)"
  openMenuItem "$barIndex" "$(serviceItem "Параметры")" || fail "no menu element Сервис → Параметры"
  waitBoxAfter "Выберите тип параметров" 20 "$boxes" || fail "no question which values: $(windows)"
  ui wait-window "^Внимание$" -t 10 >/dev/null || fail "the question which values is not shown"
  if [ "$1" = system ]; then
    ui press -w "^Внимание$" Системные || fail "no button Системные on the question"
  else
    ui press -w "^Внимание$" Пользовательские || fail "no button Пользовательские on the question"
  fi
  ui wait-window "^Параметры$" -t 20 >/dev/null || fail "no option dialog: $(windows)"
  ui find -w "^Параметры$" "$inn" >/dev/null || fail "the $1 options have no field ИНН основной организации"
  local options; options="$(xdotool search --onlyvisible --name "^Параметры$" | tail -n1)"
  xdotool windowmove "$options" 0 0 windowsize "$options" 900 1000 2>/dev/null || true
}
# A field's text without the group separators a number is shown with.
fieldText() { ui text -w "^Параметры$" "$1" -t 5 | sed 's/[[:space:]]//g; s/\xc2\xa0//g; s/\xe2\x80\xaf//g'; }
# The dialog's fields scroll: a field out of sight is reached with the
# keys from the first field (Tab down, then Shift+Tab up), the scrolling
# area bringing each focused field into view, before it takes the keys.
focusField() {  # field
  ui focus -w "^Параметры$" "$1" -t 2 >/dev/null 2>&1 && return 0
  ui focus -w "^Параметры$" "$inn" -t 10 >/dev/null || return 1
  local key i
  for key in Tab shift+Tab; do
    for ((i = 0; i < 80; i++)); do
      xdotool key "$key"
      ui focus -w "^Параметры$" "$1" -t 0.5 >/dev/null 2>&1 && return 0
    done
  done
  ui focus -w "^Параметры$" "$1" -t 5
}
typeInto() {  # field, text
  focusField "$1" || fail "the field $1 takes no keys"
  xdotool key ctrl+a
  xdotool type --delay 40 "$2"
  [ "$(fieldText "$1")" = "$2" ] || fail "the field $1 does not hold $2: $(fieldText "$1")"
}

# ---- the system values: the defaults, not the administrator's own -------------------
openOptions system
shot "system-options-opened"
shownInn="$(fieldText "$inn")"
[ "$shownInn" = 7701000002 ] || fail "the system dialog shows ИНН \"$shownInn\", not the default 7701000002"
[ "$(fieldText "$port")" = 24024 ] || fail "the system dialog shows the port $(fieldText "$port")"

# ---- a port outside 1-65535 is refused, nothing stored -------------------------------
typeInto "$port" 99999
boxes="$(boxCount)"
ui press -w "^Параметры$" Сохранить || fail "no button Сохранить on the system options"
waitBoxAfter "Порт сервера обновлений" 20 "$boxes" || fail "no message naming the port: $(tail -n +"$((boxes + 1))" "$tmp/boxes.log" 2>/dev/null)"
tail -n +"$((boxes + 1))" "$tmp/boxes.log" | grepAll "65535" || fail "the message gives no range: $(tail -n +"$((boxes + 1))" "$tmp/boxes.log")"
shot "system-options-port-refused"
# The refusal's box is titled as the dialog ("Параметры"): the newest window
# of that title.
ui close-boxes -w "^Параметры$" --most 1 -t 10 >/dev/null || fail "the refusal's box did not close"
ui wait-gone "^Параметры не сохранены$" -p 1 >/dev/null 2>&1 || true
[ "$(sql "$systemRows")" = "" ] || fail "the refused port was stored: $(sql "$systemRows")"
ui find -w "^Параметры$" "$port" -t 10 >/dev/null || fail "the options closed on the refused port"
[ "$(fieldText "$port")" = 99999 ] || fail "the refused port is not kept in its field: $(fieldText "$port")"

# ---- a port inside is stored, alone ---------------------------------------------------
typeInto "$port" 24025
boxes="$(boxCount)"
ui press -w "^Параметры$" Сохранить || fail "no button Сохранить on the system options"
waitSql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id IS NULL AND serialized_values LIKE '%\"ПортСервераОбновлений\": 24025%'" 1 30 \
  || waitSql "SELECT count(*) FROM s_content.reg_environment_values WHERE user_id IS NULL AND serialized_values LIKE '%ПортСервераОбновлений%24025%'" 1 10 \
  || fail "the port is not in the row of no user: $(sql "$systemRows")"
stored="$(sql "$systemRows")"
case "$stored" in
  *abc123*|*ИННОсновнойОрганизации*|*7701000002*) fail "the system row holds what was only shown: $stored" ;;
esac
shot "system-options-port-saved"
noErrorBoxesSince "$boxes" || fail "an error box after the save: $(boxSummary)"
ui press -w "^Параметры$" Закрыть || fail "no button Закрыть on the system options"
ui wait-gone "^Параметры$" -t 15 || fail "the system options did not close"

# ---- his own values are still his --------------------------------------------------------
openOptions user
[ "$(fieldText "$inn")" = abc123 ] || fail "the user's dialog shows ИНН $(fieldText "$inn")"
ui find -w "^Параметры$" "$port" -p 2 >/dev/null 2>&1 && fail "the user's dialog shows the system option Порт сервера обновлений"
shot "system-options-own"
ui press -w "^Параметры$" Закрыть || fail "no button Закрыть on the options"
ui wait-gone "^Параметры$" -t 15 || fail "the options did not close"
stopProgram

# ---- the storekeeper: no question, no system option ---------------------------------
startAndLogin storekeeper || fail "no login or main window of the storekeeper"
mapfile -t bars < <(awk -F'\t' '$1 == "bar" { print $2 }' "$tmp/menu.log")
barIndex=-1
for n in "${!bars[@]}"; do [ "${bars[$n]}" = "Сервис" ] && barIndex=$n; done
if [ "$barIndex" -ge 0 ] && [ -n "$(serviceItem "Параметры")" ]; then
  boxes="$(boxCount)"
  openMenuItem "$barIndex" "$(serviceItem "Параметры")" || fail "no menu element Сервис → Параметры of the storekeeper"
  ui wait-window "^Параметры$" -t 20 >/dev/null || fail "no option dialog of the storekeeper: $(windows)"
  tail -n +"$((boxes + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "Выберите тип параметров" \
    && fail "the storekeeper was asked which values"
  ui find -w "^Параметры$" "$port" -p 2 >/dev/null 2>&1 && fail "the storekeeper sees Порт сервера обновлений"
  shot "system-options-storekeeper"
  ui press -w "^Параметры$" Закрыть || fail "no button Закрыть on the storekeeper's options"
fi
[ "$(sql "$systemRows" | grep -c 24025)" = 1 ] || fail "the system row changed: $(sql "$systemRows")"
stopProgram
echo "system options road: ok"
