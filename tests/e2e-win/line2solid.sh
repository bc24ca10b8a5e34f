#!/usr/bin/env bash
# line2solid.exe under Wine (ANSI code page 932) against the Linux
# line2solid: on every sample, every fixture and a generated corpus
# (gencorpus.pl: CP932, UTF-8 and UTF-16 drawings, the CP932 characters and
# rows that code page tables disagree on, bytes that do not decode), both
# programs must end with the same exit status and write byte-identical
# answers. A difference is reported with the characters concerned.
# Then the same on an exchange file in a folder whose name holds Japanese
# characters and blanks, given as an argument and as the default file.
#
# Usage: line2solid.sh [--build-win DIR] [--line2solid LINUX_LINE2SOLID]
#                      [--genexchange GENEXCHANGE] [--count N]
# Defaults: build-win and build/cli/line2solid in the source tree, 240
# random drawings. With --genexchange two large drawings (CP932 and UTF-8)
# join the corpus. Exit status 77 (skip) when Wine is missing;
# M428_E2E_KEEP=1 keeps the scratch folder.
name=e2e-win-line2solid
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

build_win=$repo_root/build-win
linux=$repo_root/build/cli/line2solid
genexchange=
count=240
while [ $# -gt 0 ]; do
  case $1 in
    --build-win) build_win=$2; shift 2 ;;
    --line2solid) linux=$2; shift 2 ;;
    --genexchange) genexchange=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    *) fail "unknown argument $1" ;;
  esac
done

need_tools wine wineboot wineserver iconv perl cmp
exe=$build_win/cli/line2solid.exe
[ -f "$exe" ] || fail "no program at $exe (scripts/build-windows.sh builds it)"
[ -x "$linux" ] || fail "no Linux line2solid at $linux"

make_prefix
check_code_page

