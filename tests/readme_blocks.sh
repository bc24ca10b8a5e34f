#!/usr/bin/env bash
# The command blocks of the README and of the pages in docs/ as a reader
# follows them, so that they cannot drift: every `sh` block, run as written,
# each page in a fresh clone of the commit.
#
#   pages     README.md and every docs/*.md of the commit, except the
#             authors' guides (docs/guide-*.md), whose command blocks stand
#             for the reader's own tool (./my_tool) and whose code
#             tests/examples/ checks against examples/
#   blocks    the fenced blocks marked `sh`, in the order they stand; fences
#             of code (c, cpp, cmake, python, csharp, vb, bat, none) show
#             code, not steps, and are not run. A fence marked bash, shell,
#             console or zsh fails the test: marked sh it would be run. A
#             `sh` block that must not run here starts with the visible line
#               # not run by tests/readme_blocks.sh: REASON
#             REASON is printed instead, and the block is still checked: a
#             program it names by a path into the repository (scripts/...,
#             bench/run) must be an executable file of the clone, and any
#             other path into the repository must be there.
#   how       each page in a clone of its own with a home folder of its own
#             (so "$HOME/.local" is the page's), its blocks one after the
#             other as the reader takes them (a block may use what an
#             earlier block of the same page built); each block on its own,
#             `bash -e -o pipefail`, from the clone's root: any command that
#             fails fails the block, also the first of `a && b` (which -e
#             lets pass: a trap on DEBUG ends the block when the command
#             before failed); python3 on PATH a python3 that is not Debian's,
#             as the user who reported the failing install had
#             (tests/python/pythons.sh), and pip offline: no index, none of
#             the machine's pip settings. CMAKE_BUILD_PARALLEL_LEVEL (4
#             unless set) lets `cmake --build` use a few cores; the commands
#             stay as written.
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

commit=$(g -C "$repo" rev-parse HEAD)
if [ -n "$(g -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "note: the tree has uncommitted changes; the pages of the commit $commit are what is run"
fi
# A fresh clone of the commit at $1, with the release's wheels in dist/.
fresh_clone() {
  g clone -q --no-checkout "$repo" "$1"
  git -C "$1" checkout -q --detach "$commit"
  mkdir -p "$1/dist"
  cp "$sdk_dist"/*.whl "$1/dist/"
}

# The pages, and their blocks: blocks/PAGE/NN.sh with NN.line (the line of
# its fence) and NN.skip (the reason, for a block that is not run).
fresh_clone "$work/pages-of-commit"
mapfile -t pages < <(git -C "$work/pages-of-commit" ls-files -- README.md 'docs/*.md' |
  grep -v '^docs/guide-[^/]*\.md$')
if [ "${#pages[@]}" -eq 0 ] || [ "${pages[0]}" != README.md ]; then
  fail "the commit has no README.md"
fi

extract() {  # PAGE OUT_DIR
  mkdir -p "$2"
  awk -v dir="$2" -v page="$1" '
    function strip(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    /^[ \t]*```/ {
      if (fence) { fence = 0; if (file) { close(file); file = "" }; next }
      fence = 1
      indent = $0; sub(/```.*/, "", indent)
      info = $0; sub(/^[ \t]*```/, "", info); info = strip(info)
      if (info ~ /^(bash|shell|console|zsh)$/) {
        printf "%s:%d: a ```%s block: mark it sh, so that it is run (or marked as not run)\n", page, NR, info
        bad = 1
      }
      if (info == "sh") {
        n++; file = sprintf("%s/%02d.sh", dir, n)
        print NR > (file ".line"); close(file ".line")
        printf "" > file
        first = 1
      }
      next
    }
    fence && file {
      line = $0
      if (index(line, indent) == 1) line = substr(line, length(indent) + 1)
      if (first && line ~ /^# not run by tests\/readme_blocks\.sh: /) {
        reason = line; sub(/^# not run by tests\/readme_blocks\.sh: /, "", reason)
        print reason > (file ".skip"); close(file ".skip")
      }
      first = 0
      print line > file
    }
    END { if (fence) { printf "%s: a fence is not closed\n", page; bad = 1 }; exit bad }
  ' "$work/pages-of-commit/$1"
}

