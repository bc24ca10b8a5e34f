#!/usr/bin/env bash
# The Windows release zip as a user gets it, under Wine in a fresh prefix
# set up like a Japanese system (lib.sh):
#
#   contents  the zip holds one folder m428-VERSION with the two programs,
#             the guide (UTF-8 with its mark, every line ending in CR LF),
#             the licence, the notices and SHA256SUMS, whose sums hold;
#             both programs carry VERSION in their version resources, and
#             line2solid.exe --version prints it
#   enter     unpacked into a folder whose name holds Japanese characters
#             and blanks, with the sample JWC_TEMP.TXT beside m428.exe:
#             Enter leaves the answer the Linux line2solid gives, byte for
#             byte; a screenshot is kept
#   escape    the same, unpacked afresh: Escape leaves the file unchanged
#
# Usage: package.sh --zip ZIP|FOLDER [--line2solid LINUX_LINE2SOLID]
#                   [--artifacts DIR] [CASE ...]
# Exit status 77 (skip) when Wine, Xvfb or xdotool or the zip is missing;
# M428_E2E_KEEP=1 keeps the scratch folder.
name=e2e-win-package
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

zip=
linux=$repo_root/build/cli/line2solid
artifacts=
cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --zip) zip=$2; shift 2 ;;
    --line2solid) linux=$2; shift 2 ;;
    --artifacts) artifacts=$2; shift 2 ;;
    -*) fail "unknown option $1" ;;
    *) cases+=("$1"); shift ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=(contents enter escape)

need_tools wine wineboot wineserver Xvfb xdotool import convert unzip sha256sum
if [ -d "$zip" ]; then  # a folder holding the one zip
  zip=$(find "$zip" -maxdepth 1 -name 'm428-*-win64.zip' | head -1)
fi
# No zip: the test that makes it was skipped (not a git checkout) or failed,
# and says so itself.
[ -f "$zip" ] || skip "no zip at '$zip' (scripts/package-windows.sh makes it)"
[ -x "$linux" ] || fail "no Linux line2solid at $linux (the answers are compared with its own)"
version=$(basename "$zip" | sed -n 's/^m428-\([0-9][0-9.]*\)-win64\.zip$/\1/p')
[ -n "$version" ] || fail "the zip's name $(basename "$zip") is not m428-VERSION-win64.zip"
sample=$repo_root/samples/JWC_TEMP.TXT
[ -n "$artifacts" ] || artifacts=$work/artifacts
mkdir -p "$artifacts"

title='m428－線を線ソリッドに変更'
bom=$'\xEF\xBB\xBF'

start_xvfb 800x600x24
make_prefix
check_code_page

case_name=
tool_pid=

case_fail() {
  echo "FAIL ($name: $case_name): $*"
  if [ -s "$work/$case_name.log" ]; then
    echo "--- output:"
    cat "$work/$case_name.log"
  fi
  exit 1
}

# Unpacks the zip into a new folder of the given name; app is the folder
# that holds m428.exe.
unpack() {
  local dest=$1
  mkdir -p "$dest"
  unzip -q "$zip" -d "$dest" || case_fail "unzip failed"
  app=$dest/m428-$version
  [ -f "$app/m428.exe" ] || case_fail "the zip has no m428-$version/m428.exe"
}

# The version resource's FILEVERSION and FileVersion of a program.
resource_version() {
  x86_64-w64-mingw32-windres -i "$1" -J coff -O rc 2>/dev/null |
    sed -n 's/^ *VALUE "FileVersion", "\([^"]*\)".*/\1/p; s/^ *FILEVERSION \([0-9]*\), \([0-9]*\), \([0-9]*\), 0.*/\1.\2.\3/p' |
    sort -u | tr '\n' ' '
}

case_contents() {
  local listing wanted f
  listing=$(unzip -Z1 "$zip" | tr '\n' ' ')
  wanted=
  for f in m428.exe line2solid.exe README-ja.txt LICENSE.txt NOTICES.txt SHA256SUMS; do
    wanted+="m428-$version/$f "
  done
  [ "$listing" = "$wanted" ] || case_fail "the zip holds '$listing', expected '$wanted'"
  unpack "$work/contents"
  (cd "$app" && sha256sum --quiet -c SHA256SUMS) >"$work/$case_name.log" 2>&1 ||
    case_fail "SHA256SUMS does not match the files"
  [ "$(head -c 3 "$app/README-ja.txt")" = "$bom" ] ||
    case_fail "README-ja.txt does not start with the UTF-8 byte-order mark"
  for f in README-ja.txt LICENSE.txt NOTICES.txt; do
    # Every line ends in CR LF: no LF without a CR before it.
    if [ "$(grep -c $'\r$' "$app/$f")" -ne "$(wc -l <"$app/$f")" ]; then
      case_fail "$f has lines that do not end in CR LF"
    fi
  done
  iconv -f UTF-8 -t UTF-16LE "$app/README-ja.txt" >/dev/null 2>&1 ||
    case_fail "README-ja.txt is not valid UTF-8"
  local printed
  printed=$(cd "$app" && env "${wine_env[@]}" wine ./line2solid.exe --version 2>&1 | tr -d '\r')
  [ "$printed" = "line2solid $version" ] ||
    case_fail "line2solid.exe --version printed '$printed', expected 'line2solid $version'"
  if command -v x86_64-w64-mingw32-windres >/dev/null 2>&1; then
    for f in m428.exe line2solid.exe; do
      [ "$(resource_version "$app/$f")" = "$version " ] ||
        case_fail "$f has the version resource '$(resource_version "$app/$f")', expected '$version'"
    done
  else
    log "note: no windres; the version resources are not checked"
  fi
}

case_enter() {
  unpack "$work/ダウンロード/図面 ツール (展開先)"
  cp "$sample" "$app/JWC_TEMP.TXT"
  "$linux" -o "$work/enter.expected" "$sample" >"$work/linux.log" 2>&1 ||
    case_fail "the Linux line2solid failed: $(cat "$work/linux.log")"
  start_tool
  # An empty spot of the client area, at (280, 70) in it, painted.
  wait_background "333 142" || case_fail "the window at (50, 50) is never painted"
  convert "$work/screen.png" -crop 330x230+35+35 +repage "$artifacts/m428-win-zip.png"
  log "screenshot: $artifacts/m428-win-zip.png"
  send_keys Return
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$work/enter.expected" "the answer"
  [ -f "$app/m428.dat" ] || case_fail "no m428.dat after a confirmed conversion"
}

case_escape() {
  unpack "$work/デスクトップ/線 ソリッド"
  cp "$sample" "$app/JWC_TEMP.TXT"
  start_tool
  send_keys Escape
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$sample" "the exchange file after Escape"
  [ ! -e "$app/m428.dat" ] || case_fail "Escape wrote m428.dat"
}

run_cases "${cases[@]}"
