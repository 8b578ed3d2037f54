#!/usr/bin/env python3
"""Turns a zolt-term session log (its standard output) into the transcript
format: input lines keep their six-blank prompt, output lines that begin with
a blank or '|' get a leading '|'. The banner and the CLEAR WS line are dropped.
Review the result before committing it: a transcript states what is right."""
import sys

lines = sys.stdin.read().split('\n')
if lines and lines[-1] == '':
    lines.pop()
out = []
started = False
for l in lines:
    if not started:
        if l == 'CLEAR WS':
            started = True
        continue
    if l.startswith('      '):
        out.append(l.rstrip() if l.strip() else l)
    elif l.startswith(' ') or l.startswith('|'):
        out.append('|' + l)
    else:
        out.append(l)
while out and out[-1].strip() == '':
    out.pop()
print('\n'.join(out))
