#!/usr/bin/env bash
# The C test programs built with mingw-w64 against m428_exchange.dll, run
# under Wine in a fresh prefix with ANSI code page 932: the DLL must give
# the answers the Linux library gives. First the DLL's own checks: it needs
# no DLL beyond the system's own, and exports exactly the names of its .def.
# Then the layout the generated declarations assume, the C test program,
# the slips a tool author makes, and the C examples run from a folder whose
# name the ANSI code page cannot hold («한글 フォルダ»): they take their file
# from the wide command line and answer as their Linux builds do.
#
# Usage: wine.sh [--build-win DIR] [--native-examples DIR]
# Builds the targets m428_exchange_c, the test programs and the examples in
# DIR (scripts/build-windows.sh); DIR of --native-examples: the Linux builds
# of the C examples, whose answers the Windows ones must equal. Exit status
# 77 (skip) when Wine is missing.
name=capi-win
# shellcheck source-path=SCRIPTDIR source=../e2e-win/lib.sh
source "$(dirname "$0")/../e2e-win/lib.sh"

build_win=$repo_root/build-win
native_examples=
while [ $# -gt 0 ]; do
  case $1 in
    --build-win) build_win=$2; shift 2 ;;
    --native-examples) native_examples=$2; shift 2 ;;
    *) fail "unknown argument $1" ;;
  esac
done

need_tools wine wineboot wineserver x86_64-w64-mingw32-objdump
log "building m428_exchange.dll and capi_test.exe"
M428_SKIP_SETUP=1 M428_BUILD_WIN_DIR=$build_win bash "$repo_root/scripts/build-windows.sh" \
  m428_exchange_c capi_test capi_layout_check capi_slips_test capi_example_add_circles \
  capi_example_mark_midpoints capi_example_move_texts >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  fail "the Windows build failed"
}
dll=$build_win/capi/m428_exchange.dll
exe=$build_win/capi/capi_test.exe
layout=$build_win/capi/layout_check.exe
slips=$build_win/capi/slips_test.exe
examples=(add_circles mark_midpoints move_texts)
for f in "$dll" "$exe" "$layout" "$slips" "$build_win/capi/libm428_exchange.dll.a" \
  "${examples[@]/#/$build_win/capi/}"; do
  case $f in */add_circles | */mark_midpoints | */move_texts) f=$f.exe ;; esac
  [ -f "$f" ] || fail "the build made no $f"
done

check_dll "$dll"

# --- the C test program under Wine -------------------------------------------------------------
make_prefix
check_code_page
run=$work/run
mkdir -p "$run/scratch"
cp "$dll" "$exe" "$layout" "$slips" "$run/"
cp "$repo_root/samples/JWC_TEMP.TXT" "$run/sample.txt"
cp "$repo_root/tests/e2e/expected/samples/JWC_TEMP.TXT" "$run/expected.txt"
# The layout the generated declarations assume is mingw-w64's too.
(cd "$run" && w layout_check.exe) >"$work/layout.log" 2>&1 || {
  tr -d '\r' <"$work/layout.log"
  fail "layout_check.exe: the generated declarations do not match mingw-w64's layout"
}
tr -d '\r' <"$work/layout.log"
status=0
(cd "$run" && w capi_test.exe sample.txt expected.txt scratch) >"$work/test.log" 2>&1 || status=$?
tr -d '\r' <"$work/test.log"
[ "$status" -eq 0 ] || fail "capi_test.exe ended with status $status"
echo "capi_test.exe passed under Wine"

mkdir -p "$run/slips"
status=0
(cd "$run" && w slips_test.exe slips) >"$work/slips.log" 2>&1 || status=$?
tr -d '\r' <"$work/slips.log"
[ "$status" -eq 0 ] || fail "slips_test.exe ended with status $status"

# --- the C examples, from a folder the ANSI code page cannot hold -----------------------
# Hangul has no code in CP932: a path taken from main()'s argv arrives with
# "?" in its place, and the file is not found.
folder="한글 フォルダ"
mkdir -p "$run/$folder"
cp "$dll" "$run/$folder/"
for e in "${examples[@]}"; do cp "$build_win/capi/$e.exe" "$run/$folder/"; done
for e in "${examples[@]}"; do
  cp "$repo_root/samples/JWC_TEMP.TXT" "$run/$folder/$e.txt"
  status=0
  (cd "$run" && w "$folder\\$e.exe" "$folder\\$e.txt") >"$work/$e.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || {
    tr -d '\r' <"$work/$e.log"
    fail "$e.exe on «$folder\\$e.txt» ended with status $status"
  }
  if [ -n "$native_examples" ]; then
    cp "$repo_root/samples/JWC_TEMP.TXT" "$work/$e-native.txt"
    "$native_examples/$e" "$work/$e-native.txt" >/dev/null
    cmp "$run/$folder/$e.txt" "$work/$e-native.txt" ||
      fail "$e.exe answered otherwise than its Linux build"
  elif cmp -s "$run/$folder/$e.txt" "$repo_root/samples/JWC_TEMP.TXT"; then
    fail "$e.exe left the file as it was"
  fi
done
# Without a FILE, mark_midpoints answers the JWC_TEMP.TXT beside itself.
cp "$repo_root/samples/JWC_TEMP.TXT" "$run/$folder/JWC_TEMP.TXT"
status=0
(cd "$run" && w "$folder\\mark_midpoints.exe") >"$work/beside.log" 2>&1 || status=$?
[ "$status" -eq 0 ] && cmp -s "$run/$folder/JWC_TEMP.TXT" "$run/$folder/mark_midpoints.txt" ||
  fail "mark_midpoints.exe without FILE (status $status) did not answer the file beside it"
echo "the C examples found their files in «$folder» and answered as on Linux"
