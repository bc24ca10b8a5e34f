#!/usr/bin/env bash
# Hostile exchange files end to end through line2solid. For each row: the
# exit status, a word of the message, and for an answer: check_answer says
# every entity the tool held came back (no writer rule aside), and the number
# of entity records in the answer is the number the row states, so that an
# entity lost while reading is caught too. A file that is not answered must
# keep its bytes.
#
# Usage: hostile_cli.sh LINE2SOLID CHECK_ANSWER
#
# Entities of the host's file that no answer carries, by rule:
#   - all of them when the file does not decode (nothing is written);
#   - those after a NUL, which ends the text;
#   - the bare line after "msg" when no "cs" completes the dimension;
#   - blocks, and degenerate entities (zero length, radius or direction,
#     blank text, coinciding corners).
set -euo pipefail

exe=$(realpath "$1") check=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL ($name): $*"
  failures=$((failures + 1))
}

repeat() {  # text count
  local s=$1 n=$2
  head -c "$((${#s} * n))" < <(yes "$s" | tr -d '\n')
}

# --- the inputs -------------------------------------------------------------------------
gen_invalid_cp932() { printf '0 0 1 0\r\n\x81\x20\r\n'; }
gen_invalid_utf8() { printf '\xef\xbb\xbf0 0 1 0\r\n\xc3\x28\r\n'; }
gen_utf16_odd() { printf '\xff\xfe0\x00 \x000\x00 \x001\x00 \x000\x00\r\x00\n\x00x'; }
gen_lone_surrogate() { printf '\xff\xfe0\x00 \x000\x00 \x001\x00 \x00\x00\xd8\r\x00\n\x00'; }
gen_nul_middle() { printf '0 0 1 0\r\n\x000 0 2 0\r\n0 0 3 0\r\n'; }
gen_line_50mb() {
  printf 'lc3\r\nch 0 0 1 0 "'
  head -c $((50 << 20)) /dev/zero | tr '\0' a
  printf '\r\n0 0 1 1\r\n'
}
gen_number_50mb() {
  printf '0 0 2 '
  head -c $((50 << 20)) /dev/zero | tr '\0' 7
  printf '\r\n'
}
gen_fields_100k() {
  printf '0 0 1 0'
  repeat ' 0' 99996
  printf '\r\nlgn'
  repeat ' w' 100000
  printf '\r\n0 0 2 0\r\n'
}
gen_hrgb_10k() {
  printf 'hrgb'
  seq -s ' ' 1 10000 | sed 's/^/ /' | tr -d '\n'
  printf '\r\n0 0 1 0\r\n'
}
gen_numbers() {
  printf '1e999 0 5 0\r\nlc$FFFFFFFFF\r\n0 0 1 1\r\nlc-2147483649\r\n0 0 2 2\r\n'
  # A radius of -2147483649 is a real number: negative, so the circle is
  # degenerate and not answered.
  printf 'lc2147483647\r\n0 0 3 3\r\nci 0 0 -2147483649\r\nci 1e-999 0 1\r\n'
}
gen_layer_digits() { printf 'lgZ 3\r\nlyZ 1\r\n0 0 1 0\r\nlg\r\nly!\r\n0 0 2 0\r\n'; }
gen_points() { printf 'hp0 1 2\r\nhp100 1 2\r\nhp-5 1 2\r\nhhp100\r\n0 0 1 0\r\n'; }
gen_msg_without_cs() { printf 'msg\r\n0 0 100 0\r\nci 0 0 5\r\n0 0 1 1\r\nmsg\r\n5 5 6 6\r\n'; }
gen_pl_without_hash() { printf 'pl\r\n0 0 1 0\r\n1 0 1 1\r\nz1\r\n1 1 0 1\r\n'; }
gen_utf16_japanese() {
  # 線 U+7DDA in a layer name and a text: CP932 holds it, the answer keeps it.
  printf '\xff\xfel\x00y\x00n\x00\xda\x7d\r\x00\n\x00'
  printf 'c\x00h\x00 \x000\x00 \x000\x00 \x001\x00 \x000\x00 \x00"\x00\xda\x7d\r\x00\n\x00'
  printf '0\x00 \x000\x00 \x001\x00 \x001\x00'
}
gen_utf16_beyond_cp932() {
  # 線 U+7DDA, 𠀋 U+2000B (a surrogate pair), in a text and a layer name:
  # CP932 has no code for U+2000B, so the answer would change the text.
  printf '\xff\xfel\x00y\x00n\x00\xda\x7d\r\x00\n\x00'
  printf 'c\x00h\x00 \x000\x00 \x000\x00 \x001\x00 \x000\x00 \x00"\x00\xda\x7d\x40\xd8\x0b\xdc\r\x00\n\x00'
  printf '0\x00 \x000\x00 \x001\x00 \x001\x00'
}
gen_degenerate_only() { printf 'BL 0 0 name\r\n0 0 0 0\r\nci 0 0 0\r\n'; }
gen_no_lines() { printf 'ci 0 0 5\r\nmsg\r\n0 0 1 0\r\n'; }
gen_quotes_everywhere() {
  printf 'cn"$a "b" = c\r\nch 0 0 1 0 "t "x" = y\r\n"0 0 1 0\r\n=0 0 1 0\r\n0 0 1 0 "\r\n0 0 2 0\r\n'
}

