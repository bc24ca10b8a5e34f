"""The harness as a pytest plugin (tests/harness/run.py loads it): the
command-line options that say where the programs under test are, the
fixtures that own the shared things (the scratch folder, the X server, the
Wine prefix, the artefacts), the selection of one case by its name, and the
exit status 77 that tells ctest a test was skipped."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from . import layout
from .mono import Dotnet
from .wine import Prefix, Unavailable, missing_32bit_half
from .wintool import Profile, WinTool
from .xserver import Display

REPO = layout.REPO
SKIPPED = 77  # ctest's SKIP_RETURN_CODE


def pytest_addoption(parser):
    g = parser.getgroup("m428", "the programs under test")
    g.addoption("--case", action="append", default=[],
                help="run only the case of this name (the parameter's id, or the test "
                     "function's name without test_); may be given more than once")
    g.addoption("--m428", help="the Linux window tool")
    g.addoption("--line2solid", help="the Linux line2solid (default build/cli/line2solid)")
    g.addoption("--build-win", help="the Windows build folder (default build-win)")
    g.addoption("--win-arch", choices=("x86_64", "i686"), default="x86_64",
                help="the architecture of the Windows programs under test: i686 needs Wine's "
                     "32-bit half, and the case is skipped without it (default x86_64)")
    g.addoption("--genexchange", help="the generator of large exchange files")
    g.addoption("--check-answer", help="tests/faults/check_answer, built")
    g.addoption("--zip", help="the Windows release zip, or a folder that holds it")
    g.addoption("--artifacts", help="where screenshots go (default build/artifacts)")
    g.addoption("--kills", help="how many times the kill test kills line2solid (default 200)")
    g.addoption("--library", help="the C interface's shared library (libm428_exchange.so)")
    g.addoption("--c-examples", help="the folder of the built C examples (examples/c)")
    g.addoption("--dist", help="the folder of the SDK zip and the wheels (release-sdk/)")
    g.addoption("--dotnet-built", help="where the .NET binding's build is left, and taken from")
    g.addoption("--fake", action="append", default=[], metavar="FAULT=LIBRARY",
                help="a stand-in library the .NET binding must refuse; may be given more "
                     "than once")
    g.addoption("--python", choices=("debian", "other"), default="debian",
                help="the Python of the fresh virtual environment: Debian's, or one that is "
                     "not (default debian)")
    g.addoption("--wheel", help="the wheel to install into the virtual environment")
    g.addoption("--cmake-build", help="the CMake build folder whose install is tested")


# --- one case by its name ------------------------------------------------------------------
def case_name(item):
    spec = getattr(item, "callspec", None)
    return spec.id if spec else item.originalname.removeprefix("test_")


def pytest_collection_modifyitems(config, items):
    wanted = config.getoption("--case")
    if not wanted:
        return
    unknown = set(wanted) - {case_name(i) for i in items}
    if unknown:
        raise pytest.UsageError(f"no case named {', '.join(sorted(unknown))}")
    chosen = [i for i in items if case_name(i) in wanted]
    config.hook.pytest_deselected(items=[i for i in items if i not in chosen])
    items[:] = chosen


# --- how a case went, for the fixtures that clean up after it ------------------------------
@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    if report.failed:
        item.m428_failed = True


def failed(request):
    """The case of this fixture has failed (so far)."""
    return getattr(request.node, "m428_failed", False)


# --- skipped means 77 ------------------------------------------------------------------------
def pytest_sessionfinish(session, exitstatus):
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    if exitstatus == 0 and reporter is not None and reporter.stats.get("skipped"):
        session.exitstatus = SKIPPED


def require(*tools):
    """Skips the test when one of the tools is not installed."""
    for t in tools:
        if shutil.which(t) is None:
            pytest.skip(f"{t} is not installed (scripts/setup.sh installs it)")


def require_wine32():
    """Skips the test when Wine cannot run 32-bit programs."""
    reason = missing_32bit_half()
    if reason:
        pytest.skip(reason)


# --- where things are ------------------------------------------------------------------------
def _program(config, option, default=None):
    value = config.getoption(option)
    return Path(value) if value else default


@pytest.fixture(scope="session")
def line2solid(pytestconfig):
    p = _program(pytestconfig, "--line2solid", REPO / "build" / "cli" / "line2solid")
    assert os.access(p, os.X_OK), f"no Linux line2solid at {p}"
    return p.resolve()


@pytest.fixture(scope="session")
def m428(pytestconfig):
    p = _program(pytestconfig, "--m428", REPO / "build" / "tool" / "m428")
    assert os.access(p, os.X_OK), f"no Linux m428 at {p}"
    return p.resolve()


@pytest.fixture(scope="session")
def build_win(pytestconfig):
    return _program(pytestconfig, "--build-win", REPO / "build-win").resolve()


@pytest.fixture(scope="session")
def win_arch(pytestconfig):
    """The architecture of the Windows programs under test (--win-arch)."""
    return pytestconfig.getoption("--win-arch")


@pytest.fixture(scope="session")
def library(pytestconfig):
    p = _program(pytestconfig, "--library", REPO / "build" / "capi" / "libm428_exchange.so")
    assert p.is_file(), f"no C interface library at {p}"
    return p.resolve()


@pytest.fixture(scope="session")
def c_examples(pytestconfig):
    p = _program(pytestconfig, "--c-examples", REPO / "build" / "capi")
    assert (p / "add_circles").is_file(), f"no built C examples in {p}"
    return p.resolve()


@pytest.fixture(scope="session")
def genexchange(pytestconfig):
    """The Linux generator of exchange files (None when not given)."""
    p = _program(pytestconfig, "--genexchange")
    if p is not None:
        assert os.access(p, os.X_OK), f"no genexchange at {p}"
        return p.resolve()
    return None


@pytest.fixture(scope="session")
def artifacts(pytestconfig):
    p = _program(pytestconfig, "--artifacts", REPO / "build" / "artifacts")
    p.mkdir(parents=True, exist_ok=True)
    return p


# --- the scratch folder ---------------------------------------------------------------------
@pytest.fixture(scope="module")
def work(request):
    """A scratch folder for the run of one scenario file; M428_E2E_KEEP=1
    keeps it."""
    stem = Path(request.module.__file__).stem.removeprefix("test_")
    folder = Path(tempfile.mkdtemp(prefix=f"m428-{stem}."))
    folder.chmod(0o755)  # an ordinary user the tool runs as reaches its folder
    yield folder
    if os.environ.get("M428_E2E_KEEP"):
        print(f"scratch folder kept: {folder}")
        return
    for p in [folder, *folder.rglob("*")]:  # read-only folders of the cases
        if p.is_dir() and not p.is_symlink():
            p.chmod(p.stat().st_mode | stat.S_IRWXU)
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def case_dir(work, request):
    """A folder of the case's own in the scratch folder (named by the case,
    a "/" in its name as "_")."""
    folder = work / case_name(request.node).replace("/", "_")
    folder.mkdir()
    folder.chmod(0o755)
    return folder


# --- the repository as a newcomer gets it ------------------------------------------------------
@pytest.fixture(scope="module")
def fresh_copy(work):
    """A copy of the repository's tracked files as they stand, nothing of
    any build (skipped outside a git checkout)."""
    require("git", "tar")
    if subprocess.run(["git", "-C", str(REPO), "rev-parse", "--git-dir"],
                      capture_output=True).returncode:
        pytest.skip(f"{REPO} is not a git checkout")
    copy = work / "clone"
    copy.mkdir()
    files = subprocess.run(["git", "ls-files", "-z"], cwd=REPO, capture_output=True,
                           check=True).stdout
    packed = subprocess.run(["tar", "--null", "-T", "-", "--ignore-failed-read", "-cf", "-"],
                            cwd=REPO, input=files, capture_output=True, check=True).stdout
    subprocess.run(["tar", "-C", str(copy), "-xf", "-"], input=packed, check=True)
    return copy


# --- the X server and the Wine prefix ------------------------------------------------------
@pytest.fixture(scope="module")
def display(work, request):
    """An X server of the run's own; the module's SCREEN (default
    1024x768x24)."""
    require("Xvfb", "xdotool")
    d = Display(work, getattr(request.module, "SCREEN", "1024x768x24"))
    yield d
    d.close()


@pytest.fixture(scope="module")
def wine(work, request):
    """One fresh Wine prefix for the run, on the module's X server when it
    has one (the module's WINE_DESKTOP, default 640x480). With --win-arch
    i686 it must run 32-bit programs too (require_wine32)."""
    require("wine", "wineboot", "wineserver")
    if request.getfixturevalue("win_arch") == "i686":
        require_wine32()
    base = request.getfixturevalue("display").env if getattr(request.module, "SCREEN", None) \
        else dict(os.environ)
    log = lambda line: print(f"[{Path(request.module.__file__).stem}] {line}")
    try:
        prefix = Prefix(work, base, getattr(request.module, "WINE_DESKTOP", "640x480"), log=log)
    except Unavailable as e:
        pytest.skip(str(e))
    try:
        prefix.check_code_page()
        yield prefix
    finally:
        prefix.close()


@pytest.fixture
def win_tool(display, wine, case_dir, build_win, work, artifacts, request):
    """m428.exe in the case's folder `app` (not made yet: make_app()). After
    the case nothing may stand beside it in its folder, nor be written into
    the user's profile; after a failure, a picture of the screen and a
    clean session for the next case."""
    require("import", "convert")
    profile = Profile(wine, work)
    tool = WinTool(display, wine, case_dir / "app", build_win, log=case_dir / "m428.log")
    yield tool
    if failed(request):
        image = display.capture("root")
        if image is not None:
            shot = artifacts / f"m428-win-failed-{case_name(request.node)}.png"
            print(f"--- screen at the failure: {image.save(shot)}")
        if tool.program:
            print(tool.program.said())
            tool.program.stop()
        wine.restart()
        return
    profile.assert_nothing_beside(tool.app, tool.others)


# --- the .NET binding under Mono -------------------------------------------------------------
@pytest.fixture(scope="session")
def mono(pytestconfig):
    """Mono, and the binding that dotnet_build left in --dotnet-built."""
    require("mono", "mcs")
    return Dotnet(_program(pytestconfig, "--dotnet-built", REPO / "build" / "tests" / "dotnet" /
                           "built"))


# --- generated exchange files -------------------------------------------------------------------
@pytest.fixture(scope="module")
def corpus(work, request):
    """A folder of small generated exchange files (bench/gencorpus.py:
    CP932, UTF-8 and UTF-16 drawings, the CP932 characters and rows that
    code page tables disagree on, bytes that do not decode); the module's
    CORPUS_COUNT random drawings (default 240), always the same ones."""
    require("iconv")
    folder = work / "corpus"
    count = getattr(request.module, "CORPUS_COUNT", 240)
    done = subprocess.run([sys.executable, str(REPO / "bench" / "gencorpus.py"), str(folder),
                           str(count)], capture_output=True, text=True)
    assert done.returncode == 0, f"bench/gencorpus.py failed: {done.stderr}"
    return folder
