#!/usr/bin/env bash
# Sets up, builds and runs every test. This is the project's test command.
#   1. the native build: unit tests, end-to-end tests of m428 (FLTK, under
#      Xvfb) and line2solid, fault tests, and the Windows programs under wine
#      (cross-built first with mingw-w64, 64-bit and 32-bit, beside Free
#      Pascal's Windows units);
#   2. the Windows unit-test programs under wine;
#   3. the whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. short fuzzing runs of the exchange file, of the C interface and of the
#      viewer's drawing.
# After the native build, stages that need only folders of their own run
# side by side: the sanitizer run and the three fuzzers at once, beside the
# three Windows-side builds; once those are built, the tests and the Windows
# unit tests. Each stage's output goes to a log of its own, shown in full
# when it ends, with its times; any failure fails the command once every
# stage still running has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
started=$(date +%s)

stages=0
failed=0
step() { printf '\n=== %s ===\n' "$*"; }
elapsed() { echo "$(($(date +%s) - $1)) s"; }
done_stage() { stages=$((stages + 1)); }

logs=$(mktemp -d "${TMPDIR:-/tmp}/m428-test.XXXXXX")
names=()
pids=()
began=()
# Whatever is still running when the command ends early goes with it.
trap 'for p in "${pids[@]}"; do [ -n "$p" ] && kill -- "$p" 2>/dev/null; done; rm -rf "$logs"' EXIT

# side NAME COMMAND...: starts a stage in the background; its number is
# then in $last.
side() {
  local n=${#names[@]} name=$1
  shift
  last=$n
  names+=("$name")
  began[$n]=$(date +%s)
  # The processor time of the stage's programs goes beside its log.
  (
    if "$@"; then status=0; else status=$?; fi
    times >"$logs/$n.times"
    exit "$status"
  ) >"$logs/$n.log" 2>&1 &
  pids[$n]=$!
  printf '(started: %s)\n' "$name"
}

# cpu N: the processor seconds of stage N's programs (the last line of its
# `times`, its children's user and system time: 1m2.500s 0m3.250s).
cpu() {
  tail -n 1 "$logs/$1.times" 2>/dev/null | tr 'm' ' ' | tr -d 's' |
    awk '{ printf "%.0f", $1 * 60 + $2 + $3 * 60 + $4 }'
}

# running N: true while stage N has not ended.
running() { [ -n "${pids[$1]:-}" ]; }

# together [N...]: waits until stages N... have ended (without N, every
# stage started), showing each stage that ends meanwhile as it ends, its
# own or not. After a failure it waits for every stage still running, then
# fails the command.
together() {
  local wanted=("$@") done_pid n status
  [ ${#wanted[@]} -gt 0 ] || wanted=("${!pids[@]}")
  while :; do
    local waiting=0
    for n in "${wanted[@]}"; do
      running "$n" && waiting=1
    done
    if [ "$waiting" -eq 0 ] && { [ "$failed" -eq 0 ] || [ ${#pids[@]} -eq 0 ]; }; then
      break
    fi
    if wait -n -p done_pid "${pids[@]}"; then status=0; else status=$?; fi
    for n in "${!pids[@]}"; do
      [ "${pids[$n]}" = "$done_pid" ] || continue
      step "${names[$n]}"
      cat "$logs/$n.log"
      if [ "$status" -eq 0 ]; then
        echo "(${names[$n]}: passed after $(elapsed "${began[$n]}"), $(cpu "$n") s of processor time)"
        done_stage
      else
        echo "(${names[$n]}: FAILED with status $status after $(elapsed "${began[$n]}"))"
        failed=$((failed + 1))
      fi
      unset "pids[$n]"
    done
  done
  if [ "$failed" -gt 0 ]; then
    echo
    echo "stages: $stages passed, $failed failed ($(elapsed "$started"))"
    exit 1
  fi
}

step "setup"
scripts/setup.sh
done_stage

step "native build"
build=${M428_BUILD_DIR:-$root/build}
export M428_BUILD_WIN_DIR=${M428_BUILD_WIN_DIR:-$root/build-win}
win32=${M428_BUILD_WIN32_DIR:-$root/build-win32}
fpc=${M428_FPC_DIR:-$root/build-fpc}
# Ninja, unless the folder was configured with another generator before (the
# library command of docs/cpp.md uses CMake's default): CMake refuses to switch.
generator=(-G Ninja)
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  generator=()
fi
# The tests and the benchmarks on, whatever the folder was configured with
# before (the install command of docs/cpp.md leaves them out); the tests
# find the Windows builds and the Pascal units where the stage below makes
# them.
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DM428_BUILD_TESTS=ON -DM428_BUILD_BENCH=ON \
  -DM428_BUILD_WIN_DIR="$M428_BUILD_WIN_DIR" -DM428_BUILD_WIN32_DIR="$win32" \
  -DM428_BUILD_FPC_DIR="$fpc"
cmake --build "$build" -j"$jobs"
echo "(native build: $(elapsed "$started") since the start)"
done_stage

# The sanitizer run and the fuzzers need only folders of their own: they
# start at once, their builds taking the processors the Windows builds
# leave.
if [ -x scripts/sanitize.sh ]; then
  side "tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
    env M428_SKIP_SETUP=1 scripts/sanitize.sh
fi
if [ -x fuzz/run ]; then
  side "fuzzing the exchange file (60 s)" fuzz/run exchange 60
  side "fuzzing the C interface (60 s)" fuzz/run capi 60
  side "fuzzing the viewer's drawing (60 s)" fuzz/run view 60
fi

# The tests would build these one after the other otherwise.
builds=()
side "Windows build, 64-bit (mingw-w64)" env M428_SKIP_SETUP=1 scripts/build-windows.sh all
builds+=("$last")
side "Windows build, 32-bit (mingw-w64)" \
  env M428_SKIP_SETUP=1 M428_BUILD_WIN_DIR="$win32" scripts/build-windows.sh --arch i686 all
builds+=("$last")
side "Free Pascal's Windows units" \
  env M428_SKIP_SETUP=1 M428_FPC_DIR="$fpc" scripts/build-fpc-rtl.sh all
builds+=("$last")
together "${builds[@]}"

side "tests" scripts/ctest-no-skips.sh --test-dir "$build" --output-on-failure -j"$jobs"
side "Windows unit tests under wine" \
  tests/harness/run.py tests/e2e-win/test_units.py --build-win "$M428_BUILD_WIN_DIR"
together

# Every stage stops the script on its failure, so reaching this line means
# all of them passed.
echo
echo "stages: $stages passed, 0 failed ($(elapsed "$started"))"
