#!/usr/bin/env python3
"""SLINGER.COM on the FreeDOS kernel with FreeCOM, in QEMU.

    freedos_suite.py CASE --tools DIR --com SLINGER.COM --host slingerpotvast

Every case boots its own machine, runs one harmless program (FreeCOM settles its
memory after the first), dumps memory at the prompt, runs SLINGER, dumps memory
while it runs (the host build must show the same screens on that dump, but for
SLINGER's own row) and again at the prompt afterwards (the machine must be as it
was: vectors, video mode, cursor, MCB chain, free memory, UMB link).
Without the FreeDOS files the case says so in one line and counts as skipped.
"""
import argparse
import json
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

import freedos as fd
import dump_compare
from dos_suite import CHAIN_ERROR, LOW_MEMORY_RUNS, TOO_LITTLE_MEMORY, Failure, check, check_like_host, row_with, show
from freedos_memory import NO_UPPER_CHAIN, PARAGRAPH, MachineState, find_list_of_lists, read_chain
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
PSP_SIGNATURE = b"\xcd\x20"     # INT 20h at offset 0 of every PSP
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
TOOLS_NEEDED = ("qemu-system-i386", "mformat", "mcopy")

# Host key names and the QEMU keys that type them.
KEYS = {"Space": "spc", "B": "b", "C": "c", "D": "d", "F1": "f1", "Esc": "esc", "Ctrl+C": "ctrl-c"}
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


def is_final_prompt(shot):
    """After Esc: the screen cleared to light grey, the prompt on the top row."""
    return shot.screen_text()[0] == fd.PROMPT and (shot.cursor_row, shot.cursor_column) == (0, len(fd.PROMPT)) and \
        all(shot.char(r, c) == 32 and shot.attribute(r, c) == GREY_ON_BLACK
            for r in range(2, screen_rows(shot) + 1) for c in range(1, 81))


def screen_rows(shot):
    return len(shot.cells) // 160


class Run:
    """One machine: boot, the state at the prompt, SLINGER started, its dump, the host's screens."""

    def __init__(self, args, files, autoexec, config=fd.PLAIN_CONFIG):
        files = dict(files)
        files["SLINGER.COM"] = args.com
        files[UMBSTATE] = Path(args.tools) / UMBSTATE
        self.args = args
        self.dos = fd.FreeDos(args.kit, files, config, "@ECHO OFF\n" + autoexec)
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
        the caller checks that itself); the host is asked for the same run."""
        self.dos.type(typed)
        self.dos.wait_for_screen(lambda s: row_with(s, START_TEXT) and (s.cursor_hidden or not cursor_hidden),
                                 what="the start screen")
        self.running = self.dos.dump()
        self.image = self.dos.folder / "running.bin"
        self.image.write_bytes(self.running)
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
        self.dos.send_keys(KEYS[self.host_keys[index]])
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
        """Back at the prompt: the screen cleared, and the machine as before the run."""
        final = self.dos.wait_for_screen(is_final_prompt, what="the cleared screen and the prompt")
        self.after = self.dos.dump()
        check_intact(self.before, self.after)
        return final


def matches_host(shot, host, skip_rows):
    """The host's screen, but for skip_rows."""
    text, attributes = shot.screen_text(), shot.attribute_rows()
    return all(text[r] == host.rows[r] and attributes[r] == host.attributes[r]
               for r in range(25) if r + 1 not in skip_rows)


def check_intact(before, after):
    changes = MachineState.of(before).differences(MachineState.of(after))
    check(not changes, "the machine is not as it was before the run:\n  " + "\n  ".join(changes))


