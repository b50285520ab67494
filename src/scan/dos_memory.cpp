/*
 * Joins two byte reads, low byte first: CDh then 20h gives 20CDh.
 */
#include "scan/dos_memory.h"

uint16_t readMemoryWord(uint16_t segment, uint16_t offset) {
    uint16_t low = readMemoryByte(segment, offset);
    uint16_t high = readMemoryByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | (high << 8));
}
