"""The one rule of when a window counts as painted, on the picture of a
painted window (the Windows window at 96 DPI, its client area at (3, 22))
and on that picture with parts of it not yet drawn."""
import pytest

from scenario import layout
from scenario.images import Image
from scenario.plugin import REPO, require

PAINTED = REPO / "tests" / "e2e-win" / "reference" / "m428-win-96dpi.png"
ORIGIN = (3, 22)


def blanked(image, names):
    """The picture with the text boxes of the named controls filled with
    their own face colour, as before their text is drawn."""
    d = layout.design()
    pixels = bytearray(image.pixels)
    for name in names:
        box = d.text_box(name).moved(*ORIGIN)
        face = image.rgb(box.left, box.top)
        for y in range(box.top, box.bottom):
            for x in range(box.left, box.right):
                i = 3 * (y * image.width + x)
                pixels[i:i + 3] = bytes(face)
    return Image(image.width, image.height, pixels)


@pytest.fixture(scope="module")
def window():
    require("convert")
    return Image.load(PAINTED)


def test_painted_window(window):
    assert layout.unpainted(window, ORIGIN) == []


@pytest.mark.parametrize("blank", [
    # The panels painted and both buttons still blank: the screenshot that
    # a wait for one background pixel took.
    pytest.param(["Button1", "Button2"], id="buttons_blank"),
    pytest.param(["LabelA1"], id="count_blank"),
])
def test_blank_controls(window, blank):
    missing = layout.unpainted(blanked(window, blank), ORIGIN)
    assert [m.split("'")[0] for m in missing] == blank


def test_background_not_yet_drawn(window):
    black = Image(window.width, window.height, bytes(len(window.pixels)))
    assert layout.unpainted(black, ORIGIN)


def test_window_elsewhere(window):
    """The right picture at the wrong place is not the window painted."""
    assert layout.unpainted(window, (ORIGIN[0] + 40, ORIGIN[1]))
