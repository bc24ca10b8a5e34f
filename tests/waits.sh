# Sourced by the scripts that have not moved into the scenario harness yet
# (through tests/xvfb.sh and tests/e2e-win/lib.sh; not run): waiting for an
# observable state, as tests/harness/scenario/waits.py does it.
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
