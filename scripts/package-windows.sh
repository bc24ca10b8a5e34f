#!/usr/bin/env bash
# Builds the Windows release: dist/m428-<version>-win64.zip, holding in one
# folder m428-<version>/
#   m428.exe, line2solid.exe,  static executables, no DLL beside them
#   m428-view.exe
#   README-ja.txt              the user guide in Japanese (UTF-8 with its
#                              byte-order mark, CR LF: Notepad opens it)
#   LICENSE.txt, NOTICES.txt   the licence and the notices of what is linked in
#   SHA256SUMS                 the checksums of the files above
#
# The zip is reproducible: the same commit gives the same bytes in any
# folder. The programs carry no build path and no link time; the files in
# the zip are in a fixed order, with fixed permissions, all dated at the
# commit's time (or SOURCE_DATE_EPOCH when set).
#
# Usage: scripts/package-windows.sh
# Environment:
#   M428_PACKAGE_BUILD_DIR  build folder (default: build-package in the
#                           source tree; emptied first)
#   M428_DIST_DIR           where the zip goes (default: dist in the source tree)
#   SOURCE_DATE_EPOCH       the files' time (default: the commit's time)
#   M428_SKIP_SETUP=1       do not check for the Debian packages first
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
me=package-windows
# shellcheck source-path=SCRIPTDIR source=package-lib.sh
source scripts/package-lib.sh

setup_unless_skipped
need_tools x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump cmake ninja zip sha256sum

# The one version: project(m428 VERSION x.y.z) in CMakeLists.txt.
version=$(sed -n 's/^project(m428 VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project version in CMakeLists.txt"
source_date_epoch

build=${M428_PACKAGE_BUILD_DIR:-$root/build-package}
dist=${M428_DIST_DIR:-$root/dist}
name=m428-$version
zipname=$name-win64.zip

# A clean build: nothing kept from an earlier configuration.
rm -rf "$build"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DM428_BUILD_TESTS=OFF -DM428_REPRODUCIBLE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target m428 line2solid m428-view

# Each program needs no DLL but the system's own.
for exe in "$build/tool/m428.exe" "$build/cli/line2solid.exe" "$build/view/m428-view.exe"; do
  only_dlls "$exe" kernel32.dll user32.dll gdi32.dll comctl32.dll msvcrt.dll advapi32.dll \
    shell32.dll ole32.dll
done

stage=$build/stage/$name
mkdir -p "$stage"
cp "$build/tool/m428.exe" "$build/cli/line2solid.exe" "$build/view/m428-view.exe" "$stage/"
# Text files in Windows' form: CR LF; the Japanese guide with its mark.
with_bom docs/README-ja.txt >"$stage/README-ja.txt"
crlf LICENSE >"$stage/LICENSE.txt"
crlf NOTICES.txt >"$stage/NOTICES.txt"
files=(m428.exe line2solid.exe m428-view.exe README-ja.txt LICENSE.txt NOTICES.txt)
write_sums "$stage" "${files[@]}"
files+=(SHA256SUMS)
make_zip "$build/stage" "$name" "$dist/$zipname" "${files[@]}"
report "$dist/$zipname"
