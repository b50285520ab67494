"""Running DOS programs in a headless DOSBox, and reading what the robot recorded."""
import os
import shutil
import struct
import subprocess
import tempfile
from dataclasses import dataclass, field

MACHINES = {"colour": "svga_s3", "mono": "hercules", "vga": "vgaonly", "ega": "ega"}

CONFIG = """\
[sdl]
output=surface
[dosbox]
machine={machine}
memsize=16
[render]
frameskip=0
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=true
[dos]
xms=true
ems=true
umb=true
keyboardlayout=auto
[autoexec]
@echo off
mount c "{drive}"
c:
{commands}
exit
"""

# Robot script steps (see robot.asm).
STEP_KEY, STEP_SNAP, STEP_CLOCK, STEP_AHEAD, STEP_FIRST_POLL, STEP_KEY_NOW, STEP_TONE = 1, 2, 3, 4, 5, 6, 7
STEP_REPEAT = 8

MAX_TONES = 16
TONE_SIZE = 8
HEADER_SIZE = 4 + 2 * 4 + 4
RELEASE_SIZE = 8
SNAP_SIZE = 4006
PIT_HZ = 1193182


def key(char=None, scan=0):
    """A key word as INT 16h gives it: scan code high, character low."""
    code = ord(char) if isinstance(char, str) else (char or 0)
    return scan << 8 | code


# Scan codes of the keys the tests type.
SCAN = {"esc": 0x01, "f1": 0x3B, "f2": 0x3C, "enter": 0x1C, "1": 0x02, "space": 0x39}
for _i, _c in enumerate("qwertyuiop"):
    SCAN[_c] = 0x10 + _i
for _i, _c in enumerate("asdfghjkl"):
    SCAN[_c] = 0x1E + _i
for _i, _c in enumerate("zxcvbnm"):
    SCAN[_c] = 0x2C + _i

ESC = key(27, SCAN["esc"])
F1 = key(0, SCAN["f1"])


def letter(ch):
    return key(ch, SCAN[ch.lower()])


@dataclass
class Snapshot:
    mode: int
    cursor_row: int      # 0-based, as the BIOS keeps it
    cursor_column: int
    cursor_shape: int
    cells: bytes         # 4000 bytes: character, attribute

    def char(self, row, column):  # 1-based
        return self.cells[((row - 1) * 80 + column - 1) * 2]

    def attribute(self, row, column):
        return self.cells[((row - 1) * 80 + column - 1) * 2 + 1]

    def row_bytes(self, row):
        start = (row - 1) * 160
        return bytes(self.cells[start:start + 160:2])

    def text(self, row):
        return cp437_text(self.row_bytes(row))

    def screen_text(self):
        """25 rows of glyphs, trailing blanks (and NULs) dropped, as the host prints them."""
        return [cp437_text(self.row_bytes(r).rstrip(b" \0")) for r in range(1, 26)]

    def attribute_rows(self):
        return ["".join("%02X" % self.attribute(r, c) for c in range(1, 81)) for r in range(1, 26)]

    @property
    def cursor_hidden(self):
        return bool(self.cursor_shape & 0x2000)


@dataclass
class Tone:
    start_tick: int
    ticks: int
    highest_count: int

    @property
    def hertz(self):
        # The counter of a square wave runs from the divisor down to 0.
        return PIT_HZ / self.highest_count if self.highest_count else 0


@dataclass
class RobotLog:
    steps_done: int
    key_calls: int
    ticks: int
    release_tick: int = 0        # the key after a held one went in
    release_read_tick: int = 0   # and was taken by the program (0: never)
    tones: list = field(default_factory=list)
    snapshots: list = field(default_factory=list)


@dataclass
class MachineState:
    vectors: tuple
    mode: int
    cursor_shape: int
    rows: int = 25
    character_height: int = 0


# The glyphs of code page 437, so DOSBox pages compare with the host's UTF-8 screens.
_LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def cp437_glyph(byte):
    if byte < 32:
        return _LOW_GLYPHS[byte]
    if byte == 127:
        return "⌂"
    return bytes([byte]).decode("cp437")


