#!/usr/bin/env bash
# The window tool m428 under faults: a scratch folder holding a copy of the
# program and an exchange file, an X server of its own (Xvfb, no window
# manager), keys sent with xdotool.
#
# Usage: window_faults.sh M428 SCENARIO FIXTURE LINE2SOLID [ARTIFACTS]
#   deleted       the exchange file is deleted while the window is open; OK
#                 writes the answer from what was read
#   replaced      the exchange file is replaced by another while the window
#                 is open; OK writes the answer from what was read (the
#                 replacement, which is not the host's, is overwritten)
#   readonly      the tool's folder is read-only and the tool runs as an
#                 ordinary user; OK cannot save: a message box says so (the
#                 file, the reason, what to do), the host's file stays as it
#                 was, nothing else appears, the tool ends normally
#   readonly_file the exchange file is read-only (the folder is not), the
#                 tool runs as an ordinary user: as readonly, with the
#                 reason that the file is read-only; the position is saved
#   disk_full     every write into the answer's temporary file fails as on a
#                 full disk (the save hook, M428_SAVEHOOK): as readonly, with
#                 the reason that the disk is full; the position is saved
#   In these three the message's text is read back from the tool's standard
#   error, where it writes what the box shows, and compared with the one in
#   tests/e2e/expected/messages/; a screenshot of the box goes to ARTIFACTS.
#   dat_binary    m428.dat holds bytes that are not text: the window opens
#                 at (50, 50)
#   dat_bad_utf8  m428.dat has the UTF-8 mark and invalid UTF-8: (50, 50)
#   dat_huge      m428.dat holds numbers beyond 32 bits: they read as 0, the
#                 window opens at (0, 0)
#   dat_extreme   m428.dat holds 2147483647 and -2147483648: the tool asks
#                 for that place; the X server puts the window where it can,
#                 and the tool still ends normally
# After OK the answer must be what line2solid writes for FIXTURE; m428.dat,
# when written, must be a well-formed position file. In every scenario the
# tool runs with a scratch home folder and must write nothing there
# (tests/scratch_home.sh).
# Exit status 77 (skip) when Xvfb or xdotool is missing, or (readonly,
# readonly_file) when there is no way to run as an ordinary user.
set -euo pipefail

exe=$(realpath "$1") scenario=$2 fixture=$(realpath "$3") line2solid=$(realpath "$4")
artifacts=${5:-}
messages=$(cd "$(dirname "$0")/../e2e/expected/messages" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-wfault.XXXXXX")
chmod 755 "$work"
app=$work/app
mkdir "$app"
xvfb_pid=
tool_pid=

cleanup() {
  if [ -n "$tool_pid" ]; then kill "$tool_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

skip() {
  echo "SKIP ($scenario): $*"
  exit 77
}
# On the standard error: a failure inside a command substitution (such as
# main=$(wait_windows ...)) would otherwise vanish into the variable.
fail() {
  {
    echo "FAIL ($scenario): $*"
    if [ -s "$work/m428.log" ]; then
      echo "--- m428 output:"
      cat "$work/m428.log"
    fi
  } >&2
  exit 1
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (Debian: apt-get install xvfb xdotool); the window is not tested"
done

as_user=()
owner=  # the ordinary user the tool runs as, when root starts it
case $scenario in
  readonly | readonly_file)
    if [ "$(id -u)" -ne 0 ]; then
      as_user=(env)
    elif command -v setpriv >/dev/null 2>&1; then
      owner=65534
      as_user=(setpriv --reuid=$owner --regid=$owner --clear-groups --inh-caps=-all --bounding-set=-all)
    else
      skip "running as root without setpriv: no way to run the tool as an ordinary user"
    fi
    ;;
  disk_full)
    [ -f "${M428_SAVEHOOK:-}" ] || fail "no save hook library (M428_SAVEHOOK=${M428_SAVEHOOK:-})"
    as_user=(env LD_PRELOAD="$M428_SAVEHOOK" M428_FAIL_WRITE=1
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
    ;;
esac

# The answer OK must write: line2solid does exactly what OK does.
mkdir "$work/ref"
cp "$fixture" "$work/ref/JWC_TEMP.TXT"
(cd "$work/ref" && "$line2solid" JWC_TEMP.TXT) || fail "line2solid failed on the fixture"
expected=$work/ref/JWC_TEMP.TXT

# --- an X server on a free display number ------------------------------------
# shellcheck source=../xvfb.sh
source "$(dirname "$0")/../xvfb.sh"
start_xvfb 1024x768x24

# --- the tool's folder and its home -------------------------------------------------
# shellcheck source=../scratch_home.sh
source "$(dirname "$0")/../scratch_home.sh"
scratch_home "$owner"
cp "$exe" "$app/m428"
chmod 755 "$app/m428"
cp "$fixture" "$app/JWC_TEMP.TXT"
chmod 644 "$app/JWC_TEMP.TXT"
dat_before=
case $scenario in
  dat_binary) printf '\x80\x00\xff\xfe\x01\r\n\x9f\xfc\xa0' >"$app/m428.dat" ;;
  dat_bad_utf8) printf '\xef\xbb\xbf12\xff3\r\n40\r\n' >"$app/m428.dat" ;;
  dat_huge) printf '99999999999\r\n-99999999999999999999\r\n' >"$app/m428.dat" ;;
  dat_extreme) printf '\xef\xbb\xbf2147483647\r\n-2147483648\r\n' >"$app/m428.dat" ;;
