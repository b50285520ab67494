#include "platform/host/report/map_layout.h"

#include <algorithm>
#include <set>

namespace {

struct BandSpan {
    MapBand band;
    uint32_t from;
    uint32_t to;
};
constexpr BandSpan bandSpans[] = {
    {MapBand::conventional, 0, videoMemoryLinear},
    {MapBand::upper, videoMemoryLinear, hmaLinear},
    {MapBand::hma, hmaLinear, addressSpaceEnd},
};
constexpr const char* bandCodes[] = {"conventional", "upper", "hma"};
constexpr uint32_t bytesPerKilobyte = 1024;

bool inRanges(const std::vector<AddressRange>& ranges, uint32_t linear) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const AddressRange& r) { return linear >= r.linear && linear - r.linear < r.bytes; });
}

class SlotCutter {
public:
    SlotCutter(const MemoryPlaces& places, const std::vector<AddressRange>& absent) : places_(places), absent_(absent) {
        const ChainWalk& walk = places.walk();
        chainStart_ = uint32_t{walk.firstMcb} * 16;
        if (walk.broken && walk.brokenAt) unreadFrom_ = uint32_t{*walk.brokenAt} * 16;
        for (const RomArea& r : places.roms()) roms_.push_back({r.linear, r.bytes});
    }

    // The edges inside [from, to) where what lies there may change.
    std::set<uint32_t> edges(uint32_t from, uint32_t to) const {
        std::set<uint32_t> at{from, to};
        auto add = [&](uint32_t linear) {
            if (linear > from && linear < to) at.insert(linear);
        };
        for (const ChainBlock& b : places_.walk().blocks) {
            add(b.mcbLinear());
            add(b.end());
        }
        for (const AddressRange& r : roms_) {
            add(r.linear);
            add(r.linear + r.bytes);
        }
        for (const AddressRange& r : absent_) {
            add(r.linear);
            add(r.linear + r.bytes);
        }
        add(chainStart_);
        add(adapterRomLinear);
        if (unreadFrom_) add(*unreadFrom_);
        return at;
    }

    bool startsRom(uint32_t linear) const {
        return std::any_of(roms_.begin(), roms_.end(), [&](const AddressRange& r) { return r.linear == linear; });
    }

    // What the map draws at linear.
    MapSlot slotAt(uint32_t linear) const {
        MapSlot slot;
        const std::vector<ChainBlock>& blocks = places_.walk().blocks;
        auto after = std::upper_bound(blocks.begin(), blocks.end(), linear,
                                      [](uint32_t l, const ChainBlock& b) { return l < b.mcbLinear(); });
        bool reserved = false;
        if (after != blocks.begin() && linear < std::prev(after)->end()) {
            size_t index = static_cast<size_t>(std::prev(after) - blocks.begin());
            slot.block = index;
            reserved = places_.kinds()[index] == BlockKind::reserved;
            if (!reserved) return slot;
        }
        if (linear >= hmaLinear) {
            slot.area = inRanges(absent_, linear) ? MapArea::absent : MapArea::hma;
        } else if (linear >= videoMemoryLinear && linear < adapterRomLinear) {
            slot.area = MapArea::video;
        } else if (inRanges(absent_, linear)) {
            slot.area = MapArea::absent;
        } else if (inRanges(roms_, linear)) {
            slot.area = MapArea::rom;
        } else if (reserved) {
            slot.area = MapArea::none;
        } else if (linear < chainStart_) {
            slot.area = MapArea::belowChain;
        } else if (unreadFrom_ && linear >= *unreadFrom_ && linear < videoMemoryLinear) {
            slot.area = MapArea::unread;
        } else {
            slot.area = MapArea::outsideChain;
        }
        return slot;
    }

private:
    const MemoryPlaces& places_;
    const std::vector<AddressRange>& absent_;
    std::vector<AddressRange> roms_;
    uint32_t chainStart_ = 0;
    std::optional<uint32_t> unreadFrom_;
};

int32_t heightOf(uint32_t bytes) {
    return minimumSlotPixels + static_cast<int32_t>(uint64_t{bytes} * pixelsPerKilobyteTimes100 / (bytesPerKilobyte * 100));
}

}  // namespace

const char* mapBandCode(MapBand band) { return bandCodes[static_cast<int>(band)]; }

int32_t BandLayout::yOf(uint32_t linear) const {
    for (const MapSlot& s : slots) {
        if (linear >= s.from && linear < s.to) {
            return s.y + static_cast<int32_t>(int64_t{s.height} * (linear - s.from) / (s.to - s.from));
        }
    }
    return linear < from ? 0 : height;
}

std::vector<BandLayout> layOutBands(const MemoryPlaces& places, const std::vector<AddressRange>& absent) {
    SlotCutter cutter(places, absent);
    std::vector<BandLayout> bands;
    for (const BandSpan& span : bandSpans) {
        BandLayout band;
        band.band = span.band;
        band.from = span.from;
        band.to = span.to;
        std::set<uint32_t> edges = cutter.edges(span.from, span.to);
        for (auto at = edges.begin(); std::next(at) != edges.end(); ++at) {
            MapSlot slot = cutter.slotAt(*at);
            slot.from = *at;
            slot.to = *std::next(at);
            // Stretches that hold the same thing are one slot; two ROMs side by side stay two.
            bool sameThing = !band.slots.empty() && band.slots.back().block == slot.block &&
                             band.slots.back().area == slot.area && !(slot.area == MapArea::rom && cutter.startsRom(slot.from));
            if (sameThing) {
                band.slots.back().to = slot.to;
            } else {
                band.slots.push_back(slot);
            }
        }
        for (MapSlot& s : band.slots) {
            s.y = band.height;
            s.height = heightOf(s.to - s.from);
            band.height += s.height;
        }
        bands.push_back(band);
    }
    return bands;
}
