"""Real DOS kernels (FreeDOS, Enhanced DR-DOS, MS-DOS 4.00) booted headless in QEMU
and driven through QMP.

    kernel = KERNELS["edrdos"]
    kit = find_kit(kernel.name)           # None: print missing_kit_line(kernel.name), skip
    with Machine(kernel, kit, {"SLINGER.COM": path}, kernel.config(), "@ECHO OFF\\n") as dos:
        dos.wait_for_prompt()
        before = dos.dump()
        dos.type("SLINGER\\r")
        shot = dos.wait_for_screen(lambda s: "Versie 1" in s.text(13), what="the start screen")
        dos.send_keys("esc")

Each kernel comes from a kit built on this machine (../shared/realdos/README.md says how),
never from the checkout: $SLINGER_KITS/NAME/bin/, else ~/.cache/slinger-kits/NAME/bin/.
The floppy is built with mtools from the kit's files and the given ones, and booted
with snapshot=on, so parallel runs share nothing and DOS's writes vanish. Screens
come from the text page and the BIOS data area, in the shape of the DOSBox harness's
Snapshot, so the same checks serve both.

Memory is read as the CPU sees it (QMP memsave, linear addresses), as SLINGER.COM reads
it: under a 386 memory manager (JEMMEX, JEMM386) DOS runs in V86 mode and its upper
memory is RAM the page tables map there, which physical memory (pmemsave) does not hold
at those addresses. Without paging both views are the same bytes.
"""
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from dosbox import Snapshot

KITS_VARIABLE = "SLINGER_KITS"
DEFAULT_KITS = Path.home() / ".cache" / "slinger-kits"
KIT_GUIDE = "../shared/realdos/README.md"
SKIP_RETURN_CODE = 77

PROMPT = "A:\\>"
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
SECTOR_BYTES = 512
KEY_HOLD_MS = 15
KEY_POLL_SECONDS = 0.003
KEYBOARD_TAIL = 0x41C           # BIOS keyboard buffer: where the next key goes
UNBUFFERED_KEYS = {"ctrl-pause"}  # the BIOS flushes its buffer for Ctrl+Break
POLL_SECONDS = 0.02
SETTLE_SECONDS = 0.08
DEFAULT_TIMEOUT = 30
MEMORY_MB = 16                  # the guest's RAM
CONTROL_REGISTER = re.compile(r"\b(CR[0-4])=([0-9a-fA-F]+)")

# The FreeDOS kernel's configuration area: "CONFIG" at offset 2, then a size word; the
# byte SkipConfigSeconds (how long it waits for F5/F8) follows two other bytes.
FREEDOS_CONFIG_SIGNATURE = b"CONFIG"
FREEDOS_CONFIG_AT = 2
FREEDOS_SKIP_CONFIG_SECONDS = FREEDOS_CONFIG_AT + len(FREEDOS_CONFIG_SIGNATURE) + 2 + 2
NO_CONFIG_PAUSE = 0xFF

SHELL_LINE = "SHELL=A:\\COMMAND.COM A:\\ /E:512 /P"
PLAIN_LINES = "FILES=20\nBUFFERS=10\n"
# HimemX 3.35 and UMBM, for upper memory only: from the kernel's kit, else FreeDOS's.
XMS_DRIVER = "HIMEMX.EXE"
UPPER_DRIVERS = (XMS_DRIVER, "UMBM.EXE")
PAMRW = "PAMRW.SYS"                             # ours: the build's tools folder
PAMRW_SOURCE = "../shared/realdos/tools/pamrw.asm"

# Kits that hold no kernel, and the files each must have.
TOOL_KITS = {"jemm": ("JEMMEX.EXE", "JEMM386.EXE")}


@dataclass(frozen=True)
class Kernel:
    """One real DOS: its kit, how its floppy boots, and what it needs in CONFIG.SYS."""
    name: str                   # the kit's folder, and the first part of each case's name
    title: str
    system_files: tuple         # copied first and in this order: MS-DOS wants IO.SYS, MSDOS.SYS
                                # as directory entries 0 and 1, IO.SYS from cluster 2
    boot_sector: str            # the kit's boot sector; its code goes over mtools' one
    boot_code: tuple            # the byte ranges of it that do (the BPB between stays mtools')
    volume_label: str           # "" for none (MS-DOS 4.00 wants none)
    shell_line: str             # SHELL= as the plain set-up has it
    config_head: str            # what every CONFIG.SYS of this kernel starts with
    autoexec_head: str          # what every AUTOEXEC.BAT starts with, after @ECHO OFF
    upper_config: str           # upper memory: drivers and DOS=, in the order this kernel wants; "" none
    list_of_lists: tuple        # where this kernel keeps it: DOS low, and with DOS high
    lines_before_prompt: int     # empty lines the shell writes before its prompt after a program

    @property
    def kit_files(self):
        return tuple(source for _, source in self.system_files) + ("COMMAND.COM", self.boot_sector)

    @property
    def has_upper_memory(self):
        return bool(self.upper_config)

    def config(self, upper=False, before_shell="", drivers=None):
        """CONFIG.SYS for the plain set-up, or with upper memory; before_shell: lines to add;
        drivers: the lines that load the memory drivers, in place of upper memory's."""
        if drivers is None:
            drivers = self.upper_config if upper else ""
        return self.config_head + drivers + PLAIN_LINES + before_shell + self.shell_line + "\n"


