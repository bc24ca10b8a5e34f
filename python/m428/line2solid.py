"""The line-to-solid conversion written in Python over the package's bulk
readers and adders, giving the same answers as the line2solid program:

    python -m m428.line2solid [-o OUT] [FILE]

Every held line becomes a two-point solid with the same end points, layer
group, layer, colour and width, the solid line type (1), no attribute bits
and colour 0, appended after every other entity; the lines leave the held
data. The answer is "hd" followed by every held entity.
"""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import Exchange, Kind, LoadError, SaveError, Solid2

# The tool's message when the file holds no line.
NO_LINES = "線は選択されていませんので何もせず終了します"

EXIT_CONVERTED, EXIT_NO_LINES, EXIT_BAD_INPUT, EXIT_SAVE_FAILED = 0, 1, 2, 3


def convert(ex: Exchange) -> int:
    """Turns the held lines into two-point solids; returns how many."""
    lines = ex.array(Kind.LINE)
    solids = (Solid2 * len(lines))()
    for line, solid in zip(lines, solids):
        solid.att = line.att
        solid.att.ltp = 1   # the solid line type
        solid.att.attr = 0  # the line's attribute bits are dropped
        solid.color = 0
        solid.x1, solid.y1, solid.x2, solid.y2 = line.x1, line.y1, line.x2, line.y2
    ex.remove_kind(Kind.LINE)
    ex.append_solid2s(solids)
    return len(solids)


def answer(ex: Exchange) -> None:
    """The whole answer into the output buffer: "hd", the conversion, the replay."""
    ex.send("hd")  # the host drops the entities it handed over
    convert(ex)
    ex.s_ent_all()


def main(argv: Optional[List[str]] = None) -> int:
    p = argparse.ArgumentParser(
        prog="line2solid.py",
        description="Turns every line of the exchange file FILE into a two-point line solid "
                    "and writes the answer for the host over FILE, or to OUT.")
    p.add_argument("file", nargs="?", default="JWC_TEMP.TXT", metavar="FILE")
    p.add_argument("-o", "--output", metavar="OUT")
    args = p.parse_args(argv)
    out = args.output or args.file
    try:
        ex = Exchange.open(args.file)
    except LoadError as e:
        print(f"line2solid: {e}. Nothing was written.", file=sys.stderr)
        return EXIT_BAD_INPUT
    with ex:
        # The answer never changes a text: a character its encoding cannot
        # hold refuses the save instead of becoming "?".
        ex.refuse_replacement = True
        if ex.count(Kind.LINE) == 0:
            print(f"line2solid: {NO_LINES}", file=sys.stderr)
            return EXIT_NO_LINES
        convert(ex)
        try:
            ex.save_answer(out)  # "hd", then every held entity, the solids last
        except SaveError as e:
            r = e.result
            if r.replaced:
                print(f"line2solid: refused to write the answer for {args.file}: the character "
                      f"U+{r.first_replaced:04X} of a text (line {r.first_replaced_line} of the "
                      f"answer) has no code in the answer's encoding and would become \"?\".",
                      file=sys.stderr)
            else:
                print(f"line2solid: {e}. The file keeps its previous bytes.", file=sys.stderr)
            return EXIT_SAVE_FAILED
    return EXIT_CONVERTED


if __name__ == "__main__":
    sys.exit(main())
