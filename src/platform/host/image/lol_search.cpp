#include "platform/host/image/lol_search.h"

#include <algorithm>
#include <cstring>

#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/tables.h"

namespace {

constexpr int longestDeviceChain = 64;  // more drivers than any DOS loads
constexpr uint16_t usualListOffset = 0x0026;  // DOS 5 and later, FreeDOS: in DOS's data segment

struct Layout {
    DosLayout layout;
    uint16_t distance;
    const char* name;
};
constexpr Layout layouts[] = {
    {DosLayout::dos31, lolNulDeviceOffset, "DOS 3.1 and later"},
    {DosLayout::dos30, lolNulDeviceOffsetDos30, "DOS 3.0"},
    {DosLayout::dos2, lolNulDeviceOffsetDos2, "DOS 2.x"},
};

// Linear reads on the PC that holds the image, as the scan reads it. A device pointer can
// name a header at the very top, FFFF:FFFF; its fields beyond the address space read as
// past the image's end, FFh.
struct ImageReader {
    const SimulatedPc& pc;
    uint8_t byte(uint32_t linear) const { return linear < SimulatedPc::addressLimit ? pc.readLinear(linear) : 0xFF; }
    uint16_t word(uint32_t linear) const { return static_cast<uint16_t>(byte(linear) | (byte(linear + 1) << 8)); }
    uint32_t farPointer(uint32_t linear) const { return uint32_t{word(linear + 2)} * 16 + word(linear); }
    bool named(uint32_t header, const char* name) const {
        for (uint32_t i = 0; i < nulNameLength; ++i) {
            if (byte(header + nulNameOffset + i) != static_cast<uint8_t>(name[i])) return false;
        }
        return true;
    }
    bool characterDevice(uint32_t header, const char* name, uint16_t bits) const {
        uint16_t attribute = word(header + nulAttributeOffset);
        return (attribute & characterDeviceBit) != 0 && (attribute & bits) == bits && named(header, name);
    }
};

// The walk of the scan, storing nothing: does it end at a 'Z' block, within MAX_BLOCKS
// blocks or soundly further on?
bool chainReachesLastBlock(ChainCursor block) {
    if (block.signature() != moreBlocksSignature) return false;
    for (int blocks = 1; blocks < MAX_BLOCKS; ++blocks) {
        block.next();
        if (block.isLast()) return true;
    }
    return followToLastBlock(block);
}

bool deviceChainHoldsCon(const ImageReader& r, uint32_t nulHeader) {
    bool con = false;
    uint32_t header = nulHeader;
    for (int step = 0; step < longestDeviceChain; ++step) {
        if (r.word(header + nulNextDriverOffset) == lastDriverOffset) return con;
        header = r.farPointer(header + nulNextDriverOffset);
        if (header == nulHeader || header >= r.pc.image().size()) return false;
        if (r.characterDevice(header, conName, standardInputBit | standardOutputBit)) con = true;
    }
    return false;  // too long, or a loop
}

ListOfListsChecks check(const ImageReader& r, uint32_t lol, uint32_t nulHeader, DosLayout layout) {
    ListOfListsChecks c;
    c.conDevice = r.characterDevice(r.farPointer(lol + lolConDeviceOffset), conName, standardInputBit | standardOutputBit);
    c.clockDevice = r.characterDevice(r.farPointer(lol + lolClockDeviceOffset), clockName, clockDeviceBit);
    c.deviceChain = deviceChainHoldsCon(r, nulHeader);
    if (layout == DosLayout::dos31) {
        uint16_t upper = r.word(lol + lolFirstUpperMcbOffset);
        uint8_t signature = ChainCursor(upper).signature();
        c.umbWord = upper == noUpperMemory || signature == moreBlocksSignature || signature == lastBlockSignature;
    }
    return c;
}

// Named at offset 0026h when the address allows, as INT 21h AH=52h gives it there.
SegmentOffset addressFor(uint32_t lol, DosLayout layout) {
    if (layout == DosLayout::dos31 && lol >= usualListOffset && (lol - usualListOffset) % 16 == 0 &&
        (lol - usualListOffset) / 16 <= 0xFFFF) {
        return SegmentOffset{static_cast<uint16_t>((lol - usualListOffset) / 16), usualListOffset};
    }
    return listOfListsAt(lol);
}

constexpr uint32_t highMemoryLinear = 0x100000;  // FFFF:0010, the HMA's first byte

bool hmaMirrorsLowMemory(const std::vector<uint8_t>& image) {
    if (image.size() <= highMemoryLinear) return false;
    size_t bytes = image.size() - highMemoryLinear;
    return std::memcmp(image.data() + highMemoryLinear, image.data(), bytes) == 0;
}

bool isNulHeader(const ImageReader& r, uint32_t header) {
    return (r.word(header + nulAttributeOffset) & characterDeviceBit) != 0 && r.named(header, nulName);
}

}  // namespace

