#!/usr/bin/env python3
"""slingerpotvast --qmp on a running FreeDOS machine in QEMU.

    realdos_qmp.py {plain,jemmex} --tools DIR --host slingerpotvast

FreeDOS boots with two TSRs (with JEMMEX, the second loaded high with LH, into upper
memory that the memory manager maps through the page tables) and waits at its prompt.
QEMU serves one client per QMP socket and the harness holds the first, so the machine
gets a second -qmp socket for slingerpotvast. Then:

- `--qmp SOCKET --list=programs` lists the same programs as `--image` on a memsave dump
  (memory as CPU 0 sees it) of the same moment, and `--json` says where they came from;
- the guest runs afterwards (query-status), no temporary file is left, and the prompt
  still takes a command;
- a third TSR loaded at the prompt is listed by the next run;
- the harness's own socket, which it holds, gives the message for a socket another
  client holds, within the time bound (QEMU 7.2 accepts the connection and says nothing).

Without the FreeDOS kit (or, for jemmex, the jemm kit) the case says so in one line
and counts as skipped.
"""
import argparse
import json
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import realdos as rd
from dos_suite import Failure, check

KERNEL = rd.KERNELS["freedos"]
JEMM_KIT, JEMMEX = "jemm", "JEMMEX.EXE"
JEMMEX_CONFIG = "DEVICE=A:\\JEMMEX.EXE\nDOS=HIGH,UMB\n" + KERNEL.config()
ALPHA, ALPHA_TAIL = "A:\\TSR\\ALPHA.COM", "een twee"
BETA, BETA_TAIL = "A:\\TSR\\BETA.COM", "drie"
GAMMA, GAMMA_TAIL = "A:\\TSR\\GAMMA.COM", "vier vijf"
FIRST_UPPER_SEGMENT = 0xA000
HOST_TIMEOUT = 60
HELD_MESSAGE = "connected, but no QMP greeting within 5 s: QEMU serves one client at a time"
HELD_BOUND_SECONDS = 8


class QmpMachine(rd.Machine):
    """A machine with a second QMP socket, for slingerpotvast."""

    @property
    def slinger_socket(self):
        return str(self.folder / "slinger.sock")

    @property
    def extra_qemu_arguments(self):
        return ("-qmp", "unix:%s,server=on,wait=off" % self.slinger_socket)


def host(args, option, source, temporary):
    """slingerpotvast OPTION --qmp SOCKET (or --image FILE): status, stdout, stderr."""
    done = subprocess.run([args.host, option] + source, capture_output=True, text=True, timeout=HOST_TIMEOUT,
                          env={"TMPDIR": str(temporary), "PATH": "/usr/bin:/bin"})
    return done.returncode, done.stdout, done.stderr


def memsave_dump(dos, path):
    """What --qmp reads, taken by the harness: memory as CPU 0 sees it, the guest stopped."""
    dos.qmp.command("stop")
    try:
        dos.qmp.command("memsave", val=0, size=rd.DUMP_SIZE, filename=str(path), **{"cpu-index": 0})
    finally:
        dos.qmp.command("cont")


def program_names(table):
    """The name column of --list=programs' programs table."""
    rows = table.split("\n\n")[0].splitlines()[1:]
    return [row.split("\t")[4] for row in rows]


def qmp_listing(args, dos, temporary, what):
    """--list=programs over QMP, checked against --image on a memsave dump taken just after."""
    source = ["--qmp", dos.slinger_socket]
    status, listing, err = host(args, "--list=programs", source, temporary)
    check(status == 0 and err == "", "%s: --qmp --list=programs ended %d: %s" % (what, status, err))
    dump = temporary / "dump.bin"
    memsave_dump(dos, dump)
    status, from_file, err = host(args, "--list=programs", ["--image", str(dump)], temporary)
    dump.unlink()
    check(status == 0 and err == "", "%s: --image --list=programs ended %d: %s" % (what, status, err))
    check(listing == from_file, "%s: --qmp lists\n%s\n--image on a memsave dump lists\n%s" % (what, listing, from_file))
    state = dos.qmp.command("query-status")
    check(state["running"] and state["status"] == "running", "%s: the guest is not running after --qmp: %s"
          % (what, state))
    left = [p.name for p in temporary.iterdir()]
    check(not left, "%s: left in TMPDIR: %s" % (what, left))
    return listing


