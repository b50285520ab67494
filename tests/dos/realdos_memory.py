"""What a memory dump says about the machine a run must leave as it found:
interrupt vectors, video state, the chain of memory control blocks, free memory.

Read independently of the program under test: the list of lists is found
through the NUL device header that DOS keeps inside it.
"""
import struct
from dataclasses import dataclass

NUL_HEADER_NAME = b"NUL     "
NUL_IN_LOL = 0x22                  # the NUL device header, first in DOS's chain of devices
DEVICE_ATTRIBUTE, DEVICE_NAME, DEVICE_NAME_SIZE = 4, 0x0A, 8
NUL_NAME_IN_LOL = NUL_IN_LOL + DEVICE_NAME
CHARACTER_DEVICE = 0x8000
LAST_DEVICE = 0xFFFF
MAX_DEVICES = 100
NUL_ATTRIBUTE = 0x8004
FIRST_MCB_BEFORE_LOL = 2
FIRST_UPPER_MCB = 0x66
NO_UPPER_CHAIN = 0xFFFF
NO_UPPER_FIELD = 0x0000            # MS-DOS 4.00 has no such field: the word there is 0
MCB_MIDDLE, MCB_LAST = ord("M"), ord("Z")
MCB_NAME, MCB_NAME_SIZE = 8, 8
MAX_BLOCKS = 1000
PARAGRAPH = 16

WATCHED_VECTORS = (0x08, 0x09, 0x16, 0x1B, 0x1C, 0x23)
BIOS_VIDEO_MODE, BIOS_CURSOR_POSITION, BIOS_CURSOR_SHAPE = 0x449, 0x450, 0x460
CURSOR_HIDDEN = 0x2000
BIOS_LAST_ROW, BIOS_CHARACTER_HEIGHT = 0x484, 0x485     # EGA/VGA: the text mode's rows and font


@dataclass(frozen=True)
class Block:
    segment: int
    kind: str          # "M" or "Z"
    owner: int
    paragraphs: int
    name: bytes        # the MCB's name field; empty for free blocks, whose names are stale

    @property
    def end(self):
        return self.segment + 1 + self.paragraphs


def find_list_of_lists(memory):
    """Linear address of DOS's list of lists, or None."""
    at = memory.find(NUL_HEADER_NAME)
    while at >= 0:
        lol = at - NUL_NAME_IN_LOL
        if lol >= FIRST_MCB_BEFORE_LOL and \
                struct.unpack_from("<H", memory, at - 6)[0] == NUL_ATTRIBUTE:
            first = struct.unpack_from("<H", memory, lol - FIRST_MCB_BEFORE_LOL)[0]
            if first * PARAGRAPH < len(memory) and memory[first * PARAGRAPH] in (MCB_MIDDLE, MCB_LAST):
                return lol
        at = memory.find(NUL_HEADER_NAME, at + 1)
    return None


def device_names(memory):
    """The names of the character devices in DOS's chain of device headers, from NUL on."""
    names = []
    at = find_list_of_lists(memory) + NUL_IN_LOL
    for _ in range(MAX_DEVICES):
        if at + DEVICE_NAME + DEVICE_NAME_SIZE > len(memory):
            break
        offset, segment = struct.unpack_from("<HH", memory, at)
        if struct.unpack_from("<H", memory, at + DEVICE_ATTRIBUTE)[0] & CHARACTER_DEVICE:
            names.append(bytes(memory[at + DEVICE_NAME:at + DEVICE_NAME + DEVICE_NAME_SIZE]))
        if offset == LAST_DEVICE:
            break
        at = segment * PARAGRAPH + offset
    return names


def walk(memory, segment):
    """The blocks from segment up to and including the first 'Z' block."""
    blocks = []
    while len(blocks) < MAX_BLOCKS:
        at = segment * PARAGRAPH
        if at + PARAGRAPH > len(memory) or memory[at] not in (MCB_MIDDLE, MCB_LAST):
            raise ValueError("no memory control block at %04X after %s" % (segment, blocks[-3:]))
        kind = chr(memory[at])
        owner, paragraphs = struct.unpack_from("<HH", memory, at + 1)
        name = b"" if owner == 0 else bytes(memory[at + MCB_NAME:at + MCB_NAME + MCB_NAME_SIZE])
        block = Block(segment, kind, owner, paragraphs, name)
        blocks.append(block)
        if kind == "Z":
            return blocks
        segment = block.end
    raise ValueError("chain longer than %d blocks" % MAX_BLOCKS)


