#!/usr/bin/env bash
# The exchange library inside another project: the parent project
# tests/embed adds the repository as one of its folders (add_subdirectory)
# and builds the C++ example against m428::exchange.
#   libraries  the parent sets nothing: only the three libraries are built
#              (no window tool, line2solid, C interface, benchmark, example
#              or test), its empty build type stays empty, and its program,
#              compiled as the library's targets ask (C++20), converts the
#              sample
#   more       the parent asks for line2solid and the C interface and builds
#              as Debug: those are built besides the libraries and nothing
#              else, the build type stays Debug, and line2solid runs
#   SOURCE_DIR the repository (whose CMakeLists.txt is added)
# Usage: add_subdirectory_test.sh SOURCE_DIR [CASE ...]
# M428_E2E_KEEP=1 keeps the scratch folder.
set -euo pipefail
src=$(cd "$1" && pwd)
shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(libraries more)
# The build type comes from the parent's command line alone (CMake would
# take a CMAKE_BUILD_TYPE from the environment as the default).
unset CMAKE_BUILD_TYPE

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-embed.XXXXXX")
cleanup() { if [ -z "${M428_E2E_KEEP:-}" ]; then rm -rf "$work"; else echo "kept: $work"; fi; }
trap cleanup EXIT

case_name=
fail() {
  echo "FAIL (add-subdirectory: $case_name): $*" >&2
  exit 1
}

# Configures the parent into BUILD with the given options; its output in
# BUILD.log.
configure() {  # BUILD CMAKE_ARGS...
  local build=$1
  shift
  cmake -S "$src/tests/embed" -B "$build" -G Ninja -DM428_SOURCE_DIR="$src" "$@" \
    >"$build.log" 2>&1 || { cat "$build.log"; fail "the parent project does not configure"; }
}

# The build type the parent sees after adding the library, and the one in
# its cache: both must be what the parent gave.
same_build_type() {  # BUILD TYPE
  grep -qxF -- "-- m428_parent: build type '$2'" "$1.log" ||
    fail "the parent's build type is not '$2' after add_subdirectory: $(grep 'm428_parent:' "$1.log")"
  grep -qxF "CMAKE_BUILD_TYPE:STRING=$2" "$1/CMakeCache.txt" ||
    fail "the cache's build type is not '$2': $(grep '^CMAKE_BUILD_TYPE:' "$1/CMakeCache.txt")"
}

# What the build made in the library's folder of the parent's build:
# every static library, shared library and program by its name (a shared
# library's version as VERSION), sorted.
built() {  # BUILD
  local f magic
  find "$1/m428" -name CMakeFiles -prune -o -type f -print | while read -r f; do
    magic=$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')
    case $magic in
      7f454c46 | 213c6172) basename "$f" | sed 's/\.so\.[0-9.]*$/.so.VERSION/' ;;
    esac
  done | LC_ALL=C sort
}

only_built() {  # BUILD NAME...
  local got want
  got=$(built "$1")
  shift
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ "$got" = "$want" ] || {
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /'
    fail "the build made other files than $(echo "$want" | tr '\n' ' ')"
  }
}

# The parent's program adds circles to a copy of the sample and answers
# with "hd" first.
program_converts() {  # BUILD
  local out
  cp "$src/samples/JWC_TEMP.TXT" "$1.TXT"
  out=$("$1/parent_add_circles" "$1.TXT") || fail "the parent's program failed: $out"
  [[ $out == *" circles added" ]] || fail "the parent's program printed '$out'"
  head -1 "$1.TXT" | grep -qx $'hd\r' || fail "the answer does not start with hd"
  grep -q '^ci ' "$1.TXT" || fail "the answer holds no circle"
}

libraries=(libm428_util.a libm428_platform.a libm428_exchange.a)

case_libraries() {
  local b=$work/libraries
  configure "$b"
  same_build_type "$b" ""
  cmake --build "$b" >"$b.build.log" 2>&1 || { cat "$b.build.log"; fail "the build failed"; }
  only_built "$b" "${libraries[@]}"
  program_converts "$b"
}

case_more() {
  local b=$work/more
  configure "$b" -DCMAKE_BUILD_TYPE=Debug -DM428_BUILD_CLI=ON -DM428_BUILD_CAPI=ON
  same_build_type "$b" Debug
  cmake --build "$b" >"$b.build.log" 2>&1 || { cat "$b.build.log"; fail "the build failed"; }
  only_built "$b" "${libraries[@]}" libm428_tool_logic.a libline2solid_logic.a libm428_view.a \
    line2solid libm428_exchange.so.VERSION
  "$b/m428/cli/line2solid" --version >/dev/null || fail "line2solid --version failed"
  program_converts "$b"
}

for case_name in "${cases[@]}"; do
  "case_$case_name"
  echo "ok: $case_name"
done
