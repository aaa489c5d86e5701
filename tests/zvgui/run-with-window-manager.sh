#!/bin/sh
# Runs a program on a private Xvfb screen of 1920 x 1080 with openbox as its
# window manager (minimising, restoring and the work area need one), on the
# xcb platform. Usage: run-with-window-manager.sh program [arguments]
exec sh "$(dirname "$0")/../../scripts/xvfb-private.sh" -s "-screen 0 1920x1080x24" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  i=0
  while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1; i=$((i + 1))
  done
  ZV_UNDER_WINDOW_MANAGER=1 QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill $wm 2>/dev/null
  wait $wm 2>/dev/null
  exit $rc' sh "$@"
