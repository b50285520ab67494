#pragma once
// The memory scan: walk the MCB chain once, name every block, build the program table.
#include <cstdint>

// Scalars of the walk. mcbSegment only has meaning through toSegment: it grows by the
// sizes passed, each size word read as signed.
extern int32_t mcbSegment;
extern int16_t mcbSignature;
extern int32_t blockParagraphs;
extern int32_t freeParagraphs;

// Fills blockTable, blockCount, programTable and programCount. Returns false after it
// has shown the chain-error lines and waited: the caller then ends the run. That happens
// when the first MCB is not an 'M' block, and when the chain does not reach its 'Z' block
// within MAX_BLOCKS blocks (too long, or looping), so the walk always ends.
bool scanMemory();

// Steps of the walk, on the current block (row blockCount); exposed for tests.
bool findFirstBlock();  // false after the chain-error lines, as scanMemory
void readBlockOwner();
void readBlockSize();
void readLastBlockSize();
void readBlockEnvironment();
void nameBlock();
void buildProgramTable();

// The two chain-error lines at rows 1 and 2 in the colours in force, then five seconds.
void showChainError();
