"""The Windows window tool m428.exe end to end, under Wine in an X server of
its own, driven with xdotool. Every case copies the program into a scratch
folder of its own with an exchange file, the way the host leaves it; after
every case that folder holds nothing but the program, the exchange file and
m428.dat, and the user's profile in the prefix is as it was."""
import shutil

import pytest

from scenario import drawings, savehook
from scenario.files import BOM, assert_holds, assert_same_bytes, position_file
from scenario.layout import is_ink
from scenario.linuxtool import LinuxTool
from scenario.plugin import REPO, require
from scenario.programs import run
from scenario.wintool import client_origin

SCREEN = "800x600x24"
WINE_DESKTOP = "640x480"
SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
SAMPLE_UTF8 = REPO / "samples" / "utf8" / "JWC_TEMP.TXT"
MESSAGES = REPO / "tests" / "e2e" / "expected" / "messages"


@pytest.fixture
def tool(win_tool):
    return win_tool


def linux_answer(line2solid, source, out):
    """The answer the Linux line2solid gives for an exchange file."""
    run([line2solid, "-o", out, source], check=True, what="the Linux line2solid")
    return out


def screenshot(image, path, crop=(330, 230, 35, 35)):
    """Keeps part of the screen: by default the window at (50, 50) with a
    margin."""
    w, h, x, y = crop
    print(f"screenshot: {image.crop(x, y, w, h).save(path)}")


# --- OK and Cancel ---------------------------------------------------------------------------
@pytest.mark.parametrize("keys", [
    pytest.param(["Return"], id="enter"),  # a screenshot is kept
    pytest.param(["y"], id="accel_y"),
    # A second Tab brings the focus back to OK: Enter converts.
    pytest.param(["Tab", "Tab", "Return"], id="tab_tab_enter"),
])
def test_confirm(tool, line2solid, artifacts, case_dir, keys, request):
    """The exchange file then holds the answer the Linux line2solid gives for
    the same file, and m428.dat the window's position (50, 50)."""
    tool.make_app()
    shutil.copy(SAMPLE, tool.exchange)
    expected = linux_answer(line2solid, SAMPLE, case_dir / "expected")
    tool.start()
    if request.node.callspec.id == "enter":
        screenshot(tool.wait_painted(), artifacts / "m428-win.png")
    tool.keys(*keys)
    tool.expect_end()
    assert_same_bytes(tool.exchange, expected, "the answer")
    assert_same_bytes(tool.dat, position_file(50, 50), "m428.dat (window at 50, 50)")


@pytest.mark.parametrize("keys", [
    pytest.param(["Escape"], id="escape"),
    pytest.param(["n"], id="accel_n"),
    pytest.param(["alt+F4"], id="alt_f4"),  # closing the window cancels as well
    # Tab moves the focus to Cancel, and Enter then presses Cancel.
    pytest.param(["Tab", "Return"], id="tab_enter"),
])
def test_cancel(tool, keys):
    """The exchange file keeps its bytes, no m428.dat."""
    tool.make_app()
    shutil.copy(SAMPLE, tool.exchange)
    tool.start()
    tool.keys(*keys)
    tool.expect_end()
    assert_same_bytes(tool.exchange, SAMPLE, "the exchange file after cancelling")
    assert_holds(tool.app, "m428.exe", "JWC_TEMP.TXT", what="the folder")


