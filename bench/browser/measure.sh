#!/usr/bin/env bash
# Speed and footprint of the catalogue browser as a person meets them, under
# Xvfb: start to the first painted page, letter pages (first and cached), a
# disc and one of its tracks, back and forward, expanding the artist group of
# the content tree, and the resident memory after that (with a letter page
# shown, the heaviest kind); then another program (rekkatool put) adds a
# disc to the letter page shown and the open artist group, and the time from
# its write to the tree and the page showing it. The figures are the
# browser's own PROFILE lines (REKKA_DEBUG=1), measured to the paint.
#
#     bench/browser/measure.sh [BUILD_DIR] [DISCS] [CATALOGUE]
#
# The catalogue is made by importing generated CDDB disc files
# (make_catalogue.py) unless CATALOGUE names an existing one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
discs=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
catalogue=${3:-$work/discs.rkc}
export VANTREL_CONFIG_DIR=$work/config HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$VANTREL_CONFIG_DIR" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ ! -e "$catalogue" ]; then
  echo "making a catalogue of $discs discs by importing..." >&2
  python3 "$here/make_catalogue.py" "$build/bin/rekkatool" "$catalogue" "$discs"
fi

cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
export REKKA_DEBUG=1
"$build/bin/rekkaapp" "$catalogue" > "$work/app.log" 2>&1 & app=\$!
for i in \$(seq 50); do
  wid=\$(xdotool search --name "Rekka Browser" 2>/dev/null | head -1) && [ -n "\$wid" ] && break
  sleep 0.2
done
xdotool windowsize "\$wid" 1000 700 windowmove "\$wid" 0 0
sleep 2
focus() { xdotool mousemove 500 400 click 1; }   # the page, away from links
letter() {  # the n-th letter link of the index bar (0-9 is 1, A is 2, ...)
  focus; xdotool key ctrl+Home; for i in \$(seq \$((\$1 + 1))); do xdotool key Tab; done
  xdotool key Return; sleep 2.5
}
link() {  # the n-th link of the page shown
  focus; xdotool key ctrl+Home; for i in \$(seq \$1); do xdotool key Tab; done
  xdotool key Return; sleep 1.5
}
letter 2; letter 3; letter 2
link 30    # the letter page's first disc: after the top link and 28 letters
link 3     # its first track: after the top and "this disc" links
focus; xdotool key alt+Left; sleep 1.5; xdotool key alt+Left; sleep 2.5
xdotool key alt+Right; sleep 1.5; xdotool key alt+Left; sleep 2.5
xdotool key alt+v c; sleep 1.5
xdotool key Home Right; sleep 2
grep VmRSS /proc/\$app/status >> "$work/app.log"
"$build/bin/rekkatool" put "$catalogue" 7f7f7f01 Artist "Aaa Outside" > /dev/null
date +%s%3N > "$work/put.ms"
sleep 8
kill \$app
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$work/session.sh"
grep -E "^PROFILE: [0-9]+ ms \((start|page|expanded)|^PROFILE: resident|^VmRSS" "$work/app.log"
# From the end of the other program's write to the paint (the watch looks
# once a second and waits for the file to hold still for one look).
awk -v put="$(cat "$work/put.ms")" '/^PROFILE: outside change shown/ && $9 >= put && !seen[$7]++ {
  printf "PROFILE: %d ms (outside change shown in the %s)\n", $9 - put, $7 }' \
  "$work/app.log"
