"""Two dumps of conventional memory (DUMPMEM.COM, or QEMU's memsave), compared
around one program run: the chain of memory control blocks and every byte of
the blocks of programs that stayed must be as they were."""
import struct

NUL_NAME = b"NUL     "
NUL_NAME_OFFSET = 0x0A
DEVICE_IS_CHARACTER = 0x8000
NUL_TO_LIST_OF_LISTS = (0x22, 0x28, 0x17)   # DOS 3.1+, 3.0, 2.x
MCB_BYTES = 16
MCB_UNUSED = 5
MCB_NAME = 8
MORE, LAST = 0x4D, 0x5A
MAX_BLOCKS = 1000


def first_mcb(memory):
    """The first MCB's segment: the word before the list of lists, found behind the NUL device."""
    at = memory.find(NUL_NAME)
    while at >= 0:
        header = at - NUL_NAME_OFFSET
        attribute = struct.unpack_from("<H", memory, header + 4)[0] if header >= 0 else 0
        if attribute & DEVICE_IS_CHARACTER:
            for distance in NUL_TO_LIST_OF_LISTS:
                lol = header - distance
                if lol >= 2:
                    segment = struct.unpack_from("<H", memory, lol - 2)[0]
                    if segment * 16 < len(memory) and memory[segment * 16] == MORE:
                        return segment
        at = memory.find(NUL_NAME, at + 1)
    raise ValueError("no list of lists in the dump")


def blocks(memory, start=None):
    """(segment, owner, paragraphs) of every MCB in the dump, the last included."""
    segment = first_mcb(memory) if start is None else start
    out = []
    while len(out) < MAX_BLOCKS and segment * 16 + MCB_BYTES <= len(memory):
        signature, owner, size = struct.unpack_from("<BHH", memory, segment * 16)
        if signature not in (MORE, LAST):
            break
        out.append((segment, owner, size))
        if signature == LAST:
            break
        segment += size + 1
    return out


def owners_named(memory, *names):
    """PSP segments of the programs whose blocks carry one of these names (DOS 4 and later
    write the name into the MCB)."""
    wanted = {n.encode("ascii") for n in names}
    return {owner for segment, owner, _ in blocks(memory)
            if memory[segment * 16 + 8:segment * 16 + 16].rstrip(b"\0") in wanted}


def differences(before, after, skip_owners, end=None, skip_free=False):
    """Where after differs from before, outside the contents of the blocks owned
    by skip_owners (programs that ran or keep changing), and of free blocks with
    skip_free (where the program that ran had its blocks, when nothing else takes
    their place). The MCBs themselves and everything from the first MCB to end (the
    dump's end by default) are compared, the blocks of resident programs and what
    lies past the chain included. Returns (chain, first differing addresses)."""
    chain = blocks(before)
    skipped = [(s + 1, s + 1 + size) for s, owner, size in chain
               if owner in skip_owners or (skip_free and owner == 0)]
    # DOS names a block when it gives it to a program and leaves the name when it is
    # freed again: in a free block's MCB the name bytes mean nothing.
    free_names = {s * 16 + i for s, owner, _ in chain if skip_free and owner == 0
                  for i in range(MCB_NAME, MCB_BYTES)}
    # The three unused bytes of an MCB are the owner's to write: FreeCOM writes its own.
    free_names |= {s * 16 + i for s, owner, _ in chain if owner in skip_owners
                   for i in range(MCB_UNUSED, MCB_NAME)}
    lowest = chain[0][0] * 16
    end = min(len(before), len(after), end or len(before))
    found = []
    for at in range(lowest, end):
        if before[at] != after[at]:
            paragraph = at // 16
            if at in free_names or any(a <= paragraph < b for a, b in skipped):
                continue
            found.append(at)
            if len(found) >= 8:
                break
    return chain, found


def describe(chain):
    return " ".join("%04X:%04X/%04X" % c for c in chain)
