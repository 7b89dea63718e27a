#!/usr/bin/env python3
"""Fails when a source or header includes against the layer order.

Every folder is a room of the layer table below; a room includes only from itself and from the rooms it stands
on (directly or through others), as the libraries link (see the CMakeLists.txt files). The platform has its
inner order: rtl at the bottom; ui/loop on rtl; os on rtl and ui/loop; xml and net on rtl; ui/graphics on
ui/loop; ui/widgets on ui/graphics; ui/stdctrls on ui/widgets; ui/media on ui/loop and os. Above it the
framework: core, persistence, visual, then the dialog floor; the programs stand on top: the clock (the
catalogue joins it), the catalogue and the uninstaller, each with rooms of its own, and none on another's
except the clock on the catalogue. Only platform/ includes the headers of Qt, libcurl, pugixml, libpng,
libjpeg, xcb, FluidSynth, ALSA and the POSIX system (unistd.h, fcntl.h, sys/..., pthread.h, signal.h ...).
Inside a folder the files must not include each other in a circle (a file and its header count as one).

Usage: check_layers.py SOURCE_DIR     checks the tree, lists every offending include
       check_layers.py --self-test    checks that each rule catches what it should
"""

import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
CHECKED_FOLDERS = ("platform", "framework", "clock", "catalogue", "uninstaller", "resources")
PLATFORM = "platform"

# Each room and the rooms it stands on directly; a room stands on these and on what they stand on.
# The files directly in platform/ui (loop.h, startup.h, types.h) belong to the loop's room.
STANDS_ON = {
    "platform/rtl": [],
    "platform/ui/loop": ["platform/rtl"],
    "platform/os": ["platform/rtl", "platform/ui/loop"],
    "platform/xml": ["platform/rtl"],
    "platform/net": ["platform/rtl"],
    "platform/ui/graphics": ["platform/ui/loop"],
    "platform/ui/widgets": ["platform/ui/graphics"],
    "platform/ui/stdctrls": ["platform/ui/widgets"],
    "platform/ui/media": ["platform/ui/loop", "platform/os"],
    "resources": [],
    "framework/core": ["platform/os"],
    "framework/persistence": ["framework/core", "platform/xml"],
    "framework/visual": ["framework/persistence", "platform/ui/stdctrls", "resources"],
    "framework/dialogs": ["framework/visual"],
    "catalogue/net": ["framework/persistence", "platform/net"],
    "catalogue/model": ["catalogue/net", "framework/visual"],
    "catalogue/ui": ["catalogue/model", "framework/dialogs"],
    "clock/core": ["framework/persistence"],
    "clock/ui": ["clock/core", "framework/visual"],
    "clock/skin": ["clock/ui", "platform/ui/media"],
    "clock/app": ["clock/skin", "catalogue/ui", "framework/dialogs"],
    "uninstaller/base": ["framework/visual"],
    "uninstaller/model": ["uninstaller/base"],
    "uninstaller/ui": ["uninstaller/model", "framework/dialogs"],
    "uninstaller/app": ["uninstaller/ui"],
}
ROOM_ALIASES = {"platform/ui": "platform/ui/loop"}

