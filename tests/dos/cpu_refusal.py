#!/usr/bin/env python3
"""SLINGER.COM's entry run on a small emulated 8086 and 80286: it prints the 386 refusal
and ends with exit code 1, so a batch file can tell that nothing ran; on a 386 it goes on.

    cpu_refusal.py SLINGER.COM

DOSBox and QEMU emulate a 386 or later, so the refusal is run here instead. The emulator
knows only the 8086 instructions an entry needs and stops at any other, which fails the
older processors' cases: the refusal must be reached on 8086 code alone. The one thing
that tells the processors apart is FLAGS bits 12-15 as POPF leaves them: an 8086 keeps
them all set, a 286 in real mode keeps them all clear, a 386 takes what is pushed.
"""
import struct
import sys

REFUSAL = b"Dit programma heeft een 386 of nieuwer nodig.\r\n"
ORIGIN = 0x100
MAX_STEPS = 200
WORD_REGS = ["ax", "cx", "dx", "bx", "sp", "bp", "si", "di"]
ZF, SF, CF = 0x40, 0x80, 0x01


def flags_as_kept(cpu, pushed):
    value = (pushed & 0x0FD5) | 0x0002
    if cpu == "8086":
        return value | 0xF000
    if cpu == "286":
        return value
    return value | (pushed & 0x7000)


class Stop(Exception):
    pass


class Cpu:
    def __init__(self, cpu, image):
        self.cpu = cpu
        self.mem = bytearray(0x10000)
        self.mem[ORIGIN:ORIGIN + len(image)] = image
        self.r = dict.fromkeys(WORD_REGS, 0)
        self.r["sp"] = 0xFFFE
        self.ip = ORIGIN
        self.flags = flags_as_kept(cpu, 0)
        self.printed = b""
        self.exit_code = None

    def byte(self):
        b = self.mem[self.ip]
        self.ip = (self.ip + 1) & 0xFFFF
        return b

    def word(self):
        return self.byte() | self.byte() << 8

    def push(self, value):
        self.r["sp"] = (self.r["sp"] - 2) & 0xFFFF
        struct.pack_into("<H", self.mem, self.r["sp"], value & 0xFFFF)

    def pop(self):
        value = struct.unpack_from("<H", self.mem, self.r["sp"])[0]
        self.r["sp"] = (self.r["sp"] + 2) & 0xFFFF
        return value

    def logic(self, value):
        self.flags &= ~(ZF | SF | CF)
        if value == 0:
            self.flags |= ZF
        if value & 0x8000:
            self.flags |= SF
        return value

    def compare(self, a, b):
        self.logic((a - b) & 0xFFFF)
        if a < b:
            self.flags |= CF

    def jump_if(self, taken):
        offset = self.byte()
        if taken:
            self.ip = (self.ip + offset - (0x100 if offset & 0x80 else 0)) & 0xFFFF

    def dos(self):
        ah = self.r["ax"] >> 8
        if ah == 0x09:
            end = self.mem.index(b"$", self.r["dx"])
            self.printed += bytes(self.mem[self.r["dx"]:end])
        elif ah == 0x4C:
            self.exit_code = self.r["ax"] & 0xFF
            raise Stop("exit")
        else:
            raise Stop("INT 21h AH=%02Xh" % ah)

    def step(self):
        at = self.ip
        op = self.byte()
        if op == 0x9C:
            self.push(self.flags)
        elif op == 0x9D:
            self.flags = flags_as_kept(self.cpu, self.pop())
        elif 0x50 <= op <= 0x57:
            self.push(self.r[WORD_REGS[op - 0x50]])
        elif 0x58 <= op <= 0x5F:
            self.r[WORD_REGS[op - 0x58]] = self.pop()
        elif 0xB8 <= op <= 0xBF:
            self.r[WORD_REGS[op - 0xB8]] = self.word()
        elif op == 0xB4:
            self.r["ax"] = (self.r["ax"] & 0xFF) | self.byte() << 8
        elif op == 0x89 and self.mem[self.ip] >= 0xC0:
            modrm = self.byte()
            self.r[WORD_REGS[modrm & 7]] = self.r[WORD_REGS[modrm >> 3 & 7]]
        elif op == 0x25:
            self.r["ax"] = self.logic(self.r["ax"] & self.word())
        elif op == 0x0D:
            self.r["ax"] = self.logic(self.r["ax"] | self.word())
        elif op == 0xA9:
            self.logic(self.r["ax"] & self.word())
        elif op == 0x3D:
            self.compare(self.r["ax"], self.word())
        elif op == 0x74:
            self.jump_if(self.flags & ZF)
        elif op == 0x75:
            self.jump_if(not self.flags & ZF)
        elif op == 0xEB:
            self.jump_if(True)
        elif op == 0xCD and self.byte() == 0x21:
            self.dos()
        else:
            self.ip = at
            raise Stop("opcode %02Xh at %04X" % (op, at))

    def run(self):
        for _ in range(MAX_STEPS):
            try:
                self.step()
            except Stop as stop:
                return str(stop)
        return "no end after %d instructions" % MAX_STEPS


def main(path):
    image = open(path, "rb").read()
    failures = []
    for cpu in ("8086", "286"):
        machine = Cpu(cpu, image)
        how = machine.run()
        if how != "exit" or machine.printed != REFUSAL or machine.exit_code != 1:
            failures.append("%s: ended by %s, printed %r, exit code %s"
                            % (cpu, how, machine.printed, machine.exit_code))
    machine = Cpu("386", image)
    how = machine.run()
    if machine.printed or machine.exit_code is not None:
        failures.append("386: refused (%r, exit code %s)" % (machine.printed, machine.exit_code))
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("ok: 8086 and 286 refused with exit code 1; a 386 went on (%s)" % how)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
