#!/usr/bin/env bash
# Screenshots of the UI kit's windows under Xvfb: the About box, a skinned
# sheet with pages, the colour pop-up and the start-up logo.
#   scripts/kit-screenshots.sh [OUTPUT-FOLDER]   (default build/screenshots/kit)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots/kit}
cmake --build "$root/build" --target kit_gallery tuneres kit_skin >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  "$root/build/bin/kit_gallery" "$out"
ls "$out"
