#!/usr/bin/env bash
# The CSV exchange of the demo on a real X screen, in three parts (the
# first argument):
#   import  as the administrator: "Сервис → Регламенты обмена" lists the
#           demo's regulation and its form shows the protocol of its rule;
#           "Сервис → Участники обмена" takes a new participant (psql);
#           "Сервис → Импорт данных из CSV" lists the regulation and the
#           participants and loads a file of organisations whose names hold
#           doubled quotes, a quoted ";" and a quoted line break: the rows
#           psql reads are the rows Python's csv module reads from the same
#           file, again from its windows-1251 copy with that encoding
#           chosen; the copy read as UTF-8 is an error and writes nothing;
#           a file whose line repeats an organisation's INN is refused in
#           one box giving the reason, and writes nothing.
#           As the storekeeper, "Сервис" offers none of the three.
#   kovar   as the administrator: "Сервис → Выгрузка метаданных" writes its
#           workbook, then "Сервис → Форма 1" → "Передача в КОВАР" finds the
#           registry the option names (no restart between them) and writes
#           the three records (python3-dbf reads them back).
#   log     as the administrator: "Сервис → Журнал сообщений" shows the lines
#           written after it opened; its search selects a match, its zoom
#           buttons, "Сохранить в файл" (the file holds the lines) and
#           "Очистить" work, and the lines cannot be edited; "Сервис →
#           Выгрузка сущности в CSV" on a demo protocol asks for the file and
#           the separator, then tells the exporter's refusal and writes no
#           file. As the storekeeper,
#           "Сервис" offers neither.
# Screenshots go to <build>/test-screenshots (csv-exchange-*). Runs itself
# under an X server of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?import, kovar or log}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "csvexchange-$part" "$@"
fail() { road_fail "csv-exchange-$part" "$@"; }
serviceItems() { ui menu-items -w "$mainTitle" Сервис; }
serviceHas() { serviceItems | grepAll -x "$1"; }
waitBox() {  # text, seconds
  local i
  for ((i = 0; i < $(waitTicks "$2"); i++)); do
    grep -q "$1" "$tmp/boxes.log" 2>/dev/null && return 0
    sleep 0.25
  done
  return 1
}

