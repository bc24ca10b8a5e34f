# Sourced by the scripts that have not moved into the scenario harness yet
# (bench/run, and tests/e2e-win/lib.sh for its users; not run), as the
# harness's tests/harness/scenario/xserver.py does it: start_xvfb SCREEN
# starts an X server of the test's own (SCREEN such as 1024x768x24), sets
# xvfb_pid, and exports DISPLAY once the display answers. The caller provides $work (a scratch
# folder) and fail(), and stops the server.
#
# The display number is drawn at random, not the lowest free one: a server
# that another test is just ending still holds its number's sockets for a
# moment and removes its socket file as it goes, so a new server on the same
# number could be unreachable, for the tool or for a user it runs as.
#
# -noreset: by default an X server resets itself whenever its last client
# disconnects, and a client connecting during that reset is refused ("Can't
# open display"). The readiness probe below is such a last client, and the
# tool connects right after it; under load the tool lost that race in about
# one run in eight.
# shellcheck source=waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

display_written() { grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; }
display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }

start_xvfb() {
  local screen=$1 dfd attempt number
  for attempt in $(seq 20); do
    number=$((RANDOM % 30000 + 100))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    : >"$work/display"
    exec {dfd}>"$work/display"
    Xvfb ":$number" -displayfd "$dfd" -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec {dfd}>&-
    # The server writes its number once it listens, or ends when the number
    # was taken after all.
    wait_while_alive "$xvfb_pid" display_written || true
    if display_written; then
      DISPLAY=":$(head -n1 "$work/display")"
      export DISPLAY
      wait_while_alive "$xvfb_pid" display_answers && return 0
      gone "$xvfb_pid" && fail "Xvfb ended: $(cat "$work/xvfb.log")"
      fail "the X display $DISPLAY does not answer"
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  fail "no X server could be started: $(cat "$work/xvfb.log")"
}
