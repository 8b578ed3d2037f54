#!/usr/bin/env python3
"""Writes tests/interp/scalar/elem_reference.inc: arguments of the 80-bit
elementary functions with their exact values, for the accuracy sweep of
tests/interp/scalar/elem_accuracy_test.cpp.

Each row is {"routine", L, R, Z, extra}: L, R and Z are flt80 values as
(sign-and-exponent word, mantissa); Z is the exact result rounded towards
zero to 64 bits and extra the dropped part in 1/65536 of its last place.
Arguments are drawn with a fixed seed from each function's domain: full
64-bit mantissas, plus values that are doubles, as most arguments are.

Needs Python 3 with mpmath (Debian: python3-mpmath). Run from the repository
root:  python3 tools/make_elem_reference.py
"""
import random
from mpmath import mp, mpf, log, exp, sin, cos, tan, asin, acos, atan, sinh, cosh, tanh
from mpmath import asinh, acosh, atanh, gamma, binomial, pi, sqrt, fabs, floor

mp.dps = 60
OUT = "tests/interp/scalar/elem_reference.inc"
PER_RANGE = 60
rng = random.Random(20240607)


def to80(x):
    """x as a flt80 rounded towards zero, and the dropped part in 1/65536 ulp."""
    if x == 0:
        return 0, 0, 0
    sign = 0x8000 if x < 0 else 0
    a = fabs(x)
    e = int(floor(mp.log(a, 2)))
    scaled = a * mpf(2) ** (63 - e)
    if scaled >= mpf(2) ** 64:
        e += 1
        scaled /= 2
    elif scaled < mpf(2) ** 63:
        e -= 1
        scaled *= 2
    m = int(floor(scaled))
    extra = int(floor((scaled - m) * 65536))
    return sign | (e + 16383), m, extra


def from80(se, m):
    v = mpf(m) * mpf(2) ** ((se & 0x7FFF) - 16383 - 63)
    return -v if se & 0x8000 else v


def rand80(lo, hi, double=False, logscale=False):
    """A random value of [lo, hi] with a random 64-bit (or 53-bit) mantissa."""
    if logscale:
        s = -1 if lo < 0 else 1
        a, b = sorted((fabs(lo), fabs(hi)))
        v = s * exp(log(a) + (log(b) - log(a)) * mpf(rng.random()))
    else:
        v = mpf(lo) + (mpf(hi) - mpf(lo)) * mpf(rng.getrandbits(64)) / mpf(2) ** 64
    if v == 0:
        return (0, 0)
    se, m, _ = to80(v)
    if double:
        m &= ~0x7FF
    else:
        m = (m & ~0xFFFF) | rng.getrandbits(16) | (1 << 63)
    return (se, m)


ZERO = (0, 0)
rows = []


def add(name, group, fn, lv, rv):
    l, r = from80(*lv), from80(*rv)
    z = fn(l, r)
    se, m, extra = to80(z)
    rows.append((name, group, lv, rv, (se, m), extra))


def label(name, lo, hi, logscale):
    return f"{name} {mp.nstr(mpf(lo), 8)}..{mp.nstr(mpf(hi), 8)}"


def sweep(name, fn, ranges, left=None):
    """Monadic (left None) or dyadic sweep; ranges are (lo, hi, logscale) or
    (lo, hi, logscale, "double") for arguments that are doubles only."""
    for lo, hi, logscale, *only in ranges:
        for i in range(PER_RANGE):
            double = i % 3 == 0 or bool(only)
            rv = rand80(lo, hi, double, logscale)
            lv = left() if left else ZERO
            add(name, label(name, lo, hi, logscale), fn, lv, rv)


def sweep_base(name, fn, ranges, right):
    """Dyadic sweep over the left argument with a fixed right one."""
    for lo, hi, logscale in ranges:
        for i in range(PER_RANGE):
            add(name, f"{name} base {mp.nstr(mpf(lo), 3)}..{mp.nstr(mpf(hi), 3)}", fn,
                rand80(lo, hi, i % 3 == 0, logscale), right)


