#!/usr/bin/env python3
"""Fits the middle coefficients of the 80-bit approximation tables and writes
src/interp/scalar/approx_tables.cpp.

Each fitted table's first (highest-power) and last coefficient are fixed; the
others are fitted to minimise the largest relative error on the table's interval
(Lawson's iteratively reweighted least squares; a rational table is
linearised against its previous denominator at every step). Every coefficient
is then rounded to the nearest flt80 and the achieved error of the rounded
table is measured on a fine grid and written into the generated file. The
series table of sinh is the Taylor series, rounded.

Needs Python 3 with mpmath (Debian: python3-mpmath). Run from the repository
root:  python3 tools/fit_coefficients.py   (add --check to compare with the
committed file instead of writing it).
"""
import sys
from mpmath import mp, mpf, matrix, lu_solve, fabs, log, sin, atan, gamma, tanh, pi, cos

mp.dps = 60
OUT = "src/interp/scalar/approx_tables.cpp"


def to80(x):
    """Nearest flt80 of x: (sign-and-exponent word, 64-bit mantissa)."""
    x = mpf(x)
    if x == 0:
        return (0, 0)
    sign = 0x8000 if x < 0 else 0
    x = fabs(x)
    e = int(mp.floor(mp.log(x, 2)))
    m = int(mp.nint(x * mpf(2) ** (63 - e)))
    if m >= 2 ** 64:
        m >>= 1
        e += 1
    if m < 2 ** 63:  # log rounded up at an exact power of two
        m = int(mp.nint(x * mpf(2) ** (64 - e)))
        e -= 1
    return (sign | (e + 16383), m)


def from80(se, m):
    v = mpf(m) * mpf(2) ** ((se & 0x7FFF) - 16383 - 63)
    return -v if se & 0x8000 else v


def r80(x):
    return from80(*to80(x))


def grid(a, b, n):
    """Chebyshev points of [a, b] with both ends."""
    pts = [a + (b - a) * (1 - cos(pi * k / (n - 1))) / 2 for k in range(n)]
    return pts


def horner(c, z):
    acc = mpf(0)
    for ck in c:
        acc = acc * z + ck
    return acc


def fit(target, lo, hi, p_ends, p_len, q_ends=None, q_len=0, weight=None, iters=120, npts=400):
    """Fits P (p_len coefficients, highest power first, ends fixed) and, when
    q_len > 0, Q (q_len coefficients, leading 1 and last fixed) so that P/Q
    (or P) approximates target on [lo, hi] with least relative error, times
    weight(z) when a weight is given."""
    zs = grid(mpf(lo), mpf(hi), npts)
    fs = [target(z) for z in zs]
    ws = [weight(z) if weight else mpf(1) for z in zs]
    np_free = p_len - 2
    nq_free = q_len - 2 if q_len else 0
    p = [p_ends[0]] + [mpf(0)] * np_free + [p_ends[1]]
    q = ([mpf(1)] + [mpf(0)] * nq_free + [q_ends[1]]) if q_len else None
    w = [mpf(1) / npts] * npts
    qprev = [q[-1] if q_len else mpf(1)] * npts  # Q(z) of the previous step
    for it in range(iters):
        # residual (P(z) - f Q(z)) / (f Qprev(z)) = rhs + sum(coef * basis)
        n = np_free + nq_free
        ata = matrix(n, n)
        atb = matrix(n, 1)
        rows = []
        for i, z in enumerate(zs):
            f = fs[i]
            scale = ws[i] / (f * qprev[i])
            fixed = p_ends[0] * z ** (p_len - 1) + p_ends[1]
            if q_len:
                fixed -= f * (z ** (q_len - 1) + q_ends[1])
            else:
                fixed -= f
            basis = [z ** (p_len - 1 - k) for k in range(1, p_len - 1)]
            if q_len:
                basis += [-f * z ** (q_len - 1 - k) for k in range(1, q_len - 1)]
            basis = [b * scale for b in basis]
            rhs = -fixed * scale
            rows.append((basis, rhs))
            wi = w[i]
            for a in range(n):
                atb[a] += wi * basis[a] * rhs
                for b in range(a, n):
                    ata[a, b] += wi * basis[a] * basis[b]
        for a in range(n):
            for b in range(a):
                ata[a, b] = ata[b, a]
        sol = lu_solve(ata, atb)
        p = [p_ends[0]] + [sol[k] for k in range(np_free)] + [p_ends[1]]
        if q_len:
            q = [mpf(1)] + [sol[np_free + k] for k in range(nq_free)] + [q_ends[1]]
        errs = []
        for i, z in enumerate(zs):
            approx = horner(p, z) / (horner(q, z) if q_len else 1)
            errs.append(fabs(approx / fs[i] - 1) * ws[i])
        if q_len:
            qprev = [horner(q, z) for z in zs]
        tot = sum(w[i] * errs[i] for i in range(npts))
        if tot == 0:
            break
        w = [w[i] * errs[i] / tot for i in range(npts)]
    return p, q


def measure(target, lo, hi, p, q=None, npts=3000, weight=None):
    worst = mpf(0)
    for z in grid(mpf(lo), mpf(hi), npts):
        approx = horner(p, z) / (horner(q, z) if q else 1)
        e = fabs(approx / target(z) - 1)
        if weight:
            e *= weight(z)
        worst = max(worst, e)
    return worst


def g_ln(z):  # ln((1+s)/(1-s)) / s at z = s^2
    if z == 0:
        return mpf(2)
    s = mp.sqrt(z)
    return log((1 + s) / (1 - s)) / s


def g_exp(z):  # tanh(g ln2 / 2) / g at z = g^2, so that 2^g = (1+t)/(1-t)
    if z == 0:
        return log(2) / 2
    g = mp.sqrt(z)
    return tanh(g * log(2) / 2) / g


