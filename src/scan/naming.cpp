#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/program_path.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

constexpr uint8_t firstLowerCase = 'a';
constexpr uint8_t lastLowerCase = 'z';
constexpr uint8_t caseDistance = 'a' - 'A';

// Only a..z are raised; digits, punctuation and bytes of 80h and above stay.
uint8_t upperCasePathByte(uint8_t byte) {
    return (byte >= firstLowerCase && byte <= lastLowerCase) ? static_cast<uint8_t>(byte - caseDistance) : byte;
}

// An earlier row with this owner and environment was named from the very same memory.
// Searched from the row before: a program's blocks mostly lie one behind the other.
bool reuseEarlierName(MemoryBlock& row) {
    for (const MemoryBlock* earlier = &row - 1; earlier > blockTable; --earlier) {
        if (earlier->ownerSegment == row.ownerSegment && earlier->environmentSegment == row.environmentSegment) {
            row.name = earlier->name;
            return true;
        }
    }
    return false;
}

// The path, upper-cased, up to its 00h; offsets wrap within the segment.
NameRef copyPath(uint16_t environment, uint16_t offset) {
    NameRef name = startName();
    for (uint16_t copied = 0; copied < maxPathLength; ++copied) {
        uint8_t byte = readMemoryByte(environment, offset);
        if (byte == 0) break;
        if (!appendToName(name, upperCasePathByte(byte))) break;
        offset = static_cast<uint16_t>(offset + 1);
    }
    return name;
}

}  // namespace

void nameBlock() {
    MemoryBlock& row = blockTable[blockCount];
    if (row.ownerSegment == freeOwner) {
        row.name = freeBlockName;
        return;
    }
    if (!isPsp(toSegment(row.ownerSegment))) {
        row.name = dosName;
        return;
    }
    if (row.environmentSegment == 0) {
        row.name = shellName;
        return;
    }
    if (reuseEarlierName(row)) return;
    uint16_t psp = toSegment(row.ownerSegment);
    uint16_t environment = toSegment(row.environmentSegment);
    ProgramPath path = findProgramPath(psp, environment);
    row.name = path.verdict == PathVerdict::found ? copyPath(environment, path.offset) : shellName;
}
