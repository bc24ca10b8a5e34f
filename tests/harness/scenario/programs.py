"""Running the programs under test: started in the background with their
output in a log file, ended by the test or, whatever happens, by the
fixture that owns them."""
import os
import signal
import subprocess
from pathlib import Path

from .waits import wait_until


class Program:
    """A program running in the background. Its standard output and error
    go to `log`; poll() and wait() as a Popen's."""

    def __init__(self, argv, *, cwd, env, log, what=None):
        self.what = what or Path(str(argv[0])).name
        self.log = Path(log)
        with open(self.log, "wb") as out:
            self.proc = subprocess.Popen([str(a) for a in argv], cwd=cwd, env=env, stdout=out,
                                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                         start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    def poll(self):
        return self.proc.poll()

    def output(self):
        return self.log.read_bytes().decode("utf-8", "replace") if self.log.exists() else ""

    def wait_end(self):
        """Waits until the program ended; returns its status."""
        wait_until(lambda: self.proc.poll() is not None, f"{self.what} did not end")
        return self.proc.returncode

    def expect_end(self, status=0):
        """Waits until the program ended, and fails unless with `status`."""
        got = self.wait_end()
        assert got == status, f"{self.what} ended with status {got}{self.said()}"

    def said(self):
        text = self.output().strip()
        return f"\n--- {self.what} output:\n{text}" if text else ""

    def stop(self):
        """Ends the program and whatever it started (its own session)."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.proc.wait()


def run(argv, *, cwd=None, env=None, input=None, check=False, what=None):
    """Runs a program to its end; returns the CompletedProcess (bytes)."""
    done = subprocess.run([str(a) for a in argv], cwd=cwd, env=env, input=input,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=None if input is not None else subprocess.DEVNULL)
    if check and done.returncode != 0:
        raise AssertionError(f"{what or Path(str(argv[0])).name} failed with status "
                             f"{done.returncode}: {done.stderr.decode('utf-8', 'replace').strip()}")
    return done
