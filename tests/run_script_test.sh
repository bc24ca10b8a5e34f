#!/usr/bin/env bash
# scripts/run.sh as a newcomer meets it: in a fresh copy of the repository
# (the tracked files as they stand, nothing of any build), after the README's
# library command `cmake -S . -B build` has configured build/ with CMake's
# default generator. Three runs share one build (build-run/ of the copy):
#   no display   line2solid converts a copy of the sample; the line before the
#                answer says "converted 7 lines into line solids; the answer
#                holds 22 entities"; the same when DISPLAY names no server
#   Return       the window converts (Xvfb, xdotool); the same line
#   Escape       the window cancels: "cancelled: the file is unchanged"
# Each run must leave its temporary folder empty.
#
# Usage: run_script_test.sh SOURCE_DIR
# Exit status 77 (skip) when SOURCE_DIR is not a git checkout; the window runs
# are skipped (with a note) without Xvfb or xdotool.
set -euo pipefail

src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-runsh.XXXXXX")
xvfb_pid=
run_pid=
cleanup() {
  if [ -n "$run_pid" ]; then kill "$run_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  {
    echo "FAIL: $*"
    [ -s "$work/out" ] && { echo "--- run.sh printed:"; cat "$work/out"; }
  } >&2
  exit 1
}

git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || {
  echo "SKIP: $src is not a git checkout"
  exit 77
}

# --- the fresh copy, configured as the README's library command does -----------
clone=$work/clone
mkdir "$clone"
(cd "$src" && git ls-files -z | tar --null -T - --ignore-failed-read -cf -) | tar -C "$clone" -xf -
[ -x "$clone/scripts/run.sh" ] || fail "the copy has no scripts/run.sh"
(cd "$clone" && cmake -S . -B build >"$work/configure.log" 2>&1) ||
  fail "cmake -S . -B build failed: $(tail -5 "$work/configure.log")"

tmp=$work/tmp  # run.sh's TMPDIR: must be empty after every run
mkdir "$tmp"

# The last line before the answer, and the answer's presence.
check_output() {  # expected line
  local before
  before=$(grep -B1 -m1 '^--- the answer' "$work/out" | head -n1) ||
    fail "no answer printed"
  [ "$before" = "$1" ] || fail "the line before the answer is '$before', expected '$1'"
  grep -qx 'hd' "$work/out" || fail "the answer printed holds no hd"
  grep -qx 'sl 0 0 12000 0' "$work/out" || fail "the answer printed holds no line solid"
}
check_clean() {
  [ -z "$(ls -A "$tmp")" ] || fail "run.sh left behind: $(ls -A "$tmp")"
}

# --- no display: line2solid ---------------------------------------------------------
status=0
(cd "$clone" && env -u DISPLAY TMPDIR="$tmp" scripts/run.sh) >"$work/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "run.sh without a display ended with status $status"
check_output "converted 7 lines into line solids; the answer holds 22 entities"
check_clean
[ -x "$clone/build-run/cli/line2solid" ] || fail "run.sh did not build in build-run/"
echo "no display: $(grep -B1 -m1 '^--- the answer' "$work/out" | head -n1)"

# --- DISPLAY naming no server: the window cannot open, line2solid converts ----------
dead=
for _ in $(seq 50); do
  n=$((RANDOM % 30000 + 100))
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    dead=:$n
    break
  fi
done
if [ -n "$dead" ]; then
  status=0
  (cd "$clone" && DISPLAY=$dead TMPDIR="$tmp" scripts/run.sh) >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "run.sh with DISPLAY=$dead ended with status $status"
  grep -q "^m428: cannot open the display (DISPLAY=$dead)" "$work/out" ||
    fail "m428 did not say that it cannot open $dead"
  check_output "converted 7 lines into line solids; the answer holds 22 entities"
  check_clean
  echo "DISPLAY=$dead: $(grep -B1 -m1 '^--- the answer' "$work/out" | head -n1)"
fi

# --- with a display: the window ------------------------------------------------------
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "note: $tool is missing; the window runs of run.sh are not tested"
    echo PASS
    exit 0
  fi
done
# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24
tool_window() {
  win=$(xdotool search --onlyvisible --class '^m428$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ]
}

for key in Return Escape; do
  (cd "$clone" && TMPDIR="$tmp" exec scripts/run.sh) >"$work/out" 2>&1 &
  run_pid=$!
  win=
  wait_while_alive "$run_pid" tool_window || fail "no m428 window (run.sh $(gone "$run_pid" && echo ended || echo runs))"
  # Painted: the tool is past its start and takes keys.
  wait_until painted "$win" || fail "the window was never painted"
  timeout "$wait_limit" xdotool windowfocus --sync "$win" || fail "could not focus the window"
  xdotool key --clearmodifiers "$key"
  status=0
  wait "$run_pid" || status=$?
  run_pid=
  [ "$status" -eq 0 ] || fail "run.sh ($key) ended with status $status"
  if [ "$key" = Return ]; then
    check_output "converted 7 lines into line solids; the answer holds 22 entities"
  else
    [ "$(tail -n1 "$work/out")" = "cancelled: the file is unchanged" ] ||
      fail "Escape: the last line is '$(tail -n1 "$work/out")'"
  fi
  check_clean
  echo "$key: $(grep -e '^converted' -e '^cancelled' "$work/out")"
done
echo PASS
