#!/usr/bin/env bash
# What a new user meets in the lists and record forms, on a real X screen;
# every write is checked in PostgreSQL, every file read back by a reader of
# its own. One part per argument (each its own ctest entry):
#   csv        "Склад → Поставки", "Экспорт → Экспорт в CSV" and "Экспорт в
#              Excel" as the administrator: the CSV (read by Python's csv
#              module) has the list's columns under their captions and no
#              column of its own, the counterparty by its name, and the
#              same rows as the workbook (read through the zip reader); the
#              goods group "Продукты" of "Справочники → Номенклатура" has an
#              empty price, not "0"; the storekeeper's deliveries CSV the
#              same.
#   numbers    "Справочники → Каталог товаров", "Добавить группу" twice as
#              the administrator: each new group gets the next serial
#              number of its level (the highest plus one), never 0.
#   lengths    a new organisation whose name is pasted 40 characters longer
#              than its column: the field holds the column's 150, the save
#              stores them without an error box.
#   saveclose  a new organisation saved with "Сохранить", then "Сохранить и
#              закрыть": the form closes, the record is stored once.
#   smaller    the storekeeper's name with tags is shown as typed in the
#              main window; a delete of an organisation the orders refer to
#              is refused in one box and the record stays (administrator);
#              the exchange protocols' record form labels one field
#              "Группа:"; "Сменить пользователя" asks about the change of
#              the user, with no countdown, and its "Да" brings the login
#              window back.
# Screenshots go to <build>/test-screenshots (firstuse-*). Runs itself on an
# X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:-csv}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "firstuse-$part" "$@"
fail() { road_fail "firstuse-$part" "$@"; }

picker="^Выберите путь к файлу$"
orgs="^Организации$"
newOrg="^Организации: Новая запись"

# The rows of a list window's table, cells joined by TAB.
rowsOf() { ui cells -w "$1" ТаблицаСправочника -t 30; }
rowShown() { rowsOf "$1" | cut -f1 | grepAll -xF "$2"; }

# "Экспорт" → its entry $2 (1 Excel, 2 CSV) of the list window $1, the file
# named $3 in the file dialog; waits for the file.
exportList() {  # window, entry, path
  local before k
  before="$(xWindowCount)"
  if commandOnBar "$1" Экспорт; then
    ui click -w "$1" -r "push button" Экспорт || fail "Экспорт takes no click"
    waitPopup "$before" || fail "Экспорт opened no menu"
  else
    # A narrow window: "Экспорт" is the last but one entry of the bar's
    # overflow menu.
    ui click -w "$1" -r "push button" "" || fail "no overflow button on the bar"
    waitPopup "$before" || fail "the overflow button opened no menu"
    xdotool key Up Up Right
    waitPopup "$((before + 1))" || fail "Экспорт in the overflow menu opened no menu"
  fi
  for ((k = 0; k < $2; k++)); do xdotool key Down; done
  xdotool key Return
  fileDialog "$picker" "$3"
  waitUntil 30 test -s "$3" || fail "no file written at $3"
}

# The workbook's first sheet as rows of cells joined by TAB (zip reader and
# XML parser of Python's own library).
xlsxRows() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, zipfile, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
book = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in book.namelist():
    for item in ET.fromstring(book.read('xl/sharedStrings.xml')).findall(M + 'si'):
        shared.append(''.join(t.text or '' for t in item.iter(M + 't')))
for row in ET.fromstring(book.read('xl/worksheets/sheet1.xml')).iter(M + 'row'):
    cells = []
    for cell in row.findall(M + 'c'):
        value = cell.find(M + 'v')
        kind = cell.get('t')
        if kind == 's' and value is not None:
            cells.append(shared[int(value.text)])
        elif kind == 'inlineStr':
            cells.append(''.join(t.text or '' for t in cell.iter(M + 't')))
        else:
            cells.append(value.text if value is not None and value.text else '')
    print('\t'.join(cells))
PY
}

# The CSV file's rows, cells joined by TAB, as the CSV rules read them (";"
# between cells, quotes around a cell that needs them).
csvRows() {
  /usr/bin/python3 - "$1" <<'PY'
import csv, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    for row in csv.reader(f, delimiter=';'):
        print('\t'.join(row))
PY
}

# The answer to the workbook's question after its export ("Продолжить").
skipOpenQuestion() {
  ui wait-window "^Внимание$" -t 20 >/dev/null || fail "no question after the workbook's export: $(windows)"
  ui press -w "^Внимание$" Продолжить || fail "no button Продолжить in the question"
  ui wait-gone "^Внимание$" -t 10 || fail "the question stayed"
}

