#!/usr/bin/env python3
"""The help pages (share/help/): their skeletons, their contents and index
pages, and the check that every example shows what zolt-term gives.

    tools/help_pages.py skeleton   writes a skeleton page for every page the
                                   help tables name that does not exist yet,
                                   and rewrites the contents page (ch.htm) and
                                   the index page (help_index.htm)
    tools/help_pages.py check      checks that every page the tables name
                                   exists, that ch.htm and help_index.htm are
                                   up to date, that no window-interface page
                                   says ⎕WI is not available, that every
                                   window-interface page has an example and
                                   no page a sample that is not run, a
                                   paragraph twice, the environment's note
                                   on an example that is not the
                                   environment's or, in its list of
                                   errors, an error that no source of the
                                   system names (one it never gives), and
                                   runs
                                   every page's example through zolt-term
                                   (or the environment): its output must be
                                   the one the page shows; and that the
                                   syntax lines of the system functions and
                                   file primitives are what the functions
                                   take (each form run in zolt-term, the
                                   file functions' items in their order,
                                   and every count of items an example
                                   gives)
    tools/help_pages.py fill PAGE...
                                   runs the examples of the pages named (all
                                   with --all) and writes zolt-term's output
                                   into them; review the result: a page
                                   states what is right

Options: --bin DIR (the programs, default build/bin), --pages DIR (default
share/help).

A page's example is a <pre class="example"> block that reads as a session:
each line typed stands after the six-blank prompt inside <kbd>…</kbd>, the
other lines are the session's output; time stamps compare as any time stamp.
Each example stands for a fresh session: all of them run in one zolt-term
session, each after )CLEAR and with no window-interface object left (the
system object's Reset), with a fresh home folder as the working folder and
its Documents folder as library 0 (so that an example that mixes up the two,
a file made in library 0 and read by a shell command by its bare name,
fails as it would for a user), and one whose output differs there (a listing of files that others
left) runs again in a session of its own, which decides. An example that
ends the session ()OFF, )CONTINUE) always runs on its own. An example of
<pre class="example env"> needs the environment (a menu bar, a message
box): those run the same way in the session window of `zolt -offscreen`,
whose text its test dump gives. Every other <pre> of a page is a syntax
block (<pre class="syntax">), so that no sample escapes the check."""
import argparse
import html
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MARK = '⍝ help-page '
ALONE = re.compile(r'^\s*\)(OFF|CONTINUE)\b', re.I)
EXAMPLE = re.compile(r'(<pre class="example( env)?">\n?)(.*?)(</pre>)', re.S)
# Any preformatted block, and the two kinds a page may hold.
PRE = re.compile(r'<pre( class="([^"]*)")?>', re.S)
PRE_KINDS = ('syntax', 'example', 'example env')
# What each example session runs first, and the echo it leaves: a fresh
# workspace and no window-interface object of an earlier example.
RESET = [')CLEAR', "'#' ⎕WI 'Reset'"]
RESET_ECHO = ['      )CLEAR', 'CLEAR WS', "      '#' ⎕WI 'Reset'"]
KBD = re.compile(r'<kbd>(.*?)</kbd>', re.S)
PARAGRAPH = re.compile(r'<p( [^>]*)?>.*?</p>', re.S)
# The note of a page whose example runs in the environment.
ENV_NOTE = 'This example runs in the session window of the environment (zolt)'
# A page's list of errors: each item names its errors before the colon, in
# capitals ("DOMAIN ERROR", "LENGTH ERROR, RANK ERROR", "WS FULL or a message
# ..."); the other items ("A message when ...") name none.
ERRORS = re.compile(r'<h2>Errors</h2>(.*?)(?=<h2>|</body>)', re.S)
ERROR_ITEM = re.compile(r'<li>(.*?)</li>', re.S)
ERROR_NAME = re.compile(r'(?:^|, | or )([A-Z][A-Z/]*[A-Z](?: [A-Z][A-Z/]*[A-Z])*)(?![A-Za-z])')
# The texts of the system's sources: its string literals (the error table,
# the reports of the system commands), in lower case.
SOURCE_TEXT = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Time stamps differ from run to run: compared as any time stamp, and
# written into pages as one fixed time.
STAMP = re.compile(r'\d{4}-\d\d-\d\d \d{1,2}\.\d\d\.\d\d')
FIXED_STAMP = '2001-02-03 12.34.56'

