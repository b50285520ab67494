#!/usr/bin/env python3
"""SLINGER.COM on real DOS kernels in QEMU: FreeDOS with FreeCOM, Enhanced DR-DOS, MS-DOS 4.00.

    realdos_suite.py KERNEL CASE --tools DIR --com SLINGER.COM --host slingerpotvast
    realdos_suite.py --list        every KERNEL CASE pair of CASES, one a line

Every case boots its own machine, runs one harmless program (FreeCOM settles its
memory after the first), dumps memory at the prompt, runs SLINGER, dumps memory
while it runs (the host build must show the same screens on that dump, but for
SLINGER's own row) and again at the prompt afterwards (the machine must be as it
was: vectors, video mode, cursor, MCB chain, free memory, UMB link). The dumps hold
memory as the CPU sees it, so the cases under a memory manager that pages (JEMMEX,
JEMM386) see the upper memory DOS sees.
Without the kernel's kit, or a driver's (realdos.find_kit), the case says so in one
line and counts as skipped.
"""
import argparse
import json
import re
import struct
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import realdos as rd
import dump_compare
from dos_suite import CHAIN_ERROR, LOW_MEMORY_RUNS, TOO_LITTLE_MEMORY, Failure, check, check_like_host, row_with, show
from realdos_memory import PARAGRAPH, MachineState, device_names, find_list_of_lists, read_chain
from host import host_screens

SLINGER = "A:\\SLINGER.COM"
ALPHA = "A:\\TSR\\ALPHA.COM"
BETA = "A:\\TSR\\BETA.COM"
HIGH = "A:\\TSR\\HIGH.COM"
UPPER = "UPPER.COM"
UMBLINK = "UMBLINK.COM"
UMBSTATE = "UMBSTATE.COM"
FAKELOL = "FAKELOL.COM"
VIDSET = "VIDSET.COM"
SHELL_MCB_NAME = b"COMMAND"
SLINGER_MCB_NAME = b"SLINGER"
PSP_SIGNATURE = b"\xcd\x20"     # INT 20h at offset 0 of every PSP
PSP_ENVIRONMENT = 0x2C
SETTLE_COMMAND = UMBSTATE     # reads the link state, changes nothing
ALPHA_TAIL = "/een twee  drie"
BETA_TAILS = ("vier", "vijf")
HIGH_TAIL = "boven /u"
ENV_NAME, ENV_VALUE = "SLINGERTEST", "ja"
START_TEXT = "Druk op een willekeurige toets"
MESSAGE_TOO_MANY = "Aantal programma's te groot !!!!!!!"
MESSAGE_ROW, MESSAGE_COLUMN = 11, 24
WHITE_ON_BLACK, GREY_ON_BLACK = 0x0F, 0x07
REFUSAL_SECONDS = 5
OVERVIEW_ROW = re.compile(r"^\s+([A-P])\.  (.*?)\s*(\d+) bytes$")

# Host key names and the QEMU keys that type them.
KEYS = {"Space": "spc", "F1": "f1", "Esc": "esc", "Ctrl+C": "ctrl-c"}


def qemu_key(name):
    """The QEMU key for a host key name; a letter is its own key."""
    return KEYS.get(name) or name.lower()
CTRL_BREAK = "ctrl-pause"


def overview_rows(lines):
    """(letter, name, bytes) of each program row of an overview's 25 lines, top to bottom."""
    rows = []
    for line in lines[5:21]:
        found = OVERVIEW_ROW.match(line.rstrip())
        if found:
            rows.append((found.group(1), found.group(2), int(found.group(3))))
    return rows


def programs_in_chain(memory):
    """(psp, bytes) of every owner that is a program, in the order of the walk over the
    conventional chain and the upper chain behind it: the sizes the overview must show.
    As SLINGER gives back the memory it does not use, the walk's last block counts one
    paragraph less, whoever owns it."""
    chain = read_chain(memory)
    blocks = chain.blocks
    order = []
    for block in blocks:
        at = block.owner * PARAGRAPH
        if block.owner and block.owner not in order and memory[at:at + 2] == PSP_SIGNATURE:
            order.append(block.owner)
    sizes = {psp: chain.owned_bytes(psp) for psp in order}
    if blocks[-1].owner in sizes:
        sizes[blocks[-1].owner] -= PARAGRAPH
    return [(psp, sizes[psp]) for psp in order], chain


def letter_of(memory, mcb_name):
    """The overview's letter for the first program DOS named so, the shell left out."""
    programs, chain = programs_in_chain(memory)
    shell = owner_named(chain, SHELL_MCB_NAME)
    listed = [psp for psp, _ in programs if psp != shell]
    return chr(ord("A") + listed.index(owner_named(chain, mcb_name)))


def final_prompt(kernel):
    """After Esc: the screen cleared to light grey, the prompt on the top row, or below
    the empty lines the kernel's shell writes before it."""
    row = kernel.lines_before_prompt

    def cleared(shot):
        return shot.screen_text()[row] == rd.PROMPT and \
            (shot.cursor_row, shot.cursor_column) == (row, len(rd.PROMPT)) and \
            all(shot.char(r, c) == 32 and shot.attribute(r, c) == GREY_ON_BLACK
                for r in range(1, screen_rows(shot) + 1) if r != row + 1 for c in range(1, 81))
    return cleared


def screen_rows(shot):
    return len(shot.cells) // 160


PLAIN = object()         # Run's config: the kernel's own plain or upper-memory CONFIG.SYS