KERNELS = {kernel.name: kernel for kernel in (
    Kernel("freedos", "FreeDOS 2046 with FreeCOM 0.87",
           system_files=(("KERNEL.SYS", "KERNEL.SYS"),), boot_sector="fat12com.bin",
           boot_code=((0, 3), (62, SECTOR_BYTES)), volume_label="FREEDOS",
           shell_line=SHELL_LINE + "=A:\\AUTOEXEC.BAT", config_head="", autoexec_head="",
           # DOS in the HMA, upper memory blocks from CC00h to E7FFh (QEMU's shadow RAM made writable).
           upper_config="DOS=HIGH,UMB\nDEVICE=A:\\PAMRW.SYS\nDEVICE=A:\\UMBM.EXE /I=CC00-E7FF\n"
                        "DEVICEHIGH=A:\\HIMEMX.EXE\n",
           list_of_lists=("00D9:0026",), lines_before_prompt=0),
    # SWITCHES=/F: no pause for F5/F8. It hangs with DOS=UMB before the UMB provider is in,
    # and HimemX refuses to load after UMBM: HimemX first, DOS=HIGH,UMB last.
    Kernel("edrdos", "Enhanced DR-DOS 20260309",
           system_files=(("KERNEL.SYS", "KERNEL.SYS"),), boot_sector="bootfdos.bin",
           boot_code=((0, 3), (62, SECTOR_BYTES)), volume_label="EDRDOS",
           shell_line=SHELL_LINE, config_head="SWITCHES=/F\n", autoexec_head="",
           upper_config="DEVICE=A:\\HIMEMX.EXE\nDEVICE=A:\\PAMRW.SYS\nDEVICE=A:\\UMBM.EXE /I=CC00-E7FF\n"
                        "DOS=HIGH,UMB\n",
           # DOS low; high with HimemX; high with JEMMEX, which takes less low memory.
           list_of_lists=("0C0B:0026", "01B1:0026", "0124:0026"), lines_before_prompt=1),
    # No upper memory, no AX=5802h; the prompt is A> unless set.
    Kernel("msdos", "MS-DOS 4.00",
           system_files=(("IO.SYS", "IO.SYS"), ("MSDOS.SYS", "MSDOS.SYS")), boot_sector="MSBOOT.BIN",
           boot_code=((0, 11), (62, SECTOR_BYTES)), volume_label="",
           shell_line=SHELL_LINE, config_head="", autoexec_head="PROMPT $P$G\n", upper_config="",
           list_of_lists=("0286:0026",), lines_before_prompt=1),
)}


def kit_folders(name):
    """Where kit NAME may be, in the order looked at."""
    folders = []
    if os.environ.get(KITS_VARIABLE):
        folders.append(Path(os.environ[KITS_VARIABLE]) / name / "bin")
    folders.append(DEFAULT_KITS / name / "bin")
    return folders


def kit_files(name):
    """What kit NAME must hold: a kernel's files, or a tool kit's."""
    return KERNELS[name].kit_files if name in KERNELS else TOOL_KITS[name]


def find_kit(name, files=None):
    """The bin/ folder of kit NAME holding all its files (the kit's own list by default), or None."""
    wanted = files if files is not None else kit_files(name)
    for folder in kit_folders(name):
        if all((folder / f).is_file() for f in wanted):
            return folder
    return None


def missing_kit_line(name, files=None, why=""):
    """One line: which kit is missing, where it was looked for, how to get it."""
    wanted = files if files is not None else kit_files(name)
    where = " or ".join(str(f) for f in kit_folders(name))
    return ("skipped: kit %s missing (%s%s in %s); build it as %s describes, or set %s to a folder "
            "with %s/bin/ holding your own" % (name, ", ".join(wanted), why, where, KIT_GUIDE, KITS_VARIABLE, name))


