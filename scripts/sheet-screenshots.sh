#!/usr/bin/env bash
# Screenshots of the browser's property sheets (every page), the Add Entry
# window and the import progress window under Xvfb with a window manager, at
# scale 1 and 2, in the normal and a dark palette.
#   scripts/sheet-screenshots.sh [OUTPUT-FOLDER]   (default build/screenshots/sheets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots/sheets}
cmake --build "$root/build" --target rekkaapp_screenshots >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
for scale in 1 2; do
  for palette in normal dark; do
    folder=$out/scale$scale-$palette
    mkdir -p "$folder"
    XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
      xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" \
      sh -c 'openbox >/dev/null 2>&1 & wm=$!; sleep 0.5; "$0" "$1" "$2"; kill $wm' \
      "$root/build/bin/rekkaapp_screenshots" "$folder" "$palette" >/dev/null
  done
done
ls "$out"/*
