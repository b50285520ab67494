#include "platform/host/pc/lol_search.h"

#include <cstring>

namespace {

// Device headers: next-device pointer (offset, segment), attribute, strategy, interrupt, name.
constexpr uint32_t deviceNextOffset = 0x00;
constexpr uint32_t deviceAttributeOffset = 0x04;
constexpr uint32_t deviceNameOffset = 0x0A;
constexpr uint32_t deviceNameLength = 8;
constexpr uint16_t characterDeviceBit = 0x8000;
constexpr uint16_t standardInputBit = 0x0001;
constexpr uint16_t standardOutputBit = 0x0002;
constexpr uint16_t clockDeviceBit = 0x0008;
constexpr uint16_t endOfDevices = 0xFFFF;  // offset of the last header's next pointer
constexpr int longestDeviceChain = 64;     // more drivers than any DOS loads

// Fields of the list of lists itself.
constexpr uint32_t lolClockDeviceOffset = 0x08;
constexpr uint32_t lolConDeviceOffset = 0x0C;
constexpr uint32_t lolFirstUmbOffset = 0x66;  // DOS 5 and later
constexpr uint32_t firstMcbBeforeList = 2;
constexpr uint16_t noUpperMemory = 0xFFFF;

constexpr uint8_t moreBlocks = 0x4D;
constexpr uint8_t lastBlock = 0x5A;
constexpr uint32_t mcbSizeOffset = 3;
constexpr int chainLimit = 100;  // as the scan: a longer chain cannot be shown

constexpr char nulName[] = "NUL     ";
constexpr char conName[] = "CON     ";
constexpr char clockName[] = "CLOCK$  ";

struct Layout {
    DosLayout layout;
    uint16_t distance;
    const char* name;
};
constexpr Layout layouts[] = {
    {DosLayout::dos31, 0x22, "DOS 3.1 and later"},
    {DosLayout::dos30, 0x28, "DOS 3.0"},
    {DosLayout::dos2, 0x17, "DOS 2.x"},
};

// The image as the simulated PC reads it: bytes past the end are FFh.
struct ImageReader {
    const std::vector<uint8_t>& image;
    uint8_t byte(uint32_t linear) const { return linear < image.size() ? image[linear] : 0xFF; }
    uint16_t word(uint32_t linear) const { return static_cast<uint16_t>(byte(linear) | (byte(linear + 1) << 8)); }
    uint32_t farPointer(uint32_t linear) const { return uint32_t{word(linear + 2)} * 16 + word(linear); }
    uint8_t at(uint16_t segment, uint16_t offset) const { return byte(uint32_t{segment} * 16 + offset); }
    uint16_t wordAt(uint16_t segment, uint16_t offset) const {
        return static_cast<uint16_t>(at(segment, offset) | (at(segment, static_cast<uint16_t>(offset + 1)) << 8));
    }
    bool named(uint32_t header, const char* name) const {
        for (uint32_t i = 0; i < deviceNameLength; ++i) {
            if (byte(header + deviceNameOffset + i) != static_cast<uint8_t>(name[i])) return false;
        }
        return true;
    }
    bool characterDevice(uint32_t header, const char* name, uint16_t bits) const {
        uint16_t attribute = word(header + deviceAttributeOffset);
        return (attribute & characterDeviceBit) != 0 && (attribute & bits) == bits && named(header, name);
    }
};

// The walk of the scan, without storing anything: does it end at a 5Ah block?
bool chainReachesLastBlock(const ImageReader& r, uint16_t mcb) {
    if (r.at(mcb, 0) != moreBlocks) return false;
    for (int blocks = 1; blocks < chainLimit; ++blocks) {
        mcb = static_cast<uint16_t>(mcb + r.wordAt(mcb, mcbSizeOffset) + 1);
        if (r.at(mcb, 0) == lastBlock) return true;
    }
    return false;
}

bool deviceChainHoldsCon(const ImageReader& r, uint32_t nulHeader) {
    bool con = false;
    uint32_t header = nulHeader;
    for (int step = 0; step < longestDeviceChain; ++step) {
        if (r.word(header + deviceNextOffset) == endOfDevices) return con;
        header = r.farPointer(header + deviceNextOffset);
        if (header == nulHeader || header >= r.image.size()) return false;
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
        uint16_t upper = r.word(lol + lolFirstUmbOffset);
        uint8_t signature = r.at(upper, 0);
        c.umbWord = upper == noUpperMemory || signature == moreBlocks || signature == lastBlock;
    }
    return c;
}

// DOS 5 and later, and FreeDOS, keep the list at offset 0026h of DOS's data segment:
// name it so when the address allows, as INT 21h AH=52h would give it.
constexpr uint16_t usualListOffset = 0x0026;

SegmentOffset addressFor(uint32_t lol, DosLayout layout) {
    if (layout == DosLayout::dos31 && lol >= usualListOffset && (lol - usualListOffset) % 16 == 0 &&
        (lol - usualListOffset) / 16 <= 0xFFFF) {
        return SegmentOffset{static_cast<uint16_t>((lol - usualListOffset) / 16), usualListOffset};
    }
    return listOfListsAt(lol);
}

bool isNulHeader(const ImageReader& r, uint32_t header) {
    return (r.word(header + deviceAttributeOffset) & characterDeviceBit) != 0 && r.named(header, nulName);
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
    ImageReader r{image};
    std::vector<ListOfListsCandidate> found;
    if (image.size() < deviceNameOffset + deviceNameLength) return found;
    const uint8_t* names = image.data() + deviceNameOffset;
    size_t headers = image.size() - deviceNameOffset - deviceNameLength + 1;
    // memchr for the name's first byte keeps the search at the speed of memory.
    for (size_t i = 0; i < headers; ++i) {
        const void* hit = std::memchr(names + i, nulName[0], headers - i);
        if (hit == nullptr) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - names);
        uint32_t header = static_cast<uint32_t>(i);
        if (!isNulHeader(r, header)) continue;
        for (const Layout& l : layouts) {
            if (header < l.distance + firstMcbBeforeList) continue;
            uint32_t lol = header - l.distance;
            ListOfListsCandidate c;
            c.address = addressFor(lol, l.layout);
            c.nulHeader = header;
            c.layout = l.layout;
            c.firstMcb = r.word(lol - firstMcbBeforeList);
            uint8_t signature = r.at(c.firstMcb, 0);
            if (signature != moreBlocks && signature != lastBlock) continue;
            c.chainEnds = chainReachesLastBlock(r, c.firstMcb);
            c.checks = check(r, lol, header, l.layout);
            found.push_back(c);
        }
    }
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
