#!/usr/bin/env python3
"""The installed game's icons: the die as the game draws it (its first body colour, light pips
with a dark rim, five up) on the table's night-blue backdrop. Usage: make_icons.py DIR."""
import math
import struct
import sys
import zlib

BACK_TOP, BACK_BOTTOM = (34, 40, 86), (14, 17, 44)  # the scene's backdrop
BODY = (155, 255, 54)   # the die's first colour (0.609, 1, 0.212)
PIP, RIM = (250, 250, 250), (20, 24, 40)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def icon(n):
    half = n / 2
    box, corner = n * 0.34, n * 0.09  # half the die's side, its rounding
    pips = [(-1, -1), (1, -1), (0, 0), (-1, 1), (1, 1)]
    step, pip, rim = n * 0.19, n * 0.062, n * 0.078
    rows = []
    for y in range(n):
        row = bytearray([0])
        for x in range(n):
            px, py = x + 0.5 - half, y + 0.5 - half
            colour = mix(BACK_TOP, BACK_BOTTOM, y / n)
            qx, qy = max(abs(px) - box + corner, 0), max(abs(py) - box + corner, 0)
            edge = math.hypot(qx, qy) - corner  # signed distance to the rounded square
            if edge < 0.5:
                colour = mix(colour, BODY, min(1, 0.5 - edge))
                for cx, cy in pips:
                    d = math.hypot(px - cx * step, py - cy * step)
                    if d < rim + 0.5:
                        colour = mix(colour, RIM, min(1, rim + 0.5 - d))
                    if d < pip + 0.5:
                        colour = mix(colour, PIP, min(1, pip + 0.5 - d))
            row.extend(colour)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


if __name__ == "__main__":
    for size in (192, 512):
        with open(f"{sys.argv[1]}/icon-{size}.png", "wb") as out:
            out.write(icon(size))
