"""The window tool m428 under faults: a scratch folder holding a copy of the
program and an exchange file, an X server of its own (Xvfb, no window
manager), keys sent with xdotool. After OK the answer must be what
line2solid writes for the fixture; m428.dat, when written, must be a
well-formed position file. In every scenario the tool runs with a scratch
home folder and must write nothing there."""
import os
import shutil

import pytest

from scenario import savehook
from scenario.files import assert_holds, assert_same_bytes, well_formed_position_file
from scenario.linuxtool import TITLE, LinuxTool
from scenario.plugin import REPO
from scenario.programs import run

SCREEN = "1024x768x24"
FIXTURE = REPO / "tests" / "e2e" / "fixtures" / "mixed.TXT"
MESSAGES = REPO / "tests" / "e2e" / "expected" / "messages"
NOBODY = 65534


def ordinary_user():
    """The words that run the tool as an ordinary user, and that user's id
    when root starts it: nobody's ids, without any capability that would
    ignore a file's mode."""
    if os.getuid() != 0:
        return [], None
    if shutil.which("setpriv") is None:
        pytest.skip("running as root without setpriv: no way to run the tool as an ordinary user")
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
            "--inh-caps=-all", "--bounding-set=-all"], NOBODY


@pytest.fixture
def expected(case_dir, line2solid):
    """The answer OK must write: line2solid does exactly what OK does."""
    ref = case_dir / "ref"
    ref.mkdir()
    shutil.copy(FIXTURE, ref / "JWC_TEMP.TXT")
    run([line2solid, "JWC_TEMP.TXT"], cwd=ref, check=True, what="line2solid on the fixture")
    return ref / "JWC_TEMP.TXT"


def make_tool(display, case_dir, m428, owner=None):
    tool = LinuxTool(display, case_dir, m428, owner=owner)
    shutil.copy(FIXTURE, tool.exchange)
    tool.exchange.chmod(0o644)
    return tool


@pytest.fixture
def finish():
    """Ends the tool and checks its home folder after the case."""
    tools = []
    yield tools.append
    for tool in tools:
        tool.stop()
        print(tool.output())
        tool.home.assert_untouched()


def expect_well_formed_dat(tool):
    data = tool.dat.read_bytes()
    assert well_formed_position_file(data), f"m428.dat is not a position file: {data!r}"


# --- the exchange file changes while the window is open ---------------------------------------
@pytest.mark.parametrize("change", ["deleted", "replaced"])
def test_file_changed(display, case_dir, m428, expected, finish, change):
    """The exchange file is deleted, or replaced by another, while the window
    is open; OK writes the answer from what was read (a replacement, which
    is not the host's, is overwritten)."""
    tool = make_tool(display, case_dir, m428)
    finish(tool)
    tool.start()
    main = tool.wait_main(50, 50)
    if change == "deleted":
        tool.exchange.unlink()
    else:
        other = case_dir / "other.txt"
        other.write_bytes(b"0 0 9 9\r\nci 1 1 1\r\n")
        other.rename(tool.exchange)
    tool.press(main, "Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, expected, "the answer, from what was read,")
    expect_well_formed_dat(tool)
    assert_holds(tool.app, "JWC_TEMP.TXT", "m428", "m428.dat")


# --- the answer cannot be saved -----------------------------------------------------------------
@pytest.mark.parametrize("fault, message, kept", [
    # The tool's folder is read-only and the tool runs as an ordinary user.
    pytest.param("readonly", "save-denied.txt", ["JWC_TEMP.TXT", "m428"], id="readonly"),
    # The exchange file is read-only (the folder, the user's own, is not):
    # the position is saved.
    pytest.param("readonly_file", "save-readonly-file.txt", ["JWC_TEMP.TXT", "m428", "m428.dat"],
                 id="readonly_file"),
    # Every write into the answer's temporary file fails as on a full disk.
    pytest.param("disk_full", "save-disk-full.txt", ["JWC_TEMP.TXT", "m428", "m428.dat"],
                 id="disk_full"),
])
def test_save_failed(display, case_dir, m428, artifacts, finish, fault, message, kept):
    """OK cannot save: a message box says so (the file, the reason, what to
    do); what it says is on the tool's standard error, where it writes what
    the box shows, and must be the message of tests/e2e/expected/messages/.
    Enter dismisses the box and the tool ends normally, the host's file as
    it was, nothing else beside it; a screenshot of the box is kept."""
    before, owner, env = [], None, None
    if fault == "disk_full":
        env = savehook.full_disk()
    else:
        before, owner = ordinary_user()
    tool = make_tool(display, case_dir, m428, owner)
    finish(tool)
    if fault == "readonly":
        tool.app.chmod(0o555)
    elif fault == "readonly_file":
        if owner is not None:
            for p in (tool.app, *tool.app.iterdir()):
                os.chown(p, owner, owner)
        tool.exchange.chmod(0o444)
    tool.start(env=env, before=before)
    main = tool.wait_main(50, 50)
    tool.press(main, "Return")
    box = tool.wait_box()
    assert tool.display.name(box) == TITLE, "the message box's caption is not the title"
    image = tool.display.wait_box_painted(box, alive=tool.program)
    print(f"screenshot: {image.save(artifacts / f'm428-save-{fault}.png')}")
    want = "m428: " + (MESSAGES / message).read_text(encoding="utf-8").replace(
        "@FILE@", str(tool.exchange.resolve()))
    said = tool.output()
    assert said == want, f"the message differs from {message}:\n{said}"
    assert_same_bytes(tool.exchange, FIXTURE, "the host's file while the message is shown")
    tool.press(box, "Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, FIXTURE, "the host's file")
    if "m428.dat" in kept:
        expect_well_formed_dat(tool)
    assert_holds(tool.app, *kept)


# --- m428.dat that is not what the tool wrote -------------------------------------------------------
@pytest.mark.parametrize("dat, at", [
    # Bytes that are not text: the window opens at (50, 50).
    pytest.param(b"\x80\x00\xff\xfe\x01\r\n\x9f\xfc\xa0", (50, 50), id="dat_binary"),
    # The UTF-8 mark and invalid UTF-8: (50, 50).
    pytest.param(b"\xef\xbb\xbf12\xff3\r\n40\r\n", (50, 50), id="dat_bad_utf8"),
    # Numbers beyond 32 bits read as 0: (0, 0).
    pytest.param(b"99999999999\r\n-99999999999999999999\r\n", (0, 0), id="dat_huge"),
    # The tool asks for that place; the X server puts the window where it
    # can, and the tool still ends normally.
    pytest.param(b"\xef\xbb\xbf2147483647\r\n-2147483648\r\n", None, id="dat_extreme"),
])
def test_dat(display, case_dir, m428, expected, finish, dat, at):
    """OK writes the answer, and m428.dat is rewritten well-formed."""
    tool = make_tool(display, case_dir, m428)
    finish(tool)
    tool.dat.write_bytes(dat)
    tool.start()
    if at is None:
        main = tool.wait_main(None, None)
        # Wherever the X server put it: shown once painted (the tool asks for
        # its place right after the first painting).
        display.wait_painted(main)
        print(f"asked for (2147483647, -2147483648), the window stands at "
              f"{display.geometry(main)[:2]}")
    else:
        main = tool.wait_main(*at)
    tool.press(main, "Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, expected, "the answer")
    expect_well_formed_dat(tool)
    assert tool.dat.read_bytes() != dat, "m428.dat was not rewritten"
    print(f"m428.dat now: {tool.dat.read_bytes()!r}")
    assert_holds(tool.app, "JWC_TEMP.TXT", "m428", "m428.dat")