def cp437_text(data):
    return "".join(cp437_glyph(b) for b in data)


def held_key(key_word, repeats, then):
    """Steps of a key held down for repeats typematic repeats, then the key pressed after it."""
    return [(STEP_REPEAT | repeats << 8, key_word), (STEP_KEY, then)]


def script_bytes(steps):
    out = bytearray()
    for kind, value in steps:
        out += struct.pack("<HH", kind, value)
    return bytes(out)


def parse_robot(data):
    if data[:4] != b"RBOT":
        raise ValueError("not a robot log")
    snaps, tone_count, steps_done, key_calls, ticks = struct.unpack_from("<HHHHI", data, 4)
    tones = []
    for i in range(min(tone_count, MAX_TONES)):
        start, length, highest = struct.unpack_from("<IHH", data, HEADER_SIZE + i * TONE_SIZE)
        tones.append(Tone(start, length, highest))
    release_tick, release_read_tick = struct.unpack_from("<II", data, HEADER_SIZE + MAX_TONES * TONE_SIZE)
    snapshots = []
    base = HEADER_SIZE + MAX_TONES * TONE_SIZE + RELEASE_SIZE
    for i in range(snaps):
        at = base + i * SNAP_SIZE
        mode, position, shape = struct.unpack_from("<HHH", data, at)
        snapshots.append(Snapshot(mode & 0xFF, position >> 8, position & 0xFF, shape,
                                  bytes(data[at + 6:at + SNAP_SIZE])))
    return RobotLog(steps_done, key_calls, ticks, release_tick, release_read_tick, tones, snapshots)


def parse_state(data):
    vectors = struct.unpack_from("<8H", data, 0)
    mode = data[16]
    shape = struct.unpack_from("<H", data, 17)[0]
    rows = data[19] + 1 if len(data) > 20 else 25
    height = data[20] if len(data) > 20 else 0
    if len(data) >= 25:
        vectors += struct.unpack_from("<2H", data, 21)   # INT 1Bh
    return MachineState(tuple(vectors), mode, shape, rows, height)


class DosboxRun:
    """One DOSBox session on a fresh C: holding the given files."""

    def __init__(self, adapter, tools_dir, files=None, timeout=120):
        self.adapter = adapter
        self.tools_dir = tools_dir
        self.files = dict(files or {})
        self.timeout = timeout
        self.drive = tempfile.mkdtemp(prefix="slinger-dos-")
        self.output = ""

    def add_file(self, dos_path, source=None, data=None):
        target = os.path.join(self.drive, *dos_path.split("\\"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if data is not None:
            with open(target, "wb") as f:
                f.write(data)
        else:
            shutil.copyfile(source, target)

    def tool(self, name):
        return os.path.join(self.tools_dir, name)

    def run(self, commands):
        conf = os.path.join(self.drive, "..", os.path.basename(self.drive) + ".conf")
        with open(conf, "w") as f:
            f.write(CONFIG.format(machine=MACHINES[self.adapter], drive=self.drive,
                                  commands="\n".join(commands)))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   HOME=self.drive + ".home")
        os.makedirs(env["HOME"], exist_ok=True)
        try:
            done = subprocess.run(["dosbox", "-conf", conf], env=env, capture_output=True,
                                  text=True, timeout=self.timeout)
            self.output = done.stdout + done.stderr
        finally:
            os.unlink(conf)
            shutil.rmtree(env["HOME"], ignore_errors=True)

    def read(self, dos_name):
        path = os.path.join(self.drive, dos_name)
        if not os.path.exists(path):
            # DOSBox writes file names in upper case.
            path = os.path.join(self.drive, dos_name.upper())
        with open(path, "rb") as f:
            return f.read()

    def exists(self, dos_name):
        return os.path.exists(os.path.join(self.drive, dos_name.upper()))

    def cleanup(self):
        shutil.rmtree(self.drive, ignore_errors=True)
