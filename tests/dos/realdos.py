"""FreeDOS (kernel + FreeCOM) booted headless in QEMU and driven through QMP.

    kit = find_kit()                      # None: print SKIP_MESSAGE and skip
    with FreeDos(kit, {"SLINGER.COM": path}, autoexec="@ECHO OFF\\n") as dos:
        dos.wait_for_prompt()
        before = dos.dump()
        dos.type("SLINGER\\r")
        shot = dos.wait_for_screen(lambda s: "Versie 1" in s.text(13), what="the start screen")
        dos.send_keys("esc")

The floppy is built with mtools from the kit's files and the given ones, and
booted with snapshot=on, so parallel runs share nothing and DOS's writes vanish.
Screens come from pmemsave of the text page and the BIOS data area, in the
shape of the DOSBox harness's Snapshot, so the same checks serve both.
"""
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
from pathlib import Path

from dosbox import Snapshot

KIT_VARIABLE = "SLINGER_FREEDOS"
SKIP_MESSAGE = ("skipped: no FreeDOS files (bin/KERNEL.SYS, bin/COMMAND.COM); get the FreeDOS "
                "kernel and FreeCOM from the FreeDOS project and set %s to their folder" % KIT_VARIABLE)
SKIP_RETURN_CODE = 77
KIT_FILES = ("bin/KERNEL.SYS", "bin/COMMAND.COM", "bin/fat12com.bin")

PLAIN_CONFIG = """\
FILES=20
BUFFERS=10
SHELL=A:\\COMMAND.COM A:\\ /E:512 /P=A:\\AUTOEXEC.BAT
"""
# DOS in the HMA, upper memory blocks from CC00h to E7FFh (QEMU's shadow RAM made writable).
UPPER_CONFIG = """\
DOS=HIGH,UMB
DEVICE=A:\\PAMRW.SYS
DEVICE=A:\\UMBM.EXE /I=CC00-E7FF
DEVICEHIGH=A:\\HIMEMX.EXE
""" + PLAIN_CONFIG
UPPER_FILES = {"PAMRW.SYS": "tools/PAMRW.SYS", "UMBM.EXE": "bin/UMBM.EXE", "HIMEMX.EXE": "bin/HIMEMX.EXE"}

PROMPT = "A:\\>"
BOOT_SECTOR_KEEP = (3, 62)      # mtools' BPB stays; the rest is FreeDOS's boot code
DUMP_SIZE = 0x110000            # conventional memory, upper memory and the HMA
BIOS_DATA = 0x400
BIOS_DATA_SIZE = 0x100
VIDEO_MODE, CURSOR_POSITION, CURSOR_SHAPE = 0x49, 0x50, 0x60
LAST_ROW = 0x84                 # EGA/VGA BIOS: rows on the screen less one
STANDARD_ROWS, MOST_ROWS = 25, 60
MONO_MODE = 7
TEXT_PAGES = {MONO_MODE: 0xB0000}
COLOUR_PAGE = 0xB8000
PAGE_BYTES = 4000
KEY_HOLD_MS = 15
KEY_POLL_SECONDS = 0.003
KEYBOARD_TAIL = 0x41C           # BIOS keyboard buffer: where the next key goes
UNBUFFERED_KEYS = {"ctrl-pause"}  # the BIOS flushes its buffer for Ctrl+Break
POLL_SECONDS = 0.02
SETTLE_SECONDS = 0.08
DEFAULT_TIMEOUT = 30

# Characters to QEMU key codes on the US layout FreeDOS uses without KEYB.
_PLAIN = {" ": "spc", "\r": "ret", "\n": "ret", "\\": "backslash", "/": "slash", ".": "dot",
          ",": "comma", "-": "minus", "=": "equal", ";": "semicolon", "'": "apostrophe",
          "[": "bracket_left", "]": "bracket_right", "`": "grave_accent", "\t": "tab", "\b": "backspace"}
_SHIFTED = {":": "semicolon", "_": "minus", "+": "equal", ">": "dot", "<": "comma", "?": "slash",
            '"': "apostrophe", "|": "backslash", "!": "1", "@": "2", "#": "3", "$": "4", "%": "5",
            "^": "6", "&": "7", "*": "8", "(": "9", ")": "0", "{": "bracket_left", "}": "bracket_right"}


def key_for(char):
    """The QEMU key combination ("shift-a", "spc", ...) that types one character."""
    if char.isascii() and char.isalnum():
        return "shift-" + char.lower() if char.isupper() else char
    if char in _PLAIN:
        return _PLAIN[char]
    if char in _SHIFTED:
        return "shift-" + _SHIFTED[char]
    raise ValueError("no key for %r" % char)


def find_kit(source_dir=None):
    """The folder with the FreeDOS files: $SLINGER_FREEDOS, then ../shared/freedos beside the checkout."""
    source = Path(source_dir) if source_dir else Path(__file__).resolve().parents[2]
    candidates = [os.environ.get(KIT_VARIABLE), source.parent / "shared" / "freedos"]
    for candidate in candidates:
        if candidate and all((Path(candidate) / f).is_file() for f in KIT_FILES):
            return Path(candidate)
    return None


