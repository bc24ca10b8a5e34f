#!/usr/bin/env python3
"""Runs scenario tests in the harness: pytest with the harness loaded.

Usage: tests/harness/run.py [PYTEST OPTIONS] FILE... [--case NAME] [--m428 ...]
(ctest passes the programs' paths; see tests/harness/README.md)."""
import os
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEBIAN_PYTHON = "/usr/bin/python3"  # where python3-pytest installs

try:
    import pytest
except ImportError:
    if sys.executable != DEBIAN_PYTHON and os.access(DEBIAN_PYTHON, os.X_OK):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, __file__, *sys.argv[1:]])
    sys.exit("run.py: pytest is missing (scripts/setup.sh installs python3-pytest)")

sys.path.insert(0, str(HERE))
# No bytecode left in the source tree (the scenario files, the harness).
sys.dont_write_bytecode = True
# The harness's plugins are named below; none of the installed ones is needed.
os.environ.setdefault("PYTEST_DISABLE_PLUGIN_AUTOLOAD", "1")
sys.exit(pytest.main([
    "-c", str(HERE / "pytest.ini"), "--rootdir", str(HERE.parent),
    "-p", "scenario.plugin", *sys.argv[1:]]))
