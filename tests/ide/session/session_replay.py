#!/usr/bin/env python3
"""Replays session transcripts through the environment's session window.

Each transcript's input lines are typed into the first session of
`zolt -offscreen` (its input file), and the session's text, as the test dump
gives it when the program ends, must read as the transcript: the same lines,
in the same order, that zolt-term shows for them. Transcripts with
definition-mode or character-input prompts are typed the same way; their
prompt lines are read as the transcript writes them.

A transcript may end with the other windows the session left open: from its
first line that starts with "=== " on, the lines must read as the test dump
of every window but the first session, front to back (each "=== " and its
title, then the window's lines).

Usage: session_replay.py ZOLT TRANSCRIPT...
"""
import os
import subprocess
import sys
import tempfile

PROMPT = "      "


def parse(path):
    """The lines typed, the session's expected lines (after CLEAR WS) and
    the other windows' expected dump."""
    typed, expected, windows = [], [], []
    with open(path, encoding="utf-8") as f:
        for raw in f.read().split("\n"):
            line = raw.rstrip(" ")
            if windows or raw.startswith("=== "):
                windows.append(raw)
                continue
            if raw.startswith(PROMPT):
                typed.append(raw[len(PROMPT):])
                expected.append(line)
            elif line.startswith("["):
                # A definition-mode prompt: the bracket and its blanks, six
                # characters at least.
                close = line.index("]")
                width = max(close + 2, 6)
                typed.append(raw[width:])
                expected.append(line)
            elif line.startswith("⍞"):
                raise ValueError("character input is not replayed")
            elif line.startswith("|"):
                expected.append(line[1:].rstrip(" "))
            else:
                expected.append(line)
    while expected and expected[-1] == "":
        expected.pop()
    while windows and windows[-1] == "":
        windows.pop()
    return typed, expected, windows


def session_lines(dump):
    """The first session window's lines from the dump, after CLEAR WS."""
    lines = dump.split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("=== ZOLT Session"))
    body = []
    for l in lines[start + 1:]:
        if l.startswith("=== "):
            break
        body.append(l.rstrip(" "))
    first = body.index("CLEAR WS")
    body = body[first + 1:]
    while body and body[-1] == "":
        body.pop()
    return body


def other_windows(dump):
    """The dump of every window but the first session, front to back."""
    lines = dump.split("\n")
    out, keep, seen_session = [], True, False
    for l in lines:
        if l.startswith("=== "):
            keep = seen_session or not l.startswith("=== ZOLT Session")
            seen_session = seen_session or not keep
        if keep:
            out.append(l)
    while out and out[-1] == "":
        out.pop()
    return out


def compare(expected, got, what):
    for i, (e, g) in enumerate(zip(expected, got)):
        if e != g:
            return f"{what} line {i + 1}: expected {e!r}, got {g!r}"
    if len(got) != len(expected):
        extra = got[len(expected):] or expected[len(got):]
        return f"{what}: {len(got)} lines shown, {len(expected)} expected; first difference: {extra[0]!r}"
    return None


def replay(zolt, transcript):
    typed, expected, windows = parse(transcript)
    with tempfile.TemporaryDirectory() as home:
        script = os.path.join(home, "input.apl")
        with open(script, "w", encoding="utf-8") as f:
            f.write("\n".join(typed) + "\n")
        # The terminal has no debugger: an error in a function is reported
        # in the session, without the stopped dialog (which no script
        # answers) or the debugger.
        config = os.path.join(home, "config", "zolt")
        os.makedirs(config)
        with open(os.path.join(config, "ZOLT Preferences"), "w", encoding="utf-8") as f:
            f.write("*function_error_action: 0\n")
        dump = os.path.join(home, "dump.txt")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DOCUMENTS_DIR=home, ZOLT_TEST_DUMP=dump,
                   ASAN_OPTIONS="detect_leaks=0")
        run = subprocess.run([zolt, "-offscreen", script], cwd=home, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
        if run.returncode != 0:
            return f"zolt ended with status {run.returncode}: {run.stdout.decode(errors='replace')}"
        with open(dump, encoding="utf-8") as f:
            text = f.read()
    # The session's last line is the prompt the script's end left (blank).
    got = [l.replace(home, "~") for l in session_lines(text)]
    problem = compare(expected, got, "session")
    if problem or not windows:
        return problem
    return compare(windows, other_windows(text), "windows")


def main():
    zolt, transcripts = sys.argv[1], sys.argv[2:]
    failed = 0
    for t in transcripts:
        problem = replay(zolt, t)
        name = os.path.relpath(t)
        if problem:
            failed += 1
            print(f"FAIL {name}: {problem}")
        else:
            print(f"ok   {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
