#!/usr/bin/env bash
# Builds everything and runs the whole test suite: once in an ordinary build,
# then the libraries that do not use Qt again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

jobs=$(nproc)
# Named mutexes and the player's instance socket live in the runtime folder:
# give the tests one of their own, so that they never meet a player or
# catalogue tool of the person running them (nor another test run).
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== ordinary build =="
run_suite build
echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DVANTREL_SANITIZE=ON -DVANTREL_WITH_QT=OFF -DVANTREL_BENCH=OFF
