"""Reads an exchange file through the m428 Python package's bulk arrays and
prints the milliseconds it took: the file opened (m428_open), then every
kind held copied into one ctypes array each, the entity index, and the
strings of texts, dimensions and blocks. The package's import and the
interpreter's start are not counted, as readbench counts only the reading.

    python3 pybulk.py FILE
"""

import sys
import time

import m428
from m428 import Kind

TEXTUAL = {Kind.TEXT: (0, 1), Kind.DIM: (0, 1), Kind.BLOCK: (0,)}


def main() -> int:
    path = sys.argv[1]
    t0 = time.perf_counter()
    ex = m428.Exchange.open(path)
    held = 0
    arrays = [ex.index()]
    for kind in Kind:
        if kind == Kind.REMOVED:
            continue
        n = ex.count(kind)
        if n:
            arrays.append(ex.array(kind))
            held += n
            for field in TEXTUAL.get(kind, ()):
                arrays.append(ex.strings(kind, field))
    t1 = time.perf_counter()
    print(f"read in     {(t1 - t0) * 1000:.1f} ms")
    print(f"entities    {held} in {len(arrays)} arrays")
    ex.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
