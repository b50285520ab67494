#pragma once
// Where each part of the first megabyte goes on the map: three bands (conventional memory,
// the upper memory area, the HMA), each cut into slots at every block's and every area's
// edges, in address order.
//
// The scale is broken on purpose, and said so on the map: a slot is minimumSlotPixels high
// plus pixelsPerKilobyte for each KB it holds. A 144-byte block of a 640 KB band stays high
// enough for its label, a 570 KB one still looks big, and the address marks, drawn at their
// true addresses through the same mapping, show where the scale stretches.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/report/memory_places.h"

enum class MapBand : uint8_t { conventional, upper, hma };
const char* mapBandCode(MapBand band);  // "conventional", "upper", "hma"

// What lies in a stretch outside the chain's ordinary blocks (or under DOS's block over
// the adapter area).
enum class MapArea : uint8_t {
    none,          // only the block
    belowChain,    // the vectors, the BIOS's data, DOS and its built-in drivers
    video,         // A0000h-BFFFFh, the display adapter's memory
    rom,
    outsideChain,  // memory no block covers: upper memory a manager keeps, a page frame
    unread,        // behind the MCB where the chain breaks
    absent,        // not in the dump
    hma,
};

struct MapSlot {
    uint32_t from = 0;  // linear, within the band
    uint32_t to = 0;    // just past it
    std::optional<size_t> block;  // index into the chain walk's blocks
    MapArea area = MapArea::none;
    int32_t y = 0;      // top, in pixels from the band's top
    int32_t height = 0;
};

struct BandLayout {
    MapBand band = MapBand::conventional;
    uint32_t from = 0;
    uint32_t to = 0;
    std::vector<MapSlot> slots;
    int32_t height = 0;

    // The y of a linear address in the band, through the slot that holds it.
    int32_t yOf(uint32_t linear) const;
};

struct AddressRange {
    uint32_t linear = 0;
    uint32_t bytes = 0;
};

constexpr int32_t minimumSlotPixels = 18;
constexpr int32_t pixelsPerKilobyteTimes100 = 75;  // 0.75 px a KB: 480 px for 640 KB

// absent: what the image does not hold, in order of address.
std::vector<BandLayout> layOutBands(const MemoryPlaces& places, const std::vector<AddressRange>& absent);
