#!/usr/bin/env python3
"""SLINGER.COM for real in DOSBox, driven by the keyboard robot.

    dos_suite.py CASE ADAPTER --tools DIR --com SLINGER.COM --host slingerpotvast
"""
import argparse
import os
import struct
import subprocess
import sys

import dosbox as d
import dump_compare
from host import host_screens

START_SCREEN_ROWS = 25
OWN_PATH = "C:\\SLINGER.COM"
ALPHA = "C:\\TSR\\ALPHA.COM"
BETA = "C:\\TSR\\BETA.COM"
ALPHA_TAIL = "/een twee  drie"
BETA_TAIL = "vier"
ENV_NAME, ENV_VALUE = "SLINGERTEST", "ja"
CHAIN_ERROR = ("Fout in MCB-ketting.", "Geheugenindeling kan niet gereconstrueerd worden.")
MESSAGE_TOO_MANY = "Aantal programma's te groot !!!!!!!"
HIDDEN = 0x2000
NONZERO_EXIT = "EXITCODE.TXT"
RUN_SLINGER = ["SLINGER", "IF ERRORLEVEL 1 ECHO nonzero>" + NONZERO_EXIT]
KEYBOARD_HEAD = 0x41A
KEYBOARD_BUFFER_BYTES = 32
BEEP_HZ = 200
BEEP_TICKS = 5


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def show(snapshot):
    return "\n".join("|" + row for row in snapshot.screen_text())


def check_same_cells(a, b, what, skip=()):
    for row in range(1, 26):
        for column in range(1, 81):
            if (row, column) in skip:
                continue
            if a.char(row, column) != b.char(row, column) or \
                    a.attribute(row, column) != b.attribute(row, column):
                raise Failure("%s: cell (%d,%d) differs\n%s\n---\n%s"
                              % (what, row, column, show(a), show(b)))


def check_like_host(snapshot, screen, what, skip_rows=()):
    ours = snapshot.screen_text()
    attributes = snapshot.attribute_rows()
    for row in range(25):
        if row + 1 in skip_rows:
            continue
        check(ours[row] == screen.rows[row],
              "%s, row %d:\n DOS:  %r\n host: %r" % (what, row + 1, ours[row], screen.rows[row]))
        check(attributes[row] == screen.attributes[row],
              "%s, row %d attributes:\n DOS:  %s\n host: %s"
              % (what, row + 1, attributes[row], screen.attributes[row]))


def row_with(snapshot, text):
    for row in range(1, 26):
        if text in snapshot.text(row):
            return row
    return None


def check_state_kept(run, adapter):
    # DOSBox creates the redirected file either way; only a true IF writes into it.
    check(not run.exists(NONZERO_EXIT) or not run.read(NONZERO_EXIT).strip(),
          "SLINGER ended with a non-zero exit code")
    before = d.parse_state(run.read("BEFORE.BIN"))
    after = d.parse_state(run.read("AFTER.BIN"))
    check(before.vectors == after.vectors,
          "interrupt vectors 08h/09h/16h/1Ch/1Bh changed: %s -> %s" % (before.vectors, after.vectors))
    check(before.mode == after.mode, "video mode %d -> %d" % (before.mode, after.mode))
    check((before.rows, before.character_height) == (after.rows, after.character_height),
          "text mode of %d rows of %d lines came back as %d rows of %d lines"
          % (before.rows, before.character_height, after.rows, after.character_height))
    check(after.cursor_shape & HIDDEN == 0, "cursor left hidden: %04X" % after.cursor_shape)
    check(after.cursor_shape == before.cursor_shape,
          "cursor shape %04X -> %04X" % (before.cursor_shape, after.cursor_shape))


def check_tone(tone, what):
    check(BEEP_TICKS - 1 <= tone.ticks <= BEEP_TICKS + 1,
          "%s lasted %d ticks" % (what, tone.ticks))
    if tone.highest_count:
        check(abs(tone.hertz - BEEP_HZ) < BEEP_HZ * 0.05, "%s at %.0f Hz" % (what, tone.hertz))


def keys_waiting(memory):
    """Keys in the BIOS keyboard buffer of a dump (head and tail words at 40:1Ah)."""
    head, tail = struct.unpack_from("<HH", memory, KEYBOARD_HEAD)
    return (tail - head) % KEYBOARD_BUFFER_BYTES // 2