# ---- the CSV import and the regulation ----------------------------------------------
importPart() {
  startAndLogin admin || fail "no login or main window"
  for item in "Импорт данных из CSV" "Регламенты обмена" "Участники обмена"; do
    serviceHas "$item" || fail "no element \"$item\" in \"Сервис\": $(serviceItems | tr '\n' ';')"
  done

  # The regulation: its list, its form with the protocol of its rule.
  R="^Регламенты обмена$"
  menu "Сервис" "Регламенты обмена" || fail "no menu element Сервис → Регламенты обмена"
  ui wait-window "$R" -t 30 >/dev/null || fail "no list of regulations: $(windows)"
  ui cells -w "$R" ТаблицаСправочника -t 20 | grepAll "^Организации из файла CSV" \
    || fail "the list does not show the demo's regulation: $(ui cells -w "$R" ТаблицаСправочника | tr '\n' ';')"
  ui click-cell -w "$R" 0 0 ТаблицаСправочника --double || fail "no first row in the regulations"
  ui wait-window "^Регламенты обмена: " -t 30 >/dev/null || fail "no form of the regulation: $(windows)"
  rules=""
  for ((i = 0; i < waitPolls; i++)); do
    rules="$(ui cells -w "^Регламенты обмена: " -t 5 2>/dev/null)"
    printf '%s\n' "$rules" | grepAll -E $'(^|\t)Организации из файла CSV$' && break
    sleep 0.25
  done
  printf '%s\n' "$rules" | grepAll -E $'(^|\t)Организации из файла CSV$' \
    || fail "the regulation's form does not show the protocol of its rule: $(printf '%s' "$rules" | tr '\t\n' '=;')"
  shot "csv-exchange-regulation"
  ui focus -w "^Регламенты обмена: " baseFieldFrame_Наименование || fail "no name field in the regulation's form"
  xdotool key Escape
  waitClosed "^Регламенты обмена: " 10 \
    || fail "the regulation's form did not close"
  closeWindow "$R" || fail "the regulations did not close"

  # A participant added: its form, Ctrl+S, the row in psql.
  P="^Участники обмена$"
  menu "Сервис" "Участники обмена" || fail "no menu element Сервис → Участники обмена"
  ui wait-window "$P" -t 30 >/dev/null || fail "no list of participants: $(windows)"
  ui press -w "$P" Добавить || fail "no command Добавить on the participants"
  ui wait-window "^Участники обмена: " -t 30 >/dev/null || fail "no form for a new participant: $(windows)"
  ui focus -w "^Участники обмена: " baseFieldFrame_Наименование || fail "no name field on the new participant"
  xdotool key ctrl+a
  xdotool type --delay 50 "Road partner 7"
  xdotool key ctrl+s
  waitSql "SELECT count(*) FROM s_content.dict_exchange_participants WHERE name = 'Road partner 7'" 1 20 \
    || fail "the new participant is not in the database"
  shot "csv-exchange-participant"
  ui focus -w "^Участники обмена: " baseFieldFrame_Наименование || fail "the saved participant's form takes no keys"
  xdotool key Escape
  waitClosed "^Участники обмена: " 10 \
    || fail "the participant's form did not close"
  closeWindow "$P" || fail "the participants did not close"

  # The fixture and its windows-1251 copy; what Python's csv module reads
  # from each: "INN=name" by INN, line breaks as \n.
  csv="$tmp/organisations-quoted.csv"
  printf '%s\n' 'Наименование;ИНН' '"ООО ""Кавычки""";7799000001' '"Торговый дом ""Север; Юг""";7799000002' \
    '"ЗАО ""Перенос' 'строки""";7799000003' > "$csv"
  iconv -f UTF-8 -t WINDOWS-1251 "$csv" > "$tmp/organisations-1251.csv" || fail "no windows-1251 copy"
  pythonRows() {  # file, encoding
    /usr/bin/python3 - "$1" "$2" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:
    rows = list(csv.reader(f, delimiter=';', quotechar='"'))
assert rows[0] == ['Наименование', 'ИНН'], rows[0]
print('|'.join(r[1] + '=' + r[0].replace('\r\n', '\n').replace('\n', '\\n') for r in sorted(rows[1:], key=lambda r: r[1])))
PY
  }
  stored() {
    sql "SELECT coalesce(string_agg(inn || '=' || replace(name, E'\n', '\\n'), '|' ORDER BY inn), '')
           FROM s_content.dict_organizations WHERE inn LIKE '77990000%'"
  }
  want="$(pythonRows "$csv" utf-8)" || fail "Python did not read the fixture"
  [ "$(pythonRows "$tmp/organisations-1251.csv" cp1251)" = "$want" ] || fail "Python reads the copy otherwise"
  case "$want" in *'Север; Юг'*'Перенос\nстроки'*) ;; *) fail "Python read the fixture as $want" ;; esac

  I="^Импорт данных из csv\.$"
  # One import in the window: the file, the encoding ($2 Down keys from
  # UTF-8), "Импорт", the separator ";" as proposed; waits for the box $3.
  importFile() {  # file, downs, box text, screenshot
    local boxes0 k
    boxes0="$(boxCount)"
    ui set-text -w "$I" -r text Файл "$1" || fail "no file field in the import window"
    # The list (named by the encoding it shows) is reached from the file
    # field with the keyboard: the file button, then the list.
    ui focus -w "$I" -r text Файл || fail "the file field takes no focus"
    xdotool key Tab Tab Up Up
    for ((k = 0; k < $2; k++)); do xdotool key Down; done
    ui find -w "$I" -r "combo box" "$([ "$2" = 0 ] && echo "~^UTF-8" || echo windows-1251)" -t 10 >/dev/null \
      || fail "the encoding is not chosen: $(ui dump -w "$I" 2>&1 | grep 'combo box' | tr '\n' ';')"
    ui press -w "$I" Импорт || fail "no button Импорт in the import window"
    ui wait-window "^Выбор разделителя\.$" -t 20 >/dev/null || fail "no separator question: $(windows)"
    [ "$(ui text -w "^Выбор разделителя\.$" -r text "Введите разделитель")" = ";" ] || fail "the separator proposed is not ;"
    ui press -w "^Выбор разделителя\.$" OK || fail "no button OK in the separator question"
    waitBox "$3" 30 || fail "no box \"$3\": $(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log" 2>/dev/null)"
    shot "csv-exchange-import-$4"
    closeBoxes 2
  }

  boxes0="$(boxCount)"
  menu "Сервис" "Импорт данных из CSV" || fail "no menu element Сервис → Импорт данных из CSV"
  ui wait-window "$I" -t 20 >/dev/null || fail "no import window: $(windows) $(tail -n 2 "$tmp/boxes.log")"
  ui find -w "$I" -r "combo box" "Организации из файла CSV" -t 20 >/dev/null || fail "the import window lists no regulation"
  ui find -w "$I" -r "combo box" "~^(Внешняя торговая система|Бухгалтерия партнера|Road partner 7)$" -t 20 >/dev/null \
    || fail "the import window lists no participant"
  [ "$(ui text -w "$I" -r text "Ограничитель текста")" = '"' ] || fail "the text separator is not the double quote"
  shot "csv-exchange-import-window"
  noErrorBoxesSince "$boxes0" "the import window"

  importFile "$csv" 0 "Данные успешно импортированы" utf8
  got="$(stored)"
  [ "$got" = "$want" ] || fail "psql reads $got, Python $want"
  sql "DELETE FROM s_content.dict_organizations WHERE inn LIKE '77990000%'" >/dev/null || fail "no cleanup"

  # The windows-1251 copy read as UTF-8: an error, nothing written.
  boxes0="$(boxCount)"
  importFile "$tmp/organisations-1251.csv" 0 "не является текстом в кодировке UTF-8" 1251-as-utf8
  [ -n "$(errorBoxesSince "$boxes0")" ] || fail "the wrong encoding is not an error box"
  grep -q "Данные успешно импортированы" <(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log") && fail "the wrong encoding reported a success"
  [ -z "$(stored)" ] || fail "the wrong encoding wrote $(stored)"

  # ... and as windows-1251: the rows Python reads.
  importFile "$tmp/organisations-1251.csv" 1 "Данные успешно импортированы" 1251
  got="$(stored)"
  [ "$got" = "$want" ] || fail "psql reads $got from the windows-1251 copy, Python $want"

  # A line the database refuses (the INN of ООО «Ромашка» again, unique):
  # one box, the import's, with the reason beside it; nothing written.
  printf '%s\n' 'Наименование;ИНН' 'ООО Новая;7799000004' 'ООО Двойник;7701000001' > "$tmp/organisations-twice.csv"
  boxes0="$(boxCount)"
  importFile "$tmp/organisations-twice.csv" 0 "Ошибка записи данных" refused
  ui wait-window "^Ошибка$" -p 3 >/dev/null 2>&1 && fail "a second box after the refusal: $(ui close-boxes --most 1 -t 5)"
  refusal="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
  [ "$(printf '%s\n' "$refusal" | grep -c .)" = 1 ] || fail "the refused import showed more than one box: $refusal"
  printf '%s\n' "$refusal" | grepAll 'ИНН" содержит повторяющееся значение "7701000001"' \
    || fail "the refusal does not say why: $refusal"
  [ "$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name IN ('ООО Новая', 'ООО Двойник')")" = 0 ] \
    || fail "the refused file wrote rows"
  closeWindow "$I" || fail "the import window did not close"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"

  # The storekeeper keeps none of them.
  startAndLogin storekeeper || fail "no login as the storekeeper"
  items="$(serviceItems)"
  for item in "Импорт данных из CSV" "Регламенты обмена" "Участники обмена"; do
    echo "$items" | grepAll -x "$item" && fail "the storekeeper has \"$item\" in \"Сервис\""
  done
  shot "csv-exchange-storekeeper"
  stopProgram
}