# The words of a block that is not run that name files of the repository:
# a path whose first part is a top-level entry of the commit. A word that
# starts a command must be an executable file, any other must exist.
mapfile -t top < <(git -C "$work/pages-of-commit" ls-tree --name-only HEAD)
is_repo_path() {
  local word=$1 t
  [[ $word == */* && $word != [/.~\$-]* && $word != *[\$\*\?\[\]\<\>=]* ]] || return 1
  for t in "${top[@]}"; do [ "${word%%/*}" = "$t" ] && return 0; done
  return 1
}
check_not_run() {  # BLOCK_FILE: prints a line per missing program or file
  local text line word at_command
  local -
  set -f  # the words are words, not patterns
  # The lines joined where they end in a backslash, the comments left out.
  text=$(sed -e ':a' -e '/\\$/{N;s/\\\n/ /;ba' -e '}' "$1" | sed -e 's/^[[:space:]]*#.*//' \
    -e 's/[[:space:]]#.*//')
  while IFS= read -r line; do
    line=${line//&&/ ; } line=${line//||/ ; } line=${line//|/ ; }
    at_command=1
    for word in $line; do
      word=${word#[\"\']} word=${word%[\"\';]}
      if [ "$word" = ";" ]; then at_command=1; continue; fi
      if [ "$at_command" = 1 ] && [[ $word == [A-Za-z_]*=* ]]; then continue; fi
      if is_repo_path "$word"; then
        if [ "$at_command" = 1 ]; then
          [ -f "$work/pages-of-commit/$word" ] && [ -x "$work/pages-of-commit/$word" ] ||
            echo "$word is not a program of the repository"
        else
          [ -e "$work/pages-of-commit/$word" ] || echo "$word is not in the repository"
        fi
      fi
      at_command=0
    done
  done <<<"$text"
}

status=0
for page in "${pages[@]}"; do
  extract "$page" "$work/blocks/$page" || status=1
done
[ "$status" -eq 0 ] || fail "the pages hold command blocks that would not be run (above)"

# The README promises no download: pip may use no index and none of the
# machine's pip settings.
offline=(PIP_NO_INDEX=1 PIP_CONFIG_FILE=/dev/null)
echo "python3: $python"
ran=0 skipped=0 p=0
for page in "${pages[@]}"; do
  blocks=$work/blocks/$page
  compgen -G "$blocks/*.sh" >/dev/null || continue
  p=$((p + 1))
  clone=$work/page-$p/clone home=$work/page-$p/home
  made=
  for b in "$blocks"/*.sh; do
    where="$page:$(cat "$b.line")"
    if [ -f "$b.skip" ]; then
      echo "--- $where: not run: $(cat "$b.skip")"
      missing=$(check_not_run "$b")
      [ -z "$missing" ] || fail "the block at $where names what is not there: $missing"
      skipped=$((skipped + 1))
      continue
    fi
    if [ -z "$made" ]; then
      fresh_clone "$clone"
      mkdir -p "$home"
      made=1
    fi
    echo "--- $where:"
    sed 's/^/    /' "$b"
    { printf '%s\n' "trap 's=\$?; [ \"\$s\" -eq 0 ] || exit \"\$s\"' DEBUG"; cat "$b"; } >"$b.run"
    s=0 started=$SECONDS
    (cd "$clone" && env -u PIP_FIND_LINKS -u PIP_INDEX_URL -u PIP_EXTRA_INDEX_URL \
      HOME="$home" PATH="$(dirname "$python"):$PATH" "${offline[@]}" \
      CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" \
      bash -e -o pipefail "$b.run") >"$b.log" 2>&1 || s=$?
    sed 's/^/  | /' "$b.log" | tail -n 15
    echo "    ($((SECONDS - started)) s)"
    [ "$s" -eq 0 ] || fail "the block at $where ended with status $s"
    ran=$((ran + 1))
  done
done
[ "$ran" -gt 0 ] || fail "no block ran: are the pages' command blocks still marked sh?"
echo "$ran blocks ran as written, $skipped marked as not run, on ${#pages[@]} pages"
