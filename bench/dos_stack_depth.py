#!/usr/bin/env python3
"""How deep SLINGER.COM's stack goes in DOSBox, in the deepest run we know of: a
detail screen whose environment rings bells, help over it with tones sounding (the
timer interrupt on the program's stack), the chain of resident handlers the robot
adds, BIOS calls throughout.

    dos_stack_depth.py --tools DIR --com SLINGER.COM --elf slinger.elf [--adapter colour] [--hog KB]

With --hog, HOG.COM leaves only KB kilobytes free: too little for DOS to lend help its
copy of the page, so Esc draws the detail screen again from inside help, the deeper way.

crt0 clears the stack with .bss, so after the run the lowest byte that is no longer
zero shows the depth. The program's PSP is found as the dumper's, run just before
it from a name of the same length (so the same environment, the same segment).
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dos"))
import dosbox as d  # noqa: E402
import dump_compare  # noqa: E402

BELLS = "\a" * 40


def symbols(elf):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table["__stack_bottom"], table["__stack_top"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--elf", required=True)
    parser.add_argument("--adapter", default="colour", choices=sorted(d.MACHINES))
    parser.add_argument("--hog", type=int, help="kilobytes HOG.COM leaves free")
    args = parser.parse_args()
    bottom, top = symbols(args.elf)
    wrong = d.letter("x")
    steps = [(d.STEP_KEY, d.key(" ", d.SCAN["space"])),
             (d.STEP_KEY, d.letter("b")),              # detail of the TSR with the bells
             (d.STEP_KEY, d.F1), (d.STEP_KEY_NOW, wrong), (d.STEP_KEY_NOW, wrong),
             (d.STEP_KEY, d.ESC), (d.STEP_KEY_NOW, wrong), (d.STEP_KEY, d.ESC),
             (d.STEP_KEY, d.F1), (d.STEP_KEY_NOW, wrong), (d.STEP_KEY, d.ESC),
             (d.STEP_KEY_NOW, wrong), (d.STEP_KEY_NOW, d.ESC)]
    run = d.DosboxRun(args.adapter, args.tools)
    try:
        for name in ("ROBOT.COM", "TSR.COM", "DUMPMEM.COM", "HOG.COM"):
            run.add_file(name, run.tool(name))
        run.add_file("TSR\\BELLS.COM", run.tool("TSR.COM"))
        run.add_file("SLINGER.COM", args.com)
        run.add_file("SCRIPT.BIN", data=d.script_bytes(steps))
        hog = ["HOG %d" % args.hog] if args.hog else []
        run.run(["ROBOT SCRIPT.BIN", "SET BELLS=" + BELLS, "C:\\TSR\\BELLS.COM een twee", "SET BELLS=", *hog,
                 "DUMPMEM B.BIN", "SLINGER", "DUMPMEM A.BIN", "ROBOT /F LOG.BIN"])
        log = d.parse_robot(run.read("LOG.BIN"))
        before, after = run.read("B.BIN"), run.read("A.BIN")
        psp = [o for o in dump_compare.owners_named(before, "DUMPMEM")][0]
        stack = after[psp * 16 + bottom:psp * 16 + top]
        used = next((len(stack) - i for i, b in enumerate(stack) if b), 0)
        print("stack %d bytes, %d used at the deepest (%d steps, %d tones)"
              % (top - bottom, used, log.steps_done, len(log.tones)))
    finally:
        run.cleanup()


if __name__ == "__main__":
    main()