def new_run(args, steps):
    run = d.DosboxRun(args.adapter, args.tools)
    for name in ("ROBOT.COM", "TSR.COM", "STATE.COM", "DUMPMEM.COM"):
        run.add_file(name, run.tool(name))
    run.add_file("SLINGER.COM", args.com)
    run.add_file("SCRIPT.BIN", data=d.script_bytes(steps))
    return run


def fetch(run, snapshots):
    check(run.exists("LOG.BIN"), "no robot log; DOSBox said:\n" + run.output)
    log = d.parse_robot(run.read("LOG.BIN"))
    check(len(log.snapshots) == snapshots,
          "%d snapshots instead of %d (steps done: %d)" % (len(log.snapshots), snapshots, log.steps_done))
    return log


def case_session(args):
    """Start screen, overview, a detail screen, help, a wrong key, Esc; then the
    same memory through the host build."""
    steps = [
        (d.STEP_AHEAD, d.letter("a")),        # typed before the start: thrown away
        (d.STEP_AHEAD, d.ESC),
        (d.STEP_SNAP, 0),                      # 0 start screen
        (d.STEP_KEY, d.key(" ", d.SCAN["space"])),
        (d.STEP_SNAP, 0),                      # 1 overview
        (d.STEP_KEY, d.letter("b")),
        (d.STEP_SNAP, 0),                      # 2 detail of ALPHA
        (d.STEP_KEY, d.ESC),
        (d.STEP_SNAP, 0),                      # 3 overview again
        (d.STEP_KEY, d.F1),
        (d.STEP_SNAP, 0),                      # 4 help
        (d.STEP_KEY, d.ESC),
        (d.STEP_SNAP, 0),                      # 5 overview restored
        (d.STEP_KEY, d.letter("x")),
        (d.STEP_TONE, 1),
        (d.STEP_SNAP, 0),                      # 6 after the wrong key
        (d.STEP_KEY, d.letter("z")),
        (d.STEP_KEY_NOW, d.ESC),               # Esc while the second tone sounds
    ]
    run = new_run(args, steps)
    run.add_file("TSR\\ALPHA.COM", run.tool("TSR.COM"))
    run.add_file("TSR\\BETA.COM", run.tool("TSR.COM"))
    try:
        run.run([
            "ROBOT SCRIPT.BIN",
            "SET %s=%s" % (ENV_NAME, ENV_VALUE),
            "%s %s" % (ALPHA, ALPHA_TAIL),
            "%s %s" % (BETA, BETA_TAIL),
            "STATE BEFORE.BIN",
            "DUMPMEM MEMORY.BIN",
            *RUN_SLINGER,
            "STATE AFTER.BIN",
            "ROBOT /F LOG.BIN",
        ])
        log = fetch(run, 8)
        memory = run.read("MEMORY.BIN")
        check(keys_waiting(memory) == 2,
              "the type-ahead was not waiting when SLINGER started (%d keys)" % keys_waiting(memory))
        start, overview, detail, back, help_page, restored, wrong, final = log.snapshots
        mode = 7 if args.adapter == "mono" else 2
        for i, snap in enumerate(log.snapshots[:7]):
            check(snap.mode == mode, "snapshot %d in mode %d" % (i, snap.mode))
            check(snap.cursor_hidden, "snapshot %d: cursor shown while running" % i)

        # The overview lists the real programs of this machine, in chain order.
        letters = {}
        for path in ("C:\\ROBOT.COM", ALPHA, BETA, OWN_PATH):
            row = row_with(overview, path)
            check(row is not None, "%s not in the overview\n%s" % (path, show(overview)))
            letters[path] = overview.text(row).strip()[0]
        check([letters[p] for p in ("C:\\ROBOT.COM", ALPHA, BETA, OWN_PATH)] == list("ABCD"),
              "overview letters %s" % letters)

        # The detail screen shows ALPHA's own command tail and environment.
        check(row_with(detail, ALPHA) is not None, "detail screen lacks the path\n" + show(detail))
        check(row_with(detail, ALPHA_TAIL) is not None, "detail lacks the command tail\n" + show(detail))
        check(row_with(detail, "%s=%s" % (ENV_NAME, ENV_VALUE)) is not None,
              "detail lacks the environment string\n" + show(detail))

        check_same_cells(overview, back, "overview after the detail screen")
        check(help_page.text(1) != overview.text(1) or help_page.text(5) != overview.text(5),
              "help did not appear\n" + show(help_page))
        check_same_cells(back, restored, "overview restored after help", skip={(25, 79)})
        check_same_cells(restored, wrong, "overview after a wrong key")

        check(len(log.tones) == 2, "tones logged: %s" % log.tones)
        check(log.tones[0].highest_count > 0, "first tone never sampled")
        check_tone(log.tones[0], "the wrong key's tone")
        check_tone(log.tones[1], "the tone sounding at Esc")
        check(all(final.char(r, c) == 32 and final.attribute(r, c) == 7
                  for r in range(1, 26) for c in range(1, 81)),
              "screen not cleared to light grey after Esc\n" + show(final))
        check((final.cursor_row, final.cursor_column) == (0, 0) and not final.cursor_hidden,
              "cursor not shown at row 1, column 1 after Esc")
        check_state_kept(run, args.adapter)

        # The same memory, seen by the host build: every row but the running program's.
        screens = host_screens(args.host, run.drive + "/MEMORY.BIN",
                               ["Space", "B", "Esc", "F1", "Esc"], mono=args.adapter == "mono")
        check(len(screens) >= 6, "host gave %d screens" % len(screens))
        own_row = row_with(overview, OWN_PATH)
        check_like_host(start, screens[0], "start screen")
        check(own_row is not None and "DUMPMEM.COM" in screens[1].rows[own_row - 1],
              "host overview's row %s is not the dumper's" % own_row)
        check_like_host(overview, screens[1], "overview", skip_rows=(own_row,))
        check_like_host(detail, screens[2], "detail screen")
        check_like_host(help_page, screens[4], "help screen")
        print("own row:", overview.text(own_row).strip())
    finally:
        run.cleanup()


