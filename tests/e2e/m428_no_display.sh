#!/usr/bin/env bash
# m428 without a display: it says so in one line on the standard error, exits
# with status 2 and leaves its folder (the exchange file above all) as it was.
# Both ways of having no display: DISPLAY unset, and DISPLAY naming a server
# that is not there.
#
# Usage: m428_no_display.sh M428 FIXTURE
set -euo pipefail

exe=$1 fixture=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$work/app"
cp "$exe" "$work/app/m428"
cp "$fixture" "$work/app/JWC_TEMP.TXT"

# A display number no server listens on: no lock file, no socket.
number=
for _ in $(seq 50); do
  n=$((RANDOM % 30000 + 100))
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    number=$n
    break
  fi
done
[ -n "$number" ] || fail "no unused display number found"

for how in unset absent; do
  status=0
  if [ "$how" = unset ]; then
    (cd "$work/app" && exec env -u DISPLAY ./m428) >"$work/out" 2>"$work/err" || status=$?
    want='m428: cannot open the display (DISPLAY is not set): '
  else
    (cd "$work/app" && DISPLAY=":$number" exec ./m428) >"$work/out" 2>"$work/err" || status=$?
    want="m428: cannot open the display (DISPLAY=:$number): "
  fi
  [ "$status" -eq 2 ] || fail "$how: exit status $status, expected 2; said: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$how: printed on the standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$how: not one line: $(cat "$work/err")"
  grep -qF "$want" "$work/err" || fail "$how: said '$(cat "$work/err")', expected '$want...'"
  cmp -s "$fixture" "$work/app/JWC_TEMP.TXT" || fail "$how: the exchange file changed"
  [ "$(cd "$work/app" && ls -A | sort | tr '\n' ' ')" = "JWC_TEMP.TXT m428 " ] ||
    fail "$how: the folder holds $(ls -A "$work/app")"
  echo "$how: $(cat "$work/err")"
done
echo PASS
