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
# reading, converting, writing the temporary file and renaming it; every
# tenth kill comes as soon as the temporary file appears, so that kills in
# the middle of the save are certain to be among them. The folder
# is on /dev/shm when there is one (set M428_FAULTS_DIR to use another): a
# kill acts on the process, not the disk, and this keeps the runs short.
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
host_n=0 answer_n=0 left_n=0 left_runs=0
last_left=()
for i in $(seq "$kills"); do
  cp "$work/host.txt" "$dir/JWC_TEMP.TXT"
  (cd "$dir" && exec "$exe" JWC_TEMP.TXT) &
  pid=$!
  if [ $((i % 10)) -eq 0 ]; then
    # Every tenth kill aims at the save itself, which is a small part of the
    # run: it comes as soon as the temporary file appears (a loop of shell
    # built-ins, no process started while it waits).
    delay_ms=save
    while kill -0 "$pid" 2>/dev/null && ! compgen -G "$dir/.JWC_TEMP.TXT.*.tmp" >/dev/null; do :; done
  else
    # 0 .. 110 % of a run, so that some kills come after the program ended.
    delay_ms=$(( (RANDOM * 32768 + RANDOM) % (run_ms * 11 / 10 + 1) ))
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  if cmp -s "$work/host.txt" "$dir/JWC_TEMP.TXT"; then
    host_n=$((host_n + 1))
  elif cmp -s "$work/answer.txt" "$dir/JWC_TEMP.TXT"; then
    answer_n=$((answer_n + 1))
  else
    [ -e "$dir/JWC_TEMP.TXT" ] || fail "kill $i (after $delay_ms ms): JWC_TEMP.TXT is gone"
    fail "kill $i (after $delay_ms ms): JWC_TEMP.TXT ($(stat -c %s "$dir/JWC_TEMP.TXT") bytes)" \
      "is neither the host's file nor the answer"
  fi
  mapfile -t others < <(cd "$dir" && ls -A | grep -vx 'JWC_TEMP.TXT' || true)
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
# Both outcomes must have been seen, or the kill moments missed the run.
[ "$host_n" -gt 0 ] || fail "no kill came before the rename: the moments are off"
[ "$answer_n" -gt 0 ] || fail "no kill came after the rename: the moments are off"
[ "$kills" -lt 10 ] || [ "$left_runs" -gt 0 ] || fail "no kill came during the save"
echo PASS