def held(args, dos, temporary):
    """The harness's own socket, which it holds: QEMU takes the connection and says nothing."""
    socket = str(dos.folder / "qmp.sock")
    started = time.monotonic()
    status, listing, err = host(args, "--list", ["--qmp", socket], temporary)
    took = time.monotonic() - started
    check(status == 1 and listing == "" and HELD_MESSAGE in err, "a held socket: ended %d: %s" % (status, err))
    check(took < HELD_BOUND_SECONDS, "a held socket took %.1f s" % took)
    check(dos.qmp.command("query-status")["running"], "the guest does not run after a held socket")


def run(args, jemmex):
    temporary = Path(tempfile.mkdtemp(prefix="slinger-qmp-"))
    try:
        tsr = Path(args.tools) / "TSR.COM"
        files = {"TSR\\ALPHA.COM": tsr, "TSR\\BETA.COM": tsr, "TSR\\GAMMA.COM": tsr}
        config = KERNEL.config()
        beta = "%s %s" % (BETA, BETA_TAIL)
        if jemmex:
            files[JEMMEX] = args.jemm / JEMMEX
            config = JEMMEX_CONFIG
            beta = "LH " + beta
        autoexec = "@ECHO OFF\n%s %s\n%s\n" % (ALPHA, ALPHA_TAIL, beta)
        with QmpMachine(KERNEL, args.kit, files, config, autoexec) as dos:
            dos.wait_for_prompt()
            listing = qmp_listing(args, dos, temporary, "at the prompt")
            names = program_names(listing)
            check(ALPHA in names and BETA in names and GAMMA not in names, "programs listed: %s" % names)
            if jemmex:
                high = [row.split("\t") for row in listing.splitlines() if row.endswith(BETA)]
                check(int(high[0][1], 16) >= FIRST_UPPER_SEGMENT, "%s not listed from upper memory: %s" % (BETA, high))

            status, document, err = host(args, "--json", ["--qmp", dos.slinger_socket], temporary)
            check(status == 0 and err == "", "--qmp --json ended %d: %s" % (status, err))
            source = json.loads(document)["source"]
            check(source["kind"] == "qmp" and source["address"] == dos.slinger_socket and
                  source["statusBefore"] == "running" and source["stoppedMilliseconds"] > 0,
                  "--json source: %s" % source)
            print("guest stopped %.3f ms for one snapshot" % source["stoppedMilliseconds"])

            if not jemmex:
                held(args, dos, temporary)
            dos.command("VER")  # the prompt still takes a command
            dos.command("%s %s" % (GAMMA, GAMMA_TAIL))
            after = program_names(qmp_listing(args, dos, temporary, "after one more TSR"))
            check(sorted(after) == sorted(names + [GAMMA]), "programs listed: %s, before %s" % (after, names))
    finally:
        shutil.rmtree(temporary, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=("plain", "jemmex"))
    parser.add_argument("--tools", required=True)
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    args.kit, _, stop = rd.ready(KERNEL, args.tools, False)
    if stop is not None:
        return stop
    if args.case == "jemmex":
        args.jemm = rd.find_kit(JEMM_KIT, (JEMMEX,))
        if args.jemm is None:
            print(rd.missing_kit_line(JEMM_KIT, (JEMMEX,)))
            return rd.SKIP_RETURN_CODE
    try:
        run(args, args.case == "jemmex")
    except (Failure, TimeoutError, rd.QmpError, subprocess.SubprocessError) as failure:
        print("FAIL qmp %s: %s" % (args.case, failure))
        return 1
    print("ok qmp %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
