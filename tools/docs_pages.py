#!/usr/bin/env python3
"""The system's own pages: the README and the guides in docs/, written as
HTML beside the help pages, where the environment's Help menu opens them.

    tools/docs_pages.py build OUT   writes OUT/README.html and a page for each
                                    docs/*.md, links between them turned into
                                    links between the pages
    tools/docs_pages.py check OUT   checks that every page is there and up to
                                    date, that every link of a page leads to a
                                    file that exists, and that no Markdown is
                                    left unconverted

The Markdown is the small part the project's texts use: headings, paragraphs,
lists (- and 1.) with their continuation lines, indented and fenced code,
tables, `code`, **strong**, *emphasis* and [links](target)."""
import html
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HELP = '../help/ch.htm'


def sources():
    """(source file, page name) of every page, the README first."""
    out = [(ROOT / 'README.md', 'README.html')]
    out += [(p, p.stem + '.html') for p in sorted((ROOT / 'docs').glob('*.md'))]
    return out


def link_target(target, source):
    """A link of the Markdown as a link between the pages: a .md file among
    the sources becomes its page, another file of the project a file: link
    to it, a web address stays."""
    if re.match(r'^[a-z]+:', target) or target.startswith('#'):
        return target
    path, _, anchor = target.partition('#')
    resolved = (source.parent / path).resolve()
    for src, page in sources():
        if src.resolve() == resolved:
            return page + ('#' + anchor if anchor else '')
    return resolved.as_uri() + ('#' + anchor if anchor else '')


def inline(text, source):
    """Inline Markdown of one run of text: code spans first, then links,
    strong and emphasis in the text between them."""
    out = []
    for i, part in enumerate(re.split(r'(`[^`]*`)', text)):
        if i % 2:
            out.append('<code>' + html.escape(part[1:-1], quote=False) + '</code>')
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r'\[([^\]]+)\]\(([^)\s]+)\)',
                      lambda m: f'<a href="{html.escape(link_target(html.unescape(m.group(2)), source))}">'
                                f'{m.group(1)}</a>', part)
        part = re.sub(r'\*\*(.+?)\*\*', r'<strong>\1</strong>', part)
        part = re.sub(r'(?<![\w*])\*(?![\s*])(.+?)(?<![\s*])\*(?![\w*])', r'<em>\1</em>', part)
        out.append(part)
    return ''.join(out)


LIST_ITEM = re.compile(r'^( *)([-*]|\d+\.) +(.*)$')


def convert(text, source):
    lines = text.split('\n')
    out = []
    i = 0
    para = []

    def flush():
        if para:
            out.append('<p>' + inline(' '.join(para), source) + '</p>')
            para.clear()

    while i < len(lines):
        line = lines[i]
        if not line.strip():
            flush()
            i += 1
        elif line.startswith('```'):
            flush()
            j = i + 1
            while j < len(lines) and not lines[j].startswith('```'):
                j += 1
            out.append('<pre>' + html.escape('\n'.join(lines[i + 1:j]), quote=False) + '</pre>')
            i = j + 1
        elif line.startswith('    ') and not para:
            j = i
            block = []
            while j < len(lines) and (lines[j].startswith('    ') or not lines[j].strip()):
                block.append(lines[j][4:])
                j += 1
            while block and not block[-1].strip():
                block.pop()
                j -= 1
            out.append('<pre>' + html.escape('\n'.join(block), quote=False) + '</pre>')
            i = j
        elif m := re.match(r'^(#{1,6}) +(.*)$', line):
            flush()
            n = len(m.group(1))
            out.append(f'<h{n}>' + inline(m.group(2), source) + f'</h{n}>')
            i += 1
        elif line.startswith('|'):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith('|'):
                cells = [c.strip() for c in lines[i].strip().strip('|').split('|')]
                if not all(re.fullmatch(r':?-+:?', c) for c in cells):
                    rows.append(cells)
                i += 1
            table = ['<table>']
            for r, cells in enumerate(rows):
                tag = 'th' if r == 0 else 'td'
                table.append('<tr>' + ''.join(f'<{tag}>{inline(c, source)}</{tag}>' for c in cells) + '</tr>')
            out.append('\n'.join(table + ['</table>']))
        elif LIST_ITEM.match(line):
            flush()
            ordered = LIST_ITEM.match(line).group(2)[0].isdigit()
            items = []
            while i < len(lines):
                m = LIST_ITEM.match(lines[i])
                if m and (m.group(2)[0].isdigit()) == ordered:
                    items.append([m.group(3)])
                elif items and lines[i].startswith(' ') and lines[i].strip():
                    items[-1].append(lines[i].strip())
                else:
                    break
                i += 1
            tag = 'ol' if ordered else 'ul'
            out.append(f'<{tag}>\n' + '\n'.join('<li>' + inline(' '.join(it), source) + '</li>' for it in items)
                       + f'\n</{tag}>')
        else:
            para.append(line.strip())
            i += 1
    flush()
    return '\n'.join(out)


def page(source):
    text = source.read_text(encoding='utf-8')
    first = re.search(r'^# +(.*)$', text, re.M)
    title = first.group(1) if first else source.stem
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{html.escape(title, quote=False)}</title>\n'
            '<link rel="stylesheet" href="../help/help.css">\n</head>\n<body>\n'
            f'<p class="nav"><a href="README.html">ZOLT</a> | <a href="{HELP}">Help contents</a></p>\n'
            + convert(text, source) + '\n</body>\n</html>\n')


def build(out):
    out.mkdir(parents=True, exist_ok=True)
    for source, name in sources():
        target = out / name
        text = page(source)
        if not target.exists() or target.read_text(encoding='utf-8') != text:
            target.write_text(text, encoding='utf-8')
    return 0


def check(out):
    problems = []
    for source, name in sources():
        target = out / name
        if not target.exists():
            problems.append(f'{name}: missing')
            continue
        text = target.read_text(encoding='utf-8')
        if text != page(source):
            problems.append(f'{name}: not up to date with {source.relative_to(ROOT)}')
        outside_pre = re.sub(r'<pre>.*?</pre>|<code>.*?</code>', '', text, flags=re.S)
        for left in re.findall(r'\]\([^)]*\)|^#+ |\*\*', outside_pre, re.M):
            problems.append(f'{name}: Markdown left: {left}')
        for href in re.findall(r'href="([^"]*)"', text):
            href = html.unescape(href).partition('#')[0]
            if not href or re.match(r'^(https?|mailto):', href):
                continue
            path = Path(href[len('file://'):]) if href.startswith('file://') else out / href
            if not path.exists():
                problems.append(f'{name}: link to {href}, which does not exist')
    for p in problems:
        print(p)
    print(f'{len(sources())} pages, {len(problems)} problems')
    return 1 if problems else 0


def main(argv):
    if len(argv) != 3 or argv[1] not in ('build', 'check'):
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(argv[2])
    return build(out) if argv[1] == 'build' else check(out)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
