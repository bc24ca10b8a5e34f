#!/usr/bin/env python3
"""Every relative link of README.md and docs/*.md leads somewhere: the file
or folder it names is in the repository, and its anchor (#...) is one of the
page's headings, made into an anchor as the repository's web view makes it
(lower case; what is neither a letter, a digit, "_", "-" nor a blank left
out; blanks turned into "-"; "-1", "-2", ... after a repeated one), or an
<a id> or <a name> of that page.

    doc_links.py REPO

Checked: inline links and pictures, [text](target) and ![alt](target),
reference definitions, [label]: target, and href and src attributes of HTML;
not inside fenced code blocks or code spans. A target with a scheme
(https:, mailto:) is not followed. Before the pages, the checker runs on
small pages of its own (CASES), each holding a known fault or none, so that
a checker that finds nothing cannot pass.
"""

import re
import sys
import tempfile
from pathlib import Path
from urllib.parse import unquote

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target "title"): the text may hold one level of brackets, the
# target one level of parentheses.
INLINE = re.compile(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]"
                    r"\(\s*(<[^>]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)"
                    r"(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_ATTR = re.compile(r"""\b(?:href|src)\s*=\s*["']([^"']*)["']""")
HTML_ANCHOR = re.compile(r"""<a\s[^>]*\b(?:id|name)\s*=\s*["']([^"']+)["']""")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """(line number, line) of the lines outside fenced code blocks."""
    fence = None
    for n, line in enumerate(text.splitlines(), 1):
        m = FENCE.match(line)
        if m:
            if fence is None:
                fence = m.group(1)
            elif m.group(1) == fence:
                fence = None
            continue
        if fence is None:
            yield n, line


def heading_text(raw):
    """A heading's text as it reads: code spans, links and pictures by
    their text, HTML tags left out."""
    text = CODE_SPAN.sub(lambda m: m.group(2), raw)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return re.sub(r"<[^>]+>", "", text)


def slug(heading):
    """The anchor the web view makes of a heading's text."""
    return re.sub(r"[^\w\- ]", "", heading_text(heading).strip().lower()).replace(" ", "-")


def anchors(text):
    """Every anchor of a page: its headings' and its HTML ones."""
    seen, out = {}, set()
    for _, line in prose_lines(text):
        m = HEADING.match(line)
        if m:
            s = slug(m.group(2))
            n = seen.get(s, 0)
            seen[s] = n + 1
            out.add(s if n == 0 else f"{s}-{n}")
        out.update(HTML_ANCHOR.findall(line))
    return out


def targets(text):
    """(line number, target) of every link of a page."""
    for n, line in prose_lines(text):
        bare = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
        for m in INLINE.finditer(bare):
            yield n, m.group(2).strip("<>")
        m = DEFINITION.match(bare)
        if m:
            yield n, m.group(1).strip("<>")
        for m in HTML_ATTR.finditer(bare):
            yield n, m.group(1)


def check_page(repo, page, cache):
    """The faults of one page's links, one sentence each."""
    faults = []
    text = page.read_text(encoding="utf-8")
    for n, target in targets(text):
        where = f"{page.relative_to(repo)}:{n}: {target}"
        if not target or SCHEME.match(target) or target.startswith("//"):
            continue
        path, _, fragment = target.partition("#")
        dest = (page.parent / unquote(path)).resolve() if path else page.resolve()
        if not dest.is_relative_to(repo.resolve()):
            faults.append(f"{where}: leads out of the repository")
        elif not dest.exists():
            faults.append(f"{where}: there is no {dest.relative_to(repo.resolve())}")
        elif fragment:
            if dest.suffix.lower() != ".md" or not dest.is_file():
                faults.append(f"{where}: an anchor into a file that is not a page")
                continue
            if dest not in cache:
                cache[dest] = anchors(dest.read_text(encoding="utf-8"))
            if unquote(fragment) not in cache[dest]:
                faults.append(f"{where}: {dest.name} has no heading or anchor "
                              f"\"{unquote(fragment)}\"")
    return faults


def check(repo, pages):
    cache, faults = {}, []
    for page in pages:
        faults += check_page(repo, page, cache)
    return faults


# The checker's own cases: pages (name -> text) and the faults expected in
# a.md, by the start of each sentence after the link.
CASES = [
    ("links that lead somewhere",
     {"a.md": "# Top\n\n## `line2solid`: the conversion — fast\n\n## 使い方（Windows）・準備\n"
              "## Twice\n## Twice\n<a id=\"here\"></a>\n"
              "[1](b.md) [2](b.md#the-end) [3](#line2solid-the-conversion--fast) "
              "[4](#使い方windows準備) [5](#twice-1) [6](#here) [7](https://example.invalid/x) "
              "[8](sub/) [9](%E4%BD%BF.md) ![p](sub/p.svg \"title\")\n",
      "b.md": "# The end\n", "sub/p.svg": "", "使.md": ""},
     []),
    ("a page that is not there",
     {"a.md": "see [b](b.md) and\n\n[c]: docs/c.md\n", "b.md": ""},
     [": there is no docs/c.md"]),
    ("an anchor that is not there",
     {"a.md": "# One\n[x](#two) [y](b.md#one) [z](b.txt#one)\n", "b.md": "# One\n", "b.txt": ""},
     [": a.md has no heading or anchor \"two\"", ": an anchor into a file that is not a page"]),
    ("code is not checked",
     {"a.md": "`[x](nowhere.md)`\n```\n[y](nowhere.md)\n```\n<img src=\"gone.png\">\n"},
     [": there is no gone.png"]),
    ("out of the repository",
     {"a.md": "[up](../../etc/passwd)\n"},
     [": leads out of the repository"]),
]


def self_test():
    """The checker's faults on its own cases, one sentence each."""
    wrong = []
    for name, files, expected in CASES:
        with tempfile.TemporaryDirectory(prefix="m428-links.") as tmp:
            root = Path(tmp)
            for rel, text in files.items():
                (root / rel).parent.mkdir(parents=True, exist_ok=True)
                (root / rel).write_text(text, encoding="utf-8")
            found = check(root, [root / "a.md"])
        tails = [f[f.index(": ", f.index(": ") + 2):] for f in found]
        missing = [e for e in expected if not any(t.startswith(e) for t in tails)]
        extra = [t for t in tails if not any(t.startswith(e) for e in expected)]
        if missing or extra:
            wrong.append(f"case \"{name}\": found {found or 'nothing'}, "
                         f"expected {expected or 'nothing'}")
    return wrong


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    wrong = self_test()
    for w in wrong:
        print(f"FAIL the link checker itself: {w}")
    if wrong:
        return 1
    repo = Path(argv[1]).resolve()
    pages = [p for p in [repo / "README.md", *sorted((repo / "docs").glob("*.md"))] if p.is_file()]
    faults = check(repo, pages)
    for f in faults:
        print(f"FAIL {f}")
    verdict = f"{len(faults)} broken links" if faults else "every link leads somewhere"
    print(f"{len(pages)} pages: {verdict}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
