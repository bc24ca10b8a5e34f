#!/usr/bin/env bash
# The examples of the authors' guides, the same tool in C, C# and Python,
# give the same answers and exit statuses: each runs on its own copy of
# every input, as the host starts a tool (the exchange file rewritten in
# place), and the copies must end byte-identical.
#   run.sh BUILT LIBRARY C_EXAMPLES
# BUILT: the .NET binding (tests/dotnet/build_twice.sh); C_EXAMPLES: the
# folder of the built C examples (examples/c).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$repo/tests/dotnet/mono.sh"
need_mono
built=$1 lib=$(realpath "$2") cdir=$(realpath "$3")
py=/usr/bin/python3
[ -x "$py" ] || { echo "SKIP: no /usr/bin/python3 (scripts/setup.sh installs it)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
dotnet_folder "$work/dotnet" "$built" "$lib"

# The tools: one line each, "C C# Python" file names. Each takes FILE as its
# first argument here.
tools=(
  "mark_midpoints MarkMidpoints mark_midpoints.py"
  "move_texts MoveTexts move_texts.py"
)
# The inputs, with the exit status every tool must give on them: 0 when it
# answers (the file then changes), else the file must keep its bytes.
inputs=(
  "samples/JWC_TEMP.TXT 0 0"
  "samples/utf8/JWC_TEMP.TXT 0 0"
  "samples/no_lines/JWC_TEMP.TXT 1 0"
  "missing 2 2"
)

status=0
fail() { echo "FAIL $*"; status=1; }
for tool in "${tools[@]}"; do
  read -r c cs pyfile <<<"$tool"
  dotnet_compile "$work/dotnet/$cs.exe" "$repo/examples/dotnet/$cs.cs"
  n=0
  for input in "${inputs[@]}"; do
    read -r rel want_mark want_move <<<"$input"
    want=$want_mark
    [ "$c" = move_texts ] && want=$want_move
    n=$((n + 1))
    for lang in c cs py; do
      f="$work/$c-$n-$lang.txt"
      [ "$rel" = missing ] || cp "$repo/$rel" "$f"
      s=0
      case $lang in
        c) "$cdir/$c" "$f" >/dev/null 2>&1 || s=$? ;;
        cs) mono "$work/dotnet/$cs.exe" "$f" >/dev/null 2>&1 || s=$? ;;
        py) PYTHONPATH="$repo/python" M428_EXCHANGE_LIBRARY="$lib" \
              "$py" "$repo/examples/python/$pyfile" "$f" >/dev/null 2>&1 || s=$? ;;
      esac
      if [ "$s" != "$want" ]; then
        fail "$c ($lang) on $rel: exit status $s, expected $want"
      elif [ "$rel" != missing ]; then
        if [ "$s" = 0 ] && cmp -s "$repo/$rel" "$f"; then
          fail "$c ($lang) on $rel: the file did not change"
        elif [ "$s" != 0 ] && ! cmp -s "$repo/$rel" "$f"; then
          fail "$c ($lang) on $rel: the file changed, though nothing was to be written"
        fi
      fi
    done
    if [ "$rel" != missing ]; then
      for lang in cs py; do
        if ! cmp -s "$work/$c-$n-c.txt" "$work/$c-$n-$lang.txt"; then
          fail "$c on $rel: the $lang answer differs from the C one:" \
            "$(cmp "$work/$c-$n-c.txt" "$work/$c-$n-$lang.txt" 2>&1 | head -1)"
        fi
      done
    fi
    echo "done $c on $rel (exit status $want)"
  done
done
# Started without FILE, as the CAD starts it, the first tool answers the
# JWC_TEMP.TXT beside itself, not one in the current folder (a folder with a
# Japanese name, which must reach the library in UTF-8).
reference="$work/mark_midpoints-1-c.txt"
for lang in c cs py; do
  dir="$work/ツール $lang"
  mkdir -p "$dir"
  cp "$repo/samples/JWC_TEMP.TXT" "$dir/JWC_TEMP.TXT"
  s=0
  case $lang in
    c) cp "$cdir/mark_midpoints" "$dir/"
       (cd "$work" && "$dir/mark_midpoints") >/dev/null 2>&1 || s=$? ;;
    cs) cp "$work/dotnet"/* "$dir/"
        (cd "$work" && mono "$dir/MarkMidpoints.exe") >/dev/null 2>&1 || s=$? ;;
    py) cp "$repo/examples/python/mark_midpoints.py" "$dir/"
        (cd "$work" && PYTHONPATH="$repo/python" M428_EXCHANGE_LIBRARY="$lib" \
           "$py" "$dir/mark_midpoints.py") >/dev/null 2>&1 || s=$? ;;
  esac
  if [ "$s" != 0 ] || ! cmp -s "$reference" "$dir/JWC_TEMP.TXT"; then
    fail "mark_midpoints ($lang) without FILE: exit status $s; the file beside it is not the answer"
  else
    echo "done mark_midpoints ($lang) without FILE: the file beside it answered"
  fi
done
exit $status
