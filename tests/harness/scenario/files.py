"""Files and folders as the tests look at them."""
import os
from pathlib import Path

BOM = b"\xef\xbb\xbf"


def names(folder):
    """The names a folder holds, sorted."""
    return sorted(os.listdir(folder))


def assert_holds(folder, *wanted, what="the tool's folder"):
    have = names(folder)
    assert have == sorted(wanted), f"{what} holds {have}; expected {sorted(wanted)}"


def dump(data, limit=320):
    """Bytes as a reader can compare them: text where it is ASCII, escapes
    elsewhere."""
    shown = repr(bytes(data[:limit]))[2:-1]
    return shown + (f"... ({len(data)} bytes)" if len(data) > limit else "")


def assert_same_bytes(actual, expected, what):
    """The file `actual` holds exactly the bytes of `expected` (a path or
    bytes)."""
    want = expected if isinstance(expected, bytes) else Path(expected).read_bytes()
    assert Path(actual).exists(), f"{what}: there is no {actual}"
    got = Path(actual).read_bytes()
    if got != want:
        at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        raise AssertionError(f"{what} differs from byte {at} on\n--- expected: {dump(want[at:])}\n"
                             f"--- found:    {dump(got[at:])}")


def position_file(left, top):
    """The window position file for a window at (left, top)."""
    return BOM + f"{left}\r\n{top}\r\n".encode()


def well_formed_position_file(data):
    """The UTF-8 mark and two decimal lines."""
    if not data.startswith(BOM) or not data.endswith(b"\r\n"):
        return False
    lines = data[3:-2].split(b"\r\n")
    return len(lines) == 2 and all(l.lstrip(b"-").isdigit() and l[:2] != b"--" for l in lines)
