#!/bin/bash
# The player's footprint with a disc loaded and its icon in a tray: resident
# and private memory, and CPU time over a stretch idle and a stretch playing,
# each followed by the resident and private memory of every mapped library
# (anonymous memory and the heap on lines of their own). Goal: under 35 MB
# resident. "Private" counts the pages no other process maps: it is larger
# when no other Qt program runs on the machine.
# Runs on a virtual display with trayer as the tray host and a private
# session bus, on the demo disc, with sound going to ALSA's null device.
#
# usage: bench/tray_footprint.sh [BUILD_DIR] [SECONDS]   (defaults: build 60)
set -uo pipefail
build=${1:-build} seconds=${2:-60}
bin=$build/bin
for tool in Xvfb trayer dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config VANTREL_CONFIG_DIR=$work/config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$VANTREL_CONFIG_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export VANTREL_CD_OUTPUT=null
read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
export DBUS_SESSION_BUS_ADDRESS
pids+=("$bus_pid")
trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 32 >/dev/null 2>&1 &
pids+=($!)

cat=$work/discs.rkc
"$bin/regsvr" "$build/lib/librekka.so" >/dev/null
"$bin/rekkatool" create "$cat" >/dev/null
# A player that has had its first start: no wizard, no default-player question,
# and no upgrade check (the test talks to nothing outside).
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' RunWizard 0 >/dev/null
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' CheckIfDefault 0 >/dev/null
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' AutoCheckUpgrade 0 >/dev/null
"$bin/rekkatool" put "$cat" global 'Internet\AlwaysConnect' 0 --int >/dev/null
"$bin/rekkatool" put "$cat" global 'General\AutoStart' 0 --int >/dev/null
"$bin/tunebay" "/db:$cat" "$build/discs/demo.cue" >"$work/player.log" 2>&1 &
player=$!
pids+=("$player")
# Started as a person starts it, start-up logo and all.
for _ in $(seq 100); do [[ $("$bin/tunetool" remote state 2>/dev/null) == Idle ]] && break; sleep 0.1; done
sleep 3

cpu_ticks() { awk '{print $14 + $15}' "/proc/$player/stat"; }
memory() {
  awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {v += $2}
       END {printf "resident %.1f MB, proportional %.1f MB, private %.1f MB", r / 1024, p / 1024, v / 1024}' \
    "/proc/$player/smaps_rollup"
}
# Resident and private memory per mapped file (anonymous memory as one
# line), the largest first.
breakdown() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = NF >= 6 ? $6 : "[anonymous]"; sub(/.*\//, "", name)}
       /^Rss:/ {rss[name] += $2}
       /^Private_(Clean|Dirty):/ {priv[name] += $2}
       END {for (n in rss) if (rss[n] >= 256) printf "  %7.1f MB resident %6.1f MB private  %s\n", rss[n] / 1024, priv[n] / 1024, n}' \
    "/proc/$player/smaps" | sort -rn
}
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  echo "$1 ($(("$bin"/tunetool remote state) 2>/dev/null)): $(memory); CPU $(awk -v t=$((after - before)) \
    -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN {printf "%.3f %% (%.2f s in %d s)", 100 * t / hz / s, t / hz, s}')"
}
measure "idle with a disc loaded"
echo "mappings of 0.25 MB resident or more:"
breakdown
"$bin/tunetool" remote play >/dev/null
sleep 2
measure "playing"
echo "mappings of 0.25 MB resident or more:"
breakdown
