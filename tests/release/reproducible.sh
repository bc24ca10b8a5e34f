#!/usr/bin/env bash
# The Windows release is reproducible: scripts/package-windows.sh run in two
# fresh clones of the same commit, in two folders of different names and
# depths, gives two byte-identical zips. On success the zip is copied to
# OUT_DIR for the test that runs it under Wine.
#
# Usage: reproducible.sh REPO OUT_DIR
# Exit status 77 (skip) when REPO is not a git checkout or mingw-w64 is
# missing. M428_E2E_KEEP=1 keeps the scratch folder.
set -euo pipefail
repo=$1
out=$2
name=release-reproducible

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
zips=()
for d in "${dirs[@]}"; do
  mkdir -p "$(dirname "$d")"
  g clone -q --no-checkout "$repo" "$d"
  git -C "$d" checkout -q --detach "$commit"
  log=$work/package-$((${#zips[@]} + 1)).log
  (cd "$d" && M428_SKIP_SETUP=1 scripts/package-windows.sh) >"$log" 2>&1 || {
    cat "$log"
    fail "scripts/package-windows.sh failed in $d"
  }
  zip=$(find "$d/dist" -maxdepth 1 -name 'm428-*-win64.zip')
  [ -f "$zip" ] || fail "no zip in $d/dist"
  zips+=("$zip")
  echo "[$name] $(sed -n 's/^package-windows: \([0-9]* bytes.*\)/\1/p' "$log")"
done

[ "$(basename "${zips[0]}")" = "$(basename "${zips[1]}")" ] ||
  fail "the two runs named their zips differently: ${zips[*]}"
h1=$(sha256sum <"${zips[0]}")
h2=$(sha256sum <"${zips[1]}")
if [ "$h1" != "$h2" ]; then
  echo "--- first:";  unzip -lv "${zips[0]}"
  echo "--- second:"; unzip -lv "${zips[1]}"
  fail "the two zips differ"
fi

mkdir -p "$out"
rm -f "$out"/m428-*-win64.zip
cp "${zips[0]}" "$out/"
echo "[$name] ok: $(basename "${zips[0]}") identical in both folders, sha256 ${h1%% *}"
