#!/usr/bin/env python3
"""The documentation's pictures of answers are what the viewer of this build
draws: scripts/make-answer-pictures.sh draws them again into a scratch
folder, and each must equal, byte for byte, the one in docs/images (the
README's before/after picture and the guides' pictures of their three
tools). A difference means the viewer, a tool's answer or the sample has
changed since the pictures were made: run scripts/make-pictures.sh (or
make-answer-pictures.sh BUILD docs/images) and look at them.

    doc_pictures.py REPO BUILD
"""
import subprocess
import sys
import tempfile
from pathlib import Path

PICTURES = ("before-after", "guide-add_circles", "guide-mark_midpoints", "guide-move_texts")


def main(repo: Path, build: Path) -> int:
    with tempfile.TemporaryDirectory(prefix="m428-doc-pictures.") as scratch:
        done = subprocess.run(["bash", str(repo / "scripts" / "make-answer-pictures.sh"),
                               str(build), scratch], capture_output=True, text=True)
        if done.returncode != 0:
            print(f"FAIL: make-answer-pictures.sh ended with {done.returncode}:\n"
                  f"{done.stdout}{done.stderr}")
            return 1
        stale = []
        for name in PICTURES:
            made = Path(scratch) / f"{name}.svg"
            kept = repo / "docs" / "images" / f"{name}.svg"
            if not made.is_file():
                stale.append(f"{name}.svg was not drawn")
            elif not kept.is_file():
                stale.append(f"docs/images/{name}.svg is missing")
            elif made.read_bytes() != kept.read_bytes():
                stale.append(f"docs/images/{name}.svg is not what this build's viewer draws")
        if stale:
            print("FAIL: " + "; ".join(stale) +
                  " (scripts/make-pictures.sh draws them again)")
            return 1
    print(f"{len(PICTURES)} pictures are what the viewer draws")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: doc_pictures.py REPO BUILD")
    sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2])))
