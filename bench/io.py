#!/usr/bin/env python3
"""The interpreter's input and output beside plain work, as ratios measured
side by side in one run:

    bench/io.py [--rounds N] [--before BUILD] [BUILD]

- session_assign, session_output: the processor time (user and system, the
  whole process) of one session line, 10*4 lines piped into zolt-term
  (`I←I+1`, and `2×I` whose result is shown), less that of a session of no
  line; beside GNU APL's cost of a line (1.3 us, measured on the same kind of
  machine; GNU APL is not a Debian package).
- fappend_1k, fread_1k: 10*4 components of 1 KB beside pwrite and pread.
- na_abs: 10*5 calls of the C library's abs through ⎕NA in a :For loop,
  beside the same calls through Python's ctypes in a for loop.
- load_40mb: )LOAD of a 40 MB workspace beside reading its file.
- copy_200mb: a whole )COPY of a 200 MB workspace into a small one beside
  reading its file, writing its bytes to a scratch file and reading them
  back (what the copy's records carry).

BUILD is a build folder (default: build). With --before, every case runs in
both builds in turn, so that both are measured on one machine in one run;
the table then also gives before/after. Times are the median over the
rounds of each program's best time."""

import argparse
import ctypes
import os
import resource
import statistics
import subprocess
import sys
import time

GNU_APL_LINE = 1.3e-6
LINES = 10000


def child_seconds():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def session_seconds(build, body):
    exe = os.path.join(build, "bin", "zolt-term")
    env = dict(os.environ, XDG_CONFIG_HOME="/nonexistent-zolt-bench")
    t0 = child_seconds()
    out = subprocess.run([exe], input=body.encode(), capture_output=True, env=env)
    t = child_seconds() - t0
    if out.returncode != 0 or b"ERROR" in out.stdout:
        sys.exit(f"{exe} failed:\n{out.stdout[-2000:]!r}\n{out.stderr!r}")
    return t


def session_line(build, line):
    empty = min(session_seconds(build, ")OFF\n") for _ in range(3))
    full = min(session_seconds(build, "I←0\n" + (line + "\n") * LINES + ")OFF\n") for _ in range(3))
    return max(full - empty, 0) / LINES


def ctypes_abs(n=100000):
    f = ctypes.CDLL("libc.so.6").abs
    f.argtypes = [ctypes.c_int]
    f.restype = ctypes.c_int
    best = 1e30
    for _ in range(5):
        t0 = time.thread_time()
        for i in range(1, n + 1):
            f(-i)
        best = min(best, time.thread_time() - t0)
    return best


def bench_io(build, case):
    exe = os.path.join(build, "bin", "bench_io")
    out = subprocess.run([exe, case], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout.strip():
        sys.exit(f"{exe} {case} failed:\n{out.stderr}")
    f = out.stdout.strip().split("\t")
    return float(f[1]), float(f[2])


def fmt_time(s):
    if s >= 1:
        return f"{s:.3g} s"
    if s >= 1e-3:
        return f"{s * 1e3:.3g} ms"
    return f"{s * 1e6:.3g} us"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--before")
    ap.add_argument("build", nargs="?", default="build")
    a = ap.parse_args()
    builds = ([a.before] if a.before else []) + [a.build]
    # case: (how to measure in a build, the partner's name)
    cases = {
        "session_assign": (lambda b: (session_line(b, "I←I+1"), GNU_APL_LINE), "GNU APL"),
        "session_output": (lambda b: (session_line(b, "2×I"), GNU_APL_LINE), "GNU APL"),
        "fappend_1k": (lambda b: bench_io(b, "fappend_1k"), "pwrite"),
        "fread_1k": (lambda b: bench_io(b, "fread_1k"), "pread"),
        "na_abs": (lambda b: (bench_io(b, "na_abs")[0], None), "ctypes"),
        "load_40mb": (lambda b: bench_io(b, "load_40mb"), "read"),
        "copy_200mb": (lambda b: bench_io(b, "copy_200mb"), "read, write, read"),
    }
    head = ["case", "partner", "time"]
    if a.before:
        head = ["case", "partner", "time", "before", "b/partner", "after", "a/partner", "before/after"]
    else:
        head = ["case", "partner", "time", "zolt", "ratio"]
    rows = [head]
    for name, (measure, partner) in cases.items():
        t = {b: [] for b in builds}
        plain = []
        for _ in range(a.rounds):
            for b in builds:
                apl, p = measure(b)
                t[b].append(apl)
                if p is not None:
                    plain.append(p)
        p = statistics.median(plain) if plain else ctypes_abs()
        row = [name, partner, fmt_time(p)]
        med = {b: statistics.median(t[b]) for b in builds}
        for b in builds:
            row += [fmt_time(med[b]), f"{med[b] / p:.3g}"]
        if a.before:
            row += [f"{med[a.before] / med[a.build]:.3g}"]
        rows.append(row)
        print("  ".join(row), file=sys.stderr)
    widths = [max(len(r[i]) for r in rows) for i in range(len(head))]
    for r in rows:
        print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
        if r is head:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
