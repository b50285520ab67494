#!/usr/bin/env python3
"""The FreeDOS package as a DOS user gets it: SLINGER.ZIP unpacked onto a FreeDOS floppy,
BIN\\SLINGER.COM started from the prompt in QEMU (its own row names that path, and Esc brings
the prompt back), and the read-me typed by DOS (code page 437 lines, CR LF, as written).

    zip_freedos.py DIST_DIR VERSION
Without the FreeDOS files it says so in one line and counts as skipped.
"""
import os
import shutil
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import freedos as fd  # noqa: E402
from dist import SKIP, check, run_check  # noqa: E402

PROGRAM = "BIN\\SLINGER"
OWN_PATH = "A:\\BIN\\SLINGER.COM"
README = "DOC\\SLINGER\\LEESMIJ.TXT"
START_TEXT = "Druk op een willekeurige toets"
OVERVIEW_LINE = "In het geheugen zijn de volgende toepassingsprogramma's aanwezig:"
TOOLS_NEEDED = ("qemu-system-i386", "mformat", "mcopy")


def unpacked(zip_path, folder):
    """{DOS path: host path} of every file in the package."""
    files = {}
    with zipfile.ZipFile(zip_path) as z:
        for name in z.namelist():
            files[name.replace("/", "\\")] = z.extract(name, folder)
    return files


def show(shot):
    return "\n".join("|" + row for row in shot.screen_text())


def run_package(dist):
    kit = fd.find_kit()
    if kit is None:
        print(fd.SKIP_MESSAGE)
        sys.exit(SKIP)
    missing = [tool for tool in TOOLS_NEEDED if shutil.which(tool) is None]
    check(not missing, "missing %s (scripts/packages.sh installs them)" % ", ".join(missing))
    folder = tempfile.mkdtemp(prefix="slinger-zip-")
    try:
        files = unpacked(dist.zip, folder)
        with open(files[README], "rb") as f:
            readme_lines = f.read().decode("cp437").split("\r\n")[:-1]
        with fd.FreeDos(kit, files) as dos:
            dos.wait_for_prompt()
            dos.type(PROGRAM + "\r")
            dos.wait_for_screen(lambda s: any(START_TEXT in row for row in s.screen_text()),
                                what="the start screen of " + PROGRAM)
            dos.send_keys("spc")
            overview = dos.wait_for_screen(lambda s: any(OVERVIEW_LINE in row for row in s.screen_text()),
                                           what="the overview")
            check(any(OWN_PATH in row for row in overview.screen_text()),
                  "%s not in its own list\n%s" % (OWN_PATH, show(overview)))
            dos.send_keys("esc")
            dos.wait_for_prompt()
            dos.type("TYPE " + README + "\r")
            shot = dos.wait_for_prompt()
            # The rows above the prompt, less any blank line the shell puts before it.
            shown = [row.rstrip() for row in shot.screen_text()[:shot.cursor_row]]
            while shown and not shown[-1]:
                shown.pop()
            tail = [line.rstrip() for line in readme_lines[-len(shown):]]
            check(shown[-len(tail):] == tail, "DOS typed the read-me as\n%s\ninstead of\n%s"
                  % ("\n".join(shown), "\n".join(tail)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    run_check(run_package)