# ---- the metadata export, then the registry export ----------------------------------
setRegistry() {
  sql "UPDATE s_content_meta.t_option SET default_value = '$tmp/FORMA1.DBF' WHERE alias = 'ПутьККовар'" >/dev/null
}
kovarPart() {
  /usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" make /dev/stdin <<JSON || fail "no registry tables"
{"tables": [
 {"path": "$tmp/FORMA1.DBF", "codepage": "cp1251", "fields": "ROWID N(10,0); NCA M; NCB M; NDC C(20)"},
 {"path": "$tmp/OIS.DBF", "codepage": "cp1251", "fields": "ROWID N(10,0); NAIM_OIS M; NHB N(2,0)"},
 {"path": "$tmp/Authors.DBF", "codepage": "cp1251", "type": "db3", "fields": "ROWID N(10,0); FIO C(60)"}]}
JSON
  beforeLogin=setRegistry
  startAndLogin admin || fail "no login or main window"
  beforeLogin=""
  touch "$tmp/marker"
  C="^Выбор объектов для выгрузки$"
  menu "Сервис" "Выгрузка метаданных" || fail "no menu element Сервис → Выгрузка метаданных"
  ui wait-window "$C" -t 30 >/dev/null || fail "no chooser: $(windows)"
  ui press -w "$C" Выгрузить || fail "no button Выгрузить"
  fileDialog "^Выберите путь к файлу$" "$tmp/metadata-kovar.xlsx"
  for ((i = 0; i < 600; i++)); do
    grep -q "Операция завершена" "$tmp/boxes.log" 2>/dev/null && break
    alive || fail "the program ended during the export"
    sleep 0.25
  done
  grep -q "Операция завершена" "$tmp/boxes.log" || fail "the export did not end with Операция завершена"
  shot "csv-exchange-metadata-done"
  ui close-boxes -w "^Выгрузка метаданных в Excel$" --most 1 -t 20 >/dev/null || fail "the end of the export is not shown"
  [ -s "$tmp/metadata-kovar.xlsx" ] || fail "no workbook written"
  noErrorBoxesSince 0 "the metadata export"

  F="^Форма 1 \(результаты\)$"
  menu "Сервис" "Форма 1" || fail "no menu element Сервис → Форма 1"
  ui wait-window "$F" -t 20 >/dev/null || fail "no Form 1 list: $(windows)"
  [ "$(ui row-count -w "$F" ТаблицаСправочника -t 30)" = 3 ] || fail "the Form 1 list does not show three records"
  ui click-cell -w "$F" 0 0 ТаблицаСправочника || fail "no first row in the Form 1 list"
  xdotool key ctrl+a
  boxes0="$(boxCount)"
  ui press -w "$F" "Передача в КОВАР" || fail "no command Передача в КОВАР"
  for ((i = 0; i < waitPolls; i++)); do [ "$(boxCount)" -gt "$boxes0" ] && break; sleep 0.25; done
  shot "csv-exchange-kovar"
  report="$(tail -n +"$((boxes0 + 1))" "$tmp/boxes.log")"
  echo "$report" | grepAll "Не найден файл КОВАР" && fail "the registry is not found after the metadata export: $report"
  echo "$report" | grepAll "Передача в КОВАР завершена" || fail "no registry report: $report"
  [ -n "$(errorBoxesSince "$boxes0")" ] && fail "the registry export failed: $report"
  closeBoxes 3
  names="$(/usr/bin/python3 "$src/tests/zvserviceexports/registryfixture.py" dump "$tmp/FORMA1.DBF" \
           | /usr/bin/python3 -c 'import json,sys; print("|".join(sorted(r["NCA"] for r in json.load(sys.stdin))))')"
  expected="$(sql "SELECT string_agg(result_name, '|' ORDER BY result_name) FROM s_content.dict_forma1")"
  [ "$names" = "$expected" ] || fail "FORMA1.DBF holds $names, expected $expected"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
}

