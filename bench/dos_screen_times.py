#!/usr/bin/env python3
"""SLINGER.COM on a slow PC: how long each screen takes, against the floor, in DOSBox.

    dos_screen_times.py --tools DIR --com SLINGER.COM [--cycles 300]

DOSBox at `cycles=fixed N` runs N instructions a millisecond, so a run gives the same
figures every time. Fifteen TSRs with environments of sixteen strings and about 1,000
bytes, then SLINGER.COM. STAMP.COM (bench/stamp.asm) times each screen from the program
taking the key (the start screen: from DOS being asked to start it) to the first poll of
the wait that follows; FLOOR.COM (bench/floor.asm), timed the same way in the same run,
fills the page once with rep stosw. Prints a table, with the size of SLINGER.COM and its
own row in its own overview.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "dos"))
import dosbox as d  # noqa: E402
import dos_own_row  # noqa: E402

PIT_HZ = 1193182
EVENT_EXEC, EVENT_TAKEN, EVENT_IDLE = 1, 2, 3
TSRS = 15
# With COMSPEC and PATH: sixteen strings, about 1,000 bytes in each TSR's environment.
SETTINGS = ["SLINGER%02d=%s" % (i, "abcdefghijklmnopqrstuvwxyz0123456789"[:(i * 7) % 36] + "x" * 39)
            for i in range(1, 15)]

# (screen, target in ms) in the order the keys open them.
SCREENS = [
    ("start screen (from exec)", 60),
    ("first overview (title, scan, list)", 160),
    ("detail screen, 16-string environment", 160),
    ("overview redraw", 75),
    ("help", 55),
]
# FLOOR: a key to fill, a key to end; SLINGER: on from the start screen, program A,
# back, help, back, the end.
KEYS = [d.key(" ", d.SCAN["space"]), d.ESC,
        d.key(" ", d.SCAN["space"]), d.letter("a"), d.ESC, d.F1, d.ESC, d.ESC]


def assemble(name, out_dir):
    out = os.path.join(out_dir, name.upper() + ".COM")
    subprocess.run(["nasm", "-f", "bin", "-i", os.path.join(HERE, "..", "tests", "dos", ""), "-o", out,
                    os.path.join(HERE, name + ".asm")], check=True)
    return out


def parse_events(data):
    if data[:4] != b"STMP":
        raise SystemExit("dos_screen_times: not a STAMP.COM log")
    count = struct.unpack_from("<H", data, 4)[0]
    return [struct.unpack_from("<HI", data, 6 + 6 * i) for i in range(count)]


def spans(events):
    """(start kind, ms) from each exec or key taken to the idle after it, in order."""
    out = []
    start = None
    for kind, time in events:
        if kind in (EVENT_EXEC, EVENT_TAKEN):
            start = (kind, time)
        elif kind == EVENT_IDLE and start is not None:
            out.append((start[0], ((time - start[1]) & 0xFFFFFFFF) * 1000.0 / PIT_HZ))
            start = None
    return out


def measure(tools, com, cycles):
    old_config = d.CONFIG
    d.CONFIG = d.CONFIG.replace("cycles=max", "cycles=fixed %d" % cycles)
    built = tempfile.mkdtemp(prefix="slinger-bench-")
    run = d.DosboxRun("colour", tools, timeout=120)
    try:
        run.add_file("STAMP.COM", assemble("stamp", built))
        run.add_file("FLOOR.COM", assemble("floor", built))
        run.add_file("SLINGER.COM", com)
        run.add_file("KEYS.BIN", data=b"".join(struct.pack("<H", k) for k in KEYS))
        for i in range(1, TSRS + 1):
            run.add_file("TSR\\T%02d.COM" % i, run.tool("TSR.COM"))
        run.run(["SET " + s for s in SETTINGS] + ["STAMP KEYS.BIN"] +
                ["C:\\TSR\\T%02d.COM %d" % (i, i) for i in range(1, TSRS + 1)] +
                ["FLOOR", "SLINGER", "STAMP /F TIMES.BIN"])
        if not run.exists("TIMES.BIN"):
            raise SystemExit("dos_screen_times: no log; DOSBox said:\n" + run.output)
        found = spans(parse_events(run.read("TIMES.BIN")))
    finally:
        run.cleanup()
        d.CONFIG = old_config
        subprocess.run(["rm", "-rf", built])
    # FLOOR's fill, its end key (no idle after it), then the screens from SLINGER's exec on.
    execs = [i for i, (kind, _) in enumerate(found) if kind == EVENT_EXEC]
    if len(found) < 2 or not execs:
        raise SystemExit("dos_screen_times: the run stamped %s" % found)
    floor = found[1][1]
    screens = [ms for _, ms in found[execs[-1]:]]
    if len(screens) < len(SCREENS):
        raise SystemExit("dos_screen_times: %d screens timed, %d expected" % (len(screens), len(SCREENS)))
    return floor, screens


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True, help="the DOSBox tools (TSR.COM, ROBOT.COM)")
    parser.add_argument("--com", required=True)
    parser.add_argument("--cycles", type=int, default=300)
    args = parser.parse_args()
    floor, screens = measure(args.tools, args.com, args.cycles)
    own = dos_own_row.own_row(args.tools, args.com)
    print("SLINGER.COM in DOSBox at cycles=fixed %d, %d TSRs with 16-string environments" % (args.cycles, TSRS))
    print("| screen | ms | floor: 2,000 cells by `rep stosw` | target (ms) |")
    print("|---|---|---|---|")
    for (name, target), ms in zip(SCREENS, screens):
        print("| %s | %.1f | %.1f | <= %d |" % (name, ms, floor, target))
    print()
    print("| figure | bytes | target |")
    print("|---|---|---|")
    print("| SLINGER.COM | %s | <= 9,600 |" % format(os.path.getsize(args.com), ","))
    print("| its own row in its own overview | %s | <= 16,384 |" % (format(own, ",") if own else "?"))


if __name__ == "__main__":
    main()