class Run:
    """One machine: boot, the state at the prompt, SLINGER started, its dump, the host's screens."""

    def __init__(self, args, files, autoexec, upper=False, config=PLAIN):
        """config: CONFIG.SYS; by default the kernel's plain one, or with upper memory; None
        for none."""
        kernel = args.kernel
        files = dict(files)
        files["SLINGER.COM"] = args.com
        files[UMBSTATE] = Path(args.tools) / UMBSTATE
        if upper:
            files.update(args.drivers)
        if config is PLAIN:
            config = kernel.config(upper)
        self.args = args
        self.dos = rd.Machine(kernel, args.kit, files, config, "@ECHO OFF\n" + kernel.autoexec_head + autoexec)
        self.host_keys = []
        self.screens = []

    def __enter__(self):
        self.dos.start()
        self.dos.wait_for_prompt()
        # FreeCOM rearranges its blocks after the first program run from the prompt
        # when upper memory is there; a program that changes nothing goes first.
        self.dos.command(SETTLE_COMMAND)
        self.before = self.dos.dump()
        return self

    def __exit__(self, *exc):
        self.dos.quit()

    def start(self, host_keys, typed="SLINGER\r", cursor_hidden=True):
        """SLINGER from what is typed up to its start screen (with the cursor hidden, unless
        the caller checks that itself); the host is asked for the same run. host_keys may
        be a function of the memory SLINGER sees (which letter a program has)."""
        self.dos.type(typed)
        self.dos.wait_for_screen(lambda s: row_with(s, START_TEXT) and (s.cursor_hidden or not cursor_hidden),
                                 what="the start screen")
        self.running = self.dos.dump()
        self.image = self.dos.folder / "running.bin"
        self.image.write_bytes(self.running)
        if callable(host_keys):
            host_keys = host_keys(self.running)
        self.screens = host_screens(self.args.host, str(self.image), host_keys)
        check(self.screens, "the host showed no screen")
        self.host_keys = host_keys
        # The dump's memory is what the scan reads, whether or not the box was complete.
        return self.expect(0, "the start screen")

    def skip_rows(self, index):
        """The running program's own row: the host's dump has the same program there, but
        the comparison leaves it out, as on DOSBox."""
        rows = overview_rows(self.screens[index].rows)
        own = [i for i, (_, name, _) in enumerate(rows) if name == SLINGER]
        return (6 + own[0],) if own else ()

    def press(self, index, what):
        """Type host key index and wait for the host's next screen; the screen."""
        self.dos.send_keys(qemu_key(self.host_keys[index]))
        return self.expect(index + 1, what)

    def expect(self, index, what):
        check(index < len(self.screens), "the host run ended before %s (keys %s)" % (what, self.host_keys))
        host = self.screens[index]
        skip = self.skip_rows(index)
        try:
            return self.dos.wait_for_screen(lambda s: matches_host(s, host, skip), what=what)
        except TimeoutError as timeout:
            shot = self.dos.screen()
            check_like_host(shot, host, what, skip_rows=skip)
            raise Failure(str(timeout))

    def finish(self):
        """Back at the prompt: the screen cleared, the machine as before the run, and DOS
        running the next command."""
        final = self.dos.wait_for_screen(final_prompt(self.args.kernel), what="the cleared screen and the prompt")
        self.after = self.dos.dump()
        check_intact(self.before, self.after)
        self.dos.command(SETTLE_COMMAND)      # the prompt takes and runs a command
        return final


def matches_host(shot, host, skip_rows):
    """The host's screen, but for skip_rows."""
    text, attributes = shot.screen_text(), shot.attribute_rows()
    return all(text[r] == host.rows[r] and attributes[r] == host.attributes[r]
               for r in range(25) if r + 1 not in skip_rows)


def check_intact(before, after):
    changes = MachineState.of(before).differences(MachineState.of(after))
    check(not changes, "the machine is not as it was before the run:\n  " + "\n  ".join(changes))


def check_overview(overview, memory, names, left_out=()):
    """The overview lists exactly these programs, in chain order, and SLINGER where its
    PSP lies (the kernel puts it low or high), each with the bytes of all its blocks;
    never the shell, whose master environment holds no path of its own (whatever stale
    bytes lie behind its strings), nor the PSPs in left_out."""
    rows = overview_rows(overview.screen_text())
    programs, chain = programs_in_chain(memory)
    left_out = set(left_out) | {owner_named(chain, SHELL_MCB_NAME)}
    programs = [p for p in programs if p[0] not in left_out]
    own = [i for i, (psp, _) in enumerate(programs) if psp == owner_named(chain, SLINGER_MCB_NAME)]
    names = [n for n in names if n != SLINGER]
    if own:
        names.insert(own[0], SLINGER)
    check([r[1] for r in rows] == list(names), "programs %s, expected %s\n%s"
          % ([r[1] for r in rows], list(names), show(overview)))
    check([r[0] for r in rows] == [chr(ord("A") + i) for i in range(len(rows))], "letters %s" % rows)
    check([r[2] for r in rows] == [size for _, size in programs],
          "sizes %s, the chain says %s" % ([r[2] for r in rows], programs))
    return rows


NO_PATH, NOT_ITS_OWN = "no-path", "environment-not-its-own"     # --json's reasons for leaving out
DETAIL_SEGMENTS = re.compile(r"Segment process\s+: ([0-9A-F]{4}) Hex\..*Segment environment : ([0-9A-F]{4}) Hex\.",
                             re.S)


