#!/usr/bin/env python3
"""Lists the classes whose type information is defined with RTL_DEFINE_CLASS in the given source files, as
ZT_CLASS(namespace::Name) lines, after the includes of the headers beside those sources, for a test that checks
every class with a factory is registered. Usage: list_classes.py OUT ROOT SOURCE..."""
import os
import re
import sys

define = re.compile(r'^\s*RTL_DEFINE_CLASS\((\w+)\)')
open_ns = re.compile(r'^\s*namespace\s*([\w:]*)\s*\{')


def classes_of(path):
    stack = []  # namespaces open at this point; '' for an anonymous one
    depth = 0
    found = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = open_ns.match(line)
            if m:
                stack.append((m.group(1), depth))
            m = define.match(line)
            if m and all(name for name, _ in stack):
                found.append('::'.join(name for name, _ in stack) + '::' + m.group(1))
            # Braces outside namespaces are balanced within the file; track them to find where each namespace ends.
            depth += line.count('{') - line.count('}')
            while stack and depth <= stack[-1][1]:
                stack.pop()
    return found


def main():
    out, root, sources = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    includes, lines = [], []
    for src in sorted(sources):
        found = classes_of(src)
        if not found:
            continue
        header = os.path.splitext(os.path.abspath(src))[0] + '.h'
        if os.path.exists(header):
            includes.append('#include "%s"' % os.path.relpath(header, root))
        lines += ['ZT_CLASS(%s)' % c for c in found]
    text = '\n'.join(includes) + '\n#ifdef ZT_CLASS\n' + '\n'.join(lines) + '\n#endif\n'
    try:
        with open(out, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