# Circles of the platform's class library that mirror the one it stands in for (a unit's source raises the
# exceptions, or makes the objects, of a unit whose header names its own): known, and no new one may join.
KNOWN_CIRCLES = [
    {"platform/rtl/strings", "platform/rtl/exceptions"},
    {"platform/rtl/enums", "platform/rtl/typinfo", "platform/rtl/objects", "platform/rtl/streams"},
    {"platform/ui/widgets/forms", "platform/ui/widgets/controls", "platform/ui/widgets/toplevel",
     "platform/ui/widgets/peer", "platform/ui/widgets/scrolling"},
    {"platform/ui/media/mediaplayer", "platform/ui/media/backend"},
    {"platform/os/registry", "platform/os/registry_store", "platform/os/autostart"},
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LIBRARY_HEADER = re.compile(
    r"^(Q[A-Za-z]\w*(/.*)?|curl/.*|pugixml\.hpp|png\.h|jpeglib\.h"
    r"|xcb/.*|X11/.*|fluidsynth(\.h|/.*)|alsa/.*"
    r"|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|signal\.h|poll\.h|spawn\.h|dirent\.h|pwd\.h|grp\.h|termios\.h"
    r"|semaphore\.h|sched\.h|syslog\.h|utime\.h|glob\.h|fnmatch\.h|libgen\.h|ifaddrs\.h|netdb\.h|langinfo\.h"
    r"|iconv\.h|wordexp\.h|sys/.*|netinet/.*|arpa/.*|net/.*)$")


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def room_of(path):
    """The room of a file (its path relative to the source root), or None when it is in no room."""
    folder = os.path.dirname(path)
    if folder in ROOM_ALIASES:
        return ROOM_ALIASES[folder]
    best = None
    for room in STANDS_ON:
        if under(folder, room) and (best is None or len(room) > len(best)):
            best = room
    return best


def below(room):
    """Every room the room stands on, directly or through others."""
    seen, todo = set(), list(STANDS_ON[room])
    while todo:
        r = todo.pop()
        if r not in seen:
            seen.add(r)
            todo.extend(STANDS_ON[r])
    return seen


def resolve(root, including, quote, name):
    """The include's path relative to the source root (quoted includes may be relative to the file)."""
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
            return beside.replace(os.sep, "/")
    return os.path.normpath(name).replace(os.sep, "/")


def unit(path):
    return os.path.splitext(path)[0]


def circles(edges):
    """The circles (strongly connected groups of two or more) of a graph given as {node: set(nodes)}."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = set()
            while True:
                w = stack.pop()
                on.discard(w)
                group.add(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(group)

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def violations(root):
    found = []
    edges = {}  # unit -> units of the same folder it includes
    for top in CHECKED_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, file)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                room = room_of(rel)
                if room is None:
                    found.append(f"{rel}: its folder is no room of the layer table (tools/check_layers.py)")
                    continue
                allowed = below(room) | {room}
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, name = m.groups()
                        where = f"{rel}:{number}: {line.strip()}"
                        if quote == "<" and LIBRARY_HEADER.match(name):
                            if not under(rel, PLATFORM):
                                found.append(f"{where}: only platform/ includes this system or library header")
                            continue
                        target = resolve(root, rel, quote, name)
                        if not any(under(target, top_) for top_ in CHECKED_FOLDERS):
                            continue
                        target_room = room_of(target)
                        if target_room not in allowed:
                            found.append(f"{where}: {room} does not stand on {target_room or target}")
                        if os.path.dirname(target) == os.path.dirname(rel) and unit(target) != unit(rel):
                            edges.setdefault(unit(rel), set()).add(unit(target))
    for group in circles(edges):
        if group not in KNOWN_CIRCLES:
            found.append(f"{' <-> '.join(sorted(group))}: these files include each other in a circle")
    return found


def self_test():
    cases = {
        # Library and system headers outside platform/.
        "framework/core/a.cpp": ("#include <QString>\n", True),
        "clock/core/b.h": ("#include <curl/curl.h>\n", True),
        "catalogue/net/c.cpp": ("#include <pugixml.hpp>\n", True),
        "uninstaller/base/d.cpp": ("  #  include <png.h>\n", True),
        "framework/visual/e.cpp": ("#include <jpeglib.h>\n", True),
        "framework/persistence/e2.cpp": ("#include <unistd.h>\n", True),
        "clock/skin/e3.cpp": ("#include <sys/stat.h>\n", True),
        "uninstaller/model/e4.cpp": ("#include <fcntl.h>\n", True),
        "clock/app/e5.cpp": ("#include <signal.h>\n", True),
        "framework/core/e6.cpp": ("#include <pthread.h>\n", True),
        "catalogue/net/e7.cpp": ("#include <dlfcn.h>\n", True),
        "framework/visual/e8.cpp": ("#include <xcb/xcb.h>\n", True),
        "clock/skin/e9.cpp": ("#include <fluidsynth.h>\n", True),
        "clock/skin/e10.cpp": ("#include <alsa/asoundlib.h>\n", True),
        # The platform's inner order.
        "platform/os/f.cpp": ('#include "framework/core/engine.h"\n', True),
        "platform/rtl/g.cpp": ('#include "platform/os/files.h"\n', True),
        "platform/rtl/g2.cpp": ('#include "platform/ui/loop.h"\n', True),
        "platform/ui/loop/g3.cpp": ('#include "platform/os/files.h"\n', True),
        "platform/os/g4.cpp": ('#include "platform/ui/widgets/forms.h"\n', True),
        "platform/xml/g5.cpp": ('#include "platform/net/http.h"\n', True),
        "platform/net/g6.cpp": ('#include "platform/xml/xml.h"\n', True),
        "platform/ui/graphics/g7.cpp": ('#include "platform/ui/widgets/forms.h"\n', True),
        "platform/ui/widgets/g8.cpp": ('#include "platform/ui/stdctrls/edits.h"\n', True),
        "platform/ui/widgets/g9.cpp": ('#include "platform/os/files.h"\n', True),
        "platform/ui/media/g10.cpp": ('#include "platform/ui/graphics/graphics.h"\n', True),
        # The framework's floors.
        "framework/core/h.cpp": ('#include "framework/persistence/filer.h"\n', True),
        "framework/core/i.cpp": ('#include "../visual/forms.h"\n', True),
        "framework/persistence/j.cpp": ('#include "framework/visual/forms.h"\n', True),
        "framework/visual/k.cpp": ('#include "clock/core/reminders.h"\n', True),
        "framework/visual/k2.cpp": ('#include "framework/dialogs/register.h"\n', True),
        "framework/dialogs/k3.cpp": ('#include "clock/app/scope.h"\n', True),
        # The programs' directions.
        "clock/core/l.cpp": ('#include "uninstaller/base/base.h"\n', True),
        "clock/core/l2.cpp": ('#include "clock/ui/clock.h"\n', True),
        "clock/ui/l3.cpp": ('#include "clock/skin/engine.h"\n', True),
        "clock/skin/l4.cpp": ('#include "clock/app/uniq.h"\n', True),
        "clock/core/l5.cpp": ('#include "framework/visual/forms.h"\n', True),
        "catalogue/net/m.cpp": ('#include "clock/core/reminders.h"\n', True),
        "catalogue/net/m2.cpp": ('#include "catalogue/model/skins.h"\n', True),
        "catalogue/net/m3.cpp": ('#include "framework/visual/forms.h"\n', True),
        "uninstaller/base/n.cpp": ('#include "catalogue/net/netdata.h"\n', True),
        "uninstaller/base/n2.cpp": ('#include "uninstaller/model/installlog.h"\n', True),
        "uninstaller/model/n3.cpp": ('#include "uninstaller/app/scope.h"\n', True),
        "uninstaller/app/n4.cpp": ('#include "clock/app/scope.h"\n', True),
        # A folder the table does not know.
        "clock/extra/o.cpp": ("\n", True),
        # Allowed: library headers in platform/, zlib anywhere, downward and sideways includes.
        "platform/ui/widgets/p.cpp": ("#include <QObject>\n#include <png.h>\n#include <xcb/xcb.h>\n", False),
        "platform/os/p2.cpp": ('#include <unistd.h>\n#include "platform/ui/loop.h"\n', False),
        "platform/ui/media/p3.cpp": ('#include <fluidsynth.h>\n#include "platform/os/files.h"\n', False),
        "framework/core/q.cpp": ('#include <zlib.h>\n#include "platform/ui/loop.h"\n#include <queue>\n', False),
        "framework/visual/r.cpp": ('#include "framework/persistence/filer.h"\n', False),
        "framework/dialogs/r2.cpp": ('#include "framework/visual/forms.h"\n', False),
        "clock/app/s.cpp": ('#include "catalogue/net/netdata.h"\n#include "framework/dialogs/register.h"\n', False),
        "uninstaller/app/s2.cpp": ('#include "uninstaller/model/installlog.h"\n', False),
        "framework/core/t.cpp": ('// #include "clock/core/reminders.h"\n', False),
    }
    # Two units of a folder that include each other (through their sources), and a third that only joins
    # one of them: the first two are a circle.
    circle = {
        "framework/core/u1.h": "",
        "framework/core/u1.cpp": '#include "framework/core/u2.h"\n',
        "framework/core/u2.h": "",
        "framework/core/u2.cpp": '#include "framework/core/u1.h"\n',
        "framework/core/u3.cpp": '#include "framework/core/u1.h"\n',
    }
    failed = []
    with tempfile.TemporaryDirectory() as root:
        def put(rel, text):
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)

        for rel, (text, _) in cases.items():
            put(rel, text)
        for rel, text in circle.items():
            put(rel, text)
        for target in ("framework/visual/forms.h", "framework/persistence/filer.h"):
            put(target, "")
        found = violations(root)
        reported = {v.split(":", 1)[0] for v in found}
        for rel, (_, bad) in cases.items():
            if bad != (rel in reported):
                failed.append(f"{rel}: {'not caught' if bad else 'reported wrongly'}")
        circles_found = [v for v in found if "circle" in v]
        if circles_found != ["framework/core/u1 <-> framework/core/u2: these files include each other in a circle"]:
            failed.append(f"the circle inside framework/core: {circles_found or 'not caught'}")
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
