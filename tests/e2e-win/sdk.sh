#!/usr/bin/env bash
# The SDK zip as a tool author gets it, under Wine in a fresh prefix set up
# like a Japanese system (lib.sh):
#
#   contents   the zip holds one folder m428-exchange-sdk-VERSION with the
#              files the SDK promises, and the sources of the examples (C,
#              .NET, Python), of the .NET binding and the samples as the
#              tree has them; SHA256SUMS names every
#              other file and its sums hold; the texts for people end their
#              lines in CR LF, the Japanese ones start with the UTF-8 mark;
#              the header and the .def are the tree's; the DLL is 64-bit,
#              needs only Windows' DLLs and exports the .def's names; both
#              import libraries name every export of m428_exchange.dll; the
#              wheel inside is the one beside the zip, the DLL inside it the
#              zip's own; the generator is a 64-bit program that needs only
#              Windows' DLLs; README.txt names every sample and tells how to
#              run every example (its program or its source), and every
#              file it names is in the zip or made by a command it shows
#   example    unpacked into a folder whose name holds Japanese characters
#              and blanks, bin/add_circles.exe run on each sample beside it,
#              named by its whole Windows path (Japanese included), leaves
#              the answer and prints the line the Linux build of the same
#              example does, byte for byte
#   build      the example built from the unpacked SDK alone with mingw-w64,
#              once through each import library, answers the same (the
#              sample named by its bare name)
#   generator  bin/genexchange.exe writes the same bytes as the Linux
#              generator, in CP932 and in UTF-8, and bin/add_circles.exe
#              answers on its file as the Linux example does
#
# Usage: sdk.sh --dist DIR --add-circles LINUX_ADD_CIRCLES
#               [--genexchange LINUX_GENEXCHANGE] [CASE ...]
#   DIR holds the zip and the wheels (scripts/package-sdk.sh's dist/); the
#   case generator needs --genexchange.
# Exit status 77 (skip) when Wine or the zip is missing; M428_E2E_KEEP=1
# keeps the scratch folder.
name=e2e-win-sdk
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dist=
linux=
linux_gen=
cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --dist) dist=$2; shift 2 ;;
    --add-circles) linux=$2; shift 2 ;;
    --genexchange) linux_gen=$2; shift 2 ;;
    -*) fail "unknown option $1" ;;
    *) cases+=("$1"); shift ;;
  esac
