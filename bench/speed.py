#!/usr/bin/env python3
"""Runs bench_speed of one build, or of two builds side by side, and prints
each case's time with its ratio to the plain C++ loop.

    bench/speed.py [--rounds N] [--before BUILD] [BUILD] [case ...]

BUILD is a build folder (default: build). With --before, every case runs in
both builds in turn (before, after, before, after ...), so that both are
measured in one run on one machine; the table then also gives before/after.
Times are the median over the rounds of each program's best time."""

import argparse
import os
import statistics
import subprocess
import sys


def run(build, case):
    exe = os.path.join(build, "bin", "bench_speed")
    out = subprocess.run([exe, case], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout.strip():
        sys.exit(f"{exe} {case} failed:\n{out.stderr}")
    f = out.stdout.strip().split("\t")
    return float(f[1]), float(f[2]), (f[3] if len(f) > 3 else "")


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
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    exe = os.path.join(a.build, "bin", "bench_speed")
    names = a.cases or subprocess.run([exe, "--list"], capture_output=True, text=True, check=True).stdout.split()
    builds = ([a.before] if a.before else []) + [a.build]
    head = ["case", "plain"]
    if a.before:
        head += ["before", "b/plain"]
    head += ["after" if a.before else "time", "a/plain" if a.before else "ratio"]
    if a.before:
        head += ["before/after"]
    rows = [head]
    for name in names:
        t = {b: [] for b in builds}
        plain, notes = [], {}
        for _ in range(a.rounds):
            for b in builds:
                apl, p, note = run(b, name)
                t[b].append(apl)
                plain.append(p)
                notes[b] = note
        p = statistics.median(plain)
        row = [name, fmt_time(p)]
        med = {b: statistics.median(t[b]) for b in builds}
        for b in builds:
            row += [fmt_time(med[b]), f"{med[b] / p:.3g}" if p > 1e-7 else "-"]
        if a.before:
            row += [f"{med[a.before] / med[a.build]:.3g}"]
        rows.append(row)
        for b in builds:
            if notes[b]:
                print(f"  {name} ({b}): {notes[b]}", file=sys.stderr)
        print("  ".join(row), file=sys.stderr)
    widths = [max(len(r[i]) for r in rows) for i in range(len(head))]
    for r in rows:
        print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
        if r is head:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