deliveriesCsv() {  # user, path
  local L="^Поставки$" header
  menu "Склад" "Поставки" || fail "$1: no menu element Склад → Поставки"
  ui wait-window "$L" -t 30 >/dev/null || fail "$1: the deliveries list did not open"
  waitUntil 30 rowShown "$L" "П-0001" || fail "$1: П-0001 is not listed"
  exportList "$L" 2 "$2"
  header="$(csvRows "$2" | head -n1)"
  echo "$1: CSV header: $header"
  [ "$header" = $'Наименование\tКонтрагент\tДокумент' ] || fail "$1: the CSV's columns are not the list's: $header"
  csvRows "$2" | grepAll -xF $'П-0001\tООО «Ромашка»\t' \
    || fail "$1: the CSV does not hold П-0001 with its counterparty's name: $(csvRows "$2" | tr '\n' '|')"
  csvRows "$2" | grepAll -xF $'П-0002\tЧай чёрный\t' \
    || fail "$1: the CSV does not hold П-0002 with its goods' name: $(csvRows "$2" | tr '\n' '|')"
  [ "$(csvRows "$2" | tail -n +2 | cut -f1 | tr '\n' ' ')" = "$(rowsOf "$L" | cut -f1 | tr '\n' ' ')" ] \
    || fail "$1: the CSV's rows are not the list's"
  noErrorBox "$1: the deliveries CSV"
}

csv() {
  local L="^Поставки$" goods="^Номенклатура$" book="$tmp/deliveries.xlsx" sheet
  startAndLogin admin || fail "no login or main window for admin"
  deliveriesCsv admin "$tmp/deliveries.csv"
  exportList "$L" 1 "$book"
  skipOpenQuestion
  sheet="$(xlsxRows "$book")"
  echo "workbook: $(printf '%s' "$sheet" | tr '\n' '|')"
  # The workbook has the list's title above its header: from the header on
  # it holds what the CSV holds.
  [ "$(printf '%s\n' "$sheet" | sed -n '/^Наименование\t/,$p')" = "$(csvRows "$tmp/deliveries.csv")" ] \
    || fail "the workbook and the CSV differ: $(printf '%s' "$sheet" | tr '\n' '|') / $(csvRows "$tmp/deliveries.csv" | tr '\n' '|')"
  shot "firstuse-csv-deliveries"
  closeWindow "$L" || fail "the deliveries list did not close"
  # A missing price is empty, as the list shows it.
  menu "Справочники" "Номенклатура" || fail "no menu element Справочники → Номенклатура"
  ui wait-window "$goods" -t 30 >/dev/null || fail "the goods list did not open: $(windows)"
  waitUntil 30 rowShown "$goods" "Продукты" || fail "the group Продукты is not listed: $(rowsOf "$goods" | tr '\n' '|')"
  exportList "$goods" 2 "$tmp/goods.csv"
  echo "goods CSV: $(csvRows "$tmp/goods.csv" | tr '\n' '|')"
  /usr/bin/python3 - "$tmp/goods.csv" <<'PY' || fail "the goods CSV: $(csvRows "$tmp/goods.csv" | tr '\n' '|')"
import csv, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f, delimiter=';'))
header = rows[0]
assert 'Цена' in header and not any('УИД' in h.upper() for h in header), header
price = header.index('Цена')
group = [r for r in rows[1:] if r and r[0] == 'Продукты']
assert group and group[0][price] == '', group
PY
  shot "firstuse-csv-goods"
  noErrorBox "the goods CSV"
  stopProgram
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  deliveriesCsv storekeeper "$tmp/deliveries-storekeeper.csv"
  stopProgram
}

numbers() {
  local C="^Каталог товаров$" top next name i got
  startAndLogin admin || fail "no login or main window for admin"
  menu "Справочники" "Каталог товаров" || fail "no menu element Справочники → Каталог товаров"
  ui wait-window "$C" -t 30 >/dev/null || fail "the catalogue did not open: $(windows)"
  for i in 1 2; do
    name="Road group $i"
    top="$(sql "SELECT coalesce(max(serial_number), 0) FROM s_content.dict_catalogue WHERE parent_id IS NULL")"
    ui press -w "$C" "Добавить группу" || fail "no command Добавить группу on the catalogue"
    ui wait-window "^Каталог товаров: " -t 30 >/dev/null || fail "no form for a new group: $(windows)"
    ui focus -w "^Каталог товаров: " baseFieldFrame_Наименование || fail "no name field on the new group"
    xdotool key ctrl+a
    pasteText "$name" || fail "the name was not pasted"
    ui press -w "^Каталог товаров: " "Сохранить и закрыть" || fail "no button Сохранить и закрыть"
    waitSql "SELECT count(*) FROM s_content.dict_catalogue WHERE name = '$name'" 1 30 \
      || fail "the group $name was not stored: $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
    got="$(sql "SELECT serial_number || ':' || coalesce(parent_id::text, '-') || ':' || is_group
                  FROM s_content.dict_catalogue WHERE name = '$name'")"
    next=$((top + 1))
    echo "group $i: $got (highest before $top)"
    [ "$got" = "$next:-:true" ] || fail "the group $name is stored as $got, not with the next number $next at the top level"
    ui wait-gone "^Каталог товаров: " -t 20 || fail "the group's form stayed open"
  done
  [ "$(sql "SELECT count(*) FROM s_content.dict_catalogue WHERE serial_number = 0")" = 0 ] \
    || fail "a record of the catalogue has the serial number 0"
  shot "firstuse-numbers"
  noErrorBox "new groups"
  stopProgram
}

