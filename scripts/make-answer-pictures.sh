#!/usr/bin/env bash
# Draws, with the viewer m428-view, what the documentation shows of answers:
#   before-after.svg           the bundled sample and line2solid's answer
#                              (the README's picture)
#   guide-add_circles.svg      the sample and the answers of the authors'
#   guide-mark_midpoints.svg   guides' three tools (examples/c), as the
#   guide-move_texts.svg       guides' testing chapter shows them
# Each picture shows the selection, the drawing after the answer and what
# the answer kept, changed, added and dropped.
#
# Usage: scripts/make-answer-pictures.sh BUILD OUTDIR
#   BUILD   a build folder holding view/m428-view, cli/line2solid and the C
#           examples (capi/add_circles, capi/mark_midpoints, capi/move_texts)
#   OUTDIR  where the pictures go (scripts/make-pictures.sh: docs/images;
#           the test doc_pictures: a scratch folder, compared with
#           docs/images)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: make-answer-pictures.sh BUILD OUTDIR" >&2; exit 2; }
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
for p in view/m428-view cli/line2solid capi/add_circles capi/mark_midpoints capi/move_texts; do
  [ -x "$build/$p" ] || { echo "make-answer-pictures: $build/$p is not built" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-answer-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The files keep the host's name in both folders, so that the legend of
# every picture reads the same whichever machine drew it.
mkdir -p "$work/selection" "$work/answer"
cp samples/JWC_TEMP.TXT "$work/selection/JWC_TEMP.TXT"

draw() {  # NAME: the answer in $work/answer/JWC_TEMP.TXT, drawn beside the selection
  "$build/view/m428-view" -o "$out/$1.svg" "$work/selection/JWC_TEMP.TXT" \
    "$work/answer/JWC_TEMP.TXT"
  echo "make-answer-pictures: $out/$1.svg ($(stat -c %s "$out/$1.svg") bytes)"
}

"$build/cli/line2solid" -o "$work/answer/JWC_TEMP.TXT" "$work/selection/JWC_TEMP.TXT" >/dev/null
draw before-after
for tool in add_circles mark_midpoints move_texts; do
  cp samples/JWC_TEMP.TXT "$work/answer/JWC_TEMP.TXT"
  "$build/capi/$tool" "$work/answer/JWC_TEMP.TXT" >/dev/null
  draw "guide-$tool"
done