done
[ ${#cases[@]} -gt 0 ] || cases=(contents example build generator)

need_tools wine wineboot wineserver unzip sha256sum x86_64-w64-mingw32-objdump \
  x86_64-w64-mingw32-nm x86_64-w64-mingw32-gcc-posix
zip=$(find "$dist" -maxdepth 1 -name 'm428-exchange-sdk-*-win64.zip' 2>/dev/null | head -1)
# No zip: the test that makes it was skipped or failed, and says so itself.
[ -f "$zip" ] || skip "no SDK zip in '$dist' (scripts/package-sdk.sh makes it)"
[ -x "$linux" ] || fail "no Linux add_circles at '$linux' (the answers are compared with its own)"
version=$(basename "$zip" | sed -n 's/^m428-exchange-sdk-\([0-9.]*\)-win64\.zip$/\1/p')
top=m428-exchange-sdk-$version
wheel=m428-$version-py3-none-win_amd64.whl
bom=$'\xEF\xBB\xBF'
samples=(JWC_TEMP.TXT utf8/JWC_TEMP.TXT no_lines/JWC_TEMP.TXT)
# What the zip carries from the tree as the tree has it.
tree_folders=(examples/c bindings/dotnet examples/dotnet examples/python samples)

case_name=
case_fail() {
  echo "FAIL ($name: $case_name): $*"
  exit 1
}

# Unpacks the zip into a new folder of the given name; sdk is the SDK's folder.
unpack() {
  mkdir -p "$1"
  unzip -q "$zip" -d "$1" || case_fail "unzip failed"
  sdk=$1/$top
}

# The names an import library gives the DLL's functions (__imp_NAME), sorted.
imported_names() {
  x86_64-w64-mingw32-nm -g "$1" | sed -n 's/.* __imp_\(m428_[a-z0-9_]*\)$/\1/p' | LC_ALL=C sort -u
}

case_contents() {
  local listing f fixed=(README.txt LICENSE.txt NOTICES.txt bin/m428_exchange.dll
    bin/add_circles.exe bin/M428.Exchange.dll bin/LineToSolid.exe bin/genexchange.exe
    include/m428_exchange.h
    lib/m428_exchange.lib lib/libm428_exchange.dll.a lib/m428_exchange.def "python/$wheel"
    docs/guide-ja.md docs/guide-en.md SHA256SUMS)
  listing=$(unzip -Z1 "$zip")
  grep -qv "^$top/" <<<"$listing" && case_fail "the zip holds files outside $top/"
  for f in "${fixed[@]}"; do
    grep -qxF "$top/$f" <<<"$listing" || case_fail "the zip has no $top/$f"
  done
  # Everything else is a source or a sample of the tree, as the tree has
  # it; every source of the examples and the binding, and every sample, is
  # there.
  local others tracked
  others=$(sed "s|^$top/||" <<<"$listing" | grep -vxF -f <(printf '%s\n' "${fixed[@]}") | LC_ALL=C sort)
  tracked=$(git -C "$repo_root" -c safe.directory='*' ls-files -- "${tree_folders[@]}" |
    grep -v '\.sh$' | LC_ALL=C sort)
  [ "$others" = "$tracked" ] || {
    diff <(echo "$tracked") <(echo "$others") | sed 's/^/    /'
    case_fail "the sources in the zip are not those of ${tree_folders[*]}"
  }
  for f in examples/c/add_circles.c examples/python/add_circles.py "${samples[@]/#/samples/}"; do
    grep -qxF "$f" <<<"$others" || case_fail "the zip has no $f"
  done
  unpack "$work/contents"
  for f in $others include/m428_exchange.h; do
    local src=$f
    [ "$f" = include/m428_exchange.h ] && src=capi/m428_exchange.h
    cmp -s "$sdk/$f" "$repo_root/$src" || case_fail "$f differs from the tree's $src"
  done
  cmp -s "$sdk/lib/m428_exchange.def" "$repo_root/capi/m428_exchange.def" ||
    case_fail "lib/m428_exchange.def differs from the tree's"

  # SHA256SUMS: every other file, and the sums hold.
  [ "$(awk '{ print $2 }' "$sdk/SHA256SUMS" | LC_ALL=C sort)" = \
    "$(sed "s|^$top/||" <<<"$listing" | grep -vx SHA256SUMS | LC_ALL=C sort)" ] ||
    case_fail "SHA256SUMS does not name exactly the other files of the zip"
  (cd "$sdk" && sha256sum --quiet -c SHA256SUMS) || case_fail "SHA256SUMS does not match the files"

  # Texts for people: CR LF; the Japanese ones with the UTF-8 mark, and the
  # guide the tree's.
  for f in README.txt LICENSE.txt NOTICES.txt docs/guide-ja.md docs/guide-en.md; do
    [ "$(grep -c $'\r$' "$sdk/$f")" -eq "$(wc -l <"$sdk/$f")" ] ||
      case_fail "$f has lines that do not end in CR LF"
  done
  for f in README.txt docs/guide-ja.md; do
    [ "$(head -c 3 "$sdk/$f")" = "$bom" ] || case_fail "$f does not start with the UTF-8 mark"
    iconv -f UTF-8 -t UTF-16LE "$sdk/$f" >/dev/null 2>&1 || case_fail "$f is not valid UTF-8"
  done
  tail -c +4 "$sdk/docs/guide-ja.md" | tr -d '\r' | cmp -s - "$repo_root/docs/guide-ja.md" ||
    case_fail "docs/guide-ja.md is not the tree's guide"
  grep -q "$version" "$sdk/README.txt" || case_fail "README.txt does not name the version $version"

  # The DLL and its import libraries.
  x86_64-w64-mingw32-objdump -f "$sdk/bin/m428_exchange.dll" | grep -q 'file format pei-x86-64' ||
    case_fail "bin/m428_exchange.dll is not a 64-bit Windows DLL"
  check_dll "$sdk/bin/m428_exchange.dll"
  for f in lib/m428_exchange.lib lib/libm428_exchange.dll.a; do
    [ "$(imported_names "$sdk/$f")" = "$(def_names)" ] ||
      case_fail "$f does not name exactly the .def's functions"
    grep -qa 'm428_exchange\.dll' "$sdk/$f" || case_fail "$f does not name m428_exchange.dll"
  done

  # The generator: a 64-bit Windows program on Windows' own DLLs.
  x86_64-w64-mingw32-objdump -f "$sdk/bin/genexchange.exe" | grep -q 'file format pei-x86-64' ||
    case_fail "bin/genexchange.exe is not a 64-bit Windows program"
  for f in $(x86_64-w64-mingw32-objdump -p "$sdk/bin/genexchange.exe" | awk '/DLL Name:/ { print tolower($3) }'); do
    case $f in
      kernel32.dll | msvcrt.dll | api-ms-win-*) ;;
      *) case_fail "bin/genexchange.exe needs $f" ;;
    esac
  done

  readme_tells "$sdk/README.txt" "$listing" "$others"

  # The wheel: the one beside the zip, holding the zip's DLL.
  cmp -s "$sdk/python/$wheel" "$dist/$wheel" || case_fail "python/$wheel is not the wheel beside the zip"
  unzip -p "$sdk/python/$wheel" m428/m428_exchange.dll | cmp -s - "$sdk/bin/m428_exchange.dll" ||
    case_fail "the wheel's DLL is not bin/m428_exchange.dll"
}

