/*
 * Holds the scan's result tables and empties them together with the name pool that their rows
 * point into.
 */
#include "scan/tables.h"

#include "scan/name_pool.h"

MemoryBlock blockTable[MAX_BLOCKS + 1];
ProgramEntry programTable[MAX_BLOCKS + 1];
int16_t blockCount = 0;
int16_t programCount = 0;

void clearTables() {
    for (int16_t i = 0; i <= MAX_BLOCKS; ++i) {
        blockTable[i] = MemoryBlock();
        programTable[i] = ProgramEntry();
    }
    blockCount = 0;
    programCount = 0;
    resetNamePool();
}
