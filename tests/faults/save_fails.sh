#!/usr/bin/env bash
# Saves of line2solid that fail: each must leave the host's bytes in place
# (or create nothing), say so on standard error naming the file, exit with a
# non-zero status and leave no temporary file behind.
#
# Usage: save_fails.sh LINE2SOLID
#
#   file_size_limit  `ulimit -f` below the answer's size
#   no_out_folder    -o into a folder that does not exist
#   no_in_folder     FILE in a folder that does not exist
#   out_is_folder    -o naming a folder
#   readonly_folder  the exchange file's folder not writable (run as an
#                    ordinary user; skipped when there is none to run as)
#   disk_full        a file system with room for the host's file and half
#                    the answer (needs mount; skipped otherwise)
set -euo pipefail

exe=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-savefail.XXXXXX")
chmod 755 "$work"
mounted=
cleanup() {
  if [ -n "$mounted" ]; then umount "$mounted" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
skipped=()
fail() {
  echo "FAIL ($case): $*"
  failures=$((failures + 1))
}

# A host's file of about 1 MB (its answer is larger): 40,000 lines with a
# header of attribute records.
host=$work/host.txt
{
  printf 'lg1 2\r\nly2 1\r\nlc3\r\nlt2\r\nlw1\r\n'
  for i in $(seq 0 39999); do printf '%d 0 %d 100.123456789\r\n' "$i" "$i"; done
} >"$host"
host_size=$(stat -c %s "$host")

# Runs line2solid in folder $1 with the remaining arguments; sets status,
# err (its standard error) and out.
run() {
  local d=$1
  shift
  status=0
  (cd "$d" && "$exe" "$@") >"$work/out" 2>"$work/err" || status=$?
  err=$(cat "$work/err")
  out=$(cat "$work/out")
}

# The folder holds exactly the given names.
holds() {
  local d=$1
  shift
  local have
  have=$(cd "$d" && ls -A | sort | tr '\n' ' ')
  [ "$have" = "${*:+$* }" ] || fail "the folder holds: $have; expected: $*"
}

expect_failure() {  # status wanted, words the message must hold...
  local want=$1
  shift
  [ "$status" -eq "$want" ] || fail "exit status $status, expected $want (stderr: $err)"
  for w in "$@"; do
    grep -qF -- "$w" <<<"$err" || fail "the message lacks '$w': $err"
  done
  [ -z "$out" ] || fail "something on standard output: $out"
  echo "ok ($case): exit $status: $err"
}

# --- a file-size limit -------------------------------------------------------------
case=file_size_limit
d=$work/$case
mkdir "$d"
cp "$host" "$d/JWC_TEMP.TXT"
status=0
# The limit (in blocks of 1024 bytes) lets the host's file be read but not
# the answer be written; line2solid ignores SIGXFSZ, so the write fails.
(ulimit -f $((host_size / 1024)) && cd "$d" && exec "$exe" JWC_TEMP.TXT) >"$work/out" 2>"$work/err" ||
  status=$?
err=$(cat "$work/err")
out=$(cat "$work/out")
expect_failure 3 JWC_TEMP.TXT "keeps its previous bytes"
cmp -s "$host" "$d/JWC_TEMP.TXT" || fail "the exchange file changed"
holds "$d" JWC_TEMP.TXT

# --- -o into a missing folder ---------------------------------------------------------
case=no_out_folder
d=$work/$case
mkdir "$d"
cp "$host" "$d/JWC_TEMP.TXT"
run "$d" -o missing/JWC_TEMP.TXT JWC_TEMP.TXT
expect_failure 3 missing/JWC_TEMP.TXT "Nothing was written"
cmp -s "$host" "$d/JWC_TEMP.TXT" || fail "the input changed"
holds "$d" JWC_TEMP.TXT

# --- FILE in a missing folder -----------------------------------------------------------
case=no_in_folder
d=$work/$case
mkdir "$d"
run "$d" missing/JWC_TEMP.TXT
expect_failure 2 missing/JWC_TEMP.TXT "Nothing was written"
holds "$d"

# --- -o naming a folder ------------------------------------------------------------------
case=out_is_folder
d=$work/$case
mkdir -p "$d/sub"
cp "$host" "$d/JWC_TEMP.TXT"
run "$d" -o sub JWC_TEMP.TXT
expect_failure 3 sub
[ -d "$d/sub" ] && [ -z "$(ls -A "$d/sub")" ] || fail "the folder was touched"
cmp -s "$host" "$d/JWC_TEMP.TXT" || fail "the input changed"
holds "$d" JWC_TEMP.TXT sub

# --- a read-only folder, as an ordinary user -----------------------------------------------
case=readonly_folder
d=$work/$case
mkdir "$d"
cp "$host" "$d/JWC_TEMP.TXT"
as_user=()
if [ "$(id -u)" -ne 0 ]; then
  as_user=(env)
elif command -v setpriv >/dev/null 2>&1; then
  # nobody's ids, without any capability that would ignore the mode.
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all)
fi
if [ ${#as_user[@]} -eq 0 ]; then
  skipped+=("$case: no way to run as an ordinary user")
else
  chmod 555 "$d"
  chmod 644 "$d/JWC_TEMP.TXT"
  # The program itself must be reachable for that user.
  cp "$exe" "$work/line2solid" && chmod 755 "$work/line2solid"
  status=0
  (cd "$d" && exec "${as_user[@]}" "$work/line2solid" JWC_TEMP.TXT) >"$work/out" 2>"$work/err" ||
    status=$?
  err=$(cat "$work/err")
  out=$(cat "$work/out")
  expect_failure 3 JWC_TEMP.TXT "keeps its previous bytes"
  cmp -s "$host" "$d/JWC_TEMP.TXT" || fail "the exchange file changed"
  holds "$d" JWC_TEMP.TXT
  chmod 755 "$d"
fi

# --- a full disk ------------------------------------------------------------------------------
case=disk_full
d=$work/$case
mkdir "$d"
if [ "$(id -u)" -eq 0 ] &&
  mount -t tmpfs -o size=$((host_size * 3 / 2 / 1024 + 8))k tmpfs "$d" 2>/dev/null; then
  mounted=$d
  cp "$host" "$d/JWC_TEMP.TXT"
  run "$d" JWC_TEMP.TXT
  expect_failure 3 JWC_TEMP.TXT "keeps its previous bytes"
  cmp -s "$host" "$d/JWC_TEMP.TXT" || fail "the exchange file changed"
  holds "$d" JWC_TEMP.TXT
  umount "$d"
  mounted=
else
  skipped+=("$case: cannot mount a small file system here")
fi

for s in "${skipped[@]}"; do echo "skipped $s"; done
if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures problems"
  exit 1
fi
echo PASS
