"""The window tool m428 end to end: a scratch folder holding a copy of the
program and an exchange file, an X server of its own (Xvfb without a window
manager, so the window's outer position is the window's own), keys sent
with xdotool.

Every scenario also checks the window's size and its title, in the UTF-8
property and, as COMPOUND_TEXT, in the legacy WM_NAME; and, the tool having
run with a scratch home folder, that it wrote nothing there nor the
toolkit's system-wide preferences.
"""
import shutil

import pytest

from scenario import drawings, savehook
from scenario.files import assert_holds, assert_same_bytes, position_file
from scenario.linuxtool import CLIENT, TITLE, LinuxTool
from scenario.plugin import REPO, require

SCREEN = "1024x768x24"
FIXTURE = REPO / "tests" / "e2e" / "fixtures" / "mixed.TXT"
EXPECTED = REPO / "tests" / "e2e" / "expected" / "fixtures" / "mixed.TXT"


@pytest.fixture
def tool(display, case_dir, m428):
    t = LinuxTool(display, case_dir, m428)
    yield t
    t.stop()
    print(t.output())
    t.home.assert_untouched()


def open_window(tool, x=50, y=50, **start):
    """Starts the tool, waits for its window at (x, y) and checks its frame:
    a fixed size of 291 x 171 and the title, also in the legacy WM_NAME
    (window managers that read only WM_NAME need COMPOUND_TEXT for
    Japanese)."""
    tool.start(**start)
    main = tool.wait_main(x, y)
    d = tool.display
    assert d.geometry(main)[2:] == CLIENT, f"client area {d.geometry(main)[2:]}, expected {CLIENT}"
    assert d.name(main) == TITLE
    if shutil.which("xprop"):
        hints = d.prop(main, "WM_NORMAL_HINTS")
        assert "minimum size: 291 by 171" in hints and "maximum size: 291 by 171" in hints, \
            f"not a fixed size: {hints}"
        assert d.prop(main, "WM_NAME") == f'WM_NAME(COMPOUND_TEXT) = "{TITLE}"'
    return main


def screenshot(tool, artifacts, name, *, origin=(50, 50), crop=None):
    """Keeps the screen (or the part `crop` of it: width, height) once the
    main window, its client area at `origin`, is painted."""
    image = tool.display.wait_painted("root", origin)
    if crop:
        image = image.crop(0, 0, *crop)
    print(f"screenshot: {image.save(artifacts / name)}")


# --- OK and Cancel ---------------------------------------------------------------------------
@pytest.mark.parametrize("keys", [
    pytest.param(["Return"], id="enter"),  # Enter confirms; a screenshot is kept
    pytest.param(["y"], id="accel_y"),  # the accelerator Y confirms, as Enter does
    # A second Tab brings the focus back to OK (the focus goes round the
    # buttons, as on Windows): Enter then converts.
    pytest.param(["Tab", "Tab", "Return"], id="tab_tab"),
])
def test_confirm(tool, artifacts, keys, request):
    """The exchange file then holds the expected answer and m428.dat the
    window's position."""
    shutil.copy(FIXTURE, tool.exchange)
    main = open_window(tool)
    if request.node.callspec.id == "enter":
        image = tool.display.wait_painted(main)
        print(f"screenshot: {image.save(artifacts / 'm428-window.png')}")
    for key in keys:
        tool.press(main, key)
    tool.expect_end()
    assert_same_bytes(tool.exchange, EXPECTED, "the answer")
    assert_same_bytes(tool.dat, position_file(50, 50), "m428.dat")
    assert_holds(tool.app, "JWC_TEMP.TXT", "m428", "m428.dat")


@pytest.mark.parametrize("keys", [
    pytest.param(["Escape"], id="escape"),  # Escape cancels
    pytest.param(["n"], id="accel_n"),  # the accelerator N cancels, as Escape does
    pytest.param(["Tab", "Return"], id="tab"),  # Tab moves the focus to Cancel
])
def test_cancel(tool, keys):
    """The exchange file keeps its bytes, and no m428.dat is written."""
    shutil.copy(FIXTURE, tool.exchange)
    main = open_window(tool)
    for key in keys:
        tool.press(main, key)
    tool.expect_end()
    assert_same_bytes(tool.exchange, FIXTURE, "the exchange file after Cancel")
    assert_holds(tool.app, "JWC_TEMP.TXT", "m428")


