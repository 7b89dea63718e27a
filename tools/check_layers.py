#!/usr/bin/env python3
"""Fails when a source or header includes against the layer order.

Dependencies point downwards only: platform <- framework/core <- framework/persistence <- framework/visual
<- clock, catalogue; the uninstaller stands on the framework beside them. Only platform/ may include the
headers of Qt, libcurl, pugixml, libpng and libjpeg.

Usage: check_layers.py SOURCE_DIR     checks the tree, lists every offending include
       check_layers.py --self-test    checks that each rule catches what it should
"""

import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
CHECKED_FOLDERS = ("platform", "framework", "clock", "catalogue", "uninstaller")
PROGRAM_FOLDERS = ("framework", "clock", "catalogue", "uninstaller")

# (folder of the including file, folders it must not include from)
UPWARD = [
    ("platform/rtl", ["platform/os", "platform/ui", "platform/net", "platform/xml"]),
    ("platform", list(PROGRAM_FOLDERS)),
    ("framework/core", ["framework/persistence", "framework/visual"]),
    ("framework/persistence", ["framework/visual"]),
    ("framework", ["clock", "catalogue", "uninstaller"]),
    ("clock", ["uninstaller"]),
    ("catalogue", ["uninstaller"]),
    ("uninstaller", ["clock", "catalogue"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LIBRARY_HEADER = re.compile(r"^(Q[A-Za-z]\w*(/.*)?|curl/.*|pugixml\.hpp|png\.h|jpeglib\.h)$")


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def resolve(root, including, quote, name):
    """The include's path relative to the source root (quoted includes may be relative to the file)."""
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
            return beside.replace(os.sep, "/")
    return os.path.normpath(name).replace(os.sep, "/")


def violations(root):
    found = []
    for top in CHECKED_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, file)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, name = m.groups()
                        where = f"{rel}:{number}: {line.strip()}"
                        if quote == "<" and LIBRARY_HEADER.match(name):
                            if any(under(rel, p) for p in PROGRAM_FOLDERS):
                                found.append(f"{where}: only platform/ includes this library's headers")
                            continue
                        target = resolve(root, rel, quote, name)
                        for source, banned in UPWARD:
                            if not under(rel, source):
                                continue
                            for b in banned:
                                if under(target, b):
                                    found.append(f"{where}: {source} must not include from {b}")
    return found


def self_test():
    cases = {
        "framework/core/a.cpp": ("#include <QString>\n", True),
        "clock/b.h": ("#include <curl/curl.h>\n", True),
        "catalogue/c.cpp": ("#include <pugixml.hpp>\n", True),
        "uninstaller/d.cpp": ("  #  include <png.h>\n", True),
        "framework/visual/e.cpp": ("#include <jpeglib.h>\n", True),
        "platform/os/f.cpp": ('#include "framework/core/engine.h"\n', True),
        "platform/rtl/g.cpp": ('#include "platform/os/files.h"\n', True),
        "framework/core/h.cpp": ('#include "framework/persistence/filer.h"\n', True),
        "framework/core/i.cpp": ('#include "../visual/forms.h"\n', True),
        "framework/persistence/j.cpp": ('#include "framework/visual/forms.h"\n', True),
        "framework/visual/k.cpp": ('#include "clock/core/reminders.h"\n', True),
        "clock/l.cpp": ('#include "uninstaller/log.h"\n', True),
        "catalogue/m.cpp": ('#include "uninstaller/log.h"\n', True),
        "uninstaller/n.cpp": ('#include "catalogue/list.h"\n', True),
        # Allowed: library headers in platform/, zlib anywhere, downward and sideways includes.
        "platform/ui/o.cpp": ("#include <QObject>\n#include <pugixml.hpp>\n#include <png.h>\n", False),
        "framework/core/p.cpp": ('#include <zlib.h>\n#include "platform/ui/loop.h"\n#include <queue>\n', False),
        "framework/visual/q.cpp": ('#include "framework/persistence/filer.h"\n', False),
        "clock/r.cpp": ('#include "catalogue/list.h"\n#include "framework/visual/forms.h"\n', False),
        "framework/core/s.cpp": ('// #include "clock/core/reminders.h"\n', False),
    }
    failed = []
    with tempfile.TemporaryDirectory() as root:
        for rel, (text, _) in cases.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        for target in ("framework/visual/forms.h", "framework/persistence/filer.h"):
            os.makedirs(os.path.join(root, os.path.dirname(target)), exist_ok=True)
            open(os.path.join(root, target), "w").close()
        reported = {v.split(":", 1)[0] for v in violations(root)}
        for rel, (_, bad) in cases.items():
            if bad != (rel in reported):
                failed.append(f"{rel}: {'not caught' if bad else 'reported wrongly'}")
    for f in failed:
        print(f)
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = violations(argv[1])
    for v in found:
        print(v)
    print(f"{len(found)} include(s) against the layer order")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
