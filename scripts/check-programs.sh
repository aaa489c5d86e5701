#!/usr/bin/env bash
# Do the programs the build, the tests, the benches and the scripts start come
# from the packages scripts/setup.sh installs (or what those pull in, or the
# base system)? A test that finds a program missing skips or fails on a fresh
# Debian 12 while a machine with more installed stays green, so each program
# named below must be installed here and owned by a covered package.
# Keep the list with the tree: a new program a test starts goes here.
#   scripts/check-programs.sh        exit 0 when covered, 1 when not, 2 when it cannot tell
set -u
cd "$(dirname "$0")/.."
command -v apt-cache >/dev/null && command -v dpkg-query >/dev/null || { echo "check-programs: not a Debian machine"; exit 2; }

PROGRAMS=(
  # build
  cmake ninja ccache pkg-config git g++ clang node npm
  # database
  psql pg_dump pg_restore /usr/lib/postgresql/15/bin/initdb /usr/lib/postgresql/15/bin/pg_ctl
  # display, input and screenshots of the window tests and roads
  Xvfb xvfb-run xauth openbox xdotool xprop xwininfo xmodmap import dbus-daemon dbus-run-session dbus-send
  # peers that read what the platform writes
  /usr/bin/python3 soffice pdfinfo pdftoppm pdftotext xmllint zip unzip xclip curl openssl
  xdg-open xdg-mime secret-tool gnome-keyring-daemon /usr/sbin/krb5kdc /usr/sbin/kadmin.local kinit
  # benches and steadiness runs
  valgrind stress-ng perl
)

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
sed -n '/^PACKAGES=(/,/^)/p' scripts/setup.sh | sed 's/#.*//' | tr -s ' \t' '\n' | grep -E '^[a-z0-9][a-z0-9.+-]+$' | grep -v '^PACKAGES' > "$tmp/named"
echo nodejs >> "$tmp/named"; echo npm >> "$tmp/named"   # setup.sh installs them where no npm is found
{ cat "$tmp/named"
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
    $(sort -u "$tmp/named") 2>/dev/null | grep -E '^[a-z0-9]' | sed 's/:.*//'
  dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' | awk '$2=="required" || $3=="yes" {print $1}'
} | sort -u > "$tmp/covered"

short=""
for p in "${PROGRAMS[@]}"; do
  path=$(command -v "$p" 2>/dev/null) || { short+="  $p: not installed"$'\n'; continue; }
  real=$(readlink -f "$path")
  owner=$( { dpkg-query -S "$path" 2>/dev/null; dpkg-query -S "$real" 2>/dev/null; } | sed 's/:.*//; s/, /\n/g' | sort -u)
  if [ -z "$owner" ]; then
    # node and npm may come from outside Debian on a developer's machine; setup.sh accepts that
    case $p in node|npm) continue ;; esac
    short+="  $p ($path): owned by no package"$'\n'; continue
  fi
  grep -qxF -f <(printf '%s\n' $owner) "$tmp/covered" || short+="  $p comes from $(echo $owner) which scripts/setup.sh does not install"$'\n'
done
if [ -n "$short" ]; then printf 'check-programs: on a fresh Debian 12 these would be missing:\n%s' "$short"; exit 1; fi
echo "check-programs: every program the tree starts comes with scripts/setup.sh's packages"
