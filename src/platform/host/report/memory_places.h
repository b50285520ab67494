#pragma once
// What lies where in the first megabyte and the HMA: the blocks of the chain, each of a
// kind, the adapter ROMs and the system BIOS, and the areas outside the chain. Every
// address the report names (a device header, an interrupt vector) is placed with it.
//
// Outside the chain, from C0000h up: an adapter ROM (55h AAh on a 2 KB boundary, its
// length in 512-byte units next, its bytes adding up to 0 modulo 256) or the
// system BIOS (F0000h on) is ROM; what else the image holds there is upper memory (a
// memory manager's own, a page frame); what it does not hold counts as ROM, the usual
// thing there.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/report/chain_walk.h"

class SimulatedPc;

// Where an address points, as the report names it ("program", "dos", ...).
enum class Place : uint8_t { program, dos, free, upper, belowChain, hma, rom, other };
const char* placeCode(Place place);

// A block of the chain, by what it holds.
enum class BlockKind : uint8_t {
    dos,          // owned by DOS (0008h): its data, buffers, drivers
    program,      // a program's own block (its PSP, code and data)
    environment,  // a program's environment block
    shell,        // a block of a shell: a program that is its own parent
    free,
    reserved,     // DOS's block over what is not upper memory (the adapter, ROM, a page frame)
    other,        // an owner that is neither DOS nor a PSP
};
const char* blockKindCode(BlockKind kind);

struct RomArea {
    uint32_t linear = 0;
    uint32_t bytes = 0;
    bool systemBios = false;  // F0000h-FFFFFh; else an adapter ROM found by its signature
};

struct Location {
    Place place = Place::other;
    std::optional<uint16_t> mcb;    // the block that holds it
    std::optional<uint16_t> owner;  // that block's owner word
    std::optional<uint16_t> psp;    // the program, for Place::program
};

// Addresses of the real-mode address space and the PC around it.
constexpr uint32_t videoMemoryLinear = 0xA0000;
constexpr uint32_t adapterRomLinear = 0xC0000;
constexpr uint32_t systemBiosLinear = 0xF0000;
constexpr uint32_t hmaLinear = 0x100000;
constexpr uint32_t addressSpaceEnd = 0x10FFF0;  // FFFF:FFFF + 1

class MemoryPlaces {
public:
    MemoryPlaces() = default;
    // On pc, the current PC, over a walk of its chain.
    MemoryPlaces(SimulatedPc& pc, ChainWalk walk);

    Location locate(uint32_t linear) const;
    const std::vector<BlockKind>& kinds() const { return kinds_; }  // one for each block of the walk
    // The block is the environment its owner's PSP names (a shell's too).
    bool isEnvironment(size_t block) const { return environments_[block]; }
    const std::vector<RomArea>& roms() const { return roms_; }
    const ChainWalk& walk() const { return walk_; }

private:
    Location outsideTheChain(uint32_t linear) const;

    ChainWalk walk_;
    std::vector<BlockKind> kinds_;
    std::vector<bool> environments_;
    std::vector<RomArea> roms_;
    uint32_t imageBytes_ = 0;
};
