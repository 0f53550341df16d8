# Sourced by the player's tests on a virtual X display: a work folder removed
# at exit with every process started, a display of its own, and a private
# home, runtime folder, settings and session bus. Sets `work` and `pids`.
#
#   need_tools TOOL...             exit 77 (skipped) when one is missing
#   start_session [WIDTHxHEIGHT]   the work folder, Xvfb and the private session
#   start_trayer                   trayer as the tray host (XEmbed), 40 px high
#   fail MESSAGE                   the player's log, then exit 1

need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

cleanup_session() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}

fail() { echo "FAIL: $*"; [[ -f $work/player.log ]] && cat "$work/player.log"; exit 1; }

start_session() {
  work=$(mktemp -d)
  pids=()
  trap cleanup_session EXIT
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 "${1:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { echo "skipped: Xvfb did not start"; exit 77; }
  export DISPLAY=:$(head -1 "$work/display")
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config VANTREL_CONFIG_DIR=$work/config
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$VANTREL_CONFIG_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export VANTREL_CD_OUTPUT=null
  read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
  export DBUS_SESSION_BUS_ADDRESS
  pids+=("$bus_pid")
}

start_trayer() {
  trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 40 >/dev/null 2>&1 &
  pids+=($!)
}