def load_tsrs(count):
    return ["C:\\TSR\\T%02d.COM %d" % (i, i) for i in range(1, count + 1)]


def case_many(args, tsrs, refused):
    steps = [(d.STEP_SNAP, 0), (d.STEP_KEY, d.key(" ", d.SCAN["space"]))]
    if refused:
        steps += [(d.STEP_CLOCK, 0)]           # the message, while the program waits
    else:
        steps += [(d.STEP_SNAP, 0), (d.STEP_KEY, d.ESC)]
    run = new_run(args, steps)
    for i in range(1, tsrs + 1):
        run.add_file("TSR\\T%02d.COM" % i, run.tool("TSR.COM"))
    try:
        run.run(["ROBOT SCRIPT.BIN"] + load_tsrs(tsrs) +
                ["STATE BEFORE.BIN", *RUN_SLINGER, "STATE AFTER.BIN", "ROBOT /F LOG.BIN"])
        log = fetch(run, 3)                    # start, the message or overview, the end
        shown = log.snapshots[1]
        if refused:
            check(shown.text(11)[23:23 + len(MESSAGE_TOO_MANY)] == MESSAGE_TOO_MANY,
                  "no refusal message\n" + show(shown))
            check(all(shown.attribute(11, c) == 0x0F for c in range(24, 24 + len(MESSAGE_TOO_MANY))),
                  "refusal message not white on black")
        else:
            programs = [shown.text(r).strip() for r in range(1, 26)]
            letters = [t[0] for t in programs if len(t) > 2 and t[1] == "." and "C:\\" in t]
            check(letters == list("ABCDEFGHIJKLMNOP"), "letters %s\n%s" % (letters, show(shown)))
            check(row_with(shown, OWN_PATH) is not None, "own row missing\n" + show(shown))
        final = log.snapshots[-1]
        check(all(final.char(r, c) == 32 and final.attribute(r, c) == 7
                  for r in range(1, 26) for c in range(1, 81)),
              "screen not cleared to light grey at the end\n" + show(final))
        check(not final.cursor_hidden, "cursor hidden after the run")
        check_state_kept(run, args.adapter)
    finally:
        run.cleanup()


PROMPT_PROBE = "Hier gaat DOS verder."


def check_chain_lines_at_prompt(final, what):
    """The screen a chain error leaves for DOS: both lines readable on rows 1 and 2, and
    what DOS writes next (PROMPT_PROBE, echoed) at the start of row 3."""
    for row, text in ((1, CHAIN_ERROR[0]), (2, CHAIN_ERROR[1])):
        check(final.text(row).startswith(text), "%s: chain error gone at the prompt\n%s" % (what, show(final)))
    check(final.text(3).startswith(PROMPT_PROBE),
          "%s: DOS did not go on at row 3, column 1\n%s" % (what, show(final)))


