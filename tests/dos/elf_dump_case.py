#!/usr/bin/env python3
"""An ELF core from QEMU's dump-guest-memory reads as the raw pmemsave dump of the same moment.

    elf_dump_case.py {plain,upper} --tools DIR --com SLINGER.COM --host slingerpotvast

FreeDOS boots with a TSR (and, with upper memory, one loaded high with LH) and runs
SLINGER up to its start screen. With the machine stopped, QMP takes a pmemsave dump
and a dump-guest-memory core (paging off: segments by physical address); the host's
--list and the programs of its --json must be the same for both, and for the gzip of
each. With upper memory, a dump of the first 640 KB alone must say once that the
programs loaded high are not in it. Without the FreeDOS kit (or, with upper memory, HimemX, UMBM
or PAMRW.SYS) the case says so in one line and counts as skipped.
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

START_TEXT = "Druk op een willekeurige toets"
LOW_TSR, LOW_TAIL = "A:\\TSR\\ALPHA.COM", "een twee"
HIGH_TSR, HIGH_TAIL = "A:\\TSR\\HIGH.COM", "boven"
FIRST_UPPER_SEGMENT = 0xA000
CONVENTIONAL_BYTES = 0xA0000
MISSING_HIGH = "programs loaded high are not in the dump"
HOST_TIMEOUT = 60


def host(binary, option, image):
    done = subprocess.run([binary, option, "--image", str(image)], capture_output=True, text=True,
                          timeout=HOST_TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def dumps_at_one_moment(dos, folder):
    """pmemsave and dump-guest-memory of the stopped machine, then their gzip files."""
    raw, core = folder / "dump.bin", folder / "dump.elf"
    dos.qmp.command("stop")
    try:
        dos.qmp.command("pmemsave", val=0, size=fd.DUMP_SIZE, filename=str(raw))
        dos.qmp.command("dump-guest-memory", paging=False, protocol="file:%s" % core)
    finally:
        dos.qmp.command("cont")
    check(core.read_bytes()[:4] == b"\x7fELF", "dump-guest-memory wrote no ELF file")
    images = {"pmemsave": raw, "dump-guest-memory": core}
    # What most dumpers write: conventional memory alone.
    (folder / "640k.bin").write_bytes(raw.read_bytes()[:CONVENTIONAL_BYTES])
    for name, path in list(images.items()):
        packed = path.with_name(path.name + ".gz")
        packed.write_bytes(gzip.compress(path.read_bytes(), compresslevel=1))
        images["gzip of " + name] = packed
    return images


def compare(binary, images, upper):
    """Every image: status 0, nothing on standard error, the listing and the programs of the raw dump."""
    reference = None
    for name, path in images.items():
        status, listing, err = host(binary, "--list", path)
        check(status == 0 and err == "", "%s: --list ended %d: %s" % (name, status, err))
        status, document, err = host(binary, "--json", path)
        check(status == 0 and err == "", "%s: --json ended %d: %s" % (name, status, err))
        report = json.loads(document)
        programs = report["programs"]
        if reference is None:
            reference = (listing, programs)
            names = [p["name"]["text"] for p in programs]
            check(LOW_TSR in names and "A:\\SLINGER.COM" in names, "programs of the raw dump: %s" % names)
            if upper:
                high = [p for p in programs if p["name"]["text"] == HIGH_TSR]
                check(high and int(high[0]["psp"], 16) >= FIRST_UPPER_SEGMENT,
                      "%s not listed from upper memory: %s" % (HIGH_TSR, names))
            continue
        check(listing == reference[0], "%s: --list differs from the pmemsave dump's\n%s\n---\n%s"
              % (name, listing, reference[0]))
        check(programs == reference[1], "%s: --json programs differ from the pmemsave dump's" % name)
        source = report["image"]
        if "dump-guest-memory" in name:
            check(source["format"] in ("elf32-core", "elf64-core"), "%s read as %s" % (name, source["format"]))
            print("%s: %s, first megabyte from %s" % (name, source["format"], ", ".join(
                "%s-%s (program header %s)" % (p["from"], p["to"], p["programHeader"]) for p in source["firstMegabyte"])))


def run(args, upper):
    scratch = Path(tempfile.mkdtemp(prefix="slinger-elf-"))
    try:
        tsr = Path(args.tools) / "TSR.COM"
        files = {"SLINGER.COM": args.com, "TSR\\ALPHA.COM": tsr}
        autoexec = "@ECHO OFF\n%s %s\n" % (LOW_TSR, LOW_TAIL)
        if upper:
            files["TSR\\HIGH.COM"] = tsr
            autoexec += "LH %s %s\n" % (HIGH_TSR, HIGH_TAIL)
        config = fd.UPPER_CONFIG if upper else fd.PLAIN_CONFIG
        with fd.FreeDos(args.kit, files, config, autoexec, tools=args.tools) as dos:
            dos.wait_for_prompt()
            dos.type("SLINGER\r")
            dos.wait_for_screen(lambda s: any(START_TEXT in s.text(r) for r in range(1, 26)), what="the start screen")
            images = dumps_at_one_moment(dos, scratch)
            compare(args.host, images, upper)
            # With upper memory, a 640 KB dump says once that the programs loaded high are missing.
            status, _, err = host(args.host, "--list", scratch / "640k.bin")
            check(status == 0 and err.count(MISSING_HIGH) == (1 if upper else 0),
                  "640 KB dump: --list ended %d: %r" % (status, err))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=("plain", "upper"))
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    args.kit, _, stop = rd.ready(fd.KERNEL, args.tools, args.case == "upper")
    if stop is not None:
        return stop
    try:
        run(args, args.case == "upper")
    except (Failure, TimeoutError, fd.QmpError, subprocess.SubprocessError) as failure:
        print("FAIL elf-dump %s: %s" % (args.case, failure))
        return 1
    print("ok elf-dump %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
