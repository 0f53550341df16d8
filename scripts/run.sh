#!/usr/bin/env bash
# Builds the programs and plays a disc: the first CD drive when there is one
# with an audio disc in it, otherwise the demo disc that the build
# synthesises. Until the tray player arrives, the player here is tunetool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tunetool disc_images

tool=build/bin/tunetool
disc=build/discs/demo.cue
if "$tool" toc A >/dev/null 2>&1; then
  disc=A
fi
"$tool" toc "$disc"
exec "$tool" play "$disc" "$@"
