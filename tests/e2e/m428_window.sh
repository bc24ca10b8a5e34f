#!/usr/bin/env bash
# The window tool m428 end to end: a scratch folder holding a copy of the
# program and an exchange file, an X server of its own (Xvfb without a window
# manager, so the window's outer position is the window's own), keys sent
# with xdotool.
#
# Usage: m428_window.sh M428 SCENARIO FIXTURE EXPECTED ARTIFACTS
#   enter     Enter confirms: the exchange file then holds EXPECTED and
#             m428.dat the window's position; a screenshot is kept
#   accel_y   the accelerator Y confirms, as Enter does
#   escape    Escape cancels: the exchange file keeps its bytes, no m428.dat
#   accel_n   the accelerator N cancels, as Escape does
#   no_file   no exchange file: OK shows the message, dismissing it ends the
#             tool, nothing is created; a screenshot of the message is kept
#   position  an m428.dat holding 120 and -30 opens the window there, partly
#             off the screen; Enter then remembers that same position
#   refused   the exchange file is there but does not decode: the count is 0,
#             OK shows a message naming the file and the reason, nothing is
#             written; a screenshot of the message is kept
#   text_kept a UTF-16 exchange file whose text holds U+2000B, which the
#             answer's code page (CP932) cannot hold: OK shows a message
#             naming the character and the file, the exchange file keeps its
#             bytes; a screenshot of the message is kept
#   tab       Tab moves the focus to Cancel: Enter then cancels
#   tab_tab   a second Tab brings it back to OK (the focus goes round the
#             buttons, as on Windows): Enter then converts
#   escape_held  Escape is already down (pressed while another window had
#             the focus) when Enter starts the close work: the answer is
#             abandoned at its first probe of the key (neither "hd" nor any
#             entity, at most the records that restate the current layer
#             group and layer), the position is remembered as usual
#   escape_writing  the tool is stopped right after the first part of the
#             answer reached its temporary file (tests/support/savehook.c);
#             Escape goes down, the tool goes on: the answer is abandoned as
#             above and no temporary file stays behind
# Every scenario also checks the window's size and its title, in the UTF-8
# property and, as COMPOUND_TEXT, in the legacy WM_NAME; and, the tool
# having run with a scratch home folder, that it wrote nothing there nor
# the toolkit's system-wide preferences (tests/scratch_home.sh).
# Exit status 77 (skip) when Xvfb or xdotool is missing. Every wait is for
# something the test can see (tests/waits.sh), never for a span of time.
set -euo pipefail

exe=$1 scenario=$2 fixture=$3 expected=$4 artifacts=$5
title='m428－線を線ソリッドに変更'

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-e2e.XXXXXX")
app=$work/app  # the tool's folder: the program, its exchange file, its .dat
mkdir "$app"
xvfb_pid=
tool_pid=
other_pid=

cleanup() {
  if [ -n "$tool_pid" ]; then kill "$tool_pid" 2>/dev/null || true; fi
  if [ -n "$other_pid" ]; then kill "$other_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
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
[ -x "$exe" ] || fail "no program at $exe"

# --- an X server on a free display number ------------------------------------
# shellcheck source=../xvfb.sh
source "$(dirname "$0")/../xvfb.sh"
# shellcheck source=../escape.sh
source "$(dirname "$0")/../escape.sh"
start_xvfb 1024x768x24

# --- the tool's folder and its home ---------------------------------------------
# shellcheck source=../scratch_home.sh
source "$(dirname "$0")/../scratch_home.sh"
scratch_home
cp "$exe" "$app/m428"
if [ "$scenario" != no_file ]; then
  cp "$fixture" "$app/JWC_TEMP.TXT"
fi
if [ "$scenario" = position ]; then
  printf '120\r\n-30\r\n' >"$app/m428.dat"
fi
case $scenario in
  refused) printf '0 0 1 1\r\n\x81\x20\r\n2 2 3 3\r\n' >"$app/JWC_TEMP.TXT" ;;
  escape_held | escape_writing) circles_drawing "$app/JWC_TEMP.TXT" ;;
  text_kept)
    # ch 0 0 1 0 "線𠀋, then a line, in UTF-16LE.
    printf '\xff\xfec\x00h\x00 \x000\x00 \x000\x00 \x001\x00 \x000\x00 \x00"\x00' >"$app/JWC_TEMP.TXT"
    printf '\xda\x7d\x40\xd8\x0b\xdc\r\x00\n\x000\x00 \x000\x00 \x005\x00 \x005\x00\r\x00\n\x00' \
      >>"$app/JWC_TEMP.TXT"
    ;;
esac
cp "$app/JWC_TEMP.TXT" "$work/host.txt" 2>/dev/null || true

