#pragma once
// Lists of lists for the search's tests: one with the fields a real DOS keeps there
// (CLOCK$ and CON pointers, a device chain from NUL through CON and CLOCK$, the
// upper-memory word), each of which a case can leave out, and a decoy: a bare NUL
// header whose list names another, sound chain.
#include <cstdint>

#include "platform/host/pc/image_builder.h"

struct RealFields {
    bool con = true;
    bool clock = true;
    bool deviceChain = true;
    bool umbWord = true;
};

namespace real_lol {
constexpr uint16_t clockPointer = 0x08;
constexpr uint16_t conPointer = 0x0C;
constexpr uint16_t nulHeader = 0x22;
constexpr uint16_t firstUmb = 0x66;
constexpr uint16_t conHeader = 0x100;  // from the list's offset, past its end
constexpr uint16_t clockHeader = 0x120;
}  // namespace real_lol

inline void device(ImageBuilder& b, uint16_t segment, uint16_t offset, uint16_t attribute, const char* name,
                   uint16_t nextSegment, uint16_t nextOffset) {
    b.word(segment, offset, nextOffset);
    b.word(segment, static_cast<uint16_t>(offset + 2), nextSegment);
    b.word(segment, static_cast<uint16_t>(offset + 4), attribute);
    b.bytes(segment, static_cast<uint16_t>(offset + 0x0A), name);
}

// Call after startChain(first, segment, offset): it has written the first-MCB word and a
// bare NUL header at offset + 22h.
inline void realListOfLists(ImageBuilder& b, uint16_t segment, uint16_t offset, RealFields f = {}) {
    using namespace real_lol;
    auto at = [&](uint16_t field) { return static_cast<uint16_t>(offset + field); };
    device(b, segment, at(clockHeader), 0x8008, "CLOCK$  ", 0xFFFF, 0xFFFF);
    device(b, segment, at(conHeader), 0x8013, "CON     ", segment, at(clockHeader));
    if (f.deviceChain) device(b, segment, at(nulHeader), 0x8004, "NUL     ", segment, at(conHeader));
    if (f.clock) b.word(segment, at(clockPointer), at(clockHeader)).word(segment, at(clockPointer + 2), segment);
    if (f.con) b.word(segment, at(conPointer), at(conHeader)).word(segment, at(conPointer + 2), segment);
    b.word(segment, at(firstUmb), f.umbWord ? 0xFFFF : 0x0001);
}

// A NUL header at linear address `header` whose list of lists (22h before it) names a
// two-block chain at `firstMcb`: sound, but not DOS's.
inline void decoyNulHeader(ImageBuilder& b, uint16_t header, uint16_t firstMcb) {
    b.nulDevice(0, header);
    b.word(0, static_cast<uint16_t>(header - 0x22 - 2), firstMcb);
    b.mcb(firstMcb, 'M', 0x0008, 0x0001);
    b.mcb(static_cast<uint16_t>(firstMcb + 2), 'Z', 0x0000, 0x0010);
}
