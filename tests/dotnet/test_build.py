"""The .NET build is reproducible: bindings/dotnet/build.sh run on two copies
of the sources, in two folders of different names, gives the same bytes.
The build is left in the folder of --dotnet-built (default
build/tests/dotnet/built) for the other .NET tests (dotnet_binding,
dotnet_line2solid, guide_examples)."""
import hashlib
import shutil

from scenario.files import names
from scenario.plugin import REPO
from scenario.programs import run

MADE = ("M428.Exchange.dll", "M428.Exchange.dll.config", "LineToSolid.exe")


def test_build_twice(mono, work):
    out = mono.built
    builds = []
    for copy in ("one", "two/other name"):
        tree = work / copy
        shutil.copytree(REPO / "bindings" / "dotnet", tree / "bindings" / "dotnet")
        shutil.copytree(REPO / "examples" / "dotnet", tree / "examples" / "dotnet")
        # OUTDIR relative to the current folder, as docs/dotnet.md gives it.
        run(["bindings/dotnet/build.sh", "out"], cwd=tree, check=True, what="build.sh")
        builds.append(tree / "out")
    one, two = builds
    for f in MADE:
        assert (one / f).is_file(), f"the build made no {f}"
        assert (one / f).read_bytes() == (two / f).read_bytes(), \
            f"{f} differs between two builds of the same sources"
    assert names(one) == names(two), \
        f"the two builds made different files: {names(one)} and {names(two)}"
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(one, out)
    print("two builds, the same bytes:")
    for f in names(out):
        print(f"  {hashlib.sha256((out / f).read_bytes()).hexdigest()}  {f}")
