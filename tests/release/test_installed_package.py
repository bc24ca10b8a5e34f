"""The Python package's tests (tests/python) against the package as a user
installs it: a fresh virtual environment (--python: of Debian's python3, or
of one that is not Debian's; scenario/pythons.py), the package installed
into it with pip and no download, then pytest on tests/python, with no hint
where the library is.

  --library LIBRARY  the package built from a copy of python/ (pip install
                     DIR), with the shared library copied in
                     (M428_EXCHANGE_LIBRARY)
  --wheel WHEEL      the wheel installed (pip install --no-index WHEEL)

The package's tests compare its answers with --line2solid's, its generated
drawings' with --genexchange, and the Python example's with the C example's
(--c-examples). numpy is not pure Python: the cases with numpy's integers
run where Debian's numpy imports (Debian's python3 always)."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

from scenario.plugin import REPO
from scenario.pythons import Venv, debian_python, other_python


@pytest.fixture(scope="module")
def installed(pytestconfig, work):
    """The environment with the package in it."""
    which = pytestconfig.getoption("--python")
    python = debian_python() if which == "debian" else other_python()
    tools = subprocess.run(["/usr/bin/python3", "-c", "import pytest, hypothesis, numpy"],
                           capture_output=True)
    assert tools.returncode == 0, "Debian's python3-pytest, python3-hypothesis or " \
        "python3-numpy is missing (scripts/setup.sh installs them)"
    version = subprocess.run([python, "--version"], capture_output=True, text=True).stdout
    print(f"python: {python} ({version.strip()})")
    venv = Venv(python, work / "venv")
    wheel, library = pytestconfig.getoption("--wheel"), pytestconfig.getoption("--library")
    assert bool(wheel) != bool(library), "give --wheel or --library"
    if wheel:
        venv.pip_install("--no-index", Path(wheel).resolve())
    else:
        source = Path(shutil.copytree(REPO / "python", work / "src"))
        venv.pip_install(source, env=dict(os.environ,
                                          M428_EXCHANGE_LIBRARY=str(Path(library).resolve())))
    return venv


def no_hint():
    """The environment without a hint where the library is (and with the
    plugins of the environment's pytest, which the harness turns off for
    itself)."""
    return {k: v for k, v in os.environ.items()
            if k not in ("M428_EXCHANGE_LIBRARY", "PYTEST_DISABLE_PLUGIN_AUTOLOAD")}


def test_imported_from_the_environment(installed, work):
    """The package and its library come from the environment, nowhere
    else."""
    where = installed.ask("import m428; print(m428.__file__)", env=no_hint(), cwd=work)
    assert Path(where).is_relative_to(installed.path), \
        f"m428 was imported from {where}, not from the environment {installed.path}"


def test_package_tests(installed, line2solid, genexchange, pytestconfig, work):
    examples = Path(pytestconfig.getoption("--c-examples") or "")
    c_example = examples / "add_circles" if examples.name else None
    env = dict(no_hint(), M428_REPO=str(REPO), M428_LINE2SOLID=str(line2solid),
               M428_GENEXCHANGE=str(genexchange or ""),
               M428_C_ADD_CIRCLES=str(c_example.resolve()) if c_example else "",
               PYTHONDONTWRITEBYTECODE="1")  # nothing left in tests/python
    done = subprocess.run([str(installed.python), "-m", "pytest", "-q", "-p", "no:cacheprovider",
                           f"--basetemp={work / 'pytest'}", str(REPO / "tests" / "python")],
                          cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")
    print(done.stdout)
    status = done.returncode
    assert status == 0, f"the package's tests failed (pytest ended with status {status})"