def chain_run(args, setup=()):
    """A first MCB that is not one, after the setup commands: the two lines, five
    seconds, the end. Gives the run and the screens while waiting and at the end."""
    steps = [(d.STEP_SNAP, 0), (d.STEP_KEY, d.key(" ", d.SCAN["space"])), (d.STEP_CLOCK, 0)]
    run = new_run(args, steps)
    run.add_file("BREAKLOL.COM", run.tool("BREAKLOL.COM"))
    run.add_file("VIDSET.COM", run.tool("VIDSET.COM"))
    run.add_file("HOG.COM", run.tool("HOG.COM"))
    run.add_file("TSR\\ALPHA.COM", run.tool("TSR.COM"))
    run.run(["ROBOT SCRIPT.BIN", ALPHA, *setup, "STATE BEFORE.BIN", "BREAKLOL", *RUN_SLINGER,
             "BREAKLOL /R", "ECHO " + PROMPT_PROBE, "STATE AFTER.BIN", "ROBOT /F LOG.BIN"])
    log = fetch(run, 3)
    return run, log.snapshots[1], log.snapshots[2]


def case_chain(args):
    """A first MCB that is not one: the two lines, five seconds, and the end, the
    lines left standing above the DOS prompt."""
    run, shown, final = chain_run(args)
    try:
        for row, text in ((1, CHAIN_ERROR[0]), (2, CHAIN_ERROR[1])):
            check(shown.text(row).startswith(text), "no chain error on row %d\n%s" % (row, show(shown)))
            check(all(shown.attribute(row, c) == 0x07 for c in range(1, len(text) + 1)),
                  "chain error row %d not light grey on black" % row)
        check_chain_lines_at_prompt(final, "chain error")
        check(not final.cursor_hidden, "cursor hidden after the run")
        check_state_kept(run, args.adapter)
    finally:
        run.cleanup()


# Free kilobytes left behind HOG.COM: too little for SLINGER.COM, and then enough.
LOW_MEMORY_RUNS = ((8, False), (12, False), (14, False), (24, True))
PSP_BYTES = 0x100
TOO_LITTLE_MEMORY = "Te weinig geheugen vrij voor dit programma."


def case_low_memory(args):
    """With too little memory the program refuses in one line and a non-zero exit
    code, changing nothing outside its block; with enough it runs as ever."""
    problems = []
    loadable = os.path.getsize(args.com) + PSP_BYTES
    for kilobytes, enough in LOW_MEMORY_RUNS:
        steps = [(d.STEP_KEY, d.key(" ", d.SCAN["space"])), (d.STEP_SNAP, 0), (d.STEP_KEY, d.ESC)]
        run = new_run(args, steps)
        run.add_file("HOG.COM", run.tool("HOG.COM"))
        try:
            run.run(["ROBOT SCRIPT.BIN", "HOG %d" % kilobytes, "STATE BEFORE.BIN", "DUMPMEM B.BIN",
                     "SLINGER > OUT.TXT", "IF ERRORLEVEL 1 ECHO nonzero>" + NONZERO_EXIT,
                     "DUMPMEM A.BIN", "STATE AFTER.BIN", "ROBOT /F LOG.BIN"])
            what = "%d KB free" % kilobytes
            if not run.exists("A.BIN") or not run.exists("LOG.BIN"):
                problems.append("%s: the batch did not go on after SLINGER" % what)
                continue
            before, after = run.read("B.BIN"), run.read("A.BIN")
            skip = dump_compare.owners_named(before, "ROBOT", "DUMPMEM")
            chain, changed = dump_compare.differences(before, after, skip)
            if changed:
                problems.append("%s: bytes outside the program's block changed at %s; chain %s"
                                % (what, " ".join("%05X" % a for a in changed),
                                   dump_compare.describe(chain)))
            log = d.parse_robot(run.read("LOG.BIN"))
            said = run.read("OUT.TXT").decode("cp437") if run.exists("OUT.TXT") else ""
            if enough:
                if len(log.snapshots) < 2 or row_with(log.snapshots[0], OWN_PATH) is None:
                    problems.append("%s: no overview listing SLINGER" % what)
                try:
                    check_state_kept(run, args.adapter)
                except Failure as failure:
                    problems.append("%s: %s" % (what, failure))
            elif kilobytes * 1024 < loadable:
                if said or len(log.snapshots) != 1:   # DOS itself cannot load the file
                    problems.append("%s: the program ran" % what)
            else:
                if said.strip() != TOO_LITTLE_MEMORY:
                    problems.append("%s: said %r" % (what, said))
                if not run.exists(NONZERO_EXIT) or not run.read(NONZERO_EXIT).strip():
                    problems.append("%s: exit code 0" % what)
                if len(log.snapshots) != 1:           # only the one robot /F takes
                    problems.append("%s: the program ran (%d snapshots)" % (what, len(log.snapshots)))
        finally:
            run.cleanup()
    check(not problems, "\n  ".join([""] + problems))


