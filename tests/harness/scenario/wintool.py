"""The Windows window tool m428.exe as the scenarios run it under Wine: a
copy of the program in a folder of its own, started, found on the X
server, driven with keys and ended; its message boxes, read from inside the
session by windump.exe (beside the tool in BUILD_WIN/tests)."""
import shutil
from pathlib import Path

from .files import names
from .waits import wait_until

TITLE = "m428－線を線ソリッドに変更"
# The Wine desktop stands at the screen's origin; a window at (50, 50) has
# its client area 3 pixels right of and 22 below its outer corner.
FRAME = (3, 22)


def client_origin(x, y):
    return (x + FRAME[0], y + FRAME[1])


class WinTool:
    def __init__(self, display, wine, folder, build_win, *, log):
        self.display, self.wine = display, wine
        self.build_win = Path(build_win)
        self.exe = self.build_win / "tool" / "m428.exe"
        self.app = Path(folder)
        self.others = ()  # what else may stand in the tool's folder
        self.log = Path(log)
        self.program = None
        self.main = None
        self.box = None

    def tests_program(self, name):
        p = self.build_win / "tests" / name
        assert p.is_file(), f"no {p} (scripts/build-windows.sh builds it)"
        return p

    def make_app(self):
        """A fresh folder holding the program: the tool's folder."""
        assert self.exe.is_file(), f"no program at {self.exe} (scripts/build-windows.sh builds it)"
        self.app.mkdir(parents=True, exist_ok=True)
        shutil.copy(self.exe, self.app / "m428.exe")

    @property
    def exchange(self):
        return self.app / "JWC_TEMP.TXT"

    @property
    def dat(self):
        return self.app / "m428.dat"

    # --- the tool's windows -------------------------------------------------------------
    def windows(self):
        """The visible X windows whose title starts with the tool's title: the
        main window, and the message box, which carries the same title."""
        return self.display.windows("--name", f"^{TITLE}")

    def start(self, env=None, rest=(620, 460)):
        """Starts m428.exe in its folder and waits until its window is on the
        screen and holds the keyboard focus: keys sent from then on reach
        it. The pointer rests at `rest`, off the tool's windows, which it
        would highlight."""
        self.display.move_pointer(*rest)
        for attempt in (1, 2):
            self.program = self.wine.start(["./m428.exe"], cwd=self.app, env=env, log=self.log,
                                           what="m428.exe")
            try:
                self.main = wait_until(lambda: (self.windows() or [None])[0],
                                       "no window of m428.exe", alive=self.program)
                break
            except AssertionError:
                if attempt == 2 or not self.wine.never_started(self.program):
                    raise
                print("note: Wine did not start m428.exe (ShellExecuteEx failed); started again")
        wait_until(lambda: self.display.focused() == self.main,
                   "the window of m428.exe never got the keyboard focus", alive=self.program)
        return self.program

    def keys(self, *keys):
        """Keys go to the window that holds the focus."""
        self.display.key(*keys)

    def expect_end(self, status=0):
        self.program.expect_end(status)

    def wait_painted(self, at=(50, 50), dpi=96):
        """The screen once the window, its outer corner at `at`, is painted."""
        return self.display.wait_painted("root", client_origin(*at), dpi, what="m428.exe's window")

    # --- its message box ------------------------------------------------------------------
    def foreground(self):
        done = self.wine.wine(self.tests_program("windump.exe"), "foreground")
        return done.stdout.decode("utf-8", "replace").replace("\r", "").strip()

    def focus_report(self):
        f = self.display.focused()
        return (f'focus {f} "{self.display.name(f)}"; main {self.main}; box {self.box}; '
                f"windows: {' '.join(self.windows())}")

    def wait_message_box(self, failure):
        """Waits until a message box stands beside the main window (both carry
        the tool's title), has been painted and is the session's foreground
        window; fails with `failure` otherwise. Then makes sure the X
        keyboard focus, through which the keys sent to the box come, is on
        the box: Wine moves it there when it activates the box, but once in
        some hundreds of boxes (a full test run, under the other tests' load)
        it never arrived although the box was drawn active; the focus is then
        given to the box and the log says so."""
        self.tests_program("windump.exe")
        try:
            self.box = wait_until(lambda: next((w for w in self.windows() if w != self.main),
                                               None), failure, alive=self.program)
        except AssertionError as e:
            raise AssertionError(f"{failure} ({e})") from None
        self.display.wait_box_painted(self.box, alive=self.program)
        wait_until(lambda: self.foreground() == f"#32770 {TITLE}",
                   f"the message box never came to the front ({self.focus_report()})")
        if self.display.focused() != self.box:
            print(f"the X keyboard focus is not on the message box ({self.focus_report()}): "
                  "given to it")
            self.display.run("xdotool", "windowfocus", self.box)
            wait_until(lambda: self.display.focused() == self.box,
                       "the X keyboard focus could not be given to the message box")
        return self.box

    def message(self):
        """The text of the message box, as windump.exe reads it."""
        done = self.wine.wine(self.tests_program("windump.exe"), "message", TITLE)
        assert done.returncode == 0, f"windump.exe could not read the message box: {done.said()}"
        return done.stdout.decode("utf-8")


class Profile:
    """Nothing written beside the answer: after a run of m428.exe its folder
    holds nothing but the program, the exchange file and m428.dat (any of
    them), and the user's profile in the prefix (AppData, Documents, Temp,
    ...) is as it was before the case; Wine's own registry files lie outside
    it."""

    def __init__(self, wine, work):
        self.users = wine.path / "drive_c" / "users"
        self.mark = Path(work) / "profile.mark"
        self.mark.touch()

    def assert_nothing_beside(self, app, others=()):
        if app.is_dir():
            allowed = ("m428.exe", "JWC_TEMP.TXT", "m428.dat", *others)
            extra = [n for n in names(app) if n not in allowed]
            assert not extra, (f"the tool's folder holds {' '.join(extra)}, beside the program, "
                               "the exchange file and m428.dat")
        mark = self.mark.stat().st_mtime_ns
        changed = sorted(str(p.relative_to(self.users)) for p in self.users.rglob("*")
                         if p.lstat().st_mtime_ns > mark)
        assert not changed, f"written into the user's profile: {' '.join(changed)}"
