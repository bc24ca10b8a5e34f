"""The Linux window tool as the scenarios run it: a copy of the program in
a folder of its own (with the exchange file and m428.dat beside it, as the
host leaves them), a scratch home folder, an X server without a window
manager (so the window's outer position is the window's own)."""
import shutil
from pathlib import Path

from .home import ScratchHome

TITLE = "m428－線を線ソリッドに変更"
CLIENT = (291, 171)


class LinuxTool:
    def __init__(self, display, folder, program, *, owner=None):
        self.display = display
        self.folder = Path(folder)
        self.app = self.folder / "app"  # the program, its exchange file, its .dat
        self.app.mkdir(parents=True)
        self.app.chmod(0o755)
        shutil.copy(program, self.app / "m428")
        (self.app / "m428").chmod(0o755)
        self.home = ScratchHome(self.folder / "home", owner)
        self.program = None
        self.main = None

    @property
    def exchange(self):
        return self.app / "JWC_TEMP.TXT"

    @property
    def dat(self):
        return self.app / "m428.dat"

    def start(self, *, env=None, before=()):
        """Starts the tool in its folder: `before` the words in front of it
        (such as a change of user), `env` more environment."""
        run_env = self.home.env(self.display.env)
        run_env.update(env or {})
        self.program = self.display.start([*before, "./m428"], cwd=self.app, env=run_env,
                                          log=self.folder / "m428.log", what="m428")
        return self.program

    def wait_main(self, x=50, y=50):
        """Waits for the tool's window at (x, y) (None: anywhere)."""
        self.main = self.display.wait_window("--class", "^m428$", alive=self.program)
        if x is not None:
            self.display.wait_position(self.main, x, y)
        return self.main

    def wait_box(self):
        """Waits for the message box beside the main window (its caption
        starts as the title does)."""
        return self.display.wait_window("--name", "^m428", besides=[self.main],
                                        alive=self.program)

    def press(self, window, key):
        self.display.press(window, key)

    def expect_end(self, status=0):
        self.program.expect_end(status)

    def output(self):
        return self.program.output() if self.program else ""

    def stop(self):
        if self.program:
            self.program.stop()
