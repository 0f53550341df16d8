#!/bin/bash
# The first start of the real player on a virtual X display with a tray host,
# started with /db: as scripts/run.sh does (the catalogue's path holds a space
# and a quote). Cancel in the wizard still starts the player, with its icon in
# the tray; walking the wizard to its end with the keyboard (blank e-mail
# fields: one question) fills that same catalogue and names it in the entry
# that starts the player at log-on.
#
# usage: xvfb_first_start_test.sh BIN_DIR LIB_DIR DISC_IMAGE
# Exit status 77 (skipped) without Xvfb, trayer or xdotool.
set -uo pipefail
bin=$1 lib=$2 disc=$3
source "$(dirname "$0")/../../tests/xvfb_session.sh"
need_tools Xvfb trayer xdotool xwininfo dbus-daemon
[[ -f "$disc" ]] || { echo "skipped: no demo disc at $disc"; exit 77; }

start_session
start_trayer

cat="$work/My \"best\" discs.rkc"
"$bin/regsvr" "$lib/librekka.so" >/dev/null || fail "regsvr rekka"
"$bin/regsvr" "$lib/libtuneport.so" >/dev/null || fail "regsvr tuneport"
"$bin/rekkatool" create "$cat" >/dev/null || fail "create catalogue"
"$bin/rekkatool" put "$cat" global 'Internet\AlwaysConnect' 0 --int >/dev/null || fail "put"
# A first start (the wizard runs), but no talk to the maker's site.
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' AutoCheckUpgrade 0 >/dev/null

state() { "$bin/tunetool" remote state 2>/dev/null; }
wait_state() {
  for _ in $(seq 100); do [[ $(state) == "$1" ]] && return 0; sleep 0.1; done
  fail "the player did not reach $1 (it is $(state))"
}
wizard_window() {
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [[ -n $w ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# Keys go to the window that has the focus; there is no window manager.
press() { xdotool windowfocus --sync "$1" 2>/dev/null; sleep 0.3; xdotool key "$2"; }
docked() { xwininfo -root -tree | grep -q '"tunebay": ("tunebay" "tunebay").*2[0-9]x[0-9]*+0+0'; }
stop_player() {
  kill -TERM "$player"
  for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
  wait "$player" 2>/dev/null
}

# Cancel: the player starts all the same, on the catalogue it was given.
"$bin/tunebay" /nologo "/db:$cat" "$disc" >"$work/player.log" 2>&1 &
player=$!
pids+=("$player")
w=$(wizard_window "Welcome to Tunebay") || fail "no wizard"
press "$w" Escape
wait_state Playing
for _ in $(seq 50); do docked && break; sleep 0.1; done
docked || fail "no icon in the tray after Cancel"
stop_player

# Finished with Enter on every page: the catalogue given is the one written.
"$bin/tunebay" /nologo "/db:$cat" "$disc" >"$work/player.log" 2>&1 &
player=$!
pids+=("$player")
w=$(wizard_window "Welcome to Tunebay") || fail "no wizard the second time (Cancel must not end it)"
for i in 1 2 3 4 5; do press "$w" Return; sleep 0.3; done  # introduction .. e-mail
q=$(wizard_window "Tunebay") || fail "no question about the blank e-mail fields"
press "$q" Return
sleep 0.5
xdotool search --onlyvisible --name "^Tunebay\$" >/dev/null 2>&1 && fail "a second question for the same fields"
press "$w" Return  # shell integration
sleep 0.3
press "$w" Return  # finish (not the link that is first on the page)
wait_state Playing
stop_player
[[ $("$bin/rekkatool" get "$cat" global 'Mail\ServerPort') == 25 ]] || fail "the e-mail answers are not in the catalogue given"
[[ $("$bin/rekkatool" get "$cat" global 'Internet\Protocol') == 0 ]] || fail "no connection type in the catalogue given"
exec_line=$(grep '^Exec=' "$XDG_CONFIG_HOME/autostart/tunebay.desktop")
# One argument in double quotes, its " escaped as \" and that backslash
# doubled again by the escapes of the file's string values.
[[ $exec_line == *' /nologo "/db:'"$work"'/My \\"best\\" discs.rkc"' ]] || fail "autostart entry: $exec_line"
echo PASS
