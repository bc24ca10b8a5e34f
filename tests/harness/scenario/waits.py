"""Waiting for an observable state.

A test waits for what it can see (a window, a file, a process's end, a line
of output), never for a span of time. The limit of every wait is a safety
net far beyond how long the awaited thing takes on a slow, busy machine: it
only turns a hang into a failure with a message. M428_WAIT_LIMIT (seconds,
default 180) changes it for every wait.
"""
import os
import time

LIMIT = float(os.environ.get("M428_WAIT_LIMIT", "180"))
STEP = 0.02  # between two looks


def wait_until(look, what, *, alive=None, limit=None):
    """Calls look() until it returns something true, and returns that.

    Fails with "what" when the safety net runs out, or at once when the
    process `alive` (a Popen or a Program) ends before look() succeeds: the
    awaited thing cannot come then. look() gets one more try after the
    process ended, since what it waits for may be the process's last act.
    """
    limit = LIMIT if limit is None else limit
    deadline = time.monotonic() + limit
    while True:
        found = look()
        if found:
            return found
        if alive is not None and alive.poll() is not None:
            found = look()
            if found:
                return found
            raise AssertionError(f"{what} (the program ended with status {alive.poll()})")
        if time.monotonic() >= deadline:
            raise AssertionError(f"{what} (still not so after {limit:.0f} s)")
        time.sleep(STEP)