# A new record of "Справочники → Организации": the list and its form.
newOrganisation() {
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
  ui wait-window "$orgs" -t 30 >/dev/null || fail "the organisations list did not open: $(windows)"
  ui press -w "$orgs" Добавить || fail "no command Добавить on the organisations"
  ui wait-window "$newOrg" -t 30 >/dev/null || fail "no form for a new organisation: $(windows)"
  ui focus -w "$newOrg" baseFieldFrame_Наименование || fail "no name field on the new organisation"
}

lengths() {
  local long shown limit stored
  startAndLogin admin || fail "no login or main window for admin"
  limit="$(sql "SELECT character_maximum_length FROM information_schema.columns
                  WHERE table_schema = 's_content' AND table_name = 'dict_organizations' AND column_name = 'name'")"
  [ "${limit:-0}" -gt 0 ] || fail "the organisations' name column has no length: '$limit'"
  long="$(/usr/bin/python3 -c 'import sys; n = int(sys.argv[1]) + 40; print(("Длинное имя организации " * 20)[:n])' "$limit")"
  newOrganisation
  pasteText "$long" || fail "the long name was not pasted"
  shown="$(ui text -w "$newOrg" baseFieldFrame_Наименование -t 10)"
  echo "typed ${#long} characters, the field holds ${#shown} (column $limit)"
  [ "${#shown}" = "$limit" ] || fail "the name field holds ${#shown} characters, its column $limit"
  [ "$shown" = "${long:0:$limit}" ] || fail "the name field does not hold the first $limit characters"
  shot "firstuse-lengths"
  ui press -w "$newOrg" Сохранить || fail "no button Сохранить"
  waitSql "SELECT count(*) FROM s_content.dict_organizations WHERE name = '${long:0:$limit}'" 1 30 \
    || fail "the organisation was not stored: $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
  stored="$(sql "SELECT length(name) FROM s_content.dict_organizations WHERE name LIKE 'Длинное имя%'")"
  [ "$stored" = "$limit" ] || fail "the stored name has $stored characters"
  noErrorBox "the long name saved"
  stopProgram
}

saveclose() {
  local name="Road save and close" form
  startAndLogin admin || fail "no login or main window for admin"
  newOrganisation
  pasteText "$name" || fail "the name was not pasted"
  ui press -w "$newOrg" Сохранить || fail "no button Сохранить"
  waitSql "SELECT count(*) FROM s_content.dict_organizations WHERE name = '$name'" 1 30 \
    || fail "Сохранить did not store the organisation: $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
  # The form now shows the stored record.
  form="^Организации: $name"
  ui wait-window "$form" -t 20 >/dev/null || fail "the form is not titled with the stored record: $(windows)"
  shot "firstuse-saveclose-saved"
  ui press -w "$form" "Сохранить и закрыть" || fail "no button Сохранить и закрыть"
  ui wait-gone "$form" -t 20 || fail "Сохранить и закрыть did not close the stored record's form"
  [ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name = '$name'")" = 1 ] \
    || fail "the organisation is stored other than once"
  waitUntil 20 rowShown "$orgs" "$name" || fail "the list does not show the new organisation"
  noErrorBox "save and close"
  stopProgram
}

markedName='<b>Кладовщик</b>'
markName() { sql "UPDATE s_content.dict_users SET name = '$markedName' WHERE login = 'storekeeper'" >/dev/null; }