@dataclass
class Chain:
    conventional: list      # from the first MCB to its 'Z' (past the upper blocks when linked)
    upper: list             # the upper chain walked on its own; empty without one or when linked
    first_upper: int        # LoL+66h

    @property
    def has_upper(self):
        return self.first_upper not in (NO_UPPER_CHAIN, NO_UPPER_FIELD)

    @property
    def blocks(self):
        return self.conventional + self.upper

    @property
    def upper_linked(self):
        """DOS links the chains by making the conventional chain's last block an 'M'."""
        return self.has_upper and any(b.segment == self.first_upper for b in self.conventional)

    def free_bytes(self):
        return sum(b.paragraphs for b in self.blocks if b.owner == 0) * PARAGRAPH

    def owned_bytes(self, owner):
        """All blocks of one program, low and high: what its row must show."""
        return sum(b.paragraphs for b in self.blocks if b.owner == owner) * PARAGRAPH

    def is_upper(self, block):
        return self.has_upper and block.segment >= self.first_upper


def read_chain(memory):
    lol = find_list_of_lists(memory)
    if lol is None:
        raise ValueError("no list of lists in the dump")
    first = struct.unpack_from("<H", memory, lol - FIRST_MCB_BEFORE_LOL)[0]
    first_upper = struct.unpack_from("<H", memory, lol + FIRST_UPPER_MCB)[0]
    conventional = walk(memory, first)
    chain = Chain(conventional, [], first_upper)
    if chain.has_upper and not chain.upper_linked:
        chain.upper = walk(memory, first_upper)
    return chain


@dataclass
class MachineState:
    vectors: dict
    mode: int
    cursor_shape: int
    rows: int
    character_height: int
    chain: Chain

    @classmethod
    def of(cls, memory):
        vectors = {n: struct.unpack_from("<HH", memory, n * 4)[::-1] for n in WATCHED_VECTORS}
        shape = struct.unpack_from("<H", memory, BIOS_CURSOR_SHAPE)[0]
        return cls(vectors, memory[BIOS_VIDEO_MODE], shape, memory[BIOS_LAST_ROW] + 1,
                   memory[BIOS_CHARACTER_HEIGHT], read_chain(memory))

    def differences(self, after):
        """What changed from this state to after, one line each."""
        found = []
        for n in WATCHED_VECTORS:
            if self.vectors[n] != after.vectors[n]:
                found.append("INT %02Xh %04X:%04X -> %04X:%04X" % ((n,) + self.vectors[n] + after.vectors[n]))
        if self.mode != after.mode:
            found.append("video mode %d -> %d" % (self.mode, after.mode))
        if (self.rows, self.character_height) != (after.rows, after.character_height):
            found.append("text mode of %d rows of %d lines -> %d rows of %d lines"
                         % (self.rows, self.character_height, after.rows, after.character_height))
        if self.cursor_shape != after.cursor_shape:
            found.append("cursor shape %04X -> %04X" % (self.cursor_shape, after.cursor_shape))
        if after.cursor_shape & CURSOR_HIDDEN:
            found.append("cursor left hidden (%04X)" % after.cursor_shape)
        if self.chain.upper_linked != after.chain.upper_linked:
            found.append("UMB link %s -> %s" % (self.chain.upper_linked, after.chain.upper_linked))
        if self.chain.blocks != after.chain.blocks:
            old, new = set(self.chain.blocks), set(after.chain.blocks)
            found.append("MCB chain changed: gone %s, new %s"
                         % (sorted(old - new, key=lambda b: b.segment), sorted(new - old, key=lambda b: b.segment)))
        if self.chain.free_bytes() != after.chain.free_bytes():
            found.append("free memory %d -> %d bytes" % (self.chain.free_bytes(), after.chain.free_bytes()))
        return found
