#include "platform/host/report/device_chain.h"

#include <set>

#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/report_text.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

constexpr uint16_t nulDistances[] = {lolNulDeviceOffset, lolNulDeviceOffsetDos30, lolNulDeviceOffsetDos2};

uint32_t linearOf(SegmentOffset a) { return uint32_t{a.segment} * paragraphBytes + a.offset; }

std::string bytesAt(SegmentOffset a, uint16_t offset, uint16_t count) {
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        out += static_cast<char>(readMemoryByte(a.segment, static_cast<uint16_t>(a.offset + offset + i)));
    }
    return out;
}

bool isNulHeader(SegmentOffset a) {
    uint16_t attributes = readMemoryWord(a.segment, static_cast<uint16_t>(a.offset + nulAttributeOffset));
    return (attributes & characterDeviceBit) != 0 && bytesAt(a, nulNameOffset, nulNameLength) == nulName;
}

std::string nameOf(const DeviceHeader& d) {
    if (!d.character) return "block device at " + farPointerText(d.header);
    std::string name = d.name.substr(0, d.name.find_last_not_of(' ') + 1);
    for (char& c : name) {
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return name + " at " + farPointerText(d.header);
}

}  // namespace

DeviceChain walkDeviceChain(SimulatedPc& pc, const MemoryPlaces& places) {
    DeviceChain chain;
    SegmentOffset at{};
    bool found = false;
    for (uint16_t distance : nulDistances) {
        at = SegmentOffset{pc.lolSegment(), static_cast<uint16_t>(pc.lolOffset() + distance)};
        if (uint32_t{pc.lolOffset()} + distance <= 0xFFFF && isNulHeader(at)) {
            found = true;
            break;
        }
    }
    if (!found) {
        chain.warnings.push_back("no NUL device header at the list of lists " + farPointerText({pc.lolSegment(), pc.lolOffset()}) +
                                 " + 22h, 28h or 17h: no device drivers listed");
        return chain;
    }
    const uint32_t imageBytes = static_cast<uint32_t>(pc.image().size());
    std::set<uint32_t> seen;
    for (;;) {
        uint32_t linear = linearOf(at);
        if (linear + deviceHeaderBytes > imageBytes) {
            chain.warnings.push_back("the device chain leaves the image: " +
                                     (chain.devices.empty() ? std::string("the first header")
                                                            : "the header after " + nameOf(chain.devices.back())) +
                                     " would lie at " + farPointerText(at) + " (byte " + std::to_string(linear) +
                                     "), past the image's end at byte " + std::to_string(imageBytes));
            break;
        }
        if (!seen.insert(linear).second) {
            chain.warnings.push_back("the device chain loops: the header after " + nameOf(chain.devices.back()) +
                                     " is the one at " + farPointerText(at) + " again; the walk ends there");
            break;
        }
        if (chain.devices.size() == DeviceChain::mostHeaders) {
            chain.warnings.push_back("the device chain holds more than " + std::to_string(DeviceChain::mostHeaders) +
                                     " headers; the walk ends at " + farPointerText(at));
            break;
        }
        auto word = [&](uint16_t offset) { return readMemoryWord(at.segment, static_cast<uint16_t>(at.offset + offset)); };
        DeviceHeader d;
        d.header = at;
        d.attributes = word(nulAttributeOffset);
        d.character = (d.attributes & characterDeviceBit) != 0;
        d.name = bytesAt(at, nulNameOffset, nulNameLength);
        d.units = static_cast<uint8_t>(d.name[deviceUnitsOffset - nulNameOffset]);
        d.strategy = word(deviceStrategyOffset);
        d.interrupt = word(deviceInterruptOffset);
        d.where = places.locate(linear);
        chain.devices.push_back(d);
        uint16_t nextOffset = word(nulNextDriverOffset);
        if (nextOffset == lastDriverOffset) break;
        at = SegmentOffset{word(nulNextDriverOffset + 2), nextOffset};
    }
    return chain;
}
