#!/usr/bin/env bash
# "Сервис → Выгрузка сущности в CSV" twice in one session, as the
# administrator: the demo's "Обмен номенклатурой" gets the organisations as
# its main entity and the catalogue row that presents them (psql, before
# the login; the rule "Контрагенты" names the name and the INN); the first
# file holds the organisations as stored, one of them is deleted (psql), and
# the second file holds exactly the organisations stored then: the deleted
# one gone, none written twice. The files are read with Python's csv module
# and compared with psql. Screenshots go to <build>/test-screenshots
# (csv-entity-export-*). Runs itself under an X server of its own when no X
# display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue csventityexport "$@"
fail() { road_fail csv-entity-export "$@"; }
waitBox() {  # text, seconds, since
  local i
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    tail -n +"$(($3 + 1))" "$tmp/boxes.log" 2>/dev/null | grepAll "$1" && return 0
    sleep 0.25
  done
  return 1
}

# The protocol made exportable, and two organisations of the road's own: one
# with a quote and the separator in its name, one to be deleted.
exportable() {
  sql "UPDATE s_content.dict_exchange_protocols SET main_entity_id = 2 WHERE name = 'Обмен номенклатурой';
       INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias, is_group, abbreviation)
         VALUES (6601, 'Организации', 'Организации', 'Организации', false, 'ОРГ');
       INSERT INTO s_content.dict_organizations (id, name, inn) VALUES
         (6601, 'ООО \"Кавычки; точка с запятой\"', '7799000101'),
         (6602, 'Удаляемая организация', '7799000102');" >/dev/null
}
# "name=INN" of every organisation stored, sorted.
stored() {
  sql "SELECT name || '=' || coalesce(inn, '') FROM s_content.dict_organizations" | LC_ALL=C sort
}
# "name=INN" of every row of a file, sorted; the header checked.
fileRows() {  # file
  /usr/bin/python3 - "$1" <<'PY' | LC_ALL=C sort
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter=';', quotechar='"'))
if not rows or rows[0] != ['Наименование', 'ИНН']:
    sys.exit('the header is %r' % (rows[:1],))
for r in rows[1:]:
    if len(r) != 2:
        sys.exit('a row of %d cells: %r' % (len(r), r))
    print(r[0] + '=' + r[1])
PY
}

# One export of the protocol chosen first (the demo's), into $1; $2 names
# the screenshots.
exportTo() {  # file, step
  local boxes0 P="^Выбор протокола обмена$" S="^Выбор разделителя\.$"
  boxes0="$(boxCount)"
  menu "Сервис" "Выгрузка сущности в CSV" || fail "no menu element Сервис → Выгрузка сущности в CSV"
  ui wait-window "$P" -t 20 >/dev/null || fail "no protocol choice: $(windows)"
  ui find -w "$P" -r "combo box" "~^Обмен номенклатурой" -t 10 >/dev/null \
    || fail "the first protocol is not the demo's Обмен номенклатурой"
  shot "csv-entity-export-$2-protocol"
  ui press -w "$P" OK || fail "no button OK in the protocol choice"
  ui wait-window "^Выберите путь к файлу$" -t 20 >/dev/null \
    || fail "no file asked for: $(windows) $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null)"
  shot "csv-entity-export-$2-file"
  fileDialog "^Выберите путь к файлу$" "$1"
  ui wait-window "$S" -t 20 >/dev/null || fail "no separator question: $(windows)"
  ui focus -w "$S" -r text "Введите разделитель" || fail "no separator field"
  xdotool key ctrl+a
  xdotool type --delay 40 ";"
  [ "$(ui text -w "$S" -r text "Введите разделитель")" = ";" ] || fail "the separator field does not hold ;"
  shot "csv-entity-export-$2-separator"
  ui press -w "$S" OK || fail "no button OK in the separator question"
  waitBox "Данные успешно выгружены" 20 "$boxes0" \
    || fail "the export did not succeed: $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null)"
  shot "csv-entity-export-$2-done"
  noErrorBoxesSince "$boxes0" "the export $2"
  closeBoxes 2
  [ -s "$1" ] || fail "no file $1"
}

beforeLogin=exportable
startAndLogin admin || fail "no login or main window"
beforeLogin=""
[ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE id IN (6601, 6602)")" = 2 ] \
  || fail "the protocol was not made exportable"
ui menu-items -w "$mainTitle" Сервис | grepAll -x "Выгрузка сущности в CSV" || fail "no element Выгрузка сущности в CSV"

first="$tmp/organisations-1.csv"
exportTo "$first" first
want="$(stored)"
got="$(fileRows "$first")" || fail "Python did not read the first file: $got"
[ "$got" = "$want" ] || fail "the first file holds [$got], psql [$want]"
grep -q '^Удаляемая организация=7799000102$' <<<"$got" || fail "the first file lacks the organisation to delete"
grep -q '^ООО "Кавычки; точка с запятой"=7799000101$' <<<"$got" || fail "the quoted name came back as: $got"

sql "DELETE FROM s_content.dict_organizations WHERE id = 6602" >/dev/null || fail "the organisation was not deleted"
second="$tmp/organisations-2.csv"
exportTo "$second" second
want="$(stored)"
got="$(fileRows "$second")" || fail "Python did not read the second file: $got"
grep -q '^Удаляемая организация=' <<<"$got" && fail "the second file still holds the deleted organisation"
[ -z "$(uniq -d <<<"$got")" ] || fail "the second file repeats rows: $(uniq -d <<<"$got" | tr '\n' ';')"
[ "$got" = "$want" ] || fail "the second file holds [$got], psql [$want]"
[ "$(grep -c . <<<"$got")" = "$(sql "SELECT count(*) FROM s_content.dict_organizations")" ] \
  || fail "the second file's row count differs from psql's"
alive || fail "the program ended"
stopProgram
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
echo "csv entity export road: ok"