def check_json(run, overview, details, left_out=None):
    """slingerpotvast --json on the dump taken while SLINGER ran: JSON that python3 -m
    json.tool takes, the kernel's list of lists, and the programs of SLINGER.COM's overview
    (its own row aside: the dump has it before it gave memory back), with the PSP and
    environment segments its detail screens showed ({letter: screen}) and the dump holds;
    among the programs left out the shell (no path behind its strings) and left_out
    ({psp: (reason, MCB name)}), each with its reason and the name field of its MCB."""
    report = subprocess.run([run.args.host, "--json", "--image", str(run.image)], capture_output=True, timeout=60)
    check(report.returncode == 0, "--json failed: %s" % report.stderr.decode(errors="replace"))
    tool = subprocess.run([sys.executable, "-m", "json.tool"], input=report.stdout, capture_output=True, timeout=60)
    check(tool.returncode == 0, "--json is not JSON to json.tool: %s" % tool.stderr.decode(errors="replace"))
    found = json.loads(report.stdout)
    lol = found["listOfLists"]["address"]
    segment, offset = (int(part, 16) for part in lol.split(":"))
    known = run.args.kernel.list_of_lists
    check(lol in known and segment * PARAGRAPH + offset == find_list_of_lists(run.running),
          "--json took the list of lists at %s, not at %s" % (lol, " or ".join(known)))
    check(found["chainError"] is None and found["refusal"] is None,
          "--json: chain error %s, refusal %s" % (found["chainError"], found["refusal"]))
    programs = found["programs"]
    listed = [(p["letter"], p["name"]["text"], p["size"]) for p in programs if p["name"]["text"] != SLINGER]
    shown = [row for row in overview_rows(overview.screen_text()) if row[1] != SLINGER]
    check(listed == shown, "--json lists %s, the overview showed %s" % (listed, shown))
    check(len(programs) == len(overview_rows(overview.screen_text())), "--json: %d programs" % len(programs))
    psps = [psp for psp, _ in programs_in_chain(run.running)[0]]
    for program in programs:
        psp, environment = int(program["psp"], 16), int(program["environment"], 16)
        check(psp in psps, "--json: %s at PSP %04X, not a program's in the chain" % (program["letter"], psp))
        in_psp = struct.unpack_from("<H", run.running, psp * PARAGRAPH + 0x2C)[0]
        check(environment == in_psp, "--json: %s's environment %04X, its PSP says %04X"
              % (program["letter"], environment, in_psp))
    shell = owner_named(read_chain(run.running), SHELL_MCB_NAME)
    expected = {shell: (NO_PATH, SHELL_MCB_NAME.decode()), **(left_out or {})}
    reported = {int(p["psp"], 16): (p["reason"], p["mcbName"]["text"]) for p in found["leftOut"]}
    for psp, want in expected.items():
        check(reported.get(psp) == want, "--json: PSP %04X left out as %s, expected %s (left out: %s)"
              % (psp, reported.get(psp), want, found["leftOut"]))
    for letter, detail in details.items():
        segments = DETAIL_SEGMENTS.search("\n".join(detail.screen_text()))
        check(segments, "no segments on the detail screen of %s\n%s" % (letter, show(detail)))
        program = [p for p in programs if p["letter"] == letter]
        check(program and (program[0]["psp"], program[0]["environment"]) == segments.groups(),
              "--json gives %s PSP/environment %s, the detail screen %s"
              % (letter, program and (program[0]["psp"], program[0]["environment"]), segments.groups()))


def owner_named(chain, name):
    """The PSP of the program DOS named so in its memory control block, or None."""
    for block in chain.blocks:
        if block.owner == block.segment + 1 and block.name.split(b"\0")[0] == name:
            return block.owner
    return None


def tsr_files(args, names):
    tsr = Path(args.tools) / "TSR.COM"
    return {"TSR\\%s" % name: tsr for name in names}


PLAIN_FILES = ("ALPHA.COM", "BETA.COM")
PLAIN_AUTOEXEC = "SET %s=%s\n%s %s\n%s %s\n%s %s\n" % (
    ENV_NAME, ENV_VALUE, ALPHA, ALPHA_TAIL, BETA, BETA_TAILS[0], BETA, BETA_TAILS[1])
# No nameless row: the shell's master environment holds stale bytes behind its strings,
# a 01h 00h among them (FreeCOM's at offset 283, MS-DOS 4.00's at 217 with /E:512 and
# an "L" behind it), and no path.
PLAIN_NAMES = (ALPHA, BETA, BETA, SLINGER)


def case_plain(args, config=PLAIN):
    """A few TSRs, one with a command tail, one loaded twice: the overview and the
    detail screen of each, as the host shows them on the same memory."""
    def keys(memory):
        return ["Space", letter_of(memory, b"ALPHA"), "Esc", letter_of(memory, b"BETA"), "Esc", "Esc"]

    with Run(args, tsr_files(args, PLAIN_FILES), PLAIN_AUTOEXEC, config=config) as run:
        run.start(keys)
        overview = run.press(0, "overview")
        check_overview(overview, run.running, PLAIN_NAMES)
        alpha = run.press(1, "detail of ALPHA")
        for text in (ALPHA, ALPHA_TAIL, "%s=%s" % (ENV_NAME, ENV_VALUE)):
            check(row_with(alpha, text), "%r not on ALPHA's detail screen\n%s" % (text, show(alpha)))
        run.press(2, "overview again")
        beta = run.press(3, "detail of the first BETA")
        check(row_with(beta, BETA_TAILS[0]), "BETA's tail missing\n" + show(beta))
        run.press(4, "overview again")
        run.dos.send_keys("esc")
        run.finish()
        check_json(run, overview, {run.host_keys[1]: alpha, run.host_keys[3]: beta})


