# Sourced by the window tests (not run): start_xvfb SCREEN starts an X server
# of the test's own on a free display number (SCREEN such as 1024x768x24),
# sets xvfb_pid, and exports DISPLAY once the display answers. The caller
# provides $work (a scratch folder) and fail(), and stops the server.
start_xvfb() {
  local screen=$1 dfd _
  exec {dfd}>"$work/display"
  Xvfb -displayfd "$dfd" -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec {dfd}>&-
  for _ in $(seq 150); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  grep -q '^[0-9][0-9]*$' "$work/display" || fail "Xvfb did not report its display"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  # Another test's server on the same number that is just ending can still
  # answer to the display's name for a moment, and a program started then
  # cannot open the display: wait until this server answers.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  fail "the X display $DISPLAY does not answer"
}
