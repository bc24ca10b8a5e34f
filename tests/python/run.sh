#!/usr/bin/env bash
# The Python package's tests against the package as a user installs it: a
# fresh virtual environment, the package installed into it with pip and no
# download, then pytest on tests/python, with no hint where the library is.
#
# Usage: run.sh [--python debian|other] [--c-example ADD_CIRCLES]
#               (--library LIBRARY | --wheel WHEEL) LINE2SOLID [GENEXCHANGE]
#   --python   debian (default): Debian's /usr/bin/python3, the environment
#              seeing Debian's site packages (pytest, hypothesis);
#              other: a python3 that is not Debian's (tests/python/pythons.sh).
#              Its environment sees nothing of Debian's but through a .pth
#              file that puts Debian's dist-packages last on sys.path, after
#              the environment's own packages: pytest and hypothesis are pure
#              Python, so Debian's copies serve any Python 3, and the m428
#              the environment holds is the one imported (checked below).
#              numpy is not pure Python: the cases with numpy's integers run
#              where Debian's numpy imports (Debian's python3 always).
#   --library  build the package from a copy of python/ (pip install DIR),
#              with the shared library copied in (M428_EXCHANGE_LIBRARY)
#   --wheel    install the wheel (pip install --no-index WHEEL)
# ADD_CIRCLES: the C example (examples/c), whose answers the Python
# example's must equal.
# The scratch folder is made under TMPDIR and removed afterwards
# (M428_E2E_KEEP=1 keeps it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=pythons.sh
source "$here/pythons.sh"

which=debian c_example='' lib='' wheel=''
while [ $# -gt 0 ]; do
  case $1 in
    --python) which=$2; shift 2 ;;
    --c-example) c_example=$2; shift 2 ;;
    --library) lib=$2; shift 2 ;;
    --wheel) wheel=$2; shift 2 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
line2solid=$1 genexchange=${2:-}
[ -n "$lib$wheel" ] || { echo "run.sh: give --library or --wheel" >&2; exit 2; }

case $which in
  debian) py=$(debian_python) ;;
  other) py=$(other_python) ;;
  *) echo "run.sh: --python debian or other, not $which" >&2; exit 2 ;;
esac
"$py" -c 'import venv, ensurepip' 2>/dev/null ||
  { echo "$py cannot make a virtual environment (Debian: python3-venv)"; exit 1; }
/usr/bin/python3 -c 'import pytest, hypothesis, numpy' 2>/dev/null ||
  { echo "Debian's python3-pytest, python3-hypothesis or python3-numpy is missing (scripts/setup.sh installs them)"; exit 1; }
echo "python: $py ($("$py" --version 2>&1))"

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-python.XXXXXX")
cleanup() { if [ -z "${M428_E2E_KEEP:-}" ]; then rm -rf "$work"; else echo "kept: $work"; fi; }
trap cleanup EXIT

venv=$work/venv
if [ "$which" = debian ]; then
  "$py" -m venv --system-site-packages "$venv"
else
  "$py" -m venv "$venv"
  site=$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
  echo /usr/lib/python3/dist-packages >"$site/zz-debian-test-tools.pth"
fi

# Nothing may come from anywhere: no index, and none of the machine's pip
# settings (a folder of wheels to look in, say).
unset PIP_FIND_LINKS PIP_INDEX_URL PIP_EXTRA_INDEX_URL
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_CONFIG_FILE=/dev/null
if [ -n "$wheel" ]; then
  "$venv/bin/pip" install -q --no-index "$wheel"
else
  cp -r "$repo/python" "$work/src"
  M428_EXCHANGE_LIBRARY=$lib "$venv/bin/pip" install -q "$work/src"
fi

# The package and its library come from the environment, nowhere else.
cd "$work"
where=$(env -u M428_EXCHANGE_LIBRARY "$venv/bin/python" -c 'import m428; print(m428.__file__)')
case $where in
  "$venv"/*) ;;
  *) echo "FAIL: m428 was imported from $where, not from the environment $venv"; exit 1 ;;
esac
env -u M428_EXCHANGE_LIBRARY M428_REPO="$repo" M428_LINE2SOLID="$line2solid" \
  M428_GENEXCHANGE="$genexchange" M428_C_ADD_CIRCLES="$c_example" \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider --basetemp="$work/pytest" "$here"