def help_run(args, kilobytes):
    """With HOG leaving kilobytes free: the overview, help over it and back, a detail
    screen, help over it and back. Gives the run and its snapshots, or None when there
    was too little memory for SLINGER itself."""
    steps = [
        (d.STEP_KEY, d.key(" ", d.SCAN["space"])),
        (d.STEP_SNAP, 0),                      # 0 overview
        (d.STEP_KEY, d.F1),
        (d.STEP_SNAP, 0),                      # 1 help
        (d.STEP_KEY, d.ESC),
        (d.STEP_SNAP, 0),                      # 2 overview back
        (d.STEP_KEY, d.letter("b")),
        (d.STEP_SNAP, 0),                      # 3 detail of ALPHA
        (d.STEP_KEY, d.F1),
        (d.STEP_SNAP, 0),                      # 4 help
        (d.STEP_KEY, d.ESC),
        (d.STEP_SNAP, 0),                      # 5 detail back
        (d.STEP_KEY, d.ESC),
        (d.STEP_KEY, d.ESC),
    ]
    run = new_run(args, steps)
    run.add_file("HOG.COM", run.tool("HOG.COM"))
    run.add_file("TSR\\ALPHA.COM", run.tool("TSR.COM"))
    run.run(["ROBOT SCRIPT.BIN", "%s %s" % (ALPHA, ALPHA_TAIL), "HOG %d" % kilobytes, "STATE BEFORE.BIN",
             "DUMPMEM B.BIN", *RUN_SLINGER, "DUMPMEM A.BIN", "STATE AFTER.BIN", "ROBOT /F LOG.BIN"])
    log = fetch(run, 7) if run.exists("LOG.BIN") and len(d.parse_robot(run.read("LOG.BIN")).snapshots) > 1 else None
    return run, log


def case_help_memory(args):
    """Help with and without memory for the copy of the page: DOS lends it while help shows;
    when it cannot (the least memory SLINGER runs in), Esc draws the screen again. Either way
    the overview and the detail screen come back cell for cell, and the machine is left as
    it was, the chain and the memory of the programs that stayed included. In that least
    memory, the chain error's lines still stand at the prompt after the last mode set."""
    least = None
    for kilobytes in range(12, 32):
        run, log = help_run(args, kilobytes)
        if log is None:
            run.cleanup()
            continue
        least = kilobytes
        break
    check(least is not None, "SLINGER ran in none of 12..31 KB")
    # Below the least it did not run; there, the page's 4,000 bytes cannot be left free.
    for kilobytes, what in ((least, "no memory to lend"), (least + 5, "page lent")):
        if kilobytes != least:
            run, log = help_run(args, kilobytes)
            check(log is not None, "%s: no run in %d KB" % (what, kilobytes))
        try:
            overview, help_over, back, detail, help_detail, detail_back, _ = log.snapshots
            check(row_with(overview, OWN_PATH) is not None, "%s: no overview\n%s" % (what, show(overview)))
            check(help_over.text(4) != overview.text(4), "%s: help did not show\n%s" % (what, show(help_over)))
            check_same_cells(overview, back, "%s: the overview after help" % what, skip={(25, 79)})
            check(row_with(detail, ALPHA_TAIL) is not None, "%s: no detail screen\n%s" % (what, show(detail)))
            check(help_detail.text(4) != detail.text(4), "%s: help did not show" % what)
            check_same_cells(detail, detail_back, "%s: the detail screen after help" % what, skip={(25, 79)})
            check_state_kept(run, args.adapter)
            before, after = run.read("B.BIN"), run.read("A.BIN")
            skip = dump_compare.owners_named(before, "ROBOT", "DUMPMEM")
            chain, changed = dump_compare.differences(before, after, skip)
            check(not changed, "%s: bytes outside the program's block changed at %s; chain %s"
                  % (what, " ".join("%05X" % a for a in changed), dump_compare.describe(chain)))
            print("%s: %d KB free" % (what, kilobytes))
        finally:
            run.cleanup()
    # The end sets DOS's mode 3 again, which clears the screen: the chain error's lines are
    # kept across it in memory DOS lends, or drawn again when it has none to lend.
    if args.adapter != "mono":
        run, _, final = chain_run(args, ["HOG %d" % least])
        try:
            check_chain_lines_at_prompt(final, "chain error, no memory to lend")
            check_state_kept(run, args.adapter)
        finally:
            run.cleanup()


