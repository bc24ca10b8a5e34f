#!/usr/bin/env bash
# The Python package's tests: a fresh virtual environment (Debian's
# python3-venv, seeing Debian's pytest and setuptools), the package
# installed into it from a copy of python/ with pip and no download, the
# shared library copied into the package, then pytest on tests/python.
#
# Usage: run.sh [--c-example ADD_CIRCLES] LIBRARY LINE2SOLID [GENEXCHANGE]
# ADD_CIRCLES: the C example (examples/c), whose answers the Python example's
# must equal.
# The scratch folder is made under TMPDIR and removed afterwards
# (M428_E2E_KEEP=1 keeps it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
c_example=
if [ "${1:-}" = --c-example ]; then c_example=$2; shift 2; fi
lib=$1 line2solid=$2 genexchange=${3:-}

# Debian's own Python: its pytest and setuptools are Debian packages.
py=/usr/bin/python3
[ -x "$py" ] || { echo "SKIP: no /usr/bin/python3 (scripts/setup.sh installs it)"; exit 77; }
"$py" -c 'import venv, ensurepip' 2>/dev/null || { echo "SKIP: python3-venv is missing"; exit 77; }
"$py" -c 'import pytest, setuptools, hypothesis' 2>/dev/null || {
  echo "SKIP: python3-pytest, python3-setuptools or python3-hypothesis is missing" \
    "(scripts/setup.sh installs them)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-python.XXXXXX")
cleanup() { if [ -z "${M428_E2E_KEEP:-}" ]; then rm -rf "$work"; else echo "kept: $work"; fi; }
trap cleanup EXIT

"$py" -m venv --system-site-packages "$work/venv"
cp -r "$repo/python" "$work/src"
rm -rf "$work/src/build" "$work/src"/*.egg-info
M428_EXCHANGE_LIBRARY=$lib PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$work/venv/bin/pip" install -q --no-build-isolation "$work/src"

# The installed package must find its library beside itself: no hint left.
cd "$work"
env -u M428_EXCHANGE_LIBRARY M428_REPO="$repo" M428_LINE2SOLID="$line2solid" \
  M428_GENEXCHANGE="$genexchange" M428_C_ADD_CIRCLES="$c_example" \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider --basetemp="$work/pytest" "$here"
