#!/bin/bash
# Muting by level in a real player: a virtual X display with trayer as the
# tray host, a private PulseAudio server with a null sink whose volume is
# the desktop's (ALSA's default device is the server), and a click on the
# icon that mutes. The sink's level must come back when the player ends on
# SIGTERM, when the disc is ejected, and when Exit is chosen.
#
# usage: xvfb_mute_test.sh BIN_DIR LIB_DIR DISC_IMAGE
# Exit status 77 (skipped) without Xvfb, trayer, xdotool, xwininfo,
# dbus-daemon or pulseaudio.
set -uo pipefail
bin=$1 lib=$2 disc=$3
source "$(dirname "$0")/../../tests/xvfb_session.sh"
need_tools Xvfb trayer xdotool xwininfo dbus-daemon pulseaudio pactl
[[ -f "$disc" ]] || { echo "skipped: no demo disc at $disc"; exit 77; }

start_session
mkdir -p "$work/pulse"
chmod 700 "$work/pulse"

export PULSE_SERVER=unix:$work/pulse/native PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse \
  PULSE_COOKIE=$work/pulse/cookie
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --log-target=stderr \
  --log-level=error -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=cd rate=44100 format=s16le channels=2" >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "skipped: the sound server did not start"; cat "$work/pulse.log"; exit 77; }
pactl set-default-sink cd

cat=$work/discs.rkc
"$bin/regsvr" "$lib/librekka.so" >/dev/null || fail "regsvr"
"$bin/rekkatool" create "$cat" >/dev/null || fail "create catalogue"
for key in RunWizard CheckIfDefault AutoCheckUpgrade; do
  "$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' "$key" 0 >/dev/null
done
put() { "$bin/rekkatool" put "$cat" global "$@" >/dev/null || fail "put $*"; }
put 'Internet\AlwaysConnect' 0 --int
put 'General\ClickCommand' 8 --int  # Mute
put 'Display\PopupTipOnNewDisc' 0 --int
put 'Display\PopupTipOnNewTrack' 0 --int

level() { pactl get-sink-volume cd | grep -o '[0-9]*%' | head -1 | tr -d '%'; }
state() { "$bin/tunetool" remote state 2>/dev/null; }
wait_state() {
  for _ in $(seq 60); do [[ $(state) == "$1" ]] && return 0; sleep 0.1; done
  fail "the player did not reach $1 (it is $(state))"
}
icon_geometry() {
  xwininfo -root -tree | awk '/"tunebay": \("tunebay" "tunebay"\)/ && $0 ~ /2[0-9]x[0-9]+\+0\+0/ {
      split($(NF-1), s, /[x+]/); split($NF, a, /\+/); print a[2], a[3], s[1], s[2]; exit }'
}
start_player() {
  "$bin/tunebay" /nologo "/db:$cat" "$disc" >>"$work/player.log" 2>&1 &
  player=$!
  pids+=("$player")
  wait_state Playing
  for _ in $(seq 50); do geometry=$(icon_geometry); [[ -n $geometry ]] && break; sleep 0.1; done
  [[ -n $geometry ]] || fail "the icon did not dock"
  read -r ix iy iw ih <<<"$geometry"
  cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
}
mute() {
  xdotool mousemove "$cx" "$cy" click 1
  for _ in $(seq 30); do (($(level) < 20)) && return 0; sleep 0.1; done
  fail "a click on the icon did not mute (the level is $(level)%)"
}
wait_end() {
  for _ in $(seq 50); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$player" 2>/dev/null && fail "the player did not end"
  wait "$player"
}

trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 40 \
  --transparent true --alpha 0 --tint 0x404040 >/dev/null 2>&1 & pids+=($!)
pactl set-sink-volume cd 60%

# Ended by SIGTERM while muted.
start_player
mute
kill -TERM "$player"
wait_end
[[ $(level) == 60 ]] || fail "after SIGTERM the level is $(level)%, not 60%"

# The disc ejected while muted.
start_player
mute
"$bin/tunetool" remote stop >/dev/null
wait_state Idle
"$bin/tunetool" remote stop >/dev/null  # idle: eject
wait_state "Not ready"
[[ $(level) == 60 ]] || fail "after the eject the level is $(level)%, not 60%"

# Exit from the menu while muted.
mute
xdotool mousemove "$cx" "$cy" click 3
sleep 0.5
xdotool key x
wait_end
[[ $(level) == 60 ]] || fail "after Exit the level is $(level)%, not 60%"
echo PASS
