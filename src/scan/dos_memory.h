#pragma once
// DosMemory: every read of DOS structures and other programs' memory goes through here.
// The host reads a memory image, DOS reads the machine itself. Nothing is ever written.
#include <cstdint>

uint8_t readMemoryByte(uint16_t segment, uint16_t offset);
void getListOfLists(uint16_t& segment, uint16_t& offset);  // INT 21h AX=5200h: ES, BX
int32_t spareMemoryBytes();  // unused bytes of the running program's block, multiple of 16
// Where the first two 00h bytes in a row start within bytes bytes from segment:0000, both
// of them inside; bytes when there are none. The end of an environment's strings: DOS runs
// this over every program's environment, so each platform does it in one tight loop.
uint16_t findDoubleNul(uint16_t segment, uint16_t bytes);

// Upper memory for the walk (DOS 5 and later, INT 21h AX=5802h/5803h): linkUpperMemory
// remembers whether the upper memory blocks are linked into the chain and links them;
// restoreUpperMemoryLink puts the remembered state back. Where DOS cannot tell the
// state (the call fails), neither changes anything.
void linkUpperMemory();
void restoreUpperMemoryLink();

// Composed from two byte reads; the high byte's offset wraps within the segment. Inline,
// so the host's simulated PC can read words without the core's library.
inline uint16_t readMemoryWord(uint16_t segment, uint16_t offset) {
    uint16_t low = readMemoryByte(segment, offset);
    uint16_t high = readMemoryByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | (high << 8));
}