def check_overview(overview, memory, names, shell_listed=True):
    """The overview lists exactly these programs, in chain order, each with the bytes of
    all its blocks; FreeCOM among them or not, as its environment has it."""
    rows = overview_rows(overview.screen_text())
    programs, chain = programs_in_chain(memory)
    if not shell_listed:
        shell = owner_named(chain, SHELL_MCB_NAME)
        programs = [p for p in programs if p[0] != shell]
    check([r[1] for r in rows] == list(names), "programs %s, expected %s\n%s"
          % ([r[1] for r in rows], list(names), show(overview)))
    check([r[0] for r in rows] == [chr(ord("A") + i) for i in range(len(rows))], "letters %s" % rows)
    check([r[2] for r in rows] == [size for _, size in programs],
          "sizes %s, the chain says %s" % ([r[2] for r in rows], programs))
    return rows


FREEDOS_LIST_OF_LISTS = "00D9:0026"
DETAIL_SEGMENTS = re.compile(r"Segment process\s+: ([0-9A-F]{4}) Hex\..*Segment environment : ([0-9A-F]{4}) Hex\.",
                             re.S)


def check_json(run, overview, details):
    """slingerpotvast --json on the dump taken while SLINGER ran: JSON that python3 -m
    json.tool takes, FreeDOS's list of lists, and the programs of SLINGER.COM's overview
    (its own row aside: the dump has it before it gave memory back), with the PSP and
    environment segments its detail screens showed ({letter: screen}) and the dump holds."""
    report = subprocess.run([run.args.host, "--json", "--image", str(run.image)], capture_output=True, timeout=60)
    check(report.returncode == 0, "--json failed: %s" % report.stderr.decode(errors="replace"))
    tool = subprocess.run([sys.executable, "-m", "json.tool"], input=report.stdout, capture_output=True, timeout=60)
    check(tool.returncode == 0, "--json is not JSON to json.tool: %s" % tool.stderr.decode(errors="replace"))
    found = json.loads(report.stdout)
    lol = found["listOfLists"]["address"]
    segment, offset = (int(part, 16) for part in lol.split(":"))
    check(lol == FREEDOS_LIST_OF_LISTS and segment * PARAGRAPH + offset == find_list_of_lists(run.running),
          "--json took the list of lists at %s" % lol)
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
# COMMAND.COM is a program row: FreeCOM's master environment holds a stale 01h 00h
# behind its strings, so the path found there is empty rather than "shell".
PLAIN_NAMES = ("", ALPHA, BETA, BETA, SLINGER)


def case_plain(args):
    """A few TSRs, one with a command tail, one loaded twice: the overview and the
    detail screen of each, as the host shows them on the same memory."""
    keys = ["Space", "B", "Esc", "C", "Esc", "Esc"]
    with Run(args, tsr_files(args, PLAIN_FILES), PLAIN_AUTOEXEC) as run:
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
        check_json(run, overview, {"B": alpha, "C": beta})


def case_high(args, linked):
    """DOS=HIGH,UMB: a TSR loaded high with LH, and one with blocks low and high, are
    listed with their paths and the size of all their blocks; the UMB link is as DOS
    had it before and after the run: off as DOS starts, or left on by a program."""
    keys = ["Space", "D", "Esc", "Esc"]
    files = tsr_files(args, ("ALPHA.COM", "HIGH.COM"))
    files[UPPER] = Path(args.tools) / "UPPER.COM"
    autoexec = "%s %s\nA:\\%s\nLH %s %s\n" % (ALPHA, ALPHA_TAIL, UPPER, HIGH, HIGH_TAIL)
    if linked:
        files[UMBLINK] = Path(args.tools) / UMBLINK
        autoexec += "A:\\%s\n" % UMBLINK
    with Run(args, files, autoexec, fd.UPPER_CONFIG) as run:
        chain = read_chain(run.before)
        check(chain.first_upper != NO_UPPER_CHAIN, "no upper memory chain at the prompt")
        check(chain.upper_linked == linked, "UMB link %s at the prompt" % chain.upper_linked)
        high, upper = owner_named(chain, b"HIGH"), owner_named(chain, b"UPPER")
        check(high and high >= chain.first_upper, "LH did not load HIGH.COM high (PSP %s)" % high)
        check(upper and upper < chain.first_upper and
              any(b.owner == upper and chain.is_upper(b) for b in chain.blocks),
              "UPPER.COM does not hold blocks low and high")

        run.start(keys)
        check(read_chain(run.running).upper_linked == linked, "UMB link changed while SLINGER runs")
        overview = run.press(0, "overview with the programs in upper memory")
        # Walk order: the low blocks, then the upper chain. FreeCOM's environment lies
        # high here and holds no stale marker: it is the shell, and not listed.
        check_overview(overview, run.running, (ALPHA, "A:\\" + UPPER, SLINGER, HIGH), shell_listed=False)
        detail = run.press(1, "detail of the program loaded high")
        check(row_with(detail, HIGH_TAIL), "the high TSR's tail missing\n" + show(detail))
        check(row_with(detail, "%04X" % high), "the high PSP %04X missing\n%s" % (high, show(detail)))
        run.press(2, "overview again")
        run.dos.send_keys("esc")
        run.finish()
        check_json(run, overview, {"D": detail})