def test_position(tool, line2solid, artifacts, case_dir):
    """An m428.dat holding 120 and -30 opens the window there, partly above
    the screen; Enter then keeps that position."""
    tool.make_app()
    shutil.copy(SAMPLE, tool.exchange)
    tool.dat.write_bytes(position_file(120, -30))
    expected = linux_answer(line2solid, SAMPLE, case_dir / "expected")
    tool.start()
    # Painted with its client area where a window at (120, -30) has it: its
    # background then shows right of where a window at (50, 50) would end,
    # and where that window's caption would be.
    screen = tool.wait_painted(at=(120, -30))
    screenshot(screen, artifacts / "m428-win-position.png", (640, 480, 0, 0))
    tool.keys("Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, expected, "the answer")
    assert_same_bytes(tool.dat, position_file(120, -30), "m428.dat (window at 120, -30)")


def test_jp_folder(tool, line2solid, case_dir):
    """A folder whose name holds Japanese characters and blanks, with a
    UTF-8 exchange file: the answer comes back in UTF-8."""
    tool.app = case_dir / "図面 フォルダ (テスト)" / "変換 ツール"
    tool.make_app()
    shutil.copy(SAMPLE_UTF8, tool.exchange)
    expected = linux_answer(line2solid, SAMPLE_UTF8, case_dir / "expected")
    tool.start()
    tool.keys("Return")
    tool.expect_end()
    assert tool.exchange.read_bytes().startswith(BOM), "the answer to a UTF-8 file is not UTF-8"
    assert_same_bytes(tool.exchange, expected, "the answer")
    assert_same_bytes(tool.dat, position_file(50, 50), "m428.dat (window at 50, 50)")


# --- OK shows a message ---------------------------------------------------------------------------
def test_no_file(tool, artifacts):
    """No exchange file: OK shows the message, dismissing it ends the tool,
    nothing is created; a screenshot is kept."""
    tool.make_app()
    tool.start()
    tool.keys("Return")
    tool.wait_message_box("OK with no lines showed no message box")
    screenshot(tool.display.capture("root"), artifacts / "m428-win-message.png", (640, 480, 0, 0))
    assert tool.program.poll() is None, "the tool ended while its message was shown"
    tool.keys("Return")
    tool.expect_end()
    assert_holds(tool.app, "m428.exe", what="the folder")


@pytest.mark.parametrize("host, kept", [
    # Bytes that do not decode: the message names the file and the reason.
    pytest.param(drawings.UNDECODABLE, ["m428.exe", "JWC_TEMP.TXT"], id="refused"),
    # A text holding U+2000B, which the answer's code page cannot hold: the
    # message names the character. The position is remembered after a
    # confirmation, saved or not.
    pytest.param(drawings.BEYOND_CP932, ["m428.exe", "JWC_TEMP.TXT", "m428.dat"],
                 id="text_kept"),
])
def test_message(tool, artifacts, host, kept, request):
    """OK on an exchange file that is not converted shows a message box;
    Enter dismisses it and the tool ends with the file as the host wrote
    it; a screenshot is kept."""
    tool.make_app()
    tool.exchange.write_bytes(host)
    tool.start()
    tool.keys("Return")
    tool.wait_message_box("OK showed no message box")
    png = artifacts / f"m428-win-{request.node.callspec.id.replace('_', '-')}.png"
    screenshot(tool.display.capture("root"), png, (640, 480, 0, 0))
    assert_same_bytes(tool.exchange, host, "the exchange file")
    tool.keys("Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, host, "the exchange file")
    assert_holds(tool.app, *kept, what="the folder")


@pytest.mark.parametrize("message", [
    # The exchange file is read-only (without write permission Wine gives
    # the file the read-only attribute).
    pytest.param("save-readonly-file.txt", id="save_readonly"),
    # Every write into the answer's temporary file fails as on a full disk.
    pytest.param("save-disk-full.txt", id="save_disk_full"),
])
def test_save_failed(tool, artifacts, message, request):
    """OK cannot save the answer: a message box says so (the file, the
    reason, what to do, "図面は変わりません"); its text, read from the box, is
    the one in tests/e2e/expected/messages/. Enter dismisses it, the tool
    ends, the file keeps its bytes, the position is remembered; a
    screenshot is kept."""
    case = request.node.callspec.id
    tool.make_app()
    shutil.copy(SAMPLE, tool.exchange)
    env = None
    if case == "save_readonly":
        tool.exchange.chmod(0o444)
    else:
        env = savehook.full_disk()
    tool.start(env=env)
    tool.keys("Return")
    tool.wait_message_box("OK showed no message box when the answer could not be saved")
    png = artifacts / f"m428-win-{case.replace('_', '-')}.png"
    screenshot(tool.display.capture("root"), png, (640, 480, 0, 0))
    expected = (MESSAGES / message).read_text(encoding="utf-8").replace(
        "@FILE@", tool.wine.windows_path(tool.exchange))
    said = tool.message()
    assert said == expected, f"the message differs from {message}:\n{said}"
    assert_same_bytes(tool.exchange, SAMPLE, "the exchange file")
    tool.keys("Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, SAMPLE, "the exchange file")
    assert_holds(tool.app, "m428.exe", "JWC_TEMP.TXT", "m428.dat", what="the folder")


# --- Escape during the close work --------------------------------------------------------------
def expect_abandoned(tool):
    """Neither "hd" nor any entity, at most the records restating the current
    layer group and layer; the position is remembered; no temporary file."""
    answer = tool.exchange.read_bytes()
    assert drawings.abandoned(answer), f"Escape did not abandon the answer: {answer[:120]!r}"
    assert_same_bytes(tool.dat, position_file(50, 50), "m428.dat (window at 50, 50)")
    assert_holds(tool.app, "m428.exe", "JWC_TEMP.TXT", "m428.dat", what="the folder")


def test_escape_held(tool, case_dir):
    """Escape is already down (pressed while another X window had the focus;
    Wine takes the keyboard's state when the focus comes back) when Enter
    starts the close work: the answer is abandoned at its first probe of
    the key."""
    require("xlogo")
    tool.make_app()
    tool.exchange.write_bytes(drawings.circles())
    tool.start()
    d = tool.display
    other = d.start(["xlogo", "-geometry", "100x100+680+480"], cwd=case_dir,
                    log=case_dir / "xlogo.log")
    try:
        d.focus(d.wait_window("--name", "^xlogo$", alive=other))
        d.key_down("Escape")
        d.focus(tool.main)
        tool.keys("Return")
        tool.expect_end()
        d.key_up("Escape")
    finally:
        other.stop()
    expect_abandoned(tool)


def test_escape_writing(tool, case_dir):
    """The tool is stopped right after the first part of the answer reached
    its temporary file; Escape goes down through Windows' own input
    (sendkey.exe), the tool goes on: the answer is abandoned, no temporary
    file stays behind."""
    sendkey = tool.tests_program("sendkey.exe")
    tool.make_app()
    tool.exchange.write_bytes(drawings.circles())
    # Once it goes on, its clock reads an hour later, so that whatever keeps
    # the key's state for some milliseconds asks again at its next look.
    pause = savehook.Pause(case_dir / "pause", "write", clock=True)
    tool.start(env=pause.env)
    tool.keys("Return")
    pause.wait(tool.program, "m428.exe")
    assert list(tool.app.glob(".JWC_TEMP.TXT.*.tmp")), "no temporary answer file while paused"
    down = tool.wine.wine(sendkey, "down")
    assert down.stdout.decode().strip() == "1", f"sendkey.exe could not press Escape: {down.said()}"
    pause.release()
    tool.expect_end()
    tool.wine.wine(sendkey, "up")
    expect_abandoned(tool)


# --- the Linux window beside this one ---------------------------------------------------------
# Each text's band of the client area (x0, y0, x1, y1): the three labels from
# their left edges, the button captions inside the bevels.
BANDS = {"Label1": (2, 8, 200, 24), "Label3": (2, 32, 200, 48), "LabelA1": (2, 96, 200, 112),
         "Button1's caption": (10, 140, 84, 164), "Button2's caption": (106, 140, 225, 164)}


def first_ink(image, band):
    """The first column of ink in a band of a client-area picture; None when
    the band holds none."""
    x0, y0, x1, y1 = band
    return next((x for x in range(x0, x1) if any(is_ink(image.rgb(x, y)) for y in range(y0, y1))),
                None)


def test_side_by_side(tool, display, case_dir, artifacts, pytestconfig, request):
    """The Linux window beside this one: the first column of ink of each
    label within 1 pixel of the same label's here; both screenshots side by
    side in the artefacts."""
    if not pytestconfig.getoption("--m428"):
        pytest.skip("no Linux m428 (--m428) to compare with")
    m428 = request.getfixturevalue("m428")
    # The Linux window: its client area as the X server shows it, at its
    # place (50, 50) and painted.
    linux_tool = LinuxTool(display, case_dir / "linux", m428)
    shutil.copy(SAMPLE, linux_tool.exchange)
    try:
        linux_tool.start()
        window = linux_tool.wait_main(50, 50)
        linux = display.wait_painted(window, what="the Linux window")
        linux_tool.press(window, "Escape")
        linux_tool.expect_end()
    finally:
        linux_tool.stop()
    # The Windows window at (50, 50).
    tool.make_app()
    shutil.copy(SAMPLE, tool.exchange)
    tool.start()
    x, y = client_origin(50, 50)
    win = tool.wait_painted().crop(x, y, 291, 171)
    tool.keys("Escape")
    tool.expect_end()
    print(f"screenshot: {linux.beside(win).save(artifacts / 'm428-side-by-side.png')} "
          "(Linux left, Windows right)")
    for what, band in BANDS.items():
        lx, wx = first_ink(linux, band), first_ink(win, band)
        print(f"{what}: first ink at x = {lx} on Linux, {wx} on Windows")
        assert lx is not None and wx is not None, \
            f"{what}: no ink found (Linux {lx}, Windows {wx})"
        assert abs(lx - wx) <= 1, \
            f"{what} starts at x = {lx} on Linux, {wx} on Windows: more than 1 pixel apart"

