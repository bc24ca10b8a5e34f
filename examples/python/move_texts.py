#!/usr/bin/env python3
"""An external tool for the CAD host, in Python: moves every selected text
10 to the right and gives every selected entity back. Each text keeps its
size, colour, font and its place among the entities; nothing else changes.

The host starts the tool with JWC_TEMP.TXT in the tool's folder; the tool
rewrites that file and ends. Run by hand:

    python3 move_texts.py [FILE] [DX]   (default: JWC_TEMP.TXT beside the script, 10)

Needs the m428 package: pip install m428-VERSION-py3-none-PLATFORM.whl (the
wheel holds the library), or pip install ./python from the source tree.
"""

import sys
from pathlib import Path

import m428
from m428 import Kind

DX = 10.0


def main(argv: list) -> int:
    path = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().with_name("JWC_TEMP.TXT")
    dx = float(argv[2]) if len(argv) > 2 else DX
    try:
        ex = m428.Exchange.open(path)
    except m428.LoadError as e:
        print(f"move_texts: {e}", file=sys.stderr)
        return 2
    with ex:
        texts = ex.array(Kind.TEXT)   # every held text, in one copy
        for t in texts:
            t.x1 += dx
        ex.write(Kind.TEXT, texts)    # back in place, settings and order kept
        try:
            ex.save_answer(path)      # "hd", then everything back, the texts moved
        except m428.SaveError as e:
            print(f"move_texts: {e}", file=sys.stderr)
            return 3
    print(f"{len(texts)} texts moved")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
