#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Usage: scripts/setup.sh            (everything)
#        M428_SETUP_MINIMAL=1 ...    (compiler, CMake, GoogleTest only)
#        M428_SETUP_RUN=1 ...        (what building and running the tool
#                                     needs: compiler, CMake, FLTK, the fonts)
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config)
# The Linux window: FLTK, IPA Gothic for Japanese, fonts-wine's Tahoma for
# Latin letters and digits.
window=(libfltk1.3-dev fonts-ipafont-gothic fonts-wine)
if [ -n "${M428_SETUP_RUN:-}" ]; then
  packages+=("${window[@]}")
else
  packages+=(libgtest-dev libgmock-dev)
  if [ -z "${M428_SETUP_MINIMAL:-}" ]; then
    packages+=(
      "${window[@]}"
      xvfb xauth xdotool x11-apps imagemagick      # end-to-end window tests, screenshots
      g++-mingw-w64-x86-64-posix wine wine64 fonts-wine locales  # the Windows programs, their tests
      g++-mingw-w64-i686-posix wine32:i386         # the 32-bit DLL and programs, under Wine
      gcc-multilib                                 # their tests' save hook, for Wine's 32-bit half
      # Free Pascal's compiler and Linux units, and the sources its Windows
      # units are built from (scripts/build-fpc-rtl.sh) with fpcmake
      # (fp-utils); the package fpc would add the IDE and documentation,
      # over a hundred packages more.
      fp-compiler fp-utils fpc-source
      zip unzip                                    # the Windows release zip, its tests
      librsvg2-dev                                 # m428-view's PNG pictures, its raster tests
      clang libclang-rt-14-dev                     # fuzzing
      hyperfine time libbenchmark-dev              # benchmarks
      python3 python3-venv python3-pytest          # the Python package (it builds itself); tests/harness
      python3-hypothesis python3-numpy             # its property-based tests (numpy integers)
      mono-mcs mono-devel                          # the .NET binding, its example and tests
    )
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Wine's 32-bit half comes from the i386 architecture: dpkg must know it
# before the package lists are read.
for p in "${missing[@]}"; do
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    break
  fi
done
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"
