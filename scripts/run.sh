#!/usr/bin/env bash
# Sets up, builds and runs the tool on the bundled sample exchange file.
# With a display: the window tool m428 in a scratch folder holding a copy of
# the sample (press OK to convert, Cancel to leave the file as it was; the
# answer is printed afterwards). Without one: line2solid on a copy of the
# sample, printing the answer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh
build=${M428_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target m428 line2solid

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-demo.XXXXXX")
cp samples/JWC_TEMP.TXT "$work/JWC_TEMP.TXT"
show_answer() {
  echo "--- $work/JWC_TEMP.TXT (CP932 shown as UTF-8) ---"
  iconv -f CP932 -t UTF-8 "$work/JWC_TEMP.TXT" | tr -d '\r'
}

if [ -n "${DISPLAY:-}" ] && [ -x "$build/tool/m428" ]; then
  cp "$build/tool/m428" "$work/m428"
  echo "m428: window open on $work (OK converts, Cancel leaves the file as it was)"
  "$work/m428"
  show_answer
else
  echo "No display: running line2solid on a copy of the sample in $work"
  status=0
  "$build/cli/line2solid" "$work/JWC_TEMP.TXT" || status=$?
  echo "line2solid exit status: $status"
  show_answer
fi
