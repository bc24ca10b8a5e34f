#!/usr/bin/env bash
# Runs every Windows unit-test program (build-win/tests/test_*.exe) once
# under Wine, in one fresh prefix with ANSI code page 932, so that the
# library is tested on the Windows side of the platform layer too. Each
# program runs all its cases in one process (listing them for ctest would
# start Wine once per case). An X server of its own lets the window's test
# (test_window.exe) make its window.
#   units.sh --build-win DIR
name=e2e-win-units
source "$(dirname "$0")/lib.sh"

build_win=$repo_root/build-win
while [ $# -gt 0 ]; do
  case $1 in
    --build-win) build_win=$(cd "$2" && pwd) || fail "no folder $2"; shift 2 ;;
    *) fail "unknown argument $1" ;;
  esac
done

need_tools wine wineboot wineserver Xvfb xdotool
shopt -s nullglob
programs=("$build_win"/tests/test_*.exe)
[ ${#programs[@]} -gt 0 ] || fail "no test programs in $build_win/tests (scripts/build-windows.sh all)"

start_xvfb 640x480x24
make_prefix
check_code_page

# One run of a test program. The tests make their scratch folders under
# TEMP; run from a scratch folder so that nothing lands in the source tree.
run_program() {
  (cd "$work" && w "$1" --gtest_brief=1 >"$work/$2.log" 2>&1)
}

passed=0
failed=0
for exe in "${programs[@]}"; do
  base=$(basename "$exe" .exe)
  log "$base"
  if run_program "$exe" "$base" && ! grep -q '^\[  SKIPPED \]' "$work/$base.log"; then
    passed=$((passed + 1))
    grep -E '^\[  PASSED ' "$work/$base.log" | sed 's/^/    /' || true
  else
    failed=$((failed + 1))
    cat "$work/$base.log"
    if grep -q '^\[  SKIPPED \]' "$work/$base.log"; then
      echo "FAIL: $base: tests were skipped; every test must run here"
    else
      echo "FAIL: $base"
    fi
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
