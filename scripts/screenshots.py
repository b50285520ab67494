#!/usr/bin/env python3
"""Screenshots of SLINGER.COM on a real DOS kernel for the README, made again with:

    scripts/screenshots.py [BUILD_DIR [KERNEL]]
        (default: build and freedos; writes doc/screenshots/KERNEL-*.png)

Boots the kernel in QEMU with upper memory (where it has any) and a few resident
programs, some of them loaded high, runs SLINGER.COM and takes QMP screendumps (PPM)
of the start screen, the overview, a detail screen and help; pnmtopng (netpbm) turns
them into PNGs. The kernel comes from its kit, as for the tests (tests/dos/realdos.py).
"""
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import realdos as rd  # noqa: E402

OUT = ROOT / "doc" / "screenshots"
# Copies of the tests' resident program under plausible names; the last two loaded high.
PROGRAMS = {"DRIVERS\\MUIS.COM": "TSR.COM", "UTILS\\KLOK.COM": "TSR.COM",
            "DRIVERS\\TOETSEN.COM": "TSR.COM", "UTILS\\SPOOL.COM": "UPPER.COM"}
AUTOEXEC = """\
SET PATH=A:\\UTILS;A:\\DRIVERS
SET TEMP=A:\\TEMP
SET PROMPT=$P$G
A:\\DRIVERS\\MUIS.COM /Q
A:\\UTILS\\SPOOL.COM
LH A:\\DRIVERS\\TOETSEN.COM /NL /ID:143
LH A:\\UTILS\\KLOK.COM 24U
"""
DETAILED = "A:\\DRIVERS\\TOETSEN.COM"   # loaded high where the kernel has upper memory
SHOTS = [  # file, key that leads there, text the screen must show
    ("start", None, "Druk op een willekeurige toets"),
    ("overview", "spc", "toepassingsprogramma's"),
    ("detail", DETAILED, DETAILED),
    ("help", "f1", None),
]


def letter_shown(overview, name):
    """The key of the overview's row for program name."""
    for row in overview.screen_text():
        if row.rstrip().endswith("bytes") and (" %s " % name) in row:
            return row.split(".")[0].strip().lower()
    sys.exit("%s not on the overview" % name)


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build")
    kernel = rd.KERNELS[sys.argv[2] if len(sys.argv) > 2 else "freedos"]
    kit = rd.find_kit(kernel.name)
    if kit is None:
        sys.exit(rd.missing_kit_line(kernel.name))
    tools = build / "tests" / "dos" / "tools"
    files = {path: tools / tool for path, tool in PROGRAMS.items()}
    files["SLINGER.COM"] = build / "SLINGER.COM"
    autoexec = AUTOEXEC
    if kernel.has_upper_memory:
        drivers, skip = rd.upper_files(kernel, tools)
        if skip:
            sys.exit(skip)
        files.update(drivers)
    else:
        autoexec = autoexec.replace("LH ", "")
    OUT.mkdir(parents=True, exist_ok=True)
    config = kernel.config(upper=kernel.has_upper_memory)
    with rd.Machine(kernel, kit, files, config, "@ECHO OFF\n" + kernel.autoexec_head + autoexec) as dos:
        dos.wait_for_prompt()
        dos.type("SLINGER\r")
        previous = None
        for name, key, text in SHOTS:
            if key == DETAILED:
                key = letter_shown(dos.screen(), DETAILED)
            if key:
                dos.send_keys(key)
            shot = dos.wait_for_screen(
                lambda s: s.cursor_hidden and s.cells != previous and
                (text is None or any(text in s.text(r) for r in range(1, 26))),
                what="the %s screen" % name)
            previous = shot.cells
            ppm = dos.folder / (name + ".ppm")
            dos.screendump(ppm)
            png = OUT / ("%s-%s.png" % (kernel.name, name))
            with open(png, "wb") as out:
                subprocess.run(["pnmtopng", "-compression", "9", str(ppm)], stdout=out, check=True)
            print("%s: %d bytes" % (png.relative_to(ROOT), png.stat().st_size))
        dos.send_keys("esc", "esc")


if __name__ == "__main__":
    main()
