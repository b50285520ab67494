#pragma once
// The chain of memory control blocks as DOS walks it, with the upper memory linked in as
// the scan links it, read again for the report of the first megabyte: the scan keeps no
// MCB segments and stops at its table's size, this keeps every block it can read and
// says where the chain broke.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SimulatedPc;

struct ChainBlock {
    uint16_t mcb = 0;
    uint8_t signature = 0;
    uint16_t owner = 0;
    uint16_t paragraphs = 0;
    std::string mcbName;  // the 8 bytes at MCB+08h
    bool upper = false;   // in the upper memory chain, linked in behind conventional memory

    // Linear addresses: the MCB's paragraph, and just past the block.
    uint32_t mcbLinear() const { return uint32_t{mcb} * 16; }
    uint32_t end() const { return (uint32_t{mcb} + 1 + paragraphs) * 16; }
    uint32_t bytes() const { return uint32_t{paragraphs} * 16; }
};

struct ChainWalk {
    static constexpr size_t mostBlocks = 4096;  // far more than any DOS machine holds

    uint16_t firstMcb = 0;
    std::optional<uint16_t> firstUpperMcb;  // LoL+66h, when it names an MCB
    std::vector<ChainBlock> blocks;          // in the order of the walk, upwards in memory
    // Why the walk stopped before a 'Z' block, naming the MCB; nullopt for a whole chain.
    std::optional<std::string> broken;
    std::optional<uint16_t> brokenAt;        // the MCB segment it could not read
    // The first segment past conventional memory as the chain has it: past the last
    // conventional block, or past the MCB there that starts the upper chain. nullopt when
    // the walk broke before the end of conventional memory.
    std::optional<uint16_t> conventionalTop;
};

// On pc, the current PC. Ends at the first 'Z' block, at a block that is no MCB or lies
// past the image's end, at a step that goes back or wraps, or after mostBlocks blocks.
ChainWalk walkChain(SimulatedPc& pc);
