#pragma once
// Free memory as DOS has it: the BIOS's size of conventional memory, the free blocks of
// the chain (upper memory linked in), totals and the largest block, conventional and
// upper apart, and whether the chain's top meets the BIOS's size.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/report/chain_walk.h"

class SimulatedPc;

struct FreeBlock {
    uint16_t mcb = 0;
    uint32_t bytes = 0;
    bool upper = false;
};

struct FreeTotals {
    uint32_t freeBytes = 0;
    uint32_t largestFreeBytes = 0;
};

struct FreeMemory {
    std::optional<uint16_t> biosConventionalKB;  // the word at 0040:0013; nullopt past the image
    std::vector<FreeBlock> freeBlocks;
    FreeTotals conventional;
    std::optional<FreeTotals> upper;    // nullopt without upper memory in the chain
    std::optional<uint16_t> chainTop;   // ChainWalk::conventionalTop
    // Bytes between the chain's top and the BIOS's size: memory taken from the top of
    // conventional memory when positive; nullopt when either is unknown.
    std::optional<int32_t> takenFromTopBytes;
    std::vector<std::string> warnings;
};

FreeMemory readFreeMemory(SimulatedPc& pc, const ChainWalk& walk);
