#pragma once
// The two program-wide tables the scan fills once; rows 1..MAX_BLOCKS, row 0 unused.
#include <cstdint>

constexpr int16_t MAX_BLOCKS = 100;

// A name: a run of bytes in the name pool. Fixed names live at the pool's start.
struct NameRef {
    uint16_t offset = 0;
    uint16_t length = 0;
};

// Segments are kept in 16 bits, the segment word read as signed (scan/segments.h); a size
// in bytes needs 32 (a block of FFFFh paragraphs is almost 1 MB).
struct MemoryBlock {
    NameRef name;
    int32_t sizeBytes = 0;
    int16_t environmentSegment = 0;
    int16_t ownerSegment = 0;
};

struct ProgramEntry {
    NameRef name;
    int32_t sizeBytes = 0;
    int16_t environmentSegment = 0;
    int16_t pspSegment = 0;
};

extern MemoryBlock blockTable[MAX_BLOCKS + 1];
extern ProgramEntry programTable[MAX_BLOCKS + 1];
extern int16_t blockCount;
extern int16_t programCount;

void clearTables();  // back to the state before a scan (tests run many scans in one process)