def const(v):
    se, m, _ = to80(mpf(v))
    return lambda: (se, m)


ln = lambda l, r: log(r)
# Near 1 the arguments are doubles: x - 1 in the 62-bit addition drops the
# two lowest bits of a full 64-bit mantissa, which no method could recover.
sweep("log_4", ln, [(1e-300, 1e300, True), (0.5, 2, False), (1 - 2 ** -20, 1 + 2 ** -20, False, "double")])
sweep("logd", lambda l, r: log(r) / log(l), [(1e-30, 1e30, True)],
      left=lambda: rand80(1.5, 100, False, True))
sweep("star_4", lambda l, r: exp(r), [(-700, 700, False), (-1, 1, False), (1e-10, 1e-3, True)])
sweep("stard", lambda l, r: l ** r, [(-20, 20, False)], left=lambda: rand80(0.01, 100, False, True))
sweep_base("stard", lambda l, r: l ** r, [(1e-30, 1e30, True)], const(0.5)())
sweep_base("stard", lambda l, r: -((-l) ** r), [(-1e6, -1e-6, False)], const(mpf(1) / 3)())
sweep("fact_4", lambda l, r: gamma(r + 1), [(0, 1, False), (-20, 170, False)])
sweep("bc", lambda l, r: binomial(r, l), [(0, 60, False)], left=lambda: rand80(0, 20, True))
sweep("circlm", lambda l, r: pi * r, [(-1e10, 1e10, False)])
sweep("apl_sin", lambda l, r: sin(r), [(-1.5, 1.5, False), (-100, 100, False), (1e-12, 1e-3, True)])
sweep("apl_cos", lambda l, r: cos(r), [(-1.5, 1.5, False), (-100, 100, False)])
sweep("apl_tan", lambda l, r: tan(r), [(-1.5, 1.5, False), (-100, 100, False)])
sweep("arcsin", lambda l, r: asin(r), [(-1, 1, False), (1e-6, 1e-3, True)])
sweep("arccos", lambda l, r: acos(r), [(-1, 1, False)])
sweep("arctan", lambda l, r: atan(r), [(-1, 1, False), (1, 1e20, True), (-1e20, -1, True)])
sweep("apl_sinh", lambda l, r: sinh(r), [(-700, 700, False), (-2, 2, False), (1e-6, 1e-2, True)])
sweep("apl_cosh", lambda l, r: cosh(r), [(-700, 700, False), (-2, 2, False)])
sweep("apl_tanh", lambda l, r: tanh(r), [(-30, 30, False), (-1, 1, False), (1e-6, 1e-2, True)])
sweep("apl_asinh", lambda l, r: asinh(r), [(-1e10, 1e10, False), (-2, 2, False)])
sweep("apl_acosh", lambda l, r: acosh(r), [(1, 1e10, True), (1, 2, False)])
sweep("apl_atanh", lambda l, r: atanh(r), [(-1, 1, False), (1e-6, 1e-2, True)])
sweep("circ0", lambda l, r: sqrt(1 - r * r), [(-1, 1, False)])
sweep("circ4", lambda l, r: sqrt(1 + r * r), [(-1e10, 1e10, False), (-2, 2, False)])
sweep("circ4u", lambda l, r: sqrt(r * r - 1), [(1, 1e10, True), (-2, -1, False)])


def main():
    out = ["// Generated by tools/make_elem_reference.py; do not edit. Regenerate with\n"
           "//   python3 tools/make_elem_reference.py\n"
           "// {routine, range, L, R, exact Z rounded towards zero, dropped part in\n"
           "// 1/65536 of its last place}\n"]
    for name, group, lv, rv, zv, extra in rows:
        out.append(f'{{"{name}", "{group}", {{0x{lv[0]:04X}, 0x{lv[1]:016X}}}, '
                   f'{{0x{rv[0]:04X}, 0x{rv[1]:016X}}}, {{0x{zv[0]:04X}, 0x{zv[1]:016X}}}, {extra}}},\n')
    with open(OUT, "w") as f:
        f.write("".join(out))
    print(f"{len(rows)} rows")


if __name__ == "__main__":
    main()