def case_high(args, linked):
    """DOS=HIGH,UMB: a TSR loaded high with LH, and one with blocks low and high, are
    listed with their paths and the size of all their blocks; the UMB link is as DOS
    had it before and after the run: off as DOS starts, or left on by a program."""
    def keys(memory):
        return ["Space", letter_of(memory, b"HIGH"), "Esc", "Esc"]

    files = tsr_files(args, ("ALPHA.COM", "HIGH.COM"))
    files[UPPER] = Path(args.tools) / "UPPER.COM"
    autoexec = "%s %s\nA:\\%s\nLH %s %s\n" % (ALPHA, ALPHA_TAIL, UPPER, HIGH, HIGH_TAIL)
    if linked:
        files[UMBLINK] = Path(args.tools) / UMBLINK
        autoexec += "A:\\%s\n" % UMBLINK
    with Run(args, files, autoexec, upper=True) as run:
        chain = read_chain(run.before)
        check(chain.has_upper, "no upper memory chain at the prompt")
        check(chain.upper_linked == linked, "UMB link %s at the prompt" % chain.upper_linked)
        high, upper = owner_named(chain, b"HIGH"), owner_named(chain, b"UPPER")
        check(high and high >= chain.first_upper, "LH did not load HIGH.COM high (PSP %s)" % high)
        check(upper and upper < chain.first_upper and
              any(b.owner == upper and chain.is_upper(b) for b in chain.blocks),
              "UPPER.COM does not hold blocks low and high")

        run.start(keys)
        check(read_chain(run.running).upper_linked == linked, "UMB link changed while SLINGER runs")
        overview = run.press(0, "overview with the programs in upper memory")
        # Walk order: the low blocks, then the upper chain; the shell is not listed, also
        # where its environment lies high and holds a stale 01h 00h (EDR-DOS).
        check_overview(overview, run.running, (ALPHA, "A:\\" + UPPER, SLINGER, HIGH))
        detail = run.press(1, "detail of the program loaded high")
        check(row_with(detail, HIGH_TAIL), "the high TSR's tail missing\n" + show(detail))
        check(row_with(detail, "%04X" % high), "the high PSP %04X missing\n%s" % (high, show(detail)))
        run.press(2, "overview again")
        run.dos.send_keys("esc")
        run.finish()
        check_json(run, overview, {run.host_keys[1]: detail})


def walk_screens(run, names):
    """Every screen: the start screen, the overview (listing names), the detail screen of
    every program with help over it and back, help over the overview and back, Esc; each
    screen as the host shows it on the same memory, and the overview the same each time it
    comes back; then the end of the run. The overview and {letter: detail screen}."""
    letters = [chr(ord("A") + i) for i in range(len(names))]
    keys = ["Space"] + [k for letter in letters for k in (letter, "F1", "Esc", "Esc")] + ["F1", "Esc", "Esc"]
    run.start(keys)
    overview = run.press(0, "overview")
    rows = check_overview(overview, run.running, names)
    details = {}
    at = 1
    for letter, name, _ in rows:
        detail = details[letter] = run.press(at, "detail of %s (%s)" % (letter, name))
        check(row_with(detail, name), "%s not on the detail screen of %s\n%s" % (name, letter, show(detail)))
        helped = run.press(at + 1, "help over the detail of %s" % letter)
        back = run.press(at + 2, "detail of %s after help" % letter)
        check(back.cells == detail.cells, "the detail of %s not restored after help" % letter)
        again = run.press(at + 3, "overview after the detail of %s" % letter)
        check(again.cells == overview.cells, "the overview is not the same after the detail of %s" % letter)
        at += 4
    run.press(at, "help over the overview")
    check(helped.cells[:-4] != overview.cells[:-4], "help did not cover the overview")
    restored = run.press(at + 1, "overview after help")
    check(restored.cells[:-4] == overview.cells[:-4], "overview not restored after help")
    run.dos.send_keys("esc")
    run.finish()
    return overview, details


def case_walk(args):
    with Run(args, tsr_files(args, PLAIN_FILES), PLAIN_AUTOEXEC) as run:
        walk_screens(run, PLAIN_NAMES)


PAGING = 1 << 31                    # CR0.PG
EMS_DEVICE = b"EMMXXXX0"            # the EMS driver's device; JEMM names it EMMQXXX0 with NOEMS


def case_paging(args, manager_name):
    """DOS in V86 mode under a 386 memory manager that pages, with or without EMS: a TSR
    low and, where the kernel has upper memory, one loaded high with LH into RAM the page
    tables map there (physical memory there holds no MCB). Every screen as the host shows
    it on a dump of memory as the CPU sees it; the shell left out for its environment's
    missing path, also where that environment lies high; the UMB link, the chain and the
    vectors as before the run; the prompt running a command afterwards."""
    manager = rd.MEMORY_MANAGERS[manager_name]
    kernel = args.kernel
    umbs = kernel.has_upper_memory
    programs = ("ALPHA.COM", "HIGH.COM") if umbs else ("ALPHA.COM",)
    files = {**tsr_files(args, programs), **args.drivers}
    autoexec = "%s %s\n" % (ALPHA, ALPHA_TAIL)
    names = (ALPHA, SLINGER)
    if umbs:
        autoexec += "LH %s %s\n" % (HIGH, HIGH_TAIL)
        names += (HIGH,)
    with Run(args, files, autoexec, config=manager.config(kernel)) as run:
        cr0 = run.dos.control_registers().get("CR0", 0)
        check(cr0 & PAGING, "paging off under %s: CR0 %08X" % (manager.title, cr0))
        check((EMS_DEVICE in device_names(run.before)) == manager.ems,
              "EMS %s under %s: devices %s" % ("missing" if manager.ems else "there", manager.title,
                                                device_names(run.before)))
        chain = read_chain(run.before)
        check(chain.has_upper == umbs and not chain.upper_linked,
              "upper memory chain %s, linked %s at the prompt" % (chain.has_upper, chain.upper_linked))
        if umbs:
            high = owner_named(chain, b"HIGH")
            check(high and high >= chain.first_upper, "LH did not load HIGH.COM high (PSP %s)" % high)
        overview, details = walk_screens(run, names)
        check(read_chain(run.running).upper_linked == chain.upper_linked, "UMB link changed while SLINGER runs")
        check_json(run, overview, details)


