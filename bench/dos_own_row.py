#!/usr/bin/env python3
"""SLINGER.COM's own row in its own overview, read in DOSBox through the robot.

    dos_own_row.py --tools DIR --com SLINGER.COM

Prints the size in bytes the overview gives C:\\SLINGER.COM, as the user sees it.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dos"))
import dosbox as d  # noqa: E402

OWN_PATH = "C:\\SLINGER.COM"


def own_row(tools, com):
    """The bytes of the own row, or None when the overview does not list it."""
    steps = [
        (d.STEP_KEY, d.key(" ", d.SCAN["space"])),
        (d.STEP_SNAP, 0),
        (d.STEP_KEY, d.ESC),
    ]
    run = d.DosboxRun("colour", tools)
    try:
        run.add_file("ROBOT.COM", run.tool("ROBOT.COM"))
        run.add_file("SLINGER.COM", com)
        run.add_file("SCRIPT.BIN", data=d.script_bytes(steps))
        run.run(["ROBOT SCRIPT.BIN", "SLINGER", "ROBOT /F LOG.BIN"])
        if not run.exists("LOG.BIN"):
            sys.exit("dos_own_row: no robot log; DOSBox said:\n" + run.output)
        log = d.parse_robot(run.read("LOG.BIN"))
        if not log.snapshots:
            sys.exit("dos_own_row: no overview was recorded")
        overview = log.snapshots[0]
        for row in range(6, 22):
            text = overview.text(row)
            if OWN_PATH in text:
                size = re.search(r"(\d+) bytes", text)
                if size:
                    return int(size.group(1))
        sys.exit("dos_own_row: %s is not in the overview:\n%s" % (OWN_PATH, "\n".join(overview.screen_text())))
    finally:
        run.cleanup()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    args = parser.parse_args()
    print(own_row(args.tools, args.com))


if __name__ == "__main__":
    main()
