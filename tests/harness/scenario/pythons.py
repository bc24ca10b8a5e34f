"""The Pythons a user installs the package with, and fresh virtual
environments of them.

  debian_python()  Debian's own /usr/bin/python3, whose pytest and
                   hypothesis are Debian packages (scripts/setup.sh)
  other_python()   a python3 that is not Debian's, as a user who built or
                   installed their own has (this machine kind: pyenv's): the
                   python3 on PATH when it is not Debian's, else the newest
                   pyenv 3.x; fails, saying so, when there is none
Both give the interpreter's real path (not a pyenv shim).

pip runs offline in every environment: no index, none of the machine's pip
settings (a folder of wheels to look in, say)."""
import os
import re
import shutil
import subprocess
from pathlib import Path

DEBIAN = "/usr/bin/python3"
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"


def _ask(python, code):
    try:
        done = subprocess.run([str(python), "-c", code], capture_output=True, text=True)
    except OSError:
        return None
    return done.stdout.strip() if done.returncode == 0 else None


def python_path(candidate):
    """The interpreter's own path when it runs and is Python 3.8 or later."""
    return _ask(candidate, "import sys; assert sys.version_info >= (3, 8); print(sys.executable)")


def is_debian_python(python):
    """Debian's python3 lives below the prefix /usr; a python3 of one's own
    does not."""
    return _ask(python, "import sys; print(sys.base_prefix)") == "/usr"


def debian_python():
    p = python_path(DEBIAN)
    assert p, f"no Python 3.8 or later at {DEBIAN} (scripts/setup.sh installs python3)"
    return p


def _version_key(path):
    return [int(n) for n in re.findall(r"\d+", path.parent.parent.name)]


def other_python():
    root = Path(os.environ.get("PYENV_ROOT", Path.home() / ".pyenv"))
    pyenv = sorted(root.glob("versions/3.*/bin/python3"), key=_version_key, reverse=True)
    for candidate in [shutil.which("python3"), *pyenv]:
        p = candidate and python_path(candidate)
        if p and not is_debian_python(p):
            return p
    raise AssertionError(
        f"no python3 other than Debian's was found (on PATH, or pyenv's under {root}/versions): "
        "the package must be tried with a Python that is not Debian's; install one (e.g. with "
        "pyenv) or put it first on PATH")


def pip_env(base=None, **changes):
    """An environment in which pip can download nothing."""
    env = {k: v for k, v in (base or os.environ).items()
           if k not in ("PIP_FIND_LINKS", "PIP_INDEX_URL", "PIP_EXTRA_INDEX_URL")}
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_CONFIG_FILE=os.devnull)
    env.update(changes)
    return env


class Venv:
    """A fresh virtual environment of `python` at `path`. Debian's sees
    Debian's site packages (pytest, hypothesis, numpy); another Python's
    sees nothing of Debian's but through a .pth file that puts Debian's
    dist-packages last on sys.path, after the environment's own packages:
    pytest and hypothesis are pure Python, so Debian's copies serve any
    Python 3, and the m428 the environment holds is the one imported."""

    def __init__(self, python, path):
        self.path = Path(path)
        assert _ask(python, "import venv, ensurepip; print(1)") == "1", \
            f"{python} cannot make a virtual environment (Debian: python3-venv)"
        debian = is_debian_python(python)
        self._run([python, "-m", "venv", *(["--system-site-packages"] if debian else []),
                   self.path], "python3 -m venv")
        if not debian:
            site = Path(self.ask("import sysconfig; print(sysconfig.get_paths()['purelib'])"))
            (site / "zz-debian-test-tools.pth").write_text(DEBIAN_PACKAGES + "\n")

    @property
    def python(self):
        return self.path / "bin" / "python"

    def ask(self, code, env=None, cwd=None):
        done = subprocess.run([str(self.python), "-c", code], capture_output=True, text=True,
                              env=env, cwd=cwd)
        assert done.returncode == 0, f"the environment's Python failed on {code!r}: {done.stderr}"
        return done.stdout.strip()

    def pip_install(self, *args, env=None):
        self._run([self.path / "bin" / "pip", "install", "-q", *args], "pip install",
                  env=pip_env(env))

    @staticmethod
    def _run(argv, what, env=None):
        done = subprocess.run([str(a) for a in argv], capture_output=True, text=True, env=env)
        assert done.returncode == 0, \
            f"{what} failed (status {done.returncode}): {(done.stdout + done.stderr)[-3000:]}"