# Ctrl+Break and Ctrl+C on each screen: how to get there, the key that shows the
# program is still running, and the keys that end it; in host key names. On the
# start screen the break key itself is the key that leaves it.
BREAK_SCREENS = {
    "start": ([], ["Space"], ["Esc"]),
    "overview": (["Space"], ["F1"], ["Esc", "Esc"]),
    "detail": (["Space", "B"], ["F1"], ["Esc", "Esc", "Esc"]),
    "help": (["Space", "F1"], ["Esc"], ["Esc"]),
}
BREAK_KEYS = {"break": CTRL_BREAK, "ctrlc": KEYS["Ctrl+C"]}


def case_break(args, key_name, screen):
    """The break key on one screen: the program goes on or ends; either way the machine
    is as before and DOS runs a program afterwards."""
    to_screen, probe, ending = BREAK_SCREENS[screen]
    keys = to_screen + probe + ending
    with Run(args, tsr_files(args, PLAIN_FILES), PLAIN_AUTOEXEC) as run:
        run.start(keys)
        for i in range(len(to_screen)):
            run.press(i, "%s screen" % screen)
        run.dos.send_keys(BREAK_KEYS[key_name])
        if screen != "start":
            run.dos.send_keys(qemu_key(probe[0]))
        probed = len(to_screen) + 1
        host = run.screens[probed]
        skip = run.skip_rows(probed)
        seen = run.dos.wait_for_screen(lambda s: matches_host(s, host, skip) or rd.at_prompt(s),
                                       what="the program going on, or the prompt")
        left_behind = None
        if rd.at_prompt(seen):
            print("%s on the %s screen ended the program" % (key_name, screen))
            try:
                check_intact(run.before, run.dos.dump())
            except Failure as failure:      # still see whether DOS goes on working
                left_behind = failure
        else:
            print("%s on the %s screen: the program went on" % (key_name, screen))
            for i in range(probed, len(keys) - 1):
                run.press(i, "leaving the program")
            run.dos.send_keys("esc")
            run.finish()
        # DOS still runs programs: SLINGER again shows the same overview. FreeDOS drops
        # the first key typed after a Ctrl+Break, at the prompt too: a space goes first.
        run.before = run.dos.dump()
        run.dos.type(" SLINGER\r")
        run.dos.wait_for_screen(lambda s: row_with(s, START_TEXT) and s.cursor_hidden,
                                what="the start screen of a second run")
        run.dos.send_keys("spc")
        run.expect(1, "overview of a second run")
        run.dos.send_keys("esc")
        run.finish()
        if left_behind:
            raise Failure("%s on the %s screen ended SLINGER without its closing steps; %s"
                          % (key_name, screen, left_behind))


TYPED_DURING_MESSAGE = "ECHO een"
KEYSLEFT = "KEYSLEFT.COM"
KEYS_LEFT = 0x4F0                   # where KEYSLEFT.COM counts the keys left, then the breaks
ECHOED = "een"


def typed_ahead_ran(shot):
    """The line typed during the message taken by DOS at its prompt, run, and the prompt back."""
    rows = shot.screen_text()
    ran = [r for r in range(len(rows) - 1)
           if rows[r] == rd.PROMPT + TYPED_DURING_MESSAGE and rows[r + 1] == ECHOED]
    return bool(ran) and shot.cursor_row > ran[-1] + 1 and rd.at_prompt(shot)


