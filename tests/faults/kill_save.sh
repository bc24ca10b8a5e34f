#!/usr/bin/env bash
# line2solid killed with SIGKILL at random moments while it converts and
# saves a 20 MB answer. After every kill JWC_TEMP.TXT must hold exactly the
# host's bytes or exactly the whole answer, nothing else, and no file but the
# exchange file may stand under its name. A temporary file left beside it by
# a kill during the save is counted and reported; at the end one more run
# must remove such leftovers (their process is gone).
#
# Usage: kill_save.sh LINE2SOLID GENEXCHANGE [KILLS]
#
# The kill moments are spread over the program's whole run (measured first):
# reading, converting, writing the temporary file and renaming it. Whatever
# the moment, the exchange file must be one of the two; which of them it is
# depends on the machine's speed, and is only counted. Every tenth kill comes
# while the program is stopped at a step of its save by the save hook
# (tests/support/savehook.c, M428_SAVEHOOK): right after the first write
# into the temporary file, or right before the rename. Those kills are
# certain to land in the save, however fast the machine: the host's bytes
# must stay, a temporary file is left, and the next save removes it. The
# folder is on /dev/shm when there is one (set M428_FAULTS_DIR to use
# another): a kill acts on the process, not the disk, and this keeps the runs
# short.
set -euo pipefail

exe=$(realpath "$1") gen=$(realpath "$2") kills=${3:-200}
base=${M428_FAULTS_DIR:-}
if [ -z "$base" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
fi
work=$(mktemp -d "$base/m428-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# shellcheck source=../waits.sh
source "$(dirname "$0")/../waits.sh"
[ -f "${M428_SAVEHOOK:-}" ] || fail "no save hook library (M428_SAVEHOOK)"

# --- the host's file and the whole answer ------------------------------------------
"$gen" --seed 428 --count 420000 -o "$work/host.txt"
mkdir "$work/ref"
cp "$work/host.txt" "$work/ref/JWC_TEMP.TXT"
now_ms() { date +%s%3N; }
runs=()
for _ in 1 2 3; do
  cp "$work/host.txt" "$work/ref/JWC_TEMP.TXT"
  t0=$(now_ms)
  (cd "$work/ref" && "$exe" JWC_TEMP.TXT) || fail "line2solid failed on the generated file"
  runs+=($(($(now_ms) - t0)))
done
mv "$work/ref/JWC_TEMP.TXT" "$work/answer.txt"
[ -z "$(ls -A "$work/ref")" ] || fail "a complete run left files behind: $(ls -A "$work/ref")"
cmp -s "$work/host.txt" "$work/answer.txt" && fail "the answer equals the host's file"
run_ms=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p)
size=$(stat -c %s "$work/answer.txt")
echo "answer: $size bytes; one run takes about $run_ms ms; $kills kills follow"
[ "$size" -ge 20000000 ] || fail "the answer is smaller than 20 MB"

# --- the kills ---------------------------------------------------------------------------
dir=$work/run
mkdir "$dir"
host_n=0 answer_n=0 left_n=0 left_runs=0 paused_n=0
last_left=()
for i in $(seq "$kills"); do
  cp "$work/host.txt" "$dir/JWC_TEMP.TXT"
  case $((i % 10)) in
    0 | 5)
      # A kill while the program stands still in its save.
      at=write
      [ $((i % 10)) -eq 5 ] && at=rename
      delay_ms="paused at $at"
      use_pause "$work/pause" "$at"
      (cd "$dir" && exec "${paused[@]}" "$exe" JWC_TEMP.TXT) &
      pid=$!
      wait_paused "$work/pause" "$pid" || fail "kill $i: line2solid ended before its $at"
      ;;
    *)
      # 0 .. 110 % of a run, so that some kills come after the program ended.
      delay_ms=$(( (RANDOM * 32768 + RANDOM) % (run_ms * 11 / 10 + 1) ))
      (cd "$dir" && exec "$exe" JWC_TEMP.TXT) &
      pid=$!
      sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
      delay_ms="after $delay_ms ms"
      ;;
  esac
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  if cmp -s "$work/host.txt" "$dir/JWC_TEMP.TXT"; then
    host_n=$((host_n + 1))
  elif cmp -s "$work/answer.txt" "$dir/JWC_TEMP.TXT"; then
    answer_n=$((answer_n + 1))
  else
    [ -e "$dir/JWC_TEMP.TXT" ] || fail "kill $i ($delay_ms): JWC_TEMP.TXT is gone"
    fail "kill $i ($delay_ms): JWC_TEMP.TXT ($(stat -c %s "$dir/JWC_TEMP.TXT") bytes)" \
      "is neither the host's file nor the answer"
  fi
  mapfile -t others < <(cd "$dir" && ls -A | grep -vx 'JWC_TEMP.TXT' || true)
  case $delay_ms in
    paused*)
      paused_n=$((paused_n + 1))
      cmp -s "$work/host.txt" "$dir/JWC_TEMP.TXT" || fail "kill $i ($delay_ms): the host's bytes are gone"
      [ "${#others[@]}" -eq 1 ] || fail "kill $i ($delay_ms): no temporary file, or more than one"
      if [ "$at" = rename ]; then
        cmp -s "$work/answer.txt" "$dir/${others[0]}" ||
          fail "kill $i ($delay_ms): the temporary file is not the whole answer"
      fi
      ;;
  esac
  if [ "${#others[@]}" -gt 0 ]; then
    for f in "${others[@]}"; do
      case $f in
        .JWC_TEMP.TXT.*.tmp) ;;
        *) fail "kill $i: unexpected file '$f' beside the exchange file" ;;
      esac
      # A leftover is at most a part of the answer, never more.
      [ "$(stat -c %s "$dir/$f")" -le "$size" ] || fail "leftover $f is larger than the answer"
    done
    left_n=$((left_n + ${#others[@]}))
    left_runs=$((left_runs + 1))
    last_left=("${others[@]}")
    # Keep the folder small; the last ones are put back below.
    for f in "${others[@]}"; do mv "$dir/$f" "$work/"; done
  fi
done
echo "after $kills kills: $host_n times the host's bytes, $answer_n times the whole answer"
echo "left-over temporary files: $left_n (after $left_runs kills during the save)"

# --- does a later successful save remove leftovers? ---------------------------------
if [ "${#last_left[@]}" -gt 0 ]; then
  for f in "${last_left[@]}"; do mv "$work/$f" "$dir/$f"; done
  cp "$work/host.txt" "$dir/JWC_TEMP.TXT"
  (cd "$dir" && "$exe" JWC_TEMP.TXT) || fail "the run after the kills failed"
  cmp -s "$work/answer.txt" "$dir/JWC_TEMP.TXT" || fail "the run after the kills wrote another answer"
  remaining=$(cd "$dir" && ls -A | grep -vx 'JWC_TEMP.TXT' | tr '\n' ' ' || true)
  [ -z "$remaining" ] || fail "the next save left earlier leftovers in place: $remaining"
  echo "the next save removed the earlier leftovers: ${last_left[*]}"
fi
echo "of them $paused_n kills while stopped in the save"
[ "$kills" -lt 10 ] || [ "${#last_left[@]}" -gt 0 ] || fail "no leftover to remove"
echo PASS
