#!/usr/bin/env python3
"""The floppy image as an emulator user takes it: mounted as A: in DOSBox, SLINGER.COM started
from there (its own row names A:\\SLINGER.COM), and the read-me read back through DOS.

    image_dosbox.py DIST_DIR VERSION DOS_TOOLS_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import dosbox as d  # noqa: E402
from dist import check, run_check  # noqa: E402

OWN_PATH = "A:\\SLINGER.COM"
OVERVIEW_LINE = "In het geheugen zijn de volgende toepassingsprogramma's aanwezig:"
README_COPY = "LEESMIJ.OUT"


def show(snapshot):
    return "\n".join("|" + row for row in snapshot.screen_text())


def run_from_image(dist, tools):
    # Start screen, overview, and the robot's own snapshot at the end.
    steps = [(d.STEP_SNAP, 0), (d.STEP_KEY, d.key(" ", d.SCAN["space"])), (d.STEP_SNAP, 0), (d.STEP_KEY, d.ESC)]
    run = d.DosboxRun("colour", tools)
    run.add_file("ROBOT.COM", run.tool("ROBOT.COM"))
    run.add_file("SCRIPT.BIN", data=d.script_bytes(steps))
    try:
        run.run([
            "ROBOT SCRIPT.BIN",
            'imgmount a "%s" -t floppy' % os.path.abspath(dist.image),
            "A:",
            "SLINGER",
            "COPY A:\\LEESMIJ.TXT C:\\" + README_COPY,
            "C:",
            "ROBOT /F LOG.BIN",
        ])
        check(run.exists("LOG.BIN"), "no robot log; DOSBox said:\n" + run.output)
        log = d.parse_robot(run.read("LOG.BIN"))
        check(len(log.snapshots) == 3, "SLINGER did not reach its overview from A: (%d snapshots)"
              % len(log.snapshots))
        overview = log.snapshots[1]
        rows = overview.screen_text()
        check(any(OVERVIEW_LINE in row for row in rows), "no overview\n" + show(overview))
        check(any(OWN_PATH in row for row in rows), "%s not in its own list\n%s" % (OWN_PATH, show(overview)))
        check(run.exists(README_COPY), "DOS could not read LEESMIJ.TXT from the image")
        with open(os.path.join(run.drive, README_COPY), "rb") as f:
            copied = f.read()
        check(copied.startswith(b"SLINGER " + dist.version.encode()), "LEESMIJ.TXT read back as %r" % copied[:40])
    finally:
        run.cleanup()


if __name__ == "__main__":
    run_check(run_from_image)
