#pragma once
// Where a program's path lies in its environment block, or why it has none. DOS puts the
// path right behind the strings' closing 00h 00h, after the count word 0001h; whatever lies
// further on in the block is stale and is never read for a path, nor is anything past the
// block's end (the next MCB).
#include <cstdint>

enum class PathVerdict : uint8_t {
    found,              // the path starts at ProgramPath::offset
    noPath,             // no 00h 00h in the block, no 0001h behind it, or an empty path (one
                        // whose first byte is 00h or lies past the block's end)
    noEnvironment,      // the word at PSP 2Ch is 0
    notItsOwn,          // the environment's block belongs to another PSP, or is free
    sizeOutOfRange,     // the block's size word is 0, negative or above 2048 paragraphs
};

struct ProgramPath {
    PathVerdict verdict;
    uint16_t offset;  // in the environment segment; only for found
    uint16_t end;     // the block's end, past offset; only for found
};

constexpr int16_t largestEnvironmentParagraphs = 2048;  // 32 KB, DOS's bound

ProgramPath findProgramPath(uint16_t psp, uint16_t environment);

// The path found, upper-cased (a..z only), into out: up to its 00h, the block's end or room
// bytes, whichever comes first. A path that DOS stored ends with its 00h inside the block;
// one that runs on to the block's end is cut there. Gives the bytes written.
uint16_t copyProgramPath(uint16_t environment, const ProgramPath& path, char* out, uint16_t room);
