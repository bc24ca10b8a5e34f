#!/usr/bin/env bash
# Sets up, builds and runs every test. This is the project's test command.
#   1. the native build: unit tests, end-to-end tests of m428 (FLTK, under
#      Xvfb) and line2solid, fault tests, and the Windows programs under wine
#      (cross-built first with mingw-w64);
#   2. the Windows unit-test programs under wine;
#   3. the whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. short fuzzing runs of the exchange file, of the C interface and of the
#      viewer's drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

stages=0
step() { printf '\n=== %s ===\n' "$*"; }
done_stage() { stages=$((stages + 1)); }

step "setup"
scripts/setup.sh

step "native build"
build=${M428_BUILD_DIR:-$root/build}
# Ninja, unless the folder was configured with another generator before (the
# library command of docs/cpp.md uses CMake's default): CMake refuses to switch.
generator=(-G Ninja)
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  generator=()
fi
# The tests and the benchmarks on, whatever the folder was configured with
# before (the install command of docs/cpp.md leaves them out).
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DM428_BUILD_TESTS=ON -DM428_BUILD_BENCH=ON
cmake --build "$build" -j"$jobs"
done_stage

step "Windows build (mingw-w64)"
export M428_BUILD_WIN_DIR=${M428_BUILD_WIN_DIR:-$root/build-win}
M428_SKIP_SETUP=1 scripts/build-windows.sh all
done_stage

step "tests"
scripts/ctest-no-skips.sh --test-dir "$build" --output-on-failure -j"$jobs"
done_stage

step "Windows unit tests under wine"
tests/harness/run.py tests/e2e-win/test_units.py --build-win "$M428_BUILD_WIN_DIR"
done_stage

if [ -x scripts/sanitize.sh ]; then
  step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  scripts/sanitize.sh
  done_stage
fi

if [ -x fuzz/run ]; then
  step "fuzzing the exchange file (60 s)"
  fuzz/run exchange 60
  done_stage
  step "fuzzing the C interface (60 s)"
  fuzz/run capi 60
  done_stage
  step "fuzzing the viewer's drawing (60 s)"
  fuzz/run view 60
  done_stage
fi

# Every stage stops the script on its first failure, so reaching this line
# means all of them passed.
echo
echo "stages: $stages passed, 0 failed"
