#!/usr/bin/env bash
# The form elements and field editors of the platform's plug-ins where a
# user of the demo finds them, in the desktop program on a real X screen, as
# the administrator.
#   "Сервис → Элементы форм": the QML scene of the templates dictionary, the
#   requirement "Остаток не меньше нуля", the stock sample in the
#   spreadsheet preview and the store's properties in the property list
#   frame; "Редактор запросов" opens the query editor window with the query
#   under the buttons, and the query accepted there comes back under them.
#   "Сервис → Настройки форм": the record shows the alias picker, the
#   overrides and data-unit settings editors, the conversion rule and the
#   query condition, and nothing to undo; their windows open ("Выбор
#   объекта", the overrides and the data-unit dialogs, the query
#   constructor with the condition); a conversion rule chosen is saved, the
#   other values stay (psql).
#   "Сервис → Каталог атрибутов": the record's data type ("Штука") in the
#   classifier value editor.
# Screenshots go to <build>/test-screenshots (demo-reach-elements-*). Runs
# itself on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue demoreachelements "$@"
fail() { road_fail demo-reach-elements "$@"; }

road_web_pages
startAndLogin admin || fail "no login or main window"
for lib in libquickscenewidget.so libspreadsheetpreviewwidget.so libpropertygridframe.so libprerequisiteframe.so \
           libaliaspickerfieldedit.so libquickoverridepropertiesfieldedit.so libdataunitsettingsfieldedit.so \
           libtransformrulefieldedit.so libmetaqueryconditiontextfieldedit.so libclassvaluefieldedit.so; do
  grep -q "$lib" "$tmp/app.log" || fail "the plug-in $lib was not loaded"
done

# ---- "Сервис → Элементы форм" ---------------------------------------------------------
menu "Сервис" "Элементы форм" || fail "no menu element Сервис → Элементы форм"
W="^Элементы форм$"
ui wait-window "$W" -t 30 >/dev/null || fail "the form elements did not open: $(windows)"
boxes0="$(boxCount)"
ui find -w "$W" -r label "Остаток не меньше нуля" -t 20 >/dev/null || fail "the requirement shows no name"
cells=""
for ((i = 0; i < waitPolls; i++)); do
  cells="$(ui cells -w "$W" ТаблицаОстатков -t 5 2>/dev/null)"
  echo "$cells" | grepAll "Кофе молотый" && break
  sleep 0.25
done
echo "$cells" | grepAll "Кофе молотый" || fail "the spreadsheet preview does not show the stock sample: $(echo "$cells" | tr '\t\n' ' ;')"
[ "$(echo "$cells" | head -n1 | cut -f1-4 | tr '\t' '|')" = "Склад|Товар|Количество|Цена" ] \
  || fail "the sample's first row: $(echo "$cells" | head -n1)"
