#!/usr/bin/env python3
"""⎕WI forms on a desktop: N forms made one after another and deleted again,
under Xvfb, beside plain GTK windows made and destroyed the same way:

    bench/wi_forms.py [--forms N] [--batch B] [--rounds R] [--before BUILD] [BUILD]

An APL script run by zolt makes N forms of 200 by 120 pixels (each opened
at once: ⎕WE 0 opens the window a form leaves pending), then deletes them in
the order made,
timing each batch of B by the clock and in processor time (⎕AI). bench_gtk_windows
(bench/gtk_windows_bench.cpp) does the same with plain GTK windows, each
with a menu bar of six titles over a drawing area.

The target: the last batch of forms made (with N - B open) costs what the
first did (none open), within 1.5x, and deleting costs the same whatever the
number open: the first batch deleted (N open) within 1.5x of the last (B
open). The table gives each batch's milliseconds (the median over the
rounds) and the two ratios. With --before, the same runs in a second build
too, in turn, on the one X server."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

SCRIPT = """⎕IO←1
∇R←RUN;I;T;U;C;D;Z
C←D←0 2⍴0
:For I :In ⍳{n}
T←⎕AI
('F',⍕I) ⎕WI 'New' 'Form' ('caption' ('Bench ',⍕I)) ('scale' 5) ('size' (120 200))
Z←⎕WE 0
U←⎕AI
C←C⍪U[3 2]-T[3 2]
:EndFor
⍝ What the making left to the event loop (the X server's late replies) is
⍝ taken before the deleting is timed.
Z←⎕DL 0.5
Z←⎕WE 0
:For I :In ⍳{n}
T←⎕AI
('F',⍕I) ⎕WI 'Delete'
U←⎕AI
D←D⍪U[3 2]-T[3 2]
:EndFor
R←(+/[2]{b2} {b} 2⍴C) (+/[2]{b2} {b} 2⍴D)
∇
R←RUN
'MAKE ',⍕(1⊃R)[;1]
'DELETE ',⍕(2⊃R)[;1]
'MAKE-CPU ',⍕(1⊃R)[;2]
'DELETE-CPU ',⍕(2⊃R)[;2]
)OFF
"""


class Xvfb:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        digits = b""
        while not digits.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                sys.exit("Xvfb did not start")
            digits += c
        os.close(r)
        self.display = ":" + digits.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


# Each run's four series: milliseconds per batch by the clock and in
# processor time, for making and for deleting.
SERIES = ("make", "delete", "make-cpu", "delete-cpu")


def numbers(line, word):
    if not line.startswith(word + " "):
        return None
    return [float(x) for x in line[len(word) + 1:].split()]


def run_zolt(build, display, n, b):
    with tempfile.TemporaryDirectory() as home:
        script = os.path.join(home, "forms.apl")
        with open(script, "w") as f:
            f.write(SCRIPT.format(n=n, b=b, b2=n // b))
        dump = os.path.join(home, "dump.txt")
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DOCUMENTS_DIR=home, ZOLT_TEST_DUMP=dump)
        env.pop("WAYLAND_DISPLAY", None)
        out = subprocess.run([os.path.join(build, "bin", "zolt"), script], env=env, capture_output=True, timeout=3600)
        if out.returncode != 0 or not os.path.exists(dump):
            sys.exit(f"zolt failed ({out.returncode}):\n{out.stderr.decode()[-2000:]}")
        series = {}
        with open(dump, encoding="utf-8") as f:
            for line in f:
                for word in SERIES:
                    series[word] = numbers(line.strip(), word.upper()) or series.get(word)
        if not all(series.get(word) for word in SERIES):
            sys.exit("the script's timings are missing from its session")
        return series


def run_gtk(build, display, n, b):
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    out = subprocess.run([os.path.join(build, "bin", "bench_gtk_windows"), str(n), str(b)], env=env,
                         capture_output=True, text=True, timeout=3600)
    if out.returncode != 0:
        sys.exit(f"bench_gtk_windows failed:\n{out.stderr}")
    series = {}
    for line in out.stdout.splitlines():
        for word in SERIES:
            series[word] = numbers(line, word) or series.get(word)
    return series


def median_batches(runs):
    return [statistics.median(r[i] for r in runs) for i in range(len(runs[0]))]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("build", nargs="?", default="build")
    p.add_argument("--forms", type=int, default=1000)
    p.add_argument("--batch", type=int, default=50)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--before")
    a = p.parse_args()
    if a.forms % a.batch != 0:
        sys.exit("--forms must be a multiple of --batch")
    builds = [("zolt", a.build)] + ([("before", a.before)] if a.before else [])
    x = Xvfb()
    try:
        runs = {name: [] for name, _ in builds}
        runs["plain GTK"] = []
        for _ in range(a.rounds):
            for name, build in builds:
                runs[name].append(run_zolt(build, x.display, a.forms, a.batch))
            runs["plain GTK"].append(run_gtk(a.build, x.display, a.forms, a.batch))
    finally:
        x.close()
    print(f"{a.forms} forms in batches of {a.batch}; milliseconds per batch, median of {a.rounds} rounds,")
    print("by the clock and in the program's processor time")
    print(f"{'case':28} {'first batch':>12} {'last batch':>12} {'ratio':>8}")
    for word in SERIES:
        for name, series in runs.items():
            batches = median_batches([s[word] for s in series])
            first, last = batches[0], batches[-1]
            # Making: the last batch (most open) against the first; deleting:
            # the first batch (most open) against the last.
            deleting = word.startswith("delete")
            ratio = (first / last if deleting else last / first) if min(first, last) > 0 else float("inf")
            label = f"{name} {word.replace('-cpu', ' (cpu)')}"
            print(f"{label:28} {first:12.1f} {last:12.1f} {ratio:8.2f}")
    print("target: ratio within 1.5 for the zolt rows (the most open against the fewest)")


if __name__ == "__main__":
    main()
