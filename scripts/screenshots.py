#!/usr/bin/env python3
"""Screenshots of SLINGER.COM on FreeDOS for the README, made again with:

    scripts/screenshots.py [BUILD_DIR]     (default: build; writes doc/screenshots/*.png)

Boots FreeDOS in QEMU with upper memory and a few resident programs, some of them
loaded high, runs SLINGER.COM and takes QMP screendumps (PPM) of the start screen,
the overview, a detail screen and help; pnmtopng (netpbm) turns them into PNGs.
The FreeDOS files come from $SLINGER_FREEDOS or ../shared/freedos, as for the tests.
"""
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "dos"))
import freedos as fd  # noqa: E402

OUT = ROOT / "doc" / "screenshots"
# Copies of the tests' resident program under plausible names; the last two loaded high.
PROGRAMS = {"DRIVERS\\MUIS.COM": "TSR.COM", "UTILS\\KLOK.COM": "TSR.COM",
            "DRIVERS\\TOETSEN.COM": "TSR.COM", "UTILS\\SPOOL.COM": "UPPER.COM"}
AUTOEXEC = """\
@ECHO OFF
SET PATH=A:\\UTILS;A:\\DRIVERS
SET TEMP=A:\\TEMP
SET PROMPT=$P$G
A:\\DRIVERS\\MUIS.COM /Q
A:\\UTILS\\SPOOL.COM
LH A:\\DRIVERS\\TOETSEN.COM /NL /ID:143
LH A:\\UTILS\\KLOK.COM 24U
"""
DETAIL_KEY = "d"   # TOETSEN.COM, loaded high: its row once the walk reaches the upper blocks
SHOTS = [  # file, key that leads there, text the screen must show
    ("start", None, "Druk op een willekeurige toets"),
    ("overview", "spc", "toepassingsprogramma's"),
    ("detail", DETAIL_KEY, "A:\\DRIVERS\\TOETSEN.COM"),
    ("help", "f1", None),
]


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build")
    kit = fd.find_kit(ROOT)
    if kit is None:
        sys.exit(fd.SKIP_MESSAGE)
    tools = build / "tests" / "dos" / "tools"
    files = {path: tools / tool for path, tool in PROGRAMS.items()}
    files["SLINGER.COM"] = build / "SLINGER.COM"
    OUT.mkdir(parents=True, exist_ok=True)
    with fd.FreeDos(kit, files, fd.UPPER_CONFIG, AUTOEXEC) as dos:
        dos.wait_for_prompt()
        dos.type("SLINGER\r")
        previous = None
        for name, key, text in SHOTS:
            if key:
                dos.send_keys(key)
            shot = dos.wait_for_screen(
                lambda s: s.cursor_hidden and s.cells != previous and
                (text is None or any(text in s.text(r) for r in range(1, 26))),
                what="the %s screen" % name)
            previous = shot.cells
            ppm = dos.folder / (name + ".ppm")
            dos.screendump(ppm)
            png = OUT / (name + ".png")
            with open(png, "wb") as out:
                subprocess.run(["pnmtopng", "-compression", "9", str(ppm)], stdout=out, check=True)
            print("%s: %d bytes" % (png.relative_to(ROOT), png.stat().st_size))
        dos.send_keys("esc", "esc")


if __name__ == "__main__":
    main()
