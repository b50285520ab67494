#pragma once
// The device drivers as DOS chains them: from the NUL header in the list of lists,
// header by header through each next-driver pointer, up to the one whose offset is FFFFh.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/pc/segment_offset.h"
#include "platform/host/report/memory_places.h"

class SimulatedPc;

struct DeviceHeader {
    SegmentOffset header{};  // as the pointer before it names it (the NUL header: in the list of lists)
    uint16_t attributes = 0;
    bool character = false;  // attribute bit 15; else a block device
    std::string name;        // the 8 bytes at +0Ah (of a block device: its unit count, then stale bytes)
    uint8_t units = 0;       // a block device's units
    uint16_t strategy = 0;
    uint16_t interrupt = 0;
    Location where;          // the block that holds the header
};

struct DeviceChain {
    static constexpr size_t mostHeaders = 256;

    std::vector<DeviceHeader> devices;
    std::vector<std::string> warnings;  // one line each: why the walk ended early
};

// On pc, the current PC: the NUL header at the list of lists + 22h (DOS 3.1 and later),
// + 28h (DOS 3.0) or + 17h (DOS 2), the first of them that holds one. At most mostHeaders
// headers; a header seen before, or one that does not lie whole in the image, ends the
// walk with a warning.
DeviceChain walkDeviceChain(SimulatedPc& pc, const MemoryPlaces& places);
