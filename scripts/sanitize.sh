#!/usr/bin/env bash
# Builds the whole unit and integration suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (-DM428_SANITIZE=ON) in build-asan and runs it
# with ctest. Any sanitizer report stops the program that made it, so the
# test fails. Extra arguments go to ctest (e.g. -R test_read).
#
# The window tests (ctest label "e2e": the FLTK tool under Xvfb) run the
# sanitized m428 as well; they skip themselves when Xvfb or xdotool is
# missing. Left out here: the long kill run (label "faults_long"), which
# tests the atomic save rather than memory and would take several times
# longer with the sanitizers, and the Windows programs under wine (label
# "windows"), which are built by mingw-w64 without the sanitizers.
#
# Environment: M428_ASAN_BUILD_DIR (default build-asan), M428_JOBS (default:
# the number of processors), M428_SKIP_SETUP (skip scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${M428_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${M428_JOBS:-$(nproc)}

if [ -x scripts/setup.sh ] && [ -z "${M428_SKIP_SETUP:-}" ]; then
  scripts/setup.sh
fi

# -O1, as the sanitizers are usually built: half the compile time of -O2 with
# them, and stack traces that follow the source more closely.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DM428_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG"
cmake --build "$build" -j"$jobs"

# halt_on_error: the first report ends the program with an error, so that no
# report is lost in a passing test's output. Leaks are reported at exit.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The window tool's font library keeps a cache for the life of the process
# and never frees it; that is the library's, not ours.
cat >"$build/lsan.supp" <<'EOF2'
leak:libfontconfig.so
EOF2
export LSAN_OPTIONS=suppressions=$build/lsan.supp:print_suppressions=0
# Programs that tests build against the installed (sanitized) libraries,
# such as the find_package example, need the sanitizers at link time too;
# CMake takes these for a build folder it configures anew.
export CXXFLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all"
export LDFLAGS="-fsanitize=address,undefined"
scripts/ctest-no-skips.sh --test-dir "$build" --output-on-failure -j"$jobs" -LE 'faults_long|windows' "$@"
