#pragma once
// The memory scan: walk the MCB chain once, name every block, build the program table.
// It reads memory and fills the tables; what the user sees of its end is the shell's.
#include <cstdint>

// Scalars of the walk. mcbSegment only has meaning through toSegment: it grows by the
// sizes passed, each size word read as signed.
extern int32_t mcbSegment;
extern int16_t mcbSignature;
extern int32_t blockParagraphs;
extern int32_t freeParagraphs;

// What ended the walk. The chain errors come last.
enum class ChainEnd : uint8_t {
    lastBlock,    // the 'Z' block: the tables hold the whole chain
    tooLong,      // a sound chain of more blocks than blockTable holds
    firstNotM,    // the first MCB is not an 'M' block (a 'Z' included); nothing stored
    noLastBlock,  // no 'Z' block within MAX_BLOCKS blocks, nor soundly further on: the chain
                  // loops or is damaged
};

// A chain that cannot be followed, as opposed to one read whole or too long to hold.
constexpr bool isChainError(ChainEnd end) { return end >= ChainEnd::firstNotM; }

// Fills blockTable, blockCount, programTable and programCount, over the upper memory
// blocks too where DOS links them (the link state is back as it was on return). Only after
// lastBlock is the program table built. The walk always ends: MAX_BLOCKS rows at most,
// then a bounded walk that stores nothing tells tooLong from noLastBlock.
ChainEnd scanMemory();

// Steps of the walk, on the current block (row blockCount); exposed for tests.
bool findFirstBlock();  // false when the first MCB is not an 'M' block
void readBlockOwner();
void readBlockSize();
void readLastBlockSize();
void readBlockEnvironment();
void nameBlock();
void buildProgramTable();
