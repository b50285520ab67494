#pragma once
// The control registers QEMU writes into its ELF cores: a note named "QEMU" per CPU
// (QEMUCPUState) beside NT_PRSTATUS. The first such note is CPU 0's.
#include <cstddef>
#include <cstdint>
#include <optional>

struct ControlRegisters {
    uint64_t cr0 = 0;
    uint64_t cr3 = 0;
    uint64_t cr4 = 0;
};

constexpr uint64_t cr0PagingBit = uint64_t{1} << 31;      // PG
constexpr uint64_t cr4PageSizeBit = uint64_t{1} << 4;     // PSE: 4 MB pages
constexpr uint64_t cr4PhysicalAddressBit = uint64_t{1} << 5;  // PAE (also long mode's)

// The registers from the first "QEMU" note among notes (the bytes of a PT_NOTE segment);
// nothing when there is none or it is too short to hold them.
std::optional<ControlRegisters> qemuControlRegisters(const uint8_t* notes, size_t bytes);
