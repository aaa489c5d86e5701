#!/usr/bin/env bash
# The plain field editors in the desktop program on a real X screen.
# As the administrator: "Склад → Поставки", the record "П-0001": its file
# field "Документ" takes a 5 MB file through the file dialog (the path typed
# into the dialog) and "Сохранить" stores one large object and one
# "ЗагрузкиСистемный" row whose size and checksum equal the file's (stat,
# sha1sum; psql), the record naming that row; delete (answered "Да") and
# "Сохранить" remove the row and the large object again (the count of
# pg_largeobject_metadata back to where it was); a file whose record the
# database refuses (a check constraint for the road) leaves no large object
# and no row behind. "Сервис → Подключения к серверам" shows its record with
# the address, link, interval and password editors (screenshot); password
# entries that disagree refuse the save with the reason, agreeing ones store
# a digest. As the storekeeper: "Склад → Поставки" is his, a document stored on "П-0002"
# names him as its uploader; "Подключения к серверам" is not in his menu.
# Screenshots go to <build>/test-screenshots (plain-editors-*). Runs itself
# on an X screen of its own.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue plaineditors "$@"
fail() { road_fail plain-editors "$@"; }
objects() { sql "SELECT count(*) FROM pg_largeobject_metadata"; }
uploads() { sql "SELECT count(*) FROM s_content.dict_uploads"; }
document() { sql "SELECT coalesce(document::text, '') FROM s_content.dict_deliveries WHERE id = $1"; }

# Opens "Склад → Поставки" and the record of row $1 (0-based) titled $2;
# sets form.
openDelivery() {
  local row="$1" name="$2"
  ui menu-items -w "$mainTitle" Склад | grepAll -x "Поставки" \
    || fail "no \"Склад → Поставки\" (menu: $(tr '\t\n' '/;' < "$tmp/menu.log"))"
  menu "Склад" "Поставки" || fail "no menu element Склад → Поставки"
  ui wait-window "^Поставки$" -t 20 >/dev/null || fail "the deliveries did not open: $(windows)"
  [ "$(ui cell -w "^Поставки$" "$row" 0 ТаблицаСправочника -t 30)" = "$name" ] \
    || fail "row $row of the deliveries is not $name: $(ui cells -w "^Поставки$" ТаблицаСправочника | tr '\t\n' ' ;')"
  ui click-cell -w "^Поставки$" "$row" 0 ТаблицаСправочника || fail "no row $row in the deliveries"
  xdotool key Return
  form="^Поставки: $name"
  ui wait-window "$form" -t 20 >/dev/null || fail "the delivery $name did not open: $(windows)"
  ui find -w "$form" baseFieldFrame_Документ -t 20 >/dev/null || fail "the delivery $name has no field Документ"
}

# Chooses the file $1 in the file field through the file dialog.
chooseFile() {
  local d="^Выберите файл$"
  ui press -w "$form" "Выбрать файл" || fail "no button Выбрать файл in the field Документ"
  ui wait-window "$d" -t 15 >/dev/null || fail "no file dialog: $(windows)"
  ui set-text -w "$d" -r text "Имя файла:" "$1" || fail "no file name field in the dialog"
  ui focus -w "$d" -r text "Имя файла:" || fail "the file name field takes no keys"
  shot "plain-editors-$2-dialog"
  xdotool key Return
  ui wait-gone "$d" -t 15 || fail "the file dialog stayed open"
  for ((i = 0; i < waitPolls; i++)); do
    ui text -w "$form" baseFieldFrame_Документ | grepAll -F "$(basename "$1")" && return 0
    sleep 0.25
  done
  fail "the field Документ does not show $(basename "$1"): $(ui text -w "$form" baseFieldFrame_Документ)"
}

# "Сохранить" on the form; waits until the condition $1 (a command) holds
# or a box comes, at most 20 s; the error boxes since go to savedBoxes.
save() {  # condition
  local boxes0 i
  boxes0="$(boxCount)"
  ui press -w "$form" Сохранить || fail "no command Сохранить on the form"
  for ((i = 0; i < waitPolls; i++)); do
    [ "$(boxCount)" -gt "$boxes0" ] && break
    eval "$1" && break
    sleep 0.25
  done
  alive || fail "the program ended at the save"
  savedBoxes="$(errorBoxesSince "$boxes0")"
}

