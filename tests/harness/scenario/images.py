"""Screen pictures as the tests read them: 8-bit RGB pixels in memory, read
from the X server with ImageMagick's import, kept as PNG artefacts."""
import struct
import subprocess
import zlib
from pathlib import Path


class Image:
    """An RGB picture; rgb(x, y) is None outside it."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, bytes(pixels)
        assert len(self.pixels) == 3 * width * height

    @classmethod
    def from_ppm(cls, data):
        fields, pos = [], 0
        while len(fields) < 4:  # magic, width, height, maximum
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[pos + 1:pos + 1 + 3 * width * height])

    @classmethod
    def load(cls, path):
        """A picture file of any format ImageMagick reads."""
        done = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], capture_output=True,
                              check=True)
        return cls.from_ppm(done.stdout)

    def rgb(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def crop(self, left, top, width, height):
        """The part at (left, top); parts beyond the picture are cut off."""
        x0, y0 = max(left, 0), max(top, 0)
        x1, y1 = min(left + width, self.width), min(top + height, self.height)
        rows = [self.pixels[3 * (y * self.width + x0):3 * (y * self.width + x1)]
                for y in range(y0, y1)]
        return Image(max(x1 - x0, 0), max(y1 - y0, 0), b"".join(rows))

    def beside(self, other, gap=0, fill=(255, 255, 255)):
        """This picture with `other` to its right, on `fill`."""
        height = max(self.height, other.height)
        width = self.width + gap + other.width
        blank = bytes(fill)
        rows = []
        for y in range(height):
            row = self._row(y, blank) + blank * gap + other._row(y, blank)
            rows.append(row)
        return Image(width, height, b"".join(rows))

    def _row(self, y, blank):
        if y < self.height:
            return self.pixels[3 * y * self.width:3 * (y + 1) * self.width]
        return blank * self.width

    def png(self):
        raw = b"".join(b"\0" + self._row(y, b"") for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

    def save(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(self.png())
        return path

    def differing_pixels(self, other):
        """How many pixels differ from `other`'s (all, when the sizes do)."""
        if (self.width, self.height) != (other.width, other.height):
            return max(self.width * self.height, other.width * other.height)
        a, b = self.pixels, other.pixels
        return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