def make_floppy(image, kit, files, config_sys, autoexec):
    """A 1.44 MB FAT12 floppy that boots the FreeDOS kernel; files maps DOS paths to host paths or bytes."""
    kit = Path(kit)
    subprocess.run(["mformat", "-C", "-i", image, "-f", "1440", "-v", "FREEDOS", "::"], check=True)
    boot = (kit / "bin/fat12com.bin").read_bytes()
    with open(image, "r+b") as f:
        sector = bytearray(f.read(512))
        sector[:BOOT_SECTOR_KEEP[0]] = boot[:BOOT_SECTOR_KEEP[0]]
        sector[BOOT_SECTOR_KEEP[1]:] = boot[BOOT_SECTOR_KEEP[1]:512]
        f.seek(0)
        f.write(sector)
    staging = Path(tempfile.mkdtemp(prefix="slinger-floppy-"))
    try:
        contents = {"KERNEL.SYS": kit / "bin/KERNEL.SYS", "COMMAND.COM": kit / "bin/COMMAND.COM",
                    "CONFIG.SYS": config_sys.replace("\n", "\r\n").encode("ascii"),
                    "AUTOEXEC.BAT": autoexec.replace("\n", "\r\n").encode("ascii")}
        if "UMB" in config_sys.upper():
            contents.update({name: kit / path for name, path in UPPER_FILES.items()})
        contents.update(files)
        made = set()
        for dos_path in sorted(contents):    # KERNEL.SYS is not first, and need not be
            parts = dos_path.split("\\")
            for depth in range(1, len(parts)):
                folder = "\\".join(parts[:depth])
                if folder not in made:
                    subprocess.run(["mmd", "-i", image, "::" + folder.replace("\\", "/")], check=True)
                    made.add(folder)
            source = contents[dos_path]
            if isinstance(source, (bytes, bytearray)):
                local = staging / ("f%d" % len(list(staging.iterdir())))
                local.write_bytes(source)
                source = local
            subprocess.run(["mcopy", "-i", image, str(source), "::" + dos_path.replace("\\", "/")],
                           check=True)
    finally:
        shutil.rmtree(staging, ignore_errors=True)


def at_prompt(shot):
    """The cursor just behind A:\\> on an otherwise empty line, and shown."""
    line = shot.text(shot.cursor_row + 1).rstrip(" \0")
    return line == PROMPT and shot.cursor_column == len(PROMPT) and not shot.cursor_hidden


class QmpError(RuntimeError):
    pass


class Qmp:
    """A minimal QMP client: one command at a time, events skipped."""

    def __init__(self, path, timeout, process):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.sock.close()
                if process.poll() is not None:
                    raise QmpError("QEMU ended at start: %s" % process.stdout.read().decode(errors="replace"))
                if time.monotonic() > deadline:
                    raise QmpError("no QMP socket from QEMU within %d s" % timeout)
                time.sleep(0.01)
        self.sock.settimeout(timeout)
        self.reader = self.sock.makefile("rb")
        self._read()                      # the greeting
        self.command("qmp_capabilities")

    def _read(self):
        while True:
            line = self.reader.readline()
            if not line:
                raise QmpError("QEMU closed the QMP socket")
            reply = json.loads(line)
            if "event" not in reply:
                return reply

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        reply = self._read()
        if "error" in reply:
            raise QmpError("%s: %s" % (name, reply["error"].get("desc")))
        return reply.get("return")

    def close(self):
        self.reader.close()
        self.sock.close()