# ---- the log window and the entity export's refusal ---------------------------------
logPart() {
  startAndLogin admin || fail "no login or main window"
  L="^Журнал сообщений$"
  menu "Сервис" "Журнал сообщений" || fail "no menu element Сервис → Журнал сообщений"
  ui wait-window "$L" -t 20 >/dev/null || fail "no log window: $(windows)"
  logWindow="$(xdotool search --onlyvisible --name "$L" | tail -n1)"
  xdotool windowmove "$logWindow" 0 0 windowsize "$logWindow" 1100 560 2>/dev/null || true
  for name in Крупнее Мельче "Обычный размер" "Сохранить в файл" Очистить; do
    ui find -w "$L" -r "push button" "$name" -t 10 >/dev/null || fail "no button $name in the log window"
  done
  # Lines for the log: a list opened writes its loading lines.
  menu "Справочники" "Склады" || fail "no menu element Справочники → Склады"
  ui wait-window "^Склады$" -t 30 >/dev/null || fail "no list of stores: $(windows)"
  lines=""
  for ((i = 0; i < waitPolls; i++)); do
    lines="$(ui text -w "$L" -r text "Строки журнала" -t 5)"
    [ -n "$lines" ] && break
    sleep 0.25
  done
  [ -n "$lines" ] || fail "the log window shows no line"
  closeWindow "^Склады$" || fail "the stores did not close"
  xdotool windowraise "$logWindow"
  # The view takes no typing.
  ui focus -w "$L" -r text "Строки журнала" || fail "the log view takes no focus"
  before="$(ui text -w "$L" -r text "Строки журнала")"
  xdotool key ctrl+End
  xdotool type --delay 30 "typed"
  [ "$(ui text -w "$L" -r text "Строки журнала")" = "$before" ] || [ "$(ui text -w "$L" -r text "Строки журнала" | grep -c typed)" = 0 ] \
    || fail "the log view was edited"
  # The search: a word of the lines, Return: the view gets the focus with the match.
  word="$(printf '%s\n' "$lines" | grep -o '[A-Za-z]\{6,\}' | head -n1)"
  [ -n "$word" ] || fail "no word to search for in: $(printf '%s' "$lines" | head -c 300)"
  ui focus -w "$L" -r text "Поиск в журнале" || ui focus -w "$L" -r text - || fail "no search field in the log window"
  xdotool type --delay 30 "$word"
  xdotool key Return
  ui state -w "$L" -r text "Строки журнала" focused -t 10 || fail "the search did not go to the match of $word"
  shot "csv-exchange-log-search"
  ui press -w "$L" Крупнее || fail "no button Крупнее"
  ui press -w "$L" Крупнее || fail "no button Крупнее"
  shot "csv-exchange-log-zoomed"
  ui press -w "$L" "Обычный размер" || fail "no button Обычный размер"
  ui press -w "$L" "Сохранить в файл" || fail "no button Сохранить в файл"
  fileDialog "^Выберите путь к файлу$" "$tmp/journal.txt"
  [ -s "$tmp/journal.txt" ] || fail "the saved journal is empty or missing"
  grep -q "$word" "$tmp/journal.txt" || fail "the saved journal does not hold $word"
  ui press -w "$L" Очистить || fail "no button Очистить"
  for ((i = 0; i < waitPolls; i++)); do
    [ -z "$(ui text -w "$L" -r text "Строки журнала" -t 5)" ] && break
    sleep 0.25
  done
  [ -z "$(ui text -w "$L" -r text "Строки журнала" -t 5)" ] || fail "Очистить left lines in the view"
  shot "csv-exchange-log-cleared"
  closeWindow "$L" || fail "the log window did not close"

  # The entity export of the demo's XML protocol: the file and the
  # separator asked for, then the exporter's refusal; no file written.
  boxes0="$(boxCount)"
  menu "Сервис" "Выгрузка сущности в CSV" || fail "no menu element Сервис → Выгрузка сущности в CSV"
  ui wait-window "^Выбор протокола обмена$" -t 20 >/dev/null || fail "no protocol choice: $(windows)"
  ui find -w "^Выбор протокола обмена$" -r "combo box" "~^Обмен номенклатурой" -t 10 >/dev/null \
    || fail "the first protocol is not the demo's Обмен номенклатурой"
  ui press -w "^Выбор протокола обмена$" OK || fail "no button OK in the protocol choice"
  fileDialog "^Выберите путь к файлу$" "$tmp/refused.csv"
  ui wait-window "^Выбор разделителя\.$" -t 20 >/dev/null || fail "no separator question: $(windows)"
  ui press -w "^Выбор разделителя\.$" OK || fail "no button OK in the separator question"
  waitBox "Ошибка получения правил преобразования сущностей" 20 \
    || fail "the export did not tell its refusal: $(tail -n 3 "$tmp/boxes.log")"
  shot "csv-exchange-entity-refused"
  [ -e "$tmp/refused.csv" ] && fail "a file was written all the same"
  closeBoxes 2
  alive || fail "the program ended"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"

  startAndLogin storekeeper || fail "no login as the storekeeper"
  items="$(serviceItems)"
  for item in "Журнал сообщений" "Выгрузка сущности в CSV"; do
    echo "$items" | grepAll -x "$item" && fail "the storekeeper has \"$item\" in \"Сервис\""
  done
  stopProgram
}

case "$part" in
  import) importPart ;;
  kovar) kovarPart ;;
  log) logPart ;;
  *) fail "no part $part" ;;
esac
echo "csv exchange road ($part): ok"
