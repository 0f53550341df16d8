#!/usr/bin/env bash
# Builds the player and starts it on the first CD drive that holds an audio
# disc, or on the demo disc that the build synthesises when there is none.
# Without a sound device (and without VANTREL_CD_OUTPUT set) it plays to the
# null output: silently, but in real time, so that everything else behaves
# as with sound.
# It lives in the tray (Exit in its menu ends it); without a tray, control it
# from another terminal with `build/bin/tunetool remote next|prev|stop|play|state`,
# and end it with Ctrl+C (it records the position and closes the catalogue).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tunebay tunetool rekkatool regsvr rekka tuneport \
  rekka_templates disc_images

bin=build/bin
# Installing registers the component servers; doing it again is harmless.
"$bin/regsvr" build/lib/librekka.so >/dev/null
"$bin/regsvr" build/lib/libtuneport.so >/dev/null

catalogue=${XDG_DATA_HOME:-$HOME/.local/share}/vantrel/default.rkc
if [[ ! -f "$catalogue" ]]; then
  mkdir -p "$(dirname "$catalogue")"
  "$bin/rekkatool" create "$catalogue"
fi

if [[ -z "${VANTREL_CD_OUTPUT:-}" ]] && ! "$bin/tunetool" output default >/dev/null 2>&1; then
  export VANTREL_CD_OUTPUT=null
  echo "No sound device: playing silently to the null output (in real time)."
  echo "Set VANTREL_CD_OUTPUT to choose another output (see the README)."
fi

disc=()
if ! "$bin/tunetool" toc A >/dev/null 2>&1; then
  disc=(build/discs/demo.cue)
  echo "No audio CD in a drive: playing the demo disc."
fi
exec "$bin/tunebay" "/db:$catalogue" "${disc[@]}" "$@"
