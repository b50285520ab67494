#!/usr/bin/env python3
"""Boot to overview on each real DOS kernel in QEMU (the figures of the README):

    bench/realdos_boot.py --tools DIR --com SLINGER.COM [--runs N]

For each kernel whose kit is here, N machines one after the other with the suite's plain
set-up (three TSRs): from QEMU's start to the DOS prompt, typing SLINGER through QMP
(each key sent once the BIOS has the one before), from Enter to the start screen, from
the space to the overview, and the whole; medians, in seconds. Screens are polled every
20 ms. A kernel
without its kit gets one line saying so.
"""
import argparse
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "dos"))
import realdos as rd  # noqa: E402
from realdos_suite import PLAIN_AUTOEXEC, PLAIN_FILES, START_TEXT, row_with  # noqa: E402

OVERVIEW_TEXT = "toepassingsprogramma's"
POLL_SECONDS = 0.005


def one_boot(kernel, kit, files):
    with rd.Machine(kernel, kit, files, kernel.config(), "@ECHO OFF\n" + kernel.autoexec_head + PLAIN_AUTOEXEC) as dos:
        dos.wait_for_screen(rd.at_prompt, settle=POLL_SECONDS)
        prompt = time.monotonic()
        dos.type("SLINGER")
        typed = time.monotonic()
        dos.send_keys("ret")
        dos.wait_for_screen(lambda s: row_with(s, START_TEXT) and s.cursor_hidden, settle=POLL_SECONDS)
        start = time.monotonic()
        dos.send_keys("spc")
        dos.wait_for_screen(lambda s: row_with(s, OVERVIEW_TEXT), settle=POLL_SECONDS)
        overview = time.monotonic()
        dos.send_keys("esc")
        return (prompt - dos.started_at, typed - prompt, start - typed, overview - start,
                overview - dos.started_at)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    files = {"TSR\\" + name: Path(args.tools) / "TSR.COM" for name in PLAIN_FILES}
    files["SLINGER.COM"] = Path(args.com)
    print("%-32s %8s %8s %8s %8s %8s  (median of %d, seconds)"
          % ("kernel", "prompt", "typing", "start", "overview", "total", args.runs))
    for kernel in rd.KERNELS.values():
        kit = rd.find_kit(kernel.name)
        if kit is None:
            print(rd.missing_kit_line(kernel.name))
            continue
        runs = [one_boot(kernel, kit, files) for _ in range(args.runs)]
        medians = [statistics.median(r[i] for r in runs) for i in range(len(runs[0]))]
        print("%-32s %8.2f %8.2f %8.2f %8.2f %8.2f" % ((kernel.title,) + tuple(medians)))


if __name__ == "__main__":
    main()
