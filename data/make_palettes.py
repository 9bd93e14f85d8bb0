#!/usr/bin/env python3
"""Writes the palettes shipped with velomi.

Each palette is 768 bytes: 256 red-green-blue triples of 6-bit intensities (0..63). Colour 0 is
black (the inside of a set); colours 1..255 run once round a closed loop of key colours, eased
from one to the next, so that colour cycling flows without a seam (255 is a near neighbour of 1).

Exact rational arithmetic keeps the output the same byte for byte on every machine.

    python3 make_palettes.py [FOLDER]     (default: the folder of this script)
"""

import os
import sys
from fractions import Fraction

CYCLE = 255  # colours 1..255
MAX_STEP = 4  # largest change of one channel between neighbouring colours

# Key colours, evenly spaced round the loop of colours 1..255; (k, keys) runs k times round the
# loop (k divides 255, so the cycle stays closed).
PALETTES = {
    # Deep blue through cyan to a pale highlight, gold and ember, then plum back to blue; three
    # times round the loop, so that the low iteration counts of a first picture show every colour.
    "VELOMI.PAL": (3, [
        (0, 2, 24), (0, 24, 50), (24, 52, 63), (60, 62, 50), (63, 46, 20), (36, 12, 30),
    ]),
    # Embers to white heat and down again.
    "FIRE.PAL": [
        (16, 0, 0), (44, 4, 0), (63, 24, 0), (63, 48, 4),
        (63, 63, 40), (63, 44, 2), (52, 16, 0), (30, 2, 0),
    ],
    # The deep sea, blue water, shallows and foam.
    "OCEAN.PAL": [
        (0, 4, 16), (0, 14, 36), (0, 32, 52), (12, 52, 56),
        (52, 63, 63), (8, 44, 50), (0, 24, 44), (0, 10, 28),
    ],
    # The colour wheel at full strength.
    "RAINBOW.PAL": [
        (63, 0, 0), (63, 63, 0), (0, 63, 0), (0, 63, 63), (0, 0, 63), (63, 0, 63),
    ],
    # A grey ramp that turns to gold at its bright end.
    "GOLDGREY.PAL": [
        (6, 6, 6), (20, 20, 20), (36, 36, 36), (52, 52, 52),
        (63, 56, 24), (60, 44, 4), (40, 30, 6), (20, 18, 14),
    ],
    # Dusk: indigo, purple, rose, peach, lavender.
    "TWILIGHT.PAL": [
        (6, 2, 20), (20, 6, 36), (40, 10, 40), (58, 26, 36),
        (63, 44, 30), (48, 40, 56), (26, 20, 48), (12, 8, 32),
    ],
}


def ease(u):
    """Smoothstep: 0 at 0, 1 at 1, flat at both ends."""
    return u * u * (3 - 2 * u)


def nearest(x):
    """Nearest integer, halves upwards (exact for Fractions)."""
    return int((x + Fraction(1, 2)) // 1)


def build(keys):
    repeats = 1
    if isinstance(keys, tuple):
        repeats, keys = keys
    assert CYCLE % repeats == 0
    period = CYCLE // repeats
    n = len(keys)
    colours = [(0, 0, 0)]
    for k in range(CYCLE):
        pos = Fraction((k % period) * n, period)  # 0 <= pos < n
        seg = int(pos)
        u = ease(pos - seg)
        a, b = keys[seg], keys[(seg + 1) % n]
        colours.append(tuple(nearest(a[c] + (b[c] - a[c]) * u) for c in range(3)))
    return colours


def check(name, colours):
    assert len(colours) == 256 and colours[0] == (0, 0, 0), name
    for i in range(1, 256):
        nxt = colours[i % 255 + 1]
        for c in range(3):
            assert 0 <= colours[i][c] <= 63, (name, i)
            assert abs(colours[i][c] - nxt[c]) <= MAX_STEP, (name, i, c)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, keys in PALETTES.items():
        colours = build(keys)
        check(name, colours)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes(v for rgb in colours for v in rgb))


if __name__ == "__main__":
    main()
