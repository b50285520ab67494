#!/usr/bin/env python3
"""The start of SLINGER.COM must run on any 8086 up to the point where it has
refused an older processor: no operand- or address-size prefix, no two-byte
opcode, no instruction of the 80186 or later before the refusal's INT 21h AH=4Ch.

    check_entry.py SLINGER.COM
"""
import re
import subprocess
import sys

# Mnemonics an 8086 lacks that objdump can show without a prefix.
NOT_8086 = {"pusha", "popa", "enter", "leave", "bound", "insb", "insw", "outsb", "outsw"}


def main(path):
    listing = subprocess.run(["objdump", "-D", "-b", "binary", "-m", "i8086", "--adjust-vma=0x100",
                              path], capture_output=True, text=True, check=True).stdout
    previous = ""
    for line in listing.splitlines():
        m = re.match(r"\s+([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(.*)", line)
        if not m:
            continue
        address, raw, text = m.group(1), m.group(2).split(), m.group(3)
        first = int(raw[0], 16)
        mnemonic = text.split()[0] if text else ""
        bad = first in (0x66, 0x67, 0x0F, 0x64, 0x65) or mnemonic in NOT_8086
        # Shifts and pushes by an immediate other than 1 came with the 80186.
        if first in (0xC0, 0xC1, 0x68, 0x6A, 0x69, 0x6B):
            bad = True
        if bad:
            print("FAIL: %s at %s runs only on a later processor, before the 386 check refused"
                  % (text, address))
            return 1
        if text.startswith("int") and "0x21" in text and "0x4c01" in previous:
            print("ok: entry is 8086 code up to the refusal's exit at %s" % address)
            return 0
        previous = text
    print("FAIL: no INT 21h AH=4Ch found at the entry")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
