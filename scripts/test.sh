#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: in an ordinary build,
# then everything again, windows included, under AddressSanitizer and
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
# Line tables only (-g1): enough for the sanitizers' stack traces and a
# debugger's backtrace, and much quicker to build on a small machine.
# ccache keeps a second run (and the sanitizer build's Qt-free half) quick.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$root
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVANTREL_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== ordinary build =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) =="
# Leaks are reported but for those inside system libraries (lsan.supp says
# which and why).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF
