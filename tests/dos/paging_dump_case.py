#!/usr/bin/env python3
"""Four dumps of one moment of FreeDOS under JEMMEX, which maps upper memory by paging.

    paging_dump_case.py --tools DIR --com SLINGER.COM --host slingerpotvast

FreeDOS boots with DEVICE=JEMMEX.EXE and DOS=HIGH,UMB (as FreeDOS installs it), a TSR
loaded low and one loaded high with LH, and runs SLINGER up to its start screen. With
the machine stopped, QMP takes memsave (the CPU's view), pmemsave (physical memory) and
dump-guest-memory without and with paging. The two cores, and the gzip of the one
without paging read through a pipe, must give the --list and the --json programs of
the memsave dump; the pmemsave dump must say once that upper memory is mapped by the
memory manager, and leave the shell (its environment is in upper memory) out with that
reason. Without the FreeDOS or the jemm kit the case says so in one line and is skipped.
"""
import argparse
import gzip
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import freedos as fd
import realdos as rd
from dos_suite import Failure, check

JEMM_FILES = ("JEMMEX.EXE",)
CONFIG = "DEVICE=A:\\JEMMEX.EXE\nDOS=HIGH,UMB\n" + rd.PLAIN_LINES + fd.KERNEL.shell_line + "\n"
START_TEXT = "Druk op een willekeurige toets"
LOW_TSR, LOW_TAIL = "A:\\TSR\\ALPHA.COM", "een twee"
HIGH_TSR, HIGH_TAIL = "A:\\TSR\\HIGH.COM", "boven"
FIRST_UPPER_SEGMENT = 0xA000
MAPPED_WARNING = "is mapped by the machine's memory manager"
HOST_TIMEOUT = 60


def host(binary, option, image, stdin=None):
    done = subprocess.run([binary, option, "--image", "-" if stdin is not None else str(image)],
                          input=stdin, capture_output=True, timeout=HOST_TIMEOUT)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def dumps_at_one_moment(dos, folder):
    paths = {name: folder / name for name in ("memsave.bin", "pmemsave.bin", "physical.elf", "paging.elf")}
    dos.qmp.command("stop")
    try:
        dos.qmp.command("memsave", val=0, size=rd.DUMP_SIZE, filename=str(paths["memsave.bin"]), **{"cpu-index": 0})
        dos.qmp.command("pmemsave", val=0, size=rd.DUMP_SIZE, filename=str(paths["pmemsave.bin"]))
        dos.qmp.command("dump-guest-memory", paging=False, protocol="file:%s" % paths["physical.elf"])
        dos.qmp.command("dump-guest-memory", paging=True, protocol="file:%s" % paths["paging.elf"])
    finally:
        dos.qmp.command("cont")
    return paths


def listing_and_programs(binary, name, path, stdin=None):
    status, listing, err = host(binary, "--list", path, stdin)
    check(status == 0 and err == "", "%s: --list ended %d: %s" % (name, status, err))
    status, document, err = host(binary, "--json", path, stdin)
    check(status == 0 and err == "", "%s: --json ended %d: %s" % (name, status, err))
    report = json.loads(document)
    return listing, report["programs"], report["image"]


def compare(binary, paths):
    listing, programs, image = listing_and_programs(binary, "memsave", paths["memsave.bin"])
    names = [p["name"]["text"] for p in programs]
    high = [p for p in programs if p["name"]["text"] == HIGH_TSR]
    check(LOW_TSR in names and high and int(high[0]["psp"], 16) >= FIRST_UPPER_SEGMENT,
          "memsave: %s not listed from upper memory: %s" % (HIGH_TSR, names))
    views = {"physical.elf": "translated", "paging.elf": "linear"}
    for name, view in views.items():
        other_listing, other_programs, other_image = listing_and_programs(binary, name, paths[name])
        check(other_listing == listing, "%s: --list differs from memsave's\n%s\n---\n%s" % (name, other_listing, listing))
        check(other_programs == programs, "%s: --json programs differ from memsave's" % name)
        check(other_image["view"] == view, "%s read as %s, not %s" % (name, other_image["view"], view))
        print("%s: %s view%s" % (name, view, ", CR3 %s" % other_image["cr3"] if other_image["cr3"] else ""))
    packed = gzip.compress(paths["physical.elf"].read_bytes(), compresslevel=1)
    piped_listing, piped_programs, _ = listing_and_programs(binary, "gzip of physical.elf through a pipe", None, packed)
    check(piped_listing == listing and piped_programs == programs, "gzip through a pipe differs from memsave's")
    # Physical memory: the programs loaded high are missing, and the user is told why.
    status, physical_listing, err = host(binary, "--list", paths["pmemsave.bin"])
    check(status == 0 and err.count(MAPPED_WARNING) == 1, "pmemsave: --list ended %d: %r" % (status, err))
    check(HIGH_TSR not in physical_listing, "pmemsave lists %s" % HIGH_TSR)
    status, document, _ = host(binary, "--json", paths["pmemsave.bin"])
    report = json.loads(document)
    check(report["image"]["upperMemoryUnmapped"] is not None, "pmemsave: no upperMemoryUnmapped")
    reasons = {entry["mcbName"]["text"]: entry["reason"] for entry in report["leftOut"]}
    check(reasons.get("COMMAND") == "environment-not-in-dump", "pmemsave: the shell left out as %s" % reasons)


def run(args):
    scratch = Path(tempfile.mkdtemp(prefix="slinger-paging-"))
    try:
        tsr = Path(args.tools) / "TSR.COM"
        files = {"SLINGER.COM": args.com, "TSR\\ALPHA.COM": tsr, "TSR\\HIGH.COM": tsr,
                 "JEMMEX.EXE": args.jemm / "JEMMEX.EXE"}
        autoexec = "@ECHO OFF\n%s %s\nLH %s %s\n" % (LOW_TSR, LOW_TAIL, HIGH_TSR, HIGH_TAIL)
        with rd.Machine(fd.KERNEL, args.kit, files, CONFIG, autoexec) as dos:
            dos.wait_for_prompt()
            dos.type("SLINGER\r")
            dos.wait_for_screen(lambda s: any(START_TEXT in s.text(r) for r in range(1, 26)), what="the start screen")
            compare(args.host, dumps_at_one_moment(dos, scratch))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    args.kit, _, stop = rd.ready(fd.KERNEL, args.tools, False)
    if stop is not None:
        return stop
    args.jemm = rd.find_kit("jemm", JEMM_FILES)
    if args.jemm is None:
        print(rd.missing_kit_line("jemm", JEMM_FILES))
        return rd.SKIP_RETURN_CODE
    try:
        run(args)
    except (Failure, TimeoutError, rd.QmpError, subprocess.SubprocessError) as failure:
        print("FAIL paging-dump: %s" % failure)
        return 1
    print("ok paging-dump")
    return 0


if __name__ == "__main__":
    sys.exit(main())