def g_gam(t):  # !(t+1)
    return gamma(t + 2)


def g_sin(z):  # sin(u pi/2) / u at z = u^2
    if z == 0:
        return pi / 2
    u = mp.sqrt(z)
    return sin(u * pi / 2) / u


def g_atan(z):  # arctan(t) / t at z = t^2
    if z == 0:
        return mpf(1)
    t = mp.sqrt(z)
    return atan(t) / t


def w_exp(z):  # relative error of 2^g per relative error of t = g*P/Q
    t = tanh(mp.sqrt(z) * log(2) / 2)
    return 2 * t / (1 - t * t)


def d(s):
    return mpf(s)


# names, target, interval, numerator (length, first, last), denominator
# (length, last) or None, error weight, what it approximates. The exponential
# table is weighted so that its error is that of 2^g.
TABLES = [
    ("_lnc1", "_lnc2", g_ln, 0, "0.0295",
     (4, d("0.421087371217979714272"), d("-24.0139179559210509743")),
     (4, d("-12.0069589779605254663")), None,
     "ln((1+s)/(1-s)) = s*P(s^2)/Q(s^2), s^2 <= 0.0295"),
    ("_etop1", "_etoq1", g_exp, 0, "0.25",
     (3, d("0.0230933477537502336189"), d("1513.90679905433891550")),
     (3, d("4368.21166272755849747")), w_exp,
     "2^g = (Q(g^2)+g*P(g^2)) / (Q(g^2)-g*P(g^2)), 0 <= g < 0.5"),
    ("_gamp", "_gamq", g_gam, 0, 1,
     (9, d("0.0504054608367661918161"), d("6794.55546096565243364")),
     (7, d("6794.55546096565243364")), None,
     "!(t+1) = P(t)/Q(t), 0 <= t < 1"),
    ("_sinp", None, g_sin, 0, 1,
     (9, d("5.86238129562999999886E-12"), from80(0x3FFF, 0xC90FDAA22168C214)),
     None, None,
     "sin(u*pi/2) = u*S(u^2), 0 <= u <= 1"),
    ("_arctp", "_arctq", g_atan, 0, 1,
     (8, d("0.0849786745193336874794"), d("5057.75758740440392325")),
     (8, d("5057.75758740440392325")), None,
     "arctan t = t*P(t^2)/Q(t^2), 0 <= t <= 1"),
]


# Series tables (name, coefficients highest power first, what they give).
TAYLOR = [
    ("_sinhp", [1 / mp.factorial(2 * k + 1) for k in range(9, -1, -1)],
     "sinh x = x*S(x^2) for |x| < 0.5: the Taylor series to x^19/19!, whose\n"
     "// remainder is below 2^-70 of the result there"),
]


def fmt_ld(v):
    return mp.nstr(v, 21, min_fixed=-4, max_fixed=6)


def generate():
    out = []
    out.append("// Generated by tools/fit_coefficients.py; do not edit. Regenerate with\n"
               "//   python3 tools/fit_coefficients.py\n"
               "// The coefficient tables of the 80-bit elementary functions, highest power\n"
               "// first. The first and last entry of each fitted table are fixed; the others\n"
               "// were fitted for least relative error on the table's interval. The error\n"
               "// line of each table is the largest relative error of the rounded table in\n"
               "// exact arithmetic (for the exponential table, of the 2^g it gives).\n")
    out.append('#include "interp/scalar/approx_tables.h"\n\nnamespace zolt {\n')
    for pname, qname, target, lo, hi, (plen, pfirst, plast), qspec, weight, what in TABLES:
        pfirst, plast = r80(pfirst), r80(plast)
        if qspec:
            qlen, qlast = qspec
            qlast = r80(qlast)
            p, q = fit(target, lo, hi, (pfirst, plast), plen, (1, qlast), qlen, weight)
        else:
            p, q = fit(target, lo, hi, (pfirst, plast), plen, weight=weight)
        p = [r80(c) for c in p]
        q = [r80(c) for c in q] if q else None
        err = measure(target, lo, hi, p, q, weight=weight)
        bits = -mp.log(err, 2) if err else mpf(999)
        print(f"{pname}: largest relative error {mp.nstr(err, 3)} (2^-{mp.nstr(bits, 4)})",
              file=sys.stderr)
        out.append(f"\n// {what}\n// largest relative error {mp.nstr(err, 3)} "
                   f"(2^-{mp.nstr(bits, 4)})\n")
        for name, coeffs in ((pname, p), (qname, q)):
            if coeffs is None:
                continue
            out.append(f"const flt80 {name}[{len(coeffs)}] = {{\n")
            for c in coeffs:
                se, m = to80(c)
                out.append(f"    mk80(0x{se:04X}, 0x{m:016X}),  // {fmt_ld(c)}\n")
            out.append("};\n")
    # Taylor tables: exact series coefficients, rounded to flt80.
    for name, coeffs, what in TAYLOR:
        coeffs = [r80(c) for c in coeffs]
        out.append(f"\n// {what}\nconst flt80 {name}[{len(coeffs)}] = {{\n")
        for c in coeffs:
            se, m = to80(c)
            out.append(f"    mk80(0x{se:04X}, 0x{m:016X}),  // {fmt_ld(c)}\n")
        out.append("};\n")
    out.append("\n}  // namespace zolt\n")
    return "".join(out)


if __name__ == "__main__":
    text = generate()
    if "--check" in sys.argv:
        with open(OUT) as f:
            same = f.read() == text
        print("same" if same else "DIFFERENT")
        sys.exit(0 if same else 1)
    with open(OUT, "w") as f:
        f.write(text)