start=()
if [ "$scenario" = escape_writing ]; then
  # Stopped right after the first write into the answer's temporary file;
  # once it goes on, its clock reads an hour later, so that the window's
  # Escape probe (which asks the X server at most every 20 ms) asks at its
  # next turn, however long the test took to press the key.
  use_pause "$work/pause" write clock
  start=("${paused[@]}")
fi
(cd "$app" && exec "${home_env[@]}" "${start[@]}" ./m428) >"$work/m428.log" 2>&1 &
tool_pid=$!

# --- helpers -------------------------------------------------------------------------
# Waits for the visible windows matching "xdotool search ARGS"; prints them.
windows_found() {
  local want=$1
  shift
  found=$(xdotool search --onlyvisible "$@" 2>/dev/null || true)
  [ "$(printf '%s\n' "$found" | grep -c .)" -ge "$want" ]
}
wait_windows() {
  local found=""
  wait_while_alive "$tool_pid" windows_found "$@" ||
    fail "no window for: xdotool search ${*:2} (m428 $(gone "$tool_pid" && echo ended || echo runs))"
  printf '%s\n' "$found"
}

geometry() {  # sets X Y WIDTH HEIGHT of window $1
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# Waits until the window stands at ($2, $3); it is moved to its remembered
# place right after it is first shown.
at_position() {
  geometry "$1"
  [ "$X" = "$2" ] && [ "$Y" = "$3" ]
}
wait_position() {
  wait_until at_position "$@" || fail "window at ($X, $Y), expected ($2, $3)"
}

focus() {  # window: the keyboard focus is on it (the X server confirmed it)
  timeout "$wait_limit" xdotool windowfocus --sync "$1" || fail "could not focus window $1"
}

press() {  # window, key
  focus "$1"
  xdotool key --clearmodifiers "$2"
}

wait_exit() {
  wait_until gone "$tool_pid" || fail "m428 did not end"
  local status=0
  wait "$tool_pid" || status=$?
  tool_pid=
  [ "$status" -eq 0 ] || fail "m428 ended with status $status"
}

wait_painted() {
  command -v import >/dev/null 2>&1 || return 0
  wait_until painted "$1" || fail "window $1 was never painted"
}

screenshot() {  # file, window id or "root", crop geometry for the root
  local file=$1 window=$2 crop=${3:-}
  mkdir -p "$artifacts"
  if ! command -v import >/dev/null 2>&1; then
    echo "note: ImageMagick's import is missing; no screenshot $file"
    return 0
  fi
  if [ -n "$crop" ]; then
    import -window "$window" png:- | convert png:- -crop "$crop" +repage "$artifacts/$file" ||
      echo "note: screenshot $file failed"
  else
    import -window "$window" "$artifacts/$file" || echo "note: screenshot $file failed"
  fi
  echo "screenshot: $artifacts/$file"
}

folder_holds() {  # the names the tool's folder must hold, sorted
  local have
  have=$(cd "$app" && ls -A | sort | tr '\n' ' ')
  [ "$have" = "$* " ] || fail "the tool's folder holds: $have; expected: $*"
}

dat_bytes() {  # left, top -> the expected position file
  printf '\xEF\xBB\xBF%s\r\n%s\r\n' "$1" "$2"
}

# An abandoned answer: neither "hd" nor any entity, at most the records that
# restate the current layer group and layer; the position is remembered;
# no temporary file stays behind.
expect_abandoned() {
  abandoned_answer "$app/JWC_TEMP.TXT" ||
    fail "Escape did not abandon the answer: $(head -c 200 "$app/JWC_TEMP.TXT" | od -c | head -5)"
  cmp <(dat_bytes 50 50) "$app/m428.dat" || fail "m428.dat: $(od -c "$app/m428.dat")"
  folder_holds JWC_TEMP.TXT m428 m428.dat
}

# --- the window -------------------------------------------------------------------------
main=$(wait_windows 1 --class '^m428$' | head -n1)
if [ "$scenario" = position ]; then
  wait_position "$main" 120 -30
else
  wait_position "$main" 50 50
fi
[ "$WIDTH" = 291 ] && [ "$HEIGHT" = 171 ] || fail "client area ${WIDTH}x${HEIGHT}, expected 291x171"
name=$(xdotool getwindowname "$main")
[ "$name" = "$title" ] || fail "title '$name', expected '$title'"
if command -v xprop >/dev/null 2>&1; then
  hints=$(xprop -id "$main" WM_NORMAL_HINTS)
  # A here-string, not a pipe: grep -q stops at its first match, and a writer
  # still writing would then fail on the closed pipe (pipefail).
  grep -q 'minimum size: 291 by 171' <<<"$hints" || fail "not a fixed size: $hints"
  grep -q 'maximum size: 291 by 171' <<<"$hints" || fail "not a fixed size: $hints"
  # Window managers that read only WM_NAME: Japanese needs COMPOUND_TEXT.
  wm_name=$(xprop -id "$main" WM_NAME)
  [ "$wm_name" = "WM_NAME(COMPOUND_TEXT) = \"$title\"" ] || fail "legacy title: $wm_name"
fi

case $scenario in
  enter | accel_y | tab_tab)
    [ "$scenario" = enter ] && screenshot m428-window.png "$main"
    key=Return
    [ "$scenario" = accel_y ] && key=y
    if [ "$scenario" = tab_tab ]; then
      press "$main" Tab
      press "$main" Tab
    fi
    press "$main" "$key"
    wait_exit
    cmp "$expected" "$app/JWC_TEMP.TXT" || fail "the answer differs from $expected"
    cmp <(dat_bytes 50 50) "$app/m428.dat" || fail "m428.dat: $(od -c "$app/m428.dat")"
    folder_holds JWC_TEMP.TXT m428 m428.dat
    ;;
  escape | accel_n | tab)
    key=Escape
    [ "$scenario" = accel_n ] && key=n
    if [ "$scenario" = tab ]; then
      press "$main" Tab
      key=Return
    fi
    press "$main" "$key"
    wait_exit
    cmp "$fixture" "$app/JWC_TEMP.TXT" || fail "Cancel changed the exchange file"
    folder_holds JWC_TEMP.TXT m428
    ;;
  no_file)
    press "$main" Return
    box=$(wait_windows 2 --name 'm428' | grep -v "^$main\$" | head -n1)
    [ "$(xdotool getwindowname "$box")" = "$title" ] || fail "the message box's caption is not the title"
    if command -v xprop >/dev/null 2>&1; then
      wm_name=$(xprop -id "$box" WM_NAME)
      [ "$wm_name" = "WM_NAME(COMPOUND_TEXT) = \"$title\"" ] || fail "message box's legacy title: $wm_name"
    fi
    wait_painted "$box"
    screenshot m428-message.png root 420x300+0+0
    press "$box" Return
    wait_exit
    folder_holds m428
    ;;
  refused | text_kept)
    press "$main" Return
    box=$(wait_windows 2 --name 'm428' | grep -v "^$main\$" | head -n1)
    [ "$(xdotool getwindowname "$box")" = "$title" ] || fail "the message box's caption is not the title"
    wait_painted "$box"
    screenshot "m428-$scenario.png" "$box"
    # Still open while the box is: nothing was written yet, and nothing is.
    cmp "$work/host.txt" "$app/JWC_TEMP.TXT" || fail "the exchange file changed"
    press "$box" Return
    wait_exit
    cmp "$work/host.txt" "$app/JWC_TEMP.TXT" || fail "the exchange file changed"
    if [ "$scenario" = refused ]; then
      folder_holds JWC_TEMP.TXT m428
    else
      # The position is remembered after a confirmation, whether or not
      # the answer could be saved.
      folder_holds JWC_TEMP.TXT m428 m428.dat
    fi
    ;;
  position)
    screenshot m428-offscreen.png root 460x260+0+0
    press "$main" Return
    wait_exit
    cmp "$expected" "$app/JWC_TEMP.TXT" || fail "the answer differs from $expected"
    cmp <(dat_bytes 120 -30) "$app/m428.dat" || fail "m428.dat: $(od -c "$app/m428.dat")"
    ;;
  escape_held)
    # Escape goes down while another window holds the focus, so that it does
    # not cancel; the keymap the tool asks for then has it down.
    xlogo -geometry 100x100+600+400 >/dev/null 2>&1 &
    other_pid=$!
    other=$(wait_windows 1 --class '^XLogo$' | head -n1)
    focus "$other"
    xdotool keydown Escape getmouselocation >/dev/null
    press "$main" Return
    wait_exit
    xdotool keyup Escape
    kill "$other_pid" 2>/dev/null || true
    expect_abandoned
    ;;
  escape_writing)
    press "$main" Return
    wait_paused "$work/pause" "$tool_pid" || fail "m428 ended before it wrote its answer"
    compgen -G "$app/.JWC_TEMP.TXT.*.tmp" >/dev/null || fail "no temporary answer file while paused"
    # The key goes down, and a round trip on the same connection makes sure
    # the X server has taken it before the tool goes on.
    xdotool keydown Escape getmouselocation >/dev/null
    release "$work/pause"
    wait_exit
    xdotool keyup Escape
    expect_abandoned
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
home_untouched
echo "PASS ($scenario)"
