"""Free Pascal's Windows runtime units (scripts/build-fpc-rtl.sh all), made
in M428_FPC_DIR unless they are there already; then a second run must find
both targets' units up to date and leave every file as it was."""
import os
import subprocess
from pathlib import Path

from scenario.plugin import REPO
from scenario.programs import run


def build():
    done = run(["bash", REPO / "scripts" / "build-fpc-rtl.sh", "all"],
               env=dict(os.environ, M428_SKIP_SETUP="1"))
    said = (done.stdout + done.stderr).decode(errors="replace")
    assert done.returncode == 0, f"scripts/build-fpc-rtl.sh all failed:\n{said[-4000:]}"
    return said


def snapshot():
    """Every file of the units' folders, with its time and size."""
    version = subprocess.run(["ppcx64", "-iV"], capture_output=True, text=True,
                             check=True).stdout.strip()
    top = Path(os.environ.get("M428_FPC_DIR") or REPO / "build-fpc") / version
    return sorted((str(p.relative_to(top)), p.stat().st_mtime_ns, p.stat().st_size)
                  for d in ("x86_64-win64", "i386-win32", "bin")
                  for p in (top / d).rglob("*") if p.is_file())


def test_units_made_once():
    build()
    before = snapshot()
    assert any(Path(p).name == "system.ppu" for p, _, _ in before), "no system unit was made"
    again = build()
    print(again)
    problems = []
    if sum(l.endswith("(up to date)") for l in again.splitlines()) != 2:
        problems.append("the second run built again")
    after = snapshot()
    if after != before:
        changed = sorted(set(before) ^ set(after))[:20]
        problems.append("the second run changed the units:\n" +
                        "\n".join(f"  {p} {t} {s}" for p, t, s in changed))
    assert not problems, "\n".join(problems)
