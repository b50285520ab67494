#include "platform/host/report/memory_places.h"

#include <algorithm>
#include <utility>

#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

// An adapter ROM starts on a 2 KB boundary with 55h AAh and its length in 512-byte units,
// and its bytes add up to 0.
constexpr uint32_t romStep = 0x800;
constexpr uint8_t romSignatureFirst = 0x55;
constexpr uint8_t romSignatureSecond = 0xAA;
constexpr uint32_t romLengthOffset = 2;
constexpr uint32_t romLengthUnit = 512;

constexpr const char* placeCodes[] = {"program", "dos", "free", "upper", "belowChain", "hma", "rom", "other"};
constexpr const char* kindCodes[] = {"dos", "program", "environment", "shell", "free", "reserved", "other"};

std::vector<RomArea> findRoms(const std::vector<uint8_t>& image) {
    std::vector<RomArea> roms;
    auto at = [&](uint32_t linear) -> uint8_t { return linear < image.size() ? image[linear] : 0xFF; };
    for (uint32_t linear = adapterRomLinear; linear < systemBiosLinear;) {
        uint32_t bytes = at(linear + romLengthOffset) * romLengthUnit;
        bool marked = at(linear) == romSignatureFirst && at(linear + 1) == romSignatureSecond && bytes > 0 &&
                       bytes <= systemBiosLinear - linear;
        // The BIOS runs a ROM only when its bytes add up to 0 (modulo 256): 55h AAh alone
        // may be data a BIOS left there.
        uint8_t sum = 0;
        for (uint32_t i = 0; marked && i < bytes; ++i) sum = static_cast<uint8_t>(sum + at(linear + i));
        if (marked && sum == 0) {
            roms.push_back({linear, bytes, false});
            linear += (bytes + romStep - 1) / romStep * romStep;
        } else {
            linear += romStep;
        }
    }
    roms.push_back({systemBiosLinear, hmaLinear - systemBiosLinear, true});
    return roms;
}

bool overlaps(uint32_t from, uint32_t to, uint32_t areaFrom, uint32_t areaTo) { return from < areaTo && areaFrom < to; }

}  // namespace

const char* placeCode(Place place) { return placeCodes[static_cast<int>(place)]; }
const char* blockKindCode(BlockKind kind) { return kindCodes[static_cast<int>(kind)]; }

MemoryPlaces::MemoryPlaces(SimulatedPc& pc, ChainWalk walk)
    : walk_(std::move(walk)), roms_(findRoms(pc.image())), imageBytes_(static_cast<uint32_t>(pc.image().size())) {
    const ChainWalk& chain = walk_;
    for (const ChainBlock& b : chain.blocks) {
        BlockKind kind = BlockKind::other;
        if (b.owner == freeOwner) {
            kind = BlockKind::free;
        } else if (b.owner == dosOwner) {
            // DOS covers what lies between and before its upper memory blocks with blocks of
            // its own: the one that starts the upper chain, and any over the adapter or a ROM.
            bool reserved = b.end() > videoMemoryLinear &&
                            ((chain.firstUpperMcb && b.mcb == *chain.firstUpperMcb) ||
                             overlaps(b.mcbLinear(), b.end(), videoMemoryLinear, adapterRomLinear));
            for (const RomArea& rom : roms_) {
                reserved = reserved || (b.end() > videoMemoryLinear && overlaps(b.mcbLinear(), b.end(), rom.linear, rom.linear + rom.bytes));
            }
            kind = reserved ? BlockKind::reserved : BlockKind::dos;
        }
        bool environment = false;
        if (kind == BlockKind::other && isPsp(b.owner)) {
            environment = pspEnvironment(b.owner) == b.mcb + 1;
            if (readMemoryWord(b.owner, pspParentOffset) == b.owner) {
                kind = BlockKind::shell;
            } else {
                kind = environment ? BlockKind::environment : BlockKind::program;
            }
        }
        kinds_.push_back(kind);
        environments_.push_back(environment);
    }
}

Location MemoryPlaces::outsideTheChain(uint32_t linear) const {
    Location where;
    if (linear >= hmaLinear) {
        where.place = Place::hma;
    } else if (linear == 0) {
        where.place = Place::other;  // 0000:0000, a vector nothing has set
    } else if (linear < uint32_t{walk_.firstMcb} * paragraphBytes) {
        where.place = Place::belowChain;
    } else if (std::any_of(roms_.begin(), roms_.end(),
                           [&](const RomArea& r) { return linear >= r.linear && linear - r.linear < r.bytes; })) {
        where.place = Place::rom;
    } else if (linear >= adapterRomLinear) {
        where.place = linear < imageBytes_ ? Place::upper : Place::rom;
    } else {
        where.place = Place::other;  // the adapter's memory, or conventional memory the chain leaves out
    }
    return where;
}

Location MemoryPlaces::locate(uint32_t linear) const {
    const std::vector<ChainBlock>& blocks = walk_.blocks;
    // The blocks lie upwards in memory: the last one starting at or below the address.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), linear,
                                  [](uint32_t l, const ChainBlock& b) { return l < b.mcbLinear(); });
    if (after == blocks.begin() || linear >= std::prev(after)->end()) return outsideTheChain(linear);
    const ChainBlock& b = *std::prev(after);
    BlockKind kind = kinds_[static_cast<size_t>(std::prev(after) - blocks.begin())];
    Location where;
    if (kind == BlockKind::reserved) {
        where = outsideTheChain(linear);
        if (where.place == Place::belowChain) where.place = Place::other;
    } else if (kind == BlockKind::free) {
        where.place = Place::free;
    } else if (kind == BlockKind::dos) {
        where.place = Place::dos;
    } else if (kind == BlockKind::other) {
        where.place = Place::other;
    } else {
        where.place = Place::program;
        where.psp = b.owner;
    }
    where.mcb = b.mcb;
    where.owner = b.owner;
    return where;
}