def find_driver(kernel, name):
    """A driver of a third party (HimemX, UMBM): from the kernel's own kit, else from FreeDOS's."""
    for kit_name in dict.fromkeys((kernel.name, "freedos")):
        kit = find_kit(kit_name, (name,))
        if kit:
            return kit / name
    return None


def upper_files(kernel, tools):
    """{DOS name: host path} of the upper-memory drivers, or (None, a skip line) when one is missing."""
    files = {}
    for name in UPPER_DRIVERS:
        found = find_driver(kernel, name)
        if found is None:
            return None, missing_kit_line("freedos", UPPER_DRIVERS, " for upper memory on %s" % kernel.title)
        files[name] = found
    pamrw = Path(tools) / PAMRW if tools else None
    if pamrw is None or not pamrw.is_file():
        return None, ("skipped: %s not built: the build assembles it from %s, beside the checkout "
                      "(or its main checkout), or from the folder cmake's SLINGER_REALDOS_TOOLS names"
                      % (PAMRW, PAMRW_SOURCE))
    files[PAMRW] = pamrw
    return files, None


@dataclass(frozen=True)
class MemoryManager:
    """A 386 memory manager that runs DOS in V86 mode with paging on: its drivers in the
    order they load (DOS name, the kit it comes from or None for HimemX's kits, arguments),
    and whether it gives EMS (a page frame, the device EMMXXXX0)."""
    title: str
    drivers: tuple
    ems: bool

    def config(self, kernel):
        """CONFIG.SYS: the drivers, then DOS=HIGH,UMB where the kernel has upper memory
        (EDR-DOS hangs with DOS=UMB before the UMB provider; MS-DOS 4.00 knows no DOS=)."""
        lines = "".join("DEVICE=A:\\%s%s\n" % (name, arguments) for name, _, arguments in self.drivers)
        if kernel.has_upper_memory:
            lines += "DOS=HIGH,UMB\n"
        return kernel.config(drivers=lines)


MEMORY_MANAGERS = {
    # As FreeDOS installs it: XMS, EMS and UMBs from one driver.
    "jemmex": MemoryManager("JEMMEX", (("JEMMEX.EXE", "jemm", ""),), ems=True),
    "jemm386": MemoryManager("HimemX and JEMM386", ((XMS_DRIVER, None, ""), ("JEMM386.EXE", "jemm", "")),
                             ems=True),
    "jemm386-noems": MemoryManager("HimemX and JEMM386 NOEMS",
                                   ((XMS_DRIVER, None, ""), ("JEMM386.EXE", "jemm", " NOEMS")), ems=False),
}


def manager_files(kernel, manager):
    """{DOS name: host path} of a memory manager's drivers, or (None, a skip line) when one is missing."""
    files = {}
    for name, kit_name, _ in manager.drivers:
        if kit_name is None:
            found, kit_name = find_driver(kernel, name), "freedos"
        else:
            folder = find_kit(kit_name, (name,))
            found = folder / name if folder else None
        if found is None:
            return None, missing_kit_line(kit_name, (name,), " for %s on %s" % (manager.title, kernel.title))
        files[name] = found
    return files, None


TOOLS_NEEDED = ("qemu-system-i386", "mformat", "mcopy")


def ready(kernel, tools, upper, manager=None):
    """What a case needs before it boots: (kit, the drivers' files for upper memory or the
    memory manager, or None; None); or, with why printed in one line, (None, None, exit
    code): skipped for a missing kit or driver, failed for a missing tool."""
    kit = find_kit(kernel.name)
    if kit is None:
        print(missing_kit_line(kernel.name))
        return None, None, SKIP_RETURN_CODE
    files, skip = None, None
    if manager:
        files, skip = manager_files(kernel, manager)
    elif upper:
        files, skip = upper_files(kernel, tools)
    if skip:
        print(skip)
        return None, None, SKIP_RETURN_CODE
    missing = [tool for tool in TOOLS_NEEDED if not shutil.which(tool)]
    if missing:
        print("FAIL: %s not installed (scripts/packages.sh installs them)" % ", ".join(missing))
        return None, None, 1
    return kit, files, None


def dos_text(text):
    return text.replace("\n", "\r\n").encode("ascii")


def boot_kernel(kernel, kit, name):
    """A system file as it goes on the floppy: FreeDOS's kernel without its pause for F5/F8."""
    data = bytearray((kit / name).read_bytes())
    if kernel.name == "freedos" and \
            data[FREEDOS_CONFIG_AT:FREEDOS_CONFIG_AT + len(FREEDOS_CONFIG_SIGNATURE)] == FREEDOS_CONFIG_SIGNATURE:
        data[FREEDOS_SKIP_CONFIG_SECONDS] = NO_CONFIG_PAUSE
    return bytes(data)