def case_many(args, tsrs, refused, break_during=False):
    """The TSRs and SLINGER itself (the shell is not listed): 16 programs fit, 17 are
    refused. With break_during, Ctrl+Break while the refusal stands, then a command typed:
    the BIOS's 0000h key for the break must not stay in its buffer for DOS (KEYSLEFT.COM
    counts what SLINGER leaves there), and the command typed during the five seconds must
    reach the prompt and run."""
    names = ["T%02d.COM" % i for i in range(1, tsrs + 1)]
    autoexec = "".join("A:\\TSR\\%s %d\n" % (name, i) for i, name in enumerate(names, 1))
    files = tsr_files(args, names)
    typed = "SLINGER\r"
    if break_during:
        files[KEYSLEFT] = Path(args.tools) / KEYSLEFT
        typed = "A:\\%s %s\r" % (KEYSLEFT, SLINGER)
    with Run(args, files, autoexec) as run:
        run.start(["Space"] if refused else ["Space", "Esc"], typed=typed)
        if refused:
            shot = run.press(0, "the refusal")
            check(shot.text(MESSAGE_ROW)[MESSAGE_COLUMN - 1:].startswith(MESSAGE_TOO_MANY),
                  "no refusal message\n" + show(shot))
            check(all(shot.attribute(MESSAGE_ROW, c) == WHITE_ON_BLACK
                      for c in range(MESSAGE_COLUMN, MESSAGE_COLUMN + len(MESSAGE_TOO_MANY))),
                  "refusal message not white on black")
            if break_during:
                run.dos.send_keys(CTRL_BREAK)
                run.dos.type(TYPED_DURING_MESSAGE + "\r")
                shown = run.dos.wait_for_screen(typed_ahead_ran, timeout=REFUSAL_SECONDS * 4,
                                                what="%r typed during the message to run at the prompt"
                                                % TYPED_DURING_MESSAGE)
                after = run.dos.dump()
                keys, breaks = after[KEYS_LEFT], after[KEYS_LEFT + 1]
                typed = len(TYPED_DURING_MESSAGE) + 1
                check((keys, breaks) == (typed, 0), "SLINGER left DOS %d keys, %d of them a break's 0000h, "
                      "instead of the %d typed\n%s" % (keys, breaks, typed, show(shown)))
                check_intact(run.before, after)
                run.dos.command(SETTLE_COMMAND)
                return
            run.dos.wait_for_screen(final_prompt(args.kernel), timeout=REFUSAL_SECONDS * 6,
                                    what="the end after the refusal")
        else:
            overview = run.press(0, "overview of sixteen programs")
            names_shown = ["A:\\TSR\\" + n for n in names] + [SLINGER]
            rows = check_overview(overview, run.running, names_shown)
            check(len(rows) == 16 and rows[-1][0] == "P", "not sixteen rows A to P: %s" % rows)
            run.dos.send_keys("esc")
        run.finish()


CHAIN_ERROR_SECONDS = 5
INT_21H = 0x21
KEPT_CURSOR = 0x4F0                 # where FAKELOL.COM keeps the cursor SLINGER left


def case_chain_error(args):
    """A chain SLINGER cannot follow: the two lines, five seconds, and the end with both
    lines still on rows 1 and 2 and the prompt at the start of row 3 (row 4 under the
    shells that write an empty line before their prompt), the machine as it was. BREAKLOL.COM's first-MCB word cannot be used here: the FreeDOS kernel
    allocates from it and halts ("MCB chain corrupted") as BREAKLOL itself ends, so
    FAKELOL.COM gives SLINGER a copy of the list of lists that points nowhere, and keeps
    the cursor SLINGER left: FreeCOM starts a new line itself before its prompt when the
    cursor is not in column 1. Colour only: QEMU emulates no monochrome adapter."""
    files = tsr_files(args, ("ALPHA.COM",))
    files[FAKELOL] = Path(args.tools) / FAKELOL
    with Run(args, files, "%s %s\n" % (ALPHA, ALPHA_TAIL)) as run:
        run.dos.type("%s %s\r" % (FAKELOL, SLINGER))
        run.dos.wait_for_screen(lambda s: row_with(s, START_TEXT) and s.cursor_hidden, what="the start screen")
        run.dos.send_keys("spc")
        shown = run.dos.wait_for_screen(
            lambda s: s.text(1).startswith(CHAIN_ERROR[0]) and s.text(2).startswith(CHAIN_ERROR[1]),
            what="the chain error")
        for row, text in ((1, CHAIN_ERROR[0]), (2, CHAIN_ERROR[1])):
            check(all(shown.attribute(row, c) == GREY_ON_BLACK for c in range(1, len(text) + 1)),
                  "chain error row %d not light grey on black" % row)
        final = run.dos.wait_for_screen(rd.at_prompt, timeout=CHAIN_ERROR_SECONDS * 6, what="the prompt")
        prompt_row = len(CHAIN_ERROR) + args.kernel.lines_before_prompt
        lines = final.screen_text()
        after = run.dos.dump()
        column, row = after[KEPT_CURSOR], after[KEPT_CURSOR + 1]
        problems = [problem for fine, problem in (
            (lines[0].startswith(CHAIN_ERROR[0]) and lines[1].startswith(CHAIN_ERROR[1]),
             "the chain error gone at the prompt"),
            ((row, column) == (2, 0), "SLINGER left the cursor at row %d, column %d" % (row + 1, column + 1)),
            ((final.cursor_row, final.cursor_column) == (prompt_row, len(rd.PROMPT)),
             "the prompt not at row %d, under the message" % (prompt_row + 1)),
        ) if not fine]
        check(not problems, "; ".join(problems) + "\n" + show(final))
        check_intact(run.before, after)
        check(run.dos.vectors([INT_21H], run.before) == run.dos.vectors([INT_21H], after), "INT 21h not put back")
        run.dos.command(SETTLE_COMMAND)      # DOS still runs programs


# Text modes VIDSET.COM sets on QEMU's VGA: the font, then the rows and character height.
# No 43 lines: QEMU's VGA BIOS ignores the choice of 350 scan lines (AX=1201h), so the
# 8x8 font always gives 50 there; DOSBox's EGA has the 43.
LINE_MODES = {"lines50": (8, 50, 8), "lines28": (14, 28, 14)}
HIDDEN_BATCH = "HIDDEN.BAT"
PAUSE_TEXT = "Press any key"