CHAPTERS = [
    ('language', 'Language elements'),
    ('primitive', 'Primitive functions and operators'),
    ('control', 'Control structures'),
    ('system', 'System functions and variables'),
    ('file', 'Component files'),
    ('command', 'System commands'),
    ('object', 'Window interface: objects'),
    ('property', 'Window interface: properties'),
    ('method', 'Window interface: methods'),
    ('callback', 'Window interface: callbacks'),
]

# Pages that are no keyword's page: the window interface's guides, at the
# head of their chapter in the contents and in the index by their titles.
GUIDES = [
    ('ch_030_010_010', 'object', 'Window interface: a first form'),
    ('ch_030_010_020', 'object', 'Units and scale'),
    ('ch_030_010_030', 'object', 'Events and callbacks'),
]


# A page's syntax lines.
SYNTAX = re.compile(r'<pre class="syntax">(.*?)</pre>', re.S)
# An item of a syntax form that is a value as it stands (a number, a text).
LITERAL = re.compile(r"^(¯?\d+|'[^']*')$")
# The items of the right argument that the file functions read, in the order
# they read them (their argument readers in src/interp/files), with the
# letters their pages name them by, for each valence they have: every
# syntax form's items are the first of one of these.
FILE_ITEMS = {
    '⎕NREAD': {1: ['T C N P']}, '⎕NWRITE': {2: ['T C P']}, '⎕NREPLACE': {2: ['T P C']},
    '⎕NAPPEND': {2: ['T C']}, '⎕NTIE': {2: ['T M']}, '⎕NCREATE': {2: ['T P']}, '⎕NSIZE': {1: ['T']},
    '⎕NRESIZE': {2: ['T']}, '⎕NERASE': {1: ['F'], 2: ['T']}, '⎕NRENAME': {2: ['T', 'O']},
    '⎕NLOCK': {1: ['T K S N']}, '⎕NTYPE': {1: ['T', 'F'], 2: ['T', 'F']},
    '⎕FREAD': {1: ['T N P']}, '⎕FWRITE': {2: ['T N P']}, '⎕FREPLACE': {2: ['T N P']}, '⎕FAPPEND': {2: ['T P']},
    '⎕FDELETE': {1: ['T N P']}, '⎕FDROP': {1: ['T N P']}, '⎕FRDCI': {1: ['T N P']}, '⎕FCSIZE': {1: ['T N P']},
    '⎕FSIZE': {1: ['T P']}, '⎕FRDFI': {1: ['T P']}, '⎕FRESIZE': {2: ['T P']}, '⎕FRDAC': {1: ['T P']},
    '⎕FSTAC': {2: ['T P']}, '⎕FTIE': {2: ['T P']}, '⎕FSTIE': {2: ['T P']}, '⎕FDUP': {2: ['T P']},
    '⎕FCREATE': {2: ['T']}, '⎕FERASE': {1: ['F'], 2: ['T']}, '⎕FRENAME': {2: ['T', 'O']},
}


def syntax_forms(text, name):
    """The forms of the function `name` in a page's syntax lines: (line,
    left argument, axis, right argument's items); an assignment to a system
    variable and another name that begins with this one are none."""
    forms = []
    for block in SYNTAX.findall(text):
        for line in html.unescape(block).split('\n'):
            line = line.strip()
            at = line.find(name)
            if at < 0:
                continue
            before, after = line[:at], line[at + len(name):]
            if after and after[0] not in ' [':
                continue
            before = re.sub(r'^\w+←', '', before).strip()
            axis = ''
            m = re.match(r'^(\[\w+\])(.*)$', after)
            if m:
                axis, after = m.group(1), m.group(2)
            items = after.split()
            forms.append((line, before, axis, items))
    return forms


def run_form(left, name, axis, items):
    """A form as a line to run: each item that names a value is 0."""
    value = lambda x: x if LITERAL.match(x) else '0'
    line = (value(left) + ' ' if left else '') + name + ('[0]' if axis else '') + \
        (' ' + ' '.join(value(x) for x in items) if items else '')
    return line


def example_calls(text, name):
    """The numbers of items each call of `name` in the page's example gives
    it as a strand of numbers."""
    ex = example_of(text)
    counts = []
    for line in (ex[0] if ex else []):
        for m in re.finditer(re.escape(name) + r' ((?:¯?\d+ )*¯?\d+)(?=\s*(?:$|⋄|\)))', line):
            counts.append(len(m.group(1).split()))
    return counts


