"""The exchange library from another project, the two ways one uses it:

  find_package  the build (--cmake-build) installed into a scratch prefix:
                both programs are in its bin/ and run from there; the C++
                example built against the library with find_package converts
                a copy of the sample; the same program built by the parent
                project of this folder, which sets no C++ standard of its
                own (the package's targets ask for C++20), answers alike
  libraries     the parent project adds the repository as one of its folders
                (add_subdirectory) and sets nothing: only the three
                libraries are built (no window tool, line2solid, C interface,
                benchmark, example or test), its empty build type stays
                empty, and its program, compiled as the library's targets ask
                (C++20), converts the sample
  more          the parent asks for line2solid and the C interface and
                builds as Debug: those are built besides the libraries and
                nothing else, the build type stays Debug, and line2solid runs
"""
import os
import re
import shutil
import subprocess
from pathlib import Path

from scenario.plugin import REPO, require

PARENT = REPO / "tests" / "embed"
SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
LIBRARIES = ["libm428_exchange.a", "libm428_platform.a", "libm428_util.a"]
# The first bytes of what a build makes: a program or shared library, a
# static library.
MAGIC = (b"\x7fELF", b"!<ar")


def env():
    """The build type comes from the command line alone (CMake would take a
    CMAKE_BUILD_TYPE from the environment as the default)."""
    return {k: v for k, v in os.environ.items() if k != "CMAKE_BUILD_TYPE"}


def step(argv, what, log=None):
    """Runs one step; its output in `log` (or shown on a failure)."""
    require("cmake", "ninja")
    done = subprocess.run([str(a) for a in argv], env=env(), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    if log:
        Path(log).write_text(done.stdout)
    assert done.returncode == 0, f"{what} failed (status {done.returncode}):\n{done.stdout[-4000:]}"
    return done.stdout


def converts(program, answer, what):
    """The program adds circles to a copy of the sample and answers with
    "hd" first; returns the answer."""
    shutil.copy(SAMPLE, answer)
    out = step([program, answer], what).strip()
    assert out.endswith(" circles added"), f"{what} printed '{out}'"
    lines = answer.read_bytes().split(b"\n")
    assert lines[0] == b"hd\r", f"{what}: the answer does not start with hd"
    assert any(l.startswith(b"ci ") for l in lines), f"{what}: the answer holds no circle"
    return answer.read_bytes()


def test_find_package(pytestconfig, work):
    build = Path(pytestconfig.getoption("--cmake-build") or REPO / "build")
    prefix = work / "prefix"
    step(["cmake", "--install", build, "--prefix", prefix], "cmake --install")
    # Both programs go to bin/ and run from there.
    print(step([prefix / "bin" / "line2solid", "--version"], "the installed line2solid").strip())
    if (build / "tool" / "m428").is_file():
        assert os.access(prefix / "bin" / "m428", os.X_OK), "m428 is not installed in bin/"
        no_display = {k: v for k, v in env().items() if k != "DISPLAY"}
        status = subprocess.run([str(prefix / "bin" / "m428")], env=no_display,
                                capture_output=True).returncode
        assert status == 2, f"the installed m428 ended with {status} without a display"

    step(["cmake", "-S", REPO / "examples" / "add_circles", "-B", work / "example", "-G", "Ninja",
          f"-DCMAKE_PREFIX_PATH={prefix}"], "configuring the example")
    step(["cmake", "--build", work / "example"], "building the example")
    example = converts(work / "example" / "add_circles", work / "JWC_TEMP.TXT", "the example")

    step(["cmake", "-S", PARENT, "-B", work / "parent", "-G", "Ninja",
          f"-DCMAKE_PREFIX_PATH={prefix}"], "configuring the parent project")
    step(["cmake", "--build", work / "parent"], "building the parent project")
    parent = converts(work / "parent" / "parent_add_circles", work / "parent.TXT",
                      "the parent project's program")
    assert parent == example, "the parent project's program answers otherwise than the example"


# --- the repository as a folder of the parent ------------------------------------------------
def configure(build, *args):
    """The parent configured into `build`, its output in build.log."""
    return step(["cmake", "-S", PARENT, "-B", build, "-G", "Ninja", f"-DM428_SOURCE_DIR={REPO}",
                 *args], "configuring the parent project", log=f"{build}.log")


def assert_build_type(build, said, want):
    """The build type the parent sees after adding the library, and the one
    in its cache: both must be what the parent gave."""
    seen = re.findall(r"^-- m428_parent: build type '(.*)'$", said, re.M)
    assert seen == [want], f"the parent's build type is not '{want}' after add_subdirectory: {seen}"
    cached = re.findall(r"^CMAKE_BUILD_TYPE:STRING=(.*)$", (build / "CMakeCache.txt").read_text(),
                        re.M)
    assert cached == [want], f"the cache's build type is not '{want}': {cached}"


def built(build):
    """What the build made in the library's folder: every static library,
    shared library and program by its name (a shared library's version as
    VERSION), sorted."""
    found = []
    for folder, dirs, files in os.walk(build / "m428"):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        for f in files:
            p = Path(folder) / f
            if p.is_symlink() or not p.is_file():
                continue
            with open(p, "rb") as data:
                if data.read(4) in MAGIC:
                    found.append(re.sub(r"\.so\.[0-9.]*$", ".so.VERSION", f))
    return sorted(found)


def test_libraries(work):
    b = work / "libraries"
    assert_build_type(b, configure(b), "")
    step(["cmake", "--build", b], "the build", log=f"{b}.build.log")
    assert built(b) == LIBRARIES, f"the build made {built(b)}, expected only {LIBRARIES}"
    converts(b / "parent_add_circles", work / "libraries.TXT", "the parent's program")


def test_more(work):
    b = work / "more"
    said = configure(b, "-DCMAKE_BUILD_TYPE=Debug", "-DM428_BUILD_CLI=ON", "-DM428_BUILD_CAPI=ON")
    assert_build_type(b, said, "Debug")
    step(["cmake", "--build", b], "the build", log=f"{b}.build.log")
    want = sorted([*LIBRARIES, "libm428_tool_logic.a", "libline2solid_logic.a", "libm428_view.a",
                   "line2solid", "libm428_exchange.so.VERSION"])
    assert built(b) == want, f"the build made {built(b)}, expected only {want}"
    step([b / "m428" / "cli" / "line2solid", "--version"], "line2solid --version")
    converts(b / "parent_add_circles", work / "more.TXT", "the parent's program")
