#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64: m428.exe (the window
# tool), line2solid.exe (the headless converter) and m428-view.exe (the
# viewer), each one static executable that needs no DLL beside it.
#
# Usage: scripts/build-windows.sh [TARGET ...]
#   TARGET: what to build (default: m428 line2solid m428-view)
# Environment:
#   M428_BUILD_WIN_DIR   build folder (default: build-win in the source tree)
#   M428_BUILD_TYPE      CMake build type (default: Release)
#   M428_SKIP_SETUP=1    do not check for the Debian packages first
# The programs land in BUILD/tool/m428.exe, BUILD/cli/line2solid.exe and
# BUILD/view/m428-view.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${M428_SKIP_SETUP:-}" ]; then
  scripts/setup.sh
fi
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || {
  echo "build-windows: the mingw-w64 cross compiler (g++-mingw-w64-x86-64-posix) is missing" >&2
  exit 1
}

build=${M428_BUILD_WIN_DIR:-$root/build-win}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(m428 line2solid m428-view)

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${M428_BUILD_TYPE:-Release}" -DM428_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  case $t in
    m428) echo "build-windows: $build/tool/m428.exe" ;;
    line2solid) echo "build-windows: $build/cli/line2solid.exe" ;;
    m428-view) echo "build-windows: $build/view/m428-view.exe" ;;
  esac
done
