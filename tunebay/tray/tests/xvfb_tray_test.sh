#!/bin/bash
# The player in a real tray: a virtual X display, a private session bus and
# trayer as the tray host (XEmbed). Checks that the icon docks and changes
# its picture with the state, that a right click opens the menu and "Next
# Track" there moves the engine, that another program can open the menu at a
# point, that a double click runs the double-click
# command only, that the hover tip appears and goes after 8 seconds, that
# the icon docks again when the tray host goes and comes back, and that
# while the Disc Options sheet or the About box is modal the icon still
# opens its menu and runs its click command, and the desktop's media
# controls (Raise, Quit) bring the open sheet to the front. Leaves
# screenshots of the icon, the menu and the tips in the shots folder.
#
# usage: xvfb_tray_test.sh BIN_DIR LIB_DIR DISC_IMAGE SHOTS_DIR
# Exit status 77 (skipped) without Xvfb, trayer or xdotool.
set -uo pipefail
bin=$1 lib=$2 disc=$3 shots=$4
source "$(dirname "$0")/../../tests/xvfb_session.sh"
need_tools Xvfb trayer xdotool xwininfo xmessage import compare dbus-daemon dbus-send
[[ -f "$disc" ]] || { echo "skipped: no demo disc at $disc"; exit 77; }

mkdir -p "$shots"
# A display of our own.
start_session

# The catalogue: no lookups, Stop on a click, Pause on a double click, a menu
# that holds the track commands, no pop-up tips (the hover tip is checked).
cat=$work/discs.rkc
"$bin/regsvr" "$lib/librekka.so" >/dev/null || fail "regsvr"
"$bin/rekkatool" create "$cat" >/dev/null || fail "create catalogue"
# A player that has had its first start: no wizard, no default-player question,
# and no upgrade check (the test talks to nothing outside).
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' RunWizard 0 >/dev/null
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' CheckIfDefault 0 >/dev/null
"$bin/regtool" --dword set 'HKLM\SOFTWARE\Vantrel\Tunebay\General' AutoCheckUpgrade 0 >/dev/null
put() { "$bin/rekkatool" put "$cat" global "$@" >/dev/null || fail "put $*"; }
put 'Internet\AlwaysConnect' 0 --int
put 'General\ClickCommand' 3 --int
put 'General\DblClickCommand' 4 --int
put 'Display\PopupTipOnNewDisc' 0 --int
put 'Display\PopupTipOnNewTrack' 0 --int
shape=$(python3 -c 'v=[1,2,3,4,19,20,24,25,0,5,0,12,13,0,6,7,8,0,14,16,17,0,18,0,9,10,11]; print(chr(len(v)+32)+"".join(chr(x+32) for x in v), end="")')
put 'General\MenuShape2' "$shape"

start_trayer() {
  trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 40 \
    --transparent true --alpha 0 --tint 0x404040 >/dev/null 2>&1 &
  trayer_pid=$!
  pids+=("$trayer_pid")
}
# The player starts on a desktop without a tray: it plays and says where it
# can be controlled; the icon docks once a tray host appears.
"$bin/tunebay" /nologo "/db:$cat" "$disc" >"$work/player.log" 2>&1 &
player=$!
pids+=("$player")

state() { "$bin/tunetool" remote state 2>/dev/null; }
wait_state() {
  for _ in $(seq 60); do [[ $(state) == "$1" ]] && return 0; sleep 0.1; done
  fail "the player did not reach $1 (it is $(state))"
}
# The docked icon: a window of the player inside the panel; prints "x y w h".
icon_geometry() {
  xwininfo -root -tree | awk '/"tunebay": \("tunebay" "tunebay"\)/ && $0 ~ /2[0-9]x[0-9]+\+0\+0/ {
      split($(NF-1), s, /[x+]/); split($NF, a, /\+/); print a[2], a[3], s[1], s[2]; exit }'
}
wait_icon() {
  for _ in $(seq 50); do geometry=$(icon_geometry); [[ -n $geometry ]] && return 0; sleep 0.1; done
  fail "the icon did not dock"
}
shoot_icon() {
  read -r x y w h <<<"$geometry"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$1"
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

wait_state Playing
sleep 0.3
grep -q "shows no tray" "$work/player.log" || fail "no word about the missing tray"
grep -q "tunetool remote" "$work/player.log" || fail "the no-tray message names no way to control the player"
start_trayer
wait_icon
read -r ix iy iw ih <<<"$geometry"
cx=$((ix + iw / 2)) cy=$((iy + ih / 2))

# The picture changes with the state.
shoot_icon "$shots/icon-playing.png"
"$bin/tunetool" remote stop >/dev/null
wait_state Idle
sleep 1.2  # the next poll refreshes the icon
shoot_icon "$shots/icon-idle.png"
diff=$(compare -metric AE "$shots/icon-playing.png" "$shots/icon-idle.png" null: 2>&1)
[[ ${diff%% *} != 0 ]] || fail "the icon looks the same playing and idle ($diff, icon at $geometry)"
# The stopped menu, to be looked at (it offers Play).
xdotool mousemove "$cx" "$cy" click 3
sleep 0.5
import -window root "$shots/menu-stopped.png"
xdotool key Escape
sleep 0.3
"$bin/tunetool" remote play >/dev/null
wait_state Playing

# While a modal dialog is open the icon keeps answering.
wait_visible() {
  for _ in $(seq 50); do visible "$1" && return 0; sleep 0.1; done
  fail "no window \"$1\""
}
mpris() {
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.tunebay /org/mpris/MediaPlayer2 \
    "org.mpris.MediaPlayer2.$1" >/dev/null || fail "MPRIS $1"
}
# The menu's Stop (its mnemonic) and the click command (Stop) both work
# while the dialog named $1 is modal.
tray_answers_under() {
  xdotool mousemove "$cx" "$cy" click 3
  sleep 0.5
  import -window root "$shots/menu-under-$2.png"
  xdotool key s
  wait_state Idle
  "$bin/tunetool" remote play >/dev/null
  wait_state Playing
  xdotool mousemove "$cx" "$cy" click 1
  wait_state Idle
  "$bin/tunetool" remote play >/dev/null
  wait_state Playing
}
xdotool mousemove "$cx" "$cy" click 3
sleep 0.5
xdotool key o
wait_visible "Disc Options"
sleep 0.3
tray_answers_under "Disc Options" options
# Raise and Quit from the desktop's media controls bring the sheet to the
# front (Quit ends nothing while it is open). Without a window manager the
# front is the stacking order (top first in xwininfo's list) under another
# program's window laid over the sheet.
sheet_on_top() { xwininfo -root -children | grep -E '"(Disc Options|cover)' | head -1 | grep -q '"Disc Options'; }
xmessage -name cover -geometry 600x300+150+150 "another program" >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 30); do sheet_on_top || break; sleep 0.1; done
cover=$(xdotool search --name '^cover$' | head -1)
for method in Raise Quit; do
  xdotool windowraise "$cover"
  sleep 0.2
  sheet_on_top && fail "the sheet was on top before $method"
  mpris "$method"
  for _ in $(seq 30); do sheet_on_top && break; sleep 0.1; done
  sheet_on_top || fail "MPRIS $method did not bring the sheet to the front"
  import -window root "$shots/raised-by-$method.png"
  kill -0 "$player" 2>/dev/null || fail "MPRIS $method ended the player under its open sheet"