def check_syntax(bindir, folder, rows):
    """What is wrong in the syntax lines of the system functions and file
    primitives: a form whose valence or count of items the function refuses
    (each run in zolt-term), the items of a file function out of the order
    it reads them, and an example's count of items no form shows."""
    failed, runs = [], []
    for table, key, _, page in rows:
        if table not in ('system', 'primitive') or (table == 'primitive' and key not in '⍇⍈⍐⍗'):
            continue
        name = shown_key(table, key)
        text = (folder / (page + '.htm')).read_text(encoding='utf-8')
        forms = syntax_forms(text, name)
        for line, left, axis, items in forms:
            runs.append((page, line, len(items), run_form(left, name, axis, items)))
            if name not in FILE_ITEMS:
                continue
            valence = 2 if left else 1
            orders = FILE_ITEMS[name].get(valence)
            if orders is None:
                failed.append(f'{page}.htm: {line!r}: {name} takes no {("monadic", "dyadic")[valence - 1]} form')
            elif not any(order.split()[:len(items)] == items for order in orders):
                failed.append(f'{page}.htm: {line!r}: {name} takes its items as {" or ".join(orders)}')
        if name in FILE_ITEMS:
            shown = {len(items) for _, _, _, items in forms}
            for n in example_calls(text, name):
                if n not in shown:
                    failed.append(f'{page}.htm: its example gives {name} {n} items, which no syntax form shows')
    # Each form run in one session, each after a line that marks it.
    feed = []
    for i, (_, _, _, line) in enumerate(runs):
        feed += [f'{MARK}{i}', line]
    feed += [MARK + '~end', ')OFF']
    with tempfile.TemporaryDirectory() as d:
        out = terminal_session(bindir, feed, Path(d))
    said = {}
    current = None
    for line in out.split('\n'):
        if line.startswith('      ' + MARK):
            current = line[6 + len(MARK):].strip()
            said[current] = []
        elif current is not None:
            said[current].append(line)
    for i, (page, line, count, run) in enumerate(runs):
        text = '\n'.join(said.get(str(i), []))
        if not said.get(str(i)):
            failed.append(f'{page}.htm: {line!r}: {run!r} was not reached in the session')
        for error in ('VALENCE ERROR', 'SYNTAX ERROR') + (('LENGTH ERROR',) if count > 1 else ()):
            if re.search(rf'^{error}$', text, re.M):
                failed.append(f'{page}.htm: {line!r}: the function refuses the form ({run!r} gives {error})')
    return failed


def read_tables(bindir):
    out = subprocess.run([str(bindir / 'zolt-help'), 'tables'], capture_output=True, text=True,
                         encoding='utf-8', check=True).stdout
    rows = []
    for line in out.rstrip('\n').split('\n'):
        table, key, title, page = line.split('\t')
        rows.append((table, key, title, page))
    return rows


def shown_key(table, key):
    """The key as a person types it."""
    return {'system': '⎕' + key, 'command': ')' + key, 'control': ':' + key.capitalize()}.get(table, key)


def chapter(table, page):
    if table == 'primitive' and page.startswith('ch_020_010_'):
        return 'language'
    if table == 'system' and page.startswith('ch_020_071_'):
        return 'file'
    return table


def pages_of(rows):
    """Each page with the rows it serves, in table order."""
    pages = {}
    for row in rows:
        pages.setdefault(row[3], []).append(row)
    return pages


def page_title(page, rows):
    table, key, title, _ = rows[0]
    if table == 'control':
        return 'Control structures'
    if table == 'primitive':
        return key + ' ' + title
    if table in ('system', 'command'):
        return shown_key(table, key) + ' ' + title
    if table == 'object' and len(rows) > 1:
        return ' and '.join(sorted(r[1] for r in rows)) + ' objects'
    title = ' '.join(title.split())
    # An object's page is titled with its class name, which a search finds.
    if table == 'object' and key.lower() not in re.findall(r'[a-z0-9_]+', title.lower()):
        return f'{key} object'
    return title


def header(title):
    t = html.escape(title, quote=False)
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{t}</title>\n<link rel="stylesheet" href="help.css">\n</head>\n<body>\n'
            '<p class="nav"><a href="ch.htm">Contents</a> | <a href="help_index.htm">Index</a></p>\n'
            f'<h1>{t}</h1>\n')


FOOTER = '</body>\n</html>\n'


