// The fields of the current block's row, read from its MCB and its owner's PSP.
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

constexpr int32_t segmentWordRange = 65536;

uint16_t mcbWord(uint16_t offset) { return readMemoryWord(toSegment(mcbSegment), offset); }

}  // namespace

void readBlockOwner() { blockTable[blockCount].ownerSegment = storedSegment(mcbWord(mcbOwnerOffset)); }

void readBlockSize() {
    blockParagraphs = static_cast<int16_t>(mcbWord(mcbSizeOffset));
    int32_t paragraphs = blockParagraphs >= 0 ? blockParagraphs : blockParagraphs + segmentWordRange;
    blockTable[blockCount].sizeBytes = paragraphBytes * paragraphs;
}

// The running program's unused memory comes off the last block; the difference is
// taken modulo 65536, so a last block smaller than freeParagraphs wraps.
void readLastBlockSize() {
    uint16_t paragraphs = mcbWord(mcbSizeOffset);
    uint16_t kept = static_cast<uint16_t>(paragraphs - static_cast<uint16_t>(freeParagraphs & 0xFFFF));
    blockTable[blockCount].sizeBytes = paragraphBytes * static_cast<int32_t>(kept);
}

void readBlockEnvironment() {
    MemoryBlock& row = blockTable[blockCount];
    row.environmentSegment = 0;
    if (row.ownerSegment == freeOwner) return;
    uint16_t psp = toSegment(row.ownerSegment);
    if (readMemoryWord(psp, pspSignatureOffset) != PSP_SIGNATURE) return;
    row.environmentSegment = storedSegment(readMemoryWord(psp, pspEnvironmentOffset));
}
