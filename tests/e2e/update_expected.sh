#!/usr/bin/env bash
# Regenerates the expected answers: line2solid on every bundled sample
# (samples/**/*.TXT) and every fixture (tests/e2e/fixtures/*.TXT).
#   expected/<set>/<path>           the answer, for an input that holds lines
#   expected/<set>/<path>.no-lines  an empty marker: line2solid must exit 1
#                                   and write nothing
# Inspect every changed file by hand against the conversion rules before
# checking it in; the tests compare the programs' answers with these bytes.
# Usage: tests/e2e/update_expected.sh [path/to/line2solid]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=${1:-$root/build/cli/line2solid}
[ -x "$exe" ] || { echo "line2solid not found at $exe; build it or pass its path" >&2; exit 1; }

update_set() {
  local set=$1 src=$2
  rm -rf "${here:?}/expected/$set"
  [ -d "$src" ] || return 0
  (cd "$src" && find . -type f -name '*.TXT' | sort) | while read -r rel; do
    rel=${rel#./}
    out=$here/expected/$set/$rel
    mkdir -p "$(dirname "$out")"
    status=0
    "$exe" -o "$out" "$src/$rel" 2>/dev/null || status=$?
    case $status in
      0) echo "$set/$rel: answer written" ;;
      1) : > "$out.no-lines"; echo "$set/$rel: no lines" ;;
      *) echo "$set/$rel: line2solid failed with exit status $status" >&2; exit 1 ;;
    esac
  done
}

update_set samples "$root/samples"
update_set fixtures "$here/fixtures"
