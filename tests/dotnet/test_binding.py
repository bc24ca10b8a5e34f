"""The .NET binding's tests (BindingTests.cs) under Mono against the Linux
library, then against stand-ins that do not match it (fake_capi.c, given as
--fake FAULT=LIBRARY), each of which it must refuse with a message that
says why."""
import pytest

from scenario.mono import capi_major
from scenario.plugin import REPO
from scenario.programs import run

HERE = REPO / "tests" / "dotnet"

# What the refusal of each stand-in says.
MAJOR = capi_major()
REFUSALS = {
    "WRONG_SIZE": "the record of kind Solid2 (M428.Solid2) is 64 bytes here and 72 bytes in the "
                  "library",
    "MAJOR": f"needs version {MAJOR} of the m428 exchange library, but version {MAJOR + 1}.0.0 "
             "was loaded",
    "NO_RECORD_SIZE": "cannot tell its record sizes (it has no m428_record_size)",
}


@pytest.fixture(scope="module")
def tests_exe(mono, library, work):
    """BindingTests.exe, built against the binding, beside the real library."""
    folder = mono.folder(work / "run", library)
    return mono.compile(folder / "BindingTests.exe", HERE / "BindingTests.cs")


def said(done):
    return (done.stdout + done.stderr).decode("utf-8", "replace")


def test_binding(tests_exe, genexchange, work):
    assert genexchange, "no genexchange (--genexchange): the cases read a generated drawing"
    generated = work / "generated.txt"
    run([genexchange, "--seed", 3, "--count", 3000, "-o", generated], check=True,
        what="genexchange")
    scratch = work / "scratch"
    scratch.mkdir()
    done = run(["mono", tests_exe.name, REPO / "samples", generated, scratch], cwd=tests_exe.parent)
    print(said(done))
    status = done.returncode
    assert status == 0, f"BindingTests.exe ended with status {status}"


def fakes(config):
    given = dict(f.split("=", 1) for f in config.getoption("--fake"))
    unknown = set(given) - set(REFUSALS)
    assert not unknown, f"no refusal is known for the fault {', '.join(sorted(unknown))}"
    return given


@pytest.mark.parametrize("fault", [pytest.param(f, id=f.lower()) for f in REFUSALS])
def test_refused(fault, tests_exe, mono, work, pytestconfig):
    """A library with the fault is refused, with the reason."""
    fake = fakes(pytestconfig).get(fault)
    assert fake, f"no stand-in library with the fault {fault} (--fake {fault}=LIBRARY)"
    folder = mono.folder(work / fault, fake)
    exe = folder / tests_exe.name
    exe.write_bytes(tests_exe.read_bytes())
    done = run(["mono", exe.name, "--expect-mismatch", REFUSALS[fault]], cwd=folder)
    print(said(done))
    status = done.returncode
    assert status == 0, \
        f"the binding did not refuse the library with the fault {fault} as expected"