done
kill "${pids[-1]}"
xdotool windowfocus "$(xdotool search --onlyvisible --name "Disc Options" | head -1)"
sleep 0.2
xdotool key Escape
for _ in $(seq 30); do visible "Disc Options" || break; sleep 0.1; done
visible "Disc Options" && fail "the sheet did not close"
# The About box, from the menu (its mnemonic).
xdotool mousemove "$cx" "$cy" click 3
sleep 0.5
xdotool key a
wait_visible "About Tunebay"
sleep 0.3
tray_answers_under "About Tunebay" about
# The desktop's Raise shows the open About box, not a second dialog.
mpris Raise
sleep 0.5
visible "Disc Options" && fail "MPRIS Raise opened the sheet over the About box"
xdotool windowfocus "$(xdotool search --onlyvisible --name "About Tunebay" | head -1)"
sleep 0.2
xdotool key Escape
for _ in $(seq 30); do visible "About Tunebay" || break; sleep 0.1; done
visible "About Tunebay" && fail "the About box did not close"

# The right button opens the menu; "Next Track" (its mnemonic) moves on.
xdotool mousemove "$cx" "$cy" click 3
for _ in $(seq 30); do visible "TrayMenu" && break; xwininfo -root -tree | grep -q 'TrayMenu' && break; sleep 0.1; done
sleep 0.4
import -window root "$shots/menu.png"
xdotool key n
sleep 0.3
wait_state Playing

# Another program opens the menu at a point (remote control code 0).
"$bin/tunetool" remote menu 300 200 >/dev/null || fail "remote menu"
for _ in $(seq 30); do xwininfo -root -tree | grep -q "+300+200 *$" && break; sleep 0.1; done
xwininfo -root -tree | grep -q "+300+200 *$" || fail "no menu at the remote point"
import -window root "$shots/remote-menu.png"
xdotool key Escape
sleep 0.3

# A double click runs the double-click command (Pause) and not the click
# command (Stop) as well.
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 80 1
sleep 0.6
[[ $(state) == Paused ]] || fail "a double click left the player $(state), not Paused"
"$bin/tunetool" remote play >/dev/null
wait_state Playing

# The hover tip: the mouse rests on the icon.
xdotool mousemove "$cx" "$((cy + 1))"
sleep 0.1
xdotool mousemove "$cx" "$cy"
for _ in $(seq 30); do visible "Tunebay tip" && break; sleep 0.1; done
visible "Tunebay tip" || fail "no hover tip"
import -window root "$shots/hover-tip.png"
sleep 8.3
visible "Tunebay tip" && fail "the hover tip was still there after 8 seconds"

# The tray host goes away and comes back: the icon docks again.
kill "$trayer_pid"
sleep 1
kill -0 "$player" 2>/dev/null || fail "the player ended with its tray host"
start_trayer
sleep 1
wait_icon
import -window root "$shots/redocked.png"

# Exit from the menu (its mnemonic); the position shows the track that Next
# Track moved to.
read -r ix iy iw ih <<<"$geometry"
xdotool mousemove "$((ix + iw / 2))" "$((iy + ih / 2))" click 3
sleep 0.5
xdotool key x
for _ in $(seq 50); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
kill -0 "$player" 2>/dev/null && fail "Exit did not end the player"
wait "$player"; code=$?
[[ $code == 0 ]] || fail "the player ended with $code"
id=$("$bin/rekkatool" list "$cat" | awk '{print $1; exit}')
position=$("$bin/rekkatool" get "$cat" "$id" Position)
track=$((position & 0xFF))
[[ $track == 2 ]] || fail "the player was on track $track, not 2, after Next Track"
echo "PASS (screenshots in $shots)"
