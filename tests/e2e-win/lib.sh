# Shared by the Windows scripts that have not moved into the scenario harness
# yet (tests/capi/wine.sh, tests/pascal/hello.sh; sourced, not run): a
# scratch folder and one fresh Wine prefix set up like a Japanese Windows
# system, as the harness makes it for the other Windows tests
# (tests/harness/scenario/wine.py says why each setting is there):
#   - ANSI code page 932, through a Japanese UTF-8 locale for Wine;
#   - Tahoma linked to IPA Gothic, "MS Shell Dlg" mapped to Tahoma;
#   - a virtual desktop (640 x 480, or `desktop` when the caller sets it);
#   - no crash dialog and no offer to install Mono or Gecko;
#   - one Wine server for the whole run.
# The scripts run no window: there is no X server here.
#
# The caller sets `name` (used in messages) before sourcing this file; it
# gets repo_root, e2e_dir, work, wine_env and the functions below.

set -euo pipefail

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$e2e_dir/../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-e2e-win.XXXXXX")
keep_work=${M428_E2E_KEEP:-}

log() { echo "[$name] $*"; }

skip() {
  echo "SKIP ($name): $*"
  exit 77
}

fail() {
  echo "FAIL ($name): $*"
  exit 1
}

e2e_cleanup() {
  local status=$?
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    # Ends the wine server of this prefix and every process it runs: all of
    # them were started by this script.
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$keep_work" ]; then
    echo "[$name] scratch folder kept: $work"
  else
    rm -rf "$work"
  fi
  exit "$status"
}
trap e2e_cleanup EXIT

need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 ||
      skip "$t is not installed (scripts/setup.sh installs it); the Windows programs are not tested"
  done
}

# --- the Japanese locale Wine takes its code page from -------------------------------
# Wine derives the ANSI code page from the Unix locale, and needs that locale
# to be a real UTF-8 one to pass Japanese file names on. A Japanese UTF-8
# locale is built into the scratch folder when the system lacks one.
wine_env=()
make_locale() {
  local loc=$work/locale have
  have=$(locale -a 2>/dev/null || true)
  if ! grep -qiE '^ja_JP\.utf-?8$' <<<"$have"; then
    mkdir -p "$loc"
    localedef -i ja_JP -f UTF-8 "$loc/ja_JP.UTF-8" >/dev/null 2>&1 ||
      skip "no ja_JP.UTF-8 locale, and localedef cannot build one (Debian package: locales)"
    wine_env+=(LOCPATH="$loc")
  fi
  wine_env+=(LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)
}

# Runs a wine command in the prefix with the Japanese locale.
w() {
  env "${wine_env[@]}" wine "$@"
}

# REG_MULTI_SZ value of one string, as a .reg file spells it.
reg_multi_sz() {
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
    tr -s ' \n' ',' | sed 's/^,//; s/,$//; s/$/,00,00,00,00/'
}

make_prefix() {
  export WINEPREFIX=$work/prefix
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  make_locale
  log "creating a Wine prefix (wineboot)"
  local t0=$SECONDS
  env "${wine_env[@]}" wineboot -i >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log"
    fail "wineboot failed"
  }
  wineserver -w

  # Wine's own Tahoma (and Marlett, the caption buttons' glyphs) as system fonts.
  local fonts=$WINEPREFIX/drive_c/windows/Fonts f
  mkdir -p "$fonts"
  for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
    if [ -f "/usr/share/wine/fonts/$f" ]; then cp "/usr/share/wine/fonts/$f" "$fonts/"; fi
  done
  [ -n "$(fc-list IPAGothic file 2>/dev/null)" ] ||
    log "note: IPA Gothic is not installed (fonts-ipafont-gothic); Japanese shows as boxes"

  local link
  link=$(reg_multi_sz 'ipag.ttf,IPAGothic')
  # A version 5 registry file: UTF-16 little-endian with its mark, CR LF.
  cat >"$work/setup.txt" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]
"Tahoma"=hex(7):$link
"Tahoma Bold"=hex(7):$link

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]
"MS Shell Dlg"="Tahoma"
"MS UI Gothic"="IPAGothic"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="${desktop:-640x480}"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
  { printf '\xff\xfe'; sed 's/$/\r/' "$work/setup.txt" | iconv -f UTF-8 -t UTF-16LE; } >"$work/setup.reg"
  # The font links must be written under the same locale as every later
  # run: Wine rewrites them whenever the code page changes.
  #
  # The import is a fixed, valid file into a fresh prefix: it succeeds but
  # for the rare process start that Wine itself fails (seen once in some
  # forty prefixes made right after a full test run; 0 of 35 made in a loop,
  # idle and loaded). Such a failure says nothing about the programs under
  # test, so the import is made once more, and logged; a status of 0 means
  # the whole file was imported.
  local attempt status
  for attempt in 1 2; do
    status=0
    w regedit /S "$work/setup.reg" >"$work/regedit.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && break
    log "regedit failed (status $status, attempt $attempt): $(tr -d '\r' <"$work/regedit.log" | head -5 | tr '\n' ' ')"
    wineserver -w
  done
  [ "$status" -eq 0 ] || fail "regedit could not import the settings (status $status)"
  wineserver -w
  # One Wine server for the whole run, ended by the cleanup. By default it
  # ends a few seconds after its last program, and a program that starts
  # while it is ending loses it ("wine client error"): the outcome would
  # depend on how long the test took between two programs.
  wineserver -p || fail "the Wine server did not start"
  log "prefix ready in $((SECONDS - t0)) s"
}

# Checks that the prefix runs with ANSI code page 932: without it every
# comparison with the Linux programs would be meaningless.
check_code_page() {
  local acp
  acp=$(w reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
    tr -d '\r' | awk '$1 == "ACP" { print $3 }') || true
  [ "$acp" = 932 ] || fail "the Wine prefix has ANSI code page '$acp', not 932"
}

# --- the exchange library's DLL -------------------------------------------------------
# The names the DLL exports: those capi/m428_exchange.def lists, sorted.
def_names() {
  sed -n 's/^[[:space:]]*\(m428_[a-z0-9_]*\)[[:space:]]*$/\1/p' "$repo_root/capi/m428_exchange.def" |
    LC_ALL=C sort -u
}

# The DLL needs no DLL beyond the system's own, and exports exactly the
# names of the .def file.
check_dll() {  # DLL
  local dll=$1 imports d exported
  imports=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
  log "$(basename "$dll") imports: $(echo $imports)"
  for d in $imports; do
    case $d in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
      *) fail "$(basename "$dll") needs $d, which Windows does not supply" ;;
    esac
  done
  exported=$(x86_64-w64-mingw32-objdump -p "$dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^\t\[/ { print $NF } t && /^$/ { t = 0 }' |
    LC_ALL=C sort -u)
  if [ "$exported" != "$(def_names)" ]; then
    diff <(def_names) <(echo "$exported") | sed 's/^/    /' || true
    fail "$(basename "$dll") exports other names than capi/m428_exchange.def"
  fi
  log "$(wc -l <<<"$exported") names exported, as the .def lists"
}
