"""Exchange files that several scenarios share, and what an abandoned
answer may hold: the same for the Linux and the Windows window."""


def circles():
    """A drawing whose answer takes several of the saver's 32 KiB pieces, so
    that the Escape key is probed again after the first piece is on disk:
    20,000 circles on layer group 0, layer 1, and one line to convert."""
    return (b"lg0\r\nly1\r\n" + b"".join(b"ci %d 0 1\r\n" % i for i in range(20000)) +
            b"0 0 5 5\r\n")


# Bytes that do not decode: 0x81 0x20 is no CP932 character.
UNDECODABLE = b"0 0 1 1\r\n\x81\x20\r\n2 2 3 3\r\n"

# ch 0 0 1 0 "線𠀋, then a line, in UTF-16LE: U+2000B has no code in CP932,
# the answer's code page.
BEYOND_CP932 = ("\ufeffch 0 0 1 0 \"\u7dda\U0002000b\r\n0 0 5 5\r\n").encode("utf-16-le")


def abandoned(answer):
    """The answer was abandoned: neither "hd" nor any entity, at most the
    records that restate the current layer group and layer ("hq" when
    nothing remains)."""
    return answer.replace(b"\r", b"") in (b"hq\n", b"lg0\nly1\n", b"lg0\n", b"ly1\n")
