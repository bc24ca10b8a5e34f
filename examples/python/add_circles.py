#!/usr/bin/env python3
"""An external tool for the CAD host, in Python: adds a circle of radius 5
at the start of every selected line, in the line's own attributes, and
gives every selected entity back.

The host starts the tool with JWC_TEMP.TXT in the tool's folder; the tool
rewrites that file and ends. Run by hand:

    python3 add_circles.py [FILE]       (default: JWC_TEMP.TXT beside the script)

Needs the m428 package: pip install m428-VERSION-py3-none-PLATFORM.whl (the
wheel holds the library), or pip install ./python from the source tree.
"""

import sys
from pathlib import Path

import m428

RADIUS = 5.0


def main(argv: list) -> int:
    path = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().with_name("JWC_TEMP.TXT")
    try:
        ex = m428.Exchange.open(path)
    except m428.LoadError as e:
        print(f"add_circles: {e}", file=sys.stderr)
        return 2
    with ex:
        lines = ex.array(m428.Kind.LINE)   # every held line, in one copy
        for line in lines:
            ex.add_circle(line.x1, line.y1, RADIUS, attr=line.att)
        try:
            # "hd" (the host drops what it handed over), then every held
            # entity, the circles included; atomic: on failure the file
            # keeps the host's bytes.
            ex.save_answer(path)
        except m428.SaveError as e:
            print(f"add_circles: {e}", file=sys.stderr)
            return 3
    print(f"{len(lines)} circles added")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
