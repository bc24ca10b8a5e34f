# Sourced by the test scripts (not run): waiting for an observable state.
#
# A test waits for what it can see (a window, a file, a process's end, a
# line of output), never for a span of time. The limit of every wait is a
# safety net far beyond how long the awaited thing takes on a slow, busy
# machine: it only turns a hang into a failure with a message. Set
# M428_WAIT_LIMIT (seconds, default 180) to change it for every wait.

wait_limit=${M428_WAIT_LIMIT:-180}

# wait_until COMMAND...: runs COMMAND every 20 ms until it succeeds; false
# when the safety net ran out first.
wait_until() {
  local deadline=$((SECONDS + wait_limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# wait_while_alive PID COMMAND...: as wait_until, but false at once when the
# process PID ends before COMMAND succeeds (the awaited thing cannot come).
wait_while_alive() {
  local pid=$1 deadline=$((SECONDS + wait_limit))
  shift
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || "$@" || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# gone PID: process PID has ended (or was never there).
gone() { ! kill -0 "$1" 2>/dev/null; }

# A program started with the save hook (tests/support/savehook.c, its
# library in M428_SAVEHOOK) stops at the chosen step of its save until the
# test lets it go. use_pause DIR AT [clock] sets `paused` to the words that
# start a program so: "${paused[@]}" PROGRAM ARGS...
use_pause() {
  [ -f "${M428_SAVEHOOK:-}" ] || fail "no save hook library (M428_SAVEHOOK=${M428_SAVEHOOK:-})"
  mkdir -p "$1"
  rm -f "$1/paused" "$1/go"
  paused=(env LD_PRELOAD="$M428_SAVEHOOK" M428_PAUSE_DIR="$1" M428_PAUSE_AT="$2")
  [ -z "${3:-}" ] || paused+=(M428_PAUSE_CLOCK=1)
  # A sanitized program wants its runtime first among the loaded libraries;
  # the save hook in front of it changes nothing it checks.
  paused+=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}

# wait_paused DIR PID: the program PID stopped at its save hook.
wait_paused() {
  wait_while_alive "$2" test -e "$1/paused"
}

# release DIR: the paused program goes on.
release() { : >"$1/go"; }
