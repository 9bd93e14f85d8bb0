#!/usr/bin/env python3
"""Finds the deep views of the deep engine's checks: minibrots near the tip c = i.

For a depth 10^-D: start from c0 = i + 10^-(D/2) (0.6 + 0.8i), take the lowest period p whose
atom contains c0 within a radius of 10^-(D/2) (the ball test |z_p| < r |dz_p/dc|), and find that
period's nucleus by Newton's method on z_p(c) = 0 at 4 D + 64 bits. Prints the nucleus to D + 12
digits, the period and the minibrot's size estimate."""
import sys
from mpmath import mp, mpc, mpf, fabs, log10

def ball_period(c, r, most):
    z, dz = mpc(0), mpc(0)
    for n in range(1, most + 1):
        dz = 2 * z * dz + 1
        z = z * z + c
        if abs(z) < r * abs(dz):
            return n
        if abs(z) - r * abs(dz) > 2:
            return None
    return None

def nucleus(c, p, steps=60):
    for _ in range(steps):
        z, dz = mpc(0), mpc(0)
        for _ in range(p):
            dz = 2 * z * dz + 1
            z = z * z + c
        d = z / dz
        c -= d
        if abs(d) < mpf(2) ** (-mp.prec + 8):
            break
    return c

def size(c, p):
    # the minibrot's size estimate: 1 / |beta lambda^2|
    z, l, b = mpc(0), mpc(1), mpc(1)
    for _ in range(1, p):
        z = z * z + c
        l = 2 * z * l
        b = b + 1 / l
    return 1 / abs(b * l * l)

for D in [int(a) for a in sys.argv[1:]] or [20, 50, 100, 300, 1000]:
    mp.prec = int(4 * D * 3.33) + 64
    c0 = mpc(0, 1) + mpf(10) ** (-D // 2) * mpc(0.6, 0.8)
    p = ball_period(c0, mpf(10) ** (-D // 2), 100000)
    c = nucleus(c0, p)
    mp.dps = D + 12
    print(D, p, mp.nstr(c.real, D + 12), mp.nstr(c.imag, D + 12), mp.nstr(size(c, p), 5))