def case_session(args):
    """The DOSBox session: start screen, overview, a detail screen, help from both
    screens and back, Esc."""
    keys = ["Space", "B", "F1", "Esc", "Esc", "F1", "Esc", "Esc"]
    with Run(args, tsr_files(args, PLAIN_FILES), PLAIN_AUTOEXEC) as run:
        run.start(keys)
        overview = run.press(0, "overview")
        run.press(1, "detail of ALPHA")
        run.press(2, "help over the detail screen")
        run.press(3, "detail screen after help")
        back = run.press(4, "overview after the detail screen")
        check(back.cells == overview.cells, "the overview is not the same after the detail screen")
        run.press(5, "help over the overview")
        restored = run.press(6, "overview after help")
        check(restored.cells[:-4] == overview.cells[:-4], "overview not restored after help")
        run.dos.send_keys("esc")
        run.finish()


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
            run.dos.send_keys(KEYS[probe[0]])
        probed = len(to_screen) + 1
        host = run.screens[probed]
        skip = run.skip_rows(probed)
        seen = run.dos.wait_for_screen(lambda s: matches_host(s, host, skip) or fd.at_prompt(s),
                                       what="the program going on, or the prompt")
        left_behind = None
        if fd.at_prompt(seen):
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


def case_many(args, tsrs, refused):
    """COMMAND.COM, the TSRs and SLINGER itself: 16 programs fit, 17 are refused."""
    names = ["T%02d.COM" % i for i in range(1, tsrs + 1)]
    autoexec = "".join("A:\\TSR\\%s %d\n" % (name, i) for i, name in enumerate(names, 1))
    with Run(args, tsr_files(args, names), autoexec) as run:
        run.start(["Space"] if refused else ["Space", "Esc"])
        if refused:
            shot = run.press(0, "the refusal")
            check(shot.text(MESSAGE_ROW)[MESSAGE_COLUMN - 1:].startswith(MESSAGE_TOO_MANY),
                  "no refusal message\n" + show(shot))
            check(all(shot.attribute(MESSAGE_ROW, c) == WHITE_ON_BLACK
                      for c in range(MESSAGE_COLUMN, MESSAGE_COLUMN + len(MESSAGE_TOO_MANY))),
                  "refusal message not white on black")
            run.dos.wait_for_screen(is_final_prompt, timeout=REFUSAL_SECONDS * 6,
                                    what="the end after the refusal")
        else:
            overview = run.press(0, "overview of sixteen programs")
            names_shown = [""] + ["A:\\TSR\\" + n for n in names] + [SLINGER]
            rows = check_overview(overview, run.running, names_shown)
            check(len(rows) == 16 and rows[-1][0] == "P", "not sixteen rows A to P: %s" % rows)
            run.dos.send_keys("esc")
        run.finish()


CHAIN_ERROR_SECONDS = 5
INT_21H = 0x21
KEPT_CURSOR = 0x4F0                 # where FAKELOL.COM keeps the cursor SLINGER left


