#!/bin/bash
# The connection window's remembered place under a real X server and window
# manager (a 1280x800 Xvfb display with openbox), where frames are added by
# the window manager after the window is shown.
#
# usage: xvfb_window_place_test.sh LOOKUP_TEST_BINARY
# Exit status 77 (skipped) without Xvfb or openbox.
set -uo pipefail
test_binary=$1
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -1 "$work/display") QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config VANTREL_CONFIG_DIR=$work/config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$VANTREL_CONFIG_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
# openbox owns the window manager selection once it runs.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

"$test_binary" --gtest_filter='ConnectionWindow.ARestoredPlace*'
