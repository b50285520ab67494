#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/tables.h"

namespace {

// Application blocks: an environment, and a name other than the lower-case "shell".
bool isApplicationBlock(const MemoryBlock& block) {
    return block.environmentSegment != 0 && !sameName(block.name, shellName);
}

}  // namespace

void buildProgramTable() {
    programCount = 0;
    int16_t blocks = blockCount;
    for (int16_t b = 1; b <= blocks; ++b) {
        const MemoryBlock& block = blockTable[b];
        if (!isApplicationBlock(block)) continue;
        // From the last row back: a program's blocks mostly lie one behind the other.
        int16_t j = programCount;
        while (j >= 1 && programTable[j].pspSegment != block.ownerSegment) --j;
        if (j >= 1) {
            programTable[j].sizeBytes += block.sizeBytes;
            continue;
        }
        j = ++programCount;
        ProgramEntry& entry = programTable[j];
        entry.pspSegment = block.ownerSegment;
        entry.sizeBytes = block.sizeBytes;
        entry.environmentSegment = block.environmentSegment;
        entry.name = block.name;
    }
}