HELD_REPEATS = 27                             # 3 s of typematic, one key every two ticks
ESC_READ_TICKS = 2                            # "at once": within the tick it came and the next
END_TICKS = 18                                # one second


def case_held_key(args):
    """A key held on the overview beeps at every repeat; the Esc pressed after it is
    read at once and the run ends within a second, the beeps that are due included."""
    steps = [(d.STEP_KEY, d.key(" ", d.SCAN["space"]))]
    steps += d.held_key(d.letter("x"), HELD_REPEATS, d.ESC)
    steps += [(d.STEP_KEY_NOW, d.ESC)]         # only if the first Esc was lost
    run = new_run(args, steps)
    try:
        run.run(["ROBOT SCRIPT.BIN", "STATE BEFORE.BIN", *RUN_SLINGER, "ROBOT /F LOG.BIN",
                 "STATE AFTER.BIN"])
        log = fetch(run, 1)
        check(log.release_tick != 0, "the held key never ended (steps done: %d)" % log.steps_done)
        check(log.release_read_tick != 0, "the Esc after the held key was lost")
        check(log.release_read_tick - log.release_tick <= ESC_READ_TICKS,
              "the Esc was read %d ticks after it was pressed" % (log.release_read_tick - log.release_tick))
        check(log.ticks - log.release_tick <= END_TICKS,
              "the run ended %d ticks after the Esc" % (log.ticks - log.release_tick))
        check(log.tones, "the held key never beeped")
        check_state_kept(run, args.adapter)
        print("Esc read %d ticks after it was pressed, the run over %d ticks after"
              % (log.release_read_tick - log.release_tick, log.ticks - log.release_tick))
    finally:
        run.cleanup()


def case_hidden_cursor(args):
    """Started with the cursor hidden by an earlier program: it stays hidden all the
    run, the mode set at the start included, and is shown at the end."""
    steps = [(d.STEP_SNAP, 0), (d.STEP_KEY, d.key(" ", d.SCAN["space"])), (d.STEP_SNAP, 0),
             (d.STEP_KEY, d.ESC)]
    run = new_run(args, steps)
    run.add_file("VIDSET.COM", run.tool("VIDSET.COM"))
    try:
        run.run(["ROBOT SCRIPT.BIN", "VIDSET H", "STATE BEFORE.BIN", *RUN_SLINGER, "STATE AFTER.BIN",
                 "ROBOT /F LOG.BIN"])
        log = fetch(run, 3)
        before = d.parse_state(run.read("BEFORE.BIN"))
        check(before.cursor_shape & HIDDEN, "VIDSET H did not hide the cursor")
        for i, snap in enumerate(log.snapshots[:2]):
            check(snap.cursor_hidden, "snapshot %d: cursor shown while running (%04X)" % (i, snap.cursor_shape))
        after = d.parse_state(run.read("AFTER.BIN"))
        check(after.cursor_shape == before.cursor_shape & ~HIDDEN,
              "cursor shape %04X at the end, started as %04X" % (after.cursor_shape, before.cursor_shape))
    finally:
        run.cleanup()


# Fonts VIDSET.COM loads before the run, with the rows each gives, per display.
TEXT_MODES = {"vga": ((8, 50), (14, 28)), "ega": ((8, 43),)}