def case_lines(args, mode):
    """Started in a 50- or 28-line mode with the cursor hidden by an earlier program: the cursor
    stays hidden on every screen, the mode sets included, and the prompt comes back in
    the user's mode (rows and font height as the BIOS keeps them) with the cursor shown."""
    font, rows, height = LINE_MODES[mode]
    keys = ["Space", "B", "Esc", "Esc"]
    files = tsr_files(args, PLAIN_FILES)
    files[VIDSET] = Path(args.tools) / VIDSET
    problems = []
    # FreeCOM's line editor sets the cursor shape at every prompt (so the shape after the
    # run is FreeCOM's): the cursor is hidden and SLINGER started in one batch, PAUSE
    # between them showing the cursor hidden.
    files[HIDDEN_BATCH] = b"@ECHO OFF\r\nA:\\%s H\r\nPAUSE\r\n%s\r\n" % (VIDSET.encode(), SLINGER.encode())
    with Run(args, files, PLAIN_AUTOEXEC + "A:\\%s %d\n" % (VIDSET, font)) as run:
        state = MachineState.of(run.before)
        check((state.rows, state.character_height) == (rows, height),
              "VIDSET %d gave %d rows of %d lines" % (font, state.rows, state.character_height))
        run.dos.type(HIDDEN_BATCH + "\r")
        run.dos.wait_for_screen(lambda s: s.cursor_hidden and row_with(s, PAUSE_TEXT),
                                what="PAUSE with the cursor hidden")
        shots = [("start", run.start(keys, typed=" ", cursor_hidden=False)),
                 ("overview", run.press(0, "overview")), ("detail", run.press(1, "detail of ALPHA")),
                 ("overview again", run.press(2, "overview again"))]
        problems += ["cursor shown (%04X) on the %s screen" % (shot.cursor_shape, what)
                     for what, shot in shots if not shot.cursor_hidden]
        run.dos.send_keys("esc")
        try:
            run.finish()
        except Failure as failure:
            problems.append(str(failure))
    check(not problems, "\n  ".join([""] + problems))


CONVENTIONAL_END = 0xA0000                     # the EBDA below it is compared too
DOS_OWNER = 8
ENVIRONMENT_ALLOWANCE = 512                    # the copy of the environment DOS makes first


LOWRUN = "LOWRUN.COM"


def case_low_memory(args):
    """LOWRUN.COM runs SLINGER with only a few KB free: SLINGER refuses in one line and
    not a byte outside the memory it was given changes, the MCB chain and the BIOS's
    extended data area past it included; with enough it runs. One machine for all the
    runs: LOWRUN gives its memory back after each, and the shells that reload their
    transient part into free memory (MS-DOS, DR-DOS) get it back."""
    problems = []
    loadable = Path(args.com).stat().st_size + 0x100
    files = tsr_files(args, PLAIN_FILES)
    files[LOWRUN] = Path(args.tools) / LOWRUN
    with Run(args, files, "%s %s\n" % (ALPHA, ALPHA_TAIL)) as run:
        for kilobytes, enough in sorted(LOW_MEMORY_RUNS, key=lambda r: r[1]):
            what = "%d KB free" % kilobytes
            typed = "A:\\%s %d %s\r" % (LOWRUN, kilobytes, SLINGER)
            if kilobytes * 1024 < loadable + ENVIRONMENT_ALLOWANCE:
                # Too little for the file itself: the FreeDOS kernel then reads it whole
                # past the end of the block (task.c).
                print("%s: less than the file needs; not run" % what)
                continue
            if enough:
                run.start(["Space", "Esc"], typed=typed)
                overview = run.press(0, "overview with %s" % what)
                check(row_with(overview, SLINGER), "%s: SLINGER not listed\n%s" % (what, show(overview)))
                run.dos.send_keys("esc")
                run.finish()
                continue
            run.dos.type(typed)
            try:
                run.dos.wait_for_screen(lambda s: row_with(s, TOO_LITTLE_MEMORY) and rd.at_prompt(s),
                                        what="the refusal and the prompt")
            except TimeoutError as timeout:
                problems.append("%s: %s" % (what, timeout))
                continue
            after = run.dos.dump()
            # What DOS (its buffers and file tables) and the shell keep changing themselves.
            skip = dump_compare.owners_named(run.before, "COMMAND") | {DOS_OWNER}
            chain, changed = dump_compare.differences(run.before, after, skip, CONVENTIONAL_END, skip_free=True)
            if changed:
                problems.append("%s: bytes outside the program's block changed at %s; chain %s"
                                % (what, " ".join("%05X" % a for a in changed), dump_compare.describe(chain)))
            try:
                check_intact(run.before, after)
            except Failure as failure:
                problems.append("%s: %s" % (what, failure))
            run.dos.type("CLS\r")
            run.dos.wait_for_screen(lambda s: rd.at_prompt(s) and not row_with(s, TOO_LITTLE_MEMORY),
                                    what="the screen cleared")
    check(not problems, "\n  ".join([""] + problems))


FREE = "A:\\TSR\\FREE.COM"       # as long a path as BETA's: BETA's environment fits its hole


def case_freed_environment(args):
    """FREE.COM gives its environment block back and stays with PSP 2Ch still naming it;
    BETA, loaded next, gets its environment in that hole. FREE.COM is left out (its
    environment is not its own) instead of being listed under BETA's path."""
    files = tsr_files(args, PLAIN_FILES)
    files["TSR\\FREE.COM"] = Path(args.tools) / "FREEENV.COM"
    autoexec = "%s %s\n%s\n%s %s\n" % (ALPHA, ALPHA_TAIL, FREE, BETA, BETA_TAILS[0])
    def keys(memory):
        return ["Space", letter_of(memory, b"BETA"), "Esc", "Esc"]
    with Run(args, files, autoexec) as run:
        chain = read_chain(run.before)
        free, beta = owner_named(chain, b"FREE"), owner_named(chain, b"BETA")
        environment = struct.unpack_from("<H", run.before, free * PARAGRAPH + PSP_ENVIRONMENT)[0]
        holder = [b.owner for b in chain.blocks if b.segment == environment - 1]
        check(holder == [beta], "FREE.COM's old environment %04X is held by %s, not by BETA (%04X)"
              % (environment, ["%04X" % h for h in holder], beta))
        run.start(keys)
        overview = run.press(0, "overview")
        check_overview(overview, run.running, (ALPHA, BETA, SLINGER), left_out={free})
        detail = run.press(1, "detail of BETA")
        check(row_with(detail, BETA_TAILS[0]), "BETA's tail missing\n" + show(detail))
        run.press(2, "overview again")
        run.dos.send_keys("esc")
        run.finish()
        check_json(run, overview, {run.host_keys[1]: detail}, left_out={free: (NOT_ITS_OWN, "FREE")})


