// The fields of the current block's row, read from its MCB and its owner's PSP.
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

ChainCursor currentBlock() { return ChainCursor(toSegment(mcbSegment)); }

}  // namespace

void readBlockOwner() { blockTable[blockCount].ownerSegment = storedSegment(currentBlock().owner()); }

// blockParagraphs is the size word read as signed (the step to the next MCB wraps the
// same either way); the size in bytes takes it unsigned.
void readBlockSize() {
    uint16_t paragraphs = currentBlock().paragraphs();
    blockParagraphs = static_cast<int16_t>(paragraphs);
    blockTable[blockCount].sizeBytes = paragraphBytes * int32_t{paragraphs};
}

// The running program's unused memory comes off the last block; the difference is
// taken modulo 65536, so a last block smaller than freeParagraphs wraps.
void readLastBlockSize() {
    uint16_t paragraphs = currentBlock().paragraphs();
    uint16_t kept = static_cast<uint16_t>(paragraphs - static_cast<uint16_t>(freeParagraphs & 0xFFFF));
    blockTable[blockCount].sizeBytes = paragraphBytes * static_cast<int32_t>(kept);
}

void readBlockEnvironment() {
    MemoryBlock& row = blockTable[blockCount];
    row.environmentSegment = 0;
    if (row.ownerSegment == freeOwner) return;
    uint16_t psp = toSegment(row.ownerSegment);
    if (!isPsp(psp)) return;
    row.environmentSegment = storedSegment(pspEnvironment(psp));
}
