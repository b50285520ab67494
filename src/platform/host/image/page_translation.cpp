#include "platform/host/image/page_translation.h"

namespace {

constexpr uint32_t presentBit = 1u << 0;
constexpr uint32_t largePageBit = 1u << 7;        // PS in a directory entry
constexpr uint32_t frameMask = 0xFFFFF000u;       // a table's or a 4 KB frame's address
constexpr uint32_t largeFrameMask = 0xFFC00000u;  // a 4 MB frame's address
constexpr uint32_t entryBytes = 4;
constexpr unsigned directoryShift = 22;
constexpr unsigned tableShift = 12;
constexpr uint32_t tableIndexMask = 0x3FF;
constexpr uint32_t largeOffsetMask = 0x3FFFFF;

struct Entry {
    bool held = false;
    uint32_t value = 0;
};

bool readEntry(PhysicalMemory& memory, uint64_t physical, Entry& entry, std::string& error) {
    uint8_t bytes[entryBytes];
    if (!memory.read(physical, bytes, entryBytes, entry.held, error)) return false;
    entry.value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return true;
}

}  // namespace

bool translatePages(const ControlRegisters& registers, uint32_t linearEnd, PhysicalMemory& memory,
                    std::vector<std::optional<uint64_t>>& frames, std::string& error) {
    frames.clear();
    uint64_t directory = registers.cr3 & frameMask;
    bool largePages = (registers.cr4 & cr4PageSizeBit) != 0;
    std::optional<uint32_t> directoryIndex;
    Entry directoryEntry;
    for (uint32_t linear = 0; linear < linearEnd; linear += pageBytes) {
        uint32_t index = linear >> directoryShift;
        if (directoryIndex != index) {
            directoryIndex = index;
            if (!readEntry(memory, directory + uint64_t{index} * entryBytes, directoryEntry, error)) return false;
        }
        if (!directoryEntry.held || (directoryEntry.value & presentBit) == 0) {
            frames.push_back(std::nullopt);
            continue;
        }
        if (largePages && (directoryEntry.value & largePageBit) != 0) {
            frames.push_back(uint64_t{directoryEntry.value & largeFrameMask} + (linear & largeOffsetMask));
            continue;
        }
        uint64_t table = directoryEntry.value & frameMask;
        Entry tableEntry;
        uint32_t tableIndex = (linear >> tableShift) & tableIndexMask;
        if (!readEntry(memory, table + uint64_t{tableIndex} * entryBytes, tableEntry, error)) return false;
        if (!tableEntry.held || (tableEntry.value & presentBit) == 0) {
            frames.push_back(std::nullopt);
            continue;
        }
        frames.push_back(uint64_t{tableEntry.value & frameMask});
    }
    return true;
}
