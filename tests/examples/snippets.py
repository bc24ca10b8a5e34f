#!/usr/bin/env python3
"""The code of the authors' guides is the code of the examples, so that it
cannot drift: in the sections that show tools (4 and 5), every code block
stands right after a marker naming the example it comes from,

    <!-- example: examples/c/mark_midpoints.c -->
    ```c
    ...
    ```

and is that file, or a run of its lines (indented alike), as it is; both
guides show the same examples in the same order. The examples themselves
are built and run by tests/examples/test_examples.py.

    snippets.py REPO GUIDE...
"""

import re
import sys
from pathlib import Path

MARKER = re.compile(r"^<!-- example: (\S+) -->$")
FENCE = re.compile(r"^```")
# The sections whose code must come from the examples.
CHECKED = re.compile(r"^## [45]\. ")
HEADING = re.compile(r"^## ")


def blocks(lines):
    """(section checked, marker path or None, line number, code lines) of
    every fenced block."""
    checked, marker, i = False, None, 0
    while i < len(lines):
        line = lines[i]
        if HEADING.match(line):
            checked = bool(CHECKED.match(line))
        m = MARKER.match(line)
        if m:
            marker = m.group(1)
        elif FENCE.match(line):
            start = i
            i += 1
            while i < len(lines) and not FENCE.match(lines[i]):
                i += 1
            yield checked, marker, start + 1, lines[start + 1:i]
            marker = None
        elif line.strip():
            marker = None
        i += 1


def is_excerpt(code, source):
    """code is a run of source's lines, each with the same added indentation."""
    if not code:
        return False
    first = code[0]
    for start in range(len(source) - len(code) + 1):
        head = source[start]
        if not head.endswith(first) or head[:len(head) - len(first)].strip():
            continue
        indent = head[:len(head) - len(first)]
        if all((s == indent + c) or (not c and not s.strip())
               for c, s in zip(code, source[start:start + len(code)])):
            return True
    return False


def check(repo, guide):
    errors, shown = [], []
    lines = guide.read_text(encoding="utf-8").splitlines()
    for checked, marker, line, code in blocks(lines):
        where = f"{guide.name}:{line}"
        if marker is None:
            if checked:
                errors.append(f"{where}: a code block without an example marker")
            continue
        source = repo / marker
        if not source.is_file():
            errors.append(f"{where}: {marker} is not there")
        elif not is_excerpt(code, source.read_text(encoding="utf-8").splitlines()):
            errors.append(f"{where}: the block is not {marker} as it is")
        else:
            shown.append(marker)
    return errors, shown


def main(argv):
    repo = Path(argv[1])
    errors, shown = [], {}
    for g in argv[2:]:
        e, s = check(repo, Path(g))
        errors += e
        shown[g] = s
        print(f"{g}: {len(s)} blocks from the examples: {', '.join(s) or 'none'}")
    orders = {tuple(s) for s in shown.values()}
    if len(orders) > 1:
        errors.append("the guides show different examples: " +
                      "; ".join(f"{g}: {', '.join(s)}" for g, s in shown.items()))
    if any(not s for s in shown.values()):
        errors.append("a guide shows no example")
    for e in errors:
        print("FAIL " + e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
