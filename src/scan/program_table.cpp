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
        int16_t j = 1;
        while (j <= programCount && programTable[j].pspSegment != block.ownerSegment) ++j;
        if (j <= programCount) {
            programTable[j].sizeBytes += block.sizeBytes;
            continue;
        }
        programCount = j;
        ProgramEntry& entry = programTable[j];
        entry.pspSegment = block.ownerSegment;
        entry.sizeBytes = block.sizeBytes;
        entry.environmentSegment = block.environmentSegment;
        entry.name = block.name;
    }
}