const char* dosLayoutName(DosLayout layout) {
    for (const Layout& l : layouts) {
        if (l.layout == layout) return l.name;
    }
    return "";
}

uint16_t nulHeaderDistance(DosLayout layout) {
    for (const Layout& l : layouts) {
        if (l.layout == layout) return l.distance;
    }
    return 0;
}

int ListOfListsChecks::passed() const {
    return int{conDevice} + int{clockDevice} + int{deviceChain} + int{umbWord.value_or(false)};
}

SegmentOffset listOfListsAt(uint32_t linear) {
    if (linear < 0x10) return SegmentOffset{0, static_cast<uint16_t>(linear)};
    return SegmentOffset{static_cast<uint16_t>((linear >> 4) - 1), static_cast<uint16_t>((linear & 0xF) + 0x10)};
}

std::vector<ListOfListsCandidate> listOfListsCandidates(const std::vector<uint8_t>& image) {
    // Chains are followed on a PC holding the image, read as the scan will read them.
    SimulatedPc probe;
    probe.setImage(image);
    return listOfListsCandidates(probe);
}

std::vector<ListOfListsCandidate> listOfListsCandidates(SimulatedPc& holding) {
    ImageReader r{holding};
    const std::vector<uint8_t>& image = holding.image();
    std::vector<ListOfListsCandidate> found;
    if (image.size() < nulNameOffset + nulNameLength) return found;
    uint16_t givenSegment = holding.lolSegment();
    uint16_t givenOffset = holding.lolOffset();
    const uint8_t* names = image.data() + nulNameOffset;
    size_t headers = image.size() - nulNameOffset - nulNameLength + 1;
    // With A20 off (DOSBox's dumps) the HMA's bytes are those 1 MB lower: a NUL header
    // found there again is the same list, not a second one.
    if (hmaMirrorsLowMemory(image)) headers = std::min(headers, size_t{highMemoryLinear} - nulNameOffset);
    // memchr for the name's first byte keeps the search at the speed of memory.
    for (size_t i = 0; i < headers; ++i) {
        const void* hit = std::memchr(names + i, nulName[0], headers - i);
        if (hit == nullptr) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - names);
        uint32_t header = static_cast<uint32_t>(i);
        if (!isNulHeader(r, header)) continue;
        for (const Layout& l : layouts) {
            if (header < uint32_t{l.distance} + firstMcbBeforeListOffset) continue;
            uint32_t lol = header - l.distance;
            ListOfListsCandidate c;
            c.address = addressFor(lol, l.layout);
            c.nulHeader = header;
            c.layout = l.layout;
            holding.setListOfLists(c.address.segment, c.address.offset);
            ChainCursor first = firstChainBlock();
            c.firstMcb = first.segment();
            uint8_t signature = first.signature();
            if (signature != moreBlocksSignature && signature != lastBlockSignature) continue;
            c.chainEnds = chainReachesLastBlock(first);
            c.checks = check(r, lol, header, l.layout);
            found.push_back(c);
        }
    }
    holding.setListOfLists(givenSegment, givenOffset);
    return found;
}

std::optional<size_t> chooseListOfLists(const std::vector<ListOfListsCandidate>& candidates) {
    std::optional<size_t> best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!best) {
            best = i;
            continue;
        }
        const ListOfListsCandidate& c = candidates[i];
        const ListOfListsCandidate& b = candidates[*best];
        // Strictly better only: ties keep the earlier, lower header and newer layout.
        if (c.chainEnds != b.chainEnds ? c.chainEnds : c.checks.passed() > b.checks.passed()) best = i;
    }
    return best;
}