def test_position(tool, artifacts):
    """An m428.dat holding 120 and -30 opens the window there, partly off
    the screen; Enter then remembers that same position."""
    shutil.copy(FIXTURE, tool.exchange)
    tool.dat.write_bytes(b"120\r\n-30\r\n")
    main = open_window(tool, 120, -30)
    screenshot(tool, artifacts, "m428-offscreen.png", origin=(120, -30), crop=(460, 260))
    tool.press(main, "Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, EXPECTED, "the answer")
    assert_same_bytes(tool.dat, position_file(120, -30), "m428.dat")


# --- OK shows a message ---------------------------------------------------------------------------
def test_no_file(tool, artifacts):
    """No exchange file: OK shows the message, dismissing it ends the tool,
    nothing is created; a screenshot of the message is kept."""
    main = open_window(tool)
    tool.press(main, "Return")
    box = tool.wait_box()
    d = tool.display
    assert d.name(box) == TITLE, "the message box's caption is not the title"
    if shutil.which("xprop"):
        assert d.prop(box, "WM_NAME") == f'WM_NAME(COMPOUND_TEXT) = "{TITLE}"'
    d.wait_box_painted(box, alive=tool.program)
    image = d.capture("root").crop(0, 0, 420, 300)
    print(f"screenshot: {image.save(artifacts / 'm428-message.png')}")
    tool.press(box, "Return")
    tool.expect_end()
    assert_holds(tool.app, "m428")


@pytest.mark.parametrize("host, kept", [
    # The exchange file is there but does not decode: the count is 0, OK
    # shows a message naming the file and the reason, nothing is written.
    pytest.param(drawings.UNDECODABLE, ["JWC_TEMP.TXT", "m428"], id="refused"),
    # A UTF-16 exchange file whose text holds U+2000B, which the answer's
    # code page (CP932) cannot hold: OK shows a message naming the character
    # and the file. The position is remembered after a confirmation, whether
    # or not the answer could be saved.
    pytest.param(drawings.BEYOND_CP932, ["JWC_TEMP.TXT", "m428", "m428.dat"], id="text_kept"),
])
def test_message(tool, artifacts, host, kept, request):
    """The exchange file keeps its bytes while the box is open and after;
    a screenshot of the message is kept."""
    tool.exchange.write_bytes(host)
    main = open_window(tool)
    tool.press(main, "Return")
    box = tool.wait_box()
    d = tool.display
    assert d.name(box) == TITLE, "the message box's caption is not the title"
    image = d.wait_box_painted(box, alive=tool.program)
    print(f"screenshot: {image.save(artifacts / f'm428-{request.node.callspec.id}.png')}")
    assert_same_bytes(tool.exchange, host, "the exchange file while the message is shown")
    tool.press(box, "Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, host, "the exchange file")
    assert_holds(tool.app, *kept)


# --- Escape during the close work --------------------------------------------------------------
def expect_abandoned(tool):
    """Neither "hd" nor any entity in the file, the position remembered, no
    temporary file left."""
    answer = tool.exchange.read_bytes()
    assert drawings.abandoned(answer), f"Escape did not abandon the answer: {answer[:200]!r}"
    assert_same_bytes(tool.dat, position_file(50, 50), "m428.dat")
    assert_holds(tool.app, "JWC_TEMP.TXT", "m428", "m428.dat")


def test_escape_held(tool, work):
    """Escape is already down (pressed while another window had the focus)
    when Enter starts the close work: the answer is abandoned at its first
    probe of the key."""
    require("xlogo")
    tool.exchange.write_bytes(drawings.circles())
    main = open_window(tool)
    d = tool.display
    other = d.start(["xlogo", "-geometry", "100x100+600+400"], cwd=work,
                    log=tool.folder / "xlogo.log")
    try:
        # Escape goes down while the other window holds the focus, so that
        # it does not cancel; the keymap the tool asks for then has it down.
        d.focus(d.wait_window("--class", "^XLogo$", alive=other))
        d.key_down("Escape")
        tool.press(main, "Return")
        tool.expect_end()
        d.key_up("Escape")
    finally:
        other.stop()
    expect_abandoned(tool)


def test_escape_writing(tool, case_dir):
    """The tool is stopped right after the first part of the answer reached
    its temporary file; Escape goes down, the tool goes on: the answer is
    abandoned and no temporary file stays behind."""
    tool.exchange.write_bytes(drawings.circles())
    # Once the tool goes on, its clock reads an hour later, so that the
    # window's Escape probe (which asks the X server at most every 20 ms)
    # asks at its next turn, however long the test took to press the key.
    pause = savehook.Pause(case_dir / "pause", "write", clock=True)
    main = open_window(tool, env=pause.env)
    tool.press(main, "Return")
    pause.wait(tool.program, "m428")
    assert list(tool.app.glob(".JWC_TEMP.TXT.*.tmp")), "no temporary answer file while paused"
    d = tool.display
    d.key_down("Escape")
    pause.release()
    tool.expect_end()
    d.key_up("Escape")
    expect_abandoned(tool)
