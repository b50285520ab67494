#pragma once
// The memory scan: walk the MCB chain once, name every block, build the program table.

// Fills blockTable, blockCount, programTable and programCount. Returns false after it
// has shown the chain-error lines and waited: the caller then ends the run.
bool scanMemory();

// Steps of the walk, on the current block (row blockCount); exposed for tests.
bool findFirstBlock();
void readBlockOwner();
void readBlockSize();
void readLastBlockSize();
void readBlockEnvironment();
void nameBlock();
void buildProgramTable();
