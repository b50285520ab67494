#pragma once
// Linear to physical through the 386's two-level page tables, as the CPU walked them when
// a memory manager (EMM386, JEMMEX) ran DOS in V86 mode: 4 KB pages, and 4 MB pages where
// CR4.PSE and the directory entry's PS bit are set. PAE and long mode are not read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/image/cpu_state.h"

constexpr uint32_t pageBytes = 4096;

// The core's physical memory, for the directory and table entries. held is false where
// the core has no such bytes (a table outside the core).
class PhysicalMemory {
public:
    virtual ~PhysicalMemory() = default;
    virtual bool read(uint64_t physical, uint8_t* to, size_t count, bool& held, std::string& error) = 0;
};

// The physical frame of every 4 KB page below linearEnd (one per page, from linear 0):
// nullopt where the page is not present or its table lies outside the core. False only
// when reading failed.
bool translatePages(const ControlRegisters& registers, uint32_t linearEnd, PhysicalMemory& memory,
                    std::vector<std::optional<uint64_t>>& frames, std::string& error);