# README.txt tells how to try what the zip holds: it names every sample,
# and every example by its program in bin\ or by its source; every file or
# folder of the SDK that it names is in the zip, or the output of a command
# it shows (-o FILE, /out:FILE).
readme_tells() {  # README LISTING OTHERS
  local readme=$1 listing=$2 others=$3 f stem program named made path
  for f in $(grep '^samples/' <<<"$others"); do
    grep -qF "${f//\//\\}" "$readme" || case_fail "README.txt does not name ${f//\//\\}"
  done
  for f in $(grep -E '^examples/(c|dotnet|python)/' <<<"$others"); do
    program=${f//\//\\}  # a script runs from its source
    case $f in
      examples/c/* | examples/dotnet/*) stem=$(basename "${f%.*}") program="bin\\$stem.exe" ;;
    esac
    grep -qF -e "${f//\//\\}" -e "$program" "$readme" ||
      case_fail "README.txt does not tell how to try $f: it does not name $program"
  done
  made=$(tr -d '\r' <"$readme" | grep -oE '(-o |/out:)[^ ]+' | sed -E 's#^(-o |/out:)##; s#\\#/#g')
  named=$(grep -oE '(^|[ (:])(bin|include|lib|samples|examples|bindings|python|docs)\\[A-Za-z0-9_.+@\-]*' "$readme" |
    sed -E 's#^[ (:]##; s#\\#/#g; s#[.]$##; s#/$##' | LC_ALL=C sort -u)
  for path in $named; do
    grep -qxF "$path" <<<"$made" && continue
    grep -qE "^$top/${path//./[.]}(/|\$)" <<<"$listing" ||
      case_fail "README.txt names ${path//\//\\}, which is not in the zip"
  done
}

# Runs the program PROGRAM of the folder BIN on each sample, in that
# folder, and compares the answer, the printed line and the status with
# the Linux example's. NAMING: how the program is told the file, by its
# bare name or by its whole Windows path.
same_answers() {  # BIN PROGRAM bare|whole
  local bin=$1 program=$2 file=JWC_TEMP.TXT s i=0 expected_status status
  if [ "$3" = whole ]; then
    file=$(w winepath -w "$bin/JWC_TEMP.TXT" | tr -d '\r')
  fi
  for s in "${samples[@]}"; do
    i=$((i + 1))
    cp "$repo_root/samples/$s" "$work/linux-$i.txt"
    expected_status=0
    "$linux" "$work/linux-$i.txt" >"$work/linux-$i.out" 2>&1 || expected_status=$?
    cp "$repo_root/samples/$s" "$bin/JWC_TEMP.TXT"
    status=0
    (cd "$bin" && w "$program" "$file") >"$work/win-$i.raw" 2>&1 || status=$?
    tr -d '\r' <"$work/win-$i.raw" >"$work/win-$i.out"
    [ "$status" = "$expected_status" ] ||
      case_fail "$program on samples/$s ended with $status, the Linux example with $expected_status: $(cat "$work/win-$i.out")"
    cmp -s "$work/win-$i.out" "$work/linux-$i.out" ||
      case_fail "$program on samples/$s printed '$(cat "$work/win-$i.out")', the Linux example '$(cat "$work/linux-$i.out")'"
    cmp -s "$bin/JWC_TEMP.TXT" "$work/linux-$i.txt" ||
      case_fail "$program's answer on samples/$s differs from the Linux example's"
    log "  samples/$s: $(cat "$work/win-$i.out")"
  done
}

case_example() {
  unpack "$work/ツール開発/m428 SDK (展開先)"
  same_answers "$sdk/bin" add_circles.exe whole
}

case_build() {
  unpack "$work/自作ツール/SDK"
  local lib
  for lib in "-L lib -lm428_exchange" lib/m428_exchange.lib; do
    # shellcheck disable=SC2086  # the linker's words
    (cd "$sdk" && x86_64-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -I include \
      examples/c/add_circles.c $lib -o bin/mine.exe) >"$work/build.log" 2>&1 ||
      case_fail "the example does not build with '$lib': $(cat "$work/build.log")"
    only_system_and_ours "$sdk/bin/mine.exe"
    log " linked with $lib"
    same_answers "$sdk/bin" mine.exe bare
  done
}

# bin/genexchange.exe writes what the Linux generator writes, and the
# example answers on it as the Linux one does.
case_generator() {
  [ -x "$linux_gen" ] || case_fail "no Linux genexchange at '$linux_gen' (give --genexchange)"
  unpack "$work/generator"
  local bin=$sdk/bin enc args out
  for enc in cp932 utf8; do
    args=(--seed 7 --count 2000)
    [ $enc = utf8 ] && args+=(--utf8)
    "$linux_gen" "${args[@]}" -o "$work/gen-linux-$enc.txt" || case_fail "the Linux genexchange failed"
    (cd "$bin" && w genexchange.exe "${args[@]}" -o "gen-$enc.txt") >"$work/gen.log" 2>&1 ||
      case_fail "genexchange.exe ${args[*]} failed: $(cat "$work/gen.log")"
    cmp -s "$bin/gen-$enc.txt" "$work/gen-linux-$enc.txt" ||
      case_fail "genexchange.exe ${args[*]} wrote other bytes than the Linux generator"
    log "  genexchange ${args[*]}: $(stat -c %s "$bin/gen-$enc.txt") bytes, as on Linux"
  done
  cp "$work/gen-linux-cp932.txt" "$work/gen-answer-linux.txt"
  "$linux" "$work/gen-answer-linux.txt" >"$work/gen-linux.out" 2>&1 || case_fail "the Linux example failed"
  cp "$bin/gen-cp932.txt" "$bin/JWC_TEMP.TXT"
  (cd "$bin" && w add_circles.exe JWC_TEMP.TXT) >"$work/gen-win.raw" 2>&1 ||
    case_fail "add_circles.exe on the generated file failed: $(cat "$work/gen-win.raw")"
  out=$(tr -d '\r' <"$work/gen-win.raw")
  [ "$out" = "$(cat "$work/gen-linux.out")" ] ||
    case_fail "add_circles.exe printed '$out' on the generated file, the Linux example '$(cat "$work/gen-linux.out")'"
  cmp -s "$bin/JWC_TEMP.TXT" "$work/gen-answer-linux.txt" ||
    case_fail "add_circles.exe's answer on the generated file differs from the Linux example's"
  log "  add_circles.exe on it: $out"
}

# The program imports the SDK's DLL and Windows' own, nothing else.
only_system_and_ours() {
  local d
  for d in $(x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print tolower($3) }'); do
    case $d in
      m428_exchange.dll | kernel32.dll | msvcrt.dll | shell32.dll | api-ms-win-*) ;;
      *) case_fail "$(basename "$1") needs $d" ;;
    esac
  done
}

make_prefix
check_code_page
run_cases "${cases[@]}"
