#!/usr/bin/env bash
# The Windows window tool m428.exe end to end, under Wine in an X server of
# its own, driven with xdotool. Every case copies the program into a scratch
# folder of its own with an exchange file, the way the host leaves it.
#
#   enter        Enter confirms: the exchange file then holds the answer the
#                Linux line2solid gives for the same file, and m428.dat the
#                window's position (50, 50); a screenshot is kept
#   accel_y      the accelerator Y confirms as Enter does
#   escape       Escape cancels: the exchange file keeps its bytes, no m428.dat
#   accel_n      the accelerator N cancels as Escape does
#   alt_f4       closing the window with Alt+F4 cancels as well
#   tab_enter    Tab moves the focus to Cancel, and Enter then presses Cancel
#   tab_tab_enter  a second Tab brings the focus back to OK: Enter converts
#   no_file      no exchange file: OK shows the message, dismissing it ends
#                the tool, nothing is created; a screenshot is kept
#   position     an m428.dat holding 120 and -30 opens the window there,
#                partly above the screen; Enter then keeps that position
#   jp_folder    a folder whose name holds Japanese characters and blanks,
#                with a UTF-8 exchange file: the answer comes back in UTF-8
#   refused      an exchange file with bytes that do not decode: OK shows a
#                message naming the file and the reason, the file keeps its
#                bytes, nothing is created; a screenshot is kept
#   text_kept    a UTF-16 exchange file whose text holds U+2000B, which the
#                answer's code page cannot hold: OK shows a message naming
#                the character, the exchange file keeps its bytes; a
#                screenshot is kept
#   save_readonly  the exchange file is read-only: OK cannot save the
#                answer and a message box says so (the file, the reason,
#                what to do, "図面は変わりません"); its text, read from the
#                box by windump.exe, is the one in
#                tests/e2e/expected/messages/; Enter dismisses it, the tool
#                ends, the file keeps its bytes; a screenshot is kept
#   save_disk_full  every write into the answer's temporary file fails as on
#                a full disk (the save hook, M428_SAVEHOOK): as
#                save_readonly, with the reason that the disk is full
#   escape_held  Escape is already down (pressed while another X window had
#                the focus; Wine takes the keyboard's state when the focus
#                comes back) when Enter starts the close work: the answer is
#                abandoned at its first probe of the key (neither "hd" nor
#                any entity, at most the records restating the current layer
#                group and layer), the position is remembered
#   escape_writing  the tool is stopped right after the first part of the
#                answer reached its temporary file (the save hook,
#                M428_SAVEHOOK); Escape goes down through Windows' own
#                input (sendkey.exe), the tool goes on: the answer is
#                abandoned as above, no temporary file stays behind
#   side_by_side the Linux window (--m428) beside this one: the first column
#                of ink of each label within 1 pixel of the same label's
#                here; both screenshots side by side in the artefacts
# After every case the tool's folder holds nothing but the program, the
# exchange file and m428.dat, and the user's profile in the prefix is as it
# was (nothing_beside in lib.sh).
#
# Usage: m428.sh [--build-win DIR] [--line2solid LINUX_LINE2SOLID]
#                [--m428 LINUX_M428] [--artifacts DIR] [CASE ...]
# Defaults: build-win and build/cli/line2solid in the source tree, the
# artefacts in BUILD_WIN/artifacts, every case. Exit status 77 (skip) when
# Wine, Xvfb or xdotool is missing; M428_E2E_KEEP=1 keeps the scratch folder.
name=e2e-win-m428
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=../escape.sh
source "$(dirname "$0")/../escape.sh"

