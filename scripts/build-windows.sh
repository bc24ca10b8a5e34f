#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64: m428.exe (the window
# tool), line2solid.exe (the headless converter) and m428-view.exe (the
# viewer), each one static executable that needs no DLL beside it; with a
# target named, the DLL of the exchange library and the test programs too.
#
# Usage: scripts/build-windows.sh [--arch ARCH] [TARGET ...]
#   ARCH:   x86_64 (64-bit Windows, the default) or i686 (32-bit Windows);
#           also M428_WIN_ARCH
#   TARGET: what to build (default: m428 line2solid m428-view; `all` for
#           everything)
# Environment:
#   M428_WIN_ARCH        the architecture, as --arch
#   M428_BUILD_WIN_DIR   build folder (default in the source tree: build-win
#                        for x86_64, build-win32 for i686)
#   M428_BUILD_TYPE      CMake build type (default: Release)
#   M428_JOBS            parallel jobs (default: the number of processors)
#   M428_SKIP_SETUP=1    do not check for the Debian packages first
# The programs land in BUILD/tool/m428.exe, BUILD/cli/line2solid.exe and
# BUILD/view/m428-view.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

die() {
  echo "build-windows: $*" >&2
  exit 1
}

arch=${M428_WIN_ARCH:-x86_64}
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --arch) [ $# -ge 2 ] || die "--arch needs x86_64 or i686"; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    -*) die "unknown option $1 (usage: scripts/build-windows.sh [--arch x86_64|i686] [TARGET ...])" ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(m428 line2solid m428-view)

# Each architecture has its own toolchain and its own build folder: one
# folder never holds both, since CMake keeps the compiler it first found.
case $arch in
  x86_64 | x64 | win64)
    arch=x86_64 package=g++-mingw-w64-x86-64-posix
    build=${M428_BUILD_WIN_DIR:-$root/build-win} ;;
  i686 | x86 | win32)
    arch=i686 package=g++-mingw-w64-i686-posix
    build=${M428_BUILD_WIN_DIR:-$root/build-win32} ;;
  *) die "unknown architecture '$arch': x86_64 (64-bit Windows) or i686 (32-bit Windows)" ;;
esac
toolchain=$root/cmake/mingw-w64-$arch.cmake

if [ -z "${M428_SKIP_SETUP:-}" ]; then
  scripts/setup.sh
fi
command -v "$arch-w64-mingw32-g++-posix" >/dev/null 2>&1 ||
  die "the mingw-w64 cross compiler for $arch ($package) is missing (scripts/setup.sh installs it)"

# A folder configured for the other architecture is refused, not rebuilt:
# it may be another build's that a test depends on.
cache=$build/CMakeCache.txt
if [ -f "$cache" ]; then
  made_for=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$cache")
  if [ -n "$made_for" ] && [ "$(basename "$made_for")" != "$(basename "$toolchain")" ]; then
    die "$build was configured with $(basename "$made_for"), not $(basename "$toolchain"): give the $arch build a folder of its own (M428_BUILD_WIN_DIR)"
  fi
fi

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE="${M428_BUILD_TYPE:-Release}" -DM428_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"${M428_JOBS:-$(nproc)}" --target "${targets[@]}"
for t in "${targets[@]}"; do
  case $t in
    m428) echo "build-windows: $build/tool/m428.exe" ;;
    line2solid) echo "build-windows: $build/cli/line2solid.exe" ;;
    m428-view) echo "build-windows: $build/view/m428-view.exe" ;;
    m428_exchange_c) echo "build-windows: $build/capi/m428_exchange.dll" ;;
  esac
done
