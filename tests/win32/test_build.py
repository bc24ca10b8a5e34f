"""Everything cross-built for 32-bit Windows (scripts/build-windows.sh
--arch i686 all) into --build-win, and what the 32-bit tests run is x86
code: the DLL, the C test program, line2solid.exe and the unit-test
programs, each a PE32 image for the i386 machine."""
import os

from scenario import binaries
from scenario.plugin import REPO
from scenario.programs import run

def test_build_i686(build_win):
    done = run(["bash", REPO / "scripts" / "build-windows.sh", "--arch", "i686", "all"],
               env=dict(os.environ, M428_SKIP_SETUP="1", M428_BUILD_WIN_DIR=str(build_win)))
    said = (done.stdout + done.stderr).decode(errors="replace")
    assert done.returncode == 0, f"the 32-bit build failed:\n{said[-4000:]}"
    images = [build_win / "capi" / "m428_exchange.dll", build_win / "capi" / "capi_test.exe",
              build_win / "cli" / "line2solid.exe", *sorted((build_win / "tests").glob("test_*.exe"))]
    wrong = []
    for f in images:
        if not f.is_file():
            wrong.append(f"the build made no {f}")
        elif (fmt := binaries.pe_format(f)) != "pei-i386":
            wrong.append(f"{f} is not an x86 image: file format {fmt}")
    assert not wrong, "\n".join(wrong)
    print(f"{len(images)} images built for x86")