class FreeDos:
    """One FreeDOS machine in QEMU: 486, 16 MB, a VGA, the floppy built from files."""

    def __init__(self, kit, files=None, config_sys=PLAIN_CONFIG, autoexec="", timeout=DEFAULT_TIMEOUT):
        self.kit = Path(kit)
        self.files = dict(files or {})
        self.config_sys = config_sys
        self.autoexec = autoexec
        self.timeout = timeout
        self.folder = None
        self.process = None
        self.qmp = None

    # ---- the machine ----
    def start(self):
        self.folder = Path(tempfile.mkdtemp(prefix="slinger-freedos-"))
        image = str(self.folder / "fd.img")
        make_floppy(image, self.kit, self.files, self.config_sys, self.autoexec)
        sock = str(self.folder / "qmp.sock")
        self.process = subprocess.Popen(
            ["qemu-system-i386", "-M", "pc", "-accel", "tcg", "-cpu", "486", "-m", "16",
             "-drive", "file=%s,if=floppy,format=raw,snapshot=on" % image, "-boot", "a",
             "-display", "none", "-nodefaults", "-vga", "std",
             "-qmp", "unix:%s,server=on,wait=off" % sock],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            self.qmp = Qmp(sock, self.timeout, self.process)
        except Exception:
            self.quit()
            raise
        return self

    def quit(self):
        if self.qmp:
            try:
                self.qmp.command("quit")
            except (OSError, QmpError):
                pass
            self.qmp.close()
            self.qmp = None
        if self.process:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process.stdout.close()
            self.process = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.quit()

    # ---- memory ----
    def read(self, address, size):
        """size bytes of guest physical memory from address."""
        target = self.folder / "mem.bin"
        self.qmp.command("pmemsave", val=address, size=size, filename=str(target))
        data = target.read_bytes()
        if len(data) != size:
            raise QmpError("pmemsave gave %d bytes of %d" % (len(data), size))
        return data

    def dump(self):
        """0 to 10FFFFh: the image slingerpotvast --image reads."""
        return self.read(0, DUMP_SIZE)

    def save_dump(self, path):
        self.qmp.command("pmemsave", val=0, size=DUMP_SIZE, filename=str(Path(path).resolve()))

    def vectors(self, numbers=range(256), memory=None):
        """{number: (segment, offset)} from the interrupt table (of memory when given)."""
        table = memory[:1024] if memory is not None else self.read(0, 1024)
        return {n: struct.unpack_from("<HH", table, n * 4)[::-1] for n in numbers}

    # ---- screen ----
    def screen(self):
        """The text page with mode and cursor as the BIOS keeps them; past row 25 too
        in a 43- or 50-line mode (its cells beyond the first 4000 bytes)."""
        bios = self.read(BIOS_DATA, BIOS_DATA_SIZE)
        mode = bios[VIDEO_MODE]
        column, row = bios[CURSOR_POSITION], bios[CURSOR_POSITION + 1]
        shape = struct.unpack_from("<H", bios, CURSOR_SHAPE)[0]
        rows = min(max(bios[LAST_ROW] + 1, STANDARD_ROWS), MOST_ROWS)
        cells = self.read(TEXT_PAGES.get(mode, COLOUR_PAGE), PAGE_BYTES * rows // STANDARD_ROWS)
        return Snapshot(mode, row, column, shape, cells)

    def cursor(self):
        """(row, column), 0-based, and the video mode."""
        shot = self.screen()
        return (shot.cursor_row, shot.cursor_column), shot.mode

    def wait_for_screen(self, predicate, timeout=None, what="the expected screen", settle=SETTLE_SECONDS):
        """The first screen that satisfies predicate and stays the same for settle seconds."""
        deadline = time.monotonic() + (timeout or self.timeout)
        last = None
        while True:
            shot = self.screen()
            if predicate(shot):
                time.sleep(settle)
                again = self.screen()
                if again.cells == shot.cells and predicate(again):
                    return again
                continue
            last = shot
            if time.monotonic() > deadline:
                raise TimeoutError("timed out waiting for %s; the screen:\n%s"
                                   % (what, "\n".join("|" + r for r in last.screen_text())))
            time.sleep(POLL_SECONDS)

    def wait_for_prompt(self, timeout=None):
        """COMMAND.COM waiting at A:\\> with nothing typed yet."""
        return self.wait_for_screen(at_prompt, timeout, "the DOS prompt")

    def command(self, line, timeout=None):
        """Type a command at the prompt and wait until it has run and the prompt is back."""
        echoed = PROMPT + line

        def done(shot):
            rows = [r for r in range(len(shot.cells) // 160) if shot.text(r + 1).rstrip(" \0") == echoed]
            return bool(rows) and shot.cursor_row > rows[-1] and at_prompt(shot)
        self.type(line + "\r")
        return self.wait_for_screen(done, timeout, "%s to run" % line)

    def screendump(self, path):
        """A PPM of what the display shows."""
        self.qmp.command("screendump", filename=str(Path(path).resolve()))

    # ---- keyboard ----
    def send_keys(self, *combos, hold_ms=KEY_HOLD_MS):
        """Press key combinations one after the other: "esc", "f1", "ctrl-pause", "shift-a".

        Each key is sent once the BIOS has stored the one before in its buffer: the
        keyboard controller's queue holds a few keys only, and a guest starved of CPU
        on a loaded host would otherwise lose some."""
        for combo in combos:
            tail = self._keyboard_tail()
            keys = [{"type": "qcode", "data": k} for k in combo.split("-")]
            self.qmp.command("send-key", keys=keys, **{"hold-time": hold_ms})
            if combo not in UNBUFFERED_KEYS:
                self._wait(lambda: self._keyboard_tail() != tail, "the BIOS to take key %s" % combo)

    def _keyboard_tail(self):
        return struct.unpack("<H", self.read(KEYBOARD_TAIL, 2))[0]

    def _wait(self, condition, what):
        deadline = time.monotonic() + self.timeout
        while not condition():
            if time.monotonic() > deadline:
                raise TimeoutError("timed out waiting for %s" % what)
            time.sleep(KEY_POLL_SECONDS)

    def type(self, text):
        """Type text; "\\r" is Enter."""
        self.send_keys(*(key_for(c) for c in text))
