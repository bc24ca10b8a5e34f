# shellcheck shell=bash
# Sourced by the tests that install the Python package (not run): which
# python3 to use.
#
#   debian_python   Debian's own /usr/bin/python3, whose pytest and
#                   hypothesis are Debian packages (scripts/setup.sh)
#   other_python    a python3 that is not Debian's, as a user who built or
#                   installed their own has (this machine kind: pyenv's):
#                   the python3 on PATH when it is not Debian's, else the
#                   newest pyenv 3.x; fails, saying so, when there is none
# Both print the interpreter's real path (not a pyenv shim).

# The interpreter's own path when it runs and is Python 3.8 or later.
python_path() {
  "$1" -c 'import sys; assert sys.version_info >= (3, 8); print(sys.executable)' 2>/dev/null
}

# Debian's python3 lives below the prefix /usr; a python3 of one's own does not.
is_debian_python() {
  [ "$("$1" -c 'import sys; print(sys.base_prefix)' 2>/dev/null)" = /usr ]
}

debian_python() {
  python_path /usr/bin/python3 || {
    echo "no Python 3.8 or later at /usr/bin/python3 (scripts/setup.sh installs python3)" >&2
    return 1
  }
}

other_python() {
  local c p
  for c in "$(command -v python3 || true)" \
    $(ls -d "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.*/bin/python3 2>/dev/null | sort -rV); do
    [ -n "$c" ] || continue
    p=$(python_path "$c") || continue
    if ! is_debian_python "$p"; then
      echo "$p"
      return 0
    fi
  done
  echo "no python3 other than Debian's was found (on PATH, or pyenv's under" \
    "${PYENV_ROOT:-$HOME/.pyenv}/versions): the wheels must be tried with a Python that is" \
    "not Debian's; install one (e.g. with pyenv) or put it first on PATH" >&2
  return 1
}
