"""The window's design and the one rule of when a window counts as painted.

The design's places and sizes are read from the window's layout source, the
one place that states them, and scaled for a DPI the way the window scales
them (edges, not sizes, times dpi / 96, halves away from zero). A window is
painted when every control of the design holds its ink (the three labels
and both buttons' captions) and its background shows on both panels: the
state a screenshot, or any look at the window's pixels, waits for. A window
whose panels are drawn and whose buttons are still blank is not painted.
"""
import re
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parents[3]
# Where the design's numbers are written: kName = {left, top, width, height}
# and kClientWidth, kClientHeight, kPanel1Height.
LAYOUT_SOURCE = REPO / "tool" / "Layout.h"

BACKGROUND = (192, 220, 192)  # the window's colour, on both panels
DESIGN_DPI = 96
# Controls whose text is shown at rest (the status line is empty then).
INKED = ("Label1", "Label3", "LabelA1", "Button1", "Button2")
# Empty spots of the design, one on each panel: right of the labels, and
# right of the buttons.
BACKGROUND_SPOTS = ((280, 70), (260, 150))
MIN_INK = 20  # pixels: a text drawn, not a stray dot


def scale(value, dpi):
    v = value * dpi
    return (v + 48) // 96 if v >= 0 else -((-v + 48) // 96)


@dataclass(frozen=True)
class Box:
    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def scaled(self, dpi):
        return Box(scale(self.left, dpi), scale(self.top, dpi), scale(self.right, dpi),
                   scale(self.bottom, dpi))

    def moved(self, dx, dy):
        return Box(self.left + dx, self.top + dy, self.right + dx, self.bottom + dy)


@dataclass(frozen=True)
class Design:
    dpi: int
    client: tuple  # width, height
    controls: dict  # name -> Box in client pixels

    def text_box(self, name):
        """Where a control's text is drawn: a label's whole box; inside a
        button, the band of one text line across its middle, clear of the
        bevel, the default button's frame and the focus rectangle."""
        box = self.controls[name]
        if not name.startswith("Button"):
            return box
        margin = scale(5, self.dpi)
        half = scale(13, self.dpi) // 2 + 1
        middle = (box.top + box.bottom) // 2
        return Box(box.left + margin, max(box.top + margin, middle - half), box.right - margin,
                   min(box.bottom - margin, middle + half + 1))


def _read_design_source():
    try:
        text = LAYOUT_SOURCE.read_text(encoding="utf-8")
    except OSError as e:
        raise AssertionError(f"the window's design cannot be read: {e}") from e
    boxes = {m[1]: tuple(int(v) for v in m.groups()[1:]) for m in re.finditer(
        r"\bk(\w+)\s*=\s*\{\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*\}", text)}
    numbers = {m[1]: int(m[2]) for m in re.finditer(r"\bint\s+k(\w+)\s*=\s*(-?\d+)\s*;", text)}
    wanted = [f"k{n}" for n in INKED if n not in boxes]
    wanted += [f"k{n}" for n in ("ClientWidth", "ClientHeight") if n not in numbers]
    if wanted:
        raise AssertionError(f"{LAYOUT_SOURCE} no longer states {', '.join(wanted)}: "
                             "tell tests/harness/scenario/layout.py where the design is now")
    return boxes, numbers


def design(dpi=DESIGN_DPI):
    """The design laid out for `dpi`."""
    boxes, numbers = _read_design_source()
    dpi = max(dpi, DESIGN_DPI)
    controls = {name: Box(l, t, l + w, t + h).scaled(dpi)
                for name, (l, t, w, h) in boxes.items() if name in INKED}
    client = (scale(numbers["ClientWidth"], dpi), scale(numbers["ClientHeight"], dpi))
    return Design(dpi, client, controls)


def is_ink(rgb):
    """Text: dark; never the background, a bevel's shadow (128, 128, 128)
    or its light edge."""
    return rgb is not None and sum(rgb) < 384


def ink_count(image, box):
    return sum(1 for y in range(box.top, box.bottom) for x in range(box.left, box.right)
               if is_ink(image.rgb(x, y)))


def unpainted(image, origin=(0, 0), dpi=DESIGN_DPI):
    """What of the window is not painted yet, in words; empty when it is.
    `image` shows the window's client area with its origin at `origin`.
    Parts of the window beyond the picture (a window partly off the screen)
    cannot show and are not looked at; the rest must be painted."""
    d = design(dpi)
    ox, oy = origin
    missing, spots, controls = [], 0, 0
    for x, y in BACKGROUND_SPOTS:
        x, y = ox + scale(x, dpi), oy + scale(y, dpi)
        got = image.rgb(x, y)
        if got is None:
            continue
        spots += 1
        if got != BACKGROUND:
            missing.append(f"background at ({x}, {y}) is {got}")
    for name in INKED:
        box = d.text_box(name).moved(ox, oy)
        if box.left < 0 or box.top < 0 or box.right > image.width or box.bottom > image.height:
            continue
        controls += 1
        if ink_count(image, box) < MIN_INK:
            missing.append(f"{name}'s text: no ink in {box}")
    if not spots or not controls:
        missing.append(f"too little of the window at {origin} is on the picture")
    return missing


def painted(image, origin=(0, 0), dpi=DESIGN_DPI):
    return not unpainted(image, origin, dpi)


def box_painted(image):
    """A message box (no design of ours) is painted: most of it is light,
    its face and not the black of a window nothing has drawn into yet, and
    its text holds ink."""
    light = sum(1 for i in range(0, len(image.pixels), 3)
                if sum(image.pixels[i:i + 3]) > 3 * 127)
    total = image.width * image.height
    return total > 0 and 2 * light > total and total - light > MIN_INK
