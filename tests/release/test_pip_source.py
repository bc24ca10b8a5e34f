"""pip install ./python as a Python author runs it: in a fresh clone of the
commit, into a fresh virtual environment of Debian's python3, offline (no
index, none of the machine's pip settings), with no library named. The
package's backend builds the exchange library with CMake and puts it inside;
when it cannot, pip stops with the reason and what to do, and nothing is
installed.

M428_REPO names the repository (its HEAD is cloned), M428_LINE2SOLID the
line2solid whose answer the installed package's must equal."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(os.environ["M428_REPO"])
LINE2SOLID = Path(os.environ["M428_LINE2SOLID"])
PYTHON = "/usr/bin/python3"


def git(*args, cwd=None):
    return subprocess.run(["git", "-c", "safe.directory=*", *args], cwd=cwd, check=True,
                          capture_output=True, text=True).stdout.strip()


def clone_to(where):
    """A clone of the repository's HEAD (what is committed, nothing else)."""
    git("clone", "-q", "--no-checkout", str(REPO), str(where))
    git("checkout", "-q", "--detach", git("rev-parse", "HEAD", cwd=REPO), cwd=where)
    return where


@pytest.fixture(scope="module")
def clone(tmp_path_factory):
    return clone_to(tmp_path_factory.mktemp("clone") / "m428")


@pytest.fixture
def venv(tmp_path):
    path = tmp_path / "venv"
    subprocess.run([PYTHON, "-m", "venv", str(path)], check=True)
    return path


def pip_env(**changes):
    """The environment pip runs in: nothing to download from, no hint where
    a library is."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("M428_EXCHANGE_LIBRARY", "M428_PREFIX", "PIP_FIND_LINKS",
                        "PIP_INDEX_URL", "PIP_EXTRA_INDEX_URL", "CXX", "CC")}
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_CONFIG_FILE=os.devnull)
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "6")
    env.update(changes)
    return env


def pip_install(venv, source, env):
    return subprocess.run([str(venv / "bin" / "pip"), "install", str(source)], env=env,
                          capture_output=True, text=True)


def run_python(venv, code, cwd):
    """The code run by the environment's Python, isolated: nothing of the
    folder it runs in or of PYTHONPATH is on sys.path."""
    return subprocess.run([str(venv / "bin" / "python"), "-I", "-c", code], cwd=cwd,
                          env=pip_env(), capture_output=True, text=True)


def test_pip_builds_the_library_into_the_package_and_it_converts(clone, venv, tmp_path):
    run = pip_install(venv, clone / "python", pip_env())
    assert run.returncode == 0, run.stdout + run.stderr

    # The library the package loads is the one inside it.
    loaded = run_python(venv, "import m428; print(m428.library_path())", tmp_path)
    assert loaded.returncode == 0, loaded.stderr
    site = Path(run_python(venv, "import sysconfig; print(sysconfig.get_paths()['platlib'])",
                           tmp_path).stdout.strip())
    assert Path(loaded.stdout.strip()).parent == site / "m428"

    # A small conversion answers as line2solid does.
    sample = REPO / "samples" / "JWC_TEMP.TXT"
    subprocess.run([str(LINE2SOLID), "-o", str(tmp_path / "expected.txt"), str(sample)],
                   check=True)
    convert = subprocess.run([str(venv / "bin" / "python"), "-m", "m428.line2solid", "-o",
                              str(tmp_path / "answer.txt"), str(sample)],
                             cwd=tmp_path, env=pip_env(), capture_output=True, text=True)
    assert convert.returncode == 0, convert.stderr
    assert (tmp_path / "answer.txt").read_bytes() == (tmp_path / "expected.txt").read_bytes()

    # The build happened elsewhere: the clone holds nothing new but the
    # bytecode of the backend pip imported.
    left = git("status", "--porcelain", "--ignored", "--untracked-files=all", cwd=clone)
    assert [line for line in left.splitlines() if "/__pycache__/" not in line] == []


def copy_of_python_alone(clone, where):
    return Path(shutil.copytree(clone / "python", where / "python",
                                ignore=shutil.ignore_patterns("__pycache__")))


def tree_of_another_major(clone, where):
    tree = clone_to(where / "m428")
    header = tree / "capi" / "m428_exchange.h"
    text = header.read_text(encoding="utf-8")
    major = "#define M428_EXCHANGE_VERSION_MAJOR "
    assert major in text
    header.write_text(text.replace(major, major + "9"), encoding="utf-8")
    return tree / "python"


# (case, the source pip is given, the environment's changes, the reason pip
# must give, whether the reason comes with the build's needs)
REFUSALS = [
    ("no cmake on PATH", lambda clone, tmp: clone / "python",
     lambda venv: {"PATH": str(venv / "bin")}, "CMake is not on PATH", True),
    ("no C++ compiler", lambda clone, tmp: clone / "python",
     lambda venv: {"CXX": "/nonexistent/c++"}, "CMake could not configure the exchange library",
     True),
    ("python/ without the repository", copy_of_python_alone, lambda venv: {},
     "is not inside the m428 repository", False),
    ("the tree's library is of another version", tree_of_another_major, lambda venv: {},
     "their major versions must agree", False),
    ("the library named is not one", lambda clone, tmp: clone / "python",
     lambda venv: {"M428_EXCHANGE_LIBRARY": str(LINE2SOLID)},
     "the package does not import with the library", False),
]


@pytest.mark.parametrize("case, source, changes, reason, needs", REFUSALS,
                         ids=[r[0] for r in REFUSALS])
def test_pip_refuses_with_the_reason_and_installs_nothing(clone, venv, tmp_path, case, source,
                                                           changes, reason, needs):
    run = pip_install(venv, source(clone, tmp_path), pip_env(**changes(venv)))
    out = run.stdout + run.stderr
    assert run.returncode != 0, out
    assert reason in out and "Nothing was installed." in out, out
    if needs:
        assert "CMake 3.25 or later" in out and "M428_EXCHANGE_LIBRARY=" in out, out
    imported = run_python(venv, "import m428", tmp_path)
    assert imported.returncode != 0 and "No module named 'm428'" in imported.stderr
    assert not list((venv / "lib").glob("python3*/site-packages/m428*"))


if __name__ == "__main__":
    sys.exit(pytest.main([__file__, "-q"]))
