#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/program_path.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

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
    if (path.verdict != PathVerdict::found) {
        row.name = shellName;
        return;
    }
    uint16_t room = 0;
    char* space = nameSpace(room);
    row.name = keepName(copyProgramPath(environment, path, space, room));
}