esac
[ -f "$app/m428.dat" ] && dat_before=$(od -An -tx1 "$app/m428.dat")
case $scenario in
  readonly) chmod 555 "$app" ;;
  readonly_file)
    # The folder is the user's own (it may save m428.dat), the file is not
    # writable.
    [ -z "$owner" ] || chown -R "$owner:$owner" "$app"
    chmod 444 "$app/JWC_TEMP.TXT"
    ;;
esac

(cd "$app" && exec "${home_env[@]}" "${as_user[@]}" ./m428) >"$work/m428.log" 2>&1 &
tool_pid=$!

# --- helpers -------------------------------------------------------------------------
main_window() {
  found=$(xdotool search --onlyvisible --class '^m428$' 2>/dev/null | head -n1 || true)
  [ -n "$found" ]
}
wait_window() {
  local found=""
  wait_while_alive "$tool_pid" main_window || fail "no window appeared (m428 $(gone "$tool_pid" && echo ended || echo runs))"
  echo "$found"
}
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
at_position() {
  geometry "$1"
  [ "$X" = "$2" ] && [ "$Y" = "$3" ]
}
wait_position() {
  wait_until at_position "$@" || fail "window at ($X, $Y), expected ($2, $3)"
}
press() {
  timeout "$wait_limit" xdotool windowfocus --sync "$1" || fail "could not focus window $1"
  xdotool key --clearmodifiers "$2"
}
wait_exit() {
  wait_until gone "$tool_pid" || fail "m428 did not end"
  local status=0
  wait "$tool_pid" || status=$?
  tool_pid=
  [ "$status" -eq 0 ] || fail "m428 ended with status $status"
}
folder_holds() {
  local have
  have=$(cd "$app" && ls -A | sort | tr '\n' ' ')
  [ "$have" = "$* " ] || fail "the tool's folder holds: $have; expected: $*"
}
# OK cannot save the answer: a message box (with the tool's title) says so;
# what it says is on the tool's standard error and must be the message
# MESSAGE (a file in tests/e2e/expected/messages/, the exchange file's path
# in place of @FILE@). Enter dismisses the box and the tool ends normally,
# the host's file as it was.
message_box() {
  found=$(xdotool search --onlyvisible --name '^m428' 2>/dev/null | grep -vx "$main" | head -n1 || true)
  [ -n "$found" ]
}
expect_save_failed() {  # MESSAGE
  local found="" box
  press "$main" Return
  wait_while_alive "$tool_pid" message_box || fail "OK showed no message box"
  box=$found
  [ "$(xdotool getwindowname "$box")" = "m428－線を線ソリッドに変更" ] ||
    fail "the message box's caption is not the title"
  wait_until painted "$box" || fail "the message box was never painted"
  if [ -n "$artifacts" ]; then
    mkdir -p "$artifacts"
    import -window "$box" "$artifacts/m428-save-$scenario.png" && echo "screenshot: $artifacts/m428-save-$scenario.png"
  fi
  { printf 'm428: '; sed "s|@FILE@|$(realpath "$app")/JWC_TEMP.TXT|" "$messages/$1"; } >"$work/message.expected"
  cmp -s "$work/message.expected" "$work/m428.log" ||
    fail "the message differs from $1: $(diff "$work/message.expected" "$work/m428.log")"
  cmp "$fixture" "$app/JWC_TEMP.TXT" || fail "the host's file changed while the message was shown"
  press "$box" Return
  wait_exit
  cmp "$fixture" "$app/JWC_TEMP.TXT" || fail "the host's file changed"
}

