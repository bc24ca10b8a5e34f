"""m428.exe at the screen resolutions Japanese laptops ship with, under
Wine: 96, 120, 144 and 192 DPI (100, 125, 150 and 200 %). One Wine prefix
for all of them, with a virtual desktop large enough for 192 DPI; the DPI
is the prefix's LogPixels, which every new process reads."""
import shutil
import xml.etree.ElementTree as ET

import pytest

import windowcheck
from scenario import layout
from scenario.files import assert_same_bytes, position_file
from scenario.images import Image
from scenario.plugin import REPO
from scenario.programs import run
from scenario.waits import wait_until
from scenario.wintool import TITLE

SCREEN = "1280x1024x24"
WINE_DESKTOP = "1024x768"
MANIFEST = REPO / "tool" / "win32" / "m428.manifest"
REFERENCE = REPO / "tests" / "e2e-win" / "reference" / "m428-win-96dpi.png"
SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
REST = (1010, 750)  # the pointer, off the window even at 192 DPI


def test_manifest(build_win):
    """m428.exe carries tool/win32/m428.manifest, which asks for per-monitor
    (v2) DPI awareness where Windows knows it and system-aware before
    (dpiAwareness falls back along its list; older Windows read dpiAware)."""
    settings = {}
    for e in ET.parse(MANIFEST).iter():
        ns, _, tag = e.tag[1:].partition("}")
        if tag in ("dpiAware", "dpiAwareness", "activeCodePage"):
            settings[tag] = (ns, (e.text or "").strip())
    assert settings == {
        "dpiAwareness": ("http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                         "PerMonitorV2, System"),
        "dpiAware": ("http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true"),
    }, f"the manifest does not ask for per-monitor DPI awareness: {settings}"
    exe = build_win / "tool" / "m428.exe"
    assert MANIFEST.read_bytes() in exe.read_bytes(), f"{exe} does not carry {MANIFEST}"


@pytest.fixture
def tool(win_tool):
    return win_tool


def set_dpi(wine, dpi):
    """The DPI every new process of the prefix takes."""
    for key in (r"HKCU\Control Panel\Desktop",
                r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
        done = wine.wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                         "/f")
        assert done.returncode == 0, f"could not set LogPixels to {dpi}: {done.said()}"


@pytest.mark.parametrize("dpi", [pytest.param(d, id=f"dpi{d}") for d in (96, 120, 144, 192)])
def test_dpi(tool, line2solid, artifacts, case_dir, dpi):
    """The tool on the sample with an m428.dat holding (120, 40); once its
    window is painted: windump.exe reads the running window (its controls
    are no X windows) and windowcheck checks the screen against it; the
    window's outer corner stands at (120, 40) in the screen's pixels; a
    screenshot is kept; at 96 DPI the window is pixel for pixel the one the
    tool showed before it knew about DPIs; Enter converts: the answer is the
    Linux line2solid's and m428.dat holds (120, 40) again."""
    tool.make_app()
    shutil.copy(SAMPLE, tool.exchange)
    tool.dat.write_bytes(position_file(120, 40))
    expected = case_dir / "expected"
    run([line2solid, "-o", expected, SAMPLE], check=True, what="the Linux line2solid")
    set_dpi(tool.wine, dpi)
    tool.start(rest=REST)
    windump = tool.tests_program("windump.exe")
    seen = {}

    def painted():
        done = tool.wine.wine(windump, "window", TITLE)
        info = windowcheck.read_windump(done.stdout.decode("utf-8", "replace"))
        seen["windump"] = done.stdout.decode("utf-8", "replace")
        if done.returncode or "client" not in info:
            return None
        screen = tool.display.capture("root")
        if screen is None or layout.unpainted(screen, tuple(info["origin"]), dpi):
            return None
        return screen, info
    screen, info = wait_until(painted, "the window was never painted", alive=tool.program)
    left, top, right, bottom = info["window"]
    shot = screen.crop(left, top, right - left, bottom - top)
    print(f"screenshot: {shot.save(artifacts / f'm428-win-dpi-{dpi}.png')}")

    checks = windowcheck.check(screen, info, dpi)
    print("\n".join(f"{dpi} DPI: {line}" for line in checks.lines))
    assert not checks.failed, f"the window at {dpi} DPI failed its checks:\n" + \
        "\n".join(checks.lines)
    assert (left, top) == (120, 40), \
        f"the window's corner stands at ({left}, {top}), remembered (120, 40)"
    if dpi == 96:
        differ = Image.load(REFERENCE).differing_pixels(shot)
        assert differ == 0, f"at 96 DPI the window differs from {REFERENCE} in {differ} pixels"
        print("96 DPI: pixel for pixel the reference window")

    tool.keys("Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, expected, "the answer")
    assert_same_bytes(tool.dat, position_file(120, 40), "m428.dat")
