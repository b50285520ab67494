#pragma once
// Where a program's path lies in its environment block, or why it has none. DOS puts the
// path right behind the strings' closing 00h 00h, after the count word 0001h; whatever lies
// further on in the block is stale and is never read for a path.
#include <cstdint>

enum class PathVerdict : uint8_t {
    found,              // the path starts at ProgramPath::offset
    noPath,             // no 00h 00h in the block, no 0001h behind it, or an empty path
    noEnvironment,      // the word at PSP 2Ch is 0
    notItsOwn,          // the environment's block belongs to another PSP, or is free
    sizeOutOfRange,     // the block's size word is 0, negative or above 2048 paragraphs
};

struct ProgramPath {
    PathVerdict verdict;
    uint16_t offset;  // in the environment segment; only for found
};

constexpr int16_t largestEnvironmentParagraphs = 2048;  // 32 KB, DOS's bound

ProgramPath findProgramPath(uint16_t psp, uint16_t environment);