mkdir -p "$tmp/files"
big="$tmp/files/contract.pdf"
head -c $((5 * 1024 * 1024)) /dev/urandom > "$big"
bigSum="$(sha1sum "$big" | cut -d' ' -f1)"
bigSize="$(stat -c %s "$big")"

startAndLogin admin || fail "no login or main window for admin"
for lib in attachmentfieldedit secretpairfieldedit durationfieldedit hostaddressfieldedit weblinkfieldedit sequencefieldedit; do
  grep -q "lib$lib.so" "$tmp/app.log" || fail "the plug-in $lib was not loaded"
done
openDelivery 0 "П-0001"
shot "plain-editors-delivery"

# ---- a 5 MB document stored --------------------------------------------------------
objects0="$(objects)"
uploads0="$(uploads)"
[ -z "$(document 1)" ] || fail "the delivery П-0001 has a document before the road"
chooseFile "$big" store
shot "plain-editors-chosen"
save '[ -n "$(document 1)" ]'
[ -z "$savedBoxes" ] || fail "the save failed: $(echo "$savedBoxes" | boxSummary)"
shot "plain-editors-stored"
id="$(document 1)"
[ -n "$id" ] || fail "the delivery names no document after the save"
[ "$(objects)" = $((objects0 + 1)) ] || fail "large objects: $(objects), expected $((objects0 + 1))"
[ "$(uploads)" = $((uploads0 + 1)) ] || fail "uploads: $(uploads), expected $((uploads0 + 1))"
row="$(sql "SELECT name || '|' || file_size || '|' || file_sum FROM s_content.dict_uploads WHERE id = $id")"
echo "stored: $row (sha1sum $bigSum, size $bigSize)"
[ "$row" = "contract.pdf|$bigSize|$bigSum" ] || fail "the uploads row is \"$row\", not contract.pdf|$bigSize|$bigSum"
oid="$(sql "SELECT file_oid FROM s_content.dict_uploads WHERE id = $id")"
[ "$(sql "SELECT count(*) FROM pg_largeobject_metadata WHERE oid = $oid")" = 1 ] || fail "no large object $oid"
[ "$(sql "SELECT encode(sha256(lo_get($oid)), 'hex')")" = "$(sha256sum "$big" | cut -d' ' -f1)" ] \
  || fail "the large object's content is not the file's"

# ---- deleted and saved: the row and the large object are gone -----------------------
ui press -w "$form" "Удалить файл" || fail "no button Удалить файл in the field Документ"
ui wait-window "^Внимание$" -t 10 >/dev/null || fail "no question before the delete: $(windows)"
shot "plain-editors-delete-question"
grep -q "Вы действительно хотите удалить файл: contract.pdf?" "$tmp/boxes.log" || fail "the question does not name the file"
closeBoxes 1
ui wait-gone "^Внимание$" -t 10 || fail "the question before the delete stayed open"
save '[ -z "$(document 1)" ]'
[ -z "$savedBoxes" ] || fail "the save after the delete failed: $(echo "$savedBoxes" | boxSummary)"
shot "plain-editors-deleted"
[ -z "$(document 1)" ] || fail "the delivery still names document $(document 1)"
[ "$(uploads)" = "$uploads0" ] || fail "uploads after the delete: $(uploads), expected $uploads0"
[ "$(objects)" = "$objects0" ] || fail "large objects after the delete: $(objects), expected $objects0"

# ---- a refused record takes its content back ------------------------------------
sql "ALTER TABLE s_content.dict_uploads ADD CONSTRAINT road_refused_uploads CHECK (name NOT LIKE 'refused%')" >/dev/null \
  || fail "the road's check constraint was not added"
