#!/usr/bin/env bash
# A release is reproducible: its packaging script (scripts/package-windows.sh
# or scripts/package-sdk.sh) run in two fresh clones of the same commit, in
# two folders of different names and depths, leaves in dist/ the same files
# with the same bytes. On success those files are copied to OUT_DIR for the
# tests that try them.
#
# Usage: reproducible.sh REPO OUT_DIR SCRIPT
# Exit status 77 (skip) when REPO is not a git checkout or mingw-w64 is
# missing. M428_E2E_KEEP=1 keeps the scratch folder.
set -euo pipefail
repo=$1
out=$2
script=$3
name="release-reproducible ($(basename "$script"))"

skip() {
  echo "SKIP ($name): $*"
  exit 77
}
fail() {
  echo "FAIL ($name): $*"
  exit 1
}

# The checkout may belong to another user (a CI runner's): read it anyway.
g() { git -c safe.directory='*' "$@"; }
g -C "$repo" rev-parse --verify -q HEAD >/dev/null 2>&1 ||
  skip "$repo is not a git checkout: nothing to clone"
for t in x86_64-w64-mingw32-g++-posix zip; do
  command -v "$t" >/dev/null 2>&1 || skip "$t is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-release.XXXXXX")
cleanup() {
  if [ -n "${M428_E2E_KEEP:-}" ]; then echo "[$name] scratch folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

commit=$(g -C "$repo" rev-parse HEAD)
if [ -n "$(g -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "[$name] note: the tree has uncommitted changes; the commit $commit is what is packaged"
fi

# Two folders whose paths differ in name and length, so that a path left in
# a program changes its bytes.
dirs=("$work/a/m428" "$work/second build folder/deeper/m428")
n=0
for d in "${dirs[@]}"; do
  n=$((n + 1))
  mkdir -p "$(dirname "$d")"
  g clone -q --no-checkout "$repo" "$d"
  git -C "$d" checkout -q --detach "$commit"
  log=$work/package-$n.log
  (cd "$d" && M428_SKIP_SETUP=1 "$script") >"$log" 2>&1 || {
    cat "$log"
    fail "$script failed in $d"
  }
  [ -n "$(ls -A "$d/dist" 2>/dev/null)" ] || fail "$script left nothing in $d/dist"
  sed -n 's|^[a-z-]*: .*/\([^/]*: [0-9]* bytes.*\)|[run '"$n"'] \1|p' "$log"
done

first=${dirs[0]}/dist second=${dirs[1]}/dist
[ "$(ls "$first")" = "$(ls "$second")" ] ||
  fail "the two runs left different files: $(ls "$first" | tr '\n' ' ')/ $(ls "$second" | tr '\n' ' ')"
for f in "$first"/*; do
  cmp -s "$f" "$second/$(basename "$f")" || {
    case $f in
      *.zip | *.whl) echo "--- first:"; unzip -lv "$f"; echo "--- second:"; unzip -lv "$second/$(basename "$f")" ;;
    esac
    fail "the two runs made different $(basename "$f")"
  }
done

mkdir -p "$out"
find "$out" -maxdepth 1 -type f -delete
cp "$first"/* "$out/"
for f in "$first"/*; do
  echo "[$name] ok: $(basename "$f") identical in both folders, sha256 $(sha256sum <"$f" | cut -d' ' -f1)"
done