def skeleton(page, rows):
    table = rows[0][0]
    text = header(page_title(page, rows))
    if len(rows) > 1:
        names = ', '.join(html.escape(shown_key(r[0], r[1])) for r in rows)
        text += f'<p class="keys">{names}</p>\n'
    text += '<h2>Syntax</h2>\n<pre class="syntax">TODO</pre>\n'
    if table == 'property':
        text += '<h2>Value</h2>\n<p>TODO: its form, its units, read or set</p>\n'
    text += '<h2>Description</h2>\n<p>TODO</p>\n'
    text += '<h2>Example</h2>\n<pre class="example">\n</pre>\n'
    text += '<h2>Errors</h2>\n<p>TODO</p>\n'
    return text + FOOTER


def contents_page(rows):
    pages = pages_of(rows)
    text = header('ZOLT Help: Contents')
    text += '<p>Help on the language, its system functions and commands, and the window interface. ' \
            'The <a href="help_index.htm">index</a> lists every name and symbol. The Help menu\'s ' \
            'home-page item (Orvantec Home Page…) opens <a href="../doc/README.html">ZOLT\'s own pages</a>: ' \
            'the README (what the system does, where its files go, what it does not do) and the guides ' \
            'to its files, host services, link, window classes and speed.</p>\n'
    for tag, name in CHAPTERS:
        items = [(p, page_title(p, r)) for p, r in pages.items() if chapter(r[0][0], p) == tag]
        items = [(p, t) for p, c, t in GUIDES if c == tag] + items
        if not items:
            continue
        text += f'<h2>{html.escape(name)}</h2>\n<ul class="contents">\n'
        for p, title in items:
            text += f'<li><a href="{p}.htm">{html.escape(title)}</a></li>\n'
        text += '</ul>\n'
    return text + FOOTER


def index_page(rows):
    text = header('ZOLT Help: Index')
    entries = [(shown_key(t, k), ' '.join(title.split()), p) for t, k, title, p in rows]
    entries += [('', title, p) for p, _, title in GUIDES]
    entries.sort(key=lambda e: ((e[0] or e[1]).lstrip('⎕):\'').lower(), e[0], e[1]))
    text += '<ul class="index">\n'
    for key, title, p in entries:
        code = f'<code>{html.escape(key)}</code> ' if key else ''
        text += f'<li><a href="{p}.htm">{code}{html.escape(title)}</a></li>\n'
    return text + '</ul>\n' + FOOTER


def example_of(text):
    """The example block: (typed lines, the whole session text, whether it
    runs in the environment)."""
    m = EXAMPLE.search(text)
    if not m:
        return None
    block = m.group(3)
    inputs = [html.unescape(k) for k in KBD.findall(block)]
    log = html.unescape(re.sub(r'<[^>]*>', '', block))
    lines = log.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    return inputs, lines, bool(m.group(2))


def error_names(text):
    """The errors a page's list of errors names."""
    m = ERRORS.search(text)
    names = []
    for item in ERROR_ITEM.findall(m.group(1) if m else ''):
        names += ERROR_NAME.findall(item.split(':')[0])
    return names


def system_texts():
    """The string literals of the system's sources, in lower case, one a line."""
    texts = []
    for f in sorted((ROOT / 'src').rglob('*')):
        if f.suffix in ('.c', '.cpp', '.h', '.mm') and f.is_file():
            texts += SOURCE_TEXT.findall(f.read_text(encoding='utf-8', errors='replace'))
    return '\n'.join(texts).lower()


def session_home(workdir):
    """The session's home, the folder, with its documents folder (library 0)
    in it; (home, documents folder, environment variables). Sessions run in
    the home folder, not in library 0."""
    workdir = workdir.resolve()
    docs = workdir / 'Documents'
    docs.mkdir()
    env = dict(os.environ, XDG_DOCUMENTS_DIR=str(docs), XDG_CONFIG_HOME=str(workdir / 'config'),
               HOME=str(workdir))
    return workdir, docs, env


def terminal_session(bindir, feed, workdir):
    """The session text of zolt-term given the lines."""
    workdir, docs, env = session_home(workdir)
    return subprocess.run([str(bindir / 'zolt-term')], input='\n'.join(feed) + '\n', capture_output=True,
                          text=True, encoding='utf-8', errors='replace', cwd=workdir, env=env,
                          timeout=600).stdout