def case_text_mode(args):
    """Started in a 43-, 50- or 28-line mode: the run (and the chain error) in 25
    lines, and the prompt back in the user's mode, the chain error's lines kept."""
    for font, rows in TEXT_MODES[args.adapter]:
        what = "%d lines" % rows
        steps = [(d.STEP_KEY, d.key(" ", d.SCAN["space"])), (d.STEP_SNAP, 0), (d.STEP_KEY, d.ESC)]
        run = new_run(args, steps)
        run.add_file("VIDSET.COM", run.tool("VIDSET.COM"))
        try:
            run.run(["ROBOT SCRIPT.BIN", "VIDSET %d" % font, "STATE BEFORE.BIN", *RUN_SLINGER,
                     "STATE AFTER.BIN", "ROBOT /F LOG.BIN"])
            log = fetch(run, 2)
            before = d.parse_state(run.read("BEFORE.BIN"))
            check(before.rows == rows, "%s: VIDSET %d gave %d rows" % (what, font, before.rows))
            check(row_with(log.snapshots[0], OWN_PATH) is not None,
                  "%s: no overview\n%s" % (what, show(log.snapshots[0])))
            check_state_kept(run, args.adapter)
        finally:
            run.cleanup()
        run, _, final = chain_run(args, ["VIDSET %d" % font])
        try:
            check_chain_lines_at_prompt(final, what)
            check_state_kept(run, args.adapter)
        finally:
            run.cleanup()


CASES = {
    "hidden_cursor": case_hidden_cursor,
    "text_mode": case_text_mode,
    "held_key": case_held_key,
    "low_memory": case_low_memory,
    "help_memory": case_help_memory,
    "chain": case_chain,
    "session": case_session,
    "sixteen": lambda args: case_many(args, 14, refused=False),   # robot + 14 + itself
    "seventeen": lambda args: case_many(args, 15, refused=True),
}


# --- Upper memory and long chains ---

NUL_HEADER_NAME = b"NUL     "
NUL_FROM_LIST_OF_LISTS = 0x22
FIRST_UPPER_MCB = 0x66


def word_at(memory, linear):
    return struct.unpack_from("<H", memory, linear)[0]


def program_sizes(memory):
    """{path: bytes} of every program in a whole-megabyte dump, summed over all blocks
    of its owner in the conventional chain and the upper chain behind it, as DOS links
    them; read here on its own, without the host build."""
    header = memory.find(NUL_HEADER_NAME) - 0x0A
    lol = header - NUL_FROM_LIST_OF_LISTS
    upper = word_at(memory, lol + FIRST_UPPER_MCB)
    owners = {}
    high = set()
    segment = word_at(memory, lol - 2)
    for _ in range(1000):
        signature, owner, paragraphs = struct.unpack_from("<BHH", memory, segment * 16)
        owners[owner] = owners.get(owner, 0) + 16 * paragraphs
        if segment >= 0xA000:
            high.add(owner)
        end = segment + paragraphs + 1
        if signature == 0x5A and end != upper:
            break
        segment = end
    sizes = {}
    for owner, size in owners.items():
        if owner == 0 or word_at(memory, owner * 16) != 0x20CD:
            continue
        environment = word_at(memory, owner * 16 + 0x2C) * 16
        marker = memory.find(b"\0\0\x01\0", environment, environment + 0x8000)
        if environment and marker >= 0:
            path = memory[marker + 4:memory.index(b"\0", marker + 4)].decode("cp437").upper()
            sizes[path] = (size, owner in high)
    return sizes


def link_state(run, name):
    linked = run.exists(name + "1.TXT") and run.read(name + "1.TXT").strip()
    unknown = run.exists(name + "2.TXT") and run.read(name + "2.TXT").strip()
    return "unknown" if unknown else "linked" if linked else "unlinked"


def record_link(name):
    return ["UMBSTATE", "IF ERRORLEVEL 1 ECHO 1>%s1.TXT" % name, "IF ERRORLEVEL 2 ECHO 2>%s2.TXT" % name]


