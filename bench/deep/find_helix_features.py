#!/usr/bin/env python3
"""Finds the deep Dubbelhelix views of the deep engine's checks, to any number of digits.

The Dubbelhelix iterates w <- c (w - |w|^2) from the pixel's point, c = 0.85 + 0.6i (the doubles
the program takes). Its fixed points are 0 (a repelling spiral: the map is c w there) and
w* = d / |d|^2 with d = c / (c - 1), a saddle on the edge of the set that never escapes (that
edge is its stable curve). The map takes 1 to 0, so the spiral has a mirror image at 1. Prints
each point with the eigenvalues of the map's 2 x 2 derivative there, checked by iterating, and
with --edge D, a point of the edge 10^-D beside the saddle along its stable direction, found by
bisection on whether the orbit escapes.

    find_helix_features.py [DIGITS] [--edge D]"""
import sys
from mpmath import mp, mpc, mpf, sqrt

def step(w, c):
    return c * (w - abs(w) ** 2)

def jacobian(w, c):
    # w -> (x - x^2 - y^2, y), then times c (a rotation and scale).
    a, b = 1 - 2 * w.real, -2 * w.imag
    cr, ci = c.real, c.imag
    return [[cr * a, cr * b - ci], [ci * a, ci * b + cr]]

def eigenvalues(m):
    t, d = m[0][0] + m[1][1], m[0][0] * m[1][1] - m[0][1] * m[1][0]
    disc = t * t / 4 - d
    if disc < 0:
        r = sqrt(d)
        return "complex, |l| = " + mp.nstr(r, 6)
    return mp.nstr(t / 2 + sqrt(disc), 6) + ", " + mp.nstr(t / 2 - sqrt(disc), 6)

def escapes(w, c, most):
    for n in range(1, most + 1):
        w = step(w, c)
        if abs(w) > 2:
            return n
    return None

def main():
    digits = int(sys.argv[1]) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else 60
    mp.dps = digits + 20
    c = mpc(mpf(0.85), mpf(0.6))
    d = c / (c - 1)
    saddle = d / abs(d) ** 2
    for name, w in (("spiral", mpc(0)), ("mirror", mpc(1)), ("saddle", saddle)):
        image = step(w, c)
        print(name, mp.nstr(w.real, digits), mp.nstr(w.imag, digits),
              "| f(w) =", mp.nstr(image.real, 6), mp.nstr(image.imag, 6),
              "| eigenvalues", eigenvalues(jacobian(w, c)))
    if "--edge" in sys.argv:
        depth = int(sys.argv[sys.argv.index("--edge") + 1])
        m = jacobian(saddle, c)
        t, det = m[0][0] + m[1][1], m[0][0] * m[1][1] - m[0][1] * m[1][0]
        small = t / 2 - sqrt(t * t / 4 - det)
        # The stable direction (m - small I) v = 0, and across it the unstable one.
        v = mpc(-m[0][1], m[0][0] - small)
        v /= abs(v)
        across = v * mpc(0, 1)
        base = saddle + v * mpf(10) ** (-depth)
        most = int(6 * depth + 200)
        lo, hi = mpf(-1), mpf(1)  # in units of 10^-depth across the edge
        if (escapes(base + across * lo * mpf(10) ** (-depth), c, most) is None) == \
           (escapes(base + across * hi * mpf(10) ** (-depth), c, most) is None):
            print("edge: no crossing found")
            return
        inside_lo = escapes(base + across * lo * mpf(10) ** (-depth), c, most) is None
        for _ in range(int((digits + 5) * 3.33)):
            mid = (lo + hi) / 2
            if (escapes(base + across * mid * mpf(10) ** (-depth), c, most) is None) == inside_lo:
                lo = mid
            else:
                hi = mid
        edge = base + across * lo * mpf(10) ** (-depth)
        print("edge", mp.nstr(edge.real, digits), mp.nstr(edge.imag, digits))

main()
