#include "first_megabyte_properties.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "check.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/map_layout.h"
#include "platform/host/report/memory_map.h"
#include "scan/dos_layout.h"

void checkFirstMegabyte(const ImageReport& report, const SimulatedPc& pc) {
    const FirstMegabyte& first = report.firstMegabyte;
    const uint32_t imageBytes = static_cast<uint32_t>(pc.image().size());

    const std::vector<DeviceHeader>& devices = first.devices.devices;
    FUZZ_CHECK(devices.size() <= DeviceChain::mostHeaders);
    std::set<uint32_t> headers;
    for (const DeviceHeader& d : devices) {
        uint32_t linear = uint32_t{d.header.segment} * paragraphBytes + d.header.offset;
        FUZZ_CHECK(linear + deviceHeaderBytes <= imageBytes);
        FUZZ_CHECK(headers.insert(linear).second);
        FUZZ_CHECK(d.name.size() == nulNameLength);
    }
    FUZZ_CHECK(first.devices.warnings.size() <= 1);

    const std::vector<InterruptVector>& vectors = first.vectors.vectors;
    FUZZ_CHECK(vectors.size() == VectorTable::vectorCount);
    for (size_t n = 0; n < vectors.size(); ++n) {
        FUZZ_CHECK(vectors[n].number == n);
        FUZZ_CHECK(vectors[n].where.psp.has_value() == (vectors[n].where.place == Place::program));
    }

    const ChainWalk& chain = first.chain();
    FUZZ_CHECK(chain.blocks.size() <= ChainWalk::mostBlocks);
    FUZZ_CHECK(first.places.kinds().size() == chain.blocks.size());
    for (size_t b = 1; b < chain.blocks.size(); ++b) FUZZ_CHECK(chain.blocks[b - 1].mcb < chain.blocks[b].mcb);
    FUZZ_CHECK(chain.broken.has_value() == chain.brokenAt.has_value());

    const FreeMemory& memory = first.memory;
    FreeTotals low, high;
    size_t freeCount = 0;
    for (const ChainBlock& b : chain.blocks) {
        if (b.owner != freeOwner) continue;
        const FreeBlock& f = memory.freeBlocks.at(freeCount++);
        FUZZ_CHECK(f.mcb == b.mcb && f.bytes == b.bytes() && f.upper == b.upper);
        FreeTotals& t = b.upper ? high : low;
        t.freeBytes += b.bytes();
        t.largestFreeBytes = std::max(t.largestFreeBytes, b.bytes());
    }
    FUZZ_CHECK(freeCount == memory.freeBlocks.size());
    FUZZ_CHECK(memory.conventional.freeBytes == low.freeBytes && memory.conventional.largestFreeBytes == low.largestFreeBytes);
    if (memory.upper) FUZZ_CHECK(memory.upper->freeBytes == high.freeBytes);
    if (!memory.upper) FUZZ_CHECK(high.freeBytes == 0);

    std::vector<AddressRange> absent = absentFromImage(imageBytes, report.load);
    for (const BandLayout& band : layOutBands(first.places, absent)) {
        uint32_t at = band.from;
        for (const MapSlot& s : band.slots) {
            FUZZ_CHECK(s.from == at && s.to > s.from && s.height >= minimumSlotPixels);
            at = s.to;
        }
        FUZZ_CHECK(at == band.to);
    }
    MapInput map;
    map.title = "fuzz";
    map.first = &first;
    map.absent = absent;
    std::ostringstream svg;
    writeMemoryMap(map, svg);
    FUZZ_CHECK(svg.str().size() > 0 && svg.str().compare(svg.str().size() - 7, 7, "</svg>\n") == 0);

    // The scan's blocks, where it read the chain whole: the walk's, or (where a step of the
    // walk wrapped past FFFFh, which the scan follows) the first of them.
    if (!report.chainError && !report.blocks.empty()) {
        FUZZ_CHECK(chain.blocks.size() <= report.blocks.size());
        FUZZ_CHECK(chain.broken || chain.blocks.size() == report.blocks.size());
        for (size_t b = 0; b < chain.blocks.size(); ++b) {
            FUZZ_CHECK(chain.blocks[b].mcb == report.blocks[b].mcb && chain.blocks[b].owner == report.blocks[b].owner);
        }
    }
}
