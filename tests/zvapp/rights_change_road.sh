#!/usr/bin/env bash
# Rights changed while the storekeeper works, on a real X screen. His
# program has "Справочники → Организации" open with both organisations;
# the administrator (psql, as his role editor writes the same rows) then
#
#   rights_change_road.sh rights     takes his role's rights on the
#                                    organisations away: "Обновить" is
#                                    refused (a box) and shows no
#                                    organisation, the menu element opens
#                                    no list
#                                    (a box says so), his program goes on;
#                                    the rights given back, the list opened
#                                    again shows both rows;
#   rights_change_road.sh role       takes his role away,
#   rights_change_road.sh validity   sets his "АктивенПо" to yesterday,
#   rights_change_road.sh password   changes his password: each time the
#                                    program says "Вы были отключены от
#                                    базы администратором" at once (long
#                                    before the active users' check of
#                                    60 s) and ends with 0; in the
#                                    password part the new password lets
#                                    him in again.
#
# Screenshots go to <build>/test-screenshots (rights-change-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
part="${1:?part: rights, role, validity or password}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue "rights-change-$part" "$@"
fail() { road_fail "rights-change-$part" "$@"; }
L="^Организации$"
disconnected="Вы были отключены от базы администратором"
grantOrganisations="INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access)
  SELECT 2, a.id, NULL, 'dict_organizations', true FROM s_service.access_actions a
   WHERE a.abbreviation IN ('SELECT', 'VIEW')"

openOrganisations() {  # where
  menu "Справочники" "Организации" || fail "$1: no menu element Справочники → Организации"
  ui wait-window "$L" -t 30 >/dev/null || fail "$1: the organisations did not open: $(windows)"
}
listRows() { ui row-count -w "$L" ТаблицаСправочника -t 10 2>/dev/null; }
rowsAre() { [ "$(listRows)" = "$1" ]; }
# No organisation's name in the list's cells.
namesGone() { ! ui cells -w "$L" ТаблицаСправочника -t 5 2>/dev/null | grepAll -E "Ромашка|Василёк"; }
# The program has read the rights again $1 times.
rightsReadAgain() { [ "$(grep -c "Rights changed: the user's rights are read again" "$tmp/app.log")" -ge "$1" ]; }

startAndLogin storekeeper || fail "no login or main window for the storekeeper"
openOrganisations "at the start"
waitUntil 30 rowsAre 2 || fail "the organisations list does not show both rows: $(listRows)"
shot "rights-change-$part-open"
boxes0="$(boxCount)"

if [ "$part" = rights ]; then
  sql "DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = 'dict_organizations'" >/dev/null \
    || fail "the rights were not taken away"
  # The announcement is read within a moment (long before the active
  # users' check); a refresh after it sees the rights as they are now.
  waitUntil 10 rightsReadAgain 1 || fail "the program did not read the rights again"
  ui press -w "$L" Обновить || fail "no command Обновить on the list"
  # The refresh is refused (a box says so) and no organisation is shown.
  waitUntil 20 eval '[ -n "$(errorBoxesSince "$boxes0")" ]' || fail "no word of the refused refresh"
  shot "rights-change-rights-refreshed"
  echo "refused refresh: $(errorBoxText "$boxes0")"
  closeBoxes
  waitUntil 10 namesGone || fail "the list still shows the organisations after Обновить without the rights: $(ui cells -w "$L" ТаблицаСправочника -t 5 | tr '\t\n' '|;')"
  closeWindow "$L" || true
  ui wait-gone "$L" -t 20 >/dev/null || true
  before="$(boxCount)"
  menu "Справочники" "Организации" || fail "no menu element Справочники → Организации after the change"
  waitUntil 20 eval '[ -n "$(errorBoxesSince "$before")" ]' || fail "the menu element opened the list without a word"
  shot "rights-change-rights-reopened"
  echo "opened again: $(errorBoxText "$before")"
  closeBoxes
  if ui wait-window "$L" -p 3 >/dev/null 2>&1 && ! namesGone; then
    fail "the organisations opened again with their names without the rights"
  fi
  alive || fail "the program ended on a change of rights that leaves him his role"
  sql "$grantOrganisations" >/dev/null || fail "the rights were not given back"
  waitUntil 10 rightsReadAgain 2 || fail "the program did not read the rights given back"
  ui wait-gone "$L" -t 20 >/dev/null 2>&1 || closeWindow "$L" || true
  openOrganisations "with the rights given back"
  waitUntil 30 rowsAre 2 || fail "the list opened again shows $(listRows) rows with the rights given back"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
  echo "PASS"
  exit 0
fi

# The digest of a password as the platform stores one (PBKDF2-SHA256).
digestOf() {
  /usr/bin/python3 -c 'import base64, hashlib, os, sys
salt = os.urandom(16)
key = hashlib.pbkdf2_hmac("sha256", sys.argv[1].encode(), salt, 20000, 32)
print("pbkdf2-sha256$20000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(key).decode()))' "$1"
}
newPassword="new-Pass8"
case "$part" in
  role) change="DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2" ;;
  validity) change="UPDATE s_content.dict_users SET active_till = now() - interval '1 day' WHERE id = 2" ;;
  password) change="UPDATE s_content.dict_users SET password_hash = '$(digestOf "$newPassword")' WHERE id = 2" ;;
  *) fail "no part $part" ;;
esac

changedAt=$SECONDS
sql "$change" >/dev/null || fail "the administrator's change did not go: $change"
waitBoxAfter "$disconnected" 20 "$boxes0" || fail "no word of the disconnection within 20 s: $(tail -n 3 "$tmp/boxes.log" 2>/dev/null)"
shot "rights-change-$part-disconnected"
took=$((SECONDS - changedAt))
[ "$took" -lt 30 ] || fail "the disconnection took $took s"
closeBoxes
for ((i = 0; i < waitPolls; i++)); do alive || break; sleep 0.25; done
alive && fail "the program still runs after the disconnection"
wait "$pid" 2>/dev/null
status=$?
[ "$status" = 0 ] || fail "the program ended with $status"
pid=""

# The next login: the password part's new password lets him in.
if [ "$part" = password ]; then
  startAndLogin storekeeper "$newPassword" || fail "the new password does not let him in"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "exit status $exitStatus after the login with the new password"
fi
echo "PASS"
exit 0
