#!/usr/bin/env python3
"""mark_midpoints: marks the middle of every selected line with a point.
The CAD starts it with JWC_TEMP.TXT beside it; a FILE argument is for tests.
Needs the m428 package (pip install m428-....whl)."""
import sys
from pathlib import Path

import m428

path = sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().with_name("JWC_TEMP.TXT")
try:
    ex = m428.Exchange.open(path)
except m428.LoadError as e:
    print(e, file=sys.stderr)  # nothing written
    sys.exit(2)
with ex:
    lines = ex.array(m428.Kind.LINE)
    if len(lines) == 0:
        sys.exit("no line selected: the drawing stays as it is")
    for line in lines:
        ex.add_point((line.x1 + line.x2) / 2, (line.y1 + line.y2) / 2, attr=line.att)
    try:
        ex.save_answer(path)  # "hd", then every held entity, the points last
    except m428.SaveError as e:
        print(e, file=sys.stderr)  # file untouched
        sys.exit(3)
