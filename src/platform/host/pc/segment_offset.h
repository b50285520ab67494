#pragma once
// A real-mode address as DOS writes it: segment:offset.
#include <cstdint>

struct SegmentOffset {
    uint16_t segment;
    uint16_t offset;
};