def make_floppy(image, kernel, kit, files, config_sys, autoexec):
    """A 1.44 MB FAT12 floppy that boots kernel from kit; files maps DOS paths to host paths or
    bytes. config_sys None: no CONFIG.SYS at all."""
    kit = Path(kit)
    label = ["-v", kernel.volume_label] if kernel.volume_label else []
    subprocess.run(["mformat", "-C", "-i", image, "-f", "1440"] + label + ["::"], check=True)
    boot = (kit / kernel.boot_sector).read_bytes()
    with open(image, "r+b") as f:
        sector = bytearray(f.read(SECTOR_BYTES))
        for start, end in kernel.boot_code:
            sector[start:end] = boot[start:end]
        f.seek(0)
        f.write(sector)
    staging = Path(tempfile.mkdtemp(prefix="slinger-floppy-"))
    try:
        first = [(dos, boot_kernel(kernel, kit, source)) for dos, source in kernel.system_files]
        contents = {"COMMAND.COM": kit / "COMMAND.COM", "AUTOEXEC.BAT": dos_text(autoexec)}
        if config_sys is not None:
            contents["CONFIG.SYS"] = dos_text(config_sys)
        contents.update(files)
        made = set()
        for dos_path, source in first + sorted(contents.items()):
            parts = dos_path.split("\\")
            for depth in range(1, len(parts)):
                folder = "\\".join(parts[:depth])
                if folder not in made:
                    subprocess.run(["mmd", "-i", image, "::" + folder.replace("\\", "/")], check=True)
                    made.add(folder)
            if isinstance(source, (bytes, bytearray)):
                local = staging / ("f%d" % len(list(staging.iterdir())))
                local.write_bytes(source)
                source = local
            subprocess.run(["mcopy", "-i", image, str(source), "::" + dos_path.replace("\\", "/")],
                           check=True)
    finally:
        shutil.rmtree(staging, ignore_errors=True)


# Characters to QEMU key codes on the US layout the kernels use without KEYB.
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


class Machine:
    """One DOS machine in QEMU: 486, 16 MB, a VGA, the floppy built from the kit and files.
    config_sys None: the floppy has no CONFIG.SYS."""

    extra_qemu_arguments = ()   # a subclass's own, after the rest (a second -qmp socket, say)

    def __init__(self, kernel, kit, files=None, config_sys="", autoexec="", timeout=DEFAULT_TIMEOUT):
        self.kernel = kernel
        self.kit = Path(kit)
        self.files = dict(files or {})
        self.config_sys = config_sys
        self.autoexec = autoexec
        self.timeout = timeout
        self.folder = None
        self.process = None
        self.qmp = None
        self.started_at = None
        self.memory_mb = MEMORY_MB

    # ---- the machine ----
    def start(self):
        self.folder = Path(tempfile.mkdtemp(prefix="slinger-%s-" % self.kernel.name))
        image = str(self.folder / "fd.img")
        make_floppy(image, self.kernel, self.kit, self.files, self.config_sys, self.autoexec)
        sock = str(self.folder / "qmp.sock")
        self.started_at = time.monotonic()
        self.process = subprocess.Popen(
            ["qemu-system-i386", "-M", "pc", "-accel", "tcg", "-cpu", "486", "-m", str(self.memory_mb),
             "-drive", "file=%s,if=floppy,format=raw,snapshot=on" % image, "-boot", "a",
             "-display", "none", "-nodefaults", "-vga", "std",
             "-qmp", "unix:%s,server=on,wait=off" % sock] + list(self.extra_qemu_arguments),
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
        """size bytes of memory from linear address, as the CPU sees it."""
        target = self.folder / "mem.bin"
        self._memsave(address, size, target)
        data = target.read_bytes()
        if len(data) != size:
            raise QmpError("memsave gave %d bytes of %d" % (len(data), size))
        return data

    def _memsave(self, address, size, path):
        # Through the first CPU's page tables when paging is on; the same as pmemsave when off.
        self.qmp.command("memsave", val=address, size=size, filename=str(path), **{"cpu-index": 0})

    def dump(self):
        """0 to 10FFFFh: the image slingerpotvast --image reads."""
        return self.read(0, DUMP_SIZE)

    def save_dump(self, path):
        self._memsave(0, DUMP_SIZE, Path(path).resolve())

    def control_registers(self):
        """{"CR0": value, ...} of the first CPU, from the monitor's register listing."""
        listing = self.qmp.command("human-monitor-command", **{"command-line": "info registers"})
        return {name: int(value, 16) for name, value in CONTROL_REGISTER.findall(listing)}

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
