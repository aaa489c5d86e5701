#!/usr/bin/env bash
# An exchange file the desktop program writes loads back unarchived, on a
# real X screen, as the administrator: "Сервис → Обмен данными", "Добавить"
# → "Выгрузка данных" by the demo protocol "Перенос номенклатуры" into a
# plain ".xml" file ("Архивировать" not ticked); the goods emptied (psql);
# "Добавить" → "Загрузка данных" of that file: "Загрузка выполнена
# успешно!" and the same goods back (psql: names, prices, group marks), a
# "Загрузка данных" journal row. Before, the load stopped at "Не найдено
# свойство в правиле обмена ЭтоГруппа(Товар)". Screenshots go to
# <build>/test-screenshots (exchange-plain-*). Runs itself under an X server
# of its own when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue exchangeplain "$@"
fail() { road_fail exchange-plain "$@"; }

goodsRows="SELECT string_agg(name || '=' || coalesce(price::text, '-') || '=' || is_group, ';' ORDER BY name) FROM s_content.dict_goods"

startAndLogin admin || fail "no login or main window"
ui menu-items -w "$mainTitle" Сервис | grepAll -x "Обмен данными" \
  || fail "no element \"Обмен данными\" in \"Сервис\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
mkdir -p "$tmp/out"

openJournal

choiceShot=exchange-plain-choice
L="$importWindow"

# ---- the export into a plain file -----------------------------------------------------
operation "Выгрузка данных" 0
W="^Выгрузка данных$"
chooseProtocol "Перенос" "Перенос номенклатуры"
ui state -w "$W" Архивировать '!checked' -t 5 || fail "Архивировать is ticked"
ui press -w "$W" "..." || fail "no file button in the export window"
fileDialog "^Выберите путь к файлу$" "$tmp/out/goods.xml"
pressAndWait Выгрузить "$W"
shot "exchange-plain-exported"
echo "$boxText" | grepAll "Выгрузка выполнена успешно!" || fail "the export did not succeed: $boxText"
closeBoxes 3
plain="$(ls "$tmp"/out/*.xml 2>/dev/null | head -n1)"
[ -n "$plain" ] || fail "no exchange file in $tmp/out: $(ls "$tmp/out")"
grep -q "<ЭтоГруппа" "$plain" || fail "the file writes no element ЭтоГруппа: $(head -c 600 "$plain")"

before="$(sql "$goodsRows")"
[ "$(sql "SELECT count(*) FROM s_content.dict_goods")" -gt 0 ] || fail "the demo has no goods"
sql "TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods CASCADE" >/dev/null \
  || fail "the goods could not be emptied"
rows0="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"

# ---- the import of that file ---------------------------------------------------------
operation "Загрузка данных" 2
pickFile "$plain"
shot "exchange-plain-chosen"
pressAndWait "Загрузить данные" "$L"
shot "exchange-plain-loaded"
echo "$boxText" | grepAll "Загрузка выполнена успешно!" || fail "the plain file did not load: $boxText"
closeBoxes 3
after="$(sql "$goodsRows")"
[ "$after" = "$before" ] || fail "the goods after the import: $after (before: $before)"
rows="$(sql "SELECT count(*) FROM s_content.func_data_exchange WHERE operation = 'Загрузка данных'")"
[ "$rows" = "$((rows0 + 1))" ] || fail "import journal rows: $rows0 before, $rows after"
stopProgram "exchange-plain-exit"
echo "exchange plain file road: ok"
