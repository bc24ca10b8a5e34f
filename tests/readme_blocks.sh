#!/usr/bin/env bash
# The README's install steps as a tool author follows them, so that they
# cannot drift: every command block of the sections on using the exchange
# library from C, from Python and from .NET, run as written, in a fresh
# clone of the commit.
#
#   sections  every level-2 heading "Using the exchange library from C",
#             "... from Python" or "... from .NET", with anything after it
#             ("from C (and any language ...)"); those of C and Python must
#             be there, the .NET one is run when it is
#   blocks    the fenced blocks marked `sh`, in the order they stand; other
#             fences (c, python, cs, bat, text, none) show code, not steps,
#             and are not run. A `sh` block that must not run here starts
#             with the visible line
#               # not run by tests/readme_blocks.sh: REASON
#             and REASON is printed instead.
#   how       each block on its own, `bash -e -o pipefail`, from the
#             clone's root: any command that fails fails the block, also
#             the first of `a && b` (which -e lets pass: a trap on DEBUG
#             ends the block when the command before failed); HOME a scratch
#             folder of its own (so "$HOME/.local" is the test's) and
#             python3 on PATH a python3 that is not Debian's, as the user
#             who reported the failing install had
#             (tests/python/pythons.sh), and pip offline: no index, none
#             of the machine's pip settings
#   dist/     holds the wheels as a user has them from a release: those of
#             scripts/package-sdk.sh for the same commit, made by the
#             release test (release_sdk_reproducible) and copied in
#
# Usage: readme_blocks.sh REPO SDK_DIST_DIR
# M428_E2E_KEEP=1 keeps the scratch folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$1 sdk_dist=$2
# shellcheck source-path=SCRIPTDIR source=python/pythons.sh
source "$here/python/pythons.sh"

fail() {
  echo "FAIL (readme-blocks): $*"
  exit 1
}
g() { git -c safe.directory='*' "$@"; }
g -C "$repo" rev-parse --verify -q HEAD >/dev/null 2>&1 || fail "$repo is not a git checkout"
compgen -G "$sdk_dist/*.whl" >/dev/null || fail "no wheels in $sdk_dist (release_sdk_reproducible makes them)"
python=$(other_python) || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-readme.XXXXXX")
cleanup() { if [ -z "${M428_E2E_KEEP:-}" ]; then rm -rf "$work"; else echo "kept: $work"; fi; }
trap cleanup EXIT

clone=$work/clone
commit=$(g -C "$repo" rev-parse HEAD)
if [ -n "$(g -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "note: the tree has uncommitted changes; the README of the commit $commit is what is run"
fi
g clone -q --no-checkout "$repo" "$clone"
git -C "$clone" checkout -q --detach "$commit"
mkdir -p "$clone/dist" "$work/home"
cp "$sdk_dist"/*.whl "$clone/dist/"

# The blocks, one file each (NN.sh), with the section they stand in (NN.section).
blocks=$work/blocks
mkdir -p "$blocks"
awk -v dir="$blocks" '
  /^## / { section = $0; wanted = ($0 ~ /^## Using the exchange library from (C|Python|\.NET)([ (]|$)/) }
  /^```/ {
    if (fence) { fence = 0; if (file) { close(file); file = "" }; next }
    fence = 1
    if (wanted && $0 ~ /^```sh[[:space:]]*$/) {
      n++; file = sprintf("%s/%02d.sh", dir, n)
      print section > (file ".section"); close(file ".section")
      printf "" > file
    }
    next
  }
  fence && file { print > file }
' "$clone/README.md"

for lang in C Python; do
  grep -qx "## Using the exchange library from $lang\\( .*\\)\\{0,1\\}" "$blocks"/*.section 2>/dev/null ||
    fail "the README has no section \"Using the exchange library from $lang\" with a sh block"
done

# The README promises no download: pip may use no index and none of the
# machine's pip settings.
offline=(PIP_NO_INDEX=1 PIP_CONFIG_FILE=/dev/null)
echo "python3: $python"
ran=0
for b in "$blocks"/*.sh; do
  section=$(cat "$b.section")
  first=$(head -n1 "$b")
  if [[ $first == "# not run by tests/readme_blocks.sh: "* ]]; then
    echo "--- not run (${section#\#\# }): ${first#*: }"
    continue
  fi
  echo "--- ${section#\#\# }:"
  sed 's/^/    /' "$b"
  { printf '%s\n' "trap 's=\$?; [ \"\$s\" -eq 0 ] || exit \"\$s\"' DEBUG"; cat "$b"; } >"$b.run"
  status=0
  (cd "$clone" && env -u PIP_FIND_LINKS -u PIP_INDEX_URL -u PIP_EXTRA_INDEX_URL \
    HOME="$work/home" PATH="$(dirname "$python"):$PATH" "${offline[@]}" \
    bash -e -o pipefail "$b.run") >"$b.log" 2>&1 || status=$?
  sed 's/^/  | /' "$b.log" | tail -n 15
  [ "$status" -eq 0 ] || fail "this block of \"${section#\#\# }\" ended with status $status"
  ran=$((ran + 1))
done
echo "$ran blocks ran as written"
