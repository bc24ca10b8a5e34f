"""m428 without a display: it says so in one line on the standard error,
exits with status 2 and leaves its folder (the exchange file above all) as
it was. Needs no X server."""
import os
import shutil

import pytest

from scenario.files import assert_holds, assert_same_bytes
from scenario.plugin import REPO
from scenario.programs import run
from scenario.xserver import free_display_number

FIXTURE = REPO / "tests" / "e2e" / "fixtures" / "mixed.TXT"


@pytest.mark.parametrize("how", ["unset", "absent"])
def test_no_display(case_dir, m428, how):
    """Both ways of having no display: DISPLAY unset, and DISPLAY naming a
    server that is not there."""
    app = case_dir / "app"
    app.mkdir()
    shutil.copy(m428, app / "m428")
    shutil.copy(FIXTURE, app / "JWC_TEMP.TXT")
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if how == "unset":
        want = "m428: cannot open the display (DISPLAY is not set): "
    else:
        env["DISPLAY"] = f":{free_display_number()}"
        want = f"m428: cannot open the display (DISPLAY={env['DISPLAY']}): "
    done = run(["./m428"], cwd=app, env=env)
    said = done.stderr.decode("utf-8", "replace")
    assert done.returncode == 2, f"exit status {done.returncode}, expected 2; said: {said}"
    assert not done.stdout, f"printed on the standard output: {done.stdout!r}"
    assert said.count("\n") == 1 and said.endswith("\n"), f"not one line: {said!r}"
    assert want in said, f"said {said!r}, expected {want!r}..."
    assert_same_bytes(app / "JWC_TEMP.TXT", FIXTURE, "the exchange file")
    assert_holds(app, "JWC_TEMP.TXT", "m428")
    print(f"{how}: {said.strip()}")
