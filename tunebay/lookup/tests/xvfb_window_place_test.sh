#!/bin/bash
# The connection window's remembered place under a real X server and window
# manager (a 1280x800 Xvfb display with openbox), where frames are added by
# the window manager after the window is shown.
#
# usage: xvfb_window_place_test.sh LOOKUP_TEST_BINARY
# Exit status 77 (skipped) without Xvfb or openbox.
set -uo pipefail
test_binary=$1
source "$(dirname "$0")/../../tests/xvfb_session.sh"
need_tools Xvfb openbox dbus-daemon
start_session 1280x800
export QT_QPA_PLATFORM=xcb

openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
# openbox owns the window manager selection once it runs.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

"$test_binary" --gtest_filter='ConnectionWindow.ARestoredPlace*'
