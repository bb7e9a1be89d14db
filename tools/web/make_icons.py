#!/usr/bin/env python3
"""Draws the web app's icons (a scope's reticle over a dusk sky) into platform/web/page/icons/.
Run again after changing the drawing; the PNGs are committed."""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(size, maskable):
    px = bytearray(size * size * 4)
    c = (size - 1) / 2
    # A maskable icon keeps its drawing inside the middle 80 %.
    r = size * (0.34 if maskable else 0.42)
    for y in range(size):
        for x in range(size):
            t = y / size
            sky = (int(16 + 40 * t), int(20 + 26 * t), int(28 + 18 * t))
            d = math.hypot(x - c, y - c)
            col = sky
            ring = abs(d - r)
            w = size / 64
            if ring < w:
                col = (200, 160, 64)
            elif d < r and (abs(x - c) < w * 0.6 or abs(y - c) < w * 0.6) and d > r * 0.18:
                col = (220, 224, 228)
            elif d < w * 1.2:
                col = (210, 60, 50)
            i = (y * size + x) * 4
            px[i:i + 4] = bytes((*col, 255))
    return px


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "platform/web/page/icons")
    out.mkdir(parents=True, exist_ok=True)
    png(out / "icon-192.png", 192, draw(192, False))
    png(out / "icon-512.png", 512, draw(512, False))
    png(out / "icon-maskable-512.png", 512, draw(512, True))


if __name__ == "__main__":
    main()