# The property list: the store named above its rows, a row per property.
ui find -w "$W" -r label "Основной склад" -t 10 >/dev/null || fail "the property list does not name the store"
# (the rows' captions and editors are widgets in the cells: the rows are
# counted, the screenshot shows them)
[ "$(ui row-count -w "$W" -r tree - -t 10)" = 2 ] || fail "the property list has not the two rows: $(ui row-count -w "$W" -r tree -)"
shot "demo-reach-elements-form"
# The QML scene draws inside its container (no bus elements): the scene's
# background colour (#DDEEFF, "sceneFromDatabase") fills the place the bus
# gives for "СценаQML" on the screenshot.
read -r qx qy qw qh <<<"$(ui place -w "$W" СценаQML -t 10)" || fail "no place of the QML scene"
/usr/bin/python3 - "$shots/demo-reach-elements-form.png" "$qx" "$qy" "$qw" "$qh" <<'PY' || fail "the QML scene is not drawn"
import sys
from PIL import Image
path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:])
image = Image.open(path).convert("RGB")
box = image.crop((x + w // 4, y + h // 4, x + 3 * w // 4, y + 3 * h // 4))
pixels = list(box.getdata())
share = sum(1 for p in pixels if p == (0xDD, 0xEE, 0xFF)) / max(len(pixels), 1)
print("scene colour share", round(share, 2))
sys.exit(0 if share > 0.5 else 1)
PY
noErrorBoxesSince "$boxes0" "error boxes at the form elements"

# "Редактор запросов": the window with the query under the buttons; the
# query extended there comes back under them.
query0="$(ui text -w "$W" -r label "~SELECT Склады" -t 10)"
[ -n "$query0" ] || fail "no query under the buttons"
ui press -w "$W" "Редактор запросов" || fail "no button Редактор запросов"
Q="^Редактор запросов$"
ui wait-window "$Q" -t 30 >/dev/null || fail "\"Редактор запросов\" opened no window: $(windows)"
waitPage queryMaster "document.getElementById('query').value.indexOf('Склады') >= 0" "the query editor shows no query"
shot "demo-reach-elements-query-editor"
pageClick queryMaster "#query" "$Q"
waitPage queryMaster "document.activeElement && document.activeElement.id == 'query'" "the query's text takes no keys"
xdotool key ctrl+End
pasteText " ORDER BY Склады.Наименование"
waitPage queryMaster "document.getElementById('query').value.endsWith(' ORDER BY Склады.Наименование')" "the pasted order is not in the query"
pageClick queryMaster "#accept" "$Q"
ui wait-gone "$Q" -t 15 || fail "the query editor did not close on \"Принять\""
query1=""
for ((i = 0; i < waitPolls; i++)); do
  query1="$(ui text -w "$W" -r label "~ORDER BY Склады.Наименование" -p 1 2>/dev/null)"
  [ -n "$query1" ] && break
  sleep 0.25
done
[ -n "$query1" ] || fail "the accepted query did not come back under the buttons"
shot "demo-reach-elements-query-back"
noErrorBoxesSince "$boxes0" "error boxes at the query editor"
closeWindow "$W" || fail "the form elements did not close"

# ---- "Сервис → Настройки форм" -----------------------------------------------------------
menu "Сервис" "Настройки форм" || fail "no menu element Сервис → Настройки форм"
L="^Настройки форм$"
ui wait-window "$L" -t 30 >/dev/null || fail "the form settings did not open: $(windows)"
ui cells -w "$L" ТаблицаСправочника -t 20 | grepAll "Форма требования к остатку" || fail "the list has no record"
ui click-cell -w "$L" 0 0 ТаблицаСправочника || fail "no row of the record"
ui press -w "$L" Изменить || fail "no command Изменить on the form settings"
R="Форма требования к остатку"
ui wait-window "$R" -t 30 >/dev/null || fail "the record did not open: $(windows)"
ui find -w "$R" -r "push button" Настроить -t 20 >/dev/null || fail "the record shows no overrides editor"
ui find -w "$R" -r "combo box" "Целое число" -t 10 >/dev/null || fail "the conversion rule does not show its preset"
shot "demo-reach-elements-settings-record"
noErrorBoxesSince "$boxes0" "error boxes at the record"
# Opened, the record has no change to undo.
ui dump -w "$R" | grepAll "menu item 'Изменение поля" && fail "the record counts changes right after it opened: $(ui dump -w "$R" | grep "menu item 'Изменение")"

# The alias picker's "Выбрать": the tree of the metadata objects; closed,
# the value stays.
ui press -w "$R" -r "push button" -i 0 "Выбрать" || fail "no button Выбрать of the alias picker"
D="^Выбор объекта$"
ui wait-window "$D" -t 20 >/dev/null || fail "the alias picker opened no dialog: $(windows)"
ui find -w "$D" -r "tree" - -t 10 >/dev/null || fail "the choice dialog shows no tree"
shot "demo-reach-elements-alias-dialog"
closeWindow "$D" || fail "the choice dialog did not close"
# The overrides: the component's child objects in their dialog.
ui press -w "$R" -r "push button" Настроить || fail "no button Настроить of the overrides"
O="^Перегрузка составного компонента$"
ui wait-window "$O" -t 20 >/dev/null || fail "the overrides opened no dialog: $(windows)"
shot "demo-reach-elements-overrides-dialog"
noErrorBoxesSince "$boxes0" "error boxes at the overrides dialog"
closeWindow "$O" || fail "the overrides dialog did not close"
# The data unit's settings in their dialog.
ui press -w "$R" -r "push button" "Редактировать свойства пользовательского модуля данных" \
  || fail "no edit button of the data-unit settings"
U="^Свойства пользовательского модуля данных$"
ui wait-window "$U" -t 20 >/dev/null || fail "the data-unit settings opened no dialog: $(windows)"
shot "demo-reach-elements-dataunit-dialog"
noErrorBoxesSince "$boxes0" "error boxes at the data-unit dialog"
closeWindow "$U" || fail "the data-unit dialog did not close"
# The query condition's "Выбрать": the query constructor with the condition.
ui press -w "$R" -r "push button" -i 1 "Выбрать" || fail "no button Выбрать of the query condition"
K="^Конструктор запроса$"
ui wait-window "$K" -t 30 >/dev/null || fail "the query condition opened no constructor: $(windows)"
waitPage queryMaster "document.getElementById('query').value.indexOf('Склады.Наименование') >= 0" \
  "the constructor does not show the condition"
shot "demo-reach-elements-condition-constructor"
closeWindow "$K" || fail "the constructor did not close"
noErrorBoxesSince "$boxes0" "error boxes at the constructor"
# The conversion rule: the preset "Дата" chosen and saved.
before="$(xWindowCount)"
ui click -w "$R" -r "combo box" "Целое число" || fail "no presets of the conversion rule"
waitPopup "$before" || fail "the presets of the conversion rule did not open"
xdotool key Down Return
ui find -w "$R" -r "combo box" "Дата" -t 10 >/dev/null || fail "the preset Дата was not chosen"
ui press -w "$R" Сохранить || fail "no command Сохранить on the record"
waitSql "SELECT conversion_rule FROM s_content.dict_form_settings WHERE id = 1" '^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$' 20 \
  || fail "the chosen rule was not stored: $(sql "SELECT conversion_rule FROM s_content.dict_form_settings WHERE id = 1")"
[ "$(sql "SELECT metadata_alias || '|' || selection_condition FROM s_content.dict_form_settings WHERE id = 1")" = "Склады|Склады.Наименование != ''" ] \
  || fail "the save changed the alias or the condition: $(sql "SELECT metadata_alias || '|' || selection_condition FROM s_content.dict_form_settings WHERE id = 1")"
shot "demo-reach-elements-settings-saved"
noErrorBoxesSince "$boxes0" "error boxes at the save"
closeAnswering "$R" || fail "the record did not close"
closeWindow "$L" || fail "the form settings did not close"

# ---- "Сервис → Каталог атрибутов": a classifier value --------------------------------------
menu "Сервис" "Каталог атрибутов" || fail "no menu element Сервис → Каталог атрибутов"
A="^Каталог атрибутов$"
ui wait-window "$A" -t 30 >/dev/null || fail "the attribute catalogue did not open: $(windows)"
ui cells -w "$A" ТаблицаСправочника -t 20 | grepAll "Единица хранения" || fail "the catalogue lists no attribute"
ui click-cell -w "$A" 0 0 ТаблицаСправочника || fail "no row of the attribute"
ui press -w "$A" Изменить || fail "no command Изменить on the attribute catalogue"
T="Единица хранения"
ui wait-window "$T" -t 30 >/dev/null || fail "the attribute did not open: $(windows)"
# The data type: a unit of measure ("Штука") in the editor of a classifier
# value, a link editor of the unit's classifier inside it.
ui find -w "$T" -r "check box" "Выбрать из списка" -t 20 >/dev/null || fail "the classifier value shows no link editor"
ui gone -w "$T" -r label "Отсутствуют назначенные классификаторы" -t 10 || fail "the classifier value finds no classifier"
shot "demo-reach-elements-attribute"
noErrorBoxesSince "$boxes0" "error boxes at the attribute"
alive || fail "the program ended"
stopProgram
[ "$exitStatus" = 0 ] || fail "the program did not end well: $exitStatus"
echo "PASS"
