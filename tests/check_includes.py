#!/usr/bin/env python3
"""No include runs from a lower room to a higher one.

    check_includes.py SOURCE_DIR

The rooms from the bottom up: the platforms' own layers (the simulated PC, the DOS BIOS
and DOS calls), which implement the core's seams, the dump readers above the simulated PC, and
the QMP client and the report of the first megabyte above them; console and scan; views and help;
shell; and the entries on top (host cli/ and terminal/, SLINGER.COM's entry/). A room includes its
own headers and those of the rooms it builds on; the platforms' layers reach up only to
the seams they implement.
"""
import os
import re
import sys

SEAMS = {"console/pc.h", "scan/dos_memory.h", "scan/dos_layout.h", "scan/chain_reader.h", "scan/tables.h"}
# room: (folder prefix, rooms it may include)
ROOMS = {
    "pc": ("platform/host/pc/", {"pc"}),
    "image": ("platform/host/image/", {"image", "pc"}),
    "qmp": ("platform/host/qmp/", {"qmp", "image", "pc"}),
    "report": ("platform/host/report/", {"report", "image", "pc"}),
    "dos": ("platform/dos/", {"dos"}),
    "console": ("console/", {"console"}),
    "scan": ("scan/", {"scan"}),
    "help": ("help/", {"help", "console"}),
    "views": ("views/", {"views", "help", "console", "scan"}),
    "shell": ("shell/", {"shell", "views", "help", "console", "scan"}),
    "entry": (None, None),  # anything
}
ENTRIES = ("entry/", "platform/host/cli/", "platform/host/terminal/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path):
    if path.startswith(ENTRIES):
        return "entry"
    for room, (prefix, _) in ROOMS.items():
        if prefix and path.startswith(prefix):
            return room
    return None


def main(source_dir):
    src = os.path.join(source_dir, "src")
    wrong = []
    for folder, _, files in os.walk(src):
        for name in files:
            path = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
            room = room_of(path)
            if room in (None, "entry"):
                continue
            allowed = ROOMS[room][1]
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    target = room_of(included)
                    if target is None or target in allowed:
                        continue
                    if room in ("pc", "image", "qmp", "report", "dos") and included in SEAMS:
                        continue
                    wrong.append("%s (%s) includes %s (%s)" % (path, room, included, target))
    for line in wrong:
        print("FAIL " + line)
    if not wrong:
        print("ok: every include stays in its room or goes down")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