def case_upper(args, linked_before):
    """DOSBox with upper memory: BETA loaded high with LH. The overview lists it with the
    size of its blocks low and high; the link state is as before; the host build shows
    the same overview on a dump of the machine."""
    steps = [
        (d.STEP_SNAP, 0),                      # 0 start screen
        (d.STEP_KEY, d.key(" ", d.SCAN["space"])),
        (d.STEP_SNAP, 0),                      # 1 overview
        (d.STEP_KEY, d.letter("c")),
        (d.STEP_SNAP, 0),                      # 2 detail of BETA
        (d.STEP_KEY, d.ESC),
        (d.STEP_KEY, d.ESC),
    ]
    run = new_run(args, steps)
    for tool in ("UMBSTATE.COM", "UMBLINK.COM"):
        run.add_file(tool, run.tool(tool))
    run.add_file("TSR\\ALPHA.COM", run.tool("TSR.COM"))
    run.add_file("TSR\\BETA.COM", run.tool("TSR.COM"))
    try:
        run.run([
            "ROBOT SCRIPT.BIN",
            "SET %s=%s" % (ENV_NAME, ENV_VALUE),
            "%s %s" % (ALPHA, ALPHA_TAIL),
            "LH %s %s" % (BETA, BETA_TAIL),
            *(["UMBLINK"] if linked_before else []),
            *record_link("LINKB"),
            "STATE BEFORE.BIN",
            "DUMPMEM MEMORY.BIN /M",
            *RUN_SLINGER,
            *record_link("LINKA"),
            "STATE AFTER.BIN",
            "ROBOT /F LOG.BIN",
        ])
        log = fetch(run, 4)                    # and the screen at the end
        start, overview, detail, _ = log.snapshots
        before, after = link_state(run, "LINKB"), link_state(run, "LINKA")
        check(before == ("linked" if linked_before else "unlinked"), "UMB link before the run: " + before)
        check(after == before, "UMB link %s before the run, %s after" % (before, after))
        check_state_kept(run, args.adapter)

        memory = run.read("MEMORY.BIN")
        sizes = program_sizes(memory)
        check(BETA in sizes and sizes[BETA][1], "BETA has no block in upper memory: %s" % sizes)
        for path in ("C:\\ROBOT.COM", ALPHA, BETA):
            row = row_with(overview, path)
            check(row is not None, "%s not in the overview\n%s" % (path, show(overview)))
            check(overview.text(row).rstrip().endswith(" %d bytes" % sizes[path][0]),
                  "%s: %s, its blocks hold %d bytes" % (path, overview.text(row).strip(), sizes[path][0]))
        check(row_with(detail, BETA) is not None and row_with(detail, BETA_TAIL) is not None,
              "detail screen of BETA\n" + show(detail))

        screens = host_screens(args.host, run.drive + "/MEMORY.BIN", ["Space", "C", "Esc"],
                               mono=args.adapter == "mono")
        own_row = row_with(overview, OWN_PATH)
        check_like_host(overview, screens[1], "overview", skip_rows=(own_row,))
        check_like_host(detail, screens[2], "detail screen")
    finally:
        run.cleanup()


def case_long_chain(args):
    """47 TSRs: a sound chain of more than 100 blocks gets the too-many message, not the
    chain error; the host build finds the same chain sound and too long."""
    tsrs = 47
    steps = [(d.STEP_SNAP, 0), (d.STEP_KEY, d.key(" ", d.SCAN["space"])), (d.STEP_CLOCK, 0)]
    run = new_run(args, steps)
    for i in range(1, tsrs + 1):
        run.add_file("TSR\\T%02d.COM" % i, run.tool("TSR.COM"))
    try:
        run.run(["ROBOT SCRIPT.BIN"] + load_tsrs(tsrs) +
                ["STATE BEFORE.BIN", "DUMPMEM MEMORY.BIN /M", *RUN_SLINGER, "STATE AFTER.BIN", "ROBOT /F LOG.BIN"])
        log = fetch(run, 3)
        shown = log.snapshots[1]
        check(not shown.text(1).startswith(CHAIN_ERROR[0]), "chain error on a sound chain\n" + show(shown))
        check(shown.text(11)[23:23 + len(MESSAGE_TOO_MANY)] == MESSAGE_TOO_MANY,
              "no too-many message\n" + show(shown))
        listed = subprocess.run([args.host, "--image", run.drive + "/MEMORY.BIN", "--list"],
                                capture_output=True, text=True, timeout=60)
        check(listed.returncode == 1 and "is longer than the program holds" in listed.stderr,
              "the host build on the same memory: %s" % listed.stderr)
        check_state_kept(run, args.adapter)
    finally:
        run.cleanup()


CASES["upper"] = lambda args: case_upper(args, linked_before=False)
CASES["upper_linked"] = lambda args: case_upper(args, linked_before=True)
CASES["long_chain"] = case_long_chain


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("adapter", choices=sorted(d.MACHINES))
    parser.add_argument("--tools", required=True)
    parser.add_argument("--com", required=True)
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    try:
        CASES[args.case](args)
    except Failure as failure:
        print("FAIL %s on %s: %s" % (args.case, args.adapter, failure))
        return 1
    print("ok %s on %s" % (args.case, args.adapter))
    return 0


if __name__ == "__main__":
    sys.exit(main())
