"""scripts/run.sh as a newcomer meets it: in a fresh copy of the repository
(the tracked files as they stand, nothing of any build), after the README's
library command `cmake -S . -B build` has configured build/ with CMake's
default generator. The runs share one build (build-run/ of the copy), made
by the first; each must leave its temporary folder empty."""
import os

import pytest

from scenario.programs import Program, run
from scenario.xserver import free_display_number

SCREEN = "1024x768x24"
CONVERTED = "converted 7 lines into line solids; the answer holds 22 entities"


@pytest.fixture(scope="module")
def clone(fresh_copy):
    """The fresh copy, configured as the README's library command does."""
    done = run(["cmake", "-S", ".", "-B", "build"], cwd=fresh_copy)
    assert done.returncode == 0, \
        f"cmake -S . -B build failed: {done.stdout.decode(errors='replace')[-2000:]}"
    assert os.access(fresh_copy / "scripts" / "run.sh", os.X_OK), "the copy has no scripts/run.sh"
    return fresh_copy


@pytest.fixture
def tmp(case_dir):
    """run.sh's TMPDIR: it must be empty after every run."""
    folder = case_dir / "tmp"
    folder.mkdir()
    yield folder
    assert not os.listdir(folder), f"run.sh left behind: {os.listdir(folder)}"


def expect_answer(out):
    """The line before the answer says what was converted, and the answer
    holds "hd" and a line solid."""
    lines = out.split("\n")
    at = next((i for i, l in enumerate(lines) if l.startswith("--- the answer")), None)
    assert at is not None, f"no answer printed:\n{out}"
    before = lines[at - 1] if at else lines[at]
    assert before == CONVERTED, f"the line before the answer is '{before}', expected '{CONVERTED}'"
    assert "hd" in lines, "the answer printed holds no hd"
    assert "sl 0 0 12000 0" in lines, "the answer printed holds no line solid"
    print(before)


def run_sh(clone, tmp, display=None):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["TMPDIR"] = str(tmp)
    if display:
        env["DISPLAY"] = display
    done = run(["scripts/run.sh"], cwd=clone, env=env)
    out = (done.stdout + done.stderr).decode("utf-8", "replace")
    assert done.returncode == 0, f"run.sh ended with status {done.returncode}:\n{out}"
    return out


def test_no_display(clone, tmp):
    """No display: line2solid converts a copy of the sample."""
    expect_answer(run_sh(clone, tmp))
    assert os.access(clone / "build-run" / "cli" / "line2solid", os.X_OK), \
        "run.sh did not build in build-run/"


def test_dead_display(clone, tmp):
    """DISPLAY names no server: the window cannot open, line2solid
    converts."""
    dead = f":{free_display_number()}"
    out = run_sh(clone, tmp, dead)
    assert any(l.startswith(f"m428: cannot open the display (DISPLAY={dead})")
               for l in out.split("\n")), f"m428 did not say that it cannot open {dead}:\n{out}"
    expect_answer(out)


@pytest.mark.parametrize("key", [pytest.param("Return", id="window_return"),
                                 pytest.param("Escape", id="window_escape")])
def test_window(clone, tmp, display, case_dir, key):
    """With a display the window opens: Return converts, Escape cancels."""
    env = dict(display.env, TMPDIR=str(tmp))
    script = Program(["scripts/run.sh"], cwd=clone, env=env, log=case_dir / "out", what="run.sh")
    try:
        window = display.wait_window("--class", "^m428$", alive=script)
        # Painted: the tool is past its start and takes keys.
        display.wait_painted(window)
        display.press(window, key)
        script.expect_end()
    finally:
        script.stop()
    out = script.output()
    if key == "Return":
        expect_answer(out)
    else:
        last = out.rstrip("\n").split("\n")[-1]
        assert last == "cancelled: the file is unchanged", f"Escape: the last line is '{last}'"
