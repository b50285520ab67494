#pragma once
// The memory scan: walk the MCB chain once, name every block, build the program table.
// It reads memory and fills the tables; what the user sees of its end is the shell's.
#include <cstdint>

// Scalars of the walk. mcbSegment is a stored segment (see segments.h).
extern int32_t mcbSegment;
extern int16_t mcbSignature;
extern int32_t blockParagraphs;
extern int32_t freeParagraphs;

// What ended the walk.
enum class ChainEnd : uint8_t {
    lastBlock,    // the 'Z' block: the tables hold the whole chain
    firstNotM,    // the first MCB is not an 'M' block (a 'Z' included); nothing stored
    noLastBlock,  // no 'Z' block within MAX_BLOCKS blocks: the chain loops or is damaged
};

// Fills blockTable, blockCount, programTable and programCount. Only after lastBlock is the
// program table built; the walk always ends, after at most MAX_BLOCKS blocks.
ChainEnd scanMemory();

// Steps of the walk, on the current block (row blockCount); exposed for tests.
bool findFirstBlock();  // false when the first MCB is not an 'M' block
void readBlockOwner();
void readBlockSize();
void readLastBlockSize();
void readBlockEnvironment();
void nameBlock();
void buildProgramTable();
