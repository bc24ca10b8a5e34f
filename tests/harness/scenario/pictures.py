"""The viewer's pictures (m428-view) as the tests read them: the SVG parsed
as XML, and what each panel draws, counted by the kind of each entity (the
class the viewer gives its element: line, circle, solid2, ...)."""
import xml.etree.ElementTree as ET
from collections import Counter

SVG = "{http://www.w3.org/2000/svg}"
MARKS = ("kept", "dropped", "changed", "added")

# The bundled sample (samples/JWC_TEMP.TXT) as the viewer draws it, and
# the sample after line2solid's answer: every line a two-point solid; the
# arc solid ("sc") and the block are not written back.
SAMPLE = {"line": 7, "circle": 1, "arc": 2, "dim": 1, "text": 2, "point": 1, "mark": 1,
          "solid2": 1, "solid3": 2, "solid4": 1, "solid-sc": 1, "solid-se": 1, "solid-so": 1,
          "solid-sg": 1, "block": 1}
SAMPLE_CONVERTED = {**{k: n for k, n in SAMPLE.items() if k not in ("line", "solid-sc", "block")},
                    "solid2": SAMPLE["solid2"] + SAMPLE["line"]}
# What the difference panel marks for that answer.
SAMPLE_MARKS = {"kept": 15, "dropped": 2, "changed": SAMPLE["line"], "added": 0}


class Picture:
    """An SVG the viewer wrote: `panels` maps each panel's id (selection,
    after, difference) to the Counter of the kinds its layers draw; `marks`
    the difference panel's count of kept, dropped, changed and added
    entities (0 for a group it does not hold)."""

    def __init__(self, data, what="the picture"):
        try:
            root = ET.fromstring(data)
        except ET.ParseError as e:
            raise AssertionError(f"{what} is not well-formed XML: {e}") from None
        assert root.tag == f"{SVG}svg", f"{what} is not an SVG: its root is <{root.tag}>"
        self.panels = {}
        self.marks = dict.fromkeys(MARKS, 0)
        for panel in root.iter(f"{SVG}g"):
            if panel.get("class") != "panel":
                continue
            kinds = Counter()
            for g in panel.iter(f"{SVG}g"):
                if g.get("class") == "layer":
                    kinds.update(e.get("class", "").split()[0] for e in g)
                elif g.get("class") in MARKS:
                    self.marks[g.get("class")] = len(g)
            self.panels[panel.get("id")] = kinds

    def assert_draws(self, panel, kinds, what="the picture"):
        assert panel in self.panels, f"{what} has no panel '{panel}': {sorted(self.panels)}"
        got = dict(self.panels[panel])
        assert got == kinds, f"{what}'s panel '{panel}' draws {got}; expected {kinds}"