def environment_session(bindir, feed, workdir):
    """The session window's text of the environment given the lines, from its
    test dump: the first session's lines up to the next window."""
    workdir, docs, env = session_home(workdir)
    env = {k: v for k, v in env.items() if not k.startswith('XDG_') or k in ('XDG_DOCUMENTS_DIR', 'XDG_CONFIG_HOME')}
    config = workdir / 'config' / 'zolt'
    config.mkdir(parents=True)
    # An error in a function is reported in the session, without the
    # stopped dialog that no example answers.
    (config / 'ZOLT Preferences').write_text('*function_error_action: 0\n', encoding='utf-8')
    script, dump = workdir / 'input.apl', workdir / 'dump.txt'
    script.write_text('\n'.join(feed) + '\n', encoding='utf-8')
    env['ZOLT_TEST_DUMP'] = str(dump)
    run = subprocess.run([str(bindir / 'zolt'), '-offscreen', str(script)], cwd=workdir, env=env,
                         capture_output=True, timeout=600)
    if run.returncode != 0 or not dump.exists():
        return ''
    lines = dump.read_text(encoding='utf-8', errors='replace').split('\n')
    start = next((i for i, l in enumerate(lines) if l.startswith('=== ZOLT Session')), len(lines))
    body = []
    for line in lines[start + 1:]:
        if line.startswith('=== '):
            break
        body.append(line)
    return '\n'.join(body) + '\n'


def run_session(bindir, examples, workdir, environment):
    """Runs the examples {page: inputs} in one session; {page: output lines}."""
    feed = []
    for page, inputs in examples.items():
        feed += [MARK + page] + RESET + inputs
    feed += [MARK + '~end', ')OFF']
    # A path a report shows is written from "~" on, as a user sees it.
    out = (environment_session if environment else terminal_session)(bindir, feed, workdir)
    home = str(workdir.resolve())
    results, page, lines = {}, None, []
    for line in out.removesuffix('\n').split('\n'):
        line = line.replace(home, '~')
        if line.startswith('      ' + MARK):
            if page:
                results[page] = lines
            page, lines = line[6 + len(MARK):].strip(), []
            continue
        lines.append(line)
    if page:
        results[page] = lines
    results.pop('~end', None)
    for lines in results.values():
        if [l.rstrip() for l in lines[:len(RESET_ECHO)]] == RESET_ECHO:
            lines[:len(RESET_ECHO)] = []
    return results


def run_examples(bindir, examples):
    """Runs the examples {page: (inputs, environment)}; {page: output lines}."""
    results = {}
    for environment in (False, True):
        mine = {p: i for p, (i, e) in examples.items() if e == environment}
        batch = {p: i for p, i in mine.items() if not any(ALONE.match(x) for x in i)}
        alone = {p: i for p, i in mine.items() if p not in batch}
        if batch:
            with tempfile.TemporaryDirectory() as d:
                results.update(run_session(bindir, batch, Path(d), environment))
        for p, inputs in alone.items():
            with tempfile.TemporaryDirectory() as d:
                results.update(run_session(bindir, {p: inputs}, Path(d), environment))
    return results


