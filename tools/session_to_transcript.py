#!/usr/bin/env python3
"""Runs input lines through zolt-term and writes the session in the
transcript format (tests/transcripts/README.md): input lines after the
six-blank prompt or a definition-mode prompt ([n] and blanks), output lines
that begin with a blank, '|' or '[' marked with a leading '|'. Time stamps
show the real clock: replace them with the runner's (2001-02-03 12.34.56).

    tools/session_to_transcript.py INPUT-FILE > tests/transcripts/x/y.session

Review the result before committing it: a transcript states what is right."""
import re
import subprocess
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
inputs = Path(sys.argv[1]).read_text(encoding='utf-8').split('\n')
if inputs and inputs[-1] == '':
    inputs.pop()
log = subprocess.run([str(root / 'build/bin/zolt-term'), sys.argv[1]], capture_output=True,
                     text=True, encoding='utf-8').stdout.split('\n')
start = log.index('CLEAR WS') + 1
out = []
pending = list(inputs)
for line in log[start:]:
    # Input typed after a definition-mode prompt.
    m = re.match(r'\[[0-9.]+\]', line)
    if pending and m:
        width = max(len(m.group(0)), 5) + 1
        if line[width:].rstrip() == pending[0].rstrip():
            out.append(line[:width].ljust(width) + pending.pop(0))
            continue
    # An echoed input line: the prompt and the next line typed. (The echo
    # shows glyphs as the session renders them, so compare loosely.)
    if pending and line.startswith('      ') and line[6:].rstrip() == pending[0].rstrip():
        out.append('      ' + pending.pop(0))
        continue
    # (An error report's echo of the failing line is output, not input.)
    after_error = bool(out) and out[-1].endswith('ERROR')
    caret = line.strip() == '^'  # an error report's caret line
    if pending and not after_error and not caret and line.startswith('      ') and \
            len(line[6:]) == len(pending[0]) and \
            sum(a != b for a, b in zip(line[6:], pending[0])) <= 3:
        pending.pop(0)
        out.append(line.rstrip())  # as the session shows it
        continue
    out.append('|' + line if line.startswith((' ', '|', '[')) else line)
while out and out[-1].strip('| ') == '':
    out.pop()
print('\n'.join(out))