refused="$tmp/files/refused.txt"
head -c 200000 /dev/urandom > "$refused"
chooseFile "$refused" refused
refusedBoxes="$(boxCount)"
save false
# The database's refusal is told (a save that never ran would leave the
# counts below as they are too); its box is answered once it shows.
[ -n "$(errorBoxesSince "$refusedBoxes")" ] \
  || fail "no error told for the file the database refuses: $(tail -n +"$((refusedBoxes + 1))" "$tmp/boxes.log" | boxSummary)"
ui wait-window "$boxTitles" >/dev/null || fail "the refusal's box does not show: $(windows)"
closeBoxes 3
shot "plain-editors-refused"
[ "$(uploads)" = "$uploads0" ] || fail "uploads after the refused insert: $(uploads), expected $uploads0"
[ "$(objects)" = "$objects0" ] || fail "an orphan large object after the refused insert: $(objects), expected $objects0"
[ -z "$(document 1)" ] || fail "the delivery names document $(document 1) after the refused insert"
sql "ALTER TABLE s_content.dict_uploads DROP CONSTRAINT road_refused_uploads" >/dev/null
ui focus -w "$form" baseFieldFrame_Наименование || fail "the delivery's form takes no keys"
xdotool key Escape
for ((i = 0; i < waitPolls / 2; i++)); do
  closeBoxesNo
  ui wait-gone "$form" -p 0.5 2>/dev/null && break
done
ui wait-gone "$form" -p 1 || fail "the delivery's form did not close on Escape"
ui focus -w "^Поставки$" ТаблицаСправочника && xdotool key Escape
# Closed before the menu is clicked: a held-back Escape would close the
# menu instead.
ui wait-gone "^Поставки$" || fail "the deliveries did not close on Escape"

# ---- the connections: address, link, interval and password ---------------------
connectionBoxes="$(boxCount)"
ui menu-items -w "$mainTitle" Сервис | grepAll -x "Подключения к серверам" \
  || fail "no \"Сервис → Подключения к серверам\" for the administrator"
menu "Сервис" "Подключения к серверам" || fail "no menu element Сервис → Подключения к серверам"
ui wait-window "^Подключения к серверам$" -t 20 >/dev/null || fail "the connections did not open: $(windows)"
ui click-cell -w "^Подключения к серверам$" 0 0 ТаблицаСправочника || fail "no connection in the list"
xdotool key Return
form="^Подключения к серверам: Сервер обмена"
ui wait-window "$form" -t 20 >/dev/null || fail "the connection did not open: $(windows)"
ui find -w "$form" baseFieldFrame_Пароль -t 20 >/dev/null || fail "the connection has no field Пароль"
shot "plain-editors-connection"
[ -z "$(errorBoxesSince "$connectionBoxes")" ] \
  || fail "error boxes: $(errorBoxText "$connectionBoxes")"
