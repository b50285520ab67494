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

// The MCB behind the current block.
void stepToNextBlock() {
    ChainCursor next(toSegment(mcbSegment));
    next.next();
    mcbSegment = storedSegment(next.segment());
    mcbSignature = next.signature();
}

}  // namespace

bool findFirstBlock() {
    ChainCursor first = firstChainBlock();
    mcbSegment = storedSegment(first.segment());
    mcbSignature = first.signature();
    return mcbSignature == moreBlocksSignature;
}

ChainEnd scanMemory() {
    resetNamePool();
    blockCount = 1;
    if (!findFirstBlock()) return ChainEnd::firstNotM;
    while (mcbSignature != lastBlockSignature) {
        // Row MAX_BLOCKS is not the last block: the chain cannot be held, or never ends.
        if (blockCount >= MAX_BLOCKS) return ChainEnd::noLastBlock;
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
    return ChainEnd::lastBlock;
}