TSRI = "A:\\TSR\\TSRI.COM"
TSRI_TAIL = "een /twee"


def case_install(args):
    """MS-DOS 4.00's INSTALL=: the program loaded before the shell has an environment with
    no strings (00 00 01 00 and its path) and an upper-cased tail; it is listed under its
    path, and the shell (with /E:512 a stale "l" behind a 01h 00h) is not."""
    files = tsr_files(args, PLAIN_FILES + ("TSRI.COM",))
    config = args.kernel.config(before_shell="INSTALL=%s %s\n" % (TSRI, TSRI_TAIL))
    def keys(memory):
        return ["Space", letter_of(memory, b"TSRI"), "Esc", "Esc"]
    with Run(args, files, PLAIN_AUTOEXEC, config=config) as run:
        run.start(keys)
        overview = run.press(0, "overview")
        # MS-DOS loads the AUTOEXEC's first TSR below the INSTALL= program, in the
        # memory its start-up code gave back.
        check_overview(overview, run.running, (ALPHA, TSRI) + PLAIN_NAMES[1:])
        detail = run.press(1, "detail of the INSTALL= program")
        for text in (TSRI, TSRI_TAIL.upper()):
            check(row_with(detail, text), "%r not on the INSTALL= program's screen\n%s" % (text, show(detail)))
        run.press(2, "overview again")
        run.dos.send_keys("esc")
        run.finish()
        check_json(run, overview, {run.host_keys[1]: detail})


@dataclass(frozen=True)
class Case:
    run: object                 # the function, given the parsed arguments
    kernels: tuple              # the kernels it runs on
    upper: bool = False         # needs the upper-memory drivers
    manager: str = ""           # needs this memory manager's drivers (realdos.MEMORY_MANAGERS)


ALL = tuple(rd.KERNELS)
UPPER_KERNELS = tuple(k.name for k in rd.KERNELS.values() if k.has_upper_memory)
BREAK_KERNELS = ("freedos", "edrdos")

# The one table: every case and the kernels it runs on; the test is KERNEL_CASE.
CASES = {
    "plain": Case(case_plain, ALL),
    "walk": Case(case_walk, ALL),
    "sixteen": Case(lambda args: case_many(args, 15, refused=False), ALL),
    "seventeen": Case(lambda args: case_many(args, 16, refused=True), ALL),
    "low_memory": Case(case_low_memory, ALL),
    "high": Case(lambda args: case_high(args, linked=False), UPPER_KERNELS, upper=True),
    "high-linked": Case(lambda args: case_high(args, linked=True), ("freedos",), upper=True),
    "chain-error": Case(case_chain_error, BREAK_KERNELS),
    "break-refusal": Case(lambda args: case_many(args, 16, refused=True, break_during=True), BREAK_KERNELS),
    "freed-environment": Case(case_freed_environment, ("freedos",)),
    "install": Case(case_install, ("msdos",)),
    "no-config": Case(lambda args: case_plain(args, config=None), ("msdos",)),
    "jemmex": Case(lambda args: case_paging(args, "jemmex"), ("freedos", "edrdos"), manager="jemmex"),
    "jemm386-noems": Case(lambda args: case_paging(args, "jemm386-noems"), ("freedos",), manager="jemm386-noems"),
    # MS-DOS 4.00 has no upper memory blocks: EMS only.
    "jemm386": Case(lambda args: case_paging(args, "jemm386"), ("msdos",), manager="jemm386"),
}
for _mode in LINE_MODES:
    CASES[_mode] = Case(lambda args, m=_mode: case_lines(args, m), ("freedos",))
for _key in BREAK_KEYS:
    for _screen in BREAK_SCREENS:
        CASES["%s-%s" % (_key, _screen)] = Case(lambda args, k=_key, s=_screen: case_break(args, k, s),
                                                BREAK_KERNELS)


def main():
    if sys.argv[1:] == ["--list"]:
        for name, case in CASES.items():
            for kernel in case.kernels:
                print(kernel, name)
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("kernel", choices=sorted(rd.KERNELS))
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    case = CASES[args.case]
    if args.kernel not in case.kernels:
        print("FAIL: case %s is not one of %s's" % (args.case, args.kernel))
        return 1
    args.kernel = rd.KERNELS[args.kernel]
    args.kit, args.drivers, stop = rd.ready(args.kernel, args.tools, case.upper, rd.MEMORY_MANAGERS.get(case.manager))
    if stop is not None:
        return stop
    try:
        case.run(args)
    except (Failure, TimeoutError, rd.QmpError) as failure:
        print("FAIL %s %s: %s" % (args.kernel.name, args.case, failure))
        return 1
    print("ok %s %s" % (args.kernel.name, args.case))
    return 0


if __name__ == "__main__":
    sys.exit(main())