link() { sql "SELECT $1 FROM s_content.dict_server_links WHERE id = 1"; }
[ "$(link server_address)" = "10.0.0.1:8080" ] || fail "the demo connection's address is not 10.0.0.1:8080"
# A short password first: the policy's red verdict (screenshot). Entries
# that disagree refuse the save with the reason and keep the stored value;
# then a good one in both entries (Tab goes to the repetition and selects
# what it holds). Each save follows the typing at once, before the field's
# change timer (2 s) hands the text over: the save itself must take it.
# The entries are password texts: what they hold is not on the bus, how
# many characters they hold is. Typed keys pass the accessibility bus's key
# listeners before an entry gets them and the click on "Сохранить" does
# not: each entry is waited on until it has the focus and holds what was
# typed, and the verdict beside them until it tells the entries' state.
pw=baseFieldFrame_Пароль
entryHolds() {  # entry (0 the password, 1 its repetition), characters, what
  ui entry -w "$form" "$pw" --field "$1" --chars "$2" --focused >/dev/null || fail "$3"
}
verdictSays() {  # the verdict's text (a pattern), what
  ui find -w "$form" -r label "~$1" >/dev/null || fail "$2"
}
typePasswords() {  # the password, its repetition
  ui focus -w "$form" "$pw" || fail "the password entry takes no keys"
  xdotool key ctrl+a
  xdotool type --delay 40 "$1"
  entryHolds 0 "${#1}" "the password entry does not hold the ${#1} characters typed"
  xdotool key Tab
  ui entry -w "$form" "$pw" --field 1 --focused >/dev/null || fail "Tab did not take the keys to the repetition"
  xdotool type --delay 40 "$2"
  entryHolds 1 "${#2}" "the repetition does not hold the ${#2} characters typed"
  ui entry -w "$form" "$pw" --field 0 --chars "${#1}" >/dev/null \
    || fail "the password entry no longer holds its ${#1} characters (the repetition's keys went to it?)"
}
ui focus -w "$form" "$pw" || fail "the password entry takes no keys"
xdotool type --delay 40 'Ab1!'
entryHolds 0 4 "the password entry does not hold the 4 characters typed"
verdictSays "Не менее 8 символов" "no verdict of the policy on a short password"
shot "plain-editors-password-short"
typePasswords 'Secr3t!pass' 'Secr3t!pasz'
verdictSays "Пароли не совпадают" "no verdict that the entries disagree"
refusedBoxes="$(boxCount)"
save false
ui wait-window "$boxTitles" >/dev/null || fail "no box shown after the save of entries that disagree: $(windows)"
shot "plain-editors-password-mismatch"
tail -n +"$((refusedBoxes + 1))" "$tmp/boxes.log" | grepAll "Пароль: пароли не совпадают" \
  || fail "no refusal of entries that disagree: $(tail -n +"$((refusedBoxes + 1))" "$tmp/boxes.log" | boxSummary)"
[ -z "$(link password)" ] || fail "entries that disagree were saved: $(link password)"
# The box is on the screen (logged before it shows): answered, and gone
# before the keys go to the form again.
closeBoxes 3
ui wait-gone "$boxTitles" || fail "the refusal's box stayed open"
typePasswords 'Secr3t!pass' 'Secr3t!pass'
verdictSays "Пароли совпадают" "no verdict that the entries agree"
shot "plain-editors-password-good"
save '[ -n "$(link password)" ]'
[ -z "$savedBoxes" ] || fail "the connection's save failed: $(echo "$savedBoxes" | boxSummary)"
shot "plain-editors-connection-saved"
stored="$(link password)"
case "$stored" in
  'pbkdf2-sha256$'*) ;;
  *) fail "the password column holds \"$stored\", not a digest" ;;
esac
[ "$(link "position('Secr3t' IN coalesce(password, ''))")" = 0 ] || fail "the password is stored as typed"
[ "$(link server_address)" = "10.0.0.1:8080" ] || fail "the address lost its port: $(link server_address)"
[ "$(link poll_interval)" = 3661 ] || fail "the interval changed: $(link poll_interval)"
[ "$(link site)" = '{"addr":"https://example.org","text":"Сайт обмена"}' ] || fail "the link changed: $(link site)"
stopProgram

# ---- the storekeeper: the deliveries are his, the connections are not -----------
startAndLogin storekeeper || fail "no login or main window for the storekeeper"
[ -z "$(menuIndex "Сервис" "Подключения к серверам")" ] || fail "the storekeeper sees the connections"
openDelivery 1 "П-0002"
shot "plain-editors-storekeeper-delivery"
small="$tmp/files/waybill-2.txt"
printf 'Накладная П-0002\n' > "$small"
chooseFile "$small" storekeeper
save '[ -n "$(document 2)" ]'
[ -z "$savedBoxes" ] || fail "the storekeeper's save failed: $(echo "$savedBoxes" | boxSummary)"
shot "plain-editors-storekeeper-stored"
id="$(document 2)"
[ -n "$id" ] || fail "the storekeeper's delivery names no document"
keeper="$(sql "SELECT id FROM s_content.dict_users WHERE login = 'storekeeper'")"
row="$(sql "SELECT name || '|' || file_sum || '|' || uploaded_by FROM s_content.dict_uploads WHERE id = $id")"
[ "$row" = "waybill-2.txt|$(sha1sum "$small" | cut -d' ' -f1)|$keeper" ] || fail "the storekeeper's upload is \"$row\""
stopProgram
echo "PASS"
