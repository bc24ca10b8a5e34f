"""The save hook (tests/support/savehook.c, its library in M428_SAVEHOOK):
loaded with LD_PRELOAD into a real program, natively or under Wine, it
stops the program at a chosen step of its save until the test lets it go,
or makes every write of the answer fail as on a full disk."""
import os
from pathlib import Path

from .waits import wait_until


def library():
    path = os.environ.get("M428_SAVEHOOK", "")
    assert path and Path(path).is_file(), f"no save hook library (M428_SAVEHOOK={path})"
    return path


def _preload(extra):
    env = {"LD_PRELOAD": library(), **extra}
    # A sanitized program wants its runtime first among the loaded
    # libraries; the hook in front of it changes nothing the runtime checks.
    asan = os.environ.get("ASAN_OPTIONS")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env


def full_disk():
    """The environment that makes every write into the answer's temporary
    file fail with "no space left"."""
    return _preload({"M428_FAIL_WRITE": "1"})


class Pause:
    """A stop at `at` ("write": right after the first write into the
    answer's temporary file; "rename": right before it replaces the exchange
    file). With clock, the program's monotonic clock reads an hour later
    once it goes on, so that what it re-checks only every few milliseconds
    is checked at its next turn, however long the test took to act."""

    def __init__(self, folder, at, clock=False):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        for name in ("paused", "go"):
            (self.folder / name).unlink(missing_ok=True)
        extra = {"M428_PAUSE_DIR": str(self.folder), "M428_PAUSE_AT": at}
        if clock:
            extra["M428_PAUSE_CLOCK"] = "1"
        self.env = _preload(extra)
        self.at = at

    def wait(self, program, what="the program"):
        """The program stopped at the hook."""
        wait_until(lambda: (self.folder / "paused").exists(),
                   f"{what} never stopped at its {self.at}", alive=program)

    def release(self):
        (self.folder / "go").touch()
