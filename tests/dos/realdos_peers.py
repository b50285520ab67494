#!/usr/bin/env python3
"""The report of the first megabyte against a peer on real kernels: FreeDOS MEM 1.11.

    realdos_peers.py CASE --tools DIR --host slingerpotvast
    realdos_peers.py --list        every CASE, one a line

Each case boots one kernel in QEMU (realdos.py) with HOOKS.COM, a TSR on INT 1Ch and 2Fh,
resident (loaded high where there is upper memory), and the display at 50 lines so MEM's
whole answer stays on the screen. MEM /DEVICE and then MEM /F run to the console; Ctrl+S
typed behind each command holds MEM at its output (the kernel's ^S check, made on a
program's output with BREAK=ON), and QMP memsave with cpu-index 0 dumps the first megabyte and the HMA as
the CPU sees them (with JEMMEX the upper memory is paged there), before Ctrl+Q lets MEM
finish (one at a time: FreeDOS takes a first key without going on). On that dump slingerpotvast --json must give MEM's devices (header, attributes,
name or units, in chain order) and MEM's free blocks (segment, bytes, low or high; less
MEM's own program block, which MEM counts as free), and HOOKS.COM's "hooks" must hold 1C
and 2F; the --map of that dump passes tests/map_check.py and renders. MEM's answer comes
from the kit in this run; nothing of it is kept.
Without a kit (the kernel's, jemm, fdmem) a case says so in one line and counts as skipped.
"""
import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

import realdos as rd
from dos_suite import Failure, check
from realdos_memory import read_chain

MAP_CHECK = Path(__file__).resolve().parents[1] / "map_check.py"
HOOKS = "A:\\HOOKS.COM"
HOOKED = ("1C", "2F")
MEM = "A:\\MEM.EXE"
MEM_MCB_NAME = b"MEM"
VIDSET = "VIDSET.COM"
FIFTY_LINES = "VIDSET 8"
HOLD, GO_ON = "ctrl-s", "ctrl-q"
GO_ON_TRIES = 3              # FreeDOS takes the first key after ^S without going on
GO_ON_SECONDS = 2
DUMP_SIZE = rd.DUMP_SIZE
HOST_TIMEOUT = 60
JEMMEX_LINES = "DEVICE=A:\\JEMMEX.EXE\nDOS=HIGH,UMB\n"
JEMM386_LINES = "DEVICE=A:\\HIMEMX.EXE\nDEVICE=A:\\JEMM386.EXE\n"
BREAK_ON = "BREAK=ON\n"      # the kernels check for ^S on every call then, EDR-DOS on a program's output only then

# MEM /DEVICE: "  00d9:0048    8004   NUL         IO"; a block device "  0070:0612    08c2   A: - B:     IO".
DEVICE_LINE = re.compile(r"^\s+([0-9a-fA-F]{4}:[0-9a-fA-F]{4})\s+([0-9a-fA-F]{4})\s+(\S.*?)\s*$")
DRIVES = re.compile(r"^([A-Z]):(?: - ([A-Z]):)?")
# MEM /F: "  035f        144    (0K)" under "Free Conventional Memory:" or "Free Upper Memory:".
FREE_LINE = re.compile(r"^\s+([0-9a-fA-F]{4})\s+([\d,]+)\s+\(\s*\d+K\)\s*$")
UPPER_HEADING = "Free Upper Memory:"


@dataclass(frozen=True)
class Case:
    kernel: str
    drivers: str          # CONFIG.SYS lines for a memory manager, "" for none
    kits: tuple           # (kit, files) besides the kernel's and fdmem
    load_high: bool       # LH for HOOKS.COM
    list_of_lists: str    # where the kernel keeps it in this set-up

    def config(self, kernel):
        return kernel.config(before_shell=BREAK_ON + self.drivers)


JEMMEX = (("jemm", ("JEMMEX.EXE",)),)
CASES = {
    "freedos_plain": Case("freedos", "", (), False, "00D9:0026"),
    "freedos_jemmex": Case("freedos", JEMMEX_LINES, JEMMEX, True, "00D9:0026"),
    "edrdos_jemmex": Case("edrdos", JEMMEX_LINES, JEMMEX, True, "0124:0026"),
    "msdos_plain": Case("msdos", "", (), False, "0286:0026"),
    "msdos_jemm386": Case("msdos", JEMM386_LINES, (("jemm", ("JEMM386.EXE",)), ("freedos", ("HIMEMX.EXE",))),
                          False, "0286:0026"),
}


