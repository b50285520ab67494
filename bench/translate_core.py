#!/usr/bin/env python3
"""What reading a QEMU core of a paging CPU costs: FreeDOS under JEMMEX in a 32 MB guest,
its dump-guest-memory core (physical memory, about 33 MB, translated through CR3) and the
memsave dump of the same moment, each read by slingerpotvast --list, whole process.

    translate_core.py --tools DIR --host slingerpotvast [--runs N]

Needs the freedos and jemm kits (tests/dos/realdos.py); says so and ends without them.
"""
import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "dos"))
import realdos as rd  # noqa: E402

GUEST_MB = 32
CONFIG = "DEVICE=A:\\JEMMEX.EXE\nDOS=HIGH,UMB\n" + rd.PLAIN_LINES + rd.KERNELS["freedos"].shell_line + "\n"


def median_ms(command, runs):
    spent = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        spent.append(time.perf_counter() - start)
    return statistics.median(spent) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    kernel = rd.KERNELS["freedos"]
    kit, jemm = rd.find_kit("freedos"), rd.find_kit("jemm", ("JEMMEX.EXE",))
    if kit is None or jemm is None:
        print("  skipped: the freedos and jemm kits are needed")
        return 0
    folder = Path(tempfile.mkdtemp(prefix="slinger-translate-"))
    files = {"JEMMEX.EXE": jemm / "JEMMEX.EXE", "TSR\\HIGH.COM": Path(args.tools) / "TSR.COM"}
    machine = rd.Machine(kernel, kit, files, CONFIG, "@ECHO OFF\nLH A:\\TSR\\HIGH.COM boven\n")
    machine.memory_mb = GUEST_MB
    core, raw = folder / "core.elf", folder / "memsave.bin"
    with machine as dos:
        dos.wait_for_prompt()
        dos.qmp.command("stop")
        dos.qmp.command("memsave", val=0, size=rd.DUMP_SIZE, filename=str(raw), **{"cpu-index": 0})
        dos.qmp.command("dump-guest-memory", paging=False, protocol="file:%s" % core)
        dos.qmp.command("cont")
    translated = median_ms([args.host, "--list", "--image", str(core)], args.runs)
    plain = median_ms([args.host, "--list", "--image", str(raw)], args.runs)
    print("  %-44s %7.2f ms" % ("--list, core of %d MB (%.1f MB file), translated" % (GUEST_MB, core.stat().st_size / 2**20),
                                translated))
    print("  %-44s %7.2f ms" % ("--list, memsave dump of the same moment", plain))
    print("  %-44s %7.2f ms" % ("difference: reading the core and translating", translated - plain))
    core.unlink()
    raw.unlink()
    folder.rmdir()
    return 0


if __name__ == "__main__":
    sys.exit(main())