def same(expected, got):
    a = [STAMP.sub(FIXED_STAMP, x.rstrip()) for x in expected]
    b = [STAMP.sub(FIXED_STAMP, x.rstrip()) for x in got]
    while b and b[-1] == '' and len(b) > len(a):
        b.pop()
    return a == b


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('command', choices=['skeleton', 'check', 'fill'])
    ap.add_argument('pages', nargs='*')
    ap.add_argument('--all', action='store_true')
    ap.add_argument('--bin', default=str(ROOT / 'build/bin'))
    ap.add_argument('--pages', dest='folder', default=str(ROOT / 'share/help'))
    a = ap.parse_args()
    bindir, folder = Path(a.bin).resolve(), Path(a.folder)
    rows = read_tables(bindir)
    pages = pages_of(rows)

    if a.command == 'skeleton':
        folder.mkdir(parents=True, exist_ok=True)
        made = 0
        for page, prow in pages.items():
            f = folder / (page + '.htm')
            if not f.exists():
                f.write_text(skeleton(page, prow), encoding='utf-8')
                made += 1
        (folder / 'ch.htm').write_text(contents_page(rows), encoding='utf-8')
        (folder / 'help_index.htm').write_text(index_page(rows), encoding='utf-8')
        print(f'{made} skeleton pages written')
        return 0

    if a.command == 'fill':
        names = list(pages) if a.all else a.pages
        examples = {}
        for p in names:
            ex = example_of((folder / (p + '.htm')).read_text(encoding='utf-8'))
            if ex and ex[0]:
                examples[p] = (ex[0], ex[2])
        results = run_examples(bindir, examples)
        for p, (inputs, _) in examples.items():
            inputs = list(inputs)
            f = folder / (p + '.htm')
            text = f.read_text(encoding='utf-8')
            body = ''
            for line in results.get(p, []):
                line = STAMP.sub(FIXED_STAMP, line)
                # A typed line: the prompt (six blanks, a definition's line
                # number, or the text a ⍞ read showed) and the next input.
                typed = inputs[0].rstrip() if inputs else None
                if typed is not None and line.rstrip().endswith(typed) and (typed or line.startswith('      ')):
                    cut = len(line.rstrip()) - len(typed)
                    body += html.escape(line[:cut], quote=False) + '<kbd>' + \
                        html.escape(inputs.pop(0), quote=False) + '</kbd>\n'
                else:
                    body += html.escape(line, quote=False) + '\n'
            text = EXAMPLE.sub(lambda m: m.group(1) + body + m.group(4), text, count=1)
            f.write_text(text, encoding='utf-8')
            if inputs:
                print(f'{p}: inputs not found in the output: {inputs}')
        return 0

    failed, passed = [], 0
    for page in list(pages) + [g[0] for g in GUIDES]:
        if not (folder / (page + '.htm')).exists():
            failed.append(f'{page}.htm: missing')
    for name, make in (('ch.htm', contents_page), ('help_index.htm', index_page)):
        f = folder / name
        if not f.exists() or f.read_text(encoding='utf-8') != make(rows):
            failed.append(f'{name}: not up to date (tools/help_pages.py skeleton)')
    # The window interface exists: no page of its names may say otherwise;
    # each of its pages shows it at work.
    wi_pages = {p for p, r in pages.items() if r[0][0] in ('object', 'property', 'method', 'callback')}
    wi_pages |= {g[0] for g in GUIDES}
    examples, expected = {}, {}
    texts = system_texts()
    for f in sorted(folder.glob('*.htm')):
        text = f.read_text(encoding='utf-8')
        for name in error_names(text):
            if name.lower() not in texts:
                failed.append(f'{f.name}: lists {name}, an error that no source of the system names')
        if 'TODO' in text:
            failed.append(f'{f.name}: unfinished (TODO)')
        if f.stem in wi_pages and 'not available in this version' in text:
            failed.append(f'{f.name}: says the window interface is not available')
        for m in PRE.finditer(text):
            if m.group(2) not in PRE_KINDS:
                failed.append(f'{f.name}: a sample that is not run (<pre> of neither syntax nor example)')
        if len(EXAMPLE.findall(text)) > 1:
            failed.append(f'{f.name}: more than one example (only the first is run)')
        paragraphs = [m.group(0) for m in PARAGRAPH.finditer(text)]
        for p in sorted({p for p in paragraphs if paragraphs.count(p) > 1}):
            failed.append(f'{f.name}: a paragraph printed twice: {re.sub(r"<[^>]*>", "", p)[:60]!r}')
        ex = example_of(text)
        if ENV_NOTE in text and not (ex and ex[2]):
            failed.append(f'{f.name}: says its example runs in the environment, which it does not')
        if ex and ex[0]:
            examples[f.stem], expected[f.stem] = (ex[0], ex[2]), ex[1]
        elif f.stem in wi_pages:
            failed.append(f'{f.name}: a window-interface page without an example')
    failed += check_syntax(bindir, folder, rows)
    results = run_examples(bindir, examples)
    for p in examples:
        got = results.get(p, [])
        if same(expected[p], got):
            passed += 1
            continue
        # An example shows a fresh session; one that differs after the others
        # (a listing of the files they left) is run again alone.
        alone = run_examples(bindir, {p: examples[p]}).get(p, [])
        if same(expected[p], alone):
            passed += 1
            continue
        diff = next(i for i in range(max(len(expected[p]), len(alone)) + 1)
                    if i >= len(expected[p]) or i >= len(alone) or
                    not same([expected[p][i]], [alone[i]]))
        exp = expected[p][diff] if diff < len(expected[p]) else '(end)'
        act = alone[diff] if diff < len(alone) else '(end)'
        where = 'the environment' if examples[p][1] else 'zolt-term'
        failed.append(f'{p}.htm: example line {diff + 1}: expected {exp!r}, {where} gives {act!r}')
    for f in failed:
        print(f)
    print(f'{passed} passed, {len(failed)} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
