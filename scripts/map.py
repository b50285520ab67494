#!/usr/bin/env python3
"""The README's map of the first megabyte, made again with:

    scripts/map.py [BUILD_DIR]      (default: build; writes doc/screenshots/freedos-map.svg and .png)

Boots FreeDOS in QEMU with JEMMEX (XMS, EMS with a page frame, upper memory mapped by
paging) and a few resident programs, some loaded high, takes a dump of the first
megabyte and the HMA as the CPU sees them (QMP memsave, cpu-index 0) at the prompt, and
draws it with slingerpotvast --map; rsvg-convert (librsvg2-bin) makes the PNG. The dump
itself is thrown away. The kernel and JEMMEX come from their kits, as for the tests
(tests/dos/realdos.py).
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import realdos as rd  # noqa: E402

sys.path.insert(0, str(ROOT / "scripts"))
import screenshots  # noqa: E402

OUT = ROOT / "doc" / "screenshots"
NAME = "freedos-map"
DUMP = "freedos-jemmex.bin"     # the name the map's title gives
JEMMEX = ("JEMMEX.EXE",)
# The screenshots' resident programs (SPOOL has blocks low and high, the last two are
# loaded high), with KLOK hooking vectors so the map's titles show some.
PROGRAMS = {**screenshots.PROGRAMS, "UTILS\\KLOK.COM": "HOOKS.COM"}
AUTOEXEC = "@ECHO OFF\n" + screenshots.AUTOEXEC
DRIVERS = "DEVICE=A:\\JEMMEX.EXE\nDOS=HIGH,UMB\n"


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
    kernel = rd.KERNELS["freedos"]
    kit = rd.find_kit(kernel.name)
    jemm = rd.find_kit("jemm", JEMMEX)
    if kit is None or jemm is None:
        sys.exit(rd.missing_kit_line(kernel.name) if kit is None else rd.missing_kit_line("jemm", JEMMEX))
    if not shutil.which("rsvg-convert"):
        sys.exit("rsvg-convert not installed (Debian: librsvg2-bin)")
    tools = build / "tests" / "dos" / "tools"
    files = {path: tools / tool for path, tool in PROGRAMS.items()}
    files["JEMMEX.EXE"] = jemm / "JEMMEX.EXE"
    OUT.mkdir(parents=True, exist_ok=True)
    svg, png = OUT / (NAME + ".svg"), OUT / (NAME + ".png")
    with tempfile.TemporaryDirectory(prefix="slinger-map-") as folder:
        dump = Path(folder) / DUMP
        with rd.Machine(kernel, kit, files, kernel.config(before_shell=DRIVERS), AUTOEXEC) as dos:
            dos.wait_for_prompt()
            dos.qmp.command("memsave", val=0, size=rd.DUMP_SIZE, filename=str(dump), **{"cpu-index": 0})
        subprocess.run([str(build / "slingerpotvast"), "--image", DUMP, "--map", str(svg)], cwd=folder, check=True)
    done = subprocess.run(["rsvg-convert", "-o", str(png), str(svg)], capture_output=True, text=True)
    if done.returncode != 0 or done.stderr:
        sys.exit("rsvg-convert: %s" % done.stderr)
    print("wrote %s and %s" % (svg.relative_to(ROOT), png.relative_to(ROOT)))


if __name__ == "__main__":
    main()
