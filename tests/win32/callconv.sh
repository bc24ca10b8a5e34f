#!/usr/bin/env bash
# How the exports of the x86 m428_exchange.dll return: as the header
# declares them (callconv.py: stdcall when it says __stdcall, else cdecl).
# First the check itself, on a fixture DLL built both ways whose every
# verdict is known: a function without arguments, one with a double, a
# jump table, a path that never returns, a function declared with one
# argument too few, one not exported, and the fixture stripped.
#
# Usage: callconv.sh DLL HEADER
# Exit status 77 (skip) when the i686 mingw-w64 compiler is missing.
set -euo pipefail
dll=$1 header=$2
here=$(cd "$(dirname "$0")" && pwd)
check=$here/callconv.py
cc=i686-w64-mingw32-gcc-posix
objdump=i686-w64-mingw32-objdump
for t in "$cc" "$objdump" python3; do
  command -v "$t" >/dev/null 2>&1 ||
    { echo "SKIP: $t is not installed (scripts/setup.sh installs it)"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-callconv.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# --- the check on the fixture -----------------------------------------------------------------
fixture=$here/callconv
"$cc" -O2 -Wall -Werror -shared -Wl,--kill-at -o "$work/cdecl.dll" "$fixture/fixture.c"
"$cc" -O2 -Wall -Werror -shared -Wl,--kill-at -DFX_CALL=__stdcall -o "$work/stdcall.dll" "$fixture/fixture.c"
"$cc" -O2 -Wall -Werror -shared -Wl,--kill-at -DFX_CALL=__stdcall -s -o "$work/stripped.dll" "$fixture/fixture.c"

# One row per run: the DLL, the convention asked for, the exit status and
# the verdicts listed (name, argument bytes, verdict).
expect_run() {  # DLL EXPECT STATUS VERDICTS
  local status=0 out
  out=$(python3 "$check" --list --expect "$2" "$work/$1" "$fixture/fixture.h" 2>&1) || status=$?
  if [ "$status" -ne "$3" ]; then
    fail "$1 checked as $2: exit status $status, expected $3"$'\n'"$out"
  elif [ -n "$4" ] && [ "$(grep -E '^fx_' <<<"$out")" != "$4" ]; then
    fail "$1 checked as $2: other verdicts"$'\n'"$(diff <(echo "$4") <(grep -E '^fx_' <<<"$out"))"
  fi
}
# A caller removes cdecl arguments itself: a wrong argument count cannot
# show in a cdecl function's returns. fx_absent is missing from both.
expect_run cdecl.dll cdecl 1 "fx_none 0 either
fx_mixed 16 cdecl
fx_switch 8 cdecl
fx_checked 8 cdecl
fx_short 8 cdecl
fx_absent 4 missing"
expect_run stdcall.dll stdcall 1 "fx_none 0 either
fx_mixed 16 stdcall
fx_switch 8 stdcall
fx_checked 8 stdcall
fx_short 8 wrong
fx_absent 4 missing"
expect_run cdecl.dll stdcall 1 ""
expect_run stdcall.dll cdecl 1 ""
expect_run stripped.dll stdcall 2 ""
# The fixture's header says __stdcall: left to itself, the check asks for
# stdcall, and names the function declared one argument short.
out=$(python3 "$check" "$work/stdcall.dll" "$fixture/fixture.h" 2>&1) && fail "the stdcall fixture passed"
grep -q '^  fx_short: returns with ret 12; its arguments take 8 bytes$' <<<"$out" ||
  fail "the check did not name fx_short:"$'\n'"$out"

# --- the exchange library's DLL ----------------------------------------------------------------
if [ ! -f "$dll" ]; then
  fail "no $dll (tests/win32/build.sh builds it)"
elif ! "$objdump" -f "$dll" | grep -q 'file format pei-i386$'; then
  fail "$dll is not an x86 DLL"
else
  python3 "$check" "$dll" "$header" || failed=1
fi
[ "$failed" -eq 0 ] && echo "the check's verdicts on the fixture as expected; $(basename "$dll") as its header declares"
exit "$failed"
