/*
 * Walks the MCB chain from its first block, fills one row per block, and has the program table
 * built only once the 'Z' block is reached. The steps share mcbSegment, blockParagraphs and
 * blockCount, so the size is read before stepping on, and the owner before the environment and
 * name.
 */
#include "scan/chain_reader.h"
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

// The MCB behind the current block, at (segment + size + 1) modulo 65536.
void stepToNextBlock() {
    // A size word of FFFFh counts as -1: from 1000h the step lands on 1000h again, just as it
    // would modulo 65536.
    mcbSegment = mcbSegment + blockParagraphs + 1;
    mcbSignature = ChainCursor(toSegment(mcbSegment)).signature();
}

}  // namespace

bool findFirstBlock() {
    ChainCursor first = firstChainBlock();
    mcbSegment = storedSegment(first.segment());
    mcbSignature = first.signature();
    return mcbSignature == moreBlocksSignature;
}

namespace {

ChainEnd walkChain() {
    blockCount = 1;
    if (!findFirstBlock()) return ChainEnd::firstNotM;
    while (mcbSignature != lastBlockSignature) {
        // Row MAX_BLOCKS is not the last block: too long to hold, or a chain without end.
        if (blockCount >= MAX_BLOCKS) {
            ChainCursor rest(toSegment(mcbSegment));
            return followToLastBlock(rest) ? ChainEnd::tooLong : ChainEnd::noLastBlock;
        }
        readBlockOwner();
        readBlockSize();
        readBlockEnvironment();
        nameBlock();
        stepToNextBlock();
        ++blockCount;
    }
    // One paragraph more than the spare bytes fill: 32 spare bytes give 3.
    freeParagraphs = (spareMemoryBytes() + paragraphBytes) / paragraphBytes;
    readBlockOwner();
    readLastBlockSize();
    readBlockEnvironment();
    nameBlock();
    return ChainEnd::lastBlock;
}

}  // namespace

ChainEnd scanMemory() {
    resetNamePool();
    linkUpperMemory();
    ChainEnd end = walkChain();
    // Reached for every outcome, chain errors included, since walkChain always returns here.
    restoreUpperMemoryLink();
    if (end == ChainEnd::lastBlock) buildProgramTable();
    return end;
}
