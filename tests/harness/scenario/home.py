"""The Linux tool runs with a scratch home folder of its own; afterwards it
must hold nothing, and the toolkit's system-wide preference file must be as
it was: the tool writes its answer and m428.dat beside itself, and nothing
else, anywhere."""
import os
from pathlib import Path

TOOLKIT_PREFS = Path("/etc/fltk/fltk.org/fltk.prefs")
XDG = ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")


def _prefs_state():
    try:
        return TOOLKIT_PREFS.stat().st_ctime_ns
    except OSError:
        return "absent"


class ScratchHome:
    def __init__(self, folder, owner=None):
        """owner: the user id the tool runs as, when root starts it."""
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        if owner is not None:
            os.chown(self.folder, owner, owner)
        self.prefs_before = _prefs_state()

    def env(self, base):
        """`base` (an environment) with this home and no XDG folders."""
        env = {k: v for k, v in base.items() if k not in XDG}
        env["HOME"] = str(self.folder)
        return env

    def assert_untouched(self):
        left = sorted(str(p.relative_to(self.folder)) for p in self.folder.rglob("*"))
        assert not left, f"the tool wrote into its home folder: {' '.join(left)}"
        assert _prefs_state() == self.prefs_before, \
            f"the tool wrote the toolkit's system-wide preferences ({TOOLKIT_PREFS})"