window_test_args "$@"
cases=("${positional[@]}")
if [ ${#cases[@]} -eq 0 ]; then
  cases=(enter accel_y escape accel_n alt_f4 tab_enter tab_tab_enter no_file position jp_folder
    refused text_kept save_readonly save_disk_full escape_held escape_writing)
  [ -z "$linux_m428" ] || cases+=(side_by_side)
fi

need_tools wine wineboot wineserver Xvfb xdotool import convert iconv
exe=$build_win/tool/m428.exe
sendkey=$build_win/tests/sendkey.exe
windump=$build_win/tests/windump.exe
messages=$repo_root/tests/e2e/expected/messages
[ -f "$exe" ] || fail "no program at $exe (scripts/build-windows.sh builds it)"
[ -x "$linux" ] || fail "no Linux line2solid at $linux (the answers are compared with its own)"
sample_ansi=$repo_root/samples/JWC_TEMP.TXT
sample_utf8=$repo_root/samples/utf8/JWC_TEMP.TXT
if [ ! -f "$sample_ansi" ] || [ ! -f "$sample_utf8" ]; then
  fail "the sample exchange files are missing"
fi
mkdir -p "$artifacts"

title='m428－線を線ソリッドに変更'
bom=$'\xEF\xBB\xBF'

start_xvfb 800x600x24
make_prefix
check_code_page

# --- helpers -------------------------------------------------------------------------

tool_pid=
case_name=

case_end() { nothing_beside; }

# The answer the Linux line2solid gives for an exchange file.
linux_answer() {
  local input=$1 out=$2
  "$linux" -o "$out" "$input" >"$work/linux.log" 2>&1 ||
    case_fail "the Linux line2solid failed on $input: $(cat "$work/linux.log")"
}

# Keeps part of the screen as a PNG: by default the window at (50, 50) with a
# margin. The Wine desktop is 640 x 480 at the screen's origin; the window's
# client area starts 3 pixels right of and 22 below its outer corner.
screenshot() {  # PNG [GEOMETRY]
  local png=$1 geometry=${2:-330x230+35+35}
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$geometry" +repage "$png"
}

expect_dat() {  # LEFT TOP
  [ -f "$app/m428.dat" ] || case_fail "no m428.dat after a confirmed conversion"
  printf '%s%s\r\n%s\r\n' "$bom" "$1" "$2" >"$work/dat.expected"
  expect_same_file "$app/m428.dat" "$work/dat.expected" "m428.dat (window at $1, $2)"
}

expect_only_files() {  # NAME...: the folder holds exactly these files
  local found wanted
  found=$(find "$app" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$found" = "$wanted" ] || case_fail "the folder holds '$found', expected '$wanted'"
}

# --- the cases -----------------------------------------------------------------------

confirm_case() {  # KEY [SCREENSHOT]
  new_app "$work/$case_name"
  cp "$sample_ansi" "$app/JWC_TEMP.TXT"
  linux_answer "$sample_ansi" "$work/$case_name.expected"
  start_tool
  if [ -n "${2:-}" ]; then
    # An empty spot of the client area, at (280, 70) in it, painted.
    wait_background "333 142" || case_fail "the window at (50, 50) is never painted"
    screenshot "$2"
    log "screenshot: $2"
  fi
  # shellcheck disable=SC2086  # KEY may be several keys
  send_keys $1
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.expected" "the answer"
  expect_dat 50 50
}

cancel_case() {  # KEY...
  new_app "$work/$case_name"
  cp "$sample_ansi" "$app/JWC_TEMP.TXT"
  start_tool
  send_keys "$@"
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$sample_ansi" "the exchange file after cancelling"
  expect_only_files m428.exe JWC_TEMP.TXT
}

case_enter() { confirm_case Return "$artifacts/m428-win.png"; }
case_accel_y() { confirm_case y; }
case_escape() { cancel_case Escape; }
case_accel_n() { cancel_case n; }
case_alt_f4() { cancel_case alt+F4; }
case_tab_enter() { cancel_case Tab Return; }
case_tab_tab_enter() { confirm_case "Tab Tab Return"; }

circles_case() {
  new_app "$work/$case_name"
  circles_drawing "$app/JWC_TEMP.TXT"
}

# An abandoned answer (tests/escape.sh); the position is remembered and no
# temporary file stays behind.
expect_abandoned() {
  abandoned_answer "$app/JWC_TEMP.TXT" ||
    case_fail "Escape did not abandon the answer: $(head -c 120 "$app/JWC_TEMP.TXT" | od -c | head -4)"
  expect_dat 50 50
  expect_only_files m428.exe JWC_TEMP.TXT m428.dat
}

case_escape_held() {
  circles_case
  start_tool
  # Escape goes down while another X window holds the focus, so that it does
  # not cancel; a round trip on the same connection makes sure the X server
  # has taken it. The focus then goes back to the tool, and Wine reads the
  # keyboard's state as it comes.
  xlogo -geometry 100x100+680+480 >/dev/null 2>&1 &
  other_pid=$!
  wait_until windows_named '^xlogo$' || case_fail "no other window to hold the focus"
  other=$(xdotool search --onlyvisible --name '^xlogo$' | head -n1)
  timeout "$wait_limit" xdotool windowfocus --sync "$other" || case_fail "could not focus the other window"
  xdotool keydown Escape getmouselocation >/dev/null
  timeout "$wait_limit" xdotool windowfocus --sync "$tool_xwin" || case_fail "could not focus the tool again"
  send_keys Return
  wait_tool_end
  xdotool keyup Escape
  kill "$other_pid" 2>/dev/null || true
  wait "$other_pid" 2>/dev/null || true
  other_pid=
  expect_abandoned
}
windows_named() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
other_pid=

case_escape_writing() {
  [ -f "$sendkey" ] || case_fail "no $sendkey (scripts/build-windows.sh sendkey)"
  circles_case
  # Stopped right after the first write into the answer's temporary file;
  # once it goes on, its clock reads an hour later, so that whatever keeps
  # the key's state for some milliseconds asks again at its next look.
  use_pause "$work/$case_name.pause" write clock
  launch=("${paused[@]}")
  start_tool
  send_keys Return
  wait_paused "$work/$case_name.pause" "$tool_pid" || case_fail "m428.exe ended before it wrote its answer"
  compgen -G "$app/.JWC_TEMP.TXT.*.tmp" >/dev/null || case_fail "no temporary answer file while paused"
  [ "$(w "$sendkey" down 2>/dev/null | tr -d '\r')" = 1 ] || case_fail "sendkey.exe could not press Escape"
  release "$work/$case_name.pause"
  wait_tool_end
  w "$sendkey" up >/dev/null 2>&1 || true
  expect_abandoned
}

case_no_file() {
  new_app "$work/$case_name"
  start_tool
  send_keys Return
  wait_message_box "OK with no lines showed no message box"
  screenshot "$artifacts/m428-win-message.png" 640x480+0+0
  log "screenshot: $artifacts/m428-win-message.png"
  kill -0 "$tool_pid" 2>/dev/null || case_fail "the tool ended while its message was shown"
  send_keys Return
  wait_tool_end
  expect_only_files m428.exe
}

case_position() {
  new_app "$work/$case_name"
  cp "$sample_ansi" "$app/JWC_TEMP.TXT"
  printf '%s120\r\n-30\r\n' "$bom" >"$app/m428.dat"
  linux_answer "$sample_ansi" "$work/$case_name.expected"
  start_tool
  # The window's left edge at 120 and its top 30 pixels above the screen:
  # its empty client area then covers (403, 62), right of where a window at
  # (50, 50) would end, and (273, 52), which would be that window's caption.
  wait_background "403 62" "273 52" ||
    case_fail "the screen at (403, 62) and (273, 52) is not the window's background: the window is not at (120, -30)"
  screenshot "$artifacts/m428-win-position.png" 640x480+0+0
  send_keys Return
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.expected" "the answer"
  expect_dat 120 -30
}

case_jp_folder() {
  new_app "$work/図面 フォルダ (テスト)/変換 ツール"
  cp "$sample_utf8" "$app/JWC_TEMP.TXT"
  linux_answer "$sample_utf8" "$work/$case_name.expected"
  start_tool
  send_keys Return
  wait_tool_end
  [ "$(head -c 3 "$app/JWC_TEMP.TXT")" = "$bom" ] || case_fail "the answer to a UTF-8 file is not UTF-8"
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.expected" "the answer"
  expect_dat 50 50
}

# OK on an exchange file that is not converted shows a message box; Enter
# dismisses it and the tool ends with the file as the host wrote it.
message_case() {  # PNG FILE...: the files the folder holds afterwards
  local png=$1
  shift
  cp "$app/JWC_TEMP.TXT" "$work/$case_name.host"
  start_tool
  send_keys Return
  wait_message_box "OK showed no message box"
  screenshot "$png" 640x480+0+0
  log "screenshot: $png"
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.host" "the exchange file"
  send_keys Return
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.host" "the exchange file"
  expect_only_files "$@"
}

case_refused() {
  new_app "$work/$case_name"
  printf '0 0 1 1\r\n\x81\x20\r\n2 2 3 3\r\n' >"$app/JWC_TEMP.TXT"
  message_case "$artifacts/m428-win-refused.png" m428.exe JWC_TEMP.TXT
}

case_text_kept() {
  new_app "$work/$case_name"
  # ch 0 0 1 0 "線𠀋, then a line, in UTF-16LE.
  printf '\xff\xfec\x00h\x00 \x000\x00 \x000\x00 \x001\x00 \x000\x00 \x00"\x00' >"$app/JWC_TEMP.TXT"
  printf '\xda\x7d\x40\xd8\x0b\xdc\r\x00\n\x000\x00 \x000\x00 \x005\x00 \x005\x00\r\x00\n\x00' \
    >>"$app/JWC_TEMP.TXT"
  # The position is remembered after a confirmation, saved or not.
  message_case "$artifacts/m428-win-text-kept.png" m428.exe JWC_TEMP.TXT m428.dat
}

# OK cannot save the answer: a message box says so. Its text, read from the
# box by windump.exe, must be the message MESSAGE (a file of
# tests/e2e/expected/messages/, with the exchange file's path as the tool
# names it in place of @FILE@). Enter dismisses it and the tool ends; the
# host's file keeps its bytes and the position is remembered.
save_failed_case() {  # MESSAGE PNG
  local file
  [ -f "$windump" ] || case_fail "no $windump (scripts/build-windows.sh windump)"
  cp "$app/JWC_TEMP.TXT" "$work/$case_name.host"
  start_tool
  send_keys Return
  wait_message_box "OK showed no message box when the answer could not be saved"
  screenshot "$2" 640x480+0+0
  log "screenshot: $2"
  w "$windump" message "$title" >"$work/$case_name.message" 2>"$work/$case_name.windump" ||
    case_fail "windump.exe could not read the message box: $(cat "$work/$case_name.windump")"
  file=$(env "${wine_env[@]}" winepath -w "$app/JWC_TEMP.TXT" 2>/dev/null)
  file=${file//\\/\\\\}
  sed "s|@FILE@|$file|" "$messages/$1" >"$work/$case_name.expected"
  cmp -s "$work/$case_name.message" "$work/$case_name.expected" ||
    case_fail "the message differs from $1: $(diff "$work/$case_name.expected" "$work/$case_name.message")"
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.host" "the exchange file"
  send_keys Return
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.host" "the exchange file"
  expect_only_files m428.exe JWC_TEMP.TXT m428.dat
}

case_save_readonly() {
  new_app "$work/$case_name"
  cp "$sample_ansi" "$app/JWC_TEMP.TXT"
  # Without write permission Wine gives the file the read-only attribute.
  chmod 444 "$app/JWC_TEMP.TXT"
  save_failed_case save-readonly-file.txt "$artifacts/m428-win-save-readonly.png"
}

case_save_disk_full() {
  new_app "$work/$case_name"
  cp "$sample_ansi" "$app/JWC_TEMP.TXT"
  [ -f "${M428_SAVEHOOK:-}" ] || case_fail "no save hook library (M428_SAVEHOOK=${M428_SAVEHOOK:-})"
  launch=(env LD_PRELOAD="$M428_SAVEHOOK" M428_FAIL_WRITE=1)
  save_failed_case save-disk-full.txt "$artifacts/m428-win-save-disk-full.png"
}

# The first column of ink of a band of a client-area screenshot: the
# smallest x in [X0, X1) of the rows [Y0, Y1) whose pixel is dark (the sum of
# its channels below 384: text, never the background or a bevel's light
# edge); "none" when the band holds no ink.
first_ink() {  # PNG X0 Y0 X1 Y1
  convert "$1" -crop "$(($4 - $2))x$(($5 - $3))+$2+$3" +repage -depth 8 txt:- |
    awk -F'[,: ()]+' -v x0="$2" 'NR > 1 && $3 + $4 + $5 < 384 {
        if (min == "" || $1 < min) min = $1
      } END { print (min == "" ? "none" : min + x0) }'
}

windows_class() { xdotool search --onlyvisible --class "$1" >/dev/null 2>&1; }
linux_ready() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [ "$X" = 50 ] && [ "$Y" = 50 ] && painted "$1"
}

case_side_by_side() {
  [ -x "$linux_m428" ] || case_fail "no Linux m428 (--m428 LINUX_M428)"
  # The Linux window: its client area as the X server shows it.
  local lapp=$work/$case_name-linux lwin= _ pid status
  mkdir -p "$lapp"
  cp "$linux_m428" "$lapp/m428"
  cp "$sample_ansi" "$lapp/JWC_TEMP.TXT"
  (cd "$lapp" && exec ./m428) >"$work/$case_name-linux.log" 2>&1 &
  pid=$!
  wait_while_alive "$pid" windows_class '^m428$' ||
    case_fail "no Linux window: $(cat "$work/$case_name-linux.log")"
  lwin=$(xdotool search --onlyvisible --class '^m428$' | head -n1)
  # At its place (50, 50) and painted.
  wait_until linux_ready "$lwin" || case_fail "the Linux window is not painted at (50, 50)"
  import -window "$lwin" "$work/linux.png"
  timeout 10 xdotool windowfocus --sync "$lwin" || case_fail "could not focus the Linux window"
  xdotool key --clearmodifiers Escape
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || case_fail "the Linux m428 ended with status $status"

  # The Windows window at (50, 50): its client area starts at (53, 72).
  new_app "$work/$case_name"
  cp "$sample_ansi" "$app/JWC_TEMP.TXT"
  start_tool
  wait_background "333 142" || case_fail "the window at (50, 50) is never painted"
  convert "$work/screen.png" -crop 291x171+53+72 +repage "$work/win.png"
  send_keys Escape
  wait_tool_end

  convert "$work/linux.png" "$work/win.png" -background white -splice 0x0 +append \
    "$artifacts/m428-side-by-side.png"
  log "screenshot: $artifacts/m428-side-by-side.png (Linux left, Windows right)"
  # Each text's band of the client area (X0 Y0 X1 Y1): the three labels
  # from their left edges, the button captions inside the bevels.
  local item what band lx wx
  for item in "Label1:2 8 200 24" "Label3:2 32 200 48" "LabelA1:2 96 200 112" \
    "Button1's caption:10 140 84 164" "Button2's caption:106 140 225 164"; do
    what=${item%%:*}
    band=${item#*:}
    # shellcheck disable=SC2086
    lx=$(first_ink "$work/linux.png" $band)
    # shellcheck disable=SC2086
    wx=$(first_ink "$work/win.png" $band)
    log "$what: first ink at x = $lx on Linux, $wx on Windows"
    [ "$lx" != none ] && [ "$wx" != none ] || case_fail "$what: no ink found (Linux $lx, Windows $wx)"
    [ $((lx - wx)) -le 1 ] && [ $((wx - lx)) -le 1 ] ||
      case_fail "$what starts at x = $lx on Linux, $wx on Windows: more than 1 pixel apart"
  done
}

run_cases "${cases[@]}"
