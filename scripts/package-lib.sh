# shellcheck shell=bash disable=SC2154  # `me` is the caller's
# Sourced by the scripts that make the Windows zips (package-windows.sh,
# package-sdk.sh), not run. The caller sets `me` (its name in messages) and
# is in the source tree's root.
#
# What makes a zip reproducible lives here: the files' time (the commit's,
# or SOURCE_DATE_EPOCH), their permissions, their order, a zip without
# extra fields or folder entries, written under a temporary name and moved
# into place.

die() {
  echo "$me: $*" >&2
  exit 1
}

# The Debian packages the build needs (scripts/setup.sh), unless
# M428_SKIP_SETUP is set.
setup_unless_skipped() {
  [ -n "${M428_SKIP_SETUP:-}" ] || scripts/setup.sh
}

need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || die "$t is missing (scripts/setup.sh installs it)"
  done
}

# Exports SOURCE_DATE_EPOCH: the commit's time unless it is set.
source_date_epoch() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -c safe.directory='*' log -1 --format=%ct 2>/dev/null) ||
      die "not a git checkout: set SOURCE_DATE_EPOCH to the time the files get"
    if [ -n "$(git -c safe.directory='*' status --porcelain --untracked-files=no 2>/dev/null)" ]; then
      echo "$me: note: the tree has uncommitted changes; the zip is not the commit's" >&2
    fi
  fi
  export SOURCE_DATE_EPOCH
}

# Fails unless the Windows program or DLL imports only the DLLs named (in
# lower case; api-ms-win-* are always Windows' own).
only_dlls() {  # FILE DLL...
  local file=$1 d
  shift
  for d in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]'); do
    case " $* " in
      *" $d "*) ;;
      *) [[ $d == api-ms-win-* ]] || die "$(basename "$file") needs $d, which is not part of Windows" ;;
    esac
  done
}

# Text files in Windows' form: CR LF; with_bom adds the UTF-8 mark first.
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
with_bom() { printf '\xEF\xBB\xBF'; crlf "$1"; }

# Writes SHA256SUMS into the folder TOP for the files given (relative to it).
write_sums() {  # TOP FILE...
  local top=$1
  shift
  (cd "$top" && sha256sum "$@") >"$top/SHA256SUMS"
}

# Zips the folder PARENT/NAME into ZIP: the files given (relative to the
# folder, in that order) under NAME/. Programs and libraries get 0755,
# everything else 0644; every file and folder the commit's time.
make_zip() {  # PARENT NAME ZIP FILE...
  local parent=$1 name=$2 zip=$3 f
  shift 3
  find "$parent/$name" -type d -exec chmod 0755 {} +
  for f in "$@"; do
    case $f in
      *.exe | *.dll) chmod 0755 "$parent/$name/$f" ;;
      *) chmod 0644 "$parent/$name/$f" ;;
    esac
  done
  find "$parent/$name" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  mkdir -p "$(dirname "$zip")"
  local tmp
  tmp=$(dirname "$zip")/.$(basename "$zip").tmp
  rm -f "$tmp"
  # -X: no extra fields (owners, extended times); -D: no folder entries;
  # the names in the order given. zip takes local time: the zone is fixed.
  (cd "$parent" && TZ=UTC zip -X -D -q -9 "$tmp" "${@/#/$name/}")
  mv -f "$tmp" "$zip"
}

# One line on what was made.
report() {  # FILE
  echo "$me: $1: $(stat -c %s "$1") bytes, sha256 $(sha256sum "$1" | cut -d' ' -f1)"
}
