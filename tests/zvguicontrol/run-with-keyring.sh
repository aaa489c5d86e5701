#!/bin/sh
# Runs a program in a private D-Bus session with an unlocked GNOME keyring
# (the Secret Service) kept in a temporary directory of its own, so that the
# credential store answers and no real keyring is touched.
# Usage: run-with-keyring.sh program [arguments]
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
XDG_DATA_HOME="$keyring_home" XDG_RUNTIME_DIR="$keyring_home" dbus-run-session -- sh -c '
  eval "$(printf "%s" "zv-test-keyring" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  ZV_UNDER_KEYRING=1 "$@"' sh "$@"
