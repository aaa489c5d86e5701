#!/usr/bin/env bash
# The desktop program's update check at start-up against the update
# server's host program (zvupdateserverhost on 127.0.0.1, a free port) that
# offers a newer build of the program: after the login the main window
# opens without waiting for the check and the question "Доступна новая
# версия" comes over it, "Загрузить" fetches the build through the
# program's own client, the question "Файл обновления загружен" comes and
# "Отмена" leaves the build unstarted; the main window stays, and the file
# received is the published build byte for byte. The build is published as
# an update package signed with a key pair made for the run
# (zvupdatepublish), whose public key is the key file beside the program
# for the run's length. The project's update options point at the host (set
# in the database after a first start).
# Screenshots go to <build>/test-screenshots (update-check-*).
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue update-check "$@"
host=""
fail() {
  [ -n "$host" ] && echo "---- update host" >&2 && cat "$tmp/upd.log" >&2
  road_fail update-check "$@"
}
stopHost() { [ -n "$host" ] && kill "$host" 2>/dev/null && wait "$host" 2>/dev/null; host=""; }
# The program trusts the key file beside it: the run's key is put there
# and the file as it was (or its absence) comes back at the end.
keys="$bin/bin/zvupdate-keys.pem"
keptKeys=""
restoreKeys() {
  if [ -n "$keptKeys" ]; then mv -f "$keptKeys" "$keys"; else rm -f "$keys"; fi
}
trap 'stopHost; restoreKeys; road_cleanup' EXIT

# A first start makes the cluster and the demo database.
startAndLogin admin || fail "no login or main window on the first start"
stopProgram
[ "$exitStatus" = 0 ] || fail "the first start ended with $exitStatus"

# The published package, under the host's data directory as it stores
# builds, signed with the run's key.
place="$tmp/upd/data/HALCYON_TQ9/dbviewer/Win_x64/1/0/0/300"
mkdir -p "$place"
head -c 2500000 /dev/urandom > "$tmp/hq9-build.run"
buildDigest="$(sha256sum "$tmp/hq9-build.run" | cut -d' ' -f1)"
if [ -e "$keys" ]; then keptKeys="$tmp/zvupdate-keys.kept"; cp -p "$keys" "$keptKeys"; fi
"$bin/bin/zvupdatepublish" --generate-key "$tmp/release.pem" > "$keys" || fail "no key pair"
build="$place/hq9-update.run"
"$bin/bin/zvupdatepublish" --key "$tmp/release.pem" --product HALCYON_TQ9 --component dbviewer \
  --platform Win --architecture x64 --version 1.0.0.300 "$tmp/hq9-build.run" "$build" >/dev/null \
  || fail "the build was not signed"
digest="$(sha256sum "$build" | cut -d' ' -f1)"
port=""
for ((try = 0; try < waitPolls; try++)); do
  candidate=$((21000 + RANDOM % 8000))
  cat > "$tmp/upd/config.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<configuration>
 <general>
  <servername>server_name</servername>
  <port>$candidate</port>
  <networkmode>simple</networkmode>
  <datadir>$tmp/upd/data</datadir>
  <listenaddress>127.0.0.1</listenaddress>
 </general>
 <products>
  <product name="HALCYON_TQ9">
   <components>
    <component name="dbviewer">
     <version platform="Win" architecture="x64" current="1.0.0.300">
      <location version="1.0.0.300" sha256="$digest">$build</location>
     </version>
    </component>
   </components>
  </product>
 </products>
</configuration>
EOF
  "$bin/bin/zvupdateserverhost" --config "$tmp/upd/config.xml" > "$tmp/upd.log" 2>&1 &
  host=$!
  for ((i = 0; i < waitPolls; i++)); do
    grep -q "^listening" "$tmp/upd.log" && break
    kill -0 "$host" 2>/dev/null || break
    sleep 0.25
  done
  if grep -q "^listening $candidate" "$tmp/upd.log"; then port=$candidate; break; fi
  stopHost
done
[ -n "$port" ] || fail "the update host did not start"
sql "UPDATE s_content_meta.t_option SET default_value = '$port' WHERE alias = 'ПортСервераОбновлений';
     UPDATE s_meta.t_option SET default_value = '$port' WHERE alias = 'ПортСервераОбновлений'" >/dev/null \
  || fail "the update port could not be set"

# The second start: the check finds the newer build after the login.
export TMPDIR="$tmp/apptmp"
mkdir -p "$TMPDIR"
: > "$tmp/menu.log"
bash "$src/scripts/run.sh" >> "$tmp/app.log" 2>&1 &
pid=$!
ui wait-window "^Вход в комплекс$" -t 120 >/dev/null || fail "no login window on the second start"
ui focus -w "^Вход в комплекс$" ПолеВводаПароля || fail "no password field"
xdotool type --delay 30 demo-Pass7
typedInto "^Вход в комплекс$" ПолеВводаПароля 10 || fail "the password field does not hold the password typed"
ui focus -w "^Вход в комплекс$" ПолеВводаЛогина || fail "no user field"
xdotool key ctrl+a BackSpace
xdotool type --delay 40 admin
ui press -w "^Вход в комплекс$" -t 10 Войти || fail "no button Войти"
ui wait-window "^Доступна новая версия$" -t 60 >/dev/null || fail "no question about the newer build"
mainTitle="пользователь - admin\$"
# The versions agree: the main window did not wait for the check.
ui wait-window "$mainTitle" -t 2 >/dev/null || fail "no main window while the check's question is open"
grep -q "HALCYON_TQ9 dbviewer доступна версия 1.0.0.300" "$tmp/boxes.log" \
  || fail "the question does not name the offered version: $(boxSummary < "$tmp/boxes.log")"
shot "update-check-offer"
ui press -w "^Доступна новая версия$" Загрузить || fail "no button Загрузить"
ui wait-window "^Файл обновления загружен$" -t 60 >/dev/null || fail "no question after the download"
shot "update-check-downloaded"
ui press -w "^Файл обновления загружен$" Отмена || fail "no button Отмена"
ui wait-window "$mainTitle" -t 90 >/dev/null || fail "no main window after the update check"
waitWindow "$mainTitle" 30 || fail "the main window is not shown"
main=$wid
waitMenuBar 60 || fail "no menu bar"
shot "update-check-main"
received="$(ls "$TMPDIR"/zvupdate-*/hq9-update.run 2>/dev/null | head -n1)"
[ -n "$received" ] || fail "no received build under $TMPDIR: $(ls -R "$TMPDIR" | head)"
# The package's signature was checked and cut off: what is left is the build.
[ "$(sha256sum "$received" | cut -d' ' -f1)" = "$buildDigest" ] || fail "the received build is not the published one"
noErrorWindow "after the update check"
stopProgram "update-check-exit-question"
[ "$exitStatus" = 0 ] || fail "exit status $exitStatus"
kill "$host" 2>/dev/null
wait "$host"
rc=$?
host=""
[ "$rc" = 0 ] || fail "the update host ended with $rc"
echo "PASS"