# --- the corpus ----------------------------------------------------------------------
corpus=$work/corpus
perl "$e2e_dir/gencorpus.pl" "$corpus" "$count" || fail "gencorpus.pl failed"
for f in "$repo_root"/samples/JWC_TEMP.TXT "$repo_root"/samples/*/JWC_TEMP.TXT \
  "$repo_root"/tests/e2e/fixtures/*.TXT "$repo_root"/tests/fixtures/*.TXT; do
  [ -f "$f" ] || continue
  rel=${f#"$repo_root"/}
  cp "$f" "$corpus/${rel//\//_}"
done
if [ -n "$genexchange" ]; then
  "$genexchange" --seed 7 --count 10000 -o "$corpus/big-cp932.TXT" >/dev/null ||
    fail "genexchange failed"
  "$genexchange" --seed 8 --count 10000 --utf8 -o "$corpus/big-utf8.TXT" >/dev/null ||
    fail "genexchange failed"
fi
cp "$exe" "$corpus/line2solid.exe"
mapfile -t files < <(find "$corpus" -maxdepth 1 -name '*.TXT' -printf '%f\n' | LC_ALL=C sort)
log "corpus: ${#files[@]} files"

# --- Linux ---------------------------------------------------------------------------
mkdir "$work/lin" "$corpus/win"
: >"$work/lin.codes"
for f in "${files[@]}"; do
  status=0
  "$linux" -o "$work/lin/$f" "$corpus/$f" >/dev/null 2>&1 || status=$?
  echo "$f $status" >>"$work/lin.codes"
done

# --- Windows: two batch files, one per core, in one Wine prefix ------------------------------
# (The status goes first on the echo line: "name 2>>file" would redirect.)
for part in 0 1; do
  for i in "${!files[@]}"; do
    [ $((i % 2)) -eq "$part" ] || continue
    f=${files[$i]}
    echo "line2solid.exe -o win\\$f $f >nul 2>>err$part.txt"
    echo "echo %ERRORLEVEL% $f>>win$part.codes"
  done | sed '1i @echo off' | sed 's/$/\r/' >"$corpus/run$part.bat"
done
t0=$SECONDS
(cd "$corpus" && w cmd /c run0.bat) >"$work/win0.log" 2>&1 &
batch0=$!
(cd "$corpus" && w cmd /c run1.bat) >"$work/win1.log" 2>&1 || true
wait "$batch0" || true
log "line2solid.exe ran ${#files[@]} times in $((SECONDS - t0)) s"
cat "$corpus"/win[01].codes 2>/dev/null | tr -d '\r' | awk '{ print $2, $1 }' >"$work/win.codes"

# cmd answers 9009 when it could not start the program at all, saying that
# the program "is not recognised as a command". Wine fails about one process
# start in 3,000 that way, with the program in place, the batches run one
# after the other and nothing else writing to the folder (2 of 6,720 starts
# in one measurement); the program never ran, and it ends normally when
# started again. line2solid itself never ends with 9009 (its statuses are 0
# to 3), so such a file, or one with no status, is run once more on its own:
# a start that failed says nothing about the program's answer. Every such
# retry is logged with what cmd said.
retried=0
for f in "${files[@]}"; do
  st=$(awk -v f="$f" '$1 == f { print $2 }' "$work/win.codes")
  if [ -z "$st" ] || [ "$st" = 9009 ]; then
    rm -f "$corpus/win/$f"
    first=${st:-none}
    st=0
    (cd "$corpus" && w line2solid.exe -o "win\\$f" "$f") >/dev/null 2>&1 || st=$?
    log "$f: the program did not start in the batch (status $first); ran it again: status $st"
    log "cmd said: $(grep -v '^line2solid: ' "$corpus"/err[01].txt | tr -d '\r' | head -3 | tr '\n' ' ')"
    awk -v f="$f" '$1 != f' "$work/win.codes" >"$work/win.codes.new"
    echo "$f $st" >>"$work/win.codes.new"
    mv "$work/win.codes.new" "$work/win.codes"
    retried=$((retried + 1))
  fi
done
[ "$retried" -le 5 ] || fail "$retried of ${#files[@]} program starts failed under Wine"

# --- comparison ---------------------------------------------------------------------------
# An answer line by line, each line followed by its bytes beyond ASCII in
# hexadecimal, so that a difference in encoding shows.
show() {
  perl -ne 'chomp; s/\r$//; my @h = map { sprintf("%02X", ord) } grep { ord >= 0x80 } split //;
    print $_, (@h ? "  [" . join(" ", @h) . "]" : ""), "\n"' "$1"
}
report_difference() {
  local f=$1 a=$work/lin/$1 b=$corpus/win/$1
  echo "--- $f: the answers differ"
  echo "    first differing bytes (offset, Linux octal, Windows octal):"
  { cmp -l "$a" "$b" 2>&1 || true; } | head -8 | sed 's/^/      /'
  echo "    differing lines (< Linux, > Windows), with their bytes beyond ASCII:"
  local decode=(iconv -c -f CP932 -t UTF-8)
  [ "$(head -c 3 "$a")" = $'\xEF\xBB\xBF' ] && decode=(cat)
  { diff <(show "$a") <(show "$b") || true; } | head -12 | "${decode[@]}" | sed 's/^/      /'
}

differences=0
compared=0
while read -r f lin_status; do
  win_status=$(awk -v f="$f" '$1 == f { print $2 }' "$work/win.codes")
  compared=$((compared + 1))
  if [ "$win_status" != "$lin_status" ]; then
    echo "--- $f: exit status Linux $lin_status, Windows ${win_status:-(none)}"
    differences=$((differences + 1))
    continue
  fi
  if [ -f "$work/lin/$f" ] || [ -f "$corpus/win/$f" ]; then
    if ! cmp -s "$work/lin/$f" "$corpus/win/$f"; then
      report_difference "$f"
      differences=$((differences + 1))
    fi
  fi
done <"$work/lin.codes"
converted=$(awk '$2 == 0' "$work/lin.codes" | wc -l)
log "compared $compared files ($converted converted, the others refused alike)"
[ "$compared" -ge 200 ] || fail "only $compared files compared"

# --- a folder with Japanese characters and blanks in its name -------------------------------
jp="$work/図面 データ (第2版)"
mkdir -p "$jp"
cp "$repo_root/samples/JWC_TEMP.TXT" "$jp/JWC_TEMP.TXT"
"$linux" -o "$work/jp.expected" "$jp/JWC_TEMP.TXT" >/dev/null 2>&1 ||
  fail "the Linux line2solid failed on the sample"
cp "$jp/JWC_TEMP.TXT" "$jp/コピー 1.TXT"
jp_failed=0
status=0
(cd "$work" && w "$exe" "図面 データ (第2版)/コピー 1.TXT") >"$work/jp1.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$jp/コピー 1.TXT" "$work/jp.expected"; then
  echo "--- a Japanese file name as the argument: status $status"
  sed 's/^/      /' "$work/jp1.log"
  jp_failed=1
fi
status=0
(cd "$jp" && w "$exe") >"$work/jp2.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$jp/JWC_TEMP.TXT" "$work/jp.expected"; then
  echo "--- JWC_TEMP.TXT in the current folder, a Japanese folder name: status $status"
  sed 's/^/      /' "$work/jp2.log"
  jp_failed=1
fi

# --- a full disk ------------------------------------------------------------------------------
# Every write into the answer's temporary file fails as on a full disk (the
# save hook, M428_SAVEHOOK, acts on Wine's own writes): the program says so
# naming the file and ends with status 3; the exchange file keeps the host's
# bytes and no temporary file stays behind.
[ -f "${M428_SAVEHOOK:-}" ] || fail "no save hook library (M428_SAVEHOOK)"
full=$work/full
mkdir -p "$full"
cp "$repo_root/samples/JWC_TEMP.TXT" "$full/JWC_TEMP.TXT"
full_failed=0
status=0
(cd "$full" && LD_PRELOAD=$M428_SAVEHOOK M428_FAIL_WRITE=1 w "$exe") >"$work/full.log" 2>&1 ||
  status=$?
message=$(tr -d '\r' <"$work/full.log")
problems=()
[ "$status" -eq 3 ] || problems+=("exit status $status, expected 3")
grep -qF JWC_TEMP.TXT <<<"$message" || problems+=("the message names no file")
grep -qF "keeps its previous bytes" <<<"$message" || problems+=("the message does not say the file is kept")
cmp -s "$full/JWC_TEMP.TXT" "$repo_root/samples/JWC_TEMP.TXT" || problems+=("the exchange file changed")
[ "$(ls -A "$full")" = JWC_TEMP.TXT ] || problems+=("the folder holds: $(ls -A "$full" | tr '\n' ' ')")
if [ ${#problems[@]} -gt 0 ]; then
  echo "--- a full disk: ${problems[*]}"
  sed 's/^/      /' "$work/full.log"
  full_failed=1
else
  log "a full disk: exit 3: $message"
fi

if [ "$differences" -ne 0 ] || [ "$jp_failed" -ne 0 ] || [ "$full_failed" -ne 0 ]; then
  fail "$differences of $compared corpus files differ between Windows and Linux; Japanese paths: $([ "$jp_failed" -eq 0 ] && echo ok || echo failed); a full disk: $([ "$full_failed" -eq 0 ] && echo ok || echo failed)"
fi
echo "$((compared + 3)) passed, 0 failed"
