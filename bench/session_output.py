#!/usr/bin/env python3
"""Output into the session window beside zolt-term writing the same output to
a pseudo-terminal, as ratios measured side by side in one run:

    bench/session_output.py [--rounds N] [--before BUILD] [--no-display] [BUILD]

Cases (each an input file the program types into its session):
- iota_200000: the one line ⍳200000 (about 1.3 MB of output on 3,000 lines
  at the default print width);
- script_20000: a script of 20,000 lines, each showing a line of output.

Each case runs in zolt-term (its output on a pseudo-terminal, read as it
comes), in `zolt -offscreen` (the session window on the off-screen host) and,
when Xvfb is installed, in `zolt` on a private X server. A time is the wall
time of the whole program less that of the same program given an input file
of one line (its start-up and ending), the best of the rounds. The ratio is
the session window's time over zolt-term's; the target is 5 at most.

BUILD is a build folder (default: build). With --before, each case also runs
in that build, so that both are measured on one machine in one run."""

import argparse
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CASES = {
    "iota_200000": "⍳200000\n",
    "script_20000": "".join(f"{i}+⍳12\n" for i in range(20000)),
}


def drain(fd, sink):
    """Reads a pseudo-terminal's master until the other side is gone."""
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        sink[0] += len(data)


def wall(argv, env, on_pty):
    """The wall time of a program run to its end."""
    if on_pty:
        master, slave = pty.openpty()
        sink = [0]
        reader = threading.Thread(target=drain, args=(master, sink))
        reader.start()
        t0 = time.perf_counter()
        p = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.DEVNULL)
        t = time.perf_counter() - t0
        os.close(slave)
        reader.join()
        os.close(master)
    else:
        t0 = time.perf_counter()
        p = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        t = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit(f"{argv} ended with status {p.returncode}")
    return t


class Display:
    """A private X server for the runs on a display."""

    def __init__(self):
        self.proc = None
        self.name = None
        if not shutil.which("Xvfb"):
            return
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                break
            number += c
        os.close(r)
        if number.strip():
            self.name = ":" + number.decode().strip()

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def measure(build, folder, case, mode, display):
    """The case's time in one program of a build: term, offscreen or display."""
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=home,
               NO_AT_BRIDGE="1", ASAN_OPTIONS="detect_leaks=0")
    env.pop("ZOLT_TEST_DUMP", None)
    env.pop("ZOLT_TEST_SNAPSHOT", None)
    if mode == "term":
        argv = [os.path.join(build, "bin", "zolt-term")]
    elif mode == "offscreen":
        argv = [os.path.join(build, "bin", "zolt"), "-offscreen"]
    else:
        argv = [os.path.join(build, "bin", "zolt")]
        env.update(DISPLAY=display, GDK_BACKEND="x11")
    script = os.path.join(folder, case + ".txt")
    empty = os.path.join(folder, "empty.txt")
    with open(script, "w") as f:
        f.write(CASES[case])
    with open(empty, "w") as f:
        f.write("1\n")
    base = wall(argv + [empty], env, mode == "term")
    full = wall(argv + [script], env, mode == "term")
    return max(full - base, 1e-6)


def fmt_time(s):
    return f"{s:.3g} s" if s >= 1 else f"{s * 1e3:.3g} ms"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--before")
    ap.add_argument("--no-display", action="store_true")
    ap.add_argument("build", nargs="?", default="build")
    a = ap.parse_args()
    builds = ([a.before] if a.before else []) + [a.build]
    display = None if a.no_display else Display()
    modes = ["term", "offscreen"] + (["display"] if display and display.name else [])
    rows = [["case", "build", "zolt-term"] + [f"{m}" for m in modes[1:]] + [f"{m}/term" for m in modes[1:]]]
    try:
        with tempfile.TemporaryDirectory(prefix="zolt-session-bench-") as folder:
            for case in CASES:
                for b in builds:
                    best = {m: min(measure(b, folder, case, m, display.name if display else None)
                                   for _ in range(a.rounds)) for m in modes}
                    row = [case, b, fmt_time(best["term"])] + [fmt_time(best[m]) for m in modes[1:]]
                    row += [f"{best[m] / best['term']:.3g}" for m in modes[1:]]
                    rows.append(row)
                    print("  ".join(row), file=sys.stderr)
    finally:
        if display:
            display.close()
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
        if r is rows[0]:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