smaller() {
  local id boxes P="^Протоколы обмена$" form answer
  # The user's name as typed: tags are text.
  beforeLogin=markName
  startAndLogin storekeeper || fail "no login or main window for the storekeeper"
  beforeLogin=""
  ui find -w "$mainTitle" -r label "Пользователь: $markedName" -t 20 >/dev/null \
    || fail "the main window does not show the name as typed: $(ui dump -w "$mainTitle" | grep -o "label 'Пользователь[^']*'")"
  shot "firstuse-smaller-name"
  stopProgram

  startAndLogin admin || fail "no login or main window for admin"
  # A delete refused for the orders referring to the record: one box.
  id="$(sql "SELECT min(organization) FROM s_content.func_orders")"
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации"
  ui wait-window "$orgs" -t 30 >/dev/null || fail "the organisations list did not open"
  waitUntil 30 rowShown "$orgs" "ООО «Ромашка»" || fail "ООО «Ромашка» is not listed"
  [ "$(sql "SELECT name FROM s_content.dict_organizations WHERE id = $id")" = "ООО «Ромашка»" ] \
    || fail "the orders refer to another organisation than ООО «Ромашка»"
  ui select-row -w "$orgs" "$(rowsOf "$orgs" | cut -f1 | grep -nxF "ООО «Ромашка»" | cut -d: -f1 | head -n 1 | awk '{ print $1 - 1 }')" \
    ТаблицаСправочника || fail "no row of ООО «Ромашка»"
  boxes="$(boxCount)"
  ui press -w "$orgs" Удалить || fail "no command Удалить on the organisations"
  ui wait-window "^Внимание$" -t 20 >/dev/null || fail "no question before the delete: $(windows)"
  ui press -w "^Внимание$" Да || fail "no button Да in the delete's question"
  ui wait-window "^Удаление невозможно$" -t 20 >/dev/null || fail "no box saying the delete is refused: $(windows)"
  shot "firstuse-smaller-refused"
  ui press -w "^Удаление невозможно$" Отмена || fail "no button Отмена in the refusal"
  ui wait-gone "^Удаление невозможно$" -t 10 || fail "the refusal stayed"
  # No second box follows (a look of its own for what must not come).
  if ui wait-window "$boxTitles" -p 3 >/dev/null 2>&1; then
    fail "a second box follows the refusal: $(tail -n +"$((boxes + 1))" "$tmp/boxes.log" | boxSummary)"
  fi
  [ "$(tail -n +"$((boxes + 1))" "$tmp/boxes.log" | wc -l)" = 2 ] \
    || fail "the refused delete showed other than its question and one box: $(tail -n +"$((boxes + 1))" "$tmp/boxes.log" | boxSummary)"
  [ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE id = $id")" = 1 ] || fail "the organisation is gone"
  waitUntil 10 rowShown "$orgs" "ООО «Ромашка»" || fail "the list does not show ООО «Ромашка» after the refusal"
  closeWindow "$orgs" || fail "the organisations list did not close"

  # The exchange protocols' record form: one field labelled "Группа:".
  menu "Сервис" "Протоколы обмена" || fail "no menu element Сервис → Протоколы обмена"
  ui wait-window "$P" -t 30 >/dev/null || fail "the exchange protocols did not open: $(windows)"
  ui press -w "$P" Добавить || fail "no command Добавить on the exchange protocols"
  form="^Протоколы обмена: "
  ui wait-window "$form" -t 30 >/dev/null || fail "no form for a new exchange protocol: $(windows)"
  ui find -w "$form" -r label "Группа:" -t 10 >/dev/null || fail "the protocol's form has no field Группа"
  [ "$(ui find -w "$form" -r label "Группа:" -i 1 -p 1 2>/dev/null)" = "" ] \
    || fail "two fields of the protocol's form are labelled Группа"
  shot "firstuse-smaller-protocol"
  closeAnswering "$form"
  closeWindow "$P" || fail "the exchange protocols did not close"
  noErrorBox "the exchange protocol's form"

  # "Сменить пользователя": the question about the change, no countdown.
  ui press -w "$mainTitle" "Сменить пользователя" || fail "no button Сменить пользователя"
  ui wait-window "^(Внимание|Вопрос)$" -t 20 >/dev/null || fail "no question for the change of the user: $(windows)"
  answer="$(tail -n1 "$tmp/boxes.log" | cut -f3)"
  echo "question: $answer"
  case "$answer" in
    *"Сменить пользователя"*) ;;
    *) fail "the question is not about changing the user: $answer" ;;
  esac
  ui find -w "^(Внимание|Вопрос)$" -r "push button" "Да" -t 5 >/dev/null \
    || fail "the question's Да counts down or is missing: $(ui dump -w "^(Внимание|Вопрос)$" | grep -o "push button '[^']*'")"
  # Left alone the question waits (a look of its own for what must not
  # come: the countdown ran out after 10 s and logged the user out).
  if ui wait-gone "^(Внимание|Вопрос)$" -p 12 >/dev/null 2>&1; then fail "the question went by itself"; fi
  shot "firstuse-smaller-logout"
  ui press -w "^(Внимание|Вопрос)$" "Да" || fail "no button Да in the question"
  ui wait-window "^Вход в комплекс$" -t 120 >/dev/null || fail "no login window after the change of the user: $(windows)"
  shot "firstuse-smaller-login-again"
}

case "$part" in
  csv) csv ;;
  numbers) numbers ;;
  lengths) lengths ;;
  saveclose) saveclose ;;
  smaller) smaller ;;
  *) fail "no part $part" ;;
esac
echo "PASS"