def case_chain_error(args):
    """A chain SLINGER cannot follow: the two lines, five seconds, and the end with both
    lines still on rows 1 and 2 and the prompt at the start of row 3, the machine as it
    was. BREAKLOL.COM's first-MCB word cannot be used here: the FreeDOS kernel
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
        final = run.dos.wait_for_screen(fd.at_prompt, timeout=CHAIN_ERROR_SECONDS * 6, what="the prompt")
        lines = final.screen_text()
        after = run.dos.dump()
        column, row = after[KEPT_CURSOR], after[KEPT_CURSOR + 1]
        problems = [problem for fine, problem in (
            (lines[0].startswith(CHAIN_ERROR[0]) and lines[1].startswith(CHAIN_ERROR[1]),
             "the chain error gone at the prompt"),
            ((row, column) == (2, 0), "SLINGER left the cursor at row %d, column %d" % (row + 1, column + 1)),
            ((final.cursor_row, final.cursor_column) == (2, len(fd.PROMPT)), "the prompt not at row 3, under the message"),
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


def case_low_memory(args):
    """HOG.COM leaves only a few KB free: SLINGER refuses in one line and not a byte
    outside the memory it was given changes, the MCB chain and the BIOS's extended
    data area past it included; with enough it runs."""
    problems = []
    loadable = Path(args.com).stat().st_size + 0x100
    files = tsr_files(args, PLAIN_FILES)
    files["HOG.COM"] = Path(args.tools) / "HOG.COM"
    for kilobytes, enough in LOW_MEMORY_RUNS:
        what = "%d KB free" % kilobytes
        with Run(args, files, "%s %s\nA:\\HOG.COM %d\n" % (ALPHA, ALPHA_TAIL, kilobytes)) as run:
            largest = max(size for _, owner, size in dump_compare.blocks(run.before) if owner == 0)
            if largest * 16 < loadable + ENVIRONMENT_ALLOWANCE:
                # Too little for the file itself: the kernel then reads it whole past the
                # end of the block (task.c), or FreeCOM has no room left to say it cannot.
                print("%s: only %d bytes in one block, less than the file needs; not run"
                      % (what, largest * 16))
                continue
            if enough:
                run.start(["Space", "Esc"])
                overview = run.press(0, "overview with %s" % what)
                check(row_with(overview, SLINGER), "%s: SLINGER not listed\n%s" % (what, show(overview)))
                run.dos.send_keys("esc")
                run.finish()
                continue
            run.dos.type("SLINGER\r")
            try:
                run.dos.wait_for_screen(lambda s: row_with(s, TOO_LITTLE_MEMORY) and fd.at_prompt(s),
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
    check(not problems, "\n  ".join([""] + problems))


CASES = {
    "low_memory": case_low_memory,
    "plain": case_plain,
    "high": lambda args: case_high(args, linked=False),
    "high-linked": lambda args: case_high(args, linked=True),
    "session": case_session,
    "chain-error": case_chain_error,
    "sixteen": lambda args: case_many(args, 14, refused=False),
    "seventeen": lambda args: case_many(args, 15, refused=True),
}
for _mode in LINE_MODES:
    CASES[_mode] = lambda args, m=_mode: case_lines(args, m)
for _key in BREAK_KEYS:
    for _screen in BREAK_SCREENS:
        CASES["%s-%s" % (_key, _screen)] = lambda args, k=_key, s=_screen: case_break(args, k, s)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    args.kit = fd.find_kit()
    if args.kit is None:
        print(fd.SKIP_MESSAGE)
        return fd.SKIP_RETURN_CODE
    missing = [tool for tool in TOOLS_NEEDED if not shutil.which(tool)]
    if missing:
        print("FAIL: %s not installed (scripts/packages.sh installs them)" % ", ".join(missing))
        return 1
    try:
        CASES[args.case](args)
    except (Failure, TimeoutError, fd.QmpError) as failure:
        print("FAIL %s: %s" % (args.case, failure))
        return 1
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
