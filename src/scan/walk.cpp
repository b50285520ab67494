#include "console/console.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

int32_t mcbSegment = 0;
int16_t mcbSignature = 0;
int32_t blockParagraphs = 0;
int32_t freeParagraphs = 0;

namespace {

constexpr int32_t chainErrorSeconds = 5;

// The MCB that follows the current one, at (segment + size + 1) modulo 65536.
void stepToNextBlock() {
    mcbSegment = mcbSegment + blockParagraphs + 1;
    mcbSignature = readMemoryByte(toSegment(mcbSegment), mcbSignatureOffset);
}

}  // namespace

void showChainError() {
    moveCursor(1, 1);
    showCursor(false);
    writeText("Fout in MCB-ketting.");
    moveCursor(2, 1);
    showCursor(false);
    writeText("Geheugenindeling kan niet gereconstrueerd worden.");
    delaySeconds(chainErrorSeconds);
}

bool findFirstBlock() {
    uint16_t listSegment = 0;
    uint16_t listOffset = 0;
    getListOfLists(listSegment, listOffset);
    mcbSegment = storedSegment(readMemoryWord(listSegment, static_cast<uint16_t>(listOffset - firstMcbBeforeListOffset)));
    mcbSignature = readMemoryByte(toSegment(mcbSegment), mcbSignatureOffset);
    if (mcbSignature != moreBlocksSignature) {
        showChainError();
        return false;
    }
    return true;
}

bool scanMemory() {
    resetNamePool();
    blockCount = 1;
    if (!findFirstBlock()) return false;
    while (mcbSignature != lastBlockSignature) {
        // Row MAX_BLOCKS is not the last block: the chain cannot be held, or never ends.
        if (blockCount >= MAX_BLOCKS) {
            showChainError();
            return false;
        }
        readBlockOwner();
        readBlockSize();
        readBlockEnvironment();
        nameBlock();
        stepToNextBlock();
        ++blockCount;
    }
    freeParagraphs = (spareMemoryBytes() + paragraphBytes) / paragraphBytes;
    readBlockOwner();
    readLastBlockSize();
    readBlockEnvironment();
    nameBlock();
    buildProgramTable();
    return true;
}