# name  generator  exit  entities-in-answer (- when nothing is written)  message word
rows=(
  "invalid_cp932       gen_invalid_cp932       2 - CP932"
  "invalid_utf8        gen_invalid_utf8        2 - UTF-8"
  "utf16_odd_length    gen_utf16_odd           2 - odd"
  "lone_surrogate      gen_lone_surrogate      2 - surrogate"
  "nul_in_the_middle   gen_nul_middle          0 1 -"
  "line_of_50mb        gen_line_50mb           0 2 -"
  "number_of_50mb      gen_number_50mb         0 1 -"
  "fields_100000       gen_fields_100k         0 1 -"
  "hrgb_10000          gen_hrgb_10k            0 1 -"
  "numbers_out_of_range gen_numbers            0 5 -"
  "layer_digits        gen_layer_digits        0 2 -"
  "indicated_points    gen_points              0 1 -"
  "msg_without_cs      gen_msg_without_cs      0 2 -"
  "pl_without_hash     gen_pl_without_hash     0 3 -"
  "utf16_japanese      gen_utf16_japanese      0 2 -"
  "utf16_beyond_cp932  gen_utf16_beyond_cp932  3 - U+2000B of a text (line 7 of the answer) has no code in CP932"
  "degenerate_only     gen_degenerate_only     0 0 -"
  "no_lines            gen_no_lines            1 - 線は選択されていません"
  "quotes_everywhere   gen_quotes_everywhere   0 2 -"
)

entity_records() {  # entity records in an answer: one keyword record per entity
  LC_ALL=C grep -a -c -E '^(\xef\xbb\xbf)?(sl|sc|se|so|sg|ci|pt|ch|cv|cs|cr|co|cp|ct|ck|cz|c2) ' "$1" || true
}

for row in "${rows[@]}"; do
  read -r name gen want_status want_count word <<<"$row"
  d=$work/$name
  mkdir "$d"
  "$gen" >"$d/host.txt"
  cp "$d/host.txt" "$d/JWC_TEMP.TXT"
  status=0
  (cd "$d" && exec "$exe" JWC_TEMP.TXT) >"$d/out" 2>"$d/err" || status=$?
  msg=$(cat "$d/err")
  if [ "$status" -ge 128 ]; then
    fail "line2solid died with signal $((status - 128)): $msg"
    continue
  fi
  [ "$status" -eq "$want_status" ] || fail "exit status $status, expected $want_status: $msg"
  if [ "$word" != - ]; then
    grep -qF -- "$word" <<<"$msg" || fail "the message lacks '$word': $msg"
  fi
  if [ "$want_count" = - ]; then
    cmp -s "$d/host.txt" "$d/JWC_TEMP.TXT" || fail "the exchange file changed without an answer"
    echo "ok ($name): exit $status, file kept: ${msg:0:160}"
  else
    [ "$status" -eq 0 ] || continue
    head -c 2 "$d/JWC_TEMP.TXT" | grep -q hd ||
      head -c 5 "$d/JWC_TEMP.TXT" | grep -q $'\xef\xbb\xbfhd' || fail "the answer does not begin with hd"
    result=$("$check" "$d/host.txt" "$d/JWC_TEMP.TXT") || fail "$result"
    count=$(entity_records "$d/JWC_TEMP.TXT")
    [ "$count" = "$want_count" ] || fail "$count entity records in the answer, expected $want_count"
    echo "ok ($name): $count entities answered; $result"
  fi
  [ -z "$(cd "$d" && ls -A | grep -vx -e host.txt -e JWC_TEMP.TXT -e out -e err)" ] ||
    fail "files left behind: $(ls -A "$d")"
  rm -rf "$d"
done

# --- something other than a file under the exchange file's name ------------------------
# Refused at once with a clear message: no wait for a writer, no endless read.
for name in fifo link_to_dev_zero folder; do
  d=$work/$name
  mkdir "$d"
  case $name in
    fifo) mkfifo "$d/JWC_TEMP.TXT" ;;
    link_to_dev_zero) ln -s /dev/zero "$d/JWC_TEMP.TXT" ;;
    folder) mkdir "$d/JWC_TEMP.TXT" ;;
  esac
  status=0
  # The limit only turns a hang into a failure; the refusal is immediate.
  (cd "$d" && exec timeout "${M428_WAIT_LIMIT:-180}" "$exe" JWC_TEMP.TXT) >"$d/out" 2>"$d/err" || status=$?
  msg=$(cat "$d/err")
  [ "$status" -eq 2 ] || fail "exit status $status, expected 2: $msg"
  grep -qF JWC_TEMP.TXT <<<"$msg" || fail "the message does not name the file: $msg"
  [ "$name" != folder ] || grep -qF "names a folder" <<<"$msg" ||
    fail "the message does not say it is a folder: $msg"
  [ "$(cd "$d" && ls -A | sort | tr '\n' ' ')" = "JWC_TEMP.TXT err out " ] ||
    fail "files appeared: $(ls -A "$d")"
  echo "ok ($name): exit $status: $msg"
  rm -rf "$d"
done

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures problems"
  exit 1
fi
echo PASS
