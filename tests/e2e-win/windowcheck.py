"""Checks m428.exe's window on a picture of the screen against what
windump.exe read from the running window, at one DPI:

  - the client area is the design's size times DPI/96 (within 1 px);
  - the whole title shows: its text, as wide as the caption font at this
    DPI makes it, fits the room the caption bar leaves it, and on the
    screen its ink is about that wide and ends well before the caption
    buttons;
  - every text's ink lies inside its control: each label's and button's
    text fits its control in the design font at this DPI, its ink is as
    wide as that text (so it is drawn at this DPI's size and not cut) and
    does not reach the label's right edge; no ink in the client area lies
    outside the controls.

check() returns one line per check, "ok   ..." or "FAIL ...".
"""
from scenario import layout
from scenario.layout import is_ink, scale


def read_windump(text):
    """The output of "windump.exe window TITLE"."""
    info = {"controls": []}
    for line in text.splitlines():
        words = line.rstrip("\r").split(" ")
        if words[0] == "control":
            left, top, right, bottom, tw, th = map(int, words[3:9])
            info["controls"].append({
                "id": int(words[1]), "class": words[2].lower(),
                "rect": (left, top, right, bottom), "text_w": tw, "text_h": th,
                "text": " ".join(words[9:])})
        elif words[0]:
            info[words[0]] = [int(w) for w in words[1:]]
    return info


def ink_columns(screen, x0, y0, x1, y1, inked=is_ink):
    """The first and last column of [x0, x1) x [y0, y1) holding ink."""
    cols = [x for x in range(x0, x1) if any(inked(screen.rgb(x, y)) for y in range(y0, y1))]
    return (cols[0], cols[-1]) if cols else None


class Checks:
    def __init__(self):
        self.lines = []

    def check(self, ok, what):
        self.lines.append(("ok   " if ok else "FAIL ") + what)

    @property
    def failed(self):
        return any(line.startswith("FAIL") for line in self.lines)


def check_caption(c, screen, info, dpi):
    left, top, right, _ = info["window"]
    ox, oy = info["origin"]
    text_w, room = info["caption_text"][0], info["caption_room"][0]
    c.check(text_w <= room, f"title: {text_w} px of text in {room} px of caption room")
    # On the screen: the caption's text from where the bar starts it to the
    # caption buttons, whose light grey faces the caption's own colours
    # (the caption's blue, the text's black, the blends of both) never show.
    frame = ox - left
    start = left + info["caption_left"][0]
    y_mid = (top + frame + oy) // 2
    buttons = next((x for x in range(start, right - frame)
                    if min(screen.rgb(x, y_mid) or (0,)) >= 180), None)
    if buttons is None:
        c.check(False, "title: no caption buttons found")
        return
    cols = ink_columns(screen, start, top + frame + 1, buttons, oy - 1,
                       lambda p: p is not None and sum(p) < 300)
    if cols is None:
        c.check(False, "title: no text ink in the caption bar")
        return
    # A title cut short runs up to the end of its room, just before the
    # buttons, and lacks at least its last character; the whole title stops
    # well before them. (The caption's synthetic bold of the linked Japanese
    # glyphs draws a little narrower than it measures: 90 % is taken.)
    span = cols[1] - cols[0] + 1
    c.check(span * 10 >= text_w * 9 and cols[1] <= buttons - scale(6, dpi),
            f"title: ink {span} px wide (text {text_w} px) from {cols[0] - left} to "
            f"{cols[1] - left}, caption buttons from {buttons - left}")


def check_controls(c, screen, info, dpi):
    ox, oy = info["origin"]
    cw, ch = info["client"]
    tol = scale(5, dpi)  # side bearings of the first and last glyph
    margin = scale(5, dpi)  # a button's bevel and focus rectangle
    rects = []
    for ctl in info["controls"]:
        left, top, right, bottom = ctl["rect"]
        rects.append(ctl["rect"])
        tw, th = ctl["text_w"], ctl["text_h"]
        name = f"control {ctl['id']} ({ctl['text'] or 'empty'})"
        if not ctl["text"]:
            continue
        if ctl["class"] == "button":
            c.check(tw <= right - left - 2 * margin and th <= bottom - top - 2 * margin,
                    f"{name}: text {tw} x {th} fits the button {right - left} x {bottom - top}")
            middle = (top + bottom) // 2
            band = (max(top + margin, middle - th // 2), min(bottom - margin, middle + th // 2 + 2))
            cols = ink_columns(screen, ox + left + margin, oy + band[0], ox + right - margin,
                               oy + band[1])
            edge = right - margin
        else:
            c.check(tw <= right - left and th <= bottom - top,
                    f"{name}: text {tw} x {th} fits the label {right - left} x {bottom - top}")
            cols = ink_columns(screen, ox + left, oy + top, ox + right, oy + bottom)
            edge = right
        if cols is None:
            c.check(False, f"{name}: no ink")
            continue
        span = cols[1] - cols[0] + 1
        c.check(span >= tw - tol and cols[1] - ox < edge - 1,
                f"{name}: ink {span} px wide for {tw} px of text, ends at {cols[1] - ox} "
                f"(control's edge {edge})")
    # Ink anywhere else in the client area: a text drawn outside its control.
    stray = [(x, y) for y in range(ch) for x in range(cw)
             if is_ink(screen.rgb(ox + x, oy + y))
             and not any(l <= x < r and t <= y < b for l, t, r, b in rects)]
    c.check(not stray, "no ink outside the controls" +
            (f": {len(stray)} pixels, the first at {stray[0]}" if stray else ""))


def check(screen, info, dpi):
    """The checks of the window at `dpi`; a Checks with .lines and .failed."""
    c = Checks()
    c.check(info["dpi"][0] == dpi, f"the session's DPI is {info['dpi'][0]}, asked for {dpi}")
    cw, ch = info["client"]
    ew, eh = layout.design(dpi).client
    c.check(abs(cw - ew) <= 1 and abs(ch - eh) <= 1,
            f"client area {cw} x {ch}, design x {dpi}/96 = {ew} x {eh}")
    check_caption(c, screen, info, dpi)
    check_controls(c, screen, info, dpi)
    return c