def kit_files(case):
    """{DOS name: host path} of everything the case needs beside the kernel, or None with
    the skip line printed."""
    files = {}
    for name, wanted in case.kits + (("fdmem", ("MEM.EXE",)),):
        kit = rd.find_kit(name, wanted)
        if kit is None:
            print(rd.missing_kit_line(name, wanted))
            return None
        files.update({f: kit / f for f in wanted})
    return files


def screen_lines(dos):
    shot = dos.screen()
    return [shot.text(r).rstrip(" \0") for r in range(1, len(shot.cells) // 160 + 1)]


def run_held(dos, command, dump):
    """command's answer as the screen shows it; dump: the memory while it was held."""
    echo = rd.PROMPT + command
    dos.type(command + "\r")
    dos.send_keys(HOLD)
    # Held: MEM is in memory and the screen stays as it is.
    dos.wait_for_screen(lambda shot: True, what="%s held by Ctrl+S" % command, settle=0.3)
    dos.qmp.command("memsave", val=0, size=DUMP_SIZE, filename=str(dump), **{"cpu-index": 0})
    # One Ctrl+Q at a time until MEM goes on, so none is left over for the prompt.
    for attempt in range(GO_ON_TRIES):
        dos.send_keys(GO_ON)
        try:
            dos.wait_for_prompt(timeout=GO_ON_SECONDS)
            break
        except TimeoutError:
            if attempt + 1 == GO_ON_TRIES:
                raise
    lines = screen_lines(dos)
    starts = [i for i, line in enumerate(lines) if line == echo]
    check(starts, "%s: its command line scrolled off the screen" % command)
    answer = lines[starts[-1] + 1:]
    while answer and answer[-1] in ("", rd.PROMPT):
        answer.pop()
    return answer


def held_mem(memory, command):
    """MEM's PSP in the dump: the owner of the block DOS named MEM."""
    chain = read_chain(memory)
    for block in chain.blocks:
        if block.owner == block.segment + 1 and block.name.split(b"\0")[0] == MEM_MCB_NAME:
            return block.owner, chain
    raise Failure("%s had ended before Ctrl+S held it: no MEM in the dump" % command)


def mem_devices(answer):
    """(header, attributes, name or unit count) of MEM /DEVICE's lines, in its order."""
    devices = []
    for line in answer:
        found = DEVICE_LINE.match(line)
        if not found:
            continue
        header, attributes, rest = found.groups()
        attributes = int(attributes, 16)
        if attributes & 0x8000:
            what = rest.split()[0]
        else:
            drives = DRIVES.match(rest)
            check(drives, "MEM /DEVICE: no drives in %r" % line)
            first, last = drives.group(1), drives.group(2) or drives.group(1)
            what = ord(last) - ord(first) + 1
        devices.append((header.upper(), attributes, what))
    return devices


def mem_free_blocks(answer):
    """(MCB segment, bytes, upper) of MEM /F's lines."""
    blocks, upper = [], False
    for line in answer:
        if line.strip() == UPPER_HEADING:
            upper = True
        found = FREE_LINE.match(line)
        if found:
            blocks.append((int(found.group(1), 16), int(found.group(2).replace(",", "")), upper))
    return blocks


def report(host, dump):
    done = subprocess.run([host, "--json", "--image", str(dump)], capture_output=True, text=True, timeout=HOST_TIMEOUT)
    check(done.returncode == 0, "--json ended %d: %s" % (done.returncode, done.stderr))
    return json.loads(done.stdout)


def our_devices(found):
    return [(d["header"], int(d["attributes"], 16), d["name"]["text"].rstrip() if d["kind"] == "character" else d["units"])
            for d in found["devices"]]


def run(case, kernel, kit, files, host, tools, folder):
    files = dict(files)
    files["HOOKS.COM"] = Path(tools) / "HOOKS.COM"
    files[VIDSET] = Path(tools) / VIDSET
    autoexec = "@ECHO OFF\n" + kernel.autoexec_head + ("LH " if case.load_high else "") + HOOKS + "\n"
    with rd.Machine(kernel, kit, files, case.config(kernel), autoexec) as dos:
        dos.wait_for_prompt()
        dos.command(FIFTY_LINES)
        devices_dump, free_dump = folder / "devices.bin", folder / "free.bin"
        devices_answer = run_held(dos, "MEM /DEVICE", devices_dump)
        free_answer = run_held(dos, "MEM /F", free_dump)

    held_mem(devices_dump.read_bytes(), "MEM /DEVICE")
    found = report(host, devices_dump)
    check(found["listOfLists"]["address"] == case.list_of_lists,
          "list of lists at %s, not %s" % (found["listOfLists"]["address"], case.list_of_lists))
    theirs, devices = mem_devices(devices_answer), our_devices(found)
    check(theirs, "no devices in MEM /DEVICE's answer:\n" + "\n".join(devices_answer))
    check(devices == theirs, "devices differ from MEM /DEVICE's\n  ours:  %s\n  MEM's: %s" % (devices, theirs))

    memory = free_dump.read_bytes()
    mem_psp, chain = held_mem(memory, "MEM /F")
    own = {b.segment for b in chain.blocks if b.owner == mem_psp}
    found = report(host, free_dump)
    theirs = [b for b in mem_free_blocks(free_answer) if b[0] not in own]
    ours = [(int(b["mcb"], 16), b["bytes"], b["upper"]) for b in found["memory"]["freeBlocks"]]
    check(theirs, "no free blocks in MEM /F's answer:\n" + "\n".join(free_answer))
    check(ours == theirs, "free blocks differ from MEM /F's (its own block %s left out)\n  ours:  %s\n  MEM's: %s"
          % (sorted("%04X" % s for s in own), ours, theirs))

    hooks = [p for p in found["programs"] if p["name"]["text"] == HOOKS]
    check(hooks, "HOOKS.COM not among the programs: %s" % [p["name"]["text"] for p in found["programs"]])
    check(set(HOOKED) <= set(hooks[0]["hooks"]), "HOOKS.COM hooks %s, not %s" % (hooks[0]["hooks"], HOOKED))

    # The map of the same dump: what tests/map_check.py asks of it, and a renderer takes it.
    svg, report_file = folder / "map.svg", folder / "report.json"
    done = subprocess.run([host, "--json", "--map", str(svg), "--image", str(free_dump)], capture_output=True,
                          timeout=HOST_TIMEOUT)
    check(done.returncode == 0, "--map ended %d: %s" % (done.returncode, done.stderr.decode(errors="replace")))
    report_file.write_bytes(done.stdout)
    checked = subprocess.run([sys.executable, str(MAP_CHECK), str(svg), str(report_file)], capture_output=True, text=True,
                             timeout=HOST_TIMEOUT)
    check(checked.returncode == 0, "the map: " + checked.stdout + checked.stderr)
    if shutil.which("rsvg-convert"):
        rendered = subprocess.run(["rsvg-convert", "-o", str(folder / "map.png"), str(svg)], capture_output=True,
                                  text=True, timeout=HOST_TIMEOUT)
        check(rendered.returncode == 0 and rendered.stderr == "", "rsvg-convert: " + rendered.stderr)

    upper = found["memory"]["upper"]
    print("%s: devices as MEM /DEVICE: %s" % (case.kernel, ", ".join(
        "%s %s" % (name if isinstance(name, str) else "%d units" % name, header) for header, _, name in devices)))
    print("  free as MEM /F: %s; BIOS %s KB, chain top %s; HOOKS.COM at PSP %s hooks %s"
          % (", ".join("%04X %d%s" % (s, n, " (upper)" if u else "") for s, n, u in ours),
             found["memory"]["biosConventionalKB"], found["memory"]["chainTop"], hooks[0]["psp"],
             " ".join(hooks[0]["hooks"])))
    if upper:
        print("  upper memory: %d bytes free, the largest block %d" % (upper["freeBytes"], upper["largestFreeBytes"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?", choices=sorted(CASES))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--tools")
    parser.add_argument("--host")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if not (args.case and args.tools and args.host):
        parser.error("CASE, --tools and --host are needed")
    case = CASES[args.case]
    kernel = rd.KERNELS[case.kernel]
    kit, _, stop = rd.ready(kernel, args.tools, False)
    if stop is not None:
        return stop
    files = kit_files(case)
    if files is None:
        return rd.SKIP_RETURN_CODE
    with tempfile.TemporaryDirectory(prefix="slinger-peers-") as folder:
        try:
            run(case, kernel, kit, files, args.host, args.tools, Path(folder))
        except (Failure, TimeoutError, rd.QmpError, subprocess.SubprocessError, ValueError) as failure:
            print("FAIL peers %s: %s" % (args.case, failure))
            return 1
    print("ok peers %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
