#!/usr/bin/env bash
# Sets up, builds and runs the tool on the bundled sample exchange file.
# With a display: the window tool m428 in a scratch folder holding a copy of
# the sample (press OK to convert, Cancel to leave the file as it was). Without
# one, or when the window cannot open: line2solid on a copy of the sample. Either way one line says what
# happened, then the answer is printed, and the scratch folder is removed.
#
# It installs only what building and running the tool needs, and builds in
# a folder of its own (build-run/, or M428_RUN_BUILD_DIR), so that whatever
# was configured in build/ before does not get in its way.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

M428_SETUP_RUN=1 scripts/setup.sh
build=${M428_RUN_BUILD_DIR:-$root/build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DM428_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target m428 line2solid >/dev/null
l2s=$build/cli/line2solid

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
sample=samples/JWC_TEMP.TXT
cp "$sample" "$work/JWC_TEMP.TXT"

# "converted N lines into line solids; the answer holds M entities", from the
# summary that line2solid -v printed into file $1.
summary() {
  local lines entities
  lines=$(sed -n 's/^line2solid: made \([0-9]*\) line solids\{0,1\}$/\1/p' "$1")
  entities=$(sed -n 's/^line2solid: wrote \([0-9]*\) entities .*/\1/p' "$1")
  echo "converted $lines lines into line solids; the answer holds $entities entities"
}

show_answer() {
  echo "--- the answer, $sample converted (CP932 shown as UTF-8) ---"
  iconv -f CP932 -t UTF-8 "$work/JWC_TEMP.TXT" | tr -d '\r'
}

window=
if [ -n "${DISPLAY:-}" ] && [ -x "$build/tool/m428" ]; then
  cp "$build/tool/m428" "$work/m428"
  echo "m428: the window is open (OK converts, Cancel leaves the file as it was)"
  status=0
  "$work/m428" || status=$?
  rm -f "$work/m428" "$work/m428.dat"
  if [ "$status" -eq 2 ]; then
    # DISPLAY is set but names no display that answers (m428 said so).
    echo "the window could not open: converting without it"
  elif [ "$status" -ne 0 ]; then
    echo "m428 ended with status $status: the file is unchanged"
    exit "$status"
  else
    window=1
  fi
fi

if [ -n "$window" ]; then
  if cmp -s "$sample" "$work/JWC_TEMP.TXT"; then
    echo "cancelled: the file is unchanged"
    exit 0
  fi
  # The window and line2solid make the same answer: line2solid's summary
  # counts it, once the two are seen to agree byte for byte.
  "$l2s" -v -o "$work/check.txt" "$sample" 2>"$work/summary"
  if cmp -s "$work/check.txt" "$work/JWC_TEMP.TXT"; then
    summary "$work/summary"
  else
    echo "converted: the window wrote its answer"
  fi
  show_answer
else
  echo "no display: running line2solid on a copy of the sample"
  status=0
  (cd "$work" && "$l2s" -v) 2>"$work/summary" || status=$?
  if [ "$status" -ne 0 ]; then
    grep -v '^line2solid: \(read\|took\) ' "$work/summary" >&2 || true
    echo "line2solid failed with status $status: the file is unchanged"
    exit "$status"
  fi
  summary "$work/summary"
  show_answer
fi
