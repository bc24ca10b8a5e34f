"""An X server of the test's own (Xvfb, no window manager) and the few
things the tests do on it with xdotool, xprop and ImageMagick's import.

The display number is drawn at random, not the lowest free one: a server
that another test is just ending still holds its number's sockets for a
moment and removes its socket file as it goes, so a new server on the same
number could be unreachable, for the tool or for a user it runs as.

-noreset: by default an X server resets itself whenever its last client
disconnects, and a client connecting during that reset is refused ("Can't
open display"). The readiness probe is such a last client, and the tool
connects right after it; under load the tool lost that race in about one
run in eight.
"""
import os
import random
import re
import select
import subprocess
from pathlib import Path

from . import layout
from .images import Image
from .programs import Program
from .waits import LIMIT, wait_until


def free_display_number():
    """A display number no server listens on: no lock file, no socket."""
    for _ in range(50):
        n = random.randrange(100, 30100)
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise AssertionError("no unused X display number found")


class Display:
    """A running Xvfb; env is the environment that reaches it."""

    def __init__(self, work, screen):
        self.work = Path(work)
        self.server = None
        for _ in range(20):
            number = free_display_number()
            read_end, write_end = os.pipe()
            with open(self.work / "xvfb.log", "wb") as log:
                server = subprocess.Popen(
                    ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", screen,
                     "-nolisten", "tcp", "-noreset"],
                    stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_end,),
                    start_new_session=True)
            os.close(write_end)
            # The server writes its number once it listens, or ends when the
            # number was taken after all (the pipe then closes empty).
            with os.fdopen(read_end, "rb") as numbers:
                ready, _, _ = select.select([numbers], [], [], LIMIT)
                said = numbers.readline().strip() if ready else b""
            if said.isdigit():
                self.server = server
                self.address = f":{int(said)}"
                break
            server.kill()
            server.wait()
        if self.server is None:
            raise AssertionError(f"no X server could be started: {self.log()}")
        self.env = dict(os.environ, DISPLAY=self.address)
        wait_until(lambda: self.run("xdotool", "getdisplaygeometry").returncode == 0,
                   f"the X display {self.address} does not answer", alive=self.server)

    def log(self):
        p = self.work / "xvfb.log"
        return p.read_text(errors="replace") if p.exists() else ""

    def close(self):
        if self.server and self.server.poll() is None:
            self.server.terminate()
            self.server.wait()

    # --- running programs on the display ------------------------------------------
    def run(self, *argv, env=None, check=False):
        done = subprocess.run([str(a) for a in argv], env=env or self.env, capture_output=True,
                              stdin=subprocess.DEVNULL)
        if check and done.returncode:
            raise AssertionError(f"{' '.join(map(str, argv))} failed: "
                                 f"{done.stderr.decode(errors='replace').strip()}")
        return done

    def start(self, argv, *, cwd, log, env=None, what=None):
        return Program(argv, cwd=cwd, env=env or self.env, log=log, what=what)

    # --- windows ----------------------------------------------------------------------
    def windows(self, *search):
        """The visible windows that "xdotool search SEARCH" finds."""
        out = self.run("xdotool", "search", "--onlyvisible", *search).stdout.decode()
        return [w for w in out.split() if w.isdigit()]

    def wait_window(self, *search, alive=None, besides=()):
        """Waits for a visible window matching SEARCH that is not one of
        `besides`; returns it."""
        def look():
            found = [w for w in self.windows(*search) if w not in besides]
            return found[0] if found else None
        return wait_until(look, f"no window for xdotool search {' '.join(search)}", alive=alive)

    def geometry(self, window):
        """(x, y, width, height) of a window."""
        out = self.run("xdotool", "getwindowgeometry", "--shell", window).stdout.decode()
        values = dict(re.findall(r"^(\w+)=(-?\d+)$", out, re.M))
        return tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def wait_position(self, window, x, y):
        """Waits until the window stands at (x, y): it is moved to its
        remembered place right after it is first shown."""
        wait_until(lambda: self.geometry(window)[:2] == (x, y),
                   f"window {window} is at {self.geometry(window)[:2]}, expected ({x}, {y})")

    def name(self, window):
        return self.run("xdotool", "getwindowname", window).stdout.decode().rstrip("\n")

    def prop(self, window, name):
        return self.run("xprop", "-id", window, name).stdout.decode().rstrip("\n")

    def focused(self):
        return self.run("xdotool", "getwindowfocus").stdout.decode().strip()

    def focus(self, window):
        """The keyboard focus is on the window (the X server confirmed it)."""
        try:
            done = subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env,
                                  capture_output=True, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            done = None
        assert done is not None and done.returncode == 0, f"could not focus window {window}"

    def key(self, *keys, clear=False):
        self.run("xdotool", "key", *(["--clearmodifiers"] if clear else []), *keys, check=True)

    def press(self, window, key):
        """Focuses the window, then presses the key."""
        self.focus(window)
        self.key(key, clear=True)

    def key_down(self, key):
        # A round trip on the same connection makes sure the X server has
        # taken the key before the test goes on.
        self.run("xdotool", "keydown", key, "getmouselocation", check=True)

    def key_up(self, key):
        self.run("xdotool", "keyup", key)

    def move_pointer(self, x, y):
        self.run("xdotool", "mousemove", x, y, check=True)

    # --- pixels -------------------------------------------------------------------------
    def capture(self, window="root"):
        """The window's pixels as the X server shows them (None when it
        cannot be read, such as a window just gone)."""
        done = self.run("import", "-window", window, "-depth", "8", "ppm:-")
        if done.returncode or not done.stdout:
            return None
        return Image.from_ppm(done.stdout)

    def wait_painted(self, window="root", origin=(0, 0), dpi=layout.DESIGN_DPI, what="the window"):
        """Waits until the tool's window is painted (scenario.layout); its
        client area's origin is at `origin` of the captured window. Returns
        the picture that showed it painted."""
        last = []

        def look():
            image = self.capture(window)
            if image is None:
                last[:] = ["it cannot be captured"]
                return None
            last[:] = layout.unpainted(image, origin, dpi)
            return None if last else image
        try:
            return wait_until(look, f"{what} was never painted")
        except AssertionError as e:
            raise AssertionError(f"{e}: {'; '.join(last)}") from None

    def wait_box_painted(self, window, what="the message box", alive=None):
        def look():
            image = self.capture(window)
            return image if image is not None and layout.box_painted(image) else None
        return wait_until(look, f"{what} was never painted", alive=alive)
