#pragma once
// The 256 interrupt vectors at 0000:0000 and what each points into.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/pc/segment_offset.h"
#include "platform/host/report/memory_places.h"

class SimulatedPc;

struct InterruptVector {
    uint8_t number = 0;
    SegmentOffset address{};
    Location where;
    // INT 30h and 31h: DOS keeps a far jump there for CP/M-style calls (EAh at 0000:00C0,
    // then the address), no vector; placed as Place::other.
    bool farJump = false;
};

struct VectorTable {
    static constexpr int vectorCount = 256;

    std::vector<InterruptVector> vectors;  // all 256, by number
    std::vector<std::string> warnings;     // a table of zeros or past the image, stale hooks
};

VectorTable readVectorTable(SimulatedPc& pc, const MemoryPlaces& places);

// The numbers of the vectors that point into the blocks of the program at psp.
std::vector<uint8_t> hooksOf(const VectorTable& table, uint16_t psp);
