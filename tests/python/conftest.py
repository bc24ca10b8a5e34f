"""Paths the Python package's tests use, handed over by
tests/release/test_installed_package.py."""

import os
from pathlib import Path

import pytest

REPO = Path(os.environ.get("M428_REPO", Path(__file__).resolve().parents[2]))


@pytest.fixture(scope="session")
def repo() -> Path:
    return REPO


@pytest.fixture(scope="session")
def line2solid() -> Path:
    p = os.environ.get("M428_LINE2SOLID") or str(REPO / "build" / "cli" / "line2solid")
    if not os.access(p, os.X_OK):
        pytest.fail(f"no line2solid program at {p}")
    return Path(p)


@pytest.fixture(scope="session")
def genexchange():
    p = os.environ.get("M428_GENEXCHANGE") or str(REPO / "build" / "bench" / "genexchange")
    return Path(p) if os.access(p, os.X_OK) else None