# A well-formed position file: the UTF-8 mark and two decimal lines.
dat_well_formed() {
  local mark body
  mark=$(head -c3 "$app/m428.dat" | od -An -tx1 | tr -d ' \n')
  body=$(tail -c +4 "$app/m428.dat" | tr '\r\n' 'RN')
  [[ $mark == efbbbf && $body =~ ^-?[0-9]+RN-?[0-9]+RN$ ]] ||
    fail "m428.dat is not a position file: $(od -c "$app/m428.dat")"
}

# --- the window ---------------------------------------------------------------------------
main=$(wait_window)
case $scenario in
  deleted | replaced | readonly | readonly_file | disk_full | dat_binary | dat_bad_utf8)
    wait_position "$main" 50 50
    ;;
  dat_huge) wait_position "$main" 0 0 ;;
  dat_extreme)
    # Wherever the X server put it: shown once painted (the tool asks for
    # its place right after the first painting).
    wait_until painted "$main" || fail "the window was never painted"
    geometry "$main"
    echo "note: asked for (2147483647, -2147483648), the window stands at ($X, $Y)"
    ;;
esac

case $scenario in
  deleted)
    rm "$app/JWC_TEMP.TXT"
    press "$main" Return
    wait_exit
    cmp "$expected" "$app/JWC_TEMP.TXT" || fail "the answer differs from line2solid's"
    dat_well_formed
    folder_holds JWC_TEMP.TXT m428 m428.dat
    ;;
  replaced)
    printf '0 0 9 9\r\nci 1 1 1\r\n' >"$work/other.txt"
    mv "$work/other.txt" "$app/JWC_TEMP.TXT"
    press "$main" Return
    wait_exit
    cmp "$expected" "$app/JWC_TEMP.TXT" || fail "the answer differs from line2solid's on what was read"
    folder_holds JWC_TEMP.TXT m428 m428.dat
    ;;
  readonly)
    expect_save_failed save-denied.txt
    folder_holds JWC_TEMP.TXT m428
    ;;
  readonly_file | disk_full)
    expect_save_failed "save-${scenario//_/-}.txt"
    dat_well_formed
    folder_holds JWC_TEMP.TXT m428 m428.dat
    ;;
  dat_binary | dat_bad_utf8 | dat_huge | dat_extreme)
    press "$main" Return
    wait_exit
    cmp "$expected" "$app/JWC_TEMP.TXT" || fail "the answer differs from line2solid's"
    dat_well_formed
    [ "$(od -An -tx1 "$app/m428.dat")" != "$dat_before" ] || fail "m428.dat was not rewritten"
    echo "m428.dat now: $(tail -c +4 "$app/m428.dat" | tr '\r\n' '  ')"
    folder_holds JWC_TEMP.TXT m428 m428.dat
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
home_untouched
echo "PASS ($scenario)"
