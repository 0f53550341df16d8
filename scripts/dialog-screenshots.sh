#!/usr/bin/env bash
# Screenshots of the player's Disc Options sheet (every page) and of the
# dialogs its pages open, under Xvfb.
#   scripts/dialog-screenshots.sh [OUTPUT-FOLDER]   (default build/screenshots/dialogs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots/dialogs}
mkdir -p "$out"
cmake --build "$root/build" --target tunebay_dialogs_gallery >/dev/null
runtime=$(mktemp -d)
config=$(mktemp -d)
trap 'rm -rf "$runtime" "$config"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime VANTREL_CONFIG_DIR=$config QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$root/build/bin/tunebay_dialogs_gallery" "$out" >/dev/null
ls "$out"
